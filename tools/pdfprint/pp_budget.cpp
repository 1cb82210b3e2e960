#include "pp_budget.h"

#include "pp_causes.h"
#include "pp_output.h"
#include "pp_run.h"

#include <platform/control.h>
#include <platform/win32.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <new>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define PP_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PP_LEAK_CHECKED 1
#endif
#endif
#ifdef PP_LEAK_CHECKED
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif
// A sanitizer brings its own allocator, and the allocation functions below
// would take its place.
#if defined(PP_LEAK_CHECKED) || defined(__SANITIZE_THREAD__)
#define PP_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PP_OWN_ALLOCATOR 1
#endif
#endif

#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the worker sends the watch: a kind, the payload's size (4 bytes,
// this machine's order) and the payload.
constexpr char kOut = 'O';       // text for the standard output
constexpr char kErr = 'E';       // text for the standard error
constexpr char kPart = 'P';      // the part the print goes on with (int)
constexpr char kAbort = 'A';     // the worker aborts; errno at the time (int)
constexpr char kNoMemory = 'M';  // an allocation was refused
constexpr char kTicks = 'T';     // the worker's tick count as it ends (ULONGLONG)
constexpr char kDelivered = 'D';  // its job reached the printer: interrupted, not failed
constexpr size_t kHeader = 5;
constexpr size_t kMostPayload = 1 << 16;
// A record goes in one write of at most PIPE_BUF bytes, which the pipe
// never interleaves with another's: the worker's threads (and its signal
// handlers) each send their own.
constexpr size_t kMostRecord = PIPE_BUF;

// How often the watch looks at the worker: how far past its budget a
// worker may get, never whether it is past. A worker that used under an
// eighth of a core since the last look (waiting for a printer, a reader)
// is looked at half as often each time, down to once a second: it cannot
// get far past either budget meanwhile (memory is grown by touching it,
// which takes processor time), and the wait costs next to nothing.
constexpr int kLookMilliseconds = 20;
constexpr int kWaitingLookMilliseconds = 1000;

// The worker's ends of the pipes (-1 outside a worker), and the part it is
// in.
int g_report = -1;
int g_ack = -1;
int g_part = kPartOpening;
// In a worker: its budget, and the pages it has begun.
PrintBudget g_budget;
int g_pagesBegun = 0;

// The processor time `part` may take, `pages` pages begun (kPartFinishing
// has the time of each page printed).
double Allowed(const PrintBudget& budget, int part, int pages) {
  return budget.seconds * (part == kPartFinishing ? std::max(pages, 1) : 1);
}

