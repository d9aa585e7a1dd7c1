#include "batch/MemoryReuse.h"

#include <cstdlib>  // defines __GLIBC__ under glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bildsiegel {

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Without the one heap, a worker thread's own arena maps every block above 64 MB
    // afresh whatever the other settings say.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace bildsiegel
