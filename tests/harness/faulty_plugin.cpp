/*
 * Builds a plug-in factory whose processor and controller are the real classes with at most one
 * Fault injected. Each override calls the base class and then bends the call's input or result
 * only when its Fault is chosen. Factory passes a pointer to its own fault as the registration
 * context; createProcessor and createController copy it into each new object, so the object keeps
 * its fault. The processor's process records whether a kBoldMode queue was seen and then rescales
 * output channel 0 after rendering. Its setState reads the record once itself and passes a copy of
 * the bytes it got to the base class.
 */
#include "faulty_plugin.h"

#include "class_ids.h"
#include "controller.h"
#include "parameters.h"
#include "processor.h"
#include "state_record.h"

#include "pluginterfaces/base/smartpointer.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/main/pluginfactory.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace faulty {

namespace {

// Null changes or a null queue at an index count as "no queue". Only the parameter ID is checked,
// not the points.
bool carriesQueueFor (IParameterChanges* changes, ParamID id)
{
    for (int32 q = 0; changes && q < changes->getParameterCount (); ++q)
    {
        IParamValueQueue* queue = changes->getParameterData (q);
        if (queue && queue->getParameterId () == id)
            return true;
    }
    return false;
}

class Processor : public vk::Processor
{
public:
    explicit Processor (Fault fault) : fault (fault) {}

    uint32 PLUGIN_API getLatencySamples () override
    {
        const uint32 latency = vk::Processor::getLatencySamples ();
        return fault == Fault::latency ? latency + 1 : latency;
    }

    tresult PLUGIN_API process (ProcessData& data) override
    {
        // Once set, boldQueued stays set for the object's life, so every later render comes out
        // scaled by 1.0001.
        if (fault == Fault::boldQueueChanges && carriesQueueFor (data.inputParameterChanges, vk::kBoldMode))
            boldQueued = true;
        const tresult result = vk::Processor::process (data);
        // Provask measures output channel 0 of 32-bit renders, which all channels share.
        const float scale = outputScale ();
        // The scale is applied only after the base class has rendered, and only for 32-bit blocks
        // with samples. Zero-frame flush calls carry no buffers to scale.
        if (scale != 1.0f && data.numSamples > 0 && data.symbolicSampleSize == kSample32)
        {
            for (int32 i = 0; i < data.numSamples; ++i)
                data.outputs[0].channelBuffers32[0][i] *= scale;
        }
        return result;
    }

    tresult PLUGIN_API getState (IBStream* state) override
    {
        const tresult result = vk::Processor::getState (state);
        // The extra byte is written only after a successful base write, and its own write result
        // is ignored, so the call still answers kResultOk.
        if (fault == Fault::oversizedState && result == kResultOk)
        {
            char extra = 0;
            state->write (&extra, 1, nullptr);
        }
        return result;
    }

    tresult PLUGIN_API setState (IBStream* state) override
    {
        // Provask's records are never longer than one record.
        vk::StateRecord record {};
        int32 got = 0;
        // One read of up to sizeof record bytes. got, not the result code, decides whether the
        // record counts as whole.
        state->read (&record, sizeof record, &got);
        const bool whole = got == static_cast<int32> (sizeof record);
        // The routing value is looked at only in a whole record, so a short read never triggers
        // refusesEditedState or keepsRouting.
        const bool routingOff = whole && record.values[vk::kSerialRouting] == 0.0f;
        if (fault == Fault::acceptsShortState && !whole)
            return kResultOk;
        if (fault == Fault::acceptsForeignMagic && std::memcmp (record.magic, "VK12", 4) == 0)
            return kResultOk;
        if (fault == Fault::refusesEditedState && routingOff)
            return kResultFalse;

        // The base class reads exactly the got bytes taken here, from a stream of its own, so its
        // checks run on the same data.
        IPtr<MemoryStream> copy = owned (new MemoryStream (&record, got));
        const tresult result = vk::Processor::setState (copy);
        // This undoes the base class's constraint: routing ends at 0 after a successful load of a
        // record that asked for 0.
        if (fault == Fault::keepsRouting && result == kResultOk && routingOff)
            paramValues[vk::kSerialRouting] = 0.0f;
        return result;
    }

private:
    const Fault fault;
    bool boldQueued = false;

