// Sequoia: MioMap CSV files.
#include <data_plugin/fillers.h>
#include <data_plugin/main_app.h>

#include "MyPlugin.h"

namespace Sequoia {

using C = pinlore_abi::GridColumn;
using W = pinlore_abi::WidthColumn;

namespace {

// The file knows only whether the approach alarm sounds: every sound but the first switches it on.
void FillAlarms(data_plugin::CGrid&, CStringArray& list, const UINT* pnCount) {
    list.RemoveAll();
    list.Add("00:接近アラームなし");
    for (UINT i = 1; i < *pnCount; ++i) {
        CString s;
        s.Format("%02d:接近アラームあり", static_cast<int>(i));
        list.Add(s);
    }
}

}  // namespace

constexpr data_plugin::DeliverableDescription kDeliverable{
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
        // The alarm radii in metres.
        .distances = {"10", "20", "30", "40", "50", "60", "70", "80", "90", "100", "110", "120", "130", "140",
                      "150", "160", "170", "180", "190", "200"},
        .fillMarks = data_plugin::MarksOnImage0,
        .fillSounds = FillAlarms,
    },
    .options = {.bSavePage = true},
    .version = data_plugin::Version("Sequoia.dll", "MioMap CSV Plugin"),
};

}  // namespace Sequoia

PINLORE_DATA_PLUGIN(Sequoia, kDeliverable);
