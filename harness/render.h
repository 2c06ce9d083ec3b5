// Driving the processor as a host's audio thread would: whole-signal renders and
// zero-frame parameter flushes between them.
#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"

#include <vector>

namespace provask {

constexpr Steinberg::int32 kMaxBlockFrames = 512;
constexpr Steinberg::int32 kChangeListQueues = 14;

// What a render or a flush works on; the check sequence owns all four.
struct RenderContext
{
    Steinberg::Vst::ProcessData* data = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::ParameterChanges* changes = nullptr;
};

// Sets the process record up for the run: real-time mode, 32-bit samples, no
// buffers, the change list as its only parameter input and nothing else.
void prepareProcessData (Steinberg::Vst::ProcessData& data, Steinberg::Vst::ParameterChanges* changes);

// Sets up, activates and starts the processor, plays the input through it in blocks
// of 512 frames on 1 or 2 channels with 32- or 64-bit samples, then stops and
// deactivates it. Returns output channel 0, as long as the input.
std::vector<float> renderSignal (RenderContext& context, const std::vector<float>& input,
                                 Steinberg::int32 channels, Steinberg::int32 sampleSize);

// Delivers one plain value at offset 0 through a process call of zero frames.
void flushParameter (RenderContext& context, Steinberg::Vst::ParamID id, float plain);

// Delivers two normalized values, taken as they are, in one zero-frame call.
void flushNormalizedPair (RenderContext& context, Steinberg::Vst::ParamID firstId, double firstValue,
                          Steinberg::Vst::ParamID secondId, double secondValue);

} // namespace provask
