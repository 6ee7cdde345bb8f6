#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

/** The bulk steps every ring of ours takes through its runs of places: push, fill and pop are
    "ask for the runs, copy, commit", whatever the ring does to find its runs.

    A ring derives from RingOps<Ring, T> and gives writeRuns(), commitWrite(), readRuns() and
    commitRead(). */
template <typename Ring, typename T>
class RingOps
{
public:
    /** Pushes as many of the values as fit, in one step; returns how many. */
    size_t push (const T* values, size_t count) noexcept
    {
        const auto runs = ring().writeRuns (count);
        copyRun (values, runs.firstSize, runs.first);
        copyRun (values + runs.firstSize, runs.secondSize, runs.second);
        ring().commitWrite (runs.size());
        return runs.size();
    }

    /** Pushes `count` copies of the value (as many as fit), in one step; returns how many. */
    size_t pushFill (const T& value, size_t count) noexcept
    {
        const auto runs = ring().writeRuns (count);
        std::fill_n (runs.first, runs.firstSize, value);
        std::fill_n (runs.second, runs.secondSize, value);
        ring().commitWrite (runs.size());
        return runs.size();
    }

    /** Pops up to `count` values into `values`; returns how many. */
    size_t pop (T* values, size_t count) noexcept
    {
        const auto runs = ring().readRuns (count);
        copyRun (runs.first, runs.firstSize, values);
        copyRun (runs.second, runs.secondSize, values + runs.firstSize);
        ring().commitRead (runs.size());
        return runs.size();
    }

protected:
    RingOps() = default;

private:
    Ring& ring() noexcept { return static_cast<Ring&> (*this); }

    static void copyRun (const T* source, size_t count, T* target) noexcept
    {
        if (count > 0)
            std::memcpy (target, source, count * sizeof (T));
    }
};
