#include <cstdio>

#include "writers.hpp"

namespace generate {
namespace {

// Text for the man macros: hyphens and backslashes escaped, a control character at a
// line start defused, and anything beyond ASCII written as a named glyph, so that
// groff reads every byte as the text it is.
std::string roff(const std::string& text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c == '-') {
      out += "\\-";
    } else if (c == '\\') {
      out += "\\e";
    } else if ((c == '.' || c == '\'') && (k == 0 || text[k - 1] == '\n')) {
      out += "\\&";
      out += static_cast<char>(c);
    } else if (c == '"') {
      out += "\\(dq";  // also safe inside a quoted macro argument
    } else if (c == '`') {
      out += "\\(ga";
    } else if (c == '\'') {
      out += "\\(aq";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Decode one UTF-8 sequence; the grammar's texts are valid UTF-8.
      const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      unsigned code = c & (length == 4 ? 0x07u : length == 3 ? 0x0Fu : 0x1Fu);
      for (int m = 1; m < length && k + 1 < text.size(); ++m)
        code = (code << 6) | (text[++k] & 0x3Fu);
      char glyph[16];
      std::snprintf(glyph, sizeof glyph, "\\[u%04X]", code);
      out += glyph;
    }
  }
  return out;
}

void paragraph(std::string& out, const std::string& text) {
  if (text.empty()) return;
  // An empty line in roff text is a blank line on the page; keep the text's own lines.
  std::string::size_type start = 0;
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    const std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    out += line.empty() ? ".br\n" : roff(line) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void options_list(std::string& out, const std::vector<OptionOutline>& options) {
  for (const OptionOutline& option : options) {
    out += ".TP\n";
    if (option.short_name != '\0') out += "\\fB\\-" + std::string(1, option.short_name) + "\\fR, ";
    out += "\\fB\\-\\-" + roff(option.long_name) + "\\fR";
    if (option.takes_value) out += " \\fI" + roff(option.value_name) + "\\fR";
    out += "\n";
    paragraph(out, option.help);
  }
}

void command_section(std::string& out, const CommandOutline& command) {
  out += ".SS \"" + roff(command.usage) + "\"\n";
  paragraph(out, command.about);
  for (const PositionalOutline& positional : command.positionals) {
    out += ".TP\n\\fI" + roff(positional.usage_form) + "\\fR\n";
    paragraph(out, positional.help);
  }
  if (!command.is_builtin_help) options_list(out, command.options);
  for (const CommandOutline& sub : command.subcommands) command_section(out, sub);
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::string man_page(const CommandOutline& root) {
  std::string out = ".\\\" Generated from the " + root.name + " command grammar; do not edit.\n";
  out +=
      ".TH " + upper(roff(root.name)) + " 1 \"\" \"" + roff(root.name) + "\" \"User Commands\"\n";
  // No hyphenation: a broken option name or command word could not be typed as shown.
  out += ".nh\n";
  out += ".SH NAME\n" + roff(root.name) + " \\- " + roff(root.about) + "\n";
  out += ".SH SYNOPSIS\n.B " + roff(root.name) + "\n" +
         roff(root.usage.substr(root.name.size() + 1)) + "\n";
  out += ".SH DESCRIPTION\n";
  paragraph(out, root.about + ".");
  out += ".SH OPTIONS\n";
  options_list(out, root.options);
  out += ".SH COMMANDS\n";
  for (const CommandOutline& sub : root.subcommands) command_section(out, sub);
  out += ".SH EXIT STATUS\n";
  paragraph(
      out,
      "0 after a command line that parses, and after a help request. 1 when standard output "
      "cannot be written. 2 when the command line is refused, with the error and the usage on "
      "standard error; " +
          root.name +
          " alone, and a command group alone, show their help there "
          "and end with 2 as well.");
  return out;
}

}  // namespace generate
