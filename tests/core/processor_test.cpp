/*
 * Checks the processor as a host sees it. It covers set-up limits and what accepted and refused
 * set-ups leave behind, the accepted sample sizes, tail and latency, and bus arrangements. It also
 * covers initialize and terminate, the effect of each lifecycle call on the engine and meters,
 * construction defaults, the factory's interfaces and the class ID bytes. Most checks read the
 * stored set-up through ProbedProcessor. They compare the processor's engine bit for bit with an
 * engine built by the harness's referenceEngine from the same values and rate.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "class_ids.h"
#include "processor_harness.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

namespace {

using namespace vk_test;

// A non-finite sample rate must be refused like one out of range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Values whose effects are checked directly below: -9 dB output, 60% mix and inverted polarity.
Values distinctValues()
{
    Values v = defaultValues();
    v[vk::kInput] = 4.5f;
    v[vk::kSecondHarmonic] = 40.0f;
    v[vk::kOutput] = -9.0f;
    v[vk::kInvertPolarity] = 1.0f;
    v[vk::kMix] = 60.0f;
    return v;
}

// Renders one block of a tone, so that the engine has history and the meters a peak.
void renderTone(vk::Processor& p, int32 frames, int32 width = kSample32)
{
    // Two channels with different amplitudes and periods, so each channel has its own history and
    // peak.
    AudioBlock audio(2, frames, width);
    audio.setInput(0, fallingSquare(frames, 0.8f, 24));
    audio.setInput(1, fallingSquare(frames, 0.3f, 36));
    ASSERT_EQ(p.process(audio.data), kResultOk);
}

struct SetupCase {
    double rate;
    int32 block;
    tresult expected;
};

// Each case follows an accepted set-up at 96 kHz and one rendered block. A
// refusal leaves set-up, scratch, engine and meters as they were; an accepted
// set-up stores all four fields, sizes the scratch arrays to the block and
// leaves the engine prepared, snapped and cleared.
TEST(SetupProcessing, LimitsAndWhatAnAcceptedSetUpLeaves)
{
    // Cases sit on both sides of each limit. Rates of 8000 and 384000 are accepted, while 7999.9,
    // 384000.5, NaN and both infinities are refused. Blocks of 1 and 1048576 frames are accepted,
    // while 0, -1 and 1048577 are refused.
    const SetupCase cases[] = {
        {7999.9, 512, kInvalidArgument},   {384000.5, 512, kInvalidArgument}, {kNaN, 512, kInvalidArgument},
        {kInf, 512, kInvalidArgument},     {-kInf, 512, kInvalidArgument},    {8000.0, 512, kResultOk},
        {384000.0, 512, kResultOk},        {48000.0, 0, kInvalidArgument},    {48000.0, -1, kInvalidArgument},
        {48000.0, 1048577, kInvalidArgument}, {48000.0, 1, kResultOk},        {48000.0, 1048576, kResultOk},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rate " << c.rate << " block " << c.block);
        auto p = makeProcessor();
        storeValues(*p, distinctValues());
        ProcessSetup first = makeSetup(96000.0, 64);
        ASSERT_EQ(p->setupProcessing(first), kResultOk);
        renderTone(*p, 64);
        const ProcessSetup before = p->setup();
        const auto engineBefore = std::make_unique<vk::Engine>(p->engine);
        const float meterIn = p->inputMeter.load(), meterOut = p->outputMeter.load();

        // Offline mode at 64 bits, so that every stored field differs from the first set-up.
        ProcessSetup s = makeSetup(c.rate, c.block, kSample64, kOffline);
        ASSERT_EQ(p->setupProcessing(s), c.expected);

        // Expected scratch size: the new block when accepted, else the 64 frames of the first
        // set-up.
        const size_t scratch = c.expected == kResultOk ? static_cast<size_t>(c.block) : 64;
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(p->inputScratch[ch].size(), scratch);
            EXPECT_EQ(p->outputScratch[ch].size(), scratch);
        }
        if (c.expected == kResultOk) {
            EXPECT_TRUE(sameSetup(p->setup(), s));
            // An accepted set-up prepares the engine at the new rate and snaps it to the stored
            // values, as a fresh reference engine would be.
            EXPECT_TRUE(sameEngine(p->engine, *referenceEngine(c.rate, distinctValues())));
            // The tail is twice the rate, truncated, plus 164; for example 8000 Hz gives 16164.
            EXPECT_EQ(p->getTailSamples(), static_cast<uint32>(2 * c.rate) + 164);
        } else {
            EXPECT_TRUE(sameSetup(p->setup(), before));
            EXPECT_TRUE(sameEngine(p->engine, *engineBefore));
        }
        // Meters are untouched whether the set-up is accepted or refused.
        EXPECT_EQ(p->inputMeter.load(), meterIn);
        EXPECT_EQ(p->outputMeter.load(), meterOut);
    }
}

// The base stores mode, block size and rate before it refuses the sample size:
// the tail and the next activation follow the new rate, while blocks longer
// than the scratch arrays of the last accepted set-up are refused.
TEST(SetupProcessing, RefusedSampleSizeKeepsTheRateButNotTheScratch)
{
    auto p = makeProcessor();
    ProcessSetup accepted = makeSetup(44100.0, 256);
    ASSERT_EQ(p->setupProcessing(accepted), kResultOk);
    // Sample size 2 is neither 32 nor 64 bits.
    ProcessSetup s = makeSetup(96000.0, 1024, 2, kOffline);
    EXPECT_EQ(p->setupProcessing(s), kResultFalse);

    EXPECT_EQ(p->setup().sampleRate, 96000.0);
    EXPECT_EQ(p->setup().maxSamplesPerBlock, 1024);
    EXPECT_EQ(p->setup().processMode, kOffline);
    EXPECT_EQ(p->setup().symbolicSampleSize, kSample32);
    // The tail follows the refused call's rate: 2 * 96000 + 164 = 192164.
    EXPECT_EQ(p->getTailSamples(), 2u * 96000u + 164u);
    EXPECT_EQ(p->inputScratch[0].size(), 256u);

    // Activation prepares the engine at the stored 96 kHz rate, so its coefficients match a fresh
    // engine prepared at 96000.
    ASSERT_EQ(p->setActive(true), kResultOk);
    vk::Engine prepared96k;
    prepared96k.prepare(96000.0);
    EXPECT_EQ(p->engine.smoothCoeff, prepared96k.smoothCoeff);
    EXPECT_EQ(p->engine.dcPole, prepared96k.dcPole);

    AudioBlock audio(2, 512, kSample32);
    // 257 frames is within the stored 1024-frame block, but it exceeds the 256-frame scratch, so
    // the block is refused.
    audio.data.numSamples = 257;
    EXPECT_EQ(p->process(audio.data), kInvalidArgument);
    audio.data.numSamples = 256;
    EXPECT_EQ(p->process(audio.data), kResultOk);
}

TEST(CanProcessSampleSize, Only32And64Bit)
{
    auto p = makeProcessor();
    // Only the two named widths are accepted; 2, -1 and the int32 minimum are not.
    const std::pair<int32, tresult> cases[] = {
        {kSample32, kResultTrue}, {kSample64, kResultTrue}, {2, kResultFalse}, {-1, kResultFalse},
        {std::numeric_limits<int32>::min(), kResultFalse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p->canProcessSampleSize(c.first), c.second) << c.first;
}

TEST(TailAndLatency, TwoSecondsOfTailBeyondAFixedLatency)
{
    struct Case {
        double rate; // 0: no set-up
        uint32 tail;
    };
    const Case cases[] = {
        {0.0, 2 * 44100 + 164}, {48000.0, 2 * 48000 + 164}, {384000.0, 2 * 384000 + 164},
        {8000.0, 2 * 8000 + 164}, {44100.7, 88201 + 164}, // 88201.4 truncated
    };
    for (const Case& c : cases) {
        auto p = makeProcessor();
        if (c.rate > 0) {
            ProcessSetup s = makeSetup(c.rate, 512);
            ASSERT_EQ(p->setupProcessing(s), kResultOk);
        }
        EXPECT_EQ(p->getTailSamples(), c.tail) << c.rate;
        // Latency is 164 samples at every rate, and also with no set-up.
        EXPECT_EQ(p->getLatencySamples(), 164u) << c.rate;
    }
}

struct ArrangementCase {
    const char* name;
    std::vector<SpeakerArrangement> ins, outs;
    // When set, a null pointer is passed with the vector's count unchanged; for example, "null
    // inputs" passes null with a count of 1.
    bool nullIns, nullOuts;
    tresult afterInitialize;
};

TEST(SetBusArrangements, OneEqualMonoOrStereoArrangementPerSide)
{
    using namespace SpeakerArr;
    const ArrangementCase cases[] = {
        {"mono/mono", {kMono}, {kMono}, false, false, kResultOk},
        {"stereo/stereo", {kStereo}, {kStereo}, false, false, kResultOk},
        {"stereo/mono", {kStereo}, {kMono}, false, false, kResultFalse},
        {"mono/stereo", {kMono}, {kStereo}, false, false, kResultFalse},
        {"two inputs", {kMono, kMono}, {kMono}, false, false, kResultFalse},
        {"two outputs", {kMono}, {kMono, kMono}, false, false, kResultFalse},
        {"no input", {}, {kMono}, false, false, kResultFalse},
        {"null inputs", {kMono}, {kMono}, true, false, kResultFalse},
        {"null outputs", {kMono}, {kMono}, false, true, kResultFalse},
        {"5.1", {k51}, {k51}, false, false, kResultFalse},
        {"empty arrangement", {kEmpty}, {kEmpty}, false, false, kResultFalse},
    };
    HostApplication host;
    for (const ArrangementCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makeProcessor();
        std::vector<SpeakerArrangement> ins = c.ins, outs = c.outs;
        auto call = [&] {
            return p->setBusArrangements(c.nullIns ? nullptr : ins.data(), static_cast<int32>(ins.size()),
                                         c.nullOuts ? nullptr : outs.data(), static_cast<int32>(outs.size()));
        };
        // Before initialize there is no bus, so every case is refused.
        EXPECT_EQ(call(), kResultFalse); // no bus before initialize
        ASSERT_EQ(p->initialize(&host), kResultOk);
        EXPECT_EQ(call(), c.afterInitialize);

        // An accepted arrangement is applied to both buses; a refused one leaves the stereo
        // default from initialize.
        const SpeakerArrangement expected = c.afterInitialize == kResultOk ? c.ins[0] : kStereo;
        SpeakerArrangement in = 0, out = 0;
        ASSERT_EQ(p->getBusArrangement(kInput, 0, in), kResultOk);
        ASSERT_EQ(p->getBusArrangement(kOutput, 0, out), kResultOk);
        EXPECT_EQ(in, expected);
        EXPECT_EQ(out, expected);
        p->terminate();
    }
}

TEST(Initialize, AddsOneStereoMainBusEachWayOnce)
{
    HostApplication host;
    auto p = makeProcessor();
    ASSERT_EQ(p->initialize(&host), kResultOk);
    // A second initialize without terminate is refused and adds no buses.
    EXPECT_EQ(p->initialize(&host), kResultFalse);
    EXPECT_EQ(p->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(p->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(p->getBusCount(kEvent, kInput), 0);

    const std::pair<BusDirection, std::u16string> buses[] = {{kInput, u"Input"}, {kOutput, u"Output"}};
    for (const auto& b : buses) {
        BusInfo info{};
        ASSERT_EQ(p->getBusInfo(kAudio, b.first, 0, info), kResultOk);
        // The bus name is read as UTF-16 up to its terminator.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), b.second);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(info.busType, kMain);
        // The flags must be exactly default-active, with no other bit set.
        EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
    }

    // terminate removes the buses and the context; a new initialize starts over.
    ASSERT_EQ(p->terminate(), kResultOk);
    EXPECT_EQ(p->getBusCount(kAudio, kInput), 0);
    ASSERT_EQ(p->initialize(&host), kResultOk);
    EXPECT_EQ(p->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(p->getBusCount(kAudio, kOutput), 1);
    p->terminate();
}

// What each lifecycle call does to the engine and the meters of an active
// processor that has rendered audio and whose values have moved since.
TEST(Lifecycle, EngineAndMetersAfterEachCall)
{
    // kHistoryCleared keeps controls and coefficients and runs reset. kPreparedSnappedCleared
    // gives an engine as referenceEngine builds it.
    enum EngineAfter { kUnchanged, kHistoryCleared, kPreparedSnappedCleared };
    struct Case {
        const char* name;
        std::function<tresult(vk::Processor&)> call;
        EngineAfter engine;
        bool metersZeroed;
    };
    const Case cases[] = {
        {"setActive(false)", [](vk::Processor& p) { return p.setActive(false); }, kHistoryCleared, true},
        {"setActive(true)", [](vk::Processor& p) { return p.setActive(true); }, kPreparedSnappedCleared, true},
        {"setProcessing(false)", [](vk::Processor& p) { return p.setProcessing(false); }, kHistoryCleared, false},
        {"setProcessing(true)", [](vk::Processor& p) { return p.setProcessing(true); }, kUnchanged, false},
        {"setupProcessing",
         [](vk::Processor& p) {
             ProcessSetup s = makeSetup(48000.0, 256);
             return p.setupProcessing(s);
         },
         kPreparedSnappedCleared, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makeProcessor();
        ProcessSetup s = makeSetup(48000.0, 256);
        ASSERT_EQ(p->setupProcessing(s), kResultOk);
        ASSERT_EQ(p->setActive(true), kResultOk);
        renderTone(*p, 256);
        // Storing new values and then rendering leaves the engine between the old and new values.
        // Its state therefore differs from a snapped engine, which lets the test tell the outcomes
        // apart.
        storeValues(*p, distinctValues());
        renderTone(*p, 256); // gliding towards the new values
        const float meterIn = p->inputMeter.load(), meterOut = p->outputMeter.load();
        ASSERT_GT(meterIn, 0.0f);
        ASSERT_GT(meterOut, 0.0f);
        const auto before = std::make_unique<vk::Engine>(p->engine);

        ASSERT_EQ(c.call(*p), kResultOk);

        auto expected = std::make_unique<vk::Engine>(*before);
        // History clearing is modelled as reset on a copy of the engine taken before the call.
        if (c.engine == kHistoryCleared)
            expected->reset();
        if (c.engine == kPreparedSnappedCleared)
            expected = referenceEngine(48000.0, distinctValues());
        EXPECT_TRUE(sameEngine(p->engine, *expected));
        // Only the setActive calls zero the meters.
        EXPECT_EQ(p->inputMeter.load(), c.metersZeroed ? 0.0f : meterIn);
        EXPECT_EQ(p->outputMeter.load(), c.metersZeroed ? 0.0f : meterOut);
    }
}

// The engine starts from the values set before activation, not from 0.
TEST(Lifecycle, FirstBlockAfterActivationStartsAtItsTargets)
{
    auto p = makeProcessor();
    ProcessSetup s = makeSetup(48000.0, 256);
    ASSERT_EQ(p->setupProcessing(s), kResultOk);
    storeValues(*p, distinctValues());
    ASSERT_EQ(p->setActive(true), kResultOk);
    // Exact equality: -9 dB must be computed as powf(10, -9/20), about 0.355.
    EXPECT_EQ(p->engine.outputGain, powf(10.0f, -9.0f / 20.0f));
    // The stored 60 becomes a mix of 0.6, and an inversion value of 1 becomes a polarity of -1.
    EXPECT_EQ(p->engine.mix, 0.6f);
    EXPECT_EQ(p->engine.polarity, -1.0f);
}

TEST(Construction, DefaultsAndAnUnpreparedEngine)
{
    auto p = makeProcessor();
    // Bypass is stored as 0 alongside the table defaults.
    EXPECT_EQ(valuesOf(*p), defaultValues());
    EXPECT_EQ(p->inputMeter.load(), 0.0f);
    EXPECT_EQ(p->outputMeter.load(), 0.0f);
    EXPECT_TRUE(p->inputScratch[0].empty() && p->inputScratch[1].empty());
    EXPECT_TRUE(p->outputScratch[0].empty() && p->outputScratch[1].empty());
    const auto fresh = std::make_unique<vk::Engine>();
    // The construction-time engine matches a freshly constructed one, so it has not been prepared.
    EXPECT_TRUE(sameEngine(p->engine, *fresh));

    TUID controller;
    ASSERT_EQ(p->getControllerClassId(controller), kResultOk);
    EXPECT_EQ(FUID::fromTUID(controller), vk::kControllerUID);
    // No process context fields are requested.
    EXPECT_EQ(p->getProcessContextRequirements(), 0u);
}

TEST(CreateProcessorInstance, GivesTheProcessorAsItsAudioProcessorInterface)
{
    FUnknown* unknown = vk::createProcessorInstance(nullptr);
    ASSERT_NE(unknown, nullptr);
    IAudioProcessor* audio = nullptr;
    ASSERT_EQ(unknown->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&audio)), kResultOk);
    // The creator's pointer already is the IAudioProcessor interface, so the query returns the
    // same address.
    EXPECT_EQ(static_cast<FUnknown*>(audio), unknown); // already that interface
    // Releases the reference that queryInterface added.
    audio->release();

    const FUID* answered[] = {&IComponent::iid, &IPluginBase::iid, &IConnectionPoint::iid,
                              &IProcessContextRequirements::iid, &FUnknown::iid};
    for (const FUID* iid : answered) {
        FUnknown* face = nullptr;
        EXPECT_EQ(unknown->queryInterface(*iid, reinterpret_cast<void**>(&face)), kResultOk);
        if (face)
            face->release();
    }
    void* none = nullptr;
    // The processor is not an edit controller; the refused query leaves the out pointer null.
    EXPECT_EQ(unknown->queryInterface(IEditController::iid, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
    // With the query references released, the creator's release drops the count to 0.
    EXPECT_EQ(unknown->release(), 0u); // the only reference was the creator's
}

TEST(ClassIds, ComGuidByteOrder)
{
    // Each UID, converted to a TUID, must give exactly these sixteen bytes in this order.
    const std::pair<const FUID*, std::array<uint8_t, 16>> ids[] = {
        {&vk::kProcessorUID,
         {0x90, 0x2E, 0x6B, 0x3F, 0xC4, 0x81, 0x7A, 0x4D, 0x9E, 0x25, 0x6B, 0x0D, 0x4C, 0x1A, 0x7F, 0x38}},
        {&vk::kControllerUID,
         {0xD2, 0x07, 0x4E, 0xA9, 0x31, 0x5C, 0x8E, 0x4B, 0x86, 0xF0, 0x2D, 0x7C, 0x9B, 0x4E, 0x1A, 0x65}},
    };
    for (const auto& id : ids) {
        TUID bytes;
        id.first->toTUID(bytes);
        EXPECT_EQ(std::memcmp(bytes, id.second.data(), 16), 0);
    }
}

} // namespace
