// Steinberg::Vst::AudioEffect: a Component that is also an IAudioProcessor.
// Debian's copy of the VST 3 SDK lacks this class; this is the project's own
// version, written from the interface declarations, with the SDK's name and
// include path so that plug-in code includes it as it would with the whole SDK.
#pragma once

#include "public.sdk/source/vst/vstbus.h"
#include "public.sdk/source/vst/vstcomponent.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace Steinberg {
namespace Vst {

class AudioEffect : public Component, public IAudioProcessor, public IProcessContextRequirements
{
public:
    // processSetup starts as kRealtime, kSample32, 1024 frames, 44100 Hz.
    AudioEffect ();

    AudioBus* addAudioInput (const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
                             int32 flags = BusInfo::kDefaultActive);
    AudioBus* addAudioOutput (const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
                              int32 flags = BusInfo::kDefaultActive);
    AudioBus* getAudioInput (int32 index);
    AudioBus* getAudioOutput (int32 index);

    //---IAudioProcessor
    tresult PLUGIN_API setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                           SpeakerArrangement* outputs, int32 numOuts) SMTG_OVERRIDE;
    tresult PLUGIN_API getBusArrangement (BusDirection dir, int32 index,
                                          SpeakerArrangement& arr) SMTG_OVERRIDE;
    tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) SMTG_OVERRIDE;
    uint32 PLUGIN_API getLatencySamples () SMTG_OVERRIDE;
    tresult PLUGIN_API setupProcessing (ProcessSetup& setup) SMTG_OVERRIDE;
    tresult PLUGIN_API setProcessing (TBool state) SMTG_OVERRIDE;
    tresult PLUGIN_API process (ProcessData& data) SMTG_OVERRIDE;
    uint32 PLUGIN_API getTailSamples () SMTG_OVERRIDE;

    //---IProcessContextRequirements
    uint32 PLUGIN_API getProcessContextRequirements () SMTG_OVERRIDE;

    OBJ_METHODS (AudioEffect, Component)
    DEFINE_INTERFACES
        DEF_INTERFACE (IAudioProcessor)
        DEF_INTERFACE (IProcessContextRequirements)
    END_DEFINE_INTERFACES (Component)
    REFCOUNT_METHODS (Component)

protected:
    ProcessSetup processSetup;
};

} // namespace Vst
} // namespace Steinberg
