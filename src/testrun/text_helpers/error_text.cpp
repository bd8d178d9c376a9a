#include "testrun/text_helpers/error_text.hpp"

#include <cstring>

namespace corvane::testrun {

std::string error_text(int error) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not be in `buffer`.
  return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace corvane::testrun
