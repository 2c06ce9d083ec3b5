/*
 * Builds the 1 kHz test tone and measures rendered outputs: one tone's amplitude by correlation at
 * a single frequency, and the largest sample error against the input shifted by the latency.
 */
#include "measurement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace provask {

std::vector<float> makeTestSignal ()
{
    std::vector<float> signal (kTestSignalLength);
    for (int n = 0; n < kTestSignalLength; ++n)
    {
        const double phase = static_cast<double> (n) * kAngular1kHz / kSampleRate;
        signal[n] = static_cast<float> (std::sin (phase) * static_cast<double> (kTestToneAmplitude));
    }
    return signal;
}

// Correlates samples from 48000 on with a sine and a cosine at omega. For a tone of amplitude A
// over the 48000 samples of a 96000-sample render, the magnitude of the sums is about A × 24000,
// so 2 × hypot / 48000 gives A.
double toneAmplitude (const std::vector<float>& samples, double omega)
{
    const int window = static_cast<int> (kSampleRate);
    if (samples.size () < static_cast<size_t> (window) + 1)
        return 0.0;
    double sinSum = 0.0;
    double cosSum = 0.0;
    for (size_t n = static_cast<size_t> (window); n < samples.size (); ++n)
    {
        // Time counts from the first rendered sample, not from the window start.
        const double t = static_cast<double> (n) * omega / kSampleRate;
        const double y = static_cast<double> (samples[n]);
        sinSum += y * std::sin (t);
        cosSum += y * std::cos (t);
    }
    return 2.0 * std::hypot (cosSum, sinSum) / kSampleRate;
}

double exactDelayDeviation (const std::vector<float>& output, const std::vector<float>& input)
{
    const size_t length = std::min (output.size (), input.size () + kLatencySamples);
    double largest = 0.0;
    for (size_t m = kLatencySamples; m < length; ++m)
    {
        const float deviation = std::fabs (output[m] - input[m - kLatencySamples]);
        // std::max would drop a NaN, because comparisons with it are false, so it is returned
        // directly.
        if (std::isnan (deviation))
            return std::numeric_limits<double>::quiet_NaN ();
        largest = std::max (largest, static_cast<double> (deviation));
    }
    return largest;
}

} // namespace provask
