// Suites written on the public face: registration from several files sorted by name, a
// name registered twice refused, and each check's failure shown with both sides at the
// check's own line and column.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/subprocess.hpp"

namespace {

using test_support::Finished;

Finished run(const char* program, std::vector<std::string> args) {
  args.insert(args.begin(), program);
  return test_support::run_process({.argv = std::move(args), .environment = {}});
}

std::string file_text(const char* path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Where the compiler puts a check written on `line`: clang at the start of the call,
// g++ at its opening parenthesis. A check made by a macro is placed at the macro's name
// by g++ and at its closing parenthesis by clang.
std::size_t expected_column(std::string_view line, bool macro) {
  const std::size_t call = line.find(macro ? "TESTRUN_CHECK(" : "testrun::");
#if defined(__clang__)
  if (macro) return line.find(");", call) + 1;
  return call + 1;
#else
  if (macro) return call + 1;
  return line.find('(', call) + 1;
#endif
}

// "LINE:COLUMN" of the check that ends with the comment naming `name`.
std::string check_place(const std::string& source, std::string_view name, bool macro) {
  std::istringstream lines(source);
  std::string line;
  for (std::size_t number = 1; std::getline(lines, line); ++number) {
    if (line.ends_with("  // " + std::string(name))) {
      return std::to_string(number) + ":" + std::to_string(expected_column(line, macro));
    }
  }
  ADD_FAILURE() << "no check is marked " << name;
  return {};
}

TEST(Registration, ListsTheCasesOfEveryFileInNameOrder) {
  const Finished listing = run(TESTRUN_REGISTERED_SUITE_PATH, {"--list"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  EXPECT_EQ(listing.out,
            "alpha_passes: test\ncheck_fails: test\neq_fails: test\neq_text_fails: test\n"
            "expected_to_fail_with_text: test\nfail_fails: test\nhelper_fails: test\n"
            "ignored_with_reason: test\nmacro_check_fails: test\nne_fails: test\n"
            "unprintable_fails: test\nzeta_every_check_holds: test\n\n12 tests, 0 benchmarks\n");
}

TEST(Registration, RefusesANameRegisteredTwiceNamingBothPlaces) {
  const Finished run_twice = run(TESTRUN_REGISTERED_TWICE_PATH, {});
  EXPECT_EQ(run_twice.status, 101);
  EXPECT_EQ(run_twice.out, "");
  // The path is as the compiler was given it, which the build decides.
  EXPECT_TRUE(run_twice.err.starts_with("error: the case 'twice' is registered twice, at "))
      << run_twice.err;
  EXPECT_TRUE(run_twice.err.find("registered_twice.cpp:6 and at ") != std::string::npos)
      << run_twice.err;
  EXPECT_TRUE(run_twice.err.ends_with("registered_twice.cpp:10\n")) << run_twice.err;
}

TEST(Registration, AttributesMarkIgnoredAndExpectedToFailCases) {
  const Finished suite = run(TESTRUN_REGISTERED_SUITE_PATH, {"--test-threads", "1"});
  EXPECT_NE(suite.out.find("test ignored_with_reason ... ignored, waits for a fix\n"),
            std::string::npos)
      << suite.out;
  EXPECT_NE(suite.out.find("test expected_to_fail_with_text ... ok\n"), std::string::npos)
      << suite.out;
  EXPECT_NE(suite.out.find("3 passed; 8 failed; 1 ignored"), std::string::npos) << suite.out;
  EXPECT_EQ(suite.status, 101);
}

struct FailingCheck {
  std::string_view name;
  bool macro;
  std::string_view message;
};

constexpr FailingCheck failing_checks[] = {
    {"eq_fails", false, "assertion `left == right` failed\n  left: 4\n right: 5\n"},
    {"eq_text_fails", false,
     "assertion `left == right` failed\n  left: \"a\\tb\"\n right: \"a b\"\n"},
    {"ne_fails", false, "assertion `left != right` failed\n  left: (1, 2)\n right: (1, 2)\n"},
    {"check_fails", false, "assertion failed\n"},
    {"macro_check_fails", true, "assertion failed: 1 + 1 == 3\n"},
    {"fail_fails", false, "stopped on purpose\n"},
    {"unprintable_fails", false,
     "assertion `left != right` failed\n  left: <unprintable 8-byte value>\n"
     " right: <unprintable 8-byte value>\n"},
    {"helper_fails", false, "assertion `left == right` failed\n  left: 1\n right: 2\n"},
};

TEST(Registration, AFailingCheckShowsItsMessageAtItsOwnPlace) {
  const std::string source = file_text(TESTRUN_REGISTERED_SUITE_SOURCE);
  const Finished suite = run(TESTRUN_REGISTERED_SUITE_PATH, {});
  for (const FailingCheck& check : failing_checks) {
    SCOPED_TRACE(check.name);
    const std::string name(check.name);
    const std::size_t block = suite.out.find("---- " + name + " stdout ----\n");
    ASSERT_NE(block, std::string::npos) << suite.out;
    const std::size_t notice = suite.out.find("thread '" + name + "' (", block);
    ASSERT_NE(notice, std::string::npos) << suite.out;
    const std::string place =
        "registered_suite.cpp:" + check_place(source, check.name, check.macro) + ":\n";
    const std::size_t place_at = suite.out.find(place, notice);
    ASSERT_NE(place_at, std::string::npos) << "expected " << place << " in\n" << suite.out;
    ASSERT_EQ(suite.out.find('\n', notice), place_at + place.size() - 1) << suite.out;
    EXPECT_EQ(suite.out.substr(place_at + place.size(), check.message.size()), check.message);
  }
}

}  // namespace
