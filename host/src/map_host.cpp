/*
 * Provides the callback table that a map plug-in calls into, and loads map plug-ins through the
 * table each one exports. MapHost fills every slot of its table with a Thunk that looks up the
 * single active map host, records the entry's name on it and forwards to an impl function, all of
 * which but GetRegistryRoot do nothing. MapPlugin::Load resolves four exports, checks the
 * plug-in's structure sizes against the host's, has the plug-in fill its table and rejects any
 * missing entry. ReadPoint and WritePoint carry a latitude and longitude across that table in a
 * PointInfo.
 */
#include "host/map_host.h"

#include <stdexcept>
#include <type_traits>

#include "host/module_loader.h"

namespace pinlore::host {
namespace {

// The one map host whose table is live; thunks find it here, and the constructor refuses a second.
MapHost* g_active_map_host = nullptr;

namespace impl {
LPCSTR GetRegistryRoot(MapHost& h) { return h.RegistryRoot().c_str(); }
// Slots with no behaviour still reach Record through their thunks.
void HostEntry1(MapHost&) {}
void HostEntry2(MapHost&) {}
void HostEntry3(MapHost&) {}
void HostEntry4(MapHost&) {}
void HostEntry5(MapHost&) {}
void HostEntry6(MapHost&) {}
}  // namespace impl

// Every entry of the table: logs the call on the active host and runs its implementation; without a host or
// on an exception it answers NULL or nothing.
template <const char* Name, auto Impl, typename Fn>
struct Thunk;
// Keyed by the entry's name, a char array with static storage, so Record receives the same string
// on every call of that entry.
template <const char* Name, auto Impl, typename R, typename... A>
struct Thunk<Name, Impl, R(WINAPI*)(A...)> {
    // Every exception is swallowed here, so none reaches the plug-in.
    static R WINAPI Call(A... a) noexcept {
        try {
            if (MapHost* h = MapHost::Active()) {
                h->Record(Name);
                return Impl(*h, a...);
            }
        } catch (...) {
        }
        // Answers NULL, 0 or nothing when no map host is active or the entry threw.
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

// One named constant per entry, since a template argument needs an object with static storage,
// which a string literal is not.
#define PINHOST_MAP_NAME_(name, ...) constexpr char k##name##Name[] = #name;
PINLORE_MAP_PLR_ENTRIES(PINHOST_MAP_NAME_)
#undef PINHOST_MAP_NAME_

}  // namespace

MapHost::MapHost() {
    if (g_active_map_host) throw std::logic_error("a map host is already active in this process");
    table_.cbSize = sizeof(MapPlrFunction);
#define PINHOST_MAP_FILL_(name, ...) \
    table_.name = &Thunk<k##name##Name, &impl::name, decltype(table_.name)>::Call;
    PINLORE_MAP_PLR_ENTRIES(PINHOST_MAP_FILL_)
#undef PINHOST_MAP_FILL_
    g_active_map_host = this;
}

MapHost::~MapHost() {
    // Leaves another host's registration alone.
    if (g_active_map_host == this) g_active_map_host = nullptr;
}

MapHost* MapHost::Active() { return g_active_map_host; }

// Zero-fills the whole structure, stamps the size of it and of each of its six items, and sets
// only the position.
PointInfo MakeHostPointInfo(const MapPosition& position) {
    PointInfo info{};
    info.cbSize = sizeof(PointInfo);
    for (PointInfoItem* item : {&info.item1, &info.item2, &info.item3, &info.item4, &info.item5, &info.item6})
        item->cbSize = sizeof(PointInfoItem);
    info.latitude = position.latitude;
    info.longitude = position.longitude;
    return info;
}

std::unique_ptr<MapPlugin> MapPlugin::Load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<MapPlugin> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    std::unique_ptr<MapPlugin> p(new MapPlugin);
    p->path_ = path;
    std::string why;
    p->handle_ = OpenModule(path,
                            {{"GetMapDllFunction", reinterpret_cast<void**>(&p->exports_.get_map_dll_function)},
                             {"GetMapPlrFunctionSize", reinterpret_cast<void**>(&p->exports_.get_map_plr_function_size)},
                             {"GetMapDllFunctionSize", reinterpret_cast<void**>(&p->exports_.get_map_dll_function_size)},
                             {"GetPointInfoSize", reinterpret_cast<void**>(&p->exports_.get_point_info_size)}},
                            &why);
    if (!p->handle_) return fail(why);
    // The plug-in's sizes must match the host's before any structure crosses the table.
    if (!SizesMatch({{"GetMapDllFunctionSize", p->exports_.get_map_dll_function_size(), sizeof(MapDllFunction)},
                     {"GetMapPlrFunctionSize", p->exports_.get_map_plr_function_size(), sizeof(MapPlrFunction)},
                     {"GetPointInfoSize", p->exports_.get_point_info_size(), sizeof(PointInfo)}},
                    &why))
        return fail(why);
    // The plug-in must fill the host's table in place and give back its address with the expected
    // size.
    if (p->exports_.get_map_dll_function(&p->table_) != &p->table_ || p->table_.cbSize != sizeof(MapDllFunction))
        return fail("GetMapDllFunction did not fill the table");
#define PINHOST_MAP_CHECK_(name, ...) \
    if (!p->table_.name) return fail("entry " #name " is missing");
    // Any null entry rejects the plug-in.
    PINLORE_MAP_DLL_ENTRIES(PINHOST_MAP_CHECK_)
#undef PINHOST_MAP_CHECK_
    return p;
}

MapPlugin::~MapPlugin() { CloseModule(handle_); }

std::string MapPlugin::FileStem() const { return ModuleStem(path_); }

MapIdentity MapPlugin::ReadIdentity() const {
    auto text = [](LPCSTR s) { return s ? std::string(s) : std::string(); };
    MapIdentity id;
    id.display_name = text(table_.GetDisplayName());
    id.description = text(table_.GetDescription());
    id.guid = text(table_.GetGuid());
    id.can_show_map = table_.CanShowMap() != 0;
    id.can_read_point = table_.CanReadPoint() != 0;
    id.can_write_point = table_.CanWritePoint() != 0;
    return id;
}

std::optional<MapPosition> MapPlugin::ReadPoint() const {
    const PointInfo* info = table_.ReadPoint();
    // A null answer from the plug-in means no point.
    if (!info) return std::nullopt;
    return MapPosition{info->latitude, info->longitude};
}

BOOL MapPlugin::WritePoint(const MapPosition& position) const {
    // info lives in this stack frame, so the plug-in can use the pointer only during the call.
    PointInfo info = MakeHostPointInfo(position);
    return table_.WritePoint(&info);
}

}  // namespace pinlore::host
