#pragma once
// The threads a case starts without testrun::HelperThread (see case_threads.cpp).

namespace corvane::testrun {

/// Before the first case: looks up the C library's pthread_create, which the stand-in
/// defined beside this calls. Calling it is also what takes that stand-in into a link
/// against the static library where a shared library (a sanitizer's runtime) defines
/// pthread_create before the library is searched.
void prepare_case_threads() noexcept;

}  // namespace corvane::testrun
