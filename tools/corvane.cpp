// The corvane front end: shows how a command line parses. It reads its own arguments
// with the tool's grammar and performs no action; a record is printed as its diagnostic
// text, help goes to standard output, and every parse error to standard error.

#include <csignal>
#include <string>

#include "cli/diagnostic_text.hpp"
#include "cli/program.hpp"

int main(int argc, char** argv) {
  // A closed pipe must show up as a failed write that is reported, not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);

  const corvane::ProgramCommandLine command_line = corvane::read_command_line(argc, argv);
  if (!command_line.cli) return command_line.exit_status;

  std::string text;
  corvane::StringSink sink(text);
  if (command_line.cli->command) corvane::diagnostic_text(*command_line.cli->command, sink);
  return corvane::print_to_standard_output(text);
}
