/*
 * Builds, from a GridDescription, the name lists, the mark table and the mark images that the
 * host's grid reads through CGrid's getters. Init first sets the list switches and titles, then
 * builds each switched-on list sized to the host's count through a filler, loading images before
 * marks. Last, it lays the group names saved in the registry over the defaults. Every list is a
 * calloc'd array of strdup'd strings owned by the grid and released by the Free methods and the
 * destructor. Group names are held twice: the defaults, and the current copy that SaveGroupNames
 * writes to the registry.
 */
#include "data_plugin/grid.h"
#include "data_plugin/fillers.h"

#include <platform/registry_key.h>

#include <platform/registry.h>

#include <cstdlib>
#include <cstring>

#include "data_plugin/main_app.h"
#include "data_plugin/option.h"
#include "data_plugin/plugin.h"

namespace data_plugin {

namespace {

using pinlore_abi::GridColumn;
using pinlore_abi::WidthColumn;

// The host's own column widths, answered unless a deliverable hides a column.
constexpr int kBaseWidth[] = {20,  35, 80, 80, 35,  100, 100, 140, 180, 150, 65,  75,  65,  120, 100, 130, 100, 65,
                              65,  65, 65, 65, 90, 70,  140, 140, 90,  90,  140, 80,  80,  350, 250, 65,  250};
// Keeps one base width per width column, so indexing by a WidthColumn stays inside the table.
static_assert(sizeof(kBaseWidth) / sizeof(kBaseWidth[0]) == static_cast<size_t>(WidthColumn::Count));

// A host count as an array size: a negative answer is no entry.
int HostCount(int (CPlugin::*count)()) {
    CPlugin* p = CMainApp::m_pPlugin;
    if (p == nullptr) return 0;
    // A host answering -1 gives 0 entries, and so does a missing plug-in object.
    int n = (p->*count)();
    return n < 0 ? 0 : n;
}

// An array of n pointers that is never NULL, also for n = 0.
char** AllocNames(int n) {
    // calloc leaves every slot NULL until filled. For n of 0 it still allocates one slot, so the
    // pointer is never NULL.
    char** a = static_cast<char**>(std::calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(char*)));
    if (a == nullptr) throw std::bad_alloc();
    return a;
}

char* Dup(LPCSTR psz) {
    // A null source becomes an empty string, so no slot filled this way is NULL.
    char* s = strdup(psz != nullptr ? psz : "");
    if (s == nullptr) throw std::bad_alloc();
    return s;
}

}  // namespace

namespace {
// Init compares the description's address against this object to tell a default-constructed grid.
const GridDescription kNoGrid{};
}  // namespace

CGrid::CGrid() : m_description(kNoGrid) {}

CGrid::CGrid(const GridDescription& description) : m_description(description) {}

CGrid::~CGrid() {
    // Each releaser checks for its own null pointer, so lists that were never built are skipped.
    FreeGroupNames();
    FreeMarks();
    FreeSoundNames();
    FreeDistanceNames();
    FreeDecorationNames();
    FreeMark3DNames();
    FreeMark3DSizeNames();
    FreeMark3DAngleNames();
}

// The images come before the marks: a mark filler may look at the number of images.
void CGrid::Init() {
    // Lists and titles appear only once initialised, as a deliverable's Init sets them; a grid made without a
    // description keeps what its own class configured.
    if (&m_description != &kNoGrid) {
        // When the host's groups are editable, all of them are: with 8 host groups the editable
        // range is 0 to 7 and the count is 8. With none, the range is 0 to -1 and empty.
        if (m_description.bHostGroupsEditable) {
            const int n = HostCount(&CPlugin::GetHostGroupCount);
            Configure(m_description.lists, 0, n - 1, n, m_description.titles);
        } else {
            Configure(m_description.lists, m_description.nFirstEditableGroup, m_description.nLastEditableGroup,
                      m_description.nGroupCount, m_description.titles);
        }
    }
    // The defaults must exist before LoadGroupNames, which returns early without them.
    BuildGroupNames();
    LoadMarkImages();
    BuildMarks();
    BuildSoundNames();
    BuildDistanceNames();
    BuildDecorationNames();
    BuildMark3DNames();
    BuildMark3DSizeNames();
    BuildMark3DAngleNames();
    // Registry names come last, on top of the defaults just built.
    LoadGroupNames();
}

