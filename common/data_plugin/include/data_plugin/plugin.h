// Base of every data plug-in's plug-in object: its own ten operations, then the host operations.
#pragma once

#include <platform/platform.h>

#include <pinlore_abi/data_plugin.h>

namespace device_codecs {
struct PointDateTime;
}

namespace data_plugin {

// Host operations beside each entry of the host table, in entry order.
#define PINLORE_CPLUGIN_HOST_DECL_(name, ret, params, args, wrap) PINLORE_CPLUGIN_HOST_DECL_##wrap(name, ret, params)
#define PINLORE_CPLUGIN_HOST_DECL_FWD(name, ret, params) virtual ret name params;
#define PINLORE_CPLUGIN_HOST_DECL_TEXT(name, ret, params) \
    virtual ret name params;                             \
    virtual void name(CString& strText);
#define PINLORE_CPLUGIN_HOST_DECL_TEXT_AT(name, ret, params) \
    virtual ret name params;                                \
    virtual void name(const int* pnIndex, CString& strText);
#define PINLORE_CPLUGIN_HOST_DECL_ONLY_IN_PLACE(name, ret, params) virtual CString name(LPCSTR pszIn);
#define PINLORE_CPLUGIN_HOST_DECL_BEFORE_LIMIT_CHARS(name, ret, params) \
    virtual void name(CString& strText, int nCount);                   \
    virtual ret name params;
#define PINLORE_CPLUGIN_HOST_DECL_BEFORE_LIMIT_BYTES(name, ret, params) \
    PINLORE_CPLUGIN_HOST_DECL_BEFORE_LIMIT_CHARS(name, ret, params)
#define PINLORE_CPLUGIN_HOST_DECL_BEFORE_CONVERT_READING(name, ret, params) \
    virtual BOOL name(CString& strText);                                   \
    virtual ret name params;

class CPlugin {
public:
    CPlugin();
    virtual ~CPlugin();

    virtual void Init();
    virtual void ResetSession();
    virtual BOOL ImportFile(LPCSTR pszPath, UINT nOpenFlags);
    virtual BOOL ExportFile(LPCSTR pszPath, int nFirst, int nEnd, const int* pnIndex, int nIndexCount);
    virtual BOOL ExtraOperation(DWORD dw1, DWORD dw2, DWORD dw3);
    virtual int GetPointLimit();
    virtual void SetPointLimit(int nLimit);
    virtual void LoadSettings();
    virtual void SaveSettings();

    PINLORE_DATA_PLR_ENTRIES(PINLORE_CPLUGIN_HOST_DECL_)

    // What every reader and writer does alike around the host operations.
    // FALSE when the plug-in imports nothing or the file cannot be opened. Once it is open the host has the file's
    // last write (local time) as the source-file time, and fileDate holds it as the date that stands in for a point
    // without a valid one of its own.
    BOOL OpenImportFile(CFile& file, LPCSTR pszPath, UINT nOpenFlags, device_codecs::PointDateTime& fileDate);
    // FALSE when the plug-in exports nothing or the file cannot be created (or emptied) for writing.
    BOOL OpenExportFile(CFile& file, LPCSTR pszPath);
    void SetPointDate(const device_codecs::PointDateTime& date);
    // date when it is a valid point date, else fileDate.
    void SetPointDate(const device_codecs::PointDateTime& date, const device_codecs::PointDateTime& fileDate);
    // The address, and the prefecture and area the host finds in it: both or neither.
    void SetPointAddressAndArea(const CString& address);
    void SetPointAddressAndArea(LPCSTR pszAddress);

protected:
    int m_nPointLimit;
    CString m_strSession;
};

// "\Option\DataPlugin\" + the plug-in's GUID text; every key of the plug-in is the registry root followed by it.
CString MakeDataPluginKey();

}  // namespace data_plugin
