#include "com_standin/automation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/win_time.h"
#include "ui/headless.h"
#include "ui/win_ui.h"

namespace com_standin {
namespace {

// Every program launched since the last reset, kept alive here, and each class Install registered,
// listed once, so that ResetPrograms can undo both.
struct Programs {
    std::vector<std::shared_ptr<Program>> all;
    std::vector<CLSID> classes;
};

Programs& programs() {
    static Programs* p = new Programs;  // server objects may still be released at exit
    return *p;
}

// Counts Server objects alive; LiveServerObjects reads it so a test can see that none outlives its
// callers.
std::atomic<long> g_liveServers{0};

// Upper-cases ASCII letters only; member names and ProgIDs are compared through it, so "getzoom"
// finds "GetZoom".
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The program's IDispatch: a thin forwarder to its Program, which it keeps alive.
class Server final : public IDispatch, public com::ObjectCounter {
public:
    // Starts with one reference, owned by whoever made it; holding the shared_ptr keeps the
    // Program alive at least as long as any COM caller holds the server.
    explicit Server(std::shared_ptr<Program> program) : program_(std::move(program)) { ++g_liveServers; }
    ~Server() { --g_liveServers; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // IUnknown is always offered, IDispatch only when the description says the program offers
        // it, so a caller can get an object it cannot invoke.
        if (riid != IID_IUnknown && (riid != IID_IDispatch || !program_->Description().offersDispatch))
            return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* p) override {
        if (p) *p = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Only the first name is resolved; any further names (named arguments) get DISPID_UNKNOWN, and
    // the call then answers DISP_E_UNKNOWNNAME even though ids[0] holds the member id.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
        if (!names || !ids || count == 0) return E_INVALIDARG;
        for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        HRESULT hr = program_->Lookup(names[0], lcid, &ids[0]);
        return SUCCEEDED(hr) && count > 1 ? DISP_E_UNKNOWNNAME : hr;
    }
    // The interface id, locale and EXCEPINFO are ignored; everything else goes to
    // Program::Dispatch.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* dp, VARIANT* result,
                                     EXCEPINFO*, UINT* argErr) override {
        return program_->Dispatch(id, flags, dp, result, argErr);
    }

private:
    std::shared_ptr<Program> program_;
    std::atomic<ULONG> refs_{1};
};

// Every launched program is listed whether or not it registers itself. A registering program gets
// a Server published as the running object of its class, so GetActiveObject finds it; the Server's
// first reference stays with the program in object.
std::shared_ptr<Program> Launch(const ProgramDescription& description, bool byUser) {
    auto program = std::make_shared<Program>(description, byUser);
    programs().all.push_back(program);
    if (description.registersRunning) {
        auto* server = new Server(program);
        com::RegisterActiveObject(description.clsid, server);
        program->object = server;  // the program's own reference, dropped when it dies
    }
    return program;
}

// The argument as the member declares it; false for another type.
bool Take(const VARIANT& v, VARTYPE want, AutoValue* out) {
    // No coercion: the VARIANT type must equal the declared type exactly, so a VT_I4 passed for a
    // VT_I2 parameter is a mismatch. A null BSTR reads as empty text, and any type outside the
    // five handled is refused.
    if (v.vt != want) return false;
    switch (want) {
        case VT_I2: *out = AutoValue::I2(v.iVal); return true;
        case VT_I4: *out = AutoValue::I4(v.lVal); return true;
        case VT_BOOL: *out = AutoValue::Bool(v.boolVal != VARIANT_FALSE); return true;
        case VT_R8: *out = AutoValue::R8(v.dblVal); return true;
        case VT_BSTR: *out = AutoValue::Bstr(v.bstrVal ? com::Narrow(v.bstrVal) : std::string()); return true;
        default: return false;
    }
}

// With no place for the result the value is dropped and the call still succeeds. vt is set only
// after the value is stored, so a failed BSTR allocation leaves VT_EMPTY; an empty AutoValue gives
// VT_EMPTY with S_OK.
HRESULT Give(const AutoValue& value, VARIANT* out) {
    if (!out) return S_OK;
    VariantInit(out);
    switch (value.vt) {
        case VT_EMPTY: return S_OK;
        case VT_I2: out->iVal = static_cast<SHORT>(value.i); break;
        case VT_I4: out->lVal = value.i; break;
        case VT_BOOL: out->boolVal = value.i ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_R8: out->dblVal = value.r8; break;
        case VT_BSTR:
            out->bstrVal = com::AllocBstr(value.text);
            if (!out->bstrVal) return E_OUTOFMEMORY;
            break;
        default: return DISP_E_BADVARTYPE;
    }
    out->vt = value.vt;
    return S_OK;
}

}  // namespace

