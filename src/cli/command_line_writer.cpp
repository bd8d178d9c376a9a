#include "command_line_writer.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace corvane {
namespace {

std::string decimal(std::uint64_t n) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  (void)ec;  // 24 bytes always hold a 64-bit decimal
  return std::string(buf, end);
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
  ArgvBuilder& subcommand(std::string_view name) {
    argv_.emplace_back(name);
    return *this;
  }
  ArgvBuilder& positional(const std::string& value) {
    positionals_.push_back(value);
    return *this;
  }
  ArgvBuilder& positional(const std::optional<std::string>& value) {
    if (value) positional(*value);
    return *this;
  }
  ArgvBuilder& positional(std::uint64_t value) { return positional(decimal(value)); }
  ArgvBuilder& positional(std::uint32_t value) { return positional(decimal(value)); }
  ArgvBuilder& positionals(const std::vector<std::string>& values) {
    for (const std::string& v : values) positional(v);
    return *this;
  }
  ArgvBuilder& option(std::string_view long_name, const std::string& value) {
    std::string word = "--";
    word.append(long_name).append("=").append(value);
    options_.push_back(std::move(word));
    return *this;
  }
  ArgvBuilder& option(std::string_view long_name, const std::optional<std::string>& value) {
    if (value) option(long_name, *value);
    return *this;
  }
  ArgvBuilder& option(std::string_view long_name, std::uint64_t value) {
    return option(long_name, decimal(value));
  }
  ArgvBuilder& option(std::string_view long_name, const std::optional<std::uint64_t>& value) {
    if (value) option(long_name, decimal(*value));
    return *this;
  }
  ArgvBuilder& flag(std::string_view long_name, bool value) {
    if (value) options_.push_back(std::string("--").append(long_name));
    return *this;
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
  std::vector<std::string> argv_;
  std::vector<std::string> options_;
  std::vector<std::string> positionals_;
};

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

std::vector<std::string> write_live(ArgvBuilder b, const LiveCommands& live) {
  return std::visit(
      Overloaded{
          [&](const LiveCommands::Start& v) {
            return b.subcommand("start").positional(v.id).option("period", v.period).finish();
          },
          [&](const LiveCommands::Stop& v) {
            return b.subcommand("stop").positional(v.id).flag("all", v.all).finish();
          },
          [&](const LiveCommands::List&) { return b.subcommand("list").finish(); },
          [&](const LiveCommands::Commune& v) {
            return b.subcommand("commune").positional(v.self_id).finish();
          },
          [&](const LiveCommands::PulseWait& v) {
            return b.subcommand("pulse-wait").positional(v.seconds).finish();
          },
          [&](const LiveCommands::ListPsyches&) { return b.subcommand("list-psyches").finish(); },
          [&](const LiveCommands::ContextSave& v) {
            return b.subcommand("context-save")
                .positional(v.self_id)
                .positionals(v.summary)
                .finish();
          },
          [&](const LiveCommands::PsycheDownload& v) {
            return b.subcommand("psyche-download").positional(v.self_id).finish();
          },
          [&](const LiveCommands::ClearPsyche& v) {
            return b.subcommand("clear-psyche").positional(v.self_id).finish();
          },
          [&](const LiveCommands::Revive& v) {
            return b.subcommand("revive").positional(v.id).option("period", v.period).finish();
          },
          [&](const LiveCommands::BootSpine& v) {
            return b.subcommand("boot-spine").positional(v.id).finish();
          },
          [&](const LiveCommands::TimedPulse& v) {
            return b.subcommand("timed-pulse")
                .positional(v.self_id)
                .positional(v.time_spec)
                .positionals(v.message)
                .finish();
          },
          [&](const LiveCommands::Signoff& v) {
            return b.subcommand("signoff")
                .positional(v.id)
                .positional(v.has_psyche)
                .option("message", v.message)
                .finish();
          },
          [&](const LiveCommands::AmendSignoff& v) {
            return b.subcommand("amend-signoff")
                .positional(v.self_id)
                .positionals(v.message)
                .finish();
          },
      },
      live.value);
}

}  // namespace

