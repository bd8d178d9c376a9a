/*
 * Models a command line as plain values: one struct per command, a closed union for each of the
 * two command levels, and an outer record that holds the chosen command or none. A nested command
 * lies two unions deep, since the `Live` alternative of `Commands` holds a `LiveCommands`. Generic
 * code reaches members through the rows that `fields()` returns at compile time, and a row takes
 * its kind from the member's type, so changing a type such as `std::string` to
 * `std::optional<std::string>` also changes what the command accepts. Definitions run from the
 * inside out because the records hold each other by value.
 */
#pragma once
// The typed records a parsed corvane command line turns into. Each record describes its
// fields next to its members: `record_name` is its name in the diagnostic text and in
// its command's argument group, `fields()` lists one row per member, in declaration
// order, which is the order of the command's arguments, of the conversion and of the
// diagnostic text.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "cli/record_field.hpp"

namespace corvane {

namespace detail {
// Declared without a body, so a `value` exists just for the `std::variant` form below; the second
// argument has to be a `std::variant` itself, not a struct that wraps one.
template <class T, class Variant>
struct is_alternative;
// The fold compares exact types, with no conversions: `live::Stop` is no alternative of
// `commands::Variant` even though `commands::Stop` is. A reference or const type would not match
// either, which is why the constructor below strips both first.
template <class T, class... Ts>
struct is_alternative<T, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {
};
}  // namespace detail

/// A tagged union of record types with value semantics; the nested types name the
/// variants (`Commands::Send`), `value` holds the one in use.
template <class Variant>
struct RecordVariant {
  // The constructors below suppress the implicit default constructor, so a union has to be made
  // from one of its records and there is no "nothing chosen" state. Where a command may be absent,
  // the holder wraps the union in `std::optional`, as `Cli` does.
  Variant value;

  // Lets a record stand where its union is expected, for example returning a `commands::Ring` from
  // a function that yields `Commands`. The constraint also protects copying: without it, copying a
  // non-const union would prefer this template over the copy constructor and try to store the
  // union inside its own variant.
  template <class V>
  requires detail::is_alternative<std::remove_cvref_t<V>, Variant>::value RecordVariant(V&& v)
      : value(std::forward<V>(v)) {}  // NOLINT: implicit by design

  /// The variant `V`, made in place from `args`.
  template <class V, class... Args>
  explicit RecordVariant(std::in_place_type_t<V> which, Args&&... args)
      : value(which, std::forward<Args>(args)...) {}

  /// Whether the variant in use is `V`.
  template <class V>
  bool is() const {
    // `V` has to be one of the alternatives; asking a `Commands` about `live::Stop` fails to
    // compile instead of answering false.
    return std::holds_alternative<V>(value);
  }
  /// The variant `V` when it is the one in use, otherwise null.
  template <class V>
  const V* get_if() const {
    // The pointer refers into this object, so it lasts until the union is destroyed or is assigned
    // a different alternative.
    return std::get_if<V>(&value);
  }
  // Chosen for a non-const union, so the caller can change the record in place; the const form
  // above serves read-only access.
  template <class V>
  V* get_if() {
    return std::get_if<V>(&value);
  }

