#include "diagnostic_text.hpp"

#include <charconv>
#include <cstddef>
#include <variant>

#include "unicode.hpp"

namespace corvane {

bool StringSink::write(std::string_view text) {
  out_.append(text);
  return true;
}

bool StreamSink::write(std::string_view text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out_);
}

namespace {

// Stops writing at the first failure of the sink, so a broken sink is told once and the
// caller learns of it from the result.
class Out {
 public:
  explicit Out(TextSink& sink) : sink_(sink) {}
  void put(std::string_view text) {
    if (ok_ && !text.empty()) ok_ = sink_.write(text);
  }
  bool ok() const { return ok_; }

 private:
  TextSink& sink_;
  bool ok_ = true;
};

void put_number(Out& out, std::uint64_t n, int base = 10) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n, base);
  (void)ec;  // 24 bytes hold any 64-bit number in base 10 or 16
  out.put(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

// One well-formed UTF-8 sequence at the front of `s`, or none. Overlong forms, encoded
// surrogates and values above U+10FFFF are not well formed.
struct Decoded {
  char32_t code_point;
  std::size_t length;  // 0 when the bytes at the front are not well formed
};

Decoded decode_utf8(std::string_view s) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return i < s.size() && byte(i) >= lo && byte(i) <= hi;
  };
  const unsigned b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (cont(1)) return {static_cast<char32_t>(((b0 & 0x1F) << 6) | (byte(1) & 0x3F)), 2};
    return {0, 0};
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
    if (cont(1, lo, hi) && cont(2)) {
      return {static_cast<char32_t>(((b0 & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F)),
              3};
    }
    return {0, 0};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (cont(1, lo, hi) && cont(2) && cont(3)) {
      return {static_cast<char32_t>(((b0 & 0x07) << 18) | ((byte(1) & 0x3F) << 12) |
                                    ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F)),
              4};
    }
  }
  return {0, 0};
}

// The escape a code point needs, or an empty view when it is written as it is.
std::string_view simple_escape(char32_t cp) {
  switch (cp) {
    case U'"': return "\\\"";
    case U'\\': return "\\\\";
    case U'\t': return "\\t";
    case U'\n': return "\\n";
    case U'\r': return "\\r";
    case U'\0': return "\\0";
    default: return {};
  }
}

void render(Out& out, std::string_view text) {
  out.put("\"");
  // Characters written unchanged are passed on in runs rather than one by one.
  std::size_t run_start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const Decoded d = decode_utf8(text.substr(i));
    if (d.length == 0) {
      // Not UTF-8: the byte is shown as \x{..}, which no character's rendering can
      // produce, so the text stays one line and unambiguous.
      out.put(text.substr(run_start, i - run_start));
      out.put("\\x{");
      put_number(out, static_cast<unsigned char>(text[i]), 16);
      out.put("}");
      run_start = ++i;
      continue;
    }
    const std::string_view escape = simple_escape(d.code_point);
    const bool as_code = escape.empty() && (unicode::is_not_printable(d.code_point) ||
                                            unicode::is_grapheme_extend(d.code_point));
    if (!escape.empty() || as_code) {
      out.put(text.substr(run_start, i - run_start));
      if (as_code) {
        out.put("\\u{");
        put_number(out, d.code_point, 16);
        out.put("}");
      } else {
        out.put(escape);
      }
      run_start = i + d.length;
    }
    i += d.length;
  }
  out.put(text.substr(run_start));
  out.put("\"");
}

void render(Out& out, bool value) { out.put(value ? "true" : "false"); }
void render(Out& out, std::uint64_t value) { put_number(out, value); }
void render(Out& out, std::uint32_t value) { put_number(out, value); }

template <class T>
void render(Out& out, const std::optional<T>& value) {
  if (!value) {
    out.put("None");
    return;
  }
  out.put("Some(");
  render(out, *value);
  out.put(")");
}

void render(Out& out, const std::vector<std::string>& values) {
  out.put("[");
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.put(", ");
    render(out, std::string_view(values[i]));
  }
  out.put("]");
}

void render(Out& out, const LiveCommands& value);

