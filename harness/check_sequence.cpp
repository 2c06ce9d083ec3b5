/*
 * Drives one host session against the loaded module: factory metadata, creation and initialization
 * of the processor and controller, the published parameter list, latency and editor size, renders
 * of the test tone across parameter changes, then saving, restoring and editing state before both
 * components terminate. Objects are stored in HarnessRun as they are made, for later steps and for
 * main's teardown. Parameter settings build up on the processor, so the third harmonic, the +12 dB
 * output and Solo set while rendering are still in the saved state. Each passing step increments
 * passedChecks, and the first failure exits.
 */
#include "check_sequence.h"

#include "check_report.h"
#include "measurement.h"
#include "parameter_ranges.h"
#include "state_file.h"

#include "pluginterfaces/gui/iplugview.h"

#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace provask {

namespace {

// IDs 4 and 10 are absent: they are the unpublished routing and mode controls that later checks
// try to reach through the controller, the audio queues and the state record.
constexpr int32 kExpectedParamCount = 12;
// The eleven published controls in host order, then the host bypass.
constexpr ParamID kExpectedParamIds[kExpectedParamCount] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13};

constexpr ParamID kThirdHarmonicId = 2;
constexpr ParamID kOutputId = 3;
constexpr ParamID kSoloId = 12;
constexpr ParamID kBypass = 13;

// An export is accepted only at exactly this size and with kStateMagic in its first four bytes.
constexpr TSize kStateRecordSize = 64;
constexpr const char kStateMagic[4] = {'V', 'K', 'Q', '1'};
// Byte offsets of the values of IDs 4 and 10: after the magic and the count.
constexpr size_t kSerialRoutingOffset = 8 + 4 * kSerialRoutingId;
// Worked: the routing value sits at 8 + 4 × 4 = 24 and the mode value at 8 + 4 × 10 = 48, both
// inside the 64-byte record.
constexpr size_t kBoldModeOffset = 8 + 4 * kBoldModeId;

// The plug-in fills these records; each starts as all zero bytes, whatever its
// constructor would put there.
template <typename Record>
void zeroFill (Record& record)
{
    // The cast through void* keeps compilers from objecting to a byte fill of a class type.
    std::memset (static_cast<void*> (&record), 0, sizeof record);
}

float readFloatAt (const char* bytes, size_t offset)
{
    float value = 0.0f;
    std::memcpy (&value, bytes + offset, sizeof value);
    return value;
}

void writeFloatAt (char* bytes, size_t offset, float value)
{
    std::memcpy (bytes + offset, &value, sizeof value);
}

// Write stores the bytes saved just before, which have the output at +12 dB and Solo on. Read
// feeds a stored record to the processor, then the same bytes to the controller, and expects Solo
// on, as a written file has it. Write adds one pass, read adds three, and none adds nothing.
void runStatePhase (HarnessRun& run)
{
    if (run.stateAction == StateFileAction::write)
    {
        if (!writeStateFile (run.stateFilePath, run.savedStream->getData (),
                             static_cast<size_t> (run.savedStream->getSize ())))
            failCheck ("Write reference state");
        ++passedChecks;
    }
    if (run.stateAction == StateFileAction::read)
    {
        std::vector<char> bytes;
        if (!readStateFile (run.stateFilePath, bytes))
            failCheck ("Read reference state");
        ++passedChecks;
        // An empty file gives a stream of size zero over no buffer.
        auto* stream = new MemoryStream (bytes.empty () ? nullptr : bytes.data (),
                                         static_cast<TSize> (bytes.size ()));
        if (run.component->setState (stream) != kResultOk)
            failCheck ("Cross-platform processor state");
        ++passedChecks;
        // setState left the position after the record; rewinding lets the controller read the same
        // bytes from the start.
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        if (run.controller->setComponentState (stream) != kResultOk ||
            run.controller->getParamNormalized (kSoloId) != 1.0)
            failCheck ("Cross-platform controller state");
        ++passedChecks;
        stream->release ();
    }
}

} // namespace

