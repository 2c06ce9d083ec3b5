#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "engine_oracle.h"
#include "param_snapshots.h"

namespace {

using namespace vk;
using vk_test::defaults;
using vk_test::with;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectSameFloats(const float* actual, const float* expected, size_t count, const std::string& what)
{
    for (size_t i = 0; i < count; ++i) {
        if (!sameBits(actual[i], expected[i])) {
            ADD_FAILURE() << what << "[" << i << "] is " << actual[i] << ", the oracle has " << expected[i];
            return;
        }
    }
}

template <uint32_t L>
void expectSameRing(const DelayRing<L>& actual, const DelayRing<L>& expected, const std::string& what)
{
    EXPECT_EQ(actual.index, expected.index) << what << " index";
    expectSameFloats(actual.samples, expected.samples, 2 * L, what + " samples");
}

template <uint32_t N>
void expectSameStage(const HalfbandStage<N>& actual, const HalfbandStage<N>& expected, const std::string& what)
{
    expectSameFloats(actual.taps, expected.taps, N, what + " taps");
    expectSameRing(actual.upHistory, expected.upHistory, what + " upHistory");
    expectSameRing(actual.evenHistory, expected.evenHistory, what + " evenHistory");
    expectSameRing(actual.oddHistory, expected.oddHistory, what + " oddHistory");
}

// Everything that carries over from one call to the next, and the peaks.
void expectSameState(const Engine& actual, const Engine& expected)
{
    static const struct {
        const char* name;
        float Engine::*field;
    } scalars[] = {
        {"inputGain", &Engine::inputGain},
        {"secondAmount", &Engine::secondAmount},
        {"thirdAmount", &Engine::thirdAmount},
        {"outputGain", &Engine::outputGain},
        {"polarity", &Engine::polarity},
        {"mix", &Engine::mix},
        {"effectAmount", &Engine::effectAmount},
        {"outputHarmonicsOnly", &Engine::outputHarmonicsOnly},
        {"soloHarmonics", &Engine::soloHarmonics},
        {"smoothCoeff", &Engine::smoothCoeff},
        {"dcPole", &Engine::dcPole},
        {"blockPeakIn", &Engine::blockPeakIn},
        {"blockPeakOut", &Engine::blockPeakOut},
    };
    for (const auto& s : scalars)
        expectSameFloats(&(actual.*s.field), &(expected.*s.field), 1, s.name);

    for (int ch = 0; ch < 2; ++ch) {
        const EngineChannel& a = actual.channels[ch];
        const EngineChannel& e = expected.channels[ch];
        const std::string name = "channel " + std::to_string(ch) + " ";
        expectSameStage(a.outerStage, e.outerStage, name + "outerStage");
        expectSameStage(a.middleStage, e.middleStage, name + "middleStage");
        expectSameStage(a.innerStage, e.innerStage, name + "innerStage");
        expectSameRing(a.dryDelay, e.dryDelay, name + "dryDelay");
        expectSameFloats(&a.dcPrevIn, &e.dcPrevIn, 1, name + "dcPrevIn");
        expectSameFloats(&a.dcPrevOut, &e.dcPrevOut, 1, name + "dcPrevOut");
    }
}

// A tone per channel, with the inputs that the engine must sanitise on top.
std::vector<float> testInput(size_t frames, uint32_t ch, float amplitude)
{
    const float step = ch == 0 ? 0.031f : 0.17f;
    std::vector<float> s(frames);
    for (size_t n = 0; n < frames; ++n)
        s[n] = amplitude * std::sin(step * static_cast<float>(n));
    const struct {
        size_t frame;
        float value;
    } specials[] = {
        {5, std::numeric_limits<float>::quiet_NaN()},
        {6, std::numeric_limits<float>::infinity()},
        {7, -std::numeric_limits<float>::infinity()},
        {40, 17.5f},
        {41, -1e30f},
        {90, 16.0f},
        {91, -16.5f},
    };
    for (const auto& sp : specials)
        if (sp.frame + ch < frames)
            s[sp.frame + ch] = sp.value;
    return s;
}

// A tone that fades by 1 dB every 2.5 ms at 48 kHz, through the generator's
// denormal products down to 1e-23, then exact zeros that bring the blocker to
// rest, then a burst that wakes it again.
std::vector<float> fadingTail(size_t frames, uint32_t ch, float amplitude)
{
    std::vector<float> s = testInput(frames, ch, amplitude);
    float gain = 1.0f;
    for (size_t n = 0; n < frames; ++n) {
        s[n] *= gain;
        gain *= 0.999f;
        if (n >= frames - 3000)
            s[n] = n < frames - 1000 ? 0.0f : amplitude * std::sin(0.2f * static_cast<float>(n));
    }
    return s;
}

// Channel 0 silent, channel 1 a tone: one blocker rests while the other runs.
std::vector<float> silentLeft(size_t frames, uint32_t ch, float amplitude)
{
    return ch == 0 ? std::vector<float>(frames, 0.0f) : testInput(frames, ch, amplitude);
}

// Silence, then from frame 3000 a tone that rises from 0 and wakes the
// resting blocker.
std::vector<float> toneAfterSilence(size_t frames, uint32_t ch, float amplitude)
{
    std::vector<float> s(frames, 0.0f);
    const float step = ch == 0 ? 0.031f : 0.17f;
    for (size_t n = 3000; n < frames; ++n)
        s[n] = amplitude * std::sin(step * static_cast<float>(n - 3000));
    return s;
}

// One processBlock call: its length and what it is handed.
struct Block {
    uint32_t frames;
    ParamSnapshot params;
    bool bypass;
};

// A channel's input: frames, channel, amplitude.
using Signal = std::function<std::vector<float>(size_t, uint32_t, float)>;

// A stream rendered call by call by the engine and by the oracle, both from the
// same set-up: prepared, snapped to the start values and cleared.
struct DifferentialCase {
    const char* name;
    double rate;
    uint32_t channels;
    float amplitude;
    ParamSnapshot start;
    bool startBypass;
    std::vector<Block> blocks;
    Signal signal = testInput;
    // Both engines' generator coefficients after the set-up, when set.
    float primedSecond = -1.0f, primedThird = -1.0f;
};

void setUp(Engine& e, const DifferentialCase& c)
{
    e.prepare(c.rate);
    e.snapToTargets(c.start, c.startBypass);
    e.reset();
    if (c.primedSecond >= 0.0f) {
        e.secondAmount = c.primedSecond;
        e.thirdAmount = c.primedThird;
    }
}

// A subnormal number leaves the engine only as input passed through: the
// sample of its channel 164 frames earlier, bit for bit.
void expectOnlyPassedSubnormals(const std::vector<float>& in, const std::vector<float>& out, size_t pos,
                                const std::string& what)
{
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t frame = pos + i;
        if (std::fpclassify(out[i]) == FP_SUBNORMAL &&
            (frame < kLatencySamples || !sameBits(out[i], in[frame - kLatencySamples]))) {
            ADD_FAILURE() << what << " at frame " << frame << " is subnormal: " << out[i];
            return;
        }
    }
}

