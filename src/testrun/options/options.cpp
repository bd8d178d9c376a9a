#include "testrun/options/options.hpp"

#include <array>
#include <optional>

#include "testrun/options/option_table.hpp"
#include "testrun/reporters/format_table.hpp"
#include "testrun/text_helpers/display_text.hpp"
#include "testrun/text_helpers/unsigned_number.hpp"
#include "text/utf8.hpp"

// Why not the project's parser engine (src/argparse), though both read options from a
// table: the two grammars and their texts differ where callers depend on them. The
// runner takes the next word as an option's argument whatever it looks like (the engine
// refuses one that begins with '-'), reads filters among the options and letters run
// together ("-qZ unstable-options"), and checks what it read in a fixed order whose
// first refusal wins; its refusals ("Unrecognized option: 'x'", "Argument to option 'x'
// missing") are read byte for byte by suites and build systems, as the engine's, worded
// for the corvane grammar, are by the conformance suite. The runner also links only the
// text toolkit, so a suite does not carry the engine. Sharing it would mean a second
// grammar mode and a second wording inside the engine; the reader here is one table
// and one scan.
namespace corvane::testrun {
namespace {

// One occurrence of an option on the command line, as written.
struct Given {
  // Kept apart from the value, because an empty argument, as in `--format=`, still counts as
  // given.
  bool present = false;
  std::string value;
};

// The words sorted into options and filters; nothing validated beyond syntax.
struct Scan {
  // Indexed by OptionId, so the ids must stay within 0 and option_count - 1.
  std::array<Given, option_count> given{};
  // Skip arguments gather here in command-line order, as a slot in `given` holds one value and a
  // later occurrence overwrites it.
  std::vector<std::string> skip;
  std::vector<std::string> filters;
};

// An option that was not given yields an empty value, so a caller that needs the difference asks
// `has` first.
const Given& given(const Scan& scan, OptionId id) {
  return scan.given[static_cast<std::size_t>(id)];
}

bool has(const Scan& scan, OptionId id) { return given(scan, id).present; }

const OptionSpec* find_long(std::string_view name) {
  for (const OptionSpec& entry : option_table()) {
    // An entry without a long name must not match the empty name that `--=x` produces.
    if (!entry.long_name.empty() && entry.long_name == name) return &entry;
  }
  return nullptr;
}

const OptionSpec* find_short(char letter) {
  for (const OptionSpec& entry : option_table()) {
    if (entry.short_name != '\0' && entry.short_name == letter) return &entry;
  }
  return nullptr;
}

std::string quoted_name(std::string_view name) { return "'" + display_text(name) + "'"; }

// Length of the UTF-8 character at the front of `word`, so that an unknown letter is
// named whole even when it is not ASCII (the words are valid UTF-8 by now).
std::size_t character_length(std::string_view word) { return text::decode_utf8(word).length; }

class Scanner {
 public:
  explicit Scanner(std::span<const std::string_view> args) : args_(args) {}

  // Sorts the words; the first syntax error ends the scan.
  std::optional<Refusal> run(Scan& scan) {
    bool options_ended = false;
    // There is no increment: next_ moves past a word before the word is handled, so record can
    // take the following one as an argument and the loop resumes after it. In `--color never x`,
    // record consumes `never`, and `x` is the next word sorted here.
    for (next_ = 0; next_ < args_.size();) {
      const std::string_view word = args_[next_++];
      std::optional<Refusal> refusal;
      // A lone `-` is a filter, and once `--` has been seen so is every later word, whatever it
      // starts with.
      if (options_ended || word == "-" || !word.starts_with('-')) {
        scan.filters.emplace_back(word);
      } else if (word == "--") {
        options_ended = true;
      } else if (word.starts_with("--")) {
        refusal = read_long(word.substr(2), scan);
      } else {
        refusal = read_short_group(word.substr(1), scan);
      }
      if (refusal) return refusal;
    }
    return std::nullopt;
  }

 private:
  std::optional<Refusal> read_long(std::string_view body, Scan& scan) {
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const OptionSpec* entry = find_long(name);
    if (entry == nullptr) return Refusal{"Unrecognized option: " + quoted_name(name)};
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) {
      if (!entry->takes_argument()) {
        return Refusal{"Option " + quoted_name(name) + " does not take an argument"};
      }
      value = body.substr(equals + 1);
    }
    return record(*entry, name, value, scan);
  }

  // "-q", or several letters in one word ("-qZ unstable-options"); a letter that
  // takes an argument takes the rest of the word, or else the next word.
  std::optional<Refusal> read_short_group(std::string_view letters, Scan& scan) {
    while (!letters.empty()) {
      const std::string_view letter = letters.substr(0, character_length(letters));
      const OptionSpec* entry = letter.size() == 1 ? find_short(letter.front()) : nullptr;
      if (entry == nullptr) return Refusal{"Unrecognized option: " + quoted_name(letter)};
      letters.remove_prefix(letter.size());
      if (entry->takes_argument()) {
        std::optional<std::string_view> value;
        if (!letters.empty()) value = letters;
        return record(*entry, letter, value, scan);
      }
      if (auto refusal = record(*entry, letter, std::nullopt, scan)) return refusal;
    }
    return std::nullopt;
  }

  // Stores one occurrence; an argument not attached to the option is the next word,
  // whatever it looks like, as the option asked for one.
  std::optional<Refusal> record(const OptionSpec& entry, std::string_view written,
                                std::optional<std::string_view> value, Scan& scan) {
    if (entry.takes_argument() && !value) {
      if (next_ >= args_.size()) {
        return Refusal{"Argument to option " + quoted_name(written) + " missing"};
      }
      value = args_[next_++];
    }
    Given& slot = scan.given[static_cast<std::size_t>(entry.id)];
    if (slot.present && !entry.repeatable) {
      return Refusal{"Option " + quoted_name(written) + " given more than once"};
    }
    slot.present = true;
    if (value) {
      slot.value = std::string(*value);
      if (entry.id == OptionId::Skip) scan.skip.emplace_back(*value);
    }
    return std::nullopt;
  }

  // A view of the caller's words, which must outlive the scanner; what is kept goes into the Scan
  // as copies.
  std::span<const std::string_view> args_;
  // Index of the next unread word, advanced by both run and record.
  std::size_t next_ = 0;
};

// Runs before the scan, which cuts words at character boundaries and needs them well formed.
// Positions count from 1, so a bad second word is reported as argument 2.
std::optional<Refusal> refuse_undecodable(std::span<const std::string_view> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!text::is_valid_utf8(args[i])) {
      return Refusal{"argument " + std::to_string(i + 1) + " is not valid UTF-8: '" +
                     display_text(args[i]) + "'"};
    }
  }
  return std::nullopt;
}

// "pretty, terse, json or junit": the format table's names, as a refusal lists them.
std::string format_names_in_words() {
  const std::span<const FormatEntry> formats = format_table();
  std::string words;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (i > 0) words += i + 1 == formats.size() ? " or " : ", ";
    words += formats[i].name;
  }
  return words;
}

std::string development_option_refusal(std::string_view what) {
  return std::string(what) +
         " is accepted only on the development channel, with -Z unstable-options";
}

// The option's argument as a number, or the refusal that says what it `must_be` and
// why it is not.
std::variant<std::uint64_t, Refusal> number_argument(const Scan& scan, OptionId id,
                                                     std::string_view must_be) {
  // Zero comes back as a number like any other; a caller that cannot use it tests for it, as
  // validate does for --test-threads.
  const auto number = read_unsigned(given(scan, id).value);
  if (const auto* error = std::get_if<NumberError>(&number)) {
    return Refusal{"argument for --" + std::string(option_spec(id).long_name) + " must be " +
                   std::string(must_be) + " (error: " + std::string(describe(*error)) + ")"};
  }
  return std::get<std::uint64_t>(number);
}

// Items after the syntax, in their fixed order; fills `options` as it goes.
std::optional<Refusal> validate(const Scan& scan, bool development_channel, Options& options) {
  if (has(scan, OptionId::Unstable)) {
    if (!development_channel) {
      return Refusal{
          "the option `Z` is accepted only on the development channel "
          "(set TESTRUN_UNSTABLE=1 to switch to it)"};
    }
    if (given(scan, OptionId::Unstable).value != "unstable-options") {
      return Refusal{"Unrecognized option to `Z`"};
    }
    options.unstable_options = true;
  }

  if (!options.unstable_options) {
    for (const OptionSpec& entry : option_table()) {
      if (entry.development_channel && has(scan, entry.id)) {
        return Refusal{
            development_option_refusal("the option \"--" + std::string(entry.long_name) + "\"")};
      }
    }
  }

  if (has(scan, OptionId::IncludeIgnored) && has(scan, OptionId::Ignored)) {
    return Refusal{"the options --include-ignored and --ignored are mutually exclusive"};
  }

  if (has(scan, OptionId::TestThreads)) {
    const auto threads = number_argument(scan, OptionId::TestThreads, "a number > 0");
    if (const auto* refusal = std::get_if<Refusal>(&threads)) return *refusal;
    const std::uint64_t count = std::get<std::uint64_t>(threads);
    if (count == 0) return Refusal{"argument for --test-threads must not be 0"};
    options.test_threads = static_cast<std::size_t>(count);
  }

  if (has(scan, OptionId::Color)) {
    const std::string& value = given(scan, OptionId::Color).value;
    if (value == "auto") {
      options.color = ColorChoice::Auto;
    } else if (value == "always") {
      options.color = ColorChoice::Always;
    } else if (value == "never") {
      options.color = ColorChoice::Never;
    } else {
      return Refusal{"argument for --color must be auto, always, or never (was " +
                     display_text(value) + ")"};
    }
  }

  if (has(scan, OptionId::Format)) {
    const std::string& value = given(scan, OptionId::Format).value;
    const FormatEntry* entry = find_format(value);
    if (entry == nullptr) {
      return Refusal{"argument for --format must be " + format_names_in_words() + " (was " +
                     display_text(value) + ")"};
    }
    if (entry->development_channel && !options.unstable_options) {
      return Refusal{development_option_refusal("the format \"" + value + "\"")};
    }
    options.format = entry->format;
  } else if (has(scan, OptionId::Quiet)) {
    options.format = OutputFormat::Terse;
  }

  if (has(scan, OptionId::ReportTime) && options.format == OutputFormat::Terse) {
    return Refusal{"the option --report-time is not available with --format=terse"};
  }

  if (has(scan, OptionId::ShuffleSeed)) {
    const auto seed = number_argument(scan, OptionId::ShuffleSeed, "a whole number");
    if (const auto* refusal = std::get_if<Refusal>(&seed)) return *refusal;
    options.shuffle_seed = std::get<std::uint64_t>(seed);
  }
  return std::nullopt;
}

}  // namespace

ReadOutcome read_options(std::span<const std::string_view> args, bool development_channel) {
  if (auto refusal = refuse_undecodable(args)) return *refusal;
  Scan scan;
  if (auto refusal = Scanner(args).run(scan)) return *refusal;
  if (has(scan, OptionId::Help)) return HelpRequested{};

  Options options;
  if (auto refusal = validate(scan, development_channel, options)) return *refusal;
  options.filters = std::move(scan.filters);
  options.skip = std::move(scan.skip);
  for (const OptionSpec& entry : option_table()) {
    if (entry.sets != nullptr && has(scan, entry.id)) options.*entry.sets = true;
  }
  if (has(scan, OptionId::Logfile)) options.logfile = given(scan, OptionId::Logfile).value;
  return options;
}

}  // namespace corvane::testrun