#define PINLORE_CGRID_FLAG_DEF_(X, c) \
    BOOL CGrid::GetFlag##c() { return m_description.profile.Flag(GridColumn::c) ? TRUE : FALSE; }
// A hidden column answers a width of 0, and every other column answers the base width.
#define PINLORE_CGRID_WIDTH_DEF_(X, c)                                                                    \
    int CGrid::GetWidth##c() {                                                                            \
        return m_description.profile.Hidden(WidthColumn::c) ? 0 : kBaseWidth[static_cast<int>(WidthColumn::c)]; \
    }
#define PINLORE_CGRID_TITLE_DEF_(X, c) \
    LPCSTR CGrid::GetTitle##c() { return m_strTitle[static_cast<int>(GridColumn::c)]; }
PINLORE_GRID_COLUMNS(PINLORE_CGRID_FLAG_DEF_, _)
PINLORE_WIDTH_COLUMNS(PINLORE_CGRID_WIDTH_DEF_, _)
PINLORE_GRID_COLUMNS(PINLORE_CGRID_TITLE_DEF_, _)

char** CGrid::GetGroupNames() { return m_ppszGroupNames; }
char** CGrid::GetDefaultGroupNames() { return m_ppszDefaultGroupNames; }
BOOL CGrid::IsGroupListEnabled() { return m_bGroupList; }
int CGrid::GetFirstEditableGroup() { return m_nFirstEditableGroup; }
int CGrid::GetLastEditableGroup() { return m_nLastEditableGroup; }
int CGrid::GetGroupCount() { return m_nGroupCount; }
int CGrid::GetMarkCount() { return m_nMarkCount; }
_MARK2D* CGrid::GetMarks() { return m_pMarks; }
BOOL CGrid::IsMarkListEnabled() { return m_bMarkList; }
HIMAGELIST CGrid::GetMarkImageList() { return m_imlMarks.GetSafeHandle(); }
char** CGrid::GetSoundNames() { return m_ppszSoundNames; }
BOOL CGrid::IsSoundListEnabled() { return m_bSoundList; }
char** CGrid::GetDistanceNames() { return m_ppszDistanceNames; }
int CGrid::GetDistanceCount() { return m_nDistanceCount; }
char** CGrid::GetMark3DNames() { return m_ppszMark3DNames; }
BOOL CGrid::IsMark3DListEnabled() { return m_bMark3DList; }
char** CGrid::GetMark3DSizeNames() { return m_ppszMark3DSizeNames; }
BOOL CGrid::IsMark3DSizeListEnabled() { return m_bMark3DSizeList; }
char** CGrid::GetMark3DAngleNames() { return m_ppszMark3DAngleNames; }
BOOL CGrid::IsMark3DAngleListEnabled() { return m_bMark3DAngleList; }
char** CGrid::GetDecorationNames() { return m_ppszDecorationNames; }
BOOL CGrid::IsDecorationListEnabled() { return m_bDecorationList; }

