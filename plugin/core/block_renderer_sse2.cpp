/*
 * Builds the shared block renderer with four float lanes under SSE2, the x86-64 baseline, and
 * exposes it as one of the render paths that Engine selects between.
 */
#include "block_renderer.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <type_traits>
// SSE2, the x86-64 baseline: no target pragma.
#define VK_LANES 4
#include "block_renderer_run.h"

void vk::renderBlockSse2(Engine& engine, const float* const* in, float* const* out, uint32_t channelCount,
                         uint32_t frameCount, const EngineTargets& targets)
{
    BlockRenderer<4, 8>::run(engine, in, out, channelCount, frameCount, targets);
}
