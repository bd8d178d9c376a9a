// The corvane front end as a process: which stream gets what, and the exit status.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

enum class Stdout { File, Closed, BrokenPipe };

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the front end with `words`; `program` is what it is told its name is (element 0),
// its real path when empty.
Outcome run(const std::vector<std::string>& words, Stdout stdout_kind = Stdout::File,
            const std::string& program = "") {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string tag = std::to_string(::getpid()) + "_" + std::to_string(std::rand());
  const std::filesystem::path out_path = dir / ("corvane_front_end_out_" + tag);
  const std::filesystem::path err_path = dir / ("corvane_front_end_err_" + tag);

  std::vector<std::string> argv_storage{program.empty() ? CORVANE_FRONT_END : program};
  argv_storage.insert(argv_storage.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& s : argv_storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipe_fds[2] = {-1, -1};
  switch (stdout_kind) {
    case Stdout::File:
      posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
      break;
    case Stdout::Closed:
      posix_spawn_file_actions_addclose(&actions, 1);
      break;
    case Stdout::BrokenPipe:
      // A pipe nobody reads from: every write to it fails.
      if (::pipe(pipe_fds) != 0) return {};
      ::close(pipe_fds[0]);
      posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
      break;
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);

  Outcome outcome;
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, CORVANE_FRONT_END, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
  if (spawned != 0) return outcome;
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  outcome.out = read_file(out_path);
  outcome.err = read_file(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return outcome;
}

TEST(FrontEnd, RecordGoesToStdout) {
  const Outcome o = run({"live", "signoff", "me", "yes", "-m", "done"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "Live { command: Signoff { id: \"me\", has_psyche: Some(\"yes\"), message: "
            "Some(\"done\") } }\n");
  EXPECT_EQ(o.err, "");
}

TEST(FrontEnd, RequestedHelpGoesToStdout) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--help"}, {"help", "live"}, {"live", "start", "-h"}}) {
    const Outcome o = run(words);
    EXPECT_EQ(o.status, 0) << words[0];
    EXPECT_NE(o.out.find("Usage: corvane"), std::string::npos) << o.out;
    EXPECT_EQ(o.err, "") << words[0];
  }
}

TEST(FrontEnd, HelpOnEmptyAndErrorsGoToStderr) {
  struct Case {
    std::vector<std::string> words;
    std::string_view shows;
    std::string program = "";  // element 0; the front end's path when empty
  };
  const Case cases[] = {
      {{}, "Carrier corvane messaging for Claude Code"},
      {{"live"}, "Live agent subcommands"},
      {{"foobar"}, "foobar"},
      {{"live", "signoff", "me", "-m"}, "Usage: corvane live signoff"},
      {{"_psyche-wrapper", "s", "1", "4294967296", "n"}, "4294967296"},
      // The program is shown by its file name as it is; only control characters are
      // escaped, as in any other word a user gave.
      {{"setup"}, "\nUsage: it's setup <ID> [MODE]\n", "/opt/it's"},
      {{"setup"}, "\nUsage: a\\b\\x1B[2J setup <ID> [MODE]\n", "/opt/a\\b\x1b[2J"},
      {{"live", "start"}, "\nUsage: tab\\tand\\u{85}next live start", "tab\tand\xc2\x85next"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.words, Stdout::File, c.program);
    const std::string name = c.program + (c.words.empty() ? " (nothing)" : " " + c.words[0]);
    EXPECT_EQ(o.status, 2) << name;
    EXPECT_EQ(o.out, "") << name;
    EXPECT_NE(o.err.find(c.shows), std::string::npos) << name << ": " << o.err;
    // An empty stderr fails here rather than reading before its start.
    EXPECT_TRUE(o.err.ends_with('\n')) << name << ": " << o.err;
  }
}

TEST(FrontEnd, FailedStdoutIsReported) {
  for (Stdout kind : {Stdout::BrokenPipe, Stdout::Closed}) {
    for (const std::vector<std::string>& words : {std::vector<std::string>{"whoami"}, {"--help"}}) {
      const Outcome o = run(words, kind);
      EXPECT_EQ(o.status, 1) << words[0] << " (not killed by a signal, not 0)";
      EXPECT_NE(o.err.find("cannot write to standard output"), std::string::npos) << o.err;
    }
  }
}

}  // namespace
