// Runs programs in turn, many times, and compares each with the last one: the ratio
// of their CPU and wall times in each round, and the median and quartiles of those
// ratios. Pairing by round keeps a machine that gets busier or quieter from showing
// up as a difference between the programs.
//
//   paired_runs ROUNDS -- PROGRAM [ARGS...] -- PROGRAM [ARGS...] [-- ...]
//
// Output goes to /dev/null; a program that fails stops the measurement. The order
// within a round turns by one each round, so that no program always runs first.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
  double cpu_ms = 0;
  double wall_ms = 0;
  double minor_faults = 0;
};

Run run_once(const std::vector<char*>& command) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (::posix_spawnp(&pid, command[0], &actions, nullptr, command.data(), environ) != 0) {
    std::fprintf(stderr, "paired_runs: cannot start %s\n", command[0]);
    std::exit(2);
  }
  ::posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const auto ended = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "paired_runs: %s failed\n", command[0]);
    std::exit(2);
  }
  const auto ms = [](const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
  return {ms(usage.ru_utime) + ms(usage.ru_stime),
          std::chrono::duration<double, std::milli>(ended - started).count(),
          static_cast<double>(usage.ru_minflt)};
}

// The value at fraction `at` of the sorted `values` (0.5: the median).
double quantile(std::vector<double> values, double at) {
  std::sort(values.begin(), values.end());
  const double index = at * static_cast<double>(values.size() - 1);
  const auto low = static_cast<std::size_t>(index);
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (index - static_cast<double>(low));
}

std::string spread(const std::vector<double>& ratios) {
  char text[96];
  std::snprintf(text, sizeof text, "%.2fx (%.2f-%.2f)", quantile(ratios, 0.5),
                quantile(ratios, 0.25), quantile(ratios, 0.75));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::string(argv[2]) != "--") {
    std::fprintf(stderr, "usage: paired_runs ROUNDS -- PROGRAM [ARGS...] -- PROGRAM ...\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[1]));
  std::vector<std::vector<char*>> commands;
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "--") {
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[i]);
    }
  }
  for (auto& command : commands) command.push_back(nullptr);
  std::erase_if(commands, [](const std::vector<char*>& command) { return command.size() < 2; });
  if (commands.size() < 2) {
    std::fprintf(stderr, "paired_runs: give at least two programs\n");
    return 2;
  }

  const std::size_t count = commands.size();
  std::vector<std::vector<Run>> runs(count);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t which = (k + static_cast<std::size_t>(round)) % count;
      runs[which].push_back(run_once(commands[which]));
    }
  }

  std::printf("| program | CPU ms | wall ms | minor faults | CPU / last's | wall / last's |\n");
  std::printf("|---|---|---|---|---|---|\n");
  const std::vector<Run>& floor = runs.back();
  for (std::size_t which = 0; which < count; ++which) {
    std::vector<double> cpu, wall, faults, cpu_ratio, wall_ratio;
    for (int round = 0; round < rounds; ++round) {
      const Run& run = runs[which][static_cast<std::size_t>(round)];
      cpu.push_back(run.cpu_ms);
      wall.push_back(run.wall_ms);
      faults.push_back(run.minor_faults);
      cpu_ratio.push_back(run.cpu_ms /
                          std::max(floor[static_cast<std::size_t>(round)].cpu_ms, 1e-3));
      wall_ratio.push_back(run.wall_ms / floor[static_cast<std::size_t>(round)].wall_ms);
    }
    std::string name = commands[which][0];
    for (std::size_t i = 1; commands[which][i] != nullptr; ++i)
      name += std::string(" ") + commands[which][i];
    std::printf("| %s | %.2f | %.2f | %.0f | %s | %s |\n", name.c_str(), quantile(cpu, 0.5),
                quantile(wall, 0.5), quantile(faults, 0.5), spread(cpu_ratio).c_str(),
                spread(wall_ratio).c_str());
  }
  std::printf("\n%d rounds; ratios are the median of the rounds' ratios, quartiles in brackets\n",
              rounds);
  return 0;
}
