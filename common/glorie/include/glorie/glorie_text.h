// Text rules of the GLORIE files: what the reader and the writers do to a text between the file and the host.
// Every search steps by whole CP932 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <platform/platform.h>

namespace glorie {

// Every tab, then every CR LF, then every LF removed. A backslash-n pair stays: the host reads it as a line break.
CString CleanText(CString text);

// Puts back the '<' of a name end tag that a lone lead byte swallowed (lead, '<', "/nb>" becomes "</nb>").
CString RepairNameEndTags(CString text);

// The same repair on a text that comes piece by piece: a reader reads each piece into Room, and Take appends
// to out what is final (all but a few bytes), Finish the rest. out receives the repaired text.
class NameEndTagRepair {
public:
    // Pieces of at most room bytes (kPiece at most): a reader takes kPiece, a short text no more than itself.
    explicit NameEndTagRepair(size_t room = kPiece);
    ~NameEndTagRepair();
    NameEndTagRepair(const NameEndTagRepair&) = delete;
    NameEndTagRepair& operator=(const NameEndTagRepair&) = delete;

    // Where the next piece of at most room bytes goes.
    static constexpr size_t kPiece = size_t{1} << 20;
    char* Room();
    // The n bytes written at Room are the text's next.
    void Take(size_t n, CString& out);
    void Finish(CString& out);

private:
    size_t LeadRun(size_t pos) const;
    void Put(const char* bytes, size_t n, CString& out);

    static constexpr size_t kCarry = 5;  // bytes kept back: a tag's start and the two bytes a repair takes
    char* m_buffer;                      // kCarry + room bytes: the kept bytes, then the piece
    size_t m_length = 0;                 // bytes in the buffer
    size_t m_start = 0;                  // where the buffer's first byte stands in the text
    size_t m_copied = 0;                 // the text before this has gone to out, repaired
    size_t m_sync = 0;                   // a character boundary; the character before it is no one-byte '<'
    size_t m_run = 0;                    // lead bytes directly before m_start, back to m_sync at most
    size_t m_outCount = 0;               // bytes of the repaired text so far
    char m_held[2] = {};                 // its last bytes, not yet in out: a repair may take them back
    int m_nHeld = 0;
    std::vector<size_t> m_found;
};
// Appends where "/nb>" begins in the bytes [from, to) of text, in order: a reader searches its text piece by
// piece as it reads it, while each piece is still in the cache.
void FindNameEndTags(const char* text, size_t from, size_t to, std::vector<size_t>& found);

// The first time text, "Y-M-DTh:m:s+zone", as six numbers; false unless all six are read.
bool ParseTimeText(const CString& text, int (&values)[6]);
bool ParseTimeText(const char* text, int length, int (&values)[6]);

// The last two characters read as hexadecimal (0 when nothing is readable).
int LastTwoCharsHex(const CString& text);
int LastTwoCharsHex(const char* text, int length);

// A host text made ready for the file: trimmed, tabs and host line breaks removed, a host backslash-n kept as
// backslash-n.
CString PrepareText(CString text);

// '<', '>' and '&' as their full-width characters.
CString FullWidthMarkup(CString text);

// A host number text without line feeds, tabs, spaces and host line breaks.
CString NumberText(CString text);

// The activation radius of the Sony XYZ files (100, 200, 300, 500, 700 or 1000) for a distance text.
int SonyXyzRadius(const CString& strDistance);

}  // namespace glorie
