// Probe: a test-only data deliverable through which the framework is tested, whatever the real formats do. It
// has every capability flag a writable device format has, the point-limit option with its choices, a column
// profile, the Save page, and a writer that takes each point's reading through the host's reading conversion.
#include <cstdio>

#include <data_plugin/export_loop.h>
#include <data_plugin/main_app.h>

namespace Probe {

using C = pinlore_abi::GridColumn;
using W = pinlore_abi::WidthColumn;

class CMyPlugin : public data_plugin::CPlugin {
public:
    // One line per point: its converted reading, or "-" where the host refused the conversion.
    BOOL ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount) override {
        FILE* file = std::fopen(pszPath, "wb");
        if (file == nullptr) return FALSE;
        bool ok = true;
        data_plugin::ForEachExportPoint(*this, {nFirst, nEnd, pnIndex, nIndexCount}, data_plugin::SaveFlagRule::Skip,
                                        -1, [&](const int* pnPoint) {
                                            CString strReading;
                                            GetPointReading(pnPoint, strReading);
                                            if (!ConvertReading(strReading)) strReading = "-";
                                            ok = std::fprintf(file, "%s\n", static_cast<LPCSTR>(strReading)) >= 0;
                                            return ok;
                                        });
        return std::fclose(file) == 0 && ok ? TRUE : FALSE;
    }
};

constexpr data_plugin::DeliverableDescription kDeliverable{
    .pszDisplayName = "Probe",
    .pszDescription = "Probe Plugin",
    .pszGuid = "00000000-0000-4000-8000-00000000B0BE",
    .extensions = {".prb"},
    .bExportTarget = TRUE, .bCanImport = TRUE, .bCanExport = TRUE, .bPointLimitOption = TRUE,
    .nDefaultPointLimit = 200,
    .pointLimitChoices = {200, 2000, -1},
    .grid = {.profile = data_plugin::MakeColumnProfile({C::Name, C::Comment}, {W::Prefecture, W::Access})},
    .options = {.bSavePage = true},
};

}  // namespace Probe

PINLORE_DATA_PLUGIN(Probe, kDeliverable);
