// The stand-in host: loads data plug-ins (dlopen), serves them the host function table over a point store,
// and records every call a plug-in makes into it.
//
//   pinlore::host::Host host;                                   // one per process while it lives
//   std::string error;
//   auto alder = pinlore::host::Plugin::Load(path, &error);     // size exports checked, entry table read
//   alder->Initialize(host.Table());
//   host.ImportFile(*alder, "in.xml");                          // points land in host.Store()
//   host.ExportFile(*alder, "out.xml");                         // every point, or a range / an index list
//   host.SetCallLogging(true);                                  // before the calls to be logged
//   host.Calls();                                               // what the plug-in asked of the host
//
// Destroy plug-ins before the host: a plug-in's exit still asks the host's list counts.
//
// What the host answers (its own rules; texts are CP932):
// - GetRegistryRoot: RegistryRoot(), a key path under HKEY_CURRENT_USER ("Software\Pinlore\PinloreMapmaker").
// - GetHostStateA/B, SetHostStateA/B: two ints kept for the plug-in, both 0 at start (StateA(), StateB()).
// - IsStopRequested: non-zero once the number of points armed by StopAfter() have been committed in the
//   current import; never while unarmed.
// - GetNaviGuid(Length)/SetNaviGuid: the document's navigation identity, Store().navi_guid.
// - SetSourceFileTime: Store().source_time.
// - CommitPoint: appends the point built since the previous commit to Store().points; an empty point too.
// - GetAreaFromPrefecture/GetPrefectureFromAddress: the 47 prefectures and 8 regions of rules.h, written in
//   place; never more bytes than the input's length plus one and a NUL.
// - GetHost*Count: Counts(), settable.
// - Point setters: the field of the pending point; getters: the field of Store().points[*pnIndex]. A getter
//   for an index outside the store or a field the point lacks leaves the caller's preset untouched; its text
//   getters answer length 0 and write only the NUL. Id is answered as decimal text.
// - ConvertMarkNumber: identity; this host numbers marks as the plug-in's grid lists them.
// - LimitChars, LimitBytes, GetTextLength, ConvertReading, IsValidTelNumber, the device codecs: rules.h.
//   ConvertReading answers FALSE only for a NULL text or size; its second pass writes at most *pnSize bytes.
// - HostEntry1, 9, 111, 112, 117, 118: no plug-in calls them; they only show in the call log.
// Every entry is a thunk that catches everything and then answers 0, NULL or nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pinlore_abi/data_plugin.h>
#include "host/points.h"

namespace pinlore::host {

// CFile open flags of an import: modeRead | shareDenyWrite | typeBinary.
constexpr UINT kImportOpenFlags = 0x0000 | 0x0020 | 0x8000;

struct CallRecord {
    int entry;              // index into DataPlrFunction's entries
    std::string_view name;  // the entry's name ("SetPointName")
    // Readable arguments, ", "-separated: the value behind an input pointer, an input text in quotes (CP932),
    // "&out" for an int the host stores, "&buffer" for a text buffer, "field" for device bytes, NULL.
    std::string args;
};

// The calls a plug-in made, kept compactly: each is its entry's index and its arguments as typed values
// (ints, texts, tags) back to back in one buffer; the readable record is made when asked for.
class CallLog {
public:
    using const_iterator = IndexIterator<CallLog, CallRecord>;

    size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    CallRecord operator[](size_t i) const;
    CallRecord front() const { return (*this)[0]; }
    CallRecord back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    void clear();
    int Count(int entry) const;

    // Recording, used by the entry thunks: Begin, then one Put a argument.
    enum class Tag : char { Int = 'i', Null = 'n', Out = 'o', Buffer = 'b', Field = 'f', Real = 'd', Time = 't', Text = 's' };
    void Begin(int entry);
    void Put(Tag tag) { bytes_ += static_cast<char>(tag); }
    void PutInt(int v);
    void PutReal(double v);
    void PutTime(const SYSTEMTIME& t);
    void PutText(const char* s);

private:
    std::string bytes_;
    std::vector<size_t> starts_;
};

struct ListCounts {
    int groups = 16;
    int marks = 1200;
    int sounds = 32;
    int decorations = 8;
    int mark3d = 64;
    int mark3d_sizes = 5;
    int mark3d_angles = 8;
};

// What the identity and capability entries answer; valid before Initialize.
struct Identity {
    std::string display_name, description, guid, filter;
    std::vector<std::string> extensions;
    struct Folder {
        std::string name, path;
    };
    std::vector<Folder> folders;
    bool export_target = false, can_import = false, can_export = false, can_extra = false;
    bool point_limit_option = false;
    int max_point_limit = -1;
    std::vector<int> point_limit_choices;
};

class Plugin {
public:
    struct Exports {
        DataDllFunction*(WINAPI* get_data_dll_function)(DataDllFunction*);
        int(WINAPI* get_data_plr_function_size)();
        int(WINAPI* get_data_dll_function_size)();
        int(WINAPI* get_folder_info_size)();
        int(WINAPI* get_mark2d_size)();
    };

    // dlopen(RTLD_NOW | RTLD_LOCAL), the five exports, sizes equal to this build's structs, entry table.
    static std::unique_ptr<Plugin> Load(const std::string& path, std::string* error);
    ~Plugin();  // dlclose: the plug-in's exit runs here
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const DataDllFunction& Entries() const { return table_; }
    const Exports& Exported() const { return exports_; }
    const std::string& Path() const { return path_; }
    std::string FileStem() const;  // "Alder" for ".../Alder.so"

