// Typed-in parameter values: what a host hands the controller to convert,
// read back into a plain value.
#pragma once

#include "pluginterfaces/vst/vsttypes.h"

namespace vk {

// Reads `text` as a plain value: a decimal number (sign, digits, an optional
// fraction and exponent) that may be followed by `units` (null or empty for
// none), or, when `isSwitch`, also "On" (1) and "Off" (0); white space may
// surround number and unit. False, with `plain` untouched, for any other text,
// a null one, and a number that a double cannot hold.
bool readValueText(const Steinberg::Vst::TChar* text, const Steinberg::Vst::TChar* units, bool isSwitch,
                   double& plain);

} // namespace vk
