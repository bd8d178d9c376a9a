#pragma once
// The typed records a parsed corvane command line turns into. Field order is
// declaration order: it is the order of the command's arguments, of the conversion
// and of the diagnostic text.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

namespace detail {
template <class T, class Variant>
struct is_alternative;
template <class T, class... Ts>
struct is_alternative<T, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {};
}  // namespace detail

/// A tagged union of record types with value semantics; the nested types name the
/// variants (`Commands::Send`), `value` holds the one in use.
template <class Variant>
struct RecordVariant {
  Variant value;

  template <class V>
    requires detail::is_alternative<std::remove_cvref_t<V>, Variant>::value
  RecordVariant(V&& v) : value(std::forward<V>(v)) {}  // NOLINT: implicit by design

  /// Whether the variant in use is `V`.
  template <class V>
  bool is() const { return std::holds_alternative<V>(value); }
  /// The variant `V` when it is the one in use, otherwise null.
  template <class V>
  const V* get_if() const { return std::get_if<V>(&value); }
  template <class V>
  V* get_if() { return std::get_if<V>(&value); }

  friend bool operator==(const RecordVariant&, const RecordVariant&) = default;
};

/// The subcommands of `live`, in the order of its help listing.
struct LiveCommands;
namespace live {
struct Start {
  std::string id;
  std::optional<std::uint64_t> period;
  friend bool operator==(const Start&, const Start&) = default;
};
struct Stop {
  std::optional<std::string> id;
  bool all = false;
  friend bool operator==(const Stop&, const Stop&) = default;
};
struct List {
  friend bool operator==(const List&, const List&) = default;
};
struct Commune {
  std::optional<std::string> self_id;
  friend bool operator==(const Commune&, const Commune&) = default;
};
struct PulseWait {
  std::uint64_t seconds = 0;
  friend bool operator==(const PulseWait&, const PulseWait&) = default;
};
struct ListPsyches {
  friend bool operator==(const ListPsyches&, const ListPsyches&) = default;
};
struct ContextSave {
  std::string self_id;
  std::vector<std::string> summary;
  friend bool operator==(const ContextSave&, const ContextSave&) = default;
};
struct PsycheDownload {
  std::optional<std::string> self_id;
  friend bool operator==(const PsycheDownload&, const PsycheDownload&) = default;
};
struct ClearPsyche {
  std::optional<std::string> self_id;
  friend bool operator==(const ClearPsyche&, const ClearPsyche&) = default;
};
struct Revive {
  std::string id;
  std::optional<std::uint64_t> period;
  friend bool operator==(const Revive&, const Revive&) = default;
};
struct BootSpine {
  std::string id;
  friend bool operator==(const BootSpine&, const BootSpine&) = default;
};
struct TimedPulse {
  std::string self_id;
  std::string time_spec;
  std::vector<std::string> message;
  friend bool operator==(const TimedPulse&, const TimedPulse&) = default;
};
struct Signoff {
  std::string id;
  std::optional<std::string> has_psyche;
  std::optional<std::string> message;
  friend bool operator==(const Signoff&, const Signoff&) = default;
};
struct AmendSignoff {
  std::string self_id;
  std::vector<std::string> message;
  friend bool operator==(const AmendSignoff&, const AmendSignoff&) = default;
};
using Variant = std::variant<Start, Stop, List, Commune, PulseWait, ListPsyches, ContextSave,
                             PsycheDownload, ClearPsyche, Revive, BootSpine, TimedPulse, Signoff,
                             AmendSignoff>;
}  // namespace live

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
  std::string mode;
  friend bool operator==(const Setup&, const Setup&) = default;
};
struct Poll {
  std::string id;
  std::string mode;
  bool setup = false;
  bool live = false;
  bool psyche = false;
  std::uint64_t timeout = 0;
  std::optional<std::string> session_id;
  std::optional<std::uint64_t> pulse_interval;
  friend bool operator==(const Poll&, const Poll&) = default;
};
struct Send {
  std::string target;
  std::optional<std::string> from;
  std::optional<std::string> reply_to;
  bool deferred = false;
  friend bool operator==(const Send&, const Send&) = default;
};
struct Ring {
  std::string target;
  std::optional<std::string> from;
  friend bool operator==(const Ring&, const Ring&) = default;
};
struct List {
  bool online = false;
  friend bool operator==(const List&, const List&) = default;
};
struct Whoami {
  friend bool operator==(const Whoami&, const Whoami&) = default;
};
struct Stop {
  std::optional<std::string> id;
  bool all = false;
  friend bool operator==(const Stop&, const Stop&) = default;
};
struct CleanupSession {
  std::optional<std::string> session_id;
  friend bool operator==(const CleanupSession&, const CleanupSession&) = default;
};
struct GsdSetup {
  friend bool operator==(const GsdSetup&, const GsdSetup&) = default;
};
struct Reboot {
  std::optional<std::string> id;
  friend bool operator==(const Reboot&, const Reboot&) = default;
};
struct Signoff {
  std::string id;
  std::optional<std::string> has_psyche;
  friend bool operator==(const Signoff&, const Signoff&) = default;
};
struct Stash {
  std::string id;
  std::optional<std::string> has_psyche;
  friend bool operator==(const Stash&, const Stash&) = default;
};
struct Reply {
  std::string sender;
  std::optional<std::string> my_id;
  friend bool operator==(const Reply&, const Reply&) = default;
};
struct SessionResume {
  friend bool operator==(const SessionResume&, const SessionResume&) = default;
};
struct PluginSessionStart {
  friend bool operator==(const PluginSessionStart&, const PluginSessionStart&) = default;
};
struct Live {
  LiveCommands command;
  friend bool operator==(const Live&, const Live&) = default;
};
struct HookSubagentStart {
  friend bool operator==(const HookSubagentStart&, const HookSubagentStart&) = default;
};
struct HookSubagentStop {
  friend bool operator==(const HookSubagentStop&, const HookSubagentStop&) = default;
};
struct ListWorking {
  std::optional<std::string> self_id;
  friend bool operator==(const ListWorking&, const ListWorking&) = default;
};
struct PsycheWrapper {
  std::string self_id;
  std::uint64_t period = 0;
  std::uint32_t gen = 0;
  std::string session_name;
  friend bool operator==(const PsycheWrapper&, const PsycheWrapper&) = default;
};
struct SpineWrapper {
  std::string spine_id;
  std::string touch_id;
  friend bool operator==(const SpineWrapper&, const SpineWrapper&) = default;
};
struct TouchWrapper {
  std::string spine_id;
  std::string touch_id;
  friend bool operator==(const TouchWrapper&, const TouchWrapper&) = default;
};
struct HookCheck {
  friend bool operator==(const HookCheck&, const HookCheck&) = default;
};
struct HookIdle {
  friend bool operator==(const HookIdle&, const HookIdle&) = default;
};
struct HookPrompt {
  friend bool operator==(const HookPrompt&, const HookPrompt&) = default;
};
struct Doctor {
  bool fix = false;
  friend bool operator==(const Doctor&, const Doctor&) = default;
};
struct EchoCommune {
  std::string session_uuid;
  std::string self_id;
  std::string psyche_id;
  friend bool operator==(const EchoCommune&, const EchoCommune&) = default;
};
using Variant =
    std::variant<Setup, Poll, Send, Ring, List, Whoami, Stop, CleanupSession, GsdSetup, Reboot,
                 Signoff, Stash, Reply, SessionResume, PluginSessionStart, Live, HookSubagentStart,
                 HookSubagentStop, ListWorking, PsycheWrapper, SpineWrapper, TouchWrapper, HookCheck,
                 HookIdle, HookPrompt, Doctor, EchoCommune>;
}  // namespace commands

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
  std::optional<Commands> command;
  friend bool operator==(const Cli&, const Cli&) = default;
};

}  // namespace corvane
