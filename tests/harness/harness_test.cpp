// Provask's own machinery: its value conversion, its measurements, its renders and
// flushes against a stand-in processor, and its state file.
#include "check_report.h"
#include "measurement.h"
#include "parameter_ranges.h"
#include "render.h"
#include "state_file.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A processor that plays its input delayed by 164 samples on channel 0 and at half
// level on channel 1, and records how the host drove it.
class DelayProcessor : public IComponent, public IAudioProcessor
{
public:
    // One point as the host delivered it, gathered from every queue of every process call.
    struct Point
    {
        ParamID id;
        int32 offset;
        ParamValue value;
    };

    // Which call answers kResultFalse (or, for process, kInvalidArgument).
    enum class Refuse { nothing, layout, setup, activate, startProcessing, process, zeroFrames };
    // A single refusal can be armed. The matching call then fails each time it is reached.
    Refuse refuse = Refuse::nothing;

    SpeakerArrangement inputArrangement = 0;
    SpeakerArrangement outputArrangement = 0;
    ProcessSetup setup {};
    bool active = false;
    bool processing = false;
    // The numSamples of each non-empty block accepted by process, in call order. Zero-frame calls
    // are counted only in zeroFrameCalls.
    std::vector<int32> blockFrames;
    // The symbolic sample size of every process call, zero-frame calls included.
    std::vector<int32> sampleSizes;
    std::vector<Point> points;
    // Starts true and stays true only while every 32-bit stereo block gives both channels the same
    // buffer, on input and on output.
    bool sharedStereoMemory = true;
    int32 zeroFrameCalls = 0;
    // Set if any zero-frame call carried buses or buffer pointers. Flushes are expected to carry
    // none.
    bool zeroFrameCallHadBuffers = false;

