// The process-wide window table behind the headless windowing functions.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/headless.h"

class CWnd;

namespace ui::detail {

struct Window {
    HWND hwnd = nullptr;
    HWND parent = nullptr;
    std::vector<HWND> children;
    ControlKind kind = ControlKind::Window;
    std::string className;
    int id = 0;
    std::string text;
    RECT rect{};
    DWORD style = 0;
    DWORD exStyle = 0;
    int check = 0;
    std::vector<std::pair<std::string, DWORD_PTR>> items;
    int curSel = CB_ERR;
    HICON icon = nullptr;
    HFONT font = nullptr;
    UINT templateId = 0;
    DWORD process = 0;                 // the program that made it
    CWnd* owner = nullptr;             // the object attached to the window, if any
    std::unique_ptr<CWnd> wrapper;     // made on demand for a window that has no object (FromHandle)
};

Window* Find(HWND hWnd);
HWND Create(ControlKind kind, const std::string& className, HWND parent, int id, const std::string& text,
            const RECT& rect, DWORD style, DWORD exStyle);
// Sends WM_COMMAND to the window's attached object, if it has one.
void NotifyCommand(HWND hParent, int id, int code, HWND hControl);
bool IsCombo(const Window& w);
bool IsButtonKind(const Window& w);
// The font of dialogs built from a template naming it: one per face and size, alive as long as the process.
HFONT TemplateFont(const char* face, int pointSize);
bool IsTemplateFont(HFONT h);

}  // namespace ui::detail