// This process's processor time.
double OwnSeconds() {
  timespec t{};
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The worker keeps its budget itself as well, with the kernel's limit of
// processor time (SIGXCPU): the watch that kills it may not run (a command
// stopped with SIGSTOP, a machine starved). The limit gives the part its
// whole time from its start, and a second more, so that the watch, which
// counts what a part spent before, speaks first when it runs.
void LimitOwnTime(int part) {
  if (!(g_budget.seconds > 0)) return;
  rlimit limit{};
  if (::getrlimit(RLIMIT_CPU, &limit) != 0) return;
  const double until = OwnSeconds() + Allowed(g_budget, part, g_pagesBegun) + 1;
  auto seconds = static_cast<rlim_t>(until) + 1;
  if (limit.rlim_max != RLIM_INFINITY) seconds = std::min(seconds, limit.rlim_max);
  limit.rlim_cur = seconds;
  ::setrlimit(RLIMIT_CPU, &limit);
}

// How many processes the kernel's out-of-memory killer has ended since the
// system started; -1 when it cannot be read.
long OutOfMemoryKills() {
  FILE* file = std::fopen("/proc/vmstat", "re");
  if (file == nullptr) return -1;
  char name[64];
  long value = 0, kills = -1;
  while (std::fscanf(file, "%63s %ld", name, &value) == 2)
    if (std::strcmp(name, "oom_kill") == 0) kills = value;
  std::fclose(file);
  return kills;
}

bool WriteAll(int fd, const void* data, size_t size) {
  return pp_WriteAll(fd, {static_cast<const std::uint8_t*>(data), size}) == 0;
}

// Sends one record (a payload of at most kMostRecord - kHeader bytes) in
// one write; safe in a signal handler.
void Send(char kind, const void* payload, size_t size) {
  char header[kHeader];
  header[0] = kind;
  const auto length = static_cast<std::uint32_t>(size);
  std::memcpy(header + 1, &length, sizeof length);
  iovec parts[2] = {{header, kHeader}, {const_cast<void*>(payload), size}};
  ssize_t written;
  do {
    written = ::writev(g_report, parts, size > 0 ? 2 : 1);
  } while (written < 0 && errno == EINTR);
}

void SendNumber(char kind, int number) { Send(kind, &number, sizeof number); }

// Text the worker writes, sent to the watch whenever it is flushed (and
// when its buffer fills).
class RelayBuffer : public std::streambuf {
 public:
  explicit RelayBuffer(char kind) : kind_(kind) { setp(buffer_, buffer_ + sizeof buffer_); }
  ~RelayBuffer() override { sync(); }
  RelayBuffer(const RelayBuffer&) = delete;
  RelayBuffer& operator=(const RelayBuffer&) = delete;

 protected:
  int overflow(int c) override {
    sync();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    if (pptr() > pbase()) Send(kind_, pbase(), static_cast<size_t>(pptr() - pbase()));
    setp(buffer_, buffer_ + sizeof buffer_);
    return 0;
  }

 private:
  char kind_;
  char buffer_[kMostRecord - kHeader];
};

// A refused allocation in the worker: the watch is told, and the worker
// ends at once. A print short of memory is past its budget, whatever the
// code that asked would make do with: it ends with the one line the watch
// says for it.
void NoMemory() {
  Send(kNoMemory, nullptr, 0);
  ::_exit(kExitFailed);
}

#ifdef PP_LEAK_CHECKED
// The address sanitizer's allocator ends the process on a refused
// allocation instead of answering it, after its report, which says what
// it was; when the address space is gone it cannot even make the report,
// and ends without one.
bool g_reported = false;
bool g_reportedMemory = false;
void OnSanitizerReport(const char* report) {
  g_reported = true;
  if (report == nullptr) return;
  for (const char* refusal : {"out of memory", "allocation-size-too-big", "failed to allocate"})
    if (std::strstr(report, refusal) != nullptr) g_reportedMemory = true;
}
void OnSanitizerDeath() {
  if (!g_reported || g_reportedMemory) Send(kNoMemory, nullptr, 0);
}
#endif

// The libraries abort on a refused allocation (after a line of their own
// on the standard error): the watch is told with errno, which says
// whether memory ran out; the abort then goes on.
void Aborting(int) {
  const int error = errno;
  SendNumber(kAbort, error);
  errno = error;
}

// An exception nobody caught ends the worker with an abort: the system's
// refusal it carries (a thread the limit on processes refused, memory) is
// left in errno for the watch, as a library's abort leaves it.
void Terminating() {
  int error = 0;
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::system_error& e) {
      if (e.code().category() == std::generic_category() ||
          e.code().category() == std::system_category())
        error = e.code().value();
    } catch (const std::bad_alloc&) {
      error = ENOMEM;
    } catch (...) {}
  }
  // A thread is refused (EAGAIN) for want of processes (ulimit -u) or of
  // memory for its stack (ulimit -v): told apart by asking for as much.
  if (error == EAGAIN) {
    pthread_attr_t attributes;
    size_t stack = size_t{8} << 20;
    if (::pthread_getattr_default_np(&attributes) == 0) {
      ::pthread_attr_getstacksize(&attributes, &stack);
      ::pthread_attr_destroy(&attributes);
    }
    void* room = ::mmap(nullptr, stack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED)
      error = ENOMEM;
    else
      ::munmap(room, stack);
  }
  errno = error;
  std::abort();
}

