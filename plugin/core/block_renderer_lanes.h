// The block renderer, written once for vectors of W float lanes. Only the path
// files include it, each after block_renderer.h, then its own target pragma
// and its width VK_LANES, so that everything here is compiled for that file's
// instruction set and stays private to that file.
//
// Lanes run over independent outputs: consecutive outputs of one filter, or
// consecutive frames. Each lane adds its products in the order of the
// per-sample code, so every product and every sum rounds exactly as there.
// Only the DC blocker's recursion and the glides run frame after frame.

namespace vk {
namespace {

#define VK_LANE_INLINE [[gnu::always_inline]] inline

template <int W> struct Lanes;

// Only the including file's width is defined: the wider vector types would
// not fit the instruction set it is compiled for.
#if VK_LANES == 4
template <> struct Lanes<4> {
    typedef float V __attribute__((vector_size(16)));
    typedef int32_t Vi __attribute__((vector_size(16)));
    VK_LANE_INLINE static V splat(float x) { return V{x, x, x, x}; }
    VK_LANE_INLINE static Vi iota() { return Vi{0, 1, 2, 3}; }
    VK_LANE_INLINE static V zipLow(V a, V b) { return __builtin_shuffle(a, b, Vi{0, 4, 1, 5}); }
    VK_LANE_INLINE static V zipHigh(V a, V b) { return __builtin_shuffle(a, b, Vi{2, 6, 3, 7}); }
    VK_LANE_INLINE static V evens(V a, V b) { return __builtin_shuffle(a, b, Vi{0, 2, 4, 6}); }
    VK_LANE_INLINE static V odds(V a, V b) { return __builtin_shuffle(a, b, Vi{1, 3, 5, 7}); }
    VK_LANE_INLINE static bool any(Vi m) { return _mm_movemask_ps(reinterpret_cast<__m128>(m)) != 0; }
};
#endif

#if VK_LANES == 8
template <> struct Lanes<8> {
    typedef float V __attribute__((vector_size(32)));
    typedef int32_t Vi __attribute__((vector_size(32)));
    VK_LANE_INLINE static V splat(float x) { return V{x, x, x, x, x, x, x, x}; }
    VK_LANE_INLINE static Vi iota() { return Vi{0, 1, 2, 3, 4, 5, 6, 7}; }
    VK_LANE_INLINE static V zipLow(V a, V b) { return __builtin_shuffle(a, b, Vi{0, 8, 1, 9, 2, 10, 3, 11}); }
    VK_LANE_INLINE static V zipHigh(V a, V b) { return __builtin_shuffle(a, b, Vi{4, 12, 5, 13, 6, 14, 7, 15}); }
    VK_LANE_INLINE static V evens(V a, V b) { return __builtin_shuffle(a, b, Vi{0, 2, 4, 6, 8, 10, 12, 14}); }
    VK_LANE_INLINE static V odds(V a, V b) { return __builtin_shuffle(a, b, Vi{1, 3, 5, 7, 9, 11, 13, 15}); }
    VK_LANE_INLINE static bool any(Vi m) { return _mm256_movemask_ps(reinterpret_cast<__m256>(m)) != 0; }
};

#endif

#if VK_LANES == 16
template <> struct Lanes<16> {
    typedef float V __attribute__((vector_size(64)));
    typedef int32_t Vi __attribute__((vector_size(64)));
    VK_LANE_INLINE static V splat(float x) { return V{x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x}; }
    VK_LANE_INLINE static Vi iota() { return Vi{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}; }
    VK_LANE_INLINE static V zipLow(V a, V b)
    {
        return __builtin_shuffle(a, b, Vi{0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23});
    }
    VK_LANE_INLINE static V zipHigh(V a, V b)
    {
        return __builtin_shuffle(a, b, Vi{8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31});
    }
    VK_LANE_INLINE static V evens(V a, V b)
    {
        return __builtin_shuffle(a, b, Vi{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30});
    }
    VK_LANE_INLINE static V odds(V a, V b)
    {
        return __builtin_shuffle(a, b, Vi{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31});
    }
    VK_LANE_INLINE static bool any(Vi m)
    {
        const __m512i bits = reinterpret_cast<__m512i>(m);
        return _mm512_test_epi32_mask(bits, bits) != 0;
    }
};
#endif

// W lanes, and R groups of them in flight per filter tap (the taps are loaded
// once for R groups).
template <int W, int R>
struct BlockRenderer {
    using L = Lanes<W>;
    using V = typename L::V;
    using Vi = typename L::Vi;
    typedef float Vu __attribute__((vector_size(4 * W), aligned(4), may_alias));
    typedef double Vd __attribute__((vector_size(8 * W)));

