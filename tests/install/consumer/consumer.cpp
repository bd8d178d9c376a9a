// Uses each installed library once: a corvane command line parsed and shown, an error
// of the generic parser, and a one-case suite run by the test runner.

#include <cstdio>
#include <string>
#include <string_view>

#include "argparse/parser.hpp"
#include "cli/diagnostic_text.hpp"
#include "cli/parse.hpp"
#include "testrun/runner.hpp"

namespace {

void parses_a_send() {
  const auto parsed =
      corvane::parse_command_line({"corvane", "send", "target", "from", "--deferred"});
  if (!parsed) testrun::fail("send did not parse", {__FILE__, __LINE__, 5});
}

constexpr testrun::CaseDescriptor cases[] = {
    {.name = "parses_a_send",
     .source_path = __FILE__,
     .start_line = __LINE__,
     .body = parses_a_send},
};

}  // namespace

int main(int argc, char** argv) {
  const auto parsed =
      corvane::parse_command_line({"corvane", "live", "signoff", "me", "yes", "-m", "done"});
  if (!parsed) return 1;
  std::string text;
  corvane::StringSink sink(text);
  corvane::diagnostic_text(*parsed.value().command, sink);
  std::printf("%s\n", text.c_str());

  constexpr argparse::Command tool = argparse::Command("tool");
  const std::string_view words[] = {"tool", "--verbose"};
  const auto refused = argparse::parse(tool, words);
  if (refused) return 1;
  std::printf("%s\n", refused.error().message().c_str());

  return testrun::run_suite(argc, argv, cases);
}
