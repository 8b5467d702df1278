// The grid object: value lists and column profile that the host reads through the entry table.
#pragma once

#include <initializer_list>
#include <utility>

#include <platform/platform.h>
#include <ui/afx_ui.h>

#include <pinlore_abi/data_plugin.h>

#include "data_plugin/description.h"

namespace data_plugin {

#define PINLORE_CGRID_FLAG_DECL_(X, c) virtual BOOL GetFlag##c();
#define PINLORE_CGRID_WIDTH_DECL_(X, c) virtual int GetWidth##c();
#define PINLORE_CGRID_TITLE_DECL_(X, c) virtual LPCSTR GetTitle##c();

class CGrid {
public:
    // A grid without lists and with the host's own columns.
    CGrid();
    // The grid of a deliverable's description, which outlives the object.
    explicit CGrid(const GridDescription& description);
    virtual ~CGrid();

    virtual void Init();

    // Column profile: one flag and one title per point column, one width per width column.
    PINLORE_GRID_COLUMNS(PINLORE_CGRID_FLAG_DECL_, _)
    PINLORE_WIDTH_COLUMNS(PINLORE_CGRID_WIDTH_DECL_, _)
    PINLORE_GRID_COLUMNS(PINLORE_CGRID_TITLE_DECL_, _)

    virtual char** GetGroupNames();
    virtual char** GetDefaultGroupNames();
    virtual BOOL IsGroupListEnabled();
    virtual int GetFirstEditableGroup();
    virtual int GetLastEditableGroup();
    virtual int GetGroupCount();
    virtual int GetMarkCount();
    virtual _MARK2D* GetMarks();
    virtual BOOL IsMarkListEnabled();
    virtual HIMAGELIST GetMarkImageList();
    virtual char** GetSoundNames();
    virtual BOOL IsSoundListEnabled();
    virtual char** GetDistanceNames();
    virtual int GetDistanceCount();
    virtual char** GetMark3DNames();
    virtual BOOL IsMark3DListEnabled();
    virtual char** GetMark3DSizeNames();
    virtual BOOL IsMark3DSizeListEnabled();
    virtual char** GetMark3DAngleNames();
    virtual BOOL IsMark3DAngleListEnabled();
    virtual char** GetDecorationNames();
    virtual BOOL IsDecorationListEnabled();

    virtual void LoadGroupNames();
    virtual void SaveGroupNames();

    // Fillers: append entries to the list; the count is the host's, which they only read.
    virtual void FillGroupList(CStringArray& list, const UINT* pnCount);
    virtual void LoadMarkImages();
    virtual void FillMarkList(CMarkArray& list, const UINT* pnCount);
    virtual void FillSoundList(CStringArray& list, const UINT* pnCount);
    virtual void FillDistanceList(CStringArray& list);
    virtual void FillDecorationList(CStringArray& list, const UINT* pnCount);
    virtual void FillMark3DList(CStringArray& list, const UINT* pnCount);
    virtual void FillMark3DSizeList(CStringArray& list, const UINT* pnCount);
    virtual void FillMark3DAngleList(CStringArray& list, const UINT* pnCount);

    virtual void BuildGroupNames();
    virtual void FreeGroupNames();
    virtual void BuildMarks();
    virtual void FreeMarks();
    virtual BOOL LoadMarkBitmap(UINT nBitmapId, COLORREF crMask);
    virtual void BuildSoundNames();
    virtual void FreeSoundNames();
    virtual void BuildDistanceNames();
    virtual void FreeDistanceNames();
    virtual void BuildDecorationNames();
    virtual void FreeDecorationNames();
    virtual void BuildMark3DNames();
    virtual void FreeMark3DNames();
    virtual void BuildMark3DSizeNames();
    virtual void FreeMark3DSizeNames();
    virtual void BuildMark3DAngleNames();
    virtual void FreeMark3DAngleNames();

    // The number of entries each list was built with; releases and the group page never walk further, whatever
    // the host answers later.
    int GroupNameCount() const { return m_nGroupNameCount; }
    int SoundNameCount() const { return m_nSoundNameCount; }
    int DecorationNameCount() const { return m_nDecorationNameCount; }
    int Mark3DNameCount() const { return m_nMark3DNameCount; }
    int Mark3DSizeNameCount() const { return m_nMark3DSizeNameCount; }
    int Mark3DAngleNameCount() const { return m_nMark3DAngleNameCount; }

    // Images in the mark image list, for fillers that place marks on their own images.
    int MarkImageCount() { return m_imlMarks.GetImageCount(); }

protected:
    const GridDescription& m_description;

    // A deliverable's profile: the lists it switches on, its editable groups and the format's group count, and the
    // column titles it sets.
    void Configure(unsigned lists, int nFirstEditable = 0, int nLastEditable = 0, int nGroupCount = 0,
                   std::initializer_list<std::pair<pinlore_abi::GridColumn, const char*>> titles = {});
    // Appends the images of a further bitmap resource to the mark image list; FALSE when there is no list yet or
    // the bitmap does not load.
    BOOL AppendMarkBitmap(UINT nBitmapId, COLORREF crMask);
    void SetTitle(pinlore_abi::GridColumn column, LPCSTR pszTitle) { m_strTitle[static_cast<int>(column)] = pszTitle; }

    char** m_ppszGroupNames = nullptr;
    char** m_ppszDefaultGroupNames = nullptr;
    BOOL m_bGroupList = FALSE;
    int m_nFirstEditableGroup = 0;
    int m_nLastEditableGroup = 0;
    int m_nGroupCount = 0;
    int m_nMarkCount = 0;
    _MARK2D* m_pMarks = nullptr;
    BOOL m_bMarkList = FALSE;
    CImageList m_imlMarks;
    char** m_ppszSoundNames = nullptr;
    BOOL m_bSoundList = FALSE;
    char** m_ppszDistanceNames = nullptr;
    int m_nDistanceCount = 0;
    char** m_ppszDecorationNames = nullptr;
    BOOL m_bDecorationList = FALSE;
    char** m_ppszMark3DNames = nullptr;
    BOOL m_bMark3DList = FALSE;
    char** m_ppszMark3DSizeNames = nullptr;
    BOOL m_bMark3DSizeList = FALSE;
    char** m_ppszMark3DAngleNames = nullptr;
    BOOL m_bMark3DAngleList = FALSE;
    CString m_strTitle[static_cast<int>(pinlore_abi::GridColumn::Count)];

private:
    using Filler = void (CGrid::*)(CStringArray&, const UINT*);
    void BuildNameList(BOOL bSwitch, char**& ppszList, int& nCount, int nHostCount, Filler fill);
    static void FreeNameList(char**& ppszList, int& nCount);
    CString GroupKey() const;

    int m_nGroupNameCount = 0;
    int m_nSoundNameCount = 0;
    int m_nDecorationNameCount = 0;
    int m_nMark3DNameCount = 0;
    int m_nMark3DSizeNameCount = 0;
    int m_nMark3DAngleNameCount = 0;
};

}  // namespace data_plugin
