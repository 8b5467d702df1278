// Ebony: POIX files, import only.
#include <data_plugin/fillers.h>
#include <data_plugin/main_app.h>

#include "MyPlugin.h"
#include "grid_lists.h"
#include "poix_dialogs.h"

namespace Ebony {

using C = pinlore_abi::GridColumn;

// The module's single description: an import-only POIX plug-in with a point limit of one, the
// three car modes, the grid's lists, titles, strips and fillers, and its own option page. The
// module macro at the end receives it.
constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "Ebony",
    .pszDescription = "Ebony Plugin",
    .pszGuid = "9269FA43-2962-4BB7-8C7C-35FC2BB0268C",
    .extensions = {".poi", ".poix"},
    .bCanImport = TRUE,
    .nDefaultPointLimit = 1,
    .nMaxPointLimit = 1,
    .modes = {kModeOdyssey, kModeStep, kModeAccord},
    .grid = {
        .lists = data_plugin::kGroupList | data_plugin::kMarkList | data_plugin::kSoundList |
                 data_plugin::kDecorationList | data_plugin::kMark3DList | data_plugin::kMark3DSizeList |
                 data_plugin::kMark3DAngleList,
        .bHostGroupsEditable = true,
        .titles = {{C::Group, "グループ"}, {C::Mark, "2Dマーク"}, {C::Name, "地点名称"}, {C::Reading, "フリガナ"},
                   {C::Zip, "郵便番号"}, {C::Address, "住所"}, {C::Tel, "TEL"}, {C::Sound, "サウンド"},
                   {C::Distance, "再生開始距離"}, {C::Direction, "方向指定"}, {C::DirectionAngle, "方向角度"},
                   {C::TollRoad, "有料道路"}, {C::Latitude, "北緯"}, {C::Longitude, "東経"}, {C::Date, "登録日付"},
                   {C::Time, "登録時間"}, {C::NameDecoration, "地点名称飾り"}, {C::Mark3D, "3Dマーク番号"},
                   {C::Mark3DSize, "3Dマーク サイズ"}, {C::Mark3DAngle, "3Dマーク方向"}, {C::ImageFile, "画像ファイル"},
                   {C::RouteName, "路線名"}, {C::SpeedCamera, "オービス"}, {C::Comment, "コメント"},
                   {C::HomePage, "ホーム ページ"}, {C::BusinessHours, "営業時間"}, {C::Access, "アクセス"}},
        .markStrips = {{1000, 16, 16}},
        .distances = data_plugin::kSixRadii,
        .fillMarks = data_plugin::MarksOnImage0,
        .fillDecorations = data_plugin::FourDecorations,
        .fillMark3DSize = FillMark3DSizes,
        .fillMark3DAngle = FillMark3DAngles,
    },
    // No Save or Group page: its own page on dialog 384.
    .options = {.pPluginTemplate = &kOptionPage},
    .version = data_plugin::Version("Ebony.dll", "Ebony Plugin"),
};

// The grid takes its whole configuration from kDeliverable.grid, so changing its lists or titles
// means editing the description above.
class CMyGrid : public data_plugin::CGrid {
public:
    CMyGrid() : CGrid(kDeliverable.grid) {}
};

}  // namespace Ebony

// Passes the namespace and kDeliverable to the module's class macro.
PINLORE_DATA_PLUGIN_CLASSES(Ebony, kDeliverable);
