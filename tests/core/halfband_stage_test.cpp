#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine_channel.h"
#include "halfband_stage.h"

namespace {

using namespace vk;

template <uint32_t N>
void expectHalfbandTaps()
{
    SCOPED_TRACE(::testing::Message() << N << " taps");
    const HalfbandStage<N> stage;
    double sum = 0.0;
    for (uint32_t q = 0; q < N; ++q) {
        sum += stage.taps[q];
        EXPECT_EQ(stage.taps[q], stage.taps[N - 1 - q]) << q;
    }
    EXPECT_NEAR(sum, 0.5, 1e-7);
    // The taps at offsets +-1 are the largest, a little below 1/pi ...
    const float middle = stage.taps[N / 2];
    for (uint32_t q = 0; q < N; ++q)
        EXPECT_LE(std::fabs(stage.taps[q]), middle);
    EXPECT_LT(middle, 1.0 / 3.141592653589793);
    EXPECT_GT(middle, 0.3);
    // ... and the outermost are small and negative.
    EXPECT_LT(stage.taps[0], 0.0f);
    EXPECT_GT(stage.taps[0], -1e-4f);
}

TEST(HalfbandStage, TapsSumToOneHalfAndAreSymmetric)
{
    expectHalfbandTaps<128>();
    expectHalfbandTaps<48>();
}

// I0 by its series in (z/2)^2, summed until the terms no longer count.
double seriesI0(double z)
{
    const double q = z * z / 4.0;
    double term = 1.0, sum = 1.0;
    for (int k = 1; term > 1e-20 * sum; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

// Each tap against the Kaiser-windowed half-band response worked out here in
// double precision and normalised to 0.5: near the exact values, and equal to
// them rounded to float once before the normalisation and once after it.
template <uint32_t N>
void expectKaiserTaps()
{
    SCOPED_TRACE(::testing::Message() << N << " taps");
    const double pi = 3.14159265358979323846;
    const double beta = 12.0;
    std::vector<double> exact(N);
    std::vector<float> rounded(N);
    double exactSum = 0.0, roundedSum = 0.0;
    for (uint32_t q = 0; q < N; ++q) {
        const double t = 2.0 * q - (N - 1.0);
        const double x = t / N;
        exact[q] = std::sin(pi * t / 2.0) / (pi * t) * seriesI0(beta * std::sqrt(1.0 - x * x)) / seriesI0(beta);
        rounded[q] = static_cast<float>(exact[q]);
        exactSum += exact[q];
        roundedSum += rounded[q];
    }
    const auto stage = std::make_unique<HalfbandStage<N>>();
    for (uint32_t q = 0; q < N; ++q) {
        const double expected = exact[q] * (0.5 / exactSum);
        EXPECT_NEAR(stage->taps[q], expected, 2.5e-7 * std::fabs(expected)) << q;
        EXPECT_EQ(stage->taps[q], static_cast<float>(rounded[q] * (0.5 / roundedSum))) << q;
    }
}

TEST(HalfbandStage, TapsFollowTheKaiserWindowWithBeta12)
{
    expectKaiserTaps<128>();
    expectKaiserTaps<48>();
}

// Both directions of a stage against their sums written out here: taps in
// order q = 0 to N - 1, each product and each sum rounded once.
template <uint32_t N>
void expectSequentialSums()
{
    SCOPED_TRACE(::testing::Message() << N << " taps");
    const auto stage = std::make_unique<HalfbandStage<N>>();
    const float* taps = stage->taps;
    // Irregular samples, so that the rounding of a sum depends on its order.
    const size_t count = 3 * N;
    std::vector<float> a(count), b(count);
    for (size_t n = 0; n < count; ++n) {
        a[n] = std::sin(0.9f * n) * static_cast<float>(1 + n % 7);
        b[n] = std::cos(1.3f * n) * static_cast<float>(1 + n % 5);
    }
    // The sample k pushes back of a stream whose newest sample is s[n].
    auto back = [](const std::vector<float>& s, size_t n, size_t k) { return k <= n ? s[n - k] : 0.0f; };
    auto sum = [&](const std::vector<float>& s, size_t n) {
        float acc = 0.0f;
        for (uint32_t q = 0; q < N; ++q)
            acc = acc + taps[q] * back(s, n, q);
        return acc;
    };
    float reversed = 0.0f;
    for (uint32_t q = N; q-- > 0;)
        reversed = reversed + taps[q] * back(a, count - 1, q);
    ASSERT_NE(reversed, sum(a, count - 1)) << "the signal must tell the orders of a sum apart";

    for (size_t n = 0; n < count; ++n) {
        float first, second;
        stage->interpolate(a[n], first, second);
        ASSERT_EQ(first, back(a, n, N / 2)) << n;
        const float acc = sum(a, n);
        ASSERT_EQ(second, acc + acc) << n;
    }
    for (size_t n = 0; n < count; ++n) {
        // The pair (a[n], b[n]); the odd path sees b only from the next pair on.
        const float odd = n == 0 ? 0.0f : sum(b, n - 1);
        ASSERT_EQ(stage->decimate(a[n], b[n]), back(a, n, N / 2) * 0.5f + odd) << n;
    }
}

TEST(HalfbandStage, DotProductsAddTheirTapsInOrder)
{
    expectSequentialSums<128>();
    expectSequentialSums<48>();
}

// The renderer's bounds on quiet passages take no output of a stage to exceed
// kStageGain times the samples it reads. The worst case is an input whose signs
// follow the taps.
template <uint32_t N>
void expectWithinStageGain()
{
    SCOPED_TRACE(::testing::Message() << N << " taps");
    const auto stage = std::make_unique<HalfbandStage<N>>();
    double sumAbs = 0.0;
    for (uint32_t q = 0; q < N; ++q)
        sumAbs += std::fabs(stage->taps[q]);
    EXPECT_LT(2.0 * sumAbs * (1.0 + 0x1p-16), kStageGain);
    EXPECT_LT(0.5 + sumAbs * (1.0 + 0x1p-16), kStageGain);

    float first = 0.0f, second = 0.0f;
    for (uint32_t q = N; q-- > 0;)
        stage->interpolate(stage->taps[q] < 0.0f ? -1.0f : 1.0f, first, second);
    EXPECT_NEAR(second, 2.0 * sumAbs, 1e-5);
    EXPECT_LE(std::fabs(second), kStageGain);
}

TEST(HalfbandStage, NoOutputExceedsTheStageGain)
{
    expectWithinStageGain<128>();
    expectWithinStageGain<48>();
}

TEST(BesselI0, MatchesKnownValues)
{
    EXPECT_EQ(besselI0(0.0), 1.0);
    EXPECT_NEAR(besselI0(1.0), 1.2660658777520082, 1e-15);
    EXPECT_NEAR(besselI0(12.0) / 18948.925349296308, 1.0, 1e-14);
}

// The three stages up and down again, without the generator: a linear chain.
std::vector<double> chainImpulseResponse(size_t length)
{
    static HalfbandStage<128> outer;
    static HalfbandStage<48> middle;
    static HalfbandStage<48> inner;
    outer.clearHistory();
    middle.clearHistory();
    inner.clearHistory();
    std::vector<double> response;
    for (size_t n = 0; n < length; ++n) {
        float b[2], m[4], z[8], q[4];
        outer.interpolate(n == 0 ? 1.0f : 0.0f, b[0], b[1]);
        middle.interpolate(b[0], m[0], m[1]);
        middle.interpolate(b[1], m[2], m[3]);
        for (int k = 0; k < 4; ++k)
            inner.interpolate(m[k], z[2 * k], z[2 * k + 1]);
        for (int k = 0; k < 4; ++k)
            q[k] = inner.decimate(z[2 * k], z[2 * k + 1]);
        const float r0 = middle.decimate(q[0], q[1]);
        const float r1 = middle.decimate(q[2], q[3]);
        response.push_back(outer.decimate(r0, r1));
    }
    return response;
}

TEST(HalfbandStage, UpAndDownChainIsLinearPhaseAboutTheLatency)
{
    const std::vector<double> h = chainImpulseResponse(2 * kLatencySamples + 200);
    double sum = 0.0;
    size_t peak = 0;
    for (size_t n = 0; n < h.size(); ++n) {
        sum += h[n];
        if (std::fabs(h[n]) > std::fabs(h[peak]))
            peak = n;
    }
    EXPECT_EQ(peak, kLatencySamples);
    EXPECT_LT(h[peak], 1.0);
    EXPECT_GT(h[peak], 0.9);
    EXPECT_NEAR(sum, 1.0, 1e-6);
    for (size_t k = 1; k <= kLatencySamples; ++k)
        EXPECT_NEAR(h[kLatencySamples - k], h[kLatencySamples + k], 1e-7) << k;
    for (size_t n = 2 * kLatencySamples + 1; n < h.size(); ++n)
        EXPECT_EQ(h[n], 0.0) << n;
}

TEST(EngineChannel, WithoutHarmonicsGivesExactZero)
{
    static EngineChannel channel;
    for (int n = 0; n < 2000; ++n) {
        const float x = 15.0f * std::sin(0.01f * n);
        ASSERT_EQ(channel.processSample(x, 0.0f, 0.0f, 0.9999f), 0.0f) << n;
    }
}

TEST(EngineChannel, DcBlockerRemovesTheOffsetOfTheEvenTerm)
{
    static EngineChannel channel;
    const float pole = 0.999f;
    float early = 0.0f, last = 0.0f;
    for (int n = 0; n < 20000; ++n) {
        last = channel.processSample(0.5f, 0.65f, 0.0f, pole);
        if (n == 300)
            early = last;
    }
    // A constant input gives a constant e, which decays instead of standing.
    EXPECT_GT(std::fabs(early), 1e-3f);
    EXPECT_LT(std::fabs(last), 1e-6f);
}

// The generator and the DC blocker on single 8x samples, from a given blocker
// state, with results worked out by hand: binary fractions keep most steps
// exact; where a step rounds, the row says so.
TEST(EngineChannel, GeneratorAndDcBlockerGiveHandComputedValues)
{
    const struct {
        const char* name;
        float s, a2, a3, pole;
        float prevIn, prevOut;
        float h, y; // the generator value and the blocker's output
    } rows[] = {
        // e = 1/8, u = 5/8, o3 = 125/2048.
        {"exact", 0.5f, 0.5f, 0.25f, 0.75f, 0.0f, 0.0f, 131.0f / 2048, 131.0f / 2048},
        // e = 9/64, u = -39/64, o3 = -59319/524288.
        {"exact, negative", -0.75f, 0.25f, 0.5f, 0.75f, 0.0f, 0.0f, 133047.0f / 524288, 133047.0f / 524288},
        // c = 1: e = 1/2, u = 3/2, o3 = 27/32; y = (131/2048) 3/4 + (h - 131/2048).
        {"clamped above 1", 3.0f, 0.5f, 0.25f, 0.75f, 131.0f / 2048, 131.0f / 2048, -11.0f / 32, -2947.0f / 8192},
        // c = -1: e = 1/2, u = -1/2, o3 = -1/32.
        {"clamped below -1", -20.0f, 0.5f, 0.25f, 0.75f, 0.0f, 0.0f, 17.0f / 32, 17.0f / 32},
        // Both products of e round, as do those of o3: e = 909261/2^23 (c * c first
        // would give 14548175/2^27), u = 6618061/2^23, o3 = 11913087/2^27.
        {"products that round", 5575.0f / 8192, 7669.0f / 32768, 5923.0f / 32768, 0.75f, 0.0f, 0.0f,
         2635089.0f / 134217728, 2635089.0f / 134217728},
        // prevOut * pole rounds, and h - prevIn is formed before the sum: adding
        // prevOut * pole + h first would round to another value.
        {"blocker sum that rounds", 0.5f, 0.5f, 0.25f, 8191.0f / 8192, 39307.0f / 262144, -10405.0f / 1048576,
         131.0f / 2048, -12871645.0f / 134217728},
        // |y| = 2^-84, below 1e-25: flushed.
        {"flushed below 1e-25", 0.0f, 0.5f, 0.25f, 0.5f, 0.0f, -0x1p-83f, 0.0f, 0.0f},
        // y = 2^-83, just above 1e-25: kept.
        {"kept above 1e-25", 0.0f, 0.5f, 0.25f, 0.5f, 0.0f, 0x1p-82f, 0.0f, 0x1p-83f},
    };
    const auto channel = std::make_unique<EngineChannel>();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        channel->dcPrevIn = r.prevIn;
        channel->dcPrevOut = r.prevOut;
        EXPECT_EQ(channel->generate(r.s, r.a2, r.a3, r.pole), r.y);
        EXPECT_EQ(channel->dcPrevIn, r.h);
        EXPECT_EQ(channel->dcPrevOut, r.y);
    }
}

} // namespace
