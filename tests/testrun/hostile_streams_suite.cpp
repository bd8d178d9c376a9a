// Cases that use the standard streams and descriptors as ordinary C and C++ programs
// do: wide output, every spelling of freopen, a descriptor-level capture helper, a
// forked child that prints, descriptors of their own on 3, 4 and 5, a daemon's closing
// of every descriptor above 2, and failing cases that write or record a great deal.
// Built twice, once with large-file support (-D_FILE_OFFSET_BITS=64), where the C
// library's headers turn every freopen into freopen64. Each case is run by
// hostile_streams_run_test; none of them belongs in a plain full run.

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "fixture_case.hpp"
#include "testrun/case.hpp"
#include "testrun/checks.hpp"
#include "testrun/runner.hpp"

namespace testrun = corvane::testrun;

namespace {

constexpr std::string_view source = "tests/testrun/hostile_streams_suite.cpp";

testrun::SourcePosition at(std::uint32_t line = __builtin_LINE()) { return {source, line, 5}; }

// The folder a case puts its files in: the test's, or /tmp when run by hand.
std::string own_folder() {
  const char* path = std::getenv("HOSTILE_DIR");
  return path != nullptr ? path : "/tmp";
}

std::string contents_of(const std::string& path) {
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "re")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
  }
  return text;
}

void quiet() {}

// Written after one of the others: every stream still reaches this case's block.
void later_writes_then_fails() {
  std::cout << "later: std::cout\n";
  std::printf("later: printf\n");
  std::fprintf(stderr, "later: stderr\n");
  testrun::fail("the later case failed", at());
}

// --- Wide output ---------------------------------------------------------------------

void wide_putwchar() {
  std::putwchar(L'p');
  std::putwc(L'q', stdout);
  std::putwchar(L'\n');
}

void wide_printf_family() {
  std::setlocale(LC_ALL, "C.UTF-8");
  if (std::wprintf(L"wprintf %d\n", 1) < 0) testrun::fail("wprintf failed", at());
  if (std::fwprintf(stderr, L"fwprintf %ls\n", L"\u00e9t\u00e9") < 0)
    testrun::fail("fwprintf failed", at());
  if (std::fputws(L"fputws\n", stdout) < 0) testrun::fail("fputws failed", at());
  if (std::fputwc(L'c', stdout) == WEOF || std::fputwc(L'\n', stdout) == WEOF)
    testrun::fail("fputwc failed", at());
  std::setlocale(LC_ALL, "C");
}

void wide_cout() {
  std::wcout << L"wcout " << 2 << L"\n";
  std::wcerr << L"wcerr\n";
}

// --- freopen -------------------------------------------------------------------------

// Reopened on a file (with large-file support, through freopen64), written, then put
// back by the runner.
void reopens_stdout() {
  const std::string path = own_folder() + "/reopened";
  if (std::freopen(path.c_str(), "w", stdout) == nullptr)
    testrun::fail(std::string("freopen failed: ") + std::strerror(errno), at());
  std::puts("into the reopened file");
  std::fflush(stdout);
  testrun::check_eq(contents_of(path), std::string("into the reopened file\n"));
}

// C's way to change a stream's mode: no file name, the same stream.
void reopens_stdout_without_a_path() {
  if (std::freopen(nullptr, "w", stdout) != stdout)
    testrun::fail(std::string("freopen(NULL) failed: ") + std::strerror(errno), at());
  std::puts("after the mode changed");
  const std::string path = own_folder() + "/reopened_then_null";
  if (std::freopen(path.c_str(), "w", stdout) == nullptr) testrun::fail("freopen failed", at());
  std::puts("lost to the truncation");
  if (std::freopen(nullptr, "a", stdout) == nullptr)
    testrun::fail(std::string("freopen(NULL) on a file failed: ") + std::strerror(errno), at());
  std::puts("appended");
  std::fflush(stdout);
  testrun::check_eq(contents_of(path), std::string("lost to the truncation\nappended\n"));
}

// One of many: each reopens stdout on a file of its own and leaves it so.
std::atomic<int> reopened_count{0};

void reopens_stdout_on_its_own_file() {
  const std::string path = own_folder() + "/many_" + std::to_string(reopened_count++);
  if (std::freopen(path.c_str(), "w", stdout) == nullptr)
    testrun::fail(std::string("freopen failed: ") + std::strerror(errno), at());
  std::puts("one of many");
}

// After the many: a descriptor is still to be had.
void opens_a_file_after_the_reopens() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd < 0) testrun::fail(std::string("cannot open /dev/null: ") + std::strerror(errno), at());
  ::close(fd);
}

// --- Descriptors ---------------------------------------------------------------------

