// The text toolkit on its own: what counts as UTF-8, how much one broken sequence
// spans, what each escaping choice writes, the decimal reader's limits and the
// descriptor writer's results.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <thread>

#include "text/decimal.hpp"
#include "text/descriptor_write.hpp"
#include "text/escape.hpp"
#include "text/utf8.hpp"

namespace text = corvane::text;

namespace {

// Many rows sit in pairs on either side of a boundary: E0 A0 80 decodes to U+0800, while E0 9F BF
// is refused. For a broken sequence, the length covers the bytes that could still have begun a
// valid one, and is at least 1. E2 82 before "z" spans 2, but E0 80 AF spans 1, since 80 cannot
// follow E0.
TEST(Utf8, DecodesOneSequenceOrTheSpanOfABrokenOne) {
  struct Row {
    std::string_view name;
    std::string_view bytes;
    bool well_formed;
    std::size_t length;
    char32_t code_point;  // when well formed
  };
  const Row rows[] = {
      {"ASCII", "a", true, 1, U'a'},
      {"NUL", std::string_view("\0x", 2), true, 1, 0},
      {"two bytes, lowest", "\xC2\x80", true, 2, 0x80},
      {"two bytes, highest", "\xDF\xBF", true, 2, 0x7FF},
      {"three bytes, lowest", "\xE0\xA0\x80", true, 3, 0x800},
      {"three bytes, highest of lead E0", "\xE0\xBF\xBF", true, 3, 0xFFF},
      {"last before surrogates", "\xED\x9F\xBF", true, 3, 0xD7FF},
      {"first after surrogates", "\xEE\x80\x80", true, 3, 0xE000},
      {"three bytes, highest", "\xEF\xBF\xBF", true, 3, 0xFFFF},
      {"four bytes, lowest", "\xF0\x90\x80\x80", true, 4, 0x10000},
      {"four bytes, highest of lead F0", "\xF0\xBF\xBF\xBF", true, 4, 0x3FFFF},
      {"four bytes, highest below lead F4", "\xF3\xBF\xBF\xBF", true, 4, 0xFFFFF},
      {"highest", "\xF4\x8F\xBF\xBF", true, 4, 0x10FFFF},
      {"lone continuation", "\x80", false, 1, 0},
      {"C0 lead, always overlong", "\xC0\xAF", false, 1, 0},
      {"C1 lead, always overlong", "\xC1\xBF", false, 1, 0},
      {"F5 lead", "\xF5\x80\x80\x80", false, 1, 0},
      {"two bytes, second byte past the continuations", "\xDF\xC0", false, 1, 0},
      {"overlong three-byte", "\xE0\x80\xAF", false, 1, 0},
      {"overlong three-byte, highest", "\xE0\x9F\xBF", false, 1, 0},
      {"three bytes, second byte past the continuations", "\xEF\xC0\x80", false, 1, 0},
      {"overlong four-byte NUL", "\xF0\x80\x80\x80", false, 1, 0},
      {"overlong four-byte, highest", "\xF0\x8F\xBF\xBF", false, 1, 0},
      {"surrogate", "\xED\xA0\x80", false, 1, 0},
      {"last surrogate", "\xED\xBF\xBF", false, 1, 0},
      {"four bytes, second byte past the continuations", "\xF3\xC0\x80\x80", false, 1, 0},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, 1, 0},
      {"truncated after two of three", "\xE2\x82", false, 2, 0},
      {"truncated before ASCII", "\xE2\x82z", false, 2, 0},
      {"truncated after three of four", "\xF0\x9F\x98", false, 3, 0},
      {"lead then a new lead", "\xC3\xC3\xA9", false, 1, 0},
  };
  for (const Row& row : rows) {
    const text::Decoded d = text::decode_utf8(row.bytes);
    EXPECT_EQ(d.well_formed, row.well_formed) << row.name;
    EXPECT_EQ(d.length, row.length) << row.name;
    if (row.well_formed) {
      EXPECT_EQ(static_cast<std::uint32_t>(d.code_point),
                static_cast<std::uint32_t>(row.code_point))
          << row.name;
    }
    // `is_valid_utf8` judges the whole string, so it can be compared only when the row holds
    // nothing beyond the one sequence or span. E2 82 "z" has three bytes and a span of 2, so it is
    // left out here.
    if (row.bytes.size() == row.length) {
      EXPECT_EQ(text::is_valid_utf8(row.bytes), row.well_formed) << row.name;
    }
  }
  // An empty string counts as valid, and one bad byte at the end spoils a string that is otherwise
  // good.
  EXPECT_TRUE(text::is_valid_utf8(""));
  EXPECT_FALSE(text::is_valid_utf8("plain then \xFF"));
}

