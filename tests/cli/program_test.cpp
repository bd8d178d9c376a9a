// The program entry in-process: it hands back the record or the status for main, writes
// help and errors to the right descriptor, and returns even when the parse failed.

#include "cli/program.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What a call wrote to standard output and standard error, each redirected to a file of
// its own for the call's duration.
struct Written {
  std::string out;
  std::string err;
};

// Moves the descriptor itself, so writes through stdio and through write() are both caught until
// the destructor puts the old target back.
class Redirected {
 public:
  explicit Redirected(int fd) : fd_(fd), saved_(::dup(fd)), file_(std::tmpfile()) {
    // Flushes every open output stream first; text buffered before the call would otherwise land
    // in the capture file.
    std::fflush(nullptr);
    ::dup2(::fileno(file_), fd_);
  }
  ~Redirected() {
    ::dup2(saved_, fd_);
    ::close(saved_);
    std::fclose(file_);
  }
  // A copy would restore and close the same descriptors a second time.
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;

  // Sees only bytes that have reached the descriptor, so the code under test must have flushed its
  // streams. The seek moves the offset that file_ and fd_ share; reading to the end leaves it
  // there.
  std::string text() const {
    std::string read;
    char buffer[4096];
    ::lseek(::fileno(file_), 0, SEEK_SET);
    for (ssize_t n; (n = ::read(::fileno(file_), buffer, sizeof buffer)) > 0;)
      read.append(buffer, static_cast<std::size_t>(n));
    return read;
  }

 private:
  int fd_;
  int saved_;
  std::FILE* file_;
};

// argv carries no null pointer after its last word, so the count alone marks its end. Both texts
// are taken before the return, while the files behind them are still open.
corvane::ProgramCommandLine read(const std::vector<const char*>& argv, Written& written) {
  const Redirected out(1);
  const Redirected err(2);
  corvane::ProgramCommandLine command_line =
      corvane::read_command_line(static_cast<int>(argv.size()), argv.data());
  written = {out.text(), err.text()};
  return command_line;
}

// An empty out_holds or err_holds demands a silent stream; any other text need only occur
// somewhere in it.
struct Entry {
  std::vector<const char*> argv;
  bool has_record;
  int status;
  const char* out_holds;
  const char* err_holds;
};

TEST(Program, GivesTheRecordOrPrintsAndGivesTheStatus) {
  const Entry entries[] = {
      {{"corvane", "doctor", "--fix"}, true, corvane::exit_ok, "", ""},
      {{"corvane", "--help"}, false, corvane::exit_ok, "Usage: corvane", ""},
      {{"corvane", "help", "live"}, false, corvane::exit_ok, "Usage: corvane live", ""},
      {{"corvane"}, false, corvane::exit_usage, "", "Usage: corvane"},
      {{"corvane", "foo"}, false, corvane::exit_usage, "", "error: unrecognized subcommand 'foo'"},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.argv.size() > 1 ? entry.argv[1] : "(nothing)");
    Written written;
    const corvane::ProgramCommandLine command_line = read(entry.argv, written);
    EXPECT_EQ(command_line.cli.has_value(), entry.has_record);
    EXPECT_EQ(command_line.exit_status, entry.status);
    // An empty needle is found in any text, so for those entries the emptiness checks below do the
    // real work.
    EXPECT_NE(written.out.find(entry.out_holds), std::string::npos) << written.out;
    EXPECT_NE(written.err.find(entry.err_holds), std::string::npos) << written.err;
    EXPECT_EQ(written.out.empty(), *entry.out_holds == '\0') << written.out;
    EXPECT_EQ(written.err.empty(), *entry.err_holds == '\0') << written.err;
    for (const std::string* text : {&written.out, &written.err}) {
      if (!text->empty()) {
        EXPECT_EQ(text->back(), '\n');
      }
    }
  }
}

TEST(Program, AFailedWriteOfHelpIsSaidAndGivesItsStatus) {
  // This Linux device opens normally and refuses each write with ENOSPC, so the failure arises
  // while writing, not while opening.
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const int saved = ::dup(1);
  ::dup2(full, 1);
  Written written;
  {
    const Redirected err(2);
    EXPECT_EQ(corvane::print_to_standard_output("help"), corvane::exit_write_failed);
    written.err = err.text();
  }
  ::dup2(saved, 1);
  ::close(saved);
  ::close(full);
  // Compared once descriptor 1 is back, because GoogleTest reports a mismatch on standard output.
  EXPECT_EQ(written.err, "corvane: cannot write to standard output: No space left on device\n");
}

}  // namespace
