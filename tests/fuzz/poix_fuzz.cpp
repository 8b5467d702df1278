// Fuzz target: Ebony's POIX reader on any bytes, the car-mode question answered anew for every input.
#include <cstddef>
#include <cstdint>

#include "fuzz_import.h"
#include "ui/headless.h"
#include "ui/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DataDllFunction table = [] {
        DataDllFunction t{};
        GetDataDllFunction(&t);
        return t;
    }();
    const int item = size != 0 ? data[0] % 4 : 0;  // 3: an item the list does not have
    ui::SetModalScript(309, [item](HWND dlg) {
        ui::SelectComboItem(GetDlgItem(dlg, 2740), item);
        ui::PressEscape(dlg);
        ui::PressEnter(dlg);
    });
    fuzz::ImportBytes(data, size, ".poix");
    table.ResetSession();
    return 0;
}
