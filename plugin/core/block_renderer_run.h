// The block renderer: Engine::processBlock stage by stage over chunks of
// frames, in vector lanes over independent outputs. Only the DC blocker's
// recursion and the glides run frame after frame.
//
// Tiny values are common: tails fade through the subnormal numbers, and a
// control that glides to 0 stays among them. Wherever float arithmetic could
// meet them, the renderer forms the same bits without the operations that
// take an assist (block_renderer_tiny.h), and a quiet channel at rest skips
// what leaves no trace in its output or state (callKind).

#include "block_renderer_lanes.h"
#include "block_renderer_tiny.h"
#include "block_renderer_fir.h"
#include "block_renderer_glide.h"

namespace vk {
namespace {

// W lanes, and R groups of them in flight per filter tap.
template <int W, int R>
struct BlockRenderer : LaneOps<W> {
    using O = LaneOps<W>;
    using F = Filters<W, R>;
    using T = TinyOps<W>;
    using L = typename O::L;
    using typename O::V;
    using typename O::Vi;
    using typename O::Vd;
    using O::abs;
    using O::largestLane;
    using O::largestMagnitude;
    using O::load;
    using O::max;
    using O::store;

    static constexpr float kFlush = 1e-25f;

    // What a call of one channel needs of its up path (callKind).
    enum class Call { Full, Quiet, Silent };
    // A signal below 2^-60 meets the mix's controls, gains and coefficients
    // in products that can be subnormal; so does a control below 2^-40.
    static constexpr float kTinySignal = 0x1p-60f;
    static constexpr float kTinyMixControl = 0x1p-40f;

    VK_LANE_INLINE static bool tiny(float largest, float below) { return largest != 0.0f && largest < below; }

    // At least the largest magnitude among the samples of one run that a
    // filter reads: its history before the chunk, and the chunk's new samples.
    // A stage's outputs are within kStageGain times the bound on its inputs.
    // Kept through one call; at its start the history is measured in the ring.
    struct RunBound {
        float history = 0.0f;
        float fresh = 0.0f;
        float window() const { return history > fresh ? history : fresh; }
        // The next chunk's history is the last `length` samples of this run.
        void next(int32_t pushed, uint32_t length)
        {
            history = pushed >= static_cast<int32_t>(length) ? fresh : window();
            fresh = 0.0f;
        }
    };
    // A bound on a stage's outputs from the bound on its inputs, with room
    // for subnormal products: each rounds by at most 2^-150.
    VK_LANE_INLINE static float stageBound(float inputs)
    {
        return inputs == 0.0f ? 0.0f : tinyAdd(tinyMul(inputs, kStageGain), 0x1p-140f);
    }

    // No bound is kept on the blocker's outputs: they are 0 or at least 1e-25,
    // on which the float way takes no assist, for products with the taps are
    // at least 2^-103.
    static constexpr float kUnbounded = __builtin_inff();

    struct ChannelBounds {
        RunBound outerUp, middleUp, innerUp, innerPairs, middlePairs, outerPairs;

        void measureRings(const ChannelWork& w)
        {
            outerUp.history = largestMagnitude(w.outerUp, kOuterRing);
            middleUp.history = largestMagnitude(w.middleUp, kInnerRing);
            innerUp.history = largestMagnitude(w.innerUp, kInnerRing);
            const float blocked = pairs(w.innerEven, w.innerOdd, kInnerRing);
            innerPairs.history = blocked > 0.0f ? kUnbounded : 0.0f;
            middlePairs.history = pairs(w.middleEven, w.middleOdd, kInnerRing);
            outerPairs.history = pairs(w.outerEven, w.outerOdd, kOuterRing);
        }

        static float pairs(const float* even, const float* odd, uint32_t length)
        {
            const float a = largestMagnitude(even, length), b = largestMagnitude(odd, length);
            return a > b ? a : b;
        }

        void next(int32_t frames)
        {
            outerUp.next(frames, kOuterRing);
            middleUp.next(2 * frames, kInnerRing);
            innerUp.next(4 * frames, kInnerRing);
            innerPairs.next(4 * frames, kInnerRing);
            middlePairs.next(2 * frames, kInnerRing);
            outerPairs.next(frames, kOuterRing);
        }
    };

