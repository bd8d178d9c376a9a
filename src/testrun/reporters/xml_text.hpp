#pragma once
// Any bytes as XML 1.0 character data or attribute values.

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::testrun {

/// Where the text goes: attribute values need their line ends and tabs as
/// character references, or a reader turns them into spaces.
enum class XmlPlace : std::uint8_t { Content, Attribute };

/// `bytes` as text that XML 1.0 reads back as written: ill-formed UTF-8 becomes
/// U+FFFD; the five markup characters become entities (so "]]>" and tags cannot end
/// or open anything); a carriage return, and in attributes also tab and line feed,
/// becomes a character reference; every other character that XML 1.0 cannot carry
/// at all (the remaining C0 controls, U+FFFE and U+FFFF) is written visibly as
/// "\x1b" or "\u{fffe}".
std::string xml_text(std::string_view bytes, XmlPlace place);

/// No character grows past this many bytes in `xml_text` ("&quot;").
inline constexpr std::size_t xml_text_growth = 6;

/// Appends `xml_text(bytes, place)` to `out`; allocates nothing when `out` has room
/// for `xml_text_growth` times the size of `bytes` more.
void append_xml_text(std::string& out, std::string_view bytes, XmlPlace place);

}  // namespace corvane::testrun
