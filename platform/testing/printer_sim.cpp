#include "printer_sim.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn::testing {

namespace {

constexpr char kUel[] = "\x1B%-12345X";

bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent <= 0) {
      return false;
    }
    done += static_cast<size_t>(sent);
  }
  return true;
}

}  // namespace

PrinterSimulator::PrinterSimulator() {
  device_id_ = "MFG:Vorn;CMD:PJL,PCLXL,POSTSCRIPT;MDL:Color Laser M640xe;CLS:PRINTER;";
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listen_fd_ < 0 ||
      ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 4) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe(wake_) != 0) {
    throw std::runtime_error("printer simulator: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

PrinterSimulator::~PrinterSimulator() {
  if (wake_[1] >= 0) {
    char stop = 1;
    (void)!::write(wake_[1], &stop, 1);
  }
  if (thread_.joinable()) {
    thread_.join();
  }
  for (int fd : {listen_fd_, wake_[0], wake_[1]}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

void PrinterSimulator::Answer(const std::string& request, const std::string& reply) {
  std::lock_guard guard(lock_);
  answers_[request] = reply;
}

std::string PrinterSimulator::DeviceId() const {
  std::lock_guard guard(lock_);
  return device_id_;
}

void PrinterSimulator::SetDeviceId(const std::string& id) {
  std::lock_guard guard(lock_);
  device_id_ = id;
}

std::vector<std::string> PrinterSimulator::Jobs() {
  std::lock_guard guard(lock_);
  return jobs_;
}

std::string PrinterSimulator::AwaitJob(size_t index) {
  std::unique_lock lock(lock_);
  changed_.wait(lock, [&] { return jobs_.size() > index; });
  return jobs_[index];
}

void PrinterSimulator::AwaitReplies(size_t count) {
  std::unique_lock lock(lock_);
  changed_.wait(lock, [&] { return replies_.size() >= count; });
}

std::vector<std::string> PrinterSimulator::Replies() {
  std::lock_guard guard(lock_);
  return replies_;
}

void PrinterSimulator::Run() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if (fds[1].revents != 0) {
      return;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        Serve(fd);
        ::close(fd);
      }
    }
  }
}

// One job: every byte until the peer closes its side, answering scripted
// requests line by line as they arrive.
void PrinterSimulator::Serve(int fd) {
  std::string job;
  std::string line;
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if (fds[1].revents != 0) {
      break;
    }
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    job.append(buffer, static_cast<size_t>(got));
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != '\n') {
        line.push_back(buffer[i]);
        continue;
      }
      std::string request = line;
      line.clear();
      while (request.compare(0, sizeof kUel - 1, kUel) == 0) {
        request.erase(0, sizeof kUel - 1);
      }
      std::string reply;
      {
        std::lock_guard guard(lock_);
        for (const auto& [prefix, answer] : answers_) {
          if (request.compare(0, prefix.size(), prefix) == 0) {
            reply = answer;
            break;
          }
        }
      }
      if (!reply.empty() && SendAll(fd, reply)) {
        std::lock_guard guard(lock_);
        replies_.push_back(reply);
        changed_.notify_all();
      }
    }
  }
  std::lock_guard guard(lock_);
  jobs_.push_back(std::move(job));
  changed_.notify_all();
}

}  // namespace vorn::testing
