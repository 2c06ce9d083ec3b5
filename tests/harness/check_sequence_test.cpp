// The check sequence against the real processor and controller with one fault
// each: every run ends at the first check that the fault breaks, with exactly its
// FAIL line, exit code 1 and the count of every check passed before it.
#include "check_report.h"
#include "check_sequence.h"
#include "faulty_plugin.h"
#include "harness_run.h"
#include "state_file.h"

#include "parameters.h"
#include "processor.h"

#include "pluginterfaces/base/smartpointer.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace Steinberg;
using faulty::Fault;

namespace {

// What the state phase is given.
enum class StateFile
{
    none,
    writeToFullDisk,
    readSoloOn,  // a record saved with Solo on, as "--write-state" leaves it
    readSoloOff, // a record that is sound, but saved with Solo off
};

struct SequenceCase
{
    const char* name;
    Fault fault;
    StateFile stateFile;
    const char* failedCheck; // null when every check passes
    std::uint32_t passed;    // passedChecks when the run ends
};

void PrintTo (const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

void printPassedChecks ()
{
    std::fprintf (stderr, "passed %u\n", static_cast<unsigned> (passedChecks));
}

// The record of the real processor at its defaults, with Solo as asked.
std::vector<char> savedRecord (bool solo)
{
    IPtr<vk::Processor> processor = owned (new vk::Processor ());
    processor->paramValues[vk::kSoloHarmonics] = solo ? 1.0f : 0.0f;
    IPtr<MemoryStream> stream = owned (new MemoryStream ());
    processor->getState (stream);
    return std::vector<char> (stream->getData (), stream->getData () + stream->getSize ());
}

class CheckSequence : public ::testing::TestWithParam<SequenceCase>
{
};

TEST_P (CheckSequence, EndsAtTheFirstFailedCheck)
{
    const SequenceCase& c = GetParam ();
    provask::HarnessRun run;
    if (c.stateFile == StateFile::writeToFullDisk)
    {
        run.stateAction = provask::StateFileAction::write;
        run.stateFilePath = L"/dev/full"; // the disk-full device, through Wine's unix paths
    }
    if (c.stateFile == StateFile::readSoloOn || c.stateFile == StateFile::readSoloOff)
    {
        // One file per case: the cases may run side by side.
        const std::string name = std::string ("sequence-") + c.name + ".vkstate";
        run.stateAction = provask::StateFileAction::read;
        run.stateFilePath.assign (name.begin (), name.end ());
        const std::vector<char> record = savedRecord (c.stateFile == StateFile::readSoloOn);
        ASSERT_TRUE (provask::writeStateFile (run.stateFilePath, record.data (), record.size ()));
    }

    std::string expected = c.failedCheck ? std::string ("FAIL: ") + c.failedCheck + "\n" : std::string ();
    expected += "passed " + std::to_string (c.passed) + "\n";
    EXPECT_EXIT (
        {
            // exit runs this after the FAIL line, on failure and success alike.
            std::atexit (printPassedChecks);
            run.factory = faulty::createFactory (c.fault);
            provask::runCheckSequence (run);
            std::exit (0);
        },
        ::testing::ExitedWithCode (c.failedCheck ? 1 : 0), ::testing::Eq (expected));

    if (run.stateAction == provask::StateFileAction::read)
        _wremove (run.stateFilePath.c_str ());
}

// passedChecks counts from "Vendor metadata" on: 36 up to the editor's size, 193 for
// each exact-delay render with its comparison, 192 for each later render, 1 for each
// flush and each check between them; the whole sequence without a state file adds 1984.
const SequenceCase kSequenceCases[] = {
    {"NoFault", Fault::none, StateFile::none, nullptr, 1984},
    {"VendorName", Fault::vendorName, StateFile::none, "Vendor metadata", 0},
    {"ParameterOrder", Fault::parameterOrder, StateFile::none, "Vreskel public parameter IDs", 14},
    {"EmptyTitle", Fault::emptyTitle, StateFile::none, "Parameter metadata", 23},
    {"NonFiniteDefault", Fault::nonFiniteDefault, StateFile::none, "Parameter metadata", 31},
    {"AcceptsRouting", Fault::acceptsRouting, StateFile::none,
     "Removed controls cannot be automated through controller", 32},
    {"AcceptsBoldMode", Fault::acceptsBoldMode, StateFile::none,
     "Removed controls cannot be automated through controller", 32},
    {"Latency", Fault::latency, StateFile::none, "Latency", 33},
    {"GainHigh", Fault::gainHigh, StateFile::none, "Harmonic output gain +12 dB", 1194},
    {"GainLow", Fault::gainLow, StateFile::none, "Harmonic output gain +12 dB", 1194},
    {"BoldQueueChangesOutput", Fault::boldQueueChanges, StateFile::none,
     "Unpublished routing/mode queues cannot unlock features", 1970},
    {"WriteToFullDisk", Fault::none, StateFile::writeToFullDisk, "Write reference state", 1975},
    {"ReadSoloOff", Fault::none, StateFile::readSoloOff, "Cross-platform controller state", 1977},
    {"ControllerRefusesSecondState", Fault::oneComponentState, StateFile::readSoloOn,
     "Cross-platform controller state", 1977},
    {"OversizedState", Fault::oversizedState, StateFile::none, "Distinct Vreskel state identity", 1976},
    {"RefusesEditedState", Fault::refusesEditedState, StateFile::none, "Constrain imported Vreskel state", 1977},
    {"KeepsRouting", Fault::keepsRouting, StateFile::none, "State cannot unlock Parallel/Bold", 1979},
    {"AcceptsForeignMagic", Fault::acceptsForeignMagic, StateFile::none, "Quillar VST3 preset state is separate",
     1980},
    {"AcceptsShortState", Fault::acceptsShortState, StateFile::none, "Invalid state rejected", 1981},
};

INSTANTIATE_TEST_SUITE_P (Faults, CheckSequence, ::testing::ValuesIn (kSequenceCases),
                          [] (const ::testing::TestParamInfo<SequenceCase>& info) {
                              return std::string (info.param.name);
                          });

} // namespace
