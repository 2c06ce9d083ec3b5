// One 2x half-band stage: an interpolator on the way up and a decimator on the
// way down, sharing only their taps.
#pragma once

#include <cstdint>

#include "delay_ring.h"

namespace vk {

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0(double z);

// The N odd-offset taps of a Kaiser-windowed (beta 12) half-band low-pass of
// 2N - 1 coefficients, normalised so that they sum to 0.5.
void designHalfbandTaps(float* taps, uint32_t n);

// No output of a stage exceeds kStageGain times the largest sample it reads,
// plus a little for rounding: an interpolator gives an input or twice a tap
// sum, a decimator half an input plus a tap sum, and twice the sum of |taps|
// is 3.144 for 128 taps and less for 48. The block renderer's bounds on quiet
// passages rely on it.
constexpr float kStageGain = 3.2f;

template <uint32_t N>
struct HalfbandStage {
    static_assert(N % 2 == 0, "a half-band stage has an even tap count");
    static constexpr uint32_t kTaps = N;

    float taps[N];
    DelayRing<N + 1> upHistory;
    DelayRing<N + 1> evenHistory;
    DelayRing<N + 1> oddHistory;

    HalfbandStage()
    {
        clearHistory();
        designHalfbandTaps(taps, N);
    }

    void clearHistory()
    {
        upHistory.clear();
        evenHistory.clear();
        oddHistory.clear();
    }

    // One lower-rate sample in, two higher-rate samples out, the earlier first.
    void interpolate(float x, float& first, float& second)
    {
        upHistory.push(x);
        const float* h = upHistory.window();
        // The centre coefficient 0.5 times the interpolation gain 2.
        first = h[N / 2];
        const float acc = dot(h);
        second = acc + acc;
    }

    // Two higher-rate samples in, the earlier first; one lower-rate sample out.
    float decimate(float p0, float p1)
    {
        evenHistory.push(p0);
        // The odd path sees p1 only from the next pair on.
        const float acc = dot(oddHistory.window());
        const float out = evenHistory.back(N / 2) * 0.5f + acc;
        oddHistory.push(p1);
        return out;
    }

private:
    // Sequential order: each product and each sum rounds once, in this order.
    float dot(const float* h) const
    {
        float acc = 0.0f;
        for (uint32_t q = 0; q < N; ++q)
            acc = acc + taps[q] * h[q];
        return acc;
    }
};

} // namespace vk
