// A deliverable as data: identity, capabilities and limits, its grid and its option pages, written once as a
// constexpr DeliverableDescription with designated initializers. The framework's CMainApp, CGrid and COption read it; a
// deliverable adds only its format code (CMyPlugin) and, where a list is not plain data, a filler function.
#pragma once

#include <initializer_list>
#include <utility>

#include <platform/platform.h>
#include <platform/version.h>
#include <ui/resources.h>

#include "data_plugin/column_profile.h"

namespace data_plugin {

class CGrid;
using CMarkArray = CArray<_MARK2D, _MARK2D&>;

// Fillers append to a list before the framework numbers the remaining rows up to the host's count; the count is
// the host's, which they only read.
using NameFiller = void (*)(CGrid& grid, CStringArray& list, const UINT* pnCount);
using MarkFiller = void (*)(CGrid& grid, CMarkArray& list, const UINT* pnCount);

// Which lists a grid offers.
enum ListSwitch : unsigned {
    kGroupList = 1,
    kMarkList = 2,
    kSoundList = 4,
    kDecorationList = 8,
    kMark3DList = 16,
    kMark3DSizeList = 32,
    kMark3DAngleList = 64
};

// A strip of 16 x 16 mark images in a bitmap resource, width x height pixels.
struct MarkStrip {
    UINT nBitmapId;
    int nWidth;
    int nHeight;
};

struct GridDescription {
    unsigned lists = 0;
    // Groups the user may rename, and the format's own number of groups.
    int nFirstEditableGroup = 0;
    int nLastEditableGroup = 0;
    int nGroupCount = 0;
    // Every group the host has is editable (the range above is then taken from the host's count at Init).
    bool bHostGroupsEditable = false;
    ColumnProfile profile = {};
    std::initializer_list<std::pair<pinlore_abi::GridColumn, const char*>> titles = {};
    // Leading group names, before the framework's numbered ones.
    std::initializer_list<const char*> groupNames = {};
    // Mark images: bitmap 1000 first, then the images removed in the order given, then the further strips
    // appended as long as each one loads; all share one transparent colour.
    std::initializer_list<MarkStrip> markStrips = {};
    COLORREF crMarkMask = 0xFF00FF;
    std::initializer_list<int> removedMarkImages = {};
    // The sound-start distances, when the format has a fixed list.
    std::initializer_list<const char*> distances = {};
    MarkFiller fillMarks = nullptr;
    NameFiller fillSounds = nullptr;
    NameFiller fillDecorations = nullptr;
    NameFiller fillMark3D = nullptr;
    NameFiller fillMark3DSize = nullptr;
    NameFiller fillMark3DAngle = nullptr;
};

struct OptionDescription {
    // Registers the page templates: the Save page (the framework's 365 unless the deliverable brings its own), the
    // Group page 383 with the grid's editable rows, the plug-in page 384 (empty unless the deliverable brings its own).
    bool bTemplates = true;
    const ui::DialogTemplate* pSaveTemplate = nullptr;  // nullptr: the framework's
    const ui::DialogTemplate* pPluginTemplate = nullptr;  // nullptr: the empty page 384
    // Pages created: none (the base only checks the parent), the Save page, or the Save and Group pages.
    bool bSavePage = false;
    bool bGroupPage = false;
};

struct DeliverableDescription {
    const char* pszDisplayName = "";
    const char* pszDescription = "";
    const char* pszGuid = "";  // 36 upper-case hex characters, no braces
    std::initializer_list<const char*> extensions = {};  // with their dots, in filter order
    BOOL bExportTarget = FALSE;  // flag A
    BOOL bCanImport = FALSE;     // flag R
    BOOL bCanExport = FALSE;     // flag W
    BOOL bCanExtraOperation = FALSE;  // flag T
    BOOL bPointLimitOption = FALSE;   // flag O
    int nDefaultPointLimit = -1;  // -1: none
    int nMaxPointLimit = -1;      // -1: none
    std::initializer_list<int> pointLimitChoices = {};
    std::initializer_list<const char*> modes = {};
    // Offered as a folder record when this folder exists inside the user's application-data folder.
    const char* pszAppDataFolder = nullptr;
    const char* pszFolderLabel = nullptr;
    GridDescription grid = {};
    OptionDescription options = {};
    platform::VersionResource version = {};
};

// The version resource of a data deliverable: only the file name (InternalName and OriginalFilename) and the
// product name differ between them.
constexpr platform::VersionResource Version(const char* pszFileName, const char* pszProductName) {
    return platform::ModuleVersion(0x0411, 1200, {1, 0, 100, 3}, "PinloreMapmaker Plugin", pszFileName, pszProductName);
}

}  // namespace data_plugin
