/*
 * Builds the text that announces a failure; a process-wide flag, shared with the claim function,
 * grants the backtrace hint to one caller at most.
 */
#include "testrun/execution/failure_notice.hpp"

#include <atomic>

#include "testrun/support/backtrace.hpp"

namespace testrun {
namespace {

std::atomic<bool> first_notice_given{false};

// Any thread that has not named itself reads "main" here, not just the first one.
thread_local std::string_view thread_name = "main";

}  // namespace

std::string failure_notice(const FailureReport& report) {
  std::string text = "\nthread '";
  text += report.thread_name;
  text += "' (";
  text += std::to_string(report.thread_id);
  text += ") panicked at ";
  text += report.where.path;
  text += ':';
  text += std::to_string(report.where.line);
  text += ':';
  text += std::to_string(report.where.column);
  text += ":\n";
  text += report.message;
  text += '\n';
  // Taken even when backtraces are enabled, so a later claim gets false although no hint was
  // printed.
  const bool first = !first_notice_given.exchange(true);
  if (backtraces_enabled()) {
    if (report.backtrace != nullptr && !report.backtrace->empty()) {
      text += format_backtrace(*report.backtrace);
    } else {
      text += "note: no backtrace was taken: the case did not fail through testrun::fail\n";
    }
  } else if (first) {
    text += backtrace_note;
  }
  return text;
}

bool claim_backtrace_note() { return !first_notice_given.exchange(true); }

bool backtrace_note_given() { return first_notice_given.load(); }

std::string_view current_thread_name() { return thread_name; }

// Keeps only the view: the characters must outlive every later read on this thread.
void name_current_thread(std::string_view name) { thread_name = name; }

}  // namespace testrun
