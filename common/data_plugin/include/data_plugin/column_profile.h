// Column profiles of the host's point grid as data: which columns a deliverable flags and which widths it hides.
// The grid answers them from its description.
#pragma once

#include <cstdint>
#include <initializer_list>

#include <pinlore_abi/data_plugin.h>

namespace data_plugin {

struct ColumnProfile {
    uint32_t flags = 0;   // bit c: GridColumn c answers flag 1
    uint64_t hidden = 0;  // bit w: WidthColumn w answers width 0

    constexpr bool Flag(pinlore_abi::GridColumn c) const { return (flags >> static_cast<int>(c)) & 1u; }
    constexpr bool Hidden(pinlore_abi::WidthColumn w) const { return (hidden >> static_cast<int>(w)) & 1u; }
};

// The width column that shows point column c.
constexpr pinlore_abi::WidthColumn WidthOf(pinlore_abi::GridColumn c) {
    int i = static_cast<int>(c);
    return static_cast<pinlore_abi::WidthColumn>(i < 4 ? i + 6 : i + 8);
}

constexpr ColumnProfile MakeColumnProfile(std::initializer_list<pinlore_abi::GridColumn> flagged,
                                          std::initializer_list<pinlore_abi::WidthColumn> hidden) {
    ColumnProfile p;
    for (auto c : flagged) p.flags |= 1u << static_cast<int>(c);
    for (auto w : hidden) p.hidden |= uint64_t{1} << static_cast<int>(w);
    return p;
}

}  // namespace data_plugin
