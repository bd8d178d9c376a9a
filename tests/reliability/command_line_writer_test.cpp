// Writing a record as a command line and parsing it back must give the same record, for
// every variant and for values chosen to look like options, separators, names or escapes.

#include "cli/command_line_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cli/diagnostic_text.hpp"
#include "cli/parse.hpp"
#include "diagnostic_text_reader.hpp"

namespace {

using corvane::Commands;
using corvane::LiveCommands;

// Supplies field values; the round trip is checked for every supplier below.
class ValueSource {
 public:
  virtual ~ValueSource() = default;
  virtual std::string text() = 0;
  virtual bool flag() = 0;
  virtual std::uint64_t u64() = 0;
  virtual std::uint32_t u32() = 0;
  virtual std::size_t list_length() = 0;
  virtual bool present() = 0;

  std::optional<std::string> optional_text() {
    if (!present()) return std::nullopt;
    return text();
  }
  std::optional<std::uint64_t> optional_u64() {
    if (!present()) return std::nullopt;
    return u64();
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out(list_length());
    for (std::string& s : out) s = text();
    return out;
  }
};

// One builder per variant, in table order: all 27 top-level commands and, through Live,
// all 14 subcommands of `live`.
using Builder = std::function<Commands(ValueSource&)>;

Commands live(LiveCommands command) { return Commands::Live{std::move(command)}; }

const std::vector<Builder>& every_variant() {
  static const std::vector<Builder> builders = {
      [](ValueSource& v) {
        return Commands{Commands::Setup{v.text(), v.text()}};
      },
      [](ValueSource& v) {
        return Commands{Commands::Poll{v.text(), v.text(), v.flag(), v.flag(), v.flag(), v.u64(),
                                       v.optional_text(), v.optional_u64()}};
      },
      [](ValueSource& v) {
        Commands::Send send;
        send.target = v.text();
        send.from = v.optional_text();
        send.reply_to = v.optional_text();
        send.deferred = v.flag();
        return Commands{send};
      },
      [](ValueSource& v) {
        return Commands{Commands::Ring{v.text(), v.optional_text()}};
      },
      [](ValueSource& v) { return Commands{Commands::List{v.flag()}}; },
      [](ValueSource&) { return Commands{Commands::Whoami{}}; },
      [](ValueSource& v) {
        return Commands{Commands::Stop{v.optional_text(), v.flag()}};
      },
      [](ValueSource& v) { return Commands{Commands::CleanupSession{v.optional_text()}}; },
      [](ValueSource&) { return Commands{Commands::GsdSetup{}}; },
      [](ValueSource& v) { return Commands{Commands::Reboot{v.optional_text()}}; },
      [](ValueSource& v) {
        return Commands{Commands::Signoff{v.text(), v.optional_text()}};
      },
      [](ValueSource& v) {
        return Commands{Commands::Stash{v.text(), v.optional_text()}};
      },
      [](ValueSource& v) {
        return Commands{Commands::Reply{v.text(), v.optional_text()}};
      },
      [](ValueSource&) { return Commands{Commands::SessionResume{}}; },
      [](ValueSource&) { return Commands{Commands::PluginSessionStart{}}; },
      [](ValueSource& v) {
        return live(LiveCommands::Start{v.text(), v.optional_u64()});
      },
      [](ValueSource& v) {
        return live(LiveCommands::Stop{v.optional_text(), v.flag()});
      },
      [](ValueSource&) { return live(LiveCommands::List{}); },
      [](ValueSource& v) { return live(LiveCommands::Commune{v.optional_text()}); },
      [](ValueSource& v) { return live(LiveCommands::PulseWait{v.u64()}); },
      [](ValueSource&) { return live(LiveCommands::ListPsyches{}); },
      [](ValueSource& v) {
        return live(LiveCommands::ContextSave{v.text(), v.texts()});
      },
      [](ValueSource& v) { return live(LiveCommands::PsycheDownload{v.optional_text()}); },
      [](ValueSource& v) { return live(LiveCommands::ClearPsyche{v.optional_text()}); },
      [](ValueSource& v) {
        return live(LiveCommands::Revive{v.text(), v.optional_u64()});
      },
      [](ValueSource& v) { return live(LiveCommands::BootSpine{v.text()}); },
      [](ValueSource& v) {
        return live(LiveCommands::TimedPulse{v.text(), v.text(), v.texts()});
      },
      [](ValueSource& v) {
        return live(LiveCommands::Signoff{v.text(), v.optional_text(), v.optional_text()});
      },
      [](ValueSource& v) {
        return live(LiveCommands::AmendSignoff{v.text(), v.texts()});
      },
      [](ValueSource&) { return Commands{Commands::HookSubagentStart{}}; },
      [](ValueSource&) { return Commands{Commands::HookSubagentStop{}}; },
      [](ValueSource& v) { return Commands{Commands::ListWorking{v.optional_text()}}; },
      [](ValueSource& v) {
        return Commands{Commands::PsycheWrapper{v.text(), v.u64(), v.u32(), v.text()}};
      },
      [](ValueSource& v) {
        return Commands{Commands::SpineWrapper{v.text(), v.text()}};
      },
      [](ValueSource& v) {
        return Commands{Commands::TouchWrapper{v.text(), v.text()}};
      },
      [](ValueSource&) { return Commands{Commands::HookCheck{}}; },
      [](ValueSource&) { return Commands{Commands::HookIdle{}}; },
      [](ValueSource&) { return Commands{Commands::HookPrompt{}}; },
      [](ValueSource& v) { return Commands{Commands::Doctor{v.flag()}}; },
      [](ValueSource& v) {
        return Commands{Commands::EchoCommune{v.text(), v.text(), v.text()}};
      },
  };
  return builders;
}

// Words a reader could mistake for something other than a value.
const std::vector<std::string> kAwkwardTexts = {
    "",
    "-",
    "--",
    "-h",
    "--help",
    "-m",
    "-mdone",
    "--message=x",
    "--all",
    "--period",
    "-1",
    "+5",
    "a=b",
    "=",
    "two words",
    "quote\"d",
    "back\\slash",
    "tab\tand\nline",
    "help",
    "live",
    "send",
    "deliver",
    "Setup",
    "\xC3\xA9",
    "e\xCC\x81",
    "\xE2\x80\x8B",
    "\xF0\x9F\x98\x80",
    "\x1B[31m",
    "listen",
    "0",
};
const std::vector<std::uint64_t> kIntegers = {
    0, 1, 500, 4294967295u, 4294967296u, std::numeric_limits<std::uint64_t>::max()};
const std::vector<std::uint32_t> kSmallIntegers = {0, 1, 3,
                                                   std::numeric_limits<std::uint32_t>::max()};

// Walks the awkward values in turn, so that each position of each variant meets each value.
class CyclingSource final : public ValueSource {
 public:
  explicit CyclingSource(std::size_t offset) : n_(offset) {}
  std::string text() override { return kAwkwardTexts[n_++ % kAwkwardTexts.size()]; }
  bool flag() override { return (n_++ % 3) != 0; }
  std::uint64_t u64() override { return kIntegers[n_++ % kIntegers.size()]; }
  std::uint32_t u32() override { return kSmallIntegers[n_++ % kSmallIntegers.size()]; }
  std::size_t list_length() override { return n_++ % 5; }
  bool present() override { return (n_++ % 4) != 0; }

