#pragma once
// Sections of a case: blocks of its body that share what stands before them, each run
// on its own.
//
//     TESTRUN_CASE(a_queue) {
//       Queue queue;                        // built anew for each section below
//       queue.push(1);
//       TESTRUN_SECTION("pop gives it back") { testrun::check_eq(queue.pop(), 1); }
//       TESTRUN_SECTION("clear empties it") {
//         queue.clear();
//         TESTRUN_SECTION("and it stays usable") { queue.push(2); }
//       }
//     }
//
// The body runs once per leaf section, from the top: each run enters one section at
// each level and skips its siblings, which later runs take.

#include <string_view>

#include "testrun/unique_name.hpp"

namespace corvane::testrun::detail {

/// What `TESTRUN_SECTION` declares: true when this run of the body enters the section,
/// which is left when the scope ends.
class SectionScope {
 public:
  explicit SectionScope(std::string_view name);
  ~SectionScope();
  SectionScope(const SectionScope&) = delete;
  SectionScope& operator=(const SectionScope&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  bool entered_ = false;
  bool tracked_ = false;
  int exceptions_ = 0;
};

}  // namespace corvane::testrun::detail

/// A section named `name` (a text), its block following in braces; nested to any depth,
/// on the case's own thread. A failure in it names the path: `case / outer / inner`.
#define TESTRUN_SECTION(name)                                                              \
  if (const ::corvane::testrun::detail::SectionScope TESTRUN_DETAIL_JOIN(testrun_section_, \
                                                                         __LINE__){name};  \
      TESTRUN_DETAIL_JOIN(testrun_section_, __LINE__))
