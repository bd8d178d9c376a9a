#pragma once
// Cases that register themselves where they are written, and the entry that runs them.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "testrun/case.hpp"

namespace corvane::testrun {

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

namespace detail {
/// Keeps a case's list of tags for the run; the texts themselves must outlive it, as a
/// case's name must (string literals do).
std::span<const std::string_view> keep_tags(std::span<const std::string_view> tags);
}  // namespace detail

/// Gives a case words that a selection names it by: `TESTRUN_TAGS=slow,!net` runs the
/// cases tagged `slow` and not `net`, and each tag is a CTest label of the case's test.
/// A tag is one word of letters, digits and `_ - . : / +`; the runner refuses others.
template <std::size_t N>
struct Tags {
  std::array<std::string_view, N> names;
  void apply(CaseDescriptor& descriptor) const { descriptor.tags = detail::keep_tags(names); }
};
template <std::convertible_to<std::string_view>... Names>
constexpr Tags<sizeof...(Names)> tags(const Names&... names) {
  return {{std::string_view(names)...}};
}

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

/// Adds `descriptor` to the registered cases when constructed; what `TESTRUN_CASE`
/// declares. The descriptor, and every text it holds, must outlive the run (a constant
/// of static storage, as the macros make, and string literals do). The registration is
/// itself the registry's entry, linked after the one made before it: registering
/// allocates and copies nothing, so that a case's own process, which needs one case,
/// pays for no other.
class CaseRegistration {
 public:
  explicit CaseRegistration(const CaseDescriptor& descriptor);
  /// A temporary would be gone before the run.
  explicit CaseRegistration(CaseDescriptor&&) = delete;
  CaseRegistration(const CaseRegistration&) = delete;
  CaseRegistration& operator=(const CaseRegistration&) = delete;

  const CaseDescriptor& descriptor() const { return *descriptor_; }
  /// The registration made after this one, or null.
  const CaseRegistration* next() const { return next_; }

 private:
  const CaseDescriptor* descriptor_;
  // Set when the next case registers, which is after this (constant) one was made.
  mutable const CaseRegistration* next_ = nullptr;
};

namespace detail {

/// Registers one row of a table: the case `table::label`, its text kept for the run.
void register_row(const CaseDescriptor& table, std::size_t row, std::string_view label);

/// A row's own label: its `name` member, when it has one that reads as text.
template <class Row>
std::optional<std::string_view> row_label(const Row& row) {
  if constexpr (requires { std::string_view(row.name); }) {
    return std::string_view(row.name);
  } else {
    return std::nullopt;
  }
}

/// The row's index, with as many digits as the last index has, so that the rows of a
/// table sort in their order.
void register_numbered_row(const CaseDescriptor& table, std::size_t row, std::size_t count);

template <class Rows>
using row_type = std::remove_cvref_t<decltype(*std::begin(std::declval<const Rows&>()))>;

template <class Rows>
const row_type<Rows>& row_at(const Rows& rows, std::size_t index) {
  return *std::next(std::begin(rows), static_cast<std::ptrdiff_t>(index));
}

/// What a fixture case runs: the fixture built, the body run on it, the fixture
/// destroyed, also when the body fails. Built on the heap, so that a fixture holding a
/// large member (an arena, a frame buffer) is not limited by the case's stack.
template <class FixtureCase>
void run_fixture_case() {
  const std::unique_ptr<FixtureCase> fixture = std::make_unique<FixtureCase>();
  fixture->testrun_body();
}

}  // namespace detail

/// Adds one case per row of `rows` when constructed; what `TESTRUN_TABLE_CASE` declares.
class TableRegistration {
 public:
  template <class Rows, class... Attributes>
  TableRegistration(std::string_view name, const Rows& rows, void (*row_body)(std::size_t),
                    std::string_view file, std::uint32_t line, const Attributes&... attributes) {
    CaseDescriptor table = registered_case(name, nullptr, file, line, attributes...);
    table.row_body = row_body;
    const std::size_t count =
        static_cast<std::size_t>(std::distance(std::begin(rows), std::end(rows)));
    std::size_t index = 0;
    for (const auto& row : rows) {
      const std::optional<std::string_view> label = detail::row_label(row);
      if (label && !label->empty()) {
        detail::register_row(table, index, *label);
      } else {
        detail::register_numbered_row(table, index, count);
      }
      ++index;
    }
  }
};

namespace detail {
/// The types of a template case as the source spells them: `#` of the list, split at
/// its commas that stand outside brackets, each one trimmed.
std::vector<std::string_view> type_labels(std::string_view spelled);
}  // namespace detail

/// Adds one case per type of `Types` when constructed; what `TESTRUN_TEMPLATE_CASE`
/// declares. `Body` is a lambda whose call operator takes the type as its template
/// argument.
template <class... Types>
class TemplateRegistration {
 public:
  template <class Body, class... Attributes>
  TemplateRegistration(std::string_view name, std::string_view spelled_types, Body /*body*/,
                       std::string_view file, std::uint32_t line, const Attributes&... attributes) {
    const std::vector<std::string_view> labels = detail::type_labels(spelled_types);
    std::size_t index = 0;
    (register_one(registered_case(name, &call<Body, Types>, file, line, attributes...), labels,
                  index++),
     ...);
  }

