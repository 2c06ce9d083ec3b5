// Replaces the global allocation functions of the test program that links
// counting_allocator.cpp: while a Counting object lives, every allocation and
// release is counted, and one chosen allocation can be made to fail.
#pragma once

#include <atomic>

namespace vk_test {

extern std::atomic<long> allocations;
extern std::atomic<long> releases;

// Counts (and fails) allocations between construction and destruction.
struct Counting {
    // failing: the number (from 1) of the allocation that fails; 0 for none.
    explicit Counting(long failing = 0);
    ~Counting();
};

} // namespace vk_test
