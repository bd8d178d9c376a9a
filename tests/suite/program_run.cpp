/*
 * Runs a program as a child process, waits for it to end, and returns its exit status with what it
 * wrote to standard output and standard error. Each stream goes to a temporary file of its own, so
 * the child cannot block on a full pipe while the parent waits. The files are read and removed
 * only after the wait. A separate function splits such text into lines.
 */
#include "program_run.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "testrun/environment.hpp"

namespace cli_parse_test {
namespace {

std::string temporary_file() {
  std::string path = "/tmp/cli_parse_test_XXXXXX";
  // mkstemp writes the chosen name over the X characters in place and creates the file, which is
  // why the child can open it without O_CREAT.
  const int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  close(fd);
  return path;
}

std::string read_and_remove(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

}  // namespace

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args) {
  const std::string out_path = temporary_file();
  const std::string err_path = temporary_file();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // The child's environment is made here: between fork and exec only calls that are safe
  // in a child of a threaded process may run.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const auto name = variable.substr(0, variable.find('='));
    if (name != testrun::threads_variable && name != testrun::nocapture_variable &&
        name != testrun::backtrace_variable && name != testrun::unstable_variable) {
      environment.emplace_back(variable);
    }
  }
  // The pointers are taken only once `environment` has stopped growing, since a reallocation could
  // move the strings they point into.
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_TRUNC);
    const int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails; _exit leaves the parent's copied stdio buffers and exit
    // handlers alone.
    _exit(127);
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  ProgramRun run;
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  run.out = read_and_remove(out_path);
  run.err = read_and_remove(err_path);
  return run;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  // "a\n\nb" gives "a", "" and "b", while empty text gives no lines.
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace cli_parse_test
