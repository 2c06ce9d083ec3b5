/*
 * Turns a parameter snapshot into the nine control targets, derives the glide and DC-blocker
 * coefficients from the sample rate, and hands each block to the renderer for the chosen
 * instruction set. Callers run prepare and snapToTargets before audio starts; reset clears
 * histories and peaks but keeps those coefficients.
 */
#include "engine.h"

#include <cmath>

#include "block_renderer.h"

namespace vk {

// The switches enter as plain factors; only polarity and bypass use a threshold.
EngineTargets Engine::targetsFor(const ParamSnapshot& p, bool bypass)
{
    EngineTargets t;
    // Decibels to a linear factor: the range -6 to 6 dB gives about 0.50 to 1.995.
    t.inputGain = powf(10.0f, p[kInput] / 20.0f);
    // Enabled and at 100 %, the coefficient is 0.65; a switch at 0 zeroes it whatever the amount.
    t.secondAmount = p[kSecondEnabled] * ((p[kSecondHarmonic] * 0.65f) / 100.0f);
    // Same as above with a ceiling of 0.8 at 100 %.
    t.thirdAmount = p[kThirdEnabled] * ((p[kThirdHarmonic] * 0.8f) / 100.0f);
    t.outputGain = powf(10.0f, p[kOutput] / 20.0f);
    t.polarity = p[kInvertPolarity] >= 0.5f ? -1.0f : 1.0f;
    t.mix = p[kMix] / 100.0f;
    // Bypass forces the effect fully off; otherwise the switch value is the factor.
    t.effectAmount = bypass ? 0.0f : p[kEffectEnabled];
    t.outputHarmonicsOnly = p[kOutputAffectsHarmonicsOnly];
    t.soloHarmonics = p[kSoloHarmonics];
    return t;
}

void Engine::prepare(double sampleRate)
{
    // A 15 ms time constant: at 48 kHz, 1 - exp(-1/720) is about 0.00139 per sample.
    smoothCoeff = static_cast<float>(1.0 - std::exp(-1.0 / (0.015 * sampleRate)));
    // exp(-2 pi 5 / (8 fs)): the blocker runs at eight times the base rate.
    dcPole = static_cast<float>(std::exp(-31.41592653589793 / (8.0 * sampleRate)));
}

void Engine::snapToTargets(const ParamSnapshot& params, bool bypass)
{
    // Controls jump straight to their targets, so the first block after set-up does not glide in
    // from zero.
    const EngineTargets t = targetsFor(params, bypass);
    inputGain = t.inputGain;
    secondAmount = t.secondAmount;
    thirdAmount = t.thirdAmount;
    outputGain = t.outputGain;
    polarity = t.polarity;
    mix = t.mix;
    effectAmount = t.effectAmount;
    outputHarmonicsOnly = t.outputHarmonicsOnly;
    soloHarmonics = t.soloHarmonics;
}

void Engine::reset()
{
    channels[0].clearHistory();
    channels[1].clearHistory();
    blockPeakIn = 0.0f;
    blockPeakOut = 0.0f;
}

void Engine::processBlock(const float* const* in, float* const* out, uint32_t channelCount,
                          uint32_t frameCount, const ParamSnapshot& params, bool bypass)
{
    // The power function runs here, twice per call, never per frame.
    const EngineTargets t = targetsFor(params, bypass);
    switch (path) {
    case SimdPath::Avx512:
        renderBlockAvx512(*this, in, out, channelCount, frameCount, t);
        break;
    case SimdPath::Avx2:
        renderBlockAvx2(*this, in, out, channelCount, frameCount, t);
        break;
    case SimdPath::Sse2:
        renderBlockSse2(*this, in, out, channelCount, frameCount, t);
        break;
    }
}

} // namespace vk
