#pragma once
// What one case wrote while its output was captured, kept in bounded memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace testrun {

/// Where captured output goes once it outgrows memory.
struct SpillSettings {
  /// Bytes kept in memory before the output moves to a temporary file.
  std::size_t memory_limit = std::size_t{8} << 20;
  /// Directory of the temporary file. The runner reads $TMPDIR once, before any case
  /// starts (see environment), since a case may change the environment as it runs.
  std::string directory = "/tmp";
};

/// A case's captured output. Up to the memory limit it is an ordinary string; past
/// it, everything goes to an unlinked temporary file, so that a case writing a
/// gigabyte costs a file rather than memory and its output can still be shown whole.
/// When no file can be made, the first and the last half of the limit are kept and
/// the text says how many bytes between them were left out.
class CapturedOutput {
 public:
  explicit CapturedOutput(SpillSettings settings = {});
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  void append(std::string_view text);
  void push_back(char c) { append(std::string_view(&c, 1)); }

  /// True when nothing was written.
  bool empty() const { return written_ == 0; }

  /// The whole output (read back from the file when it spilled), or its first and
  /// last parts around a line saying what was left out.
  std::string text() const;

  /// Writes what `text` returns to `fd` without building it in memory first. Uses
  /// only async-signal-safe calls, so a crash report can show the output; a buffer
  /// that another thread is appending to at that moment may come out torn.
  void write_to(int fd) const noexcept;

  const SpillSettings& settings() const { return settings_; }

  /// Bytes held in memory now (not those in the file).
  std::size_t memory_in_use() const { return memory_.capacity() + tail_.capacity(); }

 private:
  /// Where appended bytes go.
  enum class Storage : std::uint8_t {
    Memory,       ///< `memory_` holds everything
    File,         ///< the file holds them, `memory_` gathers the next chunk for it
    HeadAndTail,  ///< no file takes more: the head (the file, or else `memory_`) is
                  ///< kept, and after it only the last bytes, in `tail_`
  };

  void add(std::string_view text);
  void spill(std::string_view text);
  void keep_head_then_tail(std::string_view text);
  void flush_to_file();
  void keep_tail(std::string_view text);
  std::string left_out_line() const;

  SpillSettings settings_;
  Storage storage_ = Storage::Memory;
  std::string memory_;  ///< everything, or what waits to go to the file, or the head
  int file_ = -1;       ///< the unlinked temporary file, once spilled
  std::string tail_;    ///< the last bytes (HeadAndTail), as a ring starting at `tail_start_`
  std::size_t tail_start_ = 0;
  std::uint64_t written_ = 0;   ///< bytes appended in all
  std::uint64_t left_out_ = 0;  ///< without a file: bytes dropped between head and tail
};

}  // namespace testrun
