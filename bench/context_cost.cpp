// What a scoped context costs a passing check: a loop of 100,000 passing checks, bare,
// under a TESTRUN_CAPTURE and a testrun::note made on each turn, and under ones made
// once outside the loop. Nothing is formatted unless a failure is shown, so each loop
// allocates nothing: every form of operator new is replaced (the fixture suites' header)
// to count, and the number of allocations each loop made is reported beside its time
// ("allocations", per loop of 100,000). A loop that makes a long string on each turn
// shows that the count sees what the others would make.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "replaced_new.hpp"
#include "testrun/testrun.hpp"

namespace {

std::atomic<std::size_t> allocations{0};

constexpr int turns = 100'000;

// The allocations one call of `loop` makes, the counter read on each side of it.
template <class Loop>
void measure(benchmark::State& state, Loop loop) {
  std::size_t made = 0;
  for (auto _ : state) {
    const std::size_t before = allocations.load(std::memory_order_relaxed);
    loop();
    made = allocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["allocations"] = static_cast<double>(made);
  state.counters["per_check_ns"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * turns,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void bare_checks(benchmark::State& state) {
  measure(state, [] {
    for (int i = 0; i < turns; ++i) testrun::check_lt(i, turns);
  });
}
BENCHMARK(bare_checks);

void context_on_each_turn(benchmark::State& state) {
  const std::string name = "a perch name longer than a short string";
  measure(state, [&] {
    for (int i = 0; i < turns; ++i) {
      TESTRUN_CAPTURE(i, name);
      const testrun::note turn("turn ", i, " of ", turns, " for ", name);
      testrun::check_lt(i, turns);
    }
  });
}
BENCHMARK(context_on_each_turn);

void context_around_the_loop(benchmark::State& state) {
  const std::string name = "a perch name longer than a short string";
  measure(state, [&] {
    int i = 0;
    TESTRUN_CAPTURE(i, name);
    const testrun::note turn("turn ", i, " for ", name);
    for (; i < turns; ++i) testrun::check_lt(i, turns);
  });
}
BENCHMARK(context_around_the_loop);

void a_string_on_each_turn(benchmark::State& state) {
  measure(state, [] {
    for (int i = 0; i < turns; ++i) {
      std::string text(40, 'x');
      benchmark::DoNotOptimize(text.data());
    }
  });
}
BENCHMARK(a_string_on_each_turn);

}  // namespace

void before_allocation(std::size_t) { allocations.fetch_add(1, std::memory_order_relaxed); }

BENCHMARK_MAIN();