// The newline is also a control character, so this table competes with the numeric form: the
// "short escapes first" row expects \n, not \x0A.
constexpr text::ShortEscape kLineEscapes[] = {{U'\n', "\\n"}, {U'\'', "\\'"}};

// Selects no code point for escaping, so under the `nothing` policy even a tab passes through
// unchanged.
bool never(char32_t) { return false; }

TEST(Escape, EachPolicyChoiceShows) {
  using text::HexCase;
  using text::InvalidBytes;
  struct Row {
    std::string_view name;
    text::EscapePolicy policy;
    std::string_view in;
    std::string_view want;
  };
  const text::EscapePolicy upper{kLineEscapes, text::is_control, true, InvalidBytes::Hex,
                                 HexCase::Upper};
  const text::EscapePolicy lower{kLineEscapes, text::is_control, true, InvalidBytes::Hex,
                                 HexCase::Lower};
  const text::EscapePolicy braced{
      {}, text::is_control, false, InvalidBytes::BracedHex, HexCase::Lower};
  // Replacement works on the spans the decoder reports. In E2 82 "z" C0 AF, the first two bytes
  // form one span and give one U+FFFD, while C0 and AF are a span each and give two more.
  const text::EscapePolicy replace{
      {}, text::is_control, true, InvalidBytes::Replace, HexCase::Upper};
  const text::EscapePolicy nothing{{}, never, true, InvalidBytes::Hex, HexCase::Upper};
  // Inputs with an embedded NUL need an explicit length, or the view would end at the NUL. The
  // literal ending in \x80 is split before "b" because b is a hex digit and would be read as part
  // of the escape.
  const Row rows[] = {
      {"plain text is kept", upper, "caf\xC3\xA9 ok", "caf\xC3\xA9 ok"},
      {"short escapes first", upper, "a\nb'c", "a\\nb\\'c"},
      {"C0 as a byte, upper case", upper, "\x1B[", "\\x1B["},
      {"C0 as a byte, lower case", lower, "\x1B[\x7F", "\\x1b[\\x7f"},
      {"C1 by number", upper, "\xC2\x9B", "\\u{9B}"},
      {"C0 by number, no leading zeros", braced, std::string_view("\0\x01", 2), "\\u{0}\\u{1}"},
      {"invalid bytes one by one", upper, "\xE2\x82z\xFF", "\\xE2\\x82z\\xFF"},
      {"invalid bytes braced", braced,
       "a\xF0\x80\x80\x80"
       "b",
       "a\\x{f0}\\x{80}\\x{80}\\x{80}b"},
      {"one replacement per broken span", replace, "\xE2\x82z\xC0\xAF",
       "\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"controls kept when the policy says so", nothing, "a\tb", "a\tb"},
      {"empty", upper, "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(text::escaped(row.in, row.policy), row.want) << row.name;
    // Starting from a string that is not empty shows that appending keeps what was already there.
    std::string appended = "x";
    text::append_escaped(appended, row.in, row.policy);
    EXPECT_EQ(appended, "x" + std::string(row.want)) << row.name;
  }
}

TEST(Escape, ControlCharacters) {
  // These are the edges of the two control ranges, 00 to 1F and 80 to 9F, plus DEL at 7F, which
  // stands apart from both.
  for (std::uint32_t cp : {0x00u, 0x1Fu, 0x7Fu, 0x80u, 0x85u, 0x9Fu}) {
    EXPECT_TRUE(text::is_control(cp)) << cp;
  }
  // U+2028 separates lines but is not a control character, so a policy built on `is_control` alone
  // does not escape it.
  for (std::uint32_t cp : {0x20u, 0x7Eu, 0xA0u, 0x2028u}) EXPECT_FALSE(text::is_control(cp)) << cp;
}

TEST(Decimal, Readings) {
  using text::DecimalProblem;
  struct Row {
    std::string_view in;
    // The limit is inclusive: with 255 here, "255" is read and "256" is TooLarge.
    std::uint64_t max;
    std::uint64_t value;
    DecimalProblem problem;
  };
  constexpr std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
  // A failed reading must carry the value 0, which is checked along with the problem. One leading
  // plus sign and leading zeros are accepted; spaces, a second sign and exponents are not. A sign
  // without digits is NotDecimal, and only the empty string is Empty.
  const Row rows[] = {
      {"0", all, 0, DecimalProblem::None},
      {"+42", all, 42, DecimalProblem::None},
      {"007", all, 7, DecimalProblem::None},
      {"18446744073709551615", all, all, DecimalProblem::None},
      {"18446744073709551616", all, 0, DecimalProblem::TooLarge},
      {"99999999999999999999999", all, 0, DecimalProblem::TooLarge},
      {"255", 255, 255, DecimalProblem::None},
      {"256", 255, 0, DecimalProblem::TooLarge},
      {"", all, 0, DecimalProblem::Empty},
      {"+", all, 0, DecimalProblem::NotDecimal},
      {"-1", all, 0, DecimalProblem::NotDecimal},
      {"++1", all, 0, DecimalProblem::NotDecimal},
      {" 1", all, 0, DecimalProblem::NotDecimal},
      {"1e3", all, 0, DecimalProblem::NotDecimal},
  };
  for (const Row& row : rows) {
    const text::UnsignedReading r = text::read_unsigned(row.in, row.max);
    EXPECT_EQ(r.problem, row.problem) << "'" << row.in << "'";
    EXPECT_EQ(r.value, row.value) << "'" << row.in << "'";
  }

  struct SignedRow {
    std::string_view in;
    std::int64_t value;
    DecimalProblem problem;
  };
  // The negative range reaches one further than the positive one: 9223372036854775808 is TooLarge,
  // yet the same digits after a minus sign are the smallest value. A reader that built the
  // positive signed value first and then negated it would overflow there.
  const SignedRow signed_rows[] = {
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), DecimalProblem::None},
      {"-9223372036854775809", 0, DecimalProblem::TooSmall},
      {"+9223372036854775807", std::numeric_limits<std::int64_t>::max(), DecimalProblem::None},
      {"9223372036854775808", 0, DecimalProblem::TooLarge},
      {"-0", 0, DecimalProblem::None},
      {"-", 0, DecimalProblem::NotDecimal},
      {"-+1", 0, DecimalProblem::NotDecimal},
      {"", 0, DecimalProblem::Empty},
  };
  for (const SignedRow& row : signed_rows) {
    const text::SignedReading r = text::read_signed(row.in);
    EXPECT_EQ(r.problem, row.problem) << "'" << row.in << "'";
    EXPECT_EQ(r.value, row.value) << "'" << row.in << "'";
  }
  EXPECT_TRUE(text::is_digits("0123456789"));
  // At least one digit is required, and a sign is not a digit.
  EXPECT_FALSE(text::is_digits(""));
  EXPECT_FALSE(text::is_digits("+1"));
}

