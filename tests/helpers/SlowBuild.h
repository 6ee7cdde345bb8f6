#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Sanitizer builds run several times slower than a plain one, and more so on a busy machine:
// tests that wait for real time scale their bounds by slowBuild().
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSIVAR_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESSIVAR_TEST_SANITIZED 1
#endif
#endif

namespace tessivar::test
{
#ifdef TESSIVAR_TEST_SANITIZED
inline constexpr double sanitizerSlowdown = 4.0;
#else
inline constexpr double sanitizerSlowdown = 1.0;
#endif

/** The most the machine's slowness may stretch a bound: beyond it a bound no longer tells a
    stall from a hang. */
inline constexpr double slowestMachine = 8.0;

/** How much slower than an idle machine this one ran when the suite started, as
    tools/run-tests.sh measured it (how late short sleeps woke, and the load) and passed on in
    TESSIVAR_TEST_SLOWNESS; 1 when the variable is missing or unreadable. */
inline double machineSlowness()
{
    static const double value = [] {
        const char* text = std::getenv ("TESSIVAR_TEST_SLOWNESS");
        if (text == nullptr)
            return 1.0;
        char* end = nullptr;
        const double v = std::strtod (text, &end);
        if (end == text || ! std::isfinite (v) || v < 1.0)
            return 1.0;
        return std::min (v, slowestMachine);
    }();
    return value;
}

/** The factor every time bound of a test that waits for real time is scaled by: the build's
    (sanitizers) times the machine's. */
inline double slowBuild() { return sanitizerSlowdown * machineSlowness(); }

/** A bound of ms milliseconds, scaled by slowBuild(). */
inline int scaledMs (double ms) { return (int) std::lround (ms * slowBuild()); }
} // namespace tessivar::test
