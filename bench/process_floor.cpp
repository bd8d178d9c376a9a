// The least a suite run of ours can cost as a whole process: the C++ runtime, the
// standard streams, and one thread per conformance case that writes one line. The
// whole-process benchmark holds the suite's figures against this program's.
//
//   process_floor [THREADS]     (43 threads by default)

#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 43;
  std::vector<std::thread> threads;
  threads.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([] { std::cout << "one line from a thread\n"; });
  }
  for (std::thread& thread : threads) thread.join();
  return 0;
}
