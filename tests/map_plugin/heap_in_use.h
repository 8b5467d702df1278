// Heap blocks in use in this process, plug-ins included, to see that a release gave everything back. The count
// comes from malloc, calloc, realloc and free of this program (heap_in_use.cpp), which the plug-ins' calls reach
// too; under AddressSanitizer it is always 0 and the leak check covers the same ground.
#pragma once
#include <cstddef>

long HeapInUse();
