// How Provask reports: every passed check counts, the first failed one ends the run.
#pragma once

#include <cstdint>

// Checks passed so far in this run; printed as "passed" in the summary line.
extern std::uint32_t passedChecks;

// Writes "FAIL: <name>" to standard error and ends the program with exit code 1.
// Nothing is released or unloaded: the run stops where it stands.
[[noreturn]] void failCheck (const char* name);
