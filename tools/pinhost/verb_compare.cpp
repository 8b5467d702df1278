/*
 * Implements the compare verb: it loads an original point file and each copy, pairs copy points
 * with original points by position, and grades every field the original uses as kept, changed or
 * lost across the pairs. PairPoints makes the pairs, CompareField grades one field of one pair,
 * Cell folds those grades into one symbol, and Verb_compare prints one table row for each copy.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "host/point_io.h"
#include "pinhost.h"
#include "table.h"

namespace pinhost {

namespace {

using pinlore::host::Field;
using pinlore::host::FieldType;
using pinlore::host::Point;
using pinlore::host::PointStore;

// Rounding a format does to coordinates stays far below this; distinct points of one file rarely come closer.
constexpr double kSamePlaceDegrees = 0.001;
// How far on a copy's point is looked for among the original's, so a copy with no positions stays linear.
constexpr size_t kLookAhead = 256;

std::optional<double> Degrees(const Point& p, Field f) {
    auto text = p.Text(f);
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(text->c_str(), &end);
    // The whole text must be a number: "35.5" reads, while "35.5N" or an empty field gives no
    // degrees.
    if (*end != '\0') return std::nullopt;
    return v;
}

bool SamePlace(const Point& a, const Point& b) {
    auto alat = Degrees(a, Field::Latitude), alon = Degrees(a, Field::Longitude);
    auto blat = Degrees(b, Field::Latitude), blon = Degrees(b, Field::Longitude);
    // A point with any coordinate missing is never at the same place as anything, itself included.
    return alat && alon && blat && blon && std::fabs(*alat - *blat) < kSamePlaceDegrees &&
           std::fabs(*alon - *blon) < kSamePlaceDegrees;
}

// Pairs each copy point with an original one, in order: the next original at the same place, passing over
// originals the copy left out; with none there, the next original.
std::vector<std::pair<size_t, size_t>> PairPoints(const PointStore& original, const PointStore& copy) {
    std::vector<std::pair<size_t, size_t>> pairs;
    size_t next = 0;
    // Stops when the originals run out, so copy points after that are not paired and count
    // nowhere.
    for (size_t c = 0; c < copy.points.size() && next < original.points.size(); ++c) {
        // With no match among the next kLookAhead originals, the copy point pairs with original
        // next. For originals at places P, Q, R and a copy of Q, R: Q finds index 1, so next
        // becomes 2, and R finds index 2; P is passed over.
        size_t o = next;
        for (size_t k = next; k < original.points.size() && k < next + kLookAhead; ++k) {
            if (SamePlace(original.points[k], copy.points[c])) {
                o = k;
                break;
            }
        }
        pairs.emplace_back(o, c);
        // Each original is paired at most once, and both indices rise along the pairs.
        next = o + 1;
    }
    return pairs;
}

enum class Kept { NotSet, Same, Changed, Lost };

Kept CompareField(const Point& a, const Point& b, Field f, const PointStore& copy) {
    switch (pinlore::host::Info(f).type) {
        case FieldType::DateTime: {
            auto x = a.GetDateTime(), y = b.GetDateTime();
            if (!x) return Kept::NotSet;
            if (!y) return Kept::Lost;
            if (*x == *y) return Kept::Same;
            // A format with no date is read back with its file's time: that is not the point's date.
            if (copy.source_time) {
                const SYSTEMTIME& t = *copy.source_time;
                // A copy date equal to the copy file's own time counts as lost, even though it
                // differs from the original's date.
                if (*y == pinlore::host::DateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond})
                    return Kept::Lost;
            }
            return Kept::Changed;
        }
        case FieldType::Int: {
            auto x = a.Int(f), y = b.Int(f);
            if (!x) return Kept::NotSet;
            if (!y) return Kept::Lost;
            return *x == *y ? Kept::Same : Kept::Changed;
        }
        case FieldType::Id:
        case FieldType::Text: {
            auto x = a.Text(f), y = b.Text(f);
            if (!x || x->empty()) return Kept::NotSet;
            if (!y || y->empty()) return Kept::Lost;
            return *x == *y ? Kept::Same : Kept::Changed;
        }
    }
    // Reached only for a type the switch does not name.
    return Kept::NotSet;
}

// "=" when every paired point keeps the field as it was, "-" when every one lost it, "~" otherwise; empty when
// no paired original point has it.
std::string Cell(const PointStore& original, const PointStore& copy,
                 const std::vector<std::pair<size_t, size_t>>& pairs, Field f) {
    // Over four pairs where a field is same, same, lost and not set, counted is 3 with 2 same and
    // 1 lost, giving "~".
    size_t counted = 0, same = 0, lost = 0;
    for (auto [o, c] : pairs) {
        Kept k = CompareField(original.points[o], copy.points[c], f, copy);
        if (k == Kept::NotSet) continue;
        ++counted;
        same += k == Kept::Same;
        lost += k == Kept::Lost;
    }
    if (counted == 0) return "";
    return same == counted ? "=" : lost == counted ? "-" : "~";
}

}  // namespace

int Verb_compare(Context& ctx, const std::vector<std::string>& words) {
    static const char* usage =
        "usage: pinhost compare ORIGINAL COPY...\n"
        "Compares the points of each COPY with those of ORIGINAL (the host's .csv or .json point files), field by\n"
        "field, and prints one row a COPY, named by its file name: how many of ORIGINAL's points it has, and for\n"
        "each field ORIGINAL's points use, = kept, ~ changed (rounded, cut, rewritten), - lost.\n"
        "A copy's points are paired in order with the original's at the same place (latitude and longitude\n"
        "within 0.001 degree), passing over originals it does not have. A date that is the copy's own file time\n"
        "counts as lost. Id and SaveFlag, the host's bookkeeping, are not compared.\n";
    int code = 0;
    // At least two positional words are required, with no upper bound.
    auto args = ParseArgs(ctx, words, usage, {}, {}, 2, SIZE_MAX, &code);
    if (!args) return code;
    if (int refused = RefuseUnusableNames(ctx, args->positional)) return refused;
    for (const std::string& path : args->positional)
        if (int refused = RefuseUnlessPointFile(ctx, path)) return refused;
    std::string error;
    PointStore original;
    if (!pinlore::host::LoadPointsFile(args->positional[0], original, &error)) return Fail(ctx, error);

    std::vector<Field> fields;
    for (int i = 0; i < pinlore::host::kFieldCount; ++i) {
        Field f = static_cast<Field>(i);
        if (f == Field::Id || f == Field::SaveFlag) continue;
        for (const Point& p : original.points)
            if (CompareField(p, p, f, original) != Kept::NotSet) {
                fields.push_back(f);
                break;
            }
    }
    std::vector<std::string> header = {"COPY", "POINTS"};
    for (Field f : fields) header.push_back(pinlore::host::Info(f).name);

    std::vector<std::vector<std::string>> rows;
    for (size_t i = 1; i < args->positional.size(); ++i) {
        const std::string& path = args->positional[i];
        PointStore copy;
        if (!pinlore::host::LoadPointsFile(path, copy, &error)) return Fail(ctx, error);
        auto pairs = PairPoints(original, copy);
        std::string stem = std::filesystem::path(path).stem().string();
        // The file name without its extension names the row, in CP932 like the other cells, or raw
        // when it has no CP932 form.
        std::vector<std::string> row = {pinlore::host::Utf8ToCp932(stem).value_or(stem),
                                        std::to_string(pairs.size()) + "/" + std::to_string(original.points.size())};
        for (Field f : fields) row.push_back(Cell(original, copy, pairs, f));
        rows.push_back(std::move(row));
    }
    // Cells are cut at 40 bytes here rather than the default 32.
    PrintTable(ctx.out, header, rows, 40);
    return 0;
}

}  // namespace pinhost
