#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
