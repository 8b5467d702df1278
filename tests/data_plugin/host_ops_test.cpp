// CPlugin's host operations: every forwarder reaches its own entry with the caller's arguments, a missing entry
// answers nothing, and the CString wrappers follow the length-and-copy protocols.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <pinlore_abi/data_plugin.h>
#include <data_plugin/main_app.h>
#include <data_plugin/plugin.h>

namespace {

using data_plugin::CMainApp;
using data_plugin::CPlugin;

struct Call {
    int nSlot;
    std::vector<uintptr_t> args;
};
std::vector<Call> g_calls;

// Widens any argument to one word, pointers by address and integers or enums by value, so
// arguments of mixed types can be compared as a single vector.
template <class T>
uintptr_t Word(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<uintptr_t>(value);
    } else {
        return static_cast<uintptr_t>(value);
    }
}

// Each slot gets its own eight-byte row in static storage, so the rows start zeroed; a string
// result is that row's address, and pointer equality then shows which slot answered.
char g_results[pinlore_abi::plr::kEntryCount][8];

// The answer of slot s, distinct per slot and per type.
template <class R>
R SlotResult(int s) {
    if constexpr (std::is_same_v<R, LPCSTR>) {
        return g_results[s];
    } else {
        // A numeric slot answers 7000 plus its slot number, e.g. slot 3 answers 7003.
        return static_cast<R>(7000 + s);
    }
}

// The primary template is only declared; the specialization below deduces R and A from a host
// table field's pointer type, so each Call has exactly that entry's signature and S fixes its slot
// at compile time.
template <int S, class F>
struct RecordingEntry;
template <int S, class R, class... A>
struct RecordingEntry<S, R(WINAPI*)(A...)> {
    static R WINAPI Call(A... args) {
        // Records the slot and the widened arguments; a void entry then returns nothing.
        g_calls.push_back({S, {Word(args)...}});
        if constexpr (!std::is_void_v<R>) return SlotResult<R>(S);
    }
};

// A host table whose slot s records s and the arguments it was given.
DataPlrFunction RecordingHost() {
    // Value-initialised, so any entry the macro list does not name stays null.
    DataPlrFunction host{};
    host.cbSize = sizeof(host);
// PINLORE_DATA_PLR_ENTRIES expands the given macro once per host entry with its name, return type,
// parameters, arguments and wrap kind; only the name is used here.
#define PINLORE_TEST_FILL_(name, ret, params, args, wrap) \
    host.name = &RecordingEntry<pinlore_abi::plr::k##name, decltype(host.name)>::Call;
    PINLORE_DATA_PLR_ENTRIES(PINLORE_TEST_FILL_)
#undef PINLORE_TEST_FILL_
    return host;
}

// An argument value of type T that differs per position and per slot, never dereferenced by the fake.
template <class T>
T Arg(int s, int i) {
    if constexpr (std::is_pointer_v<T>) {
        // Pointers never point anywhere, since the fake only records them, e.g. slot 2, argument 1
        // gives 0x10208.
        return reinterpret_cast<T>(static_cast<uintptr_t>(0x10000 + 0x100 * s + 8 * i));
    } else {
        // Integers follow the same pattern, e.g. slot 2, argument 1 gives 202.
        return static_cast<T>(100 * s + i + 1);
    }
}

// Maps a host entry's pointer type to the CPlugin member pointer type with the same parameters;
// the static_cast that uses it picks the raw forwarder among CPlugin's overloads of that name.
template <class F>
struct MemberOf;
template <class R, class... A>
struct MemberOf<R(WINAPI*)(A...)> {
    using type = R (CPlugin::*)(A...);
};

template <int S, class R, class... A>
void ExpectForwarded(CPlugin& plugin, R (CPlugin::*op)(A...), const char* name) {
    SCOPED_TRACE(name);
    // Builds one argument per position from the index sequence, so a swapped or dropped argument
    // changes the recorded vector.
    std::tuple<A...> args = [&]<size_t... I>(std::index_sequence<I...>) {
        return std::tuple<A...>{Arg<A>(S, static_cast<int>(I))...};
    }(std::index_sequence_for<A...>{});
    // Cleared just before the call, so afterwards the log holds only what this one forwarder
    // caused.
    g_calls.clear();
    if constexpr (std::is_void_v<R>) {
        std::apply([&](A... a) { (plugin.*op)(a...); }, args);
    } else {
        R result = std::apply([&](A... a) { return (plugin.*op)(a...); }, args);
        // The forwarder must hand back its own slot's answer unchanged.
        EXPECT_EQ(result, SlotResult<R>(S));
    }
    // ASSERT rather than EXPECT, so g_calls[0] is never read from an empty log.
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].nSlot, S);
    // Widened with the same Word as the recorder, so equality means every argument passed through
    // as given.
    std::vector<uintptr_t> expected = std::apply([](A... a) { return std::vector<uintptr_t>{Word(a)...}; }, args);
    EXPECT_EQ(g_calls[0].args, expected);
}

