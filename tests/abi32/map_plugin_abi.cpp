// Pins the map plug-in tables and the point record to their 32-bit x86 layout.
#include <cstddef>

#include <pinlore_abi/map_plugin.h>

// Every other assertion here assumes 4-byte pointers, so a build for another target stops at this
// line instead of failing on each offset below.
static_assert(sizeof(void*) == 4, "compile with -m32");

// Each table is a 4-byte field followed by 4-byte slots: 4 + 23 * 4 = 96 for the plug-in table and
// 4 + 7 * 4 = 32 for the host table, matching the entry counts checked at 13 and 14.
static_assert(sizeof(MapDllFunction) == 96);
static_assert(sizeof(MapPlrFunction) == 32);
static_assert(sizeof(PointInfo) == 152);
static_assert(sizeof(PointInfoItem) == 20);
static_assert(pinlore_abi::map_dll::kEntryCount == 23);
static_assert(pinlore_abi::map_plr::kEntryCount == 7);

// A slot's offset is 4 plus 4 times its position counted from GetHostData; for example, Initialize
// at 52 is position 12, since 4 + 12 * 4 = 52.
static_assert(offsetof(MapDllFunction, GetHostData) == 4);
static_assert(offsetof(MapDllFunction, GetGuid) == 20);
static_assert(offsetof(MapDllFunction, CreateOptionPage) == 32);
static_assert(offsetof(MapDllFunction, GetOptionPageWnd) == 48);
static_assert(offsetof(MapDllFunction, Initialize) == 52);
static_assert(offsetof(MapDllFunction, OpenMap) == 64);
static_assert(offsetof(MapDllFunction, CanShowMap) == 68);
static_assert(offsetof(MapDllFunction, GetIcon) == 80);
static_assert(offsetof(MapDllFunction, ShowMap) == 84);
static_assert(offsetof(MapDllFunction, ReadPoint) == 88);
static_assert(offsetof(MapDllFunction, WritePoint) == 92);

// HostEntry6 at 28 is the last of the 7 slots, because 4 + 6 * 4 = 28 and the struct is 32 bytes.
static_assert(offsetof(MapPlrFunction, GetRegistryRoot) == 4);
static_assert(offsetof(MapPlrFunction, HostEntry1) == 8);
static_assert(offsetof(MapPlrFunction, HostEntry6) == 28);

// The coordinates are 8 bytes apart, and each item takes 20 bytes, which matches
// sizeof(PointInfoItem). The items field fills the 4 bytes between item4 (ending at 104) and item5
// (108), and hostReserved2 takes the last 4 bytes up to 152.
static_assert(offsetof(PointInfo, hostReserved) == 4);
static_assert(offsetof(PointInfo, latitude) == 8);
static_assert(offsetof(PointInfo, longitude) == 16);
static_assert(offsetof(PointInfo, item1) == 24);
static_assert(offsetof(PointInfo, item2) == 44);
static_assert(offsetof(PointInfo, item3) == 64);
static_assert(offsetof(PointInfo, item4) == 84);
static_assert(offsetof(PointInfo, items) == 104);
static_assert(offsetof(PointInfo, item5) == 108);
static_assert(offsetof(PointInfo, item6) == 128);
static_assert(offsetof(PointInfo, hostReserved2) == 148);

static_assert(offsetof(PointInfoItem, text1) == 4);
static_assert(offsetof(PointInfoItem, text2) == 8);
static_assert(offsetof(PointInfoItem, text3) == 12);
static_assert(offsetof(PointInfoItem, value) == 16);

// Only the stdcall pointer specialisation defines value, so a slot with any other calling
// convention hits the undefined primary template and fails to compile.
template <class T> struct IsStdcall;
template <class R, class... A> struct IsStdcall<R(__attribute__((stdcall)) *)(A...)> { static constexpr bool value = true; };
static_assert(IsStdcall<decltype(MapDllFunction::Initialize)>::value);
static_assert(IsStdcall<decltype(MapDllFunction::WritePoint)>::value);
static_assert(IsStdcall<decltype(MapPlrFunction::GetRegistryRoot)>::value);
