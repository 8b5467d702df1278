/*
 * Plugin without a map: Init loads its icon and then runs the base Init, which loads settings,
 * while every map and point operation answers FALSE or null.
 */
#include "map_plugin/placeholder_plugin.h"

#include "map_plugin/main_app.h"

namespace map_plugin {

void CPlaceholderPlugin::Init() {
    LoadIconBitmap(kIconBitmapId);
    CPlugin::Init();
}

HWND CPlaceholderPlugin::GetMapWnd() { return nullptr; }

BOOL CPlaceholderPlugin::IsMapOpen() { return FALSE; }

BOOL CPlaceholderPlugin::OpenMap(BOOL) { return FALSE; }

BOOL CPlaceholderPlugin::ShowMap() { return FALSE; }

BOOL CPlaceholderPlugin::FillPoint() { return FALSE; }

BOOL CPlaceholderPlugin::GotoPoint() { return FALSE; }

}  // namespace map_plugin
