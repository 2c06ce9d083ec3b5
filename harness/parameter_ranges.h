// Provask's own copy of the plug-in's parameter ranges. Provask never reads the
// plug-in's tables: a module whose ranges drift from these fails the measurements.
#pragma once

namespace provask {

constexpr int kNumTableParams = 13; // IDs 0 to 12; ID 13 is the host bypass
constexpr int kSerialRoutingId = 4;
constexpr int kBoldModeId = 10;
constexpr int kBypassId = 13;

extern const float kParamMin[kNumTableParams];
extern const float kParamMax[kNumTableParams];
extern const float kParamDefault[kNumTableParams];

// Plain value to the normalized value the host sends, for IDs 0 to 13. The bypass
// passes unchanged; IDs 4 and 10 always give their defaults; the rest is clamped to
// the range and scaled in single precision.
double plainToNormalized (int id, float plain);

} // namespace provask
