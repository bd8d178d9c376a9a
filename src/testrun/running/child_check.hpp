#pragma once
// Running a callable in a child of the case's process made by fork(), and reading how
// it ended and what it wrote.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::testrun {

/// How a child ended.
struct ChildEnding {
  enum class Kind : std::uint8_t {
    Exited,       ///< `number` is its exit status
    Signalled,    ///< `number` is the signal
    Returned,     ///< the callable returned
    CheckFailed,  ///< a check failed in the child; its notice is in `err`
    Threw,        ///< the callable threw `thrown`
    TimedOut,     ///< still running at the limit, and killed
    NotStarted,   ///< fork() or a pipe failed: `number` is the errno
    Lost,         ///< something else in this process reaped it first
  };
  Kind kind = Kind::Lost;
  int number = 0;
  std::string thrown;
  std::string out;  ///< what it wrote to standard output
  std::string err;  ///< what it wrote to standard error
  /// Bytes past the first `kept_bytes` of each stream, counted and not kept.
  std::size_t out_dropped = 0;
  std::size_t err_dropped = 0;
};

/// How much of each of the child's streams is kept.
inline constexpr std::size_t kept_bytes = std::size_t{8} << 20;

/// Runs `call(callable)` in a child made by fork() on the calling thread, its standard
/// output and error on pipes of its own and its standard input from /dev/null, killing
/// it once `limit` has passed. The calling thread's capture does not reach the child:
/// its streams write to its descriptors, so what it writes is read here whole.
ChildEnding run_in_child(void (*call)(void*), void* callable, std::chrono::milliseconds limit);

/// Called in a child of `run_in_child` when the callable threw: tells the parent what
/// (`text`) and ends the child.
[[noreturn]] void end_child_that_threw(std::string_view text) noexcept;

}  // namespace corvane::testrun
