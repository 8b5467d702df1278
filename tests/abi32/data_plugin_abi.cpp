// Pins the data plug-in tables and records to their 32-bit x86 layout.
#include <cstddef>

#include <pinlore_abi/data_plugin.h>

// Every table entry is a four-byte pointer, and the offset arithmetic below depends on that.
static_assert(sizeof(void*) == 4, "compile with -m32");

// 580 is cbSize plus 144 four-byte entries (4 + 144 × 4). Likewise, 492 is 4 + 122 × 4, matching
// the two kEntryCount values.
static_assert(sizeof(DataDllFunction) == 580);
static_assert(sizeof(DataPlrFunction) == 492);
// Three and five four-byte slots, as the field offsets at the end confirm.
static_assert(sizeof(_FOLDERINFO) == 12);
static_assert(sizeof(_MARK2D) == 20);
static_assert(pinlore_abi::dll::kEntryCount == 144);
static_assert(pinlore_abi::plr::kEntryCount == 122);
static_assert(static_cast<int>(pinlore_abi::GridColumn::Count) == 27);
static_assert(static_cast<int>(pinlore_abi::WidthColumn::Count) == 35);

// Entry offsets as the host knows them.
static_assert(offsetof(DataDllFunction, cbSize) == 0);
static_assert(offsetof(DataDllFunction, GetHostData) == 4);
static_assert(offsetof(DataDllFunction, SetHostData) == 8);
static_assert(offsetof(DataDllFunction, GetGuid) == 20);
static_assert(offsetof(DataDllFunction, GetPluginPageWnd) == 48);
static_assert(offsetof(DataDllFunction, Initialize) == 52);
static_assert(offsetof(DataDllFunction, GetExtension) == 60);
static_assert(offsetof(DataDllFunction, GetFolderInfo) == 68);
static_assert(offsetof(DataDllFunction, GetFilter) == 88);
static_assert(offsetof(DataDllFunction, SetPointLimit) == 96);
static_assert(offsetof(DataDllFunction, IsPointLimitOption) == 112);
static_assert(offsetof(DataDllFunction, ImportFile) == 120);
static_assert(offsetof(DataDllFunction, ExportFile) == 124);
static_assert(offsetof(DataDllFunction, ExtraOperation) == 128);
static_assert(offsetof(DataDllFunction, GetGroupNames) == 132);
static_assert(offsetof(DataDllFunction, GetMarks) == 156);
static_assert(offsetof(DataDllFunction, IsMark3DAngleListEnabled) == 212);
static_assert(offsetof(DataDllFunction, GetTitleGroup) == 216);
// GetTitleGroup at 216 through GetTitleAccess at 320 spans 27 slots, as many as GridColumn::Count.
// The flag entries from 324 to 428 span another 27.
static_assert(offsetof(DataDllFunction, GetTitleAccess) == 320);
static_assert(offsetof(DataDllFunction, GetFlagGroup) == 324);
static_assert(offsetof(DataDllFunction, GetFlagAccess) == 428);
// GetWidthLeading1 at 432 through GetWidthAccess at 568 spans 35 slots, as many as
// WidthColumn::Count.
static_assert(offsetof(DataDllFunction, GetWidthLeading1) == 432);
static_assert(offsetof(DataDllFunction, GetWidthGroup) == 456);
static_assert(offsetof(DataDllFunction, GetWidthArea) == 472);
static_assert(offsetof(DataDllFunction, GetWidthAccess) == 568);
static_assert(offsetof(DataDllFunction, GetSavePageWnd) == 572);
// The last slot: 576 + 4 = 580, the size of the table.
static_assert(offsetof(DataDllFunction, GetGroupPageWnd) == 576);

static_assert(offsetof(DataPlrFunction, cbSize) == 0);
static_assert(offsetof(DataPlrFunction, GetRegistryRoot) == 4);
static_assert(offsetof(DataPlrFunction, GetNaviGuid) == 32);
static_assert(offsetof(DataPlrFunction, GetNaviGuidLength) == 36);
static_assert(offsetof(DataPlrFunction, CommitPoint) == 52);
static_assert(offsetof(DataPlrFunction, GetAreaFromPrefecture) == 56);
static_assert(offsetof(DataPlrFunction, GetPrefectureFromAddress) == 60);
static_assert(offsetof(DataPlrFunction, GetHostMark3DAngleCount) == 88);
static_assert(offsetof(DataPlrFunction, SetPointId) == 92);
// Written as 4 + 4 × index to count entries after cbSize: SetPointDateTime is entry 41, at 168.
static_assert(offsetof(DataPlrFunction, SetPointDateTime) == 4 + 4 * 41);
static_assert(offsetof(DataPlrFunction, SetPointAccess) == 212);
// The getters start right after the last setter: SetPointAccess sits at 212, and GetPointId is
// entry 53 at 216.
static_assert(offsetof(DataPlrFunction, GetPointId) == 216);
static_assert(offsetof(DataPlrFunction, GetPointIdLength) == 4 + 4 * 54);
static_assert(offsetof(DataPlrFunction, GetPointSaveFlag) == 4 + 4 * 55);
static_assert(offsetof(DataPlrFunction, GetPointNameLength) == 4 + 4 * 61);
static_assert(offsetof(DataPlrFunction, GetPointDistance) == 4 + 4 * 75);
static_assert(offsetof(DataPlrFunction, GetPointLongitudeLength) == 4 + 4 * 84);
static_assert(offsetof(DataPlrFunction, GetPointDateTime) == 4 + 4 * 85);
static_assert(offsetof(DataPlrFunction, GetPointMark3DAngle) == 4 + 4 * 89);
static_assert(offsetof(DataPlrFunction, GetPointAccessLength) == 416);
static_assert(offsetof(DataPlrFunction, ConvertMarkNumber) == 420);
static_assert(offsetof(DataPlrFunction, LimitChars) == 424);
static_assert(offsetof(DataPlrFunction, ConvertReading) == 436);
static_assert(offsetof(DataPlrFunction, DecodeMark3DAngle) == 444);
static_assert(offsetof(DataPlrFunction, DecodeDirection) == 456);
static_assert(offsetof(DataPlrFunction, EncodeDirection) == 480);
// The last of the 122 entries: 488 + 4 = 492.
static_assert(offsetof(DataPlrFunction, EncodeMark3D) == 488);

static_assert(offsetof(_FOLDERINFO, pszName) == 4);
static_assert(offsetof(_FOLDERINFO, pszPath) == 8);
static_assert(offsetof(_MARK2D, pszName) == 4);
static_assert(offsetof(_MARK2D, nImage) == 8);
static_assert(offsetof(_MARK2D, nParent) == 12);
static_assert(offsetof(_MARK2D, bFolder) == 16);

// Every entry is a standard-call function on 32-bit x86: the callee pops its arguments.
template <class T> struct IsStdcall;
// Only a pointer to a stdcall function matches this specialisation. Any other type leaves
// IsStdcall incomplete, so the checks below fail to compile rather than yield false.
template <class R, class... A> struct IsStdcall<R(__attribute__((stdcall)) *)(A...)> { static constexpr bool value = true; };
static_assert(IsStdcall<decltype(DataDllFunction::Initialize)>::value);
static_assert(IsStdcall<decltype(DataPlrFunction::GetPointDateTime)>::value);
