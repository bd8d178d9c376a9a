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

}  // namespace
