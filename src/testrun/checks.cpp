#include "testrun/checks.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <span>

#include "testrun/failures/crash_guard.hpp"
#include "testrun/files/call_text.hpp"
#include "testrun/matchers.hpp"
#include "testrun/text_helpers/shortest_floating.hpp"
#include "text/decimal_digits.hpp"

namespace corvane::testrun::detail {
namespace {

// A copy of the runner made by fork() inside a case may find the allocator's lock held
// for good by a thread that did not come along: there a failure's text is composed in
// this fixed buffer instead, cut at its end.
class FixedText {
 public:
  FixedText& operator+=(std::string_view piece) {
    const std::size_t room = sizeof buffer_ - used_;
    const std::size_t taken = piece.size() < room ? piece.size() : room;
    piece.copy(buffer_ + used_, taken);
    used_ += taken;
    return *this;
  }
  FixedText& operator+=(char c) { return *this += std::string_view(&c, 1); }
  std::string_view view() const { return {buffer_, used_}; }

 private:
  char buffer_[2048];
  std::size_t used_ = 0;
};

// Composes the failure's text with `compose`, then reports it, with the check as its
// source file writes it, when `as_written` and the file can be read. A forked copy
// shows the text it can compose without the heap, which a file's does not.
template <class Compose>
void compose_and_report(OnFailure policy, SourcePosition where, Compose compose,
                        bool as_written = true) {
  if (in_forked_copy()) {
    FixedText text;
    compose(text);
    report_failure(policy, text.view(), where);
    return;
  }
  std::string text;
  compose(text);
  if (as_written) {
    const std::string call = call_text(where.path, where.line, where.column);
    if (!call.empty()) {
      text += "\n  as written: ";
      text += call;
    }
  }
  report_failure(policy, text, where);
}

// The assertion's line, then the message's lines indented under it.
template <class Text>
void append_head(Text& text, std::string_view assertion, std::string_view message) {
  if (!assertion.empty()) {
    text += "assertion `";
    text += assertion;
    text += "` failed";
  }
  while (!message.empty()) {
    const std::size_t end = message.find('\n');
    text += "\n  ";
    text += message.substr(0, end);
    if (end == std::string_view::npos) break;
    message.remove_prefix(end + 1);
  }
}

// A labelled value, the labels right-aligned on their colons.
template <class Text>
void append_side(Text& text, std::string_view label, std::string_view value, std::size_t width) {
  constexpr std::string_view spaces = "          ";
  text += '\n';
  text += spaces.substr(0, width > label.size() ? width - label.size() : 0);
  text += label;
  text += ": ";
  text += value;
}

// As `append_side`, a value of several lines (a description) indented under its first.
template <class Text>
void append_side_lines(Text& text, std::string_view label, std::string_view value,
                       std::size_t width) {
  const std::size_t end = value.find('\n');
  append_side(text, label, value.substr(0, end), width);
  if (end == std::string_view::npos) return;
  value.remove_prefix(end + 1);
  constexpr std::string_view indent = "            ";
  while (true) {
    const std::size_t next = value.find('\n');
    text += '\n';
    text += indent.substr(0, width + 2);
    text += value.substr(0, next);
    if (next == std::string_view::npos) return;
    value.remove_prefix(next + 1);
  }
}

struct PlacedText {
  char digits[64];  // a sign and 39 digits, or a floating value's shortest form
  std::size_t size = 0;
  std::string_view view() const { return {digits, size}; }
};

PlacedText placed_text(const PlainNumber& number) {
  PlacedText text;
  std::span<char, 64> buffer(text.digits);
  switch (number.kind) {
    case PlainNumber::Kind::Bool: {
      const std::string_view word = number.negative ? "true" : "false";
      text.size = word.copy(text.digits, word.size());
      return text;
    }
    case PlainNumber::Kind::Float:
      text.size = place_floating(buffer, static_cast<float>(number.floating));
      return text;
    case PlainNumber::Kind::Double:
      text.size = place_floating(buffer, static_cast<double>(number.floating));
      return text;
    case PlainNumber::Kind::LongDouble:
      text.size = place_floating(buffer, number.floating);
      return text;
    case PlainNumber::Kind::Whole:
      break;
  }
  text::WideDigitBuffer digits;
  const std::string_view magnitude = text::decimal_digits(number.high, number.low, digits);
  if (number.negative) text.digits[text.size++] = '-';
  text.size += magnitude.copy(text.digits + text.size, magnitude.size());
  return text;
}

}  // namespace

bool in_forked_copy() { return in_forked_child(); }

void report_failure(OnFailure policy, std::string_view message, SourcePosition where) {
  if (policy == OnFailure::Stop) fail(message, where);
  record_failure(message, where);
}

void fail_comparison(OnFailure policy, std::string_view assertion, std::string_view left,
                     std::string_view right, std::string_view message, SourcePosition where) {
  compose_and_report(policy, where, [&](auto& text) {
    append_head(text, assertion, message);
    append_side(text, "left", left, 6);
    append_side(text, "right", right, 6);
    // A type whose text form leaves out what differs (an `operator<<` that writes only
    // part of it, two unprintable values) must not read as a runner that lies.
    if (assertion == Equal::assertion && left == right)
      text += "\n  the two sides differ, though their texts are alike";
  });
}

void fail_comparison_in_place(OnFailure policy, std::string_view assertion, const PlainNumber& left,
                              const PlainNumber& right, std::string_view message,
                              SourcePosition where) {
  fail_comparison(policy, assertion, placed_text(left).view(), placed_text(right).view(), message,
                  where);
}

void fail_check(OnFailure policy, std::string_view expression, std::string_view message,
                SourcePosition where) {
  // An expression given is the check as written already.
  compose_and_report(
      policy, where,
      [&](auto& text) {
        text += "assertion failed";
        if (!expression.empty()) {
          text += ": ";
          text += expression;
        }
        append_head(text, {}, message);
      },
      expression.empty());
}

void fail_near(OnFailure policy, std::string_view left, std::string_view right,
               std::string_view difference, std::string_view tolerance, std::string_view message,
               SourcePosition where) {
  compose_and_report(policy, where, [&](auto& text) {
    append_head(text, "|left - right| <= tolerance", message);
    append_side(text, "left", left, 10);
    append_side(text, "right", right, 10);
    append_side(text, "difference", difference, 10);
    append_side(text, "tolerance", tolerance, 10);
  });
}

void fail_near_in_place(OnFailure policy, const PlainNumber& left, const PlainNumber& right,
                        const PlainNumber& difference, const PlainNumber& tolerance,
                        std::string_view message, SourcePosition where) {
  fail_near(policy, placed_text(left).view(), placed_text(right).view(),
            placed_text(difference).view(), placed_text(tolerance).view(), message, where);
}

void fail_throws(OnFailure policy, std::string_view assertion, std::string_view thrown_label,
                 std::string_view thrown, std::string_view message, SourcePosition where) {
  compose_and_report(policy, where, [&](auto& text) {
    append_head(text, assertion, message);
    if (thrown.empty()) {
      text += "\n  nothing was thrown";
    } else {
      text += "\n  ";
      text += thrown_label;
      text += ": ";
      text += thrown;
    }
  });
}

void fail_match(OnFailure policy, std::string_view value, std::string_view should,
                std::string_view but, std::string_view message, SourcePosition where) {
  compose_and_report(policy, where, [&](auto& text) {
    append_head(text, "value matches", message);
    append_side_lines(text, "value", value, 8);
    append_side_lines(text, "should", should, 8);
    if (!but.empty()) append_side_lines(text, "but", but, 8);
  });
}

void fail_thrown_match(OnFailure policy, bool by_what, std::string_view thrown,
                       std::string_view should, std::string_view but, std::string_view message,
                       SourcePosition where) {
  compose_and_report(policy, where, [&](auto& text) {
    append_head(text, by_what ? "what() matches" : "thrown value matches", message);
    append_side_lines(text, by_what ? "what()" : "thrown", thrown, 8);
    append_side_lines(text, "should", should, 8);
    if (!but.empty()) append_side_lines(text, "but", but, 8);
  });
}

std::string type_name(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> readable(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(type.name());
}

// libstdc++ names glibc's forced unwinding as a type; under another C++ library it is
// left to that library's own rules. The unwinding carries no object, so the handler's
// reference is bound to none, which is what UndefinedBehaviorSanitizer would flag.
__attribute__((no_sanitize("undefined"))) void rethrow_if_forced_unwind() {
#if defined(__GLIBCXX__)
  try {
    throw;
  } catch (const abi::__forced_unwind&) {
    throw;
  } catch (...) {
  }
#endif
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

}  // namespace corvane::testrun::detail