void runCheckSequence (HarnessRun& run)
{
    // Factory and classes.
    PFactoryInfo factoryInfo;
    zeroFill (factoryInfo);
    // The eight bytes compared include the terminator of the seven-letter literal, so a longer
    // vendor name with the same prefix fails.
    if (run.factory->getFactoryInfo (&factoryInfo) != kResultOk ||
        std::memcmp (factoryInfo.vendor, "Morvane", 8) != 0)
        failCheck ("Vendor metadata");
    ++passedChecks;

    if (run.factory->countClasses () != 2)
        failCheck ("Processor/controller classes");
    ++passedChecks;

    PClassInfo processorClass;
    PClassInfo controllerClass;
    zeroFill (processorClass);
    zeroFill (controllerClass);
    // A failed call leaves a zero class ID, which the creation below refuses.
    run.factory->getClassInfo (0, &processorClass);
    run.factory->getClassInfo (1, &controllerClass);

    void* created = nullptr;
    if (run.factory->createInstance (processorClass.cid, IComponent::iid, &created) != kResultOk ||
        !created)
        failCheck ("Create processor");
    run.component = static_cast<IComponent*> (created);
    ++passedChecks;

    created = nullptr;
    if (run.factory->createInstance (controllerClass.cid, IEditController::iid, &created) != kResultOk ||
        !created)
        failCheck ("Create controller");
    run.controller = static_cast<IEditController*> (created);
    ++passedChecks;

    // One host context for both components, alive until the program ends.
    run.hostContext = new HostApplication ();

    if (run.component->initialize (run.hostContext) != kResultOk)
        failCheck ("Initialize processor");
    ++passedChecks;
    if (run.controller->initialize (run.hostContext) != kResultOk)
        failCheck ("Initialize controller");
    ++passedChecks;

    // The audio interface comes from the component through queryInterface and is held as its own
    // reference, which main releases separately in teardown.
    void* audioProcessor = nullptr;
    if (!run.component ||
        run.component->queryInterface (IAudioProcessor::iid, &audioProcessor) != kResultOk ||
        !audioProcessor)
        failCheck ("Audio processor interface");
    run.processor = static_cast<IAudioProcessor*> (audioProcessor);
    ++passedChecks;

    // The controller's parameter list.
    if (run.controller->getParameterCount () != kExpectedParamCount)
        failCheck ("11 Vreskel controls plus host bypass");
    ++passedChecks;

    // Each index must report the ID at the same position in kExpectedParamIds; with 12 entries the
    // loop adds 24 passes.
    for (int32 index = 0; index < kExpectedParamCount; ++index)
    {
        ParameterInfo info;
        zeroFill (info);
        if (run.controller->getParameterInfo (index, info) != kResultOk ||
            info.id != kExpectedParamIds[index])
            failCheck ("Vreskel public parameter IDs");
        ++passedChecks;
        if (info.title[0] == 0 || !std::isfinite (info.defaultNormalizedValue))
            failCheck ("Parameter metadata");
        ++passedChecks;
    }

    // Both values would move the unpublished parameters off their defaults.
    const tresult routingResult = run.controller->setParamNormalized (kSerialRoutingId, 0.0);
    const tresult boldResult = run.controller->setParamNormalized (kBoldModeId, 1.0);
    // Both calls run before either result is judged, so each is attempted; acceptance of either
    // one fails the check.
    if (routingResult == kResultOk || boldResult == kResultOk)
        failCheck ("Removed controls cannot be automated through controller");
    ++passedChecks;

    // The reported latency must equal kLatencySamples, the 164-sample shift that every exact-delay
    // comparison assumes.
    if (run.processor->getLatencySamples () != static_cast<uint32> (kLatencySamples))
        failCheck ("Latency");
    ++passedChecks;

    // The editor view is sized only; it is never attached to a window.
    IPlugView* view = run.controller->createView (ViewType::kEditor);
    if (!view)
        failCheck ("Custom editor");
    ++passedChecks;
    ViewRect viewRect;
    zeroFill (viewRect);
    // The size is read before the view is released; only the 880 by 520 extent counts, not the
    // origin.
    const tresult sizeResult = view->getSize (&viewRect);
    view->release ();
    if (sizeResult != kResultOk || viewRect.right - viewRect.left != 880 ||
        viewRect.bottom - viewRect.top != 520)
        failCheck ("Editor dimensions");
    ++passedChecks;

    // Audio: renders at 48 kHz with parameter flushes between them.
    run.changes = new ParameterChanges (kChangeListQueues);
    // ProcessData is reset and tied to the change list once; every later flush and render reuses
    // it through renderContext.
    prepareProcessData (run.processData, run.changes);
    run.renderContext.data = &run.processData;
    run.renderContext.processor = run.processor;
    run.renderContext.component = run.component;
    run.renderContext.changes = run.changes;
    run.signal = makeTestSignal ();
    RenderContext& context = run.renderContext;

    // At the defaults the output is the input delayed by the latency, exactly.
    struct DelayCase
    {
        int32 channels;
        int32 sampleSize;
    };
    // Each case runs a full setup, activation and render, so the four cases also cover mono and
    // stereo layouts at both sample sizes.
    const DelayCase delayCases[] = {{1, kSample32}, {1, kSample64}, {2, kSample32}, {2, kSample64}};
    for (const DelayCase& delayCase : delayCases)
    {
        const std::vector<float> output =
            renderSignal (context, run.signal, delayCase.channels, delayCase.sampleSize);
        if (!(exactDelayDeviation (output, run.signal) < 0.000001))
            failCheck ("Clean exact delay in mono/stereo 32/64");
        ++passedChecks;
    }

    // A third-harmonic plain value of 60 becomes the normalized value 60 / 100 = 0.6 before the
    // zero-frame flush delivers it.
    flushParameter (context, kThirdHarmonicId, 60.0f);
    run.base = renderSignal (context, run.signal, 2, kSample32);
    // An output of +12 becomes (12 + 24) / 48 = 0.75; it stays set, which the restored-state check
    // expects later.
    flushParameter (context, kOutputId, 12.0f);
    run.boosted = renderSignal (context, run.signal, 2, kSample32);

    // A +12 dB output change should multiply the 3 kHz amplitude by 10^(12/20) ≈ 3.981; the check
    // below allows 0.001 dB.
    run.harmonicGainDb = 20.0 * std::log10 (toneAmplitude (run.boosted, kAngular3kHz) /
                                            toneAmplitude (run.base, kAngular3kHz));
    run.fundamentalChangeDb = 20.0 * std::log10 (toneAmplitude (run.boosted, kAngular1kHz) /
                                                 toneAmplitude (run.base, kAngular1kHz));
    if (!(std::fabs (run.harmonicGainDb - 12.0) < 0.001))
        failCheck ("Harmonic output gain +12 dB");
    ++passedChecks;
    // Only whether it is a number is judged; its size goes to the summary.
    if (!std::isfinite (run.fundamentalChangeDb))
        failCheck ("Classic generated branch can alter measured fundamental; dry gain is tested separately");
    ++passedChecks;

    flushParameter (context, kSoloId, 1.0f);
    run.solo = renderSignal (context, run.signal, 2, kSample32);
    if (!(toneAmplitude (run.solo, kAngular3kHz) > 0.000001))
        failCheck ("Solo generated Classic branch");
    ++passedChecks;

    // Bypass at normalized 1.0 passes through unchanged; Solo, the harmonic and the +12 dB output
    // are all still set at this point.
    flushParameter (context, kBypass, 1.0f);
    run.bypassed = renderSignal (context, run.signal, 2, kSample32);
    const double bypassedFundamental = toneAmplitude (run.bypassed, kAngular1kHz);
    const double bypassedHarmonic = toneAmplitude (run.bypassed, kAngular3kHz);
    // 0.125 is kTestToneAmplitude: bypassed output must carry the input tone at its own level,
    // within 0.00001, with essentially no 3 kHz.
    if (!(std::fabs (bypassedFundamental - 0.125) < 0.00001) || !(bypassedHarmonic < 0.000001))
        failCheck ("Host bypass ignores Solo");
    ++passedChecks;

    flushParameter (context, kBypass, 0.0f);
    run.reference = renderSignal (context, run.signal, 2, kSample32);
    // Queues for the unpublished parameters must change nothing at all.
    flushNormalizedPair (context, kSerialRoutingId, 0.0, kBoldModeId, 1.0);
    run.probe = renderSignal (context, run.signal, 2, kSample32);
    bool probeMatches = run.probe.size () == run.reference.size ();
    for (size_t n = 0; probeMatches && n < run.probe.size (); ++n)
        probeMatches = run.probe[n] == run.reference[n];
    if (!probeMatches)
        failCheck ("Unpublished routing/mode queues cannot unlock features");
    ++passedChecks;

    // State: save, mirror into the controller, then the optional file phase.
    run.savedStream = new MemoryStream ();
    if (run.component->getState (run.savedStream) != kResultOk)
        failCheck ("Save processor state");
    ++passedChecks;
    run.savedStream->seek (0, IBStream::kIBSeekSet, nullptr);
    if (run.controller->setComponentState (run.savedStream) != kResultOk)
        failCheck ("Controller state sync");
    ++passedChecks;
    // 0.75 is an output of +12 dB normalized over −24 to 24.
    if (!(std::fabs (run.controller->getParamNormalized (kOutputId) - 0.75) < 0.000001))
        failCheck ("Restored output gain");
    ++passedChecks;
    if (run.controller->getParamNormalized (kSoloId) != 1.0)
        failCheck ("Restored Solo");
    ++passedChecks;

    runStatePhase (run);

    run.exportStream = new MemoryStream ();
    if (run.component->getState (run.exportStream) != kResultOk)
        failCheck ("Vreskel state export");
    ++passedChecks;
    if (run.exportStream->getSize () != kStateRecordSize ||
        std::memcmp (run.exportStream->getData (), kStateMagic, sizeof kStateMagic) != 0)
        failCheck ("Distinct Vreskel state identity");
    ++passedChecks;

    // A record that asks for the unpublished values is taken, but constrained.
    run.editedCopy.assign (run.exportStream->getData (), run.exportStream->getData () + kStateRecordSize);
    writeFloatAt (run.editedCopy.data (), kSerialRoutingOffset, 0.0f);
    writeFloatAt (run.editedCopy.data (), kBoldModeOffset, 1.0f);
    run.editedStream = new MemoryStream (run.editedCopy.data (), kStateRecordSize);
    if (run.component->setState (run.editedStream) != kResultOk)
        failCheck ("Constrain imported Vreskel state");
    ++passedChecks;

    run.constrainedStream = new MemoryStream ();
    if (run.component->getState (run.constrainedStream) != kResultOk)
        failCheck ("Export constrained state");
    ++passedChecks;
    const char* constrained = run.constrainedStream->getData ();
    // At least 52 bytes (48 + 4) must exist before offset 48 is read; the values must be the
    // defaults 1.0 and 0.0, not the requested ones.
    if (run.constrainedStream->getSize () < static_cast<TSize> (kBoldModeOffset + 4) ||
        readFloatAt (constrained, kSerialRoutingOffset) != 1.0f ||
        readFloatAt (constrained, kBoldModeOffset) != 0.0f)
        failCheck ("State cannot unlock Parallel/Bold");
    ++passedChecks;

    // The same record under another product's magic, then a short record.
    run.editedCopy[0] = 'V';
    run.editedCopy[1] = 'K';
    run.editedCopy[2] = '1';
    run.editedCopy[3] = '2';
    // Only the four magic bytes differ from the edited record that was just accepted, so refusal
    // here hinges on the magic alone.
    run.foreignMagicStream = new MemoryStream (run.editedCopy.data (), kStateRecordSize);
    if (run.component->setState (run.foreignMagicStream) == kResultOk)
        failCheck ("Quillar VST3 preset state is separate");
    ++passedChecks;

    run.shortStream = new MemoryStream (run.zeroBytes.data (), static_cast<TSize> (run.zeroBytes.size ()));
    if (run.component->setState (run.shortStream) == kResultOk)
        failCheck ("Invalid state rejected");
    ++passedChecks;

    // The controller is terminated before the processor; both must return kResultOk.
    if (run.controller->terminate () != kResultOk)
        failCheck ("Terminate controller");
    ++passedChecks;
    if (run.component->terminate () != kResultOk)
        failCheck ("Terminate processor");
    ++passedChecks;
}

} // namespace provask
