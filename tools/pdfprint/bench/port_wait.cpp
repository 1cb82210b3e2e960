// What waiting for a job to be printed costs the print command: the
// processor time (its own and its worker's, user and system) of a print to
// a scripted printer on 127.0.0.1 (job port and SNMP agent) that reports
// the job printed as soon as it has it, and of the same print to one that
// prints it LOOKS status looks (some three seconds each) after it has it,
// reporting printing meanwhile; the difference is what the wait costs.
//
//   port_wait PDFPRINT SYSROOT LOOKS [OPTION ...] PDF
//
// PDFPRINT is the command to measure (any build: this one's, or an older
// one's), SYSROOT a system root it installs its printer in. Prints one
// line: "at_once waiting wait waited", processor seconds of the two prints,
// the difference of their processor seconds from the moment the printer
// had the job whole (the rendering and sending, which vary from run to
// run, left out) and the wall seconds the second print waited longer.
// Exit status 0 when both prints ended printed.
#include <platform/control.h>
#include <printer_sim.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr char kDeviceIdOid[] = "1.3.6.1.4.1.32473.8.64.4.2.1.7.2.28110202";
constexpr char kJobTable[] = "1.3.6.1.4.1.32473.8.59.6.1.1";
constexpr char16_t kMonitorKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Status Monitor Language Monitor for "
    u"Vorn Color Laser M640xe";

struct Cost {
  double cpu = 0;
  double wall = 0;
  // The processor time from the moment the printer had the job whole to
  // the command's end: what the command's wait for the printer's report
  // costs, the rendering and sending of the job left out.
  double after_job = 0;
  int status = -1;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// The processor seconds (user and system) a process has used, its reaped
// children's included: fields 14 to 17 of /proc/PID/stat. 0 when it is gone.
double ProcessSeconds(const std::string& pid) {
  std::FILE* file = std::fopen(("/proc/" + pid + "/stat").c_str(), "r");
  if (file == nullptr) return 0;
  char line[1024] = {};
  const size_t got = std::fread(line, 1, sizeof line - 1, file);
  std::fclose(file);
  const char* after_name = std::strrchr(line, ')');
  if (got == 0 || after_name == nullptr) return 0;
  // After the name: state (field 3), then fields 4 on; 14 to 17 are the times.
  unsigned long long times[4] = {};
  if (std::sscanf(after_name + 1,
                  " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %llu %llu", &times[0],
                  &times[1], &times[2], &times[3]) != 4)
    return 0;
  return static_cast<double>(times[0] + times[1] + times[2] + times[3]) /
         static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A running command's processor seconds with those of its live children
// (its worker).
double TreeSeconds(pid_t pid) {
  const std::string self = std::to_string(pid);
  double total = ProcessSeconds(self);
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + self + "/task", ec)) {
    std::ifstream children(task.path() / "children");
    std::string child;
    while (children >> child) total += ProcessSeconds(child);
  }
  return total;
}

// One run of the command, its output discarded; with `printer`, the
// processor time after that printer has the job whole is taken apart.
Cost Run(std::vector<std::string> args, vorn::testing::PrinterSimulator* printer = nullptr) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Cost cost;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return cost;
  posix_spawn_file_actions_destroy(&actions);
  // The printer is looked at until its first connection ends (the job
  // whole) or the command does; the command's figures are read then.
  double at_job = -1;
  std::atomic<bool> ended{false};
  std::thread sampler;
  if (printer != nullptr) {
    sampler = std::thread([&] {
      while (!ended.load()) {
        if (!printer->Ends().empty()) {
          at_job = TreeSeconds(pid);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  int status = 0;
  rusage usage{};
  // The command is waited for without being reaped until the sampler is
  // done with its figures.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0) {}
  ended = true;
  if (sampler.joinable()) sampler.join();
  while (wait4(pid, &status, 0, &usage) < 0) {}
  cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  if (at_job >= 0) cost.after_job = cost.cpu - at_job;
  cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return cost;
}

// A print to a printer that prints the job `looks` looks after it has it.
Cost PrintWaiting(const std::vector<std::string>& command, size_t looks) {
  vorn::testing::PrinterSimulator printer;
  printer.SnmpDeviceIdAt(kDeviceIdOid);
  printer.SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL;MDL:Color Laser M640xe;CLS:PRINTER;");
  printer.SetStatus({});
  printer.SnmpJobTableAt(kJobTable);
  vorn::testing::PrinterStatusBlock printing;
  printing.status_code = 0x1100;
  if (looks != 0) printer.AfterJob(0, {{.looks = looks, .has_status = true, .status = printing}});
  // The monitor of the command's root asks this printer's agent.
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMonitorKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    const DWORD port = printer.SnmpPort();
    RegSetValueExW(key, u"SnmpAgentPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), 4);
    RegCloseKey(key);
  }
  std::vector<std::string> args = command;
  args.insert(args.begin() + 1, {"--port", "127.0.0.1:" + std::to_string(printer.Port())});
  return Run(args, &printer);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: port_wait PDFPRINT SYSROOT LOOKS [OPTION ...] PDF\n");
    return 2;
  }
  const std::string sysroot = argv[2];
  const size_t looks = std::strtoul(argv[3], nullptr, 10);
  std::vector<std::string> command = {argv[1], "-q", "--sysroot", sysroot};
  for (int i = 4; i < argc; ++i) command.push_back(argv[i]);
  // The printer installed on the root first (a job file beside the root,
  // which that print makes), then the root's registry read and written here.
  std::vector<std::string> install = command;
  install.insert(install.end() - 1, {"-o", sysroot + ".install.prn"});
  if (Run(install).status != 0) {
    std::fprintf(stderr, "port_wait: %s does not print\n", argv[1]);
    return 1;
  }
  ctl::Reset(sysroot);
  const Cost at_once = PrintWaiting(command, 0);
  const Cost waiting = PrintWaiting(command, looks);
  std::printf("%.3f %.3f %.3f %.1f\n", at_once.cpu, waiting.cpu,
              waiting.after_job - at_once.after_job, waiting.wall - at_once.wall);
  if (at_once.status != 0 || waiting.status != 0) {
    std::fprintf(stderr, "port_wait: the prints ended with status %d and %d\n", at_once.status,
                 waiting.status);
    return 1;
  }
  return 0;
}
