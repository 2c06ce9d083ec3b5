/*
 * Exercises the SDK's AudioEffect base through small subclasses that expose the protected
 * processSetup. SixtyFourBitEffect overrides canProcessSampleSize to accept only 64-bit samples
 * and to record what it was asked, so the tests can show that setupProcessing asks that virtual
 * method. It also shows which setup fields are stored whether or not the sample size is accepted.
 * The remaining tests cover the default setup and the interfaces queryInterface answers. They also
 * check that bus arrangements are accepted only for buses that were already added.
 */
#include "public.sdk/source/vst/vstaudioeffect.h"

#include <gtest/gtest.h>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Stands in for a processor that handles 64-bit samples only, and shows what the base
// kept in processSetup.
class SixtyFourBitEffect : public AudioEffect
{
public:
    // Records every size asked, then accepts kSample64 alone, the reverse of the base rule tested
    // in AcceptsOnly32BitSamples.
    tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) override
    {
        askedSampleSize = symbolicSampleSize;
        return symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
    }

    // processSetup is protected in the base, so this accessor is the tests' only way to read what
    // setupProcessing kept.
    const ProcessSetup& currentSetup () const { return processSetup; }

    // Stays -1 until setupProcessing or a direct call reaches the override.
    int32 askedSampleSize = -1;
};

class AudioEffectTest : public ::testing::Test
{
protected:
    // The false makes IPtr adopt the reference that new already holds instead of adding one, so
    // the effect is released when the fixture is destroyed.
    IPtr<SixtyFourBitEffect> effect {new SixtyFourBitEffect, false};
};

TEST_F (AudioEffectTest, StartsWithTheDefaultSetupAndAnswersTheProcessorInterfaces)
{
    const ProcessSetup& setup = effect->currentSetup ();
    EXPECT_EQ (setup.processMode, kRealtime);
    EXPECT_EQ (setup.symbolicSampleSize, kSample32);
    EXPECT_EQ (setup.maxSamplesPerBlock, 1024);
    EXPECT_EQ (setup.sampleRate, 44100.0);

    // With no override, the base reports no latency and no tail, and it leaves setProcessing and
    // process unimplemented.
    EXPECT_EQ (effect->getLatencySamples (), 0u);
    EXPECT_EQ (effect->getTailSamples (), kNoTail);
    EXPECT_EQ (effect->getProcessContextRequirements (), 0u);
    EXPECT_EQ (effect->setProcessing (true), kNotImplemented);
    ProcessData data;
    EXPECT_EQ (effect->process (data), kNotImplemented);

    // Every interface in the list must be answered. Each answer carries a reference of its own,
    // which is released at once so the fixture's IPtr stays the last holder.
    for (const TUID* iid : {&IAudioProcessor::iid.toTUID (),
                            &IProcessContextRequirements::iid.toTUID (), &IComponent::iid.toTUID (),
                            &IPluginBase::iid.toTUID ()})
    {
        FUnknown* answer = nullptr;
        ASSERT_EQ (effect->queryInterface (*iid, reinterpret_cast<void**> (&answer)), kResultOk);
        ASSERT_NE (answer, nullptr);
        answer->release ();
    }
}

TEST (AudioEffectBase, AcceptsOnly32BitSamples)
{
    IPtr<AudioEffect> effect {new AudioEffect, false};
    // Only kSample32 is accepted. The values 2 and -1 check that anything other than the 32-bit
    // value is refused, not just kSample64.
    const struct
    {
        int32 sampleSize;
        tresult expected;
    } cases[] = {{kSample32, kResultTrue}, {kSample64, kResultFalse}, {2, kResultFalse}, {-1, kResultFalse}};
    for (const auto& c : cases)
        EXPECT_EQ (effect->canProcessSampleSize (c.sampleSize), c.expected) << c.sampleSize;
}

TEST_F (AudioEffectTest, SetupStoresEverythingWhenTheSampleSizeIsAccepted)
{
    // The fields are, in order, processMode, symbolicSampleSize, maxSamplesPerBlock and
    // sampleRate.
    ProcessSetup setup {kOffline, kSample64, 512, 96000.0};
    EXPECT_EQ (effect->setupProcessing (setup), kResultOk);
    EXPECT_EQ (effect->askedSampleSize, kSample64);
    EXPECT_EQ (effect->currentSetup ().processMode, kOffline);
    EXPECT_EQ (effect->currentSetup ().symbolicSampleSize, kSample64);
    EXPECT_EQ (effect->currentSetup ().maxSamplesPerBlock, 512);
    EXPECT_EQ (effect->currentSetup ().sampleRate, 96000.0);
}

