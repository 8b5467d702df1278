// The order in which the V04 and DAT readers and writers ask the host, for one point carrying every field.
#include <string>
#include <vector>

#include "navi_fixture.h"

namespace navi_test {
namespace {

using NaviCallOrder = NaviHost;

// The entries called, without the length halves of the text getters and with the host's two-pass reading
// conversion counted once.
std::vector<std::string> Names(const pinlore::host::CallLog& log) {
    // Drops entries whose names are longer than six characters and end in Length, and any
    // ConvertReading that comes straight after another. The lists below then hold one entry per
    // host request.
    std::vector<std::string> names;
    for (const auto& call : log) {
        const std::string name(call.name);
        if (name.size() > 6 && name.compare(name.size() - 6, 6, "Length") == 0) continue;
        if (name == "ConvertReading" && !names.empty() && names.back() == name) continue;
        names.push_back(name);
    }
    return names;
}

// Returns the entries from the first `from` up to and including the first `to` after it. An empty
// `to` never matches, so the part runs to the end; a `from` that was never logged gives an empty
// part.
std::vector<std::string> Between(const std::vector<std::string>& all, const std::string& from, const std::string& to) {
    std::vector<std::string> part;
    bool in = false;
    for (const std::string& n : all) {
        if (n == from) in = true;
        if (!in) continue;
        part.push_back(n);
        if (n == to) break;
    }
    return part;
}

// The entries each plugin calls, in order, when it writes one Rich() point and when it reads that
// point back.
struct Case {
    const char* plugin;
    const char* file;
    std::vector<std::string> writer, reader;
};

// The two writers ask for the same fields in different orders. Hazel calls EncodeMark3D and Aspen
// does not, and the readers differ in the same way with DecodeMark3D.
TEST_F(NaviCallOrder, OnePointEveryField) {
    const Case cases[] = {
        {"Aspen",
         "order.v04",
         {"GetPointSaveFlag", "GetPointGroup", "GetPointName", "LimitBytes", "GetPointLongitude", "GetPointLatitude",
          "GetPointMark", "GetPointMark3D", "GetPointMark3DSize", "GetPointMark3DAngle", "EncodeMark3DAngle",
          "GetPointReading", "ConvertReading", "LimitBytes", "GetPointTel", "IsValidTelNumber", "LimitBytes",
          "GetPointSound", "EncodeSound", "GetPointImageFile", "LimitBytes", "GetPointDateTime", "GetPointDirection",
          "GetPointDirectionAngle", "EncodeDirection", "GetPointTollRoad", "GetPointComment", "LimitBytes"},
         {"SetSourceFileTime", "SetPointId", "SetPointSaveFlag", "SetPointGroup", "SetPointName", "SetPointLongitude",
          "SetPointLatitude", "SetPointMark", "SetPointMark3D", "SetPointMark3DSize", "DecodeMark3DAngle",
          "SetPointMark3DAngle", "SetPointTollRoad", "SetPointReading", "SetPointTel", "DecodeSound", "SetPointSound",
          "SetPointImageFile", "SetPointDateTime", "DecodeDirection", "SetPointDirectionAngle", "SetPointDirection",
          "SetPointComment", "CommitPoint", "SetNaviGuid"}},
        {"Hazel",
         "order.dat",
         {"GetPointSaveFlag", "GetPointGroup", "GetPointLongitude", "GetPointLatitude", "GetPointMark",
          "GetPointDateTime", "GetPointName", "LimitBytes", "GetPointReading", "ConvertReading", "LimitBytes",
          "GetPointTel", "IsValidTelNumber", "LimitBytes", "GetPointSound", "EncodeSound", "GetPointDirection",
          "GetPointDirectionAngle", "EncodeDirection", "GetPointTollRoad", "GetPointImageFile", "LimitBytes",
          "GetPointComment", "GetPointMark3D", "EncodeMark3D", "GetPointMark3DSize", "GetPointMark3DAngle",
          "EncodeMark3DAngle"},
         {"SetSourceFileTime", "SetPointId", "SetPointSaveFlag", "SetPointGroup", "SetPointLongitude",
          "SetPointLatitude", "SetPointMark", "SetPointDateTime", "SetPointName", "SetPointReading", "SetPointTel",
          "DecodeSound", "SetPointSound", "DecodeDirection", "SetPointDirectionAngle", "SetPointDirection",
          "SetPointTollRoad", "SetPointImageFile", "SetPointComment", "SetPointMark3DSize", "DecodeMark3D",
          "SetPointMark3D", "DecodeMark3DAngle", "SetPointMark3DAngle", "CommitPoint", "SetNaviGuid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        auto plugin = Load(c.plugin);
        Store().points = {Rich()};
        const std::string path = PathOf(c.file);
        // The log is cleared before each export and each import, so neither list holds the other's
        // calls.
        host_.ClearCalls();
        ASSERT_EQ(host_.ExportFile(*plugin, path), TRUE);
        // Everything logged before the first GetPointSaveFlag is left out; the empty `to` keeps
        // every entry after it.
        std::vector<std::string> written = Between(Names(host_.Calls()), "GetPointSaveFlag", "");
        // The memo's LimitBytes is the last call of the point.
        while (!written.empty() && written.back() != "LimitBytes" && written.back() != "EncodeMark3DAngle")
            written.pop_back();
        EXPECT_EQ(written, c.writer);

        host_.ClearCalls();
        ASSERT_EQ(host_.ImportFile(*plugin, path), TRUE);
        // The reader's list runs from the file-time call to SetNaviGuid, which comes after
        // CommitPoint.
        EXPECT_EQ(Between(Names(host_.Calls()), "SetSourceFileTime", "SetNaviGuid"), c.reader);
    }
}

}  // namespace
}  // namespace navi_test