// Text for call logs, such as "I4 5", "BOOL true" or a quoted BSTR; %.17g prints enough digits
// that two different doubles never read the same.
std::string AutoValue::Describe() const {
    char buf[64];
    switch (vt) {
        case VT_I2: std::snprintf(buf, sizeof buf, "I2 %d", static_cast<int>(i)); return buf;
        case VT_I4: std::snprintf(buf, sizeof buf, "I4 %ld", static_cast<long>(i)); return buf;
        case VT_BOOL: return i ? "BOOL true" : "BOOL false";
        case VT_R8: std::snprintf(buf, sizeof buf, "R8 %.17g", r8); return buf;
        case VT_BSTR: return "BSTR \"" + text + "\"";
        default: return "EMPTY";
    }
}

std::string MemberCall::Describe() const {
    // A put logged before its argument was accepted has no args and shows "?". A call carrying
    // DISPATCH_METHOD without a put bit is shown as a method even when a get bit is also set, e.g.
    // "Move(I4 1, I4 2)"; anything else reads as "get <name>".
    if (flags & DISPATCH_PROPERTYPUT) return "put " + name + " = " + (args.empty() ? "?" : args[0].Describe());
    if (!(flags & DISPATCH_METHOD)) return "get " + name;
    std::string s = name + "(";
    for (size_t k = 0; k < args.size(); ++k) s += (k ? ", " : "") + args[k].Describe();
    return s + ")";
}

// The stored values must be copied before OpenWindow, which reads the window rectangle from them.
// The image path is added as a system file before the simulated process starts from it, and a
// program started by the user always opens and shows its window.
Program::Program(ProgramDescription description, bool byUser) : description_(std::move(description)), byUser_(byUser) {
    if (!description_.imagePath.empty()) platform::AddSystemFile(description_.imagePath.c_str());
    process_ = ui::StartProcess(description_.imagePath);
    values_ = description_.properties;
    if (description_.windowAtStart || byUser_) OpenWindow();
    if (byUser_ || description_.visibleAtStart) ShowWindow(true);
}

// The window is destroyed only if it still exists, since the user or CloseWindow may already have
// closed it.
Program::~Program() {
    if (IsWindow(window_)) DestroyWindow(window_);
}

