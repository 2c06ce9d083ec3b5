// The class IDs of the processor and the controller, as the factory registers
// them and as the processor names its controller.
#pragma once

#include "pluginterfaces/base/funknown.h"

namespace vk {

// {3F6B2E90-81C4-4D7A-9E25-6B0D4C1A7F38}
extern const Steinberg::FUID kProcessorUID;
// {A94E07D2-5C31-4B8E-86F0-2D7C9B4E1A65}
extern const Steinberg::FUID kControllerUID;

} // namespace vk
