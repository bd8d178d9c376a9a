#include "parse.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "argparse/parser.hpp"
#include "grammar.hpp"

namespace corvane {
namespace {

// --- The three errors the conversion makes; each wording lives here only ---

ParseError missing_argument(std::string_view id) {
  std::string message = "the following required argument was not provided: ";
  message.append(id);
  return ParseError::make(ParseErrorKind::MissingArgument, std::move(message));
}

ParseError unrecognized_subcommand(std::string_view name) {
  std::string message = "the subcommand '";
  message.append(name).append("' wasn't recognized");
  return ParseError::make(ParseErrorKind::UnrecognizedSubcommand, std::move(message));
}

ParseError no_subcommand() {
  return ParseError::make(ParseErrorKind::NoSubcommand,
                          "a subcommand is required but one was not provided");
}

// Takes the fields of one record out of a level's results, one read per field, in the
// order the record declares them. Once a read has failed, later reads leave the results
// alone and return placeholders, so the error names the field declared first and the
// partial record is dropped by the caller.
class FieldReader {
 public:
  explicit FieldReader(ParseResults& results) : results_(results) {}

  std::string text(std::string_view id) { return required<std::string>(id); }
  bool flag(std::string_view id) { return required<bool>(id); }
  std::uint64_t u64(std::string_view id) { return required<std::uint64_t>(id); }
  std::uint32_t u32(std::string_view id) { return required<std::uint32_t>(id); }

  std::optional<std::string> optional_text(std::string_view id) {
    return optional<std::string>(id);
  }
  std::optional<std::uint64_t> optional_u64(std::string_view id) {
    return optional<std::uint64_t>(id);
  }

  std::vector<std::string> texts(std::string_view id) {
    if (error_) return {};
    return results_.remove_many<std::string>(id).value_or(std::vector<std::string>{});
  }

  // The subcommand slot of `Commands::Live`: the live level's own conversion.
  LiveCommands live_command() {
    if (!error_) {
      ParseResult<LiveCommands> live = live_commands_from_results(results_);
      if (live) return std::move(live).value();
      error_ = std::move(live).error();
    }
    return LiveCommands(live::List{});
  }

  std::optional<ParseError>& error() { return error_; }

 private:
  template <class T>
  T required(std::string_view id) {
    if (error_) return T{};
    std::optional<T> value = results_.remove_one<T>(id);
    if (!value) {
      error_ = missing_argument(id);
      return T{};
    }
    return std::move(*value);
  }

  template <class T>
  std::optional<T> optional(std::string_view id) {
    if (error_) return std::nullopt;
    return results_.remove_one<T>(id);
  }

  ParseResults& results_;
  std::optional<ParseError> error_;
};

template <class T>
struct Tag {};

// --- Each record's fields, read in declaration order ---

Commands::Setup read(FieldReader& f, Tag<Commands::Setup>) {
  return {f.text("id"), f.text("mode")};
}
Commands::Poll read(FieldReader& f, Tag<Commands::Poll>) {
  return {f.text("id"),         f.text("mode"),
          f.flag("setup"),      f.flag("live"),
          f.flag("psyche"),     f.u64("timeout"),
          f.optional_text("session_id"), f.optional_u64("pulse_interval")};
}
Commands::Send read(FieldReader& f, Tag<Commands::Send>) {
  return {f.text("target"), f.optional_text("from"), f.optional_text("reply_to"),
          f.flag("deferred")};
}
Commands::Ring read(FieldReader& f, Tag<Commands::Ring>) {
  return {f.text("target"), f.optional_text("from")};
}
Commands::List read(FieldReader& f, Tag<Commands::List>) { return {f.flag("online")}; }
Commands::Whoami read(FieldReader&, Tag<Commands::Whoami>) { return {}; }
Commands::Stop read(FieldReader& f, Tag<Commands::Stop>) {
  return {f.optional_text("id"), f.flag("all")};
}
Commands::CleanupSession read(FieldReader& f, Tag<Commands::CleanupSession>) {
  return {f.optional_text("session_id")};
}
Commands::GsdSetup read(FieldReader&, Tag<Commands::GsdSetup>) { return {}; }
Commands::Reboot read(FieldReader& f, Tag<Commands::Reboot>) { return {f.optional_text("id")}; }
Commands::Signoff read(FieldReader& f, Tag<Commands::Signoff>) {
  return {f.text("id"), f.optional_text("has_psyche")};
}
Commands::Stash read(FieldReader& f, Tag<Commands::Stash>) {
  return {f.text("id"), f.optional_text("has_psyche")};
}
Commands::Reply read(FieldReader& f, Tag<Commands::Reply>) {
  return {f.text("sender"), f.optional_text("my_id")};
}
Commands::SessionResume read(FieldReader&, Tag<Commands::SessionResume>) { return {}; }
Commands::PluginSessionStart read(FieldReader&, Tag<Commands::PluginSessionStart>) { return {}; }
Commands::Live read(FieldReader& f, Tag<Commands::Live>) { return {f.live_command()}; }
Commands::HookSubagentStart read(FieldReader&, Tag<Commands::HookSubagentStart>) { return {}; }
Commands::HookSubagentStop read(FieldReader&, Tag<Commands::HookSubagentStop>) { return {}; }
Commands::ListWorking read(FieldReader& f, Tag<Commands::ListWorking>) {
  return {f.optional_text("self_id")};
}
Commands::PsycheWrapper read(FieldReader& f, Tag<Commands::PsycheWrapper>) {
  return {f.text("self_id"), f.u64("period"), f.u32("gen"), f.text("session_name")};
}
Commands::SpineWrapper read(FieldReader& f, Tag<Commands::SpineWrapper>) {
  return {f.text("spine_id"), f.text("touch_id")};
}
Commands::TouchWrapper read(FieldReader& f, Tag<Commands::TouchWrapper>) {
  return {f.text("spine_id"), f.text("touch_id")};
}
Commands::HookCheck read(FieldReader&, Tag<Commands::HookCheck>) { return {}; }
Commands::HookIdle read(FieldReader&, Tag<Commands::HookIdle>) { return {}; }
Commands::HookPrompt read(FieldReader&, Tag<Commands::HookPrompt>) { return {}; }
Commands::Doctor read(FieldReader& f, Tag<Commands::Doctor>) { return {f.flag("fix")}; }
Commands::EchoCommune read(FieldReader& f, Tag<Commands::EchoCommune>) {
  return {f.text("session_uuid"), f.text("self_id"), f.text("psyche_id")};
}

LiveCommands::Start read(FieldReader& f, Tag<LiveCommands::Start>) {
  return {f.text("id"), f.optional_u64("period")};
}
LiveCommands::Stop read(FieldReader& f, Tag<LiveCommands::Stop>) {
  return {f.optional_text("id"), f.flag("all")};
}
LiveCommands::List read(FieldReader&, Tag<LiveCommands::List>) { return {}; }
LiveCommands::Commune read(FieldReader& f, Tag<LiveCommands::Commune>) {
  return {f.optional_text("self_id")};
}
LiveCommands::PulseWait read(FieldReader& f, Tag<LiveCommands::PulseWait>) {
  return {f.u64("seconds")};
}
LiveCommands::ListPsyches read(FieldReader&, Tag<LiveCommands::ListPsyches>) { return {}; }
LiveCommands::ContextSave read(FieldReader& f, Tag<LiveCommands::ContextSave>) {
  return {f.text("self_id"), f.texts("summary")};
}
LiveCommands::PsycheDownload read(FieldReader& f, Tag<LiveCommands::PsycheDownload>) {
  return {f.optional_text("self_id")};
}
LiveCommands::ClearPsyche read(FieldReader& f, Tag<LiveCommands::ClearPsyche>) {
  return {f.optional_text("self_id")};
}
LiveCommands::Revive read(FieldReader& f, Tag<LiveCommands::Revive>) {
  return {f.text("id"), f.optional_u64("period")};
}
LiveCommands::BootSpine read(FieldReader& f, Tag<LiveCommands::BootSpine>) {
  return {f.text("id")};
}
LiveCommands::TimedPulse read(FieldReader& f, Tag<LiveCommands::TimedPulse>) {
  return {f.text("self_id"), f.text("time_spec"), f.texts("message")};
}
LiveCommands::Signoff read(FieldReader& f, Tag<LiveCommands::Signoff>) {
  return {f.text("id"), f.optional_text("has_psyche"), f.optional_text("message")};
}
LiveCommands::AmendSignoff read(FieldReader& f, Tag<LiveCommands::AmendSignoff>) {
  return {f.text("self_id"), f.texts("message")};
}

// The reader of the I-th variant sits at index I, which is also the I-th command of the
// level's table: records and tables share one order.
template <class Record>
using Reader = Record (*)(FieldReader&);

template <class Record, class Variant, std::size_t... I>
constexpr auto make_readers(std::index_sequence<I...>) {
  return std::array<Reader<Record>, sizeof...(I)>{+[](FieldReader& f) -> Record {
    return read(f, Tag<std::variant_alternative_t<I, Variant>>{});
  }...};
}

template <class Record, class Variant>
constexpr auto kReaders =
    make_readers<Record, Variant>(std::make_index_sequence<std::variant_size_v<Variant>>{});

// Takes the selected subcommand out of a level's results and converts it by the table
// of that level.
template <class Record, class Variant>
ParseResult<Record> record_from_results(ParseResults& results,
                                        std::span<const argparse::Command> table) {
  std::optional<std::pair<std::string, ParseResults>> selected = results.remove_subcommand();
  if (!selected) return no_subcommand();
  auto& [name, own_results] = *selected;
  // A value under "" means the parser kept the raw words of an undeclared subcommand:
  // those results belong to no command of the table, whatever name they carry.
  if (!own_results.contains_id("")) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i].name != name) continue;
      FieldReader fields(own_results);
      Record record = kReaders<Record, Variant>[i](fields);
      if (fields.error()) return std::move(*fields.error());
      return record;
    }
  }
  return unrecognized_subcommand(name);
}

}  // namespace

