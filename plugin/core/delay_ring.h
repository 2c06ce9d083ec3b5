// A history ring of L positions stored twice over, so that the last L samples
// always lie side by side, newest first, and any window reads without wrapping.
#pragma once

#include <cstdint>

namespace vk {

template <uint32_t L>
struct DelayRing {
    static constexpr uint32_t kLength = L;

    float samples[2 * L];
    uint32_t index; // position of the newest sample

    void clear()
    {
        for (float& s : samples)
            s = 0.0f;
        index = 0;
    }

    void push(float v)
    {
        index = (index == 0) ? L - 1 : index - 1;
        samples[index] = v;
        samples[index + L] = v;
    }

    // The sample pushed k pushes before the newest one (0 <= k < L).
    float back(uint32_t k) const { return samples[index + k]; }
    // The newest sample and the L - 1 before it, newest first.
    const float* window() const { return samples + index; }

    // The L samples, oldest first, into dst[0 .. L).
    void copyOldestFirst(float* dst) const
    {
        for (uint32_t k = 0; k < L; ++k)
            dst[L - 1 - k] = samples[index + k];
    }

    // The ring as `pushes` more pushes leave it whose last L samples, oldest
    // first, are src[0 .. L): index and both copies exactly as push writes them.
    void assignOldestFirst(const float* src, uint32_t pushes)
    {
        index = (index + L - pushes % L) % L;
        for (uint32_t k = 0; k < L; ++k)
            samples[index + k] = src[L - 1 - k];
        for (uint32_t p = 0; p < index; ++p)
            samples[p] = samples[p + L];
        for (uint32_t p = index + L; p < 2 * L; ++p)
            samples[p] = samples[p - L];
    }
};

} // namespace vk