// What the oracle gives for a case, call by call: the output and the state
// after each call.
struct OracleStream {
    std::vector<std::vector<float>> in;
    std::vector<std::vector<std::vector<float>>> out;
    std::vector<std::unique_ptr<Engine>> state;
};

OracleStream renderOracle(const DifferentialCase& c)
{
    OracleStream s;
    size_t total = 0;
    for (const Block& b : c.blocks)
        total += b.frames;
    for (uint32_t ch = 0; ch < c.channels; ++ch)
        s.in.push_back(c.signal(total, ch, c.amplitude));
    const auto oracle = std::make_unique<Engine>();
    setUp(*oracle, c);
    size_t pos = 0;
    for (const Block& block : c.blocks) {
        std::vector<std::vector<float>> out(c.channels, std::vector<float>(block.frames));
        const float* inPtr[2] = {};
        float* outPtr[2] = {};
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            inPtr[ch] = s.in[ch].data() + pos;
            outPtr[ch] = out[ch].data();
        }
        oracle::processBlock(*oracle, inPtr, outPtr, c.channels, block.frames, block.params, block.bypass);
        for (uint32_t ch = 0; ch < c.channels; ++ch)
            expectOnlyPassedSubnormals(s.in[ch], out[ch], pos,
                                       std::string(c.name) + ", oracle's channel " + std::to_string(ch));
        s.out.push_back(std::move(out));
        s.state.push_back(std::make_unique<Engine>(*oracle));
        pos += block.frames;
    }
    return s;
}

// The engine's output buffer is its input buffer, as hosts often do.
enum class Buffers { Separate, InPlace };

