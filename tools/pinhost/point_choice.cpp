/*
 * Parses the text of --points into 0-based half-open ranges and turns them into the selection an
 * export hands its writer. It also builds the count phrases that report what was written.
 * ParsePointChoice checks only the form of the text. SelectPoints then checks the ranges against
 * the real point count, sorts and merges them so that each point appears once, and chooses between
 * a single range and an index list.
 */
#include <algorithm>
#include <charconv>
#include <ostream>

#include "pinhost.h"

namespace pinhost {

namespace {

// A point number as typed: decimal digits only, from 1; no sign, no blank.
std::optional<size_t> PointNumber(std::string_view text) {
    size_t n = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    // A number too large for size_t fails from_chars and is refused like any other bad text, as is
    // 0.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || n == 0) return std::nullopt;
    if (text[0] < '0' || text[0] > '9') return std::nullopt;
    return n;
}

}  // namespace

std::string CountOf(size_t n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string PointsWritten(const HandedOver& handed) {
    if (handed.unsaved_left_out == 0) return CountOf(handed.points, "point");
    // With 3 points handed over and 1 left out, this gives "2 of 3 points".
    return std::to_string(handed.points - handed.unsaved_left_out) + " of " + CountOf(handed.points, "point");
}

std::string LeftOut(const HandedOver& handed) {
    if (handed.unsaved_left_out == 0) return "";
    return " (" + std::to_string(handed.unsaved_left_out) + " not marked for saving)";
}

std::optional<PointChoice> ParsePointChoice(const std::string& text, std::string* error) {
    PointChoice choice;
    std::string_view rest = text;
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const size_t dash = item.find('-');
        auto from = PointNumber(item.substr(0, dash));
        // A lone number is a range of one, and "1-2-3" fails because "2-3" is not a number.
        auto to = dash == std::string_view::npos ? from : PointNumber(item.substr(dash + 1));
        // A reversed range like "5-3" is refused, as are empty items from "1,,2", a trailing
        // comma, or an empty text.
        if (!from || !to || *to < *from) {
            *error = "--points takes point numbers from 1 and ranges of them, like 1-100 or 5,9,20-40; \"" +
                     std::string(item) + "\" is neither";
            return std::nullopt;
        }
        // Ranges are kept as [from-1, to): "20-40" becomes [19, 40) and "9" becomes [8, 9).
        choice.ranges.push_back({*from - 1, *to});
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return choice;
}

std::optional<PointSelection> SelectPoints(const PointChoice* choice, size_t count, const std::string& source,
                                           std::string* error) {
    PointSelection s;
    // Without a choice, the whole input is the one range [0, count).
    if (!choice) {
        s.end = static_cast<int>(count);
        return s;
    }
    std::vector<std::pair<size_t, size_t>> ranges = choice->ranges;
    for (const auto& [first, end] : ranges) {
        // The error names the first point past count: with count 10, "12-15" reports point 12 and
        // "5-15" reports point 11.
        if (end > count) {
            *error = "--points: " + source + " has " + CountOf(count, "point") + "; there is no point " +
                     std::to_string(std::max(first + 1, count + 1));
            return std::nullopt;
        }
    }
    // In the input's order, each once: a writer walks a list upwards and stops at the first index past the end.
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<size_t, size_t>> merged;
    for (const auto& r : ranges) {
        // Because ends are exclusive, ranges that overlap or touch merge: [0, 5) and [5, 9) become
        // [0, 9).
        if (!merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    // A single merged range goes out as first and end with no index list; "1-5,3-8" becomes [0,
    // 8).
    if (merged.size() == 1) {
        s.first = static_cast<int>(merged[0].first);
        s.end = static_cast<int>(merged[0].second);
        return s;
    }
    // Several ranges are spelt out index by index: "20-40,1-5" gives 0..4 then 19..39, with first
    // set to the lowest index and end set to count.
    s.index_list.emplace();
    for (const auto& [first, end] : merged)
        for (size_t i = first; i < end; ++i) s.index_list->push_back(static_cast<int>(i));
    s.first = s.index_list->front();
    s.end = static_cast<int>(count);
    return s;
}

}  // namespace pinhost
