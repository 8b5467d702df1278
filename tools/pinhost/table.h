// Aligned text tables for the terminal; cells are CP932, widths count CP932 bytes (one column a byte).
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "host/points.h"

namespace pinhost {

void PrintTable(std::ostream& out, const std::vector<std::string>& header,
                const std::vector<std::vector<std::string>>& rows, size_t max_width = 32);
void PrintPoints(std::ostream& out, const pinlore::host::PointStore& store);

}  // namespace pinhost
