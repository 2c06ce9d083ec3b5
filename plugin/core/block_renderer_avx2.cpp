#include "block_renderer.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <type_traits>
// Everything below is AVX2, without FMA: multiplies and adds stay apart.
#pragma GCC target("avx2")
#define VK_LANES 8
#include "block_renderer_run.h"

void vk::renderBlockAvx2(Engine& engine, const float* const* in, float* const* out, uint32_t channelCount,
                         uint32_t frameCount, const EngineTargets& targets)
{
    BlockRenderer<8, 8>::run(engine, in, out, channelCount, frameCount, targets);
}
