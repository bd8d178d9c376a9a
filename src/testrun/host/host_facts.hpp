#pragma once
// Facts about the machine and the moment that only reports and seeds need.

#include <cstdint>
#include <string>

namespace corvane::testrun {

/// The machine's host name, or "localhost" when the system gives none.
std::string host_name();

/// The current UTC time as ISO 8601 without a zone, "2026-12-16T02:03:48".
std::string utc_timestamp();

/// A seed for `--shuffle` that differs from run to run.
std::uint64_t fresh_seed();

}  // namespace corvane::testrun
