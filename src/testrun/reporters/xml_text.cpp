#include "testrun/reporters/xml_text.hpp"

#include <span>

#include "text/escape.hpp"

namespace corvane::testrun {
namespace {

// Everywhere: the markup characters, so that nothing in the text opens or closes
// anything, and the carriage return, which a reader would turn into a line feed.
// Then, in attribute values only: tab and line feed, which a reader turns into spaces.
constexpr text::ShortEscape kReferences[] = {
    {U'&', "&amp;"},   {U'<', "&lt;"},   {U'>', "&gt;"},  {U'"', "&quot;"},
    {U'\'', "&apos;"}, {U'\r', "&#13;"}, {U'\t', "&#9;"}, {U'\n', "&#10;"},
};
constexpr std::size_t kEverywhere = 6;

// Characters XML 1.0 cannot carry at all, shown visibly instead: the C0 controls that
// have no reference above, U+FFFE and U+FFFF.
constexpr bool outside_xml(char32_t code_point) {
  return (code_point < 0x20 && code_point != U'\t' && code_point != U'\n') ||
         code_point == 0xFFFE || code_point == 0xFFFF;
}

constexpr text::EscapePolicy kContent{std::span(kReferences).first(kEverywhere), outside_xml,
                                      /*ascii_as_byte=*/true, text::InvalidBytes::Replace,
                                      text::HexCase::Lower};
constexpr text::EscapePolicy kAttribute{kReferences, outside_xml, /*ascii_as_byte=*/true,
                                        text::InvalidBytes::Replace, text::HexCase::Lower};

}  // namespace

void append_xml_text(std::string& out, std::string_view bytes, XmlPlace place) {
  text::append_escaped(out, bytes, place == XmlPlace::Attribute ? kAttribute : kContent);
}

std::string xml_text(std::string_view bytes, XmlPlace place) {
  return text::escaped(bytes, place == XmlPlace::Attribute ? kAttribute : kContent);
}

}  // namespace corvane::testrun
