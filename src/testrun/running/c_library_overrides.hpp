#pragma once
// The C library's entry points that the runner's library defines for the whole
// program: freopen and the wide-character output functions, which capture's stand-ins
// need (see c_library_overrides.cpp and the reference).

namespace corvane::testrun {

/// Does nothing; capture calls it so that every program that links capture links the
/// definitions too (from a static library, the linker takes a file only for a name
/// something asks for, and the C library's own would be used instead).
void link_c_library_overrides();

}  // namespace corvane::testrun
