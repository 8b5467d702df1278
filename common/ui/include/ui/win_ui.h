// The Windows windowing, GDI and common-controls subset the plug-ins use, served headless by the ui library.
#pragma once

#include "platform/win_types.h"

#ifdef _WIN32
#include <commctrl.h>
#else

// Exports a declaration from the shared ui library; UI_LOCAL in afx_ui.h is its hidden
// counterpart.
#define UI_API __attribute__((visibility("default")))

#ifndef MAKEWPARAM
// Packs l into the low 16 bits and h into the high 16 bits. For example, MAKEWPARAM(IDOK,
// BN_CLICKED) = 1 | (0 << 16) = 1, which OnCommand splits again with LOWORD and HIWORD.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#endif
#ifndef MAKELPARAM
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#endif
#ifndef MAKEINTRESOURCEA
// A resource id carried as a pointer, cut to 16 bits; for example, 70000 becomes 70000 - 65536 =
// 4464. IS_INTRESOURCE tells such a pointer from a name by its zero high bits.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#endif

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
// An access right for OpenProcess, not a window style.
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
// Starts a group. DDX_Radio stops at the first control after nIDC that carries it.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L

// With a font named in the template, CreateIndirect gives that font to the dialog and to each
// control.
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L

#define ES_LEFT 0x0000L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L

#define BS_PUSHBUTTON 0x0L
#define BS_DEFPUSHBUTTON 0x1L
#define BS_CHECKBOX 0x2L
#define BS_AUTOCHECKBOX 0x3L
#define BS_RADIOBUTTON 0x4L
#define BS_GROUPBOX 0x7L
#define BS_AUTORADIOBUTTON 0x9L
// Selects the button type bits; for example, BS_AUTORADIOBUTTON | WS_GROUP = 0x00020009, and
// masked that is 0x9.
#define BS_TYPEMASK 0xFL

#define SS_LEFT 0x0L
#define SS_ICON 0x3L
#define SS_ETCHEDVERT 0x11L
#define SS_SUNKEN 0x1000L

#define CBS_SIMPLE 0x1L
#define CBS_DROPDOWN 0x2L
// The low two bits give the combo type. DDX_CBString tests style & 0x3; for example,
// CBS_DROPDOWNLIST | CBS_SORT = 0x103 gives 0x3, which keeps its text.
#define CBS_DROPDOWNLIST 0x3L
#define CBS_AUTOHSCROLL 0x40L
#define CBS_SORT 0x100L
#define CBS_HASSTRINGS 0x200L

// Messages the headless windows answer.
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_INITDIALOG 0x0110
// The low word of wParam carries the control id and the high word the notification code.
#define WM_COMMAND 0x0111
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_FINDSTRINGEXACT 0x0158
// The error answer of combo messages, also used as "no selection" in ControlInfo::curSel.
#define CB_ERR (-1)
// Notification codes for the high word of WM_COMMAND's wParam.
#define BN_CLICKED 0
#define CBN_SELCHANGE 1
#define BST_UNCHECKED 0
#define BST_CHECKED 1

// PressEnter and PressEscape send IDOK and IDCANCEL as commands, and CDialog::OnCommand maps them
// to OnOK and OnCancel.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
// Id given to template controls that are not looked up by id.
#define IDC_STATIC (-1)

// The low nibble picks the buttons and the next bits pick the icon, combined with |; for example,
// MB_OK | MB_ICONEXCLAMATION = 0x30.
#define MB_OK 0x0L
#define MB_OKCANCEL 0x1L
#define MB_YESNOCANCEL 0x3L
#define MB_YESNO 0x4L
#define MB_ICONHAND 0x10L
#define MB_ICONQUESTION 0x20L
#define MB_ICONEXCLAMATION 0x30L
#define MB_ICONASTERISK 0x40L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK

// GW_CHILD gives the first child and GW_HWNDNEXT the next sibling, in the orders described at
// GetDesktopWindow.
#define GW_HWNDNEXT 2
#define GW_CHILD 5

#define SW_HIDE 0
#define SW_SHOW 5

// One mask flag combined by | with one colour-depth value; for example, ILC_COLOR24 | ILC_MASK =
// 0x19.
#define ILC_MASK 0x0001
#define ILC_COLOR 0x0000
#define ILC_COLORDDB 0x00FE
#define ILC_COLOR8 0x0008
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020

#define LANG_JAPANESE_JAPAN 0x0411
#define CLR_NONE 0xFFFFFFFFL

// The shape of a bitmap, as GetObjectA fills it.
typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP;

// An untyped GDI handle; CGdiObject keeps bitmaps and fonts under this type.
typedef void* HGDIOBJ;

// Fonts and the system's metrics of them.
#define LF_FACESIZE 32
#define FW_NORMAL 400
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define SPI_GETNONCLIENTMETRICS 0x0029

// Input to CreateFontIndirectA. lfFaceName holds at most LF_FACESIZE - 1 = 31 characters plus the
// terminator.
typedef struct tagLOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;

