#include "block_renderer.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <type_traits>
// Everything below is AVX-512F. It has fused multiply-adds, which the build's
// -ffp-contract=off keeps the compiler from forming.
#pragma GCC target("avx512f")
#define VK_LANES 16
#include "block_renderer_run.h"

void vk::renderBlockAvx512(Engine& engine, const float* const* in, float* const* out, uint32_t channelCount,
                           uint32_t frameCount, const EngineTargets& targets)
{
    BlockRenderer<16, 4>::run(engine, in, out, channelCount, frameCount, targets);
}
