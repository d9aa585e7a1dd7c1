#include "batch/MemoryReuse.h"

#include <cstdint>
#include <cstdlib>  // defines __GLIBC__ under glibc

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace bildsiegel {

namespace {

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
// What a run's first photographs take at once: a 48 MP frame, its encoded file, the
// writer's working copies, for two workers. Only address space until it is touched.
constexpr std::size_t kHugePageHeap = std::size_t(768) << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

// Grows the heap by kHugePageHeap and gives it back at once: the trim threshold keeps
// the space in the heap, and the advice stays on it, so every later block that lands
// there is backed by 2 MB pages, one fault each instead of 512.
void AdviseHugePagesForTheHeap() {
    if (sizeof(void*) < 8)  // a 32-bit process has no address space to spare
        return;
    void* block = std::malloc(kHugePageHeap);
    if (!block)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + kHugePageHeap) & ~(kHugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // no THP: nothing changes
    std::free(block);
}
#endif

}  // namespace

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Without the one heap, a worker thread's own arena maps every block above 64 MB
    // afresh whatever the other settings say.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#if defined(MADV_HUGEPAGE)
    AdviseHugePagesForTheHeap();
#endif
#endif
}

}  // namespace bildsiegel
