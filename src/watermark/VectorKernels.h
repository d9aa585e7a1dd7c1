#pragma once
// The choice between the plain loops of the preparation and their AVX2 forms. Both give
// the same bytes: the AVX2 forms do the same single-precision multiplications and
// additions in the same order per value, only eight at a time, and never fuse a multiply
// with its add. So the choice is only about speed, made once from the processor, and a
// test can switch the AVX2 forms off to compare.
//
// Only x86-64 builds have the AVX2 forms: an i386 build computes with the x87 unit, whose
// wider intermediates would not match them.

#include <atomic>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BILDSIEGEL_AVX2_KERNELS 1
#define BILDSIEGEL_TARGET_AVX2 [[gnu::target("avx2")]]
#else
#define BILDSIEGEL_AVX2_KERNELS 0
#define BILDSIEGEL_TARGET_AVX2
#endif

namespace bildsiegel {

namespace detail {
inline std::atomic<bool> avx2KernelsAllowed{true};
}  // namespace detail

// Whether this processor runs the AVX2 forms at all.
inline bool Avx2Available() {
#if BILDSIEGEL_AVX2_KERNELS
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

// Whether the preparation uses the AVX2 forms now.
inline bool UseAvx2Kernels() {
    return Avx2Available() && detail::avx2KernelsAllowed.load(std::memory_order_relaxed);
}

// For tests: with false, the plain loops run even where AVX2 is available.
inline void AllowAvx2Kernels(bool allowed) { detail::avx2KernelsAllowed.store(allowed, std::memory_order_relaxed); }

}  // namespace bildsiegel
