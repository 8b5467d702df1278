// Shared ABI between the host and every data plug-in: the five exports, the plug-in's entry table
// (DataDllFunction), the host's function table (DataPlrFunction) and the records they hand out.
// The tables are generated from the entry lists below; the host generates its side from the same lists.
// Natural alignment and no packing: on 32-bit x86 this gives 580, 492, 12 and 20 bytes.
#pragma once

#include <platform/win_types.h>

// The host's 27 point columns, in the host's order (column c).
#define PINLORE_GRID_COLUMNS(M, X)                                                                       \
    M(X, Group) M(X, Mark) M(X, Name) M(X, Reading) M(X, Zip) M(X, Address) M(X, Tel) M(X, Sound)        \
    M(X, Distance) M(X, Direction) M(X, DirectionAngle) M(X, TollRoad) M(X, Latitude) M(X, Longitude)    \
    M(X, Date) M(X, Time) M(X, NameDecoration) M(X, Mark3D) M(X, Mark3DSize) M(X, Mark3DAngle)           \
    M(X, ImageFile) M(X, RouteName) M(X, SpeedCamera) M(X, Comment) M(X, HomePage) M(X, BusinessHours)   \
    M(X, Access)

// The host's 35 width columns (w): six leading columns, the point columns with Area and Prefecture.
#define PINLORE_WIDTH_COLUMNS(M, X)                                                                      \
    M(X, Leading1) M(X, Leading2) M(X, Leading3) M(X, Leading4) M(X, Leading5) M(X, Leading6)            \
    M(X, Group) M(X, Mark) M(X, Name) M(X, Reading) M(X, Area) M(X, Prefecture) M(X, Zip) M(X, Address)  \
    M(X, Tel) M(X, Sound) M(X, Distance) M(X, Direction) M(X, DirectionAngle) M(X, TollRoad)             \
    M(X, Latitude) M(X, Longitude) M(X, Date) M(X, Time) M(X, NameDecoration) M(X, Mark3D)               \
    M(X, Mark3DSize) M(X, Mark3DAngle) M(X, ImageFile) M(X, RouteName) M(X, SpeedCamera) M(X, Comment)   \
    M(X, HomePage) M(X, BusinessHours) M(X, Access)

// Forward declarations for the three pointer types the entry lists name: Initialize takes const
// DataPlrFunction*, GetFolderInfo returns const _FOLDERINFO* and GetMarks returns _MARK2D*. The
// structs themselves are defined only after DataDllFunction expands those lists, so the types must
// already be declared when that struct is compiled.
struct DataPlrFunction;
struct _FOLDERINFO;
struct _MARK2D;

// ---- DataDllFunction: X(name, result, (parameters), (arguments)) in slot order -------------------------

