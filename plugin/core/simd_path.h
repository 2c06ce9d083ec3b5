// The instruction sets the engine's block renderer is built for. SSE2 is the
// x86-64 baseline and always there; the wider paths are used only where the
// CPU and the operating system support them. Every path gives the same bits.
#pragma once

#include <cstdint>

namespace vk {

enum class SimdPath : uint32_t { Sse2, Avx2, Avx512 };

constexpr SimdPath kSimdPaths[] = {SimdPath::Sse2, SimdPath::Avx2, SimdPath::Avx512};

bool simdPathSupported(SimdPath path);
// The widest path this machine supports, detected on the first call.
SimdPath bestSimdPath();
// "sse2", "avx2" or "avx512".
const char* simdPathName(SimdPath path);

} // namespace vk