TEST(DescriptorWrite, WritesEveryByteInOrderAndReportsTheErrorNumber) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string written;
  // Consecutive numbers make the text differ from place to place, so a lost, repeated or swapped
  // block shows up in the comparison. The loop stops at the first length of 1 MiB or more.
  for (int i = 0; written.size() < (std::size_t{1} << 20); ++i) written += std::to_string(i) + ' ';
  EXPECT_EQ(text::write_all(::fileno(file), written), 0);
  // The buffer has one byte to spare, so surplus output would make the count too large instead of
  // going unnoticed. `pread` takes its own offset, so the file position left after writing does
  // not matter.
  std::string read(written.size() + 1, '\0');
  EXPECT_EQ(::pread(::fileno(file), read.data(), read.size(), 0),
            static_cast<ssize_t>(written.size()));
  read.resize(written.size());
  EXPECT_EQ(read, written);
  std::fclose(file);

  // The error number comes back as the return value, so callers need not look at `errno`.
  EXPECT_EQ(text::write_all(-1, "x"), EBADF);
  EXPECT_EQ(text::write_all(-1, ""), 0);  // nothing to write asks nothing of the descriptor
}

// The body is empty because only the handler's presence matters: an ignored signal would not
// interrupt the write, and the default action of SIGUSR1 would end the process.
void interrupts_only(int) {}

