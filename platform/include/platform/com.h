// COM and OLE Automation core: HRESULT, GUID, BSTR, VARIANT, SAFEARRAY, IUnknown, IDispatch, IDispatchEx,
// object creation through a process-wide class table.
//
// BSTR: a 4-byte byte-length prefix, UTF-16 code units, a NUL; the pointer points at the first unit.
// Every BSTR and SAFEARRAY handed out is tracked (com::LiveBstrCount, com::LiveSafeArrayCount) and so is
// every object built on com::ObjectCounter (com::LiveObjectCount): a VARIANT left uncleared shows as one of
// these. Tests can make the next allocations fail (com::FailAllocationsAfter).
#pragma once
#include "platform/win_errors.h"
#include "platform/win_types.h"

#ifdef _WIN32
#include <dispex.h>
#include <objbase.h>
#include <oleauto.h>
#else

#include <functional>
#include <string>

#if defined(__i386__)
#define STDMETHODCALLTYPE __attribute__((stdcall))
#define STDAPICALLTYPE __attribute__((stdcall))
#else
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#endif

typedef LONG SCODE;
// SUCCEEDED, FAILED, S_OK, S_FALSE, E_FAIL and E_INVALIDARG come from win_errors.h.
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_ABORT ((HRESULT)0x80004004L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define MK_E_UNAVAILABLE ((HRESULT)0x800401E3L)
#define RPC_E_DISCONNECTED ((HRESULT)0x80010108L)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001L)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003L)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004L)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006L)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009L)
#define DISP_E_BADINDEX ((HRESULT)0x8002000BL)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000EL)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008L)

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const GUID& REFGUID;
typedef CLSID* LPCLSID;
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
#define IsEqualIID IsEqualGUID
#define IsEqualCLSID IsEqualGUID

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;
typedef short VARIANT_BOOL;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
typedef unsigned short VARTYPE;
typedef LONG DISPID;
typedef DISPID MEMBERID;
typedef double DATE;
typedef float FLOAT;
typedef double DOUBLE;
typedef LONG_PTR SHANDLE_PTR;

enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

struct IUnknown;
struct IDispatch;
struct ITypeInfo;
struct IServiceProvider;

typedef struct tagSAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND;

typedef struct tagSAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY;

// The automation value: type tag, three reserved words, then the value (16 bytes on 32-bit x86).
typedef struct tagVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        LONG* plVal;
        BSTR* pbstrVal;
        struct tagVARIANT* pvarVal;
        void* byref;
    };
} VARIANT;
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;

#define V_VT(v) ((v)->vt)
#define V_I4(v) ((v)->lVal)
#define V_R8(v) ((v)->dblVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_ARRAY(v) ((v)->parray)

typedef struct tagDISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagEXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT(STDAPICALLTYPE* pfnDeferredFillIn)(struct tagEXCEPINFO*);
    SCODE scode;
} EXCEPINFO;

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPID_STARTENUM (-1)

#define fdexNameCaseSensitive 0x00000001L
#define fdexNameEnsure 0x00000002L
#define fdexNameImplicit 0x00000004L
#define fdexNameCaseInsensitive 0x00000008L
#define fdexEnumDefault 0x00000001L
#define fdexEnumAll 0x00000002L

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IDispatchEx;

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;  // objects go away through Release only
};

struct IDispatch : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                                    DISPID* rgDispId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                             DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                             UINT* puArgErr) = 0;

protected:
    ~IDispatch() = default;
};

