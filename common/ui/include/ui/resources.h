// Resource tables of a module: dialog templates and bitmaps as data, registered per module handle.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "ui/win_ui.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace ui {

enum class ControlKind { GroupBox, Static, Edit, ComboBox, PushButton, CheckBox, RadioButton, Icon, Line, Dialog, Window };

// One control of a dialog template; rectangle in dialog units (x, y, width, height).
struct DialogControl {
    ControlKind kind;
    int id;  // IDC_STATIC for none
    const char* text;
    short x, y, cx, cy;
    DWORD style;  // complete style, WS_CHILD included
    DWORD exStyle;
};

struct DialogTemplate {
    UINT id;
    WORD language;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    const char* caption;
    const char* font;
    WORD pointSize;
    const DialogControl* controls;
    size_t controlCount;
};

// A bitmap resource: width x height pixels, drawn as deterministic placeholder images of 16 x 16 cells on the
// given background (the colour the loaders treat as transparent).
struct BitmapResource {
    UINT id;
    int width;
    int height;
    COLORREF background;
};

// Registers resources under a module handle for as long as the object lives; a module may hold several.
class UI_API ModuleResources {
public:
    ModuleResources(HINSTANCE module, std::initializer_list<const DialogTemplate*> dialogs,
                    std::initializer_list<BitmapResource> bitmaps);
    ModuleResources(HINSTANCE module, std::vector<const DialogTemplate*> dialogs, std::vector<BitmapResource> bitmaps);
    ~ModuleResources();
    ModuleResources(const ModuleResources&) = delete;
    ModuleResources& operator=(const ModuleResources&) = delete;

    HINSTANCE module() const { return module_; }

private:
    HINSTANCE module_;
    std::vector<const DialogTemplate*> dialogs_;
    std::vector<BitmapResource> bitmaps_;
};

UI_API const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id);
UI_API const BitmapResource* FindBitmapResource(HINSTANCE module, UINT id);

// The handle of the module (shared object or program) that compiles this call: its load address, as on Windows.
static inline HINSTANCE ThisModule() {
#ifdef _WIN32
    return GetModuleHandle(nullptr);
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ThisModule), &info) == 0) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
#endif
}

}  // namespace ui
