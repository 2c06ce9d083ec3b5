// Bounds on the magnitudes of the block renderer's runs, from which each
// filter chooses how it sums (block_renderer_fir.h). A bound of 0 says that
// every sample is 0, which the zero way relies on; any other only steers the
// choice, for every way gives the same bits.

namespace vk {
namespace {

// At least the largest magnitude among the samples of one run that a filter
// reads: its history before the chunk, and the chunk's new samples. Kept
// through one call; at its start the history is measured in the ring.
struct RunBound {
    float history = 0.0f;
    float fresh = 0.0f;
    float ahead = 0.0f; // a later chunk's samples, written already
    float window() const { return history > fresh ? history : fresh; }
    // The next chunk's history is the last `length` samples of this run.
    void next(int32_t pushed, uint32_t length)
    {
        history = pushed >= static_cast<int32_t>(length) ? fresh : window();
        fresh = ahead;
        ahead = 0.0f;
    }
};

// Room in a bound for subnormal products: each rounds by at most 2^-150, and
// no output takes more than 128 of them.
constexpr float kProductSlack = 0x1p-140f;

// A bound on a stage's outputs from the bound on its inputs (kStageGain).
VK_LANE_INLINE float stageBound(float inputs)
{
    return inputs == 0.0f ? 0.0f : tinyAdd(tinyMul(inputs, kStageGain), kProductSlack);
}

// No bound is kept on the blocker's outputs: they are 0 or at least 1e-25, on
// which the float way takes no assist, for products with the taps are at
// least 2^-103.
constexpr float kUnbounded = __builtin_inff();

template <int W>
struct ChannelBounds {
    using O = LaneOps<W>;

    RunBound outerUp, middleUp, innerUp, innerPairs, middlePairs, outerPairs;

    void measureRings(const ChannelWork& w)
    {
        outerUp.history = O::largestMagnitude(w.outerUp, kOuterRing);
        middleUp.history = O::largestMagnitude(w.middleUp, kInnerRing);
        innerUp.history = O::largestMagnitude(w.innerUp, kInnerRing);
        innerPairs.history = pairs(w.innerEven, w.innerOdd, kInnerRing) > 0.0f ? kUnbounded : 0.0f;
        middlePairs.history = pairs(w.middleEven, w.middleOdd, kInnerRing);
        outerPairs.history = pairs(w.outerEven, w.outerOdd, kOuterRing);
    }

    static float pairs(const float* even, const float* odd, uint32_t length)
    {
        const float a = O::largestMagnitude(even, length), b = O::largestMagnitude(odd, length);
        return a > b ? a : b;
    }

    void nextUp(int32_t frames)
    {
        outerUp.next(frames, kOuterRing);
        middleUp.next(2 * frames, kInnerRing);
        innerUp.next(4 * frames, kInnerRing);
    }
    void nextDown(int32_t frames)
    {
        innerPairs.next(4 * frames, kInnerRing);
        middlePairs.next(2 * frames, kInnerRing);
        outerPairs.next(frames, kOuterRing);
    }
};

} // namespace
} // namespace vk
