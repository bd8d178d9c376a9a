// Captured output in bounded memory: exact when it fits or spills to a file, head and
// tail with a count of what was left out when no file can be made.

#include "testrun/capture/captured_output.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace testrun = corvane::testrun;

namespace {

using testrun::CapturedOutput;
using testrun::SpillSettings;

constexpr std::size_t limit = 1000;

// Lines of varying length with their numbers in them, so a byte lost, doubled or moved
// shows.
std::string numbered_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "line " + std::to_string(i) + std::string(i % 37, '.') + "\n";
  return text;
}

// What `write_to` puts into a file.
std::string written_out(const CapturedOutput& output) {
  FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  output.write_to(::fileno(file));
  std::rewind(file);
  std::string got;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) got.append(buffer, n);
  std::fclose(file);
  return got;
}

void feed(CapturedOutput& output, const std::string& text, std::size_t piece) {
  for (std::size_t at = 0; at < text.size(); at += piece)
    output.append(std::string_view(text).substr(at, piece));
}

// Pieces of `sizes`, in turn, the last one repeated to the end of `text`.
void feed(CapturedOutput& output, const std::string& text, const std::vector<std::size_t>& sizes) {
  std::size_t at = 0;
  for (std::size_t turn = 0; at < text.size(); ++turn) {
    const std::size_t piece = sizes[std::min(turn, sizes.size() - 1)];
    output.append(std::string_view(text).substr(at, piece));
    at += piece;
  }
}

TEST(CapturedOutput, ExactWhetherItFitsInMemoryOrSpillsToAFile) {
  struct Case {
    std::string label;
    int lines;
    std::size_t piece;
  };
  const Case cases[] = {
      {"empty", 0, 1},
      {"fits", 20, 7},
      {"just past the limit", 50, 1},
      {"many times the limit in small writes", 4000, 3},
      {"one write bigger than the limit", 200, 1 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text = numbered_lines(c.lines);
    CapturedOutput output(SpillSettings{limit});
    feed(output, text, c.piece);
    EXPECT_EQ(output.empty(), text.empty());
    EXPECT_EQ(output.text(), text);
    EXPECT_EQ(written_out(output), text);
  }
}

TEST(CapturedOutput, MemoryStaysBoundedOnceSpilled) {
  CapturedOutput output(SpillSettings{limit});
  const std::string line(100, 'x');
  for (int i = 0; i < 100000; ++i) output.append(line);  // 10 MB
  // The limit before the spill, then at most a chunk of pending writes.
  EXPECT_LT(output.memory_in_use(), std::size_t{200} << 10);
  EXPECT_EQ(output.text().size(), 100U * 100000U);
}

TEST(CapturedOutput, WithoutAFileKeepsHeadAndTailAndCountsTheRest) {
  // Small pieces past the head that fill the tail part way, then one piece larger than
  // the whole tail (500 bytes), which pushes out what the tail held.
  std::vector<std::size_t> then_one_larger(600 / 13, 13);
  then_one_larger.push_back(limit / 2 + 200);
  then_one_larger.push_back(13);
  const std::vector<std::size_t> patterns[] = {{1}, {13}, {std::size_t{1} << 20}, then_one_larger};
  for (const std::vector<std::size_t>& pieces : patterns) {
    SCOPED_TRACE(pieces.size() == 1 ? std::to_string(pieces.front()) : "small, then larger");
    const std::string text = numbered_lines(300);
    CapturedOutput output(SpillSettings{limit, "/nonexistent/directory"});
    feed(output, text, pieces);
    const std::size_t left_out = text.size() - limit;
    const std::string expected =
        text.substr(0, limit / 2) + "\n[... " + std::to_string(left_out) +
        " bytes of output left out here: there was no room for them in memory and "
        "no temporary file could be made ...]\n" +
        text.substr(text.size() - limit / 2);
    EXPECT_EQ(output.text(), expected);
    EXPECT_EQ(written_out(output), expected);
    EXPECT_LE(output.memory_in_use(), 4 * limit);
  }
}

}  // namespace

// What a report keeps once a case is over: a small output as a copy, a larger one (in
// memory or spilled) in the run's file of kept outputs, each shown whole and in order.
// Several kept one after another in that file keep their own bytes.
TEST(CapturedOutput, KeptOutputsAreCopiedWhenSmallAndOtherwiseKeptInTheRunsFile) {
  struct Row {
    const char* label;
    std::size_t memory_limit;
    int lines;
    bool copied;
  };
  const Row rows[] = {
      {"small, in memory", std::size_t{8} << 20, 100, true},
      {"past 64 KiB, in memory", std::size_t{8} << 20, 20'000, false},
      {"spilled", limit, 200, false},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.label) + ", round " + std::to_string(round));
      const std::string text = numbered_lines(row.lines + round);
      CapturedOutput output(SpillSettings{.memory_limit = row.memory_limit, .directory = "/tmp"});
      output.append(text);
      testrun::CaseOutput kept = CapturedOutput::kept(std::move(output));
      EXPECT_EQ(kept.held_text() != nullptr, row.copied);
      EXPECT_EQ(kept.text(), text);
      EXPECT_EQ(kept.back(), '\n');
    }
  }
}
