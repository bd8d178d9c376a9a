#include "testrun/capture/captured_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "testrun/capture/kept_outputs.hpp"
#include "testrun/files/output_writer.hpp"
#include "testrun/files/report_descriptors.hpp"
#include "testrun/session/run_session.hpp"
#include "text/decimal_digits.hpp"

namespace corvane::testrun {
namespace {

// Memory is taken in chunks that never move, so a reader can hold on to one while
// the case appends to the next.
constexpr std::size_t memory_chunk = std::size_t{64} << 10;

// One bound for the whole run rather than per case: the captured output that all the
// cases running at once hold in memory, and the outputs kept in memory for the report
// until the run ends. Past the first, an output spills to its file however small; past
// the second, a kept output goes to the file of kept outputs (see kept_outputs).
constexpr std::size_t outputs_in_memory = std::size_t{32} << 20;
constexpr std::size_t kept_copy_at_most = std::size_t{64} << 10;
constexpr std::size_t kept_copies_in_memory = std::size_t{16} << 20;

std::atomic<std::size_t> chunk_memory{0};
std::atomic<std::size_t> kept_copy_memory{0};

bool take_kept_copy(std::size_t size) {
  if (size > kept_copy_at_most) return false;
  if (kept_copy_memory.fetch_add(size) + size <= kept_copies_in_memory) return true;
  kept_copy_memory.fetch_sub(size);
  return false;
}

// Once spilled, appends gather in memory up to this size before they go to the file,
// so a case printing line by line does not make a system call per line.
constexpr std::size_t file_chunk = std::size_t{64} << 10;

constexpr int storage_shift = 62;
constexpr std::uint64_t head_in_file_bit = std::uint64_t{1} << 61;
constexpr int file_length_shift = 17;
constexpr std::uint64_t staged_mask = (std::uint64_t{1} << file_length_shift) - 1;
constexpr std::uint64_t length_mask = head_in_file_bit - 1;
static_assert(file_chunk <= staged_mask);

constexpr std::string_view left_out_before = "\n[... ";
constexpr std::string_view left_out_after =
    " bytes of output left out here: there was no room for them in memory and no temporary file "
    "could be made ...]\n";

}  // namespace

std::uint64_t CapturedOutput::Published::pack() const {
  std::uint64_t word = std::uint64_t{static_cast<std::uint8_t>(storage)} << storage_shift;
  if (head_in_file) word |= head_in_file_bit;
  if (storage == Storage::File)
    return word | ((length << file_length_shift) & length_mask) | staged;
  return word | (length & length_mask);
}

CapturedOutput::Published CapturedOutput::Published::unpack(std::uint64_t word) {
  Published state;
  state.storage = static_cast<Storage>(word >> storage_shift);
  state.head_in_file = (word & head_in_file_bit) != 0;
  if (state.storage == Storage::File) {
    state.length = (word & length_mask) >> file_length_shift;
    state.staged = static_cast<std::uint32_t>(word & staged_mask);
  } else {
    state.length = word & length_mask;
  }
  return state;
}

CapturedOutput::CapturedOutput(const SpillSettings& settings)
    : settings_(settings),
      chunk_count_((settings_.memory_limit + chunk_size() - 1) / chunk_size()) {}

CapturedOutput::CapturedOutput(CapturedOutput&& finished) noexcept
    : settings_(std::move(finished.settings_)),
      chunk_count_(finished.chunk_count_),
      chunks_(std::move(finished.chunks_)),
      staging_(std::move(finished.staging_)),
      tail_(std::move(finished.tail_)),
      tail_capacity_(std::exchange(finished.tail_capacity_, 0)),
      file_(std::exchange(finished.file_, -1)),
      state_(std::exchange(finished.state_, {})),
      tail_size_(std::exchange(finished.tail_size_, 0)),
      tail_start_(std::exchange(finished.tail_start_, 0)),
      last_(finished.last_),
      published_(finished.published_.exchange(0)),
      tail_readable_(finished.tail_readable_.exchange(false)),
      tail_size_seen_(finished.tail_size_seen_.exchange(0)),
      tail_start_seen_(finished.tail_start_seen_.exchange(0)),
      left_out_(finished.left_out_.exchange(0)),
      written_(finished.written_.exchange(0)) {}

// Chunks are taken in order and given back all at once, so the first empty entry ends
// those in use: a case that wrote little costs a step or two here, not the whole table.
CapturedOutput::~CapturedOutput() {
  for (std::size_t i = 0; chunks_ && i < chunk_count_; ++i) {
    char* chunk = chunks_[i].load(std::memory_order_relaxed);
    if (chunk == nullptr) break;
    delete[] chunk;
    chunk_memory.fetch_sub(chunk_size(), std::memory_order_relaxed);
  }
  if (file_ >= 0) ::close(file_);
}

std::size_t CapturedOutput::chunk_size() const {
  return std::clamp<std::size_t>(settings_.memory_limit, 1, memory_chunk);
}

std::size_t CapturedOutput::memory_in_use() const {
  std::size_t total = tail_capacity_ + (staging_ ? file_chunk : 0);
  for (std::size_t i = 0; chunks_ && i < chunk_count_ && chunks_[i].load() != nullptr; ++i)
    total += chunk_size();
  return total;
}

void CapturedOutput::publish(const Published& now) noexcept {
  published_.store(now.pack(), std::memory_order_release);
}

// What was published before may be read by a report right now; once this returns,
// no report will read it again, so it may be reused or freed.
void CapturedOutput::publish_and_wait_for_readers(const Published& now) noexcept {
  published_.store(now.pack());
  if (const RunSession* session = RunSession::active()) session->yield_to_a_report();
}

void CapturedOutput::append(std::string_view text) {
  if (!text.empty()) last_ = text.back();
  add(text);
  written_.fetch_add(text.size(), std::memory_order_relaxed);
}

void CapturedOutput::add(std::string_view text) {
  switch (state_.storage) {
    case Storage::Memory:
      if (state_.length + text.size() > settings_.memory_limit ||
          chunk_memory.load(std::memory_order_relaxed) + text.size() > outputs_in_memory) {
        spill(text);
      } else {
        add_to_memory(text);
        publish(state_);
      }
      return;
    case Storage::File:
      add_to_file(text);
      return;
    case Storage::HeadAndTail:
      keep_tail(text);
      return;
  }
}

// Past the published length, where no reader looks. The table of chunks is made with
// the first byte, so that a case that writes nothing allocates nothing on its thread (a
// thread's first allocation sets up its malloc cache, which costs more than the table);
// readers look at the table only once a length above zero is published after it.
void CapturedOutput::add_to_memory(std::string_view text) {
  const std::size_t size = chunk_size();
  if (!chunks_ && !text.empty()) chunks_ = std::make_unique<std::atomic<char*>[]>(chunk_count_);
  while (!text.empty()) {
    const std::size_t index = state_.length / size;
    const std::size_t offset = state_.length % size;
    char* chunk = chunks_[index].load(std::memory_order_relaxed);
    if (chunk == nullptr) {
      chunk = new char[size];
      chunk_memory.fetch_add(size, std::memory_order_relaxed);
      chunks_[index].store(chunk, std::memory_order_release);
    }
    const std::size_t count = std::min(text.size(), size - offset);
    std::memcpy(chunk + offset, text.data(), count);
    state_.length += count;
    text.remove_prefix(count);
  }
}

// Memory is full: what it holds moves to the file, and `text` follows it there.
void CapturedOutput::spill(std::string_view text) {
  file_ = open_unnamed_file(settings_.directory, "testrun-output");
  bool moved = file_ >= 0;
  const std::size_t size = chunk_size();
  for (std::uint64_t at = 0; moved && at < state_.length; at += size) {
    const std::size_t count = std::min<std::uint64_t>(size, state_.length - at);
    moved = write_all(file_, {chunks_[at / size].load(), count}) == 0;
  }
  if (!moved) {
    if (file_ >= 0) ::close(file_);
    file_ = -1;
    // No file: the head fills up to half the limit, and the rest passes through the tail.
    const std::uint64_t head_limit = settings_.memory_limit / 2;
    const std::uint64_t held = state_.length;
    const std::uint64_t head = std::min(held, head_limit);
    to_head_and_tail(false, head, {});
    for (std::uint64_t at = head; at < held;) {
      const std::size_t count = std::min<std::uint64_t>(size - at % size, held - at);
      keep_tail({chunks_[at / size].load() + at % size, count});
      at += count;
    }
    // Bytes stay where they are; the head only grows past what was published.
    const std::size_t fill = std::min<std::uint64_t>(head_limit - state_.length, text.size());
    if (held < head_limit && fill > 0) {
      add_to_memory(text.substr(0, fill));
      publish(state_);
    }
    keep_tail(text.substr(held < head_limit ? fill : 0));
    return;
  }
  staging_ = std::make_unique<char[]>(file_chunk);
  state_ = {.storage = Storage::File, .length = state_.length};
  publish_and_wait_for_readers(state_);
  // No reader looks at the chunks any more: give the memory back.
  for (std::size_t i = 0; chunks_ && i < chunk_count_; ++i) {
    char* const chunk = chunks_[i].load();
    if (chunk == nullptr) continue;
    delete[] chunk;
    chunks_[i].store(nullptr);
    chunk_memory.fetch_sub(size, std::memory_order_relaxed);
  }
  add_to_file(text);
}

void CapturedOutput::add_to_file(std::string_view text) {
  while (!text.empty()) {
    if (state_.staged == 0 && text.size() >= file_chunk) {
      if (write_all(file_, text) != 0) {
        to_head_and_tail(true, state_.length, text);
        return;
      }
      state_.length += text.size();
      publish(state_);
      return;
    }
    const std::size_t count = std::min(text.size(), file_chunk - state_.staged);
    std::memcpy(staging_.get() + state_.staged, text.data(), count);
    state_.staged += static_cast<std::uint32_t>(count);
    publish(state_);
    text.remove_prefix(count);
    if (state_.staged == file_chunk && !flush_staging()) {
      keep_tail(text);
      return;
    }
  }
}

// A file that stops taking bytes (a full disk) becomes the head, and what could not
// be written goes the way it would without a file.
bool CapturedOutput::flush_staging() {
  const std::string_view staged(staging_.get(), state_.staged);
  if (write_all(file_, staged) != 0) {
    // The staging stays as it is (a reader may be reading it); its bytes are copied.
    to_head_and_tail(true, state_.length, staged);
    return false;
  }
  state_.length += state_.staged;
  state_.staged = 0;
  publish_and_wait_for_readers(state_);
  return true;
}

void CapturedOutput::to_head_and_tail(bool head_in_file, std::uint64_t head,
                                      std::string_view beyond) {
  tail_capacity_ = settings_.memory_limit - settings_.memory_limit / 2;
  if (tail_capacity_ > 0) tail_ = std::make_unique<char[]>(tail_capacity_);
  state_ = {.storage = Storage::HeadAndTail, .head_in_file = head_in_file, .length = head};
  publish(state_);
  keep_tail(beyond);
}

void CapturedOutput::keep_tail(std::string_view text) {
  if (text.empty()) return;
  if (tail_capacity_ == 0) {
    left_out_.fetch_add(text.size());
    return;
  }
  // The ring is rewritten in place, so a report must not be reading it meanwhile.
  tail_readable_.store(false);
  if (const RunSession* session = RunSession::active()) session->yield_to_a_report();
  std::uint64_t dropped = 0;
  if (text.size() >= tail_capacity_) {
    dropped = tail_size_ + (text.size() - tail_capacity_);
    std::memcpy(tail_.get(), text.data() + (text.size() - tail_capacity_), tail_capacity_);
    tail_size_ = tail_capacity_;
    tail_start_ = 0;
  } else {
    const std::size_t fit = std::min(tail_capacity_ - tail_size_, text.size());
    std::memcpy(tail_.get() + tail_size_, text.data(), fit);
    tail_size_ += fit;
    text.remove_prefix(fit);
    while (!text.empty()) {
      const std::size_t count = std::min(text.size(), tail_capacity_ - tail_start_);
      std::memcpy(tail_.get() + tail_start_, text.data(), count);
      tail_start_ = (tail_start_ + count) % tail_capacity_;
      dropped += count;
      text.remove_prefix(count);
    }
  }
  left_out_.fetch_add(dropped, std::memory_order_relaxed);
  tail_size_seen_.store(tail_size_, std::memory_order_relaxed);
  tail_start_seen_.store(tail_start_, std::memory_order_relaxed);
  tail_readable_.store(true);
}

void CapturedOutput::read_pieces(PieceUse use, void* context) const noexcept {
  const Published now = Published::unpack(published_.load(std::memory_order_acquire));
  const auto from_chunks = [&](std::uint64_t length) {
    const std::size_t size = chunk_size();
    for (std::uint64_t at = 0; at < length; at += size) {
      const char* chunk = chunks_[at / size].load(std::memory_order_acquire);
      use(context, {chunk, static_cast<std::size_t>(std::min<std::uint64_t>(size, length - at))});
    }
  };
  const auto from_file = [&](std::uint64_t length) {
    char buffer[8192];
    std::uint64_t offset = 0;
    while (offset < length) {
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, length - offset));
      const ssize_t got = ::pread(file_, buffer, wanted, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      use(context, {buffer, static_cast<std::size_t>(got)});
      offset += static_cast<std::uint64_t>(got);
    }
  };
  switch (now.storage) {
    case Storage::Memory:
      from_chunks(now.length);
      return;
    case Storage::File:
      from_file(now.length);
      use(context, {staging_.get(), now.staged});
      return;
    case Storage::HeadAndTail:
      break;
  }
  if (now.head_in_file) {
    from_file(now.length);
  } else {
    from_chunks(now.length);
  }
  if (const std::uint64_t left_out = left_out_.load(std::memory_order_relaxed); left_out > 0) {
    text::DigitBuffer digits;
    use(context, left_out_before);
    use(context, text::decimal_digits(left_out, digits));
    use(context, left_out_after);
  }
  if (!tail_readable_.load()) return;
  const std::size_t size = tail_size_seen_.load(std::memory_order_relaxed);
  const std::size_t start = tail_start_seen_.load(std::memory_order_relaxed);
  use(context, {tail_.get() + start, size - start});
  use(context, {tail_.get(), start});
}