    static constexpr float kFlush = 1e-25f;

    VK_LANE_INLINE static V load(const float* p) { return *reinterpret_cast<const Vu*>(p); }
    VK_LANE_INLINE static void store(float* p, V v) { *reinterpret_cast<Vu*>(p) = v; }
    VK_LANE_INLINE static V abs(V v) { return reinterpret_cast<V>(reinterpret_cast<Vi>(v) & 0x7fffffff); }
    VK_LANE_INLINE static V max(V a, V b) { return a > b ? a : b; }

    // The product of two floats is exact in double; rounded once to float it has
    // the float product's bits.
    VK_LANE_INLINE static V exactProduct(V a, V b)
    {
        return __builtin_convertvector(__builtin_convertvector(a, Vd) * __builtin_convertvector(b, Vd), V);
    }

    // Forward copy of n samples to a lower address, W at a time: each group is
    // read before it is written, so the two ranges may overlap. The last group
    // may copy up to W - 1 samples more.
    VK_LANE_INLINE static void moveDown(float* to, const float* from, int32_t n)
    {
        for (int32_t j = 0; j < n; j += W)
            store(to + j, load(from + j));
    }

    VK_LANE_INLINE static float largestLane(V v)
    {
        float m = v[0];
        for (int lane = 1; lane < W; ++lane)
            m = v[lane] > m ? v[lane] : m;
        return m;
    }

    // acc = sum of taps[q] * x[i - q] for q = 0 .. N - 1 in this order, for the
    // outputs i = 0 .. count - 1, W at a time; emit(i, acc) takes each group. A
    // last group may reach past count: its extra lanes read and write padding.
    template <int32_t N, class Emit>
    VK_LANE_INLINE static void fir(const float* taps, const float* x, int32_t count, Emit emit)
    {
        int32_t i = 0;
        for (; i + R * W <= count; i += R * W) {
            // Unrolled, so that the accumulators stay in registers.
            V acc[R];
#pragma GCC unroll 8
            for (int r = 0; r < R; ++r)
                acc[r] = V{};
            for (int32_t q = 0; q < N; ++q) {
                const float t = taps[q];
                const float* p = x + i - q;
#pragma GCC unroll 8
                for (int r = 0; r < R; ++r)
                    acc[r] = acc[r] + t * load(p + r * W);
            }
#pragma GCC unroll 8
            for (int r = 0; r < R; ++r)
                emit(i + r * W, acc[r]);
        }
        for (; i < count; i += W) {
            V acc = V{};
            for (int32_t q = 0; q < N; ++q)
                acc = acc + taps[q] * load(x + i - q);
            emit(i, acc);
        }
    }

    // An interpolator over `count` new inputs at up[0 ..), their history before
    // them: the first output of each input is the input from N/2 pushes back,
    // the second twice the tap sum. Both go to out, interleaved.
    template <int32_t N>
    VK_LANE_INLINE static void interpolate(const float* taps, const float* up, int32_t count, float* out)
    {
        fir<N>(taps, up, count, [&](int32_t i, V acc) {
            const V first = load(up + i - N / 2);
            const V second = acc + acc;
            store(out + 2 * i, L::zipLow(first, second));
            store(out + 2 * i + W, L::zipHigh(first, second));
        });
    }

