// A project's own `text::is_valid_utf8` and `argparse::program_name`, with the very names
// and signatures of the corvane libraries' functions, beside cases that make the runner
// and the grammar use theirs: the link takes the libraries' objects that define those
// (the runner's option reader checks its words with corvane::text::is_valid_utf8, the
// grammar's parse lives beside corvane::argparse::program_name), so a name of theirs
// outside corvane:: would be defined twice.

#include <string_view>

#include "cli/parse.hpp"
#include "testrun/testrun.hpp"

#ifdef OWN_NAMES_INSIDE_CORVANE
namespace corvane {
#endif
namespace text {
// Deliberately unlike the library's: only one text is "valid" here.
bool is_valid_utf8(std::string_view text) { return text == "own"; }
}  // namespace text
namespace argparse {
std::string_view program_name(std::string_view) { return "own program"; }
}  // namespace argparse
#ifdef OWN_NAMES_INSIDE_CORVANE
}  // namespace corvane
namespace text = corvane::text;
namespace argparse = corvane::argparse;
#endif

TESTRUN_CASE(own_text_functions_are_the_suites) {
  testrun::check(text::is_valid_utf8("own"));
  testrun::check(!text::is_valid_utf8("plain ASCII"));
}

TESTRUN_CASE(own_argparse_functions_are_the_suites) {
  testrun::check_eq(argparse::program_name("build/bin/corvane"), "own program");
}

TESTRUN_CASE(the_grammar_uses_its_own_parser) {
  const auto parsed = corvane::parse_command_line(
      {"build/bin/corvane", "live", "signoff", "me", "yes", "-m", "done"});
  testrun::check(parsed.has_value());
}

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }
