#pragma once
// The rows of the suite's case whose failing output ends its ASCII run at the edges of
// the slices a report escapes the output in (1024 bytes), then prints one character of
// two, three or four bytes; the test that reads the report walks the same rows.

#include <cstddef>
#include <string_view>

namespace corvane::testrun::fixtures {

struct AtAnEdge {
  std::size_t run;
  std::string_view character;
};
inline constexpr AtAnEdge characters_at_edges[] = {
    {1021, "\xc3\xa9"},         {1022, "\xc3\xa9"},         {1023, "\xc3\xa9"},
    {1024, "\xc3\xa9"},         {1021, "\xe2\x82\xac"},     {1022, "\xe2\x82\xac"},
    {1023, "\xe2\x82\xac"},     {1024, "\xe2\x82\xac"},     {1021, "\xf0\x9f\x98\x80"},
    {1022, "\xf0\x9f\x98\x80"}, {1023, "\xf0\x9f\x98\x80"}, {1024, "\xf0\x9f\x98\x80"},
    {2045, "\xc3\xa9"},         {2046, "\xc3\xa9"},         {2047, "\xc3\xa9"},
    {2046, "\xe2\x82\xac"},     {2047, "\xe2\x82\xac"},     {2045, "\xf0\x9f\x98\x80"},
    {2046, "\xf0\x9f\x98\x80"}, {2047, "\xf0\x9f\x98\x80"}, {2048, "\xf0\x9f\x98\x80"},
};

}  // namespace corvane::testrun::fixtures