// The signals that interrupt a command (Ctrl-C, a kill, the terminal
// closing). While its worker prints, the command notes one here instead of
// ending at once: it hands it on to the worker, takes away what the worker
// leaves once it is gone, and then ends as the signal says.
constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t g_interrupted = 0;

void NoteInterruption(int signal) { g_interrupted = signal; }

// The interruptions noted while it lives, except those the command's caller
// had ignored (a command started in the background, or under nohup), which
// stay ignored. Blocked while a worker is being made, so that none reaches
// the worker before it has the dispositions the command was given.
class InterruptionsNoted {
 public:
  InterruptionsNoted() {
    g_interrupted = 0;
    struct sigaction noted {};
    noted.sa_handler = NoteInterruption;
    sigemptyset(&noted.sa_mask);
    for (size_t i = 0; i < std::size(kInterruptions); ++i) {
      ::sigaction(kInterruptions[i], nullptr, &saved_[i]);
      if (saved_[i].sa_handler != SIG_IGN) ::sigaction(kInterruptions[i], &noted, nullptr);
    }
  }
  ~InterruptionsNoted() { Restore(); }
  InterruptionsNoted(const InterruptionsNoted&) = delete;
  InterruptionsNoted& operator=(const InterruptionsNoted&) = delete;

  // The dispositions the command was given, back (in a worker too).
  void Restore() const {
    for (size_t i = 0; i < std::size(kInterruptions); ++i)
      ::sigaction(kInterruptions[i], &saved_[i], nullptr);
  }
  // Held back until Unblock.
  static void Block() { Mask(SIG_BLOCK); }
  static void Unblock() { Mask(SIG_UNBLOCK); }

  // The interruption noted, or 0.
  static int Noted() { return g_interrupted; }

  // Ends the command as the interruption noted (or `signal`) says: its
  // own disposition back, then the signal again.
  void End(int signal = Noted()) const {
    Restore();
    Unblock();
    ::raise(signal);
    ::kill(::getpid(), signal);
  }

 private:
  static void Mask(int how) {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterruptions) sigaddset(&set, signal);
    ::pthread_sigmask(how, &set, nullptr);
  }
  struct sigaction saved_[std::size(kInterruptions)] {};
};

// Whether a worker that took `seconds` of processor time was ended by the
// limit on processor time its shell set (ulimit -t, the hard limit, which
// the worker cannot raise): the kernel kills at it.
bool PastTheShellsTime(double seconds) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_CPU, &limit) != 0 || limit.rlim_max == RLIM_INFINITY) return false;
  // The kernel counts whole seconds of its own clock; the worker's usage
  // is taken from another count, a tick behind at most.
  return seconds + 1 >= static_cast<double>(limit.rlim_max);
}

