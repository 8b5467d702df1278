// Shared ABI between the host and every map plug-in: the four exports, the plug-in's entry table
// (MapDllFunction), the host's function table (MapPlrFunction) and the point record they exchange (PointInfo).
// The tables are generated from the entry lists below; the host generates its side from the same lists.
// Natural alignment and no packing: on 32-bit x86 this gives 96, 32, 152 and 20 bytes.
#pragma once

#include <platform/win_types.h>

struct MapPlrFunction;
struct PointInfo;

// ---- MapDllFunction: X(name, result, (parameters), (arguments)) in slot order -----------------------------
#define PINLORE_MAP_DLL_ENTRIES(X)                                                                        \
    X(GetHostData, DWORD, (), ())                                                                          \
    X(SetHostData, void, (const DWORD* pdwData), (pdwData))                                                \
    X(GetDisplayName, LPCSTR, (), ())                                                                      \
    X(GetDescription, LPCSTR, (), ())                                                                      \
    X(GetGuid, LPCSTR, (), ())                                                                             \
    X(LoadSettings, void, (), ())                                                                          \
    X(SaveSettings, void, (), ())                                                                          \
    X(CreateOptionPage, BOOL, (HWND hParent), (hParent))                                                   \
    X(ShowOptionSettings, void, (BOOL bDefault), (bDefault))                                               \
    X(ShowSavedOptionSettings, void, (), ())                                                               \
    X(ApplyOptionSettings, void, (BOOL bSave), (bSave))                                                    \
    X(GetOptionPageWnd, HWND, (), ())                                                                      \
    X(Initialize, BOOL, (const MapPlrFunction* pHost), (pHost))                                            \
    X(GetMapWnd, HWND, (), ())                                                                             \
    X(IsMapOpen, BOOL, (), ())                                                                             \
    X(OpenMap, void, (BOOL bOpen), (bOpen))                                                                \
    X(CanShowMap, BOOL, (), ())                                                                            \
    X(CanReadPoint, BOOL, (), ())                                                                          \
    X(CanWritePoint, BOOL, (), ())                                                                         \
    X(GetIcon, HBITMAP, (), ())                                                                            \
    X(ShowMap, BOOL, (), ())                                                                               \
    X(ReadPoint, PointInfo*, (), ())                                                                       \
    X(WritePoint, BOOL, (PointInfo* pPoint), (pPoint))

// ---- MapPlrFunction: X(name, result, (parameters), (arguments)) in entry order ----------------------------
// Entries 1 to 6 are called by no map plug-in; their argument lists are the host's to choose, so they are
// declared without arguments.
#define PINLORE_MAP_PLR_ENTRIES(X)                                                                        \
    X(GetRegistryRoot, LPCSTR, (), ())                                                                     \
    X(HostEntry1, void, (), ())                                                                            \
    X(HostEntry2, void, (), ())                                                                            \
    X(HostEntry3, void, (), ())                                                                            \
    X(HostEntry4, void, (), ())                                                                            \
    X(HostEntry5, void, (), ())                                                                            \
    X(HostEntry6, void, (), ())

// ---- Tables and records ------------------------------------------------------------------------------

#define PINLORE_MAP_ABI_FIELD_(name, ret, params, args) ret(WINAPI* name) params;

struct MapDllFunction {
    DWORD cbSize;
    PINLORE_MAP_DLL_ENTRIES(PINLORE_MAP_ABI_FIELD_)
};

struct MapPlrFunction {
    DWORD cbSize;  // never read by a plug-in
    PINLORE_MAP_PLR_ENTRIES(PINLORE_MAP_ABI_FIELD_)
};

#undef PINLORE_MAP_ABI_FIELD_

// A text item of a point; the meaning of the texts and the value is the host's.
struct PointInfoItem {
    DWORD cbSize;
    char* text1;
    char* text2;
    char* text3;
    int value;
};

// One point as host and map plug-in exchange it. A plug-in reads and writes only the position (Tokyo datum,
// decimal degrees); it initialises and releases the items and touches nothing else. Texts, the items array and
// the records it points to are malloc blocks of the heap plug-in and host share.
struct PointInfo {
    DWORD cbSize;
    DWORD hostReserved;
    double latitude;
    double longitude;
    PointInfoItem item1;
    PointInfoItem item2;
    PointInfoItem item3;
    PointInfoItem item4;
    PointInfoItem** items;  // NULL, or an array of item pointers ended by NULL
    PointInfoItem item5;
    PointInfoItem item6;
    DWORD hostReserved2;
};

// Slot numbers, for code that walks a table by index.
namespace pinlore_abi {
#define PINLORE_MAP_ABI_SLOT_(name, ...) k##name,
namespace map_dll {
enum Slot : int { PINLORE_MAP_DLL_ENTRIES(PINLORE_MAP_ABI_SLOT_) kEntryCount };
}
namespace map_plr {
enum Slot : int { PINLORE_MAP_PLR_ENTRIES(PINLORE_MAP_ABI_SLOT_) kEntryCount };
}
#undef PINLORE_MAP_ABI_SLOT_
}  // namespace pinlore_abi

// The four exports, by name; nothing else of a map plug-in is visible.
#define PINLORE_MAP_EXPORT __attribute__((visibility("default")))
extern "C" {
PINLORE_MAP_EXPORT MapDllFunction* WINAPI GetMapDllFunction(MapDllFunction* pDst);
PINLORE_MAP_EXPORT int WINAPI GetMapPlrFunctionSize();
PINLORE_MAP_EXPORT int WINAPI GetMapDllFunctionSize();
PINLORE_MAP_EXPORT int WINAPI GetPointInfoSize();
}