void CGrid::Configure(unsigned lists, int nFirstEditable, int nLastEditable, int nGroupCount,
                      std::initializer_list<std::pair<GridColumn, const char*>> titles) {
    // Each bit of lists switches on one list. A list left switched off is never built, and its
    // getter answers NULL.
    m_bGroupList = (lists & kGroupList) ? TRUE : FALSE;
    m_bMarkList = (lists & kMarkList) ? TRUE : FALSE;
    m_bSoundList = (lists & kSoundList) ? TRUE : FALSE;
    m_bDecorationList = (lists & kDecorationList) ? TRUE : FALSE;
    m_bMark3DList = (lists & kMark3DList) ? TRUE : FALSE;
    m_bMark3DSizeList = (lists & kMark3DSizeList) ? TRUE : FALSE;
    m_bMark3DAngleList = (lists & kMark3DAngleList) ? TRUE : FALSE;
    m_nFirstEditableGroup = nFirstEditable;
    m_nLastEditableGroup = nLastEditable;
    m_nGroupCount = nGroupCount;
    for (const auto& [column, title] : titles) SetTitle(column, title);
}

// ---- group names in the registry ----

CString CGrid::GroupKey() const {
    // The key is the plug-in's registry root, then the data-plugin key, then "\\Group". Without a
    // plug-in object the root is empty.
    CString key = CMainApp::m_pPlugin != nullptr ? CMainApp::m_pPlugin->GetRegistryRoot() : "";
    key += MakeDataPluginKey();
    key += "\\Group";
    return key;
}

void CGrid::LoadGroupNames() {
    if (!m_bGroupList || m_ppszDefaultGroupNames == nullptr) return;
    // This is the host's group count recorded by BuildNameList, so both arrays have n slots.
    const int n = m_nGroupNameCount;
    // Slots go NULL as they are released, so the host never reads a freed name and only those refilled remain.
    if (m_ppszGroupNames != nullptr) {
        for (int i = 0; i < n; ++i) {
            std::free(m_ppszGroupNames[i]);
            m_ppszGroupNames[i] = nullptr;
        }
    } else {
        // The first load after BuildGroupNames finds no current array and allocates it.
        m_ppszGroupNames = AllocNames(n);
    }
    platform::RegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, GroupKey())) {
        // Only the editable range is read, clamped to slots 0 to n-1. With first 1, last 5 and n
        // 4, the values "001" to "003" are read. A missing value takes the default name.
        for (int i = m_nFirstEditableGroup < 0 ? 0 : m_nFirstEditableGroup; i <= m_nLastEditableGroup && i < n; ++i) {
            CString name, value;
            name.Format("%03d", i);
            m_ppszGroupNames[i] = Dup(key.ReadString(name, value) ? static_cast<LPCSTR>(value) : m_ppszDefaultGroupNames[i]);
        }
    }
    // Slots outside the editable range, or all of them when the key did not open, are filled from
    // the defaults.
    for (int i = 0; i < n; ++i)
        if (m_ppszGroupNames[i] == nullptr) m_ppszGroupNames[i] = Dup(m_ppszDefaultGroupNames[i]);
}

void CGrid::SaveGroupNames() {
    // The display name is written even when the group list is off.
    if (CMainApp::m_pOption != nullptr) CMainApp::m_pOption->WriteDisplayName();
    if (!m_bGroupList || m_ppszGroupNames == nullptr) return;
    platform::RegistryKey key;
    if (!key.Create(HKEY_CURRENT_USER, GroupKey())) return;
    // Writes only editable slots that hold a name, under the same three-digit value names that
    // LoadGroupNames reads.
    for (int i = m_nFirstEditableGroup < 0 ? 0 : m_nFirstEditableGroup;
         i <= m_nLastEditableGroup && i < m_nGroupNameCount; ++i) {
        if (m_ppszGroupNames[i] == nullptr) continue;
        CString name;
        name.Format("%03d", i);
        key.WriteString(name, m_ppszGroupNames[i]);
    }
}

// ---- base fillers ----

void CGrid::FillGroupList(CStringArray& list, const UINT* pnCount) {
    // Names from the description replace the list, and an empty description keeps it as given.
    if (m_description.groupNames.size() != 0) {
        list.RemoveAll();
        for (const char* name : m_description.groupNames) list.Add(name);
    }
    if (list.GetSize() == 0) list.Add("グループなし");
    // Pads up to the host's count with numbered names. With 2 names and a count of 5, the names
    // for groups 2, 3 and 4 are added.
    for (INT_PTR i = list.GetSize(); i < static_cast<INT_PTR>(*pnCount); ++i) {
        CString s;
        s.Format("グループ %d", static_cast<int>(i));
        list.Add(s);
    }
}