 private:
  template <class Body, class Type>
  static void call() {
    Body{}.template operator()<Type>();
  }
  // A label the spelling does not give (a type list made by a macro of its own, say)
  // falls back to the type's index.
  static void register_one(const CaseDescriptor& descriptor,
                           const std::vector<std::string_view>& labels, std::size_t index) {
    if (labels.size() == sizeof...(Types) && !labels[index].empty()) {
      detail::register_row(descriptor, index, labels[index]);
    } else {
      detail::register_numbered_row(descriptor, index, sizeof...(Types));
    }
  }
};

/// `run_suite` on the registered cases, sorted by name. Two cases of one name stop the
/// run with an error that names them.
int run_registered(int argc, const char* const* argv);

}  // namespace corvane::testrun

/// Declares and registers a case, its body following in braces:
///
///     TESTRUN_CASE(adds_two_numbers) { testrun::check_eq(1 + 1, 2); }
///     TESTRUN_CASE(needs_a_network, testrun::ignored("no network in CI")) { ... }
///
/// Written at namespace scope; the name is the case's name, and may also be the name of
/// a function of the file: the body is a function of a name of its own.
#define TESTRUN_CASE(name, ...)                                                  \
  static void testrun_case_##name();                                             \
  static const ::corvane::testrun::CaseDescriptor testrun_descriptor_of_##name = \
      ::corvane::testrun::registered_case(#name, &testrun_case_##name, __FILE__, \
                                          __LINE__ __VA_OPT__(, ) __VA_ARGS__);  \
  [[maybe_unused]] static const ::corvane::testrun::CaseRegistration             \
      testrun_registration_of_##name{testrun_descriptor_of_##name};              \
  static void testrun_case_##name()

/// One case per row of `rows` (an array or container at namespace scope, filled before
/// the registrations run), each named `name::LABEL`: the row's `name` member when it has
/// one, else its index. The body sees the row as `row`:
///
///     struct Split { std::string_view name, text; std::size_t words; };
///     constexpr Split splits[] = {{"empty", "", 0}, {"two", "a b", 2}};
///     TESTRUN_TABLE_CASE(splits_words, splits) { testrun::check_eq(split(row.text).size(),
///     row.words); }
///
/// Attributes follow `rows` and apply to every row.
#define TESTRUN_TABLE_CASE(name, rows, ...)                                             \
  static void testrun_table_body_##name(                                                \
      const ::corvane::testrun::detail::row_type<decltype(rows)>& row);                 \
  [[maybe_unused]] static const ::corvane::testrun::TableRegistration                   \
      testrun_registration_of_##name{                                                   \
          #name, rows,                                                                  \
          [](std::size_t index) {                                                       \
            testrun_table_body_##name(::corvane::testrun::detail::row_at(rows, index)); \
          },                                                                            \
          __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__};                               \
  static void testrun_table_body_##name(                                                \
      [[maybe_unused]] const ::corvane::testrun::detail::row_type<decltype(rows)>& row)

/// A case whose body runs as a member of a class derived from `Fixture`: the fixture is
/// built on the case's thread (on the heap, so its size is not bounded by the stack)
/// before the body and destroyed after it, whether the body passes or fails, and the
/// body reaches its public and protected members directly.
/// Attributes follow the name.
#define TESTRUN_FIXTURE_CASE(Fixture, name, ...)                                             \
  namespace {                                                                                \
  struct testrun_fixture_case_##name : Fixture {                                             \
    void testrun_body();                                                                     \
  };                                                                                         \
  }                                                                                          \
  static const ::corvane::testrun::CaseDescriptor testrun_descriptor_of_##name =             \
      ::corvane::testrun::registered_case(                                                   \
          #name, &::corvane::testrun::detail::run_fixture_case<testrun_fixture_case_##name>, \
          __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__);                                    \
  [[maybe_unused]] static const ::corvane::testrun::CaseRegistration                         \
      testrun_registration_of_##name{testrun_descriptor_of_##name};                          \
  void testrun_fixture_case_##name::testrun_body()

#define TESTRUN_DETAIL_TYPE_LIST(...) __VA_ARGS__

/// One case per type of the parenthesised list, each named `name::TYPE` as the list
/// spells it (`sizes::int`, `sizes::std::string`); the body sees the type as `T` (the
/// second argument). Attributes follow the list and apply to every type:
///
///     TESTRUN_TEMPLATE_CASE(starts_empty, Container, (std::vector<int>, std::deque<int>)) {
///       testrun::check(Container{}.empty());
///     }
#define TESTRUN_TEMPLATE_CASE(name, T, types, ...)                                              \
  template <class T>                                                                            \
  static void testrun_template_body_##name();                                                   \
  [[maybe_unused]] static const ::corvane::testrun::TemplateRegistration<                       \
      TESTRUN_DETAIL_TYPE_LIST types>                                                           \
      testrun_registration_of_##name{                                                           \
          #name, #types,                                                                        \
          []<class testrun_type>() { testrun_template_body_##name<testrun_type>(); }, __FILE__, \
          __LINE__ __VA_OPT__(, ) __VA_ARGS__};                                                 \
  template <class T>                                                                            \
  static void testrun_template_body_##name()
