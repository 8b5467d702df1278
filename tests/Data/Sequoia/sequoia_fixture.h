// Sequoia.so loaded through the stand-in host, with its files in a private folder.
#pragma once

#include <memory>
#include <string>

#include "deliverable_host.h"

namespace sequoia_test {

using pinlore::host::Field;
using pinlore::host::Point;

constexpr const char kGuid[] = "CBA4E957-0277-4E38-8D3C-66BC5A8FC463";

static_assert(sizeof("ソ表ー") == 7, "CP932 literals");

class SequoiaHost : public deliverable_test::DeliverableHost {
protected:
    void SetUp() override {
        DeliverableHost::SetUp();
        plugin_ = Load("Sequoia");
        ASSERT_TRUE(plugin_);
    }
    void TearDown() override {
        plugin_.reset();
        DeliverableHost::TearDown();
    }

    BOOL Import(const std::string& bytes) { return ImportBytes(*plugin_, bytes, "in.csv"); }
    // Exports every point of the store and answers the file's bytes ("<failed>" when the export answers 0).
    std::string Export() {
        const std::string path = PathOf("out.csv");
        return host_.ExportFile(*plugin_, path) ? ReadFile(path) : "<failed>";
    }

    std::unique_ptr<pinlore::host::Plugin> plugin_;
};

using deliverable_test::TextOf;

}  // namespace sequoia_test