void expectMatchesOracle(const DifferentialCase& c, const OracleStream& expected, SimdPath path, Buffers buffers)
{
    SCOPED_TRACE(::testing::Message() << c.name << ", " << simdPathName(path)
                                      << (buffers == Buffers::InPlace ? ", in place" : ""));
    const auto product = std::make_unique<Engine>();
    product->path = path;
    setUp(*product, c);

    size_t pos = 0;
    for (size_t b = 0; b < c.blocks.size(); ++b) {
        const Block& block = c.blocks[b];
        SCOPED_TRACE(::testing::Message() << "call " << b << " at frame " << pos);
        // Unwritten frames keep the NaN and show.
        const std::vector<float> unwritten(block.frames, std::numeric_limits<float>::quiet_NaN());
        std::vector<std::vector<float>> out(c.channels, unwritten);
        const float* inPtr[2] = {};
        float* outPtr[2] = {};
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            const float* in = expected.in[ch].data() + pos;
            if (buffers == Buffers::InPlace)
                out[ch].assign(in, in + block.frames);
            inPtr[ch] = buffers == Buffers::InPlace ? out[ch].data() : in;
            outPtr[ch] = out[ch].data();
        }
        product->processBlock(inPtr, outPtr, c.channels, block.frames, block.params, block.bypass);

        for (uint32_t ch = 0; ch < c.channels; ++ch)
            expectSameFloats(out[ch].data(), expected.out[b][ch].data(), block.frames,
                             "output of channel " + std::to_string(ch));
        expectSameState(*product, *expected.state[b]);
        if (::testing::Test::HasFailure())
            return;
        pos += block.frames;
    }
}

// Every instruction set the machine has, with separate and shared buffers.
void expectMatchesOracleEverywhere(const DifferentialCase& c)
{
    const OracleStream expected = renderOracle(c);
    for (SimdPath path : kSimdPaths) {
        if (!simdPathSupported(path))
            continue;
        for (Buffers buffers : {Buffers::Separate, Buffers::InPlace})
            expectMatchesOracle(c, expected, path, buffers);
    }
}

