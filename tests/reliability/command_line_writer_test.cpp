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
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "cli/diagnostic_text.hpp"
#include "cli/parse.hpp"
#include "cli/records.hpp"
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

  // Asks present() first and draws a text only for a present field, so an absent field also shifts
  // which values the fields after it receive.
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

// One builder per variant: all 27 top-level commands and, through Live, all 14
// subcommands of `live`. Each fills its record's fields from its rows, in order, with a
// value of each field's kind, so a new field is exercised as soon as it has its row.
using Builder = std::function<Commands(ValueSource&)>;

template <class Member>
Member value_of(ValueSource& v) {
  if constexpr (std::is_same_v<Member, std::string>) {
    return v.text();
  } else if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
    return v.optional_text();
  } else if constexpr (std::is_same_v<Member, bool>) {
    return v.flag();
  } else if constexpr (std::is_same_v<Member, std::uint64_t>) {
    return v.u64();
  } else if constexpr (std::is_same_v<Member, std::optional<std::uint64_t>>) {
    return v.optional_u64();
  } else if constexpr (std::is_same_v<Member, std::uint32_t>) {
    return v.u32();
  } else {
    // The assertion depends on `Member`, so it is checked only when a type gets this far: a record
    // field of a new kind stops the build until it has a branch here.
    static_assert(std::is_same_v<Member, std::vector<std::string>>, "a field kind of the records");
    return v.texts();
  }
}

template <class Record>
Record build(ValueSource& v) {
  // The rows are unpacked only for their `MemberType`. The braces matter: a braced list is
  // evaluated left to right, so values are drawn in field order, while function arguments have no
  // fixed order and one seed could then give different records.
  return std::apply(
      [&](const auto&... row) {
        return Record{value_of<typename std::remove_cvref_t<decltype(row)>::MemberType>(v)...};
      },
      corvane::fields_of<Record>);
}

Commands live(LiveCommands command) { return Commands::Live{std::move(command)}; }

template <std::size_t... I>
void add_top_level(std::vector<Builder>& builders, std::index_sequence<I...>) {
  (
      [&] {
        using Record = std::variant_alternative_t<I, corvane::commands::Variant>;
        // `Live` holds a nested command, a type `value_of` has no branch for; `add_live` covers it
        // with one builder per subcommand.
        if constexpr (!std::is_same_v<Record, Commands::Live>) {
          builders.push_back([](ValueSource& v) { return Commands{build<Record>(v)}; });
        }
      }(),
      ...);
}

template <std::size_t... I>
void add_live(std::vector<Builder>& builders, std::index_sequence<I...>) {
  (builders.push_back([](ValueSource& v) {
    return live(build<std::variant_alternative_t<I, corvane::live::Variant>>(v));
  }),
   ...);
}

const std::vector<Builder>& every_variant() {
  // Built on the first call and shared by both round-trip tests. The indices come from the
  // variants' own sizes, so a new alternative gets its builder without an edit here, but the count
  // asserted in the first test must then be raised.
  static const std::vector<Builder> builders = [] {
    std::vector<Builder> all;
    add_top_level(all, std::make_index_sequence<std::variant_size_v<corvane::commands::Variant>>{});
    add_live(all, std::make_index_sequence<std::variant_size_v<corvane::live::Variant>>{});
    return all;
  }();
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
// 4294967295 and 4294967296 lie on either side of the 32-bit limit: cut to 32 bits, the second
// would come back as 0.
const std::vector<std::uint64_t> kIntegers = {
    0, 1, 500, 4294967295u, 4294967296u, std::numeric_limits<std::uint64_t>::max()};
const std::vector<std::uint32_t> kSmallIntegers = {0, 1, 3,
                                                   std::numeric_limits<std::uint32_t>::max()};

// Walks the awkward values in turn, so that each position of each variant meets each value.
class CyclingSource final : public ValueSource {
 public:
  // One counter serves every kind of value and moves on at each call, so neighbouring fields
  // differ: from offset 0, two text fields get "" and then "-".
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
      // One code point in three is printable ASCII, 0x20 up to 0x20 + 0x5E = 0x7E. The rest come
      // from the pool, where the hyphen stands twice to double its share.
      char32_t cp =
          pick(3) == 0 ? static_cast<char32_t>(0x20 + pick(0x5F)) : kPool[pick(std::size(kPool))];
      fuzzing::append_utf8(out, cp);
    }
    return out;
  }
  bool flag() override { return pick(2) == 1; }
  std::uint64_t u64() override {
    // One draw in four gives the maximum or one of the two values below it, which a plain 64-bit
    // draw would practically never reach.
    return pick(4) == 0 ? std::numeric_limits<std::uint64_t>::max() - pick(3) : rng_();
  }
  std::uint32_t u32() override { return static_cast<std::uint32_t>(rng_()); }
  std::size_t list_length() override { return pick(7); }
  bool present() override { return pick(3) != 0; }

 private:
  // Gives 0 to bound - 1, so `bound` must not be zero. A plain remainder yields the same sequence
  // with every standard library, which the standard distributions do not promise.
  std::size_t pick(std::size_t bound) { return static_cast<std::size_t>(rng_() % bound); }
  std::mt19937_64 rng_;
};

