#pragma once
// Checks of how a piece of code ends a process: run in a child of the case's process,
// which may exit, abort or be killed without taking the run with it.
//
//     testrun::check_exits(3, [] { std::exit(3); });
//     testrun::check_signals(SIGABRT, [] { std::abort(); }, "bad state");
//     testrun::check_dies([] { parse_or_die("%"); }, "unexpected '%'", std::chrono::seconds(5));
//
// Each runs the callable in a copy of the process made by fork(), whose standard output
// and error are pipes of its own: what it writes to standard output becomes the case's
// output, what it writes to standard error is matched and shown. The child has the
// forking thread alone, the case's; see the guide for what it may safely do there.

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "testrun/case.hpp"

namespace corvane::testrun {

/// A matcher of texts: `matches` says whether a text is what it wants, `describe` what
/// that is, as a failure says it after "should" ("start with \"usage\"").
template <class M>
concept text_matcher = requires(const M& matcher, std::string_view text) {
  { matcher.matches(text) } -> std::convertible_to<bool>;
  { matcher.describe() } -> std::convertible_to<std::string>;
};

/// What the child's standard error must hold: anything (the default), a text it
/// contains, what a matcher of texts accepts, or what a predicate on the whole of it
/// accepts.
class ChildStderr {
 public:
  ChildStderr() = default;
  ChildStderr(const char* text) : text_(text) {}
  ChildStderr(std::string_view text) : text_(text) {}
  ChildStderr(const std::string& text) : text_(text) {}
  template <text_matcher Matcher>
  requires(!std::convertible_to<const Matcher&, std::string_view>) ChildStderr(Matcher matcher)
      : demand_(matcher.describe()),
        accepts_([matcher = std::move(matcher)](std::string_view text) {
          return static_cast<bool>(matcher.matches(text));
        }) {}
  template <class Predicate>
  requires(!std::convertible_to<const Predicate&, std::string_view> && !text_matcher<Predicate> &&
           std::predicate<const Predicate&, std::string_view>) ChildStderr(Predicate predicate)
      : demand_("be accepted by the predicate given"),
        accepts_([predicate = std::move(predicate)](std::string_view text) {
          return static_cast<bool>(predicate(text));
        }) {}

  /// Whether `written`, all the child wrote to standard error, is what was asked for.
  bool accepts(std::string_view written) const;
  /// What was asked for, after "should": `contain "bad state"`.
  std::string demand() const;

 private:
  std::optional<std::string> text_;
  std::string demand_;  ///< for a matcher or a predicate
  std::function<bool(std::string_view)> accepts_;
};

/// How long the child may run before it is killed and the check fails: 30 seconds
/// unless a duration is given.
struct ChildTime {
  std::chrono::milliseconds limit{30'000};
  constexpr ChildTime() = default;
  template <class Rep, class Period>
  constexpr ChildTime(std::chrono::duration<Rep, Period> duration)
      : limit(std::chrono::duration_cast<std::chrono::milliseconds>(duration)) {}
};

namespace detail {

/// Which of the three checks, and its number (the status or the signal).
struct DeathDemand {
  enum class Kind : unsigned char { Exits, Signals, Dies };
  Kind kind = Kind::Dies;
  int number = 0;
};

/// Runs `call(callable)` in a forked child and judges its ending against `demand` and
/// `expected`; stops the case with what the child did when they do not hold.
void check_child(DeathDemand demand, void (*call)(void*), void* callable,
                 const ChildStderr& expected, ChildTime within, SourcePosition where);

template <class F>
void call_in_child(void* callable) {
  (*static_cast<std::remove_reference_t<F>*>(callable))();
}

}  // namespace detail

/// Holds when `f`, run in a child process, ends it with `exit(status)` (or `_exit`),
/// with what it wrote to standard error as `expected` asks.
template <class F>
void check_exits(int status, F&& f, const ChildStderr& expected = {}, ChildTime within = {},
                 SourcePosition where = SourcePosition::current()) {
  detail::check_child({detail::DeathDemand::Kind::Exits, status}, &detail::call_in_child<F>,
                      const_cast<void*>(static_cast<const void*>(std::addressof(f))), expected,
                      within, where);
}

/// Holds when `f`, run in a child process, is ended by signal `signal` (`SIGABRT` for
/// `abort()` or a failed `assert`), with standard error as `expected` asks.
template <class F>
void check_signals(int signal, F&& f, const ChildStderr& expected = {}, ChildTime within = {},
                   SourcePosition where = SourcePosition::current()) {
  detail::check_child({detail::DeathDemand::Kind::Signals, signal}, &detail::call_in_child<F>,
                      const_cast<void*>(static_cast<const void*>(std::addressof(f))), expected,
                      within, where);
}

/// Holds when `f`, run in a child process, ends it abnormally: by a signal, or by an
/// exit with a status other than 0. Returning, throwing or a failing check is no death.
template <class F>
void check_dies(F&& f, const ChildStderr& expected = {}, ChildTime within = {},
                SourcePosition where = SourcePosition::current()) {
  detail::check_child({detail::DeathDemand::Kind::Dies, 0}, &detail::call_in_child<F>,
                      const_cast<void*>(static_cast<const void*>(std::addressof(f))), expected,
                      within, where);
}

}  // namespace corvane::testrun
