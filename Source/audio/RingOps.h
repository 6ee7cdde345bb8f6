#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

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

/** A ring's places: allocated and zeroed (so that every page is mapped) once, in the ring's
    constructor, never on the audio thread. The first place starts a cache line, and so does
    every place a whole line from it: a block whose run starts there is loaded and stored by the
    vector kernels in whole lines, none straddling two (with the default allocation, which only
    keeps 16 bytes, every other 32-byte access and every 64-byte one did).

    Ownership: held by value by its ring. */
template <typename T>
class RingStorage
{
public:
    static constexpr size_t alignment = 64;

    explicit RingStorage (size_t count)
        : places (static_cast<T*> (::operator new (count * sizeof (T), std::align_val_t { alignment })))
    {
        std::memset (places.get(), 0, count * sizeof (T));
    }

    T* get() const noexcept { return places.get(); }
    T& operator[] (size_t index) const noexcept { return places.get()[index]; }

private:
    struct Free
    {
        void operator() (T* p) const noexcept { ::operator delete (p, std::align_val_t { alignment }); }
    };
    std::unique_ptr<T, Free> places;
};
