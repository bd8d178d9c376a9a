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

struct Declared {
  std::string_view name;
  std::uint32_t line;
  std::uint32_t end_column;
};

// In the order the runner must receive them: ascending byte order of names.
constexpr Declared declared[] = {
    {"parse_ask_alias", 197, 19},
    {"parse_cleanup_session", 253, 25},
    {"parse_cleanup_session_with_id", 264, 33},
    {"parse_deliver_alias", 158, 23},
    {"parse_doctor", 80, 16},
    {"parse_doctor_fix", 91, 20},
    {"parse_gsd_setup", 275, 19},
    {"parse_list", 223, 14},
    {"parse_live_amend_signoff", 414, 28},
    {"parse_live_clear_psyche", 469, 27},
    {"parse_live_commune", 392, 22},
    {"parse_live_commune_no_id", 403, 28},
    {"parse_live_context_save", 446, 27},
    {"parse_live_list", 383, 19},
    {"parse_live_list_psyches", 437, 27},
    {"parse_live_psyche_download", 458, 30},
    {"parse_live_pulse_wait", 426, 25},
    {"parse_live_revive", 480, 21},
    {"parse_live_revive_period", 492, 28},
    {"parse_live_start", 335, 20},
    {"parse_live_start_period", 347, 27},
    {"parse_live_stop", 359, 19},
    {"parse_live_stop_all", 371, 23},
    {"parse_poll_all_flags", 52, 24},
    {"parse_poll_minimal", 36, 22},
    {"parse_poll_session_id", 68, 25},
    {"parse_reboot", 281, 16},
    {"parse_reboot_without_id", 292, 27},
    {"parse_reply_deprecated", 210, 26},
    {"parse_ring", 173, 14},
    {"parse_ring_without_from", 185, 27},
    {"parse_send", 102, 14},
    {"parse_send_deferred", 144, 23},
    {"parse_send_with_reply_to", 130, 28},
    {"parse_send_without_from", 116, 27},
    {"parse_session_resume", 327, 24},
    {"parse_setup", 12, 15},
    {"parse_setup_with_mode", 24, 25},
    {"parse_stash", 303, 15},
    {"parse_stash_with_psyche", 315, 27},
    {"parse_stop_all", 241, 18},
    {"parse_stop_id", 229, 17},
    {"reject_unknown_subcommand", 506, 29},
};

TEST(Registry, HoldsEveryCaseInNameOrderAtItsDeclaration) {
  const auto registry = cli_parse::suite_registry();
  ASSERT_EQ(registry.size(), std::size(declared));
  for (std::size_t index = 0; index < registry.size(); ++index) {
    const testrun::CaseDescriptor& descriptor = registry[index];
    const Declared& expected = declared[index];
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(descriptor.name, expected.name);
    EXPECT_EQ(descriptor.source_path, "tests/cli_parse.cpp");
    EXPECT_EQ(descriptor.start_line, expected.line);
    EXPECT_EQ(descriptor.start_column, 4u);
    EXPECT_EQ(descriptor.end_line, expected.line);
    EXPECT_EQ(descriptor.end_column, expected.end_column);
  }
}

TEST(Registry, EveryCaseIsAPlainIntegrationCaseWithABodyOfItsOwn) {
  std::set<void (*)()> bodies;
  for (const testrun::CaseDescriptor& descriptor : cli_parse::suite_registry()) {
    SCOPED_TRACE(descriptor.name);
    EXPECT_FALSE(descriptor.ignored);
    EXPECT_EQ(descriptor.ignore_message, std::nullopt);
    EXPECT_EQ(descriptor.expected_failure.mode, testrun::ExpectedFailure::Mode::No);
    EXPECT_FALSE(descriptor.compile_only);
    EXPECT_FALSE(descriptor.compile_fail);
    EXPECT_EQ(descriptor.kind, testrun::CaseKind::Integration);
    ASSERT_NE(descriptor.body, nullptr);
    EXPECT_TRUE(bodies.insert(descriptor.body).second) << "shares its body with another case";
  }
}

}  // namespace
}  // namespace cli_parse_test