void Program::OpenWindow() {
    // Does nothing when a window already exists or the program has died, so a dead program never
    // reopens one.
    if (IsWindow(window_) || !alive_) return;
    // A program that tells its window's rectangle (Crane's getters) opens its window there.
    RECT r{0, 0, 800, 600};
    const char* const sides[] = {"GetWindowLeft", "GetWindowTop", "GetWindowRight", "GetWindowBottom"};
    LONG* at[] = {&r.left, &r.top, &r.right, &r.bottom};
    // Only VT_I4 values replace a default side. With stored sides 100, 80, 900, 680 the window
    // opens at (100, 80) sized 800 by 600; with none stored it is 800 by 600 at the origin.
    for (int k = 0; k < 4; ++k)
        if (Get(sides[k]).vt == VT_I4) *at[k] = Get(sides[k]).i;
    // The window is attributed to the program's simulated process while it is made; the caller's
    // previous creating process is put back afterwards so later windows are not attributed to this
    // one.
    DWORD caller = ui::SetCreatingProcess(process_);
    window_ = CreateWindowExA(0, "StandInProgram", description_.windowTitle.c_str(), WS_OVERLAPPED | WS_CAPTION, r.left,
                              r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    ui::SetCreatingProcess(caller);
}

void Program::ShowWindow(bool visible) { ::ShowWindow(window_, visible ? SW_SHOW : SW_HIDE); }

bool Program::WindowVisible() const { return IsWindowVisible(window_) != FALSE; }

void Program::CloseWindow() {
    if (IsWindow(window_)) DestroyWindow(window_);
}

// Marks the program dead first, so Lookup and Dispatch answer RPC_E_DISCONNECTED from here on. The
// running object of the class is revoked only when it is still this program's own server, leaving
// one registered by another program of the same class in place. object is cleared before its
// reference is released.
void Program::Die(bool windowToo) {
    alive_ = false;
    ui::EndProcess(process_);
    if (object) {
        IUnknown* running = nullptr;
        if (SUCCEEDED(GetActiveObject(description_.clsid, nullptr, &running))) {
            if (running == object) com::RevokeActiveObject(description_.clsid);
            running->Release();
        }
        IUnknown* own = object;
        object = nullptr;
        own->Release();
    }
    if (windowToo) CloseWindow();
}

// A property never stored reads as an empty AutoValue (VT_EMPTY).
AutoValue Program::Get(const std::string& property) const {
    auto it = values_.find(property);
    return it == values_.end() ? AutoValue() : it->second;
}

void Program::Set(const std::string& property, AutoValue value) { values_[property] = std::move(value); }

// Blanking the name instead of erasing the entry keeps every other member at its 1-based position,
// so ids handed out earlier stay valid; Lookup and Dispatch both treat a blank name as no member.
void Program::RemoveMember(const std::string& name) {
    for (Member& m : description_.members)
        if (Upper(m.name) == Upper(name)) m.name.clear();  // keeps the other members' ids
}

std::vector<std::string> Program::CallTexts() const {
    std::vector<std::string> out;
    for (const MemberCall& c : calls_) out.push_back(c.Describe());
    return out;
}

void Program::ClearLog() {
    calls_.clear();
    lookups_.clear();
}

// The name's length is found by scanning for its terminator. A dead program answers
// RPC_E_DISCONNECTED without logging the lookup. The id is the member's 1-based position matched
// ignoring ASCII case, the first match winning, and each lookup is logged with whether it was
// found.
HRESULT Program::Lookup(const OLECHAR* name, LCID lcid, DISPID* id) {
    size_t n = 0;
    while (name && name[n]) ++n;
    std::string text = com::Narrow(name, n);
    *id = DISPID_UNKNOWN;
    if (!alive_) return RPC_E_DISCONNECTED;
    for (size_t i = 0; i < description_.members.size(); ++i) {
        if (!description_.members[i].name.empty() && Upper(description_.members[i].name) == Upper(text)) {
            *id = static_cast<DISPID>(i + 1);
            break;
        }
    }
    lookups_.push_back({text, lcid, *id != DISPID_UNKNOWN});
    return *id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
}

// A dead program, an id outside 1..members and an id of a removed member are refused without
// logging; every later outcome is logged through done with its result. A property takes a write
// (one argument named DISPID_PROPERTYPUT, exact type) or a read with no arguments; a method needs
// exactly its parameters, unnamed, each of its declared type.
HRESULT Program::Dispatch(DISPID id, WORD flags, DISPPARAMS* dp, VARIANT* result, UINT* argErr) {
    if (result) VariantInit(result);
    if (!alive_) return RPC_E_DISCONNECTED;
    if (id < 1 || static_cast<size_t>(id) > description_.members.size() || description_.members[id - 1].name.empty())
        return DISP_E_MEMBERNOTFOUND;
    const Member& m = description_.members[static_cast<size_t>(id - 1)];
    UINT count = dp ? dp->cArgs : 0;
    MemberCall call{m.name, flags, {}, S_OK};
    auto done = [&](HRESULT hr) {
        call.result = hr;
        calls_.push_back(call);
        return hr;
    };

    if (m.kind == Member::Property) {
        if (flags & DISPATCH_PROPERTYPUT) {
            if (!m.writable) return done(DISP_E_MEMBERNOTFOUND);
            bool named = dp && dp->cNamedArgs == 1 && dp->rgdispidNamedArgs &&
                         dp->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
            if (count != 1 || !named) return done(DISP_E_PARAMNOTFOUND);
            AutoValue v;
            if (!Take(dp->rgvarg[0], m.type, &v)) {
                // A put has one argument, so the faulty one is at rgvarg index 0.
                if (argErr) *argErr = 0;
                return done(DISP_E_TYPEMISMATCH);
            }
            call.args.push_back(v);
            values_[m.name] = v;
            done(S_OK);
            // The write is stored and logged before the member's callback runs, so the callback
            // sees the new value with the put already in the log.
            if (m.put) m.put(*this, v);
            return S_OK;
        }
        if (!(flags & DISPATCH_PROPERTYGET) || !m.readable) return done(DISP_E_MEMBERNOTFOUND);
        if (count != 0) return done(DISP_E_BADPARAMCOUNT);
        // A member with its own getter answers a computed value; the others answer the stored
        // value, VT_EMPTY when none was stored.
        AutoValue v = m.get ? m.get(*this) : Get(m.name);
        return done(Give(v, result));
    }

    if (!(flags & DISPATCH_METHOD)) return done(DISP_E_MEMBERNOTFOUND);
    if (count != m.params.size() || (dp && dp->cNamedArgs != 0)) return done(DISP_E_BADPARAMCOUNT);
    for (UINT k = 0; k < count; ++k) {  // the last in rgvarg is the first parameter
        AutoValue v;
        // argErr gets the rgvarg index of the bad argument: with four parameters, a mismatch in
        // the first parameter reports 3.
        if (!Take(dp->rgvarg[count - 1 - k], m.params[k], &v)) {
            if (argErr) *argErr = count - 1 - k;
            return done(DISP_E_TYPEMISMATCH);
        }
        call.args.push_back(v);
    }
    // The call is logged before the callback runs so it precedes anything the callback does; its
    // position is kept rather than a reference because the vector may grow meanwhile, and its
    // result is filled in afterwards.
    calls_.push_back(call);
    size_t at = calls_.size() - 1;
    // A method without a callback answers VT_EMPTY.
    AutoValue answer = m.run ? m.run(*this, call.args) : AutoValue();
    HRESULT hr = Give(answer, result);
    calls_[at].result = hr;
    return hr;
}

// The factory copies the description; each creation launches a fresh Program not started by the
// user and hands out a new Server over it, the creation reference being dropped after
// QueryInterface so the caller holds its own.
void Install(const ProgramDescription& description) {
    const auto create = [description](REFIID riid, void** ppv) {
        std::shared_ptr<Program> program = Launch(description, false);
        auto* server = new Server(program);
        HRESULT hr = server->QueryInterface(riid, ppv);
        server->Release();
        return hr;
    };
    com::RegisterClass(description.progId, description.clsid, CLSCTX_LOCAL_SERVER, create);
    // With an image path the class also gets a volatile LocalServer32 key whose default value is
    // the given command or else the quoted image path followed by /automation; a command
    // containing % is stored as REG_EXPAND_SZ. A key that cannot be created is passed over.
    if (!description.imagePath.empty()) {
        platform::AddSystemFile(description.imagePath.c_str());
        std::string path = "Software\\Classes\\CLSID\\" + com::GuidText(description.clsid) + "\\LocalServer32";
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) == ERROR_SUCCESS) {
            std::string command = description.localServer32.empty()
                                      ? "\"" + description.imagePath + "\" /automation"
                                      : description.localServer32;
            DWORD type = command.find('%') == std::string::npos ? REG_SZ : REG_EXPAND_SZ;
            RegSetValueExA(key, "", 0, type, reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>(command.size() + 1));
            RegCloseKey(key);
        }
    }
    // Installing the same class twice lists it once, so ResetPrograms undoes it once.
    auto& classes = programs().classes;
    if (std::find(classes.begin(), classes.end(), description.clsid) == classes.end())
        classes.push_back(description.clsid);
}

