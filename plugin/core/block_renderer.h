// The block renderer: Engine::processBlock stage by stage over chunks of
// frames, in vector lanes over independent outputs, once for each instruction
// set. All three give the bits of the per-sample engine.
#pragma once

#include <cstdint>

#include "engine.h"

namespace vk {

void renderBlockSse2(Engine& engine, const float* const* in, float* const* out, uint32_t channelCount,
                     uint32_t frameCount, const EngineTargets& targets);
void renderBlockAvx2(Engine& engine, const float* const* in, float* const* out, uint32_t channelCount,
                     uint32_t frameCount, const EngineTargets& targets);
void renderBlockAvx512(Engine& engine, const float* const* in, float* const* out, uint32_t channelCount,
                       uint32_t frameCount, const EngineTargets& targets);

} // namespace vk
