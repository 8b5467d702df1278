// Stand-in automation servers: outside programs that offer an IDispatch object under a ProgID and show a
// top-level window of the ui window table.
//
// A program is described as data (ProgramDescription): its ProgID and class, its window title, a member table looked up
// case-insensitively (properties with typed values that tests can set, methods with typed parameters and a body),
// and how it starts. Install registers the class; every CoCreateInstance then starts a new Program, and a Program
// the user started (Start) is already running. Every name lookup and every call lands in the Program's log. A
// Program that died answers every lookup and call with RPC_E_DISCONNECTED and is no longer the running object.
//
// The desktop map programs (CraneProgram, DunlinProgram) are presets of this server, and SteppingClock drives the
// processor clock their clients poll, so that a wait of seconds runs in a few readings and a window can appear
// after a chosen number of them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com.h"

#define COM_STANDIN_API __attribute__((visibility("default")))

namespace com_standin {

// A value of a member: I2, I4, BOOL, R8 or BSTR (CP932 text); VT_EMPTY for none.
struct AutoValue {
    VARTYPE vt = VT_EMPTY;
    LONG i = 0;  // I2, I4, BOOL (0 or 1)
    double r8 = 0;
    std::string text;

    static AutoValue I2(SHORT v) { return {VT_I2, v, 0, {}}; }
    static AutoValue I4(LONG v) { return {VT_I4, v, 0, {}}; }
    static AutoValue Bool(bool v) { return {VT_BOOL, v ? 1 : 0, 0, {}}; }
    static AutoValue R8(double v) { return {VT_R8, 0, v, {}}; }
    static AutoValue Bstr(std::string v) { return {VT_BSTR, 0, 0, std::move(v)}; }
    // "I4 12", "BSTR \"35/30/0\"", "BOOL true" …
    COM_STANDIN_API std::string Describe() const;
    bool operator==(const AutoValue&) const = default;
};

class Program;

struct Member {
    enum Kind { Property, Method };
    std::string name;
    Kind kind = Property;
    VARTYPE type = VT_I4;  // a property's value, a method's result
    std::vector<VARTYPE> params;  // a method's parameters, in order
    bool readable = true;         // properties: get
    bool writable = false;        // properties: put
    // A property computed at every get instead of stored; a method's body (arguments in parameter order).
    std::function<AutoValue(Program&)> get;
    std::function<AutoValue(Program&, const std::vector<AutoValue>& args)> run;
    // Runs after a put stored the value.
    std::function<void(Program&, const AutoValue& value)> put;
};

struct ProgramDescription {
    std::string progId;
    CLSID clsid{};
    std::string windowTitle;
    std::vector<Member> members;
    std::map<std::string, AutoValue> properties;  // initial values of the stored properties, by member name
    bool windowAtStart = true;    // the main window exists as soon as the program starts (else OpenWindow)
    bool visibleAtStart = false;  // the main window starts visible (a program the user started always is)
    bool registersRunning = true; // a program, started by the user or a client, registers itself as its class's
                                  // running object
    bool offersDispatch = true;   // false: its object answers no IDispatch (QueryInterface fails)
    // The executable: the process image of its windows, and a file of the Windows side once installed or started.
    std::string imagePath;
    // The command line Install registers as the class's LocalServer32 (REG_EXPAND_SZ when it holds a '%');
    // empty: the image quoted, then " /automation".
    std::string localServer32;
};

struct MemberCall {
    std::string name;  // as the member table spells it
    WORD flags = 0;    // DISPATCH_*
    std::vector<AutoValue> args;  // parameter order; a put's value
    HRESULT result = S_OK;
    std::string Describe() const;  // "Move(I4 501300000, I4 127800000)", "put Visible = I4 2", "get GetLat"
};

struct ProgramLookup {
    std::string name;
    LCID lcid = 0;
    bool found = false;
};

class COM_STANDIN_API Program {
public:
    const ProgramDescription& Description() const { return description_; }
    HWND MainWindow() const { return window_; }
    bool Alive() const { return alive_; }
    bool StartedByUser() const { return byUser_; }
    DWORD ProcessId() const { return process_; }

    // Creates the main window when the description deferred it (a no-op when it exists).
    void OpenWindow();
    void ShowWindow(bool visible);
    bool WindowVisible() const;
    // The user closes the main window; the program keeps running.
    void CloseWindow();
    // The process ends: lookups and calls answer RPC_E_DISCONNECTED, the running registration goes, and with
    // windowToo its window disappears (a crash can leave a window behind until the system notices).
    void Die(bool windowToo = true);