    // A decimator's `count` outputs from the pairs at even[0 ..) and odd[0 ..),
    // their histories before them: the even sample from N/2 pairs back times 0.5,
    // plus the tap sum over the odd samples of the pairs before.
    template <int32_t N>
    VK_LANE_INLINE static void decimate(const float* taps, const float* even, const float* odd, int32_t count,
                                        float* out)
    {
        fir<N>(taps, odd - 1, count,
               [&](int32_t i, V acc) { store(out + i, load(even + i - N / 2) * 0.5f + acc); });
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

    // What a chunk's glides tell the generator about its two coefficients.
    struct Coefficients {
        bool secondNormal = true; // a2 stays 0 or at least 2^-28
        bool thirdNormal = true;  // a3 likewise
        bool belowOne = true;     // both stay within +-1
    };

    // The polynomial: h = e - ((u a3) u) u with e = (c a2) c and u = c + e, c
    // the sample clamped to +-1. A quiet signal, a fading tail or a coefficient
    // gliding to 0 can make a product denormal, which some CPUs multiply a
    // hundred times more slowly. With both coefficients 0 or at least 2^-28,
    // the size of c tells which products stay 0 or normal and run in float;
    // the others multiply in double. With a2 within its range |u| is at least
    // 0.35 |c|, so these bounds on c hold u too:
    // - from 2^-30 on, every product is normal;
    // - from 2^-47 on, all but the cube's last one, u^3 a3 falling below 2^-126;
    // - below that, e and the cube multiply in double throughout.
    static constexpr float kNormalProducts = 0x1p-28f;
    static constexpr float kNormalCube = 0x1p-30f;
    static constexpr float kNormalSquare = 0x1p-47f;

    VK_LANE_INLINE static bool normalProducts(float a) { return a == 0.0f || std::fabs(a) >= kNormalProducts; }

    VK_LANE_INLINE static V generate(V s, V a2, V a3, const Coefficients& k)
    {
        const V c = s < -1.0f ? L::splat(-1.0f) : (s > 1.0f ? L::splat(1.0f) : s);
        const V magnitude = abs(c);
        const Vi nonZero = magnitude != 0.0f;
        const bool cubeNormal = !L::any((magnitude < kNormalCube) & nonZero);
        const bool squareNormal = cubeNormal || !L::any((magnitude < kNormalSquare) & nonZero);

        const V e = squareNormal && k.secondNormal ? (c * a2) * c : exactProduct(exactProduct(c, a2), c);
        const V u = c + e;
        V o3;
        if (k.thirdNormal && cubeNormal)
            o3 = ((u * a3) * u) * u;
        else if (k.thirdNormal && squareNormal)
            o3 = exactProduct((u * a3) * u, u);
        else
            o3 = exactProduct(exactProduct(exactProduct(u, a3), u), u);
        return e - o3;
    }

    // Returns the largest |h| of the run (lanes past count included).
    static float generateRun(const float* s, const float* a2, const float* a3, const Coefficients& k,
                             int32_t count, float* h)
    {
        V largest = V{};
        for (int32_t i = 0; i < count; i += W) {
            const V v = generate(load(s + i), load(a2 + i), load(a3 + i), k);
            store(h + i, v);
            largest = max(abs(v), largest);
        }
        return largestLane(largest);
    }

    static float largestMagnitude(const float* s, int32_t count)
    {
        V largest = V{};
        for (int32_t i = 0; i < count; i += W)
            largest = max(abs(load(s + i)), largest);
        return largestLane(largest);
    }

    // The DC blocker over one chunk's 8x samples, even then odd phase of each
    // pair, in time order: y = prevOut R + (h - prevIn), flushed to 0 below
    // 1e-25. This is a true recursion, with one chain per channel. Each chain
    // carries its output before the flush, so that the flush test runs beside
    // the next multiply-add instead of before it; the test then picks that
    // product or, for a flushed output, the blocker's sum from 0.
    template <int C>
    static void blockDcChains(Engine& e, const int (&channels)[C], int32_t count8)
    {
        const float pole = e.dcPole;
        float raw[C], prevIn[C];
        const float* even[C];
        const float* odd[C];
        float* evenOut[C];
        float* oddOut[C];
        for (int j = 0; j < C; ++j) {
            EngineChannel& ch = e.channels[channels[j]];
            ChannelWork& w = e.work.channels[channels[j]];
            raw[j] = ch.dcPrevOut; // flushed already: 0 or not small
            prevIn[j] = ch.dcPrevIn;
            even[j] = w.harmonicsEven;
            odd[j] = w.harmonicsOdd;
            evenOut[j] = w.innerEven + kInnerRing;
            oddOut[j] = w.innerOdd + kInnerRing;
        }
        const auto step = [&](int j, float h) {
            const float d = h - prevIn[j];
            prevIn[j] = h;
            const bool flushed = std::fabs(raw[j]) < kFlush;
            const float kept = raw[j] * pole + d;
            raw[j] = flushed ? d + 0.0f : kept;
            return std::fabs(raw[j]) < kFlush ? 0.0f : raw[j];
        };
        for (int32_t k = 0; k < count8; ++k) {
#pragma GCC unroll 2
            for (int j = 0; j < C; ++j)
                evenOut[j][k] = step(j, even[j][k]);
#pragma GCC unroll 2
            for (int j = 0; j < C; ++j)
                oddOut[j][k] = step(j, odd[j][k]);
        }
        for (int j = 0; j < C; ++j) {
            EngineChannel& ch = e.channels[channels[j]];
            ch.dcPrevIn = prevIn[j];
            ch.dcPrevOut = std::fabs(raw[j]) < kFlush ? 0.0f : raw[j];
        }
    }

    // Below 2^-85 two generator values differ by less than 1e-25: from a
    // blocker at rest every output is flushed to 0.
    static constexpr float kRestingHarmonics = 0x1p-85f;
    // With coefficients within +-1, an 8x sample below 2^-43 gives |h| below
    // 2^-85.
    static constexpr float kRestingSamples = 0x1p-43f;

    VK_LANE_INLINE static bool resting(const EngineChannel& ch)
    {
        return ch.dcPrevOut == 0.0f && std::fabs(ch.dcPrevIn) < kRestingHarmonics;
    }

    template <int C>
    static void blockDc(Engine& e, const float (&largestHarmonic)[C], int32_t count8)
    {
        int active[2] = {0, 0};
        int n = 0;
        for (int c = 0; c < C; ++c) {
            EngineChannel& ch = e.channels[c];
            if (resting(ch) && largestHarmonic[c] < kRestingHarmonics) {
                // A silent chunk: the same zeros and state the chains would give.
                ChannelWork& w = e.work.channels[c];
                for (int32_t k = 0; k < count8; ++k) {
                    w.innerEven[kInnerRing + k] = 0.0f;
                    w.innerOdd[kInnerRing + k] = 0.0f;
                }
                ch.dcPrevIn = w.harmonicsOdd[count8 - 1];
                ch.dcPrevOut = 0.0f;
            } else {
                active[n++] = c;
            }
        }
        if (n == 2)
            blockDcChains<2>(e, {active[0], active[1]}, count8);
        else if (n == 1)
            blockDcChains<1>(e, {active[0]}, count8);
    }

    // Every ring of the chain, paired with the run that extends it and how many
    // samples one frame pushes into it.
    template <class Visit>
    static void eachRun(EngineChannel& ch, ChannelWork& w, Visit visit)
    {
        visit(ch.outerStage.upHistory, w.outerUp, 1);
        visit(ch.middleStage.upHistory, w.middleUp, 2);
        visit(ch.innerStage.upHistory, w.innerUp, 4);
        visit(ch.innerStage.evenHistory, w.innerEven, 4);
        visit(ch.innerStage.oddHistory, w.innerOdd, 4);
        visit(ch.middleStage.evenHistory, w.middleEven, 2);
        visit(ch.middleStage.oddHistory, w.middleOdd, 2);
        visit(ch.outerStage.evenHistory, w.outerEven, 1);
        visit(ch.outerStage.oddHistory, w.outerOdd, 1);
        visit(ch.dryDelay, w.dry, 1);
    }

    // The nine controls glide frame by frame through the chunk; each frame's
    // values are kept for the lanes that follow.
    static Coefficients glide(Engine& e, const EngineTargets& t, int32_t frames)
    {
        GlideRun& g = e.work.glide;
        const float coeff = e.smoothCoeff;
        float inputGain = e.inputGain, secondAmount = e.secondAmount, thirdAmount = e.thirdAmount;
        float outputGain = e.outputGain, polarity = e.polarity, mix = e.mix;
        float effectAmount = e.effectAmount, outputHarmonicsOnly = e.outputHarmonicsOnly;
        float soloHarmonics = e.soloHarmonics;
        Coefficients k;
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
            for (int32_t j = 0; j < 4; ++j) {
                g.secondAmount8x[4 * i + j] = secondAmount;
                g.thirdAmount8x[4 * i + j] = thirdAmount;
            }
            k.secondNormal = k.secondNormal && normalProducts(secondAmount);
            k.thirdNormal = k.thirdNormal && normalProducts(thirdAmount);
            k.belowOne = k.belowOne && std::fabs(secondAmount) <= 1.0f && std::fabs(thirdAmount) <= 1.0f;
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

    // Reads the chunk's input, sanitised and clamped, into the dry run, gains it
    // into the outer stage and raises the rate up to 8x.
    // Returns the largest |h| of the chunk's generator values.
    static float front(Engine& e, int c, const float* in, int32_t frames, const Coefficients& k, V& peakIn)
    {
        EngineChannel& ch = e.channels[c];
        ChannelWork& w = e.work.channels[c];
        const GlideRun& g = e.work.glide;
        float* gained = w.outerUp + kOuterRing;
        for (int32_t i = 0; i < frames; i += W) {
            V x = V{};
            if (i + W <= frames) {
                x = load(in + i);
            } else {
                for (int32_t lane = 0; lane < frames - i; ++lane)
                    x[lane] = in[i + lane];
            }
            const Vi finite = (reinterpret_cast<Vi>(x) & 0x7f800000) != 0x7f800000;
            x = finite ? (x < -16.0f ? L::splat(-16.0f) : (x > 16.0f ? L::splat(16.0f) : x)) : V{};
            store(w.dry + kDryRing + i, x);
            // Lanes past the chunk hold 0 and leave the peak alone.
            const V xg = (x * load(g.inputGain + i)) * load(g.polarity + i);
            store(gained + i, xg);
            peakIn = max(abs(xg), peakIn);
        }
        interpolate<128>(ch.outerStage.taps, gained, frames, w.middleUp + kInnerRing);
        interpolate<48>(ch.middleStage.taps, w.middleUp + kInnerRing, 2 * frames, w.innerUp + kInnerRing);
        // The inner stage's first outputs are its input from 24 pushes back; only
        // the second ones are formed.
        fir<48>(ch.innerStage.taps, w.innerUp + kInnerRing, 4 * frames,
                [&](int32_t i, V acc) { store(w.innerUpSecond + i, acc + acc); });
        const float* evenSamples = w.innerUp + kInnerRing - 24;
        const int32_t count8 = 4 * frames;
        if (resting(ch) && k.belowOne && largestMagnitude(evenSamples, count8) < kRestingSamples &&
            largestMagnitude(w.innerUpSecond, count8) < kRestingSamples) {
            // The blocker stays at rest through the chunk whatever the exact
            // values; only the last one carries over into its state.
            const int32_t last = count8 - 1;
            w.harmonicsOdd[last] = generate(load(w.innerUpSecond + last), load(g.secondAmount8x + last),
                                            load(g.thirdAmount8x + last), Coefficients{false, false, true})[0];
            return 0.0f;
        }
        const float largestEven =
            generateRun(evenSamples, g.secondAmount8x, g.thirdAmount8x, k, count8, w.harmonicsEven);
        const float largestOdd =
            generateRun(w.innerUpSecond, g.secondAmount8x, g.thirdAmount8x, k, count8, w.harmonicsOdd);
        return largestEven > largestOdd ? largestEven : largestOdd;
    }

    // Brings the blocked 8x samples down to the base rate, mixes them with the
    // delayed dry signal and writes the chunk's output.
    static void back(Engine& e, int c, float* out, int32_t frames, V& peakOut)
    {
        EngineChannel& ch = e.channels[c];
        ChannelWork& w = e.work.channels[c];
        const GlideRun& g = e.work.glide;
        decimate<48>(ch.innerStage.taps, w.innerEven + kInnerRing, w.innerOdd + kInnerRing, 4 * frames,
                     w.middleDown);
        splitPairs(w.middleDown, 2 * frames, w.middleEven + kInnerRing, w.middleOdd + kInnerRing);
        decimate<48>(ch.middleStage.taps, w.middleEven + kInnerRing, w.middleOdd + kInnerRing, 2 * frames,
                     w.outerDown);
        splitPairs(w.outerDown, frames, w.outerEven + kOuterRing, w.outerOdd + kOuterRing);
        decimate<128>(ch.outerStage.taps, w.outerEven + kOuterRing, w.outerOdd + kOuterRing, frames,
                      w.harmonics);

        // The sample 164 pushes back of the dry line, for frame i.
        const float* dry = w.dry + kDryRing - kLatencySamples;
        for (int32_t i = 0; i < frames; i += W) {
            const V d = load(dry + i);
            const V inputGain = load(g.inputGain + i);
            const V outputGain = load(g.outputGain + i);
            const V a = (inputGain * d) * load(g.polarity + i);
            const V dryGain = (1.0f - outputGain) * load(g.outputHarmonicsOnly + i) + outputGain;
            const V y = (load(w.harmonics + i) * load(g.mix + i)) * outputGain +
                        (1.0f - load(g.soloHarmonics + i)) * (dryGain * a);
            const V o = (y - d) * load(g.effectAmount + i) + d;
            if (i + W <= frames) {
                store(out + i, o);
                peakOut = max(abs(o), peakOut);
            } else {
                const Vi live = L::iota() < (frames - i);
                peakOut = max(live ? abs(o) : V{}, peakOut);
                for (int32_t lane = 0; lane < frames - i; ++lane)
                    out[i + lane] = o[lane];
            }
        }
    }

    // Each run's last ring-length samples move to its front for the next chunk.
    static void slide(EngineChannel& ch, ChannelWork& w, int32_t frames)
    {
        eachRun(ch, w, [&](const auto& ring, float* run, int32_t rate) {
            moveDown(run, run + rate * frames, static_cast<int32_t>(ring.kLength));
        });
    }

    template <int C>
    static void render(Engine& e, const float* const* in, float* const* out, uint32_t frames,
                       const EngineTargets& t)
    {
        for (int c = 0; c < C; ++c)
            eachRun(e.channels[c], e.work.channels[c],
                    [](const auto& ring, float* run, int32_t) { ring.copyOldestFirst(run); });

        V peakIn = V{}, peakOut = V{};
        for (uint32_t done = 0; done < frames;) {
            const int32_t f = static_cast<int32_t>(frames - done < kChunkFrames ? frames - done : kChunkFrames);
            const Coefficients k = glide(e, t, f);
            float largestHarmonic[C];
            for (int c = 0; c < C; ++c)
                largestHarmonic[c] = front(e, c, in[c] + done, f, k, peakIn);
            blockDc<C>(e, largestHarmonic, 4 * f);
            for (int c = 0; c < C; ++c) {
                back(e, c, out[c] + done, f, peakOut);
                slide(e.channels[c], e.work.channels[c], f);
            }
            done += static_cast<uint32_t>(f);
        }

        for (int c = 0; c < C; ++c)
            eachRun(e.channels[c], e.work.channels[c], [&](auto& ring, const float* run, int32_t rate) {
                const uint32_t length = ring.kLength;
                ring.assignOldestFirst(run, static_cast<uint32_t>((uint64_t(rate) * frames) % length));
            });
        e.blockPeakIn = largestLane(peakIn);
        e.blockPeakOut = largestLane(peakOut);
    }

    static void run(Engine& e, const float* const* in, float* const* out, uint32_t channelCount, uint32_t frames,
                    const EngineTargets& t)
    {
        e.blockPeakIn = 0.0f;
        e.blockPeakOut = 0.0f;
        if (frames == 0)
            return;
        if (channelCount == 2)
            render<2>(e, in, out, frames, t);
        else
            render<1>(e, in, out, frames, t);
    }
};

#undef VK_LANE_INLINE

} // namespace
} // namespace vk
