#include "testrun/text_helpers/display_text.hpp"

#include "text/escape.hpp"

namespace corvane::testrun {
namespace {

// A refusal repeats the word as it stands, unquoted; broken bytes are shown as the
// replacement character, as everywhere else the runner prints foreign text.
constexpr text::EscapePolicy kDisplay{text::line_escapes, text::is_control, /*ascii_as_byte=*/true,
                                      text::InvalidBytes::Replace, text::HexCase::Lower};

}  // namespace

std::string display_text(std::string_view shown) { return text::escaped(shown, kDisplay); }

}  // namespace corvane::testrun
