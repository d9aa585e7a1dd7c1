#pragma once
// Keeping a photograph's large buffers for the next one.
//
// Every photograph of a run needs a few blocks of tens to hundreds of megabytes: the
// decoded frame, libjpeg's coefficient arrays, the encoded bytes and exiv2's copies of
// them. glibc serves blocks that large from fresh mappings and unmaps them when they are
// freed, so every photograph touches every page anew: some 28,000 page faults for a
// 24 MP photograph where a plain decode and encode has a few hundred. On kernels where a
// first touch is expensive (sandboxed containers, some virtual machines) those faults
// cost more than the decode. Kept in the heap instead, the next photograph finds the
// pages ready. The first photograph of a run, and the first of every format, still
// touches its frames, files and the writers' copies for the first time: with the heap
// advised to take 2 MB pages (where the kernel has them on request), a 24 MP PNG or
// TIFF costs some 1,500 faults instead of 47,000-57,000, and every further photograph
// 50-150.

namespace bildsiegel {

// Makes the C library keep freed memory for reuse: large blocks come from the heap, one
// heap serves all threads, and freed memory is returned to the system only beyond
// 1 GB; the heap's first 768 MB are backed by 2 MB pages (64-bit processes only, and only
// where transparent huge pages are not switched off). Call at the very start of main(),
// before any thread exists (the one-heap setting only holds for threads that have not
// allocated yet). Does nothing outside glibc.
void KeepFreedMemoryForReuse();

}  // namespace bildsiegel