    // FUnknown: the object lives on the test's stack.
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }

    // IComponent
    tresult PLUGIN_API initialize (FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate () override { return kResultOk; }
    tresult PLUGIN_API getControllerClassId (TUID) override { return kNotImplemented; }
    tresult PLUGIN_API setIoMode (IoMode) override { return kNotImplemented; }
    int32 PLUGIN_API getBusCount (MediaType, BusDirection) override { return 1; }
    tresult PLUGIN_API getBusInfo (MediaType, BusDirection, int32, BusInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API getRoutingInfo (RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus (MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    // Both activation and deactivation clear the delay lines, so each render starts from silence.
    tresult PLUGIN_API setActive (TBool state) override
    {
        if (state && refuse == Refuse::activate)
            return kResultFalse;
        active = state;
        // One kDelay-long ring per channel, with channel c starting at c * kDelay.
        delay.assign (2 * kDelay, 0.0f);
        writePos = 0;
        return kResultOk;
    }
    tresult PLUGIN_API setState (IBStream*) override { return kNotImplemented; }
    tresult PLUGIN_API getState (IBStream*) override { return kNotImplemented; }

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                           SpeakerArrangement* outputs, int32 numOuts) override
    {
        // Exactly one input bus and one output bus are accepted. Their arrangements are kept for
        // the render test to check.
        if (refuse == Refuse::layout || numIns != 1 || numOuts != 1)
            return kResultFalse;
        inputArrangement = inputs[0];
        outputArrangement = outputs[0];
        return kResultOk;
    }
    tresult PLUGIN_API getBusArrangement (BusDirection, int32, SpeakerArrangement&) override { return kNotImplemented; }
    tresult PLUGIN_API canProcessSampleSize (int32) override { return kResultOk; }
    // Reports exactly the delay it applies, so a host compensating by this latency gets zero
    // deviation.
    uint32 PLUGIN_API getLatencySamples () override { return kDelay; }
    tresult PLUGIN_API setupProcessing (ProcessSetup& newSetup) override
    {
        if (refuse == Refuse::setup)
            return kResultFalse;
        setup = newSetup;
        return kResultOk;
    }
    tresult PLUGIN_API setProcessing (TBool state) override
    {
        if (state && refuse == Refuse::startProcessing)
            return kResultFalse;
        processing = state;
        return kResultOk;
    }
    uint32 PLUGIN_API getTailSamples () override { return 0; }

    tresult PLUGIN_API process (ProcessData& data) override
    {
        // The sample size and points are recorded before any refusal or zero-frame return, so
        // flushes show up here too.
        sampleSizes.push_back (data.symbolicSampleSize);
        recordPoints (data.inputParameterChanges);
        if (data.numSamples == 0)
        {
            ++zeroFrameCalls;
            zeroFrameCallHadBuffers = zeroFrameCallHadBuffers || data.numInputs != 0 ||
                                      data.numOutputs != 0 || data.inputs || data.outputs;
            // Zero-frame calls return before touching buffers, since a flush is expected to pass
            // none.
            return refuse == Refuse::zeroFrames ? kInvalidArgument : kResultOk;
        }
        // blockFrames has 3 entries only after three accepted blocks, so the fourth non-empty
        // block is refused.
        if (refuse == Refuse::process && blockFrames.size () == 3)
            return kInvalidArgument;
        blockFrames.push_back (data.numSamples);
        const int32 channels = data.outputs[0].numChannels;
        const bool wide = data.symbolicSampleSize == kSample64;
        // The sharing check is done only for 32-bit stereo. 64-bit blocks are not expected to
        // share channel memory.
        if (!wide && channels == 2)
            sharedStereoMemory = sharedStereoMemory &&
                                 data.inputs[0].channelBuffers32[0] == data.inputs[0].channelBuffers32[1] &&
                                 data.outputs[0].channelBuffers32[0] == data.outputs[0].channelBuffers32[1];
        for (int32 i = 0; i < data.numSamples; ++i)
        {
            for (int32 c = 0; c < channels; ++c)
            {
                const float in = wide ? static_cast<float> (data.inputs[0].channelBuffers64[c][i])
                                      : data.inputs[0].channelBuffers32[c][i];
                // Each slot is read and then overwritten with the new input. That input comes back
                // out when writePos wraps round to the slot, 164 samples later, which is the
                // delay.
                float& slot = delay[c * kDelay + writePos];
                const float delayed = slot;
                slot = in;
                // Channel 1 at half level: it must never reach the result on its own.
                const float out = c == 0 ? delayed : 0.5f * delayed;
                if (wide)
                    data.outputs[0].channelBuffers64[c][i] = out;
                else if (c == 0 || data.outputs[0].channelBuffers32[1] != data.outputs[0].channelBuffers32[0])
                    data.outputs[0].channelBuffers32[c][i] = out;
            }
            // writePos advances once per sample frame, after all channels, so the channels stay in
            // step.
            writePos = (writePos + 1) % kDelay;
        }
        return kResultOk;
    }

private:
    static constexpr int32 kDelay = 164;
    std::vector<float> delay = std::vector<float> (2 * kDelay, 0.0f);
    int32 writePos = 0;

    // Queues come in list order and points in queue order. A null queue is skipped.
    void recordPoints (IParameterChanges* changes)
    {
        if (!changes)
            return;
        for (int32 q = 0; q < changes->getParameterCount (); ++q)
        {
            IParamValueQueue* queue = changes->getParameterData (q);
            for (int32 p = 0; queue && p < queue->getPointCount (); ++p)
            {
                Point point {queue->getParameterId (), 0, 0.0};
                queue->getPoint (p, point.offset, point.value);
                points.push_back (point);
            }
        }
    }
};

// A DelayProcessor wired into one render context. The context uses the same object as both
// processor and component.
struct Rig
{
    DelayProcessor processor;
    // The list the harness fills for flushes. The tests check it is empty again afterwards.
    ParameterChanges changes {provask::kChangeListQueues};
    ProcessData data;
    provask::RenderContext context;


    Rig ()
    {
        // Process data must be prepared against this change list before the context is used.
        provask::prepareProcessData (data, &changes);
        context.data = &data;
        context.processor = &processor;
        context.component = &processor;
        context.changes = &changes;
    }
};

// ---------------------------------------------------------------------------

struct NormalizedCase
{
    int id;
    float plain;
    double expected;
};

// Each case checks the exact conversion, not an approximation. Output follows a linear range from
// -24 to +24 dB: +12 dB gives (12 + 24) / 48 = 0.75 and -12 dB gives 0.25. Percentages are divided
// in float: 60 % gives 0.6f widened to double.
TEST (HarnessPlainToNormalized, MatchesThePluginsRule)
{
    const NormalizedCase cases[] = {
        {2, 60.0f, static_cast<double> (0.6f)}, // Third Harmonic 60 %
        {3, 12.0f, 0.75},                       // Output +12 dB
        {3, -12.0f, 0.25},
        {0, 0.0f, 0.5},                          // Input 0 dB
        {8, 33.0f, static_cast<double> (0.33f)}, // Mix 33 %
        {12, 1.0f, 1.0},
        {2, 150.0f, 1.0},                        // clamped above
        {3, -30.0f, 0.0},                        // clamped below
        {7, 0.3f, static_cast<double> (0.3f)},   // switches are not rounded
        {4, 0.0f, 1.0},                          // Serial Routing keeps its default
        {10, 1.0f, 0.0},                         // Bold Mode keeps its default
        {13, 1.0f, 1.0},                         // the bypass passes unchanged
        {13, 0.0f, 0.0},
        {13, 1.5f, 1.5},
    };
    for (const NormalizedCase& c : cases)
        EXPECT_EQ (provask::plainToNormalized (c.id, c.plain), c.expected) << "ID " << c.id << " plain " << c.plain;
}

TEST (HarnessMeasurement, TestSignalIsTheOneKilohertzTone)
{
    const std::vector<float> signal = provask::makeTestSignal ();
    // 96000 samples is two seconds at 48 kHz.
    ASSERT_EQ (signal.size (), 96000u);
    EXPECT_EQ (signal[0], 0.0f);
    // The 1 kHz tone has amplitude 0.125 and a period of 48 samples, so sample 12 is its peak.
    EXPECT_EQ (signal[12], static_cast<float> (std::sin (12.0 * 6283.185307179586 / 48000.0) * 0.125));
    EXPECT_NEAR (signal[12], 0.125f, 1e-7f); // a quarter period
}

TEST (HarnessMeasurement, ToneAmplitudeReadsTheSecondSecond)
{
    const std::vector<float> signal = provask::makeTestSignal ();
    EXPECT_NEAR (provask::toneAmplitude (signal, provask::kAngular1kHz), 0.125, 1e-7);
    // A pure 1 kHz tone shows almost nothing at 3 kHz, so a third harmonic measured later is
    // produced by the processor and not by the measurement.
    EXPECT_LT (provask::toneAmplitude (signal, provask::kAngular3kHz), 1e-7);

    std::vector<float> harmonic (96000);
    for (size_t n = 0; n < harmonic.size (); ++n)
        harmonic[n] = static_cast<float> (0.01 * std::cos (static_cast<double> (n) * provask::kAngular3kHz / 48000.0));
    // A cosine works as well as a sine: amplitude is read regardless of phase.
    EXPECT_NEAR (provask::toneAmplitude (harmonic, provask::kAngular3kHz), 0.01, 1e-8);

    // The first second is left out: a burst there does not count.
    std::vector<float> burst = signal;
    for (size_t n = 0; n < 48000; ++n)
        burst[n] = 1.0f;
    // Overwriting the first second leaves the result bit-identical, so only samples after 48000
    // are used.
    EXPECT_EQ (provask::toneAmplitude (burst, provask::kAngular1kHz),
               provask::toneAmplitude (signal, provask::kAngular1kHz));
}

TEST (HarnessMeasurement, ToneAmplitudeOfOneSecondOrLessIsZero)
{
    const std::vector<float> signal = provask::makeTestSignal ();
    // 48000 samples leave nothing to measure and give exactly 0. One more sample is enough to give
    // a positive amplitude.
    EXPECT_EQ (provask::toneAmplitude (std::vector<float> (signal.begin (), signal.begin () + 48000),
                                       provask::kAngular1kHz), 0.0);
    EXPECT_GT (provask::toneAmplitude (std::vector<float> (signal.begin (), signal.begin () + 48001),
                                       provask::kAngular1kHz), 0.0);
}

TEST (HarnessMeasurement, ExactDelayDeviation)
{
    const std::vector<float> input = provask::makeTestSignal ();
    std::vector<float> delayed (input.size (), 0.0f);
    for (size_t m = 164; m < input.size (); ++m)
        delayed[m] = input[m - 164];
    // A copy delayed by exactly 164 samples deviates by 0.
    EXPECT_EQ (provask::exactDelayDeviation (delayed, input), 0.0);

    std::vector<float> early = delayed;
    for (size_t m = 0; m < 164; ++m)
        early[m] = 5.0f; // the first 164 samples are not compared
    EXPECT_EQ (provask::exactDelayDeviation (early, input), 0.0);

    std::vector<float> off = delayed;
    off[50000] += 0.25f;
    // With one sample off, the result is that sample's difference, computed in float and then
    // widened.
    EXPECT_EQ (provask::exactDelayDeviation (off, input),
               static_cast<double> (std::fabs (off[50000] - input[50000 - 164])));

    EXPECT_GT (provask::exactDelayDeviation (input, input), 0.1); // no delay at all

    std::vector<float> broken = delayed;
    broken[1000] = std::numeric_limits<float>::quiet_NaN ();
    // A NaN anywhere in the compared range makes the result NaN rather than being skipped.
    EXPECT_TRUE (std::isnan (provask::exactDelayDeviation (broken, input)));
}

// ---------------------------------------------------------------------------

struct RenderCase
{
    int32 channels;
    int32 sampleSize;
};

std::string renderCaseName (const ::testing::TestParamInfo<RenderCase>& info)
{
    return std::string (info.param.channels == 1 ? "Mono" : "Stereo") +
           (info.param.sampleSize == kSample32 ? "32" : "64");
}

class HarnessRender : public ::testing::TestWithParam<RenderCase>
{
};

// 96000 samples in blocks of 512 give 187 full blocks and one block of 256.
TEST_P (HarnessRender, PlaysTheWholeSignalInBlocksOf512)
{
    const RenderCase c = GetParam ();
    Rig rig;
    const std::vector<float> signal = provask::makeTestSignal ();
    const std::uint32_t before = passedChecks;
    const std::vector<float> output = provask::renderSignal (rig.context, signal, c.channels, c.sampleSize);

    // The render adds exactly 192 to passedChecks, however many channels or bits it uses.
    EXPECT_EQ (passedChecks - before, 192u);
    ASSERT_EQ (rig.processor.blockFrames.size (), 188u);
    for (size_t b = 0; b < 187; ++b)
        ASSERT_EQ (rig.processor.blockFrames[b], 512) << "block " << b;
    EXPECT_EQ (rig.processor.blockFrames[187], 256);
    for (int32 size : rig.processor.sampleSizes)
        ASSERT_EQ (size, c.sampleSize);

    const SpeakerArrangement expected = c.channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    EXPECT_EQ (rig.processor.inputArrangement, expected);
    EXPECT_EQ (rig.processor.outputArrangement, expected);
    EXPECT_EQ (rig.processor.setup.processMode, kRealtime);
    EXPECT_EQ (rig.processor.setup.symbolicSampleSize, c.sampleSize);
    EXPECT_EQ (rig.processor.setup.maxSamplesPerBlock, 512);
    EXPECT_EQ (rig.processor.setup.sampleRate, 48000.0);
    // The render leaves the processor deactivated and stopped.
    EXPECT_FALSE (rig.processor.active);
    EXPECT_FALSE (rig.processor.processing);
    // In 32-bit stereo the harness gives both channels one buffer, input and output alike.
    EXPECT_TRUE (rig.processor.sharedStereoMemory);
    EXPECT_EQ (rig.changes.getParameterCount (), 0);

    // Only channel 0 reaches the result, so the delay comes out exact.
    ASSERT_EQ (output.size (), signal.size ());
    EXPECT_EQ (provask::exactDelayDeviation (output, signal), 0.0);
}

INSTANTIATE_TEST_SUITE_P (Layouts, HarnessRender,
                          ::testing::Values (RenderCase {1, kSample32}, RenderCase {1, kSample64},
                                             RenderCase {2, kSample32}, RenderCase {2, kSample64}),
                          renderCaseName);

TEST (HarnessFlush, DeliversOnePointThroughAZeroFrameCall)
{
    Rig rig;
    const std::vector<float> signal = provask::makeTestSignal ();
    provask::renderSignal (rig.context, signal, 2, kSample64);
    // Cleared so that only the flush's own sample size is left to check.
    rig.processor.sampleSizes.clear ();

    const std::uint32_t before = passedChecks;
    // Plain +12 dB on ID 3 must arrive as one point of 0.75 at offset 0.
    provask::flushParameter (rig.context, 3, 12.0f);
    EXPECT_EQ (passedChecks - before, 1u);
    EXPECT_EQ (rig.processor.zeroFrameCalls, 1);
    EXPECT_FALSE (rig.processor.zeroFrameCallHadBuffers);
    // The flush carries the sample size of the render before it.
    ASSERT_EQ (rig.processor.sampleSizes.size (), 1u);
    EXPECT_EQ (rig.processor.sampleSizes[0], kSample64);
    ASSERT_EQ (rig.processor.points.size (), 1u);
    EXPECT_EQ (rig.processor.points[0].id, 3u);
    EXPECT_EQ (rig.processor.points[0].offset, 0);
    EXPECT_EQ (rig.processor.points[0].value, 0.75);
    // The flush empties its change list afterwards and leaves these process data fields null.
    EXPECT_EQ (rig.changes.getParameterCount (), 0);
    EXPECT_EQ (rig.data.processContext, nullptr);
    EXPECT_EQ (rig.data.inputEvents, nullptr);
    EXPECT_EQ (rig.data.outputParameterChanges, nullptr);

    // The next render carries no leftover point.
    rig.processor.points.clear ();
    provask::renderSignal (rig.context, signal, 2, kSample32);
    // The following render's process calls find no point left over from the flush.
    EXPECT_TRUE (rig.processor.points.empty ());
}

TEST (HarnessFlush, TwoQueuesCarryNormalizedValuesAsGiven)
{
    Rig rig;
    // Values already normalized are passed on unconverted, in the order given, as two queues in
    // one zero-frame call.
    provask::flushNormalizedPair (rig.context, 4, 0.0, 10, 1.0);
    EXPECT_EQ (rig.processor.zeroFrameCalls, 1);
    ASSERT_EQ (rig.processor.points.size (), 2u);
    EXPECT_EQ (rig.processor.points[0].id, 4u);
    EXPECT_EQ (rig.processor.points[0].value, 0.0);
    EXPECT_EQ (rig.processor.points[1].id, 10u);
    EXPECT_EQ (rig.processor.points[1].value, 1.0);
    EXPECT_EQ (rig.changes.getParameterCount (), 0);
}

// ---------------------------------------------------------------------------

struct RefusalCase
{
    DelayProcessor::Refuse refuse;
    const char* failLine;
};

// Keeps only letters and digits so the check name is a valid test name; for example, "Zero-frame
// parameter flush" becomes "Zeroframeparameterflush".
std::string refusalCaseName (const ::testing::TestParamInfo<RefusalCase>& info)
{
    std::string name;
    for (const char* c = info.param.failLine; *c; ++c)
        if (std::isalnum (static_cast<unsigned char> (*c)))
            name += *c;
    return name;
}

class HarnessRefusal : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P (HarnessRefusal, EndsTheRunWithTheCheckName)
{
    const RefusalCase c = GetParam ();
    // Runs in a child process because a failed check ends the process with exit code 1, after
    // printing the FAIL line to stderr.
    EXPECT_EXIT (
        {
            Rig rig;
            rig.processor.refuse = c.refuse;
            const std::vector<float> signal = provask::makeTestSignal ();
            provask::renderSignal (rig.context, signal, 2, kSample32);
            provask::flushParameter (rig.context, 2, 60.0f);
            std::exit (0);
        },
        ::testing::ExitedWithCode (1), std::string ("FAIL: ") + c.failLine + "\n");
}

INSTANTIATE_TEST_SUITE_P (
    Calls, HarnessRefusal,
    ::testing::Values (RefusalCase {DelayProcessor::Refuse::layout, "Supported layout"},
                       RefusalCase {DelayProcessor::Refuse::setup, "Processing setup"},
                       RefusalCase {DelayProcessor::Refuse::activate, "Activate"},
                       RefusalCase {DelayProcessor::Refuse::startProcessing, "Start processing"},
                       RefusalCase {DelayProcessor::Refuse::process, "Render"},
                       RefusalCase {DelayProcessor::Refuse::zeroFrames, "Zero-frame parameter flush"}),
    refusalCaseName);

// ---------------------------------------------------------------------------

std::wstring scratchPath (const wchar_t* name)
{
    wchar_t dir[MAX_PATH + 1];
    // GetTempPathW returns the length without the terminating zero, and the path ends in a
    // backslash, so the name can be appended directly.
    const DWORD length = GetTempPathW (MAX_PATH + 1, dir);
    return std::wstring (dir, length) + name;
}

TEST (HarnessStateFile, WritesAndReadsBackTheExactBytes)
{
    // The non-ASCII name checks that the path reaches the file system as wide characters.
    const std::wstring path = scratchPath (L"provask \u00e9tat \u00fc.vkstate");
    std::vector<char> record (64);
    // Multiplying by 7 spreads the values across the byte range. The two fixed bytes then add an
    // embedded zero and a newline.
    for (size_t i = 0; i < record.size (); ++i)
        record[i] = static_cast<char> (i * 7 + 1);
    record[10] = 0;
    record[11] = '\n'; // binary mode: no translation either way
    ASSERT_TRUE (provask::writeStateFile (path, record.data (), record.size ()));

    // Starting with one byte shows that readStateFile replaces the vector's contents instead of
    // appending to them.
    std::vector<char> back {'x'};
    ASSERT_TRUE (provask::readStateFile (path, back));
    EXPECT_EQ (back, record);

    // Writing again truncates.
    ASSERT_TRUE (provask::writeStateFile (path, record.data (), 8));
    ASSERT_TRUE (provask::readStateFile (path, back));
    EXPECT_EQ (back, std::vector<char> (record.begin (), record.begin () + 8));
    _wremove (path.c_str ());
}

TEST (HarnessStateFile, MissingAndEmptyFiles)
{
    const std::wstring missing = scratchPath (L"provask-missing.vkstate");
    // Removed first so that the file surely does not exist.
    _wremove (missing.c_str ());
    std::vector<char> bytes;
    EXPECT_FALSE (provask::readStateFile (missing, bytes));

    const std::wstring empty = scratchPath (L"provask-empty.vkstate");
    // A zero-length write with a null buffer still creates the file. Reading it back clears the
    // vector and succeeds.
    ASSERT_TRUE (provask::writeStateFile (empty, nullptr, 0));
    bytes.assign (3, 'x');
    EXPECT_TRUE (provask::readStateFile (empty, bytes));
    EXPECT_TRUE (bytes.empty ());
    _wremove (empty.c_str ());

    // Writing into a folder that does not exist fails instead of creating the folder.
    EXPECT_FALSE (provask::writeStateFile (scratchPath (L"no such folder\\x.vkstate"), "VKQ1", 4));
}

} // namespace
