#include "engine_channel.h"

#include <cmath>

namespace vk {

EngineChannel::EngineChannel()
{
    dryDelay.clear();
    dcPrevIn = 0.0f;
    dcPrevOut = 0.0f;
}

void EngineChannel::clearHistory()
{
    outerStage.clearHistory();
    middleStage.clearHistory();
    innerStage.clearHistory();
    dryDelay.clear();
    dcPrevIn = 0.0f;
    dcPrevOut = 0.0f;
}

float EngineChannel::generate(float s, float a2, float a3, float pole)
{
    // Clamped first, so the polynomial stays bounded for every finite input.
    const float c = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
    const float e = (c * a2) * c;
    const float u = c + e;
    const float o3 = ((u * a3) * u) * u;
    const float h = e - o3;
    // One-pole high-pass against the DC that the even term produces.
    float y = dcPrevOut * pole + (h - dcPrevIn);
    // The one place where denormals are kept out.
    if (std::fabs(y) < 1e-25f)
        y = 0.0f;
    dcPrevIn = h;
    dcPrevOut = y;
    return y;
}

float EngineChannel::processSample(float x, float secondAmount, float thirdAmount, float dcPole)
{
    float b[2];
    outerStage.interpolate(x, b[0], b[1]);

    float m[4];
    middleStage.interpolate(b[0], m[0], m[1]);
    middleStage.interpolate(b[1], m[2], m[3]);

    float z[8];
    for (int k = 0; k < 4; ++k)
        innerStage.interpolate(m[k], z[2 * k], z[2 * k + 1]);

    for (float& s : z)
        s = generate(s, secondAmount, thirdAmount, dcPole);

    float q[4];
    for (int k = 0; k < 4; ++k)
        q[k] = innerStage.decimate(z[2 * k], z[2 * k + 1]);

    const float r0 = middleStage.decimate(q[0], q[1]);
    const float r1 = middleStage.decimate(q[2], q[3]);
    return outerStage.decimate(r0, r1);
}

} // namespace vk
