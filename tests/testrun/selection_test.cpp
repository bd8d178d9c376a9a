// Which cases a command line selects, and which of them only report as ignored.

#include "testrun/scheduling/selection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testrun = corvane::testrun;

namespace {

// Checks which cases a run selects, and what the text filters parse into, by flattening each
// result into one string and comparing it with a table of expected texts. The option and name
// filter tests share the five cases built here, so changing a name or a mark alters expected lists
// and counts further down. The tag tests make descriptors of their own, and the last one checks
// the message for tags that no filter could spell.
std::vector<testrun::CaseDescriptor> registry() {
  std::vector<testrun::CaseDescriptor> cases(5);
  // The overlaps carry the tests: "alpha" also matches inside "alphabet", "bet" is in both
  // "alphabet" and "beta", and "gamma" and "Gamma" differ only in case.
  cases[0].name = "alpha";
  cases[1].name = "alphabet";
  cases[2].name = "beta";
  cases[2].ignored = true;
  cases[3].name = "gamma";
  cases[3].expected_failure.mode = testrun::ExpectedFailure::Mode::Yes;
  cases[4].name = "Gamma";
  return cases;
}

// "name" for a case that runs, "name?" for one only reported as ignored.
std::string chosen(const testrun::Selection& selection) {
  std::string text;
  for (const testrun::SelectedCase& selected : selection.cases) {
    text += std::string(selected.descriptor->name) + (selected.run ? "" : "?") + " ";
  }
  return text + "/" + std::to_string(selection.filtered_out);
}

TEST(SelectCases, AppliesFiltersSkipsAndIgnoreRules) {
  struct Row {
    std::string_view title;
    testrun::Options options;
    std::string_view want;
  };
  const auto with = [](auto change) {
    testrun::Options options;
    change(options);
    return options;
  };
  const std::vector<testrun::CaseDescriptor> cases = registry();
  // Every case is either listed or counted after the slash, so each row adds up to five. In "any
  // filter", "bet" finds alphabet and beta, "mma" finds gamma and Gamma, and one case is left out.
  // In "skip beats filter" the filter keeps alpha and alphabet, then "bet" removes the second. An
  // ignored case marked "?" still counts as selected.
  const Row rows[] = {
      {"everything", {}, "alpha alphabet beta? gamma Gamma /0"},
      {"substring", with([](auto& o) { o.filters = {"alpha"}; }), "alpha alphabet /3"},
      {"any filter", with([](auto& o) {
         o.filters = {"bet", "mma"};
       }),
       "alphabet beta? gamma Gamma /1"},
      {"bytes, case-sensitive", with([](auto& o) { o.filters = {"Gam"}; }), "Gamma /4"},
      {"exact", with([](auto& o) {
         o.filters = {"alpha"};
         o.exact = true;
       }),
       "alpha /4"},
      {"skip by substring", with([](auto& o) {
         o.skip = {"alpha", "gam"};
       }),
       "beta? Gamma /3"},
      {"exact skip", with([](auto& o) {
         o.skip = {"alpha"};
         o.exact = true;
       }),
       "alphabet beta? gamma Gamma /1"},
      {"skip beats filter", with([](auto& o) {
         o.filters = {"alpha"};
         o.skip = {"bet"};
       }),
       "alpha /4"},
      {"empty filter matches all", with([](auto& o) { o.filters = {""}; }),
       "alpha alphabet beta? gamma Gamma /0"},
      {"only ignored, and run", with([](auto& o) { o.ignored = true; }), "beta /4"},
      {"ignored run as ordinary", with([](auto& o) { o.include_ignored = true; }),
       "alpha alphabet beta gamma Gamma /0"},
      {"no match", with([](auto& o) { o.filters = {"delta"}; }), "/5"},
      {"without expected failures", with([](auto& o) { o.exclude_should_panic = true; }),
       "alpha alphabet beta? Gamma /1"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(chosen(testrun::select_cases(cases, row.options)), row.want) << row.title;
  }
}

// "keep | leave", each list joined by commas.
std::string read(std::string_view value) {
  const testrun::NameFilter filter = testrun::read_test_only(value);
  const auto joined = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
  };
  return joined(filter.keep) + " | " + joined(filter.leave);
}

TEST(ReadTestOnly, SplitsAtSingleColonsAndLeavesOutAfterALeadingDash) {
  // Only a colon standing alone separates, so "a:::b" stays whole, and empty pieces vanish. The
  // first piece with a leading dash sends itself and all later pieces to the leave list:
  // "alpha:-beta:gamma" leaves out beta and gamma. Later pieces may repeat the dash, but just one
  // is stripped, so "a:--b" leaves out "-b".
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"", " | "},
      {"alpha", "alpha | "},
      {"alpha:beta", "alpha,beta | "},
      {"table::row", "table::row | "},
      {"table::row:beta", "table::row,beta | "},
      {"a:::b", "a:::b | "},
      {"::a", "::a | "},
      {":alpha:", "alpha | "},
      {"-alpha", " | alpha"},
      {"-", " | "},
      {"alpha:-beta:gamma", "alpha | beta,gamma"},
      {"alpha:-", "alpha | "},
      {"a-b", "a-b | "},
      {"alpha:-b-c", "alpha | b-c"},
      {"a:-b:-c", "a | b,c"},
      {"-a:-b", " | a,b"},
      {"a:--b", "a | -b"},
      {"-table::row", " | table::row"},
  };
  for (const auto& [value, want] : rows) EXPECT_EQ(read(value), want) << value;
}