// Slots 0-31: identity, settings, option pages, initialisation, capabilities, point limit, import/export.
#define PINLORE_DATA_DLL_APP_ENTRIES(X)                                                                   \
    X(GetHostData, DWORD, (), ())                                                                          \
    X(SetHostData, void, (const DWORD* pdwData), (pdwData))                                                \
    X(GetDisplayName, LPCSTR, (), ())                                                                      \
    X(GetDescription, LPCSTR, (), ())                                                                      \
    X(GetGuid, LPCSTR, (), ())                                                                             \
    X(LoadSettings, void, (), ())                                                                          \
    X(SaveSettings, void, (), ())                                                                          \
    X(CreateOptionPages, BOOL, (HWND hParent), (hParent))                                                  \
    X(ShowOptionSettings, void, (BOOL bDefault), (bDefault))                                               \
    X(ShowSavedOptionSettings, void, (), ())                                                               \
    X(ApplyOptionSettings, void, (BOOL bSave), (bSave))                                                    \
    X(GetPluginPageWnd, HWND, (), ())                                                                      \
    X(Initialize, BOOL, (const DataPlrFunction* pHost), (pHost))                                           \
    X(GetExtensionCount, int, (), ())                                                                      \
    X(GetExtension, LPCSTR, (int nIndex), (nIndex))                                                        \
    X(GetFolderInfoCount, int, (), ())                                                                     \
    X(GetFolderInfo, const _FOLDERINFO*, (int nIndex), (nIndex))                                           \
    X(IsExportTarget, BOOL, (), ())                                                                        \
    X(CanImport, BOOL, (), ())                                                                             \
    X(CanExport, BOOL, (), ())                                                                             \
    X(CanExtraOperation, BOOL, (), ())                                                                     \
    X(GetFilter, LPCSTR, (), ())                                                                           \
    X(GetPointLimit, int, (), ())                                                                          \
    X(SetPointLimit, void, (const int* pnLimit), (pnLimit))                                                \
    X(GetPointLimitChoiceCount, int, (), ())                                                               \
    X(GetPointLimitChoice, int, (int nIndex), (nIndex))                                                    \
    X(GetMaxPointLimit, int, (), ())                                                                       \
    X(IsPointLimitOption, BOOL, (), ())                                                                    \
    X(ResetSession, void, (), ())                                                                          \
    X(ImportFile, BOOL, (LPCSTR pszPath, UINT nOpenFlags), (pszPath, nOpenFlags))                          \
    X(ExportFile, BOOL, (LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount),       \
      (pszPath, nFirst, nEnd, pnIndex, nIndexCount))                                                       \
    X(ExtraOperation, BOOL, (DWORD dw1, DWORD dw2, DWORD dw3), (dw1, dw2, dw3))

// Slots 32-52: the value lists; each entry answers the grid operation of the same name.
#define PINLORE_DATA_DLL_LIST_ENTRIES(X)                                                                  \
    X(GetGroupNames, char**, (), ())                                                                       \
    X(IsGroupListEnabled, BOOL, (), ())                                                                    \
    X(GetFirstEditableGroup, int, (), ())                                                                  \
    X(GetLastEditableGroup, int, (), ())                                                                   \
    X(GetGroupCount, int, (), ())                                                                          \
    X(GetMarkCount, int, (), ())                                                                           \
    X(GetMarks, _MARK2D*, (), ())                                                                          \
    X(IsMarkListEnabled, BOOL, (), ())                                                                     \
    X(GetMarkImageList, HIMAGELIST, (), ())                                                                \
    X(GetSoundNames, char**, (), ())                                                                       \
    X(IsSoundListEnabled, BOOL, (), ())                                                                    \
    X(GetDistanceNames, char**, (), ())                                                                    \
    X(GetDistanceCount, int, (), ())                                                                       \
    X(GetDecorationNames, char**, (), ())                                                                  \
    X(IsDecorationListEnabled, BOOL, (), ())                                                               \
    X(GetMark3DNames, char**, (), ())                                                                      \
    X(IsMark3DListEnabled, BOOL, (), ())                                                                   \
    X(GetMark3DSizeNames, char**, (), ())                                                                  \
    X(IsMark3DSizeListEnabled, BOOL, (), ())                                                               \
    X(GetMark3DAngleNames, char**, (), ())                                                                 \
    X(IsMark3DAngleListEnabled, BOOL, (), ())

// Slots 53-141: the column profile; each entry answers the grid operation of the same name.
#define PINLORE_DATA_DLL_TITLE_(X, c) X(GetTitle##c, LPCSTR, (), ())
// Each per-column macro takes the entry macro X first and the column name c second, matching the
// M(X, name) calls of the column lists, so one column list can emit several kinds of entry. For
// example PINLORE_DATA_DLL_FLAG_(X, TollRoad) pastes to X(GetFlagTollRoad, BOOL, (), ()).
#define PINLORE_DATA_DLL_FLAG_(X, c) X(GetFlag##c, BOOL, (), ())
// Fed only the width list, so this yields 35 GetWidth entries, including GetWidthLeading1 to
// GetWidthLeading6, GetWidthArea and GetWidthPrefecture, which have no title or flag entries.
#define PINLORE_DATA_DLL_WIDTH_(X, c) X(GetWidth##c, int, (), ())
// Expands to 27 titles, 27 flags and 35 widths, 89 entries in all, grouped by kind rather than by
// column: the title of grid column c is slot 53 + c, its flag 80 + c, and width column w is slot
// 107 + w. Inserting a column into PINLORE_GRID_COLUMNS therefore shifts every later title, flag
// and width slot and both page slots, and changes the table size.
#define PINLORE_DATA_DLL_COLUMN_ENTRIES(X)                                                                \
    PINLORE_GRID_COLUMNS(PINLORE_DATA_DLL_TITLE_, X)                                                       \
    PINLORE_GRID_COLUMNS(PINLORE_DATA_DLL_FLAG_, X)                                                        \
    PINLORE_WIDTH_COLUMNS(PINLORE_DATA_DLL_WIDTH_, X)

