// The class library's window, dialog, control, data-exchange, bitmap and image-list classes, headless.
#pragma once

#include "platform/cstring.h"
#include "ui/resources.h"

#ifdef _WIN32
#include <afxwin.h>
#include <afxcmn.h>
#else

#include <functional>
#include <vector>

// Module-relative inline helpers stay private to the module that compiles them, so each finds its own resources.
#define UI_LOCAL __attribute__((visibility("hidden")))

// Declared early because CWnd::DoDataExchange takes a pointer to it.
class CDataExchange;

// Wraps one handle of the headless window table. Once Attach links them, the table records this
// object as the window's owner. Its destructor destroys only a window it still owns.
class UI_API CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    // Not copyable: the table stores this object's address as owner, and a copy would carry the
    // same handle.
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Null while no window is attached; Detach resets it.
    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }                  // NOLINT: implicit as in the class library

    // The object attached to a window; a window without one gets a plain CWnd that lives as long as the window.
    static CWnd* FromHandle(HWND hWnd);
    // Answers only the attached owner, or null. It never makes a wrapper, unlike FromHandle.
    static CWnd* FromHandlePermanent(HWND hWnd);
    // Fails if this object already holds a handle, if the handle is unknown, or if another object
    // owns the window.
    BOOL Attach(HWND hWnd);
    // Gives up ownership only if this object is the owner. It always clears m_hWnd and answers the
    // old handle.
    HWND Detach();
    // Attaches to the parent's child with that id. Fails with no parent or when Attach refuses.
    BOOL SubclassDlgItem(UINT nId, CWnd* pParent);

    // FALSE when nothing is attached.
    virtual BOOL DestroyWindow();
    CWnd* GetDlgItem(int nId) const;
    CWnd* GetParent() const;
    int GetDlgCtrlID() const;
    void SetWindowText(LPCSTR pszText);
    int GetWindowText(LPSTR pszBuffer, int nMax) const;
    void GetWindowText(CString& str) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int nId, LPCSTR pszText);
    // Answers the length of the text copied into str; a missing control gives "" and 0.
    int GetDlgItemText(int nId, CString& str) const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    void CheckDlgButton(int nId, UINT nCheck);
    UINT IsDlgButtonChecked(int nId) const;
    void CheckRadioButton(int nFirst, int nLast, int nCheck);
    // Tries ids nFirst..nLast in order and answers the first one checked, or 0 if none is. An id
    // of 0 would look the same as none.
    int GetCheckedRadioButton(int nFirst, int nLast) const;
    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    LRESULT SendDlgItemMessage(int nId, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // To every child window, and with bDeep to their children too.
    void SendMessageToDescendants(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE) const;
    // A null caption goes on as an empty string.
    int MessageBox(LPCSTR pszText, LPCSTR pszCaption = nullptr, UINT nType = MB_OK);

    // Moves data between the controls and the members (DoDataExchange); FALSE when a field fails validation.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Does nothing here. A derived dialog puts its DDX_ calls in it, and they run in order until
    // one fails.
    virtual void DoDataExchange(CDataExchange* pDX);

    // The message map: WM_COMMAND goes to the handlers registered for the control id, in registration order.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // An empty hook by default.
    virtual void PostNcDestroy() {}

protected:
    using CommandHandler = std::function<void(UINT nId, UINT nCode)>;
    // Appends a route for the inclusive ids nFirst..nLast and one code. Routes are never removed,
    // and every matching route runs for a command.
    void OnCommandRange(UINT nFirst, UINT nLast, UINT nCode, CommandHandler handler);
    // Shorthand for a one-id BN_CLICKED route whose handler ignores the id and code.
    void OnClicked(UINT nId, std::function<void()> handler);

private:
    // An inclusive id range and one notification code, which OnCommand tests.
    struct Route {
        UINT first, last, code;
        CommandHandler handler;
    };
    std::vector<Route> m_routes;
};

// A dialog built from a DialogTemplate. Create makes it modeless and DoModal makes it modal, and
// both go through CreateIndirect.
class UI_API CDialog : public CWnd {
public:
    CDialog() = default;
    // Only records the template id and parent; no window exists until Create or DoModal.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr)
        : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}
    ~CDialog() override;

    // Modeless: builds the window from the template in the calling module's resources.
    UI_LOCAL BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) {
        // Kept so a later DoModal uses the same template.
        m_nIDTemplate = nIDTemplate;
        // A null parent keeps the one given to the constructor.
        if (pParentWnd) m_pParentWnd = pParentWnd;
        return CreateIndirect(ui::FindDialogTemplate(ui::ThisModule(), nIDTemplate), m_pParentWnd);
    }
    // Modal: the installed script (or Enter) answers; the result of EndDialog, -1 when it could not run.
    UI_LOCAL INT_PTR DoModal() { return DoModalIndirect(ui::FindDialogTemplate(ui::ThisModule(), m_nIDTemplate)); }

    // Fails for a null template, a window already attached, a child template without a live
    // parent, or an OnInitDialog that answers FALSE.
    BOOL CreateIndirect(const ui::DialogTemplate* pTemplate, CWnd* pParentWnd);
    // Runs the script set for the template id, or else the IDOK command. It then destroys the
    // window and answers the EndDialog result, or -1.
    INT_PTR DoModalIndirect(const ui::DialogTemplate* pTemplate);
    // In a modal run it only records the result. A modeless dialog is hidden, not destroyed.
    void EndDialog(int nResult);

    // By default copies the members into the controls with UpdateData(FALSE) and answers TRUE.
    virtual BOOL OnInitDialog();
    // By default ends with IDOK only when UpdateData(TRUE) succeeds; a field that fails leaves the
    // dialog open.
    virtual void OnOK();
    virtual void OnCancel();
    // Registered routes come first. Only an unhandled BN_CLICKED for IDOK or IDCANCEL reaches OnOK
    // or OnCancel.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate = 0;
    // Read only for its handle at creation; the dialog does not delete it.
    CWnd* m_pParentWnd = nullptr;

