#include "testrun/reporters/xml_text.hpp"

#include "text/utf8.hpp"

namespace testrun {
namespace {

constexpr char hex[] = "0123456789abcdef";

}  // namespace

std::string xml_text(std::string_view bytes, XmlPlace place) {
  const std::string text = ::text::repair_utf8(bytes);
  std::string xml;
  xml.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        xml += "&amp;";
        continue;
      case '<':
        xml += "&lt;";
        continue;
      case '>':
        xml += "&gt;";
        continue;
      case '"':
        xml += "&quot;";
        continue;
      case '\'':
        xml += "&apos;";
        continue;
      case '\t':
        xml += place == XmlPlace::Attribute ? "&#9;" : "\t";
        continue;
      case '\n':
        xml += place == XmlPlace::Attribute ? "&#10;" : "\n";
        continue;
      case '\r':
        xml += "&#13;";
        continue;
      default:
        break;
    }
    if (byte < 0x20) {
      xml += "\\x";
      xml += hex[byte >> 4];
      xml += hex[byte & 0xF];
    } else if (byte == 0xEF && text.compare(at, 2, "\xEF\xBF") == 0 && at + 2 < text.size() &&
               (text[at + 2] == '\xBE' || text[at + 2] == '\xBF')) {
      // The text is well-formed UTF-8 by now, so these three bytes are U+FFFE or U+FFFF.
      xml += text[at + 2] == '\xBE' ? "\\u{fffe}" : "\\u{ffff}";
      at += 2;
    } else {
      xml += c;
    }
  }
  return xml;
}

}  // namespace testrun
