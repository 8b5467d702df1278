// The five exports and the 144 entries of DataDllFunction. Each entry switches to the module's state, does its
// one piece of work and lets no exception reach the host: on one it answers its failure result.
#include <cstring>

#include <pinlore_abi/data_plugin.h>
#include "data_plugin/grid.h"
#include "data_plugin/main_app.h"
#include <platform/files.h>
#include <platform/module_startup.h>

#include "data_plugin/option.h"
#include "data_plugin/plugin.h"

namespace data_plugin {
namespace {

using App = CMainApp;

// The value-initialised T, which is 0, FALSE or nullptr. The generated entries answer it as their
// failure result and also when their object is absent.
template <class T>
T Zero() {
    return T{};
}

template <class T>
bool InRange(int nIndex, const T& array) {
    // The sign is checked before the cast to size_t, so a negative index is out of range rather
    // than a huge one.
    return nIndex >= 0 && static_cast<size_t>(nIndex) < static_cast<size_t>(array.size());
}

using platform::Guarded;

DWORD WINAPI GetHostData() {
    // Guarded answers its first argument, here 0, when the lambda throws.
    return Guarded<DWORD>(0, [] { return App::m_dwHostData; });
}

void WINAPI SetHostData(const DWORD* pdwData) {
    Guarded([=] {
        // A null pointer leaves the stored host data unchanged.
        if (pdwData != nullptr) App::m_dwHostData = *pdwData;
    });
}

LPCSTR WINAPI GetDisplayName() {
    // The pointer is the static string's own buffer, so it changes if RegisterIdentity assigns the
    // name again.
    return Guarded<LPCSTR>(nullptr, [] { return static_cast<LPCSTR>(App::m_strDisplayName); });
}

LPCSTR WINAPI GetDescription() {
    return Guarded<LPCSTR>(nullptr, [] { return static_cast<LPCSTR>(App::m_strDescription); });
}

LPCSTR WINAPI GetGuid() {
    return Guarded<LPCSTR>(nullptr, [] { return static_cast<LPCSTR>(App::m_strGuid); });
}

void WINAPI LoadSettings() {
    Guarded([] {
        // Goes through the application instance, which loads the plug-in's settings and then the
        // grid's group names.
        if (App::m_pThis != nullptr) App::m_pThis->LoadSettings();
    });
}

void WINAPI SaveSettings() {
    Guarded([] {
        if (App::m_pThis != nullptr) App::m_pThis->SaveSettings();
    });
}

BOOL WINAPI CreateOptionPages(HWND hParent) {
    // FALSE without an option object, as when the lambda throws.
    return Guarded<BOOL>(FALSE, [=] { return App::m_pOption != nullptr ? App::m_pOption->CreatePages(hParent) : FALSE; });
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

HWND WINAPI GetPluginPageWnd() {
    return Guarded<HWND>(nullptr, [] { return App::m_pOption != nullptr ? App::m_pOption->GetPluginPageWnd() : nullptr; });
}

// Every call copies the host's function table, but the objects' Init runs only on the first
// successful call. Later calls only refresh the table, and a null table changes nothing.
BOOL WINAPI Initialize(const DataPlrFunction* pHost) {
    return Guarded<BOOL>(FALSE, [=]() -> BOOL {
        if (pHost == nullptr) return FALSE;
        // Read before m_bInitialized is set below, so the first call still sees FALSE.
        const BOOL bWasInitialized = App::m_bInitialized;
        // The copy comes first: the objects' Init already calls the host.
        memcpy(&App::m_HostFunction, pHost, sizeof(DataPlrFunction));
        if (!bWasInitialized) {
            // The order is plug-in, then grid, then option object. A missing object is skipped
            // rather than failing the call.
            if (App::m_pPlugin != nullptr) App::m_pPlugin->Init();
            if (App::m_pGrid != nullptr) App::m_pGrid->Init();
            if (App::m_pOption != nullptr) App::m_pOption->Init();
        }
        App::m_bInitialized = TRUE;
        return TRUE;
    });
}

int WINAPI GetExtensionCount() {
    return Guarded<int>(0, [] { return static_cast<int>(App::m_astrExtensions.GetSize()); });
}

LPCSTR WINAPI GetExtension(int nIndex) {
    return Guarded<LPCSTR>(nullptr, [=]() -> LPCSTR {
        // The bounds check is done here because the array's index operator is given the host's
        // number.
        if (nIndex < 0 || nIndex >= App::m_astrExtensions.GetSize()) return nullptr;
        return App::m_astrExtensions[nIndex];
    });
}

int WINAPI GetFolderInfoCount() {
    return Guarded<int>(0, [] { return static_cast<int>(App::m_aFolderInfo.size()); });
}

const _FOLDERINFO* WINAPI GetFolderInfo(int nIndex) {
    return Guarded<const _FOLDERINFO*>(nullptr, [=]() -> const _FOLDERINFO* {
        // Points into m_aFolderInfo itself. ExitInstance frees the strings and clears the vector.
        return InRange(nIndex, App::m_aFolderInfo) ? &App::m_aFolderInfo[static_cast<size_t>(nIndex)] : nullptr;
    });
}

BOOL WINAPI IsExportTarget() {
    return Guarded<BOOL>(FALSE, [] { return App::m_bExportTarget; });
}

BOOL WINAPI CanImport() {
    return Guarded<BOOL>(FALSE, [] { return App::m_bCanImport; });
}

BOOL WINAPI CanExport() {
    return Guarded<BOOL>(FALSE, [] { return App::m_bCanExport; });
}

BOOL WINAPI CanExtraOperation() {
    return Guarded<BOOL>(FALSE, [] { return App::m_bCanExtraOperation; });
}

LPCSTR WINAPI GetFilter() {
    return Guarded<LPCSTR>(nullptr, [] { return static_cast<LPCSTR>(App::m_strFilter); });
}

int WINAPI GetPointLimit() {
    // -1 is the answer without a plug-in object.
    return Guarded<int>(-1, [] { return App::m_pPlugin != nullptr ? App::m_pPlugin->GetPointLimit() : -1; });
}

void WINAPI SetPointLimit(const int* pnLimit) {
    Guarded([=] {
        // Ignored unless the deliverable offers the point-limit option.
        if (App::m_bPointLimitOption && pnLimit != nullptr && App::m_pPlugin != nullptr)
            App::m_pPlugin->SetPointLimit(*pnLimit);
    });
}

int WINAPI GetPointLimitChoiceCount() {
    return Guarded<int>(0, [] { return static_cast<int>(App::m_anPointLimitChoices.size()); });
}

int WINAPI GetPointLimitChoice(int nIndex) {
    return Guarded<int>(-1, [=] {
        // -1 for an index outside the choices.
        return InRange(nIndex, App::m_anPointLimitChoices) ? App::m_anPointLimitChoices[static_cast<size_t>(nIndex)]
                                                           : -1;
    });
}

int WINAPI GetMaxPointLimit() {
    return Guarded<int>(-1, [] { return App::m_nMaxPointLimit; });
}

BOOL WINAPI IsPointLimitOption() {
    return Guarded<BOOL>(FALSE, [] { return App::m_bPointLimitOption; });
}

void WINAPI ResetSession() {
    Guarded([] {
        if (App::m_pPlugin != nullptr) App::m_pPlugin->ResetSession();
    });
}

BOOL WINAPI ImportFile(LPCSTR pszPath, UINT nOpenFlags) {
    return Guarded<BOOL>(FALSE, [=]() -> BOOL {
        // Refuses unless Initialize has run, import is declared and a plug-in object exists.
        if (!App::m_bInitialized || !App::m_bCanImport || App::m_pPlugin == nullptr) return FALSE;
        // A read that failed part-way must not pass for the end of the file: the points so far are not the file.
        platform::ClearFileFailure();
        const BOOL bResult = App::m_pPlugin->ImportFile(pszPath, nOpenFlags);
        // Any recorded file failure turns the result into FALSE and becomes the thread's last
        // error, whatever the plug-in answered.
        if (const auto failure = platform::FirstFileFailure()) {
            SetLastError(failure->error);
            return FALSE;
        }
        return bResult;
    });
}

BOOL WINAPI ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) {
    return Guarded<BOOL>(FALSE, [=]() -> BOOL {
        if (!App::m_bInitialized || !App::m_bCanExport || App::m_pPlugin == nullptr) return FALSE;
        // The selection is passed on unchecked. The plug-in's export decides what the range and
        // the index list mean.
        return App::m_pPlugin->ExportFile(pszPath, nFirst, nEnd, pnIndex, nIndexCount);
    });
}

BOOL WINAPI ExtraOperation(DWORD dw1, DWORD dw2, DWORD dw3) {
    return Guarded<BOOL>(FALSE, [=]() -> BOOL {
        if (!App::m_bInitialized || !App::m_bCanExtraOperation || App::m_pPlugin == nullptr) return FALSE;
        return App::m_pPlugin->ExtraOperation(dw1, dw2, dw3);
    });
}

// Entries 32-141 answer the grid operation of the same name; 142 and 143 the option object's.
#define PINLORE_OBJECT_ENTRY_(object, name, ret)                                                 \
    ret WINAPI name() {                                                                          \
        return Guarded<ret>(Zero<ret>(), [] { return App::object != nullptr ? App::object->name() : Zero<ret>(); }); \
    }
// Only the name and the return type are used, so each generated entry takes no arguments and calls
// the member of the same name.
#define PINLORE_GRID_ENTRY_(name, ret, params, args) PINLORE_OBJECT_ENTRY_(m_pGrid, name, ret)
#define PINLORE_OPTION_ENTRY_(name, ret, params, args) PINLORE_OBJECT_ENTRY_(m_pOption, name, ret)
// Expands into one entry function per listed grid operation, then one per page operation.
PINLORE_DATA_DLL_LIST_ENTRIES(PINLORE_GRID_ENTRY_)
PINLORE_DATA_DLL_PAGE_ENTRIES(PINLORE_OPTION_ENTRY_)

// Titles are never NULL, also without a grid object.
#define PINLORE_TITLE_ENTRY_(X, c)                                                                     \
    LPCSTR WINAPI GetTitle##c() {                                                                      \
        return Guarded<LPCSTR>("", [] { return App::m_pGrid != nullptr ? App::m_pGrid->GetTitle##c() : ""; }); \
    }
#define PINLORE_FLAG_ENTRY_(X, c) PINLORE_OBJECT_ENTRY_(m_pGrid, GetFlag##c, BOOL)
#define PINLORE_WIDTH_ENTRY_(X, c) PINLORE_OBJECT_ENTRY_(m_pGrid, GetWidth##c, int)
PINLORE_GRID_COLUMNS(PINLORE_TITLE_ENTRY_, _)
PINLORE_GRID_COLUMNS(PINLORE_FLAG_ENTRY_, _)
PINLORE_WIDTH_COLUMNS(PINLORE_WIDTH_ENTRY_, _)

DataDllFunction MakeEntryTable() {
    DataDllFunction table;
    // Zeroing first leaves null any member that PINLORE_DATA_DLL_ENTRIES does not store.
    memset(&table, 0, sizeof(table));
    table.cbSize = sizeof(DataDllFunction);
// Stores the address of the entry function of the same name defined above in this namespace.
#define PINLORE_STORE_ENTRY_(name, ret, params, args) table.name = &name;
    PINLORE_DATA_DLL_ENTRIES(PINLORE_STORE_ENTRY_)
#undef PINLORE_STORE_ENTRY_
    return table;
}

}  // namespace
}  // namespace data_plugin

extern "C" DataDllFunction* WINAPI GetDataDllFunction(DataDllFunction* pDst) {
    try {
        // Inside the try, so a failure while switching the module state also answers nullptr.
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        if (pDst == nullptr) return nullptr;
        const DataDllFunction table = data_plugin::MakeEntryTable();
        // Fills a whole DataDllFunction, so pDst must hold at least GetDataDllFunctionSize()
        // bytes.
        memcpy(pDst, &table, sizeof(table));
        return pDst;
    } catch (...) {
        return nullptr;
    }
}

// These report the structure sizes this module was compiled with, outside Guarded, since sizeof
// cannot throw.
extern "C" int WINAPI GetDataPlrFunctionSize() { return sizeof(DataPlrFunction); }

extern "C" int WINAPI GetDataDllFunctionSize() { return sizeof(DataDllFunction); }

extern "C" int WINAPI GetFolderInfoSize() { return sizeof(_FOLDERINFO); }

extern "C" int WINAPI GetMark2dSize() { return sizeof(_MARK2D); }
