// A printer on 127.0.0.1 for tests: it takes each connection's bytes as one
// job, answers scripted PJL requests on the back channel while the job is
// open, and keeps every job for the test to read. It listens on the
// loopback address only, on a port the system picks.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn::testing {

class PrinterSimulator {
 public:
  PrinterSimulator();
  ~PrinterSimulator();
  PrinterSimulator(const PrinterSimulator&) = delete;
  PrinterSimulator& operator=(const PrinterSimulator&) = delete;

  // The TCP port it listens on (127.0.0.1).
  std::uint16_t Port() const { return port_; }

  // Answers `reply` whenever a line of the job begins with `request` (after
  // any universal exit sequence), e.g. "@PJL INFO STATUS".
  void Answer(const std::string& request, const std::string& reply);

  // Its IEEE 1284 device ID, as the port hands it out.
  std::string DeviceId() const;
  void SetDeviceId(const std::string& id);

  // The jobs received so far, whole (each ends when the peer closes).
  std::vector<std::string> Jobs();
  // Waits until job `index` (from 0) is complete and answers it.
  std::string AwaitJob(size_t index);
  // The replies sent so far, in order; a reply counts once it is sent.
  std::vector<std::string> Replies();
  void AwaitReplies(size_t count);

 private:
  void Run();
  void Serve(int fd);

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::map<std::string, std::string> answers_;
  std::string device_id_;
  std::vector<std::string> jobs_;
  std::vector<std::string> replies_;
};

}  // namespace vorn::testing
