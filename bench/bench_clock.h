// Wall-clock seconds from the performance counter, for the benchmarks: fine
// grained, where the process CPU time under Wine moves in steps of 10 ms.
#pragma once

#include <windows.h>

inline double benchSeconds()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}
