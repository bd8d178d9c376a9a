#pragma once
// The system's description of an error number, as the runner's messages quote it.

#include <string>

namespace corvane::testrun {

/// The description of `error` ("Broken pipe", "No such file or directory", ...).
std::string error_text(int error);

}  // namespace corvane::testrun
