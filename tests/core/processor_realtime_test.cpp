// Runs as its own program, with the counting allocator: it counts the heap
// traffic of process calls and makes set-up allocations fail.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "counting_allocator.h"
#include "processor_harness.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"

namespace {

using namespace vk_test;

// Without this, a counter that is never called would pass every test below.
TEST(AllocationCounter, SeesAllocationsAndInjectsFailures)
{
    {
        // While a Counting object lives, allocations and releases are counted, and the counts can
        // still be read after it goes out of scope.
        Counting c;
        // Through a volatile pointer, so that the compiler cannot drop the pair.
        int* volatile p = new int(1);
        delete p;
    }
    // Exactly one allocation and one release were seen for the single new and delete.
    EXPECT_EQ(allocations.load(), 1);
    EXPECT_EQ(releases.load(), 1);
    {
        // With an argument n, the n-th allocation inside the scope fails; the out-of-memory loops
        // below step n from 1 upwards.
        Counting c(1);
        // The nothrow form shows the injected failure as a null result rather than a thrown
        // exception.
        EXPECT_EQ(new (std::nothrow) int(1), nullptr);
    }
}

// Gives six parameters four points each. The old queues are cleared first, so each block carries
// only its own points.
void fillChanges(ParameterChanges& changes, int block, int32 frames)
{
    changes.clearQueue();
    const ParamID ids[] = {vk::kInput, vk::kSecondHarmonic, vk::kOutput, vk::kMix, vk::kBypass, vk::kSerialRouting};
    for (ParamID id : ids) {
        int32 index = 0;
        IParamValueQueue* q = changes.addParameterData(id, index);
        ASSERT_NE(q, nullptr);
        for (int k = 0; k < 4; ++k) {
            // With 480 frames the modulus is 520, so offsets run from -20 to 499. That puts points
            // before frame 0 and past the block's end, and the 113-frame stride wraps, so the
            // points need not come in frame order.
            const int32 offset = ((block * 37 + static_cast<int>(id) * 61 + k * 113) % (frames + 40)) - 20;
            // The residue runs 0 to 6, so the values are multiples of 1/6 from 0.0 up to exactly
            // 1.0.
            const double value = ((block + k + static_cast<int>(id)) % 7) / 6.0;
            int32 point = 0;
            q->addPoint(offset, value, point);
        }
    }
}

// Set-up and activation happen before any counting, since they may allocate.
TEST(RealTime, ProcessAllocatesNothingInEitherWidth)
{
    constexpr int32 kFrames = 480;
    auto p = makeProcessor();
    ProcessSetup s = makeSetup(48000.0, kFrames);
    ASSERT_EQ(p->setupProcessing(s), kResultOk);
    ASSERT_EQ(p->setActive(true), kResultOk);
    ASSERT_EQ(p->setProcessing(true), kResultOk);

    AudioBlock block32(2, kFrames, kSample32), block64(2, kFrames, kSample64), mono64(1, kFrames, kSample64);
    for (AudioBlock* b : {&block32, &block64, &mono64}) {
        b->setInput(0, fallingSquare(kFrames, 0.9f, 22));
        b->setInput(1, fallingSquare(kFrames, 0.4f, 34));
    }
    // Bit 1 marks the second channel as silent.
    block64.inBus.silenceFlags = 2; // one channel read through the silent path
    ParameterChanges changes(8);
    // A zero-frame call with no buses that carries only parameter changes. It reuses the same
    // queues after each audio block.
    ProcessData flush;
    flush.numSamples = 0;
    flush.inputParameterChanges = &changes;

    // Each block's counts are read after its Counting scope closes and summed over all 300 blocks.
    long allocated = 0, released = 0, calls = 0;
    for (int block = 0; block < 300; ++block) {
        AudioBlock& audio = block % 3 == 0 ? block32 : (block % 3 == 1 ? block64 : mono64);
        fillChanges(changes, block, kFrames);
        audio.data.inputParameterChanges = &changes;
        tresult rendered, flushed;
        {
            Counting c;
            rendered = p->process(audio.data);
            flushed = p->process(flush);
        }
        allocated += allocations.load();
        released += releases.load();
        // Counts only the blocks in which both calls returned kResultOk.
        calls += rendered == kResultOk && flushed == kResultOk;
    }
    EXPECT_EQ(calls, 300);
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(released, 0);
    // A nonzero output meter shows that audio was actually rendered, not refused before any work.
    EXPECT_GT(p->outputMeter.load(), 0.0f);
}

// Whichever of the four scratch allocations fails, the set-up is refused and
// the processor stays as the last accepted set-up left it.
TEST(OutOfMemory, SetupProcessingRefusesAndKeepsTheLastSetUp)
{
    // A first pass without any failure counts how many allocations the large set-up makes.
    long needed = 0;
    {
        auto p = makeProcessor();
        // A block of 1048576 frames at 64 bits needs new scratch arrays, so the second set-up has
        // to allocate.
        ProcessSetup small = makeSetup(48000.0, 256), large = makeSetup(96000.0, 1048576, kSample64);
        ASSERT_EQ(p->setupProcessing(small), kResultOk);
        Counting c;
        ASSERT_EQ(p->setupProcessing(large), kResultOk);
        needed = allocations.load();
    }
    // At least four allocations are expected: input and output scratch for two channels.
    ASSERT_GE(needed, 4);
    for (long failing = 1; failing <= needed; ++failing) {
        SCOPED_TRACE(failing);
        auto p = makeProcessor();
        ProcessSetup small = makeSetup(48000.0, 256), large = makeSetup(96000.0, 1048576, kSample64);
        ASSERT_EQ(p->setupProcessing(small), kResultOk);
        const ProcessSetup before = p->setup();
        // A copy of the engine before the attempt, for the bit-for-bit comparison below.
        const auto engineBefore = std::make_unique<vk::Engine>(p->engine);
        tresult result;
        {
            Counting c(failing);
            result = p->setupProcessing(large);
        }
        EXPECT_EQ(result, kOutOfMemory);
        EXPECT_TRUE(sameSetup(p->setup(), before));
        EXPECT_TRUE(sameEngine(p->engine, *engineBefore));
        for (int ch = 0; ch < 2; ++ch) {
            // The scratch arrays keep the 256 frames of the small set-up.
            EXPECT_EQ(p->inputScratch[ch].size(), 256u);
            EXPECT_EQ(p->outputScratch[ch].size(), 256u);
        }
        AudioBlock audio(2, 256, kSample32);
        // A block of the old size still renders after the refusal.
        EXPECT_EQ(p->process(audio.data), kResultOk);
    }
}

// A bus that cannot be had leaves no bus and no host context behind, so the
// host may try again.
TEST(OutOfMemory, InitializeRefusesAndCanBeRepeated)
{
    HostApplication host;
    long needed = 0;
    {
        auto p = makeProcessor();
        Counting c;
        // Counts what a successful initialize allocates, expected to be at least the two buses.
        ASSERT_EQ(p->initialize(&host), kResultOk);
        needed = allocations.load();
        p->terminate();
    }
    ASSERT_GE(needed, 2);
    for (long failing = 1; failing <= needed; ++failing) {
        SCOPED_TRACE(failing);
        auto p = makeProcessor();
        tresult result;
        {
            Counting c(failing);
            result = p->initialize(&host);
        }
        EXPECT_EQ(result, kOutOfMemory);
        // A refused initialize leaves no bus on either side and no host context.
        EXPECT_EQ(p->getBusCount(kAudio, kInput), 0);
        EXPECT_EQ(p->getBusCount(kAudio, kOutput), 0);
        EXPECT_EQ(p->getHostContext(), nullptr);
        // A second initialize succeeds; one that finds buses already in place is refused, as the
        // Initialize test shows.
        EXPECT_EQ(p->initialize(&host), kResultOk);
        EXPECT_EQ(p->getBusCount(kAudio, kInput), 1);
        EXPECT_EQ(p->getBusCount(kAudio, kOutput), 1);
        p->terminate();
    }
}

} // namespace
