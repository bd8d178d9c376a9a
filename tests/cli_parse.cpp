// The conformance cases of the corvane grammar: each hands one command line to a parse
// entry and checks the record that comes back. Every check reports the line it stands on,
// and tests/suite holds those lines to a fixed table: edit cases in place, never shift them.
#include "cli_parse_checks.hpp"

namespace cli_parse {
using corvane::Cli;
using corvane::Commands;
using corvane::LiveCommands;

// mode falls back to "listen" when only the id is given.
CLI_PARSE_CASE(parse_setup) {
  const Cli cli = parsed(parse, {"corvane", "setup", "testid"}, Column{50});
  const Commands& command = present(cli.command);
  if (const auto* setup = command.get_if<Commands::Setup>()) {
    check_eq(setup->id, "testid");
    check_eq(setup->mode, "listen");
  } else {
    wrong_variant("expected Setup, got ", command);
  }
}

// A second positional value replaces the default mode.
CLI_PARSE_CASE(parse_setup_with_mode) {
  const Cli cli = parsed(parse, {"corvane", "setup", "testid", "wait"}, Column{58});
  const Commands& command = present(cli.command);
  if (const auto* setup = command.get_if<Commands::Setup>()) {
    check_eq(setup->id, "testid");
    check_eq(setup->mode, "wait");
  } else {
    wrong_variant("expected Setup, got ", command);
  }
}

// With the id alone, poll takes every other value from the grammar's defaults.
CLI_PARSE_CASE(parse_poll_minimal) {
  const Cli cli = parsed(parse, {"corvane", "poll", "myid"}, Column{47});
  const Commands& command = present(cli.command);
  if (const auto* poll = command.get_if<Commands::Poll>()) {
    check_eq(poll->id, "myid");
    check_eq(poll->mode, "listen");
    check_false(poll->setup, "setup");
    check_false(poll->live, "live");
    check_false(poll->psyche, "psyche");
    check_eq(poll->timeout, 500);
  } else {
    wrong_variant("expected Poll, got ", command);
  }
}

// The flags may follow the positional mode, and giving them leaves the timeout alone.
CLI_PARSE_CASE(parse_poll_all_flags) {
  const Cli cli = parsed(parse, {"corvane", "poll", "myid", "listen", "--setup", "--live", "--psyche"}, Column{90});
  const Commands& command = present(cli.command);
  if (const auto* poll = command.get_if<Commands::Poll>()) {
    check_eq(poll->id, "myid");
    check_eq(poll->mode, "listen");
    check_true(poll->setup, "setup");
    check_true(poll->live, "live");
    check_true(poll->psyche, "psyche");
    check_eq(poll->timeout, 500);
  } else {
    wrong_variant("expected Poll, got ", command);
  }
}

// A session id handed over by Claude Code must arrive exactly as typed.
CLI_PARSE_CASE(parse_poll_session_id) {
  const Cli cli = parsed(parse, {"corvane", "poll", "myid", "--session-id", "abc-123-uuid"}, Column{79});
  const Commands& command = present(cli.command);
  if (const auto* poll = command.get_if<Commands::Poll>()) {
    check_eq(poll->id, "myid");
    check_eq(poll->session_id, some("abc-123-uuid"));
  } else {
    wrong_variant("expected Poll, got ", command);
  }
}

// Without --fix, doctor must only look and never repair.
CLI_PARSE_CASE(parse_doctor) {
  const Cli cli = parsed(parse, {"corvane", "doctor"}, Column{41});
  const Commands& command = present(cli.command);
  if (const auto* doctor = command.get_if<Commands::Doctor>()) {
    check_false(doctor->fix, "fix");
  } else {
    wrong_variant("expected Doctor, got ", command);
  }
}

// --fix is the one way to let doctor repair.
CLI_PARSE_CASE(parse_doctor_fix) {
  const Cli cli = parsed(parse, {"corvane", "doctor", "--fix"}, Column{50});
  const Commands& command = present(cli.command);
  if (const auto* doctor = command.get_if<Commands::Doctor>()) {
    check_true(doctor->fix, "fix");
  } else {
    wrong_variant("expected Doctor, got ", command);
  }
}

// The second positional value of send is the sender; nothing else is set.
CLI_PARSE_CASE(parse_send) {
  const Cli cli = parsed(parse, {"corvane", "send", "target", "from"}, Column{57});
  const Commands& command = present(cli.command);
  if (const auto* send = command.get_if<Commands::Send>()) {
    check_eq(send->target, "target");
    check_eq(send->from, some("from"));
    check_eq(send->reply_to, none);
    check_false(send->deferred, "deferred");
  } else {
    wrong_variant("expected Send, got ", command);
  }
}

// With the target alone, every optional part of send stays absent.
CLI_PARSE_CASE(parse_send_without_from) {
  const Cli cli = parsed(parse, {"corvane", "send", "target"}, Column{49});
  const Commands& command = present(cli.command);
  if (const auto* send = command.get_if<Commands::Send>()) {
    check_eq(send->target, "target");
    check_eq(send->from, none);
    check_eq(send->reply_to, none);
    check_false(send->deferred, "deferred");
  } else {
    wrong_variant("expected Send, got ", command);
  }
}

// --reply-to fills reply_to only; its value must not be taken for the sender.
CLI_PARSE_CASE(parse_send_with_reply_to) {
  const Cli cli = parsed(parse, {"corvane", "send", "target", "--reply-to", "myid"}, Column{71});
  const Commands& command = present(cli.command);
  if (const auto* send = command.get_if<Commands::Send>()) {
    check_eq(send->target, "target");
    check_eq(send->from, none);
    check_eq(send->reply_to, some("myid"));
    check_false(send->deferred, "deferred");
  } else {
    wrong_variant("expected Send with --reply-to, got ", command);
  }
}

// --deferred may follow the positional values.
CLI_PARSE_CASE(parse_send_deferred) {
  const Cli cli = parsed(parse, {"corvane", "send", "target", "from", "--deferred"}, Column{71});
  const Commands& command = present(cli.command);
  if (const auto* send = command.get_if<Commands::Send>()) {
    check_eq(send->target, "target");
    check_eq(send->from, some("from"));
    check_eq(send->reply_to, none);
    check_true(send->deferred, "deferred");
  } else {
    wrong_variant("expected Send with --deferred, got ", command);
  }
}

// deliver is a hidden alias of send, kept for callers that still use it.
CLI_PARSE_CASE(parse_deliver_alias) {
  // The alias must give the very record that send gives, field for field.
  const Cli cli = parsed(parse, {"corvane", "deliver", "target", "from"}, Column{60});
  const Commands& command = present(cli.command);
  if (const auto* send = command.get_if<Commands::Send>()) {
    check_eq(send->target, "target");
    check_eq(send->from, some("from"));
    check_eq(send->reply_to, none);
    check_false(send->deferred, "deferred");
  } else {
    wrong_variant("expected Send (via deliver alias), got ", command);
  }
}

// ring reads its positional values in the same order as send.
CLI_PARSE_CASE(parse_ring) {
  const Cli cli = parsed(parse, {"corvane", "ring", "target", "from"}, Column{57});
  const Commands& command = present(cli.command);
  if (const auto* ring = command.get_if<Commands::Ring>()) {
    check_eq(ring->target, "target");
    check_eq(ring->from, some("from"));
  } else {
    wrong_variant("expected Ring, got ", command);
  }
}

// Without a sender, ring leaves from absent rather than empty.
CLI_PARSE_CASE(parse_ring_without_from) {
  const Cli cli = parsed(parse, {"corvane", "ring", "target"}, Column{49});
  const Commands& command = present(cli.command);
  if (const auto* ring = command.get_if<Commands::Ring>()) {
    check_eq(ring->target, "target");
    check_eq(ring->from, none);
  } else {
    wrong_variant("expected Ring, got ", command);
  }
}

// ask is a hidden alias of ring, kept for callers that still use it.
CLI_PARSE_CASE(parse_ask_alias) {
  // The alias must give the very record that ring gives, field for field.
  const Cli cli = parsed(parse, {"corvane", "ask", "target", "from"}, Column{56});
  const Commands& command = present(cli.command);
  if (const auto* ring = command.get_if<Commands::Ring>()) {
    check_eq(ring->target, "target");
    check_eq(ring->from, some("from"));
  } else {
    wrong_variant("expected Ring (via ask alias), got ", command);
  }
}

// reply is deprecated, but old callers still use it and must keep working.
CLI_PARSE_CASE(parse_reply_deprecated) {
  // Both values are positional: the sender being answered, then the caller's own id.
  const Cli cli = parsed(parse, {"corvane", "reply", "sender", "myid"}, Column{58});
  const Commands& command = present(cli.command);
  if (const auto* reply = command.get_if<Commands::Reply>()) {
    check_eq(reply->sender, "sender");
    check_eq(reply->my_id, some("myid"));
  } else {
    wrong_variant("expected Reply (deprecated), got ", command);
  }
}

// list shows every perch unless --online narrows it.
CLI_PARSE_CASE(parse_list) {
  const Cli cli = parsed(parse, {"corvane", "list"}, Column{39});
  CHECK_COMMAND_MATCHES(cli, command, command == Commands::List{.online = false});
}

// An id given to stop leaves --all off: only that one agent is meant.
CLI_PARSE_CASE(parse_stop_id) {
  const Cli cli = parsed(parse, {"corvane", "stop", "myid"}, Column{47});
  const Commands& command = present(cli.command);
  if (const auto* stop = command.get_if<Commands::Stop>()) {
    check_eq(stop->id, some("myid"));
    check_false(stop->all, "all");
  } else {
    wrong_variant("expected Stop, got ", command);
  }
}

// --all stands in for the id, which then stays absent.
CLI_PARSE_CASE(parse_stop_all) {
  const Cli cli = parsed(parse, {"corvane", "stop", "--all"}, Column{48});
  const Commands& command = present(cli.command);
  if (const auto* stop = command.get_if<Commands::Stop>()) {
    check_eq(stop->id, none);
    check_true(stop->all, "all");
  } else {
    wrong_variant("expected Stop, got ", command);
  }
}

// The session id of cleanup-session is optional and has no default.
CLI_PARSE_CASE(parse_cleanup_session) {
  const Cli cli = parsed(parse, {"corvane", "cleanup-session"}, Column{50});
  const Commands& command = present(cli.command);
  if (const auto* cleanup = command.get_if<Commands::CleanupSession>()) {
    check_eq(cleanup->session_id, none);
  } else {
    wrong_variant("expected CleanupSession, got ", command);
  }
}

// A session id given to cleanup-session is kept as typed.
CLI_PARSE_CASE(parse_cleanup_session_with_id) {
  const Cli cli = parsed(parse, {"corvane", "cleanup-session", "sess123"}, Column{61});
  const Commands& command = present(cli.command);
  if (const auto* cleanup = command.get_if<Commands::CleanupSession>()) {
    check_eq(cleanup->session_id, some("sess123"));
  } else {
    wrong_variant("expected CleanupSession, got ", command);
  }
}

// A command without arguments must still reach its own variant of the table.
CLI_PARSE_CASE(parse_gsd_setup) {
  const Cli cli = parsed(parse, {"corvane", "gsd-setup"}, Column{44});
  CHECK_COMMAND_MATCHES(cli, command, command.is<Commands::GsdSetup>());
}

// reboot names the agent to restart when given an id.
CLI_PARSE_CASE(parse_reboot) {
  const Cli cli = parsed(parse, {"corvane", "reboot", "myid"}, Column{49});
  const Commands& command = present(cli.command);
  if (const auto* reboot = command.get_if<Commands::Reboot>()) {
    check_eq(reboot->id, some("myid"));
  } else {
    wrong_variant("expected Reboot, got ", command);
  }
}

// Left out, the id of reboot is absent, never an empty text.
CLI_PARSE_CASE(parse_reboot_without_id) {
  const Cli cli = parsed(parse, {"corvane", "reboot"}, Column{41});
  const Commands& command = present(cli.command);
  if (const auto* reboot = command.get_if<Commands::Reboot>()) {
    check_eq(reboot->id, none);
  } else {
    wrong_variant("expected Reboot, got ", command);
  }
}

// The second value of stash is optional and absent when left out.
CLI_PARSE_CASE(parse_stash) {
  const Cli cli = parsed(parse, {"corvane", "stash", "myid"}, Column{48});
  const Commands& command = present(cli.command);
  if (const auto* stash = command.get_if<Commands::Stash>()) {
    check_eq(stash->id, "myid");
    check_eq(stash->has_psyche, none);
  } else {
    wrong_variant("expected Stash, got ", command);
  }
}

// has_psyche is a positional text, not a flag: the word that fills it is kept unchanged.
CLI_PARSE_CASE(parse_stash_with_psyche) {
  const Cli cli = parsed(parse, {"corvane", "stash", "myid", "has_psyche"}, Column{62});
  const Commands& command = present(cli.command);
  if (const auto* stash = command.get_if<Commands::Stash>()) {
    check_eq(stash->id, "myid");
    check_eq(stash->has_psyche, some("has_psyche"));
  } else {
    wrong_variant("expected Stash, got ", command);
  }
}

// Like gsd-setup, a command without arguments must reach its own variant.
CLI_PARSE_CASE(parse_session_resume) {
  const Cli cli = parsed(parse, {"corvane", "session-resume"}, Column{49});
  CHECK_COMMAND_MATCHES(cli, command, command.is<Commands::SessionResume>());
}

// ---- The live group: a Commands::Live around the expected LiveCommands variant. ----

// The period of live start has no default: absent unless given.
CLI_PARSE_CASE(parse_live_start) {
  const Cli cli = parsed(parse, {"corvane", "live", "start", "waffle"}, Column{58});
  const Commands& command = present(cli.command);
  if (const auto* start = live_command<LiveCommands::Start>(command)) {
    check_eq(start->id, "waffle");
    check_eq(start->period, none);
  } else {
    wrong_variant("expected Live Start, got ", command);
  }
}

// --period after the id is read as a number.
CLI_PARSE_CASE(parse_live_start_period) {
  const Cli cli = parsed(parse, {"corvane", "live", "start", "waffle", "--period", "600"}, Column{77});
  const Commands& command = present(cli.command);
  if (const auto* start = live_command<LiveCommands::Start>(command)) {
    check_eq(start->id, "waffle");
    check_eq(start->period, some(600));
  } else {
    wrong_variant("expected Live Start, got ", command);
  }
}

// An id given to live stop leaves --all off.
CLI_PARSE_CASE(parse_live_stop) {
  const Cli cli = parsed(parse, {"corvane", "live", "stop", "myid"}, Column{55});
  const Commands& command = present(cli.command);
  if (const auto* stop = live_command<LiveCommands::Stop>(command)) {
    check_eq(stop->id, some("myid"));
    check_false(stop->all, "all");
  } else {
    wrong_variant("expected Live Stop, got ", command);
  }
}

// --all of live stop stands in for the id, which then stays absent.
CLI_PARSE_CASE(parse_live_stop_all) {
  const Cli cli = parsed(parse, {"corvane", "live", "stop", "--all"}, Column{56});
  const Commands& command = present(cli.command);
  if (const auto* stop = live_command<LiveCommands::Stop>(command)) {
    check_eq(stop->id, none);
    check_true(stop->all, "all");
  } else {
    wrong_variant("expected Live Stop, got ", command);
  }
}

// live list carries no fields: reaching the variant is the whole check.
CLI_PARSE_CASE(parse_live_list) {
  const Cli cli = parsed(parse, {"corvane", "live", "list"}, Column{47});
  const Commands& command = present(cli.command);
  if (!live_command<LiveCommands::List>(command)) {
    wrong_variant("expected Live List, got ", command);
  }
}

// The self id of commune is an optional positional value.
CLI_PARSE_CASE(parse_live_commune) {
  const Cli cli = parsed(parse, {"corvane", "live", "commune", "selfid"}, Column{60});
  const Commands& command = present(cli.command);
  if (const auto* commune = live_command<LiveCommands::Commune>(command)) {
    check_eq(commune->self_id, some("selfid"));
  } else {
    wrong_variant("expected Live Commune, got ", command);
  }
}

// Left out, the self id of commune is absent.
CLI_PARSE_CASE(parse_live_commune_no_id) {
  const Cli cli = parsed(parse, {"corvane", "live", "commune"}, Column{50});
  const Commands& command = present(cli.command);
  if (const auto* commune = live_command<LiveCommands::Commune>(command)) {
    check_eq(commune->self_id, none);
  } else {
    wrong_variant("expected Live Commune, got ", command);
  }
}

// Every word after the id, in order, becomes one item of the message.
CLI_PARSE_CASE(parse_live_amend_signoff) {
  const Cli cli = parsed(parse, {"corvane", "live", "amend-signoff", "tobrin", "extra", "work", "done"}, Column{90});
  const Commands& command = present(cli.command);
  if (const auto* amend = live_command<LiveCommands::AmendSignoff>(command)) {
    check_eq(amend->self_id, "tobrin");
    check_eq(amend->message, {"extra", "work", "done"});
  } else {
    wrong_variant("expected Live AmendSignoff, got ", command);
  }
}

// The seconds of pulse-wait are read as a number, not kept as a text.
CLI_PARSE_CASE(parse_live_pulse_wait) {
  const Cli cli = parsed(parse, {"corvane", "live", "pulse-wait", "120"}, Column{60});
  const Commands& command = present(cli.command);
  if (const auto* pulse_wait = live_command<LiveCommands::PulseWait>(command)) {
    check_eq(pulse_wait->seconds, 120);
  } else {
    wrong_variant("expected Live PulseWait, got ", command);
  }
}

// list-psyches carries no fields either.
CLI_PARSE_CASE(parse_live_list_psyches) {
  const Cli cli = parsed(parse, {"corvane", "live", "list-psyches"}, Column{55});
  const Commands& command = present(cli.command);
  if (!live_command<LiveCommands::ListPsyches>(command)) {
    wrong_variant("expected Live ListPsyches, got ", command);
  }
}

// A word that spells the field's own name is still an ordinary item of the summary.
CLI_PARSE_CASE(parse_live_context_save) {
  const Cli cli = parsed(parse, {"corvane", "live", "context-save", "selfid", "summary", "text"}, Column{84});
  const Commands& command = present(cli.command);
  if (const auto* context_save = live_command<LiveCommands::ContextSave>(command)) {
    check_eq(context_save->self_id, "selfid");
    check_eq(context_save->summary, {"summary", "text"});
  } else {
    wrong_variant("expected Live ContextSave, got ", command);
  }
}

// The self id given to psyche-download is kept as typed.
CLI_PARSE_CASE(parse_live_psyche_download) {
  const Cli cli = parsed(parse, {"corvane", "live", "psyche-download", "selfid"}, Column{68});
  const Commands& command = present(cli.command);
  if (const auto* download = live_command<LiveCommands::PsycheDownload>(command)) {
    check_eq(download->self_id, some("selfid"));
  } else {
    wrong_variant("expected Live PsycheDownload, got ", command);
  }
}

// The self id given to clear-psyche is kept as typed.
CLI_PARSE_CASE(parse_live_clear_psyche) {
  const Cli cli = parsed(parse, {"corvane", "live", "clear-psyche", "selfid"}, Column{65});
  const Commands& command = present(cli.command);
  if (const auto* clear = live_command<LiveCommands::ClearPsyche>(command)) {
    check_eq(clear->self_id, some("selfid"));
  } else {
    wrong_variant("expected Live ClearPsyche, got ", command);
  }
}

// revive, like start, leaves the period absent unless it is given.
CLI_PARSE_CASE(parse_live_revive) {
  const Cli cli = parsed(parse, {"corvane", "live", "revive", "myid"}, Column{57});
  const Commands& command = present(cli.command);
  if (const auto* revive = live_command<LiveCommands::Revive>(command)) {
    check_eq(revive->id, "myid");
    check_eq(revive->period, none);
  } else {
    wrong_variant("expected Live Revive, got ", command);
  }
}

// --period of revive is read as a number.
CLI_PARSE_CASE(parse_live_revive_period) {
  const Cli cli = parsed(parse, {"corvane", "live", "revive", "myid", "--period", "300"}, Column{76});
  const Commands& command = present(cli.command);
  if (const auto* revive = live_command<LiveCommands::Revive>(command)) {
    check_eq(revive->id, "myid");
    check_eq(revive->period, some(300));
  } else {
    wrong_variant("expected Live Revive, got ", command);
  }
}

// ---- The command table itself. ----

// A first word that names no command must be refused, not taken as a value or ignored.
CLI_PARSE_CASE(reject_unknown_subcommand) {
  // Any parse error will do: its kind and text are not looked at, nor rendered.
  refused(parse, {"corvane", "foobar"}, "unknown subcommand 'foobar' should fail to parse");
}

// ---- Registry and entry point. ----

#define CLI_PARSE_ENTRY(name) SuiteCase{#name, name##_line, name}

// In ascending byte order of names, which is the order the runner hands cases out and
// lists them in, whatever their order above.
inline constexpr SuiteCase cases[] = {
    CLI_PARSE_ENTRY(parse_ask_alias),
    CLI_PARSE_ENTRY(parse_cleanup_session),
    CLI_PARSE_ENTRY(parse_cleanup_session_with_id),
    CLI_PARSE_ENTRY(parse_deliver_alias),
    CLI_PARSE_ENTRY(parse_doctor),
    CLI_PARSE_ENTRY(parse_doctor_fix),
    CLI_PARSE_ENTRY(parse_gsd_setup),
    CLI_PARSE_ENTRY(parse_list),
    CLI_PARSE_ENTRY(parse_live_amend_signoff),
    CLI_PARSE_ENTRY(parse_live_clear_psyche),
    CLI_PARSE_ENTRY(parse_live_commune),
    CLI_PARSE_ENTRY(parse_live_commune_no_id),
    CLI_PARSE_ENTRY(parse_live_context_save),
    CLI_PARSE_ENTRY(parse_live_list),
    CLI_PARSE_ENTRY(parse_live_list_psyches),
    CLI_PARSE_ENTRY(parse_live_psyche_download),
    CLI_PARSE_ENTRY(parse_live_pulse_wait),
    CLI_PARSE_ENTRY(parse_live_revive),
    CLI_PARSE_ENTRY(parse_live_revive_period),
    CLI_PARSE_ENTRY(parse_live_start),
    CLI_PARSE_ENTRY(parse_live_start_period),
    CLI_PARSE_ENTRY(parse_live_stop),
    CLI_PARSE_ENTRY(parse_live_stop_all),
    CLI_PARSE_ENTRY(parse_poll_all_flags),
    CLI_PARSE_ENTRY(parse_poll_minimal),
    CLI_PARSE_ENTRY(parse_poll_session_id),
    CLI_PARSE_ENTRY(parse_reboot),
    CLI_PARSE_ENTRY(parse_reboot_without_id),
    CLI_PARSE_ENTRY(parse_reply_deprecated),
    CLI_PARSE_ENTRY(parse_ring),
    CLI_PARSE_ENTRY(parse_ring_without_from),
    CLI_PARSE_ENTRY(parse_send),
    CLI_PARSE_ENTRY(parse_send_deferred),
    CLI_PARSE_ENTRY(parse_send_with_reply_to),
    CLI_PARSE_ENTRY(parse_send_without_from),
    CLI_PARSE_ENTRY(parse_session_resume),
    CLI_PARSE_ENTRY(parse_setup),
    CLI_PARSE_ENTRY(parse_setup_with_mode),
    CLI_PARSE_ENTRY(parse_stash),
    CLI_PARSE_ENTRY(parse_stash_with_psyche),
    CLI_PARSE_ENTRY(parse_stop_all),
    CLI_PARSE_ENTRY(parse_stop_id),
    CLI_PARSE_ENTRY(reject_unknown_subcommand),
};

#undef CLI_PARSE_ENTRY

// The runner relies on this order for selection and listing; a name out of place or
// given twice would show up nowhere else.
static_assert(in_registry_order(cases));

inline constexpr auto registry =
    bind_cases<cases, &corvane::parse_command_line>(std::make_index_sequence<std::size(cases)>{});

std::span<const SuiteCase> suite_cases() { return cases; }

std::span<const testrun::CaseDescriptor> suite_registry() { return registry; }

}  // namespace cli_parse

// Left out where the cases are compiled into the project's own tests, which call them
// with stand-in parse entries.
#ifndef CLI_PARSE_NO_MAIN
int main(int argc, char** argv) {
  return testrun::run_suite(argc, argv, cli_parse::suite_registry());
}
#endif
