#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

// One processBlock call: its length and what it is handed.
struct Block {
    uint32_t frames;
    ParamSnapshot params;
    bool bypass;
};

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
};

void expectMatchesOracle(const DifferentialCase& c)
{
    SCOPED_TRACE(c.name);
    const auto product = std::make_unique<Engine>();
    const auto oracle = std::make_unique<Engine>();
    for (Engine* e : {product.get(), oracle.get()}) {
        e->prepare(c.rate);
        e->snapToTargets(c.start, c.startBypass);
        e->reset();
    }

    size_t total = 0;
    for (const Block& b : c.blocks)
        total += b.frames;
    std::vector<std::vector<float>> in;
    for (uint32_t ch = 0; ch < c.channels; ++ch)
        in.push_back(testInput(total, ch, c.amplitude));

    size_t pos = 0;
    for (size_t b = 0; b < c.blocks.size(); ++b) {
        const Block& block = c.blocks[b];
        SCOPED_TRACE(::testing::Message() << "call " << b << " at frame " << pos);
        // Unwritten frames keep the NaN and show.
        const std::vector<float> unwritten(block.frames, std::numeric_limits<float>::quiet_NaN());
        std::vector<std::vector<float>> productOut(c.channels, unwritten), oracleOut(c.channels, unwritten);
        const float* inPtr[2] = {};
        float* productPtr[2] = {};
        float* oraclePtr[2] = {};
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            inPtr[ch] = in[ch].data() + pos;
            productPtr[ch] = productOut[ch].data();
            oraclePtr[ch] = oracleOut[ch].data();
        }
        product->processBlock(inPtr, productPtr, c.channels, block.frames, block.params, block.bypass);
        oracle::processBlock(*oracle, inPtr, oraclePtr, c.channels, block.frames, block.params, block.bypass);

        for (uint32_t ch = 0; ch < c.channels; ++ch)
            expectSameFloats(productOut[ch].data(), oracleOut[ch].data(), block.frames,
                             "output of channel " + std::to_string(ch));
        expectSameState(*product, *oracle);
        if (::testing::Test::HasFailure())
            return;
        pos += block.frames;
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
    };
    for (const DifferentialCase& c : cases)
        expectMatchesOracle(c);
}

} // namespace
