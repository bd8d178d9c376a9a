// What one parse costs: a fresh command tree, the parse and the conversion into a record.
// Run with --benchmark_repetitions=10 --benchmark_report_aggregates_only=true.
//
// Instruction counts are steadier than times. The front end parses exactly once, so the
// cost of one whole call is what callgrind collects inside it:
//   LD_BIND_NOW=1 valgrind --tool=callgrind
//       --toggle-collect='corvane::parse_command_line(std::span*'
//       build/bin/corvane send target from --deferred
// (LD_BIND_NOW keeps the dynamic linker's first-call symbol lookups out of the count.)

#include <benchmark/benchmark.h>

#include <string_view>

#include "cli/grammar.hpp"
#include "cli/parse.hpp"

namespace argparse = corvane::argparse;

namespace {

void parse(benchmark::State& state, std::initializer_list<std::string_view> args) {
  for (auto _ : state) {
    corvane::ParseResult<corvane::Cli> result = corvane::parse_command_line(args);
    benchmark::DoNotOptimize(result);
  }
}

void BM_ParseSendDeferred(benchmark::State& state) {
  parse(state, {"corvane", "send", "target", "from", "--deferred"});
}
void BM_ParsePollFlags(benchmark::State& state) {
  parse(state, {"corvane", "poll", "myid", "listen", "--setup", "--live", "--psyche"});
}
void BM_ParseLiveAmendSignoff(benchmark::State& state) {
  parse(state, {"corvane", "live", "amend-signoff", "tobrin", "extra", "work", "done"});
}
void BM_ParseUnknownCommand(benchmark::State& state) { parse(state, {"corvane", "foobar"}); }

void BM_CliCommand(benchmark::State& state) {
  for (auto _ : state) {
    argparse::Command tree = corvane::cli_command();
    benchmark::DoNotOptimize(tree);
  }
}

BENCHMARK(BM_ParseSendDeferred);
BENCHMARK(BM_ParsePollFlags);
BENCHMARK(BM_ParseLiveAmendSignoff);
BENCHMARK(BM_ParseUnknownCommand);
BENCHMARK(BM_CliCommand);

}  // namespace

BENCHMARK_MAIN();
