/*
 * Routes every global new and delete through one counter pair. While a Counting object lives,
 * allocations and non-null releases are counted, and the chosen allocation fails: throwing forms
 * throw bad_alloc, nothrow forms return null.
 */
#include "counting_allocator.h"

#include <cstdlib>
#include <new>

namespace vk_test {

std::atomic<long> allocations{0};
std::atomic<long> releases{0};

namespace {

std::atomic<bool> counting{false};
std::atomic<long> failAt{0}; // while counting, the allocation of this number (1-based) fails

void* allocate(std::size_t n)
{
    if (counting.load()) {
        // Numbers start at 1, so failAt 0 never matches; with failAt 3 the third counted
        // allocation fails.
        const long number = ++allocations;
        if (number == failAt.load())
            return nullptr;
    }
    // A zero-byte request asks for 1 byte, so malloc's null for size 0 is never mistaken for
    // failure.
    return std::malloc(n ? n : 1);
}

void deallocate(void* p)
{
    // Deleting null is not counted as a release.
    if (p && counting.load())
        ++releases;
    std::free(p);
}

} // namespace

Counting::Counting(long failing)
{
    allocations = 0;
    releases = 0;
    failAt = failing;
    // Enabled last, after the reset and failAt, so the first counted allocation is numbered 1.
    counting = true;
}

Counting::~Counting() { counting = false; }

} // namespace vk_test

using vk_test::allocate;
using vk_test::deallocate;

void* operator new(std::size_t n)
{
    if (void* p = allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    if (void* p = allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { deallocate(p); }
void operator delete[](void* p) noexcept { deallocate(p); }
void operator delete(void* p, std::size_t) noexcept { deallocate(p); }
void operator delete[](void* p, std::size_t) noexcept { deallocate(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { deallocate(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { deallocate(p); }
