#include "check_report.h"

#include <cstdio>
#include <cstdlib>

std::uint32_t passedChecks = 0;

void failCheck (const char* name)
{
    std::fprintf (stderr, "FAIL: %s\n", name);
    // exit flushes both standard streams.
    std::exit (1);
}
