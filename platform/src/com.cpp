/*
 * Provides the COM runtime calls the code uses: BSTRs with a length prefix, one-dimensional
 * SAFEARRAYs, VARIANT init, clear and copy, a per-thread apartment count, and a class table that
 * maps CLSIDs and ProgIDs to factory functions, with a list of running objects. Strings and arrays
 * are tracked in a mutex-guarded Tracker and classes in a mutex-guarded ClassTable; both are
 * allocated once and never freed. Tests read counts of live strings, arrays and objects and of bad
 * frees, and can make allocations or creations fail. A thread must call CoInitialize, and the
 * class must be registered, before CoCreateInstance succeeds.
 */
#include "platform/com.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/exdisp.h"
#include "platform/mshtml.h"
#include "platform/msxml.h"
#include "platform/nls.h"

#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000DL)

// Public interface and class identifiers.
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatchEx = {0xA6EF9860, 0xC720, 0x11D0, {0x93, 0x37, 0x00, 0xA0, 0xC9, 0x0D, 0xCA, 0xA9}};
const CLSID CLSID_InternetExplorer = {0x0002DF01, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
const CLSID CLSID_ShellWindows = {0x9BA05972, 0xF6A8, 0x11CF, {0xA4, 0x42, 0x00, 0xA0, 0xC9, 0x0A, 0x8F, 0x39}};
const IID IID_IShellWindows = {0x85CB6900, 0x4D95, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
const IID IID_IHTMLDocument2 = {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
const IID IID_IHTMLWindow2 = {0x332C4427, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
const IID IID_IHTMLElementCollection = {0x3050F21F, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
const IID IID_IHTMLElement = {0x3050F1FF, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
const IID IID_IHTMLAnchorElement = {0x3050F1DA, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
const IID IID_IHTMLInputElement = {0x3050F5D2, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
const IID IID_IHTMLOptionElement = {0x3050F211, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
const CLSID CLSID_XMLHTTPRequest = {0xED8C108E, 0x4349, 0x11D2, {0x91, 0xA4, 0x00, 0xC0, 0x4F, 0x79, 0x69, 0xE8}};
const IID IID_IXMLHTTPRequest = {0xED8C108D, 0x4349, 0x11D2, {0x91, 0xA4, 0x00, 0xC0, 0x4F, 0x79, 0x69, 0xE8}};

namespace {

// bstrs holds the text pointers handed out and arrays the SAFEARRAY addresses; a free of any other
// address is only counted in badFrees.
struct Tracker {
    std::mutex mutex;
    std::unordered_set<const void*> bstrs;
    std::unordered_set<const void*> arrays;
    long badFrees = 0;
    long allocationsLeft = -1;  // < 0: no injected failure
};

Tracker& tracker() {
    static Tracker* t = new Tracker;  // outlives every static that frees a string at exit
    return *t;
}

// Changed by ObjectCounter construction and destruction, atomically and outside the tracker's
// mutex.
std::atomic<long> g_liveObjects{0};

// Takes one allocation from the injected budget; false when it is used up.
bool AllowAllocation(Tracker& t) {
    // The caller holds the tracker's mutex. Example: after FailAllocationsAfter(2), two
    // allocations pass and every later one fails until the budget is set negative again.
    if (t.allocationsLeft < 0) return true;
    if (t.allocationsLeft == 0) return false;
    --t.allocationsLeft;
    return true;
}

// lastContext is the dwClsContext of the latest CoCreateInstance that found this class; it is set
// even when an injected failure then ends the call.
struct ClassEntry {
    std::string progId;
    CLSID clsid;
    DWORD context;
    com::Factory factory;
    DWORD lastContext = 0;
};

// failures holds one injected HRESULT per CLSID; each running object carries one reference taken
// by RegisterActiveObject.
struct ClassTable {
    std::mutex mutex;
    std::vector<ClassEntry> classes;
    std::vector<std::pair<CLSID, HRESULT>> failures;
    std::vector<std::pair<CLSID, IUnknown*>> running;
};

ClassTable& classes() {
    static ClassTable* t = new ClassTable;
    return *t;
}

// Per thread, the number of CoInitialize calls minus CoUninitialize calls; CoCreateInstance only
// checks it for zero.
thread_local int t_apartmentDepth = 0;

// Compares byte by byte and folds only ASCII lower-case letters; the lengths must match.
bool SameProgId(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// 0 for a type not listed, which SafeArrayCreate then refuses.
size_t ElementSize(VARTYPE vt) {
    switch (vt) {
        case VT_UI1: return 1;
        case VT_I2:
        case VT_BOOL: return 2;
        case VT_I4:
        case VT_R4:
        case VT_ERROR: return 4;
        case VT_R8:
        case VT_DATE: return 8;
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_UNKNOWN: return sizeof(void*);
        case VT_VARIANT: return sizeof(VARIANT);
        default: return 0;
    }
}

}  // namespace

// BSTR -------------------------------------------------------------------------------------------------------

BSTR STDAPICALLTYPE SysAllocStringLen(const OLECHAR* pch, UINT cch) {
    // The cap keeps cch * 2 within the DWORD byte length. Layout: a DWORD byte length, then the
    // text and a NUL, with the returned pointer at the text. For example, cch 3 takes 4 + 8 bytes
    // and stores 6.
    if (cch > 0x3FFFFFF0u) return nullptr;
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!AllowAllocation(t)) return nullptr;
    size_t bytes = sizeof(DWORD) + (static_cast<size_t>(cch) + 1) * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    if (!block) return nullptr;
    DWORD byteLen = cch * static_cast<DWORD>(sizeof(OLECHAR));
    std::memcpy(block, &byteLen, sizeof byteLen);
    auto* text = reinterpret_cast<OLECHAR*>(block + sizeof(DWORD));
    // A null pch gives cch zero units.
    if (pch) std::memcpy(text, pch, cch * sizeof(OLECHAR));
    else std::memset(text, 0, cch * sizeof(OLECHAR));
    text[cch] = 0;
    t.bstrs.insert(text);
    return text;
}

BSTR STDAPICALLTYPE SysAllocString(const OLECHAR* psz) {
    // A null source gives a null BSTR, not an empty one.
    if (!psz) return nullptr;
    UINT n = 0;
    while (psz[n]) ++n;
    return SysAllocStringLen(psz, n);
}

void STDAPICALLTYPE SysFreeString(BSTR bstr) {
    if (!bstr) return;
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    // An address that is not tracked, because it was freed already or never allocated here, is
    // counted and not passed to free.
    if (t.bstrs.erase(bstr) == 0) {
        ++t.badFrees;
        return;
    }
    std::free(reinterpret_cast<unsigned char*>(bstr) - sizeof(DWORD));
}

UINT STDAPICALLTYPE SysStringByteLen(BSTR bstr) {
    if (!bstr) return 0;
    DWORD n;
    // Reads the byte length stored just before the text; a null BSTR gives 0.
    std::memcpy(&n, reinterpret_cast<unsigned char*>(bstr) - sizeof(DWORD), sizeof n);
    return n;
}

UINT STDAPICALLTYPE SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

// SAFEARRAY --------------------------------------------------------------------------------------------------

namespace {
// sa comes first, so the SAFEARRAY* handed out is also the block's address, and ArrayType reads
// the element type back from it.
struct ArrayBlock {
    SAFEARRAY sa;
    VARTYPE vt;
};
VARTYPE ArrayType(SAFEARRAY* psa) { return reinterpret_cast<ArrayBlock*>(psa)->vt; }
}  // namespace

SAFEARRAY* STDAPICALLTYPE SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
    // One dimension is all the platform's callers use.
    size_t elem = ElementSize(vt);
    // Types ElementSize does not know are refused.
    if (cDims != 1 || !rgsabound || elem == 0) return nullptr;
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!AllowAllocation(t)) return nullptr;
    auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
    if (!block) return nullptr;
    size_t count = rgsabound[0].cElements;
    // calloc zeroes the elements, so destroying an array whose strings or pointers were never
    // filled frees nothing; an array with no elements gets null data.
    void* data = count ? std::calloc(count, elem) : nullptr;
    if (count && !data) {
        std::free(block);
        return nullptr;
    }
    block->sa.cDims = 1;
    block->sa.cbElements = static_cast<ULONG>(elem);
    block->sa.pvData = data;
    block->sa.rgsabound[0] = rgsabound[0];
    block->vt = vt;
    t.arrays.insert(&block->sa);
    return &block->sa;
}

SAFEARRAY* STDAPICALLTYPE SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT STDAPICALLTYPE SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa) return S_OK;
    Tracker& t = tracker();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        // An unknown array is counted as a bad free; a locked one is refused and stays tracked and
        // whole.
        if (!t.arrays.count(psa)) {
            ++t.badFrees;
            return E_INVALIDARG;
        }
        if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
        t.arrays.erase(psa);
    }
    // Elements are released after the lock is dropped, since SysFreeString and VariantClear take
    // the same non-recursive mutex.
    size_t count = psa->rgsabound[0].cElements;
    VARTYPE vt = ArrayType(psa);
    for (size_t i = 0; i < count && psa->pvData; ++i) {
        if (vt == VT_BSTR) SysFreeString(static_cast<BSTR*>(psa->pvData)[i]);
        else if (vt == VT_VARIANT) VariantClear(static_cast<VARIANT*>(psa->pvData) + i);
        else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
            if (IUnknown* p = static_cast<IUnknown**>(psa->pvData)[i]) p->Release();
        }
    }
    std::free(psa->pvData);
    std::free(reinterpret_cast<ArrayBlock*>(psa));
    return S_OK;
}

HRESULT STDAPICALLTYPE SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (!psa || !ppvData) return E_INVALIDARG;
    // Each access adds a lock that SafeArrayUnaccessData must take off before SafeArrayDestroy
    // will free the array.
    ++psa->cLocks;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT STDAPICALLTYPE SafeArrayUnaccessData(SAFEARRAY* psa) {
    if (!psa || psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

UINT STDAPICALLTYPE SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT STDAPICALLTYPE SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT STDAPICALLTYPE SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (!psa || !plLbound) return E_INVALIDARG;
    if (nDim != 1) return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT STDAPICALLTYPE SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (!psa || !plUbound) return E_INVALIDARG;
    if (nDim != 1) return DISP_E_BADINDEX;
    *plUbound = psa->rgsabound[0].lLbound + static_cast<LONG>(psa->rgsabound[0].cElements) - 1;
    return S_OK;
}

// VARIANT ----------------------------------------------------------------------------------------------------

void STDAPICALLTYPE VariantInit(VARIANTARG* pvarg) {
    if (!pvarg) return;
    std::memset(pvarg, 0, sizeof *pvarg);
    pvarg->vt = VT_EMPTY;
}

HRESULT STDAPICALLTYPE VariantClear(VARIANTARG* pvarg) {
    if (!pvarg) return E_INVALIDARG;
    // A by-reference variant owns nothing it points at, so it is only reset.
    if (pvarg->vt & VT_BYREF) {
        VariantInit(pvarg);
        return S_OK;
    }
    if (pvarg->vt & VT_ARRAY) {
        HRESULT hr = SafeArrayDestroy(pvarg->parray);
        // A failed array destroy, such as on a locked array, leaves the variant as it was.
        if (FAILED(hr)) return hr;
    } else {
        switch (pvarg->vt) {
            case VT_BSTR: SysFreeString(pvarg->bstrVal); break;
            case VT_DISPATCH:
            case VT_UNKNOWN:
                if (pvarg->punkVal) pvarg->punkVal->Release();
                break;
            default: break;
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

HRESULT STDAPICALLTYPE VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (!pvargDest || !pvargSrc) return E_INVALIDARG;
    // A self-copy returns at once, because clearing the destination would free the source.
    if (pvargDest == pvargSrc) return S_OK;
    // The destination is cleared before copying, so a later failure leaves it empty.
    HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr)) return hr;
    VARIANT copy = *pvargSrc;
    if (!(copy.vt & VT_BYREF)) {
        if (copy.vt & VT_ARRAY) {
            if (copy.parray) {
                SAFEARRAY* src = copy.parray;
                VARTYPE vt = ArrayType(src);
                // Arrays whose elements own strings, variants or objects are not deep-copied.
                if (vt == VT_BSTR || vt == VT_VARIANT || vt == VT_DISPATCH || vt == VT_UNKNOWN) return E_NOTIMPL;
                SAFEARRAY* dst = SafeArrayCreate(vt, 1, src->rgsabound);
                if (!dst) return E_OUTOFMEMORY;
                if (src->pvData) std::memcpy(dst->pvData, src->pvData, src->rgsabound[0].cElements * src->cbElements);
                copy.parray = dst;
            }
        } else if (copy.vt == VT_BSTR) {
            if (copy.bstrVal) {
                // A new string of the same length, with embedded NULs kept.
                copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
                if (!copy.bstrVal) return E_OUTOFMEMORY;
            }
        } else if (copy.vt == VT_DISPATCH || copy.vt == VT_UNKNOWN) {
            if (copy.punkVal) copy.punkVal->AddRef();
        }
    }
    *pvargDest = copy;
    return S_OK;
}

// Apartment and classes --------------------------------------------------------------------------------------

HRESULT STDAPICALLTYPE CoInitialize(LPVOID) { return t_apartmentDepth++ == 0 ? S_OK : S_FALSE; }

void STDAPICALLTYPE CoUninitialize() {
    // Calls past zero are ignored.
    if (t_apartmentDepth > 0) --t_apartmentDepth;
}

HRESULT STDAPICALLTYPE CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                        LPVOID* ppv) {
    // *ppv is nulled before any other check, so every failure after this leaves it null.
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (t_apartmentDepth == 0) return CO_E_NOTINITIALIZED;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    com::Factory factory;
    {
        ClassTable& t = classes();
        std::lock_guard<std::mutex> lock(t.mutex);
        ClassEntry* entry = nullptr;
        for (auto& c : t.classes)
            if (c.clsid == rclsid) entry = &c;
        // The class must be registered with a context that shares a bit with the one asked for.
        if (!entry || !(entry->context & dwClsContext)) return REGDB_E_CLASSNOTREG;
        entry->lastContext = dwClsContext;
        // An injected failure is returned only after lastContext is recorded.
        for (auto& f : t.failures)
            if (f.first == rclsid) return f.second;
        // The factory is copied out and called after the lock is dropped, so a factory that calls
        // back into the class table does not block on its mutex.
        factory = entry->factory;
    }
    if (!factory) return REGDB_E_CLASSNOTREG;
    HRESULT hr = factory(riid, ppv);
    // A failed factory's output is nulled whatever it wrote.
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

HRESULT STDAPICALLTYPE CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    size_t n = 0;
    while (lpszProgID[n]) ++n;
    // The name is narrowed through the ANSI code page; the first class whose non-empty ProgID
    // equals it, ignoring ASCII case, wins.
    std::string name = com::Narrow(lpszProgID, n);
    ClassTable& t = classes();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (auto& c : t.classes) {
        if (!c.progId.empty() && SameProgId(c.progId, name)) {
            *lpclsid = c.clsid;
            return S_OK;
        }
    }
    *lpclsid = IID_NULL;
    return CO_E_CLASSSTRING;
}

HRESULT STDAPICALLTYPE GetActiveObject(REFCLSID rclsid, void*, IUnknown** ppunk) {
    if (!ppunk) return E_INVALIDARG;
    *ppunk = nullptr;
    ClassTable& t = classes();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (auto& r : t.running) {
        if (r.first == rclsid) {
            // The caller gets its own reference, and the list keeps its one.
            r.second->AddRef();
            *ppunk = r.second;
            return S_OK;
        }
    }
    return MK_E_UNAVAILABLE;
}

// Only checks pUnknown for null.
HRESULT STDAPICALLTYPE OleRun(IUnknown* pUnknown) { return pUnknown ? S_OK : E_INVALIDARG; }

namespace com {

void RegisterClass(const std::string& progId, REFCLSID clsid, DWORD dwClsContext, Factory factory) {
    ClassTable& t = classes();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Registering a known CLSID again replaces its ProgID, context and factory in place and keeps
    // lastContext.
    for (auto& c : t.classes) {
        if (c.clsid == clsid) {
            c.progId = progId;
            c.context = dwClsContext;
            c.factory = std::move(factory);
            return;
        }
    }
    t.classes.push_back(ClassEntry{progId, clsid, dwClsContext, std::move(factory)});
}

// The class's running objects and injected failures stay.
void UnregisterClass(REFCLSID clsid) {
    ClassTable& t = classes();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::erase_if(t.classes, [&](const ClassEntry& c) { return c.clsid == clsid; });
}

void SetCreateFailure(REFCLSID clsid, HRESULT hr) {
    ClassTable& t = classes();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::erase_if(t.failures, [&](const auto& f) { return f.first == clsid; });
    // S_OK removes the injected failure. Any other code, including a success code such as S_FALSE,
    // is what CoCreateInstance returns for that CLSID, with *ppv null.
    if (hr != S_OK) t.failures.emplace_back(clsid, hr);
}

void RegisterActiveObject(REFCLSID clsid, IUnknown* punk) {
    if (!punk) return;
    // AddRef comes before the revoke, so re-registering the same object, whose only reference may
    // be the list's, does not release it to nothing.
    punk->AddRef();
    RevokeActiveObject(clsid);
    ClassTable& t = classes();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.running.emplace_back(clsid, punk);
}

void RevokeActiveObject(REFCLSID clsid) {
    std::vector<IUnknown*> gone;
    {
        ClassTable& t = classes();
        std::lock_guard<std::mutex> lock(t.mutex);
        for (auto& r : t.running)
            if (r.first == clsid) gone.push_back(r.second);
        std::erase_if(t.running, [&](const auto& r) { return r.first == clsid; });
    }
    // Released after the lock is dropped, since a release that destroys an object may call back
    // into the class table.
    for (IUnknown* p : gone) p->Release();
}

void ResetClassTable() {
    std::vector<IUnknown*> gone;
    std::vector<ClassEntry> classesGone;  // factories may hold objects: destroy them outside the lock
    {
        ClassTable& t = classes();
        std::lock_guard<std::mutex> lock(t.mutex);
        for (auto& r : t.running) gone.push_back(r.second);
        t.running.clear();
        t.failures.clear();
        classesGone.swap(t.classes);
    }
    for (IUnknown* p : gone) p->Release();
}

// 0 for a class that is not registered or was never created.
DWORD LastCreateContext(REFCLSID clsid) {
    ClassTable& t = classes();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (auto& c : t.classes)
        if (c.clsid == clsid) return c.lastContext;
    return 0;
}

int ApartmentDepth() { return t_apartmentDepth; }

// Each count is read under the tracker's mutex.
long LiveBstrCount() {
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    return static_cast<long>(t.bstrs.size());
}

long LiveSafeArrayCount() {
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    return static_cast<long>(t.arrays.size());
}

long LiveObjectCount() { return g_liveObjects.load(); }

long BadFreeCount() {
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.badFrees;
}

// An n of 0 or more lets n more BSTR or SAFEARRAY allocations pass; a negative n ends the injected
// failure.
void FailAllocationsAfter(long n) {
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.allocationsLeft = n;
}

ObjectCounter::ObjectCounter() { ++g_liveObjects; }
// A copy counts as a new object, so each live object is counted once.
ObjectCounter::ObjectCounter(const ObjectCounter&) { ++g_liveObjects; }
ObjectCounter::~ObjectCounter() { --g_liveObjects; }

std::u16string Widen(const std::string& text) {
    if (text.empty()) return {};
    // The first call sizes and the second converts; a failed sizing gives an empty string.
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n > 0 ? n : 0), u'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// length is in OLECHAR units, and the text needs no NUL.
std::string Narrow(const OLECHAR* text, size_t length) {
    if (!text || length == 0) return {};
    int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

BSTR AllocBstr(const std::string& text) {
    std::u16string w = Widen(text);
    // Empty text gives a non-null zero-length BSTR unless the allocation budget is used up.
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

std::string GuidText(REFGUID g) {
    char buf[40];
    // Braced upper-case hex: 38 characters and a NUL, within the 40-byte buffer.
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.Data1),
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return buf;
}

}  // namespace com