ParseResult<Cli> parse_command_line(std::span<const std::string_view> args) {
  // With no element 0 there is no program name and nothing after it: the same outcome
  // as a vector that holds only the program.
  static constexpr std::string_view kProgramOnly[] = {std::string_view()};
  if (args.empty()) args = kProgramOnly;

  const argparse::Command definition = cli_command();
  ParseResult<ParseResults> parsed = argparse::parse(definition, args);
  if (!parsed) return std::move(parsed).error();

  ParseResult<Cli> cli = cli_from_results(parsed.value());
  if (cli) return cli;
  // Whichever level raised it, a conversion error shows the top-level usage.
  ParseError error = std::move(cli).error();
  error.format(cli_command(), argparse::program_name(args.front()));
  return error;
}

ParseResult<Cli> parse_command_line(std::initializer_list<std::string_view> args) {
  return parse_command_line(std::span<const std::string_view>(args.begin(), args.size()));
}

ParseResult<Cli> cli_from_results(ParseResults& results) {
  const std::optional<std::string_view> name = results.subcommand_name();
  if (!name || !is_command_name(*name)) return Cli{};
  ParseResult<Commands> command = commands_from_results(results);
  if (!command) return std::move(command).error();
  return Cli{std::move(command).value()};
}

ParseResult<Commands> commands_from_results(ParseResults& results) {
  return record_from_results<Commands, commands::Variant>(results, command_table());
}

ParseResult<LiveCommands> live_commands_from_results(ParseResults& results) {
  return record_from_results<LiveCommands, live::Variant>(results, live_command_table());
}

}  // namespace corvane
