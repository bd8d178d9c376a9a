#include "argparse/parser.hpp"

#include <optional>
#include <utility>

#include "argparse/builtin.hpp"
#include "argparse/errors.hpp"
#include "argparse/help_layout.hpp"
#include "argparse/lookup.hpp"
#include "argparse/parsed_levels.hpp"
#include "argparse/value_reader.hpp"
#include "argparse/word.hpp"

namespace corvane::argparse {

namespace {

using detail::Word;
using detail::WordShape;

using Failure = std::optional<ParseError>;

// Reads the words of one argument vector, level by level, without recursion: entering
// a subcommand only moves the "current level" down one step.
class Engine {
 public:
  // Fills `levels` with the root level and those below it.
  Engine(const Command& root, std::span<const std::string_view> args, detail::ParsedLevels& levels)
      : root_(root), args_(args), levels_(levels) {}

  Failure run() {
    enter(root_, 0);
    for (std::size_t i = 1; i < args_.size(); ++i) {
      if (Failure failure = read_word(args_[i], i)) {
        return at_level(levels_.size() - 1, std::move(*failure));
      }
    }
    return finish();
  }

 private:
  // Reads one word (and the value after it, when it is an option's: `i` moves on).
  Failure read_word(std::string_view word, std::size_t& i) {
    if (swallowing_) return store(positional_cursor_, word);
    if (options_ended_) return positional(word);
    const Word w = detail::classify(word);
    switch (w.shape) {
      case WordShape::Plain:
        return positional(word);
      case WordShape::EndOfOptions:
        options_ended_ = true;
        return std::nullopt;
      case WordShape::Long:
        return long_option(w, word, i);
      case WordShape::Short:
        return short_option(w, word, i);
    }
    return std::nullopt;
  }

  void enter(const Command& command, std::size_t position) {
    command_ = &command;
    results_ = &levels_.push(command, position).values;
    results_->declare(command.args);
    positional_cursor_ = 0;
    positional_given_ = false;
    any_given_ = false;
    swallowing_ = false;
  }

  const Command& command() const { return *command_; }
  std::size_t index_of(const Arg& arg) const {
    return static_cast<std::size_t>(&arg - command().args.data());
  }

  // The program name usage lines start with; only an error or a help page shows it, so
  // a parse that succeeds never looks for it.
  std::string_view bin_name() const {
    const std::string_view name = args_.empty() ? std::string_view{} : program_name(args_.front());
    return name.empty() ? root_.name : name;
  }

  // Renders a failure with the usage of the level it belongs to.
  ParseError at_level(std::size_t depth, ParseError error) const {
    error.format(*levels_[depth].command, levels_.path_to(depth), bin_name());
    return error;
  }

  ParseError help_of_current_level() const {
    const auto path = levels_.path_to(levels_.size() - 1);
    return detail::help_requested(detail::help_page(command(), bin_name(), path));
  }

  Failure store(std::size_t index, std::string_view text) {
    const Arg& arg = command().args[index];
    detail::ValueReading reading = detail::read_value(arg.type, text);
    if (reading.problem != detail::ValueProblem::None) {
      return detail::invalid_value(arg, text, reading.problem);
    }
    detail::push_reading(*results_, index, arg.type, text, reading);
    any_given_ = true;
    return std::nullopt;
  }

  Failure positional(std::string_view word) {
    const Command& cmd = command();
    const bool may_select = !options_ended_ && !positional_given_ && !cmd.subcommands().empty();
    if (may_select) {
      if (const detail::SubcommandMatch sub = detail::match_subcommand(cmd, word); sub.command) {
        enter(*sub.command, sub.position);
        return std::nullopt;
      }
    }
    while (positional_cursor_ < cmd.args.size() && !cmd.args[positional_cursor_].is_positional()) {
      ++positional_cursor_;
    }
    if (positional_cursor_ == cmd.args.size()) {
      return may_select ? detail::unrecognized_subcommand(word, cmd)
                        : detail::unexpected_positional(word);
    }
    if (Failure f = store(positional_cursor_, word)) return f;
    positional_given_ = true;

    const Arg& arg = cmd.args[positional_cursor_];
    if (!detail::is_list(arg)) {
      ++positional_cursor_;
    } else if (arg.count.max == ValueCount::unbounded) {
      // From its first value on, a list takes every remaining word as it stands.
      swallowing_ = true;
    } else if (results_->count_at(positional_cursor_) >= arg.count.max) {
      ++positional_cursor_;
    }
    return std::nullopt;
  }