TEST_F (AudioEffectTest, RefusedSampleSizeKeepsTheOldSizeButTakesModeBlockAndRate)
{
    ProcessSetup accepted {kRealtime, kSample64, 256, 48000.0};
    ASSERT_EQ (effect->setupProcessing (accepted), kResultOk);

    // kSample32 is refused here only because the override refuses it, even though the base alone
    // would accept it.
    ProcessSetup refused {kPrefetch, kSample32, 2048, 88200.0};
    EXPECT_EQ (effect->setupProcessing (refused), kResultFalse);
    // The subclass's answer decides, not the base's own 32-bit rule.
    EXPECT_EQ (effect->askedSampleSize, kSample32);
    // The sample size stays the 64-bit one from the earlier accepted setup. Mode, block size and
    // rate come from the refused setup all the same.
    EXPECT_EQ (effect->currentSetup ().symbolicSampleSize, kSample64);
    EXPECT_EQ (effect->currentSetup ().processMode, kPrefetch);
    EXPECT_EQ (effect->currentSetup ().maxSamplesPerBlock, 2048);
    EXPECT_EQ (effect->currentSetup ().sampleRate, 88200.0);
}

TEST (AudioEffectBase, RefusesA64BitSetupWithoutAnOverride)
{
    // Without an override, the base canProcessSampleSize decides and refuses kSample64.
    class Inspectable : public AudioEffect
    {
    public:
        const ProcessSetup& currentSetup () const { return processSetup; }
    };
    IPtr<Inspectable> effect {new Inspectable, false};
    ProcessSetup setup {kOffline, kSample64, 64, 8000.0};
    EXPECT_EQ (effect->setupProcessing (setup), kResultFalse);
    // The default kSample32 survives the refusal, yet the block size of 64 is still taken, as in
    // the refused case above.
    EXPECT_EQ (effect->currentSetup ().symbolicSampleSize, kSample32);
    EXPECT_EQ (effect->currentSetup ().maxSamplesPerBlock, 64);
}

TEST_F (AudioEffectTest, BusArrangementsNeedExistingBuses)
{
    SpeakerArrangement in = SpeakerArr::kMono;
    SpeakerArrangement out = SpeakerArr::kMono;
    // No buses exist yet, so one input and one output arrangement have nothing to apply to.
    EXPECT_EQ (effect->setBusArrangements (&in, 1, &out, 1), kResultFalse);

    AudioBus* input = effect->addAudioInput (STR16 ("Input"), SpeakerArr::kStereo);
    AudioBus* output = effect->addAudioOutput (STR16 ("Output"), SpeakerArr::kStereo);
    ASSERT_NE (input, nullptr);
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (effect->getAudioInput (0), input);
    EXPECT_EQ (effect->getAudioOutput (0), output);
    EXPECT_EQ (effect->getBusCount (kAudio, kInput), 1);
    EXPECT_EQ (effect->getBusCount (kAudio, kOutput), 1);

    // With one bus on each side the arrangements are accepted, and mono replaces the stereo the
    // buses were added with.
    EXPECT_EQ (effect->setBusArrangements (&in, 1, &out, 1), kResultOk);
    SpeakerArrangement arr = 0;
    ASSERT_EQ (effect->getBusArrangement (kInput, 0, arr), kResultOk);
    EXPECT_EQ (arr, SpeakerArr::kMono);
    ASSERT_EQ (effect->getBusArrangement (kOutput, 0, arr), kResultOk);
    EXPECT_EQ (arr, SpeakerArr::kMono);
    // Indices past the last bus and below zero are both refused.
    EXPECT_NE (effect->getBusArrangement (kInput, 1, arr), kResultOk);
    EXPECT_NE (effect->getBusArrangement (kOutput, -1, arr), kResultOk);
}

TEST_F (AudioEffectTest, MoreArrangementsThanBusesAreRefusedAndChangeNothing)
{
    effect->addAudioInput (STR16 ("Input"), SpeakerArr::kStereo);
    effect->addAudioOutput (STR16 ("Output"), SpeakerArr::kStereo);

    SpeakerArrangement twoIns[] = {SpeakerArr::kMono, SpeakerArr::kMono};
    SpeakerArrangement twoOuts[] = {SpeakerArr::kMono, SpeakerArr::kMono};
    // Each call asks for two arrangements on one side, which has only one bus, so both calls are
    // refused.
    EXPECT_EQ (effect->setBusArrangements (twoIns, 2, twoOuts, 1), kResultFalse);
    EXPECT_EQ (effect->setBusArrangements (twoIns, 1, twoOuts, 2), kResultFalse);
    // Counts without arrays are refused too, rather than read.
    EXPECT_NE (effect->setBusArrangements (nullptr, 1, twoOuts, 1), kResultOk);

    SpeakerArrangement arr = 0;
    // After the refused calls, each bus still reports the stereo arrangement given to
    // addAudioInput and addAudioOutput.
    ASSERT_EQ (effect->getBusArrangement (kInput, 0, arr), kResultOk);
    EXPECT_EQ (arr, SpeakerArr::kStereo);
    ASSERT_EQ (effect->getBusArrangement (kOutput, 0, arr), kResultOk);
    EXPECT_EQ (arr, SpeakerArr::kStereo);
}

} // namespace
