#include "data_plugin/grid.h"

#include "data_plugin/main_app.h"
#include "data_plugin/option.h"

namespace data_plugin {

namespace {

using pinlore_abi::GridColumn;
using pinlore_abi::WidthColumn;

// The host's own column widths, answered unless a deliverable hides a column.
constexpr int kBaseWidth[] = {20,  35, 80, 80, 35,  100, 100, 140, 180, 150, 65,  75,  65,  120, 100, 130, 100, 65,
                              65,  65, 65, 65, 90, 70,  140, 140, 90,  90,  140, 80,  80,  350, 250, 65,  250};
static_assert(sizeof(kBaseWidth) / sizeof(kBaseWidth[0]) == static_cast<size_t>(WidthColumn::Count));

}  // namespace

CGrid::CGrid() = default;

CGrid::~CGrid() = default;

void CGrid::Init() { LoadGroupNames(); }

#define PINLORE_CGRID_FLAG_DEF_(X, c) \
    BOOL CGrid::GetFlag##c() { return FALSE; }
#define PINLORE_CGRID_WIDTH_DEF_(X, c) \
    int CGrid::GetWidth##c() { return kBaseWidth[static_cast<int>(WidthColumn::c)]; }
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
HIMAGELIST CGrid::GetMarkImageList() { return m_hMarkImages; }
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

// Group names are kept only by grids that have a group list; the base has none.
void CGrid::LoadGroupNames() {}

void CGrid::SaveGroupNames() {
    if (CMainApp::m_pOption != nullptr) CMainApp::m_pOption->WriteDisplayName();
}

}  // namespace data_plugin
