// Dialog 384, which every map deliverable carries; the web maps but Kestrel show it as their zoom page.
#include "map_plugin/main_app.h"

namespace map_plugin {

namespace {

using ui::ControlKind;

constexpr DWORD kVisibleChild = WS_CHILD | WS_VISIBLE;

const ui::DialogControl kZoomPageControls[] = {
    {ControlKind::GroupBox, IDC_STATIC, "地点の表示設定", 0, 5, 250, 255, kVisibleChild | BS_GROUPBOX, 0},
    {ControlKind::Static, IDC_STATIC, "ズーム :", 5, 22, 30, 10, kVisibleChild | WS_GROUP | SS_LEFT, 0},
    {ControlKind::ComboBox, 1203, "", 35, 20, 50, 60, kVisibleChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN, 0},
};

}  // namespace

const ui::DialogTemplate kZoomPageDialog = {384, LANG_JAPANESE_JAPAN, WS_CHILD | DS_CONTROL | DS_SETFONT,
                                            WS_EX_CONTROLPARENT, 0, 0, 257, 266, nullptr, "MS UI Gothic", 9,
                                            kZoomPageControls, std::size(kZoomPageControls)};

}  // namespace map_plugin
