/*
 * Replaces the global new and delete with malloc and free, and counts each new made on a thread
 * whose flag is set.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace tessivar::bench
{
thread_local bool countAllocations = false;
std::atomic<long> allocations { 0 };
} // namespace tessivar::bench

void* operator new (std::size_t size)
{
    if (tessivar::bench::countAllocations)
        ++tessivar::bench::allocations;
    // malloc may return null for 0 bytes, which new must not, so an empty request takes one.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
