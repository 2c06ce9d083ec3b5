// The half-band filters of the block renderer: each output a sum over the taps
// in their fixed order, W outputs at a time. How a run of outputs forms its
// sums depends on the largest magnitude among the samples its taps reach, so
// that quiet passages take no assist (block_renderer_tiny.h); every way gives
// the per-sample engine's bits.

namespace vk {
namespace {

// The ways a run of filter outputs forms its sums.
enum class FirWay {
    // Every sample is 0: every product and every sum is +0.
    Zero,
    // Float products and sums. With every sample 0 or at least 2^-80 and every
    // tap above 2^-23, each product is 0 or at least 2^-103, a multiple of
    // 2^-126, and so is each sum: none is subnormal. The test is on the largest
    // sample, so a run that also holds much smaller ones, where loud meets
    // quiet, may still meet a few subnormal products.
    Float,
    // Every sample below 2^-126: every product is subnormal or 0. Products are
    // formed in double and rounded once; a float sum with a subnormal operand
    // takes no assist.
    Subnormal,
    // In between, a sum of two normal numbers can be subnormal. The products
    // are rounded in double as above and then scaled by 2^64, where float
    // addition rounds exactly as on the unscaled values (a sum that would be
    // subnormal is exact either way) and no sum is subnormal.
    Scaled,
};

constexpr float kFloatSamples = 0x1p-80f;
constexpr float kSubnormalSamples = 0x1p-126f;

VK_LANE_INLINE FirWay firWay(float largest)
{
    if (largest == 0.0f)
        return FirWay::Zero;
    if (largest >= kFloatSamples)
        return FirWay::Float;
    return largest < kSubnormalSamples ? FirWay::Subnormal : FirWay::Scaled;
}

// W lanes, and R groups of them in flight per filter tap (the taps are loaded
// once for R groups).
template <int W, int R>
struct Filters : LaneOps<W> {
    using O = LaneOps<W>;
    using T = TinyOps<W>;
    using L = typename O::L;
    using typename O::V;
    using O::load;
    using O::store;

    static constexpr double kScale = 0x1p64;

    // One product of a tap and W samples added to a sum, for each way.
    struct FloatSums {
        typedef float Sample;
        VK_LANE_INLINE static V add(V acc, float t, const float* x) { return acc + t * load(x); }
        VK_LANE_INLINE static V result(V acc) { return acc; }
    };
    struct SubnormalSums {
        typedef double Sample;
        VK_LANE_INLINE static V add(V acc, float t, const double* x)
        {
            return acc + O::narrow(static_cast<double>(t) * O::loadWide(x));
        }
        VK_LANE_INLINE static V result(V acc) { return acc; }
    };
    struct ScaledSums {
        typedef double Sample;
        VK_LANE_INLINE static V add(V acc, float t, const double* x)
        {
            const V product = O::narrow(static_cast<double>(t) * O::loadWide(x));
            return acc + O::narrow(O::wide(product) * kScale);
        }
        VK_LANE_INLINE static V result(V acc) { return O::narrow(O::wide(acc) * (1.0 / kScale)); }
    };

    // Work that runs beside a filter's products, to fill what they leave of
    // the CPU. With 32 vector registers it is called after every
    // kBackgroundEvery taps of each group; with 16 the accumulators of a group
    // would not leave it room, and it is called after each group instead.
    struct NoBackground {
        VK_LANE_INLINE void operator()() const {}
    };
    static constexpr bool kBackgroundBetweenTaps = W == 16;
    static constexpr int32_t kBackgroundEvery = 8;
    VK_LANE_INLINE static bool backgroundDue(int32_t q)
    {
        return kBackgroundBetweenTaps && (q & (kBackgroundEvery - 1)) == 0;
    }

    // acc = sum of taps[q] * x[i - q] for q = q0 .. q1 - 1 in this order, for the
    // outputs i = 0 .. count - 1, W at a time; emit(i, acc) takes each group. A
    // last group may reach past count: its extra lanes read and write padding.
    template <class Sums, class Emit, class Background>
    VK_LANE_INLINE static void sums(const float* taps, int32_t q0, int32_t q1, const typename Sums::Sample* x,
                                    int32_t count, Emit emit, Background& background)
    {
        int32_t i = 0;
        for (; i + R * W <= count; i += R * W) {
            // Unrolled, so that the accumulators stay in registers.
            V acc[R];
#pragma GCC unroll 8
            for (int r = 0; r < R; ++r)
                acc[r] = V{};
            for (int32_t q = q0; q < q1; ++q) {
                const float t = taps[q];
                const auto* p = x + i - q;
#pragma GCC unroll 8
                for (int r = 0; r < R; ++r)
                    acc[r] = Sums::add(acc[r], t, p + r * W);
                if (backgroundDue(q))
                    background();
            }
#pragma GCC unroll 8
            for (int r = 0; r < R; ++r)
                emit(i + r * W, Sums::result(acc[r]));
            if (!kBackgroundBetweenTaps)
                background();
        }
        for (; i < count; i += W) {
            V acc = V{};
            for (int32_t q = q0; q < q1; ++q) {
                acc = Sums::add(acc, taps[q], x + i - q);
                if (backgroundDue(q))
                    background();
            }
            emit(i, Sums::result(acc));
            if (!kBackgroundBetweenTaps)
                background();
        }
    }