TEST(EngineOracle, ProcessBlockMatchesTheOracleBitForBit)
{
    const ParamSnapshot harmonics = with(with(defaults(), kSecondHarmonic, 80.0f), kThirdHarmonic, 55.0f);
    // Every control away from where harmonics leaves it, so all nine glide.
    ParamSnapshot busy = with(with(harmonics, kInput, 4.5f), kSecondHarmonic, 100.0f);
    busy = with(with(busy, kThirdHarmonic, 70.0f), kOutput, -9.0f);
    busy = with(with(busy, kSecondEnabled, 0.7f), kThirdEnabled, 0.9f);
    busy = with(with(busy, kInvertPolarity, 1.0f), kMix, 60.0f);
    busy = with(with(busy, kEffectEnabled, 0.8f), kOutputAffectsHarmonicsOnly, 0.0f);
    busy = with(busy, kSoloHarmonics, 0.3f);
    const ParamSnapshot effectOff = with(harmonics, kEffectEnabled, 0.0f);

    const DifferentialCase cases[] = {
        {"mono, harmonics gliding in", 48000.0, 1, 1.7f, defaults(), false,
         {{1, harmonics, false}, {37, harmonics, false}, {512, harmonics, false}, {1000, harmonics, false}}},
        {"stereo, every control gliding", 44100.0, 2, 1.7f, harmonics, false,
         {{64, busy, false}, {3, busy, false}, {0, busy, false}, {700, busy, false}}},
        {"stereo, parameter points between calls", 48000.0, 2, 3.0f, busy, false,
         {{100, harmonics, false}, {1, busy, false}, {250, with(busy, kInput, -6.0f), false}, {513, harmonics, false}}},
        {"stereo, bypass on and off again", 48000.0, 2, 1.7f, harmonics, false,
         {{300, harmonics, true}, {400, harmonics, false}}},
        {"mono, effect off and on again", 96000.0, 1, 1.7f, harmonics, false,
         {{500, effectOff, false}, {200, harmonics, false}}},
        {"stereo, loud input beyond 16", 48000.0, 2, 25.0f, busy, false, {{256, busy, false}, {256, harmonics, false}}},
        {"stereo, quiet input", 48000.0, 2, 1e-20f, defaults(), false, {{512, harmonics, false}, {512, busy, false}}},
        // Block lengths around the engine's chunk of 64 frames, and the largest.
        {"stereo at 8 kHz, blocks around a chunk", 8000.0, 2, 1.3f, defaults(), false,
         {{63, harmonics, false}, {64, harmonics, false}, {65, busy, false}, {127, busy, false}, {4096, harmonics, false},
          {2, busy, false}}},
        {"mono at 384 kHz, blocks of 4096 and 4095", 384000.0, 1, 0.9f, harmonics, false,
         {{4096, busy, false}, {4095, harmonics, false}, {1, harmonics, true}}},
        {"stereo, a tail fading into silence and a burst after it", 48000.0, 2, 0.8f, harmonics, false,
         {{4096, harmonics, false}, {4096, harmonics, false}, {4096, harmonics, false}, {4096, harmonics, false},
          {4096, harmonics, false}, {4096, harmonics, false}, {4096, harmonics, false}, {4096, harmonics, false},
          {4096, harmonics, false}, {4096, harmonics, false}, {4096, harmonics, false}, {4096, harmonics, false},
          {3000, harmonics, false}},
         fadingTail},
        {"stereo, a faint tone after silence", 48000.0, 2, 1e-8f, harmonics, false,
         {{3000, harmonics, false}, {1000, harmonics, false}}, toneAfterSilence},
        // Beyond what the processor ever hands in: a tone too faint to wake
        // the blocker with any coefficient within +-1 wakes it here.
        {"stereo, a coefficient far beyond its range", 48000.0, 2, 8e-14f, with(harmonics, kSecondHarmonic, 1e8f),
         false, {{3000, with(harmonics, kSecondHarmonic, 1e8f), false}, {600, with(harmonics, kSecondHarmonic, 1e8f), false}},
         toneAfterSilence},
        {"stereo, one channel silent", 44100.0, 2, 0.7f, harmonics, false,
         {{1000, harmonics, false}, {77, busy, false}}, silentLeft},
        {"stereo, both coefficients denormal after gliding to 0", 48000.0, 2, 1.2f, defaults(), false,
         {{300, defaults(), false}, {200, harmonics, false}}, testInput, 4e-43f, 3e-44f},
        {"mono, one coefficient denormal", 48000.0, 1, 1.2f, harmonics, false,
         {{300, with(harmonics, kThirdHarmonic, 0.0f), false}}, testInput, 0.5f, 6e-40f},
    };
    for (const DifferentialCase& c : cases)
        expectMatchesOracleEverywhere(c);
}

// Uniform noise within +-amplitude, a sequence of its own in each channel.
std::vector<float> noise(size_t frames, uint32_t ch, float amplitude)
{
    std::vector<float> s(frames);
    uint32_t state = 12345u + 7919u * ch;
    for (float& v : s) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>((static_cast<double>(state >> 8) / 8388608.0 - 1.0) * amplitude);
    }
    return s;
}

// Noise that falls steadily by 152 octaves, from full scale through the
// subnormal numbers down to 0.
std::vector<float> fadeThroughSubnormals(size_t frames, uint32_t ch, float amplitude)
{
    std::vector<float> s = noise(frames, ch, 1.0f);
    for (size_t n = 0; n < frames; ++n)
        s[n] = static_cast<float>(s[n] * amplitude * std::exp2(-152.0 * static_cast<double>(n) / frames));
    return s;
}

float tone(size_t n, uint32_t ch) { return 0.5f * std::sin((ch == 0 ? 0.031f : 0.17f) * static_cast<float>(n)); }

// A tail of noise at the amplitude, then from `frame` on a loud tone.
Signal onsetAt(size_t frame)
{
    return [frame](size_t frames, uint32_t ch, float amplitude) {
        std::vector<float> s = noise(frames, ch, amplitude);
        for (size_t n = frame; n < frames; ++n)
            s[n] = tone(n, ch);
        return s;
    };
}

// A loud tone until `frame`, then noise at the amplitude while the blocker
// still decays.
Signal dropAt(size_t frame)
{
    return [frame](size_t frames, uint32_t ch, float amplitude) {
        std::vector<float> s = noise(frames, ch, amplitude);
        for (size_t n = 0; n < frame && n < frames; ++n)
            s[n] = tone(n, ch);
        return s;
    };
}

std::vector<float> tinyBesideLoud(size_t frames, uint32_t ch, float amplitude)
{
    return ch == 0 ? noise(frames, ch, amplitude) : testInput(frames, ch, 0.5f);
}

