// The plug-in object of a deliverable whose map driver is not built yet: it has its icon and settings, but no
// map window; showing the map, moving it to a point and reading a point answer failure.
#pragma once

#include "map_plugin/plugin.h"

namespace map_plugin {

class CPlaceholderPlugin : public CPlugin {
public:
    void Init() override;
    HWND GetMapWnd() override;
    BOOL IsMapOpen() override;
    BOOL OpenMap(BOOL bOpen) override;
    BOOL ShowMap() override;
    BOOL FillPoint() override;
    BOOL GotoPoint() override;
};

}  // namespace map_plugin