void CGrid::LoadMarkImages() {
    if (m_description.markStrips.size() == 0) return;
    // The first strip creates the image list. Without it, no strip is loaded.
    if (!LoadMarkBitmap(m_description.markStrips.begin()->nBitmapId, m_description.crMarkMask)) return;
    // Removals happen before the other strips are appended, so the indices refer to the first
    // strip's images. Each removal shifts the later images down by one.
    for (int i : m_description.removedMarkImages) m_imlMarks.Remove(i);
    for (const MarkStrip* strip = m_description.markStrips.begin() + 1; strip < m_description.markStrips.end(); ++strip)
        if (!AppendMarkBitmap(strip->nBitmapId, m_description.crMarkMask)) break;
}

void CGrid::FillMarkList(CMarkArray& list, const UINT* pnCount) {
    // The description's filler runs first. Rows still missing up to the count become numbered
    // marks with the default image.
    if (m_description.fillMarks != nullptr) m_description.fillMarks(*this, list, pnCount);
    for (INT_PTR i = list.GetSize(); i < static_cast<INT_PTR>(*pnCount); ++i) {
        _MARK2D row = NumberedMark(static_cast<int>(i));
        list.Add(row);
    }
}

void CGrid::FillSoundList(CStringArray& list, const UINT* pnCount) {
    if (m_description.fillSounds != nullptr) m_description.fillSounds(*this, list, pnCount);
    // The list never ends up empty, even when the host's count is 0.
    if (list.GetSize() == 0) list.Add("00:サウンドなし");
    for (INT_PTR i = list.GetSize(); i < static_cast<INT_PTR>(*pnCount); ++i) {
        CString s;
        s.Format("%02d:サウンド %d", static_cast<int>(i), static_cast<int>(i));
        list.Add(s);
    }
}

void CGrid::FillDistanceList(CStringArray& list) {
    // Without distances in the description the list stays as given, which is empty from
    // BuildDistanceNames.
    if (m_description.distances.size() == 0) return;
    list.RemoveAll();
    for (const char* distance : m_description.distances) list.Add(distance);
}

void CGrid::FillDecorationList(CStringArray& list, const UINT* pnCount) {
    if (m_description.fillDecorations != nullptr) m_description.fillDecorations(*this, list, pnCount);
    for (INT_PTR i = list.GetSize(); i < static_cast<INT_PTR>(*pnCount); ++i) {
        CString s;
        s.Format("%02d:文字飾り %d", static_cast<int>(i), static_cast<int>(i));
        list.Add(s);
    }
}

void CGrid::FillMark3DList(CStringArray& list, const UINT* pnCount) {
    if (m_description.fillMark3D != nullptr) m_description.fillMark3D(*this, list, pnCount);
    if (list.GetSize() == 0) list.Add("00:3Dマークなし");
    for (INT_PTR i = list.GetSize(); i < static_cast<INT_PTR>(*pnCount); ++i) {
        CString s;
        s.Format("%02d:3Dマーク %d", static_cast<int>(i), static_cast<int>(i));
        list.Add(s);
    }
}

void CGrid::FillMark3DSizeList(CStringArray& list, const UINT* pnCount) {
    if (m_description.fillMark3DSize != nullptr) m_description.fillMark3DSize(*this, list, pnCount);
    for (INT_PTR i = list.GetSize(); i < static_cast<INT_PTR>(*pnCount); ++i) {
        CString s;
        s.Format("%02d:サイズ %d", static_cast<int>(i), static_cast<int>(i));
        list.Add(s);
    }
}

