/*
 * Tests the edit bridge against a real controller: reading plain values, writing them with
 * clamping and normalization, bracketing edits, dropping filtered ids, and relaying meter peaks.
 * The fixture tests call the vk::bridge functions and compare what the RecordingHandler logged
 * with what the controller then holds. The meter tests build a processor and a controller under
 * one HostApplication and render blocks through the processor. They then check that each
 * bridgeRequestMeters call hands out the peaks since the previous call and zeroes them on both
 * sides.
 */
#include "edit_bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "controller.h"
#include "controller_fixture.h"
#include "parameters.h"
#include "processor.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Non-finite inputs for the clamping cases; the cases expect both to be stored as normalized 0.5.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kPi = 3.14159265358979323846;

using EditBridgeTest = ControllerFixture;

// The fixture has already initialized the controller, so no write precedes these reads.
TEST_F(EditBridgeTest, ReadsTheDefaultsRightAfterInitialize)
{
    for (uint32_t id = 0; id < vk::kNumTableParams; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(vk::bridgeGetPlainValue(controller, id), vk::kParamDefault[id]);
    }
}

// Ids 4 and 10 ignore writes through both the controller and the bridge: reads still give 1.0 for
// id 4 and 0.0 for id 10.
TEST_F(EditBridgeTest, UnpublishedParametersAlwaysReadAsTheirDefaults)
{
    controller->setParamNormalized(4, 0.0);
    controller->setParamNormalized(10, 1.0);
    vk::bridgeSetPlainValue(controller, 4, 0.0f);
    vk::bridgeSetPlainValue(controller, 10, 1.0f);
    EXPECT_EQ(vk::bridgeGetPlainValue(controller, 4), 1.0f);
    EXPECT_EQ(vk::bridgeGetPlainValue(controller, 10), 0.0f);
}