// Slots 142-143: the windows of the other two option pages.
#define PINLORE_DATA_DLL_PAGE_ENTRIES(X)                                                                  \
    X(GetSavePageWnd, HWND, (), ())                                                                        \
    X(GetGroupPageWnd, HWND, (), ())

// All 144 entries in slot order.
#define PINLORE_DATA_DLL_ENTRIES(X)                                                                       \
    PINLORE_DATA_DLL_APP_ENTRIES(X)                                                                        \
    PINLORE_DATA_DLL_LIST_ENTRIES(X)                                                                       \
    PINLORE_DATA_DLL_COLUMN_ENTRIES(X)                                                                     \
    PINLORE_DATA_DLL_PAGE_ENTRIES(X)

// ---- DataPlrFunction: X(name, result, (parameters), (arguments), wrap) in entry order -------------------
// wrap tells the plug-in which CString operation sits beside the entry:
//   FWD       forwarder only
//   TEXT      forwarder, then the text-getter overload (length entry: name##Length)
//   TEXT_AT   the same for a point field getter that takes an index
//   ONLY_IN_PLACE  no forwarder; the (LPCSTR) -> CString wrapper is the only way to the entry
//   BEFORE_LIMIT_CHARS, BEFORE_LIMIT_BYTES, BEFORE_CONVERT_READING  the CString overload, then the forwarder
// Entries 1, 9, 111, 112, 117 and 118 are called by no plug-in; their argument lists are the host's to choose,
// so they are declared without arguments.

// The 31 point fields, in entry order: M(X, Field, kind), kind INT, TEXT, ID or DATETIME.
#define PINLORE_POINT_FIELDS(M, X)                                                                        \
    M(X, Id, ID) M(X, SaveFlag, INT) M(X, FileKey, TEXT) M(X, Group, INT) M(X, Mark, INT)                  \
    M(X, Name, TEXT) M(X, Reading, TEXT) M(X, Area, TEXT) M(X, Prefecture, TEXT) M(X, Zip, TEXT)           \
    M(X, Address, TEXT) M(X, Tel, TEXT) M(X, Sound, INT) M(X, Distance, TEXT) M(X, Direction, INT)         \
    M(X, DirectionAngle, TEXT) M(X, TollRoad, INT) M(X, Latitude, TEXT) M(X, Longitude, TEXT)              \
    M(X, DateTime, DATETIME) M(X, NameDecoration, INT) M(X, Mark3D, INT) M(X, Mark3DSize, INT)             \
    M(X, Mark3DAngle, INT) M(X, ImageFile, TEXT) M(X, RouteName, TEXT) M(X, SpeedCamera, TEXT)             \
    M(X, Comment, TEXT) M(X, HomePage, TEXT) M(X, BusinessHours, TEXT) M(X, Access, TEXT)

