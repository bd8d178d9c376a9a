#pragma once
// GoogleMock in a testrun suite, for a suite that links GoogleMock (nothing else needs
// this header):
//
//     #include "testrun/gmock.hpp"
//
//     testrun::check_that(ids, ::testing::ElementsAre(1, 2));
//
// GoogleMock's matchers stand as the matcher of a `check_that` or `expect_that` (combined
// with GoogleMock's own, not inside testrun's), and a mock's failures (an unmet
// `EXPECT_CALL` when the mock is destroyed, an unexpected call) fail the case whose
// thread they happen on, with GoogleMock's own text in its block, and let it go on as
// an `expect_*` does. A mock that outlives its case has no case to fail: its failures
// stop the run, as any check off a case's threads does.

#include <gmock/gmock.h>

#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>

#include "testrun/case.hpp"
#include "testrun/matchers.hpp"

namespace corvane::testrun {
namespace detail {

/// A GoogleMock matcher of `T` values as a testrun matcher.
template <class T>
struct GmockMatcher {
  ::testing::Matcher<const T&> matcher;

  bool matches(const T& value) const { return matcher.Matches(value); }
  std::string describe() const {
    std::ostringstream text;
    matcher.DescribeTo(&text);
    return "be a value that " + text.str();
  }
  std::string explain(const T& value) const {
    ::testing::StringMatchResultListener listener;
    matcher.MatchAndExplain(value, &listener);
    return listener.str();
  }
};

/// A GoogleMock matcher rather than a value to compare with: it converts to one, and
/// does not compare with `T` itself.
template <class M, class T>
concept gmock_matcher_for = std::is_convertible_v<const M&, ::testing::Matcher<const T&>> &&
    !requires(const M& given, const T& value) {
  value == given;
}
&&!matcher_for<M, T>;

/// Turns each failure GoogleMock reports into a failure of the case on whose thread it
/// happens. Its source file is kept for the run, as a failure's place must outlive it.
class GmockFailures : public ::testing::EmptyTestEventListener {
 public:
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.failed()) return;
    SourcePosition where;  // without a file: the case's declaration
    if (result.file_name() != nullptr && result.line_number() > 0) {
      where.path = kept_path(result.file_name());
      where.line = static_cast<std::uint32_t>(result.line_number());
      where.column = 1;  // GoogleMock gives none; a macro's place is its line's start
    }
    record_failure(result.message(), where);
  }

 private:
  std::string_view kept_path(const char* path) {
    const std::lock_guard lock(mutex_);
    return *paths_.insert(path).first;
  }
  std::mutex mutex_;
  std::set<std::string> paths_;
};

/// GoogleMock's printer of failures gives way to `GmockFailures`, once per program,
/// before `main`.
inline const bool gmock_failures_forwarded = [] {
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  delete listeners.Release(listeners.default_result_printer());
  listeners.Append(new GmockFailures);
  return true;
}();

}  // namespace detail

template <class M, class T>
requires detail::gmock_matcher_for<M, T>
struct MatcherAdapter<M, T> {
  static detail::GmockMatcher<T> adapt(const M& matcher) {
    return {::testing::SafeMatcherCast<const T&>(matcher)};
  }
};

}  // namespace corvane::testrun
