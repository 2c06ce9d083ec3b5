// The edit controller: the host's view of the parameters, a mirror of the
// processor's state record, and the mailbox for the meter peaks that the
// processor sends back.
#pragma once

#include <atomic>

#include "public.sdk/source/vst/vsteditcontroller.h"

namespace vk {

class Controller : public Steinberg::Vst::EditControllerEx1 {
public:
    using tresult = Steinberg::tresult;

    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex, Steinberg::Vst::ParameterInfo& info) override;
    tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID tag, Steinberg::Vst::ParamValue value) override;
    tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID tag, Steinberg::Vst::TChar* string,
                                             Steinberg::Vst::ParamValue& valueNormalized) override;
    tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    // Peaks of the latest meter reply not yet taken by the edit bridge; only
    // ever touched by atomic exchange.
    std::atomic<float> inputMeter{0.0f};
    std::atomic<float> outputMeter{0.0f};
};

// The create function of the controller's class: a new controller as its
// IEditController interface, holding its one initial reference; null when it
// cannot be made.
Steinberg::FUnknown* createControllerInstance(void* context);

} // namespace vk
