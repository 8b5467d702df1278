#include "host/host.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "host/module_loader.h"
#include "host/point_io.h"
#include "host/rules.h"

namespace pinlore::host {
namespace {

Host* g_active = nullptr;

namespace plr = pinlore_abi::plr;

constexpr const char* kEntryNames[] = {
#define PINHOST_ENTRY_NAME_(name, ...) #name,
    PINLORE_DATA_PLR_ENTRIES(PINHOST_ENTRY_NAME_)
#undef PINHOST_ENTRY_NAME_
};
static_assert(sizeof(kEntryNames) / sizeof(kEntryNames[0]) == plr::kEntryCount);

// ---- Readable arguments for the call log ----

template <int Slot>
std::string Arg(int v) { return std::to_string(v); }
template <int Slot>
std::string Arg(const int* p) { return p ? std::to_string(*p) : "NULL"; }
template <int Slot>
std::string Arg(int*) { return "&out"; }
template <int Slot>
std::string Arg(const double* p) {
    if (!p) return "NULL";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", *p);
    return buf;
}
template <int Slot>
std::string Arg(const SYSTEMTIME* t) {
    if (!t) return "NULL";
    return FormatDateTime({t->wYear, t->wMonth, t->wDay, t->wHour, t->wMinute, t->wSecond});
}
template <int Slot>
std::string Arg(const BYTE*) { return "field"; }
template <int Slot>
std::string Arg(BYTE*) { return "field"; }
template <int Slot>
std::string Arg(const char* s) {
    if (Slot == plr::kDecodeSound) return "field";  // a fixed-size field, not NUL-terminated
    return s ? "\"" + std::string(s) + "\"" : "NULL";
}
template <int Slot>
std::string Arg(char* s) {
    // The shortening entries take their input text in the buffer; elsewhere it is output space.
    if (!s) return "NULL";
    if (Slot == plr::kLimitChars || Slot == plr::kLimitBytes) return "\"" + std::string(s) + "\"";
    return "&buffer";
}

template <int Slot, typename... A>
std::string Args(A... a) {
    std::string out;
    ((out += (out.empty() ? "" : ", ") + Arg<Slot>(a)), ...);
    return out;
}

// Every entry of the table: finds the active host, logs the call, runs the implementation, and answers the
// failure result (0, NULL, nothing) when there is no host or anything is thrown.
template <int Slot, auto Impl, typename Fn>
struct Thunk;
template <int Slot, auto Impl, typename R, typename... A>
struct Thunk<Slot, Impl, R(WINAPI*)(A...)> {
    static R WINAPI Call(A... a) noexcept {
        try {
            Host* h = Host::Active();
            if (h) {
                if (h->LoggingOn()) h->Record(Slot, Args<Slot>(a...));
                return Impl(*h, a...);
            }
        } catch (...) {
        }
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

const Point* PointAt(Host& h, const int* index) {
    if (!index || *index < 0 || static_cast<size_t>(*index) >= h.Store().points.size()) return nullptr;
    return &h.Store().points[static_cast<size_t>(*index)];
}

void CopyText(char* buffer, const std::string& text) {
    if (!buffer) return;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}

// Answers of the in-place entries never outgrow the room the plug-in guarantees: input length + 1 and a NUL.
void WriteInPlace(char* buffer, const char* input, const std::string& answer) {
    if (!buffer) return;
    CopyText(buffer, answer.size() <= std::strlen(input) + 1 ? answer : std::string());
}

void SetInt(Host& h, Field f, const int* v) {
    if (v) h.Store().pending.SetInt(f, *v);
}
void SetText(Host& h, Field f, LPCSTR s) {
    if (s) h.Store().pending.SetText(f, s);
}
void GetInt(Host& h, Field f, const int* index, int* value) {
    const Point* p = PointAt(h, index);
    if (p && value)
        if (auto v = p->Int(f)) *value = *v;
}
void GetText(Host& h, Field f, const int* index, char* buffer) {
    const Point* p = PointAt(h, index);
    CopyText(buffer, p ? p->Text(f).value_or(std::string()) : std::string());
}
int GetTextLength(Host& h, Field f, const int* index) {
    const Point* p = PointAt(h, index);
    return p ? static_cast<int>(p->Text(f).value_or(std::string()).size()) : 0;
}

}  // namespace

// The implementations, one per entry of the table, by the entry's name.
namespace impl {
namespace {

LPCSTR GetRegistryRoot(Host& h) { return h.RegistryRoot().c_str(); }
void HostEntry1(Host&) {}
int GetHostStateA(Host& h) { return h.StateA(); }
void SetHostStateA(Host& h, int v) { h.SetStateA(v); }
int GetHostStateB(Host& h) { return h.StateB(); }
void SetHostStateB(Host& h, int v) { h.SetStateB(v); }
BOOL IsStopRequested(Host& h) { return h.StopRequested() ? TRUE : FALSE; }
void GetNaviGuid(Host& h, char* buffer) { CopyText(buffer, h.Store().navi_guid); }
int GetNaviGuidLength(Host& h) { return static_cast<int>(h.Store().navi_guid.size()); }
void HostEntry9(Host&) {}
void SetNaviGuid(Host& h, LPCSTR guid) {
    if (guid) h.Store().navi_guid = guid;
}
void SetSourceFileTime(Host& h, const SYSTEMTIME* t) {
    if (t) h.Store().source_time = *t;
}
void CommitPoint(Host& h) { h.OnCommit(); }
void GetAreaFromPrefecture(Host&, char* buffer, LPCSTR prefecture) {
    if (prefecture) WriteInPlace(buffer, prefecture, rules::AreaFromPrefecture(prefecture));
}
void GetPrefectureFromAddress(Host&, char* buffer, LPCSTR address) {
    if (address) WriteInPlace(buffer, address, rules::PrefectureFromAddress(address));
}
int GetHostGroupCount(Host& h) { return h.Counts().groups; }
int GetHostMarkCount(Host& h) { return h.Counts().marks; }
int GetHostSoundCount(Host& h) { return h.Counts().sounds; }
int GetHostDecorationCount(Host& h) { return h.Counts().decorations; }
int GetHostMark3DCount(Host& h) { return h.Counts().mark3d; }
int GetHostMark3DSizeCount(Host& h) { return h.Counts().mark3d_sizes; }
int GetHostMark3DAngleCount(Host& h) { return h.Counts().mark3d_angles; }

#define PINHOST_SET_(X, f, kind) PINHOST_SET_##kind(f)
#define PINHOST_SET_INT(f) \
    void SetPoint##f(Host& h, const int* v) { SetInt(h, Field::f, v); }
#define PINHOST_SET_ID(f) PINHOST_SET_INT(f)
#define PINHOST_SET_TEXT(f) \
    void SetPoint##f(Host& h, LPCSTR s) { SetText(h, Field::f, s); }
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
#define PINHOST_GET_DATETIME(f)                                                                         \
    void GetPoint##f(Host& h, const int* i, int* y, int* mo, int* d, int* hh, int* mi, int* s) {         \
        const Point* p = PointAt(h, i);                                                                 \
        auto dt = p ? p->GetDateTime() : std::nullopt;                                                  \
        if (!dt) return;                                                                                \
        int* out[] = {y, mo, d, hh, mi, s};                                                             \
        const int in[] = {dt->year, dt->month, dt->day, dt->hour, dt->minute, dt->second};              \
        for (int k = 0; k < 6; ++k)                                                                     \
            if (out[k]) *out[k] = in[k];                                                                \
    }
PINLORE_POINT_FIELDS(PINHOST_SET_, _)
PINLORE_POINT_FIELDS(PINHOST_GET_, _)

void ConvertMarkNumber(Host&, int*, const int*) {}
void LimitChars(Host&, char* text, int count) { rules::LimitChars(text, count); }
void LimitBytes(Host&, char* text, int count) { rules::LimitBytes(text, count); }
int GetTextLength(Host&, LPCSTR text) { return rules::TextLength(text); }
BOOL ConvertReading(Host&, char* out, LPCSTR in, int* size) {
    if (!in || !size) return FALSE;
    std::string reading = rules::ConvertReading(in);
    if (!out) {
        *size = static_cast<int>(reading.size());
        return TRUE;
    }
    rules::LimitBytes(reading.data(), *size);
    CopyText(out, reading.c_str());
    return TRUE;
}
BOOL IsValidTelNumber(Host&, LPCSTR tel) { return rules::IsValidTelNumber(tel) ? TRUE : FALSE; }
int DecodeMark3DAngle(Host&, const BYTE* field) { return rules::DecodeMark3DAngle(field); }
void HostEntry111(Host&) {}
void HostEntry112(Host&) {}
int DecodeDirection(Host&, const BYTE* field) { return rules::DecodeDirection(field); }
int DecodeSound(Host&, LPCSTR field, const int* size) { return size ? rules::DecodeSound(field, *size) : 0; }
int DecodeMark3D(Host&, const BYTE* field) { return rules::DecodeMark3D(field); }
void EncodeMark3DAngle(Host&, BYTE* field, const int* angle) {
    if (angle) rules::EncodeMark3DAngle(field, *angle);
}
void HostEntry117(Host&) {}
void HostEntry118(Host&) {}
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
    if (g_active) throw std::logic_error("a host is already active in this process");
    table_.cbSize = sizeof(DataPlrFunction);
#define PINHOST_FILL_(name, ...) \
    table_.name = &Thunk<plr::k##name, &impl::name, decltype(table_.name)>::Call;
    PINLORE_DATA_PLR_ENTRIES(PINHOST_FILL_)
#undef PINHOST_FILL_
    g_active = this;
}

Host::~Host() {
    if (g_active == this) g_active = nullptr;
}

Host* Host::Active() { return g_active; }

int Host::CountCalls(const std::string& name) const {
    int n = 0;
    for (const CallRecord& c : calls_) n += c.name == name;
    return n;
}

void Host::Record(int entry, std::string args) {
    calls_.push_back({entry, kEntryNames[entry], std::move(args)});
}

void Host::OnCommit() {
    store_.points.push_back(std::move(store_.pending));
    store_.pending = Point{};
    ++committed_in_import_;
}

BOOL Host::ImportFile(Plugin& plugin, const std::string& path, UINT open_flags) {
    store_.Clear();
    committed_in_import_ = 0;
    BOOL result = plugin.Entries().ImportFile(path.c_str(), open_flags);
    store_.pending = Point{};
    return result;
}

BOOL Host::ExportFile(Plugin& plugin, const std::string& path) {
    return ExportFile(plugin, path, 0, static_cast<int>(store_.points.size()), nullptr);
}

BOOL Host::ExportFile(Plugin& plugin, const std::string& path, int first, int end, const std::vector<int>* index_list) {
    // An empty list is still a list (nothing to write), not the range: never hand it over as NULL.
    static const int kNoIndex = 0;
    const int* list = index_list ? (index_list->empty() ? &kNoIndex : index_list->data()) : nullptr;
    int count = index_list ? static_cast<int>(index_list->size()) : 0;
    return plugin.Entries().ExportFile(path.c_str(), first, end, list, count);
}

// ---- Plugin ----

std::unique_ptr<Plugin> Plugin::Load(const std::string& path, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<Plugin> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    std::unique_ptr<Plugin> p(new Plugin);
    p->path_ = path;
    std::string why;
    p->handle_ = OpenModule(path,
                            {{"GetDataDllFunction", reinterpret_cast<void**>(&p->exports_.get_data_dll_function)},
                             {"GetDataPlrFunctionSize", reinterpret_cast<void**>(&p->exports_.get_data_plr_function_size)},
                             {"GetDataDllFunctionSize", reinterpret_cast<void**>(&p->exports_.get_data_dll_function_size)},
                             {"GetFolderInfoSize", reinterpret_cast<void**>(&p->exports_.get_folder_info_size)},
                             {"GetMark2dSize", reinterpret_cast<void**>(&p->exports_.get_mark2d_size)}},
                            &why);
    if (!p->handle_) return fail(why);
    if (!SizesMatch({{"GetDataDllFunctionSize", p->exports_.get_data_dll_function_size(), sizeof(DataDllFunction)},
                     {"GetDataPlrFunctionSize", p->exports_.get_data_plr_function_size(), sizeof(DataPlrFunction)},
                     {"GetFolderInfoSize", p->exports_.get_folder_info_size(), sizeof(_FOLDERINFO)},
                     {"GetMark2dSize", p->exports_.get_mark2d_size(), sizeof(_MARK2D)}},
                    &why))
        return fail(why);
    if (p->exports_.get_data_dll_function(&p->table_) != &p->table_ || p->table_.cbSize != sizeof(DataDllFunction))
        return fail("GetDataDllFunction did not fill the table");
#define PINHOST_CHECK_(name, ...) \
    if (!p->table_.name) return fail("entry " #name " is missing");
    PINLORE_DATA_DLL_ENTRIES(PINHOST_CHECK_)
#undef PINHOST_CHECK_
    return p;
}

Plugin::~Plugin() { CloseModule(handle_); }

std::string Plugin::FileStem() const { return ModuleStem(path_); }

Identity Plugin::ReadIdentity() const {
    auto text = [](LPCSTR s) { return s ? std::string(s) : std::string(); };
    const DataDllFunction& t = table_;
    Identity id;
    id.display_name = text(t.GetDisplayName());
    id.description = text(t.GetDescription());
    id.guid = text(t.GetGuid());
    id.filter = text(t.GetFilter());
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
