// Everything one Provask run holds. main owns it; the check sequence fills it and
// the teardown releases it.
#pragma once

#include "render.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"

#include <array>
#include <string>
#include <vector>

namespace provask {

enum class StateFileAction
{
    none,
    write,
    read
};

struct HarnessRun
{
    // From the command line.
    StateFileAction stateAction = StateFileAction::none;
    std::wstring stateFilePath;

    // Plug-in objects, each holding one reference.
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;

    // Host-side objects; they belong to Provask and may outlive the module.
    Steinberg::Vst::HostApplication* hostContext = nullptr;
    Steinberg::Vst::ParameterChanges* changes = nullptr;
    Steinberg::Vst::ProcessData processData;
    RenderContext renderContext;

    std::vector<float> signal;
    std::vector<float> base, boosted, solo, bypassed, reference, probe;

    Steinberg::MemoryStream* savedStream = nullptr;
    Steinberg::MemoryStream* exportStream = nullptr;
    Steinberg::MemoryStream* constrainedStream = nullptr;
    Steinberg::MemoryStream* editedStream = nullptr;
    Steinberg::MemoryStream* foreignMagicStream = nullptr;
    Steinberg::MemoryStream* shortStream = nullptr;
    std::vector<char> editedCopy;
    std::array<char, 8> zeroBytes {};

    double harmonicGainDb = 0.0;
    double fundamentalChangeDb = 0.0;
};

} // namespace provask
