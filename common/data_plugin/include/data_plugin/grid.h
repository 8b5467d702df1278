// The grid object: value lists and column profile that the host reads through the entry table.
#pragma once

#include <platform/platform.h>

#include "data_plugin/abi.h"

namespace data_plugin {

#define PINLORE_CGRID_FLAG_DECL_(X, c) virtual BOOL GetFlag##c();
#define PINLORE_CGRID_WIDTH_DECL_(X, c) virtual int GetWidth##c();
#define PINLORE_CGRID_TITLE_DECL_(X, c) virtual LPCSTR GetTitle##c();

class CGrid {
public:
    CGrid();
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

protected:
    char** m_ppszGroupNames = nullptr;
    char** m_ppszDefaultGroupNames = nullptr;
    BOOL m_bGroupList = FALSE;
    int m_nFirstEditableGroup = 0;
    int m_nLastEditableGroup = 0;
    int m_nGroupCount = 0;
    int m_nMarkCount = 0;
    _MARK2D* m_pMarks = nullptr;
    BOOL m_bMarkList = FALSE;
    HIMAGELIST m_hMarkImages = nullptr;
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
};

}  // namespace data_plugin
