/*
 * Designs the half-band taps: an ideal half-band low-pass sampled at its odd offsets, shaped by a
 * Kaiser window and normalised in double.
 */
#include "halfband_stage.h"

#include <algorithm>
#include <cmath>

namespace vk {

double besselI0(double z)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k <= 49; ++k) {
        term = (z * z / static_cast<double>(4 * k * k)) * term;
        sum = sum + term;
        // Stops once a term is below 1e-16 of the sum, where adding it no longer changes a double;
        // 49 terms cap the loop.
        if (sum * 1e-16 > term)
            break;
    }
    return sum;
}

void designHalfbandTaps(float* taps, uint32_t n)
{
    const double i0Beta = besselI0(12.0);
    const int count = static_cast<int>(n);
    double sum = 0.0;
    for (int q = 0; q < count; ++q) {
        // For 4 taps, t runs -3, -1, 1, 3, so x = t / count stays within (-1, 1).
        const int t = 2 * q - (count - 1); // odd offsets from the centre
        const double x = static_cast<double>(t) / count;
        // sin(t pi/2) / (t pi), the ideal half-band response at offset t.
        const double ideal = std::sin(t * 1.5707963267948966) / (t * 3.141592653589793);
        const double arg = 12.0 * std::sqrt(std::max(0.0, 1.0 - x * x));
        taps[q] = static_cast<float>((ideal * besselI0(arg)) / i0Beta);
        sum += static_cast<double>(taps[q]);
    }
    // With the centre's 0.5 the whole filter then passes DC with gain 1.
    const double scale = 0.5 / sum;
    for (int q = 0; q < count; ++q)
        taps[q] = static_cast<float>(static_cast<double>(taps[q]) * scale);
}

} // namespace vk