// The watch's view of the worker.
class Watch {
 public:
  Watch(pid_t pid, const PrintBudget& budget) : budget_(budget) {
    if (::clock_getcpuclockid(pid, &clock_) != 0) clock_ = -1;
    const std::string statm = "/proc/" + std::to_string(pid) + "/statm";
    statm_ = ::open(statm.c_str(), O_RDONLY | O_CLOEXEC);
    baseline_ = Resident();
  }
  ~Watch() {
    if (statm_ >= 0) ::close(statm_);
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // The part the worker goes on with; its time counts from now.
  void Begin(int part) {
    const double now = Seconds();
    used_[part_] += now - started_;
    started_ = now;
    part_ = part;
    // A part the print comes back to (a page read for its limits, for the
    // document's colour profile, then drawn) goes on with what it spent.
    if (part > 0 && used_.count(part) == 0) {
      used_[part] = 0;
      ++pages_;
    }
  }
  int Part() const { return part_; }
  // The processor time the worker has used.
  double Used() const { return Seconds(); }
  // The processor time the part it is in may take.
  double Allowed() const { return ::Allowed(budget_, part_, pages_); }

  // What the worker is past, or empty: "more than 120 s of processor
  // time", "more than 4096 MiB of memory".
  std::string Over() const {
    if (budget_.seconds > 0) {
      const double spent = Spent();
      const double allowed = Allowed();
      if (spent > allowed) {
        char line[64];
        std::snprintf(line, sizeof line, "more than %g s of processor time", allowed);
        return line;
      }
    }
    if (budget_.mebibytes > 0) {
      const long resident = Resident();
      if (resident > baseline_ &&
          static_cast<std::uint64_t>(resident - baseline_) * static_cast<std::uint64_t>(kPage) >
              (budget_.mebibytes << 20))
        return "more than " + std::to_string(budget_.mebibytes) + " MiB of memory";
    }
    return {};
  }

 private:
  double Seconds() const {
    timespec t{};
    if (clock_ == -1 || ::clock_gettime(clock_, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  double Spent() const {
    const auto found = used_.find(part_);
    return (found != used_.end() ? found->second : 0) + Seconds() - started_;
  }
  // Pages resident; 0 when it cannot be read.
  long Resident() const {
    if (statm_ < 0) return 0;
    char text[128];
    const ssize_t got = ::pread(statm_, text, sizeof text - 1, 0);
    if (got <= 0) return 0;
    text[got] = 0;
    long size = 0, resident = 0;
    return std::sscanf(text, "%ld %ld", &size, &resident) == 2 ? resident : 0;
  }

  static inline const long kPage = ::sysconf(_SC_PAGESIZE);
  PrintBudget budget_;
  clockid_t clock_ = -1;
  int statm_ = -1;
  long baseline_ = 0;
  int part_ = kPartOpening;
  int pages_ = 0;  // pages begun (those printed: no other page is read)
  double started_ = 0;
  std::map<int, double> used_;
};

// The line that begins what is said of `part`.
std::string PartLine(int part, const std::string& input, bool tooLarge) {
  if (part > 0)
    return "page " + std::to_string(part) + (tooLarge ? " is too large: " : " cannot be printed: ");
  if (part == kPartOpening)
    return input + (tooLarge ? ": too large to open: " : ": cannot be opened: ");
  return input + (tooLarge ? ": too large to finish: " : ": cannot be finished: ");
}

// One line on `err` as the command writes its lines.
void Say(std::ostream& err, const std::string& line) {
  err << "pdfprint: " << line << '\n' << std::flush;
}

#ifdef PP_LEAK_CHECKED
// Whether this process runs one thread alone.
bool OnlyThread() {
  std::error_code error;
  int threads = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++threads;
  return !error && threads == 1;
}
#endif

}  // namespace

PrintBudget pp_BudgetAtResolution(const PrintBudget& budget, int dpi) {
  constexpr int kBaseDpi = 600;
  PrintBudget scaled = budget;
  if (dpi > kBaseDpi) scaled.seconds *= (static_cast<double>(dpi) / kBaseDpi) * dpi / kBaseDpi;
  return scaled;
}

void pp_BudgetPart(int part) {
  if (g_report < 0 || part == g_part) return;
  g_part = part;
  static std::set<int> begun;
  if (part > 0 && begun.insert(part).second) ++g_pagesBegun;
  LimitOwnTime(part);
  SendNumber(kPart, part);
  char ack = 0;
  ssize_t got;
  do {
    got = ::read(g_ack, &ack, 1);
  } while (got < 0 && errno == EINTR);
  // The watch is gone (killed): so is the print, as it would have been.
  if (got != 1) ::_exit(kExitFailed);
}

void pp_BudgetDelivered() {
  if (g_report >= 0) Send(kDelivered, nullptr, 0);
}

int pp_RunWatched(const PrintBudget& budget, const std::string& input, std::ostream& out,
                  std::ostream& err,
                  const std::function<int(std::ostream& out, std::ostream& err)>& print,
                  const std::function<void()>& leftovers) {
  int report[2], ack[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    Say(err, std::string("the print cannot be watched: ") + std::strerror(errno));
    return kExitFailed;
  }
  if (::pipe2(ack, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    Say(err, std::string("the print cannot be watched: ") + std::strerror(error));
    return kExitFailed;
  }
  // Nothing buffered is written twice.
  out.flush();
  err.flush();
  std::fflush(nullptr);
  const pid_t watcher = ::getpid();
#ifdef PP_LEAK_CHECKED
  const bool alone = OnlyThread();
#endif
  const long killsBefore = OutOfMemoryKills();
  const InterruptionsNoted interruptions;
  InterruptionsNoted::Block();
  const pid_t pid = ::fork();
  if (pid == 0) {
    interruptions.Restore();
    InterruptionsNoted::Unblock();
    ::close(report[0]);
    ::close(ack[1]);
    // A watch that goes (killed) takes the print with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != watcher) ::_exit(kExitFailed);
    g_report = report[1];
    g_budget = budget;
    LimitOwnTime(kPartOpening);
    g_ack = ack[0];
    std::signal(SIGABRT, Aborting);
    std::set_terminate(Terminating);
    std::set_new_handler(NoMemory);
#ifdef PP_LEAK_CHECKED
    __asan_set_error_report_callback(OnSanitizerReport);
    __sanitizer_set_death_callback(OnSanitizerDeath);
#endif
    int status = kExitFailed;
    {
      RelayBuffer outBuffer(kOut), errBuffer(kErr);
      std::ostream workerOut(&outBuffer), workerErr(&errBuffer);
      status = print(workerOut, workerErr);
      workerOut.flush();
      workerErr.flush();
    }
    // A host that sets the platform's clock (a test, sleeps simulated) sees
    // the time the print spent, as it would had the print run in its own
    // process.
    const ULONGLONG ticks = GetTickCount64();
    Send(kTicks, &ticks, sizeof ticks);
#ifdef PP_LEAK_CHECKED
    // The worker ends without the process's exit, where the leak checker
    // would look: it looks here (when leaks are checked at all), and a leak
    // ends the worker with the checker's own status. Only a worker forked
    // from a process of one thread: the blocks the other threads held are
    // in stacks the worker does not have, and would be taken for leaks.
    if (alone) __lsan_do_leak_check();
#endif
    // The worker is this process's copy: nothing of the watcher's (its
    // exit handlers, a test's state) is run or undone here.
    ::_exit(status);
  }
  InterruptionsNoted::Unblock();
  ::close(report[1]);
  ::close(ack[0]);
  if (pid < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(ack[1]);
    const std::string cause = pp_ErrnoCause(error);
    Say(err, "the print cannot be started: " + (cause.empty() ? std::strerror(error) : cause));
    return kExitFailed;
  }

  Watch watch(pid, budget);
  std::string verdict;    // past its budget: what, as said
  bool noMemory = false;  // its memory ran out
  int abortError = -1;    // errno when it aborted
  bool garbled = false;   // it sent a record longer than any it sends
  bool delivered = false;  // its job reached the printer
  std::string pending;    // bytes of records not yet whole
  // Takes what the worker sent within `wait` milliseconds; false at the
  // pipe's end.
  const auto take = [&](int wait) {
    pollfd ready{report[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, wait);
    if (polled < 0) return errno == EINTR;
    if (polled == 0) return true;
    char buffer[1 << 16];
    const ssize_t got = ::read(report[0], buffer, sizeof buffer);
    if (got < 0) return errno == EINTR;
    if (got == 0) return false;
    pending.append(buffer, static_cast<size_t>(got));
    size_t at = 0;
    while (pending.size() - at >= kHeader) {
      std::uint32_t size = 0;
      std::memcpy(&size, pending.data() + at + 1, sizeof size);
      if (size > kMostPayload) {
        garbled = true;
        ::kill(pid, SIGKILL);
        return false;
      }
      if (pending.size() - at - kHeader < size) break;
      const char kind = pending[at];
      const std::string_view payload(pending.data() + at + kHeader, size);
      int number = 0;
      if (size == sizeof number) std::memcpy(&number, payload.data(), sizeof number);
      if (kind == kOut) {
        out << payload << std::flush;
      } else if (kind == kErr) {
        err << payload << std::flush;
      } else if (kind == kPart && verdict.empty()) {
        watch.Begin(number);
        const char go = 1;
        WriteAll(ack[1], &go, 1);
      } else if (kind == kNoMemory) {
        noMemory = true;
      } else if (kind == kTicks && size == sizeof(ULONGLONG)) {
        ULONGLONG ticks = 0;
        std::memcpy(&ticks, payload.data(), sizeof ticks);
        const ULONGLONG mine = GetTickCount64();
        if (ticks > mine) ctl::AdvanceClock(ticks - mine);
      } else if (kind == kAbort) {
        abortError = number;
      } else if (kind == kDelivered) {
        delivered = true;
      }
      at += kHeader + size;
    }
    pending.erase(0, at);
    return true;
  };
  int status = 0;
  rusage usage{};
  bool reaped = false;
  // An interruption goes on to the worker (which Ctrl-C reached already):
  // it ends as the signal says, or as its own handler of it does.
  bool handedOn = false;
  const auto handOn = [&] {
    if (handedOn || InterruptionsNoted::Noted() == 0) return;
    handedOn = true;
    ::kill(pid, InterruptionsNoted::Noted());
  };
  int look = kLookMilliseconds;
  double usedBefore = watch.Used();
  auto lookedAt = std::chrono::steady_clock::now();
  while (take(look)) {
    handOn();
    if (verdict.empty()) {
      verdict = watch.Over();
      if (!verdict.empty()) ::kill(pid, SIGKILL);
    }
    const double used = watch.Used();
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - lookedAt).count();
    look = used - usedBefore < elapsed / 8 ? std::min(look * 2, kWaitingLookMilliseconds)
                                           : kLookMilliseconds;
    usedBefore = used;
    lookedAt = now;
    // A worker gone while something of its own still holds the pipe: what
    // it sent is taken, and the watch ends.
    if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
      reaped = true;
      while (take(0)) {
        pollfd more{report[0], POLLIN, 0};
        if (::poll(&more, 1, 0) <= 0) break;
      }
      break;
    }
  }
  ::close(report[0]);
  ::close(ack[1]);
  while (!reaped) {
    handOn();
    if (::wait4(pid, &status, 0, &usage) == pid) {
      reaped = true;
    } else if (errno != EINTR) {
      break;
    }
  }
  if (leftovers) leftovers();
  // Nothing more is said of a print its user interrupted.
  if (const int signal = InterruptionsNoted::Noted(); signal != 0) {
    interruptions.End();
    return 128 + signal;  // as a shell tells it, should the signal not end the command
  }
  if (!reaped) {
    Say(err, std::string("the print cannot be watched: ") + std::strerror(errno));
    return kExitFailed;
  }
  if (WIFEXITED(status) && !noMemory && !garbled) return WEXITSTATUS(status);
  // A worker interrupted once its job reached the printer said so itself:
  // the print was interrupted, not failed, and the command ends as the
  // signal says.
  if (const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      delivered && std::find(std::begin(kInterruptions), std::end(kInterruptions), signal) !=
                       std::end(kInterruptions)) {
    interruptions.End(signal);
    return 128 + signal;
  }

  const int part = watch.Part();
  const double used = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  std::string line;
  if (!verdict.empty()) {
    line = PartLine(part, input, true) + verdict + " (--budget gives more)";
  } else if (garbled) {
    line = PartLine(part, input, false) + "the print stopped (its worker sent what it never sends)";
  } else if ((signal == SIGKILL || signal == SIGXCPU) && PastTheShellsTime(used)) {
    rlimit limit{};
    ::getrlimit(RLIMIT_CPU, &limit);
    line = PartLine(part, input, false) +
           "the shell's limit on processor time ran out (ulimit -t: " +
           std::to_string(limit.rlim_max) + " s)";
  } else if (abortError > 0 && abortError != ENOMEM && !pp_ErrnoCause(abortError).empty()) {
    // An abort for what the system refused: said as that refusal.
    line = PartLine(part, input, false) + pp_ErrnoCause(abortError);
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
    // Its own limit of processor time, while the watch did not run.
    char allowed[64];
    std::snprintf(allowed, sizeof allowed, "more than %g s of processor time", watch.Allowed());
    line = PartLine(part, input, true) + allowed + " (--budget gives more)";
  } else if (noMemory || abortError == ENOMEM ||
             (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL &&
              (killsBefore < 0 || OutOfMemoryKills() != killsBefore))) {
    // SIGKILL from elsewhere than the watch while the kernel's
    // out-of-memory killer ended a process: this one, in all likelihood.
    line = PartLine(part, input, true) + "more memory than the system gives";
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    line = PartLine(part, input, false) + "the print was stopped from outside (killed)";
  } else {
    const char* name = ::strsignal(WTERMSIG(status));
    line = PartLine(part, input, false) + "the print stopped (" + (name != nullptr ? name : "a signal") + ")";
  }
  Say(err, line);
  return kExitFailed;
}

#ifndef PP_OWN_ALLOCATOR
// The process's allocation functions: the C library's own, except that in
// a worker a refused allocation ends the print (NoMemory). The libraries
// that draw a page make do with a block they were refused (poppler leaves
// the image out, cairo the drawing): a page printed so would be a page
// with content missing, called printed. Outside a worker nothing changes.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

// Exported: the libraries the command loads call these.
#define PP_EXPORTED __attribute__((visibility("default")))

namespace {

void* Given(void* block, bool asked) {
  if (block == nullptr && asked && g_report >= 0) NoMemory();
  return block;
}

}  // namespace

extern "C" {

PP_EXPORTED void* malloc(size_t size) noexcept { return Given(__libc_malloc(size), true); }
PP_EXPORTED void* calloc(size_t count, size_t size) noexcept {
  return Given(__libc_calloc(count, size), count != 0 && size != 0);
}
// A size of 0 frees the block: nothing is refused.
PP_EXPORTED void* realloc(void* block, size_t size) noexcept {
  return Given(__libc_realloc(block, size), size != 0 || block == nullptr);
}
PP_EXPORTED void* reallocarray(void* block, size_t count, size_t size) noexcept {
  size_t total = 0;
  if (__builtin_mul_overflow(count, size, &total)) {
    errno = ENOMEM;
    return Given(nullptr, true);
  }
  return realloc(block, total);
}
PP_EXPORTED void* memalign(size_t alignment, size_t size) noexcept {
  return Given(__libc_memalign(alignment, size), true);
}
PP_EXPORTED void* aligned_alloc(size_t alignment, size_t size) noexcept {
  return Given(__libc_memalign(alignment, size), true);
}
PP_EXPORTED void* valloc(size_t size) noexcept { return Given(__libc_valloc(size), true); }
PP_EXPORTED void* pvalloc(size_t size) noexcept { return Given(__libc_pvalloc(size), true); }
PP_EXPORTED int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* given = Given(__libc_memalign(alignment, size), true);
  if (given == nullptr) return ENOMEM;
  *block = given;
  return 0;
}

}  // extern "C"
#endif