 private:
  std::size_t n_;
};

// Random values from a fixed seed: texts of any length from a mix of ASCII punctuation,
// hyphens, controls and code points from every plane.
class RandomSource final : public ValueSource {
 public:
  explicit RandomSource(std::uint32_t seed) : rng_(seed) {}
  std::string text() override {
    static constexpr char32_t kPool[] = {'-',   '-',    '=',    ' ',    '"',     '\\',    'a',
                                         'Z',   '0',    '\t',   '\n',   0x1B,    0x7F,    0xA0,
                                         0x301, 0x200B, 0xFEFF, 0xFFFD, 0x1F600, 0x10FFFF};
    std::string out;
    std::size_t length = pick(12);
    for (std::size_t i = 0; i < length; ++i) {
      char32_t cp =
          pick(3) == 0 ? static_cast<char32_t>(0x20 + pick(0x5F)) : kPool[pick(std::size(kPool))];
      fuzzing::append_utf8(out, cp);
    }
    return out;
  }
  bool flag() override { return pick(2) == 1; }
  std::uint64_t u64() override {
    return pick(4) == 0 ? std::numeric_limits<std::uint64_t>::max() - pick(3) : rng_();
  }
  std::uint32_t u32() override { return static_cast<std::uint32_t>(rng_()); }
  std::size_t list_length() override { return pick(7); }
  bool present() override { return pick(3) != 0; }

