// Resource tables, bitmaps and image lists.
#include <algorithm>
#include <utility>
#include <map>
#include <cstring>
#include <memory>
#include <string>

#include "ui/afx_ui.h"
#include "ui/headless.h"
#include "window_table.h"

namespace {

// One module's resource tables as registered by a ModuleResources object; both pointers refer to
// that object's own vectors and stay valid until its destructor removes this entry.
struct Registration {
    HINSTANCE module;
    const std::vector<const ui::DialogTemplate*>* dialogs;
    const std::vector<ui::BitmapResource>* bitmaps;
};

// Registered tables in registration order; the vector is allocated once and never freed, so
// ModuleResources destructors running during static teardown can still erase from it.
std::vector<Registration>& Registrations() {
    static auto* r = new std::vector<Registration>;
    return *r;
}

struct Bitmap {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
};

// Marks a transparent image pixel; colours built with RGB have a zero top byte and so never equal
// it.
constexpr COLORREF kMasked = 0xFFFFFFFF;

struct Image {
    int cx = 0, cy = 0;
    std::vector<COLORREF> pixels;  // kMasked where transparent
};

// Every image of a list has the list's cx and cy, and flags decides whether ImageList_AddMasked
// applies a mask.
struct ImageList {
    int cx = 0, cy = 0;
    UINT flags = 0;
    std::vector<Image> images;
};

// Bitmaps, fonts and image lists all draw handles from the one counter next, which steps by 16 and
// never goes back, so no two objects of any kind share a handle and a deleted handle is never
// reused. fonts also holds the template fonts, which is why FontCount subtracts templateFonts.
struct Gdi {
    std::map<HBITMAP, std::unique_ptr<Bitmap>> bitmaps;
    std::map<HFONT, LOGFONTA> fonts;
    std::map<std::pair<std::string, int>, HFONT> templateFonts;  // kept for the life of the process
    // Face that SystemParametersInfoA reports for all its fonts; SetSystemMenuFontFace replaces
    // it.
    std::string menuFontFace = "Meiryo UI";
    std::map<HIMAGELIST, std::unique_ptr<ImageList>> lists;
    uintptr_t next = 0x20000000;
    // One-shot: set by FailNextImageListCreate and cleared by the next ImageList_Create, which
    // then fails.
    bool failNextList = false;
};

Gdi& gdi() {
    static auto* g = new Gdi;
    return *g;
}

// Null when the handle is not a live bitmap, such as a font or an already deleted bitmap.
Bitmap* FindBitmap(HGDIOBJ h) {
    auto it = gdi().bitmaps.find(static_cast<HBITMAP>(h));
    return it == gdi().bitmaps.end() ? nullptr : it->second.get();
}

ImageList* FindList(HIMAGELIST h) {
    auto it = gdi().lists.find(h);
    return it == gdi().lists.end() ? nullptr : it->second.get();
}

// A placeholder picture per 16 x 16 cell: background, a frame and a pattern derived from the resource id and the
// cell number, so every image differs and the background shows where a mask applies.
void Paint(Bitmap& b, const ui::BitmapResource& r) {
    b.width = r.width;
    b.height = r.height;
    // The background fills everything first; only frame and pattern pixels are overwritten below.
    b.pixels.assign(static_cast<size_t>(r.width) * static_cast<size_t>(r.height), r.background);
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            // Cells are 16 wide from the left, so x = 37 gives cell 2, column 5; the cell number
            // ignores y, so cells stacked in one column look alike.
            int cell = x / 16, cx = x % 16, cy = y % 16;
            uint32_t seed = (r.id * 2654435761u) ^ (static_cast<uint32_t>(cell) * 40503u);
            // Rows and columns 1 and 14 form the frame, while 0 and 15 stay background, leaving a
            // gap between neighbouring cells.
            bool frame = cx == 1 || cx == 14 || cy == 1 || cy == 14;
            bool bit = ((seed >> ((cx + cy * 3) % 29)) & 1u) != 0;
            bool inside = cx > 1 && cx < 14 && cy > 1 && cy < 14;
            if (frame || (inside && bit)) {
                // Each channel takes 7 bits of the seed, so none exceeds 127; a colour equal to
                // the background has its low bit flipped so the pattern stays visible.
                COLORREF c = RGB(seed & 0x7F, (seed >> 8) & 0x7F, (seed >> 16) & 0x7F);
                if (c == r.background) c ^= 1;
                b.pixels[static_cast<size_t>(y) * static_cast<size_t>(r.width) + static_cast<size_t>(x)] = c;
            }
        }
    }
}

}  // namespace

