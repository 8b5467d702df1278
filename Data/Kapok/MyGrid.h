#pragma once

// Kapok offers the same grid lists as Juniper; its .so compiles Juniper's grid source.
#include "../Juniper/MyGrid.h"

namespace Kapok {

using Juniper::CMyGrid;
using Juniper::kFirstEditableGroup;
using Juniper::kGroupCount;
using Juniper::kLastEditableGroup;

}  // namespace Kapok
