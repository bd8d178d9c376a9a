#include "testrun/files/call_text.hpp"

#include <algorithm>
#include <cstddef>
#include <fstream>

namespace corvane::testrun {
namespace {

// A call longer than this is not worth showing whole, and a file read past it is not
// one a check stands in.
constexpr std::size_t longest_call = 1000;
constexpr std::size_t largest_source = 64 * 1024 * 1024;

bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':';
}

// Past the literal that opens at `at` (a quote or an apostrophe); npos when it does not
// close on its line.
std::size_t past_literal(std::string_view text, std::size_t at) {
  const char quote = text[at];
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == quote) {
      return i + 1;
    } else if (text[i] == '\n') {
      return std::string_view::npos;
    }
  }
  return std::string_view::npos;
}

// Back over a template's argument list that ends at `close` (its '>'): where its '<' is.
std::size_t before_template_arguments(std::string_view text, std::size_t close) {
  int depth = 0;
  for (std::size_t i = close + 1; i-- > 0;) {
    if (text[i] == '>') ++depth;
    if (text[i] == '<' && --depth == 0) return i;
    if (text[i] == ';' || text[i] == '{' || text[i] == '}') break;
  }
  return std::string_view::npos;
}

// Where the name of the call whose '(' is at `open` begins, qualifiers and template
// arguments included.
std::size_t name_start(std::string_view text, std::size_t open) {
  std::size_t start = open;
  while (start > 0) {
    if (text[start - 1] == '>') {
      const std::size_t less = before_template_arguments(text, start - 1);
      if (less == std::string_view::npos) break;
      start = less;
    } else if (is_name_character(text[start - 1])) {
      --start;
    } else {
      break;
    }
  }
  return start;
}

// From the name at `start`: the '(' that opens its arguments, or npos.
std::size_t opening_after_name(std::string_view text, std::size_t start) {
  std::size_t at = start;
  while (at < text.size()) {
    if (is_name_character(text[at])) {
      ++at;
    } else if (text[at] == '<') {
      int depth = 0;
      for (; at < text.size(); ++at) {
        if (text[at] == '<') ++depth;
        if (text[at] == '>' && --depth == 0) break;
        if (text[at] == ';' || text[at] == '{') return std::string_view::npos;
      }
      if (at == text.size()) return std::string_view::npos;
      ++at;
    } else {
      break;
    }
  }
  return at < text.size() && text[at] == '(' && at > start ? at : std::string_view::npos;
}

// Past the ')' that closes the '(' at `open`; npos when it does not close soon.
std::size_t past_closing(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size() && i - open < longest_call;) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = past_literal(text, i);
      if (i == std::string_view::npos) return i;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      const std::size_t end = text.find('\n', i);
      if (end == std::string_view::npos) return end;
      i = end;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return i + 1;
    ++i;
  }
  return std::string_view::npos;
}

// Line ends, indents and comments each one space, or nothing beside a parenthesis.
std::string one_line(std::string_view call) {
  std::string text;
  for (std::size_t i = 0; i < call.size(); ++i) {
    const char c = call[i];
    if (c == '"' || c == '\'') {
      const std::size_t end = past_literal(call, i);
      text.append(call.substr(i, end - i));
      i = end - 1;
      continue;
    }
    if (c == '/' && i + 1 < call.size() && call[i + 1] == '/') {
      i = call.find('\n', i) - 1;
      continue;
    }
    if (c == '\n' || c == ' ' || c == '\t' || c == '\r') {
      while (!text.empty() && text.back() == ' ') text.pop_back();
      const bool after_opening = !text.empty() && text.back() == '(';
      std::size_t next = i;
      while (next < call.size() &&
             (call[next] == '\n' || call[next] == ' ' || call[next] == '\t' || call[next] == '\r'))
        ++next;
      const bool before_closing = next < call.size() && call[next] == ')';
      if (!after_opening && !before_closing) text += ' ';
      i = next - 1;
      continue;
    }
    text += c;
  }
  return text;
}

}  // namespace

std::string call_text_in(std::string_view source, std::uint32_t line, std::uint32_t column) {
  if (line == 0 || column == 0) return {};
  std::size_t line_start = 0;
  for (std::uint32_t number = 1; number < line; ++number) {
    line_start = source.find('\n', line_start);
    if (line_start == std::string_view::npos) return {};
    ++line_start;
  }
  const std::size_t line_end = std::min(source.find('\n', line_start), source.size());
  const std::size_t at = line_start + column - 1;
  if (at >= line_end) return {};
  std::size_t open = std::string_view::npos;
  std::size_t start = at;
  if (source[at] == '(') {
    open = at;
    start = name_start(source, at);
  } else if (is_name_character(source[at])) {
    open = opening_after_name(source, at);
  }
  if (open == std::string_view::npos || start == open) return {};
  const std::size_t end = past_closing(source, open);
  if (end == std::string_view::npos) return {};
  return one_line(source.substr(start, end - start));
}

std::string call_text(std::string_view path, std::uint32_t line, std::uint32_t column) {
  std::ifstream file{std::string(path), std::ios::binary};
  if (!file) return {};
  std::string source;
  char buffer[16384];
  while (source.size() <= largest_source && file.read(buffer, sizeof buffer).gcount() > 0)
    source.append(buffer, static_cast<std::size_t>(file.gcount()));
  return call_text_in(source, line, column);
}

}  // namespace corvane::testrun
