// Times the engine on stereo 48 kHz audio with both harmonics at 50 %: the
// per-sample oracle and the block renderer on every instruction set this
// machine has, and the processor's whole process call in 32 and 64 bits.
// The signals, in blocks of 512 unless said:
// - loud: two tones at -6 dBFS, the reference for every ratio;
// - quiet: noise at 1e-20, whose generator products are subnormal; faint:
//   noise at 1e-10, where only the generator's cubes are;
// - noise at 1e-30, 1e-33, 1e-36, 1e-39, 1e-42 and 1e-45, where the filters'
//   products and sums are subnormal, then their inputs too;
// - fade: 20 s of noise falling steadily from -6 dBFS to 1e-45;
// - drop: the loud tones for 1 s, then noise at 1e-36 while the DC blocker's
//   tail still decays;
// - loud and fade again in blocks of 32, as a host with short blocks gives.
// The oracle renders the loud, quiet and faint signals only: on the tiny ones
// it takes minutes. The jobs take turns round after round and each keeps its
// best round, so that a noisy moment of the machine costs every job alike.
// Prints one JSON line, which also holds what single float operations cost on
// this CPU with normal and with subnormal numbers.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "engine.h"
#include "engine_oracle.h"
#include "float_op_costs.h"
#include "processor.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr uint32_t kShortBlock = 32;
constexpr uint32_t kFrames = kBlock * 1000; // 10.7 s of audio
constexpr uint32_t kFadeFrames = 960000;    // 20 s
constexpr int kRounds = 7;

struct Stereo {
    std::vector<float> left, right;
    uint32_t frames() const { return static_cast<uint32_t>(left.size()); }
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

// Uniform noise within +-1 times the gain of each frame, rounded once.
template <class Gain>
Stereo noiseSignal(uint32_t frames, Gain gain)
{
    Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    };
    for (uint32_t n = 0; n < frames; ++n) {
        const double g = gain(n);
        s.left[n] = static_cast<float>(next() * g);
        s.right[n] = static_cast<float>(next() * g);
    }
    return s;
}

// Noise at a level far below hearing, like the last of a fading tail.
Stereo noiseAt(double level)
{
    return noiseSignal(kFrames, [level](uint32_t) { return level; });
}

Stereo fadeSignal()
{
    const double octaves = std::log2(1e-45 / 0.5);
    return noiseSignal(kFadeFrames, [octaves](uint32_t n) { return 0.5 * std::exp2(octaves * n / kFadeFrames); });
}

