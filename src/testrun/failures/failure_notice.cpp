#include "testrun/failures/failure_notice.hpp"

#include <cstdint>

#include "testrun/files/output_writer.hpp"
#include "testrun/session/run_session.hpp"
#include "testrun/threads/backtrace.hpp"
#include "text/decimal_digits.hpp"

namespace corvane::testrun {
namespace {

// Each thread's own, read only by that thread: not the run session's.
thread_local std::string_view thread_name = "main";

// The notice, handed to `put` piece by piece: nothing here allocates but the backtrace,
// which is formatted only when backtraces are on.
template <typename Put>
void compose_notice(const FailureReport& report, Put put) {
  const auto number = [&put](long long value) {
    text::DigitBuffer digits;
    put(text::signed_decimal_digits(value, digits));
  };
  put("\nthread '");
  put(report.thread_name);
  put("' (");
  number(report.thread_id);
  put(") panicked at ");
  put(report.where.path);
  put(":");
  number(report.where.line);
  put(":");
  number(report.where.column);
  put(":\n");
  put(report.message);
  put("\n");
  const bool first = claim_backtrace_note();
  if (backtraces_enabled()) {
    if (report.backtrace != nullptr && !report.backtrace->empty()) {
      put(format_backtrace(*report.backtrace));
    } else {
      put("note: no backtrace was taken: the case did not fail through testrun::fail\n");
    }
  } else if (first) {
    put(backtrace_note);
  }
}

}  // namespace

std::string failure_notice(const FailureReport& report) {
  std::string text;
  compose_notice(report, [&text](std::string_view piece) { text += piece; });
  return text;
}

void write_failure_notice(const FailureReport& report, int fd) {
  // Gathered in a fixed buffer, so that a notice of usual length leaves in one write.
  char buffer[4096];
  std::size_t used = 0;
  compose_notice(report, [&](std::string_view piece) {
    if (used + piece.size() > sizeof buffer) {
      write_all(fd, {buffer, used});
      used = 0;
    }
    if (piece.size() > sizeof buffer) {
      write_all(fd, piece);
      return;
    }
    piece.copy(buffer + used, piece.size());
    used += piece.size();
  });
  write_all(fd, {buffer, used});
}

// Outside a run, every notice stands alone and so carries the note.
bool claim_backtrace_note() {
  RunSession* session = RunSession::active();
  return session == nullptr || !session->backtrace_note_given.exchange(true);
}

bool backtrace_note_given() {
  const RunSession* session = RunSession::active();
  return session != nullptr && session->backtrace_note_given.load();
}

std::string_view current_thread_name() { return thread_name; }

void name_current_thread(std::string_view name) { thread_name = name; }

}  // namespace corvane::testrun
