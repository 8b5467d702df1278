// Sequoia: MioMap CSV files.
#include <data_plugin/main_app.h>

namespace Sequoia {

using CMyPlugin = data_plugin::CPlugin;
using C = pinlore_abi::GridColumn;
using W = pinlore_abi::WidthColumn;

constexpr data_plugin::DeliverableSpec kSpec{
    .pszDisplayName = "MioMap CSV",
    .pszDescription = "MioMap CSV Plugin",
    .pszGuid = "CBA4E957-0277-4E38-8D3C-66BC5A8FC463",
    .extensions = {".csv"},
    .bExportTarget = TRUE, .bCanImport = TRUE, .bCanExport = TRUE,
    .grid = {
        .lists = data_plugin::kMarkList | data_plugin::kSoundList,
        .profile = data_plugin::MakeColumnProfile(
            {C::Name, C::Sound, C::Distance, C::Latitude, C::Longitude, C::Comment},
            {W::Group, W::Mark, W::Reading, W::Area, W::Prefecture, W::Zip, W::Address, W::Tel, W::Direction,
             W::DirectionAngle, W::TollRoad, W::Date, W::Time, W::NameDecoration, W::Mark3D, W::Mark3DSize,
             W::Mark3DAngle, W::ImageFile, W::RouteName, W::SpeedCamera, W::HomePage, W::BusinessHours,
             W::Access}),
        .markStrips = {{1000, 16, 16}},
        .crMarkMask = 0xC0C0C0,
    },
    .options = {.bSavePage = true},
};

}  // namespace Sequoia

PINLORE_DATA_PLUGIN(Sequoia, kSpec);
