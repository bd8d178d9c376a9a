#pragma once
// Which cases of a registry a run lists or runs.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testrun/case.hpp"
#include "testrun/options/options.hpp"
#include "testrun/reporters/run_events.hpp"

namespace corvane::testrun {

/// The selected cases in registry order, and how many were left out.
struct Selection {
  std::vector<SelectedCase> cases;
  std::size_t filtered_out = 0;
};

/// Names to keep and names to leave out, matched as the command line's filters and
/// `--skip` values are (substrings, or whole names with `--exact`).
struct NameFilter {
  std::vector<std::string> keep;   ///< empty: every name
  std::vector<std::string> leave;  ///< empty: none
};

/// A filter handed over by a build system (TESTBRIDGE_TEST_ONLY). Names are separated
/// by single colons (a run of two or more belongs to a name, as in a table case's
/// `table::row`); a `-` that starts the value or follows a separator starts the names
/// to leave out, and every name after it is one; any other `-` is part of a name.
/// Empty names are dropped, so an empty value filters nothing.
NameFilter read_test_only(std::string_view value);

/// Tags to keep and tags to leave out (TESTRUN_TAGS), always matched whole: a case is
/// kept when it has one of `keep` (or `keep` is empty) and none of `leave`.
struct TagFilter {
  std::vector<std::string> keep;
  std::vector<std::string> leave;
};

/// Reads a TESTRUN_TAGS value: tags separated by commas, each one to leave out written
/// after a `!`, spaces around them dropped, empty ones too (`slow, !net`).
TagFilter read_tag_filter(std::string_view value);

/// Why a registered tag cannot be named by a selection, or nothing: a tag is one word
/// of letters, digits and `_ - . : / +`.
std::optional<std::string> tag_refusal(std::span<const CaseDescriptor> registry);

/// Applies the filters, `--skip`, `--exact`, `--ignored` and `--include-ignored` of
/// `options` to `registry`; `narrowing` leaves out more, under the same `--exact`, and
/// `tags` more again.
Selection select_cases(std::span<const CaseDescriptor> registry, const Options& options,
                       const NameFilter& narrowing = {}, const TagFilter& tags = {});

}  // namespace corvane::testrun
