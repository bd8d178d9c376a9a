/*
 * Splits the work in two: capturing stores only raw return addresses, while symbol lookup and
 * demangling wait until formatting turns them into numbered lines.
 */
#include "testrun/threads/backtrace.hpp"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace corvane::testrun {
namespace {

constexpr int deepest_backtrace = 128;

// backtrace_symbols gives "object(symbol+offset) [address]"; show the symbol
// demangled when there is one, the whole entry otherwise.
std::string describe_frame(std::string_view entry) {
  const std::size_t open = entry.find('(');
  // Searched from the parenthesis on, so that a plus in the object's path is not taken for the
  // offset's.
  const std::size_t plus = entry.find('+', open == std::string_view::npos ? 0 : open);
  if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1) {
    return std::string(entry);
  }
  // From "app(_Z3runv+0x1c) [0x40]" this takes "_Z3runv", and the finished line reads "run()
  // [0x40]".
  const std::string symbol(entry.substr(open + 1, plus - open - 1));
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), &std::free);
  const std::size_t address = entry.find(" [");
  // A name that is not mangled, such as main, fails to demangle and is kept as it stands.
  std::string line = status == 0 && demangled ? std::string(demangled.get()) : symbol;
  if (address != std::string_view::npos) line += entry.substr(address);
  return line;
}

}  // namespace

std::vector<void*> capture_backtrace() {
  std::vector<void*> frames(deepest_backtrace);
  const int depth = ::backtrace(frames.data(), deepest_backtrace);
  frames.resize(static_cast<std::size_t>(depth));
  if (!frames.empty()) frames.erase(frames.begin());
  return frames;
}

std::string format_backtrace(const std::vector<void*>& frames) {
  std::string text = "stack backtrace:\n";
  // One allocation holds the array and its strings, so freeing the array frees them all.
  const std::unique_ptr<char*, decltype(&std::free)> entries(
      ::backtrace_symbols(frames.data(), static_cast<int>(frames.size())), &std::free);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::string number = std::to_string(i);
    // Right-aligned to four columns: 7 gets three spaces before it, 12 gets two.
    text += std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number + ": ";
    text += entries ? describe_frame(entries.get()[i]) : "<unknown>";
    text += '\n';
  }
  return text;
}

}  // namespace corvane::testrun
