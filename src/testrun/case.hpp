#pragma once
// What a suite registers with the runner, and how a case reports a failed check.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <version>
#if __has_include(<source_location>)
#include <source_location>
#endif

namespace corvane::testrun {

/// A place in a source file, line and column counted from 1.
struct SourcePosition {
  std::string_view path;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  /// Where the call that this is the default argument of stands. g++ 12 has
  /// std::source_location but no __builtin_COLUMN; clang++ 14 has the builtin but can
  /// build neither libstdc++ 12's std::source_location nor libc++ 14's (which has none).
  /// Both forms give the caller's place, column included.
#if defined(__cpp_lib_source_location)
  static constexpr SourcePosition current(
      const std::source_location here = std::source_location::current()) {
    return {here.file_name(), here.line(), here.column()};
  }
#else
  static constexpr SourcePosition current(const char* file = __builtin_FILE(),
                                          std::uint32_t line = __builtin_LINE(),
                                          std::uint32_t column = __builtin_COLUMN()) {
    return {file, line, column};
  }
#endif
};

/// Whether a case is expected to fail, and with what text in its message.
struct ExpectedFailure {
  enum class Mode : std::uint8_t { No, Yes, YesWithMessage };
  Mode mode = Mode::No;
  std::string_view message;  ///< the text the failure message must contain (YesWithMessage)
};

/// Which kind of suite a case belongs to; only machine-readable formats use it.
enum class CaseKind : std::uint8_t { Unit, Integration, Document, Unknown };

/// One registered case. Descriptors are static data, never changed during a run.
struct CaseDescriptor {
  std::string_view name;
  std::string_view source_path;
  std::uint32_t start_line = 0;
  std::uint32_t start_column = 0;
  bool ignored = false;
  std::optional<std::string_view> ignore_message;
  ExpectedFailure expected_failure;
  CaseKind kind = CaseKind::Unknown;
  /// Words a selection can name the case by (`testrun::tags`), as CTest's labels do.
  std::span<const std::string_view> tags;
  void (*body)() = nullptr;  ///< passes by returning; fails by `testrun::fail`
  /// Instead of `body`, for one row of a table: called with `row`.
  void (*row_body)(std::size_t row) = nullptr;
  std::size_t row = 0;

  /// Where the case is declared: what a failure points at when its own place is unknown.
  SourcePosition declared_at() const { return {source_path, start_line, start_column}; }
};

/// What `fail` throws; the runner catches it on the case's thread. Cases never
/// catch it themselves.
struct CaseFailure {
  std::string message;
  SourcePosition where;
  std::vector<void*> backtrace{};  ///< return addresses at `fail`, when backtraces are on
};

/// What `skip` throws; the runner catches it on the case's thread and reports the case
/// as skipped. Cases never catch it themselves.
struct CaseSkipped {
  std::string reason;
};

/// Stops the running case with `message`, reported at `where`: by default the place of
/// the call.
[[noreturn]] void fail(std::string_view message, SourcePosition where = SourcePosition::current());

/// Records a failure of the running case with `message` at `where`, and lets the case go
/// on: it fails when it ends, its block showing every failure recorded, in order. A
/// `where` without a path stands for the case's declaration.
void record_failure(std::string_view message, SourcePosition where = SourcePosition::current());

/// Stops the running case and reports it as skipped, with `reason`: counted with the
/// ignored cases, shown as "ignored, REASON". Called in a case's body or in its
/// fixture's constructor, when only the run can tell that the case has nothing to try
/// (a service that is not there, a feature the machine lacks). A failure recorded
/// before it still fails the case.
[[noreturn]] void skip(std::string_view reason = {});

namespace detail {

/// Called inside `catch (...)`: rethrows the exception being handled when it is the
/// unwinding with which pthread_exit or a cancellation ends a thread, which the C
/// library lets nobody stop (it ends the process when one does); otherwise returns.
void rethrow_if_forced_unwind();

}  // namespace detail

}  // namespace corvane::testrun