// `Name`, or `Name { a: .., b: .. }` once fields are added.
class RecordWriter {
 public:
  RecordWriter(Out& out, std::string_view name) : out_(out) { out_.put(name); }
  template <class T>
  RecordWriter& field(std::string_view name, const T& value) {
    out_.put(first_ ? " { " : ", ");
    first_ = false;
    out_.put(name);
    out_.put(": ");
    if constexpr (std::is_same_v<T, std::string>) {
      render(out_, std::string_view(value));
    } else {
      render(out_, value);
    }
    return *this;
  }
  void end() {
    if (!first_) out_.put(" }");
  }

 private:
  Out& out_;
  bool first_ = true;
};

// --- LiveCommands, fields in declaration order ---

void render_record(Out& o, const live::Start& v) {
  RecordWriter(o, "Start").field("id", v.id).field("period", v.period).end();
}
void render_record(Out& o, const live::Stop& v) {
  RecordWriter(o, "Stop").field("id", v.id).field("all", v.all).end();
}
void render_record(Out& o, const live::List&) { RecordWriter(o, "List").end(); }
void render_record(Out& o, const live::Commune& v) {
  RecordWriter(o, "Commune").field("self_id", v.self_id).end();
}
void render_record(Out& o, const live::PulseWait& v) {
  RecordWriter(o, "PulseWait").field("seconds", v.seconds).end();
}
void render_record(Out& o, const live::ListPsyches&) { RecordWriter(o, "ListPsyches").end(); }
void render_record(Out& o, const live::ContextSave& v) {
  RecordWriter(o, "ContextSave").field("self_id", v.self_id).field("summary", v.summary).end();
}
void render_record(Out& o, const live::PsycheDownload& v) {
  RecordWriter(o, "PsycheDownload").field("self_id", v.self_id).end();
}
void render_record(Out& o, const live::ClearPsyche& v) {
  RecordWriter(o, "ClearPsyche").field("self_id", v.self_id).end();
}
void render_record(Out& o, const live::Revive& v) {
  RecordWriter(o, "Revive").field("id", v.id).field("period", v.period).end();
}
void render_record(Out& o, const live::BootSpine& v) {
  RecordWriter(o, "BootSpine").field("id", v.id).end();
}
void render_record(Out& o, const live::TimedPulse& v) {
  RecordWriter(o, "TimedPulse")
      .field("self_id", v.self_id)
      .field("time_spec", v.time_spec)
      .field("message", v.message)
      .end();
}
void render_record(Out& o, const live::Signoff& v) {
  RecordWriter(o, "Signoff")
      .field("id", v.id)
      .field("has_psyche", v.has_psyche)
      .field("message", v.message)
      .end();
}
void render_record(Out& o, const live::AmendSignoff& v) {
  RecordWriter(o, "AmendSignoff").field("self_id", v.self_id).field("message", v.message).end();
}

// --- Commands, fields in declaration order ---

