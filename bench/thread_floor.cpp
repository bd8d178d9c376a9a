// The price of a thread per case and nothing else: start a thread, give it a name the
// system shows, join it, one case after another. suite_cost.sh holds small_suite's
// whole-process cost against this program's.
//
//   thread_floor [THREADS]     (28 by default, small_suite's case count)

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 28;
  for (int i = 0; i < count; ++i) {
    std::thread thread([i] {
      char name[16];
      std::snprintf(name, sizeof name, "case_%02d", i);
      ::pthread_setname_np(::pthread_self(), name);
    });
    thread.join();
  }
  return 0;
}
