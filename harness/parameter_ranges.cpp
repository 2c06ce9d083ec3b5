/*
 * Holds the harness's own per-ID minimum, maximum and default tables and maps a plain value to the
 * normalized value sent to the plug-in. Example: an output of 12 over −24 to 24 gives 36 / 48 =
 * 0.75.
 */
#include "parameter_ranges.h"

namespace provask {

//                                       In   2nd  3rd  Out  Ser  2On  3On  Inv  Mix  FxOn Bold OutH Solo
const float kParamMin[kNumTableParams] = {-6,  0,   0,   -24, 0,   0,   0,   0,   0,   0,   0,   0,   0};
const float kParamMax[kNumTableParams] = {6,   100, 100, 24,  1,   1,   1,   1,   100, 1,   1,   1,   1};
const float kParamDefault[kNumTableParams] = {0, 0, 0,   0,   1,   1,   1,   0,   100, 1,   0,   1,   0};

double plainToNormalized (int id, float plain)
{
    if (id == kBypassId)
        return static_cast<double> (plain);
    float v = plain;
    // IDs 4 and 10 skip clamping, and any plain value becomes the default: ID 4 yields 1.0 and ID
    // 10 yields 0.0.
    if (id == kSerialRoutingId || id == kBoldModeId)
        v = kParamDefault[id];
    else if (v > kParamMax[id])
        v = kParamMax[id];
    else if (v < kParamMin[id])
        v = kParamMin[id];
    const float normalized = (v - kParamMin[id]) / (kParamMax[id] - kParamMin[id]);
    return static_cast<double> (normalized);
}

} // namespace provask
