#include "simd_path.h"

namespace vk {

namespace {

// __builtin_cpu_supports asks CPUID and, for the AVX families, whether the
// operating system saves the wider registers.
SimdPath detectBestPath()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return SimdPath::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return SimdPath::Avx2;
    return SimdPath::Sse2;
}

} // namespace

bool simdPathSupported(SimdPath path) { return static_cast<uint32_t>(path) <= static_cast<uint32_t>(bestSimdPath()); }

SimdPath bestSimdPath()
{
    // Asked once; an engine takes its path when it is built, never while processing.
    static const SimdPath best = detectBestPath();
    return best;
}

const char* simdPathName(SimdPath path)
{
    switch (path) {
    case SimdPath::Sse2:
        return "sse2";
    case SimdPath::Avx2:
        return "avx2";
    case SimdPath::Avx512:
        return "avx512";
    }
    return "?";
}

} // namespace vk