// Without a tail, what is left out is all there is after the head, and its line ends
// the text.
char CapturedOutput::last_byte() const {
  return state_.storage == Storage::HeadAndTail && tail_capacity_ == 0 ? '\n' : last_;
}

// A small output is copied while the run's copies fit their bound; any other goes to
// the file of kept outputs, so that its memory (or its own file) is given back now.
// Only when that file cannot take it is the output kept as it is.
std::optional<CaseOutput> CapturedOutput::kept_elsewhere(const CapturedOutput& output) {
  if (!output.spilled() && take_kept_copy(output.written_.load())) return CaseOutput(output.text());
  return keep_in_file(output, output.settings_.directory);
}

CaseOutput CapturedOutput::kept(std::shared_ptr<const CapturedOutput> output) {
  if (output == nullptr) return {};
  if (std::optional<CaseOutput> elsewhere = kept_elsewhere(*output)) return std::move(*elsewhere);
  if (!output->spilled()) return CaseOutput(output->text());
  return CaseOutput(std::shared_ptr<const CaseOutput::Source>(std::move(output)));
}

CaseOutput CapturedOutput::kept(CapturedOutput&& finished) {
  if (std::optional<CaseOutput> elsewhere = kept_elsewhere(finished)) return std::move(*elsewhere);
  if (!finished.spilled()) return CaseOutput(finished.text());
  return CaseOutput(std::shared_ptr<const CaseOutput::Source>(
      std::make_shared<const CapturedOutput>(std::move(finished))));
}

std::string CapturedOutput::text() const {
  std::string whole;
  for_each_piece([&whole](std::string_view piece) { whole += piece; });
  return whole;
}

void CapturedOutput::write_to(int fd) const noexcept {
  for_each_piece([fd](std::string_view piece) { write_all(fd, piece); });
}

}  // namespace corvane::testrun