TEST_F(EditBridgeTest, PlainValueIsClampedNormalizedStoredThenReported)
{
    struct Case {
        uint32_t id;
        float plain;
        double normalized; // what the controller holds and the host receives
        float readBack;
    };
    // The id 3 cases fit a linear range of -24 to 24: -12 gives (-12 + 24) / 48 = 0.25, and 30
    // clamps to 24 and gives 1.0. -inf, like NaN for id 0, is stored as 0.5 and reads back as 0.
    // Id 1 clamps -5 to its minimum 0.
    const Case cases[] = {
        {0, kNaN, 0.5, 0.0f},
        {3, 30.0f, 1.0, 24.0f},
        {3, -kInf, 0.5, 0.0f},
        {3, -12.0f, 0.25, -12.0f},
        {1, -5.0f, 0.0, 0.0f},
        {8, 33.0f, static_cast<double>(0.33f), 33.0f},
        {7, 0.3f, static_cast<double>(0.3f), 0.3f},
        {12, 1.0f, 1.0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Cleared per case so each case sees only the call its own write produced.
        handler.calls.clear();
        vk::bridgeSetPlainValue(controller, c.id, c.plain);
        // A plain write yields exactly one perform call carrying the normalized value in both
        // fields, with no begin or end around it.
        const std::vector<RecordingHandler::Call> expected = {
            {RecordingHandler::kPerform, c.id, c.normalized, c.normalized}};
        EXPECT_EQ(handler.calls, expected);
        EXPECT_EQ(controller->getParamNormalized(c.id), c.normalized);
        EXPECT_EQ(vk::bridgeGetPlainValue(controller, c.id), c.readBack);
    }
}

TEST_F(EditBridgeTest, EditIsBracketedInTheCallersOrder)
{
    vk::bridgeSetEditing(controller, 3, true);
    vk::bridgeSetPlainValue(controller, 3, 12.0f);
    vk::bridgeSetPlainValue(controller, 3, 6.0f);
    vk::bridgeSetEditing(controller, 3, false);
    // Begin carries 0.5, the value held before the edit. 12 maps to 36 / 48 = 0.75 and 6 to 30 /
    // 48 = 0.625. End carries the last value performed.
    const std::vector<RecordingHandler::Call> expected = {
        {RecordingHandler::kBegin, 3, 0.0, 0.5},
        {RecordingHandler::kPerform, 3, 0.75, 0.75},
        {RecordingHandler::kPerform, 3, 0.625, 0.625},
        {RecordingHandler::kEnd, 3, 0.0, 0.625},
    };
    EXPECT_EQ(handler.calls, expected);
}

TEST_F(EditBridgeTest, FilteredIdsReachNeitherControllerNorHost)
{
    // 4 and 10 are the ids that ignore writes; 0xFFFFFFFF lies beyond every table.
    for (uint32_t id : {4u, 10u, 13u, 14u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        vk::bridgeSetEditing(controller, id, true);
        vk::bridgeSetPlainValue(controller, id, 1.0f);
        vk::bridgeSetEditing(controller, id, false);
    }
    EXPECT_TRUE(handler.calls.empty());
    // Id 13 stays at 0.0 even though a plain 1.0 was written to it.
    EXPECT_EQ(controller->getParamNormalized(13), 0.0);
}

TEST_F(EditBridgeTest, ValueSetWithoutHandlerReadsBack)
{
    struct Case {
        uint32_t id;
        float plain;
    };
    const Case cases[] = {{0, -2.7f}, {1, 12.5f}, {2, 99.9f}, {3, 7.3f}, {5, 0.0f}, {8, 61.2f}, {11, 0.42f}};
    // With no handler attached, the bridge must still store the value in the controller.
    ASSERT_EQ(controller->setComponentHandler(nullptr), kResultTrue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        vk::bridgeSetPlainValue(controller, c.id, c.plain);
        // The tolerance scales with the parameter's range; a span of 48, for example, allows
        // 4.8e-5.
        const float span = vk::kParamMax[c.id] - vk::kParamMin[c.id];
        EXPECT_NEAR(vk::bridgeGetPlainValue(controller, c.id), c.plain, span * 1e-6f);
    }
}

// A processor and a controller under one host, connected both ways, as a host
// wires them; the processor renders at 48 kHz in blocks of up to 512 frames.
class MeterRelayTest : public ::testing::Test {
protected:
    // Only the processor is initialized here; each test initializes the controller itself, because
    // one test varies its host context.
    void SetUp() override
    {
        host = new HostApplication;
        processor = new vk::Processor;
        controller = new vk::Controller;
        ASSERT_EQ(processor->initialize(host), kResultOk);
    }
    // Deactivates before terminating, then releases the components before the host they were
    // initialized with.
    void TearDown() override
    {
        processor->setActive(false);
        controller->terminate();
        processor->terminate();
        controller->release();
        processor->release();
        host->release();
    }

    void startProcessing()
    {
        // Realtime, 32-bit samples, at most 512 frames per block, 48 kHz; renderBlock must not
        // exceed 512 frames.
        ProcessSetup setup = {kRealtime, kSample32, 512, 48000.0};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(processor->setActive(true), kResultOk);
        ASSERT_EQ(processor->setProcessing(true), kResultOk);
    }

    // One stereo block of a 750 Hz sine whose largest sample is exactly `amplitude`.
    void renderBlock(float amplitude, int32 frames = 512)
    {
        // The sine repeats every 64 samples, 48000 / 64 = 750 Hz, and both channels get the same
        // signal.
        std::vector<float> in[2], out[2];
        for (int ch = 0; ch < 2; ++ch) {
            in[ch].resize(frames);
            out[ch].resize(frames);
            for (int32 n = 0; n < frames; ++n)
                in[ch][n] = static_cast<float>(amplitude * std::sin(2.0 * kPi * n / 64.0));
            // Sample 16 is a quarter period, sin(2π·16/64) = sin(π/2). It is set to the amplitude
            // outright so the block's peak equals the amplitude exactly, whatever the sine's
            // rounding.
            in[ch][16] = amplitude;
        }
        float* inPtrs[2] = {in[0].data(), in[1].data()};
        float* outPtrs[2] = {out[0].data(), out[1].data()};
        AudioBusBuffers inBus = {};
        inBus.numChannels = 2;
        inBus.channelBuffers32 = inPtrs;
        AudioBusBuffers outBus = {};
        outBus.numChannels = 2;
        outBus.channelBuffers32 = outPtrs;
        // Zero-initialized, so the block carries no events and no parameter changes.
        ProcessData data = {};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        ASSERT_EQ(processor->process(data), kResultOk);
    }

    // These casts give connect the IConnectionPoint side of each component.
    IConnectionPoint* processorPoint() { return processor; }
    IConnectionPoint* controllerPoint() { return controller; }

    HostApplication* host = nullptr;
    vk::Processor* processor = nullptr;
    vk::Controller* controller = nullptr;
};

TEST_F(MeterRelayTest, EachRequestHandsOutThePeaksSinceThePreviousOne)
{
    ASSERT_EQ(controller->initialize(host), kResultOk);
    // Connected both ways, with the controller holding the host context, so a request can reach
    // the processor.
    ASSERT_EQ(processor->connect(controllerPoint()), kResultOk);
    ASSERT_EQ(controller->connect(processorPoint()), kResultOk);
    startProcessing();

    float input = -1.0f, output = -1.0f;
    renderBlock(0.25f);
    // This collects the 0.25 block and clears it, so the next request reports only the 0.5 block.
    vk::bridgeRequestMeters(controller, &input, &output); // starts the count afresh
    EXPECT_EQ(input, 0.25f);

    renderBlock(0.5f);
    const float processorInput = processor->inputMeter.load();
    const float processorOutput = processor->outputMeter.load();
    EXPECT_EQ(processorInput, 0.5f); // 0 dB input gain, polarity not inverted
    EXPECT_GT(processorOutput, 0.0f);

    // The request returns exactly what the processor held, then zeroes the meters in both the
    // processor and the controller.
    vk::bridgeRequestMeters(controller, &input, &output);
    EXPECT_EQ(input, processorInput);
    EXPECT_EQ(output, processorOutput);
    EXPECT_EQ(processor->inputMeter.load(), 0.0f);
    EXPECT_EQ(processor->outputMeter.load(), 0.0f);
    EXPECT_EQ(controller->inputMeter.load(), 0.0f);
    EXPECT_EQ(controller->outputMeter.load(), 0.0f);

    // Nothing was rendered since the last request, so both peaks read as zero.
    vk::bridgeRequestMeters(controller, &input, &output);
    EXPECT_EQ(input, 0.0f);
    EXPECT_EQ(output, 0.0f);
}

// Without a way to reach the processor the request goes nowhere, but what the
// controller holds is still handed out once.
TEST_F(MeterRelayTest, WithoutHostContextOrPeerNothingIsSent)
{
    struct Case {
        const char* name;
        bool hostContext;
        bool peer;
    };
    // Each case lacks one of the two things a request needs: a host context or a connected peer.
    for (const Case& c : {Case{"no host context", false, true}, Case{"no peer", true, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(controller->initialize(c.hostContext ? static_cast<FUnknown*>(host) : nullptr), kResultOk);
        ASSERT_EQ(processor->connect(controllerPoint()), kResultOk);
        if (c.peer) {
            ASSERT_EQ(controller->connect(processorPoint()), kResultOk);
        }
        startProcessing();
        renderBlock(0.5f);
        const float processorInput = processor->inputMeter.load();
        const float processorOutput = processor->outputMeter.load();
        ASSERT_GT(processorInput, 0.0f);

        // Seeds the controller's own values directly, independent of the processor.
        controller->inputMeter.exchange(0.375f);
        controller->outputMeter.exchange(0.125f);
        float input = -1.0f, output = -1.0f;
        vk::bridgeRequestMeters(controller, &input, &output);
        EXPECT_EQ(input, 0.375f);
        EXPECT_EQ(output, 0.125f);
        // The first request handed the seeded values out, so a second one reports zeros.
        vk::bridgeRequestMeters(controller, &input, &output);
        EXPECT_EQ(input, 0.0f);
        EXPECT_EQ(output, 0.0f);
        // No request reached the processor: its peaks are still there.
        EXPECT_EQ(processor->inputMeter.load(), processorInput);
        EXPECT_EQ(processor->outputMeter.load(), processorOutput);

        // Undoing activation, the connection and the controller's initialization lets the next
        // case start again from scratch.
        processor->setActive(false);
        processor->disconnect(controllerPoint());
        controller->terminate();
    }
}

} // namespace
