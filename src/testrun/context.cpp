#include "testrun/context.hpp"

#include <algorithm>

namespace corvane::testrun::detail {
namespace {

// The expression that starts at `from`, up to the comma that ends it or the end: the
// preprocessor's split of the macro's arguments, at commas outside parentheses and
// literals.
std::size_t expression_end(std::string_view names, std::size_t from) {
  int depth = 0;
  for (std::size_t i = from; i < names.size(); ++i) {
    const char c = names[i];
    if (c == '"' || c == '\'') {
      for (++i; i < names.size() && names[i] != c; ++i)
        if (names[i] == '\\') ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      return i;
    }
  }
  return names.size();
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

void append_captured(std::string& out, std::string_view names,
                     void (*write_value)(std::string& out, const void* values, std::size_t index),
                     const void* values, std::size_t count) {
  std::size_t from = 0;
  for (std::size_t index = 0; index < count; ++index) {
    if (index > 0) out += ", ";
    const std::size_t end = expression_end(names, from);
    out += trimmed(names.substr(std::min(from, names.size()), end - std::min(from, end)));
    out += " := ";
    write_value(out, values, index);
    from = end + 1;
  }
}

}  // namespace corvane::testrun::detail
