#pragma once

#include <atomic>

namespace tessivar::bench
{
/** Heap allocation counting for the benchmarks. A benchmark that links AllocationCounter.cpp
    replaces the global operator new and delete; while `countAllocations` is true on a thread,
    every allocation made on that thread adds one to `allocations`. */
extern thread_local bool countAllocations;
extern std::atomic<long> allocations;
} // namespace tessivar::bench
