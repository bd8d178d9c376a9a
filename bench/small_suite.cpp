// A suite of the size and kind a user writes first: 28 quick cases on strings and
// containers and one with a helper thread, written on the runner's public face. Its
// whole-process cost is held against thread_floor's by suite_cost.sh: what the runner
// adds to the price of one thread per case.

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "testrun/testrun.hpp"

namespace {

// Supplies small text helpers and a four-slot ring, then registers cases that run them, along with
// standard strings and containers, on fixed inputs. The cases share no mutable state: what a body
// needs it builds itself, so a case can be changed or removed alone. The helpers are pure
// functions, and join undoes split when given the same separator. Registration happens outside
// main, which only passes the command line to the runner and returns its result.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    // At the last piece end is npos, so the length is far too large and substr cuts it to what
    // remains. After a trailing separator start equals the text's size, which substr accepts and
    // turns into an empty part.
    parts.emplace_back(text.substr(start, end - start));
    // Must come before the step past the separator: npos + 1 wraps to 0 and the loop would start
    // over for ever.
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The result is a view into the caller's characters, so it must not outlive them. Only spaces and
// tabs are cut, not line ends.
std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // A blank text has no first character to keep, and substr would throw on npos.
  if (first == std::string_view::npos) return {};
  // For "  x y \t" first is 2 and the last kept index is 4, giving length 3: "x y".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// A fixed-size ring that overwrites its oldest element.
class Ring {
 public:
  // When full, start_ + size_ wraps round to start_, so the write lands on the oldest element and
  // start_ moves to the next oldest. Pushing 0 to 5 puts 4 in slot 0 and 5 in slot 1, leaving
  // start_ at 2, where front finds 2.
  void push(int value) {
    items_[(start_ + size_) % items_.size()] = value;
    if (size_ < items_.size()) {
      ++size_;
    } else {
      start_ = (start_ + 1) % items_.size();
    }
  }
  // Does not check for an empty ring: before the first push it returns the zero that items_ starts
  // with.
  int front() const { return items_[start_]; }
  std::size_t size() const { return size_; }

 private:
  std::array<int, 4> items_{};
  std::size_t start_ = 0;
  std::size_t size_ = 0;
};

}  // namespace

TESTRUN_CASE(split_on_commas) { testrun::check_eq(split("a,b,c", ',').size(), 3); }
TESTRUN_CASE(split_keeps_empty_fields) { testrun::check_eq(split("a,,c", ',')[1], ""); }
TESTRUN_CASE(split_without_separator) { testrun::check_eq(split("abc", ',').size(), 1); }
// Empty text still yields one part, itself empty, not an empty list.
TESTRUN_CASE(split_empty_text) { testrun::check_eq(split("", ',').size(), 1); }
TESTRUN_CASE(trim_both_ends) { testrun::check_eq(trim("  x y \t"), "x y"); }
TESTRUN_CASE(trim_blank_text) { testrun::check_eq(trim(" \t "), ""); }
TESTRUN_CASE(trim_nothing_to_trim) { testrun::check_eq(trim("xy"), "xy"); }
TESTRUN_CASE(join_three_parts) { testrun::check_eq(join({"a", "b", "c"}, ", "), "a, b, c"); }
TESTRUN_CASE(join_no_parts) { testrun::check_eq(join({}, ", "), ""); }
TESTRUN_CASE(split_then_join) { testrun::check_eq(join(split("x:y:z", ':'), ":"), "x:y:z"); }
TESTRUN_CASE(string_find) { testrun::check_eq(std::string("corvane").find("van"), 3); }
TESTRUN_CASE(string_stream_numbers) {
  std::istringstream in("4 8 15 16 23 42");
  int sum = 0;
  // The failed read at the end of the text ends the loop.
  for (int value = 0; in >> value;) sum += value;
  testrun::check_eq(sum, 108);
}
TESTRUN_CASE(vector_sorts) {
  std::vector<int> values{5, 3, 9, 1};
  std::sort(values.begin(), values.end());
  testrun::check(std::is_sorted(values.begin(), values.end()));
}
TESTRUN_CASE(vector_sum) {
  const std::vector<int> values(100, 2);
  testrun::check_eq(std::accumulate(values.begin(), values.end(), 0), 200);
}
TESTRUN_CASE(vector_unique) {
  std::vector<int> values{1, 1, 2, 2, 3};
  // unique drops only neighbouring repeats, so the values must be grouped; erase then cuts the
  // leftover tail.
  values.erase(std::unique(values.begin(), values.end()), values.end());
  testrun::check_eq(values.size(), 3);
}
TESTRUN_CASE(map_counts_words) {
  std::map<std::string, int> counts;
  for (const std::string& word : split("a b a c a", ' ')) ++counts[word];
  testrun::check_eq(counts["a"], 3);
}
TESTRUN_CASE(map_is_ordered) {
  const std::map<int, char> letters{{3, 'c'}, {1, 'a'}, {2, 'b'}};
  testrun::check_eq(letters.begin()->second, 'a');
}
TESTRUN_CASE(unordered_map_lookup) {
  std::unordered_map<std::string, int> ports{{"http", 80}, {"ssh", 22}};
  testrun::check_eq(ports.at("ssh"), 22);
}
TESTRUN_CASE(set_removes_duplicates) {
  const std::set<int> values{3, 1, 3, 2, 1};
  testrun::check_eq(values.size(), 3);
}
TESTRUN_CASE(deque_both_ends) {
  std::deque<int> values{2};
  values.push_front(1);
  values.push_back(3);
  testrun::check_eq(values.front() + values.back(), 4);
}
TESTRUN_CASE(ring_starts_empty) { testrun::check_eq(Ring().size(), 0); }
TESTRUN_CASE(ring_fills_up) {
  Ring ring;
  for (int i = 0; i < 3; ++i) ring.push(i);
  testrun::check_eq(ring.size(), 3);
}
TESTRUN_CASE(ring_overwrites_oldest) {
  Ring ring;
  for (int i = 0; i < 6; ++i) ring.push(i);
  testrun::check_eq(ring.front(), 2);
}
TESTRUN_CASE(ring_keeps_its_size) {
  Ring ring;
  for (int i = 0; i < 9; ++i) ring.push(i);
  testrun::check_eq(ring.size(), 4);
}
TESTRUN_CASE(array_fill) {
  std::array<int, 8> values{};
  values.fill(7);
  testrun::check_eq(values[7], 7);
}
TESTRUN_CASE(string_to_number) { testrun::check_eq(std::stoi("1234"), 1234); }
TESTRUN_CASE(number_to_string) { testrun::check_eq(std::to_string(-56), "-56"); }
TESTRUN_CASE(helper_thread_tallies) {
  int tally = 0;
  testrun::HelperThread helper([&tally] {
    for (int i = 1; i <= 100; ++i) tally += i;
  });
  // The join must precede the check: tally is a plain int written by the other thread.
  helper.join();
  testrun::check_eq(tally, 5050);
}

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }
