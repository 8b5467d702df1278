// What a test or the host sees of the headless windows, and how it answers modal dialogs and message boxes.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/resources.h"

namespace ui {

struct ControlInfo {
    ControlKind kind = ControlKind::Window;
    int id = 0;
    std::string text;
    RECT rect{};  // x, y, width, height in dialog units, as in the template
    DWORD style = 0;
    DWORD exStyle = 0;
    bool enabled = false;
    bool visible = false;
    int check = 0;
    std::vector<std::pair<std::string, DWORD_PTR>> items;  // combo list: text and item data
    int curSel = CB_ERR;
    UINT templateId = 0;  // dialogs: the template they were built from
};

UI_API bool GetControlInfo(HWND hWnd, ControlInfo* out);
UI_API std::vector<HWND> GetChildWindows(HWND hWnd);  // in creation (template) order
UI_API size_t WindowCount();                          // windows alive in the process
UI_API const char* ControlKindName(ControlKind kind);

// Programs: every window belongs to the program that made it (GetWindowThreadProcessId), a child to its
// parent's. The calling program is kOwnProcessId; a stand-in program started with StartProcess makes its windows
// between SetCreatingProcess(its id) and setting the previous one back. An ended program's windows stay until
// destroyed, but it can no longer be opened (OpenProcess).
inline constexpr DWORD kOwnProcessId = 0x400;
UI_API DWORD StartProcess(const std::string& image);  // the executable's full path
UI_API void EndProcess(DWORD processId);
UI_API void SetOwnProcessImage(const std::string& image);
UI_API DWORD SetCreatingProcess(DWORD processId);  // answers the one before
// The image of the program that made the window ("" for none known).
UI_API std::string WindowProgram(HWND hWnd);
UI_API size_t OpenProcessHandleCount();  // OpenProcess handles not yet closed

// A click as a user makes it: ignored on a disabled control; check boxes toggle, radio buttons check themselves and
// clear their group; then the parent is told (WM_COMMAND, BN_CLICKED).
UI_API bool ClickButton(HWND hControl);
UI_API bool ClickDlgButton(HWND hDlg, int nId);
// A user picking a combo item: selects it and tells the parent (CBN_SELCHANGE).
UI_API bool SelectComboItem(HWND hCombo, int index);

// Modal dialogs: a script for a template id runs after the dialog's initialisation and answers it through the
// functions above. A dialog without a script is answered as a user pressing Enter (IDOK); one the script leaves
// open ends with -1.
using ModalScript = std::function<void(HWND hDlg)>;
UI_API void SetModalScript(UINT templateId, ModalScript script);
UI_API void ClearModalScripts();

// Keys a user presses in a dialog: Enter and Esc reach it as the commands IDOK and IDCANCEL, whether or not a
// button with that id exists.
UI_API bool PressEnter(HWND hDlg);
UI_API bool PressEscape(HWND hDlg);

// Message boxes: every call is recorded; each answers the next queued answer, else the default answer.
struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
UI_API void SetMessageBoxAnswer(int answer);
UI_API void QueueMessageBoxAnswer(int answer);
UI_API const std::vector<MessageBoxRecord>& MessageBoxLog();
UI_API void ClearMessageBoxLog();

// Beeps: every MessageBeep is recorded with its type.
UI_API const std::vector<UINT>& BeepLog();
UI_API void ClearBeepLog();

// Fonts: the face name of the system's menu font ("Meiryo UI" unless set), and the number of fonts created with
// CreateFontIndirect and not yet deleted.
UI_API void SetSystemMenuFontFace(const char* face);
UI_API size_t FontCount();

// Failure injection: the next image list creation fails.
UI_API void FailNextImageListCreate();

// Pixels of a loaded bitmap or of one image of an image list (row-major, 16 x 16 for an image; masked pixels
// of an image are returned as the mask colour 0xFFFFFFFF).
UI_API std::vector<COLORREF> BitmapPixels(HBITMAP hBitmap);
UI_API std::vector<COLORREF> ImageListPixels(HIMAGELIST himl, int index);

}  // namespace ui
