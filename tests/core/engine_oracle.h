// The reference that every faster engine is compared with, bit for bit.
#pragma once

#include <cstdint>

#include "engine.h"

namespace vk::oracle {

// The straightforward engine, one frame and one channel at a time: the same
// formulas in the same order as the engine's processBlock, on the same fields
// of the given engine (smoothed values, coefficients, peaks, channels).
void processBlock(vk::Engine& engine, const float* const* in, float* const* out, uint32_t channelCount,
                  uint32_t frameCount, const vk::ParamSnapshot& params, bool bypass);

} // namespace vk::oracle
