// The SDK's own handling of the messages that are not the plug-in's, shared by
// the processor and the controller.
#pragma once

#include "public.sdk/source/vst/vstcomponentbase.h"

namespace vk {

// Steinberg::Vst::ComponentBase::notify on the component, except for a
// "TextMessage" without an attribute list, whose list the SDK would read
// without a check: that one is refused with kResultFalse, as the SDK refuses a
// text message without text.
Steinberg::tresult baseNotify(Steinberg::Vst::ComponentBase& component, Steinberg::Vst::IMessage* message);

} // namespace vk
