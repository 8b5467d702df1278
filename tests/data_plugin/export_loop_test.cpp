// The shared export loop: which points a writer visits, in which order, and which it skips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <data_plugin/export_loop.h>
#include <data_plugin/main_app.h>
#include <data_plugin/plugin.h>

namespace {

using data_plugin::CMainApp;
using data_plugin::ExportSelection;
using data_plugin::SaveFlagRule;

std::vector<int> g_saveFlags;  // per point index; missing indexes leave the pre-set flag alone
// Records every index the loop asked the host about, so the Include cases can check that no
// question was asked.
std::vector<int> g_flagAsked;

// The host callback logs the index and writes a flag only for indexes inside g_saveFlags;
// otherwise *pnValue keeps the value the loop set before calling.
void WINAPI GetSaveFlag(const int* pnIndex, int* pnValue) {
    g_flagAsked.push_back(*pnIndex);
    if (*pnIndex >= 0 && *pnIndex < static_cast<int>(g_saveFlags.size())) *pnValue = g_saveFlags[*pnIndex];
}

class ExportLoopTest : public ::testing::Test {
protected:
    // The installed host table fills only GetPointSaveFlag, so any other host call the loop made
    // would go through a null entry.
    void SetUp() override {
        m_saved = CMainApp::m_HostFunction;
        DataPlrFunction host{};
        host.GetPointSaveFlag = &GetSaveFlag;
        CMainApp::m_HostFunction = host;
        g_saveFlags.clear();
        g_flagAsked.clear();
    }
    // Restores the host table, which is static module state shared with other tests.
    void TearDown() override { CMainApp::m_HostFunction = m_saved; }
    DataPlrFunction m_saved{};
    data_plugin::CPlugin m_plugin;
};

TEST_F(ExportLoopTest, VisitsTheChosenPointsInOrder) {
    struct Case {
        const char* name;
        int nFirst;
        int nEnd;
        std::vector<int> list;
        bool bList;
        int nCount;
        std::vector<int> saveFlags;
        SaveFlagRule rule;
        int nCapacity;
        std::vector<int> expected;
    };
    // A capacity of -1 means no limit. Skipped points do not count toward the capacity. For
    // example, flags {0, 1, 0, 1, 1} with capacity 2 skip 0 and 2, write 1 and 3, and then stop.
    // With no list, the loop visits nFirst up to nEnd - 1. A list is visited in its own order,
    // limited to nCount entries, and a count of 0 or less visits nothing.
    const Case cases[] = {
        {"range", 0, 5, {}, false, 0, {}, SaveFlagRule::Skip, -1, {0, 1, 2, 3, 4}},
        {"range from 2", 2, 5, {}, false, 0, {}, SaveFlagRule::Skip, -1, {2, 3, 4}},
        {"empty range", 3, 3, {}, false, 0, {}, SaveFlagRule::Skip, -1, {}},
        {"ascending list", 0, 5, {1, 3}, true, 2, {}, SaveFlagRule::Skip, -1, {1, 3}},
        {"list order kept", 0, 5, {3, 1}, true, 2, {}, SaveFlagRule::Skip, -1, {3, 1}},
        {"list ends at nEnd", 0, 5, {4, 1}, true, 2, {}, SaveFlagRule::Skip, -1, {4}},
        {"list count bounds", 0, 9, {1, 2, 3}, true, 2, {}, SaveFlagRule::Skip, -1, {1, 2}},
        {"list count 0", 0, 5, {1, 3}, true, 0, {}, SaveFlagRule::Skip, -1, {}},
        {"negative count", 0, 5, {1, 3}, true, -1, {}, SaveFlagRule::Skip, -1, {}},
        {"list, nFirst at nEnd", 5, 5, {1, 3}, true, 2, {}, SaveFlagRule::Skip, -1, {}},
        {"unsaved skipped", 0, 4, {}, false, 0, {1, 0, 1, 0}, SaveFlagRule::Skip, -1, {0, 2}},
        {"all unsaved", 0, 3, {}, false, 0, {0, 0, 0}, SaveFlagRule::Skip, -1, {}},
        {"unsaved kept", 0, 4, {}, false, 0, {1, 0, 1, 0}, SaveFlagRule::Include, -1, {0, 1, 2, 3}},
        {"capacity", 0, 5, {}, false, 0, {}, SaveFlagRule::Skip, 2, {0, 1}},
        {"capacity counts written points", 0, 6, {}, false, 0, {0, 1, 0, 1, 1}, SaveFlagRule::Skip, 2, {1, 3}},
        {"capacity 0", 0, 5, {}, false, 0, {}, SaveFlagRule::Skip, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_saveFlags = c.saveFlags;
        g_flagAsked.clear();
        std::vector<int> visited;
        // The list pointer is null unless bList is set, so the count-0 and negative-count cases
        // still pass a real list.
        const ExportSelection selection{c.nFirst, c.nEnd, c.bList ? c.list.data() : nullptr, c.nCount};
        // The return value is the number of points the callback reported as written, which the
        // test compares with the length of the visited list.
        const int nWritten =
            data_plugin::ForEachExportPoint(m_plugin, selection, c.rule, c.nCapacity, [&](const int* pnIndex) {
                visited.push_back(*pnIndex);
                return true;
            });
        EXPECT_EQ(visited, c.expected);
        EXPECT_EQ(nWritten, static_cast<int>(c.expected.size()));
        // Under the Include rule, the host's save flag is never asked for.
        if (c.rule == SaveFlagRule::Include) {
            EXPECT_TRUE(g_flagAsked.empty());
        }
    }
}

// The callback fails at index 1. The loop stops there without visiting 2, and the failed point is
// not counted, so nWritten is 1.
TEST_F(ExportLoopTest, AWriteFailureEndsTheLoop) {
    std::vector<int> visited;
    const ExportSelection selection{0, 5, nullptr, 0};
    const int nWritten = data_plugin::ForEachExportPoint(m_plugin, selection, SaveFlagRule::Skip, -1,
                                                         [&](const int* pnIndex) {
                                                             visited.push_back(*pnIndex);
                                                             return *pnIndex < 1;
                                                         });
    EXPECT_EQ(visited, (std::vector<int>{0, 1}));
    EXPECT_EQ(nWritten, 1);
}

}  // namespace
