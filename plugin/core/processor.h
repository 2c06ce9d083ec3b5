// The audio processor component: owns the parameter values, the engine, the
// two meter peaks and the scratch buffers, and answers the host's component
// and audio-processor calls.
#pragma once

#include <atomic>
#include <vector>

#include "engine.h"
#include "parameters.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "public.sdk/source/vst/vstaudioeffect.h"

namespace vk {

class Processor : public Steinberg::Vst::AudioEffect {
public:
    using tresult = Steinberg::tresult;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;

    Processor();
    ~Processor() override;

    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
                                          Steinberg::Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override;

    Engine engine;
    // Plain values of IDs 0 to 12, the normalized bypass at ID 13.
    std::atomic<float> paramValues[kNumParams] = {};
    // Peaks since the meters were last taken: raised by process, taken by a
    // meter request, cleared by setActive.
    std::atomic<float> inputMeter{0.0f};
    std::atomic<float> outputMeter{0.0f};
    // All four hold the block size of the last accepted set-up (none before).
    std::vector<float> inputScratch[2];
    std::vector<float> outputScratch[2];

private:
    // One process call's view of the host's queues, by parameter ID.
    struct QueueTable {
        Steinberg::Vst::IParamValueQueue* queue[kNumParams];
        int32 next[kNumParams];
    };

    void applyParameterPoints(QueueTable& table, int32 position);
    void gatherQueues(Steinberg::Vst::IParameterChanges* changes, QueueTable& table) const;
    int32 subBlockEnd(const QueueTable& table, int32 pos, int32 numSamples) const;
    // Validates the buses, then renders the block sub-block by sub-block.
    template <typename Sample>
    tresult processFrames(Steinberg::Vst::ProcessData& data, QueueTable& table);
    tresult processOrRefuse(Steinberg::Vst::ProcessData& data);
    tresult answerMeterRequest();

    ParamSnapshot snapshot() const;
    bool bypassed() const;
};

// The create function of the processor's class: a new processor as its
// IAudioProcessor interface, holding its one initial reference; null when it
// cannot be made.
Steinberg::FUnknown* createProcessorInstance(void* context);

} // namespace vk
