// The host's side of edits, for the controller, bridge and editor tests:
// records every call in order, and what the controller held for that ID at
// the moment of the call. It lives in its test's fixture, so reference
// counting only counts.
#pragma once

#include <string>
#include <vector>

#include "public.sdk/source/vst/vsteditcontroller.h"

class RecordingHandler : public Steinberg::Vst::IComponentHandler {
public:
    enum Kind { kBegin, kPerform, kEnd };
    struct Call {
        Kind kind;
        Steinberg::Vst::ParamID id;
        double value;           // performEdit's value, else 0
        double controllerValue; // the controller's normalized value during the call
        bool operator==(const Call& o) const
        {
            return kind == o.kind && id == o.id && value == o.value && controllerValue == o.controllerValue;
        }
    };

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refs; }
    Steinberg::uint32 PLUGIN_API release() override { return --refs; }

    // The calls as "b3 p3 e3": begin, perform, end and the parameter ID.
    std::string trace() const;
    // The values of the performEdit calls, in order.
    std::vector<double> performed() const;

    Steinberg::Vst::EditController* controller = nullptr; // whose values each call records
    std::vector<Call> calls;
    Steinberg::uint32 refs = 1;

private:
    Steinberg::tresult record(Kind kind, Steinberg::Vst::ParamID id, double value);
};
