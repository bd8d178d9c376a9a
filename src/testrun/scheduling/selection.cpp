/*
 * Parses tag and name filters from text and applies them, together with the run's options, to the
 * registry. A case is selected only if it passes each filter in turn; the selected ones keep
 * registry order and are held as pointers into the registry, which must outlive the selection.
 */
#include "testrun/scheduling/selection.hpp"

#include <algorithm>
#include <string_view>

#include "testrun/text_helpers/display_text.hpp"

namespace corvane::testrun {
namespace {

bool matches_any(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    // Without `exact`, an empty pattern matches every name, as find reports it at position 0.
    return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
  });
}

// An empty `keep` list lets every name in, and a match in `leave` wins over one in `keep`.
bool kept_by(std::string_view name, const std::vector<std::string>& keep,
             const std::vector<std::string>& leave, bool exact) {
  return (keep.empty() || matches_any(name, keep, exact)) && !matches_any(name, leave, exact);
}

bool has_tag(const CaseDescriptor& descriptor, const std::vector<std::string>& tags) {
  return std::any_of(descriptor.tags.begin(), descriptor.tags.end(), [&](std::string_view tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
  });
}

bool kept_by_tags(const CaseDescriptor& descriptor, const TagFilter& tags) {
  // Most runs name no tag: then no case's tags need a look.
  if (tags.keep.empty() && tags.leave.empty()) return true;
  return (tags.keep.empty() || has_tag(descriptor, tags.keep)) && !has_tag(descriptor, tags.leave);
}

// Comma, space and `!` are left out because read_tag_filter gives them a meaning of their own.
bool tag_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-.:/+").find(c) != std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

TagFilter read_tag_filter(std::string_view value) {
  TagFilter filter;
  while (true) {
    // After the last comma find gives npos, so substr takes the whole rest and the loop ends once
    // that is added. `fast, !slow,` keeps fast, leaves out slow and drops the empty last piece.
    const std::size_t comma = value.find(',');
    std::string_view tag = trimmed(value.substr(0, comma));
    const bool leave = tag.starts_with('!');
    if (leave) tag = trimmed(tag.substr(1));
    if (!tag.empty()) (leave ? filter.leave : filter.keep).emplace_back(tag);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return filter;
}

std::optional<std::string> tag_refusal(std::span<const CaseDescriptor> registry) {
  for (const CaseDescriptor& descriptor : registry) {
    for (const std::string_view tag : descriptor.tags) {
      // The empty tag needs its own check, since all_of is true for it.
      if (!tag.empty() && std::all_of(tag.begin(), tag.end(), tag_character)) continue;
      return "the case '" + display_text(descriptor.name) + "' has the tag '" + display_text(tag) +
             "', which no selection can name: a tag is one word of letters, digits and _ - . : / +";
    }
  }
  return std::nullopt;
}

NameFilter read_test_only(std::string_view value) {
  NameFilter filter;
  bool leaving = false;
  std::size_t start = 0;
  const auto take = [&](std::size_t end) {
    std::string_view name = value.substr(start, end - start);
    // Each name after a separator may repeat the dash: `-a:-b` leaves out both.
    if (name.starts_with('-')) {
      // Stays set for the rest of the value: `a:-b:c` keeps a and leaves out both b and c.
      leaving = true;
      name.remove_prefix(1);
    }
    if (!name.empty()) (leaving ? filter.leave : filter.keep).emplace_back(name);
  };
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] != ':') continue;
    // Only a lone colon separates names; two or more in a row belong to the name, so `x::y:z`
    // gives x::y and z.
    const bool single =
        (at == 0 || value[at - 1] != ':') && (at + 1 == value.size() || value[at + 1] != ':');
    if (!single) continue;
    take(at);
    start = at + 1;
  }
  // The last name has no separator after it to trigger this; an empty value adds nothing here.
  take(value.size());
  return filter;
}

Selection select_cases(std::span<const CaseDescriptor> registry, const Options& options,
                       const NameFilter& narrowing, const TagFilter& tags) {
  Selection selection;
  selection.cases.reserve(registry.size());
  for (const CaseDescriptor& descriptor : registry) {
    if (!kept_by(descriptor.name, options.filters, options.skip, options.exact)) continue;
    if (!kept_by(descriptor.name, narrowing.keep, narrowing.leave, options.exact)) continue;
    if (!kept_by_tags(descriptor, tags)) continue;
    if (options.ignored && !descriptor.ignored) continue;
    if (options.exclude_should_panic &&
        descriptor.expected_failure.mode != ExpectedFailure::Mode::No) {
      continue;
    }
    // An ignored case that no option asks to run is still selected, with `run` false, so that it
    // can be reported as ignored and does not count as filtered out.
    const bool run = !descriptor.ignored || options.ignored || options.include_ignored;
    selection.cases.push_back({&descriptor, run});
  }
  selection.filtered_out = registry.size() - selection.cases.size();
  return selection;
}

}  // namespace corvane::testrun