void CGrid::FillMark3DAngleList(CStringArray& list, const UINT* pnCount) {
    if (m_description.fillMark3DAngle != nullptr) m_description.fillMark3DAngle(*this, list, pnCount);
    for (INT_PTR i = list.GetSize(); i < static_cast<INT_PTR>(*pnCount); ++i) {
        CString s;
        s.Format("%02d:角度 %d", static_cast<int>(i), static_cast<int>(i));
        list.Add(s);
    }
}

// ---- builders and releasers ----

void CGrid::BuildNameList(BOOL bSwitch, char**& ppszList, int& nCount, int nHostCount, Filler fill) {
    // A list switched off keeps whatever it already held.
    if (!bSwitch) return;
    FreeNameList(ppszList, nCount);
    // nHostCount comes from HostCount and is never negative, so the cast cannot wrap.
    const UINT n = static_cast<UINT>(nHostCount);
    CStringArray list;
    (this->*fill)(list, &n);
    ppszList = AllocNames(nHostCount);
    nCount = nHostCount;
    // The array always has exactly the host's count of names. Extra filler entries are dropped and
    // missing ones become empty strings.
    for (int i = 0; i < nHostCount; ++i) ppszList[i] = Dup(i < list.GetSize() ? list[i].GetString() : "");
}

void CGrid::FreeNameList(char**& ppszList, int& nCount) {
    if (ppszList == nullptr) return;
    // nCount must match the array's length, because each of those slots is freed.
    for (int i = 0; i < nCount; ++i) std::free(ppszList[i]);
    std::free(ppszList);
    ppszList = nullptr;
    nCount = 0;
}

void CGrid::BuildGroupNames() {
    if (!m_bGroupList) return;
    // Frees the current names too, so LoadGroupNames rebuilds them against the new defaults.
    FreeGroupNames();
    BuildNameList(m_bGroupList, m_ppszDefaultGroupNames, m_nGroupNameCount, HostCount(&CPlugin::GetHostGroupCount),
                  &CGrid::FillGroupList);
}

void CGrid::FreeGroupNames() {
    // Both arrays share m_nGroupNameCount. A copy keeps the count intact for the second free,
    // which then zeroes it.
    int n = m_nGroupNameCount;
    FreeNameList(m_ppszGroupNames, n);
    FreeNameList(m_ppszDefaultGroupNames, m_nGroupNameCount);
}

void CGrid::BuildMarks() {
    if (!m_bMarkList) return;
    FreeMarks();
    // Rows marked bFolder are headings, not marks, so the table has room for the host's marks plus
    // the headings. With 10 host marks and a filler giving 2 headings and 10 marks, all 12 rows
    // are kept.
    const int n = HostCount(&CPlugin::GetHostMarkCount);
    const UINT un = static_cast<UINT>(n);
    CMarkArray rows;
    FillMarkList(rows, &un);
    int headings = 0;
    for (INT_PTR i = 0; i < rows.GetSize(); ++i)
        if (rows[i].bFolder) ++headings;
    const int total = n + headings;
    // At least one zeroed row, so m_pMarks is not NULL even for a count of 0.
    m_pMarks = static_cast<_MARK2D*>(std::calloc(total > 0 ? static_cast<size_t>(total) : 1, sizeof(_MARK2D)));
    if (m_pMarks == nullptr) throw std::bad_alloc();
    m_nMarkCount = total;
    int k = 0;  // marks (non-heading rows) so far
    int r = 0;
    for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
        if (r < total) {
            m_pMarks[r++] = rows[i];
            if (!rows[i].bFolder) ++k;
        } else {
            std::free(rows[i].pszName);  // the filler's copy, not taken
        }
    }
    // Any room left gets numbered marks, continuing the count of marks already copied.
    for (; r < total; ++r, ++k) m_pMarks[r] = NumberedMark(k);
}

