/*
 * Tests the processor's process() call against a reference engine and against its own rules for
 * input. Each test builds a processor with makeProcessor, sets it up for a rate, block size and
 * sample width, and feeds it AudioBlock buffers, with parameter points supplied through TestQueue
 * and TestChanges. The output, the stored values, the engine's peaks and the meters are compared
 * with renderReference run on a separately built reference engine. Other groups check that
 * malformed calls return kInvalidArgument and change nothing, and that zero-frame calls only apply
 * points. Further groups cover silence flags, mono buses, 64-bit narrowing and subnormal output
 * after a reset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "processor_harness.h"
#include "test_doubles.h"

namespace {

using namespace vk_test;
using vk::kBypass;
using vk::kEffectEnabled;
using vk::kInput;
using vk::kMix;
using vk::kOutput;
using vk::kSecondHarmonic;
using vk::kThirdHarmonic;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kRate = 48000.0;
constexpr int32 kBlock = 512;

// Harmonics on, so that every parameter that the points move is heard.
Values audibleValues()
{
    Values v = defaultValues();
    v[kSecondHarmonic] = 50.0f;
    v[kThirdHarmonic] = 30.0f;
    return v;
}

// Both harmonics at 50 %, as a validator's parameter fuzz may leave them.
Values harmonicValues()
{
    Values v = defaultValues();
    v[kSecondHarmonic] = 50.0f;
    v[kThirdHarmonic] = 50.0f;
    return v;
}

// Uniform noise within +-amplitude, a sequence of its own for each seed.
Signal noise(int32 frames, float amplitude, uint32_t seed)
{
    Signal s(static_cast<size_t>(frames));
    for (float& v : s) {
        // Each step is a linear congruential update. The top 24 of its 32 bits divided by 2^23
        // give a value in [0, 2), so after subtracting 1 the sample lies in [-1, 1) before scaling
        // by amplitude.
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return s;
}

// Whether a host sample is a subnormal float; in 64 bits, one widened.
bool subnormalFloat(double v) { return v != 0.0 && std::fabs(v) < 0x1p-126; }

struct QueueSpec {
    ParamID id;
    std::vector<TestPoint> points;
};

struct PointCase {
    const char* name;
    std::vector<QueueSpec> queues; // in list order; id ~0u stands for a null queue
    std::vector<Step> steps;       // what the block should do, in frame order
};

// A QueueSpec with this id becomes a null entry in the changes list, for the NullQueuePassedOver
// case.
constexpr ParamID kNullQueue = ~0u;

// Steps give the frame, ID and plain value the reference applies, traced from the normalized
// points: output 0.75 is -24 + 0.75 * 48 = 12 dB, input 0.25 is -6 + 0.25 * 12 = -3 dB, and mix
// 0.25 is 25. In the out-of-order case, the point at 100 is applied at 300, right after its
// predecessor. When an ID has a second queue, that queue replaces the first, whose point at 100
// never appears.
const PointCase kPointCases[] = {
    {"CutsAt128And300",
     {{kMix, {{0, 0.25}, {128, 0.5}, {128, 0.75}}}, {kSecondHarmonic, {{300, 1.0}}}},
     {{0, kMix, 25.0f}, {128, kMix, 50.0f}, {128, kMix, 75.0f}, {300, kSecondHarmonic, 100.0f}}},
    {"UnpublishedAndUnknownIdsIgnored",
     {{vk::kSerialRouting, {{100, 0.0}}}, {vk::kBoldMode, {{200, 1.0}}}, {14, {{300, 0.5}}}, {1000, {{50, 0.5}}}},
     {}},
    {"LaterQueueOfAnIdWins",
     {{kInput, {{100, 1.0}}}, {kOutput, {{150, 0.75}}}, {kInput, {{200, 0.25}}}},
     {{150, kOutput, 12.0f}, {200, kInput, -3.0f}}},
    // Waiting points cut the block at their offsets before anyone looks at
    // their values; failed ones do not.
    {"NonFinitePointsCutButArePassedOver",
     {{kOutput, {{100, kNaN}, {200, 0.75}, {300, kInf}, {400, -kInf}}}},
     {{100, kCutOnly, 0}, {200, kOutput, 12.0f}, {300, kCutOnly, 0}, {400, kCutOnly, 0}}},
    {"FailedPointPassedOver",
     {{kOutput, {{100, 0.25, true}, {200, 0.75}, {300, 1.0, true}}}},
     {{200, kOutput, 12.0f}}},
    {"OffsetsAtOrBeyondTheBlockNotApplied",
     {{kOutput, {{100, 0.75}, {512, 1.0}, {600, 0.0}}}},
     {{100, kOutput, 12.0f}}},
    {"OutOfOrderPointWaitsForItsPredecessor",
     {{kOutput, {{300, 0.25}, {100, 0.75}}}},
     {{300, kOutput, -12.0f}, {300, kOutput, 12.0f}}},
    {"NegativeOffsetAppliesAtFrameZero",
     {{kOutput, {{-5, 0.75}}}},
     {{0, kOutput, 12.0f}}},
    {"ValuesClampedToTheRange",
     {{kInput, {{64, -0.5}}}, {kOutput, {{64, 1.5}}}, {kBypass, {{400, 3.0}}}},
     {{64, kInput, -6.0f}, {64, kOutput, 24.0f}, {400, kBypass, 1.0f}}},
    {"BypassTurnsOnAtOneHalf",
     {{kBypass, {{100, 0.49}, {200, 0.5}}}},
     {{100, kBypass, 0.49f}, {200, kBypass, 0.5f}}},
    {"SameOffsetInTwoQueues",
     {{kInput, {{256, 0.75}}}, {kOutput, {{256, 0.25}}}},
     {{256, kInput, 3.0f}, {256, kOutput, -12.0f}}},
    {"NullQueuePassedOver",
     {{kNullQueue, {}}, {kOutput, {{100, 0.75}}}},
     {{100, kOutput, 12.0f}}},
};

enum class Buffers { Separate, Shared };

// The parameters are the point case, the sample width (kSample32 or kSample64) and the SIMD path
// the engine is forced onto.
class PointSchedule : public ::testing::TestWithParam<std::tuple<PointCase, int32, vk::SimdPath>> {};

// Three blocks: one to fill the engine's histories, the case's block, and one
// with no changes at all. After each, the output, the values, the last
// sub-block's peaks and the meters must be those of the hand-cut reference,
// on every instruction set, with the output in buffers of its own or written
// over the input.
TEST_P(PointSchedule, MatchesAReferenceEngineCutByHand)
{
    const PointCase& c = std::get<0>(GetParam());
    const int32 width = std::get<1>(GetParam());
    const vk::SimdPath path = std::get<2>(GetParam());
    if (!vk::simdPathSupported(path))
        GTEST_SKIP() << "this CPU has no " << vk::simdPathName(path);

    // With shared buffers the output overwrites the input, so the test passes only if no input
    // sample is overwritten before it is read.
    for (Buffers buffers : {Buffers::Separate, Buffers::Shared}) {
        SCOPED_TRACE(buffers == Buffers::Shared ? "output over the input" : "separate buffers");
        auto p = makeProcessor();
        p->engine.path = path;
        Values refValues = audibleValues();
        storeValues(*p, refValues);
        ASSERT_EQ(setUp(*p, kRate, kBlock, width), kResultOk);
        ASSERT_EQ(p->setActive(true), kResultOk);
        // The reference starts from the same stored values. renderReference is given refValues so
        // that after each block it holds the values the steps set, which the loop below compares
        // with paramValues.
        auto ref = referenceEngine(kRate, refValues);

        std::vector<TestQueue> queues;
        for (const QueueSpec& q : c.queues)
            queues.emplace_back(q.id, q.points);
        TestChanges changes;
        // Pointers are taken only after every queue is in the vector, since a later emplace_back
        // could reallocate it and leave earlier pointers dangling.
        for (TestQueue& q : queues)
            changes.queues.push_back(q.id == kNullQueue ? nullptr : &q);

        float meterIn = 0.0f, meterOut = 0.0f;
        // Block 0 fills the engine's histories, block 1 carries the case's changes and block 2 has
        // none, so values set in block 1 must persist into block 2.
        for (int block = 0; block < 3; ++block) {
            SCOPED_TRACE(::testing::Message() << "block " << block);
            const std::vector<Signal> in = {fallingSquare(kBlock, 0.9f, 50, block * kBlock),
                                            fallingSquare(kBlock, 0.6f, 74, block * kBlock)};
            AudioBlock audio(2, kBlock, width);
            audio.setInput(0, in[0]);
            audio.setInput(1, in[1]);
            if (buffers == Buffers::Shared)
                audio.shareBuffers();
            audio.data.inputParameterChanges = block == 1 ? &changes : nullptr;
            ASSERT_EQ(p->process(audio.data), kResultOk);

            const ReferenceRun run = renderReference(*ref, refValues, in, block == 1 ? c.steps : std::vector<Step>{});
            for (int32 ch = 0; ch < 2; ++ch) {
                const std::vector<double> out = audio.output(ch);
                for (int32 n = 0; n < kBlock; ++n)
                    ASSERT_EQ(out[n], static_cast<double>(run.out[ch][n])) << "channel " << ch << " frame " << n;
            }
            for (uint32_t id = 0; id < vk::kNumParams; ++id)
                EXPECT_EQ(p->paramValues[id].load(), refValues[id]) << "id " << id;
            // blockPeakIn and blockPeakOut must equal the peaks of the last sub-block only, unlike
            // the meters.
            EXPECT_EQ(p->engine.blockPeakIn, run.lastPeakIn);
            EXPECT_EQ(p->engine.blockPeakOut, run.lastPeakOut);
            // Nothing takes the meters between blocks, so they must hold the largest sub-block
            // peak across the blocks so far. meterIn and meterOut track that running maximum from
            // the reference.
            meterIn = std::fmax(meterIn, run.maxPeakIn);
            meterOut = std::fmax(meterOut, run.maxPeakOut);
            EXPECT_EQ(p->inputMeter.load(), meterIn);
            EXPECT_EQ(p->outputMeter.load(), meterOut);
        }
    }
}

// Test names join the case, the width and the path's name, for example CutsAt128And300_32_
// followed by the path name.
INSTANTIATE_TEST_SUITE_P(EveryWidthAndPath, PointSchedule,
                         ::testing::Combine(::testing::ValuesIn(kPointCases),
                                            ::testing::Values(int32(kSample32), int32(kSample64)),
                                            ::testing::ValuesIn(vk::kSimdPaths)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == kSample64 ? "_64_" : "_32_") +
                                    vk::simdPathName(std::get<2>(info.param));
                         });

// The schedule test would pass for any cut that leaves the values in place;
// this shows the reference tells a cut one frame late from the right one.
TEST(PointScheduleReference, NoticesACutOneFrameLate)
{
    // Both engines render one empty block first, so their histories match. The only difference is
    // the frame of the mix step, 128 against 129.
    const std::vector<Signal> in = {fallingSquare(kBlock, 0.9f, 50), fallingSquare(kBlock, 0.6f, 74)};
    Values a = audibleValues(), b = audibleValues();
    auto ea = referenceEngine(kRate, a), eb = referenceEngine(kRate, b);
    renderReference(*ea, a, in, {});
    renderReference(*eb, b, in, {});
    const ReferenceRun right = renderReference(*ea, a, in, {{128, kMix, 75.0f}});
    const ReferenceRun late = renderReference(*eb, b, in, {{129, kMix, 75.0f}});
    EXPECT_NE(right.out[0], late.out[0]);
}

TEST(ProcessFlush, AppliesEveryPointInEveryStateAndTouchesNothingElse)
{
    enum State { kFresh, kSetUp, kActiveAfterAudio };
    // 0x10 is not a valid bus array, so any read through it would fault. With zero frames,
    // process() must work from the parameter changes alone.
    AudioBusBuffers* const garbage = reinterpret_cast<AudioBusBuffers*>(uintptr_t(0x10));
    struct Buses {
        int32 numInputs, numOutputs;
        AudioBusBuffers* pointers;
    };
    for (State state : {kFresh, kSetUp, kActiveAfterAudio}) {
        // Bus counts of zero, and of three and five, with null or invalid arrays, are all accepted
        // when no frames are rendered.
        for (Buses buses : {Buses{0, 0, nullptr}, Buses{0, 0, garbage}, Buses{3, 5, garbage}}) {
            SCOPED_TRACE(::testing::Message() << "state " << state << " buses " << buses.numInputs);
            auto p = makeProcessor();
            if (state != kFresh) {
                ASSERT_EQ(setUp(*p, kRate, 256), kResultOk);
            }
            if (state == kActiveAfterAudio) {
                ASSERT_EQ(p->setActive(true), kResultOk);
                AudioBlock audio(2, 256, kSample32);
                audio.setInput(0, fallingSquare(256, 0.5f, 40));
                ASSERT_EQ(p->process(audio.data), kResultOk);
                ASSERT_GT(p->inputMeter.load(), 0.0f);
            }
            // The engine is copied to the heap before the call, so sameEngine can check that the
            // flush left every engine field as it was.
            const auto engineBefore = std::make_unique<vk::Engine>(p->engine);
            const float meterIn = p->inputMeter.load(), meterOut = p->outputMeter.load();

            // Every point is applied whatever its offset. Output ends at 0.75, which is 12 dB,
            // even from offset 600, and the bypass point at 1 << 30 still sets 0.5.
            TestQueue output(kOutput, {{0, 0.25}, {600, 0.75}});
            TestQueue bypass(kBypass, {{1 << 30, 0.5}});
            TestChanges changes;
            changes.queues = {&output, &bypass};
            ProcessData data;
            data.numSamples = 0;
            data.numInputs = buses.numInputs;
            data.numOutputs = buses.numOutputs;
            data.inputs = buses.pointers;
            data.outputs = buses.pointers;
            data.inputParameterChanges = &changes;
            ASSERT_EQ(p->process(data), kResultOk);

            EXPECT_EQ(p->paramValues[kOutput].load(), 12.0f);
            EXPECT_EQ(p->paramValues[kBypass].load(), 0.5f);
            EXPECT_TRUE(sameEngine(p->engine, *engineBefore));
            EXPECT_EQ(p->inputMeter.load(), meterIn);
            EXPECT_EQ(p->outputMeter.load(), meterOut);
        }
    }
}

TEST(ProcessFlush, RefusesAnUnknownSampleSizeWithNothingApplied)
{
    // 2 is the first size past kSample32 and kSample64 (0 and 1); -1 and a large size are refused
    // as well. Each is refused before any point is applied, so the values stay at their defaults.
    for (int32 size : {2, -1, 1 << 20}) {
        auto p = makeProcessor();
        TestQueue output(kOutput, {{0, 0.75}});
        TestChanges changes;
        changes.queues = {&output};
        ProcessData data;
        data.numSamples = 0;
        data.symbolicSampleSize = size;
        data.inputParameterChanges = &changes;
        EXPECT_EQ(p->process(data), kInvalidArgument) << size;
        EXPECT_EQ(valuesOf(*p), defaultValues()) << size;
    }
}

struct RefusalCase {
    const char* name;
    std::function<void(AudioBlock&)> spoil;
    bool setUp = true;
};

// Each case spoils one field of an otherwise valid block. channelBuffers32 and channelBuffers64
// share one union in AudioBusBuffers, so nulling the 64-bit array also nulls the 32-bit one. The
// last case renders a frame on a processor that was never set up.
const RefusalCase kRefusals[] = {
    {"NegativeFrameCount", [](AudioBlock& a) { a.data.numSamples = -1; }},
    {"MoreFramesThanTheSetUp", [](AudioBlock& a) { a.data.numSamples = 257; }},
    {"SampleSizeTwo", [](AudioBlock& a) { a.data.symbolicSampleSize = 2; }},
    {"NegativeSampleSize", [](AudioBlock& a) { a.data.symbolicSampleSize = -1; }},
    {"NoInputBus", [](AudioBlock& a) { a.data.numInputs = 0; }},
    {"TwoInputBuses", [](AudioBlock& a) { a.data.numInputs = 2; }},
    {"NoOutputBus", [](AudioBlock& a) { a.data.numOutputs = 0; }},
    {"TwoOutputBuses", [](AudioBlock& a) { a.data.numOutputs = 2; }},
    {"NullInputs", [](AudioBlock& a) { a.data.inputs = nullptr; }},
    {"NullOutputs", [](AudioBlock& a) { a.data.outputs = nullptr; }},
    {"NoOutputChannel", [](AudioBlock& a) { a.outBus.numChannels = a.inBus.numChannels = 0; }},
    {"ThreeOutputChannels", [](AudioBlock& a) { a.outBus.numChannels = a.inBus.numChannels = 3; }},
    {"StereoInMonoOut", [](AudioBlock& a) { a.outBus.numChannels = 1; }},
    {"MonoInStereoOut", [](AudioBlock& a) { a.inBus.numChannels = 1; }},
    {"NullOutputChannelArray", [](AudioBlock& a) { a.outBus.channelBuffers64 = nullptr; }},
    {"NullOutputChannel0",
     [](AudioBlock& a) {
         // Both widths' pointer arrays are nulled, so the case spoils the channel whichever width
         // the block uses.
         a.outPtr32[0] = nullptr;
         a.outPtr64[0] = nullptr;
     }},
    {"NullOutputChannel1",
     [](AudioBlock& a) {
         a.outPtr32[1] = nullptr;
         a.outPtr64[1] = nullptr;
     }},
    {"OneFrameBeforeSetUp", [](AudioBlock& a) { a.data.numSamples = 1; }, false},
};

class ProcessRefusal : public ::testing::TestWithParam<std::tuple<RefusalCase, int32>> {};

TEST_P(ProcessRefusal, ChangesNothing)
{
    const RefusalCase& c = std::get<0>(GetParam());
    const int32 width = std::get<1>(GetParam());
    auto p = makeProcessor();
    if (c.setUp) {
        ASSERT_EQ(setUp(*p, kRate, 256, width), kResultOk);
        ASSERT_EQ(p->setActive(true), kResultOk);
        // A warm-up block gives the engine and meters non-default state, so a refusal that reset
        // them would show.
        AudioBlock warmUp(2, 256, width);
        warmUp.setInput(0, fallingSquare(256, 0.5f, 40));
        ASSERT_EQ(p->process(warmUp.data), kResultOk);
    }
    const auto engineBefore = std::make_unique<vk::Engine>(p->engine);
    const float meterIn = p->inputMeter.load(), meterOut = p->outputMeter.load();

    AudioBlock audio(2, 1024, width); // room beyond the frame count, should a refusal render
    audio.data.numSamples = 256;
    audio.setInput(0, fallingSquare(256, 0.5f, 40));
    audio.setInput(1, fallingSquare(256, 0.5f, 40));
    // Output prefilled with 7.0 and flags set to 0x5A catch any write by a refused call, even past
    // frame 256.
    audio.fillOutput(7.0);
    audio.outBus.silenceFlags = 0x5A;
    TestQueue output(kOutput, {{0, 0.75}});
    TestChanges changes;
    changes.queues = {&output};
    audio.data.inputParameterChanges = &changes;
    c.spoil(audio);

    // The queue would set output to 12 dB, so values still at their defaults show that the points
    // were not applied either.
    EXPECT_EQ(p->process(audio.data), kInvalidArgument);
    EXPECT_EQ(valuesOf(*p), defaultValues());
    EXPECT_TRUE(sameEngine(p->engine, *engineBefore));
    EXPECT_EQ(p->inputMeter.load(), meterIn);
    EXPECT_EQ(p->outputMeter.load(), meterOut);
    EXPECT_EQ(audio.outBus.silenceFlags, 0x5Au);
    for (int32 ch = 0; ch < 2; ++ch)
        for (double v : audio.output(ch))
            ASSERT_EQ(v, 7.0);
}

INSTANTIATE_TEST_SUITE_P(BothWidths, ProcessRefusal,
                         ::testing::Combine(::testing::ValuesIn(kRefusals),
                                            ::testing::Values(int32(kSample32), int32(kSample64))),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == kSample64 ? "_64" : "_32");
                         });

class ProcessWidth : public ::testing::TestWithParam<int32> {};

TEST_P(ProcessWidth, MonoNeverTouchesASecondChannel)
{
    const int32 width = GetParam();
    auto p = makeProcessor();
    ASSERT_EQ(setUp(*p, kRate, 256, width), kResultOk);
    ASSERT_EQ(p->setActive(true), kResultOk);
    auto ref = referenceEngine(kRate, defaultValues());
    // Channel 1's engine state is copied so that memcmp can show the mono call left every byte of
    // it unchanged.
    const auto channel1Before = std::make_unique<vk::EngineChannel>(p->engine.channels[1]);

    AudioBlock audio(1, 256, width);
    const Signal in = fallingSquare(256, 0.8f, 30);
    audio.setInput(0, in);
    // Anything but a null pointer: a look at the second channel would crash.
    audio.inPtr32[1] = audio.outPtr32[1] = reinterpret_cast<float*>(uintptr_t(0x8));
    audio.inPtr64[1] = audio.outPtr64[1] = reinterpret_cast<double*>(uintptr_t(0x8));
    ASSERT_EQ(p->process(audio.data), kResultOk);

    Values v = defaultValues();
    // The reference renders the one channel alone from defaults, and channel 0's output must match
    // it exactly.
    const ReferenceRun run = renderReference(*ref, v, {in}, {});
    const std::vector<double> out = audio.output(0);
    for (int32 n = 0; n < 256; ++n)
        ASSERT_EQ(out[n], static_cast<double>(run.out[0][n])) << n;
    EXPECT_EQ(std::memcmp(&p->engine.channels[1], channel1Before.get(), sizeof(vk::EngineChannel)), 0);
}

TEST_P(ProcessWidth, RendersExactlyTheSetUpsBlockSize)
{
    const int32 width = GetParam();
    auto p = makeProcessor();
    ASSERT_EQ(setUp(*p, kRate, 300, width), kResultOk);
    // The buffers hold 301 frames, so the 301-frame call is refused for its count, not for lack of
    // room. 300, the set-up size, is accepted.
    AudioBlock audio(2, 301, width);
    audio.data.numSamples = 300;
    EXPECT_EQ(p->process(audio.data), kResultOk);
    audio.data.numSamples = 301;
    EXPECT_EQ(p->process(audio.data), kInvalidArgument);
}

// Silenced or missing input renders from zeros; earlier input still plays out
// of the dry delay.
TEST_P(ProcessWidth, SilentOrMissingInputIsReadAsZeros)
{
    const int32 width = GetParam();
    struct Case {
        const char* name;
        std::function<void(AudioBlock&)> silence;
        bool zero0, zero1;
    };
    // zero0 and zero1 say which channels the reference hears as zeros in block 1. Bit 0 of
    // silenceFlags marks channel 0 and bit 1 marks channel 1; the stray bit 15 in 0x8003 changes
    // nothing.
    const Case cases[] = {
        {"silence bit 0", [](AudioBlock& a) { a.inBus.silenceFlags = 1; }, true, false},
        {"silence bit 1", [](AudioBlock& a) { a.inBus.silenceFlags = 2; }, false, true},
        {"both bits and a stray one", [](AudioBlock& a) { a.inBus.silenceFlags = 0x8003; }, true, true},
        {"null channel array", [](AudioBlock& a) { a.inBus.channelBuffers32 = nullptr; }, true, true},
        {"null channel 1",
         [](AudioBlock& a) {
             a.inPtr32[1] = nullptr;
             a.inPtr64[1] = nullptr;
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makeProcessor();
        ASSERT_EQ(setUp(*p, kRate, 256, width), kResultOk);
        auto ref = referenceEngine(kRate, defaultValues());
        Values v = defaultValues();
        for (int block = 0; block < 2; ++block) {
            const std::vector<Signal> in = {fallingSquare(256, 0.7f, 32, 256 * block),
                                            fallingSquare(256, 0.4f, 46, 256 * block)};
            AudioBlock audio(2, 256, width);
            audio.setInput(0, in[0]);
            audio.setInput(1, in[1]);
            // heard is what the reference gets: a copy of the input, with the silenced channels
            // replaced by zeros in block 1 only.
            std::vector<Signal> heard = in;
            if (block == 1) {
                c.silence(audio);
                if (c.zero0)
                    heard[0].assign(256, 0.0f);
                if (c.zero1)
                    heard[1].assign(256, 0.0f);
            }
            ASSERT_EQ(p->process(audio.data), kResultOk);
            const ReferenceRun run = renderReference(*ref, v, heard, {});
            for (int32 ch = 0; ch < 2; ++ch) {
                const std::vector<double> out = audio.output(ch);
                for (int32 n = 0; n < 256; ++n)
                    ASSERT_EQ(out[n], static_cast<double>(run.out[ch][n])) << "block " << block << " ch " << ch;
            }
        }
    }
}

TEST_P(ProcessWidth, SilenceFlagsMarkChannelsWithNothingButZeros)
{
    const int32 width = GetParam();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float channel1Input; // every frame; channel 0 always carries a tone
        bool poisonChannel1; // the channel's DC blocker holds a NaN: NaN comes out
        uint64 flags;
    };
    // flags is the expected output silenceFlags: 2 marks channel 1 as silent and 0 marks none,
    // since channel 0 always carries a tone. NaN and infinite input come out as zeros and so count
    // as silence, while a NaN the engine itself produces does not.
    const Case cases[] = {
        {"zero", 0.0f, false, 2},
        {"negative zero", -0.0f, false, 2},
        {"NaN input is sanitised to zero", nan, false, 2},
        {"infinite input is sanitised to zero", inf, false, 2},
        {"signal", 0.25f, false, 0},
        {"NaN output is not silence", 0.0f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makeProcessor();
        ASSERT_EQ(setUp(*p, kRate, 512, width), kResultOk);
        if (c.poisonChannel1)
            p->engine.channels[1].dcPrevOut = nan;
        AudioBlock audio(2, 512, width);
        audio.setInput(0, fallingSquare(512, 0.5f, 20));
        audio.setInput(1, Signal(512, c.channel1Input));
        // All bits are set first, so the expected value shows that every bit is written, including
        // the bits beyond channel 1 and those of channels that carry sound, which are cleared.
        audio.outBus.silenceFlags = ~uint64(0);
        ASSERT_EQ(p->process(audio.data), kResultOk);
        EXPECT_EQ(audio.outBus.silenceFlags, c.flags);
    }
    // Both channels silent.
    auto p = makeProcessor();
    ASSERT_EQ(setUp(*p, kRate, 64, width), kResultOk);
    AudioBlock audio(2, 64, width);
    // With no input set, both channels render only zeros, so bits 0 and 1 are both set.
    ASSERT_EQ(p->process(audio.data), kResultOk);
    EXPECT_EQ(audio.outBus.silenceFlags, 3u);
}

// Right after a reset the first harmonics out of the chain are subnormal and
// go out as 0: a block of nothing else is silent and leaves the output meter
// at 0, and the harmonics that follow it are heard.
TEST_P(ProcessWidth, FlushedSamplesAreSilence)
{
    const int32 width = GetParam();
    constexpr int32 kFirstNormal = 14; // the frame of the chain's first normal harmonic
    auto p = makeProcessor();
    storeValues(*p, harmonicValues());
    // With the block set up at kFirstNormal frames, block 0 ends just before the chain's first
    // normal harmonic and block 1 starts on it.
    ASSERT_EQ(setUp(*p, kRate, kFirstNormal, width), kResultOk);
    ASSERT_EQ(p->setActive(true), kResultOk);
    for (int32 block = 0; block < 2; ++block) {
        SCOPED_TRACE(::testing::Message() << "block " << block);
        AudioBlock audio(2, kFirstNormal, width);
        // Seeds 1 and 2, then 3 and 4, give each channel and block its own noise.
        audio.setInput(0, noise(kFirstNormal, 0.5f, 1 + 2 * block));
        audio.setInput(1, noise(kFirstNormal, 0.5f, 2 + 2 * block));
        ASSERT_EQ(p->process(audio.data), kResultOk);
        EXPECT_GT(p->inputMeter.load(), 0.0f);
        if (block == 0) {
            EXPECT_EQ(audio.outBus.silenceFlags, 3u);
            EXPECT_EQ(p->outputMeter.load(), 0.0f);
        } else {
            EXPECT_EQ(audio.outBus.silenceFlags, 0u);
            EXPECT_GT(p->outputMeter.load(), 0.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothWidths, ProcessWidth, ::testing::Values(int32(kSample32), int32(kSample64)),
                         [](const auto& info) { return info.param == kSample64 ? "64" : "32"; });

// With the effect off the output is the sanitised input 164 frames late, so
// what the narrowing made of each 64-bit sample shows there, widened back.
TEST(Process64, NarrowsToTheNearestFloatAndWidensExactly)
{
    auto p = makeProcessor();
    p->paramValues[kEffectEnabled].store(0.0f);
    ASSERT_EQ(setUp(*p, kRate, 256, kSample64), kResultOk);
    struct Case {
        double in;
        double out;
    };
    // 1e300 exceeds the float range and narrows to infinity, which is silenced. 1e30 fits in a
    // float and is clamped to +-16. 1e-50 lies below the smallest float subnormal and narrows to
    // 0.
    const Case cases[] = {
        {1e300, 0.0},                          // an infinity as a float: silenced
        {-1e300, 0.0},
        {1e30, 16.0},                          // finite as a float: clamped
        {-1e30, -16.0},
        {0.25, 0.25},
        {0.1, static_cast<double>(0.1f)},
        {1e-40, static_cast<double>(1e-40f)}, // a subnormal float, passed through as it is
        {1e-50, 0.0},
    };
    AudioBlock audio(1, 256, kSample64);
    for (size_t k = 0; k < std::size(cases); ++k)
        audio.in64[0][k] = cases[k].in;
    ASSERT_EQ(p->process(audio.data), kResultOk);
    // kLatencySamples plus at most 7 stays below 256, so each delayed case sample lands in this
    // same block.
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(audio.out64[0][vk::kLatencySamples + k], cases[k].out) << cases[k].in;
}

// After a reset the chain's histories fill, and its first harmonics lie far
// below the smallest normal float. None may leave the processor as a
// subnormal number, which the next plug-in in a chain would pay for.
class AfterReset : public ::testing::TestWithParam<std::tuple<double, int32, int32, int32, vk::SimdPath>> {};

TEST_P(AfterReset, NoOutputSampleIsSubnormal)
{
    // The parameters are rate, channel count, block size, width and SIMD path. Each block size
    // divides kFrames, so pos + block never runs past the noise.
    const auto [rate, channels, block, width, path] = GetParam();
    if (!vk::simdPathSupported(path))
        GTEST_SKIP() << "this CPU has no " << vk::simdPathName(path);
    auto p = makeProcessor();
    p->engine.path = path;
    storeValues(*p, harmonicValues());
    ASSERT_EQ(setUp(*p, rate, block, width), kResultOk);
    constexpr int32 kFrames = 1024;
    // Two activations run in turn with setActive(false) between them, so the second pass tests the
    // state a reset leaves after audio, not just a fresh one.
    for (uint32_t reset = 0; reset < 2; ++reset) {
        SCOPED_TRACE(::testing::Message() << "reset " << reset);
        ASSERT_EQ(p->setActive(true), kResultOk);
        const Signal in[2] = {noise(kFrames, 0.5f, 1 + 2 * reset), noise(kFrames, 0.5f, 2 + 2 * reset)};
        for (int32 pos = 0; pos < kFrames; pos += block) {
            AudioBlock audio(channels, block, width);
            for (int32 ch = 0; ch < channels; ++ch)
                audio.setInput(ch, Signal(in[ch].begin() + pos, in[ch].begin() + pos + block));
            ASSERT_EQ(p->process(audio.data), kResultOk);
            for (int32 ch = 0; ch < channels; ++ch) {
                const std::vector<double> out = audio.output(ch);
                for (int32 n = 0; n < block; ++n)
                    ASSERT_FALSE(subnormalFloat(out[n])) << "channel " << ch << " frame " << pos + n << ": " << out[n];
            }
        }
        ASSERT_EQ(p->setActive(false), kResultOk);
    }
}

// Three rates, mono and stereo, three block sizes, two widths and every SIMD path. Names read like
// 48000_stereo_64_64_ followed by the path name.
INSTANTIATE_TEST_SUITE_P(EveryRateBlockWidthAndPath, AfterReset,
                         ::testing::Combine(::testing::Values(44100.0, 48000.0, 96000.0), ::testing::Values(1, 2),
                                            ::testing::Values(1, 64, 512),
                                            ::testing::Values(int32(kSample32), int32(kSample64)),
                                            ::testing::ValuesIn(vk::kSimdPaths)),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) == 1 ? "_mono_" : "_stereo_") +
                                    std::to_string(std::get<2>(info.param)) +
                                    (std::get<3>(info.param) == kSample64 ? "_64_" : "_32_") +
                                    vk::simdPathName(std::get<4>(info.param));
                         });

} // namespace