    BOOL Initialize(const DataPlrFunction& host_table) { return table_.Initialize(&host_table); }
    Identity ReadIdentity() const;

private:
    Plugin() = default;
    void* handle_ = nullptr;
    std::string path_;
    Exports exports_{};
    DataDllFunction table_{};
};

class Host {
public:
    Host();  // becomes the process's active host; a second one while this lives throws std::logic_error
    // A host whose call log is on from the start (kLogCalls), as tests that look at the calls want it.
    enum LogCalls { kLogCalls };
    explicit Host(LogCalls) : Host() { logging_ = true; }
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    static Host* Active() { return active_; }

    const DataPlrFunction& Table() const { return table_; }

    const std::string& RegistryRoot() const { return registry_root_; }
    void SetRegistryRoot(std::string root) { registry_root_ = std::move(root); }
    int StateA() const { return state_a_; }
    int StateB() const { return state_b_; }
    void SetStates(int a, int b) { state_a_ = a, state_b_ = b; }
    // Arms a stop request after n committed points of an import (n < 0: disarm).
    void StopAfter(int n) { stop_after_ = n; }
    ListCounts& Counts() { return counts_; }
    PointStore& Store() { return store_; }

    // The call log: off until turned on, so a long import or export costs no memory for it.
    const CallLog& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    void SetCallLogging(bool on) { logging_ = on; }
    // Number of logged calls of one entry.
    int CountCalls(const std::string& name) const;

    // Told now and then how far an import or export has come: points committed so far (total 0), or the
    // furthest point an export has asked about and the number it exports.
    using Progress = std::function<void(bool exporting, size_t done, size_t total)>;
    void SetProgress(Progress progress) { progress_ = std::move(progress); }

    // Starts a new document (store emptied) and runs the plug-in's import entry; answers its result. A point
    // left uncommitted at the end is dropped.
    BOOL ImportFile(Plugin& plugin, const std::string& path, UINT open_flags = kImportOpenFlags);
    // Every point of the store, or the range [first, end) with an optional index list, as the entry takes it.
    // All or nothing: every file the plug-in writes (its memo files too) is written within a write set of the
    // platform and put in place only when the entry succeeds; on failure every file and folder is as it was.
    BOOL ExportFile(Plugin& plugin, const std::string& path);
    BOOL ExportFile(Plugin& plugin, const std::string& path, int first, int end, const std::vector<int>* index_list);
    // How many of the points ExportFile would hand over a writer saves: it skips a point whose save flag is 0.
    // The host's own document keeps every point, but it has no limit to measure against.
    size_t PointsToSave(int first, int end, const std::vector<int>* index_list) const;
    // How many of the points the last successful ExportFile handed over were left out of the file for want of a
    // save mark: points whose save flag is 0 and of which the writer asked nothing but that flag. A writer that
    // keeps such points asks their other fields, so they are not counted.
    size_t UnsavedLeftOut() const { return unsaved_left_out_; }
    // Why the last ImportFile or ExportFile failed, as one line naming the plug-in (its file stem) and the file:
    // "Alder could not write o.xml (No space left on device)"; the reason is left out where none is known.
    const std::string& LastFailure() const { return failure_; }

    // Used by the entry thunks.
    CallLog* Log() { return logging_ ? &calls_ : nullptr; }
    void OnCommit();
    void OnPointAsked(size_t index) {
        if (index >= next_report_) ReportExport(index);
    }
    // A field other than the save flag asked of point index during an export.
    void OnPointRead(size_t index) {
        if (index < read_.size()) read_[index] = 1;
    }
    bool StopRequested() const { return stop_after_ >= 0 && committed_in_import_ >= stop_after_; }
    void SetStateA(int v) { state_a_ = v; }
    void SetStateB(int v) { state_b_ = v; }

private:
    static inline Host* active_ = nullptr;
    DataPlrFunction table_{};
    std::string registry_root_ = "Software\\Pinlore\\PinloreMapmaker";
    int state_a_ = 0, state_b_ = 0;
    int stop_after_ = -1;
    int committed_in_import_ = 0;
    ListCounts counts_;
    PointStore store_;
    CallLog calls_;
    bool logging_ = false;
    Progress progress_;
    size_t export_total_ = 0;
    size_t next_report_ = SIZE_MAX;  // the point index after which an export next reports
    std::vector<unsigned char> read_;  // during an export, one a point of the store: 1 once OnPointRead
    size_t unsaved_left_out_ = 0;
    size_t CountUnsavedLeftOut(int first, int end, const std::vector<int>* index_list) const;
    void ReportExport(size_t index);
    // Sets failure_ for a failed entry: what the plug-in did (verb) with path, and the platform's first noted
    // file failure, or else for a file read what kind of file the plug-in refused.
    void NoteEntryFailure(const Plugin& plugin, const char* verb, const std::string& path);
    // The line for a commit of plug-in's export to path that failed with why.
    static std::string CommitFailure(const Plugin& plugin, const std::string& path, const std::string& why);
    // Throws std::bad_alloc when a plug-in's entry, or the host's answering it, ran out of memory.
    static void ThrowIfOutOfMemory();
    std::string failure_;
};

}  // namespace pinlore::host