// Two tails of their own: the amplitude on the left, 1e-4 times it on the right.
std::vector<float> twoTails(size_t frames, uint32_t ch, float amplitude)
{
    return noise(frames, ch, ch == 0 ? amplitude : amplitude * 1e-4f);
}

// Quiet signals, down to and through the subnormal numbers, where float
// arithmetic is slow on many CPUs and the engine takes other ways to the
// same bits: each level of noise, fades, onsets after a tail at the edges of
// the engine's chunks and within them, tails that begin while the DC blocker
// still decays, every short call length, and controls that glide to 0 and
// stay among the subnormal numbers.
TEST(EngineOracle, QuietSignalsMatchTheOracleBitForBit)
{
    const ParamSnapshot harmonics = with(with(defaults(), kSecondHarmonic, 50.0f), kThirdHarmonic, 50.0f);
    ParamSnapshot busy = with(with(harmonics, kInput, -4.5f), kSecondHarmonic, 100.0f);
    busy = with(with(busy, kThirdHarmonic, 70.0f), kOutput, 9.0f);
    busy = with(with(busy, kInvertPolarity, 1.0f), kMix, 60.0f);
    busy = with(with(busy, kEffectEnabled, 0.8f), kSoloHarmonics, 0.3f);
    const std::vector<Block> levelBlocks = {{512, harmonics, false}, {512, harmonics, false}, {37, busy, false},
                                            {1, busy, false},        {64, busy, false},       {100, harmonics, false},
                                            {4096, harmonics, false}, {35, harmonics, true}};
    const std::vector<Block> fadeBlocks(12, Block{4096, harmonics, false});
    const std::vector<Block> chunkEdges = {{63, busy, false},  {64, busy, false},   {65, harmonics, false},
                                           {100, busy, false}, {37, busy, false},   {1, harmonics, false},
                                           {4096, busy, false}, {4096, busy, false}, {4096, harmonics, false}};
    const std::vector<Block> onsetBlocks = {{4096, harmonics, false}, {512, harmonics, false}, {512, busy, false}};
    const std::vector<Block> dropBlocks = {{2017, harmonics, false}, {1, harmonics, false}, {35, harmonics, false},
                                           {36, busy, false},        {37, busy, false},     {64, harmonics, false},
                                           {65, harmonics, false},   {101, harmonics, false},
                                           {4096, harmonics, false}, {4096, harmonics, false}};
    std::vector<Block> everyShortCall;
    for (uint32_t frames = 1; frames <= 130; ++frames)
        everyShortCall.push_back({frames, frames % 3 ? harmonics : busy, false});
    std::vector<Block> flushInShortCalls(3, Block{4096, harmonics, false});
    for (uint32_t call = 0; call < 2000; ++call)
        flushInShortCalls.push_back({1 + call % 7, harmonics, false});

    // At 8 kHz a glide to 0 reaches the subnormal numbers within a second.
    const ParamSnapshot secondOff = with(harmonics, kSecondEnabled, 0.0f);
    const ParamSnapshot allOn = with(with(harmonics, kSoloHarmonics, 1.0f), kOutput, -12.0f);
    ParamSnapshot allOff = with(with(allOn, kSoloHarmonics, 0.0f), kMix, 0.0f);
    allOff = with(allOff, kOutputAffectsHarmonicsOnly, 0.0f);
    const std::vector<Block> heldBypass = {{12000, harmonics, true}, {2000, harmonics, true}, {100, harmonics, true}};
    const std::vector<Block> heldSecondOff = {{12000, secondOff, false}, {2000, secondOff, false},
                                              {99, secondOff, false}};
    const std::vector<Block> heldAllOff = {{12000, allOff, false}, {2000, allOff, false}, {98, allOff, false}};

    const DifferentialCase cases[] = {
        // Below the blocker's reach, the generator's values are still not 0.
        {"noise at 1e-15", 48000.0, 2, 1e-15f, harmonics, false, levelBlocks, noise},
        {"noise at 1e-20", 48000.0, 2, 1e-20f, harmonics, false, levelBlocks, noise},
        {"noise at 1e-30", 48000.0, 2, 1e-30f, harmonics, false, levelBlocks, noise},
        {"noise at 1e-33", 48000.0, 2, 1e-33f, harmonics, false, levelBlocks, noise},
        {"noise at 1e-36", 48000.0, 2, 1e-36f, harmonics, false, levelBlocks, noise},
        {"noise at 1e-39", 48000.0, 2, 1e-39f, harmonics, false, levelBlocks, noise},
        {"noise at 1e-42", 48000.0, 2, 1e-42f, harmonics, false, levelBlocks, noise},
        {"noise at 1e-45", 48000.0, 2, 1e-45f, harmonics, false, levelBlocks, noise},
        {"a fade from full scale to 0", 48000.0, 2, 0.5f, harmonics, false, fadeBlocks, fadeThroughSubnormals},
        {"a fade at 8 kHz in calls around a chunk", 8000.0, 1, 0.5f, busy, false, chunkEdges, fadeThroughSubnormals},
        {"a fade at 384 kHz", 384000.0, 2, 0.5f, harmonics, false, fadeBlocks, fadeThroughSubnormals},
        {"an onset at the start of a call", 48000.0, 2, 1e-38f, harmonics, false, onsetBlocks, onsetAt(4096)},
        {"an onset within a chunk", 48000.0, 2, 1e-38f, harmonics, false, onsetBlocks, onsetAt(4096 + 17)},
        {"an onset at the end of a chunk", 48000.0, 2, 1e-34f, harmonics, false, onsetBlocks, onsetAt(4096 + 63)},
        {"an onset at the start of a chunk", 48000.0, 2, 1e-42f, harmonics, false, onsetBlocks, onsetAt(4096 + 64)},
        {"an onset after a chunk's start", 48000.0, 2, 1e-30f, harmonics, false, onsetBlocks, onsetAt(4096 + 65)},
        {"an onset late in a call", 48000.0, 2, 1e-45f, harmonics, false, onsetBlocks, onsetAt(4096 + 450)},
        {"a drop to 1e-36 within a chunk", 48000.0, 2, 1e-36f, harmonics, false, dropBlocks, dropAt(2017 - 30)},
        {"a drop to 1e-42 at a call's start", 48000.0, 2, 1e-42f, harmonics, false, dropBlocks, dropAt(2017)},
        {"a drop to silence", 48000.0, 1, 0.0f, busy, false, dropBlocks, dropAt(1500)},
        {"every short call over two tails", 48000.0, 2, 1e-37f, harmonics, false, everyShortCall, twoTails},
        // The blocker's tail reaches its flush threshold, and the filters after
        // it drain, within the short calls.
        {"the blocker flushing in short calls", 8000.0, 2, 0.0f, harmonics, false, flushInShortCalls, dropAt(500)},
        {"one channel at 1e-38 beside a loud one", 48000.0, 2, 1e-38f, harmonics, false,
         {{3000, harmonics, false}, {77, busy, false}, {4096, harmonics, false}}, tinyBesideLoud},
        {"the bypass held until the effect amount is subnormal", 8000.0, 2, 0.7f, harmonics, false, heldBypass},
        {"the second harmonic off over two tails", 8000.0, 2, 1e-12f, harmonics, false, heldSecondOff, twoTails},
        {"mix, solo and the output mode gliding to 0", 8000.0, 2, 0.7f, allOn, false, heldAllOff},
    };
    for (const DifferentialCase& c : cases)
        expectMatchesOracleEverywhere(c);
}

// A resting blocker wakes at the first generator value that could leave a
// trace. With only the third harmonic, a tone rising from 0 first brings
// negative generator values, and small positive ones from the filters' ringing;
// at a level where every value stays below the threshold the blocker must stay
// at rest. Onsets at every level from 1 down to 1e-10, in steps of 2 dB.
TEST(EngineOracle, ARestingBlockerWakesAtEveryLevel)
{
    const ParamSnapshot third = with(with(defaults(), kThirdHarmonic, 100.0f), kSecondHarmonic, 0.0f);
    for (int step = 0; step <= 100; ++step) {
        const float level = std::pow(10.0f, -0.1f * static_cast<float>(step));
        const DifferentialCase c = {"onset", 48000.0, 1, level, third, false, {{3300, third, false}},
                                    toneAfterSilence};
        SCOPED_TRACE(::testing::Message() << "level " << level);
        const OracleStream expected = renderOracle(c);
        for (SimdPath path : kSimdPaths)
            if (simdPathSupported(path))
                expectMatchesOracle(c, expected, path, Buffers::Separate);
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