// The returned pointer stays valid while the program is listed, that is until ResetPrograms.
Program* Start(const ProgramDescription& description) { return Launch(description, true).get(); }

std::vector<Program*> Programs() {
    std::vector<Program*> out;
    for (auto& p : programs().all) out.push_back(p.get());
    return out;
}

// Matches the ProgID ignoring ASCII case, in launch order.
std::vector<Program*> Programs(const std::string& progId) {
    std::vector<Program*> out;
    for (auto& p : programs().all)
        if (Upper(p->Description().progId) == Upper(progId)) out.push_back(p.get());
    return out;
}

// The list is emptied before any program dies, so Programs() no longer returns them, and Die(true)
// closes each window too. Every installed class is then revoked, unregistered and has its creation
// failure set back to S_OK.
void ResetPrograms() {
    auto& all = programs();
    std::vector<std::shared_ptr<Program>> gone;
    gone.swap(all.all);
    for (auto& p : gone) p->Die(true);
    for (const CLSID& c : all.classes) {
        com::RevokeActiveObject(c);
        com::UnregisterClass(c);
        com::SetCreateFailure(c, S_OK);
    }
    all.classes.clear();
}

// Opens a shown 640 by 480 window of class OtherProgram in a simulated process of its own; the
// caller gets the handle.
HWND OpenOtherProgramWindow(const std::string& title, const std::string& imagePath) {
    if (!imagePath.empty()) platform::AddSystemFile(imagePath.c_str());
    DWORD caller = ui::SetCreatingProcess(ui::StartProcess(imagePath));
    HWND h = CreateWindowExA(0, "OtherProgram", title.c_str(), WS_OVERLAPPED | WS_CAPTION, 0, 0, 640, 480, nullptr,
                             nullptr, nullptr, nullptr);
    ui::SetCreatingProcess(caller);
    ShowWindow(h, SW_SHOW);
    return h;
}

