// Ebony loaded through the stand-in host, with POIX files in a private folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/host.h"

namespace ebony_test {

using pinlore::host::Field;
using pinlore::host::Point;

constexpr char kGuid[] = "9269FA43-2962-4BB7-8C7C-35FC2BB0268C";
constexpr UINT kQuestion = 309;

class EbonyHost : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // dlopen'ed and initialised with this host's table (the settings are read then).
    void Load();
    std::string WriteFile(const std::string& file, const std::string& bytes) const;
    // Writes the bytes to a .poix file and imports it; the point lands in Store().
    BOOL Import(const std::string& bytes);
    pinlore::host::PointStore& Store() { return host_.Store(); }
    // Ebony's own key with the values given (a NULL text: the value is not written).
    void StoreSettings(const char* pszMode, DWORD dwType, const void* pValue, DWORD cbValue);
    std::string OwnKey() const;
    const DataDllFunction& Entries() const { return plugin_->Entries(); }

    pinlore::host::Host host_{pinlore::host::Host::kLogCalls};
    std::unique_ptr<pinlore::host::Plugin> plugin_;
    std::string dir_;
};

std::string TextOf(const Point& p, Field f);  // "<unset>" for a field the point lacks

}  // namespace ebony_test
