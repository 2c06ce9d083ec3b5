// The plug-in's parameters: IDs, the constant table, the published list and the
// three rules that turn normalized values (host, controller) into plain values
// (processor, state record, editor) and back.
#pragma once

#include <cstdint>

namespace vk {

enum ParamId : uint32_t {
    kInput = 0,
    kSecondHarmonic = 1,
    kThirdHarmonic = 2,
    kOutput = 3,
    kSerialRouting = 4,
    kSecondEnabled = 5,
    kThirdEnabled = 6,
    kInvertPolarity = 7,
    kMix = 8,
    kEffectEnabled = 9,
    kBoldMode = 10,
    kOutputAffectsHarmonicsOnly = 11,
    kSoloHarmonics = 12,
    kBypass = 13, // host bypass: held normalized, never passes the rules below
};

constexpr uint32_t kNumParams = 14;      // IDs 0 to 13
constexpr uint32_t kNumTableParams = 13; // IDs 0 to 12 have a table row

// Plain ranges and defaults, index = ID 0 to 12.
extern const float kParamMin[kNumTableParams];
extern const float kParamMax[kNumTableParams];
extern const float kParamDefault[kNumTableParams];
extern const char* const kParamTitles[kNumTableParams];
// "dB", "%" or null for a switch.
extern const char16_t* const kParamUnits[kNumTableParams];

// What the host sees, in host index order (the bypass follows them).
constexpr uint32_t kNumPublishedParams = 11;
constexpr ParamId kPublishedParams[kNumPublishedParams] = {
    kInput,         kSecondHarmonic, kThirdHarmonic, kOutput,
    kSecondEnabled, kThirdEnabled,   kInvertPolarity, kMix,
    kEffectEnabled, kOutputAffectsHarmonicsOnly,      kSoloHarmonics,
};

// A switch has no units, step count 1 and the plain range 0 to 1.
constexpr bool isSwitch(uint32_t id) { return id >= kSerialRouting && id != kMix; }

// The plain values of IDs 0 to 12 for one engine call, copied from the processor.
struct ParamSnapshot {
    float values[kNumTableParams];
    float operator[](uint32_t id) const { return values[id]; }
};

// Above the maximum gives the maximum, then below the minimum the minimum; a NaN
// passes unchanged.
float clampToRange(uint32_t id, float plain);
// Normalized (clamped to 0..1) to plain; NaN and IDs 4 and 10 give the default.
float normalizedToPlain(uint32_t id, double normalized);
// Plain to normalized in float precision; non-finite values and IDs 4 and 10
// count as the default, others are clamped first.
double plainToNormalized(uint32_t id, float plain);
// A finite plain value to its stored form: clamped, or the default for IDs 4 and 10.
float constrainPlain(uint32_t id, float plain);

} // namespace vk