long LiveServerObjects() { return g_liveServers.load(); }

// Presets ----------------------------------------------------------------------------------------------------

namespace {

// A read-only property, VT_I4 unless another type is given.
Member Getter(const char* name, VARTYPE type = VT_I4) { return Member{name, Member::Property, type, {}, true, false, {}, {}, {}}; }

// A method member; the type field is consulted only for property writes, so VT_BOOL here has no
// effect on calls.
Member Method(const char* name, std::vector<VARTYPE> params,
              std::function<AutoValue(Program&, const std::vector<AutoValue>&)> run) {
    return Member{name, Member::Method, VT_BOOL, std::move(params), false, false, {}, std::move(run), {}};
}

// "D/M/T": degrees, minutes, thousandths of an arc-second, to milliseconds of arc; false when it is not one.
bool ParseDmt(const std::string& text, LONG* ms) {
    // %n records how much sscanf consumed, so trailing text such as "1/2/3x" is refused. Example:
    // "1/2/3" gives 1*3600000 + 2*60000 + 3 = 3720003. The sum is formed in double and refused
    // outside the LONG range, so large degrees cannot overflow the result.
    long d = 0, m = 0, t = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%ld/%ld/%ld%n", &d, &m, &t, &used) != 3 || used != static_cast<int>(text.size()))
        return false;
    double v = static_cast<double>(d) * 3600000.0 + static_cast<double>(m) * 60000.0 + static_cast<double>(t);
    if (std::fabs(v) > 2147483647.0) return false;
    *ms = static_cast<LONG>(v);
    return true;
}

}  // namespace

