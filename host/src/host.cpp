/*
 * Implements the callback table that a data plug-in calls into, and the host that loads such
 * plug-ins and drives their import and export. Each table entry is a Thunk that finds the one
 * active Host, appends the call and its arguments to the CallLog when logging is on, and forwards
 * to an impl function that reads or writes the host's point store. The setters build a point in
 * store_.pending and CommitPoint appends it, while the export getters read committed points by
 * index. ImportFile and ExportFile hold a folder lock or write set around the plug-in's call, turn
 * a plug-in failure into failure_, and rethrow the out-of-memory that the thunks could only note.
 */
#include "host/host.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "host/module_loader.h"
#include "host/point_io.h"
#include "host/rules.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/module_startup.h"
#include "platform/paths.h"
#include "platform/write_set.h"

namespace pinlore::host {
namespace {


// Points between two progress reports.
constexpr size_t kProgressStep = 4096;

namespace plr = pinlore_abi::plr;

// One name per table entry, in the table's order, built from the same entry list as the table
// itself, so an entry's slot number indexes its name.
constexpr const char* kEntryNames[] = {
#define PINHOST_ENTRY_NAME_(name, ...) #name,
    PINLORE_DATA_PLR_ENTRIES(PINHOST_ENTRY_NAME_)
#undef PINHOST_ENTRY_NAME_
};
// Keeps the name list as long as the entry count, so kEntryNames[entry] in CallLog and CountCalls
// stays in bounds for every slot.
static_assert(sizeof(kEntryNames) / sizeof(kEntryNames[0]) == plr::kEntryCount);

// ---- The call log's arguments, kept as typed values ----

using Tag = CallLog::Tag;

// Each Put overload logs one argument, picked by the parameter's type, and Slot lets a few entries
// treat the same type differently. A plain int is logged by value.
template <int Slot>
void Put(CallLog& log, int v) { log.PutInt(v); }
// A const int* is an input: its value is logged, or Null when the pointer is null.
template <int Slot>
void Put(CallLog& log, const int* p) { p ? log.PutInt(*p) : log.Put(Tag::Null); }
// A non-const int* is output space that the implementation fills, so only its role is logged, not
// its contents.
template <int Slot>
void Put(CallLog& log, int*) { log.Put(Tag::Out); }
template <int Slot>
void Put(CallLog& log, const double* p) { p ? log.PutReal(*p) : log.Put(Tag::Null); }
template <int Slot>
void Put(CallLog& log, const SYSTEMTIME* t) { t ? log.PutTime(*t) : log.Put(Tag::Null); }
// Byte fields are encoded records, so only a Field marker is logged, never their bytes.
template <int Slot>
void Put(CallLog& log, const BYTE*) { log.Put(Tag::Field); }
template <int Slot>
void Put(CallLog& log, BYTE*) { log.Put(Tag::Field); }
// Any other const char* is taken as NUL-terminated input text and logged in full, or as Null.
template <int Slot>
void Put(CallLog& log, const char* s) {
    if (Slot == plr::kDecodeSound) return log.Put(Tag::Field);  // a fixed-size field, not NUL-terminated
    s ? log.PutText(s) : log.Put(Tag::Null);
}
template <int Slot>
void Put(CallLog& log, char* s) {
    // The shortening entries take their input text in the buffer; elsewhere it is output space.
    if (!s) return log.Put(Tag::Null);
    // Example: for LimitChars the buffer holds the text to shorten, so its contents are logged as
    // Text; for a text getter the same type is empty space and logs as Buffer.
    if (Slot == plr::kLimitChars || Slot == plr::kLimitBytes) return log.PutText(s);
    log.Put(Tag::Buffer);
}

// Every entry of the table: finds the active host, logs the call, runs the implementation, and answers the
// failure result (0, NULL, nothing) when there is no host or anything is thrown.
template <int Slot, auto Impl, typename Fn>
struct Thunk;
// Matches the slot's function-pointer type, so Call has exactly the parameters and return type
// that the plug-in calls with and can stand in that slot.
template <int Slot, auto Impl, typename R, typename... A>
struct Thunk<Slot, Impl, R(WINAPI*)(A...)> {
    // Nothing may escape into the plug-in, so every exception is caught here and the entry answers
    // its default instead.
    static R WINAPI Call(A... a) noexcept {
        try {
            Host* h = Host::Active();
            if (h) {
                if (CallLog* log = h->Log()) {
                    // Begin records the slot, then the fold expression logs every argument from
                    // left to right.
                    log->Begin(Slot);
                    (Put<Slot>(*log, a), ...);
                }
                // Impl gets the host first and then the plug-in's arguments unchanged, which is
                // why every impl function takes Host& first.
                return Impl(*h, a...);
            }
        } catch (const std::exception& e) {
            // The plug-in cannot be told; the host's entry that called it then throws it again.
            if (platform::IsOutOfMemory(e)) platform::NoteOutOfMemory();
        } catch (...) {
        }
        // R{} gives 0, FALSE or a null pointer; a void entry just returns.
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

// The store's index of *index, told to the host as asked (and, for any field but the save flag, as read);
// nullopt outside the store. In each getter's own body: an export asks it once or twice a field of every point.
[[gnu::always_inline]] inline std::optional<size_t> PointAt(Host& h, const int* index, Field f) {
    // Rejects a null pointer, a negative index and one at or past the store's end, so a missing
    // point reads as unset in every getter.
    if (!index || *index < 0 || static_cast<size_t>(*index) >= h.Store().points.size()) return std::nullopt;
    h.OnPointAsked(static_cast<size_t>(*index));
    // Asking for the save flag alone does not mark the point as read.
    if (f != Field::SaveFlag) h.OnPointRead(static_cast<size_t>(*index));
    return static_cast<size_t>(*index);
}

// Writes the text and a terminating NUL, so the buffer needs text.size() + 1 bytes. A null buffer
// is left alone, and an empty text writes just the NUL.
void CopyText(char* buffer, std::string_view text) {
    if (!buffer) return;
    if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}

// Answers of the in-place entries never outgrow the room the plug-in guarantees: input length + 1 and a NUL.
// The input is measured only as far as the answer needs.
void WriteInPlace(char* buffer, const char* input, std::string_view answer) {
    if (!buffer) return;
    // The room is the input's length plus two bytes, so an answer of n chars fits when the input
    // has at least n - 1 chars. Example: answer "ABC" against input "XY" gives strnlen 2, which
    // equals 3 - 1, so it fits; against "X" it gives 1, and an empty answer is written instead.
    const bool fits = answer.empty() || strnlen(input, answer.size() - 1) == answer.size() - 1;
    CopyText(buffer, fits ? answer : std::string_view());
}

[[gnu::always_inline]] inline void SetInt(Host& h, Field f, const int* v) {
    // A null value leaves the pending point's field unchanged.
    if (v) h.Store().pending.SetInt(f, *v);
}
// The getters and setters run in their entries' own bodies: each runs for a field of every point.
[[gnu::always_inline]] inline void SetText(Host& h, Field f, LPCSTR s) {
    if (s) h.Store().pending.SetText(f, s);
}
[[gnu::always_inline]] inline void GetInt(Host& h, Field f, const int* index, int* value) {
    auto i = PointAt(h, index, f);
    // Writes only when the index is valid, the out pointer is non-null and the field is set;
    // otherwise *value keeps whatever the plug-in put there.
    if (i && value)
        if (auto v = h.Store().points.Int(*i, f)) *value = *v;
}
// What a text getter answers: the field's bytes, Id as decimal text, empty when unset. number holds Id's digits.
// In each getter's own body: the getters run once or twice a field of every point exported.
[[gnu::always_inline]] inline std::string_view TextAt(Host& h, Field f, const int* index, char (&number)[16]) {
    auto i = PointAt(h, index, f);
    if (!i) return {};
    const PointList& points = h.Store().points;
    // Id is stored as an integer but handed out as text, formatted into the caller's array; 16
    // chars hold any int, since -2147483648 takes 11. Example: Id 42 gives the view "42".
    if (f == Field::Id) {
        auto v = points.Int(*i, f);
        if (!v) return {};
        auto [end, ec] = std::to_chars(number, number + sizeof number, *v);
        // The view points into number, so it is valid only while the caller's array lives.
        return std::string_view(number, static_cast<size_t>(end - number));
    }
    // An unset text field answers empty, the same as an invalid index.
    return points.Text(*i, f).value_or(std::string_view());
}
[[gnu::always_inline]] inline void GetText(Host& h, Field f, const int* index, char* buffer) {
    // number lives in this frame so that the view TextAt returns into it lasts until CopyText has
    // copied it.
    char number[16];
    CopyText(buffer, TextAt(h, f, index, number));
}
[[gnu::always_inline]] inline int GetTextLength(Host& h, Field f, const int* index) {
    char number[16];
    // The length leaves out the NUL that GetText writes after the text.
    return static_cast<int>(TextAt(h, f, index, number).size());
}

}  // namespace

// The implementations, one per entry of the table, by the entry's name.
namespace impl {
namespace {

// The pointer stays valid only while the host's registry root string is not modified.
LPCSTR GetRegistryRoot(Host& h) { return h.RegistryRoot().c_str(); }
// The numbered HostEntry slots do nothing, yet their thunks still log the call.
void HostEntry1(Host&) {}
int GetHostStateA(Host& h) { return h.StateA(); }
void SetHostStateA(Host& h, int v) { h.SetStateA(v); }
int GetHostStateB(Host& h) { return h.StateB(); }
void SetHostStateB(Host& h, int v) { h.SetStateB(v); }
BOOL IsStopRequested(Host& h) { return h.StopRequested() ? TRUE : FALSE; }
void GetNaviGuid(Host& h, char* buffer) { CopyText(buffer, h.Store().navi_guid); }
// Counts bytes without the NUL, so a buffer of this plus one holds what GetNaviGuid writes.
int GetNaviGuidLength(Host& h) { return static_cast<int>(h.Store().navi_guid.size()); }
void HostEntry9(Host&) {}
void SetNaviGuid(Host& h, LPCSTR guid) {
    if (guid) h.Store().navi_guid = guid;
}
void SetSourceFileTime(Host& h, const SYSTEMTIME* t) {
    if (t) h.Store().source_time = *t;
}
// Appends the pending point to the store and starts a fresh one; see Host::OnCommit.
void CommitPoint(Host& h) { h.OnCommit(); }
void GetAreaFromPrefecture(Host&, char* buffer, LPCSTR prefecture) {
    // A null input writes nothing, not even a NUL; otherwise the answer goes into buffer only if
    // it fits the input's room.
    if (prefecture) WriteInPlace(buffer, prefecture, rules::AreaOf(prefecture));
}
void GetPrefectureFromAddress(Host&, char* buffer, LPCSTR address) {
    if (address) WriteInPlace(buffer, address, rules::PrefectureIn(address));
}
int GetHostGroupCount(Host& h) { return h.Counts().groups; }
int GetHostMarkCount(Host& h) { return h.Counts().marks; }
int GetHostSoundCount(Host& h) { return h.Counts().sounds; }
int GetHostDecorationCount(Host& h) { return h.Counts().decorations; }
int GetHostMark3DCount(Host& h) { return h.Counts().mark3d; }
int GetHostMark3DSizeCount(Host& h) { return h.Counts().mark3d_sizes; }
int GetHostMark3DAngleCount(Host& h) { return h.Counts().mark3d_angles; }

// The point-field list expands these macros once per field. kind picks the INT, ID, TEXT or
// DATETIME form by token pasting, and X is unused.
#define PINHOST_SET_(X, f, kind) PINHOST_SET_##kind(f)
#define PINHOST_SET_INT(f) \
    void SetPoint##f(Host& h, const int* v) { SetInt(h, Field::f, v); }
// Id is set as an integer but read back below as text.
#define PINHOST_SET_ID(f) PINHOST_SET_INT(f)
#define PINHOST_SET_TEXT(f) \
    void SetPoint##f(Host& h, LPCSTR s) { SetText(h, Field::f, s); }
// All six parts must be given; a single null pointer drops the whole date-time, so no half-set
// value is stored.
#define PINHOST_SET_DATETIME(f)                                                                           \
    void SetPoint##f(Host& h, const int* y, const int* mo, const int* d, const int* hh, const int* mi,     \
                     const int* s) {                                                                      \
        if (y && mo && d && hh && mi && s) h.Store().pending.SetDateTime({*y, *mo, *d, *hh, *mi, *s});    \
    }
#define PINHOST_GET_(X, f, kind) PINHOST_GET_##kind(f)
#define PINHOST_GET_INT(f) \
    void GetPoint##f(Host& h, const int* i, int* v) { GetInt(h, Field::f, i, v); }
#define PINHOST_GET_TEXT(f)                                                                   \
    void GetPoint##f(Host& h, const int* i, char* buffer) { GetText(h, Field::f, i, buffer); } \
    int GetPoint##f##Length(Host& h, const int* i) { return GetTextLength(h, Field::f, i); }
#define PINHOST_GET_ID(f) PINHOST_GET_TEXT(f)
// Each non-null output gets its part and a null one is skipped. Nothing is written when the index
// is invalid or the point has no date-time.
#define PINHOST_GET_DATETIME(f)                                                                         \
    void GetPoint##f(Host& h, const int* i, int* y, int* mo, int* d, int* hh, int* mi, int* s) {         \
        auto at = PointAt(h, i, Field::f);                                                              \
        auto dt = at ? h.Store().points.GetDateTime(*at) : std::nullopt;                                \
        if (!dt) return;                                                                                \
        int* out[] = {y, mo, d, hh, mi, s};                                                             \
        const int in[] = {dt->year, dt->month, dt->day, dt->hour, dt->minute, dt->second};              \
        for (int k = 0; k < 6; ++k)                                                                     \
            if (out[k]) *out[k] = in[k];                                                                \
    }
// Defines one setter per field, then one getter per field, plus a length getter for text and Id.
PINLORE_POINT_FIELDS(PINHOST_SET_, _)
PINLORE_POINT_FIELDS(PINHOST_GET_, _)

void ConvertMarkNumber(Host&, int*, const int*) {}
void LimitChars(Host&, char* text, int count) { rules::LimitChars(text, count); }
void LimitBytes(Host&, char* text, int count) { rules::LimitBytes(text, count); }
int GetTextLength(Host&, LPCSTR text) { return rules::TextLength(text); }
// Two-call protocol: with out null, *size receives the converted reading's byte count. With out
// given, the reading is cut to *size bytes and copied only up to its first NUL after that cut.
BOOL ConvertReading(Host&, char* out, LPCSTR in, int* size) {
    if (!in || !size) return FALSE;
    std::string reading = rules::ConvertReading(in);
    if (!out) {
        *size = static_cast<int>(reading.size());
        return TRUE;
    }
    rules::LimitBytes(reading.data(), *size);
    CopyText(out, std::string_view(reading.c_str()));
    return TRUE;
}
BOOL IsValidTelNumber(Host&, LPCSTR tel) { return rules::IsValidTelNumber(tel) ? TRUE : FALSE; }
int DecodeMark3DAngle(Host&, const BYTE* field) { return rules::DecodeMark3DAngle(field); }
void HostEntry111(Host&) {}
void HostEntry112(Host&) {}
int DecodeDirection(Host&, const BYTE* field) { return rules::DecodeDirection(field); }
// A null size answers 0 without decoding.
int DecodeSound(Host&, LPCSTR field, const int* size) { return size ? rules::DecodeSound(field, *size) : 0; }
int DecodeMark3D(Host&, const BYTE* field) { return rules::DecodeMark3D(field); }
void EncodeMark3DAngle(Host&, BYTE* field, const int* angle) {
    if (angle) rules::EncodeMark3DAngle(field, *angle);
}
void HostEntry117(Host&) {}
void HostEntry118(Host&) {}
// Encodes only when both direction and angle are given; otherwise the field is untouched.
void EncodeDirection(Host&, BYTE* field, const int* direction, const double* angle) {
    if (direction && angle) rules::EncodeDirection(field, *direction, *angle);
}
void EncodeSound(Host&, char* field, const int* sound) {
    if (sound) rules::EncodeSound(field, *sound);
}
void EncodeMark3D(Host&, BYTE* field, const int* mark3d) {
    if (mark3d) rules::EncodeMark3D(field, *mark3d);
}

}  // namespace
}  // namespace impl

// ---- Host ----

Host::Host() {
    // Entries reach the host only through the static active_ pointer, so just one host may exist
    // at a time.
    if (active_) throw std::logic_error("a host is already active in this process");
    table_.cbSize = sizeof(DataPlrFunction);
#define PINHOST_FILL_(name, ...) \
    table_.name = &Thunk<plr::k##name, &impl::name, decltype(table_.name)>::Call;
    PINLORE_DATA_PLR_ENTRIES(PINHOST_FILL_)
#undef PINHOST_FILL_
    active_ = this;
}

Host::~Host() {
    // Leaves another host's registration alone.
    if (active_ == this) active_ = nullptr;
}


// Looks the name up among the entries; an unknown name counts 0 calls.
int Host::CountCalls(const std::string& name) const {
    for (int e = 0; e < plr::kEntryCount; ++e)
        if (name == kEntryNames[e]) return calls_.Count(e);
    return 0;
}

void Host::OnCommit() {
    store_.points.push_back(store_.pending);
    store_.pending.Reset();
    ++committed_in_import_;
    // Reports import progress every 4096 committed points, for example at 4096 and at 8192.
    // ImportFile sends the final count when the plug-in returns.
    if (progress_ && store_.points.size() % kProgressStep == 0) progress_(false, store_.points.size(), 0);
}

void Host::ReportExport(size_t index) {
    // The next report falls due 4096 points later. The count shown is capped at the total, and
    // index 0 reports 1 point done.
    next_report_ = index + kProgressStep;
    progress_(true, std::min(index + 1, export_total_), export_total_);
}

void Host::ThrowIfOutOfMemory() {
    // Rethrows as bad_alloc an out-of-memory that a thunk caught and noted while the plug-in ran.
    if (platform::TakeOutOfMemory()) throw std::bad_alloc();
}

// Builds failure_ as "STEM could not VERB PATH", then adds the first file operation that failed,
// naming its file when that file is not PATH itself.
void Host::NoteEntryFailure(const Plugin& plugin, const char* verb, const std::string& path) {
    failure_ = plugin.FileStem() + " could not " + verb + " " + path;
    const auto why = platform::FirstFileFailure();
    if (!why) {
        // No file operation failed: the plug-in refused what it read, and all the host can know is the file's kind.
        struct stat st {};
        // Only for a read of a regular file: a zero-size file is called empty and any other is
        // called the wrong kind; every other case keeps the bare message.
        if (std::strcmp(verb, "read") == 0 && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            failure_ += st.st_size == 0 ? " (empty file)" : " (not a file " + plugin.FileStem() + " reads)";
        return;
    }
    const std::string failed = platform::ToOsPath(why->path.c_str());
    if (failed != path) failure_ += ": " + failed;
    failure_ += " (" + platform::ErrorText(*why) + ")";
}

std::string Host::CommitFailure(const Plugin& plugin, const std::string& path, const std::string& why) {
    // The set says "FILE: what failed (reason)". Of the file the export was asked for, that is the line; of another
    // of the plug-in's files (a memo file), it is said as any other failure of the plug-in's export on one:
    // "PLUGIN could not write PATH: FILE (reason)".
    const size_t reason = why.rfind(" (");
    const size_t colon = reason == std::string::npos ? std::string::npos : why.rfind(": ", reason);
    // Example: why "B: write failed (E)" with path A. reason is the position of " (E)", colon is
    // the ": " before it and failed is "B"; since B is not A, the answer is "STEM could not write
    // A: B (E)".
    if (colon == std::string::npos || why.back() != ')') return why;  // a refusal of the save, which says it all
    const std::string failed = why.substr(0, colon);
    // Compares with both the resolved and the given path, because the write set was opened on the
    // resolved one.
    if (failed == platform::ResolveOsPath(path.c_str()) || failed == path) return why;
    return plugin.FileStem() + " could not write " + path + ": " + failed + why.substr(reason);
}

BOOL Host::ImportFile(Plugin& plugin, const std::string& path, UINT open_flags) {
    // Each import starts from an empty store and a clean failure state, so nothing from an earlier
    // file or export carries into this one.
    store_.Clear();
    committed_in_import_ = 0;
    failure_.clear();
    platform::ClearFileFailure();
    // Read as one version: an export into that folder is wholly before or wholly after this read.
    const platform::FolderReadLock folder(platform::ResolveOsPath(path.c_str()));
    if (!folder.Refusal().empty()) {
        failure_ = folder.Refusal();
        return FALSE;
    }
    BOOL result = plugin.Entries().ImportFile(path.c_str(), open_flags);
    // Checked before the store is touched again, so an out-of-memory inside the plug-in surfaces
    // as bad_alloc rather than as a failed read.
    ThrowIfOutOfMemory();
    // Drops any point the plug-in set but never committed.
    store_.pending = Point{};
    struct stat st {};
    // A failed read of a missing file, in a folder whose first save was undone, says so instead of
    // giving the generic plug-in failure.
    if (!result && folder.Undone() && ::stat(platform::ResolveOsPath(path.c_str()).c_str(), &st) != 0 && errno == ENOENT)
        failure_ = plugin.FileStem() + " could not read " + path + " (" + platform::kUndoneFirstSave + ")";
    else if (!result) NoteEntryFailure(plugin, "read", path);
    if (progress_) progress_(false, store_.points.size(), 0);
    return result;
}

BOOL Host::ExportFile(Plugin& plugin, const std::string& path) {
    return ExportFile(plugin, path, 0, static_cast<int>(store_.points.size()), nullptr);
}

BOOL Host::ExportFile(Plugin& plugin, const std::string& path, int first, int end, const std::vector<int>* index_list) {
    // An empty list is still a list (nothing to write), not the range: never hand it over as NULL.
    static const int kNoIndex = 0;
    // With no list the plug-in gets NULL and the range [first, end); a list is passed as its data
    // and size.
    const int* list = index_list ? (index_list->empty() ? &kNoIndex : index_list->data()) : nullptr;
    int count = index_list ? static_cast<int>(index_list->size()) : 0;
    // The progress total is the list's size, or the range's length clamped at zero; first 5 and
    // end 3 give 0.
    export_total_ = index_list ? index_list->size() : static_cast<size_t>(std::max(end - first, 0));
    // 0 makes the first point due for a report, and SIZE_MAX means no report ever falls due.
    next_report_ = progress_ ? 0 : SIZE_MAX;
    // One zero flag per point of the store, read by CountUnsavedLeftOut after the export.
    read_.assign(store_.points.size(), 0);
    unsaved_left_out_ = 0;
    failure_.clear();
    platform::ClearFileFailure();
    // Locked for the export: a second export into that folder picks its side files' names after this one.
    platform::WriteSet files(platform::ResolveOsPath(path.c_str()));
    if (std::string refusal = files.Refusal(); !refusal.empty()) {
        failure_ = std::move(refusal);
        return FALSE;
    }
    // Commit below runs only once the plug-in reports success; a plug-in failure leaves the set
    // uncommitted.
    BOOL result = plugin.Entries().ExportFile(path.c_str(), first, end, list, count);
    ThrowIfOutOfMemory();  // the set is aborted on the way out
    if (!result) {
        NoteEntryFailure(plugin, "write", path);
        // A save the write set refused part-way (a link it does not follow) fails for that reason, whatever the
        // plug-in made of it.
        if (std::string refusal = files.Refusal(); !refusal.empty()) failure_ = std::move(refusal);
    } else if (std::string why; !files.Commit(&why)) {
        // A successful plug-in export still fails when the set cannot commit, with the message
        // reshaped by CommitFailure.
        result = FALSE;
        failure_ = CommitFailure(plugin, path, why);
    }
    // Counted only on success; a failed export leaves it at 0.
    if (result) unsaved_left_out_ = CountUnsavedLeftOut(first, end, index_list);
    // Swapping with an empty vector releases read_'s memory, which clear would keep.
    std::vector<unsigned char>().swap(read_);
    next_report_ = SIZE_MAX;
    // The final report always shows the whole total, even after a failure.
    if (progress_) progress_(true, export_total_, export_total_);
    return result;
}

namespace {

// How many of the points [first, end), or of index_list, pass counts(i), for i within a store of size points.
template <class Counts>
size_t CountChosen(int first, int end, const std::vector<int>* index_list, size_t size, Counts counts) {
    // Indices outside the store never count.
    auto in = [size](int i) { return i >= 0 && static_cast<size_t>(i) < size; };
    size_t n = 0;
    if (index_list) {
        for (int i : *index_list) n += in(i) && counts(static_cast<size_t>(i));
    } else {
        // The range is clamped at 0 from below. List entries count each time they appear, so a
        // duplicate counts twice.
        for (int i = std::max(first, 0); i < end; ++i) n += in(i) && counts(static_cast<size_t>(i));
    }
    return n;
}

}  // namespace

size_t Host::PointsToSave(int first, int end, const std::vector<int>* index_list) const {
    return CountChosen(first, end, index_list, store_.points.size(),
                       [this](size_t i) { return store_.points.Int(i, Field::SaveFlag).value_or(1) != 0; });
}

size_t Host::CountUnsavedLeftOut(int first, int end, const std::vector<int>* index_list) const {
    return CountChosen(first, end, index_list, store_.points.size(), [this](size_t i) {
        // Counts points whose save flag is explicitly 0 and whose read_ flag stayed zero,
        // including any beyond read_'s size.
        return (i >= read_.size() || read_[i] == 0) && store_.points.Int(i, Field::SaveFlag).value_or(1) == 0;
    });
}

// ---- CallLog ----

namespace {

// Reads a T from the log's bytes by memcpy, which needs no alignment, and moves p past it.
template <typename T>
T Take(const char*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

}  // namespace

void CallLog::Begin(int entry) {
    // A record is the entry's byte followed by each argument as a tag and its payload; starts_
    // keeps the offset where each record begins.
    starts_.push_back(bytes_.size());
    // Stored in one char and read back as unsigned, so entry numbers must stay below 256.
    bytes_ += static_cast<char>(entry);
}

void CallLog::PutInt(int v) {
    Put(Tag::Int);
    bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void CallLog::PutReal(double v) {
    Put(Tag::Real);
    bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void CallLog::PutTime(const SYSTEMTIME& t) {
    Put(Tag::Time);
    // Keeps only the six date and time parts, in the order FormatDateTime is given them.
    const WORD v[6] = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
    bytes_.append(reinterpret_cast<const char*>(v), sizeof v);
}

void CallLog::PutText(const char* s) {
    Put(Tag::Text);
    // A 32-bit length prefix means the text needs no terminator in the log.
    const uint32_t n = static_cast<uint32_t>(std::strlen(s));
    bytes_.append(reinterpret_cast<const char*>(&n), sizeof n);
    bytes_.append(s, n);
}

CallRecord CallLog::operator[](size_t i) const {
    const char* p = bytes_.data() + starts_[i];
    // A record ends where the next one begins, or at the end of the bytes for the last record.
    const char* end = bytes_.data() + (i + 1 < starts_.size() ? starts_[i + 1] : bytes_.size());
    const int entry = static_cast<unsigned char>(*p++);
    std::string args;
    while (p < end) {
        if (!args.empty()) args += ", ";
        // Each tag is followed by exactly the payload its Put wrote, read back in the same layout.
        switch (static_cast<Tag>(*p++)) {
        case Tag::Int: args += std::to_string(Take<int>(p)); break;
        case Tag::Null: args += "NULL"; break;
        case Tag::Out: args += "&out"; break;
        case Tag::Buffer: args += "&buffer"; break;
        case Tag::Field: args += "field"; break;
        case Tag::Real: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", Take<double>(p));
            args += buf;
            break;
        }
        case Tag::Time: {
            WORD v[6];
            for (WORD& w : v) w = Take<WORD>(p);
            args += FormatDateTime({v[0], v[1], v[2], v[3], v[4], v[5]});
            break;
        }
        case Tag::Text: {
            const uint32_t n = Take<uint32_t>(p);
            args += '"';
            args.append(p, n);
            args += '"';
            // Skips the text's bytes after appending them, since reading the length moved p only
            // past the count.
            p += n;
            break;
        }
        }
    }
    return {entry, kEntryNames[entry], std::move(args)};
}

void CallLog::clear() {
    bytes_.clear();
    starts_.clear();
}

int CallLog::Count(int entry) const {
    int n = 0;
    // Counts by each record's first byte, without decoding its arguments.
    for (size_t start : starts_) n += static_cast<unsigned char>(bytes_[start]) == entry;
    return n;
}

// ---- Plugin ----

std::unique_ptr<Plugin> Plugin::Load(const std::string& path, std::string* error) {
    // Every failure message is prefixed with the plug-in's path.
    auto fail = [&](std::string why) -> std::unique_ptr<Plugin> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    std::unique_ptr<Plugin> p(new Plugin);
    p->path_ = path;
    std::string why;
    // OpenModule loads the module and fills each of these export pointers by name.
    p->handle_ = OpenModule(path,
                            {{"GetDataDllFunction", reinterpret_cast<void**>(&p->exports_.get_data_dll_function)},
                             {"GetDataPlrFunctionSize", reinterpret_cast<void**>(&p->exports_.get_data_plr_function_size)},
                             {"GetDataDllFunctionSize", reinterpret_cast<void**>(&p->exports_.get_data_dll_function_size)},
                             {"GetFolderInfoSize", reinterpret_cast<void**>(&p->exports_.get_folder_info_size)},
                             {"GetMark2dSize", reinterpret_cast<void**>(&p->exports_.get_mark2d_size)}},
                            &why);
    if (!p->handle_) return fail(why);
    // Each size the plug-in reports for a shared structure must equal the host's own before any
    // table is read through those structures.
    if (!SizesMatch({{"GetDataDllFunctionSize", p->exports_.get_data_dll_function_size(), sizeof(DataDllFunction)},
                     {"GetDataPlrFunctionSize", p->exports_.get_data_plr_function_size(), sizeof(DataPlrFunction)},
                     {"GetFolderInfoSize", p->exports_.get_folder_info_size(), sizeof(_FOLDERINFO)},
                     {"GetMark2dSize", p->exports_.get_mark2d_size(), sizeof(_MARK2D)}},
                    &why))
        return fail(why);
    // The plug-in must fill the host's table in place, return that same pointer and set the host's
    // structure size.
    if (p->exports_.get_data_dll_function(&p->table_) != &p->table_ || p->table_.cbSize != sizeof(DataDllFunction))
        return fail("GetDataDllFunction did not fill the table");
#define PINHOST_CHECK_(name, ...) \
    if (!p->table_.name) return fail("entry " #name " is missing");
    // Every entry of the plug-in's table must be non-null, so the host can call any of them
    // without checking.
    PINLORE_DATA_DLL_ENTRIES(PINHOST_CHECK_)
#undef PINHOST_CHECK_
    return p;
}

Plugin::~Plugin() { CloseModule(handle_); }

std::string Plugin::FileStem() const { return ModuleStem(path_); }

Identity Plugin::ReadIdentity() const {
    // A null string from the plug-in reads as empty.
    auto text = [](LPCSTR s) { return s ? std::string(s) : std::string(); };
    const DataDllFunction& t = table_;
    Identity id;
    id.display_name = text(t.GetDisplayName());
    id.description = text(t.GetDescription());
    id.guid = text(t.GetGuid());
    id.filter = text(t.GetFilter());
    // Each list is read by asking for the count once and then for each item by index.
    for (int i = 0, n = t.GetExtensionCount(); i < n; ++i) id.extensions.push_back(text(t.GetExtension(i)));
    for (int i = 0, n = t.GetFolderInfoCount(); i < n; ++i)
        if (const _FOLDERINFO* f = t.GetFolderInfo(i)) id.folders.push_back({text(f->pszName), text(f->pszPath)});
    id.export_target = t.IsExportTarget() != 0;
    id.can_import = t.CanImport() != 0;
    id.can_export = t.CanExport() != 0;
    id.can_extra = t.CanExtraOperation() != 0;
    id.point_limit_option = t.IsPointLimitOption() != 0;
    id.max_point_limit = t.GetMaxPointLimit();
    for (int i = 0, n = t.GetPointLimitChoiceCount(); i < n; ++i) id.point_limit_choices.push_back(t.GetPointLimitChoice(i));
    return id;
}

}  // namespace pinlore::host
