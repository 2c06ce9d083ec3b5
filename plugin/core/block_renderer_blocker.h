// The DC blocker of the block renderer over one chunk's 8x samples, even then
// odd phase of each pair, in time order: y = prevOut R + (h - prevIn), flushed
// to 0 below 1e-25. This is a true recursion, one chain per channel, and its
// latency bounds it: the chains advance a few pairs at a time, called between
// the taps of other chunks' filters, whose products then fill that latency.

namespace vk {
namespace {

constexpr float kFlush = 1e-25f;

// Below 2^-85 two generator values differ by less than 1e-25: from a blocker
// at rest every output is flushed to 0.
constexpr float kRestingHarmonics = 0x1p-85f;
// With coefficients within +-1, an 8x sample below 2^-43 gives |h| below 2^-85.
constexpr float kRestingSamples = 0x1p-43f;

VK_LANE_INLINE bool resting(const EngineChannel& ch)
{
    return ch.dcPrevOut == 0.0f && std::fabs(ch.dcPrevIn) < kRestingHarmonics;
}

struct BlockerSteps {
    int chains = 0;
    int channel[2] = {0, 0};
    float pole = 0.0f;
    float raw[2] = {0.0f, 0.0f}, prevIn[2] = {0.0f, 0.0f};
    const float* even[2] = {nullptr, nullptr};
    const float* odd[2] = {nullptr, nullptr};
    float* evenOut[2] = {nullptr, nullptr};
    float* oddOut[2] = {nullptr, nullptr};
    int32_t k = 0, count8 = 0;
    int32_t perCall = 0;

    // Channel c's chain over `pairs` pairs, its output `ahead` samples after
    // the chunk still to be brought down.
    void add(Engine& e, int c, int32_t pairs, int32_t ahead)
    {
        EngineChannel& ch = e.channels[c];
        ChannelWork& w = e.work.channels[c];
        const int j = chains++;
        channel[j] = c;
        pole = e.dcPole;
        raw[j] = ch.dcPrevOut; // flushed already: 0 or not small
        prevIn[j] = ch.dcPrevIn;
        even[j] = w.harmonicsEven;
        odd[j] = w.harmonicsOdd;
        evenOut[j] = w.innerEven + kInnerRing + ahead;
        oddOut[j] = w.innerOdd + kInnerRing + ahead;
        count8 = pairs;
    }

    // Up to `steps` pairs of every chain, their values held in registers
    // meanwhile. Each chain carries its output before the flush, so that the
    // flush test runs beside the next multiply-add instead of before it; the
    // test then picks that product or, for a flushed output, the sum from 0.
    template <int Chains>
    VK_LANE_INLINE void run(int32_t steps)
    {
        float r[Chains], p[Chains];
        for (int j = 0; j < Chains; ++j) {
            r[j] = raw[j];
            p[j] = prevIn[j];
        }
        const float R = pole;
        const auto advance = [&](int j, float h) {
            const float d = h - p[j];
            p[j] = h;
            const bool flushed = std::fabs(r[j]) < kFlush;
            const float kept = r[j] * R + d;
            r[j] = flushed ? d + 0.0f : kept;
            return std::fabs(r[j]) < kFlush ? 0.0f : r[j];
        };
        const int32_t end = count8 - k < steps ? count8 : k + steps;
        for (; k < end; ++k) {
#pragma GCC unroll 2
            for (int j = 0; j < Chains; ++j)
                evenOut[j][k] = advance(j, even[j][k]);
#pragma GCC unroll 2
            for (int j = 0; j < Chains; ++j)
                oddOut[j][k] = advance(j, odd[j][k]);
        }
        for (int j = 0; j < Chains; ++j) {
            raw[j] = r[j];
            prevIn[j] = p[j];
        }
    }

    VK_LANE_INLINE void steps(int32_t n)
    {
        if (chains == 2)
            run<2>(n);
        else if (chains == 1)
            run<1>(n);
    }

    // Spreads the steps over about `calls` calls.
    void pace(int64_t calls) { perCall = calls > 0 ? static_cast<int32_t>((count8 + calls - 1) / calls) : 0; }

    VK_LANE_INLINE void operator()()
    {
        if (k < count8)
            steps(perCall);
    }

    // The steps left, and the chains' state back into the channels.
    void finish(Engine& e)
    {
        steps(count8 - k);
        for (int j = 0; j < chains; ++j) {
            EngineChannel& ch = e.channels[channel[j]];
            ch.dcPrevIn = prevIn[j];
            ch.dcPrevOut = std::fabs(raw[j]) < kFlush ? 0.0f : raw[j];
        }
    }
};

} // namespace
} // namespace vk
