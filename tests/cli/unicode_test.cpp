// The generated Unicode tables: spot checks, and that the committed file is what the
// script makes from the Unicode data on this machine.

#include "cli/unicode.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace corvane::unicode {
namespace {

// Checks both predicates on hand-picked code points, many at a boundary: tilde 0x7E beside DEL
// 0x7F, and 0x10FFFF beside 0x110000, which must still get an answer.
TEST(Unicode, SpotChecks) {
  struct Case {
    const char* name;
    char32_t cp;
    // The two answers are independent: 0x200C is true for both, 0x300 only for extend, 0xAD only
    // for not_printable. The plain space counts as printable, while 0xA0 and 0x3000 do not.
    bool not_printable;
    bool extend;
  };
  const Case cases[] = {
      {"letter a", U'a', false, false},
      {"space", U' ', false, false},
      {"tilde", U'~', false, false},
      {"NUL", 0x0, true, false},
      {"ESC", 0x1B, true, false},
      {"DEL", 0x7F, true, false},
      {"C1 control", 0x9F, true, false},
      {"no-break space (Zs)", 0xA0, true, false},
      {"e acute", 0xE9, false, false},
      {"soft hyphen (Cf)", 0xAD, true, false},
      {"combining grave, first extend", 0x300, false, true},
      {"combining acute", 0x301, false, true},
      {"zero-width space (Cf)", 0x200B, true, false},
      {"zero-width non-joiner (Cf, extend)", 0x200C, true, true},
      {"zero-width joiner (Cf, not extend)", 0x200D, true, false},
      {"line separator (Zl)", 0x2028, true, false},
      {"paragraph separator (Zp)", 0x2029, true, false},
      {"ideographic space (Zs)", 0x3000, true, false},
      {"CJK ideograph in a First/Last range", 0x4E2D, false, false},
      {"Hangul syllable in a First/Last range", 0xAC01, false, false},
      {"surrogate (Cs)", 0xD800, true, false},
      {"private use (Co)", 0xE000, true, false},
      {"variation selector 16", 0xFE0F, false, true},
      {"BOM (Cf)", 0xFEFF, true, false},
      {"emoji", 0x1F600, false, false},
      {"unassigned (Cn)", 0x0378, true, false},
      {"tag character", 0xE0041, true, true},
      {"last code point (Cn)", 0x10FFFF, true, false},
      {"beyond Unicode", 0x110000, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_not_printable(c.cp), c.not_printable) << c.name;
    EXPECT_EQ(is_grapheme_extend(c.cp), c.extend) << c.name;
  }
  // Pins the data version, so tables generated from another Unicode release need this line changed
  // too.
  EXPECT_EQ(tables_version(), "15.0.0");
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, which
// the caller must check for.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs the generator without an output path, so it leaves the committed file alone and its result
// is read from the pipe.
TEST(Unicode, CommittedTablesMatchTheScript) {
  const std::filesystem::path ucd = "/usr/share/unicode";
  // Both data files must be present; a machine lacking either skips the test instead of failing
  // it.
  if (!std::filesystem::exists(ucd / "UnicodeData.txt") ||
      !std::filesystem::exists(ucd / "DerivedCoreProperties.txt")) {
    GTEST_SKIP() << "no Unicode data in " << ucd << " (apt-get install unicode-data)";
  }
  const std::string python = CORVANE_PYTHON3;
  if (python.empty()) GTEST_SKIP() << "no python3";

  const std::filesystem::path source = CORVANE_SOURCE_DIR;
  // popen hands the command to a shell, and the single quotes keep a path with spaces as one
  // argument.
  const std::string command = "'" + python + "' '" +
                              (source / "scripts/gen_unicode_tables.py").string() + "' --ucd '" +
                              ucd.string() + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string generated;
  char buf[65536];
  // Appends exactly the n bytes read, as the last chunk is usually shorter than the buffer.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) generated.append(buf, n);
  // Waits for the script, and must follow the read to the end: closing early could cut the script
  // off in mid-write. A nonzero status stops here, so a crashed script is not reported as a table
  // mismatch.
  ASSERT_EQ(pclose(pipe), 0) << command;

  const std::string committed = read_file(source / "src/cli/unicode_tables.inc");
  // Tells a missing or unreadable file apart from tables that differ.
  ASSERT_FALSE(committed.empty());
  // Compared as a whole; a mismatch means the tables were edited by hand or the data changed.
  EXPECT_TRUE(generated == committed) << "regenerate with scripts/gen_unicode_tables.py --output "
                                         "src/cli/unicode_tables.inc";
}

}  // namespace
}  // namespace corvane::unicode