Stereo dropSignal()
{
    Stereo s = noiseAt(1e-36);
    const Stereo loud = loudSignal();
    for (uint32_t n = 0; n < static_cast<uint32_t>(kRate); ++n) {
        s.left[n] = loud.left[n];
        s.right[n] = loud.right[n];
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

// One way of rendering a signal in blocks of a given length.
struct Renderer {
    std::string name;
    virtual ~Renderer() = default;
    virtual void render(const Stereo& in, uint32_t block) = 0;
    float checksum = 0.0f; // keeps the output alive
};

struct EngineRenderer : Renderer {
    bool oracle;
    std::unique_ptr<vk::Engine> engine = std::make_unique<vk::Engine>();
    std::vector<float> outL = std::vector<float>(kBlock), outR = std::vector<float>(kBlock);

    EngineRenderer(std::string rendererName, bool useOracle, vk::SimdPath path) : oracle(useOracle)
    {
        name = std::move(rendererName);
        engine->path = path;
    }

    void render(const Stereo& in, uint32_t block) override
    {
        const vk::ParamSnapshot p = benchParams();
        engine->prepare(kRate);
        engine->snapToTargets(p, false);
        engine->reset();
        for (uint32_t pos = 0; pos + block <= in.frames(); pos += block) {
            const float* ins[2] = {in.left.data() + pos, in.right.data() + pos};
            float* outs[2] = {outL.data(), outR.data()};
            if (oracle)
                vk::oracle::processBlock(*engine, ins, outs, 2, block, p, false);
            else
                engine->processBlock(ins, outs, 2, block, p, false);
            checksum += outL[block - 1] + outR[block - 1];
        }
    }
};

// The host's view: ProcessData, buses, the sub-block loop, the silence scan,
// and in 64 bits the conversions on the way in and out.
struct ProcessRenderer : Renderer {
    int32 sampleSize;
    IPtr<vk::Processor> processor = owned(new vk::Processor());
    std::vector<float> out32[2];
    std::vector<double> in64[2], out64[2];

    ProcessRenderer(std::string rendererName, int32 size) : sampleSize(size)
    {
        name = std::move(rendererName);
        for (int ch = 0; ch < 2; ++ch) {
            out32[ch].resize(kBlock);
            in64[ch].resize(kFrames);
            out64[ch].resize(kBlock);
        }
        const vk::ParamSnapshot p = benchParams();
        for (uint32_t id = 0; id < vk::kNumTableParams; ++id)
            processor->paramValues[id].store(p.values[id]);
    }

    void render(const Stereo& in, uint32_t block) override
    {
        for (uint32_t n = 0; n < kFrames; ++n) {
            in64[0][n] = in.left[n];
            in64[1][n] = in.right[n];
        }
        ProcessSetup setup{kRealtime, sampleSize, static_cast<int32>(block), kRate};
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
        data.numSamples = static_cast<int32>(block);
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        for (uint32_t pos = 0; pos + block <= kFrames; pos += block) {
            inBus.silenceFlags = 0;
            if (sampleSize == kSample64) {
                inPtr64[0] = in64[0].data() + pos;
                inPtr64[1] = in64[1].data() + pos;
                inBus.channelBuffers64 = inPtr64;
                outBus.channelBuffers64 = outPtr64;
            } else {
                // The host's buffers are the engine's: the signal is only read.
                inPtr32[0] = const_cast<float*>(in.left.data()) + pos;
                inPtr32[1] = const_cast<float*>(in.right.data()) + pos;
                inBus.channelBuffers32 = inPtr32;
                outBus.channelBuffers32 = outPtr32;
            }
            processor->process(data);
            checksum += sampleSize == kSample64 ? static_cast<float>(out64[0][block - 1] + out64[1][block - 1])
                                                : out32[0][block - 1] + out32[1][block - 1];
        }
        processor->setProcessing(false);
        processor->setActive(false);
    }
};

struct Signal {
    std::string name;
    Stereo samples;
    uint32_t block;
    std::string reference; // the signal its ratio is taken to
};

// One renderer on one signal, timed once per round.
struct Job {
    Renderer* renderer;
    const Signal* signal;
    double best = 1e300;
    double realtime() const { return signal->samples.frames() / kRate / best; }
};

} // namespace

int main()
{
    std::vector<Signal> signals;
    signals.push_back({"loud", loudSignal(), kBlock, ""});
    signals.push_back({"quiet", noiseAt(1e-20), kBlock, "loud"});
    signals.push_back({"faint", noiseAt(1e-10), kBlock, "loud"});
    for (int exponent : {30, 33, 36, 39, 42, 45})
        signals.push_back({"noise1e-" + std::to_string(exponent), noiseAt(std::pow(10.0, -exponent)), kBlock, "loud"});
    signals.push_back({"fade", fadeSignal(), kBlock, "loud"});
    signals.push_back({"drop", dropSignal(), kBlock, "loud"});
    signals.push_back({"loud_b32", loudSignal(), kShortBlock, ""});
    signals.push_back({"fade_b32", fadeSignal(), kShortBlock, "loud_b32"});

    std::vector<std::unique_ptr<EngineRenderer>> engines;
    engines.push_back(std::make_unique<EngineRenderer>("oracle", true, vk::SimdPath::Sse2));
    for (vk::SimdPath path : vk::kSimdPaths)
        if (vk::simdPathSupported(path))
            engines.push_back(std::make_unique<EngineRenderer>(vk::simdPathName(path), false, path));
    ProcessRenderer process32("process32", kSample32), process64("process64", kSample64);

    std::vector<Job> jobs;
    for (auto& e : engines)
        for (const Signal& s : signals)
            if (!e->oracle || s.name == "loud" || s.name == "quiet" || s.name == "faint")
                jobs.push_back({e.get(), &s});
    jobs.push_back({&process32, &signals[0]});
    jobs.push_back({&process64, &signals[0]});

    const int opBits = floatOpBits();
    const std::vector<FloatOpCost> opCosts = measureFloatOpCosts();

    for (int round = 0; round < kRounds; ++round)
        for (Job& job : jobs) {
            // tools/bench pins the run to one CPU: the wall clock is this job's time.
            const double start = benchSeconds();
            job.renderer->render(job.signal->samples, job.signal->block);
            const double seconds = benchSeconds() - start;
            if (seconds < job.best)
                job.best = seconds;
        }

    const auto jobFor = [&](const Renderer* r, const std::string& signal) -> const Job* {
        for (const Job& job : jobs)
            if (job.renderer == r && job.signal->name == signal)
                return &job;
        return nullptr;
    };
    const Renderer* oracle = engines.front().get();
    const Renderer* widest = engines.back().get();

    std::string json = "{\"benchmark\":\"engine\",\"rate_hz\":48000,\"channels\":2,\"block\":512,\"frames\":" +
                       std::to_string(kFrames) + ",\"rounds\":" + std::to_string(kRounds) +
                       ",\"best_path\":\"" + widest->name + "\"";
    char buf[128];
    const auto add = [&](const std::string& key, double value) {
        std::snprintf(buf, sizeof buf, ",\"%s\":%.2f", key.c_str(), value);
        json += buf;
    };
    for (const Job& job : jobs) {
        const bool process = job.renderer == &process32 || job.renderer == &process64;
        add(job.renderer->name + (process ? "" : "_" + job.signal->name) + "_realtime", job.realtime());
    }
    for (size_t i = 1; i < engines.size(); ++i)
        add(engines[i]->name + "_over_oracle", jobFor(oracle, "loud")->best / jobFor(engines[i].get(), "loud")->best);
    // Cost ratios: above 1 means the signal costs more than its reference.
    for (const Job& job : jobs) {
        const std::string& reference = job.signal->reference;
        if (reference.empty() || job.renderer == &process32 || job.renderer == &process64)
            continue;
        const double per = job.best / job.signal->samples.frames();
        const Job* ref = jobFor(job.renderer, reference);
        add(job.renderer->name + "_" + job.signal->name + "_over_" + reference,
            per / (ref->best / ref->signal->samples.frames()));
    }
    add("process32_over_engine", jobFor(&process32, "loud")->best / jobFor(widest, "loud")->best);
    add("process64_over_engine", jobFor(&process64, "loud")->best / jobFor(widest, "loud")->best);
    json += ",\"op_bits\":" + std::to_string(opBits);
    for (const FloatOpCost& op : opCosts)
        add(std::string("op_") + op.name + "_ns", op.ns);
    float checksum = process32.checksum + process64.checksum;
    for (auto& e : engines)
        checksum += e->checksum;
    std::snprintf(buf, sizeof buf, ",\"checksum\":%.6g}", static_cast<double>(checksum));
    json += buf;
    std::puts(json.c_str());
    return 0;
}
