#pragma once
// Making a folder that a caller named, as `mkdir -p` does.

#include <string>

namespace corvane::testrun {

/// Makes `path` and every missing folder above it, and checks that it is a folder this
/// process can make files in. Returns 0, or the system's error number (ENOTDIR when
/// the path names something else).
int make_directories(const std::string& path);

}  // namespace corvane::testrun
