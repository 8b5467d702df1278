/*
 * Lays out text tables for the terminal and prints a point store as one. PrintTable measures every
 * header and row cell with the same shown lambda it prints with, so each column is as wide as its
 * widest cell after cutting and escaping. PrintPoints builds the header and rows from the fields
 * the store uses and hands them to PrintTable.
 */
#include "table.h"

#include <algorithm>
#include <ostream>

#include "host/point_io.h"
#include "host/rules.h"
#include "pinhost.h"

namespace pinhost {
namespace {

// Cuts to max bytes without splitting a double-byte character, marking the cut with "~".
std::string Fit(const std::string& cell, size_t max) {
    if (cell.size() <= max) return cell;
    std::string cut = cell;
    // LimitBytes cuts the raw buffer to max - 1 bytes, or fewer when that would split a
    // double-byte character, leaving room for "~"; the string is then shortened to its first NUL
    // byte. With max 32, a 40-byte cell becomes 31 or 30 bytes plus "~".
    pinlore::host::rules::LimitBytes(cut.data(), static_cast<int>(max - 1));
    cut.resize(std::char_traits<char>::length(cut.c_str()));
    return cut + "~";
}

}  // namespace

void PrintTable(std::ostream& out, const std::vector<std::string>& header,
                const std::vector<std::vector<std::string>>& rows, size_t max_width) {
    // A cell as the terminal gets it (UTF-8, control bytes escaped), and its width: its CP932 bytes, a double-byte
    // character being two columns wide, and what the escapes add.
    auto shown = [&](const std::string& cell, size_t* columns) {
        const std::string fit = Fit(cell, max_width), utf8 = Utf8(fit), text = Shown(utf8);
        *columns = fit.size() + (text.size() - utf8.size());
        return text;
    };
    std::vector<size_t> width(header.size());
    auto measure = [&](const std::vector<std::string>& row) {
        size_t columns = 0;
        // Cells past the header's count are neither measured nor printed.
        for (size_t c = 0; c < row.size() && c < width.size(); ++c) {
            shown(row[c], &columns);
            width[c] = std::max(width[c], columns);
        }
    };
    measure(header);
    for (const auto& row : rows) measure(row);
    auto print = [&](const std::vector<std::string>& row) {
        std::string line;
        for (size_t c = 0; c < width.size(); ++c) {
            size_t columns = 0;
            line += c < row.size() ? shown(row[c], &columns) : std::string();
            // Each column but the last is padded to its width plus two spaces; a missing cell
            // counts 0 columns and is padded alone.
            if (c + 1 < width.size()) line += std::string(width[c] - columns + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << "\n";
    };
    print(header);
    for (const auto& row : rows) print(row);
}

void PrintPoints(std::ostream& out, const pinlore::host::PointStore& store) {
    using namespace pinlore::host;
    const uint32_t used = store.points.FieldsUsed();
    std::vector<Field> columns;
    // Column order follows the bits of FieldsUsed from bit 0 up, after the "#" column of point
    // indices counted from 0.
    for (int i = 0; i < kFieldCount; ++i)
        if ((used >> i) & 1u) columns.push_back(static_cast<Field>(i));
    std::vector<std::string> header = {"#"};
    for (Field f : columns) header.push_back(Info(f).name);
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < store.points.size(); ++i) {
        const Point& p = store.points[i];
        std::vector<std::string> row = {std::to_string(i)};
        for (Field f : columns) {
            std::string cell;
            if (Info(f).type == FieldType::DateTime) {
                // Every DateTime column shows the point's single date from GetDateTime, whichever
                // field the column is.
                if (auto dt = p.GetDateTime()) cell = FormatDateTime(*dt);
            } else if (Info(f).type == FieldType::Int) {
                if (auto v = p.Int(f)) cell = std::to_string(*v);
            } else {
                cell = p.Text(f).value_or("");
            }
            row.push_back(cell);
        }
        rows.push_back(std::move(row));
    }
    out << store.points.size() << (store.points.size() == 1 ? " point" : " points");
    if (!store.navi_guid.empty()) out << ", navigation identity " << Utf8(store.navi_guid);
    out << "\n";
    // An empty store prints only its "0 points" line, with no header.
    if (!store.points.empty()) PrintTable(out, header, rows);
}

}  // namespace pinhost
