// Memo side files of the V04 and DAT formats, kept in a DETAIL folder next to the point file, and the
// directory helpers they use. Paths are CP932 with '\' or '/' separators.
//
// Nothing is read or written outside the point file's own DETAIL folder: a memo name read from a file is
// used only when it is a bare file name. A V04 memo is created exclusively, so an existing memo is never
// overwritten unless the V04 file being replaced named it (and no other V04 file does); a DAT memo replaces the
// file of its record id.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device_codecs/codecs.h"
#include "platform/cstring.h"
#include "platform/win_types.h"

namespace device_codecs {

enum class MemoFormat { V04, Dat };

// The DETAIL folder of a point file, with a trailing '\'. A bare file name gives "DETAIL\" in the
// current folder.
CString MemoFolder(LPCSTR pointFilePath, MemoFormat format);

// A name taken from a file may only name a file inside the DETAIL folder.
bool IsBareFileName(const CString& name);
// A memo name as the folder matches it (ASCII case ignored), for comparing names.
std::string FoldedMemoName(const CString& name);

// Whether a path is taken; the default asks the file system, where names compare ignoring ASCII case.
using PathExistsFn = std::function<bool(const CString& path)>;
bool PathExists(const CString& path);

// The first free V04 memo name (BASE_001.TXT …) in folder for the point file, or "" when numbers
// 1-1999 are all taken.
CString FindFreeMemoName(const CString& folder, LPCSTR pointFilePath, const HostTextServices& host,
                         const PathExistsFn& exists = PathExists);

// The memo files of one V04 or DAT file as it is read or written. They belong to the file itself: through a
// symbolic link (or a chain of them) they lie beside the link's target, the file that is read or replaced.
//
// A failure is never taken for "no memo": a memo that cannot be written (its folder cannot be made or is no folder,
// every name is taken, the file cannot be created, written or closed) or read (anything but a missing file) is noted
// with its path and the system's reason (platform::NoteFileError), which fails the running import or the open write
// set's commit, and Failed() answers true from then on, so that the writer stops.
//
// A DAT file's memo folder is named after the file in the file's own case: "H.dat" never uses the folder "h" of
// another file "h.dat". A folder that differs from the file's name only in case (a file set copied from a device
// that ignores case) is still used where no other file of the folder has that exact name before its extension.
class MemoFiles {
public:
    MemoFiles(LPCSTR pointFilePath, MemoFormat format);

    // The point file with its links followed.
    const CString& PointFile() const { return m_pointFile; }

    // V04: memo files of the file being replaced that nothing else names. The name search takes them as free and
    // overwrites them; RemoveUntaken removes the rest. Only bare file names count.
    void SetReplaceable(const std::vector<CString>& names);

    // Writes an encoded memo (EncodeMemoText) for a point; answers the memo file name for the point's record, or ""
    // for an empty memo or a failure (see above). recordId names the DAT file and is not used by V04.
    CString Write(const CString& memo, int recordId, const HostTextServices& host);
    // The decoded memo (DecodeMemoText) that memoFile names, or "" when there is none or it failed (noted).
    CString Read(const CString& memoFile) const;
    bool Failed() const { return m_failed; }

    // Removes (DeleteFileA) each replaceable memo file that no point took; one that is no plain file any more (a
    // folder or a link now) stays. false when a removal failed (noted).
    bool RemoveUntaken();

private:
    bool Fail(const CString& path, int err) const;
    bool PrepareFolder();

    CString m_pointFile;
    CString m_folder;
    std::string m_stemFolder;  // DAT: the folder that holds DETAIL, as the OS names it; "" where it is the file itself
    MemoFormat m_format;
    bool m_folderReady = false;
    mutable bool m_failed = false;
    int m_nextNumber = 1;  // V04: where the next name search starts, past every name this writer took
    std::map<std::string, CString> m_replaceable;  // folded name -> name as the old file has it
};

// One memo of the point file, written or read on its own (MemoFiles for a whole file).
CString WriteMemoFile(LPCSTR pointFilePath, const CString& memo, MemoFormat format, int recordId,
                      const HostTextServices& host);
CString ReadMemoFile(LPCSTR pointFilePath, const CString& memoFile, MemoFormat format);

BOOL DirectoryExists(LPCSTR path);
// Shortens path to its nearest existing ancestor directory; FALSE (path unchanged) when there is none.
BOOL FindExistingDirectory(CString& path);
// Creates every missing directory of path; FALSE when path already existed or a creation failed.
BOOL CreateDirectoryTree(LPCSTR path);

}  // namespace device_codecs
