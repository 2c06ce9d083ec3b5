#include "engine_oracle.h"

#include <cmath>

namespace vk::oracle {

namespace {

// One step of the one-pole glide towards its target.
void glide(float& s, float target, float coeff) { s = (target - s) * coeff + s; }

} // namespace

void processBlock(Engine& engine, const float* const* in, float* const* out, uint32_t channelCount,
                  uint32_t frameCount, const ParamSnapshot& p, bool bypass)
{
    engine.blockPeakIn = 0.0f;
    engine.blockPeakOut = 0.0f;

    // The targets, fixed for the whole call.
    const float inputGain = powf(10.0f, p[kInput] / 20.0f);
    const float secondAmount = p[kSecondEnabled] * ((p[kSecondHarmonic] * 0.65f) / 100.0f);
    const float thirdAmount = p[kThirdEnabled] * ((p[kThirdHarmonic] * 0.8f) / 100.0f);
    const float outputGain = powf(10.0f, p[kOutput] / 20.0f);
    const float polarity = p[kInvertPolarity] >= 0.5f ? -1.0f : 1.0f;
    const float mix = p[kMix] / 100.0f;
    const float effectAmount = bypass ? 0.0f : p[kEffectEnabled];
    const float outputHarmonicsOnly = p[kOutputAffectsHarmonicsOnly];
    const float soloHarmonics = p[kSoloHarmonics];

    const float k = engine.smoothCoeff;
    for (uint32_t n = 0; n < frameCount; ++n) {
        glide(engine.inputGain, inputGain, k);
        glide(engine.secondAmount, secondAmount, k);
        glide(engine.thirdAmount, thirdAmount, k);
        glide(engine.outputGain, outputGain, k);
        glide(engine.polarity, polarity, k);
        glide(engine.mix, mix, k);
        glide(engine.effectAmount, effectAmount, k);
        glide(engine.outputHarmonicsOnly, outputHarmonicsOnly, k);
        glide(engine.soloHarmonics, soloHarmonics, k);

        for (uint32_t ch = 0; ch < channelCount; ++ch) {
            EngineChannel& c = engine.channels[ch];

            float x = in[ch][n];
            if (std::isnan(x) || std::isinf(x))
                x = 0.0f;
            else if (x < -16.0f)
                x = -16.0f;
            else if (x > 16.0f)
                x = 16.0f;

            // The dry ring, written out: one position back, stored twice.
            auto& ring = c.dryDelay;
            const uint32_t L = ring.kLength;
            ring.index = ring.index == 0 ? L - 1 : ring.index - 1;
            ring.samples[ring.index] = x;
            ring.samples[ring.index + L] = x;
            const float dry = ring.samples[ring.index + kLatencySamples];

            const float xg = (x * engine.inputGain) * engine.polarity;
            const float w = c.processSample(xg, engine.secondAmount, engine.thirdAmount, engine.dcPole);
            const float a = (engine.inputGain * dry) * engine.polarity;
            const float d = (1.0f - engine.outputGain) * engine.outputHarmonicsOnly + engine.outputGain;
            const float y = (w * engine.mix) * engine.outputGain + (1.0f - engine.soloHarmonics) * (d * a);
            float o = (y - dry) * engine.effectAmount + dry;
            // A subnormal sample that the engine made goes out as +0; the
            // input passed through keeps its bits. For a subnormal o, != tells
            // the bits apart: it is neither a zero nor a NaN.
            if (std::fpclassify(o) == FP_SUBNORMAL && o != dry)
                o = 0.0f;
            out[ch][n] = o;

            if (std::fabs(xg) > engine.blockPeakIn)
                engine.blockPeakIn = std::fabs(xg);
            if (std::fabs(o) > engine.blockPeakOut)
                engine.blockPeakOut = std::fabs(o);
        }
    }
}

} // namespace vk::oracle
