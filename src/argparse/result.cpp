#include "argparse/result.hpp"

namespace corvane::argparse {

BadResultAccess::BadResultAccess(std::string_view accessor, const ParseError* error)
    : what_("argparse::Result::") {
  what_ += accessor;
  // Null means the Result held a value and error() was called on it; error_ then stays empty.
  if (error != nullptr) {
    what_ += " called on an error (";
    what_ += to_string(error->kind());
    what_ += "): ";
    what_ += error->message();
    error_ = *error;
  } else {
    what_ += " called on a value";
  }
}

const char* BadResultAccess::what() const noexcept { return what_.c_str(); }

namespace detail {

void wrong_side_of_result(std::string_view accessor, const ParseError* error) {
  throw BadResultAccess(accessor, error);
}

}  // namespace detail
}  // namespace corvane::argparse
