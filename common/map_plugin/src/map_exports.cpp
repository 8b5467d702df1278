// The four exports and the 23 entries of MapDllFunction. Each entry switches to the module's state, does its
// one piece of work and lets no exception reach the host: on one it answers its failure result.
#include <cstring>

#include <pinlore_abi/map_plugin.h>
#include <platform/module_startup.h>

#include "map_plugin/main_app.h"
#include "map_plugin/option.h"
#include "map_plugin/plugin.h"

namespace map_plugin {
namespace {

using App = CMainApp;
using platform::Guarded;

// Answers the word last stored by SetHostData, or 0 if reading it throws.
DWORD WINAPI GetHostData() {
    return Guarded<DWORD>(0, [] { return App::m_dwHostData; });
}

// A null pointer leaves the stored word unchanged; the pointer itself is captured by value and
// only dereferenced inside the guard.
void WINAPI SetHostData(const DWORD* pdwData) {
    Guarded([=] {
        if (pdwData != nullptr) App::m_dwHostData = *pdwData;
    });
}

// The pointer refers to the CString's own buffer, so it stays valid only until RegisterIdentity
// assigns a new name; the same holds for the description and GUID entries below.
LPCSTR WINAPI GetDisplayName() {
    return Guarded<LPCSTR>(nullptr, [] { return static_cast<LPCSTR>(App::m_strDisplayName); });
}

LPCSTR WINAPI GetDescription() {
    return Guarded<LPCSTR>(nullptr, [] { return static_cast<LPCSTR>(App::m_strDescription); });
}

LPCSTR WINAPI GetGuid() {
    return Guarded<LPCSTR>(nullptr, [] { return static_cast<LPCSTR>(App::m_strGuid); });
}

// Both settings entries reach the plugin through the app object and do nothing while no app object
// exists.
void WINAPI LoadSettings() {
    Guarded([] {
        if (App::m_pThis != nullptr) App::m_pThis->LoadSettings();
    });
}

void WINAPI SaveSettings() {
    Guarded([] {
        if (App::m_pThis != nullptr) App::m_pThis->SaveSettings();
    });
}

// The five option entries forward to COption and answer FALSE, nothing or null while no option
// object exists, for example after ExitInstance has deleted it.
BOOL WINAPI CreateOptionPage(HWND hParent) {
    return Guarded<BOOL>(FALSE, [=] { return App::m_pOption != nullptr ? App::m_pOption->CreatePage(hParent) : FALSE; });
}

void WINAPI ShowOptionSettings(BOOL bDefault) {
    Guarded([=] {
        if (App::m_pOption != nullptr) App::m_pOption->ShowSettings(bDefault);
    });
}

void WINAPI ShowSavedOptionSettings() {
    Guarded([] {
        if (App::m_pOption != nullptr) App::m_pOption->ShowSavedSettings();
    });
}

void WINAPI ApplyOptionSettings(BOOL bSave) {
    Guarded([=] {
        if (App::m_pOption != nullptr) App::m_pOption->ApplySettings(bSave);
    });
}

HWND WINAPI GetOptionPageWnd() {
    return Guarded<HWND>(nullptr, [] { return App::m_pOption != nullptr ? App::m_pOption->GetPageWnd() : nullptr; });
}

BOOL WINAPI Initialize(const MapPlrFunction* pHost) {
    return Guarded<BOOL>(FALSE, [=]() -> BOOL {
        // A null host table is refused before anything is copied or flagged, so a later call can
        // still succeed.
        if (pHost == nullptr) return FALSE;
        // The copy comes first: Init already asks the host for the registry root.
        memcpy(&App::m_HostFunction, pHost, sizeof(MapPlrFunction));
        // The host table is refreshed on every call, but the plugin and option objects are
        // initialised only on the first successful call; an object missing at that moment is never
        // initialised later, because the flag is already set.
        if (!App::m_bInitialized) {
            if (App::m_pPlugin != nullptr) App::m_pPlugin->Init();
            if (App::m_pOption != nullptr) App::m_pOption->Init();
        }
        App::m_bInitialized = TRUE;
        return TRUE;
    });
}

// Unlike GetIcon and the point entries below, these three need only a plugin object, not a prior
// Initialize.
HWND WINAPI GetMapWnd() {
    return Guarded<HWND>(nullptr, [] { return App::m_pPlugin != nullptr ? App::m_pPlugin->GetMapWnd() : nullptr; });
}

BOOL WINAPI IsMapOpen() {
    return Guarded<BOOL>(FALSE, [] { return App::m_pPlugin != nullptr ? App::m_pPlugin->IsMapOpen() : FALSE; });
}

void WINAPI OpenMap(BOOL bOpen) {
    Guarded([=] {
        if (App::m_pPlugin != nullptr) App::m_pPlugin->OpenMap(bOpen);
    });
}

// The capability flags set by RegisterIdentity are answered even before Initialize.
BOOL WINAPI CanShowMap() {
    return Guarded<BOOL>(FALSE, [] { return App::m_bCanShowMap; });
}

BOOL WINAPI CanReadPoint() {
    return Guarded<BOOL>(FALSE, [] { return App::m_bCanReadPoint; });
}

BOOL WINAPI CanWritePoint() {
    return Guarded<BOOL>(FALSE, [] { return App::m_bCanWritePoint; });
}

// True only once Initialize has succeeded and a plugin exists; GetIcon, ShowMap, ReadPoint and
// WritePoint all require it.
bool Ready() { return App::m_bInitialized && App::m_pPlugin != nullptr; }

HBITMAP WINAPI GetIcon() {
    return Guarded<HBITMAP>(nullptr, [] { return Ready() ? App::m_pPlugin->GetIconBitmap() : nullptr; });
}

BOOL WINAPI ShowMap() {
    return Guarded<BOOL>(FALSE, [] { return Ready() && App::m_bCanShowMap ? App::m_pPlugin->ShowMap() : FALSE; });
}

// The returned record stays owned by the plugin and is freed by the next ReadPoint or WritePoint,
// so the host must not free it or keep it past those calls.
PointInfo* WINAPI ReadPoint() {
    return Guarded<PointInfo*>(nullptr, [] {
        return Ready() && App::m_bCanReadPoint ? App::m_pPlugin->ReadPoint() : nullptr;
    });
}

BOOL WINAPI WritePoint(PointInfo* pPoint) {
    return Guarded<BOOL>(FALSE, [=] {
        return Ready() && App::m_bCanWritePoint ? App::m_pPlugin->WritePoint(pPoint) : FALSE;
    });
}

// Zeroing first means every field and padding byte the entry macro does not assign reaches the
// host as zero; cbSize records the plugin's own layout size.
MapDllFunction MakeEntryTable() {
    MapDllFunction table;
    memset(&table, 0, sizeof(table));
    table.cbSize = sizeof(MapDllFunction);
// Each listed entry stores the address of the same-named function above, so a name added to the
// list needs a matching function in this namespace.
#define PINLORE_STORE_ENTRY_(name, ret, params, args) table.name = &name;
    PINLORE_MAP_DLL_ENTRIES(PINLORE_STORE_ENTRY_)
#undef PINLORE_STORE_ENTRY_
    return table;
}

}  // namespace
}  // namespace map_plugin

// Copies sizeof(MapDllFunction) bytes into the host's buffer, which must be at least that large;
// answers pDst, or null when pDst is null or anything throws.
extern "C" MapDllFunction* WINAPI GetMapDllFunction(MapDllFunction* pDst) {
    try {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        if (pDst == nullptr) return nullptr;
        const MapDllFunction table = map_plugin::MakeEntryTable();
        memcpy(pDst, &table, sizeof(table));
        return pDst;
    } catch (...) {
        return nullptr;
    }
}

// These three report the plugin's struct sizes, so the host can check its buffers against the
// layouts this module copies.
extern "C" int WINAPI GetMapPlrFunctionSize() { return sizeof(MapPlrFunction); }

extern "C" int WINAPI GetMapDllFunctionSize() { return sizeof(MapDllFunction); }

extern "C" int WINAPI GetPointInfoSize() { return sizeof(PointInfo); }
