// The test tone and the measurements taken on rendered outputs.
#pragma once

#include <vector>

namespace provask {

constexpr double kSampleRate = 48000.0;
constexpr int kTestSignalLength = 96000; // two seconds
constexpr float kTestToneAmplitude = 0.125f;
constexpr double kAngular1kHz = 6283.185307179586;  // 2 pi x 1000
constexpr double kAngular3kHz = 18849.55592153876;  // 2 pi x 3000
constexpr int kLatencySamples = 164;

// The 1 kHz sine of amplitude 0.125 that every render plays, starting at phase 0.
std::vector<float> makeTestSignal ();

// Amplitude of the angular frequency omega (radians per second) over the second
// second of a rendering (samples 48000 on); 0 for 48000 samples or fewer.
double toneAmplitude (const std::vector<float>& samples, double omega);

// Largest |output[m] - input[m - 164]| from m = 164 on, in single precision.
// A deviation that is not a number makes the result not a number.
double exactDelayDeviation (const std::vector<float>& output, const std::vector<float>& input);

} // namespace provask
