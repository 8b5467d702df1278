// Ebony loaded through the stand-in host, with POIX files in a private folder.
#pragma once

#include <memory>
#include <string>

#include "deliverable_host.h"

namespace ebony_test {

using deliverable_test::TextOf;
using pinlore::host::Field;
using pinlore::host::Point;

constexpr char kGuid[] = "9269FA43-2962-4BB7-8C7C-35FC2BB0268C";
constexpr UINT kQuestion = 309;

class EbonyHost : public deliverable_test::DeliverableHost {
protected:
    void SetUp() override;
    void TearDown() override;

    // dlopen'ed and initialised with this host's table (the settings are read then).
    void Load();
    // Writes the bytes to a .poix file and imports it; the point lands in Store().
    BOOL Import(const std::string& bytes) { return ImportBytes(*plugin_, bytes, "in.poix"); }
    // Ebony's own key with the values given (a NULL text: the value is not written).
    void StoreSettings(const char* pszMode, DWORD dwType, const void* pValue, DWORD cbValue);
    std::string OwnKey() const;
    const DataDllFunction& Entries() const { return plugin_->Entries(); }

    std::unique_ptr<pinlore::host::Plugin> plugin_;
};

}  // namespace ebony_test