// Dispatches on the kind by token pasting, so M(X, Name, TEXT) becomes PINLORE_PLR_SET_TEXT(X,
// Name) and then X(SetPointName, void, (LPCSTR pszText), (pszText), FWD). Each of the 31 fields
// yields exactly one setter, so the setters take entries 22 to 52, after the 22 entries that open
// the list.
#define PINLORE_PLR_SET_(X, f, kind) PINLORE_PLR_SET_##kind(X, f)
// Integer values go in by const pointer, not by value, as do the values of the ID and date-time
// setters below.
#define PINLORE_PLR_SET_INT(X, f) X(SetPoint##f, void, (const int* pnValue), (pnValue), FWD)
// An ID field is written as an integer, while PINLORE_PLR_GET_ID reads it back as text with a
// length entry.
#define PINLORE_PLR_SET_ID(X, f) PINLORE_PLR_SET_INT(X, f)
// Text goes in as a single LPCSTR with no length argument, and the FWD tag gives it a forwarder
// only.
#define PINLORE_PLR_SET_TEXT(X, f) X(SetPoint##f, void, (LPCSTR pszText), (pszText), FWD)
// Six separate const int pointers, year first and seconds last, in one entry; this field has no
// text setter.
#define PINLORE_PLR_SET_DATETIME(X, f)                                                                    \
    X(SetPoint##f, void,                                                                                   \
      (const int* pnYear, const int* pnMonth, const int* pnDay, const int* pnHour, const int* pnMinute,    \
       const int* pnSecond),                                                                               \
      (pnYear, pnMonth, pnDay, pnHour, pnMinute, pnSecond), FWD)

