// The one-line diagnostic text of field values and whole records.

#include "cli/diagnostic_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

using namespace std::string_literals;

// Pins the exact text that diagnostic_text gives for strings, optionals, booleans, integers, lists
// and command records, with all input shown on one line. Two forms are exercised: one returns the
// text, the other writes it to a TextSink and returns false once a write fails. Most tests are
// tables of inputs and expected texts for the returning form. The sink tests then use that form as
// the reference: FailingSink keeps what it accepted, so a cut-off output can be compared with the
// whole text.
TEST(DiagnosticText, FieldKinds) {
  EXPECT_EQ(diagnostic_text(std::string("target")), R"("target")");
  EXPECT_EQ(diagnostic_text(std::string()), R"("")");
  EXPECT_EQ(diagnostic_text("literal"), R"("literal")");
  EXPECT_EQ(diagnostic_text(std::optional<std::string>()), "None");
  EXPECT_EQ(diagnostic_text(std::optional<std::string>("")), R"(Some(""))");
  EXPECT_EQ(diagnostic_text(std::optional<std::string>("from")), R"(Some("from"))");
  EXPECT_EQ(diagnostic_text(true), "true");
  EXPECT_EQ(diagnostic_text(false), "false");
  EXPECT_EQ(diagnostic_text(std::uint64_t{0}), "0");
  EXPECT_EQ(diagnostic_text(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(diagnostic_text(std::numeric_limits<std::uint32_t>::max()), "4294967295");
  EXPECT_EQ(diagnostic_text(std::optional<std::uint64_t>()), "None");
  EXPECT_EQ(diagnostic_text(std::optional<std::uint64_t>(600)), "Some(600)");
  EXPECT_EQ(diagnostic_text(std::vector<std::string>()), "[]");
  EXPECT_EQ(diagnostic_text(std::vector<std::string>{"x", "y", ""}), R"(["x", "y", ""])");
}

TEST(DiagnosticText, TextEscapes) {
  struct Case {
    std::string_view name;
    // Owns its bytes because the NUL row is built with the s suffix. A plain literal would be cut
    // at the NUL, and a view of that temporary string would dangle once the array is built.
    std::string text;
    std::string_view want;  // between the quotes
  };
  // In the input literals a hex escape is followed by z, y or another non-hex character, because
  // C++ takes every following hex digit into the escape. Keep to this when adding rows: "\x80b"
  // would not mean byte 80 and then b.
  const Case cases[] = {
      {"plain ASCII with single quote", "it's ~ok~", "it's ~ok~"},
      {"double quote", "a\"b", R"(a\"b)"},
      {"backslash", "a\\b", R"(a\\b)"},
      {"tab", "a\tb", R"(a\tb)"},
      {"line feed", "a\nb", R"(a\nb)"},
      {"carriage return", "a\rb", R"(a\rb)"},
      {"NUL", "a\0b"s, R"(a\0b)"},
      {"ESC", "\x1b[0m", R"(\u{1b}[0m)"},
      {"other C0 control", "\x01", R"(\u{1})"},
      {"DEL", "\x7f", R"(\u{7f})"},
      {"C1 control", "\xc2\x85", R"(\u{85})"},
      {"combining acute after a letter", "e\xcc\x81", R"(e\u{301})"},
      {"no-break space", "a\xc2\xa0z", R"(a\u{a0}z)"},
      {"é unchanged", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"ASCII space unchanged", "a b", "a b"},
      {"ideographic space", "\xe3\x80\x80", R"(\u{3000})"},
      {"zero-width space", "\xe2\x80\x8b", R"(\u{200b})"},
      {"line separator", "\xe2\x80\xa8", R"(\u{2028})"},
      {"private use", "\xee\x80\x80", R"(\u{e000})"},
      {"unassigned plane 16 end", "\xf4\x8f\xbf\xbf", R"(\u{10ffff})"},
      {"emoji unchanged", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"CJK unchanged", "\xe4\xb8\xad", "\xe4\xb8\xad"},
      {"quote, backslash, line feed, é", "\"\\\n\xc3\xa9", "\\\"\\\\\\n\xc3\xa9"},
      // Bytes that are not UTF-8 are shown one by one, never merged into a character.
      {"lone continuation byte", "a\x80z", R"(a\x{80}z)"},
      {"invalid lead byte", "\xff", R"(\x{ff})"},
      {"truncated sequence", "a\xc3", R"(a\x{c3})"},
      {"truncated before ASCII", "\xe2\x82z", R"(\x{e2}\x{82}z)"},
      {"overlong slash", "\xc0\xaf", R"(\x{c0}\x{af})"},
      {"overlong three-byte", "\xe0\x80\xaf", R"(\x{e0}\x{80}\x{af})"},
      {"encoded surrogate", "\xed\xa0\x80", R"(\x{ed}\x{a0}\x{80})"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", R"(\x{f4}\x{90}\x{80}\x{80})"},
      // A four-byte form of a character that fits in fewer bytes is not UTF-8 either;
      // read as a character it would hide a NUL or a slash inside a word.
      {"overlong four-byte NUL", "x\xf0\x80\x80\x80y", R"(x\x{f0}\x{80}\x{80}\x{80}y)"},
      {"overlong four-byte slash", "\xf0\x80\x80\xaf", R"(\x{f0}\x{80}\x{80}\x{af})"},
      {"overlong four-byte, highest", "\xf0\x8f\xbf\xbf", R"(\x{f0}\x{8f}\x{bf}\x{bf})"},
      {"text looking like a byte escape", "\\x{ff}", R"(\\x{ff})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diagnostic_text(c.text), "\"" + std::string(c.want) + "\"") << c.name;
    // A view over the same bytes must give the same text. It is made from the std::string and so
    // carries the length, which means the NUL row is compared whole.
    EXPECT_EQ(diagnostic_text(std::string_view(c.text)), diagnostic_text(c.text)) << c.name;
  }
}

// Filling the struct directly skips command-line parsing, so the malformed bytes reach the
// formatter inside a field. They must come out byte by byte there too, just as they do for a bare
// string.
TEST(DiagnosticText, HandBuiltRecordWithOverlongBytes) {
  const Commands record = Commands::Send{"x\xF0\x80\x80\x80y", std::nullopt, std::nullopt, false};
  EXPECT_EQ(
      diagnostic_text(record),
      R"(Send { target: "x\x{f0}\x{80}\x{80}\x{80}y", from: None, reply_to: None, deferred: false })");
}

// Without fields there are no braces, not even empty ones. The two Live rows do have a field, and
// show that the rule also holds for a record nested in another.
TEST(DiagnosticText, RecordsWithoutFieldsAreBareNames) {
  const std::pair<Commands, std::string_view> cases[] = {
      {Commands::Whoami{}, "Whoami"},
      {Commands::GsdSetup{}, "GsdSetup"},
      {Commands::SessionResume{}, "SessionResume"},
      {Commands::PluginSessionStart{}, "PluginSessionStart"},
      {Commands::HookSubagentStart{}, "HookSubagentStart"},
      {Commands::HookSubagentStop{}, "HookSubagentStop"},
      {Commands::HookCheck{}, "HookCheck"},
      {Commands::HookIdle{}, "HookIdle"},
      {Commands::HookPrompt{}, "HookPrompt"},
      {Commands::Live{LiveCommands::List{}}, "Live { command: List }"},
      {Commands::Live{LiveCommands::ListPsyches{}}, "Live { command: ListPsyches }"},
  };
  for (const auto& [record, want] : cases) EXPECT_EQ(diagnostic_text(record), want);
  // Formatted on its own, the inner record has no "Live { command: ... }" around it.
  EXPECT_EQ(diagnostic_text(LiveCommands(LiveCommands::List{})), "List");
}

// An absent optional and an empty one must stay distinct: Signoff without has_psyche shows None,
// while Reply with an empty my_id shows Some(""). The PsycheWrapper row uses the largest 64-bit
// and 32-bit values, so narrowing either field would change its text.
TEST(DiagnosticText, RecordsWithFields) {
  const std::pair<Commands, std::string_view> cases[] = {
      {Commands::Send{"target", "from", std::nullopt, false},
       R"(Send { target: "target", from: Some("from"), reply_to: None, deferred: false })"},
      {Commands::Poll{"myid", "listen", false, false, false, 500, std::nullopt, std::nullopt},
       "Poll { id: \"myid\", mode: \"listen\", setup: false, live: false, psyche: false, timeout: "
       "500, "
       "session_id: None, pulse_interval: None }"},
      {Commands::Live{LiveCommands::Stop{std::nullopt, true}},
       "Live { command: Stop { id: None, all: true } }"},
      {Commands::Live{LiveCommands::ContextSave{"a", {}}},
       R"(Live { command: ContextSave { self_id: "a", summary: [] } })"},
      {Commands::Live{LiveCommands::ContextSave{"a", {"x", "y"}}},
       R"(Live { command: ContextSave { self_id: "a", summary: ["x", "y"] } })"},
      {Commands::PsycheWrapper{"s", 18446744073709551615u, 4294967295u, "n"},
       R"(PsycheWrapper { self_id: "s", period: 18446744073709551615, gen: 4294967295, session_name: "n" })"},
      {Commands::Signoff{"me", std::nullopt}, R"(Signoff { id: "me", has_psyche: None })"},
      {Commands::Live{LiveCommands::Signoff{"me", "yes", "line one\nline two"}},
       R"(Live { command: Signoff { id: "me", has_psyche: Some("yes"), message: Some("line one\nline two") } })"},
      {Commands::Reply{"", ""}, R"(Reply { sender: "", my_id: Some("") })"},
  };
  for (const auto& [record, want] : cases) {
    const std::string got = diagnostic_text(record);
    EXPECT_EQ(got, want);
    // Checked apart from the expected text, so a row whose expectation wrongly held a real line
    // break would still fail. The message "line one\nline two" puts the rule to the test.
    EXPECT_EQ(got.find('\n'), std::string::npos);
  }
}

// Accepts a given number of writes, then fails every one; counts what it was offered.
class FailingSink final : public TextSink {
 public:
  explicit FailingSink(int successes) : successes_(successes) {}
  bool write(std::string_view text) override {
    // Counted before the outcome is decided, so refused writes are included in calls().
    ++calls_;
    // The old value is tested and then lowered. Starting from 3, the calls see 3, 2 and 1 and
    // succeed; the fourth sees 0 and fails, and later ones see negative values and fail too.
    if (successes_-- > 0) {
      accepted_.append(text);
      return true;
    }
    return false;
  }
  int calls() const { return calls_; }
  const std::string& accepted() const { return accepted_; }

 private:
  int successes_;
  int calls_ = 0;
  std::string accepted_;
};

TEST(DiagnosticText, SinkFailureIsReported) {
  const Commands record = Commands::Send{"target", "from", std::nullopt, true};
  {
    FailingSink sink(0);
    EXPECT_FALSE(diagnostic_text(record, sink));
    // A second call would mean the formatter ignored the false it got from the first.
    EXPECT_EQ(sink.calls(), 1) << "nothing is written after the first failure";
  }
  {
    FailingSink sink(3);
    EXPECT_FALSE(diagnostic_text(record, sink));
    // Three accepted writes plus the refused one. This needs the record to be written in at least
    // four pieces; a formatter that joined them into fewer would never meet the failure.
    EXPECT_EQ(sink.calls(), 4);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // "starts with".
    EXPECT_EQ(diagnostic_text(record).rfind(sink.accepted(), 0), 0u) << "a prefix was written";
  }
  {
    FailingSink sink(1000);
    EXPECT_TRUE(diagnostic_text(record, sink));
    EXPECT_EQ(sink.accepted(), diagnostic_text(record));
  }
  {
    // One sink serves all four calls. Its allowance is zero from the start, so the first write of
    // each call is refused whatever kind of value is formatted.
    FailingSink sink(0);
    EXPECT_FALSE(diagnostic_text(std::string("x"), sink));
    EXPECT_FALSE(diagnostic_text(true, sink));
    EXPECT_FALSE(diagnostic_text(std::vector<std::string>{"a"}, sink));
    EXPECT_FALSE(diagnostic_text(LiveCommands(LiveCommands::List{}), sink));
  }
}

TEST(DiagnosticText, StreamSink) {
  std::ostringstream good;
  StreamSink to_good(good);
  EXPECT_TRUE(diagnostic_text(Commands::Doctor{true}, to_good));
  EXPECT_EQ(good.str(), "Doctor { fix: true }");

  std::ostringstream bad;
  // With badbit already set the stream refuses output, and the sink has to pass that on as false.
  bad.setstate(std::ios::badbit);
  StreamSink to_bad(bad);
  EXPECT_FALSE(diagnostic_text(Commands::Doctor{true}, to_bad));
}

}  // namespace
}  // namespace corvane