template <class R, class... A>
void ExpectNoHostAnswer(CPlugin& plugin, R (CPlugin::*op)(A...), const char* name) {
    SCOPED_TRACE(name);
    // Every argument is Arg(0, 0), e.g. pointer 0x10000 and integer 1; with a zeroed table no
    // entry can be reached.
    if constexpr (std::is_void_v<R>) {
        (plugin.*op)(Arg<A>(0, 0)...);
    } else if constexpr (std::is_same_v<R, LPCSTR>) {
        // A missing string entry must still yield a non-null empty text.
        LPCSTR result = (plugin.*op)(Arg<A>(0, 0)...);
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result, "");
    } else {
        // Any other result must be its value-initialised form: zero, FALSE or null.
        EXPECT_EQ((plugin.*op)(Arg<A>(0, 0)...), R{});
    }
}

// Token pasting on the wrap kind picks a per-kind macro; every kind but ONLY_IN_PLACE checks the
// raw forwarder, and ONLY_IN_PLACE expands to nothing, so those entries get no forwarder check.
#define PINLORE_TEST_FORWARDER_(check, name, ret, params, args, wrap) PINLORE_TEST_FORWARDER_##wrap(check, name)
#define PINLORE_TEST_FORWARDER_FWD(check, name) \
    check<pinlore_abi::plr::k##name>(plugin, static_cast<MemberOf<decltype(DataPlrFunction::name)>::type>(&CPlugin::name), #name);
#define PINLORE_TEST_FORWARDER_TEXT PINLORE_TEST_FORWARDER_FWD
#define PINLORE_TEST_FORWARDER_TEXT_AT PINLORE_TEST_FORWARDER_FWD
#define PINLORE_TEST_FORWARDER_BEFORE_LIMIT_CHARS PINLORE_TEST_FORWARDER_FWD
#define PINLORE_TEST_FORWARDER_BEFORE_LIMIT_BYTES PINLORE_TEST_FORWARDER_FWD
#define PINLORE_TEST_FORWARDER_BEFORE_CONVERT_READING PINLORE_TEST_FORWARDER_FWD
#define PINLORE_TEST_FORWARDER_ONLY_IN_PLACE(check, name)

// Takes the slot parameter only so that the same macro expansion can call it like ExpectForwarded;
// S itself is unused.
template <int S, class R, class... A>
void ExpectNoHostAnswerAt(CPlugin& plugin, R (CPlugin::*op)(A...), const char* name) {
    ExpectNoHostAnswer(plugin, op, name);
}

class HostOpsTest : public ::testing::Test {
protected:
    // The host table is a static shared by every test, so each test restores whatever it replaced.
    void SetUp() override { m_saved = CMainApp::m_HostFunction; }
    void TearDown() override { CMainApp::m_HostFunction = m_saved; }
    DataPlrFunction m_saved{};
    CPlugin plugin;
};

TEST_F(HostOpsTest, EachForwarderReachesItsOwnEntryWithTheCallersArguments) {
    CMainApp::m_HostFunction = RecordingHost();
#define PINLORE_TEST_ONE_(name, ret, params, args, wrap) \
    PINLORE_TEST_FORWARDER_(ExpectForwarded, name, ret, params, args, wrap)
    PINLORE_DATA_PLR_ENTRIES(PINLORE_TEST_ONE_)
#undef PINLORE_TEST_ONE_
}

TEST_F(HostOpsTest, ForwardersAnswerNothingWhileTheirEntryIsMissing) {
    CMainApp::m_HostFunction = DataPlrFunction{};
#define PINLORE_TEST_ONE_(name, ret, params, args, wrap) \
    PINLORE_TEST_FORWARDER_(ExpectNoHostAnswerAt, name, ret, params, args, wrap)
    PINLORE_DATA_PLR_ENTRIES(PINLORE_TEST_ONE_)
#undef PINLORE_TEST_ONE_
    CString strText = "unchanged";
    // With the entry missing, the CString wrapper empties the text instead of keeping "unchanged".
    plugin.GetPointName(nullptr, strText);
    EXPECT_STREQ(strText, "");
    EXPECT_STREQ(plugin.GetPrefectureFromAddress("東京都港区"), "");
    strText = "ヨミ";
    // A refused conversion answers FALSE and leaves the text as it was.
    EXPECT_FALSE(plugin.ConvertReading(strText));
    EXPECT_STREQ(strText, "ヨミ");
}

