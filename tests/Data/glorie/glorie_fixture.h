// The four GLORIE deliverables loaded through the stand-in host, with files in a private folder.
#pragma once

#include <optional>
#include <string>

#include "deliverable_host.h"

namespace glorie_test {

using deliverable_test::TextOf;
using pinlore::host::Field;
using pinlore::host::Point;

class GlorieHost : public deliverable_test::DeliverableHost {
protected:
    BOOL Import(pinlore::host::Plugin& plugin, const std::string& bytes) { return ImportBytes(plugin, bytes, "in.xml"); }
};

inline std::optional<int> IntOf(const Point& p, Field f) { return p.Int(f); }

}  // namespace glorie_test
