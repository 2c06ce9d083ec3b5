/*
 * Checks the mapping between normalized and plain parameter values, the clamping of plain values
 * and the list of published IDs, through the free functions and tables of parameters.h. Each table
 * row runs under SCOPED_TRACE, so a failing row names its ID and input. All comparisons are exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "parameters.h"

namespace {

using namespace vk;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct ToPlainCase {
    uint32_t id;
    double normalized;
    float plain;
};

TEST(NormalizedToPlain, ClampsMapsAndFallsBackToDefaults)
{
    // Output spans -24 to 24 dB, so 0.25 gives -24 + 0.25 * 48 = -12. Input spans -6 to 6, so 0.5
    // gives 0 and 1.5 clamps to 6. Mix 0.33 gives 33. A NaN falls back to the default, 100 for
    // mix. The two unpublished IDs return 1 and 0 for every input given here.
    const ToPlainCase cases[] = {
        {kInput, 1.5, 6.0f},
        {kInput, -0.2, -6.0f},
        {kInput, 0.5, 0.0f},
        {kOutput, 0.25, -12.0f},
        {kOutput, 0.0, -24.0f},
        {kOutput, 1.0, 24.0f},
        {kMix, static_cast<double>(0.33f), 33.0f},
        {kMix, kNaN, 100.0f},
        {kSecondHarmonic, 0.5, 50.0f},
        {kSecondEnabled, 0.3, 0.3f}, // switches are not rounded
        {kSerialRouting, 0.0, 1.0f},
        {kSerialRouting, kNaN, 1.0f},
        {kBoldMode, 1.0, 0.0f},
        {kBoldMode, 0.7, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "id " << c.id << " normalized " << c.normalized);
        EXPECT_EQ(normalizedToPlain(c.id, c.normalized), c.plain);
    }
}

struct ToNormalizedCase {
    uint32_t id;
    float plain;
    double normalized;
};

TEST(PlainToNormalized, ClampsAndRoundsInFloat)
{
    // An infinite output gain maps to the default 0 dB, which is 0.5. -30 dB is clamped to -24
    // before mapping, giving 0. The mix row expects the float 0.33 widened, so the division is
    // expected to happen in float before widening.
    const ToNormalizedCase cases[] = {
        {kOutput, -12.0f, 0.25},
        {kOutput, kInf, 0.5},   // non-finite: the default 0 dB
        {kOutput, -30.0f, 0.0}, // clamped to -24 dB first
        {kInput, 0.0f, 0.5},
        {kMix, 33.0f, static_cast<double>(0.33f)},
        {kMix, std::nanf(""), 1.0},
        {kSecondHarmonic, 130.0f, 1.0},
        {kSerialRouting, 0.0f, 1.0},
        {kBoldMode, 1.0f, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "id " << c.id << " plain " << c.plain);
        EXPECT_EQ(plainToNormalized(c.id, c.plain), c.normalized);
    }
}

TEST(ConstrainPlain, ClampsToTheRangeAndFixesTheUnpublishedTwo)
{
    EXPECT_EQ(constrainPlain(kSecondHarmonic, 130.0f), 100.0f);
    EXPECT_EQ(constrainPlain(kOutput, -30.0f), -24.0f);
    EXPECT_EQ(constrainPlain(kInput, 6.0f), 6.0f);
    EXPECT_EQ(constrainPlain(kSerialRouting, 0.0f), 1.0f);
    EXPECT_EQ(constrainPlain(kBoldMode, 1.0f), 0.0f);
    // A negative zero against a bound of zero passes unchanged.
    const float negativeZero = constrainPlain(kSecondHarmonic, -0.0f);
    EXPECT_EQ(negativeZero, 0.0f);
    EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(Parameters, PublishedListLeavesOutTheUnpublishedTwo)
{
    // IDs 4 and 10 are absent, and the published list must match this order as well as this count.
    const uint32_t expected[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 11, 12};
    ASSERT_EQ(kNumPublishedParams, std::size(expected));
    for (uint32_t i = 0; i < kNumPublishedParams; ++i)
        EXPECT_EQ(kPublishedParams[i], expected[i]);
}

} // namespace
