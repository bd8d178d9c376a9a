#pragma once
// The C library's entry points that the runner's library defines for the whole
// program: freopen and the wide-character output functions, which capture's stand-ins
// need (see c_library_overrides.cpp and the reference).

namespace corvane::testrun {

/// Looks up the C library's own definitions of those entry points, before any case
/// runs: the lookup takes the dynamic loader's lock, which a thread of the case could
/// hold when another forks.
void resolve_c_library_entry_points();

}  // namespace corvane::testrun
