// Dunlin's plug-in object: the map family's CPlugin over the Dunlin map program's automation client.
#pragma once

#include <map_plugin/plugin.h>

#include "dunlin.h"

namespace Dunlin {

// The vendor keys under which the installation keeps the product keys: invented defaults, replaced by the
// environment variables PINLORE_DUNLIN_VENDOR_KEY_A and PINLORE_DUNLIN_VENDOR_KEY_B when set and not empty.
struct VendorKeys {
    const char* pszA;
    const char* pszB;
};
extern const VendorKeys kDefaultVendorKeys;
std::vector<DunlinProduct> ConfiguredProducts();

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

    CDunlin m_dunlin;
    BOOL m_bInstalled = FALSE;
};

}  // namespace Dunlin