    AutoValue Get(const std::string& property) const;  // VT_EMPTY when there is none
    void Set(const std::string& property, AutoValue value);
    // A member's table row is removed (an older program version that lacks it).
    void RemoveMember(const std::string& name);

    const std::vector<MemberCall>& Calls() const { return calls_; }
    const std::vector<ProgramLookup>& Lookups() const { return lookups_; }
    std::vector<std::string> CallTexts() const;  // Describe() of every call
    void ClearLog();

    // The server object's answer to a call, as its IDispatch::Invoke gives it.
    HRESULT Dispatch(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr);
    HRESULT Lookup(const OLECHAR* name, LCID lcid, DISPID* id);

    Program(ProgramDescription description, bool byUser);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    IUnknown* object = nullptr;  // the object it registered as running, held until it dies

private:
    ProgramDescription description_;
    bool byUser_;
    DWORD process_ = 0;
    bool alive_ = true;
    HWND window_ = nullptr;
    std::map<std::string, AutoValue> values_;  // by member name
    std::vector<MemberCall> calls_;
    std::vector<ProgramLookup> lookups_;
};

// Registers the program's class, and when the description names an executable puts it on the Windows side
// (platform::AddSystemFile) and registers its LocalServer32 command line under HKEY_LOCAL_MACHINE
// "Software\Classes\CLSID" (volatile); CoCreateInstance then starts a new Program of it.
COM_STANDIN_API void Install(const ProgramDescription& description);
// A program the user started: running, its window open and visible.
COM_STANDIN_API Program* Start(const ProgramDescription& description);
// Programs started so far (alive or dead), in start order; those of one ProgID.
COM_STANDIN_API std::vector<Program*> Programs();
COM_STANDIN_API std::vector<Program*> Programs(const std::string& progId);
// Ends every program, destroys their windows, unregisters their classes and running objects.
COM_STANDIN_API void ResetPrograms();
// A top-level window of another program (by default a text editor), made on top of the others.
COM_STANDIN_API HWND OpenOtherProgramWindow(const std::string& title,
                                            const std::string& imagePath = "C:\\Windows\\notepad.exe");
// Live server objects (references held by clients or the running table) of all programs.
COM_STANDIN_API long LiveServerObjects();

// The Crane map program ("Mapple.Document"): Visible (put I4, shows the window when non-zero), Move, MoveWindow,
// SetZoom, SetMapClass and the getters GetLat, GetLon, GetZoom, GetMapClass (I2), GetWindowLeft/Top/Right/Bottom;
// its window title holds "Crane". Its map starts at 35.5, 139.25, zoom 5, class 1, window (100, 80, 900, 680); its
// window opens at the rectangle its getters answer, and MoveWindow moves it.
COM_STANDIN_API ProgramDescription CraneProgram();
// A Dunlin map program of the given ProgID: HwndMain (I4, the main window), MoveTo(BSTR "D/M/T", BSTR) → BOOL
// and LatitudeOfMap, LongitudeOfMap (I4, milliseconds of arc). Its window is not visible at first; Dunlin's
// product keys and AppPath files are the installation's, set up by InstallDunlinProduct.
COM_STANDIN_API ProgramDescription DunlinProgram(const std::string& progId);
// The four Dunlin ProgIDs, newest first, and their product segments.
struct DunlinVersion {
    const char* progId;
    const char* product;
    bool vendorA;  // under vendor key A, else B
};
COM_STANDIN_API const std::vector<DunlinVersion>& DunlinVersions();
// Writes HKEY_LOCAL_MACHINE "Software\" + vendorKey + "\" + product with AppPath = appPath (volatile, so a
// registry file never keeps it).
COM_STANDIN_API bool InstallDunlinProduct(const std::string& vendorKey, const std::string& product,
                                          const std::string& appPath);

// A processor clock for platform::SetProcessorClock that moves on by step milliseconds at every reading and
// runs the actions that fall due (at a time, or at a reading count).
class COM_STANDIN_API SteppingClock {
public:
    explicit SteppingClock(long step = 1) : step_(step) {}
    ~SteppingClock();
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;
    void Install();    // becomes the process's processor clock until destroyed
    long Read();       // one reading
    long Now() const { return now_; }
    long Readings() const { return readings_; }
    void AtReading(long reading, std::function<void()> action);  // runs when reading number `reading` is taken

private:
    long step_;
    long now_ = 0;
    long readings_ = 0;
    bool installed_ = false;
    std::multimap<long, std::function<void()>> due_;
};

}  // namespace com_standin