namespace ui {

// Registers pointers to this object's vectors, not copies; lookups see the tables for as long as
// this object lives.
ModuleResources::ModuleResources(HINSTANCE module, std::initializer_list<const DialogTemplate*> dialogs,
                                 std::initializer_list<BitmapResource> bitmaps)
    : module_(module), dialogs_(dialogs), bitmaps_(bitmaps) {
    Registrations().push_back({module_, &dialogs_, &bitmaps_});
}

ModuleResources::ModuleResources(HINSTANCE module, std::vector<const DialogTemplate*> dialogs,
                                 std::vector<BitmapResource> bitmaps)
    : module_(module), dialogs_(std::move(dialogs)), bitmaps_(std::move(bitmaps)) {
    Registrations().push_back({module_, &dialogs_, &bitmaps_});
}

// Finds its own entry by the address of dialogs_, unique to this object, so other registrations
// for the same module stay.
ModuleResources::~ModuleResources() {
    auto& r = Registrations();
    r.erase(std::remove_if(r.begin(), r.end(), [this](const Registration& g) { return g.dialogs == &dialogs_; }), r.end());
}

// Searches registrations for module in registration order and returns the first template with a
// matching id, skipping null entries; null when none matches.
const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id) {
    for (const Registration& g : Registrations()) {
        if (g.module != module) continue;
        for (const DialogTemplate* t : *g.dialogs)
            if (t && t->id == id) return t;
    }
    return nullptr;
}

// Returns a pointer into the registered vector, usable only while the registering ModuleResources
// lives.
const BitmapResource* FindBitmapResource(HINSTANCE module, UINT id) {
    for (const Registration& g : Registrations()) {
        if (g.module != module) continue;
        for (const BitmapResource& b : *g.bitmaps)
            if (b.id == id) return &b;
    }
    return nullptr;
}

void FailNextImageListCreate() { gdi().failNextList = true; }

// A null face becomes an empty string; it is cut to LF_FACESIZE - 1 characters when copied out.
void SetSystemMenuFontFace(const char* face) { gdi().menuFontFace = face ? face : ""; }

// Counts the fonts callers created: template fonts sit in fonts too but DeleteObject refuses them,
// so subtracting their count leaves the rest.
size_t FontCount() { return gdi().fonts.size() - gdi().templateFonts.size(); }

namespace detail {

// One shared font per face and point size, created on first request; face must not be null, since
// it builds the key string.
HFONT TemplateFont(const char* face, int pointSize) {
    Gdi& g = gdi();
    auto key = std::make_pair(std::string(face), pointSize);
    if (auto it = g.templateFonts.find(key); it != g.templateFonts.end()) return it->second;
    LOGFONTA lf{};
    // For example 9 points gives -(864 + 36) / 72 = -12 and 10 points gives -13; the negative
    // height asks for character height.
    lf.lfHeight = -(pointSize * 96 + 36) / 72;  // points at 96 dots per inch, rounded
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    HFONT h = CreateFontIndirectA(&lf);
    // CreateFontIndirectA has put the handle in fonts; recording it here is what IsTemplateFont
    // and FontCount rely on.
    g.templateFonts.emplace(key, h);
    return h;
}

bool IsTemplateFont(HFONT h) {
    for (const auto& [key, font] : gdi().templateFonts)
        if (font == h) return true;
    return false;
}

}  // namespace detail

// A copy of the rows of pixels; empty for an unknown or deleted handle.
std::vector<COLORREF> BitmapPixels(HBITMAP hBitmap) {
    Bitmap* b = FindBitmap(hBitmap);
    return b ? b->pixels : std::vector<COLORREF>{};
}

// A copy of one image's rows, with kMasked where a pixel was masked; empty for an unknown list or
// an out-of-range index.
std::vector<COLORREF> ImageListPixels(HIMAGELIST himl, int index) {
    ImageList* l = FindList(himl);
    if (!l || index < 0 || index >= static_cast<int>(l->images.size())) return {};
    return l->images[static_cast<size_t>(index)].pixels;
}

}  // namespace ui