struct IDispatchEx : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE GetDispID(BSTR bstrName, DWORD grfdex, DISPID* pid) = 0;
    virtual HRESULT STDMETHODCALLTYPE InvokeEx(DISPID id, LCID lcid, WORD wFlags, DISPPARAMS* pdp, VARIANT* pvarRes,
                                               EXCEPINFO* pei, IServiceProvider* pspCaller) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteMemberByName(BSTR bstrName, DWORD grfdex) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteMemberByDispID(DISPID id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMemberProperties(DISPID id, DWORD grfdexFetch, DWORD* pgrfdex) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMemberName(DISPID id, BSTR* pbstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNextDispID(DWORD grfdex, DISPID id, DISPID* pid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNameSpaceParent(IUnknown** ppunk) = 0;

protected:
    ~IDispatchEx() = default;
};

// BSTR.
BSTR STDAPICALLTYPE SysAllocString(const OLECHAR* psz);
BSTR STDAPICALLTYPE SysAllocStringLen(const OLECHAR* pch, UINT cch);  // pch NULL: cch units left uninitialised
void STDAPICALLTYPE SysFreeString(BSTR bstr);                          // NULL is allowed
UINT STDAPICALLTYPE SysStringLen(BSTR bstr);
UINT STDAPICALLTYPE SysStringByteLen(BSTR bstr);

// VARIANT.
void STDAPICALLTYPE VariantInit(VARIANTARG* pvarg);
HRESULT STDAPICALLTYPE VariantClear(VARIANTARG* pvarg);
HRESULT STDAPICALLTYPE VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);

// SAFEARRAY (one dimension of plain elements is all that is used).
SAFEARRAY* STDAPICALLTYPE SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
SAFEARRAY* STDAPICALLTYPE SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
HRESULT STDAPICALLTYPE SafeArrayDestroy(SAFEARRAY* psa);
HRESULT STDAPICALLTYPE SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT STDAPICALLTYPE SafeArrayUnaccessData(SAFEARRAY* psa);
UINT STDAPICALLTYPE SafeArrayGetDim(SAFEARRAY* psa);
UINT STDAPICALLTYPE SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT STDAPICALLTYPE SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT STDAPICALLTYPE SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);

// Apartment and objects. CoInitialize answers S_OK the first time on a thread, S_FALSE when already initialised;
// creating an object on a thread that is not initialised fails with CO_E_NOTINITIALIZED.
HRESULT STDAPICALLTYPE CoInitialize(LPVOID pvReserved);
void STDAPICALLTYPE CoUninitialize();
HRESULT STDAPICALLTYPE CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                        LPVOID* ppv);
HRESULT STDAPICALLTYPE CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
HRESULT STDAPICALLTYPE GetActiveObject(REFCLSID rclsid, void* pvReserved, IUnknown** ppunk);
HRESULT STDAPICALLTYPE OleRun(IUnknown* pUnknown);

namespace com {

// The class table the host or a test fills. A factory answers the interface asked for of a new object.
using Factory = std::function<HRESULT(REFIID riid, void** ppv)>;
void RegisterClass(const std::string& progId, REFCLSID clsid, DWORD dwClsContext, Factory factory);
void UnregisterClass(REFCLSID clsid);
// Creation of this class fails with hr (S_OK: creation works again).
void SetCreateFailure(REFCLSID clsid, HRESULT hr);
// Running objects, found by GetActiveObject; the table keeps one reference.
void RegisterActiveObject(REFCLSID clsid, IUnknown* punk);
void RevokeActiveObject(REFCLSID clsid);
// Empties the class and running-object tables (releasing their references).
void ResetClassTable();
// The context of the last CoCreateInstance of a class (0 when none yet).
DWORD LastCreateContext(REFCLSID clsid);
// How often CoInitialize has run on this thread without a matching CoUninitialize.
int ApartmentDepth();

// Leak tracking.
long LiveBstrCount();
long LiveSafeArrayCount();
long LiveObjectCount();
long BadFreeCount();  // SysFreeString or SafeArrayDestroy of something not handed out
// After n more BSTR or SAFEARRAY allocations succeed, every further one fails until reset (n < 0: never fail).
void FailAllocationsAfter(long n);

// Base of the COM objects of the stand-ins: counts itself as live from construction to destruction.
class ObjectCounter {
public:
    ObjectCounter();
    ObjectCounter(const ObjectCounter&);
    ObjectCounter& operator=(const ObjectCounter&) = default;
    ~ObjectCounter();
};

// UTF-16 <-> CP932 for the stand-ins' own use (the driver does its own conversions).
std::u16string Widen(const std::string& text);
std::string Narrow(const OLECHAR* text, size_t length);
inline std::string Narrow(BSTR bstr) { return Narrow(bstr, SysStringLen(bstr)); }
BSTR AllocBstr(const std::string& text);  // NULL when the allocation fails
std::string GuidText(REFGUID guid);       // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}

}  // namespace com

#endif  // _WIN32
