/*
 * Allocates, initialises and frees the PointInfo record passed to the host. Every string and every
 * extra item lives on the C heap and is released with free. The extra items form a null-terminated
 * pointer array in items, beside six embedded items.
 */
#include "map_plugin/point_info.h"

#include <cstdlib>

namespace map_plugin {
namespace {

// Since free(nullptr) does nothing, clearing an already-cleared item has no effect.
void ClearItem(PointInfoItem& item) {
    free(item.text1);
    free(item.text2);
    free(item.text3);
    item.text1 = item.text2 = item.text3 = nullptr;
    item.value = 0;
}

// i must be 0 to 5, the range every caller loops over.
PointInfoItem* EmbeddedItems(PointInfo* p, int i) {
    PointInfoItem* items[] = {&p->item1, &p->item2, &p->item3, &p->item4, &p->item5, &p->item6};
    return items[i];
}

}  // namespace

// Overwrites the string pointers without freeing them, so it suits only fresh records; the
// position is left as it was.
void InitPointInfo(PointInfo* pInfo) {
    if (pInfo == nullptr) return;
    pInfo->cbSize = sizeof(PointInfo);
    for (int i = 0; i < 6; ++i) {
        PointInfoItem* item = EmbeddedItems(pInfo, i);
        item->cbSize = sizeof(PointInfoItem);
        item->text1 = item->text2 = item->text3 = nullptr;
        item->value = 0;
    }
    pInfo->items = nullptr;
}

void FreePointInfoItems(PointInfoItem** ppItems) {
    if (ppItems == nullptr) return;
    // Stops at the first null slot and nulls each slot, but leaves the array itself for the caller
    // to free.
    for (PointInfoItem** slot = ppItems; *slot != nullptr; ++slot) {
        ClearItem(**slot);
        free(*slot);
        *slot = nullptr;
    }
}

// The record itself is freed, so it must come from AllocPointInfo or another malloc-family call,
// never from the stack.
void FreePointInfo(PointInfo* pInfo) {
    if (pInfo == nullptr) return;
    FreePointInfoItems(pInfo->items);
    free(pInfo->items);
    pInfo->items = nullptr;
    for (int i = 0; i < 6; ++i) ClearItem(*EmbeddedItems(pInfo, i));
    free(pInfo);
}

PointInfo* AllocPointInfo() {
    // Zeroed, so the host's reserved words and the position never hold stale heap bytes.
    auto* p = static_cast<PointInfo*>(calloc(1, sizeof(PointInfo)));
    // A failed calloc passes null through, which InitPointInfo ignores, so the caller gets null.
    InitPointInfo(p);
    return p;
}

}  // namespace map_plugin