std::vector<std::string> to_command_line(const Commands& command, std::string_view program) {
  auto start = [&](std::string_view name) { return ArgvBuilder(program, name); };
  return std::visit(
      Overloaded{
          [&](const Commands::Setup& v) {
            return start("setup").positional(v.id).positional(v.mode).finish();
          },
          [&](const Commands::Poll& v) {
            return start("poll")
                .positional(v.id)
                .positional(v.mode)
                .flag("setup", v.setup)
                .flag("live", v.live)
                .flag("psyche", v.psyche)
                .option("timeout", v.timeout)
                .option("session-id", v.session_id)
                .option("pulse-interval", v.pulse_interval)
                .finish();
          },
          [&](const Commands::Send& v) {
            return start("send")
                .positional(v.target)
                .positional(v.from)
                .option("reply-to", v.reply_to)
                .flag("deferred", v.deferred)
                .finish();
          },
          [&](const Commands::Ring& v) {
            return start("ring").positional(v.target).positional(v.from).finish();
          },
          [&](const Commands::List& v) { return start("list").flag("online", v.online).finish(); },
          [&](const Commands::Whoami&) { return start("whoami").finish(); },
          [&](const Commands::Stop& v) {
            return start("stop").positional(v.id).flag("all", v.all).finish();
          },
          [&](const Commands::CleanupSession& v) {
            return start("cleanup-session").positional(v.session_id).finish();
          },
          [&](const Commands::GsdSetup&) { return start("gsd-setup").finish(); },
          [&](const Commands::Reboot& v) { return start("reboot").positional(v.id).finish(); },
          [&](const Commands::Signoff& v) {
            return start("signoff").positional(v.id).positional(v.has_psyche).finish();
          },
          [&](const Commands::Stash& v) {
            return start("stash").positional(v.id).positional(v.has_psyche).finish();
          },
          [&](const Commands::Reply& v) {
            return start("reply").positional(v.sender).positional(v.my_id).finish();
          },
          [&](const Commands::SessionResume&) { return start("session-resume").finish(); },
          [&](const Commands::PluginSessionStart&) {
            return start("plugin-session-start").finish();
          },
          [&](const Commands::Live& v) { return write_live(start("live"), v.command); },
          [&](const Commands::HookSubagentStart&) { return start("hook-subagent-start").finish(); },
          [&](const Commands::HookSubagentStop&) { return start("hook-subagent-stop").finish(); },
          [&](const Commands::ListWorking& v) {
            return start("list-working").positional(v.self_id).finish();
          },
          [&](const Commands::PsycheWrapper& v) {
            return start("_psyche-wrapper")
                .positional(v.self_id)
                .positional(v.period)
                .positional(v.gen)
                .positional(v.session_name)
                .finish();
          },
          [&](const Commands::SpineWrapper& v) {
            return start("_spine-wrapper").positional(v.spine_id).positional(v.touch_id).finish();
          },
          [&](const Commands::TouchWrapper& v) {
            return start("_touch-wrapper").positional(v.spine_id).positional(v.touch_id).finish();
          },
          [&](const Commands::HookCheck&) { return start("hook-check").finish(); },
          [&](const Commands::HookIdle&) { return start("hook-idle").finish(); },
          [&](const Commands::HookPrompt&) { return start("hook-prompt").finish(); },
          [&](const Commands::Doctor& v) { return start("doctor").flag("fix", v.fix).finish(); },
          [&](const Commands::EchoCommune& v) {
            return start("_echo-commune")
                .positional(v.session_uuid)
                .positional(v.self_id)
                .positional(v.psyche_id)
                .finish();
          },
      },
      command.value);
}

}  // namespace corvane
