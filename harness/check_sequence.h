// The named checks between binding the module and tearing it down.
#pragma once

#include "harness_run.h"

namespace provask {

// Runs every check from the factory's metadata to the termination of both
// components, with the state file phase when the command line asks for it.
// Returns only when every check passed; the first failure ends the program.
void runCheckSequence (HarnessRun& run);

} // namespace provask
