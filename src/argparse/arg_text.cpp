/*
 * Assembles an argument's spelling from whichever names are set; a positional has no dash form, so
 * display_name hands it to usage_form.
 */
#include "argparse/arg_text.hpp"

#include "argparse/lookup.hpp"

namespace corvane::argparse::detail {

std::string usage_form(const Arg& arg) {
  std::string out;
  out += arg.required ? '<' : '[';
  out += arg.value_name;
  out += arg.required ? '>' : ']';
  if (is_list(arg)) out += "...";
  return out;
}

std::string display_name(const Arg& arg) {
  if (arg.is_positional()) return usage_form(arg);
  std::string out;
  if (arg.short_name != '\0') {
    out += '-';
    out += arg.short_name;
    // A comma needs both names: 'm' alone gives "-m", with "message" it gives "-m, --message".
    if (!arg.long_name.empty()) out += ", ";
  }
  if (!arg.long_name.empty()) {
    out += "--";
    out += arg.long_name;
  }
  if (arg.takes_value()) {
    out += " <";
    out += arg.value_name;
    out += '>';
  }
  return out;
}

}  // namespace corvane::argparse::detail
