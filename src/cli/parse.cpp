#include "cli/parse.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

template <class Record, class Variant>
Record read_selected(ParseResults& results, std::span<const argparse::Command> table,
                     std::optional<ParseError>& error);

// The command of `table` that a level's results select.
struct Selected {
  std::size_t position = 0;
  // Selected by a parse of the table's own definition, whose arguments are the results'
  // declarations: then no value can lie under "", as the grammar declares no argument
  // without an identifier (checked where the tables are built).
  bool parsed = false;
};

// The command of `table` that `results` select, if any. A parse records the definition it
// selected, whose position says it at once; results made by hand carry only a name,
// which is looked up.
std::optional<Selected> selected_command(const ParseResults& results,
                                         std::span<const argparse::Command> table) {
  const std::size_t position = results.subcommand_position();
  if (const argparse::Command* definition = results.subcommand_definition();
      definition != nullptr && position < table.size() && &table[position] == definition) {
    return Selected{position, true};
  }
  const std::optional<std::string_view> name = results.subcommand_name();
  if (!name) return std::nullopt;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == *name) return Selected{i, false};
  }
  return std::nullopt;
}

// Takes the fields of one record out of a level's results, one read per row, in the
// order the record declares them; the member's type says which value type to take, and
// the row's position among the command's arguments where the value lies. Once a read has
// failed, later reads leave the results alone and return placeholders, so the error
// names the field declared first and the partial record is dropped by the caller.
class FieldReader {
 public:
  FieldReader(ParseResults& results, std::optional<ParseError>& error)
      : results_(results), error_(error) {}

  template <class Member>
  Member take(std::size_t index, std::string_view id) {
    if constexpr (std::is_same_v<Member, LiveCommands>) {
      // The subcommand slot of `Commands::Live`: the live level's own conversion.
      return read_selected<LiveCommands, live::Variant>(results_, live_command_table(), error_);
    } else {
      if (error_) return Member{};
      if constexpr (std::is_same_v<Member, std::vector<std::string>>) {
        return results_.remove_many_at<std::string>(index, id).value_or(Member{});
      } else if constexpr (is_optional<Member>::value) {
        return results_.remove_one_at<typename Member::value_type>(index, id);
      } else {
        std::optional<Member> value = results_.remove_one_at<Member>(index, id);
        if (value) return std::move(*value);
        error_ = missing_argument(id);
        return Member{};
      }
    }
  }

 private:
  template <class T>
  struct is_optional : std::false_type {};
  template <class T>
  struct is_optional<std::optional<T>> : std::true_type {};

  ParseResults& results_;
  std::optional<ParseError>& error_;
};

// The position of the I-th row of `Record` among its command's arguments.
template <class Record, std::size_t I>
constexpr std::size_t argument_index() {
  std::size_t index = 0;
  std::size_t row = 0;
  for_each_field<Record>([&](const auto& field) {
    if (row++ < I && std::remove_cvref_t<decltype(field)>::is_argument) ++index;
  });
  return index;
}

// The record built from its rows in order: the values are read left to right, as the
// braces guarantee, and each initialises the member its row stands for (a test checks
// that the rows follow the members).
template <class Record, std::size_t... I>
Record read_record(FieldReader& fields, std::index_sequence<I...>) {
  return Record{
      fields.take<typename std::tuple_element_t<I, decltype(fields_of<Record>)>::MemberType>(
          argument_index<Record, I>(), std::get<I>(fields_of<Record>).arg.id)...};
}

// Reads `Record` when a variant constructs its alternative from it: the conversion's
// result initialises the variant's storage itself, so the record is never moved.
template <class Record>
struct RecordInPlace {
  FieldReader& fields;
  operator Record() const {  // NOLINT: converting is its purpose
    return read_record<Record>(
        fields, std::make_index_sequence<std::tuple_size_v<decltype(fields_of<Record>)>>{});
  }
};

// The reader of the I-th variant sits at index I, which is also the I-th command of the
// level's table: records and tables share one order.
template <class Record>
using Reader = Record (*)(FieldReader&);

