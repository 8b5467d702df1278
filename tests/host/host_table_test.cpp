// The host's table as a plug-in sees it: the protocols of Part-free host entries, driven directly.
#include "host/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

using namespace pinlore::host;

namespace {

// Fixture owning the one Host a test may have; t is a reference to that host's table, so every
// call made through t reaches this host.
struct HostTable : ::testing::Test {
    Host host;
    const DataPlrFunction& t = host.Table();

    // Sets the Id, and sets the Name only when name is non-null, then commits; Commit(13, nullptr)
    // therefore makes a point with no Name field.
    void Commit(int id, const char* name) {
        t.SetPointId(&id);
        if (name) t.SetPointName(name);
        t.CommitPoint();
    }
};

}  // namespace

TEST_F(HostTable, CommitMakesAPointOfTheFieldsSetSinceTheLastCommit) {
    int one = 1, zero = 0;
    t.SetPointId(&one);
    t.SetPointSaveFlag(&zero);
    t.SetPointName("東京");
    int y = 2024, mo = 2, d = 29, h = 23, mi = 59, s = 58;
    t.SetPointDateTime(&y, &mo, &d, &h, &mi, &s);
    t.CommitPoint();
    t.SetPointReading("ヨミ");
    // The second point holds only the reading, because CommitPoint clears every field set before
    // it, so Id and Name do not carry over.
    t.CommitPoint();
    const auto& pts = host.Store().points;
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].Int(Field::SaveFlag), 0);
    EXPECT_EQ(pts[0].Text(Field::Name), "東京");
    EXPECT_EQ(pts[0].GetDateTime(), (DateTime{2024, 2, 29, 23, 59, 58}));
    EXPECT_FALSE(pts[1].Has(Field::Name));
    EXPECT_FALSE(pts[1].Has(Field::Id));
    EXPECT_EQ(pts[1].Text(Field::Reading), "ヨミ");
}

// A text is read in two steps: ask for the length, then pass a buffer. Index 1 has no name, so its
// length is 0 and only a terminator is written.
TEST_F(HostTable, TextGetterAnswersLengthThenCopiesExactlyThatManyBytes) {
    Commit(12, "ソース\\n");
    Commit(13, nullptr);
    for (int index : {0, 1}) {
        int n = t.GetPointNameLength(&index);
        char buf[32];
        std::memset(buf, 0x5A, sizeof buf);
        t.GetPointName(&index, buf);
        EXPECT_EQ(n, index == 0 ? 8 : 0);
        // The getter writes n bytes and a terminator and nothing more, so the next byte keeps the
        // 0x5A fill.
        EXPECT_EQ(buf[n], '\0');
        EXPECT_EQ(buf[n + 1], 0x5A);
    }
    int i = 0;
    char id[8];
    // The integer Id is answered as its decimal text, so Id 12 has length 2 and id needs room for
    // 3 bytes.
    ASSERT_EQ(t.GetPointIdLength(&i), 2);
    t.GetPointId(&i, id);
    EXPECT_STREQ(id, "12");
}

