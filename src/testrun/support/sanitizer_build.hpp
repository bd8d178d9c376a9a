#pragma once
// Whether this build carries a sanitizer that installs its own handlers for memory
// faults. Where one does, it owns those signals and its own report is worth more than
// the runner's; tests that need the runner's handlers skip themselves on the same fact.

namespace testrun {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitizer_owns_faults = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
inline constexpr bool sanitizer_owns_faults = true;
#else
inline constexpr bool sanitizer_owns_faults = false;
#endif
#else
inline constexpr bool sanitizer_owns_faults = false;
#endif

}  // namespace testrun
