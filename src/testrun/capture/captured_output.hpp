#pragma once
// What one case wrote while its output was captured, kept in bounded memory and
// readable by a crash report while the case is still writing it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "testrun/host/environment.hpp"
#include "testrun/reporters/case_output.hpp"

namespace corvane::testrun {

/// Where captured output goes once it outgrows memory.
struct SpillSettings {
  /// Bytes kept in memory before the output moves to a temporary file.
  std::size_t memory_limit = std::size_t{8} << 20;
  /// Directory of the temporary file. The runner reads $TMPDIR once, before any case
  /// starts (see environment), since a case may change the environment as it runs.
  std::string directory{fallback_temporary_directory};
};

/// A case's captured output. Up to the memory limit it is held in memory, while the
/// outputs of every case running at once fit within 32 MiB together; past either,
/// everything goes to an unlinked temporary file, so that a case writing a gigabyte
/// costs a file rather than memory and its output can still be shown whole. When no
/// file can be made, the first and the last half of the limit are kept and the text
/// says how many bytes between them were left out.
///
/// One thread appends. Another may read at the same time only once it holds the claim
/// of a crash report (see RunSession): bytes are never moved or rewritten while a
/// reader may see them, each part's length is published after its bytes (release) and
/// read before them (acquire), and an append that would reuse memory a reader may be
/// reading first checks the claim and, when another thread holds it, waits for the end.
class CapturedOutput final : public CaseOutput::Source {
 public:
  explicit CapturedOutput(const SpillSettings& settings = {});
  ~CapturedOutput() override;
  /// Takes over an output whose appending thread is done and which no report can read
  /// any more (its case has left the running-cases table); `finished` is left empty.
  CapturedOutput(CapturedOutput&& finished) noexcept;
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  void append(std::string_view text);

  /// True when nothing was written.
  bool empty() const override { return written_.load(std::memory_order_relaxed) == 0; }

  /// The last byte of what `text` returns; only asked when not empty, after the
  /// appending thread is done.
  char last_byte() const override;

  /// True once the output went past memory: it is then shown from its file (or as
  /// its head and tail) rather than copied.
  bool spilled() const { return state_.storage != Storage::Memory; }

  /// The output as a report keeps it once the case is over: a copy when it is small
  /// and the run's copies fit their bound (16 MiB), else a part of the run's file of
  /// kept outputs, read back whenever shown (or, when that file cannot take it,
  /// `output` itself).
  static CaseOutput kept(std::shared_ptr<const CapturedOutput> output);
  /// The same for an output that lived where its case ran (on that thread's stack, so
  /// that a case which writes nothing allocates nothing): a spilled one moves to the heap.
  static CaseOutput kept(CapturedOutput&& finished);

  /// The whole output (read back from the file when it spilled), or its first and
  /// last parts around a line saying what was left out.
  std::string text() const;

  /// Hands what `text` returns to `use` in pieces, without building it in memory:
  /// a spilled output is read back from its file a piece at a time. Allocates nothing.
  template <typename Use>
  void for_each_piece(Use&& use) const noexcept {
    using Callable = std::remove_reference_t<Use>;
    read_pieces(
        [](void* context, std::string_view piece) { (*static_cast<Callable*>(context))(piece); },
        const_cast<void*>(static_cast<const void*>(&use)));
  }

  /// Writes what `text` returns to `fd` without building it in memory first. Uses
  /// only async-signal-safe calls, so a crash report can show the output.
  void write_to(int fd) const noexcept;

  void read_pieces(PieceUse use, void* context) const noexcept override;

  const SpillSettings& settings() const { return settings_; }

  /// Bytes held in memory now (not those in the file).
  std::size_t memory_in_use() const;

 private:
  /// Where appended bytes go.
  enum class Storage : std::uint8_t {
    Memory,       ///< memory chunks hold everything
    File,         ///< the file holds them, after it `staging_` gathers the next piece
    HeadAndTail,  ///< no file takes more: the head (the file, or else the chunks) is
                  ///< kept, and after it only the last bytes, in the ring `tail_`
  };

  /// What a reader may read, published in one atomic word: the storage, and the
  /// lengths of the parts it has.
  struct Published {
    Storage storage = Storage::Memory;
    bool head_in_file = false;  ///< HeadAndTail: the head is the file
    std::uint64_t length = 0;   ///< Memory: all bytes; File: the file's; HeadAndTail: the head's
    std::uint32_t staged = 0;   ///< File: bytes in `staging_`
    std::uint64_t pack() const;
    static Published unpack(std::uint64_t word);
  };

  static std::optional<CaseOutput> kept_elsewhere(const CapturedOutput& output);
  void add(std::string_view text);
  void add_to_memory(std::string_view text);
  void add_to_file(std::string_view text);
  void spill(std::string_view text);
  void to_head_and_tail(bool head_in_file, std::uint64_t head, std::string_view beyond);
  bool flush_staging();
  void keep_tail(std::string_view text);
  std::size_t chunk_size() const;
  void publish(const Published& now) noexcept;
  void publish_and_wait_for_readers(const Published& now) noexcept;

  SpillSettings settings_;
  std::size_t chunk_count_;
  std::unique_ptr<std::atomic<char*>[]> chunks_;
  std::unique_ptr<char[]> staging_;
  std::unique_ptr<char[]> tail_;
  std::size_t tail_capacity_ = 0;
  int file_ = -1;  ///< the unlinked temporary file, once spilled; set before it is published

  // The appending thread's own view.
  Published state_;
  std::size_t tail_size_ = 0;
  std::size_t tail_start_ = 0;
  char last_ = 0;

  // What readers see.
  std::atomic<std::uint64_t> published_{0};
  std::atomic<bool> tail_readable_{false};
  std::atomic<std::size_t> tail_size_seen_{0};
  std::atomic<std::size_t> tail_start_seen_{0};
  std::atomic<std::uint64_t> left_out_{0};  ///< without a file: bytes dropped before the tail
  std::atomic<std::uint64_t> written_{0};   ///< bytes appended in all
  static_assert(std::atomic<char*>::is_always_lock_free);
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
  static_assert(std::atomic<std::size_t>::is_always_lock_free);
};

}  // namespace corvane::testrun
