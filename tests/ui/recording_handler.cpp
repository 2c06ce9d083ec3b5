/*
 * Records each beginEdit, performEdit and endEdit through record, with the controller's normalized
 * value for that ID at the time of the call. trace and performed then read the calls back in
 * order.
 */
#include "recording_handler.h"

#include <sstream>

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API RecordingHandler::beginEdit(ParamID id) { return record(kBegin, id, 0.0); }

tresult PLUGIN_API RecordingHandler::performEdit(ParamID id, ParamValue value) { return record(kPerform, id, value); }

tresult PLUGIN_API RecordingHandler::endEdit(ParamID id) { return record(kEnd, id, 0.0); }

tresult PLUGIN_API RecordingHandler::queryInterface(const TUID iid, void** obj)
{
    // Only IComponentHandler and FUnknown are answered, and each answer adds a reference.
    if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<IComponentHandler*>(this);
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

std::string RecordingHandler::trace() const
{
    std::ostringstream out;
    for (const Call& call : calls) {
        // A space goes only between entries, so no calls give an empty trace.
        if (out.tellp() > 0)
            out << ' ';
        out << (call.kind == kBegin ? 'b' : call.kind == kPerform ? 'p' : 'e') << call.id;
    }
    return out.str();
}

std::vector<double> RecordingHandler::performed() const
{
    std::vector<double> values;
    for (const Call& call : calls)
        if (call.kind == kPerform)
            values.push_back(call.value);
    return values;
}

tresult RecordingHandler::record(Kind kind, ParamID id, double value)
{
    // With no controller set, controllerValue is 0.
    calls.push_back({kind, id, value, controller ? controller->getParamNormalized(id) : 0.0});
    return kResultOk;
}