// A program preset with one writable property, Visible, whose write shows or hides the window,
// setter methods that copy their arguments into stored properties read back by the getters, and
// starting values for those properties.
ProgramDescription CraneProgram() {
    ProgramDescription s;
    s.progId = "Mapple.Document";
    s.clsid = {0x5A3C1E20, 0x7B41, 0x4C8E, {0x9D, 0x12, 0x6E, 0x0F, 0x3A, 0x55, 0xC1, 0x01}};
    s.windowTitle = "Crane - 地図";
    s.imagePath = "C:\\Program Files\\Crane\\CRANE.EXE";
    Member visible{"Visible", Member::Property, VT_I4, {}, true, true, {}, {}, {}};
    visible.put = [](Program& p, const AutoValue& v) { p.ShowWindow(v.i != 0); };
    // Builds a method callback that stores argument k under names[k] and answers true; Dispatch
    // has already checked that there are as many arguments as names.
    auto store = [](std::vector<const char*> names) {
        return [names](Program& p, const std::vector<AutoValue>& args) {
            for (size_t k = 0; k < names.size(); ++k) p.Set(names[k], args[k]);
            return AutoValue::Bool(true);
        };
    };
    s.members = {
        visible,
        Method("Move", {VT_I4, VT_I4}, store({"GetLon", "GetLat"})),
        Method("MoveWindow", {VT_I4, VT_I4, VT_I4, VT_I4},
               [store](Program& p, const std::vector<AutoValue>& args) {
                   ::MoveWindow(p.MainWindow(), args[0].i, args[1].i, args[2].i - args[0].i, args[3].i - args[1].i,
                                TRUE);
                   // The arguments are left, top, right, bottom, while MoveWindow takes a size:
                   // 100, 80, 900, 680 moves the window to (100, 80) at 800 by 600. The four sides
                   // are then stored so the getters and a later OpenWindow use them.
                   return store({"GetWindowLeft", "GetWindowTop", "GetWindowRight", "GetWindowBottom"})(p, args);
               }),
        Method("SetZoom", {VT_I4}, store({"GetZoom"})),
        Method("SetMapClass", {VT_I2}, store({"GetMapClass"})),
        Getter("GetLat"),
        Getter("GetLon"),
        Getter("GetZoom"),
        Getter("GetMapClass", VT_I2),
        Getter("GetWindowLeft"),
        Getter("GetWindowTop"),
        Getter("GetWindowRight"),
        Getter("GetWindowBottom"),
    };
    s.properties = {
        {"Visible", AutoValue::I4(0)},           {"GetLat", AutoValue::I4(127800000)},
        {"GetLon", AutoValue::I4(501300000)},    {"GetZoom", AutoValue::I4(5)},
        {"GetMapClass", AutoValue::I2(1)},       {"GetWindowLeft", AutoValue::I4(100)},
        {"GetWindowTop", AutoValue::I4(80)},     {"GetWindowRight", AutoValue::I4(900)},
        {"GetWindowBottom", AutoValue::I4(680)},
    };
    return s;
}

// Built once on first use and returned by reference.
const std::vector<DunlinVersion>& DunlinVersions() {
    static const std::vector<DunlinVersion> versions = {
        {"DunlinSV2.Map", "DUNLINSV", true},
        {"DunlinSV.Map", "DUNLINSV", false},
        {"DunlinW3.Map", "DUNLINW3", false},
        {"DunlinW2.Map", "DUNLINW2", false},
    };
    return versions;
}

