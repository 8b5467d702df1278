/*
 * Configures Ebony's point grid for the host: the drop-down lists it offers, the range of editable
 * host groups, its column titles and its mark strips. Init must hand the configuration to
 * Configure before the base Init runs. Mark images come from bitmap resource 1000 in 16 x 16
 * cells, and the same colour value is given both here and to LoadMarkStrips.
 */
#include "MyGrid.h"

#include <data_plugin/main_app.h>
#include <data_plugin/plugin.h>
#include <ui/resources.h>

namespace Ebony {

namespace {
// Mark strips: 16 x 16 images side by side.
const ui::ModuleResources kMarkBitmaps(ui::ThisModule(), {},
                                        {{1000, 16, 16, 0xFF00FF}});
}  // namespace

CMyGrid::CMyGrid() = default;

CMyGrid::~CMyGrid() = default;

void CMyGrid::Init() {
    // Every group the host has is editable.
    int n = data_plugin::CMainApp::m_pPlugin != nullptr ? data_plugin::CMainApp::m_pPlugin->GetHostGroupCount() : 0;
    // With n host groups the editable range is 0..n-1; without a plug-in n is 0, and the range
    // 0..-1 is empty.
    Configure(kGroupList | kMarkList | kSoundList | kDecorationList | kMark3DList | kMark3DSizeList | kMark3DAngleList,
              0, n - 1, n,
              {{pinlore_abi::GridColumn::Group, "グループ"},
               {pinlore_abi::GridColumn::Mark, "2Dマーク"},
               {pinlore_abi::GridColumn::Name, "地点名称"},
               {pinlore_abi::GridColumn::Reading, "フリガナ"},
               {pinlore_abi::GridColumn::Zip, "郵便番号"},
               {pinlore_abi::GridColumn::Address, "住所"},
               {pinlore_abi::GridColumn::Tel, "TEL"},
               {pinlore_abi::GridColumn::Sound, "サウンド"},
               {pinlore_abi::GridColumn::Distance, "再生開始距離"},
               {pinlore_abi::GridColumn::Direction, "方向指定"},
               {pinlore_abi::GridColumn::DirectionAngle, "方向角度"},
               {pinlore_abi::GridColumn::TollRoad, "有料道路"},
               {pinlore_abi::GridColumn::Latitude, "北緯"},
               {pinlore_abi::GridColumn::Longitude, "東経"},
               {pinlore_abi::GridColumn::Date, "登録日付"},
               {pinlore_abi::GridColumn::Time, "登録時間"},
               {pinlore_abi::GridColumn::NameDecoration, "地点名称飾り"},
               {pinlore_abi::GridColumn::Mark3D, "3Dマーク番号"},
               {pinlore_abi::GridColumn::Mark3DSize, "3Dマーク サイズ"},
               {pinlore_abi::GridColumn::Mark3DAngle, "3Dマーク方向"},
               {pinlore_abi::GridColumn::ImageFile, "画像ファイル"},
               {pinlore_abi::GridColumn::RouteName, "路線名"},
               {pinlore_abi::GridColumn::SpeedCamera, "オービス"},
               {pinlore_abi::GridColumn::Comment, "コメント"},
               {pinlore_abi::GridColumn::HomePage, "ホーム ページ"},
               {pinlore_abi::GridColumn::BusinessHours, "営業時間"},
               {pinlore_abi::GridColumn::Access, "アクセス"}});
    // Runs after Configure, so the base initialisation sees the lists, the group range and the
    // titles.
    CGrid::Init();
}

// Passes the same colour value as kMarkBitmaps above.
void CMyGrid::LoadMarkImages() { LoadMarkStrips(0xFF00FF); }

}  // namespace Ebony
