// What the processor tests share: a processor that shows its stored set-up,
// the fourteen values as an array, the buffers of one audio block in either
// sample width, and a reference engine, rendered by the per-sample oracle and
// driven by hand with the cuts and values that a block's parameter points
// should produce.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "engine.h"
#include "engine_oracle.h"
#include "parameters.h"
#include "processor.h"

namespace vk_test {

using namespace Steinberg;
using namespace Steinberg::Vst;

using Values = std::array<float, vk::kNumParams>;
using Signal = std::vector<float>;

inline Values defaultValues()
{
    Values v{};
    for (uint32_t id = 0; id < vk::kNumTableParams; ++id)
        v[id] = vk::kParamDefault[id];
    v[vk::kBypass] = 0.0f;
    return v;
}

inline Values valuesOf(const vk::Processor& p)
{
    Values v{};
    for (uint32_t id = 0; id < vk::kNumParams; ++id)
        v[id] = p.paramValues[id].load();
    return v;
}

inline void storeValues(vk::Processor& p, const Values& v)
{
    for (uint32_t id = 0; id < vk::kNumParams; ++id)
        p.paramValues[id].store(v[id]);
}

inline vk::ParamSnapshot snapshotOf(const Values& v)
{
    vk::ParamSnapshot s;
    for (uint32_t id = 0; id < vk::kNumTableParams; ++id)
        s.values[id] = v[id];
    return s;
}

inline bool bypassOf(const Values& v) { return v[vk::kBypass] >= 0.5f; }

// The set-up lives in the SDK base, out of a host's sight.
class ProbedProcessor : public vk::Processor {
public:
    const ProcessSetup& setup() const { return processSetup; }
};

inline IPtr<ProbedProcessor> makeProcessor() { return owned(new ProbedProcessor()); }

inline ProcessSetup makeSetup(double rate, int32 block, int32 sampleSize = kSample32, int32 mode = kRealtime)
{
    ProcessSetup s;
    s.processMode = mode;
    s.symbolicSampleSize = sampleSize;
    s.maxSamplesPerBlock = block;
    s.sampleRate = rate;
    return s;
}

inline tresult setUp(vk::Processor& p, double rate, int32 block, int32 sampleSize = kSample32)
{
    ProcessSetup s = makeSetup(rate, block, sampleSize);
    return p.setupProcessing(s);
}

inline bool sameSetup(const ProcessSetup& a, const ProcessSetup& b)
{
    return a.processMode == b.processMode && a.symbolicSampleSize == b.symbolicSampleSize &&
           a.maxSamplesPerBlock == b.maxSamplesPerBlock && std::memcmp(&a.sampleRate, &b.sampleRate, 8) == 0;
}

// Bit for bit: controls, coefficients, taps, histories and peaks; not the block
// renderer's scratch, which comes last.
inline bool sameEngine(const vk::Engine& a, const vk::Engine& b)
{
    return std::memcmp(&a, &b, offsetof(vk::Engine, work)) == 0;
}

// An engine as an accepted set-up leaves it: prepared, snapped, cleared.
inline std::unique_ptr<vk::Engine> referenceEngine(double rate, const Values& v)
{
    auto e = std::make_unique<vk::Engine>();
    e->prepare(rate);
    e->snapToTargets(snapshotOf(v), bypassOf(v));
    e->reset();
    return e;
}

// A square wave under a falling envelope: rich in harmonics, and its magnitude
// falls from frame to frame, so a sub-block's input peak sits at its first frame.
inline Signal fallingSquare(int32 frames, float amplitude, int32 period, int32 phase = 0)
{
    Signal s(static_cast<size_t>(frames));
    for (int32 n = 0; n < frames; ++n) {
        const float envelope = amplitude * (1.0f - static_cast<float>(n) / static_cast<float>(2 * frames));
        s[n] = ((n + phase) / (period / 2)) % 2 == 0 ? envelope : -envelope;
    }
    return s;
}

// The buffers of one block and the ProcessData that points at them.
class AudioBlock {
public:
    AudioBlock(int32 channels, int32 frames, int32 sampleSize) : sampleSize(sampleSize)
    {
        for (int32 ch = 0; ch < 2; ++ch) {
            in32[ch].assign(frames, 0.0f);
            out32[ch].assign(frames, 0.0f);
            in64[ch].assign(frames, 0.0);
            out64[ch].assign(frames, 0.0);
            inPtr32[ch] = in32[ch].data();
            outPtr32[ch] = out32[ch].data();
            inPtr64[ch] = in64[ch].data();
            outPtr64[ch] = out64[ch].data();
        }
        inBus.numChannels = channels;
        outBus.numChannels = channels;
        if (sampleSize == kSample64) {
            inBus.channelBuffers64 = inPtr64;
            outBus.channelBuffers64 = outPtr64;
        } else {
            inBus.channelBuffers32 = inPtr32;
            outBus.channelBuffers32 = outPtr32;
        }
        data.symbolicSampleSize = sampleSize;
        data.numSamples = frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }
    AudioBlock(const AudioBlock&) = delete;
    AudioBlock& operator=(const AudioBlock&) = delete;

