#include "cli/command_line_writer.hpp"

#include <cstdint>
#include <optional>
#include <variant>

#include "argparse/definition.hpp"
#include "cli/grammar.hpp"
#include "text/decimal_digits.hpp"

namespace corvane {
namespace {

std::string decimal(std::uint64_t n) {
  text::DigitBuffer digits;
  return std::string(text::decimal_digits(n, digits));
}

// Options go first, then the positional values; a value that begins with a hyphen would
// be read as an option, so such positionals are put behind "--", which ends option
// reading. Lists come last among positionals and may follow "--" as well.
class ArgvBuilder {
 public:
  ArgvBuilder(std::string_view program, std::string_view command) {
    argv_.emplace_back(program);
    argv_.emplace_back(command);
  }

  /// Writes the fields of `record` by its rows, in declaration order.
  template <class Record>
  void fields(const Record& record) {
    for_each_field<Record>([&](const auto& row) { add(row.arg, record.*row.member); });
  }

  std::vector<std::string> finish() {
    for (std::string& o : options_) argv_.push_back(std::move(o));
    bool needs_separator = false;
    for (const std::string& p : positionals_) needs_separator |= !p.empty() && p.front() == '-';
    if (needs_separator) argv_.emplace_back("--");
    for (std::string& p : positionals_) argv_.push_back(std::move(p));
    return std::move(argv_);
  }

 private:
  // The selected subcommand of the nested level, then its own fields.
  void add(const argparse::Arg&, const LiveCommands& live) {
    argv_.emplace_back(live_command_table()[live.value.index()].name);
    std::visit([&](const auto& v) { fields(v); }, live.value);
  }
  void add(const argparse::Arg& arg, bool given) {
    if (given) options_.push_back(option_word(arg));
  }
  template <class T>
  void add(const argparse::Arg& arg, const std::optional<T>& value) {
    if (value) add(arg, *value);
  }
  void add(const argparse::Arg& arg, const std::vector<std::string>& values) {
    for (const std::string& v : values) add(arg, v);
  }
  void add(const argparse::Arg& arg, std::uint64_t value) { add(arg, decimal(value)); }
  void add(const argparse::Arg& arg, std::uint32_t value) { add(arg, decimal(value)); }
  void add(const argparse::Arg& arg, const std::string& value) {
    if (arg.is_positional()) {
      positionals_.push_back(value);
    } else {
      // Joined with "=", the value is taken whatever it begins with.
      options_.push_back(option_word(arg).append("=").append(value));
    }
  }

  static std::string option_word(const argparse::Arg& arg) {
    if (arg.long_name.empty()) return std::string("-").append(1, arg.short_name);
    return std::string("--").append(arg.long_name);
  }

  std::vector<std::string> argv_;
  std::vector<std::string> options_;
  std::vector<std::string> positionals_;
};

}  // namespace

std::vector<std::string> to_command_line(const Commands& command, std::string_view program) {
  ArgvBuilder builder(program, command_table()[command.value.index()].name);
  std::visit([&](const auto& v) { builder.fields(v); }, command.value);
  return builder.finish();
}

}  // namespace corvane
