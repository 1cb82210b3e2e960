// Test helpers around a real SNMP agent: snmpd started on a free loopback
// port with a configuration the test writes, stopped when the object goes,
// and a plain UDP socket on loopback.
#pragma once

#include <platform/control/sysinfo.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorn::testing {

struct UdpSocket {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  UdpSocket() {
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  }
  ~UdpSocket() { close(fd); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  std::uint16_t Port() const { return ntohs(addr.sin_port); }
  void SendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& d) const {
    sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
};

// snmpd answering community "public" from 127.0.0.1 only, with the
// configuration lines given (sysName, override ...).
class Snmpd {
 public:
  Snmpd(const std::filesystem::path& dir, const std::string& config) {
    {
      UdpSocket probe;
      port_ = probe.Port();
    }
    std::filesystem::create_directories(dir);
    std::ofstream conf(dir / "snmpd.conf");
    conf << "agentaddress udp:127.0.0.1:" << port_ << "\n"
         << "rocommunity public 127.0.0.1\n"
         << config;
    conf.close();
    int out[2];
    if (pipe(out) != 0) return;
    std::string conf_path = (dir / "snmpd.conf").string();
    std::string dir_text = dir.string();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      setenv("SNMP_PERSISTENT_DIR", dir_text.c_str(), 1);
      setenv("MIBS", "", 1);
      execl("/usr/sbin/snmpd", "snmpd", "-f", "-Lo", "-C", "-c", conf_path.c_str(), "-r", "-M",
            dir_text.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // snmpd names its version once it listens.
    log_pipe_ = fdopen(out[0], "r");
    char line[512];
    while (log_pipe_ != nullptr && std::fgets(line, sizeof line, log_pipe_) != nullptr) {
      log_ += line;
      if (std::strstr(line, "NET-SNMP version") != nullptr) {
        ready_ = true;
        break;
      }
    }
    // A client's wait under a fixed clock leaves the agent the time it
    // takes to answer (ctl::WatchPeer).
    if (pid_ > 0) ctl::WatchPeer(pid_);
  }
  ~Snmpd() {
    if (pid_ > 0) {
      ctl::ForgetPeer(pid_);
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (log_pipe_ != nullptr) fclose(log_pipe_);
  }
  Snmpd(const Snmpd&) = delete;
  Snmpd& operator=(const Snmpd&) = delete;

  bool Ready() const { return ready_; }
  std::uint16_t Port() const { return port_; }
  const std::string& Log() const { return log_; }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  bool ready_ = false;
  std::string log_;
  FILE* log_pipe_ = nullptr;
};

}  // namespace vorn::testing