    // The output bus writes over the input buffers, as hosts often have it.
    void shareBuffers()
    {
        shared = true;
        if (sampleSize == kSample64)
            outBus.channelBuffers64 = inPtr64;
        else
            outBus.channelBuffers32 = inPtr32;
    }

    void setInput(int32 ch, const Signal& s)
    {
        for (size_t n = 0; n < s.size(); ++n) {
            in32[ch][n] = s[n];
            in64[ch][n] = s[n];
        }
    }

    // The host's output of one channel, in 64 bits whatever the width.
    std::vector<double> output(int32 ch) const
    {
        if (sampleSize == kSample64)
            return shared ? in64[ch] : out64[ch];
        const std::vector<float>& out = shared ? in32[ch] : out32[ch];
        return std::vector<double>(out.begin(), out.end());
    }

    void fillOutput(double v)
    {
        for (int32 ch = 0; ch < 2; ++ch) {
            std::fill(out32[ch].begin(), out32[ch].end(), static_cast<float>(v));
            std::fill(out64[ch].begin(), out64[ch].end(), v);
        }
    }

    int32 sampleSize;
    bool shared = false;
    std::vector<float> in32[2], out32[2];
    std::vector<double> in64[2], out64[2];
    float* inPtr32[2];
    float* outPtr32[2];
    double* inPtr64[2];
    double* outPtr64[2];
    AudioBusBuffers inBus, outBus;
    ProcessData data;
};

// A value change that a block's points should make: from this frame on, the
// stored value of id is stored (plain, or the normalized bypass). A step with
// the id kCutOnly only cuts the block there.
constexpr uint32_t kCutOnly = ~0u;

struct Step {
    int32 frame;
    uint32_t id;
    float stored;
};

struct ReferenceRun {
    std::vector<Signal> out;
    float maxPeakIn = 0.0f, maxPeakOut = 0.0f;   // over every sub-block
    float lastPeakIn = 0.0f, lastPeakOut = 0.0f; // of the last sub-block
};

// Renders one block on the reference engine, cutting it at every frame where a
// step falls (steps in frame order) and applying the steps there.
inline ReferenceRun renderReference(vk::Engine& engine, Values& values, const std::vector<Signal>& in,
                                    const std::vector<Step>& steps)
{
    const int32 frames = static_cast<int32>(in[0].size());
    const uint32_t channels = static_cast<uint32_t>(in.size());
    ReferenceRun run;
    run.out.assign(in.size(), Signal(static_cast<size_t>(frames)));
    size_t next = 0;
    int32 pos = 0;
    while (pos < frames) {
        while (next < steps.size() && steps[next].frame <= pos) {
            if (steps[next].id != kCutOnly)
                values[steps[next].id] = steps[next].stored;
            ++next;
        }
        const int32 end = next < steps.size() ? steps[next].frame : frames;
        const float* inPtr[2] = {in[0].data() + pos, channels > 1 ? in[1].data() + pos : nullptr};
        float* outPtr[2] = {run.out[0].data() + pos, channels > 1 ? run.out[1].data() + pos : nullptr};
        vk::oracle::processBlock(engine, inPtr, outPtr, channels, static_cast<uint32_t>(end - pos),
                                 snapshotOf(values), bypassOf(values));
        run.maxPeakIn = std::fmax(run.maxPeakIn, engine.blockPeakIn);
        run.maxPeakOut = std::fmax(run.maxPeakOut, engine.blockPeakOut);
        run.lastPeakIn = engine.blockPeakIn;
        run.lastPeakOut = engine.blockPeakOut;
        pos = end;
    }
    return run;
}

} // namespace vk_test
