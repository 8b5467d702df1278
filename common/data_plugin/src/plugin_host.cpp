// The host operations of CPlugin: forwarders to the host table and the CString wrappers built on them.
#include <cstring>
#include <type_traits>

#include "data_plugin/main_app.h"
#include "data_plugin/plugin.h"

namespace data_plugin {

namespace {

// What a forwarder answers while its entry is missing (before the first Initialize, or a host that left it NULL).
template <class R>
R NoHostAnswer() {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, LPCSTR>) {
        return "";
    } else {
        return R{};
    }
}

// Room for n bytes and a NUL, already terminated, so a host that writes less leaves a valid text.
char* TerminatedBuffer(CString& strText, int n) {
    char* p = strText.GetBuffer(n);
    p[0] = '\0';
    p[n] = '\0';
    return p;
}

// Texts up to this length are read on the stack and appended to the string's kept room: growing a string
// in place fills it first, and the bytes would only be overwritten.
constexpr int kStackText = 256;

// A text getter: its length, then the text into room for that many bytes and a NUL, as far as its first NUL.
// An empty text (the common case for most fields) is taken in a buffer of its own instead: the text stays
// empty unless the host wrote a byte there all the same.
template <class GetLength, class GetText>
void GetHostText(CString& strText, GetLength getLength, GetText getText) {
    strText.Empty();
    int n = getLength();
    if (n <= 0) {
        char szEmpty[2] = {};
        getText(szEmpty);
        if (szEmpty[0] != '\0') strText = CString(szEmpty, 1);
        return;
    }
    if (n < kStackText) {
        // The room ends at n + 1: a byte the host writes there is kept, as in a buffer of the string's own.
        char szText[kStackText + 1];
        szText[0] = '\0';
        szText[n] = '\0';
        szText[n + 1] = '\0';
        getText(szText);
        strText += szText;
        return;
    }
    char* p = TerminatedBuffer(strText, n);
    getText(p);
    strText.ReleaseBuffer(static_cast<int>(strnlen(p, static_cast<size_t>(n) + 1)));
}

// An in-place entry writes its answer over a copy of its input, in room of the input's length + 1 and a NUL;
// the answer ends at its first NUL or at the room's end. A usual input is copied on the stack (an import asks
// this of every point), a longer one into room of the answer's own: one allocation.
template <class InPlace>
CString InPlaceAnswer(InPlace pfn, LPCSTR pszIn) {
    const size_t nLength = std::strlen(pszIn);
    char szRoom[kStackText + 2];
    if (nLength + 2 <= sizeof szRoom) {
        std::memcpy(szRoom, pszIn, nLength + 1);
        szRoom[nLength + 1] = '\0';
        pfn(szRoom, pszIn);
        return CString(szRoom, static_cast<int>(strnlen(szRoom, nLength + 2)));
    }
    CString strResult;
    char* p = strResult.GetBuffer(static_cast<int>(nLength) + 1);
    std::memcpy(p, pszIn, nLength + 1);
    pfn(p, pszIn);
    strResult.ReleaseBuffer(-1);
    return strResult;
}

}  // namespace

#define PINLORE_CPLUGIN_FORWARDER_(name, ret, params, args)   \
    ret CPlugin::name params {                                \
        auto pfn = CMainApp::m_HostFunction.name;             \
        if (pfn == nullptr) return NoHostAnswer<ret>();       \
        return pfn args;                                      \
    }
#define PINLORE_CPLUGIN_HOST_DEF_(name, ret, params, args, wrap) PINLORE_CPLUGIN_HOST_DEF_##wrap(name, ret, params, args)
#define PINLORE_CPLUGIN_HOST_DEF_FWD(name, ret, params, args) PINLORE_CPLUGIN_FORWARDER_(name, ret, params, args)
#define PINLORE_CPLUGIN_HOST_DEF_TEXT(name, ret, params, args)                              \
    PINLORE_CPLUGIN_FORWARDER_(name, ret, params, args)                                     \
    void CPlugin::name(CString& strText) {                                                  \
        GetHostText(strText, [&] { return name##Length(); }, [&](char* p) { name(p); });    \
    }
#define PINLORE_CPLUGIN_HOST_DEF_TEXT_AT(name, ret, params, args)                           \
    PINLORE_CPLUGIN_FORWARDER_(name, ret, params, args)                                     \
    void CPlugin::name(const int* pnIndex, CString& strText) {                              \
        GetHostText(strText, [&] { return name##Length(pnIndex); },                         \
                    [&](char* p) { name(pnIndex, p); });                                    \
    }
// The in-place entries write their answer over a copy of the input; a missing entry answers "none".
#define PINLORE_CPLUGIN_HOST_DEF_ONLY_IN_PLACE(name, ret, params, args)        \
    CString CPlugin::name(LPCSTR pszIn) {                                      \
        auto pfn = CMainApp::m_HostFunction.name;                              \
        if (pfn == nullptr) return CString();                                  \
        return InPlaceAnswer(pfn, pszIn == nullptr ? "" : pszIn);              \
    }
#define PINLORE_CPLUGIN_HOST_DEF_BEFORE_LIMIT_CHARS(name, ret, params, args)   \
    void CPlugin::name(CString& strText, int nCount) {                         \
        auto pfn = CMainApp::m_HostFunction.name;                              \
        if (pfn == nullptr) return;                                            \
        pfn(strText.GetBuffer(strText.GetLength() + 1), nCount);               \
        strText.ReleaseBuffer(-1);                                             \
    }                                                                          \
    PINLORE_CPLUGIN_FORWARDER_(name, ret, params, args)
#define PINLORE_CPLUGIN_HOST_DEF_BEFORE_LIMIT_BYTES(name, ret, params, args)   \
    void CPlugin::name(CString& strText, int nCount) {                         \
        name(strText.GetBuffer(strText.GetLength() + 1), nCount);              \
        strText.ReleaseBuffer(-1);                                             \
    }                                                                          \
    PINLORE_CPLUGIN_FORWARDER_(name, ret, params, args)
#define PINLORE_CPLUGIN_HOST_DEF_BEFORE_CONVERT_READING(name, ret, params, args) \
    BOOL CPlugin::name(CString& strText) { return ConvertReadingText(*this, strText); } \
    PINLORE_CPLUGIN_FORWARDER_(name, ret, params, args)

namespace {

// First the size, then the conversion into a buffer of that size; the host's answer to the second is not tested.
BOOL ConvertReadingText(CPlugin& plugin, CString& strText) {
    int n = 0;
    if (!plugin.ConvertReading(nullptr, strText, &n)) return FALSE;
    if (n <= 0) {
        strText = "";
        return TRUE;
    }
    CString strCopy = strText;
    plugin.ConvertReading(strText.GetBuffer(n + 1), strCopy, &n);
    strText.ReleaseBuffer(-1);
    return TRUE;
}

}  // namespace

PINLORE_DATA_PLR_ENTRIES(PINLORE_CPLUGIN_HOST_DEF_)

}  // namespace data_plugin
