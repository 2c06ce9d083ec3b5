#include "processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "base_notify.h"
#include "class_ids.h"
#include "engine_channel.h"
#include "state_record.h"

namespace vk {

using namespace Steinberg;
using namespace Steinberg::Vst;

static_assert(std::atomic<float>::is_always_lock_free, "parameter values and meters must not lock");

namespace {

constexpr double kMinSampleRate = 8000.0;
constexpr double kMaxSampleRate = 384000.0;
constexpr int32 kMaxBlockSize = 1048576;
// Flushing applies every queued point, whatever its offset.
constexpr int32 kEveryOffset = std::numeric_limits<int32>::max();

constexpr char kMeterRequestId[] = "VreskelMeterRequest";
constexpr char kMeterReplyId[] = "VreskelMeters";

template <typename Sample>
Sample** channelsOf(const AudioBusBuffers& bus)
{
    if constexpr (std::is_same_v<Sample, Sample32>)
        return bus.channelBuffers32;
    else
        return bus.channelBuffers64;
}

// Raises the meter to the peak unless it holds as much already; a value that a
// concurrent taker left behind is tried again, so no peak is lost.
void raiseMeter(std::atomic<float>& meter, float peak)
{
    float current = meter.load();
    while (peak > current) {
        if (meter.compare_exchange_weak(current, peak))
            break;
    }
}

} // namespace

Processor::Processor()
{
    setControllerClass(kControllerUID);
    for (uint32_t id = 0; id < kNumTableParams; ++id)
        paramValues[id].exchange(kParamDefault[id]);
    paramValues[kBypass].exchange(0.0f);
}

Processor::~Processor() = default;

tresult PLUGIN_API Processor::initialize(FUnknown* context)
{
    const tresult result = AudioEffect::initialize(context);
    if (result != kResultOk)
        return result;
    // Room for both buses first: adding them then allocates only the buses
    // themselves, and every shortage of memory is answered here.
    try {
        audioInputs.reserve(1);
        audioOutputs.reserve(1);
    } catch (const std::bad_alloc&) {
        AudioEffect::terminate();
        return kOutOfMemory;
    }
    if (!addAudioInput(STR16("Input"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive) ||
        !addAudioOutput(STR16("Output"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive)) {
        // Out of memory: back to where the call found us, no bus and no host context.
        AudioEffect::terminate();
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult PLUGIN_API Processor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns != 1 || numOuts != 1 || !inputs || !outputs || inputs[0] != outputs[0])
        return kResultFalse;
    if (inputs[0] != SpeakerArr::kMono && inputs[0] != SpeakerArr::kStereo)
        return kResultFalse;
    return AudioEffect::setBusArrangements(inputs, 1, outputs, 1);
}

tresult PLUGIN_API Processor::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API Processor::getLatencySamples()
{
    return kLatencySamples;
}

uint32 PLUGIN_API Processor::getTailSamples()
{
    // Two seconds beyond the latency; the rate always lies within the set-up limits.
    return static_cast<uint32>(2.0 * processSetup.sampleRate) + kLatencySamples;
}

tresult PLUGIN_API Processor::setupProcessing(ProcessSetup& setup)
{
    if (!std::isfinite(setup.sampleRate) || setup.sampleRate < kMinSampleRate || setup.sampleRate > kMaxSampleRate)
        return kInvalidArgument;
    if (setup.maxSamplesPerBlock < 1 || setup.maxSamplesPerBlock > kMaxBlockSize)
        return kInvalidArgument;

    const ProcessSetup previous = processSetup;
    // The base stores mode, block size and rate even when it then refuses the
    // sample size; that refusal is handed on as it came.
    const tresult result = AudioEffect::setupProcessing(setup);
    if (result != kResultOk)
        return result;

    const size_t frames = static_cast<size_t>(setup.maxSamplesPerBlock);
    const size_t previousFrames = inputScratch[0].size();
    std::vector<float>* scratch[4] = {&inputScratch[0], &outputScratch[0], &inputScratch[1], &outputScratch[1]};
    try {
        for (std::vector<float>* s : scratch)
            s->resize(frames);
    } catch (const std::bad_alloc&) {
        // Shrinking back cannot fail: the arrays and the set-up are as before.
        for (std::vector<float>* s : scratch)
            s->resize(previousFrames);
        processSetup = previous;
        return kOutOfMemory;
    }

    engine.prepare(processSetup.sampleRate);
    engine.snapToTargets(snapshot(), bypassed());
    engine.reset();
    return kResultOk;
}

tresult PLUGIN_API Processor::setActive(TBool state)
{
    if (state) {
        engine.prepare(processSetup.sampleRate);
        engine.snapToTargets(snapshot(), bypassed());
    }
    engine.reset();
    inputMeter.exchange(0.0f);
    outputMeter.exchange(0.0f);
    return AudioEffect::setActive(state);
}

tresult PLUGIN_API Processor::setProcessing(TBool state)
{
    if (!state)
        engine.reset();
    return kResultOk;
}

tresult PLUGIN_API Processor::setState(IBStream* state)
{
    try {
        float values[kNumParams] = {};
        if (!readState(state, values))
            return kResultFalse;
        for (uint32_t id = 0; id < kNumParams; ++id)
            paramValues[id].exchange(values[id]);
        return kResultOk;
    } catch (...) {
        return kInternalError; // only a host stream that throws gets here
    }
}

tresult PLUGIN_API Processor::getState(IBStream* state)
{
    float values[kNumParams];
    for (uint32_t id = 0; id < kNumParams; ++id)
        values[id] = paramValues[id].load();
    try {
        return writeState(state, values);
    } catch (...) {
        return kInternalError; // only a host stream that throws gets here
    }
}

tresult PLUGIN_API Processor::notify(IMessage* message)
{
    try {
        const char* id = message ? message->getMessageID() : nullptr;
        if (!id || std::strcmp(id, kMeterRequestId) != 0)
            return baseNotify(*this, message);
    } catch (...) {
        return kInternalError;
    }
    try {
        return answerMeterRequest();
    } catch (...) {
        // The host failed to build the reply; whatever was taken stays taken.
        return kResultOk;
    }
}

tresult Processor::answerMeterRequest()
{
    IPtr<IMessage> reply = owned(allocateMessage());
    if (!reply)
        return kResultOk; // no host context or no message: the peaks wait for a later request

    reply->setMessageID(kMeterReplyId);
    // A reply without an attribute list could carry nothing: the peaks it
    // would have taken stay for a later request.
    IAttributeList* attributes = reply->getAttributes();
    if (!attributes)
        return kResultOk;
    attributes->setFloat("input", static_cast<double>(inputMeter.exchange(0.0f)));
    attributes = reply->getAttributes();
    if (attributes)
        attributes->setFloat("output", static_cast<double>(outputMeter.exchange(0.0f)));
    sendMessage(reply);
    return kResultOk;
}

ParamSnapshot Processor::snapshot() const
{
    ParamSnapshot p;
    for (uint32_t id = 0; id < kNumTableParams; ++id)
        p.values[id] = paramValues[id].load();
    return p;
}

bool Processor::bypassed() const
{
    return paramValues[kBypass].load() >= 0.5f;
}

tresult PLUGIN_API Processor::process(ProcessData& data)
{
    try {
        return processOrRefuse(data);
    } catch (...) {
        return kInternalError; // only a host queue that throws gets here
    }
}

tresult Processor::processOrRefuse(ProcessData& data)
{
    if (data.numSamples < 0 || data.numSamples > processSetup.maxSamplesPerBlock ||
        static_cast<uint32>(data.symbolicSampleSize) > static_cast<uint32>(kSample64))
        return kInvalidArgument;

    QueueTable table = {};
    gatherQueues(data.inputParameterChanges, table);

    if (data.numSamples == 0) {
        // The flush: parameter changes with no audio, no buses and no set-up.
        applyParameterPoints(table, kEveryOffset);
        return kResultOk;
    }
    if (data.symbolicSampleSize == kSample32)
        return processFrames<Sample32>(data, table);
    return processFrames<Sample64>(data, table);
}

void Processor::gatherQueues(IParameterChanges* changes, QueueTable& table) const
{
    if (!changes)
        return;
    for (int32 i = 0; i < changes->getParameterCount(); ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (!queue)
            continue;
        const uint32 id = queue->getParameterId();
        // The two unpublished parameters keep their defaults whatever the host sends.
        if (id >= kNumParams || id == kSerialRouting || id == kBoldMode)
            continue;
        // A later queue of the same ID takes the place of an earlier one.
        table.queue[id] = queue;
        table.next[id] = 0;
    }
}

void Processor::applyParameterPoints(QueueTable& table, int32 position)
{
    for (uint32_t id = 0; id < kNumParams; ++id) {
        IParamValueQueue* queue = table.queue[id];
        if (!queue)
            continue;
        int32& next = table.next[id];
        while (next < queue->getPointCount()) {
            int32 offset = 0;
            ParamValue value = 0.0;
            if (queue->getPoint(next, offset, value) != kResultOk) {
                ++next;
                continue;
            }
            if (offset > position)
                break; // this queue waits for a later sub-block
            if (std::isfinite(value)) {
                if (id == kBypass)
                    paramValues[id].store(static_cast<float>(value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value)));
                else
                    paramValues[id].store(normalizedToPlain(id, value));
            }
            ++next;
        }
    }
}

Processor::int32 Processor::subBlockEnd(const QueueTable& table, int32 pos, int32 numSamples) const
{
    int32 end = numSamples;
    for (uint32_t id = 0; id < kNumParams; ++id) {
        IParamValueQueue* queue = table.queue[id];
        if (!queue || table.next[id] >= queue->getPointCount())
            continue;
        int32 offset = 0;
        ParamValue value = 0.0;
        if (queue->getPoint(table.next[id], offset, value) != kResultOk)
            continue;
        // Never a cut at or before pos, whatever the host's offsets say.
        const int32 cut = offset > pos + 1 ? offset : pos + 1;
        if (cut < end)
            end = cut;
    }
    return end;
}

template <typename Sample>
tresult Processor::processFrames(ProcessData& data, QueueTable& table)
{
    if (data.numInputs != 1 || data.numOutputs != 1 || !data.inputs || !data.outputs)
        return kInvalidArgument;
    const AudioBusBuffers& inBus = data.inputs[0];
    AudioBusBuffers& outBus = data.outputs[0];
    const int32 numChannels = outBus.numChannels;
    if (numChannels != 1 && numChannels != 2)
        return kInvalidArgument;
    if (inBus.numChannels != numChannels)
        return kInvalidArgument;
    if (inputScratch[0].size() < static_cast<size_t>(data.numSamples))
        return kInvalidArgument; // also every block before the first accepted set-up
    Sample** outChannels = channelsOf<Sample>(outBus);
    if (!outChannels || !outChannels[0] || (numChannels == 2 && !outChannels[1]))
        return kInvalidArgument;
    Sample** inChannels = channelsOf<Sample>(inBus);

    constexpr bool kWide = std::is_same_v<Sample, Sample64>;
    const int32 numSamples = data.numSamples;
    outBus.silenceFlags = 0;
    bool nonSilent[2] = {false, false};

    int32 pos = 0;
    while (pos < numSamples) {
        applyParameterPoints(table, pos);
        const int32 end = subBlockEnd(table, pos, numSamples);
        const int32 len = end - pos;

        const float* in[2] = {nullptr, nullptr};
        float* out[2] = {nullptr, nullptr};
        for (int32 ch = 0; ch < numChannels; ++ch) {
            const bool silent = ((inBus.silenceFlags >> ch) & 1) != 0 || !inChannels || !inChannels[ch];
            float* scratchIn = inputScratch[ch].data();
            if constexpr (kWide) {
                const Sample64* host = silent ? nullptr : inChannels[ch] + pos;
                for (int32 i = 0; i < len; ++i)
                    scratchIn[i] = silent ? 0.0f : static_cast<float>(host[i]);
                in[ch] = scratchIn;
                out[ch] = outputScratch[ch].data();
            } else {
                if (silent) {
                    std::fill(scratchIn, scratchIn + len, 0.0f);
                    in[ch] = scratchIn;
                } else {
                    in[ch] = inChannels[ch] + pos;
                }
                out[ch] = outChannels[ch] + pos;
            }
        }

        const ParamSnapshot params = snapshot();
        const bool bypass = bypassed();
        engine.processBlock(in, out, static_cast<uint32_t>(numChannels), static_cast<uint32_t>(len), params, bypass);
        raiseMeter(inputMeter, engine.blockPeakIn);
        raiseMeter(outputMeter, engine.blockPeakOut);

        for (int32 ch = 0; ch < numChannels; ++ch) {
            const float* rendered = out[ch];
            for (int32 i = 0; i < len; ++i) {
                // Negative zero is silence; a NaN is not.
                if (!(rendered[i] == 0.0f))
                    nonSilent[ch] = true;
                if constexpr (kWide)
                    outChannels[ch][pos + i] = static_cast<Sample64>(rendered[i]);
            }
        }
        pos = end;
    }

    for (int32 ch = 0; ch < numChannels; ++ch) {
        if (!nonSilent[ch])
            outBus.silenceFlags |= uint64(1) << ch;
    }
    return kResultOk;
}

FUnknown* createProcessorInstance(void* /*context*/)
{
    try {
        return static_cast<IAudioProcessor*>(new Processor());
    } catch (...) {
        return nullptr;
    }
}

} // namespace vk