// What many projects' test utilities do to catch a program's output: the file put on
// the stream's own descriptor, the stream written through, the descriptor put back.
void captures_through_the_descriptor() {
  for (std::FILE* stream : {stdout, stderr}) {
    const int fd = ::fileno(stream);
    if (fd != (stream == stdout ? 1 : 2)) testrun::fail("fileno gave " + std::to_string(fd), at());
    const std::string path = own_folder() + "/helper_" + std::to_string(fd);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::fflush(stream);
    const int saved = ::dup(fd);
    ::dup2(file, fd);
    ::close(file);
    std::fprintf(stream, "caught by the helper\n");
    (stream == stdout ? std::cout : std::cerr) << "caught through C++\n" << std::flush;
    std::fflush(stream);
    ::dup2(saved, fd);
    ::close(saved);
    testrun::check_eq(contents_of(path), std::string("caught by the helper\ncaught through C++\n"));
  }
  std::puts("after the helper");
}

void forked_child_prints() {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    std::puts("the child's puts");
    std::cout << "the child's cout" << std::endl;
    std::fprintf(stderr, "the child's stderr\n");
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) testrun::fail("the child failed", at());
}

// As tests of socket-activated services do: files of its own on 3, 4 and 5, closed
// when done.
void own_descriptors_3_4_5() {
  const std::string path = own_folder() + "/own_fds";
  for (const int fd : {3, 4, 5}) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (file != fd) {
      ::dup2(file, fd);
      ::close(file);
    }
    const std::string line = "descriptor " + std::to_string(fd) + "\n";
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      testrun::fail("cannot write to descriptor " + std::to_string(fd), at());
  }
  for (const int fd : {3, 4, 5}) ::close(fd);
}

// A daemon's start-up: every descriptor above the standard three closed.
void closes_every_descriptor_above_2() {
  std::puts("before close_range");
  ::syscall(SYS_close_range, 3U, ~0U, 0U);
  std::puts("after close_range");
}

// The same, then the process taken down: the crash report must still be written.
void closes_every_descriptor_above_2_then_aborts() {
  closes_every_descriptor_above_2();
  std::abort();
}

// --- Memory --------------------------------------------------------------------------

void writes_6_mib_then_fails() {
  const std::string line = std::string(1023, 'm') + "\n";
  for (int i = 0; i < 6 * 1024; ++i) std::fwrite(line.data(), 1, line.size(), stdout);
  testrun::fail("failed after 6 MiB", at());
}

void records_a_million_failures() {
  for (int i = 0; i < 1'000'000; ++i) testrun::expect_eq(i, -1);
}

testrun::CaseDescriptor make(std::string_view name, void (*body)()) {
  return testrun::fixtures::fixture_case(source, name, body);
}

std::string numbered(std::string_view stem, int i, int width) {
  std::string digits = std::to_string(i);
  return std::string(stem) + std::string(static_cast<std::size_t>(width) - digits.size(), '0') +
         digits;
}

}  // namespace

int main(int argc, char** argv) {
  static std::vector<std::string> names;
  for (int i = 0; i < 64; ++i) names.push_back(numbered("flood_6_mib_", i, 2));
  for (int i = 0; i < 1500; ++i) names.push_back(numbered("many_reopen_", i, 4));
  // In byte order of names, as the runner requires.
  static std::vector<testrun::CaseDescriptor> cases{
      make("a_quiet", quiet),
      make("close_range_above_2", closes_every_descriptor_above_2),
      make("close_range_then_abort", closes_every_descriptor_above_2_then_aborts),
      make("descriptor_capture_helper", captures_through_the_descriptor),
  };
  for (int i = 0; i < 64; ++i)
    cases.push_back(make(names[static_cast<std::size_t>(i)], writes_6_mib_then_fails));
  cases.push_back(make("forked_child_prints", forked_child_prints));
  for (int i = 0; i < 1500; ++i)
    cases.push_back(make(names[static_cast<std::size_t>(64 + i)], reopens_stdout_on_its_own_file));
  cases.push_back(make("many_reopen_z_after", opens_a_file_after_the_reopens));
  cases.push_back(make("own_descriptors_3_4_5", own_descriptors_3_4_5));
  cases.push_back(make("records_a_million_failures", records_a_million_failures));
  cases.push_back(make("reopen_stdout", reopens_stdout));
  cases.push_back(make("reopen_stdout_without_a_path", reopens_stdout_without_a_path));
  cases.push_back(make("wide_cout", wide_cout));
  cases.push_back(make("wide_printf_family", wide_printf_family));
  cases.push_back(make("wide_putwchar", wide_putwchar));
  cases.push_back(make("z_later_writes_then_fails", later_writes_then_fails));
  cases.push_back(make("z_quiet", quiet));
  return testrun::run_suite(argc, argv, cases);
}