  // An option or flag found by name in `word`; `value` is what was joined to it.
  Failure apply(const Arg& arg, std::string_view word, std::optional<std::string_view> value,
                std::size_t& i) {
    const std::size_t index = index_of(arg);
    if (!arg.takes_value()) {
      if (value) return detail::unexpected_value(arg, *value);
      if (results_->count_at(index) > 0) return detail::duplicate_argument(arg);
      results_->push_scalar_at(index, 1);
      any_given_ = true;
      return std::nullopt;
    }
    if (arg.action != Action::Append && results_->count_at(index) > 0) {
      return detail::duplicate_argument(arg);
    }
    if (!value) {
      if (i + 1 >= args_.size()) return detail::missing_value(arg, word, std::nullopt);
      if (!detail::can_be_option_value(args_[i + 1])) {
        return detail::missing_value(arg, word, args_[i + 1]);
      }
      value = args_[++i];
    }
    return store(index, *value);
  }

  Failure long_option(const Word& w, std::string_view word, std::size_t& i) {
    if (const Arg* arg = detail::find_long(command(), w.name)) {
      return apply(*arg, word, w.attached, i);
    }
    if (w.name == detail::help_long_name) {
      if (w.attached) return detail::unexpected_value(detail::help_flag, *w.attached);
      return help_of_current_level();
    }
    return detail::unknown_argument(word, command());
  }

  Failure short_option(const Word& w, std::string_view word, std::size_t& i) {
    const char letter = w.name.front();
    const Arg* arg = detail::find_short(command(), letter);
    const bool builtin_help = arg == nullptr && letter == detail::help_short_name;
    if (arg == nullptr && !builtin_help) return detail::unknown_argument(word, command());

    const Arg& target = builtin_help ? detail::help_flag : *arg;
    std::optional<std::string_view> value = w.attached;
    if (value && value->front() == '=') {
      value->remove_prefix(1);
    } else if (value && !target.takes_value()) {
      // Short flags are not bundled: "-hx" is one unknown word, not "-h -x".
      return detail::unknown_argument(word, command());
    }
    if (builtin_help) {
      if (value) return detail::unexpected_value(detail::help_flag, *value);
      return help_of_current_level();
    }
    return apply(*arg, word, value, i);
  }

  // The built-in `help` level: its values name the subcommand whose help is wanted,
  // starting from the command that owns this `help`.
  ParseError help_for_named_subcommand() {
    std::size_t depth = levels_.size() - 2;
    const Command* target = levels_[depth].command;
    std::vector<std::string_view> path = levels_.path_to(depth);
    const auto names = results_->remove_many<std::string>(detail::help_command_args[0].id);
    for (const std::string& name : names.value_or(std::vector<std::string>{})) {
      const Command* sub = detail::find_subcommand(*target, name);
      if (sub == nullptr) {
        ParseError e = detail::unrecognized_subcommand(name, *target);
        e.format(*target, path, bin_name());
        return e;
      }
      target = sub;
      path.push_back(sub->name);
    }
    return detail::help_requested(detail::help_page(*target, bin_name(), path));
  }

