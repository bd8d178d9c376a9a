// An output shown a piece at a time must come out as it would whole: pieces handed to
// a repairing or escaping step never split a UTF-8 sequence, wherever the pieces of
// the source (a file read back in blocks) happen to end.

#include "testrun/reporters/case_output.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testrun/reporters/json_string.hpp"
#include "text/utf8.hpp"

namespace testrun = corvane::testrun;

namespace {

// Bytes read back in pieces of `piece` bytes, as a spilled file is.
class PiecesOf final : public testrun::CaseOutput::Source {
 public:
  PiecesOf(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  bool empty() const override { return bytes_.empty(); }
  char last_byte() const override { return bytes_.back(); }
  void read_pieces(PieceUse use, void* context) const noexcept override {
    for (std::size_t at = 0; at < bytes_.size(); at += piece_)
      use(context, std::string_view(bytes_).substr(at, piece_));
  }

 private:
  std::string bytes_;
  std::size_t piece_;
};

TEST(CaseOutput, TextPiecesRepairAndEscapeAsTheWholeDoes) {
  const std::vector<std::string> texts{
      "plain ascii\n",
      "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC 100 \xF0\x9F\x98\x80!",  // two, three and four bytes
      "\xE2\x82",                                              // unfinished at the very end
      "a\xE0\x80\x80z",                // ill-formed after a lead: each byte stands alone
      "\x80\x80\x80\x80\xC3",          // continuation bytes with no lead, then a lone lead
      "\xF0\x9F\x98\xF0\x9F\x98\x80",  // a cut-short sequence right before a whole one
      "\xC2\x85 line \xC2\x9B",        // C1 controls, which JSON escapes as pairs
  };
  for (const std::string& text : texts) {
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
      SCOPED_TRACE(::testing::PrintToString(text) + " in pieces of " + std::to_string(piece));
      testrun::CaseOutput output(std::make_shared<PiecesOf>(text, piece));
      output += "\xE2\x82\xAC held";  // text after the source follows it
      const std::string whole = text + "\xE2\x82\xAC held";
      std::string repaired;
      std::string json;
      output.for_each_text_piece([&](std::string_view part) {
        repaired += ::corvane::text::repair_utf8(part);
        json += testrun::json_string_content(part);
      });
      EXPECT_EQ(repaired, ::corvane::text::repair_utf8(whole));
      EXPECT_EQ('"' + json + '"', testrun::json_string(whole));
      EXPECT_EQ(output.text(), whole);
      EXPECT_EQ(output.back(), 'd');
    }
  }
}

}  // namespace
