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

#include "argparse/parsed_levels.hpp"
#include "argparse/parser.hpp"
#include "cli/conversion.hpp"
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

// The command of `table` that a level's results select.
struct Selected {
  std::size_t position = 0;
  // Selected by a parse of the table's own definition, whose arguments are the results'
  // declarations: then no value can lie under "", as the grammar declares no argument
  // without an identifier (checked where the tables are built).
  bool parsed = false;
};

// The command of `table` that a subcommand selected by `definition` at `position`, or
// named `name`, stands for, if any. A parse records the definition it selected, whose
// position says it at once; results made by hand carry only a name, which is looked up.
std::optional<Selected> selected_by_name(std::string_view name,
                                         std::span<const argparse::Command> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) return Selected{i, false};
  }
  return std::nullopt;
}

inline std::optional<Selected> selected_command(const argparse::Command* definition,
                                                std::size_t position, std::string_view name,
                                                std::span<const argparse::Command> table) {
  if (definition != nullptr && position < table.size() && &table[position] == definition) {
    return Selected{position, true};
  }
  return selected_by_name(name, table);
}

// A level of nested results, as `argparse::parse` hands them out or a caller builds them:
// its subcommand's results hang below it and are dropped once converted.
class NestedLevel {
 public:
  explicit NestedLevel(ParseResults& results) : results_(&results) {}

  ParseResults& values() const { return *results_; }
  bool selects() const { return results_->subcommand_results() != nullptr; }
  NestedLevel selected_level() const { return NestedLevel(*results_->subcommand_results()); }
  std::string_view selected_name() const { return *results_->subcommand_name(); }
  std::optional<Selected> selected(std::span<const argparse::Command> table) const {
    return selected_command(results_->subcommand_definition(), results_->subcommand_position(),
                            selected_name(), table);
  }
  void drop_selected() const { results_->clear_subcommand(); }

 private:
  ParseResults* results_;
};

// A level of a parse of the grammar, among the levels it read side by side; the levels
// are dropped all at once by their owner.
class FlatLevel {
 public:
  FlatLevel(argparse::detail::ParsedLevels& levels, std::size_t depth)
      : levels_(&levels), depth_(depth) {}

  ParseResults& values() const { return (*levels_)[depth_].values; }
  bool selects() const { return depth_ + 1 < levels_->size(); }
  FlatLevel selected_level() const { return FlatLevel(*levels_, depth_ + 1); }
  std::string_view selected_name() const { return below().command->name; }
  std::optional<Selected> selected(std::span<const argparse::Command> table) const {
    return selected_command(below().command, below().position, selected_name(), table);
  }
  void drop_selected() const {}

 private:
  const argparse::detail::ParsedLevel& below() const { return (*levels_)[depth_ + 1]; }

  argparse::detail::ParsedLevels* levels_;
  std::size_t depth_;
};

template <class Record, class Variant, class Level>
Record read_selected(Level level, std::span<const argparse::Command> table,
                     std::optional<ParseError>& error);

// Takes the fields of one record out of a level's results, one read per row, in the
// order the record declares them; the member's type says which value type to take, and
// the row's position among the command's arguments where the value lies. Once a read has
// failed, later reads leave the results alone and return placeholders, so the error
// names the field declared first and the partial record is dropped by the caller.
template <class Level>
class FieldReader {
 public:
  FieldReader(Level level, std::optional<ParseError>& error)
      : level_(level), results_(level.values()), error_(error) {}

  template <class Member>
  Member take(std::size_t index, std::string_view id) {
    if constexpr (std::is_same_v<Member, LiveCommands>) {
      // The subcommand slot of `Commands::Live`: the live level's own conversion.
      return read_selected<LiveCommands, live::Variant>(level_, live_command_table(), error_);
    } else if constexpr (std::is_same_v<Member, std::vector<std::string>>) {
      if (error_) return Member{};
      return results_.remove_many_at<std::string>(index, id).value_or(Member{});
    } else if constexpr (is_optional<Member>::value) {
      if (error_) return Member{};
      return results_.remove_one_at<typename Member::value_type>(index, id);
    } else {
      // One object returned on every path, so that it is made in the record's member.
      const bool failed_before = error_.has_value();
      bool found = false;
      Member value = failed_before ? Member{} : results_.remove_first_at<Member>(index, id, found);
      if (!failed_before && !found) error_ = missing_argument(id);
      return value;
    }
  }

 private:
  template <class T>
  struct is_optional : std::false_type {};
  template <class T>
  struct is_optional<std::optional<T>> : std::true_type {};