  // Settles one level once every word is read: group rules, required arguments, then
  // false for absent flags and defaults for absent arguments.
  Failure settle(const Command& cmd, ParseResults& results) {
    if (cmd.group && cmd.group->constrains()) {
      const ArgGroup& group = *cmd.group;
      const Arg* first_given = nullptr;
      for (std::string_view member : group.members) {
        for (std::size_t k = 0; k < cmd.args.size(); ++k) {
          if (cmd.args[k].id != member || results.count_at(k) == 0) continue;
          if (first_given != nullptr && !group.multiple) {
            return detail::argument_conflict(cmd.args[k], *first_given);
          }
          if (first_given == nullptr) first_given = &cmd.args[k];
        }
      }
      if (group.required && first_given == nullptr) {
        std::vector<const Arg*> members;
        for (std::string_view member : group.members) {
          for (const Arg& arg : cmd.args) {
            if (arg.id == member) members.push_back(&arg);
          }
        }
        return detail::missing_group_member(members);
      }
    }

    // One pass fills in what was not given; a required argument missing from it makes
    // the results worthless, so the filling done by then does no harm. Missing arguments
    // are reported before a default that does not read.
    const auto is_missing = [&](std::size_t k) {
      const Arg& arg = cmd.args[k];
      return arg.required && arg.takes_value() && !arg.default_value && results.count_at(k) == 0;
    };
    Failure bad_default;
    for (std::size_t k = 0; k < cmd.args.size(); ++k) {
      const Arg& arg = cmd.args[k];
      if (results.count_at(k) > 0) continue;
      if (is_missing(k)) {
        std::vector<const Arg*> missing;
        for (std::size_t m = k; m < cmd.args.size(); ++m) {
          if (is_missing(m)) missing.push_back(&cmd.args[m]);
        }
        return detail::missing_arguments(missing);
      }
      if (!arg.takes_value()) {
        results.push_scalar_at(k, 0);
      } else if (arg.default_value && !bad_default) {
        detail::ValueReading reading = detail::read_value(arg.type, *arg.default_value);
        if (reading.problem != detail::ValueProblem::None) {
          bad_default = detail::invalid_value(arg, *arg.default_value, reading.problem);
        } else {
          detail::push_reading(results, k, arg.type, *arg.default_value, reading);
        }
      }
    }
    return bad_default;
  }

  Failure finish() {
    const std::size_t deepest = levels_.size() - 1;
    const Command& cmd = command();
    if (&cmd == &detail::help_command) return help_for_named_subcommand();
    if (cmd.help_when_empty && !any_given_) {
      const auto path = levels_.path_to(deepest);
      return detail::help_on_empty(detail::help_page(cmd, bin_name(), path));
    }
    if (cmd.subcommand_required && !cmd.subcommands().empty()) {
      return at_level(deepest, detail::no_subcommand());
    }

    // Levels are settled from the root down, so the first problem reported is the
    // outermost one.
    for (std::size_t depth = 0; depth < levels_.size(); ++depth) {
      detail::ParsedLevel& level = levels_[depth];
      if (Failure f = settle(*level.command, level.values)) return at_level(depth, std::move(*f));
    }
    return std::nullopt;
  }

  const Command& root_;
  std::span<const std::string_view> args_;
  detail::ParsedLevels& levels_;

  // The current level: its command and its values, the last of `levels_`.
  const Command* command_ = nullptr;
  ParseResults* results_ = nullptr;

  // State of the current level.
  std::size_t positional_cursor_ = 0;  // the positional argument the next plain word fills
  bool positional_given_ = false;
  bool any_given_ = false;      // an argument of this level was given (help-when-empty)
  bool options_ended_ = false;  // "--" was read
  bool swallowing_ = false;     // a list has its first value and takes every later word
};

}  // namespace

namespace detail {

std::optional<ParseError> parse_levels(const Command& root, std::span<const std::string_view> args,
                                       ParsedLevels& levels) {
  return Engine(root, args, levels).run();
}

}  // namespace detail

Result<ParseResults> parse(const Command& root, std::span<const std::string_view> args) {
  detail::ParsedLevels levels;
  if (Failure failure = detail::parse_levels(root, args, levels)) return std::move(*failure);
  // The levels nested as the results present them, each selected by its definition, and
  // holding their texts themselves: the caller's words need not outlive them.
  Result<ParseResults> outcome(std::in_place, std::move(levels[0].values));
  ParseResults* results = &outcome.value();
  results->own_texts();
  for (std::size_t depth = 1; depth < levels.size(); ++depth) {
    detail::ParsedLevel& level = levels[depth];
    results =
        &(results->select_subcommand(*level.command, level.position) = std::move(level.values));
    results->own_texts();
  }
  return outcome;
}

std::string_view program_name(std::string_view argv0) {
  const std::size_t slash = argv0.rfind('/');
  return slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
}

}  // namespace corvane::argparse