  // Two unions are equal when they hold the same alternative and those records are equal.
  // `LiveCommands` and `Commands` declare no comparison of their own and use this one through
  // their base, so each alternative needs an `operator==`.
  friend bool operator==(const RecordVariant&, const RecordVariant&) = default;
};

/// The subcommands of `live`, in the order of its help listing.
struct LiveCommands;
namespace live {
// `id` is plain text and therefore a required positional argument, while `period` is an optional
// 64-bit number given as `--period`.
struct Start {
  std::string id;
  // Being optional, it keeps "not given" apart from an explicit 0; a plain integer would make the
  // argument required.
  std::optional<std::uint64_t> period;
  friend bool operator==(const Start&, const Start&) = default;
  static constexpr std::string_view record_name = "Start";
  // The rows hold member pointers and argument descriptions, not values, so one constant tuple
  // serves every `Start` object. `fields_of` evaluates it at compile time, which requires
  // everything called here to stay `constexpr`.
  static constexpr auto fields() {
    return std::tuple{
        field(&Start::id, "id", "ID"),
        field(&Start::period, "period", "PERIOD").option("period"),
    };
  }
};
// Neither row is required and neither refers to the other, so the record can express an id alone,
// `--all` alone, both or neither. Code that acts on it has to choose what each combination means.
struct Stop {
  std::optional<std::string> id;
  // A bool member makes its row a flag, which sets true and takes no value; `option` supplies the
  // name `--all`.
  bool all = false;
  friend bool operator==(const Stop&, const Stop&) = default;
  static constexpr std::string_view record_name = "Stop";
  static constexpr auto fields() {
    return std::tuple{
        field(&Stop::id, "id", "ID"),
        field(&Stop::all, "all", "ALL").option("all"),
    };
  }
};
// No members and an empty tuple: `for_each_field` visits nothing, `argument_count` gives 0, and
// any two values compare equal. The type alone carries the meaning.
struct List {
  friend bool operator==(const List&, const List&) = default;
  static constexpr std::string_view record_name = "List";
  static constexpr auto fields() { return std::tuple{}; }
};
struct Commune {
  std::optional<std::string> self_id;
  friend bool operator==(const Commune&, const Commune&) = default;
  static constexpr std::string_view record_name = "Commune";
  static constexpr auto fields() {
    return std::tuple{
        field(&Commune::self_id, "self_id", "SELF_ID"),
    };
  }
};
// Holds one required number. A word that does not read as an unsigned 64-bit integer does not fit
// the row's type.
struct PulseWait {
  // The 0 merely gives a record built in code a definite value. It is no default for the argument,
  // which stays required because the row has no `with_default`.
  std::uint64_t seconds = 0;
  friend bool operator==(const PulseWait&, const PulseWait&) = default;
  static constexpr std::string_view record_name = "PulseWait";
  static constexpr auto fields() {
    return std::tuple{
        field(&PulseWait::seconds, "seconds", "SECONDS"),
    };
  }
};
struct ListPsyches {
  friend bool operator==(const ListPsyches&, const ListPsyches&) = default;
  static constexpr std::string_view record_name = "ListPsyches";
  static constexpr auto fields() { return std::tuple{}; }
};
// The list takes every word from its first value on, so its row has to stay last. The arguments
// `s1 done for today` give `self_id` "s1" and `summary` {"done", "for", "today"}; with the rows
// swapped, the list would claim the id as well.
struct ContextSave {
  std::string self_id;
  // The row asks for at least one value when the list is given but is not marked required, unlike
  // a plain text row.
  std::vector<std::string> summary;
  friend bool operator==(const ContextSave&, const ContextSave&) = default;
  static constexpr std::string_view record_name = "ContextSave";
  static constexpr auto fields() {
    return std::tuple{
        field(&ContextSave::self_id, "self_id", "SELF_ID"),
        field(&ContextSave::summary, "summary", "SUMMARY"),
    };
  }
};
struct PsycheDownload {
  std::optional<std::string> self_id;
  friend bool operator==(const PsycheDownload&, const PsycheDownload&) = default;
  static constexpr std::string_view record_name = "PsycheDownload";
  static constexpr auto fields() {
    return std::tuple{
        field(&PsycheDownload::self_id, "self_id", "SELF_ID"),
    };
  }
};
struct ClearPsyche {
  std::optional<std::string> self_id;
  friend bool operator==(const ClearPsyche&, const ClearPsyche&) = default;
  static constexpr std::string_view record_name = "ClearPsyche";
  static constexpr auto fields() {
    return std::tuple{
        field(&ClearPsyche::self_id, "self_id", "SELF_ID"),
    };
  }
};
// Same shape as `Start`, yet a separate type, so the union can tell the two commands apart without
// a tag member.
struct Revive {
  std::string id;
  std::optional<std::uint64_t> period;
  friend bool operator==(const Revive&, const Revive&) = default;
  static constexpr std::string_view record_name = "Revive";
  static constexpr auto fields() {
    return std::tuple{
        field(&Revive::id, "id", "ID"),
        field(&Revive::period, "period", "PERIOD").option("period"),
    };
  }
};
struct BootSpine {
  std::string id;
  friend bool operator==(const BootSpine&, const BootSpine&) = default;
  static constexpr std::string_view record_name = "BootSpine";
  static constexpr auto fields() {
    return std::tuple{
        field(&BootSpine::id, "id", "ID"),
    };
  }
};
// Two required words, then the rest as a list: `a 10m wake up` gives `self_id` "a", `time_spec`
// "10m" and `message` {"wake", "up"}.
struct TimedPulse {
  std::string self_id;
  // Kept as the text that was typed; the row sets no value type, so its format is not checked at
  // this level.
  std::string time_spec;
  std::vector<std::string> message;
  friend bool operator==(const TimedPulse&, const TimedPulse&) = default;
  static constexpr std::string_view record_name = "TimedPulse";
  static constexpr auto fields() {
    return std::tuple{
        field(&TimedPulse::self_id, "self_id", "SELF_ID"),
        field(&TimedPulse::time_spec, "time_spec", "TIME_SPEC"),
        field(&TimedPulse::message, "message", "MESSAGE"),
    };
  }
};
// Unlike the list in `AmendSignoff`, `message` here is a single text behind `--message` or `-m`,
// so several words have to arrive as one quoted argument.
struct Signoff {
  std::string id;
  // Despite its name this is text, not a flag: it takes the second positional word and can be
  // given only after `id`.
  std::optional<std::string> has_psyche;
  std::optional<std::string> message;
  friend bool operator==(const Signoff&, const Signoff&) = default;
  static constexpr std::string_view record_name = "Signoff";
  static constexpr auto fields() {
    return std::tuple{
        field(&Signoff::id, "id", "ID"),
        field(&Signoff::has_psyche, "has_psyche", "HAS_PSYCHE"),
        field(&Signoff::message, "message", "MESSAGE")
            .option("message")
            .with_short('m')
            .with_help("Optional final commune message bundled with signoff"),
    };
  }
};
struct AmendSignoff {
  std::string self_id;
  std::vector<std::string> message;
  friend bool operator==(const AmendSignoff&, const AmendSignoff&) = default;
  static constexpr std::string_view record_name = "AmendSignoff";
  static constexpr auto fields() {
    return std::tuple{
        field(&AmendSignoff::self_id, "self_id", "SELF_ID"),
        field(&AmendSignoff::message, "message", "MESSAGE"),
    };
  }
};
using Variant =
    std::variant<Start, Stop, List, Commune, PulseWait, ListPsyches, ContextSave, PsycheDownload,
                 ClearPsyche, Revive, BootSpine, TimedPulse, Signoff, AmendSignoff>;
}  // namespace live

// A struct of its own instead of an alias, so that `record_field.hpp` can declare it ahead and
// recognise the subcommand slot by its type. A new subcommand needs its record, a place in
// `live::Variant` and an alias here. The inherited constructors keep the conversion from a record,
// and there is still no default constructor.
struct LiveCommands : RecordVariant<live::Variant> {
  using Start = live::Start;
  using Stop = live::Stop;
  using List = live::List;
  using Commune = live::Commune;
  using PulseWait = live::PulseWait;
  using ListPsyches = live::ListPsyches;
  using ContextSave = live::ContextSave;
  using PsycheDownload = live::PsycheDownload;
  using ClearPsyche = live::ClearPsyche;
  using Revive = live::Revive;
  using BootSpine = live::BootSpine;
  using TimedPulse = live::TimedPulse;
  using Signoff = live::Signoff;
  using AmendSignoff = live::AmendSignoff;
  using RecordVariant::RecordVariant;
};

/// The 27 top-level commands, in the order of the command table.
namespace commands {
struct Setup {
  std::string id;
  // The fallback "listen" lives in the row, not in the member: a `Setup` built directly in code
  // starts with an empty mode.
  std::string mode;
  friend bool operator==(const Setup&, const Setup&) = default;
  static constexpr std::string_view record_name = "Setup";
  static constexpr auto fields() {
    return std::tuple{
        field(&Setup::id, "id", "ID"),
        field(&Setup::mode, "mode", "MODE").with_default("listen"),
    };
  }
};
// Two positional words, three flags and three named options. The flags are independent bools, and
// `live` here is an ordinary argument, unrelated to the `live` subcommand level.
struct Poll {
  std::string id;
  std::string mode;
  bool setup = false;
  bool live = false;
  bool psyche = false;
  // A record built in code starts at 0, while a command line without `--timeout` reads the row's
  // fallback text "500" as the number 500. Tests that compare against a parsed record have to set
  // 500 themselves.
  std::uint64_t timeout = 0;
  // The row's identifier follows the member name with an underscore, while the typed option is
  // `--session-id` with a hyphen; both spellings have to be kept in the row.
  std::optional<std::string> session_id;
  // Has no fallback, so an absent option stays distinct from an interval of 0.
  std::optional<std::uint64_t> pulse_interval;
  friend bool operator==(const Poll&, const Poll&) = default;
  static constexpr std::string_view record_name = "Poll";
  static constexpr auto fields() {
    return std::tuple{
        field(&Poll::id, "id", "ID"),
        field(&Poll::mode, "mode", "MODE").with_default("listen"),
        field(&Poll::setup, "setup", "SETUP").option("setup"),
        field(&Poll::live, "live", "LIVE").option("live"),
        field(&Poll::psyche, "psyche", "PSYCHE").option("psyche"),
        field(&Poll::timeout, "timeout", "TIMEOUT")
            .option("timeout")
            .with_default("500")
            .with_help("TCP accept timeout in milliseconds (default: 500)"),
        field(&Poll::session_id, "session_id", "SESSION_ID")
            .option("session-id")
            .with_help("Use this session ID instead of generating one (accepts Claude Code UUID)"),
        field(&Poll::pulse_interval, "pulse_interval", "PULSE_INTERVAL")
            .option("pulse-interval")
            .with_help("Pulse interval in seconds. Emit PULSE_TRIGGER and exit after this many "
                       "seconds with no message"),
    };
  }
};
// `target` stays required even when `--reply-to` is given, since each row is judged by its own
// type. `from` is positional and so can follow `target` only. The record has no member for a
// message text.
struct Send {
  std::string target;
  std::optional<std::string> from;
  std::optional<std::string> reply_to;
  bool deferred = false;
  friend bool operator==(const Send&, const Send&) = default;
  static constexpr std::string_view record_name = "Send";
  static constexpr auto fields() {
    return std::tuple{
        field(&Send::target, "target", "TARGET"),
        field(&Send::from, "from", "FROM"),
        field(&Send::reply_to, "reply_to", "REPLY_TO")
            .option("reply-to")
            .with_help("Reply to a sender (formerly standalone reply command)"),
        field(&Send::deferred, "deferred", "DEFERRED")
            .option("deferred")
            .with_help(
                "Deferred delivery: spool only, no TCP wake. Hooks deliver on natural cadence"),
    };
  }
};
struct Ring {
  std::string target;
  std::optional<std::string> from;
  friend bool operator==(const Ring&, const Ring&) = default;
  static constexpr std::string_view record_name = "Ring";
  static constexpr auto fields() {
    return std::tuple{
        field(&Ring::target, "target", "TARGET"),
        field(&Ring::from, "from", "FROM"),
    };
  }
};
// A different type from `live::List`, with a flag that one lacks, though both use the
// `record_name` "List". Outside these namespaces, name it through its union, as in
// `Commands::List`.
struct List {
  bool online = false;
  friend bool operator==(const List&, const List&) = default;
  static constexpr std::string_view record_name = "List";
  static constexpr auto fields() {
    return std::tuple{
        field(&List::online, "online", "ONLINE")
            .option("online")
            .with_help("Show only online perches"),
    };
  }
};
struct Whoami {
  friend bool operator==(const Whoami&, const Whoami&) = default;
  static constexpr std::string_view record_name = "Whoami";
  static constexpr auto fields() { return std::tuple{}; }
};
struct Stop {
  std::optional<std::string> id;
  bool all = false;
  friend bool operator==(const Stop&, const Stop&) = default;
  static constexpr std::string_view record_name = "Stop";
  static constexpr auto fields() {
    return std::tuple{
        field(&Stop::id, "id", "ID"),
        field(&Stop::all, "all", "ALL").option("all"),
    };
  }
};
// Here the session id is a bare positional word, whereas `Poll` takes it as `--session-id`.
struct CleanupSession {
  std::optional<std::string> session_id;
  friend bool operator==(const CleanupSession&, const CleanupSession&) = default;
  static constexpr std::string_view record_name = "CleanupSession";
  static constexpr auto fields() {
    return std::tuple{
        field(&CleanupSession::session_id, "session_id", "SESSION_ID"),
    };
  }
};
struct GsdSetup {
  friend bool operator==(const GsdSetup&, const GsdSetup&) = default;
  static constexpr std::string_view record_name = "GsdSetup";
  static constexpr auto fields() { return std::tuple{}; }
};
struct Reboot {
  std::optional<std::string> id;
  friend bool operator==(const Reboot&, const Reboot&) = default;
  static constexpr std::string_view record_name = "Reboot";
  static constexpr auto fields() {
    return std::tuple{
        field(&Reboot::id, "id", "ID"),
    };
  }
};
// Has no `message` option, unlike `live::Signoff`; the two records are independent, so a change to
// one does not carry over to the other.
struct Signoff {
  std::string id;
  std::optional<std::string> has_psyche;
  friend bool operator==(const Signoff&, const Signoff&) = default;
  static constexpr std::string_view record_name = "Signoff";
  static constexpr auto fields() {
    return std::tuple{
        field(&Signoff::id, "id", "ID"),
        field(&Signoff::has_psyche, "has_psyche", "HAS_PSYCHE"),
    };
  }
};
// Matches `Signoff` member for member but remains its own type, which is what `is` and `get_if`
// select by.
struct Stash {
  std::string id;
  std::optional<std::string> has_psyche;
  friend bool operator==(const Stash&, const Stash&) = default;
  static constexpr std::string_view record_name = "Stash";
  static constexpr auto fields() {
    return std::tuple{
        field(&Stash::id, "id", "ID"),
        field(&Stash::has_psyche, "has_psyche", "HAS_PSYCHE"),
    };
  }
};
struct Reply {
  std::string sender;
  std::optional<std::string> my_id;
  friend bool operator==(const Reply&, const Reply&) = default;
  static constexpr std::string_view record_name = "Reply";
  static constexpr auto fields() {
    return std::tuple{
        field(&Reply::sender, "sender", "SENDER"),
        field(&Reply::my_id, "my_id", "MY_ID"),
    };
  }
};
struct SessionResume {
  friend bool operator==(const SessionResume&, const SessionResume&) = default;
  static constexpr std::string_view record_name = "SessionResume";
  static constexpr auto fields() { return std::tuple{}; }
};
struct PluginSessionStart {
  friend bool operator==(const PluginSessionStart&, const PluginSessionStart&) = default;
  static constexpr std::string_view record_name = "PluginSessionStart";
  static constexpr auto fields() { return std::tuple{}; }
};
// The link between the two command levels. Its one row is a subcommand slot with `is_argument`
// false, so `argument_count<Live>()` is 0 although `for_each_field` still visits that row; code
// that walks rows has to allow for it.
struct Live {
  // Not optional, and its type has no default constructor, so a `Live` cannot be made before its
  // subcommand is known.
  LiveCommands command;
  friend bool operator==(const Live&, const Live&) = default;
  static constexpr std::string_view record_name = "Live";
  static constexpr auto fields() {
    return std::tuple{
        subcommand_slot(&Live::command, "command"),
    };
  }
};
struct HookSubagentStart {
  friend bool operator==(const HookSubagentStart&, const HookSubagentStart&) = default;
  static constexpr std::string_view record_name = "HookSubagentStart";
  static constexpr auto fields() { return std::tuple{}; }
};
struct HookSubagentStop {
  friend bool operator==(const HookSubagentStop&, const HookSubagentStop&) = default;
  static constexpr std::string_view record_name = "HookSubagentStop";
  static constexpr auto fields() { return std::tuple{}; }
};
struct ListWorking {
  std::optional<std::string> self_id;
  friend bool operator==(const ListWorking&, const ListWorking&) = default;
  static constexpr std::string_view record_name = "ListWorking";
  static constexpr auto fields() {
    return std::tuple{
        field(&ListWorking::self_id, "self_id", "SELF_ID"),
    };
  }
};
// Four required words matched purely by position: `a 30 2 main` gives `self_id` "a", `period` 30,
// `gen` 2 and `session_name` "main". Whoever builds such a command line has to keep this order.
struct PsycheWrapper {
  std::string self_id;
  std::uint64_t period = 0;
  // Narrower than `period`: the row reads it as 32 bits, so the largest value is 4294967295.
  std::uint32_t gen = 0;
  std::string session_name;
  friend bool operator==(const PsycheWrapper&, const PsycheWrapper&) = default;
  static constexpr std::string_view record_name = "PsycheWrapper";
  static constexpr auto fields() {
    return std::tuple{
        field(&PsycheWrapper::self_id, "self_id", "SELF_ID"),
        field(&PsycheWrapper::period, "period", "PERIOD"),
        field(&PsycheWrapper::gen, "gen", "GEN"),
        field(&PsycheWrapper::session_name, "session_name", "SESSION_NAME"),
    };
  }
};
// Both members are text, so exchanging the rows would still compile and would silently swap the
// two ids.
struct SpineWrapper {
  std::string spine_id;
  std::string touch_id;
  friend bool operator==(const SpineWrapper&, const SpineWrapper&) = default;
  static constexpr std::string_view record_name = "SpineWrapper";
  static constexpr auto fields() {
    return std::tuple{
        field(&SpineWrapper::spine_id, "spine_id", "SPINE_ID"),
        field(&SpineWrapper::touch_id, "touch_id", "TOUCH_ID"),
    };
  }
};
// Same members and order as `SpineWrapper`; the separate type is what tells the commands apart.
struct TouchWrapper {
  std::string spine_id;
  std::string touch_id;
  friend bool operator==(const TouchWrapper&, const TouchWrapper&) = default;
  static constexpr std::string_view record_name = "TouchWrapper";
  static constexpr auto fields() {
    return std::tuple{
        field(&TouchWrapper::spine_id, "spine_id", "SPINE_ID"),
        field(&TouchWrapper::touch_id, "touch_id", "TOUCH_ID"),
    };
  }
};
struct HookCheck {
  friend bool operator==(const HookCheck&, const HookCheck&) = default;
  static constexpr std::string_view record_name = "HookCheck";
  static constexpr auto fields() { return std::tuple{}; }
};
struct HookIdle {
  friend bool operator==(const HookIdle&, const HookIdle&) = default;
  static constexpr std::string_view record_name = "HookIdle";
  static constexpr auto fields() { return std::tuple{}; }
};
struct HookPrompt {
  friend bool operator==(const HookPrompt&, const HookPrompt&) = default;
  static constexpr std::string_view record_name = "HookPrompt";
  static constexpr auto fields() { return std::tuple{}; }
};
struct Doctor {
  bool fix = false;
  friend bool operator==(const Doctor&, const Doctor&) = default;
  static constexpr std::string_view record_name = "Doctor";
  static constexpr auto fields() {
    return std::tuple{
        field(&Doctor::fix, "fix", "FIX")
            .option("fix")
            .with_help("Auto-fix issues (clean stale perches, registry entries)"),
    };
  }
};
// Three required texts in a fixed order. `session_uuid` is declared as plain text, so its row does
// not check that it has the form of a UUID.
struct EchoCommune {
  std::string session_uuid;
  std::string self_id;
  std::string psyche_id;
  friend bool operator==(const EchoCommune&, const EchoCommune&) = default;
  static constexpr std::string_view record_name = "EchoCommune";
  static constexpr auto fields() {
    return std::tuple{
        field(&EchoCommune::session_uuid, "session_uuid", "SESSION_UUID"),
        field(&EchoCommune::self_id, "self_id", "SELF_ID"),
        field(&EchoCommune::psyche_id, "psyche_id", "PSYCHE_ID"),
    };
  }
};
using Variant =
    std::variant<Setup, Poll, Send, Ring, List, Whoami, Stop, CleanupSession, GsdSetup, Reboot,
                 Signoff, Stash, Reply, SessionResume, PluginSessionStart, Live, HookSubagentStart,
                 HookSubagentStop, ListWorking, PsycheWrapper, SpineWrapper, TouchWrapper,
                 HookCheck, HookIdle, HookPrompt, Doctor, EchoCommune>;
}  // namespace commands

// Built like `LiveCommands`: a new command needs its record, a place in `commands::Variant` and an
// alias here. A live record does not convert to this type directly; it has to be wrapped in `Live`
// first.
struct Commands : RecordVariant<commands::Variant> {
  using Setup = commands::Setup;
  using Poll = commands::Poll;
  using Send = commands::Send;
  using Ring = commands::Ring;
  using List = commands::List;
  using Whoami = commands::Whoami;
  using Stop = commands::Stop;
  using CleanupSession = commands::CleanupSession;
  using GsdSetup = commands::GsdSetup;
  using Reboot = commands::Reboot;
  using Signoff = commands::Signoff;
  using Stash = commands::Stash;
  using Reply = commands::Reply;
  using SessionResume = commands::SessionResume;
  using PluginSessionStart = commands::PluginSessionStart;
  using Live = commands::Live;
  using HookSubagentStart = commands::HookSubagentStart;
  using HookSubagentStop = commands::HookSubagentStop;
  using ListWorking = commands::ListWorking;
  using PsycheWrapper = commands::PsycheWrapper;
  using SpineWrapper = commands::SpineWrapper;
  using TouchWrapper = commands::TouchWrapper;
  using HookCheck = commands::HookCheck;
  using HookIdle = commands::HookIdle;
  using HookPrompt = commands::HookPrompt;
  using Doctor = commands::Doctor;
  using EchoCommune = commands::EchoCommune;
  using RecordVariant::RecordVariant;
};

/// One parsed command line.
struct Cli {
  // Optional because `Commands` has no empty state of its own, so this is how a line that names no
  // command is represented. It differs from an empty `ProgramCommandLine::cli`, which means there
  // is no record at all.
  std::optional<Commands> command;
  friend bool operator==(const Cli&, const Cli&) = default;
};

/// The one-line diagnostic text (`Cli { command: Some(Ring { ... }) }`): what a check
/// shows for a record that differs.
std::ostream& operator<<(std::ostream& out, const Cli& value);
std::ostream& operator<<(std::ostream& out, const Commands& value);
std::ostream& operator<<(std::ostream& out, const LiveCommands& value);

namespace commands {
/// A command's record alone, as its `Commands` shows it: `Ring { target: "a", from: None }`.
template <class Record>
requires detail::is_alternative<Record, Variant>::value std::ostream& operator<<(
    std::ostream& out, const Record& record) {
  // Wraps a copy of the record in its union so that both print through the same code. The call
  // does not recurse: `Commands` is not an alternative of `Variant`, so this template drops out
  // and the overload in `corvane` is found through the argument's type.
  return out << Commands(record);
}
}  // namespace commands

namespace live {
/// A live command's record alone, as its `LiveCommands` shows it.
template <class Record>
requires detail::is_alternative<Record, Variant>::value std::ostream& operator<<(
    std::ostream& out, const Record& record) {
  // `Variant` means `live::Variant` here, so this template and its counterpart in `commands`
  // accept separate sets of records. Each has to sit in the namespace of its records, because that
  // is where argument-dependent lookup searches when one is streamed from elsewhere.
  return out << LiveCommands(record);
}
}  // namespace live

}  // namespace corvane
