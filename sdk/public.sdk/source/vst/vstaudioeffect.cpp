/*
 * Gives AudioEffect its audio buses and its default IAudioProcessor answers. Inputs and outputs
 * sit in two bus lists filled by one helper that reports failure as null rather than throwing. The
 * index lookups yield null for a missing or non-audio entry, which setBusArrangements and
 * getBusArrangement turn into error codes. setupProcessing records the host's setup in
 * processSetup, which starts from the constructor's values.
 */
#include "public.sdk/source/vst/vstaudioeffect.h"

#include <new>

namespace Steinberg {
namespace Vst {

namespace {

// Returns null when the bus cannot be created or stored, so no exception leaves here; on success
// the list owns the bus and the pointer stays valid while the list holds it.
AudioBus* addAudioBus (BusList& list, const TChar* name, SpeakerArrangement arr, BusType busType,
                       int32 flags)
{
    AudioBus* bus = new (std::nothrow) AudioBus (name, busType, flags, arr);
    if (!bus)
        return nullptr;
    // The list takes over the bus's initial reference; if it cannot grow, the
    // temporary pointer gives that reference back while the exception unwinds.
    try
    {
        list.push_back (IPtr<Bus> (bus, false));
    }
    catch (...)
    {
        return nullptr;
    }
    return bus;
}

AudioBus* audioBusAt (BusList& list, int32 index)
{
    // The signed check covers both ends: with two buses, indices -1 and 2 both give null.
    if (index < 0 || index >= static_cast<int32> (list.size ()))
        return nullptr;
    // FCast gives null for an entry that is not an AudioBus, so such a bus counts as missing.
    return FCast<AudioBus> (list[static_cast<size_t> (index)].get ());
}

} // namespace

AudioEffect::AudioEffect ()
{
    processSetup.processMode = kRealtime;
    processSetup.symbolicSampleSize = kSample32;
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.sampleRate = 44100.0;
}

AudioBus* AudioEffect::addAudioInput (const TChar* name, SpeakerArrangement arr, BusType busType,
                                      int32 flags)
{
    return addAudioBus (audioInputs, name, arr, busType, flags);
}

AudioBus* AudioEffect::addAudioOutput (const TChar* name, SpeakerArrangement arr, BusType busType,
                                       int32 flags)
{
    return addAudioBus (audioOutputs, name, arr, busType, flags);
}

AudioBus* AudioEffect::getAudioInput (int32 index)
{
    return audioBusAt (audioInputs, index);
}

AudioBus* AudioEffect::getAudioOutput (int32 index)
{
    return audioBusAt (audioOutputs, index);
}

tresult PLUGIN_API AudioEffect::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                    SpeakerArrangement* outputs, int32 numOuts)
{
    // A null array is accepted only with a count of 0, e.g. (nullptr, 0) for no inputs.
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
        return kInvalidArgument;
    // Fewer arrangements than buses is allowed; buses past the given counts keep their
    // arrangements.
    if (numIns > static_cast<int32> (audioInputs.size ()) ||
        numOuts > static_cast<int32> (audioOutputs.size ()))
        return kResultFalse;

    // Check every bus before changing any, so a refusal leaves all arrangements as they were.
    for (int32 i = 0; i < numIns; ++i)
        if (!getAudioInput (i))
            return kResultFalse;
    for (int32 i = 0; i < numOuts; ++i)
        if (!getAudioOutput (i))
            return kResultFalse;

    for (int32 i = 0; i < numIns; ++i)
        getAudioInput (i)->setArrangement (inputs[i]);
    for (int32 i = 0; i < numOuts; ++i)
        getAudioOutput (i)->setArrangement (outputs[i]);
    return kResultOk;
}

tresult PLUGIN_API AudioEffect::getBusArrangement (BusDirection dir, int32 index,
                                                   SpeakerArrangement& arr)
{
    AudioBus* bus = nullptr;
    // A direction other than kInput or kOutput leaves bus null and reads as an invalid argument,
    // like a bad index.
    if (dir == kInput)
        bus = getAudioInput (index);
    else if (dir == kOutput)
        bus = getAudioOutput (index);
    if (!bus)
        return kInvalidArgument;
    arr = bus->getArrangement ();
    return kResultOk;
}

tresult PLUGIN_API AudioEffect::canProcessSampleSize (int32 symbolicSampleSize)
{
    // Only 32-bit samples; kSample64 is refused, so setupProcessing returns kResultFalse for it.
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API AudioEffect::getLatencySamples ()
{
    return 0;
}

tresult PLUGIN_API AudioEffect::setupProcessing (ProcessSetup& setup)
{
    // Mode, block size and rate are taken even when the sample size is refused below;
    // subclasses rely on that order.
    processSetup.processMode = setup.processMode;
    processSetup.maxSamplesPerBlock = setup.maxSamplesPerBlock;
    processSetup.sampleRate = setup.sampleRate;

    if (canProcessSampleSize (setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;

    // Reached only on acceptance, so a refused size keeps the earlier one, kSample32 at first.
    processSetup.symbolicSampleSize = setup.symbolicSampleSize;
    return kResultOk;
}

tresult PLUGIN_API AudioEffect::setProcessing (TBool /*state*/)
{
    // kNotImplemented, as process below; this class handles no audio itself.
    return kNotImplemented;
}

tresult PLUGIN_API AudioEffect::process (ProcessData& /*data*/)
{
    return kNotImplemented;
}

uint32 PLUGIN_API AudioEffect::getTailSamples ()
{
    return kNoTail;
}

uint32 PLUGIN_API AudioEffect::getProcessContextRequirements ()
{
    return 0;
}

} // namespace Vst
} // namespace Steinberg