    // The polynomial: h = e - ((u a3) u) u with e = (c a2) c and u = c + e, c
    // the sample clamped to +-1. A quiet signal, a fading tail or a coefficient
    // gliding to 0 can make a product subnormal. With both coefficients 0 or at
    // least 2^-28 (Coefficients), the size of c tells which products stay 0 or
    // normal and run in float; the others multiply in double. With a2 within
    // its range |u| is at least 0.35 |c|, so these bounds on c hold u too:
    // - from 2^-30 on, every product is normal;
    // - from 2^-47 on, all but the cube's last one, u^3 a3 falling below 2^-126;
    // - below that, e and the cube multiply in double throughout.
    // Neither sum can be subnormal where its operands are normal: e >= 0 makes
    // u at least 0.35 |c|, and e and o3 are far apart in size unless both are
    // large.
    static constexpr float kNormalCube = 0x1p-30f;
    static constexpr float kNormalSquare = 0x1p-47f;

    VK_LANE_INLINE static V generate(V s, V a2, V a3, const Coefficients& k)
    {
        const V c = s < -1.0f ? L::splat(-1.0f) : (s > 1.0f ? L::splat(1.0f) : s);
        const V magnitude = abs(c);
        const Vi nonZero = magnitude != 0.0f;
        const bool cubeNormal = !L::any((magnitude < kNormalCube) & nonZero);
        const bool squareNormal = cubeNormal || !L::any((magnitude < kNormalSquare) & nonZero);

        const V e = squareNormal && k.secondNormal ? (c * a2) * c : T::mul(T::mul(c, a2), c);
        const V u = c + e;
        V o3;
        if (k.thirdNormal && cubeNormal)
            o3 = ((u * a3) * u) * u;
        else if (k.thirdNormal && squareNormal)
            o3 = T::mul((u * a3) * u, u);
        else
            o3 = T::mul(T::mul(T::mul(u, a3), u), u);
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

    // A channel in a quiet call, or one whose chunk cannot wake its resting
    // blocker, blocks only zeros; a quiet call sets its last generator value in
    // quietTail.
    template <int C>
    static void blockDc(Engine& e, const float (&largestHarmonic)[C], const Call (&kinds)[C], int32_t count8,
                        ChannelBounds* bounds)
    {
        int active[2] = {0, 0};
        int n = 0;
        for (int c = 0; c < C; ++c) {
            EngineChannel& ch = e.channels[c];
            const bool quiet = kinds[c] == Call::Quiet;
            if (quiet || (resting(ch) && largestHarmonic[c] < kRestingHarmonics)) {
                // The same zeros and state the chains would give.
                ChannelWork& w = e.work.channels[c];
                for (int32_t k = 0; k < count8; ++k) {
                    w.innerEven[kInnerRing + k] = 0.0f;
                    w.innerOdd[kInnerRing + k] = 0.0f;
                }
                if (!quiet)
                    ch.dcPrevIn = w.harmonicsOdd[count8 - 1];
                ch.dcPrevOut = 0.0f;
            } else {
                active[n++] = c;
                bounds[c].innerPairs.fresh = kUnbounded;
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

    // Reads the chunk's input, sanitised and clamped, into the dry run, and
    // gains it into the outer stage's run. Returns the largest gained sample.
    static float gainInput(Engine& e, int c, const float* in, int32_t frames, V& peakIn)
    {
        ChannelWork& w = e.work.channels[c];
        const GlideRun& g = e.work.glide;
        float* dry = w.dry + kDryRing;
        V largest = V{};
        for (int32_t i = 0; i < frames; i += W) {
            V x = O::loadUpTo(in + i, frames - i);
            x = O::finite(x) ? (x < -16.0f ? L::splat(-16.0f) : (x > 16.0f ? L::splat(16.0f) : x)) : V{};
            store(dry + i, x);
            largest = max(abs(x), largest);
        }
        // Lanes past the chunk hold 0 and leave the peaks alone.
        const bool tinyInput = tiny(largestLane(largest), kTinySignal);
        float* gained = w.outerUp + kOuterRing;
        V gainedLargest = V{};
        for (int32_t i = 0; i < frames; i += W) {
            const V x = load(dry + i);
            const V gain = load(g.inputGain + i), polarity = load(g.polarity + i);
            const V xg = tinyInput ? T::mul(T::mul(x, gain), polarity) : (x * gain) * polarity;
            store(gained + i, xg);
            gainedLargest = max(abs(xg), gainedLargest);
        }
        peakIn = max(gainedLargest, peakIn);
        return largestLane(gainedLargest);
    }

    // Raises the chunk's gained input to 8x and generates the harmonics.
    // Returns the largest |h| of the chunk's generator values.
    static float upPath(Engine& e, int c, int32_t frames, const Coefficients& k, ChannelBounds& b)
    {
        EngineChannel& ch = e.channels[c];
        ChannelWork& w = e.work.channels[c];
        const GlideRun& g = e.work.glide;
        double* wide = e.work.wide;
        F::template interpolate<128>(ch.outerStage.taps, w.outerUp + kOuterRing, frames, b.outerUp.window(),
                                     w.middleUp + kInnerRing, wide);
        b.middleUp.fresh = stageBound(b.outerUp.window());
        F::template interpolate<48>(ch.middleStage.taps, w.middleUp + kInnerRing, 2 * frames, b.middleUp.window(),
                                    w.innerUp + kInnerRing, wide);
        b.innerUp.fresh = stageBound(b.middleUp.window());
        // The inner stage's first outputs are its input from 24 pushes back; only
        // the second ones are formed.
        F::template fir<48>(ch.innerStage.taps, w.innerUp + kInnerRing, 4 * frames, b.innerUp.window(), wide,
                            [&](int32_t i, V acc, FirWay) { store(w.innerUpSecond + i, acc + acc); });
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

    static constexpr float kSilentSamples = 0x1p-76f;
    static constexpr double kChainSlack = 0x1p-140;

    // What a whole call of one channel needs of its up path, decided before it
    // runs from bounds on the rings it starts from and on its input. Each
    // interpolator's outputs are its inputs or twice a tap sum, which rounding
    // keeps within kStageGain times the largest input, plus a little for
    // subnormal products. With both coefficients within +-1:
    // - Quiet: the blocker rests and every 8x sample stays below 2^-43. Every
    //   generator value then stays below 2^-85 and the blocker at rest,
    //   whatever the exact values.
    // - Silent: every 8x sample stays below 2^-76 and a2 is +0 or positive.
    //   Every generator value is then +0: c^2 and u^3 round to 0, and
    //   e = (c a2) c is +0 whatever the sign of c.
    // Either way the up path leaves no trace but the rings it fills, and, for
    // a quiet call, the blocker's last input: quietTail forms those exactly.
    static Call callKind(const Engine& e, int c, const float* in, uint32_t frames, const EngineTargets& t,
                         const ChannelBounds& b)
    {
        // Each glide stays between its value and its target.
        const auto withinOne = [](float a, float b) { return std::fabs(a) <= 1.0f && std::fabs(b) <= 1.0f; };
        if (!withinOne(e.secondAmount, t.secondAmount) || !withinOne(e.thirdAmount, t.thirdAmount))
            return Call::Full;
        const auto bigger = [](double a, double b) { return a > b ? a : b; };
        const double gain = bigger(std::fabs(e.inputGain), std::fabs(t.inputGain)) *
                            bigger(std::fabs(e.polarity), std::fabs(t.polarity));
        // The sanitised input is finite and within +-16; what is not finite gives 0.
        double bound = static_cast<double>(largestFinite(in, frames)) * gain * (1.0 + 0x1p-20) + kChainSlack;
        bound = bigger(bound, b.outerUp.history);
        bound = bigger(kStageGain * bound + kChainSlack, b.middleUp.history);
        bound = bigger(kStageGain * bound + kChainSlack, b.innerUp.history);
        bound = kStageGain * bound + kChainSlack;
        if (bound < kSilentSamples && !std::signbit(e.secondAmount) && !std::signbit(t.secondAmount))
            return Call::Silent;
        return bound < kRestingSamples && resting(e.channels[c]) ? Call::Quiet : Call::Full;
    }

    static float largestFinite(const float* s, uint32_t count)
    {
        V largest = V{};
        for (uint32_t i = 0; i < count; i += W) {
            const V x = O::loadUpTo(s + i, int64_t(count) - i);
            largest = max(O::finite(x) ? abs(x) : V{}, largest);
        }
        return largestLane(largest);
    }

    // The rings after a quiet call hold the outer stage's last 49 outputs and
    // the middle stage's last 49; the latter come from the middle stage's last
    // kTailMiddle inputs, whose taps reach 47 further back: the outer stage's
    // outputs of the last kTailFrames frames. The render makes the last chunk
    // of a call at least that long.
    static constexpr int32_t kTailMiddle = 25;
    static constexpr int32_t kTailFrames = (kTailMiddle + 47) / 2;

    // A silent call's generator values: +0.
    static void silence(ChannelWork& w, int32_t count8)
    {
        for (int32_t i = 0; i < count8; i += W) {
            store(w.harmonicsEven + i, V{});
            store(w.harmonicsOdd + i, V{});
        }
    }

    // At the end of a quiet or silent call, the outputs the rings keep, and for
    // a quiet one the blocker's last input: the generator value of the last 8x
    // sample. Once per call, the filters' samples are measured where they lie.
    static void quietTail(Engine& e, int c, int32_t frames, Call kind)
    {
        EngineChannel& ch = e.channels[c];
        ChannelWork& w = e.work.channels[c];
        const GlideRun& g = e.work.glide;
        double* wide = e.work.wide;
        const int32_t outer = frames < kTailFrames ? frames : kTailFrames;
        const float* gained = w.outerUp + kOuterRing + (frames - outer);
        F::template interpolate<128>(ch.outerStage.taps, gained, outer,
                                     largestMagnitude(gained - 127, outer + 127),
                                     w.middleUp + kInnerRing + 2 * (frames - outer), wide);
        const int32_t middle = 2 * frames < kTailMiddle ? 2 * frames : kTailMiddle;
        const float* middleIn = w.middleUp + kInnerRing + (2 * frames - middle);
        F::template interpolate<48>(ch.middleStage.taps, middleIn, middle,
                                    largestMagnitude(middleIn - 47, middle + 47),
                                    w.innerUp + kInnerRing + 2 * (2 * frames - middle), wide);
        if (kind == Call::Silent)
            return;
        const float* lastIn = w.innerUp + kInnerRing + 4 * frames - 1;
        V s = V{};
        F::template fir<48>(ch.innerStage.taps, lastIn, 1, largestMagnitude(lastIn - 47, 48), wide,
                            [&](int32_t, V acc, FirWay) { s = acc + acc; });
        ch.dcPrevIn = generate(s, L::splat(g.secondAmount[frames - 1]), L::splat(g.thirdAmount[frames - 1]),
                               Coefficients{false, false, true})[0];
    }

    // Whether a control is tiny somewhere in the chunk: a glide moves its value
    // steadily towards its target, so its frames lie between the first and the
    // last.
    static bool tinyControl(const float* run, int32_t frames)
    {
        return tiny(std::fabs(run[0]), kTinyMixControl) || tiny(std::fabs(run[frames - 1]), kTinyMixControl);
    }

    // Brings the blocked 8x samples down to the base rate, mixes them with the
    // delayed dry signal and writes the chunk's output.
    static void back(Engine& e, int c, float* out, int32_t frames, ChannelBounds& b, V& peakOut)
    {
        EngineChannel& ch = e.channels[c];
        ChannelWork& w = e.work.channels[c];
        const GlideRun& g = e.work.glide;
        double* wide = e.work.wide;
        F::template decimate<48>(ch.innerStage.taps, w.innerEven + kInnerRing, w.innerOdd + kInnerRing, 4 * frames,
                                 b.innerPairs.window(), w.middleDown, wide);
        b.middlePairs.fresh = stageBound(b.innerPairs.window());
        F::splitPairs(w.middleDown, 2 * frames, w.middleEven + kInnerRing, w.middleOdd + kInnerRing);
        F::template decimate<48>(ch.middleStage.taps, w.middleEven + kInnerRing, w.middleOdd + kInnerRing, 2 * frames,
                                 b.middlePairs.window(), w.outerDown, wide);
        b.outerPairs.fresh = stageBound(b.middlePairs.window());
        F::splitPairs(w.outerDown, frames, w.outerEven + kOuterRing, w.outerOdd + kOuterRing);
        F::template decimate<128>(ch.outerStage.taps, w.outerEven + kOuterRing, w.outerOdd + kOuterRing, frames,
                                  b.outerPairs.window(), w.harmonics, wide);
        const float largestHarmonics = stageBound(b.outerPairs.window());

        // The sample 164 pushes back of the dry line, for frame i.
        const float* dry = w.dry + kDryRing - kLatencySamples;
        // Tiny signals meet every product; a tiny control only its own.
        const bool tinySignal =
            tiny(largestMagnitude(dry, frames), kTinySignal) || tiny(largestHarmonics, kTinySignal);
        const bool tinyMix = tinyControl(g.mix, frames), tinyEffect = tinyControl(g.effectAmount, frames);
        const bool tinyHarmonicsOnly = tinyControl(g.outputHarmonicsOnly, frames);
        for (int32_t i = 0; i < frames; i += W) {
            const V d = load(dry + i);
            const V inputGain = load(g.inputGain + i), polarity = load(g.polarity + i);
            const V outputGain = load(g.outputGain + i), harmonicsOnly = load(g.outputHarmonicsOnly + i);
            const V harmonics = load(w.harmonics + i), mix = load(g.mix + i);
            const V solo = load(g.soloHarmonics + i), effect = load(g.effectAmount + i);
            const V one = L::splat(1.0f);
            V o;
            if (tinySignal) {
                const V a = T::mul(T::mul(inputGain, d), polarity);
                const V dryGain = T::add(T::mul(T::sub(one, outputGain), harmonicsOnly), outputGain);
                const V y = T::add(T::mul(T::mul(harmonics, mix), outputGain),
                                   T::mul(T::sub(one, solo), T::mul(dryGain, a)));
                o = T::add(T::mul(T::sub(y, d), effect), d);
            } else {
                // The sums after a tiny product have a normal operand or a
                // subnormal one: no assist.
                const V a = (inputGain * d) * polarity;
                const V lift = one - outputGain;
                const V dryGain =
                    (tinyHarmonicsOnly ? T::mul(lift, harmonicsOnly) : lift * harmonicsOnly) + outputGain;
                const V wet =
                    tinyMix ? T::mul(T::mul(harmonics, mix), outputGain) : (harmonics * mix) * outputGain;
                const V y = wet + (one - solo) * (dryGain * a);
                const V change = y - d;
                o = (tinyEffect ? T::mul(change, effect) : change * effect) + d;
            }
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
            O::moveDown(run, run + rate * frames, static_cast<int32_t>(ring.kLength));
        });
    }

    // Chunks of kChunkFrames, but the last at least kTailFrames long.
    static int32_t chunkLength(uint32_t remaining)
    {
        if (remaining <= kChunkFrames)
            return static_cast<int32_t>(remaining);
        const uint32_t beforeLast = remaining - static_cast<uint32_t>(kTailFrames);
        return static_cast<int32_t>(beforeLast < kChunkFrames ? beforeLast : kChunkFrames);
    }

    template <int C>
    static void render(Engine& e, const float* const* in, float* const* out, uint32_t frames,
                       const EngineTargets& t)
    {
        Call kinds[C];
        ChannelBounds bounds[C];
        for (int c = 0; c < C; ++c) {
            eachRun(e.channels[c], e.work.channels[c],
                    [](const auto& ring, float* run, int32_t) { ring.copyOldestFirst(run); });
            bounds[c].measureRings(e.work.channels[c]);
            kinds[c] = callKind(e, c, in[c], frames, t, bounds[c]);
        }

        V peakIn = V{}, peakOut = V{};
        for (uint32_t done = 0; done < frames;) {
            const int32_t f = chunkLength(frames - done);
            const bool last = done + static_cast<uint32_t>(f) == frames;
            const Coefficients k = Glides::glide(e, t, f);
            float largestHarmonic[C];
            for (int c = 0; c < C; ++c) {
                bounds[c].outerUp.fresh = gainInput(e, c, in[c] + done, f, peakIn);
                largestHarmonic[c] = 0.0f;
                if (kinds[c] == Call::Full)
                    largestHarmonic[c] = upPath(e, c, f, k, bounds[c]);
                else if (kinds[c] == Call::Silent)
                    silence(e.work.channels[c], 4 * f);
                if (kinds[c] != Call::Full && last)
                    quietTail(e, c, f, kinds[c]);
            }
            blockDc<C>(e, largestHarmonic, kinds, 4 * f, bounds);
            for (int c = 0; c < C; ++c) {
                back(e, c, out[c] + done, f, bounds[c], peakOut);
                slide(e.channels[c], e.work.channels[c], f);
                bounds[c].next(f);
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
