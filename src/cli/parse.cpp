#include "cli/parse.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "argparse/parser.hpp"
#include "cli/grammar.hpp"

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

// Takes the fields of one record out of a level's results, one read per row, in the
// order the record declares them; the member's type says which value type to take.
// Once a read has failed, later reads leave the results alone and return placeholders,
// so the error names the field declared first and the partial record is dropped by the
// caller.
class FieldReader {
 public:
  explicit FieldReader(ParseResults& results) : results_(results) {}

  template <class Member>
  Member take(std::string_view id) {
    if constexpr (std::is_same_v<Member, LiveCommands>) {
      // The subcommand slot of `Commands::Live`: the live level's own conversion.
      if (!error_) {
        ParseResult<LiveCommands> live = live_commands_from_results(results_);
        if (live) return std::move(live).value();
        error_ = std::move(live).error();
      }
      return LiveCommands(live::List{});
    } else {
      if (error_) return Member{};
      if constexpr (std::is_same_v<Member, std::vector<std::string>>) {
        return results_.remove_many<std::string>(id).value_or(Member{});
      } else if constexpr (is_optional<Member>::value) {
        return results_.remove_one<typename Member::value_type>(id);
      } else {
        std::optional<Member> value = results_.remove_one<Member>(id);
        if (value) return std::move(*value);
        error_ = missing_argument(id);
        return Member{};
      }
    }
  }

  std::optional<ParseError>& error() { return error_; }

 private:
  template <class T>
  struct is_optional : std::false_type {};
  template <class T>
  struct is_optional<std::optional<T>> : std::true_type {};

  ParseResults& results_;
  std::optional<ParseError> error_;
};

// The record built from its rows in order: the values are read left to right, as the
// braces guarantee, and each initialises the member its row stands for (a test checks
// that the rows follow the members).
template <class Record>
Record read_record(FieldReader& fields) {
  return std::apply(
      [&](const auto&... row) {
        return Record{
            fields.take<typename std::remove_cvref_t<decltype(row)>::MemberType>(row.arg.id)...};
      },
      fields_of<Record>);
}

// The reader of the I-th variant sits at index I, which is also the I-th command of the
// level's table: records and tables share one order.
template <class Record>
using Reader = Record (*)(FieldReader&);

template <class Record, class Variant, std::size_t... I>
constexpr auto make_readers(std::index_sequence<I...>) {
  return std::array<Reader<Record>, sizeof...(I)>{+[](FieldReader& f) -> Record {
    return read_record<std::variant_alternative_t<I, Variant>>(f);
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
  return cli_from_parsed(argparse::parse(definition, args), args.front());
}

ParseResult<Cli> cli_from_parsed(ParseResult<ParseResults>&& parsed, std::string_view program) {
  if (!parsed) return std::move(parsed).error();
  ParseResult<Cli> cli = cli_from_results(parsed.value());
  if (cli) return cli;
  // Whichever level raised it, a conversion error shows the top-level usage.
  ParseError error = std::move(cli).error();
  error.format(cli_command(), argparse::program_name(program));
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
