#include "engine.h"

#include <cmath>

namespace vk {

namespace {

struct Targets {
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

// The switches enter as plain factors; only polarity and bypass use a threshold.
Targets targetsFor(const ParamSnapshot& p, bool bypass)
{
    Targets t;
    t.inputGain = powf(10.0f, p[kInput] / 20.0f);
    t.secondAmount = p[kSecondEnabled] * ((p[kSecondHarmonic] * 0.65f) / 100.0f);
    t.thirdAmount = p[kThirdEnabled] * ((p[kThirdHarmonic] * 0.8f) / 100.0f);
    t.outputGain = powf(10.0f, p[kOutput] / 20.0f);
    t.polarity = p[kInvertPolarity] >= 0.5f ? -1.0f : 1.0f;
    t.mix = p[kMix] / 100.0f;
    t.effectAmount = bypass ? 0.0f : p[kEffectEnabled];
    t.outputHarmonicsOnly = p[kOutputAffectsHarmonicsOnly];
    t.soloHarmonics = p[kSoloHarmonics];
    return t;
}

inline void glide(float& s, float target, float coeff) { s = (target - s) * coeff + s; }

} // namespace

void Engine::prepare(double sampleRate)
{
    smoothCoeff = static_cast<float>(1.0 - std::exp(-1.0 / (0.015 * sampleRate)));
    // exp(-2 pi 5 / (8 fs)): the blocker runs at eight times the base rate.
    dcPole = static_cast<float>(std::exp(-31.41592653589793 / (8.0 * sampleRate)));
}

void Engine::snapToTargets(const ParamSnapshot& params, bool bypass)
{
    const Targets t = targetsFor(params, bypass);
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
    blockPeakIn = 0.0f;
    blockPeakOut = 0.0f;
    const Targets t = targetsFor(params, bypass);

    for (uint32_t n = 0; n < frameCount; ++n) {
        glide(inputGain, t.inputGain, smoothCoeff);
        glide(secondAmount, t.secondAmount, smoothCoeff);
        glide(thirdAmount, t.thirdAmount, smoothCoeff);
        glide(outputGain, t.outputGain, smoothCoeff);
        glide(polarity, t.polarity, smoothCoeff);
        glide(mix, t.mix, smoothCoeff);
        glide(effectAmount, t.effectAmount, smoothCoeff);
        glide(outputHarmonicsOnly, t.outputHarmonicsOnly, smoothCoeff);
        glide(soloHarmonics, t.soloHarmonics, smoothCoeff);

        for (uint32_t ch = 0; ch < channelCount; ++ch) {
            EngineChannel& c = channels[ch];

            float x = in[ch][n];
            if (!std::isfinite(x))
                x = 0.0f;
            else
                x = x < -16.0f ? -16.0f : (x > 16.0f ? 16.0f : x);

            c.dryDelay.push(x);
            const float dry = c.dryDelay.back(kLatencySamples);

            const float xg = (x * inputGain) * polarity;
            const float w = c.processSample(xg, secondAmount, thirdAmount, dcPole);
            const float a = (inputGain * dry) * polarity;
            // 1 with the output gain on the harmonics only, the output gain otherwise.
            const float d = (1.0f - outputGain) * outputHarmonicsOnly + outputGain;
            const float y = (w * mix) * outputGain + (1.0f - soloHarmonics) * (d * a);
            // Effect off or bypassed fades to the untreated delayed input.
            const float o = (y - dry) * effectAmount + dry;
            out[ch][n] = o;

            if (std::fabs(xg) > blockPeakIn)
                blockPeakIn = std::fabs(xg);
            if (std::fabs(o) > blockPeakOut)
                blockPeakOut = std::fabs(o);
        }
    }
}

} // namespace vk
