#pragma once
// Cases that register themselves where they are written, and the entry that runs them.

#include <cstdint>
#include <optional>
#include <string_view>

#include "testrun/case.hpp"

namespace testrun {

/// Declares a case marked as ignored: listed and counted, run only with `--ignored` or
/// `--include-ignored`. The reason, when given, is shown beside the case.
struct Ignored {
  std::optional<std::string_view> reason;
  constexpr void apply(CaseDescriptor& descriptor) const {
    descriptor.ignored = true;
    descriptor.ignore_message = reason;
  }
};
constexpr Ignored ignored() { return {}; }
constexpr Ignored ignored(std::string_view reason) { return {reason}; }

/// Declares a case that is expected to fail: it passes only by failing, and, when
/// `text` is given, only with a failure message that contains it.
struct ExpectedToFail {
  std::optional<std::string_view> text;
  constexpr void apply(CaseDescriptor& descriptor) const {
    descriptor.expected_failure =
        text ? ExpectedFailure{ExpectedFailure::Mode::YesWithMessage, *text}
             : ExpectedFailure{ExpectedFailure::Mode::Yes, {}};
  }
};
constexpr ExpectedToFail expected_to_fail() { return {}; }
constexpr ExpectedToFail expected_to_fail(std::string_view text) { return {text}; }

/// The descriptor of a case declared with `TESTRUN_CASE`. A macro cannot know where the
/// case's name begins on its line, so the case is placed at the line's first column.
template <class... Attributes>
constexpr CaseDescriptor registered_case(std::string_view name, void (*body)(),
                                         std::string_view file, std::uint32_t line,
                                         const Attributes&... attributes) {
  CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.source_path = file;
  descriptor.start_line = line;
  descriptor.start_column = 1;
  descriptor.body = body;
  (attributes.apply(descriptor), ...);
  return descriptor;
}

/// Adds a case to the registered ones when constructed; what `TESTRUN_CASE` declares.
/// Every text the descriptor holds must outlive the run (string literals do).
class CaseRegistration {
 public:
  explicit CaseRegistration(const CaseDescriptor& descriptor);
};

/// `run_suite` on the registered cases, sorted by name. Two cases of one name stop the
/// run with an error that names them.
int run_registered(int argc, const char* const* argv);

}  // namespace testrun

/// Declares and registers a case, its body following in braces:
///
///     TESTRUN_CASE(adds_two_numbers) { testrun::check_eq(1 + 1, 2); }
///     TESTRUN_CASE(needs_a_network, testrun::ignored("no network in CI")) { ... }
///
/// Written at namespace scope; the name is the case's name and a function of the file.
#define TESTRUN_CASE(name, ...)                                                                 \
  static void name();                                                                           \
  [[maybe_unused]] static const ::testrun::CaseRegistration testrun_registration_of_##name{     \
      ::testrun::registered_case(#name, &name, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)}; \
  static void name()