template <class Record, class Variant, std::size_t... I>
constexpr auto make_readers(std::index_sequence<I...>) {
  return std::array<Reader<Record>, sizeof...(I)>{+[](FieldReader& f) -> Record {
    using Alternative = std::variant_alternative_t<I, Variant>;
    return Record(std::in_place_type<Alternative>, RecordInPlace<Alternative>{f});
  }...};
}

template <class Record, class Variant>
constexpr auto kReaders =
    make_readers<Record, Variant>(std::make_index_sequence<std::variant_size_v<Variant>>{});

// Drops the selected subcommand of a level when a conversion of it ends.
struct SubcommandTaken {
  ParseResults& results;
  ~SubcommandTaken() { results.clear_subcommand(); }
};

// The record of the subcommand selected in `results`, read by the table of that level and
// made where the caller puts it; the subcommand is taken out of `results`. On failure the
// error is in `error` and the record is a placeholder for the caller to drop.
template <class Record, class Variant>
Record read_selected(ParseResults& results, std::span<const argparse::Command> table,
                     std::optional<ParseError>& error) {
  const auto placeholder = [] {
    using First = std::variant_alternative_t<0, Variant>;
    return Record(std::in_place_type<First>, First{});
  };
  if (error) return placeholder();
  ParseResults* own = results.subcommand_results();
  if (own == nullptr) {
    error = no_subcommand();
    return placeholder();
  }
  // The subcommand is gone from `results` once its record is made, whatever the outcome.
  const SubcommandTaken taken{results};
  const std::optional<Selected> selected = selected_command(results, table);
  // A value under "" means the parser kept the raw words of an undeclared subcommand:
  // those results belong to no command of the table, whatever name they carry.
  if (!selected || (!selected->parsed && own->contains_id(""))) {
    error = unrecognized_subcommand(*results.subcommand_name());
    return placeholder();
  }
  FieldReader fields(*own, error);
  return kReaders<Record, Variant>[selected->position](fields);
}

// A conversion's outcome as the public conversions return it.
template <class Record, class Variant>
ParseResult<Record> record_from_results(ParseResults& results,
                                        std::span<const argparse::Command> table) {
  std::optional<ParseError> error;
  Record record = read_selected<Record, Variant>(results, table, error);
  if (error) return std::move(*error);
  return record;
}

// Makes the `Commands` value of a `Cli` where the `Cli` keeps it.
struct CommandsInPlace {
  ParseResults& results;
  std::optional<ParseError>& error;
  operator Commands() const {  // NOLINT: converting is its purpose
    return read_selected<Commands, commands::Variant>(results, command_table(), error);
  }
};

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
  // One result object from start to end, so that the record is made where the caller
  // receives it.
  ParseResult<Cli> cli =
      parsed ? cli_from_results(parsed.value()) : ParseResult<Cli>(std::move(parsed).error());
  if (parsed && !cli) {
    // Whichever level raised it, a conversion error shows the top-level usage.
    cli.error().format(cli_command(), argparse::program_name(program));
  }
  return cli;
}

ParseResult<Cli> parse_command_line(std::initializer_list<std::string_view> args) {
  return parse_command_line(std::span<const std::string_view>(args.begin(), args.size()));
}

ParseResult<Cli> cli_from_results(ParseResults& results) {
  ParseResult<Cli> cli(std::in_place);
  // Neither no subcommand nor a name outside the table is an error at the top.
  if (!selected_command(results, command_table())) return cli;
  std::optional<ParseError> error;
  cli.value().command.emplace(CommandsInPlace{results, error});
  if (error) cli = ParseResult<Cli>(std::move(*error));
  return cli;
}

ParseResult<Commands> commands_from_results(ParseResults& results) {
  return record_from_results<Commands, commands::Variant>(results, command_table());
}

ParseResult<LiveCommands> live_commands_from_results(ParseResults& results) {
  return record_from_results<LiveCommands, live::Variant>(results, live_command_table());
}

}  // namespace corvane
