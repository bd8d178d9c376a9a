/*
 * Turns a case request and a child's answer into text and back, each decoder taking fields in the
 * order its encoder puts them, so the two must change together. A request is split at its first
 * three colons; an answer is read through `Reader`, whose position moves past each field as it is
 * taken. Malformed or cut-off text gives nullopt, and bytes after a complete answer are left
 * unread.
 */
#include "testrun/isolation/protocol.hpp"

#include "testrun/text_helpers/unsigned_number.hpp"

namespace corvane::testrun {
namespace {

// The head is a run of fields, each a decimal number or a byte count and that many
// bytes, so any text (line ends included) travels unchanged.
void put_number(std::string& out, std::uint64_t value) {
  out += std::to_string(value);
  out += '\n';
}

// The count is in bytes and has a line of its own: a text of three bytes is written as `3`, a line
// end, then the bytes.
void put_text(std::string& out, std::string_view text) {
  put_number(out, text.size());
  out += text;
}

// Borrows the answer's text, which must outlive it. `at_` never passes the end of the text, so the
// size left, as `text` computes it, cannot wrap below zero.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Needs the line end, so a number cut short is refused, not read as a smaller one. The position
  // moves only on success.
  std::optional<std::uint64_t> number() {
    const std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) return std::nullopt;
    const auto read = read_unsigned(text_.substr(at_, end - at_));
    const auto* value = std::get_if<std::uint64_t>(&read);
    if (value == nullptr) return std::nullopt;
    at_ = end + 1;
    return *value;
  }

  std::optional<std::string> text() {
    const auto size = number();
    // Compared with the bytes left, because adding a huge count to `at_` could overflow. A count
    // of 5 with 2 bytes left gives nullopt.
    if (!size || *size > text_.size() - at_) return std::nullopt;
    std::string read(text_.substr(at_, *size));
    at_ += *size;
    return read;
  }

  std::optional<char> byte() {
    if (at_ >= text_.size()) return std::nullopt;
    return text_[at_++];
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

char outcome_letter(CaseOutcome outcome) {
  switch (outcome) {
    case CaseOutcome::Passed:
      return 'P';
    case CaseOutcome::Ignored:
      return 'I';
    case CaseOutcome::Failed:
      break;
  }
  return 'F';
}

// The one-character settings of a request.
char flag(bool value) { return value ? '1' : '0'; }

}  // namespace

std::string encode_request(const CaseRequest& request) {
  return std::to_string(request.fd) + ":" + flag(request.note_given) + ":" +
         std::to_string(request.runner) + ":" + request.name;
}

std::optional<CaseRequest> decode_request(std::string_view text) {
  const std::size_t fd_end = text.find(':');
  // The size test must come before the indexing. In `7:1:4242:a:b` the first colon is at 1, the
  // flag at 2, the second colon at 3, and the runner starts at 4.
  if (fd_end == std::string_view::npos || text.size() < fd_end + 3 || text[fd_end + 2] != ':') {
    return std::nullopt;
  }
  const auto fd = read_unsigned(text.substr(0, fd_end));
  const auto* fd_value = std::get_if<std::uint64_t>(&fd);
  if (fd_value == nullptr || *fd_value > 1'000'000) return std::nullopt;
  const std::size_t runner_start = fd_end + 3;
  const std::size_t runner_end = text.find(':', runner_start);
  if (runner_end == std::string_view::npos) return std::nullopt;
  const auto runner = read_unsigned(text.substr(runner_start, runner_end - runner_start));
  const auto* runner_value = std::get_if<std::uint64_t>(&runner);
  // The upper bound is the largest signed 32-bit value, so the cast to `long` keeps the number
  // even where `long` has 32 bits.
  if (runner_value == nullptr || *runner_value == 0 || *runner_value > 0x7fff'ffff)
    return std::nullopt;
  CaseRequest request;
  request.fd = static_cast<int>(*fd_value);
  request.note_given = text[fd_end + 1] == flag(true);
  request.runner = static_cast<long>(*runner_value);
  // Takes everything after the third colon, so a name may itself hold colons.
  request.name = std::string(text.substr(runner_end + 1));
  return request;
}

std::string encode_result(const CaseAnswer& answer) {
  std::string out{result_tag, outcome_letter(answer.outcome),
                  answer.gave_backtrace_note ? 'N' : '-'};
  put_number(out, static_cast<std::uint64_t>(answer.elapsed.count()));
  out += answer.failure ? 'D' : '-';
  if (answer.failure) {
    put_text(out, answer.failure->message);
    put_text(out, answer.failure->path);
    put_number(out, answer.failure->line);
    put_number(out, answer.failure->column);
    put_text(out, answer.failure->notice);
  }
  // Written even when the reason is absent, because the decoder expects one whenever the outcome
  // is `Ignored`.
  if (answer.outcome == CaseOutcome::Ignored) put_text(out, answer.skip_reason.value_or(""));
  return out;
}

std::optional<CaseAnswer> decode_result(std::string_view text) {
  Reader reader(text);
  CaseAnswer answer;
  const auto tag = reader.byte();
  const auto outcome = reader.byte();
  const auto note = reader.byte();
  if (tag != result_tag || !outcome || !note) return std::nullopt;
  // An unknown letter counts as a failure, so it cannot be taken for a pass.
  answer.outcome = *outcome == 'P'   ? CaseOutcome::Passed
                   : *outcome == 'I' ? CaseOutcome::Ignored
                                     : CaseOutcome::Failed;
  answer.gave_backtrace_note = *note == 'N';
  const auto elapsed = reader.number();
  const auto has_failure = reader.byte();
  if (!elapsed || !has_failure) return std::nullopt;
  answer.elapsed = std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(*elapsed));
  if (*has_failure == 'D') {
    FailureDetail detail;
    auto message = reader.text();
    auto path = reader.text();
    const auto line = reader.number();
    const auto column = reader.number();
    auto notice = reader.text();
    // Checked together: after one failed read the later ones may start at the wrong place, so all
    // are dropped.
    if (!message || !path || !line || !column || !notice) return std::nullopt;
    detail.message = std::move(*message);
    detail.path = std::move(*path);
    detail.line = static_cast<std::uint32_t>(*line);
    detail.column = static_cast<std::uint32_t>(*column);
    detail.notice = std::move(*notice);
    answer.failure = std::move(detail);
  }
  if (answer.outcome == CaseOutcome::Ignored) {
    auto reason = reader.text();
    if (!reason) return std::nullopt;
    answer.skip_reason = std::move(*reason);
  }
  return answer;
}

std::string encode_thread_failure(int error) {
  std::string out{thread_failure_tag};
  put_number(out, static_cast<std::uint64_t>(error));
  return out;
}

std::optional<int> decode_thread_failure(std::string_view text) {
  Reader reader(text);
  if (reader.byte() != thread_failure_tag) return std::nullopt;
  const auto error = reader.number();
  // The bound keeps the cast to `int` from changing the value.
  if (!error || *error > 1'000'000) return std::nullopt;
  return static_cast<int>(*error);
}

}  // namespace corvane::testrun
