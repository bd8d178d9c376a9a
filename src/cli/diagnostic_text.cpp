#include "cli/diagnostic_text.hpp"

#include <cstddef>
#include <variant>

#include "cli/unicode.hpp"
#include "text/decimal_digits.hpp"
#include "text/escape.hpp"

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

void put_number(Out& out, std::uint64_t n) {
  text::DigitBuffer digits;
  out.put(text::decimal_digits(n, digits));
}

// A character that does not show, or that would join the quote or the character before
// it, is written by its number so that what is shown is what the text holds.
bool escape_by_number(char32_t cp) {
  return unicode::is_not_printable(cp) || unicode::is_grapheme_extend(cp);
}

// Broken bytes get a form no character's escape can take, so the text stays one line
// and unambiguous.
constexpr text::EscapePolicy kDiagnosticEscapes{
    text::double_quoted_escapes, escape_by_number,
    /*ascii_as_byte=*/false, text::InvalidBytes::BracedHex, text::HexCase::Lower};

void render(Out& out, std::string_view value) {
  std::string quoted = "\"";
  text::append_escaped(quoted, value, kDiagnosticEscapes);
  quoted += '"';
  out.put(quoted);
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

// A record by its name and its rows, fields in declaration order.
template <class Record>
void render_record(Out& o, const Record& v) {
  RecordWriter writer(o, Record::record_name);
  for_each_field<Record>([&](const auto& row) { writer.field(row.arg.id, v.*row.member); });
  writer.end();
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

std::ostream& operator<<(std::ostream& out, const Cli& value) {
  StreamSink sink(out);
  Out text(sink);
  RecordWriter(text, "Cli").field("command", value.command).end();
  return out;
}

namespace {
template <class Value>
std::ostream& stream_diagnostic_text(std::ostream& out, const Value& value) {
  StreamSink sink(out);
  diagnostic_text(value, sink);
  return out;
}
}  // namespace

std::ostream& operator<<(std::ostream& out, const Commands& value) {
  return stream_diagnostic_text(out, value);
}

std::ostream& operator<<(std::ostream& out, const LiveCommands& value) {
  return stream_diagnostic_text(out, value);
}

}  // namespace corvane