// Same dispatch as PINLORE_PLR_SET_, but the kinds yield different entry counts: INT and DATETIME
// one entry each, TEXT and ID two. With 10 INT fields, 19 TEXT, one ID and one DATETIME that is 51
// getters, entries 53 to 103; the Id getter is entry 53 and its length entry 54.
#define PINLORE_PLR_GET_(X, f, kind) PINLORE_PLR_GET_##kind(X, f)
// The point is chosen by the index behind pnIndex and the value comes back through pnValue.
#define PINLORE_PLR_GET_INT(X, f) X(GetPoint##f, void, (const int* pnIndex, int* pnValue), (pnIndex, pnValue), FWD)
// The length entry follows the buffer getter directly, so its entry number is always the getter's
// plus one; both take the same index pointer, and only the buffer getter carries a wrap other than
// FWD.
#define PINLORE_PLR_GET_TEXT(X, f)                                                                        \
    X(GetPoint##f, void, (const int* pnIndex, char* pszBuffer), (pnIndex, pszBuffer), TEXT_AT)             \
    X(GetPoint##f##Length, int, (const int* pnIndex), (pnIndex), FWD)
// ID getters take the TEXT form, so GetPointId fills a buffer and GetPointIdLength follows it.
#define PINLORE_PLR_GET_ID(X, f) PINLORE_PLR_GET_TEXT(X, f)
// Seven pointers: the index behind pnIndex, then six outputs in the same order as the setter's
// inputs.
#define PINLORE_PLR_GET_DATETIME(X, f)                                                                    \
    X(GetPoint##f, void,                                                                                   \
      (const int* pnIndex, int* pnYear, int* pnMonth, int* pnDay, int* pnHour, int* pnMinute,              \
       int* pnSecond),                                                                                     \
      (pnIndex, pnYear, pnMonth, pnDay, pnHour, pnMinute, pnSecond), FWD)

// All 122 entries in entry order.
#define PINLORE_DATA_PLR_ENTRIES(X)                                                                       \
    X(GetRegistryRoot, LPCSTR, (), (), FWD)                                                                \
    X(HostEntry1, void, (), (), FWD)                                                                       \
    X(GetHostStateA, int, (), (), FWD)                                                                     \
    X(SetHostStateA, void, (int nValue), (nValue), FWD)                                                    \
    X(GetHostStateB, int, (), (), FWD)                                                                     \
    X(SetHostStateB, void, (int nValue), (nValue), FWD)                                                    \
    X(IsStopRequested, BOOL, (), (), FWD)                                                                  \
    X(GetNaviGuid, void, (char* pszBuffer), (pszBuffer), TEXT)                                             \
    X(GetNaviGuidLength, int, (), (), FWD)                                                                 \
    X(HostEntry9, void, (), (), FWD)                                                                       \
    X(SetNaviGuid, void, (LPCSTR pszGuid), (pszGuid), FWD)                                                 \
    X(SetSourceFileTime, void, (const SYSTEMTIME* pTime), (pTime), FWD)                                    \
    X(CommitPoint, void, (), (), FWD)                                                                      \
    X(GetAreaFromPrefecture, void, (char* pszBuffer, LPCSTR pszPrefecture), (pszBuffer, pszPrefecture),    \
      ONLY_IN_PLACE)                                                                                       \
    X(GetPrefectureFromAddress, void, (char* pszBuffer, LPCSTR pszAddress), (pszBuffer, pszAddress),       \
      ONLY_IN_PLACE)                                                                                       \
    X(GetHostGroupCount, int, (), (), FWD)                                                                 \
    X(GetHostMarkCount, int, (), (), FWD)                                                                  \
    X(GetHostSoundCount, int, (), (), FWD)                                                                 \
    X(GetHostDecorationCount, int, (), (), FWD)                                                            \
    X(GetHostMark3DCount, int, (), (), FWD)                                                                \
    X(GetHostMark3DSizeCount, int, (), (), FWD)                                                            \
    X(GetHostMark3DAngleCount, int, (), (), FWD)                                                           \
    PINLORE_POINT_FIELDS(PINLORE_PLR_SET_, X)                                                              \
    PINLORE_POINT_FIELDS(PINLORE_PLR_GET_, X)                                                              \
    X(ConvertMarkNumber, void, (int* pnMark, const int* pnToHost), (pnMark, pnToHost), FWD)                \
    X(LimitChars, void, (char* pszText, int nCount), (pszText, nCount), BEFORE_LIMIT_CHARS)                \
    X(LimitBytes, void, (char* pszText, int nCount), (pszText, nCount), BEFORE_LIMIT_BYTES)                \
    X(GetTextLength, int, (LPCSTR pszText), (pszText), FWD)                                                \
    X(ConvertReading, BOOL, (char* pszOut, LPCSTR pszIn, int* pnSize), (pszOut, pszIn, pnSize),            \
      BEFORE_CONVERT_READING)                                                                              \
    X(IsValidTelNumber, BOOL, (LPCSTR pszTel), (pszTel), FWD)                                              \
    X(DecodeMark3DAngle, int, (const BYTE* pField), (pField), FWD)                                         \
    X(HostEntry111, void, (), (), FWD)                                                                     \
    X(HostEntry112, void, (), (), FWD)                                                                     \
    X(DecodeDirection, int, (const BYTE* pField), (pField), FWD)                                           \
    X(DecodeSound, int, (LPCSTR pField, const int* pnSize), (pField, pnSize), FWD)                         \
    X(DecodeMark3D, int, (const BYTE* pField), (pField), FWD)                                              \
    X(EncodeMark3DAngle, void, (BYTE* pField, const int* pnAngle), (pField, pnAngle), FWD)                 \
    X(HostEntry117, void, (), (), FWD)                                                                     \
    X(HostEntry118, void, (), (), FWD)                                                                     \
    X(EncodeDirection, void, (BYTE* pField, const int* pnDirection, const double* pdAngle),                \
      (pField, pnDirection, pdAngle), FWD)                                                                 \
    X(EncodeSound, void, (char* pField, const int* pnSound), (pField, pnSound), FWD)                       \
    X(EncodeMark3D, void, (BYTE* pField, const int* pnMark3D), (pField, pnMark3D), FWD)

// ---- Tables and records ------------------------------------------------------------------------------

#define PINLORE_ABI_FIELD_(name, ret, params, args) ret(WINAPI* name) params;
// Same shape as PINLORE_ABI_FIELD_ but takes and drops the fifth wrap argument, so changing an
// entry's wrap never changes the layout of DataPlrFunction. params is pasted after the name
// unchanged, so (LPCSTR pszText) gives void(WINAPI* SetPointName)(LPCSTR pszText);.
#define PINLORE_ABI_PLR_FIELD_(name, ret, params, args, wrap) ret(WINAPI* name) params;

// A DWORD followed by the 144 function pointers in slot order with nothing between them; with
// 4-byte pointers slot k sits at byte offset 4 + 4k, which gives the 580 bytes. Only the order of
// PINLORE_DATA_DLL_ENTRIES fixes the offsets, so an entry can be renamed, but moving, adding or
// removing one changes the layout.
struct DataDllFunction {
    DWORD cbSize;
    PINLORE_DATA_DLL_ENTRIES(PINLORE_ABI_FIELD_)
};

// Laid out the same way from the 122 entries: entry k at offset 4 + 4k with 4-byte pointers, 492
// bytes in all. HostEntry1, 9, 111, 112, 117 and 118 hold their slots although no plug-in calls
// them, so every entry after them keeps its offset.
struct DataPlrFunction {
    DWORD cbSize;
    PINLORE_DATA_PLR_ENTRIES(PINLORE_ABI_PLR_FIELD_)
};

#undef PINLORE_ABI_FIELD_
#undef PINLORE_ABI_PLR_FIELD_

// Three 4-byte members on 32-bit x86, hence 12 bytes; the plug-in's GetFolderInfo returns one
// through a const pointer for each index it is given.
struct _FOLDERINFO {
    DWORD cbSize;
    char* pszName;
    char* pszPath;
};

// Five 4-byte members and no padding on 32-bit x86, hence 20 bytes. GetMarks returns a pointer to
// these records, while their number comes from the separate GetMarkCount entry of the same list.
struct _MARK2D {
    DWORD cbSize;
    char* pszName;
    int nImage;
    int nParent;
    BOOL bFolder;
};

// Slot numbers, for code that walks a table by index.
namespace pinlore_abi {
// Variadic so one macro serves both lists: the data-plug-in entries carry four arguments and the
// host entries five, and only the name is kept. The enumerators count from zero in list order, so
// dll::kInitialize is 12, dll::kGetTitleGroup 53, dll::kGetSavePageWnd 142, plr::kSetPointId 22
// and plr::kGetPointIdLength 54.
#define PINLORE_ABI_SLOT_(name, ...) k##name,
namespace dll {
// kEntryCount comes last and so equals the number of entries, 144 here; the separate namespaces
// keep the two tables' unscoped enumerators apart.
enum Slot : int { PINLORE_DATA_DLL_ENTRIES(PINLORE_ABI_SLOT_) kEntryCount };
}
namespace plr {
// kEntryCount is 122 here. The enumerators number entry positions, not byte offsets, so the cbSize
// DWORD in front must be added when walking the table's raw memory.
enum Slot : int { PINLORE_DATA_PLR_ENTRIES(PINLORE_ABI_SLOT_) kEntryCount };
}
#undef PINLORE_ABI_SLOT_
// Ignores X; the lists are expanded with _ as a dummy first argument, and each column name becomes
// an enumerator.
#define PINLORE_ABI_COLUMN_(X, c) c,
// Count is 27. The values are the column positions c used by the title and flag slots, so
// GridColumn::Name is 2 and GridColumn::Access is 26.
enum class GridColumn : int { PINLORE_GRID_COLUMNS(PINLORE_ABI_COLUMN_, _) Count };
// Count is 35. Scoped enums let the shared names hold different values: WidthColumn::Name is 8
// against GridColumn::Name 2 because of the six leading columns, and Zip is 12 against 4 because
// Area and Prefecture also come before it.
enum class WidthColumn : int { PINLORE_WIDTH_COLUMNS(PINLORE_ABI_COLUMN_, _) Count };
#undef PINLORE_ABI_COLUMN_
}  // namespace pinlore_abi

// The five exports, by name; nothing else of a data plug-in is visible.
#define PINLORE_DATA_EXPORT __attribute__((visibility("default")))
extern "C" {
// Inside extern "C", so these names are exported unmangled, and PINLORE_DATA_EXPORT gives each one
// default visibility. This export takes a destination pointer and returns a DataDllFunction
// pointer; the other four take nothing and return an int.
PINLORE_DATA_EXPORT DataDllFunction* WINAPI GetDataDllFunction(DataDllFunction* pDst);
PINLORE_DATA_EXPORT int WINAPI GetDataPlrFunctionSize();
PINLORE_DATA_EXPORT int WINAPI GetDataDllFunctionSize();
PINLORE_DATA_EXPORT int WINAPI GetFolderInfoSize();
PINLORE_DATA_EXPORT int WINAPI GetMark2dSize();
}
