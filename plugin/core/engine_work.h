// The block renderer's working buffers: one chunk of frames at every rate of
// the oversampled chain, each behind the history its filter reads. They are
// fixed in size and live in the engine, so processing never allocates. Between
// processBlock calls the histories live in the channels' rings; these buffers
// then hold nothing that matters.
#pragma once

#include <cstdint>

#include "engine_channel.h"

namespace vk {

// Frames rendered stage by stage in one go.
constexpr uint32_t kChunkFrames = 64;
// Room past a chunk's end for the lanes of a last, partly used vector group.
constexpr uint32_t kLanePad = 64;

// The history a ring holds, followed by a chunk's new samples at `rate` times
// the base rate.
constexpr uint32_t historyRun(uint32_t ringLength, uint32_t rate)
{
    return ringLength + rate * kChunkFrames + kLanePad;
}

constexpr uint32_t kOuterRing = 128 + 1;
constexpr uint32_t kInnerRing = 48 + 1;
constexpr uint32_t kDryRing = kLatencySamples + 1;

// One channel's runs, named after the rings they extend.
struct ChannelWork {
    float outerUp[historyRun(kOuterRing, 1)];  // gained input
    float middleUp[historyRun(kInnerRing, 2)]; // the outer stage's 2x output
    float innerUp[historyRun(kInnerRing, 4)];  // the middle stage's 4x output
    float innerUpSecond[4 * kChunkFrames + kLanePad]; // the inner stage's odd 8x outputs
    float harmonicsEven[4 * kChunkFrames + kLanePad]; // generator values, even 8x samples
    float harmonicsOdd[4 * kChunkFrames + kLanePad];  // generator values, odd 8x samples
    // DC blocker output, even and odd 8x samples, with room for the next
    // chunk's while this one is brought down.
    float innerEven[historyRun(kInnerRing, 4) + 4 * kChunkFrames];
    float innerOdd[historyRun(kInnerRing, 4) + 4 * kChunkFrames];
    float middleDown[4 * kChunkFrames + kLanePad]; // the inner stage's 4x output
    float middleEven[historyRun(kInnerRing, 2)];
    float middleOdd[historyRun(kInnerRing, 2)];
    float outerDown[2 * kChunkFrames + kLanePad]; // the middle stage's 2x output
    float outerEven[historyRun(kOuterRing, 1)];
    float outerOdd[historyRun(kOuterRing, 1)];
    float harmonics[kChunkFrames + kLanePad]; // the channel's result at the base rate
    // Sanitised input, with room for the next two chunks' while this one is
    // mixed.
    float dry[historyRun(kDryRing, 1) + 2 * kChunkFrames];
};

// The nine smoothed controls, frame by frame through one chunk.
struct GlideRun {
    float inputGain[kChunkFrames + kLanePad];
    float secondAmount[kChunkFrames + kLanePad];
    float thirdAmount[kChunkFrames + kLanePad];
    float outputGain[kChunkFrames + kLanePad];
    float polarity[kChunkFrames + kLanePad];
    float mix[kChunkFrames + kLanePad];
    float effectAmount[kChunkFrames + kLanePad];
    float outputHarmonicsOnly[kChunkFrames + kLanePad];
    float soloHarmonics[kChunkFrames + kLanePad];
    // The generator's coefficients for each 8x sample of one phase: four per frame.
    float secondAmount8x[4 * kChunkFrames + kLanePad];
    float thirdAmount8x[4 * kChunkFrames + kLanePad];
};

// The widest run a filter turns into double for quiet passages: the taps'
// reach and a chunk at 4x, with room for the lanes of a last group.
constexpr uint32_t kWideRun = 48 + 4 * kChunkFrames + kLanePad;

struct EngineWork {
    ChannelWork channels[2];
    // One chunk's glides are mixed while a later chunk's are formed.
    GlideRun glides[3];
    double wide[kWideRun];
};

} // namespace vk