// Each word is rendered on its own, so that empty words, spaces and control characters can be told
// apart in a failure message.
std::string joined(const std::vector<std::string>& argv) {
  std::string out;
  for (const std::string& word : argv) out += corvane::diagnostic_text(word) + " ";
  return out;
}

// Parses the written command line and compares; the failure names the command line.
void expect_round_trip(const Commands& original) {
  std::vector<std::string> argv = corvane::to_command_line(original);
  // The views point into `argv`, which must stay alive and unchanged while they are in use.
  std::vector<std::string_view> views(argv.begin(), argv.end());
  auto parsed = corvane::parse_command_line(views);
  // A fatal assertion leaves only this helper, not the test that called it, which is why the
  // callers ask HasFailure() afterwards. The two assertions also guard the accesses below them.
  ASSERT_TRUE(parsed.has_value()) << "written: " << joined(argv)
                                  << "\nerror: " << parsed.error().rendered();
  ASSERT_TRUE(parsed.value().command.has_value()) << "written: " << joined(argv);
  // The renderings are compared first because they show a difference in readable form; the ==
  // below also catches one that the rendering would not show.
  EXPECT_EQ(corvane::diagnostic_text(*parsed.value().command), corvane::diagnostic_text(original))
      << "written: " << joined(argv);
  EXPECT_TRUE(*parsed.value().command == original) << "written: " << joined(argv);
}

TEST(CommandLineWriter, EveryVariantWithEveryAwkwardValueRoundTrips) {
  const auto& builders = every_variant();
  ASSERT_EQ(builders.size(), 27u - 1u + 14u);  // Live stands for its 14 subcommands
  // The source repeats after 60 steps, the least common multiple of its cycles, so 120 offsets
  // cover it twice. Thirty, one per text, would not do: an optional first text is absent at offset
  // 0, where "-" was due, and meets "-" only at offset 30.
  for (std::size_t offset = 0; offset < 4 * kAwkwardTexts.size(); ++offset) {
    for (const Builder& build : builders) {
      CyclingSource source(offset);
      expect_round_trip(build(source));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(CommandLineWriter, RandomRecordsRoundTrip) {
  // One source runs through all rounds, so no round starts the sequence over. The fixed seed
  // replays the same records, but a new variant or field shifts the values drawn after it.
  RandomSource source(20261215);
  for (int round = 0; round < 300; ++round) {
    for (const Builder& build : every_variant()) {
      expect_round_trip(build(source));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(CommandLineWriter, WritesTheFormsAUserWouldType) {
  // Pins the exact spelling, which the round trip alone cannot do, since it accepts any form that
  // parses back to the same record.
  struct Case {
    std::string_view name;
    Commands command;
    std::vector<std::string> want;
  };
  // In the Poll row the false flags are not written but the interval of 0 is, because zero is a
  // value there and not an absence.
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
