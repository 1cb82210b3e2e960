// What a page of memory costs this machine, the unit most of a short
// print's processor time is paid in (bench/fixed_cost.sh):
//
//   page_cost [PAGES]
//
// Processor time per page, the median of seven rounds of PAGES pages
// (default 4000), for a page a process touches first (a fresh page: the
// kernel's fault and zeroing), one touched again (already in place), and,
// in a child forked after the parent touched its pages, one the child
// only reads (shared with the parent: no fault, but the child's own view
// of it is made at its first use) and one it writes (copied for it). A
// print pays the first kind for its heap and the libraries' relocations,
// and its worker the last two for what it uses of the command's memory.
// Prints one line per kind: the name, then microseconds per page.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr std::size_t kPage = 4096;
constexpr int kRounds = 7;

double ThreadMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Microseconds per page for touching each of pages pages at base, writing
// or reading.
double PerPage(volatile char* base, long pages, bool write) {
  const double start = ThreadMicroseconds();
  for (long i = 0; i < pages; ++i) {
    if (write)
      base[i * kPage] = 1;
    else
      static_cast<void>(base[i * kPage]);  // a volatile read is made
  }
  return (ThreadMicroseconds() - start) / static_cast<double>(pages);
}

// One round: fresh, again, then a child's read of shared pages and its
// write of copied ones. False when memory or a child could not be had.
bool Round(long pages, std::array<double, 4>* costs) {
  const std::size_t bytes = static_cast<std::size_t>(pages) * kPage;
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return false;
  auto* base = static_cast<volatile char*>(map);
  (*costs)[0] = PerPage(base, pages, true);
  (*costs)[1] = PerPage(base, pages, true);
  // The child writes both of its figures down a pipe.
  int ends[2];
  if (pipe(ends) != 0) {
    munmap(map, bytes);
    return false;
  }
  const pid_t child = fork();
  if (child == 0) {
    const double child_costs[2] = {PerPage(base, pages, false), PerPage(base, pages, true)};
    const bool sent = write(ends[1], child_costs, sizeof child_costs) == sizeof child_costs;
    _exit(sent ? 0 : 1);
  }
  close(ends[1]);
  double child_costs[2] = {};
  const bool got =
      child > 0 && read(ends[0], child_costs, sizeof child_costs) == sizeof child_costs;
  close(ends[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  munmap(map, bytes);
  (*costs)[2] = child_costs[0];
  (*costs)[3] = child_costs[1];
  return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long pages = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 4000;
  if (argc > 2 || pages < 1 || pages > 1L << 20) {
    std::fprintf(stderr, "usage: page_cost [PAGES]  (1 to 1048576 pages)\n");
    return 2;
  }
  std::array<std::vector<double>, 4> seen;
  for (int round = 0; round < kRounds; ++round) {
    std::array<double, 4> costs{};
    if (!Round(pages, &costs)) {
      std::fprintf(stderr, "page_cost: no memory or no child process for %ld pages\n", pages);
      return 1;
    }
    for (std::size_t kind = 0; kind < costs.size(); ++kind) seen[kind].push_back(costs[kind]);
  }
  constexpr std::array<const char*, 4> kNames = {"fresh", "again", "child-read", "child-write"};
  for (std::size_t kind = 0; kind < seen.size(); ++kind) {
    std::vector<double>& v = seen[kind];
    std::nth_element(v.begin(), v.begin() + kRounds / 2, v.end());
    std::printf("%s %.3f\n", kNames[kind], v[kRounds / 2]);
  }
  return 0;
}
