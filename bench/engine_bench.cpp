// Times the engine on stereo 48 kHz audio in blocks of 512 with both harmonics
// at 50 %: the per-sample oracle and the block renderer on every instruction set
// this machine has, each on three signals, and the processor's whole process
// call in 32 and 64 bits. The signals: loud, two tones at -6 dBFS; quiet, noise
// at 1e-20, whose generator products are denormal; faint, noise at 1e-10, where
// only the generator's cubes are. The jobs take turns round
// after round and each keeps its best round, so that a noisy moment of the
// machine costs every job alike. Prints one JSON line.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "engine.h"
#include "engine_oracle.h"
#include "processor.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr uint32_t kBlocks = 1000; // 10.7 s of audio
constexpr uint32_t kFrames = kBlock * kBlocks;
constexpr int kRounds = 7;

struct Stereo {
    std::vector<float> left, right;
};

// A 220 Hz and a 330 Hz tone at -6 dBFS: the generator works at full tilt.
Stereo loudSignal()
{
    constexpr double kTwoPi = 6.283185307179586;
    Stereo s{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    for (uint32_t n = 0; n < kFrames; ++n) {
        s.left[n] = 0.5f * static_cast<float>(std::sin(kTwoPi * 220.0 * n / kRate));
        s.right[n] = 0.5f * static_cast<float>(std::sin(kTwoPi * 330.0 * n / kRate));
    }
    return s;
}

// Noise at a level far below hearing, like the last of a fading tail.
Stereo noiseSignal(float level)
{
    Stereo s{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    uint32_t state = 12345;
    const auto next = [&state, level] {
        state = state * 1664525u + 1013904223u;
        return (static_cast<float>(state >> 8) / 8388608.0f - 1.0f) * level;
    };
    for (uint32_t n = 0; n < kFrames; ++n) {
        s.left[n] = next();
        s.right[n] = next();
    }
    return s;
}

vk::ParamSnapshot benchParams()
{
    vk::ParamSnapshot p;
    for (uint32_t id = 0; id < vk::kNumTableParams; ++id)
        p.values[id] = vk::kParamDefault[id];
    p.values[vk::kSecondHarmonic] = 50.0f;
    p.values[vk::kThirdHarmonic] = 50.0f;
    return p;
}

// One way of rendering the signal, timed once per round.
struct Job {
    std::string name;
    virtual ~Job() = default;
    virtual void render(const Stereo& in) = 0;
    double best = 1e300;
    float checksum = 0.0f; // keeps the output alive
};

struct EngineJob : Job {
    bool oracle;
    std::unique_ptr<vk::Engine> engine = std::make_unique<vk::Engine>();
    std::vector<float> outL = std::vector<float>(kBlock), outR = std::vector<float>(kBlock);

    EngineJob(std::string jobName, bool useOracle, vk::SimdPath path) : oracle(useOracle)
    {
        name = std::move(jobName);
        engine->path = path;
    }

    void render(const Stereo& in) override
    {
        const vk::ParamSnapshot p = benchParams();
        engine->prepare(kRate);
        engine->snapToTargets(p, false);
        engine->reset();
        for (uint32_t b = 0; b < kBlocks; ++b) {
            const float* ins[2] = {in.left.data() + b * kBlock, in.right.data() + b * kBlock};
            float* outs[2] = {outL.data(), outR.data()};
            if (oracle)
                vk::oracle::processBlock(*engine, ins, outs, 2, kBlock, p, false);
            else
                engine->processBlock(ins, outs, 2, kBlock, p, false);
            checksum += outL[kBlock - 1] + outR[kBlock - 1];
        }
    }
};

// The host's view: ProcessData, buses, the sub-block loop, the silence scan,
// and in 64 bits the conversions on the way in and out.
struct ProcessJob : Job {
    int32 sampleSize;
    IPtr<vk::Processor> processor = owned(new vk::Processor());
    std::vector<float> out32[2];
    std::vector<double> in64[2], out64[2];

    ProcessJob(std::string jobName, int32 size) : sampleSize(size)
    {
        name = std::move(jobName);
        for (int ch = 0; ch < 2; ++ch) {
            out32[ch].resize(kBlock);
            in64[ch].resize(kFrames);
            out64[ch].resize(kBlock);
        }
        const vk::ParamSnapshot p = benchParams();
        for (uint32_t id = 0; id < vk::kNumTableParams; ++id)
            processor->paramValues[id].store(p.values[id]);
    }

    void render(const Stereo& in) override
    {
        for (uint32_t n = 0; n < kFrames; ++n) {
            in64[0][n] = in.left[n];
            in64[1][n] = in.right[n];
        }
        ProcessSetup setup{kRealtime, sampleSize, static_cast<int32>(kBlock), kRate};
        processor->setupProcessing(setup);
        processor->setActive(true);
        processor->setProcessing(true);

        float* inPtr32[2];
        float* outPtr32[2] = {out32[0].data(), out32[1].data()};
        double* inPtr64[2];
        double* outPtr64[2] = {out64[0].data(), out64[1].data()};
        AudioBusBuffers inBus, outBus;
        inBus.numChannels = outBus.numChannels = 2;
        ProcessData data;
        data.symbolicSampleSize = sampleSize;
        data.numSamples = static_cast<int32>(kBlock);
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        for (uint32_t b = 0; b < kBlocks; ++b) {
            inBus.silenceFlags = 0;
            if (sampleSize == kSample64) {
                inPtr64[0] = in64[0].data() + b * kBlock;
                inPtr64[1] = in64[1].data() + b * kBlock;
                inBus.channelBuffers64 = inPtr64;
                outBus.channelBuffers64 = outPtr64;
            } else {
                // The host's buffers are the engine's: the signal is only read.
                inPtr32[0] = const_cast<float*>(in.left.data()) + b * kBlock;
                inPtr32[1] = const_cast<float*>(in.right.data()) + b * kBlock;
                inBus.channelBuffers32 = inPtr32;
                outBus.channelBuffers32 = outPtr32;
            }
            processor->process(data);
            checksum += sampleSize == kSample64 ? static_cast<float>(out64[0][kBlock - 1] + out64[1][kBlock - 1])
                                                : out32[0][kBlock - 1] + out32[1][kBlock - 1];
        }
        processor->setProcessing(false);
        processor->setActive(false);
    }
};

double realtime(double seconds) { return kFrames / kRate / seconds; }

} // namespace

int main()
{
    const Stereo loud = loudSignal();
    const Stereo quiet = noiseSignal(1e-20f);
    const Stereo faint = noiseSignal(1e-10f);

    std::vector<std::unique_ptr<EngineJob>> engines;
    engines.push_back(std::make_unique<EngineJob>("oracle", true, vk::SimdPath::Sse2));
    std::vector<vk::SimdPath> paths;
    for (vk::SimdPath path : vk::kSimdPaths)
        if (vk::simdPathSupported(path)) {
            paths.push_back(path);
            engines.push_back(std::make_unique<EngineJob>(vk::simdPathName(path), false, path));
        }
    ProcessJob process32("process32", kSample32), process64("process64", kSample64);

    // Each engine job once per signal; the process call on the loud one.
    struct Timed {
        Job* job;
        const Stereo* signal;
        double best;
    };
    std::vector<Timed> timed;
    for (auto& e : engines) {
        timed.push_back({e.get(), &loud, 1e300});
        timed.push_back({e.get(), &quiet, 1e300});
        timed.push_back({e.get(), &faint, 1e300});
    }
    timed.push_back({&process32, &loud, 1e300});
    timed.push_back({&process64, &loud, 1e300});

    for (int round = 0; round < kRounds; ++round)
        for (Timed& t : timed) {
            // tools/bench pins the run to one CPU: the wall clock is this job's time.
            const double start = benchSeconds();
            t.job->render(*t.signal);
            const double seconds = benchSeconds() - start;
            if (seconds < t.best)
                t.best = seconds;
        }

    // timed[3i] to timed[3i + 2] are engine i on the loud, quiet and faint signal.
    const auto loudSeconds = [&](size_t i) { return timed[3 * i].best; };
    const auto quietSeconds = [&](size_t i) { return timed[3 * i + 1].best; };
    const auto faintSeconds = [&](size_t i) { return timed[3 * i + 2].best; };
    const size_t fastest = engines.size() - 1; // the widest path
    const double process32Seconds = timed[3 * engines.size()].best;
    const double process64Seconds = timed[3 * engines.size() + 1].best;

    std::string json = "{\"benchmark\":\"engine\",\"rate_hz\":48000,\"channels\":2,\"block\":512,\"frames\":" +
                       std::to_string(kFrames) + ",\"rounds\":" + std::to_string(kRounds) +
                       ",\"best_path\":\"" + engines[fastest]->name + "\"";
    char buf[96];
    const auto add = [&](const std::string& key, double value) {
        std::snprintf(buf, sizeof buf, ",\"%s\":%.2f", key.c_str(), value);
        json += buf;
    };
    for (size_t i = 0; i < engines.size(); ++i) {
        add(engines[i]->name + "_loud_realtime", realtime(loudSeconds(i)));
        add(engines[i]->name + "_quiet_realtime", realtime(quietSeconds(i)));
        add(engines[i]->name + "_faint_realtime", realtime(faintSeconds(i)));
    }
    add("process32_realtime", realtime(process32Seconds));
    add("process64_realtime", realtime(process64Seconds));
    for (size_t i = 1; i < engines.size(); ++i)
        add(engines[i]->name + "_over_oracle", loudSeconds(0) / loudSeconds(i));
    // Cost ratios: above 1 means the quiet or faint signal, or the process
    // call, costs more.
    for (size_t i = 0; i < engines.size(); ++i) {
        add(engines[i]->name + "_quiet_over_loud", quietSeconds(i) / loudSeconds(i));
        add(engines[i]->name + "_faint_over_loud", faintSeconds(i) / loudSeconds(i));
    }
    add("process32_over_engine", process32Seconds / loudSeconds(fastest));
    add("process64_over_engine", process64Seconds / loudSeconds(fastest));
    float checksum = process32.checksum + process64.checksum;
    for (auto& e : engines)
        checksum += e->checksum;
    std::snprintf(buf, sizeof buf, ",\"checksum\":%.6g}", static_cast<double>(checksum));
    json += buf;
    std::puts(json.c_str());
    return 0;
}
