#pragma once

// Hazel offers the same grid lists as Aspen; its .so compiles Aspen's grid source.
#include "../Aspen/MyGrid.h"

namespace Hazel {

using Aspen::CMyGrid;
using Aspen::kFirstEditableGroup;
using Aspen::kGroupCount;
using Aspen::kLastEditableGroup;

}  // namespace Hazel