private:
    // True only while DoModalIndirect runs, which switches EndDialog between recording and hiding.
    bool m_bModal = false;
    // Set by EndDialog in a modal run. A script that never ends the dialog leaves it false, and
    // the result is -1.
    bool m_bEnded = false;
    INT_PTR m_nModalResult = -1;
};

class UI_API CButton : public CWnd {
public:
    // Answers the control's BM_GETCHECK reply, for example BST_CHECKED (1).
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
};

class UI_API CEdit : public CWnd {};

class UI_API CStatic : public CWnd {
public:
    HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon))); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
};

class UI_API CComboBox : public CWnd {
public:
    int AddString(LPCSTR psz) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(psz))); }
    int InsertString(int i, LPCSTR psz) {
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(psz)));
    }
    int DeleteString(UINT i) { return static_cast<int>(SendMessage(CB_DELETESTRING, i)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int i) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i))); }
    int GetLBTextLen(int i) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i))); }
    int GetLBText(int i, LPSTR psz) const {
        return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(psz)));
    }
    // Sizes a buffer from GetLBTextLen plus one for the terminator. An index that answers CB_ERR
    // leaves str empty.
    void GetLBText(int i, CString& str) const;
    DWORD_PTR GetItemData(int i) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i))); }
    int SetItemData(int i, DWORD_PTR data) {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(data)));
    }
    int FindStringExact(int iStart, LPCSTR psz) const {
        return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(iStart), reinterpret_cast<LPARAM>(psz)));
    }
    int SelectString(int iStart, LPCSTR psz) {
        return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(iStart), reinterpret_cast<LPARAM>(psz)));
    }
};

// Data exchange: one pass of DoDataExchange in one direction.
class UI_API CDataExchange {
public:
    // One pass of UpdateData: the dialog whose controls are used, and the direction.
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    // TRUE copies controls into members, FALSE copies members into controls.
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND PrepareCtrl(int nIDC);  // fails the exchange when the control does not exist
    // Throws a type that only UpdateData catches. Later DDX_ calls in the same pass do not run.
    [[noreturn]] void Fail();
};

// Attaches once; later passes find m_hWnd set and do nothing. Fails when another object already
// owns the control.
UI_API void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
UI_API void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// On save, rejects empty, non-numeric or out-of-int text with a message box and fails the pass. On
// load, shows the value in decimal.
UI_API void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
UI_API void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// value is the index among the radio buttons of nIDC's group; a save with none checked gives -1.
UI_API void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// Save answers the current selection, which is CB_ERR when there is none.
UI_API void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// Save takes the combo's text. Load selects the first item that starts with value.
UI_API void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);

// nIDHelp is ignored; the box has no owner and an empty caption.
UI_API int AfxMessageBox(LPCSTR pszText, UINT nType = MB_OK, UINT nIDHelp = 0);

// Holds one GDI handle and deletes it when destroyed. Not copyable, so no handle is deleted twice.
class UI_API CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    BOOL DeleteObject();
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    HGDIOBJ m_hObject = nullptr;
};

class UI_API CBitmap : public CGdiObject {
public:
    // From the calling module's resources.
    UI_LOCAL BOOL LoadBitmap(UINT nIDResource) { return Attach(::LoadBitmapA(ui::ThisModule(), MAKEINTRESOURCEA(nIDResource))); }
    BOOL Attach(HBITMAP hBitmap);
    int GetBitmap(BITMAP* pBitMap) const;
    operator HBITMAP() const { return static_cast<HBITMAP>(GetSafeHandle()); }  // NOLINT
};

class UI_API CImageList {
public:
    CImageList() = default;
    // Destroys the list together with the object.
    virtual ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    BOOL DeleteImageList();
    int Add(CBitmap* pbmImage, COLORREF crMask);
    BOOL Remove(int nImage);
    int GetImageCount() const;
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return GetSafeHandle(); }                    // NOLINT
    HIMAGELIST m_hImageList = nullptr;
};

#endif  // _WIN32
