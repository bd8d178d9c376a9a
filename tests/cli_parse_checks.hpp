#pragma once
// The checks that the grammar suite's cases are made of, and the table the suite is
// registered from. A check that does not hold stops the running case through
// testrun::fail, reported at the check's own line and at the column this suite uses for
// that kind of check.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli/diagnostic_text.hpp"
#include "cli/parse.hpp"
#include "cli/records.hpp"
#include "testrun/case.hpp"
#include "testrun/runner.hpp"

namespace testrun = corvane::testrun;
namespace argparse = corvane::argparse;

namespace cli_parse {

/// The parse entry a case runs on: the grammar's own in the suite, a stand-in in tests.
using Parse = corvane::ParseResult<corvane::Cli> (*)(std::span<const std::string_view> args);

/// The path failures are reported under, whichever directory the suite is built from.
inline constexpr std::string_view source_path = "tests/cli_parse.cpp";

/// The opening of a parse check's message when the parse gave an error.
inline constexpr std::string_view unexpected_error_sentence =
    "expected a value, but the result held an error";
/// A command check's message when the parse gave no command.
inline constexpr std::string_view absent_value_sentence =
    "expected a value, but the optional was empty";

/// The column a check is reported at; its line is always the line of the call.
struct Column {
  std::uint32_t value;
};

/// The columns this suite reports for each kind of check. They are a fixed convention of
/// the suite's failure notices, not measured from the source; the parse check, whose
/// column differs from case to case, gives its own.
namespace column {
inline constexpr Column command{23};
inline constexpr Column field{13};
inline constexpr Column variant{18};
inline constexpr Column command_in_pattern{34};
inline constexpr Column pattern{5};
inline constexpr Column refusal{5};
}  // namespace column

// The line defaults below are the caller's line: __builtin_LINE() in a default argument
// is evaluated at the call, as std::source_location would be, which the standard library
// that clang 14 builds against does not offer yet. Keep each check on one line.

/// Stops the running case with `message`, reported at `line` and the column `at`.
[[noreturn]] inline void stop(std::string message, Column at, std::uint32_t line) {
  testrun::fail(std::move(message), testrun::SourcePosition{source_path, line, at.value});
}

/// A parse error on one line: its kind, a space, and its message as a quoted text, so
/// a multi-line help message cannot break the failure notice apart.
inline std::string one_line(const corvane::ParseError& error) {
  return std::string(argparse::to_string(error.kind())) + " " +
         corvane::diagnostic_text(error.message());
}

/// Parse check: what `parse` makes of `args`; a parse error stops the case.
inline corvane::Cli parsed(Parse parse, std::initializer_list<std::string_view> args, Column at,
                           std::uint32_t line = __builtin_LINE()) {
  auto result = parse(std::span<const std::string_view>(args.begin(), args.size()));
  if (!result.has_value()) {
    stop(std::string(unexpected_error_sentence) + ": " + one_line(result.error()), at, line);
  }
  return std::move(result).value();
}

/// Command check: the command a parse carries; none stops the case.
inline const corvane::Commands& present(const std::optional<corvane::Commands>& command,
                                        Column at = column::command,
                                        std::uint32_t line = __builtin_LINE()) {
  if (!command.has_value()) stop(std::string(absent_value_sentence), at, line);
  return *command;
}

/// Variant check, wrong-variant form: stops the case with `opening` followed by the
/// rendering of the whole command.
[[noreturn]] inline void wrong_variant(std::string_view opening, const corvane::Commands& command,
                                       std::uint32_t line = __builtin_LINE()) {
  stop(std::string(opening) + corvane::diagnostic_text(command), column::variant, line);
}

/// The subcommand `V` of a `live` command; null for any other subcommand or command.
template <class V>
const V* live_command(const corvane::Commands& command) {
  const auto* live = command.get_if<corvane::Commands::Live>();
  return live != nullptr ? live->command.get_if<V>() : nullptr;
}

/// An expected optional field that is present with `text`.
inline std::optional<std::string> some(std::string_view text) { return std::string(text); }
/// An expected optional field that is present with `number`.
inline std::optional<std::uint64_t> some(std::uint64_t number) { return number; }
/// An expected optional field that is absent.
inline constexpr std::nullopt_t none = std::nullopt;

/// Equality check: the field must equal `expected`, taken as the field's own type so
/// that both sides render by the same rule.
template <class T>
void check_eq(const T& actual, const std::type_identity_t<T>& expected,
              std::uint32_t line = __builtin_LINE()) {
  if (actual == expected) return;
  stop("assertion `left == right` failed\n  left: " + corvane::diagnostic_text(actual) +
           "\n right: " + corvane::diagnostic_text(expected),
       column::field, line);
}

/// Flag check: the flag called `name` must be set.
inline void check_true(bool flag, std::string_view name, std::uint32_t line = __builtin_LINE()) {
  if (!flag) stop("assertion failed: " + std::string(name), column::field, line);
}

/// Flag check: the flag called `name` must not be set.
inline void check_false(bool flag, std::string_view name, std::uint32_t line = __builtin_LINE()) {
  if (flag) stop("assertion failed: !" + std::string(name), column::field, line);
}

/// Refusal check: `args` must not parse; any parse error will do and is not looked at.
inline void refused(Parse parse, std::initializer_list<std::string_view> args,
                    std::string_view message, std::uint32_t line = __builtin_LINE()) {
  if (parse(std::span<const std::string_view>(args.begin(), args.size())).has_value()) {
    stop(std::string(message), column::refusal, line);
  }
}

/// Variant check, pattern form: the command check, then `condition` on the command;
/// a failed condition shows `message` and nothing of the record.
inline void check_pattern(const corvane::Cli& cli, bool (*condition)(const corvane::Commands&),
                          std::string_view message, std::uint32_t line) {
  const corvane::Commands& command = present(cli.command, column::command_in_pattern, line);
  if (!condition(command)) stop(std::string(message), column::pattern, line);
}

/// The pattern form written as a condition on `command`, the command of `cli`; the
/// failure message is the condition's own source text.
#define CHECK_COMMAND_MATCHES(cli, command, condition)                                             \
  ::cli_parse::check_pattern((cli),                                                                \
                             [](const ::corvane::Commands& command) -> bool { return condition; }, \
                             "assertion failed: " #condition, __LINE__)

/// Declares a case over a parse entry, and `<name>_line`, the line it is declared on.
#define CLI_PARSE_CASE(name)                             \
  inline constexpr std::uint32_t name##_line = __LINE__; \
  void name(::cli_parse::Parse parse)

/// One case of the suite as written: its name, the line it is declared on, and its
/// body over a parse entry.
struct SuiteCase {
  std::string_view name;
  std::uint32_t line;
  void (*run)(Parse parse);
};

/// Every case, in ascending byte order of names: the order the runner is handed them.
std::span<const SuiteCase> suite_cases();

/// The registry of the suite: every case bound to the grammar's parse entry.
std::span<const testrun::CaseDescriptor> suite_registry();

/// Whether the names are in strictly ascending byte order, as the runner requires.
constexpr bool in_registry_order(std::span<const SuiteCase> cases) {
  const auto out_of_order = [](const SuiteCase& a, const SuiteCase& b) { return a.name >= b.name; };
  return std::adjacent_find(cases.begin(), cases.end(), out_of_order) == cases.end();
}

/// The descriptor of a case with the settings every case of this suite shares. Its start
/// column, 4, is the suite's fixed convention for where a case name begins.
constexpr testrun::CaseDescriptor describe(const SuiteCase& suite_case, void (*body)()) {
  testrun::CaseDescriptor descriptor;
  descriptor.name = suite_case.name;
  descriptor.source_path = source_path;
  descriptor.start_line = suite_case.line;
  descriptor.start_column = 4;
  descriptor.kind = testrun::CaseKind::Integration;
  descriptor.body = body;
  return descriptor;
}

/// A descriptor for each of `cases`, whose body runs the case on `entry`. A body takes
/// no arguments, so each case gets an instantiation of its own that supplies the entry.
template <const auto& cases, Parse entry, std::size_t... I>
constexpr std::array<testrun::CaseDescriptor, sizeof...(I)> bind_cases(std::index_sequence<I...>) {
  return {describe(cases[I], [] { cases[I].run(entry); })...};
}

}  // namespace cli_parse
