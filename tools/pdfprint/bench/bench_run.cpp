// Runs a command and reports what it cost, finer than GNU time's hundredths
// of a second: the benchmarks' short jobs take a few hundredths in all.
//
//   bench_run RESULT ERRORS REPEAT command [argument ...]
//
// The command runs with its standard output discarded and its error output
// in the file ERRORS.
// A command whose first run took less than a second of CPU is run again,
// REPEAT runs in all, and the median wall and CPU time of the runs count
// (the median of a few runs is as likely to lie above a single run's time
// as below, so a short command is not favoured over a long one measured
// once); the peak memory is the largest of the runs. RESULT receives one line, "wall user system kilobytes", the
// times in seconds with microseconds. Exit status: 0 when every run ended
// with status 0, else 1 (the failed run's status is on standard error).
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Cost {
  double wall = 0;
  double user = 0;
  double system = 0;
  long kilobytes = 0;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// One run of argv; false when it could not start or did not end with status 0.
bool RunOnce(char** argv, const std::string& errors, Cost& cost) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("bench_run: fork");
    return false;
  }
  if (child == 0) {
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("bench_run: wait4");
      return false;
    }
  }
  const auto end = std::chrono::steady_clock::now();
  cost.wall = std::chrono::duration<double>(end - start).count();
  cost.user = Seconds(usage.ru_utime);
  cost.system = Seconds(usage.ru_stime);
  cost.kilobytes = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_run: %s ended with %s %d\n", argv[0],
                 WIFEXITED(status) ? "status" : "signal",
                 WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    return false;
  }
  return true;
}

// The run whose `key` is the median of the runs (the upper one of an even
// count).
template <typename Key>
Cost Median(std::vector<Cost> runs, Key key) {
  const auto middle = runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2);
  std::nth_element(runs.begin(), middle, runs.end(),
                   [&key](const Cost& a, const Cost& b) { return key(a) < key(b); });
  return *middle;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: bench_run RESULT ERRORS REPEAT command [argument ...]\n");
    return 2;
  }
  const std::string result = argv[1];
  const std::string errors = argv[2];
  char* end = nullptr;
  const long repeat = std::strtol(argv[3], &end, 10);
  if (end == argv[3] || *end != '\0' || repeat < 1 || repeat > 1000) {
    std::fprintf(stderr, "bench_run: REPEAT must be 1 to 1000, not '%s'\n", argv[3]);
    return 2;
  }
  char** command = argv + 4;

  std::vector<Cost> runs(1);
  if (!RunOnce(command, errors, runs[0])) return 1;
  if (runs[0].user + runs[0].system < 1.0) {
    for (long run = 1; run < repeat; ++run) {
      Cost cost;
      if (!RunOnce(command, errors, cost)) return 1;
      runs.push_back(cost);
    }
  }
  // The run of median CPU time, with its own split into user and system.
  const auto cpu = [](const Cost& cost) { return cost.user + cost.system; };
  Cost counted = Median(runs, cpu);
  counted.wall = Median(runs, [](const Cost& cost) { return cost.wall; }).wall;
  for (const Cost& cost : runs) counted.kilobytes = std::max(counted.kilobytes, cost.kilobytes);
  FILE* file = std::fopen(result.c_str(), "w");
  if (file == nullptr) {
    std::perror("bench_run: result file");
    return 1;
  }
  std::fprintf(file, "%.6f %.6f %.6f %ld\n", counted.wall, counted.user, counted.system, counted.kilobytes);
  return std::fclose(file) == 0 ? 0 : 1;
}
