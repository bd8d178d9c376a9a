#include "argparse/result.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace argparse::detail {

void wrong_side_of_result(std::string_view accessor, const ParseError* error) {
  std::string text = "argparse::Result::";
  text += accessor;
  if (error != nullptr) {
    text += " called on an error (";
    text += to_string(error->kind());
    text += "): ";
    text += error->message();
  } else {
    text += " called on a value";
  }
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace argparse::detail
