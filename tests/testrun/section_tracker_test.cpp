// Which sections each run of a body enters, for bodies of each shape, failures among
// them: every leaf once, from the top, and no run without end.

#include "testrun/running/section_tracker.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace testrun = corvane::testrun;

namespace {

struct Body {
  testrun::SectionTracker& tracker;
  std::string& trail;

  // A section around `inner`, left by unwinding when `inner` throws.
  void section(
      std::string_view name, const std::function<void()>& inner = [] {}) {
    if (!tracker.enter(name)) return;
    trail += std::string(name) + " ";
    try {
      inner();
    } catch (...) {
      tracker.leave(true);
      throw;
    }
    tracker.leave(false);
  }
};

struct Stop {};

// Each run's sections, a "!" where it stopped, a "|" after it.
std::string runs_of(const std::function<void(Body&)>& body) {
  testrun::SectionTracker tracker("case");
  std::string trail;
  Body shaped{tracker, trail};
  do {
    tracker.start_run();
    try {
      body(shaped);
    } catch (const Stop&) {
      trail += "!";
    }
    trail += "|";
  } while (tracker.more_runs() && tracker.runs() < 100);
  return trail;
}

TEST(SectionTracker, RunsEveryLeafOnceFromTheTop) {
  EXPECT_EQ(runs_of([](Body&) {}), "|");
  EXPECT_EQ(runs_of([](Body& b) {
              b.section("a");
              b.section("b");
            }),
            "a |b |");
  EXPECT_EQ(runs_of([](Body& b) {
              b.section("a", [&] {
                b.section("a1");
                b.section("a2", [&] { b.section("x"); });
              });
              b.section("b");
            }),
            "a a1 |a a2 x |b |");
}

TEST(SectionTracker, AFailureStopsItsRunAndNoOther) {
  // In a leaf: the siblings after it still run.
  EXPECT_EQ(runs_of([](Body& b) {
              b.section("a", [&] {
                b.section("a1", [] { throw Stop{}; });
                b.section("a2");
              });
              b.section("b");
            }),
            "a a1 !|a a2 |b |");
  // Before a section's first child: nothing inside it can be reached, so it is over.
  EXPECT_EQ(runs_of([](Body& b) {
              b.section("a", [&] {
                throw Stop{};
                b.section("a1");
              });
              b.section("b");
            }),
            "a !|b |");
  // After a child: one more run finds the failure again before any other child, and
  // the section is over.
  EXPECT_EQ(runs_of([](Body& b) {
              b.section("a", [&] {
                b.section("a1");
                throw Stop{};
              });
              b.section("b");
            }),
            "a a1 !|a !|b |");
  // Outside every section: each run fails, and each still takes its leaf.
  EXPECT_EQ(runs_of([](Body& b) {
              b.section("a");
              b.section("b");
              throw Stop{};
            }),
            "a !|b !|");
}

TEST(SectionTracker, NamesTheSectionsARunEntered) {
  testrun::SectionTracker tracker("case");
  tracker.start_run();
  EXPECT_EQ(tracker.path(), "");
  ASSERT_TRUE(tracker.enter("outer"));
  ASSERT_TRUE(tracker.enter("inner"));
  EXPECT_EQ(tracker.path(), "case / outer / inner");
  tracker.leave(false);
  tracker.leave(false);
  EXPECT_FALSE(tracker.enter("next"));
  EXPECT_EQ(tracker.path(), "case / outer / inner");
  EXPECT_TRUE(tracker.more_runs());
}

}  // namespace
