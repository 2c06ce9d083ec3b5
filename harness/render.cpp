/*
 * Runs the plug-in's audio path. renderSignal sets the layout, the sample size and a 48 kHz setup,
 * activates, feeds the signal in blocks of at most kMaxBlockFrames and deactivates. The flush
 * helpers queue parameter points in the shared change list and deliver them with a process call of
 * zero frames. All calls share one ProcessData whose inputParameterChanges is that list. Each
 * successful call adds a pass: a render adds four plus one per block, and a flush adds one.
 */
#include "render.h"

#include "check_report.h"
#include "measurement.h"
#include "parameter_ranges.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace provask {

namespace {

void addPointAtStart (ParameterChanges& changes, ParamID id, double normalized)
{
    int32 queueIndex = 0;
    IParamValueQueue* queue = changes.addParameterData (id, queueIndex);
    // Without a queue the change cannot travel, and the flush would pass on nothing.
    if (!queue)
        failCheck ("Zero-frame parameter flush");
    int32 pointIndex = 0;
    // The point sits at sample offset 0, so the plug-in applies it at the start of the next
    // process call.
    queue->addPoint (0, normalized, pointIndex);
}

void processZeroFrames (RenderContext& context)
{
    ProcessData& data = *context.data;
    // Zero samples with no buses lets the plug-in take parameter changes without audio;
    // renderSignal sets the bus fields again before its own blocks.
    data.numSamples = 0;
    data.numInputs = 0;
    data.numOutputs = 0;
    data.inputs = nullptr;
    data.outputs = nullptr;
    if (context.processor->process (data) != kResultOk)
        failCheck ("Zero-frame parameter flush");
    ++passedChecks;
    context.changes->clearQueue ();
}

} // namespace

void prepareProcessData (ProcessData& data, ParameterChanges* changes)
{
    // The reset wipes any earlier contents; the change-list pointer set here stays in place for
    // every later process call.
    data = ProcessData ();
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.inputParameterChanges = changes;
}

std::vector<float> renderSignal (RenderContext& context, const std::vector<float>& input,
                                 int32 channels, int32 sampleSize)
{
    ProcessData& data = *context.data;
    data.symbolicSampleSize = sampleSize;

    std::vector<float> result (input.size (), 0.0f);

    ProcessSetup setup {};
    setup.processMode = kRealtime;
    setup.symbolicSampleSize = sampleSize;
    setup.maxSamplesPerBlock = kMaxBlockFrames;
    setup.sampleRate = kSampleRate;

    SpeakerArrangement inputArrangement = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    SpeakerArrangement outputArrangement = inputArrangement;
    if (context.processor->setBusArrangements (&inputArrangement, 1, &outputArrangement, 1) != kResultOk)
        failCheck ("Supported layout");
    ++passedChecks;
    // Setup, activation and the start of processing run in this order before every render, each
    // counting a pass.
    if (context.processor->setupProcessing (setup) != kResultOk)
        failCheck ("Processing setup");
    ++passedChecks;
    if (context.component->setActive (true) != kResultOk)
        failCheck ("Activate");
    ++passedChecks;
    if (context.processor->setProcessing (true) != kResultOk)
        failCheck ("Start processing");
    ++passedChecks;

    // Everything a block needs exists for the whole render: nothing is allocated per block.
    AudioBusBuffers inputBus;
    AudioBusBuffers outputBus;
    inputBus.numChannels = channels;
    outputBus.numChannels = channels;
    inputBus.silenceFlags = 0;
    outputBus.silenceFlags = 0;
    Sample32* inputs32[2] = {nullptr, nullptr};
    Sample32* outputs32[2] = {nullptr, nullptr};
    // Four slices of one vector: input channels 0 and 1, then output channels 0 and 1, each
    // kMaxBlockFrames long.
    std::vector<Sample64> scratch64 (4 * kMaxBlockFrames, 0.0);
    Sample64* inputs64[2] = {&scratch64[0], &scratch64[kMaxBlockFrames]};
    Sample64* outputs64[2] = {&scratch64[2 * kMaxBlockFrames], &scratch64[3 * kMaxBlockFrames]};
    const bool wide = sampleSize == kSample64;
    if (wide)
    {
        inputBus.channelBuffers64 = inputs64;
        outputBus.channelBuffers64 = outputs64;
    }
    else
    {
        inputBus.channelBuffers32 = inputs32;
        outputBus.channelBuffers32 = outputs32;
    }

    const size_t length = input.size ();
    for (size_t position = 0; position < length; position += kMaxBlockFrames)
    {
        // The last block is shorter when the length is not a multiple of kMaxBlockFrames.
        const int32 frames = static_cast<int32> (std::min<size_t> (kMaxBlockFrames, length - position));
        for (int32 c = 0; c < channels; ++c)
        {
            if (wide)
            {
                // The 64-bit path converts each block into scratch; the 32-bit path points
                // straight into input and result, without copying.
                for (int32 i = 0; i < frames; ++i)
                    inputs64[c][i] = static_cast<Sample64> (input[position + i]);
            }
            else
            {
                // Every channel reads the same signal and writes the same result.
                inputs32[c] = const_cast<Sample32*> (&input[position]);
                outputs32[c] = &result[position];
            }
        }
        data.numSamples = frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        if (context.processor->process (data) != kResultOk)
            failCheck ("Render");
        ++passedChecks;
        // Clearing after each block means no point is delivered twice.
        context.changes->clearQueue ();
        if (wide)
        {
            // Only channel 0 is kept; channel 1 is discarded.
            for (int32 i = 0; i < frames; ++i)
                result[position + i] = static_cast<float> (outputs64[0][i]);
        }
    }

    // Processing stops and the component deactivates after each render, with results unchecked;
    // the next render configures everything again.
    context.processor->setProcessing (false);
    context.component->setActive (false);
    return result;
}

void flushParameter (RenderContext& context, ParamID id, float plain)
{
    addPointAtStart (*context.changes, id, plainToNormalized (static_cast<int> (id), plain));
    processZeroFrames (context);
}

// Sends raw normalized values, bypassing plainToNormalized, which would replace IDs 4 and 10 with
// their defaults; both points travel in one zero-frame call.
void flushNormalizedPair (RenderContext& context, ParamID firstId, double firstValue,
                          ParamID secondId, double secondValue)
{
    addPointAtStart (*context.changes, firstId, firstValue);
    addPointAtStart (*context.changes, secondId, secondValue);
    processZeroFrames (context);
}

} // namespace provask
