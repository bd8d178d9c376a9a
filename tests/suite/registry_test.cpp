// The registry the runner is handed: every case under its name, in name order, with the
// declaration it points a reader to.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "cli_parse_checks.hpp"

namespace testrun = corvane::testrun;

namespace cli_parse_test {
namespace {

// What the test expects of one descriptor: its name and the line in tests/cli_parse.cpp where the
// case is declared. Moving a case in that source means changing its number here.
struct Declared {
  std::string_view name;
  std::uint32_t line;
};

// In the order the runner must receive them: ascending byte order of names.
constexpr Declared declared[] = {
    {"parse_ask_alias", 197},
    {"parse_cleanup_session", 253},
    {"parse_cleanup_session_with_id", 264},
    {"parse_deliver_alias", 158},
    {"parse_doctor", 80},
    {"parse_doctor_fix", 91},
    {"parse_gsd_setup", 275},
    {"parse_list", 223},
    {"parse_live_amend_signoff", 414},
    {"parse_live_clear_psyche", 469},
    {"parse_live_commune", 392},
    {"parse_live_commune_no_id", 403},
    {"parse_live_context_save", 446},
    {"parse_live_list", 383},
    {"parse_live_list_psyches", 437},
    {"parse_live_psyche_download", 458},
    {"parse_live_pulse_wait", 426},
    {"parse_live_revive", 480},
    {"parse_live_revive_period", 492},
    {"parse_live_start", 335},
    {"parse_live_start_period", 347},
    {"parse_live_stop", 359},
    {"parse_live_stop_all", 371},
    {"parse_poll_all_flags", 52},
    {"parse_poll_minimal", 36},
    {"parse_poll_session_id", 68},
    {"parse_reboot", 281},
    {"parse_reboot_without_id", 292},
    {"parse_reply_deprecated", 210},
    {"parse_ring", 173},
    {"parse_ring_without_from", 185},
    {"parse_send", 102},
    {"parse_send_deferred", 144},
    {"parse_send_with_reply_to", 130},
    {"parse_send_without_from", 116},
    {"parse_session_resume", 327},
    {"parse_setup", 12},
    {"parse_setup_with_mode", 24},
    {"parse_stash", 303},
    {"parse_stash_with_psyche", 315},
    {"parse_stop_all", 241},
    {"parse_stop_id", 229},
    {"reject_unknown_subcommand", 506},
};

// Compares by position, so the order is checked along with the contents: two swapped cases fail at
// both of their places. The table is written out by hand instead of being derived from the suite,
// which is what lets it catch a wrong registry.
TEST(Registry, HoldsEveryCaseInNameOrderAtItsDeclaration) {
  const auto registry = cli_parse::suite_registry();
  // Must be an assertion that stops the test, since the loop uses one index for both arrays and
  // would run past the end of the shorter one.
  ASSERT_EQ(registry.size(), std::size(declared));
  for (std::size_t index = 0; index < registry.size(); ++index) {
    const testrun::CaseDescriptor& descriptor = registry[index];
    const Declared& expected = declared[index];
    // The checks below compare bare fields; the trace tells which case a mismatch in line or
    // column belongs to.
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(descriptor.name, expected.name);
    EXPECT_EQ(descriptor.source_path, "tests/cli_parse.cpp");
    EXPECT_EQ(descriptor.start_line, expected.line);
    EXPECT_EQ(descriptor.start_column, 4u);
  }
}

TEST(Registry, EveryCaseIsAPlainIntegrationCaseWithABodyOfItsOwn) {
  // Collects the function pointers seen so far. Inserting one that is already there returns false
  // in `second`, which is how two cases wired to the same body are noticed.
  std::set<void (*)()> bodies;
  for (const testrun::CaseDescriptor& descriptor : cli_parse::suite_registry()) {
    SCOPED_TRACE(descriptor.name);
    EXPECT_FALSE(descriptor.ignored);
    EXPECT_EQ(descriptor.ignore_message, std::nullopt);
    EXPECT_EQ(descriptor.expected_failure.mode, testrun::ExpectedFailure::Mode::No);
    EXPECT_EQ(descriptor.kind, testrun::CaseKind::Integration);
    // A case without a body ends the test at once, before the null pointer enters the set and a
    // second one is reported as a shared body.
    ASSERT_NE(descriptor.body, nullptr);
    EXPECT_TRUE(bodies.insert(descriptor.body).second) << "shares its body with another case";
  }
}

}  // namespace
}  // namespace cli_parse_test
