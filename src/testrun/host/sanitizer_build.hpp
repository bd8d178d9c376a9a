#pragma once
// Which sanitizer this build carries, if any. One that installs its own handlers for
// memory faults owns those signals, and its own report is worth more than the
// runner's; tests that need the runner's handlers skip themselves on the same fact.

#if defined(__has_feature)
#define TESTRUN_HAS_FEATURE(name) __has_feature(name)
#else
#define TESTRUN_HAS_FEATURE(name) 0
#endif

// For the preprocessor too: where ThreadSanitizer is linked in, the thread functions the
// runner defines step aside for its interceptors.
#if defined(__SANITIZE_THREAD__) || TESTRUN_HAS_FEATURE(thread_sanitizer)
#define TESTRUN_THREAD_SANITIZER_BUILD 1
#else
#define TESTRUN_THREAD_SANITIZER_BUILD 0
#endif

namespace corvane::testrun {

inline constexpr bool thread_sanitizer_build = TESTRUN_THREAD_SANITIZER_BUILD != 0;

#if defined(__SANITIZE_ADDRESS__) || TESTRUN_HAS_FEATURE(address_sanitizer) || \
    TESTRUN_HAS_FEATURE(memory_sanitizer)
inline constexpr bool sanitizer_owns_faults = true;
#else
inline constexpr bool sanitizer_owns_faults = thread_sanitizer_build;
#endif

// AddressSanitizer checks for leaks when the process exits, as the leak sanitizer does.
#if defined(__SANITIZE_ADDRESS__) || TESTRUN_HAS_FEATURE(address_sanitizer) || \
    TESTRUN_HAS_FEATURE(leak_sanitizer)
inline constexpr bool leaks_checked_at_exit = true;
#else
inline constexpr bool leaks_checked_at_exit = false;
#endif

}  // namespace corvane::testrun

#undef TESTRUN_HAS_FEATURE
