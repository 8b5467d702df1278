// The automation client of the Dunlin map program: its four versions with their installation keys, detection,
// the connection (attach or create, then wait for the window to show), and its members as wrappers.
#pragma once

#include <vector>

#include <platform/afxdisp.h>
#include <platform/platform.h>
#include <ui/win_ui.h>

namespace Dunlin {

// One version of the program: its product key below HKEY_LOCAL_MACHINE "Software\" and its ProgID.
struct DunlinProduct {
    CString strKey;
    CString strProgId;
};

// The four versions, newest first, under the two vendor keys of the installation.
std::vector<DunlinProduct> DunlinProducts(LPCSTR pszVendorKeyA, LPCSTR pszVendorKeyB);

// The product key names an installation: its AppPath value is a file that exists.
BOOL IsProductInstalled(LPCSTR pszKey);

// A coordinate as MoveTo takes it: degrees "/" minutes "/" thousandths of an arc-second.
CString FormatMoveToText(double degrees);

// The program's members; each is looked up by name right before its call, and a name that does not resolve
// skips the call (the wrapper answers 0).
class IDunlin : public COleDispatchDriver {
public:
    LONG GetHwndMain();
    BOOL MoveTo(LPCSTR pszLatitude, LPCSTR pszLongitude);
};

class CDunlin : public IDunlin {
public:
    explicit CDunlin(std::vector<DunlinProduct> products);
    virtual ~CDunlin();

    static constexpr long kWaitMs = 10000;  // the visibility wait, by the processor clock

    BOOL Detect(LPCSTR pszKey, LPCSTR pszProgId);
    BOOL DetectAny();
    BOOL Connect(LPCSTR pszProgId, LPCSTR pszKey);
    BOOL ConnectAny();
    // The connection counts while the driver holds an object that still answers and its main window exists.
    BOOL IsConnected();
    double GetLatitudeOfMap();
    double GetLongitudeOfMap();

    HWND m_hMainWnd = nullptr;
    CString m_strProgId;
    std::vector<DunlinProduct> m_products;

private:
    // How far connecting to one version got: nothing to use (its program not reached, or its object has no
    // HwndMain to name its window by, and so tells nothing of it), its program reached with no map to move (no
    // window, or no object of its own), or connected.
    enum class Reached { Nothing, NoMap, Connected };
    Reached Reach(LPCSTR pszProgId, LPCSTR pszKey);
    double GetDegrees(LPCSTR pszName);
    // The object held can name its main window; one that cannot stays held until the next attempt.
    BOOL HasHwndMain();
    // TRUE when the main window the program named exists; otherwise the object is let go, no window kept.
    BOOL HoldsWindow();
};

}  // namespace Dunlin
