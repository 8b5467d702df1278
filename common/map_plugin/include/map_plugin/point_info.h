// The point record's life on the plug-in's side: initialisation and release of records and their items.
#pragma once

#include <pinlore_abi/map_plugin.h>

namespace map_plugin {

// cbSize, the six embedded items (sizes set, texts and values cleared) and a NULL items array; the position
// and the host's reserved words are left as they are.
void InitPointInfo(PointInfo* pInfo);
// Releases every item of the NULL-terminated array (its texts, then the item) and clears its slots; the array
// itself stays. A NULL array is ignored.
void FreePointInfoItems(PointInfoItem** ppItems);
// Releases the items array, the embedded items' texts and the record. NULL is ignored.
void FreePointInfo(PointInfo* pInfo);
// A record from the shared heap, zeroed and initialised; NULL when memory runs out.
PointInfo* AllocPointInfo();

}  // namespace map_plugin
