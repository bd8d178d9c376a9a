#include "cli/grammar.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "cli/records.hpp"

namespace corvane {
namespace {

using argparse::Alias;
using argparse::Arg;
using argparse::ArgGroup;
using argparse::Command;

// --- Each command's arguments and group, derived from its record's rows ---
//
// Every record field is filled from the argument whose identifier is the field's name;
// its value name is that identifier in upper case, its long name (options and flags) the
// identifier with hyphens for underscores. A test checks both rules over the whole tree.

template <class Record>
constexpr auto make_arguments() {
  std::array<Arg, argument_count<Record>()> args{};
  std::size_t i = 0;
  for_each_field<Record>([&](const auto& row) {
    if constexpr (std::remove_cvref_t<decltype(row)>::is_argument) args[i++] = row.arg;
  });
  return args;
}

/// The arguments of the record's command, in declaration order.
template <class Record>
constexpr auto kArguments = make_arguments<Record>();

template <class Record>
constexpr auto make_members() {
  std::array<std::string_view, kArguments<Record>.size()> ids{};
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = kArguments<Record>[i].id;
  return ids;
}

/// The identifiers of those arguments: the members of the command's group.
template <class Record>
constexpr auto kMembers = make_members<Record>();

/// A group over `members` that places no constraint on the parse.
constexpr ArgGroup unconstrained_group(std::string_view name,
                                       std::span<const std::string_view> members) {
  return ArgGroup{name, members, /*multiple=*/true, /*required=*/false};
}

/// The command of `Record`, named `name`: a record with fields declares its arguments
/// and a group over all of them that places no constraint on the parse; a record
/// without fields declares neither.
template <class Record>
constexpr Command command(std::string_view name) {
  if constexpr (std::tuple_size_v<decltype(fields_of<Record>)> == 0) {
    return Command(name);
  } else {
    return Command(name)
        .with_group(unconstrained_group(Record::record_name, kMembers<Record>))
        .with_args(kArguments<Record>);
  }
}

/// Whether the I-th command of `table` is the command of the I-th record of `Variant`,
/// as far as the table shows it: records and tables share one order.
template <class Variant, std::size_t... I>
constexpr bool in_record_order(std::span<const Command> table, std::index_sequence<I...>) {
  const auto matches = [&]<class Record>(const Command& c) {
    if constexpr (std::tuple_size_v<decltype(fields_of<Record>)> == 0) {
      return !c.group.has_value();
    } else {
      return c.group.has_value() && c.group->name == Record::record_name;
    }
  };
  return table.size() == sizeof...(I) &&
         (matches.template operator()<std::variant_alternative_t<I, Variant>>(table[I]) && ...);
}

template <class Variant>
constexpr bool in_record_order(std::span<const Command> table) {
  return in_record_order<Variant>(table, std::make_index_sequence<std::variant_size_v<Variant>>{});
}

constexpr Alias kSendAliases[] = {{"deliver", /*shown=*/false}};
constexpr Alias kRingAliases[] = {{"ask", /*shown=*/false}};

// --- The command tables. No command has a long about text, so none is set. ---

constexpr Command kLiveCommandTable[] = {
    command<live::Start>("start").with_about("Start a live agent"),
    command<live::Stop>("stop").with_about("Stop a live agent or all live agents"),
    command<live::List>("list").with_about("List live agents"),
    command<live::Commune>("commune").with_about(
        "Send a communal update (reads message body from stdin)"),
    command<live::PulseWait>("pulse-wait").with_about("Wait for a pulse"),
    command<live::ListPsyches>("list-psyches").with_about("List psyche processes"),
    command<live::ContextSave>("context-save").with_about("Save context for a live agent"),
    command<live::PsycheDownload>("psyche-download").with_about("Download psyche state"),
    command<live::ClearPsyche>("clear-psyche").with_about("Clear psyche state"),
    command<live::Revive>("revive").with_about("Revive a live agent"),
    command<live::BootSpine>("boot-spine").with_about("Start the Spine supervisor"),
    command<live::TimedPulse>("timed-pulse")
        .with_about("Schedule a timed pulse (one-shot reminder)"),
    command<live::Signoff>("signoff").with_about("Graceful signoff with INIT_SIGNOFF"),
    command<live::AmendSignoff>("amend-signoff")
        .with_about("Amend Psyche context after signoff with additional notes"),
};

constexpr Command with_live_commands(Command definition) {
  return definition.with_more_subcommands(kLiveCommandTable);
}

constexpr Command kCommandTable[] = {
    command<commands::Setup>("setup").with_about("Register a perch (listener inbox)"),
    command<commands::Poll>("poll").with_about("Poll for incoming messages"),
    command<commands::Send>("send")
        .with_about("Send a message to a target perch (fire-and-forget)")
        .with_aliases(kSendAliases),
    command<commands::Ring>("ring")
        .with_about("Send a message and wait for reply (alias: ask)")
        .with_aliases(kRingAliases),
    command<commands::List>("list").with_about("List active perches"),
    command<commands::Whoami>("whoami").with_about(
        "Identify which active perch belongs to this session"),
    command<commands::Stop>("stop").with_about("Stop a perch or all perches"),
    command<commands::CleanupSession>("cleanup-session").with_about("Clean up a session"),
    command<commands::GsdSetup>("gsd-setup").with_about("Set up GSD workflow"),
    command<commands::Reboot>("reboot").with_about("Reboot an agent"),
    command<commands::Signoff>("signoff")
        .with_about("Deprecated: use `live signoff` instead")
        .with_hidden(),
    command<commands::Stash>("stash").with_about("Deprecated: use signoff instead").with_hidden(),
    command<commands::Reply>("reply")
        .with_about("Deprecated: use `send --reply-to` instead")
        .with_hidden(),
    command<commands::SessionResume>("session-resume").with_about("Resume a session"),
    command<commands::PluginSessionStart>("plugin-session-start")
        .with_about("Plugin SessionStart hook handler (env var injection + session-resume)"),
    with_live_commands(command<commands::Live>("live"))
        .with_subcommand_required()
        .with_help_when_empty()
        .with_about("Live agent subcommands"),
    command<commands::HookSubagentStart>("hook-subagent-start")
        .with_about("Hidden: SubagentStart hook handler (reads stdin JSON)")
        .with_hidden(),
    command<commands::HookSubagentStop>("hook-subagent-stop")
        .with_about("Hidden: SubagentStop hook handler (reads stdin JSON)")
        .with_hidden(),
    command<commands::ListWorking>("list-working").with_about("List active working perches"),
    command<commands::PsycheWrapper>("_psyche-wrapper")
        .with_about("Hidden: Psyche wrapper loop (spawned by live start)")
        .with_hidden(),
    command<commands::SpineWrapper>("_spine-wrapper")
        .with_about("Hidden: Spine wrapper loop (spawned by boot-spine)")
        .with_hidden(),
    command<commands::TouchWrapper>("_touch-wrapper")
        .with_about("Hidden: Touch health-check loop (spawned by Spine wrapper)")
        .with_hidden(),
    command<commands::HookCheck>("hook-check")
        .with_about("Hidden: PreToolUse hook handler (reads stdin JSON)")
        .with_hidden(),
    command<commands::HookIdle>("hook-idle")
        .with_about("Hidden: Notification|idle_prompt hook handler (reads stdin JSON)")
        .with_hidden(),
    command<commands::HookPrompt>("hook-prompt")
        .with_about("Hidden: UserPromptSubmit hook handler (reads stdin JSON)")
        .with_hidden(),
    command<commands::Doctor>("doctor").with_about("Run diagnostic checks on corvane/kesh health"),
    command<commands::EchoCommune>("_echo-commune")
        .with_about("Hidden: Echo commune handler (spawned by Stop hook)")
        .with_hidden(),
};

constexpr Command with_commands(Command definition) {
  return definition.with_more_subcommands(kCommandTable);
}

// What a parse of these tables need not check. No group places a constraint, so the
// parser skips the group check; no argument lacks an identifier, so no parsed level holds
// the raw words of an undeclared subcommand, and the conversion need not look for them.
constexpr bool only_plain_arguments(std::span<const Command> table) {
  for (const Command& command : table) {
    if (command.group && command.group->constrains()) return false;
    for (const Arg& arg : command.args) {
      if (arg.id.empty()) return false;
    }
  }
  return true;
}
static_assert(only_plain_arguments(kCommandTable) && only_plain_arguments(kLiveCommandTable),
              "no group that constrains a parse, no argument without an identifier");

static_assert(in_record_order<commands::Variant>(kCommandTable),
              "one top-level command per Commands variant, in the same order");
static_assert(in_record_order<live::Variant>(kLiveCommandTable),
              "one live subcommand per LiveCommands variant, in the same order");

// The whole tree is constant data, put together at compile time; each call hands out a
// fresh copy of its root.
constexpr Command kCli =
    with_commands(Command("corvane").with_group(unconstrained_group("Cli", {})))
        .with_about("Carrier corvane messaging for Claude Code")
        .with_long_about(std::nullopt)
        .with_help_when_empty();

}  // namespace

argparse::Command cli_command() { return kCli; }

const argparse::Command& cli_definition() { return kCli; }

argparse::Command add_commands(argparse::Command definition) { return with_commands(definition); }

argparse::Command add_live_commands(argparse::Command definition) {
  return with_live_commands(definition);
}

bool is_command_name(std::string_view name) {
  for (const Command& command : kCommandTable) {
    if (command.name == name) return true;
  }
  return false;
}

std::span<const argparse::Command> command_table() { return kCommandTable; }

std::span<const argparse::Command> live_command_table() { return kLiveCommandTable; }

}  // namespace corvane
