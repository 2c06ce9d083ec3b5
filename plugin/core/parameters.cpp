/*
 * Holds the parameter table and the rules between normalized and plain values. IDs 4 and 10 always
 * resolve to their defaults; other values are clamped to their table range, and in the two
 * converters a non-finite value becomes the default.
 */
#include "parameters.h"

#include <cmath>

namespace vk {

// Rows by ID: the two gains in dB, the amounts and mix in percent, the switches from 0 to 1.
const float kParamMin[kNumTableParams] = {-6, 0, 0, -24, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const float kParamMax[kNumTableParams] = {6, 100, 100, 24, 1, 1, 1, 1, 100, 1, 1, 1, 1};
const float kParamDefault[kNumTableParams] = {0, 0, 0, 0, 1, 1, 1, 0, 100, 1, 0, 1, 0};

const char* const kParamTitles[kNumTableParams] = {
    "Input",          "Second Harmonic", "Third Harmonic",
    "Output",         "Serial Routing",  "Second Enabled",
    "Third Enabled",  "Invert Polarity", "Mix",
    "Effect Enabled", "Bold Mode",       "Output Affects Harmonics Only",
    "Solo Harmonics",
};

const char16_t* const kParamUnits[kNumTableParams] = {
    u"dB", u"%", u"%", u"dB", nullptr, nullptr, nullptr, nullptr, u"%", nullptr, nullptr, nullptr, nullptr,
};

namespace {

// The two unpublished parameters keep their defaults everywhere.
bool isFixed(uint32_t id) { return id == kSerialRouting || id == kBoldMode; }

} // namespace

float clampToRange(uint32_t id, float v)
{
    if (v > kParamMax[id])
        v = kParamMax[id];
    if (v < kParamMin[id])
        v = kParamMin[id];
    return v;
}

float normalizedToPlain(uint32_t id, double normalized)
{
    // A NaN fails both tests and stays NaN, to be caught below as non-finite.
    double c = normalized;
    if (normalized < 0)
        c = 0;
    else if (normalized > 1)
        c = 1;
    const float span = kParamMax[id] - kParamMin[id];
    // Product and sum in double, one rounding at the end.
    const float p = static_cast<float>(static_cast<double>(span) * c + static_cast<double>(kParamMin[id]));
    // The fixed IDs are checked after conversion, so whatever normalized value arrives for them,
    // the default comes back.
    if (isFixed(id) || !std::isfinite(p))
        return kParamDefault[id];
    return clampToRange(id, p);
}

double plainToNormalized(uint32_t id, float plain)
{
    float v = plain;
    if (isFixed(id) || !std::isfinite(v))
        v = kParamDefault[id];
    else
        v = clampToRange(id, v);
    // Input at 3 dB gives (3 + 6) / 12 = 0.75.
    const float n = (v - kParamMin[id]) / (kParamMax[id] - kParamMin[id]);
    return static_cast<double>(n);
}

float constrainPlain(uint32_t id, float plain)
{
    // Unlike the converters this passes a NaN on unchanged, so callers hand it finite values only.
    return isFixed(id) ? kParamDefault[id] : clampToRange(id, plain);
}

} // namespace vk
