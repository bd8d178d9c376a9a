#include "grammar.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <variant>

#include "records.hpp"

namespace corvane {
namespace {

using argparse::Action;
using argparse::Alias;
using argparse::Arg;
using argparse::ArgGroup;
using argparse::Command;
using argparse::ValueCount;
using argparse::ValueType;

// --- Field kinds: how an argument is declared follows from the kind of its field ---
//
// Every record field is filled from the argument whose identifier is the field's name;
// its value name is that identifier in upper case, its long name (options and flags) the
// identifier with hyphens for underscores. A test checks both rules over the whole tree.

/// text, required
constexpr Arg text(std::string_view id, std::string_view value_name) {
  return Arg::positional(id, value_name).with_required();
}
/// text with a default value: not required
constexpr Arg text_or(std::string_view id, std::string_view value_name, std::string_view fallback) {
  return Arg::positional(id, value_name).with_default(fallback);
}
/// optional text, positional
constexpr Arg optional_text(std::string_view id, std::string_view value_name) {
  return Arg::positional(id, value_name);
}
/// optional text, as an option
constexpr Arg optional_text_option(std::string_view id, std::string_view long_name,
                                   std::string_view value_name) {
  return Arg::option(id, long_name, value_name);
}
/// flag
constexpr Arg flag(std::string_view id, std::string_view long_name, std::string_view value_name) {
  return Arg::flag(id, long_name, value_name);
}
/// unsigned 64-bit integer, required, positional
constexpr Arg u64(std::string_view id, std::string_view value_name) {
  return Arg::positional(id, value_name).with_required().with_type(ValueType::U64);
}
/// unsigned 64-bit integer with a default value, as an option
constexpr Arg u64_option_or(std::string_view id, std::string_view long_name,
                            std::string_view value_name, std::string_view fallback) {
  return Arg::option(id, long_name, value_name).with_type(ValueType::U64).with_default(fallback);
}
/// optional unsigned 64-bit integer, as an option
constexpr Arg optional_u64_option(std::string_view id, std::string_view long_name,
                                  std::string_view value_name) {
  return Arg::option(id, long_name, value_name).with_type(ValueType::U64);
}
/// unsigned 32-bit integer, required, positional
constexpr Arg u32(std::string_view id, std::string_view value_name) {
  return Arg::positional(id, value_name).with_required().with_type(ValueType::U32);
}
/// list of texts: the last positional; once it has a value, every later word is one too
constexpr Arg text_list(std::string_view id, std::string_view value_name) {
  return Arg::positional(id, value_name)
      .with_action(Action::Append)
      .with_count(1, ValueCount::unbounded);
}

/// The identifiers of `args`, in declaration order: the members of the command's group.
template <std::size_t N>
constexpr std::array<std::string_view, N> ids_of(const std::array<Arg, N>& args) {
  std::array<std::string_view, N> ids{};
  for (std::size_t i = 0; i < N; ++i) ids[i] = args[i].id;
  return ids;
}

/// A group over its members that places no constraint on the parse.
constexpr ArgGroup group(std::string_view name, std::span<const std::string_view> members) {
  return ArgGroup{name, members, /*multiple=*/true, /*required=*/false};
}

// --- Arguments of the top-level commands, in declaration order ---

constexpr std::array kSetupArgs{
    text("id", "ID"),
    text_or("mode", "MODE", "listen"),
};
constexpr std::array kPollArgs{
    text("id", "ID"),
    text_or("mode", "MODE", "listen"),
    flag("setup", "setup", "SETUP"),
    flag("live", "live", "LIVE"),
    flag("psyche", "psyche", "PSYCHE"),
    u64_option_or("timeout", "timeout", "TIMEOUT", "500")
        .with_help("TCP accept timeout in milliseconds (default: 500)"),
    optional_text_option("session_id", "session-id", "SESSION_ID")
        .with_help("Use this session ID instead of generating one (accepts Claude Code UUID)"),
    optional_u64_option("pulse_interval", "pulse-interval", "PULSE_INTERVAL")
        .with_help("Pulse interval in seconds. Emit PULSE_TRIGGER and exit after this many "
                   "seconds with no message"),
};
constexpr std::array kSendArgs{
    text("target", "TARGET"),
    optional_text("from", "FROM"),
    optional_text_option("reply_to", "reply-to", "REPLY_TO")
        .with_help("Reply to a sender (formerly standalone reply command)"),
    flag("deferred", "deferred", "DEFERRED")
        .with_help("Deferred delivery: spool only, no TCP wake. Hooks deliver on natural cadence"),
};
constexpr std::array kRingArgs{
    text("target", "TARGET"),
    optional_text("from", "FROM"),
};
constexpr std::array kListArgs{
    flag("online", "online", "ONLINE").with_help("Show only online perches"),
};
constexpr std::array kStopArgs{
    optional_text("id", "ID"),
    flag("all", "all", "ALL"),
};
constexpr std::array kCleanupSessionArgs{
    optional_text("session_id", "SESSION_ID"),
};
constexpr std::array kRebootArgs{
    optional_text("id", "ID"),
};
constexpr std::array kSignoffArgs{
    text("id", "ID"),
    optional_text("has_psyche", "HAS_PSYCHE"),
};
constexpr std::array kStashArgs{
    text("id", "ID"),
    optional_text("has_psyche", "HAS_PSYCHE"),
};
constexpr std::array kReplyArgs{
    text("sender", "SENDER"),
    optional_text("my_id", "MY_ID"),
};
constexpr std::array kListWorkingArgs{
    optional_text("self_id", "SELF_ID"),
};
constexpr std::array kPsycheWrapperArgs{
    text("self_id", "SELF_ID"),
    u64("period", "PERIOD"),
    u32("gen", "GEN"),
    text("session_name", "SESSION_NAME"),
};
constexpr std::array kSpineWrapperArgs{
    text("spine_id", "SPINE_ID"),
    text("touch_id", "TOUCH_ID"),
};
constexpr std::array kTouchWrapperArgs{
    text("spine_id", "SPINE_ID"),
    text("touch_id", "TOUCH_ID"),
};
constexpr std::array kDoctorArgs{
    flag("fix", "fix", "FIX").with_help("Auto-fix issues (clean stale perches, registry entries)"),
};
constexpr std::array kEchoCommuneArgs{
    text("session_uuid", "SESSION_UUID"),
    text("self_id", "SELF_ID"),
    text("psyche_id", "PSYCHE_ID"),
};

constexpr auto kSetupMembers = ids_of(kSetupArgs);
constexpr auto kPollMembers = ids_of(kPollArgs);
constexpr auto kSendMembers = ids_of(kSendArgs);
constexpr auto kRingMembers = ids_of(kRingArgs);
constexpr auto kListMembers = ids_of(kListArgs);
constexpr auto kStopMembers = ids_of(kStopArgs);
constexpr auto kCleanupSessionMembers = ids_of(kCleanupSessionArgs);
constexpr auto kRebootMembers = ids_of(kRebootArgs);
constexpr auto kSignoffMembers = ids_of(kSignoffArgs);
constexpr auto kStashMembers = ids_of(kStashArgs);
constexpr auto kReplyMembers = ids_of(kReplyArgs);
constexpr auto kListWorkingMembers = ids_of(kListWorkingArgs);
constexpr auto kPsycheWrapperMembers = ids_of(kPsycheWrapperArgs);
constexpr auto kSpineWrapperMembers = ids_of(kSpineWrapperArgs);
constexpr auto kTouchWrapperMembers = ids_of(kTouchWrapperArgs);
constexpr auto kDoctorMembers = ids_of(kDoctorArgs);
constexpr auto kEchoCommuneMembers = ids_of(kEchoCommuneArgs);

constexpr Alias kSendAliases[] = {{"deliver", /*shown=*/false}};
constexpr Alias kRingAliases[] = {{"ask", /*shown=*/false}};

// --- Arguments of the subcommands of `live`, in declaration order ---

namespace live_args {
constexpr std::array kStart{
    text("id", "ID"),
    optional_u64_option("period", "period", "PERIOD"),
};
constexpr std::array kStop{
    optional_text("id", "ID"),
    flag("all", "all", "ALL"),
};
constexpr std::array kCommune{
    optional_text("self_id", "SELF_ID"),
};
constexpr std::array kPulseWait{
    u64("seconds", "SECONDS"),
};
constexpr std::array kContextSave{
    text("self_id", "SELF_ID"),
    text_list("summary", "SUMMARY"),
};
constexpr std::array kPsycheDownload{
    optional_text("self_id", "SELF_ID"),
};
constexpr std::array kClearPsyche{
    optional_text("self_id", "SELF_ID"),
};
constexpr std::array kRevive{
    text("id", "ID"),
    optional_u64_option("period", "period", "PERIOD"),
};
constexpr std::array kBootSpine{
    text("id", "ID"),
};
constexpr std::array kTimedPulse{
    text("self_id", "SELF_ID"),
    text("time_spec", "TIME_SPEC"),
    text_list("message", "MESSAGE"),
};
constexpr std::array kSignoff{
    text("id", "ID"),
    optional_text("has_psyche", "HAS_PSYCHE"),
    optional_text_option("message", "message", "MESSAGE")
        .with_short('m')
        .with_help("Optional final commune message bundled with signoff"),
};
constexpr std::array kAmendSignoff{
    text("self_id", "SELF_ID"),
    text_list("message", "MESSAGE"),
};

constexpr auto kStartMembers = ids_of(kStart);
constexpr auto kStopMembers = ids_of(kStop);
constexpr auto kCommuneMembers = ids_of(kCommune);
constexpr auto kPulseWaitMembers = ids_of(kPulseWait);
constexpr auto kContextSaveMembers = ids_of(kContextSave);
constexpr auto kPsycheDownloadMembers = ids_of(kPsycheDownload);
constexpr auto kClearPsycheMembers = ids_of(kClearPsyche);
constexpr auto kReviveMembers = ids_of(kRevive);
constexpr auto kBootSpineMembers = ids_of(kBootSpine);
constexpr auto kTimedPulseMembers = ids_of(kTimedPulse);
constexpr auto kSignoffMembers = ids_of(kSignoff);
constexpr auto kAmendSignoffMembers = ids_of(kAmendSignoff);
}  // namespace live_args

// --- The command tables. No command has a long about text, so none is set. ---

constexpr Command kLiveCommandTable[] = {
    Command("start")
        .with_group(group("Start", live_args::kStartMembers))
        .with_args(live_args::kStart)
        .with_about("Start a live agent"),
    Command("stop")
        .with_group(group("Stop", live_args::kStopMembers))
        .with_args(live_args::kStop)
        .with_about("Stop a live agent or all live agents"),
    Command("list").with_about("List live agents"),
    Command("commune")
        .with_group(group("Commune", live_args::kCommuneMembers))
        .with_args(live_args::kCommune)
        .with_about("Send a communal update (reads message body from stdin)"),
    Command("pulse-wait")
        .with_group(group("PulseWait", live_args::kPulseWaitMembers))
        .with_args(live_args::kPulseWait)
        .with_about("Wait for a pulse"),
    Command("list-psyches").with_about("List psyche processes"),
    Command("context-save")
        .with_group(group("ContextSave", live_args::kContextSaveMembers))
        .with_args(live_args::kContextSave)
        .with_about("Save context for a live agent"),
    Command("psyche-download")
        .with_group(group("PsycheDownload", live_args::kPsycheDownloadMembers))
        .with_args(live_args::kPsycheDownload)
        .with_about("Download psyche state"),
    Command("clear-psyche")
        .with_group(group("ClearPsyche", live_args::kClearPsycheMembers))
        .with_args(live_args::kClearPsyche)
        .with_about("Clear psyche state"),
    Command("revive")
        .with_group(group("Revive", live_args::kReviveMembers))
        .with_args(live_args::kRevive)
        .with_about("Revive a live agent"),
    Command("boot-spine")
        .with_group(group("BootSpine", live_args::kBootSpineMembers))
        .with_args(live_args::kBootSpine)
        .with_about("Start the Spine supervisor"),
    Command("timed-pulse")
        .with_group(group("TimedPulse", live_args::kTimedPulseMembers))
        .with_args(live_args::kTimedPulse)
        .with_about("Schedule a timed pulse (one-shot reminder)"),
    Command("signoff")
        .with_group(group("Signoff", live_args::kSignoffMembers))
        .with_args(live_args::kSignoff)
        .with_about("Graceful signoff with INIT_SIGNOFF"),
    Command("amend-signoff")
        .with_group(group("AmendSignoff", live_args::kAmendSignoffMembers))
        .with_args(live_args::kAmendSignoff)
        .with_about("Amend Psyche context after signoff with additional notes"),
};

constexpr Command with_live_commands(Command definition) {
  return definition.with_subcommands(kLiveCommandTable);
}

constexpr Command kCommandTable[] = {
    Command("setup")
        .with_group(group("Setup", kSetupMembers))
        .with_args(kSetupArgs)
        .with_about("Register a perch (listener inbox)"),
    Command("poll")
        .with_group(group("Poll", kPollMembers))
        .with_args(kPollArgs)
        .with_about("Poll for incoming messages"),
    Command("send")
        .with_group(group("Send", kSendMembers))
        .with_args(kSendArgs)
        .with_about("Send a message to a target perch (fire-and-forget)")
        .with_aliases(kSendAliases),
    Command("ring")
        .with_group(group("Ring", kRingMembers))
        .with_args(kRingArgs)
        .with_about("Send a message and wait for reply (alias: ask)")
        .with_aliases(kRingAliases),
    Command("list")
        .with_group(group("List", kListMembers))
        .with_args(kListArgs)
        .with_about("List active perches"),
    Command("whoami").with_about("Identify which active perch belongs to this session"),
    Command("stop")
        .with_group(group("Stop", kStopMembers))
        .with_args(kStopArgs)
        .with_about("Stop a perch or all perches"),
    Command("cleanup-session")
        .with_group(group("CleanupSession", kCleanupSessionMembers))
        .with_args(kCleanupSessionArgs)
        .with_about("Clean up a session"),
    Command("gsd-setup").with_about("Set up GSD workflow"),
    Command("reboot")
        .with_group(group("Reboot", kRebootMembers))
        .with_args(kRebootArgs)
        .with_about("Reboot an agent"),
    Command("signoff")
        .with_group(group("Signoff", kSignoffMembers))
        .with_args(kSignoffArgs)
        .with_about("Deprecated: use `live signoff` instead")
        .with_hidden(),
    Command("stash")
        .with_group(group("Stash", kStashMembers))
        .with_args(kStashArgs)
        .with_about("Deprecated: use signoff instead")
        .with_hidden(),
    Command("reply")
        .with_group(group("Reply", kReplyMembers))
        .with_args(kReplyArgs)
        .with_about("Deprecated: use `send --reply-to` instead")
        .with_hidden(),
    Command("session-resume").with_about("Resume a session"),
    Command("plugin-session-start")
        .with_about("Plugin SessionStart hook handler (env var injection + session-resume)"),
    with_live_commands(Command("live").with_group(group("Live", {})))
        .with_subcommand_required()
        .with_help_when_empty()
        .with_about("Live agent subcommands"),
    Command("hook-subagent-start")
        .with_about("Hidden: SubagentStart hook handler (reads stdin JSON)")
        .with_hidden(),
    Command("hook-subagent-stop")
        .with_about("Hidden: SubagentStop hook handler (reads stdin JSON)")
        .with_hidden(),
    Command("list-working")
        .with_group(group("ListWorking", kListWorkingMembers))
        .with_args(kListWorkingArgs)
        .with_about("List active working perches"),
    Command("_psyche-wrapper")
        .with_group(group("PsycheWrapper", kPsycheWrapperMembers))
        .with_args(kPsycheWrapperArgs)
        .with_about("Hidden: Psyche wrapper loop (spawned by live start)")
        .with_hidden(),
    Command("_spine-wrapper")
        .with_group(group("SpineWrapper", kSpineWrapperMembers))
        .with_args(kSpineWrapperArgs)
        .with_about("Hidden: Spine wrapper loop (spawned by boot-spine)")
        .with_hidden(),
    Command("_touch-wrapper")
        .with_group(group("TouchWrapper", kTouchWrapperMembers))
        .with_args(kTouchWrapperArgs)
        .with_about("Hidden: Touch health-check loop (spawned by Spine wrapper)")
        .with_hidden(),
    Command("hook-check")
        .with_about("Hidden: PreToolUse hook handler (reads stdin JSON)")
        .with_hidden(),
    Command("hook-idle")
        .with_about("Hidden: Notification|idle_prompt hook handler (reads stdin JSON)")
        .with_hidden(),
    Command("hook-prompt")
        .with_about("Hidden: UserPromptSubmit hook handler (reads stdin JSON)")
        .with_hidden(),
    Command("doctor")
        .with_group(group("Doctor", kDoctorMembers))
        .with_args(kDoctorArgs)
        .with_about("Run diagnostic checks on corvane/kesh health"),
    Command("_echo-commune")
        .with_group(group("EchoCommune", kEchoCommuneMembers))
        .with_args(kEchoCommuneArgs)
        .with_about("Hidden: Echo commune handler (spawned by Stop hook)")
        .with_hidden(),
};

static_assert(std::size(kCommandTable) == std::variant_size_v<commands::Variant>,
              "one top-level command per Commands variant");
static_assert(std::size(kLiveCommandTable) == std::variant_size_v<live::Variant>,
              "one live subcommand per LiveCommands variant");

}  // namespace

argparse::Command cli_command() {
  return add_commands(Command("corvane").with_group(group("Cli", {})))
      .with_about("Carrier corvane messaging for Claude Code")
      .with_long_about(std::nullopt)
      .with_help_when_empty();
}

// A definition holds its subcommands as one constant table, so "appending" sets that
// table; the definitions handed in here have no subcommands of their own yet.
argparse::Command add_commands(argparse::Command definition) {
  return definition.with_subcommands(kCommandTable);
}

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