 private:
  std::size_t pick(std::size_t bound) { return static_cast<std::size_t>(rng_() % bound); }
  std::mt19937_64 rng_;
};

std::string joined(const std::vector<std::string>& argv) {
  std::string out;
  for (const std::string& word : argv) out += corvane::diagnostic_text(word) + " ";
  return out;
}

// Parses the written command line and compares; the failure names the command line.
void expect_round_trip(const Commands& original) {
  std::vector<std::string> argv = corvane::to_command_line(original);
  std::vector<std::string_view> views(argv.begin(), argv.end());
  auto parsed = corvane::parse_command_line(views);
  ASSERT_TRUE(parsed.has_value()) << "written: " << joined(argv)
                                  << "\nerror: " << parsed.error().rendered();
  ASSERT_TRUE(parsed.value().command.has_value()) << "written: " << joined(argv);
  EXPECT_EQ(corvane::diagnostic_text(*parsed.value().command), corvane::diagnostic_text(original))
      << "written: " << joined(argv);
  EXPECT_TRUE(*parsed.value().command == original) << "written: " << joined(argv);
}

TEST(CommandLineWriter, EveryVariantWithEveryAwkwardValueRoundTrips) {
  const auto& builders = every_variant();
  ASSERT_EQ(builders.size(), 27u - 1u + 14u);  // Live stands for its 14 subcommands
  for (std::size_t offset = 0; offset < 4 * kAwkwardTexts.size(); ++offset) {
    for (const Builder& build : builders) {
      CyclingSource source(offset);
      expect_round_trip(build(source));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(CommandLineWriter, RandomRecordsRoundTrip) {
  RandomSource source(20261215);
  for (int round = 0; round < 300; ++round) {
    for (const Builder& build : every_variant()) {
      expect_round_trip(build(source));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(CommandLineWriter, WritesTheFormsAUserWouldType) {
  struct Case {
    std::string_view name;
    Commands command;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"plain positionals",
       Commands::Send{"target", "from", std::nullopt, true},
       {"corvane", "send", "--deferred", "target", "from"}},
      {"option values after '='",
       Commands::Poll{"id", "listen", false, false, false, 500, "-x", 0},
       {"corvane", "poll", "--timeout=500", "--session-id=-x", "--pulse-interval=0", "id",
        "listen"}},
      {"hyphenated positional behind '--'",
       live(LiveCommands::AmendSignoff{"-me", {"--all", "-h"}}),
       {"corvane", "live", "amend-signoff", "--", "-me", "--all", "-h"}},
      {"short option written long",
       live(LiveCommands::Signoff{"me", "yes", "done"}),
       {"corvane", "live", "signoff", "--message=done", "me", "yes"}},
      {"no fields", Commands::HookCheck{}, {"corvane", "hook-check"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(corvane::to_command_line(c.command), c.want) << c.name;
    expect_round_trip(c.command);
  }
}

TEST(CommandLineWriter, UsesTheGivenProgramName) {
  EXPECT_EQ(corvane::to_command_line(Commands::Whoami{}, "/usr/bin/corvane"),
            (std::vector<std::string>{"/usr/bin/corvane", "whoami"}));
}

}  // namespace
