/*
 * Turns the process arguments into a parsed command line, or into an exit status once the rendered
 * help has gone to standard output or any other parse error to standard error.
 */
#include "cli/program.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli/parse.hpp"
#include "cli/write_out.hpp"

namespace corvane {
namespace {

std::string with_line_end(std::string_view text) {
  std::string line(text);
  // Empty text becomes a lone line feed; text already ending in one gets no second.
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  return line;
}

}  // namespace

int print_to_standard_output(std::string_view text) {
  if (write_all(standard_output, with_line_end(text))) return exit_ok;
  // Saved before the report is built, as an allocation there may overwrite errno.
  const int error = errno;
  std::string report = "corvane: cannot write to standard output: ";
  report += std::strerror(error);
  report += '\n';
  (void)write_all(standard_error, report);  // nothing is left to tell if this fails too
  return exit_write_failed;
}

ProgramCommandLine read_command_line(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  // A negative count would convert to a huge size.
  args.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");

  ParseResult<Cli> parsed = parse_command_line(args);
  if (parsed) return {std::move(parsed).value(), exit_ok};
  const ParseError& error = parsed.error();
  // Help yields exit_ok only if its text could be written.
  if (error.kind() == ParseErrorKind::HelpRequested)
    return {std::nullopt, print_to_standard_output(error.rendered())};
  (void)write_all(standard_error, with_line_end(error.rendered()));
  return {std::nullopt, exit_usage};
}

}  // namespace corvane