// ---- CString wrappers, against a small host with programmable answers ----

struct TextHost {
    // Copied with its NUL regardless of nLength, which lets cases write bytes beyond the length
    // announced.
    std::string text;           // what the copy entry writes
    int nLength = 0;            // what the length entry answers
    bool bCopyWrites = true;
    // Stays -1 until an entry is called, so the later check shows the index reached the host.
    int nLastIndex = -1;
    std::string inPlaceAnswer;  // what entries 13 and 14 write
    // Captured on entry, to show what the wrapper had put into the buffer before the host wrote.
    std::string inPlaceBuffer;  // what the buffer held when they were called
    std::string inPlaceInput;
    int nLastCount = -1;
    BOOL bConvert = TRUE;
    // What the size pass, the call with a null output buffer, stores through pnSize.
    int nConvertSize = 0;
    std::string converted;
    std::vector<std::string> convertInputs;
    // One flag per call, true when the output buffer was non-null.
    std::vector<bool> convertHadBuffer;
};
TextHost g_host;

void WINAPI CopyName(const int* pnIndex, char* pszBuffer) {
    g_host.nLastIndex = *pnIndex;
    if (g_host.bCopyWrites) memcpy(pszBuffer, g_host.text.c_str(), g_host.text.size() + 1);
}
int WINAPI NameLength(const int* pnIndex) {
    g_host.nLastIndex = *pnIndex;
    return g_host.nLength;
}
void WINAPI CopyGuid(char* pszBuffer) { memcpy(pszBuffer, g_host.text.c_str(), g_host.text.size() + 1); }
int WINAPI GuidLength() { return g_host.nLength; }
void WINAPI InPlace(char* pszBuffer, LPCSTR pszIn) {
    g_host.inPlaceBuffer = pszBuffer;
    g_host.inPlaceInput = pszIn;
    memcpy(pszBuffer, g_host.inPlaceAnswer.c_str(), g_host.inPlaceAnswer.size() + 1);
}
void WINAPI Limit(char* pszText, int nCount) {
    g_host.nLastCount = nCount;
    // Cuts only when the text is longer than nCount bytes, e.g. "ABCDEFGHIJ" with 4 becomes
    // "ABCD".
    if (static_cast<int>(strlen(pszText)) > nCount) pszText[nCount] = '\0';
}
BOOL WINAPI Convert(char* pszOut, LPCSTR pszIn, int* pnSize) {
    g_host.convertInputs.push_back(pszIn);
    g_host.convertHadBuffer.push_back(pszOut != nullptr);
    // A null output marks the size pass: only the size is answered and nothing is written.
    if (pszOut == nullptr) {
        *pnSize = g_host.nConvertSize;
    } else {
        memcpy(pszOut, g_host.converted.c_str(), g_host.converted.size() + 1);
    }
    return g_host.bConvert;
}

class WrapperTest : public HostOpsTest {
protected:
    void SetUp() override {
        HostOpsTest::SetUp();
        // Fresh answers before each test, so no case inherits recorded state.
        g_host = TextHost{};
        // Only the entries the wrappers use are set; all others stay null.
        DataPlrFunction host{};
        host.GetPointName = &CopyName;
        host.GetPointNameLength = &NameLength;
        host.GetNaviGuid = &CopyGuid;
        host.GetNaviGuidLength = &GuidLength;
        host.GetAreaFromPrefecture = &InPlace;
        host.GetPrefectureFromAddress = &InPlace;
        host.LimitChars = &Limit;
        host.LimitBytes = &Limit;
        host.ConvertReading = &Convert;
        CMainApp::m_HostFunction = host;
    }
};

