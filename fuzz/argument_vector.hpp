#pragma once
// Fuzz inputs as argument vectors: the bytes split at NUL, each piece one word.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzzing {

/// The words of `data` split at NUL; no words for empty input.
inline std::vector<std::string_view> split_words(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> words;
  if (size == 0) return words;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (;;) {
    std::size_t nul = rest.find('\0');
    words.push_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  return words;
}

}  // namespace fuzzing
