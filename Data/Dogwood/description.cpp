// Dogwood: Panasonic PMF files.
#include <data_plugin/fillers.h>
#include <data_plugin/main_app.h>

#include "MyPlugin.h"
#include "grid_lists.h"
#include "option_page.h"

namespace Dogwood {

using C = pinlore_abi::GridColumn;
using W = pinlore_abi::WidthColumn;

// Tells the host what this plug-in offers: its .pmf extension, import and export, and a point
// limit that defaults to 200, with 200, 2000 or no limit (-1) to choose from. It also gives the
// grid's columns, lists and mark strips, and the Save page as the only option page.
constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "Panasonic PMF",
    .pszDescription = "Panasonic PMF Plugin",
    .pszGuid = "6990123D-F0B9-4F01-8908-A3C9FC286CBA",
    .extensions = {".pmf"},
    .bExportTarget = TRUE, .bCanImport = TRUE, .bCanExport = TRUE, .bPointLimitOption = TRUE,
    .nDefaultPointLimit = 200,
    .nMaxPointLimit = -1,
    .pointLimitChoices = {200, 2000, -1},
    .grid = {
        .lists = data_plugin::kMarkList | data_plugin::kSoundList | data_plugin::kDecorationList,
        .profile = data_plugin::MakeColumnProfile(
            {C::Mark, C::Name, C::Reading, C::Address, C::Tel, C::Sound, C::Distance, C::Direction,
             C::DirectionAngle, C::Latitude, C::Longitude, C::Date, C::Time, C::NameDecoration, C::Comment},
            {W::Group, W::Area, W::Prefecture, W::Zip, W::TollRoad, W::Mark3D, W::Mark3DSize, W::Mark3DAngle,
             W::ImageFile, W::RouteName, W::SpeedCamera, W::HomePage, W::BusinessHours, W::Access}),
        .titles = {{C::Reading, "ボイス ワード"}},
        .markStrips = {{1000, 1552, 16}, {1002, 16, 16}},
        .distances = data_plugin::kSixRadii,
        .fillMarks = FillPmfMarks,
        .fillSounds = FillPmfSounds,
        .fillDecorations = data_plugin::FourDecorations,
    },
    // Its own Save page on dialog 365 is the only page.
    .options = {.pSaveTemplate = &kPmfSavePage},
    .version = data_plugin::Version("Dogwood.dll", "Panasonic PMF Plugin"),
};

// The grid takes its whole setup from kDeliverable.grid, including FillPmfMarks and FillPmfSounds
// as the list fillers.
class CMyGrid : public data_plugin::CGrid {
public:
    CMyGrid() : CGrid(kDeliverable.grid) {}
};

// The option pages take kDeliverable.options, whose Save template is kPmfSavePage.
class CMyOption : public Dogwood::CMyOptionPages {
public:
    CMyOption() : CMyOptionPages(kDeliverable.options) {}
};

}  // namespace Dogwood

// Registers the plug-in's classes with the host under the Dogwood name, as described by
// kDeliverable.
PINLORE_DATA_PLUGIN_CLASSES(Dogwood, Dogwood::kDeliverable);