void CGrid::FreeMarks() {
    if (m_pMarks == nullptr) return;
    for (int i = 0; i < m_nMarkCount; ++i) std::free(m_pMarks[i].pszName);
    std::free(m_pMarks);
    m_pMarks = nullptr;
    m_nMarkCount = 0;
}

BOOL CGrid::LoadMarkBitmap(UINT nBitmapId, COLORREF crMask) {
    // Creates the image list only once, and only when the mark list is on.
    if (!m_bMarkList || m_imlMarks.GetSafeHandle() != nullptr) return FALSE;
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(nBitmapId)) return FALSE;
    // The images are 16 by 16 with a mask, starting with room for one and growing by one.
    if (!m_imlMarks.Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1)) return FALSE;
    m_imlMarks.Add(&bitmap, crMask);
    // The bitmap is deleted after Add, which copies it into the image list.
    bitmap.DeleteObject();
    return TRUE;
}

BOOL CGrid::AppendMarkBitmap(UINT nBitmapId, COLORREF crMask) {
    if (m_imlMarks.GetSafeHandle() == nullptr) return FALSE;
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(nBitmapId)) return FALSE;
    // Add answers the new image's index, or -1 when it fails.
    return m_imlMarks.Add(&bitmap, crMask) >= 0;
}

void CGrid::BuildSoundNames() {
    BuildNameList(m_bSoundList, m_ppszSoundNames, m_nSoundNameCount, HostCount(&CPlugin::GetHostSoundCount),
                  &CGrid::FillSoundList);
}

void CGrid::FreeSoundNames() { FreeNameList(m_ppszSoundNames, m_nSoundNameCount); }

void CGrid::BuildDistanceNames() {
    // Built whether or not any switch is on. Without distances the pointer stays NULL and the
    // count 0.
    FreeDistanceNames();
    CStringArray list;
    FillDistanceList(list);
    m_nDistanceCount = static_cast<int>(list.GetSize());
    if (m_nDistanceCount == 0) return;
    m_ppszDistanceNames = AllocNames(m_nDistanceCount);
    for (int i = 0; i < m_nDistanceCount; ++i) m_ppszDistanceNames[i] = Dup(list[i]);
}

void CGrid::FreeDistanceNames() { FreeNameList(m_ppszDistanceNames, m_nDistanceCount); }

void CGrid::BuildDecorationNames() {
    BuildNameList(m_bDecorationList, m_ppszDecorationNames, m_nDecorationNameCount,
                  HostCount(&CPlugin::GetHostDecorationCount), &CGrid::FillDecorationList);
}

void CGrid::FreeDecorationNames() { FreeNameList(m_ppszDecorationNames, m_nDecorationNameCount); }

void CGrid::BuildMark3DNames() {
    BuildNameList(m_bMark3DList, m_ppszMark3DNames, m_nMark3DNameCount, HostCount(&CPlugin::GetHostMark3DCount),
                  &CGrid::FillMark3DList);
}

void CGrid::FreeMark3DNames() { FreeNameList(m_ppszMark3DNames, m_nMark3DNameCount); }

void CGrid::BuildMark3DSizeNames() {
    BuildNameList(m_bMark3DSizeList, m_ppszMark3DSizeNames, m_nMark3DSizeNameCount,
                  HostCount(&CPlugin::GetHostMark3DSizeCount), &CGrid::FillMark3DSizeList);
}

void CGrid::FreeMark3DSizeNames() { FreeNameList(m_ppszMark3DSizeNames, m_nMark3DSizeNameCount); }

void CGrid::BuildMark3DAngleNames() {
    BuildNameList(m_bMark3DAngleList, m_ppszMark3DAngleNames, m_nMark3DAngleNameCount,
                  HostCount(&CPlugin::GetHostMark3DAngleCount), &CGrid::FillMark3DAngleList);
}

void CGrid::FreeMark3DAngleNames() { FreeNameList(m_ppszMark3DAngleNames, m_nMark3DAngleNameCount); }

}  // namespace data_plugin