TEST_F(WrapperTest, TextGettersTakeTheLengthThenTheCopy) {
    struct Case {
        std::string text;
        int nLength;
        bool bCopyWrites;
        std::string expected;
    };
    const std::string strLong(300, 'L');  // longer than the texts read on the stack
    // The expectations show the announced length is not a hard cut: the text is whatever the host
    // wrote up to its first NUL, and a negative length means none.
    const Case cases[] = {
        {"地点ソ", 6, true, "地点ソ"},
        {"", 0, true, ""},
        {"ignored", 0, false, ""},   // the host writes nothing: still a valid, empty text
        {"ignored", 4, false, ""},   // nor with a length announced
        {"abc", -5, false, ""},      // a negative length is taken as none
        {"x", 0, true, "x"},         // a byte written beyond the length announced is kept, as far as the room goes
        {"abcd", 3, true, "abcd"},   // so is the one over the room's NUL
        {"ab", 5, true, "ab"},       // fewer bytes than announced
        {std::string("ab\0cd", 5), 5, true, "ab"},  // the text ends at its first NUL
        {strLong, 300, true, strLong},
        {strLong.substr(0, 100), 300, true, strLong.substr(0, 100)},
        {strLong.substr(0, 100) + '\0' + strLong.substr(0, 199), 300, true, strLong.substr(0, 100)},
        {strLong + 'M', 300, true, strLong + 'M'},
    };
    for (const Case& c : cases) {
        // The label is trimmed to 16 bytes because some texts are 300 long.
        SCOPED_TRACE(c.text.substr(0, 16) + " " + std::to_string(c.nLength));
        g_host.text = c.text;
        g_host.nLength = c.nLength;
        g_host.bCopyWrites = c.bCopyWrites;
        const int nIndex = 41;
        CString strText = "old";
        plugin.GetPointName(&nIndex, strText);
        // Both the contents and GetLength are checked, so an embedded NUL cannot leave a length
        // past the first NUL.
        EXPECT_EQ(strText.str(), c.expected);
        EXPECT_EQ(strText.GetLength(), static_cast<int>(c.expected.size()));
        EXPECT_EQ(g_host.nLastIndex, 41);
    }
    // The GUID getter follows the same length-then-copy protocol, without an index.
    g_host.text = "S0";
    g_host.nLength = 2;
    CString strGuid;
    plugin.GetNaviGuid(strGuid);
    EXPECT_STREQ(strGuid, "S0");
}

TEST_F(WrapperTest, InPlaceEntriesWorkOnACopyOfTheInput) {
    g_host.inPlaceAnswer = "東京都";
    EXPECT_STREQ(plugin.GetPrefectureFromAddress("東京都港区芝公園"), "東京都");
    // The buffer held the input before the host wrote, so the host works on a copy and the answer
    // replaces it.
    EXPECT_EQ(g_host.inPlaceBuffer, "東京都港区芝公園");
    EXPECT_EQ(g_host.inPlaceInput, "東京都港区芝公園");
    g_host.inPlaceAnswer = "";
    EXPECT_STREQ(plugin.GetAreaFromPrefecture("どこか"), "");
}

TEST_F(WrapperTest, LimitOverloadsShortenInPlace) {
    CString strText = "ABCDEFGHIJ";
    // The overloads shorten the CString itself and pass the count through unchanged.
    plugin.LimitChars(strText, 4);
    EXPECT_STREQ(strText, "ABCD");
    EXPECT_EQ(g_host.nLastCount, 4);
    plugin.LimitBytes(strText, 2);
    EXPECT_STREQ(strText, "AB");
    EXPECT_EQ(g_host.nLastCount, 2);
}

TEST_F(WrapperTest, ConvertReadingAsksTheSizeThenConverts) {
    struct Case {
        BOOL bConvert;
        int nSize;
        const char* converted;
        BOOL expectedResult;
        const char* expectedText;
        size_t expectedCalls;
    };
    // A refusal costs one call and keeps the text; size 0 costs one call and empties it; a
    // positive size costs a second call that writes the converted text.
    const Case cases[] = {
        {FALSE, 5, "xx", FALSE, "ｶﾀｶﾅ", 1},
        {TRUE, 0, "xx", TRUE, "", 1},
        {TRUE, 8, "かたかな", TRUE, "かたかな", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedText);
        g_host.bConvert = c.bConvert;
        g_host.nConvertSize = c.nSize;
        g_host.converted = c.converted;
        g_host.convertInputs.clear();
        g_host.convertHadBuffer.clear();
        CString strText = "ｶﾀｶﾅ";
        EXPECT_EQ(plugin.ConvertReading(strText), c.expectedResult);
        EXPECT_STREQ(strText, c.expectedText);
        ASSERT_EQ(g_host.convertInputs.size(), c.expectedCalls);
        // The first call is always the size pass, with a null buffer.
        EXPECT_FALSE(g_host.convertHadBuffer[0]);
        // Every pass is given the original text, not a partial result.
        for (const std::string& input : g_host.convertInputs) EXPECT_EQ(input, "ｶﾀｶﾅ");
        if (c.expectedCalls == 2) {
            EXPECT_TRUE(g_host.convertHadBuffer[1]);
        }
    }
}

}  // namespace
