// The harmonic engine: nine smoothed controls, the two channels, and the mix of
// generated harmonics with the delay-compensated dry signal.
#pragma once

#include <cstdint>

#include "engine_channel.h"
#include "engine_work.h"
#include "parameters.h"
#include "simd_path.h"

namespace vk {

// What the nine smoothed controls glide towards during one processBlock call.
struct EngineTargets {
    float inputGain;
    float secondAmount;
    float thirdAmount;
    float outputGain;
    float polarity;
    float mix;
    float effectAmount;
    float outputHarmonicsOnly;
    float soloHarmonics;
};

struct Engine {
    EngineChannel channels[2];

    // Smoothed controls, each gliding towards its target once per frame.
    float inputGain = 0.0f;
    float secondAmount = 0.0f;
    float thirdAmount = 0.0f;
    float outputGain = 0.0f;
    float polarity = 0.0f;
    float mix = 0.0f;
    float effectAmount = 0.0f;
    float outputHarmonicsOnly = 0.0f;
    float soloHarmonics = 0.0f;

    float smoothCoeff = 0.0f; // one-pole glide per base-rate sample (15 ms)
    float dcPole = 0.0f;      // DC blocker pole at 8x (5 Hz corner)

    float blockPeakIn = 0.0f;  // largest |gained input| of the last processBlock
    float blockPeakOut = 0.0f; // largest |output| of the last processBlock

    // The instruction set processBlock renders with; every path gives the same bits.
    SimdPath path = bestSimdPath();

    // Scratch of processBlock alone, last so that the state above compares whole.
    EngineWork work = {};

    static EngineTargets targetsFor(const ParamSnapshot& params, bool bypass);

    void prepare(double sampleRate);
    void snapToTargets(const ParamSnapshot& params, bool bypass);
    // Clears every history and both peaks; taps, controls and coefficients stay.
    void reset();

    // Renders frameCount frames of channelCount (1 or 2) channels. A chunk's
    // input is read before any of its output is written, so out[ch] may be the
    // same memory as in[ch].
    void processBlock(const float* const* in, float* const* out, uint32_t channelCount,
                      uint32_t frameCount, const ParamSnapshot& params, bool bypass);
};

} // namespace vk
