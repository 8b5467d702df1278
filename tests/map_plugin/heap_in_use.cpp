/*
 * Counts the heap blocks in use by replacing malloc, calloc, realloc and free with wrappers that
 * forward to glibc's __libc_ functions. Under AddressSanitizer, which brings its own allocator,
 * nothing is replaced and HeapInUse answers 0.
 */
#include "heap_in_use.h"

#if defined(__SANITIZE_ADDRESS__)

long HeapInUse() { return 0; }

#else

#include <atomic>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long> g_blocks{0};
}

long HeapInUse() { return g_blocks.load(); }

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    if (p) ++g_blocks;
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    if (p) ++g_blocks;
    return p;
}
// A realloc from null counts as a new block and a realloc to size zero as a release; a resize that
// moves or fails leaves the count as it was.
void* realloc(void* old, size_t n) {
    void* p = __libc_realloc(old, n);
    if (!old && p) ++g_blocks;
    if (old && n == 0) --g_blocks;
    return p;
}
void free(void* p) {
    if (p) --g_blocks;
    __libc_free(p);
}
}

#endif
