#include "testrun/execution/captured_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "testrun/support/decimal_digits.hpp"
#include "testrun/support/output_writer.hpp"

namespace testrun {
namespace {

// Once spilled, appends gather in memory up to this size before they go to the file,
// so a case printing line by line does not make a system call per line.
constexpr std::size_t file_chunk = std::size_t{64} << 10;

// A file with no name, so nothing is left behind however the process ends. Systems or
// file systems without O_TMPFILE get a named one that is unlinked at once.
int open_unnamed_file(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string path = directory + "/testrun-output-XXXXXX";
  const int named = ::mkostemp(path.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(path.c_str());
  return named;
}

// Calls `use` with successive pieces of the file's contents, from its start.
template <typename Use>
void for_each_piece_of_file(int file, Use use) noexcept {
  struct stat status {};
  if (::fstat(file, &status) != 0) return;
  char buffer[8192];
  off_t offset = 0;
  while (offset < status.st_size) {
    const ssize_t got = ::pread(file, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    use(std::string_view(buffer, static_cast<std::size_t>(got)));
    offset += got;
  }
}

constexpr std::string_view left_out_before = "\n[... ";
constexpr std::string_view left_out_after =
    " bytes of output left out here: there was no room for them in memory and no temporary file "
    "could be made ...]\n";

}  // namespace

CapturedOutput::CapturedOutput(SpillSettings settings) : settings_(std::move(settings)) {}

CapturedOutput::~CapturedOutput() {
  if (file_ >= 0) ::close(file_);
}

void CapturedOutput::append(std::string_view text) {
  written_ += text.size();
  add(text);
}

void CapturedOutput::add(std::string_view text) {
  switch (storage_) {
    case Storage::Memory:
      if (memory_.size() + text.size() > settings_.memory_limit) {
        spill(text);
        return;
      }
      // Growth by doubling would reserve up to twice the limit; the limit is the most
      // this string will ever need.
      if (const std::size_t needed = memory_.size() + text.size(); needed > memory_.capacity()) {
        memory_.reserve(std::min(settings_.memory_limit, std::max(needed, 2 * memory_.capacity())));
      }
      memory_.append(text);
      return;
    case Storage::File:
      memory_.append(text);
      if (memory_.size() >= file_chunk) flush_to_file();
      return;
    case Storage::HeadAndTail:
      keep_tail(text);
      return;
  }
}

// Memory is full: what it holds moves to the file, and `text` follows it there.
void CapturedOutput::spill(std::string_view text) {
  file_ = open_unnamed_file(settings_.directory);
  if (file_ < 0) {
    keep_head_then_tail(text);
    return;
  }
  storage_ = Storage::File;
  flush_to_file();
  std::string().swap(memory_);  // give the memory back, not just the contents
  add(text);
}

// No file: the head fills up to half the limit, and the rest passes through the tail.
void CapturedOutput::keep_head_then_tail(std::string_view text) {
  storage_ = Storage::HeadAndTail;
  const std::size_t head = settings_.memory_limit / 2;
  if (memory_.size() > head) {
    const std::string beyond = memory_.substr(head);
    memory_.resize(head);
    memory_.shrink_to_fit();
    keep_tail(beyond);
  }
  const std::size_t fill = std::min(head - memory_.size(), text.size());
  memory_.append(text.substr(0, fill));
  keep_tail(text.substr(fill));
}

// A file that stops taking bytes (a full disk) becomes the head, and what could not
// be written goes the way it would without a file.
void CapturedOutput::flush_to_file() {
  if (write_all(file_, memory_) != 0) {
    storage_ = Storage::HeadAndTail;
    const std::string pending = std::move(memory_);
    memory_.clear();
    keep_tail(pending);
    return;
  }
  memory_.clear();
}

void CapturedOutput::keep_tail(std::string_view text) {
  const std::size_t capacity = settings_.memory_limit - settings_.memory_limit / 2;
  if (capacity == 0) {
    left_out_ += text.size();
    return;
  }
  if (text.size() >= capacity) {
    left_out_ += tail_.size() + (text.size() - capacity);
    tail_.assign(text.substr(text.size() - capacity));
    tail_start_ = 0;
    return;
  }
  const std::size_t fit = std::min(capacity - tail_.size(), text.size());
  tail_.append(text.substr(0, fit));
  text.remove_prefix(fit);
  while (!text.empty()) {
    const std::size_t count = std::min(text.size(), capacity - tail_start_);
    std::memcpy(tail_.data() + tail_start_, text.data(), count);
    tail_start_ = (tail_start_ + count) % capacity;
    left_out_ += count;
    text.remove_prefix(count);
  }
}

std::string CapturedOutput::left_out_line() const {
  return std::string(left_out_before) + std::to_string(left_out_) + std::string(left_out_after);
}

std::string CapturedOutput::text() const {
  std::string whole;
  if (file_ >= 0)
    for_each_piece_of_file(file_, [&](std::string_view piece) { whole.append(piece); });
  whole += memory_;
  if (left_out_ > 0) whole += left_out_line();
  whole.append(tail_, tail_start_);
  whole.append(tail_, 0, tail_start_);
  return whole;
}

void CapturedOutput::write_to(int fd) const noexcept {
  if (file_ >= 0) {
    for_each_piece_of_file(file_, [fd](std::string_view piece) { write_all(fd, piece); });
  }
  write_all(fd, memory_);
  if (left_out_ > 0) {
    DigitBuffer digits;
    write_all(fd, left_out_before);
    write_all(fd, decimal_digits(left_out_, digits));
    write_all(fd, left_out_after);
  }
  write_all(fd, std::string_view(tail_).substr(tail_start_));
  write_all(fd, std::string_view(tail_).substr(0, tail_start_));
}

}  // namespace testrun
