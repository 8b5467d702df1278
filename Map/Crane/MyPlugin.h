// Crane's plug-in object: the map family's CPlugin over the Crane map program's automation client.
#pragma once

#include <map_plugin/plugin.h>

#include "mapple.h"

namespace Crane {

class CMyPlugin : public map_plugin::CPlugin {
public:
    CMyPlugin();
    ~CMyPlugin() override;

    void Init() override;
    HWND GetMapWnd() override;
    BOOL IsMapOpen() override;
    BOOL OpenMap(BOOL bOpen) override;
    BOOL ShowMap() override;
    BOOL FillPoint() override;
    BOOL GotoPoint() override;
    virtual BOOL IsInstalled();

    CMapple m_mapple;
    BOOL m_bInstalled = FALSE;

private:
    void ApplySavedView();
};

}  // namespace Crane
