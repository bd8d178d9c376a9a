// The corvane front end: shows how a command line parses. It reads its own arguments
// with the tool's grammar and performs no action; a record is printed as its diagnostic
// text, help goes to standard output, and every parse error to standard error.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/diagnostic_text.hpp"
#include "cli/parse.hpp"
#include "write_out.hpp"

namespace {

using corvane::front_end::standard_error;
using corvane::front_end::standard_output;
using corvane::front_end::write_all;

constexpr int kExitOk = 0;
constexpr int kExitWriteFailed = 1;
constexpr int kExitParseError = 2;

std::string with_line_end(std::string text) {
  if (text.empty() || text.back() != '\n') text.push_back('\n');
  return text;
}

int print_to_stdout(const std::string& text) {
  if (write_all(standard_output, text)) return kExitOk;
  const int error = errno;
  std::string report = "corvane: cannot write to standard output: ";
  report += std::strerror(error);
  report += '\n';
  (void)write_all(standard_error, report);  // nothing is left to tell if this fails too
  return kExitWriteFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe must show up as a failed write that is reported, not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);

  std::vector<std::string_view> args;
  args.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);

  corvane::ParseResult<corvane::Cli> parsed = corvane::parse_command_line(args);
  if (!parsed) {
    const corvane::ParseError& error = parsed.error();
    std::string text = with_line_end(error.rendered());
    if (error.kind() == corvane::ParseErrorKind::HelpRequested) return print_to_stdout(text);
    (void)write_all(standard_error, text);
    return kExitParseError;
  }

  std::string text;
  corvane::StringSink sink(text);
  if (parsed.value().command) {
    corvane::diagnostic_text(*parsed.value().command, sink);
  }
  text.push_back('\n');
  return print_to_stdout(text);
}