extern "C" {

// Each call paints a fresh bitmap under a new handle, so loading the same id twice gives two
// objects to delete separately.
HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR pszName) {
    if (!IS_INTRESOURCE(pszName)) return nullptr;  // resources here are numbered only
    const ui::BitmapResource* r = ui::FindBitmapResource(hInstance, static_cast<UINT>(reinterpret_cast<uintptr_t>(pszName)));
    // A resource with no area is refused rather than painted.
    if (!r || r->width <= 0 || r->height <= 0) return nullptr;
    auto b = std::make_unique<Bitmap>();
    Paint(*b, *r);
    Gdi& g = gdi();
    HBITMAP h = reinterpret_cast<HBITMAP>(g.next);
    g.next += 16;
    g.bitmaps.emplace(h, std::move(b));
    return h;
}

// Bitmaps are tried first, then fonts; image lists and any other handle give FALSE.
BOOL WINAPI DeleteObject(HGDIOBJ hObject) {
    Gdi& g = gdi();
    if (g.bitmaps.erase(static_cast<HBITMAP>(hObject))) return TRUE;
    auto f = g.fonts.find(static_cast<HFONT>(hObject));
    // The dialogs' template fonts belong to the system, as on Windows; deleting one is refused.
    if (f == g.fonts.end() || ui::detail::IsTemplateFont(f->first)) return FALSE;
    g.fonts.erase(f);
    return TRUE;
}

// Fonts are tried before bitmaps; a null pv returns the size needed, and a smaller buffer gives 0.
int WINAPI GetObjectA(HGDIOBJ hObject, int cbBuffer, LPVOID pv) {
    Gdi& g = gdi();
    if (auto f = g.fonts.find(static_cast<HFONT>(hObject)); f != g.fonts.end()) {
        if (!pv) return sizeof(LOGFONTA);
        if (cbBuffer < static_cast<int>(sizeof(LOGFONTA))) return 0;
        *static_cast<LOGFONTA*>(pv) = f->second;
        return sizeof(LOGFONTA);
    }
    Bitmap* b = FindBitmap(hObject);
    if (!b) return 0;
    if (!pv) return sizeof(BITMAP);
    if (cbBuffer < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm{};
    bm.bmWidth = b->width;
    bm.bmHeight = b->height;
    // Rows are reported as 32-bit pixels, so a 48-wide bitmap has 192 bytes a row.
    bm.bmWidthBytes = b->width * 4;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 32;
    *static_cast<BITMAP*>(pv) = bm;
    return sizeof(BITMAP);
}

// Each call stores a copy under a new handle, so two equal LOGFONTs still make two fonts.
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* plf) {
    if (!plf) return nullptr;
    Gdi& g = gdi();
    HFONT h = reinterpret_cast<HFONT>(g.next);
    g.next += 16;
    LOGFONTA lf = *plf;
    // Forces a terminator so the stored face is a string even if the caller filled all LF_FACESIZE
    // bytes.
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    g.fonts.emplace(h, lf);
    return h;
}

BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT uiParam, LPVOID pvParam, UINT) {
    if (uiAction != SPI_GETNONCLIENTMETRICS || !pvParam) return FALSE;
    auto* m = static_cast<NONCLIENTMETRICSA*>(pvParam);
    // Callers state the size of the structure they pass, as on Windows; a wrong one is refused.
    if (uiParam != sizeof(NONCLIENTMETRICSA) || m->cbSize != sizeof(NONCLIENTMETRICSA)) return FALSE;
    *m = NONCLIENTMETRICSA{};
    // The structure was zeroed just above, so members not set here read as zero.
    m->cbSize = sizeof(NONCLIENTMETRICSA);
    m->iBorderWidth = 1;
    m->iScrollWidth = m->iScrollHeight = 17;
    m->iCaptionWidth = m->iCaptionHeight = 22;
    m->iSmCaptionWidth = m->iSmCaptionHeight = 22;
    m->iMenuWidth = m->iMenuHeight = 19;
    LOGFONTA lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    std::strncpy(lf.lfFaceName, gdi().menuFontFace.c_str(), LF_FACESIZE - 1);
    // All five fonts share one 12-pixel LOGFONT using the current menuFontFace.
    m->lfCaptionFont = m->lfSmCaptionFont = m->lfMenuFont = m->lfStatusFont = m->lfMessageFont = lf;
    return TRUE;
}

