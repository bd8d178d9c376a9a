#include "testrun/checks.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>

namespace testrun::detail {
namespace {

// The message's lines, indented under the assertion's.
void append_message(std::string& text, std::string_view message) {
  while (!message.empty()) {
    const std::size_t end = message.find('\n');
    text += "\n  ";
    text += message.substr(0, end);
    if (end == std::string_view::npos) break;
    message.remove_prefix(end + 1);
  }
}

std::string failure_head(std::string_view assertion, std::string_view message) {
  std::string text = "assertion `";
  text += assertion;
  text += "` failed";
  append_message(text, message);
  return text;
}

// A labelled value, the labels right-aligned on their colons.
void append_side(std::string& text, std::string_view label, std::string_view value,
                 std::size_t width) {
  text += '\n';
  text.append(width > label.size() ? width - label.size() : 0, ' ');
  text += label;
  text += ": ";
  text += value;
}

}  // namespace

void report_failure(OnFailure policy, std::string_view message, SourcePosition where) {
  if (policy == OnFailure::Stop) fail(message, where);
  record_failure(message, where);
}

void fail_comparison(OnFailure policy, std::string_view assertion, std::string_view left,
                     std::string_view right, std::string_view message, SourcePosition where) {
  std::string text = failure_head(assertion, message);
  append_side(text, "left", left, 6);
  append_side(text, "right", right, 6);
  report_failure(policy, text, where);
}

void fail_check(OnFailure policy, std::string_view expression, std::string_view message,
                SourcePosition where) {
  std::string text = "assertion failed";
  if (!expression.empty()) {
    text += ": ";
    text += expression;
  }
  append_message(text, message);
  report_failure(policy, text, where);
}

void fail_near(OnFailure policy, std::string_view left, std::string_view right,
               std::string_view difference, std::string_view tolerance, std::string_view message,
               SourcePosition where) {
  std::string text = failure_head("|left - right| <= tolerance", message);
  append_side(text, "left", left, 10);
  append_side(text, "right", right, 10);
  append_side(text, "difference", difference, 10);
  append_side(text, "tolerance", tolerance, 10);
  report_failure(policy, text, where);
}

void fail_throws(OnFailure policy, std::string_view assertion, std::string_view thrown_label,
                 std::string_view thrown, std::string_view message, SourcePosition where) {
  std::string text = failure_head(assertion, message);
  if (thrown.empty()) {
    text += "\n  nothing was thrown";
  } else {
    text += "\n  ";
    text += thrown_label;
    text += ": ";
    text += thrown;
  }
  report_failure(policy, text, where);
}

std::string type_name(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> readable(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(type.name());
}

std::string current_exception_text() {
  try {
    throw;
  } catch (const std::exception& error) {
    std::string text = type_name(typeid(error));
    text += '(';
    append_quoted_text(text, error.what());
    text += ')';
    return text;
  } catch (...) {
    const std::type_info* const type = abi::__cxa_current_exception_type();
    return type != nullptr ? type_name(*type) : std::string("an exception of unknown type");
  }
}

}  // namespace testrun::detail