    float outputScale () const
    {
        // A gain of 0.0012 dB as an amplitude factor, 10^(0.0012/20), which is about 1.000138.
        static const float louder = std::pow (10.0f, 0.0012f / 20.0f);
        // kOutput holds plain dB, so any value other than 0 counts as raised.
        const bool outputRaised = paramValues[vk::kOutput].load () != 0.0f;
        switch (fault)
        {
            case Fault::gainHigh: return outputRaised ? louder : 1.0f;
            case Fault::gainLow: return outputRaised ? 1.0f / louder : 1.0f;
            case Fault::boldQueueChanges: return boldQueued ? 1.0001f : 1.0f;
            default: return 1.0f;
        }
    }
};

class Controller : public vk::Controller
{
public:
    explicit Controller (Fault fault) : fault (fault) {}

    tresult PLUGIN_API getParameterInfo (int32 index, ParameterInfo& info) override
    {
        // 7 - index swaps 3 and 4 (7 - 3 = 4, 7 - 4 = 3). All other indexes reach the base class
        // unchanged.
        if (fault == Fault::parameterOrder && (index == 3 || index == 4))
            index = 7 - index;
        const tresult result = vk::Controller::getParameterInfo (index, info);
        if (fault == Fault::emptyTitle && info.id == vk::kMix)
            info.title[0] = 0;
        if (fault == Fault::nonFiniteDefault && info.id == vk::kBypass)
            info.defaultNormalizedValue = std::numeric_limits<double>::quiet_NaN ();
        return result;
    }

    tresult PLUGIN_API setParamNormalized (ParamID id, ParamValue value) override
    {
        // Answers kResultOk without calling the base class, so the stored value does not change
        // even though the call appears accepted.
        if ((fault == Fault::acceptsRouting && id == vk::kSerialRouting) ||
            (fault == Fault::acceptsBoldMode && id == vk::kBoldMode))
            return kResultOk;
        return vk::Controller::setParamNormalized (id, value);
    }

    tresult PLUGIN_API setComponentState (IBStream* state) override
    {
        // The post-increment lets the first call through (0 > 0 is false) and refuses every later
        // call.
        if (fault == Fault::oneComponentState && componentStates++ > 0)
            return kResultFalse;
        return vk::Controller::setComponentState (state);
    }

private:
    const Fault fault;
    int componentStates = 0;
};

FUnknown* createProcessor (void* context)
{
    // Casting to IAudioProcessor* picks one base before the conversion to FUnknown*, which is
    // needed because the processor inherits FUnknown along more than one path.
    return static_cast<IAudioProcessor*> (new Processor (*static_cast<const Fault*> (context)));
}

FUnknown* createController (void* context)
{
    return static_cast<IEditController*> (new Controller (*static_cast<const Fault*> (context)));
}

class Factory : public CPluginFactory
{
public:
    // The vendor string is chosen before the base class is built, because PFactoryInfo is passed
    // to the base constructor.
    explicit Factory (Fault fault)
    : CPluginFactory (PFactoryInfo (fault == Fault::vendorName ? "Morvane Audio" : "Morvane", "", "",
                                    PFactoryInfo::kUnicode)),
      fault (fault)
    {
        const PClassInfo processorClass (vk::kProcessorUID.toTUID (), PClassInfo::kManyInstances,
                                         kVstAudioEffectClass, "Vreskel");
        const PClassInfo controllerClass (vk::kControllerUID.toTUID (), PClassInfo::kManyInstances,
                                          kVstComponentControllerClass, "Vreskel");
        // The context points at this factory's own member. It is read only while an object is
        // being created, and the new object keeps a copy.
        registerClass (&processorClass, createProcessor, &this->fault);
        registerClass (&controllerClass, createController, &this->fault);
    }

private:
    Fault fault;
};

} // namespace

IPluginFactory* createFactory (Fault fault)
{
    // The new factory is returned with the reference it was created with, for the caller to
    // release.
    return new Factory (fault);
}

} // namespace faulty