  Level level_;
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
template <class Record, class Level, std::size_t... I>
Record read_record(FieldReader<Level>& fields, std::index_sequence<I...>) {
  return Record{
      fields
          .template take<typename std::tuple_element_t<I, decltype(fields_of<Record>)>::MemberType>(
              argument_index<Record, I>(), std::get<I>(fields_of<Record>).arg.id)...};
}

// Reads `Record` when a variant constructs its alternative from it: the conversion's
// result initialises the variant's storage itself, so the record is never moved.
template <class Record, class Level>
struct RecordInPlace {
  FieldReader<Level>& fields;
  operator Record() const {  // NOLINT: converting is its purpose
    return read_record<Record>(
        fields, std::make_index_sequence<std::tuple_size_v<decltype(fields_of<Record>)>>{});
  }
};

// The reader of the I-th variant sits at index I, which is also the I-th command of the
// level's table: records and tables share one order.
template <class Record, class Level>
using Reader = Record (*)(FieldReader<Level>&);

template <class Record, class Variant, class Level, std::size_t... I>
constexpr auto make_readers(std::index_sequence<I...>) {
  return std::array<Reader<Record, Level>, sizeof...(I)>{+[](FieldReader<Level>& f) -> Record {
    using Alternative = std::variant_alternative_t<I, Variant>;
    return Record(std::in_place_type<Alternative>, RecordInPlace<Alternative, Level>{f});
  }...};
}

template <class Record, class Variant, class Level>
constexpr auto kReaders =
    make_readers<Record, Variant, Level>(std::make_index_sequence<std::variant_size_v<Variant>>{});

// Drops the selected subcommand of a level when a conversion of it ends.
template <class Level>
struct SubcommandTaken {
  Level level;
  ~SubcommandTaken() { level.drop_selected(); }
};

// The record of the subcommand selected in `level`, read by the table of that level and
// made where the caller puts it; the subcommand is taken out of nested results. On failure
// the error is in `error` and the record is a placeholder for the caller to drop.
template <class Record, class Variant, class Level>
Record read_selected(Level level, std::span<const argparse::Command> table,
                     std::optional<ParseError>& error) {
  const auto placeholder = [] {
    using First = std::variant_alternative_t<0, Variant>;
    return Record(std::in_place_type<First>, First{});
  };
  if (error) return placeholder();
  if (!level.selects()) {
    error = no_subcommand();
    return placeholder();
  }
  // The subcommand is gone from `level` once its record is made, whatever the outcome.
  const SubcommandTaken<Level> taken{level};
  const std::optional<Selected> selected = level.selected(table);
  const Level own = level.selected_level();
  // A value under "" means the parser kept the raw words of an undeclared subcommand:
  // those results belong to no command of the table, whatever name they carry.
  if (!selected || (!selected->parsed && own.values().contains_id(""))) {
    error = unrecognized_subcommand(level.selected_name());
    return placeholder();
  }
  FieldReader<Level> fields(own, error);
  return kReaders<Record, Variant, Level>[selected->position](fields);
}

// A conversion's outcome as the public conversions return it.
template <class Record, class Variant>
ParseResult<Record> record_from_results(ParseResults& results,
                                        std::span<const argparse::Command> table) {
  std::optional<ParseError> error;
  Record record = read_selected<Record, Variant>(NestedLevel(results), table, error);
  if (error) return std::move(*error);
  return record;
}

// Makes the `Commands` value of a `Cli` where the `Cli` keeps it.
template <class Level>
struct CommandsInPlace {
  Level level;
  std::optional<ParseError>& error;
  operator Commands() const {  // NOLINT: converting is its purpose
    return read_selected<Commands, commands::Variant>(level, command_table(), error);
  }
};

// The top level into a `Cli`; absent command when none of the 27 is selected.
template <class Level>
ParseResult<Cli> cli_from_level(Level top) {
  ParseResult<Cli> cli(std::in_place);
  // Neither no subcommand nor a name outside the table is an error at the top.
  if (!top.selects() || !top.selected(command_table())) return cli;
  std::optional<ParseError> error;
  cli.value().command.emplace(CommandsInPlace<Level>{top, error});
  if (error) cli = ParseResult<Cli>(std::move(*error));
  return cli;
}

// Renders a conversion error against the top-level usage, whichever level raised it,
// with the file name of `program` (element 0) as program name.
void format_conversion_error(ParseResult<Cli>& cli, std::string_view program) {
  if (!cli) cli.error().format(cli_command(), argparse::program_name(program));
}

}  // namespace

ParseResult<Cli> parse_command_line(std::span<const std::string_view> args) {
  // With no element 0 there is no program name and nothing after it: the same outcome
  // as a vector that holds only the program.
  static constexpr std::string_view kProgramOnly[] = {std::string_view()};
  if (args.empty()) args = kProgramOnly;

  // The levels stay side by side where the parser read them, and the record is made from
  // them where the caller receives it.
  // They refer to the words of `args`, which outlive them.
  argparse::detail::ParsedLevels levels;
  std::optional<ParseError> failure =
      argparse::detail::parse_levels(cli_definition(), args, levels);
  ParseResult<Cli> cli =
      failure ? ParseResult<Cli>(std::move(*failure)) : cli_from_level(FlatLevel(levels, 0));
  if (!failure) format_conversion_error(cli, args.front());
  return cli;
}

ParseResult<Cli> cli_from_parsed(ParseResult<ParseResults>&& parsed, std::string_view program) {
  if (!parsed) return std::move(parsed).error();
  ParseResult<Cli> cli = cli_from_results(parsed.value());
  format_conversion_error(cli, program);
  return cli;
}

ParseResult<Cli> parse_command_line(std::initializer_list<std::string_view> args) {
  return parse_command_line(std::span<const std::string_view>(args.begin(), args.size()));
}

ParseResult<Cli> cli_from_results(ParseResults& results) {
  return cli_from_level(NestedLevel(results));
}

ParseResult<Commands> commands_from_results(ParseResults& results) {
  return record_from_results<Commands, commands::Variant>(results, command_table());
}

ParseResult<LiveCommands> live_commands_from_results(ParseResults& results) {
  return record_from_results<LiveCommands, live::Variant>(results, live_command_table());
}

}  // namespace corvane
