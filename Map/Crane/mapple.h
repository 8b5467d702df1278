// The automation client of the Crane map program: its members as wrappers over the dispatch driver, the
// connection (attach or create), the program's main window and the view read from it.
#pragma once

#include <set>

#include <platform/afxdisp.h>
#include <platform/platform.h>
#include <ui/win_ui.h>

namespace Crane {

// The program's members; each is looked up by name right before its call, and a name that does not resolve
// skips the call (getters and methods answer 0).
class IMapple : public COleDispatchDriver {
public:
    void SetVisible(LONG nVisible);
    BOOL Move(LONG nLonMs, LONG nLatMs);
    BOOL MoveWindow(LONG nLeft, LONG nTop, LONG nRight, LONG nBottom);
    BOOL SetZoom(LONG nZoom);
    BOOL SetMapClass(short nMapClass);
    LONG GetLat();
    LONG GetLon();

protected:
    LONG GetLong(LPCSTR pszName);
    short GetShort(LPCSTR pszName);
};

class CMapple : public IMapple {
public:
    CMapple();
    virtual ~CMapple();

    static constexpr const char* kProgId = "Mapple.Document";
    static constexpr long kWaitMs = 10000;  // the window search, by the processor clock

    // The connection is alive exactly when the program answers the name Visible.
    BOOL IsAlive();
    BOOL IsRegistered();
    BOOL Connect(LPCSTR pszProgId);
    // bAttached: the program already ran, so its window is one of those already there.
    void FindMainWindow(BOOL bAttached = FALSE);
    void ReadViewState();

    std::set<HWND> m_windows;
    HWND m_hMainWnd = nullptr;
    CString m_strTitle;
    CString m_strProgId;
    BOOL m_bViewSaved = FALSE;
    LONG m_nZoom = 0;
    short m_nMapClass = 0;
    RECT m_rcWindow{};
    LONG m_nLatMs = 0;
    LONG m_nLonMs = 0;
    CString m_strServerImage;  // the program's executable in its long form, as its class is registered; "" unknown

private:
    enum class Owner { Program, Other, Unknown };
    BOOL TitleMatches(HWND hWnd) const;
    // How many programs run from the server's executable; 0 when it cannot be told.
    int RunningCopies() const;
    // Whether the program made the window, as the executables of the two tell; Unknown when either cannot be read.
    Owner OwnerOf(HWND hWnd) const;
};

}  // namespace Crane
