// The block renderer: Engine::processBlock stage by stage over chunks of
// frames, in vector lanes over independent outputs. Only the DC blocker's
// recursion and the glides run frame after frame; the blocker's steps of one
// chunk run beside the filters of the chunks before and after it.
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
#include "block_renderer_generator.h"
#include "block_renderer_bounds.h"
#include "block_renderer_blocker.h"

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
    using O::abs;
    using O::largestLane;
    using O::largestMagnitude;
    using O::load;
    using O::max;
    using O::store;

    using ChannelBounds = vk::ChannelBounds<W>;
    using G = Generator<W>;

    // What a call of one channel needs of its up path (callKind).
    enum class Call { Full, Quiet, Silent };
    // A signal below 2^-60 meets the mix's controls, gains and coefficients
    // in products that can be subnormal; so does a control below 2^-40.
    static constexpr float kTinySignal = 0x1p-60f;
    static constexpr float kTinyMixControl = 0x1p-40f;

    VK_LANE_INLINE static bool tiny(float largest, float below) { return largest != 0.0f && largest < below; }

    // A channel in a quiet call, or one whose chunk cannot wake its resting
    // blocker, blocks only zeros, at once; a quiet call sets its last generator
    // value in quietTail. The others' chains are returned to be stepped. The
    // output goes `ahead` samples after the chunk still to be brought down.
    template <int C>
    static BlockerSteps startBlocker(Engine& e, const float (&largestHarmonic)[C], const Call (&kinds)[C],
                                     int32_t count8, int32_t ahead, ChannelBounds* bounds)
    {
        BlockerSteps blocker;
        for (int c = 0; c < C; ++c) {
            EngineChannel& ch = e.channels[c];
            const bool quiet = kinds[c] == Call::Quiet;
            if (quiet || (resting(ch) && largestHarmonic[c] < kRestingHarmonics)) {
                // The same zeros and state the chains would give.
                ChannelWork& w = e.work.channels[c];
                for (int32_t k = 0; k < count8; ++k) {
                    w.innerEven[kInnerRing + ahead + k] = 0.0f;
                    w.innerOdd[kInnerRing + ahead + k] = 0.0f;
                }
                if (!quiet)
                    ch.dcPrevIn = w.harmonicsOdd[count8 - 1];
                ch.dcPrevOut = 0.0f;
            } else {
                blocker.add(e, c, count8, ahead);
                (ahead > 0 ? bounds[c].innerPairs.ahead : bounds[c].innerPairs.fresh) = kUnbounded;
            }
        }
        return blocker;
    }

    // Every ring of the chain, paired with the run that extends it and how many
    // samples one frame pushes into it.
    template <class Visit>
    static void eachUpRun(EngineChannel& ch, ChannelWork& w, Visit visit)
    {
        visit(ch.outerStage.upHistory, w.outerUp, 1);
        visit(ch.middleStage.upHistory, w.middleUp, 2);
        visit(ch.innerStage.upHistory, w.innerUp, 4);
    }
    template <class Visit>
    static void eachDownRun(EngineChannel& ch, ChannelWork& w, Visit visit)
    {
        visit(ch.innerStage.evenHistory, w.innerEven, 4);
        visit(ch.innerStage.oddHistory, w.innerOdd, 4);
        visit(ch.middleStage.evenHistory, w.middleEven, 2);
        visit(ch.middleStage.oddHistory, w.middleOdd, 2);
        visit(ch.outerStage.evenHistory, w.outerEven, 1);
        visit(ch.outerStage.oddHistory, w.outerOdd, 1);
        visit(ch.dryDelay, w.dry, 1);
    }
    template <class Visit>
    static void eachRun(EngineChannel& ch, ChannelWork& w, Visit visit)
    {
        eachUpRun(ch, w, visit);
        eachDownRun(ch, w, visit);
    }

    // Reads the chunk's input, sanitised and clamped, into the dry run after
    // the `pending` frames of the chunks still to be mixed, and gains it into
    // the outer stage's run. Returns the largest gained sample.
    static float gainInput(Engine& e, int c, const float* in, int32_t frames, int32_t pending, const GlideRun& g,
                           V& peakIn)
    {
        ChannelWork& w = e.work.channels[c];
        float* dry = w.dry + kDryRing + pending;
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

    // Raises the chunk's gained input to 8x, beside the blocker's steps.
    static void raise(Engine& e, int c, int32_t frames, ChannelBounds& b, BlockerSteps& blocker)
    {
        EngineChannel& ch = e.channels[c];
        ChannelWork& w = e.work.channels[c];
        double* wide = e.work.wide;
        F::template interpolate<128>(ch.outerStage.taps, w.outerUp + kOuterRing, frames, b.outerUp.window(),
                                     w.middleUp + kInnerRing, wide, blocker);
        b.middleUp.fresh = stageBound(b.outerUp.window());
        F::template interpolate<48>(ch.middleStage.taps, w.middleUp + kInnerRing, 2 * frames, b.middleUp.window(),
                                    w.innerUp + kInnerRing, wide, blocker);
        b.innerUp.fresh = stageBound(b.middleUp.window());
        // The inner stage's first outputs are its input from 24 pushes back; only
        // the second ones are formed.
        F::template fir<48>(
            ch.innerStage.taps, w.innerUp + kInnerRing, 4 * frames, b.innerUp.window(), wide,
            [&](int32_t i, V acc, FirWay) { store(w.innerUpSecond + i, acc + acc); }, blocker);
    }

    // How often the blocker's steps are called, roughly, beside one chunk's
    // up path and another's down path: every channel goes down, the full ones
    // up; both paths take 128 + 2 x 48 + 4 x 48 taps, in 1 + 2 + 4 groups of
    // outputs, per R W frames.
    template <int C>
    static int64_t stepCalls(int32_t upFrames, int32_t downFrames, const Call (&kinds)[C])
    {
        int64_t frames = 0;
        for (int c = 0; c < C; ++c)
            frames += int64_t(kinds[c] == Call::Full ? upFrames : 0) + downFrames;
        if (F::kBackgroundBetweenTaps)
            return frames * (128 + 2 * 48 + 4 * 48) / (R * W) / F::kBackgroundEvery;
        return frames * (1 + 2 + 4) / (R * W);
    }

    // The generator on the chunk's 8x samples, once the blocker's state before
    // the chunk is known. Returns the largest |h| of the chunk's values.
    static float generateChunk(Engine& e, int c, int32_t frames, const Coefficients& k, Call kind, const GlideRun& g)
    {
        EngineChannel& ch = e.channels[c];
        ChannelWork& w = e.work.channels[c];
        const int32_t count8 = 4 * frames;
        if (kind == Call::Silent)
            silence(w, count8);
        if (kind != Call::Full)
            return 0.0f;
        const float* evenSamples = w.innerUp + kInnerRing - 24;
        if (resting(ch) && k.belowOne && largestMagnitude(evenSamples, count8) < kRestingSamples &&
            largestMagnitude(w.innerUpSecond, count8) < kRestingSamples) {
            // The blocker stays at rest through the chunk whatever the exact
            // values; only the last one carries over into its state.
            const int32_t last = count8 - 1;
            w.harmonicsOdd[last] = G::generate(load(w.innerUpSecond + last), load(g.secondAmount8x + last),
                                               load(g.thirdAmount8x + last), Coefficients{false, false, true})[0];
            return 0.0f;
        }
        const float largestEven = G::run(evenSamples, g.secondAmount8x, g.thirdAmount8x, k, count8, w.harmonicsEven);
        const float largestOdd = G::run(w.innerUpSecond, g.secondAmount8x, g.thirdAmount8x, k, count8, w.harmonicsOdd);
        return largestEven > largestOdd ? largestEven : largestOdd;
    }

    static constexpr float kSilentSamples = 0x1p-76f;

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
        double bound = static_cast<double>(largestFinite(in, frames)) * gain * (1.0 + 0x1p-20) + kProductSlack;
        bound = bigger(bound, b.outerUp.history);
        bound = bigger(kStageGain * bound + kProductSlack, b.middleUp.history);
        bound = bigger(kStageGain * bound + kProductSlack, b.innerUp.history);
        bound = kStageGain * bound + kProductSlack;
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
    static void quietTail(Engine& e, int c, int32_t frames, Call kind, const GlideRun& g, BlockerSteps& blocker)
    {
        EngineChannel& ch = e.channels[c];
        ChannelWork& w = e.work.channels[c];
        double* wide = e.work.wide;
        const int32_t outer = frames < kTailFrames ? frames : kTailFrames;
        const float* gained = w.outerUp + kOuterRing + (frames - outer);
        F::template interpolate<128>(ch.outerStage.taps, gained, outer,
                                     largestMagnitude(gained - 127, outer + 127),
                                     w.middleUp + kInnerRing + 2 * (frames - outer), wide, blocker);
        const int32_t middle = 2 * frames < kTailMiddle ? 2 * frames : kTailMiddle;
        const float* middleIn = w.middleUp + kInnerRing + (2 * frames - middle);
        F::template interpolate<48>(ch.middleStage.taps, middleIn, middle,
                                    largestMagnitude(middleIn - 47, middle + 47),
                                    w.innerUp + kInnerRing + 2 * (2 * frames - middle), wide, blocker);
        if (kind == Call::Silent)
            return;
        const float* lastIn = w.innerUp + kInnerRing + 4 * frames - 1;
        V s = V{};
        F::template fir<48>(ch.innerStage.taps, lastIn, 1, largestMagnitude(lastIn - 47, 48), wide,
                            [&](int32_t, V acc, FirWay) { s = acc + acc; });
        ch.dcPrevIn = G::generate(s, L::splat(g.secondAmount[frames - 1]), L::splat(g.thirdAmount[frames - 1]),
                                  Coefficients{false, false, true})[0];
    }

    // Whether a control is tiny somewhere in the chunk: a glide moves its value
    // steadily towards its target, so its frames lie between the first and the
    // last.
    static bool tinyControl(const float* run, int32_t frames)
    {
        return tiny(std::fabs(run[0]), kTinyMixControl) || tiny(std::fabs(run[frames - 1]), kTinyMixControl);
    }

    // A subnormal output that the mix made, one whose bits are not the dry
    // sample's, goes out as +0: validators count such samples, and the next
    // plug-in in a chain pays an assist for each. Compared as integers, so no
    // float operation meets them. Zeros fail the magnitude test too, yet keep
    // their bits: the mix's last sum gives -0 only when the dry sample is -0.
    VK_LANE_INLINE static V flushMade(V o, V dry)
    {
        const Vi bits = reinterpret_cast<Vi>(o);
        // Kept: a magnitude of 2^-126 or more, a NaN, or the dry sample's bits.
        const Vi kept = ((bits & 0x7fffffff) > 0x007fffff) | (bits == reinterpret_cast<Vi>(dry));
        return reinterpret_cast<V>(bits & kept);
    }

    // Brings the blocked 8x samples down to the base rate, mixes them with the
    // delayed dry signal and writes the chunk's output.
    static void back(Engine& e, int c, float* out, int32_t frames, ChannelBounds& b, const GlideRun& g,
                     BlockerSteps& blocker, V& peakOut)
    {
        EngineChannel& ch = e.channels[c];
        ChannelWork& w = e.work.channels[c];
        double* wide = e.work.wide;
        F::template decimate<48>(ch.innerStage.taps, w.innerEven + kInnerRing, w.innerOdd + kInnerRing, 4 * frames,
                                 b.innerPairs.window(), w.middleDown, wide, blocker);
        b.middlePairs.fresh = stageBound(b.innerPairs.window());
        F::splitPairs(w.middleDown, 2 * frames, w.middleEven + kInnerRing, w.middleOdd + kInnerRing);
        F::template decimate<48>(ch.middleStage.taps, w.middleEven + kInnerRing, w.middleOdd + kInnerRing, 2 * frames,
                                 b.middlePairs.window(), w.outerDown, wide, blocker);
        b.outerPairs.fresh = stageBound(b.middlePairs.window());
        F::splitPairs(w.outerDown, frames, w.outerEven + kOuterRing, w.outerOdd + kOuterRing);
        F::template decimate<128>(ch.outerStage.taps, w.outerEven + kOuterRing, w.outerOdd + kOuterRing, frames,
                                  b.outerPairs.window(), w.harmonics, wide, blocker);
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
            o = flushMade(o, d);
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

    // Each run's last ring-length samples move to its front for the next chunk,
    // and with them what later chunks wrote after it already: `blocked` 8x
    // pairs of the blocker's and `input` frames of the dry run's.
    static void slideUp(EngineChannel& ch, ChannelWork& w, int32_t frames)
    {
        eachUpRun(ch, w, [&](const auto& ring, float* run, int32_t rate) {
            O::moveDown(run, run + rate * frames, static_cast<int32_t>(ring.kLength));
        });
    }
    static void slideDown(EngineChannel& ch, ChannelWork& w, int32_t frames, int32_t blocked, int32_t input)
    {
        eachDownRun(ch, w, [&](const auto& ring, float* run, int32_t rate) {
            int32_t kept = static_cast<int32_t>(ring.kLength);
            if (run == w.innerEven || run == w.innerOdd)
                kept += blocked;
            else if (run == w.dry)
                kept += input;
            O::moveDown(run, run + rate * frames, kept);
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

    // One chunk's glides, input and up path: the interpolators of a full call
    // beside the blocker's steps of the chunk before, the tail of a quiet one.
    template <int C>
    static Coefficients up(Engine& e, const float* const* in, uint32_t from, int32_t frames, bool last,
                           const EngineTargets& t, const Call (&kinds)[C], ChannelBounds* bounds, GlideRun& g,
                           int32_t pending, BlockerSteps& blocker, V& peakIn)
    {
        const Coefficients k = Glides::glide(e, t, frames, g);
        for (int c = 0; c < C; ++c) {
            bounds[c].outerUp.fresh = gainInput(e, c, in[c] + from, frames, pending, g, peakIn);
            if (kinds[c] == Call::Full)
                raise(e, c, frames, bounds[c], blocker);
            else if (last)
                quietTail(e, c, frames, kinds[c], g, blocker);
        }
        return k;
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

        // Three chunks in flight: the blocker's steps of one run beside the
        // up path of the next and the down path and mix of the one before;
        // then the generator runs on the next, which needs the blocker's state.
        V peakIn = V{}, peakOut = V{};
        GlideRun* glides = e.work.glides;
        struct Chunk {
            uint32_t from;
            int32_t frames; // 0: no such chunk
            int slot;       // its glides
        };
        BlockerSteps none;
        Chunk current = {0, chunkLength(frames), 0};
        Chunk previous = {0, 0, 0};
        int32_t pendingInput = current.frames, pendingBlocked = 0;
        Coefficients k = up<C>(e, in, 0, current.frames, current.frames == static_cast<int32_t>(frames), t, kinds,
                               bounds, glides[0], 0, none, peakIn);
        float largestHarmonic[C];
        for (int c = 0; c < C; ++c)
            largestHarmonic[c] = generateChunk(e, c, current.frames, k, kinds[c], glides[0]);
        for (;;) {
            BlockerSteps blocker;
            if (current.frames > 0) {
                blocker = startBlocker<C>(e, largestHarmonic, kinds, 4 * current.frames, pendingBlocked, bounds);
                pendingBlocked += 4 * current.frames;
            }
            const uint32_t end = current.from + static_cast<uint32_t>(current.frames);
            const Chunk next = {end, current.frames > 0 && end < frames ? chunkLength(frames - end) : 0,
                                (current.slot + 1) % 3};
            blocker.pace(stepCalls(next.frames, previous.frames, kinds));
            if (next.frames > 0) {
                for (int c = 0; c < C; ++c) {
                    slideUp(e.channels[c], e.work.channels[c], current.frames);
                    bounds[c].nextUp(current.frames);
                }
                k = up<C>(e, in, next.from, next.frames, end + static_cast<uint32_t>(next.frames) == frames, t,
                          kinds, bounds, glides[next.slot], pendingInput, blocker, peakIn);
                pendingInput += next.frames;
            } else if (current.frames > 0) {
                for (int c = 0; c < C; ++c)
                    slideUp(e.channels[c], e.work.channels[c], current.frames);
            }
            for (int c = 0; c < C && previous.frames > 0; ++c)
                back(e, c, out[c] + previous.from, previous.frames, bounds[c], glides[previous.slot], blocker,
                     peakOut);
            blocker.finish(e);
            if (previous.frames > 0) {
                pendingBlocked -= 4 * previous.frames;
                pendingInput -= previous.frames;
                for (int c = 0; c < C; ++c) {
                    slideDown(e.channels[c], e.work.channels[c], previous.frames, pendingBlocked, pendingInput);
                    bounds[c].nextDown(previous.frames);
                }
            }
            if (current.frames == 0)
                break;
            if (next.frames > 0)
                for (int c = 0; c < C; ++c)
                    largestHarmonic[c] = generateChunk(e, c, next.frames, k, kinds[c], glides[next.slot]);
            previous = current;
            current = next;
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
