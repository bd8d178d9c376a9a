#pragma once
// A case's output as the reports show it. Output that outgrew memory stays in the file
// it was spilled to and is read back a piece at a time whenever a report shows it, so
// that showing it costs no more memory than capturing it did.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace corvane::testrun {

/// The bytes a case wrote, as written: those of a `Source` (may be none), then text
/// held here. Copies share the source.
class CaseOutput {
 public:
  /// Bytes kept elsewhere, read in order a piece at a time; they no longer change.
  class Source {
   public:
    using PieceUse = void (*)(void* context, std::string_view piece);
    virtual ~Source() = default;
    virtual bool empty() const = 0;
    /// Hands every byte to `use`, in order; allocates nothing (a signal handler may call it).
    virtual void read_pieces(PieceUse use, void* context) const noexcept = 0;
    /// The last byte; only asked when not empty.
    virtual char last_byte() const = 0;
  };

  CaseOutput() = default;
  CaseOutput(std::string text) : text_(std::move(text)) {}  // NOLINT: a text is an output
  CaseOutput(const char* text) : text_(text) {}             // NOLINT: as is a literal
  explicit CaseOutput(std::shared_ptr<const Source> source) : source_(std::move(source)) {}

  /// Adds `text` after what is there.
  CaseOutput& operator+=(std::string_view text) {
    text_ += text;
    return *this;
  }

  bool empty() const { return text_.empty() && (source_ == nullptr || source_->empty()); }

  /// The last byte; '\0' when empty.
  char back() const;

  /// Hands the bytes to `use` in order, in pieces of any length.
  template <typename Use>
  void for_each_piece(Use&& use) const {
    if (source_ != nullptr) {
      using Callable = std::remove_reference_t<Use>;
      source_->read_pieces(
          [](void* context, std::string_view piece) { (*static_cast<Callable*>(context))(piece); },
          const_cast<void*>(static_cast<const void*>(&use)));
    }
    if (!text_.empty()) use(std::string_view(text_));
  }

  /// The same, in pieces that never split a UTF-8 sequence between two, so that text
  /// treated a piece at a time (repaired, escaped) comes out as it would whole.
  template <typename Use>
  void for_each_text_piece(Use&& use) const;

  /// All of it in one string: for what is known to be small.
  std::string text() const;

  /// The text, when all of it is held here; null when part of it is in a source.
  std::string* held_text() { return source_ == nullptr ? &text_ : nullptr; }

 private:
  std::shared_ptr<const Source> source_;
  std::string text_;
};

/// Cuts a stream of pieces so that no UTF-8 sequence is split between two: an
/// unfinished sequence at the end of a piece is held back and joined to the next.
template <typename Use>
class WholeSequences {
 public:
  explicit WholeSequences(Use& use) : use_(use) {}
  WholeSequences(const WholeSequences&) = delete;
  WholeSequences& operator=(const WholeSequences&) = delete;

  void operator()(std::string_view piece) {
    while (held_ > 0 && !piece.empty() && held_ < expected_ && continues(piece.front())) {
      held_bytes_[held_++] = piece.front();
      piece.remove_prefix(1);
    }
    if (held_ > 0 && (held_ == expected_ || !piece.empty())) release();
    if (piece.empty()) return;
    const std::size_t keep = unfinished_tail(piece);
    if (keep < piece.size()) use_(piece.substr(0, piece.size() - keep));
    for (const char c : piece.substr(piece.size() - keep)) held_bytes_[held_++] = c;
    if (held_ > 0) expected_ = sequence_length(held_bytes_[0]);
  }

  /// Hands over what is held: an unfinished sequence at the very end.
  void finish() {
    if (held_ > 0) release();
  }

 private:
  static bool continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
  static std::size_t sequence_length(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    if (byte >= 0xF0) return 4;
    if (byte >= 0xE0) return 3;
    if (byte >= 0xC0) return 2;
    return 1;
  }
  // The bytes at the end of `piece` that begin a sequence it does not finish.
  static std::size_t unfinished_tail(std::string_view piece) {
    for (std::size_t back = 1; back <= 3 && back <= piece.size(); ++back) {
      const char c = piece[piece.size() - back];
      if (continues(c)) continue;
      return sequence_length(c) > back ? back : 0;
    }
    return 0;
  }
  void release() {
    use_(std::string_view(held_bytes_, held_));
    held_ = 0;
  }

  Use& use_;
  char held_bytes_[4] = {};
  std::size_t held_ = 0;
  std::size_t expected_ = 0;
};

template <typename Use>
void CaseOutput::for_each_text_piece(Use&& use) const {
  WholeSequences<std::remove_reference_t<Use>> whole(use);
  for_each_piece(whole);
  whole.finish();
}

}  // namespace corvane::testrun