    // The samples a run's taps reach, x[-(N - 1) ..) to the end of its last
    // group, into double: wide[k] is x[k - (N - 1)].
    template <int32_t N>
    static void widen(const float* x, int32_t count, double* wide)
    {
        const float* from = x - (N - 1);
        const int32_t n = N - 1 + count;
        for (int32_t k = 0; k < n + W - 1; k += W)
            O::storeWide(wide + k, O::wide(load(from + k)));
    }

    // A tap whose products with every sample of the run are at most 2^-150
    // adds only zeros, which leave a sum unchanged: a sum starts as +0 and
    // never becomes -0. The taps fall off towards both ends.
    static void busyTaps(const float* taps, int32_t n, float largest, int32_t& q0, int32_t& q1)
    {
        const auto adds = [&](int32_t q) {
            return std::fabs(static_cast<double>(taps[q])) * static_cast<double>(largest) > 0x1p-150;
        };
        q0 = 0;
        while (q0 < n && !adds(q0))
            ++q0;
        q1 = n;
        while (q1 > q0 && !adds(q1 - 1))
            --q1;
    }

    template <FirWay way>
    using Way = std::integral_constant<FirWay, way>;

    // The sums of an N-tap filter over x for count outputs, the way its
    // samples ask for; `largest` is at least the largest magnitude among them
    // and among the further samples that emit reads. emit(i, acc, Way<way>)
    // takes each group.
    template <int32_t N, class Emit, class Background = NoBackground>
    static void fir(const float* taps, const float* x, int32_t count, float largest, double* wide, Emit emit,
                    Background&& background = {})
    {
        switch (firWay(largest)) {
        case FirWay::Zero:
            for (int32_t i = 0; i < count; i += W)
                emit(i, V{}, Way<FirWay::Zero>{});
            break;
        case FirWay::Float:
            sums<FloatSums>(taps, 0, N, x, count, [&](int32_t i, V acc) { emit(i, acc, Way<FirWay::Float>{}); },
                            background);
            break;
        case FirWay::Subnormal: {
            int32_t q0, q1;
            busyTaps(taps, N, largest, q0, q1);
            if (q0 < q1)
                widen<N>(x, count, wide);
            sums<SubnormalSums>(taps, q0, q1, wide + (N - 1), count,
                                [&](int32_t i, V acc) { emit(i, acc, Way<FirWay::Subnormal>{}); }, background);
            break;
        }
        case FirWay::Scaled:
            widen<N>(x, count, wide);
            sums<ScaledSums>(taps, 0, N, wide + (N - 1), count,
                             [&](int32_t i, V acc) { emit(i, acc, Way<FirWay::Scaled>{}); }, background);
            break;
        }
    }

    // An interpolator over `count` new inputs at up[0 ..), their history before
    // them, all within `largest`: the first output of each input is the input
    // from N/2 pushes back, the second twice the tap sum. Both go to out,
    // interleaved. Doubling a sum takes no assist: a subnormal sum is an
    // operand, a normal one stays normal.
    template <int32_t N, class Background = NoBackground>
    static void interpolate(const float* taps, const float* up, int32_t count, float largest, float* out,
                            double* wide, Background&& background = {})
    {
        fir<N>(
            taps, up, count, largest, wide,
            [&](int32_t i, V acc, auto) {
                const V first = load(up + i - N / 2);
                const V second = acc + acc;
                store(out + 2 * i, L::zipLow(first, second));
                store(out + 2 * i + W, L::zipHigh(first, second));
            },
            background);
    }

    // A decimator's `count` outputs from the pairs at even[0 ..) and odd[0 ..),
    // their histories before them, all within `largest`: the even sample from
    // N/2 pairs back times 0.5, plus the tap sum over the odd samples of the
    // pairs before.
    template <int32_t N, class Background = NoBackground>
    static void decimate(const float* taps, const float* even, const float* odd, int32_t count, float largest,
                         float* out, double* wide, Background&& background = {})
    {
        const float* centre = even - N / 2;
        fir<N>(
            taps, odd - 1, count, largest, wide,
            [&](int32_t i, V acc, auto way) {
                const V e = O::load(centre + i);
                constexpr FirWay kWay = decltype(way)::value;
                if constexpr (kWay == FirWay::Float || kWay == FirWay::Zero)
                    O::store(out + i, e * 0.5f + acc);
                else if constexpr (kWay == FirWay::Subnormal)
                    O::store(out + i, T::mul(e, L::splat(0.5f)) + acc);
                else
                    O::store(out + i, T::add(T::mul(e, L::splat(0.5f)), acc));
            },
            background);
    }

    // Consecutive samples of a higher rate into the pairs of the next decimator.
    VK_LANE_INLINE static void splitPairs(const float* in, int32_t pairs, float* even, float* odd)
    {
        for (int32_t j = 0; j < pairs; j += W) {
            const V a = load(in + 2 * j);
            const V b = load(in + 2 * j + W);
            store(even + j, L::evens(a, b));
            store(odd + j, L::odds(a, b));
        }
    }
};

} // namespace
} // namespace vk
