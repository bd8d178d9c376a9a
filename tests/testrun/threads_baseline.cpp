// What the one-thread-per-case rule costs at the least: start and join as many
// threads as the suite has cases, each doing nothing, all at once. Whole-process
// timings of a suite run are compared with this program's.
//
//   threads_baseline [COUNT [STACK_KIB]]
//
// Without STACK_KIB the threads are plain std::threads with the platform's stack
// size; with it they get that stack size, as the runner gives its case threads one.

#include <pthread.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

void* nothing(void* /*argument*/) { return nullptr; }

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 43;
  const long stack_kib = argc > 2 ? std::atol(argv[2]) : 0;
  if (stack_kib <= 0) {
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) threads.emplace_back([] {});
    for (std::thread& thread : threads) thread.join();
    return 0;
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, static_cast<std::size_t>(stack_kib) * 1024);
  std::vector<pthread_t> threads(static_cast<std::size_t>(count));
  for (pthread_t& thread : threads) {
    if (pthread_create(&thread, &attributes, nothing, nullptr) != 0) return 1;
  }
  for (pthread_t thread : threads) pthread_join(thread, nullptr);
  return 0;
}
