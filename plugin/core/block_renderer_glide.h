// The nine smoothed controls of the block renderer, frame by frame through one
// chunk: each glides by S = (T - S) k + S towards its target, a true
// recursion, and each frame's values are kept for the lanes that follow.

namespace vk {
namespace {

// What a chunk's glides tell the generator about its two coefficients.
struct Coefficients {
    bool secondNormal = true; // a2 stays 0 or at least 2^-28
    bool thirdNormal = true;  // a3 likewise
    bool belowOne = true;     // both stay within +-1

    static constexpr float kNormalProducts = 0x1p-28f;

    void take(float a2, float a3)
    {
        secondNormal = secondNormal && normal(a2);
        thirdNormal = thirdNormal && normal(a3);
        belowOne = belowOne && std::fabs(a2) <= 1.0f && std::fabs(a3) <= 1.0f;
    }
    static bool normal(float a) { return a == 0.0f || std::fabs(a) >= kNormalProducts; }
};

struct Glides {
    // A control that glides to 0 ends among the subnormal numbers and stays
    // there: its step rounds to 0 once S k is below half the smallest one. Only
    // where S and T are both below 2^-60 can a step meet a subnormal number;
    // from above, S shrinks by a factor of at most 0.59 in a chunk of 64
    // frames, even at 8 kHz, so its steps stay far from one.
    static constexpr float kTinyControl = 0x1p-60f;

    enum class Step { Float, Tiny, Still };

    static bool tiny(float s, float target)
    {
        return (s != 0.0f || target != 0.0f) && std::fabs(s) < kTinyControl && std::fabs(target) < kTinyControl;
    }

    // The nine controls in one order: the engine's value, its target and its run.
    static constexpr float Engine::*const kValues[9] = {
        &Engine::inputGain, &Engine::secondAmount, &Engine::thirdAmount,
        &Engine::outputGain, &Engine::polarity, &Engine::mix,
        &Engine::effectAmount, &Engine::outputHarmonicsOnly, &Engine::soloHarmonics};
    static constexpr float EngineTargets::*const kTargets[9] = {
        &EngineTargets::inputGain, &EngineTargets::secondAmount, &EngineTargets::thirdAmount,
        &EngineTargets::outputGain, &EngineTargets::polarity, &EngineTargets::mix,
        &EngineTargets::effectAmount, &EngineTargets::outputHarmonicsOnly, &EngineTargets::soloHarmonics};
    static constexpr float (GlideRun::*const kRuns[9])[kChunkFrames + kLanePad] = {
        &GlideRun::inputGain, &GlideRun::secondAmount, &GlideRun::thirdAmount,
        &GlideRun::outputGain, &GlideRun::polarity, &GlideRun::mix,
        &GlideRun::effectAmount, &GlideRun::outputHarmonicsOnly, &GlideRun::soloHarmonics};

    static float tinyStep(float s, float target, float k) { return tinyAdd(tinyMul(tinySub(target, s), k), s); }

    // Into g; also keeps the generator's two coefficients for each 8x sample
    // of one phase, four per frame.
    static Coefficients glide(Engine& e, const EngineTargets& t, int32_t frames, GlideRun& g)
    {
        Step steps[9];
        bool tinySteps = false, stillOnes = false;
        for (int j = 0; j < 9; ++j) {
            const float s = e.*kValues[j], target = t.*kTargets[j];
            if (!tiny(s, target))
                steps[j] = Step::Float;
            else
                steps[j] = bitsEqual(tinyStep(s, target, e.smoothCoeff), s) ? Step::Still : Step::Tiny;
            tinySteps = tinySteps || steps[j] == Step::Tiny;
            stillOnes = stillOnes || steps[j] == Step::Still;
        }
        if (!tinySteps && !stillOnes)
            return floatGlide(e, t, frames, g);

        if (!tinySteps) {
            // The still ones glide from 0 to 0 among the others, then take
            // their own value in every frame.
            EngineTargets moving = t;
            float still[9];
            for (int j = 0; j < 9; ++j)
                if (steps[j] == Step::Still) {
                    still[j] = e.*kValues[j];
                    e.*kValues[j] = 0.0f;
                    moving.*kTargets[j] = 0.0f;
                }
            const Coefficients k = floatGlide(e, moving, frames, g);
            for (int j = 0; j < 9; ++j)
                if (steps[j] == Step::Still) {
                    e.*kValues[j] = still[j];
                    for (int32_t i = 0; i < frames; ++i)
                        (g.*kRuns[j])[i] = still[j];
                }
            // Controls 1 and 2 are the generator's coefficients.
            if (steps[1] != Step::Still && steps[2] != Step::Still)
                return k;
        } else {
            tinyGlide(e, t, steps, frames, g);
        }
        Coefficients k;
        for (int32_t i = 0; i < frames; ++i)
            keepCoefficients(g, i, k);
        return k;
    }