// A program preset with a class and image of its own for each ProgID; its window starts hidden,
// and it has no writable property, its coordinates changing only through MoveTo.
ProgramDescription DunlinProgram(const std::string& progId) {
    ProgramDescription s;
    s.progId = progId;
    // One class a version: the ProgID's bytes make the last part of the CLSID.
    s.clsid = {0x6D0B2F31, 0x1C52, 0x4E07, {0xA3, 0x40, 0, 0, 0, 0, 0, 0}};
    // Character k, plus k, is XORed into byte 2 + k % 6, so the seventh character folds back onto
    // the first one's byte.
    for (size_t k = 0; k < progId.size(); ++k) s.clsid.Data4[2 + k % 6] ^= static_cast<BYTE>(progId[k] + k);
    s.windowTitle = "Dunlin";
    // The image is named after the part of the ProgID before its first dot; a ProgID without a dot
    // names it in full.
    s.imagePath = "C:\\Program Files\\Dunlin\\" + progId.substr(0, progId.find('.')) + ".exe";
    s.visibleAtStart = false;
    Member hwnd = Getter("HwndMain");
    // Answers the current main window handle, truncated to 32 bits.
    hwnd.get = [](Program& p) {
        return AutoValue::I4(static_cast<LONG>(reinterpret_cast<LONG_PTR>(p.MainWindow())));
    };
    s.members = {
        hwnd,
        Method("MoveTo", {VT_BSTR, VT_BSTR},
               [](Program& p, const std::vector<AutoValue>& args) {
                   // Either text failing to parse answers false and leaves both stored coordinates
                   // unchanged.
                   LONG lat = 0, lon = 0;
                   if (!ParseDmt(args[0].text, &lat) || !ParseDmt(args[1].text, &lon)) return AutoValue::Bool(false);
                   p.Set("LatitudeOfMap", AutoValue::I4(lat));
                   p.Set("LongitudeOfMap", AutoValue::I4(lon));
                   return AutoValue::Bool(true);
               }),
        Getter("LatitudeOfMap"),
        Getter("LongitudeOfMap"),
    };
    s.properties = {{"LatitudeOfMap", AutoValue::I4(127800000)}, {"LongitudeOfMap", AutoValue::I4(501300000)}};
    return s;
}

// Writes a volatile AppPath value under HKLM\Software\<vendorKey>\<product>; false when the key
// cannot be created or the value cannot be written.
bool InstallDunlinProduct(const std::string& vendorKey, const std::string& product, const std::string& appPath) {
    std::string path = "Software\\" + vendorKey + "\\" + product;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG r = RegSetValueExA(key, "AppPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(appPath.c_str()),
                            static_cast<DWORD>(appPath.size() + 1));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

// The clock ---------------------------------------------------------------------------------------------------

SteppingClock::~SteppingClock() {
    // Only an installed clock takes the processor clock away again.
    if (installed_) platform::SetProcessorClock(nullptr);
}

void SteppingClock::Install() {
    // The callback captures this, so the clock must stay alive while installed; its destructor
    // removes it.
    platform::SetProcessorClock([this] { return Read(); });
    installed_ = true;
}

// Each read advances the time by one step, then runs every action due at or before this reading
// before returning the new time. Due actions are taken out of the table before any runs, so an
// action that registers more or reads the clock again cannot run twice. Example: with AtReading(3,
// f), f runs during the third read; an action due at a reading already passed runs at the next
// read.
long SteppingClock::Read() {
    ++readings_;
    now_ += step_;
    auto end = due_.upper_bound(readings_);
    std::vector<std::function<void()>> run;
    for (auto it = due_.begin(); it != end; ++it) run.push_back(std::move(it->second));
    due_.erase(due_.begin(), end);
    for (auto& action : run) action();
    return now_;
}

void SteppingClock::AtReading(long reading, std::function<void()> action) { due_.emplace(reading, std::move(action)); }

}  // namespace com_standin