// Only the stock asterisk with a null instance is known; any other request gives null.
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR pszName) {
    if (hInstance != nullptr || pszName != IDI_ASTERISK) return nullptr;
    // A shared stock icon: the same handle every time, never destroyed.
    return reinterpret_cast<HICON>(static_cast<uintptr_t>(0x7F04));
}

// The initial and grow counts are ignored.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int) {
    Gdi& g = gdi();
    // The one-shot failure is consumed before the size check, so even a call with a bad size uses
    // it up.
    if (g.failNextList) {
        g.failNextList = false;
        return nullptr;
    }
    if (cx <= 0 || cy <= 0) return nullptr;
    auto l = std::make_unique<ImageList>();
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    HIMAGELIST h = reinterpret_cast<HIMAGELIST>(g.next);
    g.next += 16;
    g.lists.emplace(h, std::move(l));
    return h;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) { return gdi().lists.erase(himl) ? TRUE : FALSE; }

// The bitmap is a strip of images of the list's size, left to right; a bitmap narrower than one image adds none.
int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
    ImageList* l = FindList(himl);
    Bitmap* b = FindBitmap(hbmImage);
    // The bitmap must hold at least one whole image; from a taller bitmap only the top cy rows are
    // used.
    if (!l || !b || b->height < l->cy || b->width < l->cx) return -1;
    // Masking needs both ILC_MASK on the list and a real mask colour; otherwise pixels are copied
    // unchanged.
    bool masked = (l->flags & ILC_MASK) != 0 && crMask != CLR_NONE;
    int first = static_cast<int>(l->images.size());
    // A 40-wide bitmap in a 16-wide list gives 2 images, and its last 8 columns are dropped.
    int count = b->width / l->cx;
    for (int n = 0; n < count; ++n) {
        Image img;
        img.cx = l->cx;
        img.cy = l->cy;
        img.pixels.reserve(static_cast<size_t>(l->cx * l->cy));
        for (int y = 0; y < l->cy; ++y) {
            for (int x = 0; x < l->cx; ++x) {
                COLORREF c = b->pixels[static_cast<size_t>(y) * static_cast<size_t>(b->width) + static_cast<size_t>(n * l->cx + x)];
                img.pixels.push_back(masked && c == crMask ? kMasked : c);
            }
        }
        l->images.push_back(std::move(img));
    }
    // Index of the first added image, e.g. 3 when the list already held 3.
    return first;
}

// The mask bitmap is ignored and CLR_NONE turns masking off.
int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP) { return ImageList_AddMasked(himl, hbmImage, CLR_NONE); }

BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
    ImageList* l = FindList(himl);
    if (!l) return FALSE;
    // An index of -1 clears the list; removing one image shifts every later index down by one.
    if (i == -1) {
        l->images.clear();
        return TRUE;
    }
    if (i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
    l->images.erase(l->images.begin() + i);
    return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
    ImageList* l = FindList(himl);
    return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    ImageList* l = FindList(himl);
    if (!l || !cx || !cy) return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

}  // extern "C"

// ---- class library wrappers ----

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    // The handle is dropped even when the delete is refused, as for a template font.
    m_hObject = nullptr;
    return ok;
}

// A null handle is refused and leaves the held object alone; otherwise the held object is deleted
// before taking the new one.
BOOL CBitmap::Attach(HBITMAP hBitmap) {
    if (!hBitmap) return FALSE;
    DeleteObject();
    m_hObject = hBitmap;
    return TRUE;
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const { return ::GetObjectA(m_hObject, sizeof(BITMAP), pBitMap); }

// A second Create on an object already holding a list fails rather than replacing it.
BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    if (m_hImageList) return FALSE;
    m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    return m_hImageList != nullptr;
}

BOOL CImageList::DeleteImageList() {
    if (!m_hImageList) return FALSE;
    BOOL ok = ImageList_Destroy(m_hImageList);
    // Forgets the handle whether or not the destroy succeeded.
    m_hImageList = nullptr;
    return ok;
}

// A null pbmImage or an unknown list gives -1.
int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
    return ImageList_AddMasked(m_hImageList, pbmImage ? static_cast<HBITMAP>(*pbmImage) : nullptr, crMask);
}

BOOL CImageList::Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }

int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
