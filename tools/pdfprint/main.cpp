// pdfprint: prints a PDF through the M640xe's PCL XL or PostScript driver
// into a job file or to a printer's port.
//   pdfprint [options] FILE.pdf        (pdfprint --help lists the options)
#include "pp_output.h"
#include "pp_run.h"

#include <ext/stdio_filebuf.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <iostream>
#include <new>
#include <ostream>

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Whether the arguments ask for the PostScript driver.
bool PostScriptRoad(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--driver=ps") == 0) return true;
    if (std::strcmp(argv[i], "--driver") == 0 && i + 1 < argc &&
        std::strcmp(argv[i + 1], "ps") == 0)
      return true;
  }
  return false;
}

// On the PostScript road poppler and cairo draw each image into surfaces
// of tens of megabytes: the heap grows ahead in steps of kHeapStep, and the
// kernel is asked to back it with transparent huge pages, which costs a
// fraction of the time of faulting it in 4 KiB at a time. Room not touched
// costs no memory.
// Under a limit on the process's memory (ulimit -v, ulimit -d) a growth of
// that size may be refused where the block asked for would fit: the heap
// then grows as it needs.
void HeapInHugePages() {
  constexpr size_t kHeapStep = 96 << 20;
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) return;
  }
  mallopt(M_TOP_PAD, kHeapStep);
  void* first = malloc(1 << 20);
  if (first == nullptr) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(first) & ~(page - 1);
  const auto top = reinterpret_cast<uintptr_t>(sbrk(0));
  if (top > start) madvise(reinterpret_cast<void*>(start), top - start, MADV_HUGEPAGE);
  free(first);
}

// The command, ended with its one line when the system refuses it memory
// outside a print's worker (which says so for its page itself).
int RunSaying(const std::vector<std::string>& args, std::ostream& err) {
  try {
    return pp_Run(args, std::cout, err, ::isatty(STDERR_FILENO) != 0);
  } catch (const std::bad_alloc&) {
    err << "pdfprint: the print cannot start: more memory than the system gives\n" << std::flush;
    return kExitFailed;
  }
}

// The stack the command runs on at least, whatever the shell's limit on
// stacks (ulimit -s): poppler draws forms within forms, patterns and
// glyphs by recursion (as deep as the page limits let a page nest them),
// and the command reads files through buffers on its stack.
constexpr size_t kLeastStack = size_t{8} << 20;

struct Command {
  const std::vector<std::string>* args;
  std::ostream* err;
  int status;
};

void* RunCommand(void* command) {
  auto* c = static_cast<Command*>(command);
  c->status = RunSaying(*c->args, *c->err);
  return nullptr;
}

// The command on a stack of at least kLeastStack: on the process's own
// when its limit allows as much, else on a thread's of that size (the
// libraries' threads get as much), which the limit does not bound.
int RunOnStack(const std::vector<std::string>& args, std::ostream& err) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= kLeastStack)
    return RunSaying(args, err);
  pthread_attr_t attributes;
  Command command{&args, &err, kExitFailed};
  pthread_t thread{};
  if (::pthread_attr_init(&attributes) != 0) return RunSaying(args, err);
  const bool started = ::pthread_attr_setstacksize(&attributes, kLeastStack) == 0 &&
                       ::pthread_setattr_default_np(&attributes) == 0 &&
                       ::pthread_create(&thread, &attributes, RunCommand, &command) == 0;
  ::pthread_attr_destroy(&attributes);
  if (!started) {
    err << "pdfprint: the print cannot start: the limit on stacks (ulimit -s) is "
        << limit.rlim_cur / 1024 << " KiB, below the " << (kLeastStack >> 20)
        << " MiB a print needs, and no stack of that size could be had\n"
        << std::flush;
    return kExitFailed;
  }
  ::pthread_join(thread, nullptr);
  return command.status;
}

}  // namespace

int main(int argc, char** argv) {
  pp_GuardStandardFiles();
  // Bands, images and page buffers of a few megabytes come and go at every
  // page: kept in the heap and handed out again instead of mapped afresh
  // (and faulted in page by page) each time.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  if (PostScriptRoad(argc, argv)) HeapInHugePages();
  std::vector<std::string> args(argv + 1, argv + argc);
  // The command's own lines keep the standard error as it is now: while a
  // print runs, the libraries' lines on it are taken and said by the
  // command (pp_messages.h).
  const int errFd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (errFd < 0) return RunOnStack(args, std::cerr);
  __gnu_cxx::stdio_filebuf<char> errBuffer(errFd, std::ios::out, 1);
  std::ostream err(&errBuffer);
  return RunOnStack(args, err);
}
