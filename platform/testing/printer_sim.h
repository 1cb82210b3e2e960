// A printer on 127.0.0.1 for tests: it takes each connection's bytes as one
// job, answers scripted PJL requests on the back channel while the job is
// open, and keeps every job for the test to read. It listens on the
// loopback address only, on a port the system picks, and answers SNMP
// version 1 GetRequest and GetNextRequest datagrams for the values a test
// sets on a UDP port of its own. It can misbehave as printers do: close
// the connection in the middle of a job, stop reading, never close its
// side, or talk garbage on the back channel.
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

  // SNMP: the UDP port (127.0.0.1) and the values it answers by OID text
  // ("1.3.6.1..."): a text as OCTET STRING, a number as INTEGER. Silent:
  // every datagram goes unanswered. Requests() counts the datagrams taken.
  std::uint16_t SnmpPort() const { return snmp_port_; }
  void SnmpText(const std::string& oid, const std::string& value);
  void SnmpInteger(const std::string& oid, long value);
  void SetSnmpSilent(bool silent);
  size_t SnmpRequests();

  // Faults, for the jobs that connect from now on: close the connection
  // once a job has `bytes` bytes; stop reading once it has `bytes` (the
  // sender's writes then stall) until Release(); keep the connection open
  // after the sender has closed its side until Release(); send `bytes` on
  // the back channel as soon as a job connects.
  void CloseAfter(size_t bytes);
  void StallAfter(size_t bytes);
  void NeverClose();
  void Release();
  void GreetWith(const std::string& bytes);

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
  void AnswerSnmp();
  bool Released();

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
  int snmp_fd_ = -1;
  std::uint16_t snmp_port_ = 0;
  std::map<std::string, std::string> snmp_texts_;
  std::map<std::string, long> snmp_numbers_;
  bool snmp_silent_ = false;
  size_t snmp_requests_ = 0;
  size_t close_after_ = 0;
  size_t stall_after_ = 0;
  bool never_close_ = false;
  bool released_ = false;
  std::string greeting_;
};

}  // namespace vorn::testing