// Filled by SystemParametersInfoA with SPI_GETNONCLIENTMETRICS; the caller sets cbSize to the
// structure's size first.
typedef struct tagNONCLIENTMETRICSA {
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    LOGFONTA lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    LOGFONTA lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    LOGFONTA lfMenuFont;
    LOGFONTA lfStatusFont;
    LOGFONTA lfMessageFont;
    int iPaddedBorderWidth;
} NONCLIENTMETRICSA;
typedef NONCLIENTMETRICSA NONCLIENTMETRICS;

// Stock icons.
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_INFORMATION IDI_ASTERISK

extern "C" {
// Windows.
UI_API HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR pszClass, LPCSTR pszText, DWORD dwStyle, int x, int y,
                                   int cx, int cy, HWND hParent, HMENU hMenu, HINSTANCE hInstance, LPVOID pParam);
// CreateIndirect uses it to refuse a child dialog whose parent is not a live window.
UI_API BOOL WINAPI IsWindow(HWND hWnd);
UI_API BOOL WINAPI DestroyWindow(HWND hWnd);
UI_API HWND WINAPI GetParent(HWND hWnd);
UI_API HWND WINAPI GetDlgItem(HWND hDlg, int nId);
UI_API int WINAPI GetDlgCtrlID(HWND hWnd);
UI_API BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR pszText);
UI_API int WINAPI GetWindowTextA(HWND hWnd, LPSTR pszBuffer, int nMax);
UI_API int WINAPI GetWindowTextLengthA(HWND hWnd);
UI_API BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nId, LPCSTR pszText);
UI_API UINT WINAPI GetDlgItemTextA(HWND hDlg, int nId, LPSTR pszBuffer, int nMax);
UI_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
UI_API BOOL WINAPI IsWindowEnabled(HWND hWnd);
UI_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
UI_API BOOL WINAPI IsWindowVisible(HWND hWnd);
// The desktop is the parent of every top-level window; it is no window of the table itself. Its children, in Z
// order, are the top-level windows, the newest on top; a window's own children come in creation order.
UI_API HWND WINAPI GetDesktopWindow();
// uCmd is GW_CHILD or GW_HWNDNEXT. GW_CHILD on the desktop gives the newest top-level window,
// because the newest is on top.
UI_API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
// The program that made a window (see ui/headless.h); answers its thread, 0 for no window.
UI_API DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
// Processes, as far as a window's owner is asked about: NULL once the program has ended.
UI_API HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// Writes the program's image path into lpExeName and its length into *lpdwSize. The handle comes
// from OpenProcess and is given back with CloseHandle.
UI_API BOOL WINAPI QueryFullProcessImageNameA(HANDLE hProcess, DWORD dwFlags, LPSTR lpExeName, LPDWORD lpdwSize);
UI_API BOOL WINAPI CloseHandle(HANDLE hObject);
// The ids of the programs that run (this one included), as many as cb bytes hold; *lpcbNeeded: the bytes written.
UI_API BOOL WINAPI EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded);
// A window's rectangle on the screen (a child's position counts from its parent's), and moving one.
UI_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
// X and Y of a child count from its parent, as GetWindowRect answers them.
UI_API BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
UI_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nId, UINT uCheck);
UI_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nId);
UI_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nFirst, int nLast, int nCheck);
// CWnd::SendMessage, the control wrappers and the DDX_ functions all send their messages through
// it.
UI_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
UI_API LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nId, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Shows nothing. It logs the call and answers the next queued answer, or else the default answer.
UI_API int WINAPI MessageBoxA(HWND hWnd, LPCSTR pszText, LPCSTR pszCaption, UINT uType);
// Only appends uType to the beep log and answers TRUE.
UI_API BOOL WINAPI MessageBeep(UINT uType);
UI_API BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT uiParam, LPVOID pvParam, UINT fWinIni);
// Only the system's stock icons (hInstance NULL).
UI_API HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR pszName);

// GDI bitmaps.
UI_API HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR pszName);
// Deletes a bitmap or a font. FontCount counts the fonts not yet deleted here.
UI_API BOOL WINAPI DeleteObject(HGDIOBJ hObject);
UI_API int WINAPI GetObjectA(HGDIOBJ hObject, int cbBuffer, LPVOID pv);
UI_API HFONT WINAPI CreateFontIndirectA(const LOGFONTA* plf);

// Image lists.
UI_API HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
UI_API BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
UI_API int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// Pixels of hbmImage with the colour crMask become the masked part of the new image.
UI_API int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
UI_API BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i);
UI_API int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
UI_API BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
}

// Maps the plain names to the ANSI functions. Because afx_ui.h sees these macros, member names
// such as CWnd::SetWindowText and CWnd::SendMessage are really declared as SetWindowTextA and
// SendMessageA. Callers and definitions agree only while both see the macros.
#define LoadBitmap LoadBitmapA
#define MessageBox MessageBoxA
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA
#define SetDlgItemText SetDlgItemTextA
#define GetDlgItemText GetDlgItemTextA
#define SendMessage SendMessageA
#define SystemParametersInfo SystemParametersInfoA
#define LoadIcon LoadIconA
#define CreateFontIndirect CreateFontIndirectA

#endif  // _WIN32