    VK_LANE_INLINE static void keepCoefficients(GlideRun& g, int32_t i, Coefficients& k)
    {
        const float a2 = g.secondAmount[i], a3 = g.thirdAmount[i];
        for (int32_t j = 0; j < 4; ++j) {
            g.secondAmount8x[4 * i + j] = a2;
            g.thirdAmount8x[4 * i + j] = a3;
        }
        k.take(a2, a3);
    }

    // The usual case: nine float recursions side by side.
    static Coefficients floatGlide(Engine& e, const EngineTargets& t, int32_t frames, GlideRun& g)
    {
        Coefficients k;
        const float coeff = e.smoothCoeff;
        float inputGain = e.inputGain, secondAmount = e.secondAmount, thirdAmount = e.thirdAmount;
        float outputGain = e.outputGain, polarity = e.polarity, mix = e.mix;
        float effectAmount = e.effectAmount, outputHarmonicsOnly = e.outputHarmonicsOnly;
        float soloHarmonics = e.soloHarmonics;
        for (int32_t i = 0; i < frames; ++i) {
            inputGain = (t.inputGain - inputGain) * coeff + inputGain;
            secondAmount = (t.secondAmount - secondAmount) * coeff + secondAmount;
            thirdAmount = (t.thirdAmount - thirdAmount) * coeff + thirdAmount;
            outputGain = (t.outputGain - outputGain) * coeff + outputGain;
            polarity = (t.polarity - polarity) * coeff + polarity;
            mix = (t.mix - mix) * coeff + mix;
            effectAmount = (t.effectAmount - effectAmount) * coeff + effectAmount;
            outputHarmonicsOnly = (t.outputHarmonicsOnly - outputHarmonicsOnly) * coeff + outputHarmonicsOnly;
            soloHarmonics = (t.soloHarmonics - soloHarmonics) * coeff + soloHarmonics;
            g.inputGain[i] = inputGain;
            g.secondAmount[i] = secondAmount;
            g.thirdAmount[i] = thirdAmount;
            g.outputGain[i] = outputGain;
            g.polarity[i] = polarity;
            g.mix[i] = mix;
            g.effectAmount[i] = effectAmount;
            g.outputHarmonicsOnly[i] = outputHarmonicsOnly;
            g.soloHarmonics[i] = soloHarmonics;
            keepCoefficients(g, i, k);
        }
        e.inputGain = inputGain;
        e.secondAmount = secondAmount;
        e.thirdAmount = thirdAmount;
        e.outputGain = outputGain;
        e.polarity = polarity;
        e.mix = mix;
        e.effectAmount = effectAmount;
        e.outputHarmonicsOnly = outputHarmonicsOnly;
        e.soloHarmonics = soloHarmonics;
        return k;
    }

    // Some control is tiny and moving: it steps in double, the others in
    // float, one frame after another.
    static void tinyGlide(Engine& e, const EngineTargets& t, const Step (&steps)[9], int32_t frames, GlideRun& g)
    {
        const float k = e.smoothCoeff;
        float s[9], target[9];
        for (int j = 0; j < 9; ++j) {
            s[j] = e.*kValues[j];
            target[j] = t.*kTargets[j];
        }
        for (int32_t i = 0; i < frames; ++i) {
            for (int j = 0; j < 9; ++j) {
                if (steps[j] == Step::Float)
                    s[j] = (target[j] - s[j]) * k + s[j];
                else if (steps[j] == Step::Tiny)
                    s[j] = tinyStep(s[j], target[j], k);
                (g.*kRuns[j])[i] = s[j];
            }
        }
        for (int j = 0; j < 9; ++j)
            e.*kValues[j] = s[j];
    }

    static bool bitsEqual(float a, float b)
    {
        uint32_t x, y;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        return x == y;
    }
};

} // namespace
} // namespace vk