TEST_F(HostTable, GettersLeaveThePresetForUnsetFieldsAndForeignIndexes) {
    Commit(1, "a");
    int zero = 0, minus = -1, past = 1;
    // Index 0 holds a point without SaveFlag, Mark, date or reading; -1 and 1 lie outside the one
    // committed point; nullptr is no index at all.
    const int* indexes[] = {&zero, &minus, &past, nullptr};
    for (const int* index : indexes) {
        // 999 labels the null index in the trace.
        SCOPED_TRACE(index ? *index : 999);
        int flag = 1, mark = 77;
        t.GetPointSaveFlag(index, &flag);
        t.GetPointMark(index, &mark);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(mark, 77);
        int v[6] = {9, 9, 9, 9, 9, 9};
        t.GetPointDateTime(index, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        for (int x : v) EXPECT_EQ(x, 9);
        char buf[4] = {'x', 'x', 'x', 'x'};
        // Text getters answer length 0 and write only a terminator, so buf[1] keeps its fill.
        EXPECT_EQ(t.GetPointReadingLength(index), 0);
        t.GetPointReading(index, buf);
        EXPECT_EQ(buf[0], '\0');
        EXPECT_EQ(buf[1], 'x');
    }
}

TEST_F(HostTable, InPlaceAnswersStayWithinTheInputsRoom) {
    struct Case {
        bool area;
        const char* input;
        const char* answer;
    } cases[] = {
        {false, "東京都港区芝公園", "東京都"},
        {false, "港区", ""},
        {true, "北海道", "北海道"},
        {true, "沖縄県", "九州"},
        {true, "東", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        char buf[64];
        std::memset(buf, 0x5A, sizeof buf);
        // room counts the input, its terminator and one spare byte. The input and its terminator
        // are copied in, and the byte at index room must keep the fill, so no answer may grow past
        // that room.
        size_t room = std::strlen(c.input) + 2;
        std::memcpy(buf, c.input, room - 1);
        // The buffer is passed already holding the input, alongside the input itself; 港区 and 東
        // name no prefecture and answer an empty string.
        if (c.area)
            t.GetAreaFromPrefecture(buf, c.input);
        else
            t.GetPrefectureFromAddress(buf, c.input);
        EXPECT_STREQ(buf, c.answer);
        EXPECT_EQ(buf[room], 0x5A);
    }
}

TEST_F(HostTable, ConvertReadingTwoPasses) {
    // The first call passes no buffer and only stores the needed size in n; the second call reuses
    // that n as the buffer's room.
    int n = -1;
    ASSERT_TRUE(t.ConvertReading(nullptr, "とうきょう", &n));
    EXPECT_EQ(n, 10);
    char buf[16];
    std::memset(buf, 0x5A, sizeof buf);
    ASSERT_TRUE(t.ConvertReading(buf, "とうきょう", &n));
    EXPECT_STREQ(buf, "トウキョウ");
    // A smaller size than asked for cuts at a character boundary and writes nothing past it.
    std::memset(buf, 0x5A, sizeof buf);
    n = 3;
    ASSERT_TRUE(t.ConvertReading(buf, "とうきょう", &n));
    EXPECT_STREQ(buf, "ト");
    EXPECT_EQ(buf[3], 0x5A);
    // An empty input succeeds and reports size 0; a null input or a null size pointer makes the
    // call fail.
    n = 0;
    ASSERT_TRUE(t.ConvertReading(nullptr, "", &n));
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(t.ConvertReading(nullptr, nullptr, &n));
    EXPECT_FALSE(t.ConvertReading(nullptr, "a", nullptr));
}

TEST_F(HostTable, StopIsRequestedAfterTheArmedNumberOfPoints) {
    EXPECT_FALSE(t.IsStopRequested());
    // StopAfter arms a count of points: the request turns on with the second commit after arming,
    // and a negative count disarms it.
    host.StopAfter(2);
    Commit(1, "a");
    EXPECT_FALSE(t.IsStopRequested());
    Commit(2, "b");
    EXPECT_TRUE(t.IsStopRequested());
    host.StopAfter(-1);
    EXPECT_FALSE(t.IsStopRequested());
}

TEST_F(HostTable, SettingsTheHostAnswers) {
    host.SetRegistryRoot("Software\\Test");
    EXPECT_STREQ(t.GetRegistryRoot(), "Software\\Test");
    t.SetHostStateA(5);
    t.SetHostStateB(0);
    EXPECT_EQ(t.GetHostStateA(), 5);
    EXPECT_EQ(t.GetHostStateB(), 0);
    host.Counts().groups = 11;
    host.Counts().mark3d_angles = 0;
    EXPECT_EQ(t.GetHostGroupCount(), 11);
    EXPECT_EQ(t.GetHostMark3DAngleCount(), 0);
    // The guid is read in the same two steps: its length is 2, so a three-byte buffer holds it and
    // its terminator.
    t.SetNaviGuid("S0");
    char guid[3];
    ASSERT_EQ(t.GetNaviGuidLength(), 2);
    t.GetNaviGuid(guid);
    EXPECT_STREQ(guid, "S0");
    // SYSTEMTIME fields are year, month, day of week, day, hour, minute, second and milliseconds,
    // so wDay is 4 here.
    SYSTEMTIME st{2021, 7, 0, 4, 1, 2, 3, 0};
    t.SetSourceFileTime(&st);
    ASSERT_TRUE(host.Store().source_time);
    EXPECT_EQ(host.Store().source_time->wDay, 4);
    int mark = 42, to_host = 1;
    // Mark 42 is left unchanged by the conversion toward the host.
    t.ConvertMarkNumber(&mark, &to_host);
    EXPECT_EQ(mark, 42);
    char text[] = "アイウエ";
    // LimitChars keeps three characters. LimitBytes then keeps three bytes, which leaves only the
    // first character, so the cut falls before a character that would not fit whole. GetTextLength
    // counts characters: three for aアb.
    t.LimitChars(text, 3);
    EXPECT_STREQ(text, "アイウ");
    t.LimitBytes(text, 3);
    EXPECT_STREQ(text, "ア");
    EXPECT_EQ(t.GetTextLength("aアb"), 3);
    EXPECT_TRUE(t.IsValidTelNumber("03-1234-5678"));
    char sound[32];
    int five = 5, size = 30;
    // Sound number 5, encoded into text, decodes back to 5 when 30 bytes of room are given.
    t.EncodeSound(sound, &five);
    EXPECT_EQ(t.DecodeSound(sound, &size), 5);
}

// A new host logs nothing until SetCallLogging(true), so CountCalls reads zero.
TEST_F(HostTable, CallLogIsOffUntilTurnedOn) {
    Commit(1, "off");
    EXPECT_TRUE(host.Calls().empty());
    EXPECT_EQ(host.CountCalls("CommitPoint"), 0);
    EXPECT_EQ(host.Store().points.size(), 1u);  // the calls themselves still work
}

TEST_F(HostTable, CallLogShowsEntriesAndInputs) {
    host.SetCallLogging(true);
    int index = 0, mark = 0;
    Commit(3, "名前");
    t.GetPointMark(&index, &mark);
    t.HostEntry117();
    const auto& calls = host.Calls();
    // There are five entries: the three from Commit, the getter, and the unnamed entry. Each entry
    // logs its name and inputs, with an output pointer shown as &out.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].name, "SetPointId");
    EXPECT_EQ(calls[0].args, "3");
    EXPECT_EQ(calls[1].name, "SetPointName");
    EXPECT_EQ(calls[1].args, "\"名前\"");
    EXPECT_EQ(calls[2].name, "CommitPoint");
    EXPECT_EQ(calls[3].name, "GetPointMark");
    EXPECT_EQ(calls[3].args, "0, &out");
    // An entry without a named protocol is logged by its number.
    EXPECT_EQ(calls[4].entry, 117);
    EXPECT_EQ(host.CountCalls("CommitPoint"), 1);
    // Turning logging off keeps the entries logged so far and adds no more.
    host.SetCallLogging(false);
    t.CommitPoint();
    EXPECT_EQ(host.Calls().size(), 5u);
}

// Only one Host may exist at a time; a second throws. A table copied out of a host outlives it:
// its entries answer null or zero and do nothing while no host is active, and reach a new host
// once one is made.
TEST(HostLifetime, OneHostAtATimeAndNoHostMeansFailureResults) {
    DataPlrFunction copy;
    {
        Host host;
        EXPECT_EQ(Host::Active(), &host);
        EXPECT_THROW(Host second, std::logic_error);
        copy = host.Table();
        EXPECT_EQ(copy.cbSize, sizeof(DataPlrFunction));
    }
    EXPECT_EQ(Host::Active(), nullptr);
    EXPECT_EQ(copy.GetRegistryRoot(), nullptr);
    EXPECT_EQ(copy.GetHostGroupCount(), 0);
    copy.CommitPoint();  // nothing to reach, nothing raised
    Host again;
    EXPECT_EQ(copy.GetHostGroupCount(), again.Counts().groups);
}
