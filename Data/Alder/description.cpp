// Alder: Sony XYZ GLORIE XML files.
#include <data_plugin/fillers.h>
#include <data_plugin/main_app.h>
#include <glorie/sony_marks.h>

#include "MyPlugin.h"

namespace Alder {

using C = pinlore_abi::GridColumn;
using W = pinlore_abi::WidthColumn;

namespace {

// The files carry sounds 1 to 6 only; higher numbers are marked as not played.
void FillSounds(data_plugin::CGrid&, CStringArray& list, const UINT* pnCount) {
    // Unlike CMyGrid::FillSoundList, this filler does not pass the list on to CGrid once it is
    // built.
    list.RemoveAll();
    list.Add("00:サウンドなし");
    // Numbers 1 to 6 are plain and 7 upward carry the × prefix. With *pnCount 10 the list runs 00
    // to ×09, and a count of 0 or 1 leaves only 00.
    for (UINT i = 1; i < *pnCount; ++i) {
        CString s;
        s.Format(i <= 6 ? "%02d:サウンド %d" : "×%02d:サウンド %d", static_cast<int>(i), static_cast<int>(i));
        list.Add(s);
    }
}

}  // namespace

// Declarative form of the module, with a limit of 600 points. It matches CMyGrid in its lists, its
// group range of 2 to 11 out of 12, the Reading title, the twelve group names, mark strip 1000 and
// the mark filler. It lists fourteen grid columns and fifteen width columns, takes its distances
// from kSixRadii and sounds from FillSounds, and turns on the save and group option pages.
constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "SONY XYZ",
    .pszDescription = "SONY XYZ Plugin",
    .pszGuid = "BEA22920-DAFF-4836-8C34-10BE26655897",
    .extensions = {".xml"},
    .bExportTarget = TRUE, .bCanImport = TRUE, .bCanExport = TRUE,
    .nDefaultPointLimit = 600,
    .nMaxPointLimit = 600,
    .grid = {
        .lists = data_plugin::kGroupList | data_plugin::kMarkList | data_plugin::kSoundList,
        .nFirstEditableGroup = 2,
        .nLastEditableGroup = 11,
        .nGroupCount = 12,
        .profile = data_plugin::MakeColumnProfile(
            {C::Group, C::Mark, C::Name, C::Reading, C::Zip, C::Address, C::Tel, C::Sound, C::Distance, C::Latitude,
             C::Longitude, C::Date, C::Time, C::Comment},
            {W::Area, W::Prefecture, W::Direction, W::DirectionAngle, W::TollRoad, W::NameDecoration, W::Mark3D,
             W::Mark3DSize, W::Mark3DAngle, W::ImageFile, W::RouteName, W::SpeedCamera, W::HomePage,
             W::BusinessHours, W::Access}),
        .titles = {{C::Reading, "ふりがな"}},
        .groupNames = {"未設定", "自宅", "よく行く", "友達", "家族・親戚", "食事", "遊び", "買い物", "仕事", "秘密",
                       "注意", "その他"},
        .markStrips = {{1000, 17600, 16}},
        .distances = data_plugin::kSixRadii,
        .fillMarks = glorie::AppendSonyMarks,
        .fillSounds = FillSounds,
    },
    .options = {.bSavePage = true, .bGroupPage = true},
    .version = data_plugin::Version("Alder.dll", "SONY XYZ Plugin"),
};

}  // namespace Alder

// Registers kDeliverable as the Alder module's description.
PINLORE_DATA_PLUGIN(Alder, kDeliverable);
