// The stand-in host's side of the map plug-ins: loads them, serves them the host table and exchanges points.
//
//   pinlore::host::MapHost host;                                     // one per process while it lives
//   std::string error;
//   auto osprey = pinlore::host::MapPlugin::Load(path, &error);      // sizes checked, entry table read
//   osprey->Initialize(host.Table());                                // before the map entries
//   osprey->WritePoint({35.0, 135.0});                               // the host's record, built for the call
//   osprey->ReadPoint();                                             // the plug-in's record, read in place
//
// Destroy plug-ins before the host. What the host answers: GetRegistryRoot: RegistryRoot(), a key path under
// HKEY_CURRENT_USER ("Software\Pinlore\PinloreMapmaker"); HostEntry1 to 6: nothing (no map plug-in calls
// them; they show in Calls()). Every entry is a thunk that catches everything and answers NULL or nothing.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pinlore_abi/map_plugin.h>

namespace pinlore::host {

// What the identity and capability entries answer; valid before Initialize.
struct MapIdentity {
    std::string display_name, description, guid;
    bool can_show_map = false, can_read_point = false, can_write_point = false;
};

// A position in decimal degrees, Tokyo datum.
struct MapPosition {
    double latitude = 0;
    double longitude = 0;
};

class MapPlugin {
public:
    struct Exports {
        MapDllFunction*(WINAPI* get_map_dll_function)(MapDllFunction*);
        int(WINAPI* get_map_plr_function_size)();
        int(WINAPI* get_map_dll_function_size)();
        int(WINAPI* get_point_info_size)();
    };

    // dlopen(RTLD_NOW | RTLD_LOCAL), the four exports, sizes equal to this build's structs, entry table.
    static std::unique_ptr<MapPlugin> Load(const std::string& path, std::string* error);
    ~MapPlugin();  // dlclose: the plug-in's exit runs here
    MapPlugin(const MapPlugin&) = delete;
    MapPlugin& operator=(const MapPlugin&) = delete;

    const MapDllFunction& Entries() const { return table_; }
    const Exports& Exported() const { return exports_; }
    const std::string& Path() const { return path_; }
    std::string FileStem() const;

    BOOL Initialize(const MapPlrFunction& host_table) { return table_.Initialize(&host_table); }
    MapIdentity ReadIdentity() const;
    // The map's position, read from the plug-in's record in place (the plug-in keeps and frees it);
    // nullopt when the plug-in answers NULL.
    std::optional<MapPosition> ReadPoint() const;
    // Moves the map to position with a record the host owns, built for this call and dropped after it.
    BOOL WritePoint(const MapPosition& position) const;

private:
    MapPlugin() = default;
    void* handle_ = nullptr;
    std::string path_;
    Exports exports_{};
    MapDllFunction table_{};
};

// A record as the host builds it: sizes set, items empty, position given.
PointInfo MakeHostPointInfo(const MapPosition& position);

class MapHost {
public:
    MapHost();  // becomes the process's active map host; a second one while this lives throws std::logic_error
    ~MapHost();
    MapHost(const MapHost&) = delete;
    MapHost& operator=(const MapHost&) = delete;
    static MapHost* Active();

    const MapPlrFunction& Table() const { return table_; }
    const std::string& RegistryRoot() const { return registry_root_; }
    void SetRegistryRoot(std::string root) { registry_root_ = std::move(root); }

    // Names of the host entries the plug-ins called, in order.
    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    void Record(const char* name) { calls_.emplace_back(name); }

private:
    MapPlrFunction table_{};
    std::string registry_root_ = "Software\\Pinlore\\PinloreMapmaker";
    std::vector<std::string> calls_;
};

}  // namespace pinlore::host