// A pipe takes at most its capacity per wait, and a handled signal that does not ask
// for a restart ends the wait with what was written so far: the writer must go on from
// there, and report success only once the reader has been handed every byte.
TEST(DescriptorWrite, AnInterruptedWriteToASlowPipeStillWritesEveryByte) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int capacity = ::fcntl(ends[0], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  struct sigaction interrupting {};
  interrupting.sa_handler = interrupts_only;
  ::sigemptyset(&interrupting.sa_mask);
  interrupting.sa_flags = 0;  // no SA_RESTART
  // Signal dispositions belong to the whole process, so the old one is kept here and put back at
  // the end of the test.
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &interrupting, &previous), 0);

  std::string written;
  for (int i = 0; written.size() < (std::size_t{1} << 20); ++i) written += std::to_string(i) + ' ';
  std::atomic<bool> done{false};
  int result = -1;
  // The writer closes its end before setting `done`, so the reader meets end of file once the pipe
  // is drained. `result` is a plain int and may be read only after the join.
  std::thread writer([&] {
    result = text::write_all(ends[1], written);
    ::close(ends[1]);
    done = true;
  });

  // Each time the pipe is full the writer waits inside `write`: interrupt it there,
  // then take a little, so that the rest needs several more waits.
  std::string read;
  char chunk[16384];
  int interruptions = 0;
  while (!done) {
    // Each round has its own limit of 20 seconds, so a pipe that never fills cannot hold the test
    // here for ever.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int queued = 0;
    // A full pipe means the writer can make no progress. The last bytes may fit without filling
    // it, so `done` must end this wait too.
    while (!done && ::ioctl(ends[0], FIONREAD, &queued) == 0 && queued < capacity &&
           std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    // The signal is aimed at the writer's thread, because one sent to the process could be handled
    // by this thread instead.
    if (!done) {
      ::pthread_kill(writer.native_handle(), SIGUSR1);
      ++interruptions;
    }
    // At most 16384 bytes leave per round, so a text of 1 MiB takes at least 64 reads and the
    // writer has to wait again and again.
    const ssize_t got = ::read(ends[0], chunk, sizeof chunk);
    if (got <= 0) break;
    read.append(chunk, static_cast<std::size_t>(got));
  }
  // The writer can finish while its last bytes are still queued, so the rest is read until end of
  // file.
  for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;)
    read.append(chunk, static_cast<std::size_t>(got));
  writer.join();
  ::close(ends[0]);
  ::sigaction(SIGUSR1, &previous, nullptr);

  // Guards the test itself: without repeated interruptions, the checks below would say little
  // about resuming.
  EXPECT_GT(interruptions, 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read.size(), written.size());
  // Compared as a boolean because `EXPECT_EQ` would print both texts, over 1 MiB each, on failure.
  EXPECT_TRUE(read == written) << "the bytes arrived out of order or changed";
}

}  // namespace
