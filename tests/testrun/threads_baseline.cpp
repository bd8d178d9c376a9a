// What the one-thread-per-case rule costs at the least: start and join as many
// threads as the suite has cases, each doing nothing. Whole-process timings of a
// suite run are compared with this program's.

#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 43;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) threads.emplace_back([] {});
  for (std::thread& thread : threads) thread.join();
  return 0;
}