TEST(SelectCases, ANarrowingFilterAppliesOnTopOfTheCommandLine) {
  const std::vector<testrun::CaseDescriptor> cases = registry();
  testrun::Options options;
  // Alone, these filters keep alpha, alphabet and gamma; the narrowing filter then chooses among
  // those three.
  options.filters = {"alpha", "gamma"};
  EXPECT_EQ(chosen(testrun::select_cases(cases, options, {{"bet"}, {}})), "alphabet /4");
  EXPECT_EQ(chosen(testrun::select_cases(cases, options, {{}, {"bet"}})), "alpha gamma /3");
  options.filters.clear();
  options.skip = {"alpha"};
  // The skipped alpha stays out although the narrowing filter asks for it, so only beta remains,
  // still marked as ignored.
  EXPECT_EQ(chosen(testrun::select_cases(cases, options, {{"alpha", "beta"}, {}})), "beta? /4");
  // Exact matching reaches the narrowing filter too: "gam" now matches no name.
  options.exact = true;
  EXPECT_EQ(chosen(testrun::select_cases(cases, options, {{"gam", "Gamma"}, {}})), "Gamma /4");
}

}  // namespace

namespace {

// "keep... / leave..." of a TESTRUN_TAGS value.
std::string read_tags(std::string_view value) {
  const testrun::TagFilter filter = testrun::read_tag_filter(value);
  std::string text;
  for (const std::string& tag : filter.keep) text += tag + " ";
  text += "/";
  for (const std::string& tag : filter.leave) text += " " + tag;
  return text;
}

TEST(TagFilter, ReadsTagsToKeepAndTagsToLeaveOut) {
  // Blanks around a tag and after its "!" are dropped, as are empty pieces, so the fourth row
  // reads the same as "slow,!net".
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"", "/"},
      {"slow", "slow /"},
      {"slow,!net", "slow / net"},
      {" slow , ! net ,, ", "slow / net"},
      {"!net,!flaky", "/ net flaky"},
      // A "!" inside a tag is no exclusion; such a tag names no registered case.
      {"a!b", "a!b /"},
      {"!", "/"},
  };
  for (const auto& [value, want] : rows) EXPECT_EQ(read_tags(value), want) << value;
}

TEST(TagFilter, KeepsCasesWithAKeptTagAndNoneLeftOut) {
  constexpr std::string_view slow[] = {"slow"};
  constexpr std::string_view slow_net[] = {"slow", "net"};
  std::vector<testrun::CaseDescriptor> cases(3);
  cases[0].name = "a";
  cases[0].tags = slow;
  cases[1].name = "b";
  cases[1].tags = slow_net;
  cases[2].name = "c";
  const testrun::Options options;
  EXPECT_EQ(chosen(testrun::select_cases(cases, options, {}, testrun::read_tag_filter("slow"))),
            "a b /1");
  // Case b has both the wanted and the unwanted tag, and the exclusion wins; c has no tag at all.
  EXPECT_EQ(
      chosen(testrun::select_cases(cases, options, {}, testrun::read_tag_filter("slow,!net"))),
      "a /2");
  EXPECT_EQ(chosen(testrun::select_cases(cases, options, {}, testrun::read_tag_filter("!net"))),
            "a c /1");
  EXPECT_EQ(chosen(testrun::select_cases(cases, options, {}, testrun::read_tag_filter(""))),
            "a b c /0");
}

TEST(TagFilter, RefusesATagNoSelectionCouldName) {
  constexpr std::string_view good[] = {"slow", "net.v2", "a-b_c:d/e+f"};
  constexpr std::string_view spaced[] = {"slow", "two words"};
  constexpr std::string_view empty[] = {""};
  constexpr std::string_view comma[] = {"a,b"};
  std::vector<testrun::CaseDescriptor> cases(1);
  cases[0].name = "case";
  cases[0].tags = good;
  EXPECT_EQ(testrun::tag_refusal(cases), std::nullopt);
  // The spans are spelled out because the arrays differ in length and a braced list needs one
  // element type. The refused tag must stand last in each array, since the expected message takes
  // it from bad.back().
  for (const std::span<const std::string_view> bad :
       {std::span<const std::string_view>(spaced), std::span<const std::string_view>(empty),
        std::span<const std::string_view>(comma)}) {
    cases[0].tags = bad;
    EXPECT_EQ(testrun::tag_refusal(cases),
              "the case 'case' has the tag '" + std::string(bad.back()) +
                  "', which no selection can name: a tag is one word of letters, digits and _ - "
                  ". : / +");
  }
}

}  // namespace
