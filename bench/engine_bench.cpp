// Renders stereo 48 kHz audio in blocks of 512 through the engine with both
// harmonics at 50 % and prints one JSON line: frames per second and the
// real-time factor (seconds of stereo audio rendered per second of CPU).
#include <cmath>
#include <cstdio>
#include <vector>

#include <windows.h>

#include "engine.h"

namespace {

// CPU time of this process, user and kernel, in seconds.
double cpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME& f) {
        return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
}

} // namespace

int main()
{
    constexpr double kRate = 48000.0;
    constexpr unsigned kBlock = 512;
    constexpr unsigned kBlocks = 1000; // 10.7 s of audio
    constexpr int kRounds = 3;         // best of three against a noisy machine
    constexpr double kTwoPi = 6.283185307179586;

    vk::ParamSnapshot params;
    for (unsigned id = 0; id < vk::kNumTableParams; ++id)
        params.values[id] = vk::kParamDefault[id];
    params.values[vk::kSecondHarmonic] = 50.0f;
    params.values[vk::kThirdHarmonic] = 50.0f;

    // A 220 Hz tone at -6 dBFS, with a second tone on the right channel.
    const unsigned total = kBlock * kBlocks;
    std::vector<float> left(total), right(total), outL(kBlock), outR(kBlock);
    for (unsigned n = 0; n < total; ++n) {
        left[n] = 0.5f * static_cast<float>(std::sin(kTwoPi * 220.0 * n / kRate));
        right[n] = 0.5f * static_cast<float>(std::sin(kTwoPi * 330.0 * n / kRate));
    }

    static vk::Engine engine;
    double best = 1e300;
    float sink = 0.0f;
    for (int round = 0; round < kRounds; ++round) {
        engine.prepare(kRate);
        engine.snapToTargets(params, false);
        engine.reset();
        const double start = cpuSeconds();
        for (unsigned b = 0; b < kBlocks; ++b) {
            const float* in[2] = {left.data() + b * kBlock, right.data() + b * kBlock};
            float* out[2] = {outL.data(), outR.data()};
            engine.processBlock(in, out, 2, kBlock, params, false);
            sink += outL[kBlock - 1] + outR[kBlock - 1];
        }
        const double seconds = cpuSeconds() - start;
        if (seconds < best)
            best = seconds;
    }

    const double audioSeconds = total / kRate;
    std::printf("{\"benchmark\":\"engine\",\"rate_hz\":48000,\"channels\":2,\"block\":%u,"
                "\"frames\":%u,\"cpu_seconds\":%.4f,\"frames_per_second\":%.0f,"
                "\"realtime_factor\":%.2f,\"checksum\":%.6g}\n",
                kBlock, total, best, total / best, audioSeconds / best, static_cast<double>(sink));
    return 0;
}
