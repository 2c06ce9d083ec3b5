/*
 * Tests the audio engine end to end by running synthetic signals through processBlock and checking
 * the samples and the engine's public fields. Each engine is set up by prepare at a rate, then
 * snapToTargets, then reset, in that order. render then drives it in blocks of a chosen size. Most
 * checks compare against the input delayed by kLatencySamples after sanitising it, and with exact
 * equality, so any rounding change in the dry path fails. Parameters come from defaults() and
 * with(), which yields a snapshot with one parameter set to a given value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine.h"
#include "param_snapshots.h"

namespace {

using namespace vk;
using vk_test::defaults;
using vk_test::with;

// Injected into inputs to check that non-finite samples come out as 0.
constexpr float kInf = std::numeric_limits<float>::infinity();
// The glide tests build on this rate: a 15 ms glide is 0.015 * 48000 = 720 frames.
constexpr double kRate = 48000.0;

using Signal = std::vector<float>;

// A test tone with a little of everything: within +-1, past +-1, past +-16.
Signal tone(size_t frames, float amplitude, float step = 0.031f)
{
    // With the default step of 0.031 a period is about 203 frames, so even a 500-frame run reaches
    // both peaks more than once.
    Signal s(frames);
    for (size_t n = 0; n < frames; ++n)
        s[n] = amplitude * std::sin(step * static_cast<float>(n));
    return s;
}

// An engine prepared at 48 kHz, snapped to its parameters and cleared, as the
// processor leaves it after set-up.
struct EngineFixture {
    // Tests reach the engine's members through this pointer, for example to choose a SIMD path or
    // read the block peaks.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();

    // Snapping to the same parameters that render later receives means no glide runs unless a test
    // renders with other ones.
    explicit EngineFixture(const ParamSnapshot& p, bool bypass = false)
    {
        engine->prepare(kRate);
        engine->snapToTargets(p, bypass);
        engine->reset();
    }

    // All channels must be as long as in[0]. A piece of 0 means one call for the whole run. For
    // 3001 frames in pieces of 97, there are 30 calls of 97 frames and a last call of 91.
    std::vector<Signal> render(const std::vector<Signal>& in, const ParamSnapshot& p, bool bypass = false,
                               size_t piece = 0)
    {
        const size_t frames = in[0].size();
        std::vector<Signal> out(in.size(), Signal(frames));
        const size_t step = piece ? piece : frames;
        for (size_t pos = 0; pos < frames; pos += step) {
            const uint32_t len = static_cast<uint32_t>(std::min(step, frames - pos));
            // A mono input passes a null second pointer, and the channel count comes from
            // in.size().
            const float* inPtr[2] = {in[0].data() + pos, in.size() > 1 ? in[1].data() + pos : nullptr};
            float* outPtr[2] = {out[0].data() + pos, in.size() > 1 ? out[1].data() + pos : nullptr};
            engine->processBlock(inPtr, outPtr, static_cast<uint32_t>(in.size()), len, p, bypass);
        }
        return out;
    }
};

// The sanitised input: non-finite to 0, then clamped to +-16.
float sanitised(float x) { return std::isfinite(x) ? std::fmin(16.0f, std::fmax(-16.0f, x)) : 0.0f; }

// The first kLatencySamples frames must be exactly 0, and frame n must equal the sanitised input
// at n - kLatencySamples. ASSERT stops at the first mismatch, so one frame is reported.
void expectDelayedBy164(const Signal& in, const Signal& out)
{
    for (size_t n = 0; n < out.size(); ++n) {
        const float expected = n < kLatencySamples ? 0.0f : sanitised(in[n - kLatencySamples]);
        ASSERT_EQ(out[n], expected) << "frame " << n;
    }
}

TEST(Engine, DefaultsDelayTheInputBy164FramesExactly)
{
    const ParamSnapshot p = defaults();
    {
        SCOPED_TRACE("mono");
        EngineFixture f(p);
        // An amplitude of 15.9 stays inside the +-16 clamp, so the default settings must pass
        // every sample unchanged.
        const std::vector<Signal> in = {tone(2000, 15.9f)};
        expectDelayedBy164(in[0], f.render(in, p)[0]);
    }
    {
        SCOPED_TRACE("stereo");
        EngineFixture f(p);
        // The second channel differs in amplitude and step, so swapped or mixed channels would
        // show.
        const std::vector<Signal> in = {tone(2000, 15.9f), tone(2000, 0.7f, 0.2f)};
        const auto out = f.render(in, p);
        expectDelayedBy164(in[0], out[0]);
        expectDelayedBy164(in[1], out[1]);
    }
}

TEST(Engine, EffectOffAndBypassGiveTheSanitisedInput164FramesLater)
{
    // Every other parameter far from its default.
    ParamSnapshot busy = defaults();
    // Effect off and host bypass must both ignore every one of these settings.
    busy = with(busy, kInput, 6.0f);
    busy = with(busy, kSecondHarmonic, 100.0f);
    busy = with(busy, kThirdHarmonic, 100.0f);
    busy = with(busy, kOutput, -24.0f);
    busy = with(busy, kInvertPolarity, 1.0f);
    busy = with(busy, kOutputAffectsHarmonicsOnly, 0.0f);
    busy = with(busy, kSoloHarmonics, 1.0f);

    // An amplitude of 25 drives the tone itself past the clamp, apart from the hand-placed
    // extremes.
    Signal in = tone(1500, 25.0f);
    in[300] = kInf;
    in[301] = -kInf;
    in[302] = std::nanf("");
    in[303] = 20.0f;
    in[304] = -20.0f;

    struct Case {
        const char* name;
        ParamSnapshot params;
        bool bypass;
    } cases[] = {
        {"effect off", with(busy, kEffectEnabled, 0.0f), false},
        {"bypass on", busy, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f(c.params, c.bypass);
        const auto out = f.render({in}, c.params, c.bypass);
        expectDelayedBy164(in, out[0]);
        // The values 20 and -20 must come out exactly at the clamp limits, and the infinity must
        // come out as 0.
        EXPECT_EQ(out[0][303 + kLatencySamples], 16.0f);
        EXPECT_EQ(out[0][304 + kLatencySamples], -16.0f);
        EXPECT_EQ(out[0][300 + kLatencySamples], 0.0f);
    }
}

// Subnormal numbers of both signs, from the smallest to the largest.
Signal subnormals(size_t frames, uint32_t seed)
{
    Signal s(frames);
    for (float& v : s) {
        // The seed steps linearly by a fixed multiplier and increment, modulo 2^32. The top bit
        // sets the sign, and the mantissa is 1 to 0x7fffff with a zero exponent. Every value is
        // therefore subnormal and none is zero.
        seed = seed * 1664525u + 1013904223u;
        const uint32_t bits = (seed & 0x80000000u) | (1 + (seed >> 8) % 0x7fffffu);
        std::memcpy(&v, &bits, sizeof v);
    }
    s[0] = std::numeric_limits<float>::denorm_min();
    // The negative of the largest subnormal, since min minus denorm_min is the subnormal just
    // below the smallest normal number.
    s[1] = -(std::numeric_limits<float>::min() - std::numeric_limits<float>::denorm_min());
    return s;
}

// Input passed through unchanged keeps every bit, subnormal numbers included,
// on every instruction set.
TEST(Engine, SubnormalInputPassedThroughKeepsItsBits)
{
    // Heavy harmonic settings for the off and bypass cases, so those paths must ignore them even
    // on subnormal input.
    const ParamSnapshot harmonics =
        with(with(with(defaults(), kSecondHarmonic, 100.0f), kThirdHarmonic, 100.0f), kInput, 6.0f);
    const struct {
        const char* name;
        ParamSnapshot params;
        bool bypass;
    } cases[] = {
        {"defaults", defaults(), false},
        {"effect off", with(harmonics, kEffectEnabled, 0.0f), false},
        {"bypass on", harmonics, true},
    };
    const std::vector<Signal> in = {subnormals(1200, 1), subnormals(1200, 2)};
    for (const auto& c : cases) {
        for (SimdPath path : kSimdPaths) {
            if (!simdPathSupported(path))
                continue;
            SCOPED_TRACE(::testing::Message() << c.name << ", " << simdPathName(path));
            EngineFixture f(c.params, c.bypass);
            // Set after the fixture's set-up, so every supported instruction set runs the same 12
            // blocks of 100 frames.
            f.engine->path = path;
            const auto out = f.render(in, c.params, c.bypass, 100);
            for (size_t ch = 0; ch < in.size(); ++ch)
                for (size_t n = 0; n < out[ch].size(); ++n) {
                    const float expected = n < kLatencySamples ? 0.0f : in[ch][n - kLatencySamples];
                    // The bit patterns are compared rather than the values, so a zero of the wrong
                    // sign in the first kLatencySamples frames also fails.
                    ASSERT_EQ(std::memcmp(&out[ch][n], &expected, sizeof expected), 0)
                        << "channel " << ch << " frame " << n << ": " << out[ch][n] << " for " << expected;
                }
        }
    }
}

TEST(Engine, SoloWithoutHarmonicsIsExactSilence)
{
    // With solo on and the harmonic amounts at their defaults, every sample must be exactly 0,
    // including the first kLatencySamples frames.
    const ParamSnapshot p = with(defaults(), kSoloHarmonics, 1.0f);
    EngineFixture f(p);
    const auto out = f.render({tone(1000, 3.0f), tone(1000, 0.4f)}, p);
    for (const Signal& ch : out)
        for (size_t n = 0; n < ch.size(); ++n)
            ASSERT_EQ(ch[n], 0.0f) << n;
}

TEST(Engine, OutputGainReachesTheHarmonicsAndOnlyOptionallyTheDryPart)
{
    // +12 dB as a factor, 10^(12/20), which is about 3.98.
    const float gain12 = powf(10.0f, 0.6f);
    const Signal in = tone(3000, 0.8f);
    const ParamSnapshot harmonics = with(with(defaults(), kSecondHarmonic, 60.0f), kThirdHarmonic, 40.0f);

    // The harmonics alone, at 0 dB and at +12 dB.
    const ParamSnapshot solo0 = with(harmonics, kSoloHarmonics, 1.0f);
    const ParamSnapshot solo12 = with(solo0, kOutput, 12.0f);
    const Signal h0 = EngineFixture(solo0).render({in}, solo0)[0];
    const Signal h12 = EngineFixture(solo12).render({in}, solo12)[0];
    double energy = 0.0;
    for (size_t n = 0; n < in.size(); ++n) {
        energy += h0[n] * h0[n];
        ASSERT_NEAR(h12[n], h0[n] * gain12, 1e-6) << n;
    }
    // Checks that the harmonics carry energy, so the scaling check above cannot pass on an
    // all-zero signal.
    EXPECT_GT(energy, 1.0);

    // The dry part alone: untouched with the output gain on the harmonics only ...
    const ParamSnapshot dryOnly12 = with(defaults(), kOutput, 12.0f);
    // With kOutputAffectsHarmonicsOnly at its default, +12 dB must leave the dry path bit-exact.
    expectDelayedBy164(in, EngineFixture(dryOnly12).render({in}, dryOnly12)[0]);
    // ... and raised as well when the output gain reaches both.
    const ParamSnapshot both12 = with(dryOnly12, kOutputAffectsHarmonicsOnly, 0.0f);
    const Signal dry12 = EngineFixture(both12).render({in}, both12)[0];
    // The check starts at kLatencySamples because earlier frames carry only the zeroed delay.
    for (size_t n = kLatencySamples; n < in.size(); ++n)
        ASSERT_NEAR(dry12[n], in[n - kLatencySamples] * gain12, 1e-6) << n;
}

TEST(Engine, PolarityInvertsFromOneHalfOn)
{
    const Signal in = tone(800, 2.0f);
    for (float value : {0.49f, 0.5f, 1.0f}) {
        SCOPED_TRACE(value);
        const ParamSnapshot p = with(defaults(), kInvertPolarity, value);
        const Signal out = EngineFixture(p).render({in}, p)[0];
        // The threshold is 0.5: 0.49 keeps the sign, while 0.5 and 1.0 flip it exactly.
        const float sign = value >= 0.5f ? -1.0f : 1.0f;
        for (size_t n = kLatencySamples; n < in.size(); ++n)
            ASSERT_EQ(out[n], sign * in[n - kLatencySamples]) << n;
    }
}

TEST(Engine, UnpublishedParametersChangeNothing)
{
    const ParamSnapshot base = with(with(defaults(), kSecondHarmonic, 70.0f), kThirdHarmonic, 30.0f);
    // kSerialRouting and kBoldMode are set away from base. The whole output must still be
    // identical.
    const ParamSnapshot odd = with(with(base, kSerialRouting, 0.0f), kBoldMode, 1.0f);
    const std::vector<Signal> in = {tone(2000, 1.3f), tone(2000, 0.6f, 0.11f)};
    const auto expected = EngineFixture(base).render(in, base);
    const auto actual = EngineFixture(odd).render(in, odd);
    EXPECT_EQ(actual, expected);
}

TEST(Engine, SplittingARunIntoBlocksGivesIdenticalSamples)
{
    ParamSnapshot p = with(with(defaults(), kSecondHarmonic, 80.0f), kThirdHarmonic, 55.0f);
    p = with(with(p, kMix, 60.0f), kInput, 3.5f);
    const std::vector<Signal> in = {tone(3001, 1.7f), tone(3001, 0.9f, 0.07f)};
    // The glide starts away from the targets so that it runs across the cuts.
    const ParamSnapshot start = defaults();
    // All three start at the defaults, so the glide toward p runs across block boundaries. Pieces
    // of 1 mean 3001 calls, and 3001 is not a multiple of 97.
    EngineFixture whole(start), pieces1(start), pieces97(start);
    const auto expected = whole.render(in, p);
    EXPECT_EQ(pieces1.render(in, p, false, 1), expected);
    EXPECT_EQ(pieces97.render(in, p, false, 97), expected);
}

TEST(Engine, BlockPeaksMeasureGainedInputAndOutputOfTheLastCall)
{
    const ParamSnapshot p = with(defaults(), kInput, 6.0f);
    EngineFixture f(p);
    Signal in(400, 0.0f);
    in[10] = -0.5f;
    in[20] = 0.25f;
    f.render({in}, p);
    // The largest magnitude is 0.5 at frame 10, times 10^(6/20), about 1.995. Frame 10 leaves the
    // delay at frame 10 + kLatencySamples, still within 400, so the output peak equals the input
    // peak.
    EXPECT_EQ(f.engine->blockPeakIn, 0.5f * powf(10.0f, 0.3f));
    // The delayed dry signal carries the input gain too.
    EXPECT_EQ(f.engine->blockPeakOut, 0.5f * powf(10.0f, 0.3f));

    // A call of zero frames leaves both peaks at 0 and the controls still.
    const float gainBefore = f.engine->inputGain;
    const float* inPtr[1] = {in.data()};
    float* outPtr[1] = {in.data()};
    // No frames are processed, so the glide toward -6 dB must not advance inputGain at all.
    f.engine->processBlock(inPtr, outPtr, 1, 0, with(p, kInput, -6.0f), false);
    EXPECT_EQ(f.engine->blockPeakIn, 0.0f);
    EXPECT_EQ(f.engine->blockPeakOut, 0.0f);
    EXPECT_EQ(f.engine->inputGain, gainBefore);
}

TEST(Engine, CoefficientsAt48kHzGiveA15msGlide)
{
    const auto owner = std::make_unique<Engine>();
    Engine& engine = *owner;
    engine.prepare(kRate);
    // 1 - exp(-1/720) is the one-pole factor for 720 frames, which is 15 ms at 48 kHz.
    EXPECT_EQ(engine.smoothCoeff, static_cast<float>(1.0 - std::exp(-1.0 / 720.0)));
    // The pole is exp(-10 pi / 384000), where 384000 is eight times the rate.
    EXPECT_EQ(engine.dcPole, static_cast<float>(std::exp(-31.41592653589793 / 384000.0)));

    const ParamSnapshot p = defaults();
    engine.snapToTargets(p, false);
    engine.reset();
    const ParamSnapshot up = with(p, kOutput, 12.0f);
    Signal in(720, 0.0f), out(720);
    const float* inPtr[1] = {in.data()};
    float* outPtr[1] = {out.data()};
    engine.processBlock(inPtr, outPtr, 1, 720, up, false);
    // After 720 frames the one-pole glide covers 1 - (1 - k)^720 of the step, about 1 - e^-1, or
    // 0.632.
    const double covered = (engine.outputGain - 1.0) / (powf(10.0f, 0.6f) - 1.0);
    EXPECT_NEAR(covered, 1.0 - std::exp(-1.0), 1e-3);
}

// After a step of a switch its smoothed value follows S = (T - S) k + S in float,
// k = 1 - exp(-1 / (0.015 fs)), frame by frame, and the output crossfades with it
// instead of snapping to the new setting.
// Without harmonics the processed signal is exact: y = (1 - solo) D A.
TEST(Engine, SwitchesGlideFrameByFrameAfterAStep)
{
    const ParamSnapshot inverted = with(defaults(), kInvertPolarity, 1.0f);
    const struct {
        const char* name;
        double rate;
        ParamSnapshot before;
        bool bypassBefore;
        ParamSnapshot after;
        bool bypassAfter;
        // Pointer to the smoothed field that each case reads after every frame.
        float Engine::*smoothed;
        float from, to;
        // The output for the smoothed value s and the delayed input dry.
        float (*output)(float s, float dry);
    } cases[] = {
        // Inverted, so that the processed signal -dry differs from the dry one.
        {"Effect Enabled on", 48000.0, with(inverted, kEffectEnabled, 0.0f), false, inverted, false,
         &Engine::effectAmount, 0.0f, 1.0f, [](float s, float dry) { return (-dry - dry) * s + dry; }},
        {"host bypass released", 96000.0, inverted, true, inverted, false, &Engine::effectAmount, 0.0f, 1.0f,
         [](float s, float dry) { return (-dry - dry) * s + dry; }},
        {"Solo Harmonics on", 44100.0, defaults(), false, with(defaults(), kSoloHarmonics, 1.0f), false,
         &Engine::soloHarmonics, 0.0f, 1.0f, [](float s, float dry) { return ((1.0f - s) * dry - dry) * 1.0f + dry; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto owner = std::make_unique<Engine>();
        Engine& engine = *owner;
        engine.prepare(c.rate);
        engine.snapToTargets(c.before, c.bypassBefore);
        engine.reset();
        // Fill the dry delay with a constant.
        const float dry = 0.5f;
        // kLatencySamples + 1 frames of 0.5 fill the dry delay, so every later frame's delayed
        // input is 0.5.
        Signal in(kLatencySamples + 1, dry), out(in.size());
        const float* inPtr[1] = {in.data()};
        float* outPtr[1] = {out.data()};
        engine.processBlock(inPtr, outPtr, 1, static_cast<uint32_t>(in.size()), c.before, c.bypassBefore);
        // The first block runs at the old settings, so the smoothed value must still equal its
        // start value exactly.
        ASSERT_EQ(engine.*c.smoothed, c.from);

        // The glide length differs by rate: 720 frames at 48 kHz, 1440 at 96 kHz, 661.5 at 44.1
        // kHz.
        const float k = static_cast<float>(1.0 - std::exp(-1.0 / (0.015 * c.rate)));
        float s = c.from;
        for (int frame = 1; frame <= 3; ++frame) {
            SCOPED_TRACE(frame);
            // The float recurrence is repeated in the engine's order, which lets the checks below
            // use exact equality.
            s = (c.to - s) * k + s;
            // One-frame blocks, so out[0] holds the frame just produced.
            engine.processBlock(inPtr, outPtr, 1, 1, c.after, c.bypassAfter);
            EXPECT_EQ(engine.*c.smoothed, s);
            EXPECT_EQ(out[0], c.output(s, dry));
        }
    }
}

TEST(Engine, MonoLeavesTheSecondChannelUntouched)
{
    ParamSnapshot p = with(with(defaults(), kSecondHarmonic, 50.0f), kThirdHarmonic, 50.0f);
    EngineFixture f(p);
    f.render({tone(500, 1.0f), tone(500, 0.5f)}, p);
    // The state is copied byte for byte, so that after a mono run the second channel can be
    // compared with memcmp.
    const EngineChannel before = f.engine->channels[1];
    f.render({tone(700, 1.0f)}, p);
    EXPECT_EQ(std::memcmp(&before, &f.engine->channels[1], sizeof before), 0);
}

TEST(Engine, OutputDrainsToExactZeroAfterTheInputStops)
{
    const ParamSnapshot p = with(with(defaults(), kSecondHarmonic, 100.0f), kThirdHarmonic, 100.0f);
    EngineFixture f(p);
    // Only the first 2000 frames carry the tone, and the rest is silence.
    Signal in = tone(200000, 0.9f);
    std::fill(in.begin() + 2000, in.end(), 0.0f);
    const Signal out = f.render({in}, p)[0];
    size_t lastNonZero = 0;
    for (size_t n = 0; n < out.size(); ++n)
        if (out[n] != 0.0f)
            lastNonZero = n;
    // The DC blocker's tail decays to its flush threshold, the histories drain.
    EXPECT_GT(lastNonZero, 2000u + kLatencySamples);
    // The last non-zero sample must come after the tone leaves the delay, at 2000 +
    // kLatencySamples, and before frame 190000.
    EXPECT_LT(lastNonZero, out.size() - 10000);
}

} // namespace
