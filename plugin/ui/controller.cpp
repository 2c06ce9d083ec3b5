#include "controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base_notify.h"
#include "editor.h"
#include "parameters.h"
#include "pluginterfaces/base/ustring.h"
#include "state_record.h"
#include "value_text.h"

namespace vk {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr const char* kMeterReplyId = "VreskelMeters";

int32 precisionOf(uint32_t id) { return (id == kInput || id == kOutput) ? 1 : 0; }

} // namespace

tresult PLUGIN_API Controller::initialize(FUnknown* context)
{
    // The base only refuses while it holds a host context; without one a
    // second initialize would register every parameter twice.
    if (parameters.getParameterCount() > 0)
        return kResultFalse;
    const tresult result = EditController::initialize(context);
    if (result != kResultOk)
        return result;

    try {
        // With room for every object, the container's only allocation left is
        // its index entry, made before it adopts the object.
        parameters.init(kNumPublishedParams + 1);
        for (ParamId id : kPublishedParams) {
            String128 title = {};
            UString(title, str16BufferSize(String128)).fromAscii(kParamTitles[id]);
            const bool toggle = isSwitch(id);
            const TChar* units = toggle ? nullptr : reinterpret_cast<const TChar*>(kParamUnits[id]);
            auto* parameter = new RangeParameter(title, id, units, kParamMin[id], kParamMax[id], kParamDefault[id],
                                                 toggle ? 1 : 0, ParameterInfo::kCanAutomate, kRootUnitId, nullptr);
            parameter->setPrecision(precisionOf(id));
            try {
                parameters.addParameter(parameter);
            } catch (const std::bad_alloc&) {
                parameter->release();
                throw;
            }
        }
        parameters.addParameter(STR16("Bypass"), nullptr, 1, 0.0,
                                ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, kBypass, kRootUnitId,
                                nullptr);
    } catch (const std::bad_alloc&) {
        // Back to where the call found us: no parameter and no host context.
        EditControllerEx1::terminate();
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult PLUGIN_API Controller::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    // The base indexes its list unchecked and throws for a bad index.
    if (paramIndex < 0 || paramIndex >= parameters.getParameterCount())
        return kResultFalse;
    return EditControllerEx1::getParameterInfo(paramIndex, info);
}

tresult PLUGIN_API Controller::setParamNormalized(ParamID tag, ParamValue value)
{
    // The parameter objects clamp, but keep a NaN, which no state record may hold.
    if (!std::isfinite(value))
        return kInvalidArgument;
    return EditControllerEx1::setParamNormalized(tag, value);
}

tresult PLUGIN_API Controller::getParamValueByString(ParamID tag, TChar* string, ParamValue& valueNormalized)
{
    Parameter* parameter = getParameterObject(tag);
    if (!parameter)
        return kResultFalse;
    const ParameterInfo& info = parameter->getInfo();
    double plain = 0.0;
    if (!readValueText(string, info.units, info.stepCount == 1, plain))
        return kResultFalse;
    // Clamped in the units the host shows, then the object's own conversion.
    plain = std::clamp(plain, parameter->toPlain(0.0), parameter->toPlain(1.0));
    valueNormalized = parameter->toNormalized(plain);
    return kResultOk;
}

tresult PLUGIN_API Controller::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    // The base reads its unit list with at(), which throws for a bad index.
    if (unitIndex < 0 || unitIndex >= getUnitCount())
        return kResultFalse;
    return EditControllerEx1::getUnitInfo(unitIndex, info);
}

tresult PLUGIN_API Controller::setComponentState(IBStream* state)
{
    float values[kNumParams] = {};
    if (!readState(state, values))
        return kResultFalse;
    // Not reported to the host: it is the host that hands us this state.
    for (uint32_t id = 0; id < kNumTableParams; ++id)
        setParamNormalized(id, plainToNormalized(id, values[id]));
    setParamNormalized(kBypass, values[kBypass]);
    return kResultOk;
}

tresult PLUGIN_API Controller::setState(IBStream* state)
{
    // The controller keeps nothing beyond the processor's record.
    return setComponentState(state);
}

tresult PLUGIN_API Controller::getState(IBStream* state)
{
    if (!state)
        return kInvalidArgument;
    // Before initialize and after terminate there are no values to save.
    if (parameters.getParameterCount() == 0)
        return kResultFalse;
    float values[kNumParams];
    for (uint32_t id = 0; id < kNumTableParams; ++id)
        values[id] = normalizedToPlain(id, getParamNormalized(id));
    values[kBypass] = static_cast<float>(getParamNormalized(kBypass));
    return writeState(state, values);
}

IPlugView* PLUGIN_API Controller::createView(FIDString name)
{
    if (!name || std::strcmp(name, ViewType::kEditor) != 0)
        return nullptr;
    return new (std::nothrow) Editor(this);
}

tresult PLUGIN_API Controller::notify(IMessage* message)
{
    const FIDString messageId = message ? message->getMessageID() : nullptr;
    if (!messageId || std::strcmp(messageId, kMeterReplyId) != 0)
        return baseNotify(*this, message);

    // A missing attribute, or a missing list, counts as a peak of 0.
    double input = 0.0;
    double output = 0.0;
    if (IAttributeList* attributes = message->getAttributes())
        attributes->getFloat("input", input);
    if (IAttributeList* attributes = message->getAttributes())
        attributes->getFloat("output", output);
    inputMeter.exchange(static_cast<float>(input));
    outputMeter.exchange(static_cast<float>(output));
    return kResultOk;
}

FUnknown* createControllerInstance(void* /*context*/)
{
    auto* controller = new (std::nothrow) Controller;
    if (!controller)
        return nullptr;
    return static_cast<IEditController*>(controller);
}

} // namespace vk