void render_record(Out& o, const commands::Setup& v) {
  RecordWriter(o, "Setup").field("id", v.id).field("mode", v.mode).end();
}
void render_record(Out& o, const commands::Poll& v) {
  RecordWriter(o, "Poll")
      .field("id", v.id)
      .field("mode", v.mode)
      .field("setup", v.setup)
      .field("live", v.live)
      .field("psyche", v.psyche)
      .field("timeout", v.timeout)
      .field("session_id", v.session_id)
      .field("pulse_interval", v.pulse_interval)
      .end();
}
void render_record(Out& o, const commands::Send& v) {
  RecordWriter(o, "Send")
      .field("target", v.target)
      .field("from", v.from)
      .field("reply_to", v.reply_to)
      .field("deferred", v.deferred)
      .end();
}
void render_record(Out& o, const commands::Ring& v) {
  RecordWriter(o, "Ring").field("target", v.target).field("from", v.from).end();
}
void render_record(Out& o, const commands::List& v) {
  RecordWriter(o, "List").field("online", v.online).end();
}
void render_record(Out& o, const commands::Whoami&) { RecordWriter(o, "Whoami").end(); }
void render_record(Out& o, const commands::Stop& v) {
  RecordWriter(o, "Stop").field("id", v.id).field("all", v.all).end();
}
void render_record(Out& o, const commands::CleanupSession& v) {
  RecordWriter(o, "CleanupSession").field("session_id", v.session_id).end();
}
void render_record(Out& o, const commands::GsdSetup&) { RecordWriter(o, "GsdSetup").end(); }
void render_record(Out& o, const commands::Reboot& v) {
  RecordWriter(o, "Reboot").field("id", v.id).end();
}
void render_record(Out& o, const commands::Signoff& v) {
  RecordWriter(o, "Signoff").field("id", v.id).field("has_psyche", v.has_psyche).end();
}
void render_record(Out& o, const commands::Stash& v) {
  RecordWriter(o, "Stash").field("id", v.id).field("has_psyche", v.has_psyche).end();
}
void render_record(Out& o, const commands::Reply& v) {
  RecordWriter(o, "Reply").field("sender", v.sender).field("my_id", v.my_id).end();
}
void render_record(Out& o, const commands::SessionResume&) { RecordWriter(o, "SessionResume").end(); }
void render_record(Out& o, const commands::PluginSessionStart&) {
  RecordWriter(o, "PluginSessionStart").end();
}
void render_record(Out& o, const commands::Live& v) {
  RecordWriter(o, "Live").field("command", v.command).end();
}
void render_record(Out& o, const commands::HookSubagentStart&) {
  RecordWriter(o, "HookSubagentStart").end();
}
void render_record(Out& o, const commands::HookSubagentStop&) {
  RecordWriter(o, "HookSubagentStop").end();
}
void render_record(Out& o, const commands::ListWorking& v) {
  RecordWriter(o, "ListWorking").field("self_id", v.self_id).end();
}
void render_record(Out& o, const commands::PsycheWrapper& v) {
  RecordWriter(o, "PsycheWrapper")
      .field("self_id", v.self_id)
      .field("period", v.period)
      .field("gen", v.gen)
      .field("session_name", v.session_name)
      .end();
}
void render_record(Out& o, const commands::SpineWrapper& v) {
  RecordWriter(o, "SpineWrapper").field("spine_id", v.spine_id).field("touch_id", v.touch_id).end();
}
void render_record(Out& o, const commands::TouchWrapper& v) {
  RecordWriter(o, "TouchWrapper").field("spine_id", v.spine_id).field("touch_id", v.touch_id).end();
}
void render_record(Out& o, const commands::HookCheck&) { RecordWriter(o, "HookCheck").end(); }
void render_record(Out& o, const commands::HookIdle&) { RecordWriter(o, "HookIdle").end(); }
void render_record(Out& o, const commands::HookPrompt&) { RecordWriter(o, "HookPrompt").end(); }
void render_record(Out& o, const commands::Doctor& v) {
  RecordWriter(o, "Doctor").field("fix", v.fix).end();
}
void render_record(Out& o, const commands::EchoCommune& v) {
  RecordWriter(o, "EchoCommune")
      .field("session_uuid", v.session_uuid)
      .field("self_id", v.self_id)
      .field("psyche_id", v.psyche_id)
      .end();
}

void render(Out& out, const LiveCommands& value) {
  std::visit([&](const auto& v) { render_record(out, v); }, value.value);
}

void render(Out& out, const Commands& value) {
  std::visit([&](const auto& v) { render_record(out, v); }, value.value);
}

template <class T>
bool render_into(TextSink& sink, const T& value) {
  Out out(sink);
  render(out, value);
  return out.ok();
}

}  // namespace

bool diagnostic_text(const Commands& value, TextSink& sink) { return render_into(sink, value); }
bool diagnostic_text(const LiveCommands& value, TextSink& sink) { return render_into(sink, value); }
bool diagnostic_text(std::string_view text, TextSink& sink) { return render_into(sink, text); }
bool diagnostic_text(const std::string& text, TextSink& sink) {
  return render_into(sink, std::string_view(text));
}
bool diagnostic_text(const char* text, TextSink& sink) {
  return render_into(sink, text ? std::string_view(text) : std::string_view());
}
bool diagnostic_text(const std::optional<std::string>& value, TextSink& sink) {
  return render_into(sink, value);
}
bool diagnostic_text(bool value, TextSink& sink) { return render_into(sink, value); }
bool diagnostic_text(std::uint64_t value, TextSink& sink) { return render_into(sink, value); }
bool diagnostic_text(std::uint32_t value, TextSink& sink) { return render_into(sink, value); }
bool diagnostic_text(const std::optional<std::uint64_t>& value, TextSink& sink) {
  return render_into(sink, value);
}
bool diagnostic_text(const std::vector<std::string>& value, TextSink& sink) {
  return render_into(sink, value);
}

}  // namespace corvane
