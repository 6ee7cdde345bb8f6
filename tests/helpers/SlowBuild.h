#pragma once

// Sanitizer builds run several times slower than a plain one, and more so on a busy machine:
// tests that wait for real time scale their bounds by slowBuild.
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
inline constexpr int slowBuild = 4;
#else
inline constexpr int slowBuild = 1;
#endif
} // namespace tessivar::test
