// What a case's thread offers, seen from outside: the case-thread fixture suite run
// as a separate process.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/subprocess.hpp"

namespace {

test_support::Finished case_thread_fixture(std::vector<std::string> args) {
  args.insert(args.begin(), TESTRUN_CASE_THREAD_FIXTURE_PATH);
  return test_support::run_process({std::move(args), {}, test_support::StdoutTarget::Pipe});
}

TEST(CaseThread, HasTheStackOfAMainThread) {
  for (const char* threads : {"1", "2"}) {
    const test_support::Finished run =
        case_thread_fixture({"--test-threads", threads, "deep_recursion"});
    EXPECT_EQ(run.status, 0) << threads << " threads\n" << run.out << run.err;
    EXPECT_NE(run.out.find("\ntest deep_recursion ... ok\n"), std::string::npos) << run.out;
  }
}

// A case's thread and a helper thread are as deep as a main thread's to within its
// last megabyte, in both modes.
TEST(CaseThread, AHelperThreadHasTheStackOfAMainThreadToo) {
  for (const char* isolate : {"0", "1"}) {
    test_support::Launch launch{
        {TESTRUN_CASE_THREAD_FIXTURE_PATH, "--exact", "deepest_recursion", "deepest_on_a_helper"},
        {{"TESTRUN_ISOLATE", isolate}}};
    const test_support::Finished run = test_support::run_process(launch);
    EXPECT_EQ(run.status, 0) << "TESTRUN_ISOLATE=" << isolate << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find("test result: ok. 2 passed;"), std::string::npos) << run.out;
  }
}

// Thread-local variables larger than the room left for them on a stack of the
// runner's own: the threads start on stacks the C library sizes instead.
TEST(CaseThread, LargeThreadLocalVariablesStillFit) {
  for (const char* isolate : {"0", "1"}) {
    test_support::Launch launch{{TESTRUN_LARGE_TLS_FIXTURE_PATH}, {{"TESTRUN_ISOLATE", isolate}}};
    const test_support::Finished run = test_support::run_process(launch);
    EXPECT_EQ(run.status, 0) << "TESTRUN_ISOLATE=" << isolate << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find("test result: ok. 2 passed;"), std::string::npos) << run.out;
  }
}

TEST(CaseThread, CapturesSingleCharacterWrites) {
  for (const char* threads : {"1", "2"}) {
    const test_support::Finished run =
        case_thread_fixture({"--show-output", "--test-threads", threads});
    EXPECT_EQ(run.status, 0) << threads << " threads";
    // A character that escaped capture would land inside a result line or on stderr.
    EXPECT_NE(run.out.find("\ntest single_characters ... ok\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n---- single_characters stdout ----\ncha\ne\nl\np\n\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST(CaseThread, WithoutCaptureSingleCharactersReachTheConsole) {
  const test_support::Finished run =
      case_thread_fixture({"--nocapture", "--test-threads", "1", "single_characters"});
  EXPECT_NE(run.out.find("\ntest single_characters ... cha\np\nok\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, "e\nl\n");
}

// Each case on a thread of its own, named after it, whatever the number of threads;
// with TESTRUN_REUSE_THREADS=1 the cases of a slot share one thread (its thread-local
// variables carry over, which is what the mode gives up), which takes each case's name.
TEST(CaseThread, IsFreshAndNamedAfterTheCaseUnlessThreadsAreReused) {
  struct Mode {
    const char* reuse;
    const char* threads;
    const char* second_count;  // what the second case, run after the first, sees
  };
  for (const Mode& mode : {Mode{"0", "1", "1"}, Mode{"0", "2", "1"}, Mode{"1", "1", "2"}}) {
    test_support::Launch launch{{TESTRUN_CASE_THREAD_FIXTURE_PATH, "--show-output",
                                 "--test-threads", mode.threads, "shown_thread"},
                                {{"TESTRUN_REUSE_THREADS", mode.reuse}}};
    const test_support::Finished run = test_support::run_process(launch);
    const std::string context = std::string("TESTRUN_REUSE_THREADS=") + mode.reuse + ", " +
                                mode.threads + " threads\n" + run.out + run.err;
    EXPECT_EQ(run.status, 0) << context;
    EXPECT_NE(run.out.find("\n---- shown_thread_a stdout ----\ncases on this thread: 1, system "
                           "name: shown_thread_a\n\n"),
              std::string::npos)
        << context;
    // With two threads the cases may run side by side or one after the other; on fresh
    // threads each sees a count of 1 either way.
    EXPECT_NE(
        run.out.find(std::string("\n---- shown_thread_b stdout ----\ncases on this thread: ") +
                     mode.second_count + ", system name: shown_thread_b\n\n"),
        std::string::npos)
        << context;
  }
}

}  // namespace
