// The signal state of one audio channel: three 2x half-band stages up to eight
// times the base rate, the polynomial generator with its DC blocker, the same
// stages back down, and the channel's dry delay line.
#pragma once

#include <cstdint>

#include "delay_ring.h"
#include "halfband_stage.h"

namespace vk {

// Delay of the whole up and down chain, in base-rate samples: 64 + 12 + 6 on
// the way up, 6 + 12 + 64 on the way down.
constexpr uint32_t kLatencySamples = 164;

struct EngineChannel {
    HalfbandStage<128> outerStage; // base rate <-> 2x
    HalfbandStage<48> middleStage; // 2x <-> 4x
    HalfbandStage<48> innerStage;  // 4x <-> 8x
    DelayRing<kLatencySamples + 1> dryDelay;
    float dcPrevIn;  // generator value of the previous 8x sample
    float dcPrevOut; // DC blocker's previous output

    EngineChannel();

    void clearHistory();

    // One sanitised, gained base-rate sample in; one base-rate sample of the
    // generated harmonics out, delayed by kLatencySamples.
    float processSample(float x, float secondAmount, float thirdAmount, float dcPole);

    // The generator and DC blocker on one 8x sample; public so that tests can pin
    // its values without the stages around it.
    float generate(float s, float a2, float a3, float pole);
};

} // namespace vk
