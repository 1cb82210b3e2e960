/*
 * Plays a network printer on two loopback ports, a TCP port for print jobs and their PJL lines and
 * a UDP port for SNMP version 1. One thread does the socket work: Run accepts a connection, Serve
 * reads it to its end, and RunPhases plays what the printer does after a whole job, with SNMP
 * answered in all three. Tests steer it from other threads through setters that write under lock_,
 * and wait on changed_ for jobs and replies. Phases, pacing and the up time mostly count looks,
 * plain reads of the device ID object, so they advance with the client's steps.
 */
#include "printer_sim.h"

#include <platform/control/sysinfo.h>
#include <platform/win32.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <pthread.h>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn::testing {

namespace {

constexpr char kUel[] = "\x1B%-12345X";

// Loops because send may take just a part of the bytes. MSG_NOSIGNAL turns a write to a closed
// peer into a false return instead of a SIGPIPE, which would end the test program.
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

// ---- SNMP version 1, as much as a printer answers ----

std::vector<unsigned long> Arcs(const std::string& text) {
  std::vector<unsigned long> arcs;
  size_t at = 0;
  while (at < text.size()) {
    size_t dot = text.find('.', at);
    arcs.push_back(std::stoul(text.substr(at, dot == std::string::npos ? dot : dot - at)));
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return arcs;
}

// A bounds-checked reader of one BER element after another.
struct Ber {
  const unsigned char* p;
  size_t left;
  // On success body and length name the content inside the buffer, not a copy, and the reader
  // moves past the element; on false it has not moved. A length is one byte, or a count of one or
  // two bytes that follow: 82 01 00 gives 256 with a head of 4.
  bool Take(unsigned char tag, const unsigned char** body, size_t* length) {
    if (left < 2 || p[0] != tag) return false;
    size_t n = p[1];
    size_t head = 2;
    if (n & 0x80) {
      size_t bytes = n & 0x7F;
      if (bytes == 0 || bytes > 2 || left < 2 + bytes) return false;
      n = 0;
      for (size_t i = 0; i < bytes; ++i) n = (n << 8) | p[2 + i];
      head += bytes;
    }
    if (left - head < n) return false;
    *body = p + head;
    *length = n;
    p += head + n;
    left -= head + n;
    return true;
  }
};

// 128 becomes 81 80 and 300 becomes 82 01 2C. Two length bytes reach 65535, so contents must stay
// below 65536 bytes.
std::string Length(size_t n) {
  if (n < 0x80) return std::string(1, static_cast<char>(n));
  if (n < 0x100) return std::string{'\x81', static_cast<char>(n)};
  return std::string{'\x82', static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
}

std::string Tlv(unsigned char tag, const std::string& body) {
  return std::string(1, static_cast<char>(tag)) + Length(body.size()) + body;
}

// Writes the fewest bytes that keep the sign. A leading byte is skipped while it merely repeats
// the top bit of the byte below: 5 gives one byte 05 and -1 one byte FF, but 200 gives 00 C8,
// since C8 alone would read as negative.
std::string Integer(long value) {
  std::string bytes;
  for (int shift = 24; shift > 0; shift -= 8) {
    long top = value >> shift;
    if (!bytes.empty() || (top != 0 && top != -1) || ((value >> (shift - 1)) & 1) != (top & 1)) {
      bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
  }
  bytes.push_back(static_cast<char>(value & 0xFF));
  return Tlv(0x02, bytes);
}

// A value of an unsigned type's content (Counter, Gauge, TimeTicks): its
// fewest bytes as a non-negative integer, five from 2^31 up.
std::string UnsignedContent(std::uint32_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<unsigned char>(value >> shift);
    if (bytes.empty() && byte == 0 && shift != 0) continue;
    // A leading byte with its top bit set would read as negative, so a zero goes before it: 200
    // gives 00 C8.
    if (bytes.empty() && (byte & 0x80) != 0) bytes.push_back('\0');
    bytes.push_back(static_cast<char>(byte));
  }
  return bytes;
}

// Packs the first two arcs into one byte (1.3 into 43) and each later arc into groups of seven
// bits, highest first, with the top bit set on all but the last: 300 becomes 82 2C. Fewer than two
// arcs give an empty OID.
std::string OidBytes(const std::vector<unsigned long>& arcs) {
  std::string body;
  if (arcs.size() < 2) return Tlv(0x06, body);
  body.push_back(static_cast<char>(arcs[0] * 40 + arcs[1]));
  for (size_t i = 2; i < arcs.size(); ++i) {
    std::string part;
    unsigned long a = arcs[i];
    part.insert(part.begin(), static_cast<char>(a & 0x7F));
    while ((a >>= 7) != 0) part.insert(part.begin(), static_cast<char>(0x80 | (a & 0x7F)));
    body += part;
  }
  return Tlv(0x06, body);
}

// Undoes OidBytes: a first byte of 43 gives the arcs 1 and 3, and 82 2C gathers to 2 * 128 + 44 =
// 300. An arc is added at the byte whose top bit is clear, so one cut off before that is dropped.
std::vector<unsigned long> ReadOid(const unsigned char* p, size_t n) {
  std::vector<unsigned long> arcs;
  if (n == 0) return arcs;
  arcs.push_back(p[0] / 40);
  arcs.push_back(p[0] % 40);
  unsigned long a = 0;
  for (size_t i = 1; i < n; ++i) {
    a = (a << 7) | (p[i] & 0x7F);
    if ((p[i] & 0x80) == 0) {
      arcs.push_back(a);
      a = 0;
    }
  }
  return arcs;
}

// The first byte carries the sign: FF reads as -1, 00 C8 as 200. Contents of no bytes or more than
// four are refused.
bool ReadInteger(Ber& ber, long* value) {
  const unsigned char* body = nullptr;
  size_t n = 0;
  if (!ber.Take(0x02, &body, &n) || n == 0 || n > 4) return false;
  long v = static_cast<signed char>(body[0]);
  for (size_t i = 1; i < n; ++i) v = (v << 8) | body[i];
  *value = v;
  return true;
}

// Encodes whole groups of three bytes and writes no padding, so n must be a multiple of three; the
// 72 bytes of a status block give 96 characters.
std::string Base64(const std::uint8_t* bytes, size_t n) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i + 2 < n; i += 3) {
    const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kAlphabet[(group >> shift) & 63]);
  }
  return out;
}

// Serve splits lines at the line feed alone, so the carriage return of a CR LF line is still here.
std::string Trimmed(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// The quoted NAME of a JOB or EOJ line, as the printer echoes it.
std::string JobName(const std::string& line) {
  size_t at = line.find("NAME=");
  if (at == std::string::npos) return "\"\"";
  size_t end = line.find(' ', at + 5);
  return line.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
}

}  // namespace

std::array<std::uint8_t, 72> PrinterStatusBlock::Bytes() const {
  std::array<std::uint8_t, 72> b{};
  auto put16 = [&b](size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
  };
  auto put32 = [&](size_t at, std::uint32_t v) {
    put16(at, static_cast<std::uint16_t>(v >> 16));
    put16(at + 2, static_cast<std::uint16_t>(v));
  };
  // Numbers of more than one byte go in high byte first. Bytes that no line below writes stay zero
  // from the initialiser of b.
  put32(0, status_code);
  put16(4, hardware_error_high);
  put16(6, hardware_error_low);
  b[8] = mode;
  b[9] = memory_units;
  put16(10, cover);
  for (size_t k = 0; k < 4; ++k) put16(12 + 2 * k, toners[k]);
  put16(20, cru);
  b[22] = cru_second;
  b[23] = more_supplies;
  // The bins stand six bytes apart, at 24, 30, 36, 42 and 48, and each fills the first two bytes
  // of its place.
  for (size_t i = 0; i < 5; ++i) put16(24 + 6 * i, bins[i]);
  put16(60, feeder);
  put16(62, options);
  put32(64, jams);
  b[68] = supply_report;
  b[69] = cru_third;
  b[70] = buffer_unit;
  b[71] = free_units;
  return b;
}

std::string PrinterStatusBlock::Field() const {
  const std::array<std::uint8_t, 72> b = Bytes();
  const std::string groups = Base64(b.data(), b.size());
  // The 96 characters are split into 92 and 4, each part after its own '!'. A change to the
  // block's size would shift what falls into the second part.
  return "!" + groups.substr(0, 92) + "!" + groups.substr(92);
}

namespace {

// A print forks its worker while the printers' threads run. A thread that
// is inside the allocator when the fork comes leaves the child a lock no
// one will release (the sanitizers' allocator takes none around a fork),
// and the worker hangs at its first allocation. The printers' threads
// hold this gate whenever they work and let it go only while they wait in
// poll; a fork waits for the gate, so it comes while they wait.
std::mutex& ForkGate() {
  // One gate for all simulators of the process, so their threads work one at a time.
  static std::mutex gate;
  static std::once_flag registered;
  // Registered once: a second set of handlers would lock the same mutex twice in one fork and hang
  // it. After the fork, parent and child each unlock their own copy.
  std::call_once(registered, [] {
    ::pthread_atfork([] { gate.lock(); }, [] { gate.unlock(); }, [] { gate.unlock(); });
  });
  return gate;
}

// The printer thread's own hold on the gate, set while Run is under way. It is null in a thread
// that holds none, where GatedPoll is a plain poll.
thread_local std::unique_lock<std::mutex>* t_working = nullptr;

// poll() with the fork gate let go while it waits.
int GatedPoll(pollfd* fds, nfds_t count, int timeout) {
  if (t_working != nullptr) t_working->unlock();
  const int ready = ::poll(fds, count, timeout);
  // Taking the gate again may change errno, which the callers compare with EINTR, so poll's value
  // is carried across it.
  const int error = errno;
  if (t_working != nullptr) t_working->lock();
  errno = error;
  return ready;
}

}  // namespace

PrinterSimulator::PrinterSimulator() {
  ForkGate();
  device_id_ = "MFG:Vorn;CMD:PJL,PCLXL,POSTSCRIPT;MDL:Color Laser M640xe;CLS:PRINTER;";
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the kernel picks a free one and getsockname tells which; test programs
  // running side by side do not collide.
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
  snmp_fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in snmp{};
  snmp.sin_family = AF_INET;
  snmp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  length = sizeof snmp;
  if (snmp_fd_ < 0 || ::bind(snmp_fd_, reinterpret_cast<sockaddr*>(&snmp), sizeof snmp) != 0 ||
      ::getsockname(snmp_fd_, reinterpret_cast<sockaddr*>(&snmp), &length) != 0) {
    throw std::runtime_error("printer simulator: no UDP port on 127.0.0.1");
  }
  snmp_port_ = ntohs(snmp.sin_port);
  // The printer's thread is a peer whose work a client's socket waits leave
  // time for (ctl::WatchPeer); it is watched before anything can reach it.
  std::promise<void> watched;
  // The constructor waits for the promise below, so the local taken by reference here is still
  // alive when the thread uses it.
  thread_ = std::thread([this, &watched] {
    const int task = gettid();
    ctl::WatchPeer(task);
    watched.set_value();
    // From here the thread holds the gate except inside GatedPoll. A wait anywhere else in its
    // loops would hold up a fork in the test for as long as it lasts.
    std::unique_lock working(ForkGate());
    t_working = &working;
    Run();
    t_working = nullptr;
    ctl::ForgetPeer(task);
  });
  watched.get_future().wait();
}

PrinterSimulator::~PrinterSimulator() {
  // The byte is not read by the loops, so the pipe stays readable and ends each of them in turn:
  // Serve or RunPhases first, then Run. The sockets are closed after the join, when the thread can
  // no longer poll them.
  if (wake_[1] >= 0) {
    char stop = 1;
    (void)!::write(wake_[1], &stop, 1);
  }
  if (thread_.joinable()) {
    thread_.join();
  }
  for (int fd : {listen_fd_, wake_[0], wake_[1], snmp_fd_}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

// Tried before the built-in answers and matched against the start of a line. An empty reply leaves
// the line to ReplyTo.
void PrinterSimulator::Answer(const std::string& request, const std::string& reply) {
  std::lock_guard guard(lock_);
  answers_[request] = reply;
}

std::string PrinterSimulator::DeviceId() const {
  std::lock_guard guard(lock_);
  return has_status_ ? device_id_ + "STS:" + status_.Field() + ";" : device_id_;
}

void PrinterSimulator::SetStatus(const PrinterStatusBlock& status) {
  std::lock_guard guard(lock_);
  status_ = status;
  has_status_ = true;
}

void PrinterSimulator::ClearStatus() {
  std::lock_guard guard(lock_);
  has_status_ = false;
}

void PrinterSimulator::SetDisplay(const std::string& text, int code, bool online) {
  std::lock_guard guard(lock_);
  display_ = text;
  display_code_ = code;
  online_ = online;
  // Serve compares this serial with the one it last reported, so a call counts as a change even
  // when the text stays the same.
  ++display_serial_;
}

void PrinterSimulator::SetPageCount(long pages) {
  std::lock_guard guard(lock_);
  page_count_ = pages;
}

void PrinterSimulator::SetVariable(const std::string& name, const std::string& value) {
  std::lock_guard guard(lock_);
  variables_[name] = value;
}

void PrinterSimulator::SetConfig(const std::string& lines) {
  std::lock_guard guard(lock_);
  config_ = lines;
}

void PrinterSimulator::SetLanguage(const std::string& language) {
  std::lock_guard guard(lock_);
  language_ = language;
}

void PrinterSimulator::SetServiceTag(const std::string& tag) {
  std::lock_guard guard(lock_);
  service_tag_ = tag;
}

// Sent at the next turn of Serve's loop; bytes given while no client is connected wait for the
// next connection.
void PrinterSimulator::Say(const std::string& bytes) {
  std::lock_guard guard(lock_);
  said_ += bytes;
}

// Column and row are appended to this OID: .3 holds a job's identifier, .9 its state, so row 2 has
// its state at .9.2 below the entry. Set it before SnmpOldJobs, which builds its keys from it.
// While it is empty, jobs are not listed and the up time is not offered.
void PrinterSimulator::SnmpJobTableAt(const std::string& entry_oid) {
  std::lock_guard guard(lock_);
  job_table_oid_ = entry_oid;
}

void PrinterSimulator::SnmpOldJobs(size_t count) {
  std::lock_guard guard(lock_);
  for (size_t n = 1; n <= count; ++n) {
    const std::string row = "." + std::to_string(n);
    snmp_texts_[job_table_oid_ + ".3" + row] = "0300000000000000" + std::to_string(10000000 + n);
    snmp_numbers_[job_table_oid_ + ".9" + row] = 17;
  }
  // Keeps the row counter from going back when more rows than these were listed already, so the
  // next job does not land on a row in use.
  job_rows_ = std::max(job_rows_, count);
}

void PrinterSimulator::SnmpRingTable(size_t rows) {
  // SnmpOldJobs takes lock_ itself, so it runs before the guard, not under it.
  SnmpOldJobs(rows);
  std::lock_guard guard(lock_);
  ring_rows_ = rows;
}

void PrinterSimulator::SetUpTime(std::uint32_t hundredths) {
  std::lock_guard guard(lock_);
  up_time_start_ = hundredths;
}

// Called with lock_ held. Rows count up, or wrap around in a ring: with four rows, the fifth job
// gets (5 - 1) % 4 + 1 = 1 and takes over the oldest row. job_rows_ itself keeps counting past the
// ring's size.
std::string PrinterSimulator::NextRow() {
  size_t n = ++job_rows_;
  if (ring_rows_ != 0) n = (n - 1) % ring_rows_ + 1;
  return "." + std::to_string(n);
}

void PrinterSimulator::SetJobRowStates(const std::vector<long>& states) {
  std::lock_guard guard(lock_);
  if (!states.empty()) job_row_states_ = states;
}

// An empty list has a meaning here, no second row, while SetJobRowStates ignores one and keeps the
// states it had.
void PrinterSimulator::SetSecondRow(const std::vector<long>& states) {
  std::lock_guard guard(lock_);
  second_row_states_ = states;
}

void PrinterSimulator::SetJobTableAnswer(TableAnswer answer) {
  std::lock_guard guard(lock_);
  table_answer_ = answer;
}

// The index counts served connections from 0, cut-off ones included. Set the phases before that
// job has come whole, since Serve decides then whether to end the job's row itself or leave it to
// RunPhases.
void PrinterSimulator::AfterJob(size_t index, const std::vector<Phase>& phases) {
  std::lock_guard guard(lock_);
  phases_[index] = phases;
}

// Called with lock_ held. The first state shows at once; several become a script that AnswerSnmp
// steps through, one state a read: {4, 6} reads as 4, 6, and 6 from then on. A single state
// removes a script that an earlier job left on a reused row.
void PrinterSimulator::EndRow(const std::string& row, const std::vector<long>& states) {
  if (row.empty() || states.empty()) return;
  const std::string state = job_table_oid_ + ".9" + row;
  snmp_numbers_[state] = states.front();
  if (states.size() > 1) {
    row_scripts_[state] = states;
  } else {
    row_scripts_.erase(state);
  }
}

// Runs after the job's connection is closed and before the next one is accepted, so a client that
// connects during the phases waits in the listen queue.
void PrinterSimulator::RunPhases(size_t index) {
  std::vector<Phase> phases;
  PrinterStatusBlock normal;
  {
    std::lock_guard guard(lock_);
    const auto found = phases_.find(index);
    if (found == phases_.end()) return;
    // Copied, because Release may clear phases_ from a test's thread while the loop below goes on.
    phases = found->second;
    normal = status_;
  }
  for (const Phase& phase : phases) {
    size_t until = 0;
    {
      std::lock_guard guard(lock_);
      if (phase.restart) {
        // Everything under the table goes, as a printer's memory does.
        const std::string prefix = job_table_oid_ + ".";
        auto under = [&prefix](const std::string& key) { return key.rfind(prefix, 0) == 0; };
        for (auto it = snmp_texts_.begin(); it != snmp_texts_.end();)
          it = under(it->first) ? snmp_texts_.erase(it) : std::next(it);
        for (auto it = snmp_numbers_.begin(); it != snmp_numbers_.end();)
          it = under(it->first) ? snmp_numbers_.erase(it) : std::next(it);
        row_scripts_.clear();
        clear_when_read_.clear();
        job_rows_ = 0;
        job_row_.clear();
        second_row_.clear();
        // With keep_up_time the table is emptied while the clock runs on; otherwise the up time
        // starts again from 0 at the present look.
        if (!phase.keep_up_time) {
          up_time_base_ = device_id_looks_;
          up_time_start_ = 0;
        }
        // Other jobs take the first rows after the restart: with two of them, a relisted job comes
        // back as row 3, whatever row it had before.
        for (long state : phase.others) {
          const std::string row = "." + std::to_string(++job_rows_);
          snmp_texts_[job_table_oid_ + ".3" + row] =
              phase.others_unnamed ? std::string()
                                   : "0300000000000000" + std::to_string(20000000 + job_rows_);
          snmp_numbers_[job_table_oid_ + ".9" + row] = state;
        }
        // Without this job_row_ stays empty, and neither the state set below nor EndRow after the
        // last phase touches the table.
        if (phase.relisted) {
          job_row_ = "." + std::to_string(++job_rows_);
          snmp_texts_[job_table_oid_ + ".3" + job_row_] = job_identifier_;
        }
      }
      if (!job_row_.empty()) snmp_numbers_[job_table_oid_ + ".9" + job_row_] = phase.row;
      // Clients see this status if SetStatus has switched the status on; a phase does not do so
      // itself.
      status_ = phase.has_status ? phase.status : normal;
      phase_silent_ = phase.silent;
      // With 7 looks made and phase.looks 3, the phase ends once the tenth look is counted; with 0
      // it ends without a wait.
      until = device_id_looks_ + phase.looks;
    }
    for (;;) {
      {
        std::lock_guard guard(lock_);
        // A held phase waits for Proceed, which also counts when given before the phase began.
        // released_ stays set until the next connection, so Release ends this phase and those
        // after it.
        if ((phase.held ? proceed_ : device_id_looks_ >= until) || released_) break;
      }
      pollfd fds[2] = {{wake_[0], POLLIN, 0}, {snmp_fd_, POLLIN, 0}};
      const int held = SendHeldSnmp();
      // Proceed, Release and a due held answer make no descriptor ready, so the wait is kept short
      // enough to notice them.
      if (GatedPoll(fds, 2, held < 0 ? 20 : held) < 0 && errno != EINTR) return;
      if (fds[0].revents != 0) return;  // the printer goes away
      if ((fds[1].revents & POLLIN) != 0) AnswerSnmp();
    }
    if (phase.held) {
      std::lock_guard guard(lock_);
      proceed_ = false;
    }
  }
  std::lock_guard guard(lock_);
  status_ = normal;
  phase_silent_ = false;
  // The end of the row that Serve left open because this job had phases.
  EndRow(job_row_, job_row_states_);
}

void PrinterSimulator::ClearRowIdentifierWhenRead() {
  std::lock_guard guard(lock_);
  clear_row_identifier_ = true;
}

void PrinterSimulator::CloseInOrderAfter(size_t bytes) {
  std::lock_guard guard(lock_);
  close_in_order_after_ = bytes;
}

void PrinterSimulator::SetPace(const Pace& pace) {
  std::lock_guard guard(lock_);
  pace_ = pace;
  // Set on the listening socket, from which accepted connections take their buffer size, so it
  // applies from the next connection on.
  if (pace.receive_buffer != 0) {
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &pace.receive_buffer,
                 sizeof pace.receive_buffer);
  }
}

std::vector<std::string> PrinterSimulator::Ends() {
  std::lock_guard guard(lock_);
  return ends_;
}

// With 3, three requests are answered and the fourth fails, by silence or by noSuchName for each
// object. 0 switches this off. The count runs over the simulator's whole life, lost and delayed
// answers included.
void PrinterSimulator::SnmpFailAfter(size_t answered, bool silent) {
  std::lock_guard guard(lock_);
  snmp_fail_after_ = answered;
  snmp_fail_silent_ = silent;
}

// Answers are numbered from 1. In answer_fates_ a negative value loses the answer, a positive one
// delays it by that many milliseconds, and a number without an entry is sent at once.
void PrinterSimulator::LoseSnmpAnswer(size_t n) {
  std::lock_guard guard(lock_);
  answer_fates_[n] = -1;
}

void PrinterSimulator::DelaySnmpAnswers(size_t first, size_t last, unsigned milliseconds) {
  std::lock_guard guard(lock_);
  for (size_t n = first; n <= last; ++n) answer_fates_[n] = milliseconds;
}

// A plain Get of this object is one look, the unit by which phases, pacing and the up time move
// on. A client that does not read it leaves a phase measured in looks standing until Release.
void PrinterSimulator::SnmpDeviceIdAt(const std::string& oid) {
  std::lock_guard guard(lock_);
  device_id_oid_ = oid;
}

// Called with lock_ held.
std::string PrinterSimulator::DeviceStatusReply(const char* kind) {
  return std::string(kind) + "\r\nCODE=" + std::to_string(display_code_) + "\r\nDISPLAY=\"" +
         display_ + "\"\r\nONLINE=" + (online_ ? "TRUE" : "FALSE") + "\r\n\f";
}

// Called with lock_ held.
std::string PrinterSimulator::ReplyTo(const std::string& request) {
  // This does more than answer: it lists the job in the SNMP table and keeps the subscriptions. A
  // line that Answer has a reply for does not get here, so such a reply also suppresses these
  // effects.
  const std::string line = Trimmed(request);
  auto is = [&line](const char* prefix) { return line.rfind(prefix, 0) == 0; };
  if (is("@PJL SET JOBATTR=\"@JCID=")) {
    const size_t start = line.find("@JCID=") + 6;
    // The identifier runs from after @JCID= to the next quote, or to the end of the line when
    // there is none.
    job_identifier_ = line.substr(start, line.find('"', start) - start);
    // The job is listed from its first line: processing while it comes.
    if (!job_table_oid_.empty() && !job_identifier_.empty()) {
      job_row_ = NextRow();
      snmp_texts_[job_table_oid_ + ".3" + job_row_] = job_identifier_;
      snmp_numbers_[job_table_oid_ + ".9" + job_row_] = 5;
      if (clear_row_identifier_) clear_when_read_[job_table_oid_ + ".3" + job_row_] = true;
      // The second row repeats the identifier under a row number of its own. Its end states start
      // as soon as the job has come whole, even when phases keep the first row going.
      if (!second_row_states_.empty()) {
        second_row_ = NextRow();
        snmp_texts_[job_table_oid_ + ".3" + second_row_] = job_identifier_;
        snmp_numbers_[job_table_oid_ + ".9" + second_row_] = 5;
      }
    }
  } else if (is("@PJL USTATUSOFF")) {
    ustatus_device_ = ustatus_job_ = false;
  } else if (is("@PJL USTATUS DEVICE=")) {
    ustatus_device_ = line.find("=OFF") == std::string::npos;
  } else if (is("@PJL USTATUS JOB=")) {
    ustatus_job_ = line.find("=OFF") == std::string::npos;
  } else if (is("@PJL INFO STATUS")) {
    return DeviceStatusReply("@PJL INFO STATUS");
  } else if (is("@PJL INFO PAGECOUNT")) {
    return "@PJL INFO PAGECOUNT\r\nPAGECOUNT=" + std::to_string(page_count_) + "\r\n\f";
  } else if (is("@PJL INFO VARIABLES")) {
    std::string reply = "@PJL INFO VARIABLES\r\n";
    for (const auto& [name, value] : variables_) reply += name + "=" + value + "\r\n";
    return reply + "\f";
  } else if (is("@PJL INFO CONFIG")) {
    return "@PJL INFO CONFIG\r\n" + config_ + "\f";
  } else if (is("@PJL INFO SERVICETAG")) {
    return "@PJL INFO SERVICETAG\r\n" + service_tag_ + "\r\n\f";
  } else if (is("@PJL DINQUIRE LANG")) {
    return "@PJL DINQUIRE LANG\r\n" + language_ + "\r\n\f";
  } else if (is("@PJL INQUIRE ")) {
    // 13 is the length of the matched "@PJL INQUIRE " with its space; a variable that is not set
    // is answered with a question mark.
    const std::string name = line.substr(13);
    auto found = variables_.find(name);
    return "@PJL INQUIRE " + name + "\r\n" + (found != variables_.end() ? found->second : "?") +
           "\r\n\f";
  } else if (is("@PJL ECHO")) {
    return line + "\r\n\f";
  } else if (is("@PJL JOB") && ustatus_job_) {
    return "@PJL USTATUS JOB\r\nSTART\r\nNAME=" + JobName(line) + "\r\n\f";
  } else if (is("@PJL EOJ") && ustatus_job_) {
    return "@PJL USTATUS JOB\r\nEND\r\nNAME=" + JobName(line) + "\r\nPAGES=1\r\n\f";
  }
  return std::string();
}

void PrinterSimulator::SetDeviceId(const std::string& id) {
  std::lock_guard guard(lock_);
  device_id_ = id;
}

void PrinterSimulator::SnmpText(const std::string& oid, const std::string& value) {
  std::lock_guard guard(lock_);
  snmp_texts_[oid] = value;
}

void PrinterSimulator::SnmpInteger(const std::string& oid, long value) {
  std::lock_guard guard(lock_);
  snmp_numbers_[oid] = value;
}

void PrinterSimulator::SnmpForget(const std::string& oid) {
  std::lock_guard guard(lock_);
  snmp_texts_.erase(oid);
  snmp_numbers_.erase(oid);
  // The device ID is kept outside the two maps and goes by clearing its OID; looks are no longer
  // counted after that.
  if (device_id_oid_ == oid) device_id_oid_.clear();
}

void PrinterSimulator::SetSnmpCommunity(const std::string& community) {
  std::lock_guard guard(lock_);
  snmp_community_ = community;
}

void PrinterSimulator::SetSnmpSilent(bool silent) {
  std::lock_guard guard(lock_);
  snmp_silent_ = silent;
}

void PrinterSimulator::SetSnmpJunk(bool junk) {
  std::lock_guard guard(lock_);
  snmp_junk_ = junk;
}

// Counts each datagram received, also those that got no answer or could not be parsed.
size_t PrinterSimulator::SnmpRequests() {
  std::lock_guard guard(lock_);
  return snmp_requests_;
}

void PrinterSimulator::CloseAfter(size_t bytes) {
  std::lock_guard guard(lock_);
  close_after_ = bytes;
}

// Like the other byte limits, it is copied by Serve when a connection begins, and 0 means no
// limit.
void PrinterSimulator::StallAfter(size_t bytes) {
  std::lock_guard guard(lock_);
  stall_after_ = bytes;
  // A small window, so that the sender notices the stall soon.
  int receive_buffer = 4096;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
}

void PrinterSimulator::NeverClose() {
  std::lock_guard guard(lock_);
  never_close_ = true;
}

void PrinterSimulator::ResetAtEnd() {
  std::lock_guard guard(lock_);
  reset_at_end_ = true;
}

void PrinterSimulator::Proceed() {
  std::lock_guard guard(lock_);
  proceed_ = true;
  changed_.notify_all();
}

// Lets a stalled, paced or held connection and its phases run to their end. The settings are
// cleared too, because Serve sets released_ back to false for the next connection, which would
// otherwise be stalled or paced again.
void PrinterSimulator::Release() {
  std::lock_guard guard(lock_);
  released_ = true;
  stall_after_ = 0;
  never_close_ = false;
  // The buffer size is already set on the listening socket, so pace_ keeps the value that is in
  // force there.
  const int receive_buffer = pace_.receive_buffer;
  pace_ = Pace{};
  pace_.receive_buffer = receive_buffer;
  phases_.clear();
  changed_.notify_all();
}

bool PrinterSimulator::Released() {
  std::lock_guard guard(lock_);
  return released_;
}

void PrinterSimulator::GreetWith(const std::string& bytes) {
  std::lock_guard guard(lock_);
  greeting_ = bytes;
}

// One datagram: a GetRequest or GetNextRequest of one or more OIDs,
// answered with the values set (noSuchName for one it lacks).
void PrinterSimulator::AnswerSnmp() {
  unsigned char datagram[2048];
  sockaddr_in from{};
  socklen_t from_length = sizeof from;
  ssize_t got = ::recvfrom(snmp_fd_, datagram, sizeof datagram, 0,
                           reinterpret_cast<sockaddr*>(&from), &from_length);
  if (got <= 0) return;
  // Held until the answer is sent, so that one reply shows the table at a single moment, not in
  // the middle of a restart.
  std::lock_guard guard(lock_);
  ++snmp_requests_;
  changed_.notify_all();
  if (snmp_silent_) return;
  if (snmp_junk_) {
    // An empty datagram and a few bytes that are no message.
    const unsigned char noise[] = {0x30, 0x03, 0x02, 0x01};
    ::sendto(snmp_fd_, noise, 0, 0, reinterpret_cast<const sockaddr*>(&from), from_length);
    ::sendto(snmp_fd_, noise, sizeof noise, 0, reinterpret_cast<const sockaddr*>(&from),
             from_length);
    return;
  }
  // A message is a sequence of version, community and request. Each level gets a reader over the
  // content of the level above, so a wrong inner length cannot lead outside it. Malformed input is
  // met with silence.
  Ber message{datagram, static_cast<size_t>(got)};
  const unsigned char* body = nullptr;
  size_t n = 0;
  if (!message.Take(0x30, &body, &n)) return;
  Ber fields{body, n};
  long version = 0;
  const unsigned char* community = nullptr;
  size_t community_length = 0;
  if (!ReadInteger(fields, &version) || !fields.Take(0x04, &community, &community_length)) return;
  if (!snmp_community_.empty() &&
      std::string(reinterpret_cast<const char*>(community), community_length) != snmp_community_)
    return;
  if (fields.left < 1 || (fields.p[0] != 0xA0 && fields.p[0] != 0xA1)) return;
  const bool next = fields.p[0] == 0xA1;
  if (!fields.Take(fields.p[0], &body, &n)) return;
  // Past its answers: silent, or every object refused.
  const bool failing = snmp_fail_after_ != 0 && snmp_answered_ >= snmp_fail_after_;
  if (failing && snmp_fail_silent_) return;
  Ber pdu{body, n};
  long request_id = 0, error_status = 0, error_index = 0;
  if (!ReadInteger(pdu, &request_id) || !ReadInteger(pdu, &error_status) ||
      !ReadInteger(pdu, &error_index) || !pdu.Take(0x30, &body, &n)) {
    return;
  }
  Ber list{body, n};
  std::vector<std::vector<unsigned long>> asked_list;
  while (list.left > 0) {
    if (!list.Take(0x30, &body, &n)) return;
    Ber bind{body, n};
    const unsigned char* oid = nullptr;
    size_t oid_length = 0;
    if (!bind.Take(0x06, &oid, &oid_length)) return;
    asked_list.push_back(ReadOid(oid, oid_length));
  }
  const std::vector<unsigned long> device_id_arcs =
      device_id_oid_.empty() ? std::vector<unsigned long>{} : Arcs(device_id_oid_);
  if (phase_silent_) {
    // Silent while it restarts: asked for its device ID, a look passes.
    for (const auto& asked : asked_list) {
      // Looks must count even without an answer, or a silent phase measured in looks would not
      // come to its end.
      if (!next && !device_id_arcs.empty() && asked == device_id_arcs) ++device_id_looks_;
    }
    return;
  }
  const std::vector<unsigned long> table_arcs =
      job_table_oid_.empty() ? std::vector<unsigned long>{} : Arcs(job_table_oid_);
  auto in_table = [&table_arcs](const std::vector<unsigned long>& arcs) {
    return !table_arcs.empty() && arcs.size() > table_arcs.size() &&
           std::equal(table_arcs.begin(), table_arcs.end(), arcs.begin());
  };
  static const std::string kUpTimeOid = "1.3.6.1.2.1.1.3.0";
  std::string varbinds;
  long status = 0, index = 0, position = 0;
  for (std::vector<unsigned long> asked : asked_list) {
    ++position;
    // The answering entry: the OID itself, or for GetNext the first after it.
    std::string found;
    std::vector<unsigned long> found_arcs;
    // Arcs compare number by number, the order GetNext walks in: 1.3.10 comes after 1.3.9, where
    // text would put it first. The lowest fitting entry wins, whichever source it comes from.
    auto consider = [&](const std::string& key) {
      std::vector<unsigned long> arcs = Arcs(key);
      bool fits = next ? arcs > asked : arcs == asked;
      if (fits && (found.empty() || arcs < found_arcs)) {
        found = key;
        found_arcs = arcs;
      }
    };
    if (!failing) {
      for (const auto& entry : snmp_texts_) consider(entry.first);
      for (const auto& entry : snmp_numbers_) consider(entry.first);
      if (!device_id_oid_.empty()) consider(device_id_oid_);
      if (!job_table_oid_.empty()) consider(kUpTimeOid);
    }
    // The job table kept from the agent's view, broken or silent.
    if (table_answer_ != TableAnswer::kAnswer && (in_table(asked) || in_table(found_arcs))) {
      // One table object is enough to silence the whole answer, other OIDs included. Looking at
      // found_arcs as well catches a GetNext that would step into the table from outside.
      if (table_answer_ == TableAnswer::kSilent) return;
      found.clear();
      // An answer has room for one error, so the first failing object, counted from 1, keeps its
      // place.
      if (status == 0) {
        status = table_answer_ == TableAnswer::kRefused ? 2 : 5;  // noSuchName, genErr
        index = position;
      }
    }
    std::string value;
    if (!found.empty() && found == device_id_oid_ && !next) ++device_id_looks_;
    if (!found.empty() && found == device_id_oid_) {
      value = Tlv(0x04, has_status_ ? device_id_ + "STS:" + status_.Field() + ";" : device_id_);
    } else if (!found.empty() && found == kUpTimeOid) {
      // Three seconds (300 hundredths) a look, a TimeTicks value (round
      // past 2^32 - 1).
      const auto ticks =
          static_cast<std::uint32_t>(up_time_start_ + (device_id_looks_ - up_time_base_) * 300);
      // With a start of 0, a base of 2 and five looks made, the value is (5 - 2) * 300 = 900, nine
      // seconds.
      value = Tlv(0x43, UnsignedContent(ticks));
    } else if (found.empty()) {
      if (status == 0) {
        status = 2;  // noSuchName
        index = position;
      }
      found_arcs = asked;
      value = Tlv(0x05, "");
    } else if (auto text = snmp_texts_.find(found); text != snmp_texts_.end()) {
      value = Tlv(0x04, text->second);
      // The answer already has its copy, so this read still shows the identifier and the next
      // finds it empty. Unmarked rows keep their text.
      if (clear_when_read_.erase(found) != 0) text->second.clear();
    } else if (auto script = row_scripts_.find(found); script != row_scripts_.end()) {
      value = Integer(script->second.front());
      // Keeps the table in step with the script, so the last state remains once the script is
      // gone. A GetNext that lands on the row moves the script on as well.
      snmp_numbers_[found] = script->second.front();
      if (script->second.size() > 1) {
        script->second.erase(script->second.begin());
      } else {
        row_scripts_.erase(script);
      }
    } else {
      value = Integer(snmp_numbers_[found]);
    }
    varbinds += Tlv(0x30, OidBytes(found_arcs) + value);
  }
  std::string reply =
      Integer(version) +
      Tlv(0x04, std::string(reinterpret_cast<const char*>(community), community_length)) +
      Tlv(0xA2, Integer(request_id) + Integer(status) + Integer(index) + Tlv(0x30, varbinds));
  reply = Tlv(0x30, reply);
  // Numbered before the fate is looked up: when the second answer is lost, the reply to the
  // client's repeat is the third.
  const size_t number = ++snmp_answered_;
  const auto fate = answer_fates_.find(number);
  if (fate != answer_fates_.end() && fate->second < 0) return;  // lost on the way
  if (fate != answer_fates_.end() && fate->second > 0) {
    // The sender's address is stored beside the reply, since from is gone by the time SendHeldSnmp
    // sends it. Later answers are not held up and may overtake this one.
    held_.push_back({reply,
                     std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(&from),
                                                reinterpret_cast<const unsigned char*>(&from) +
                                                    from_length),
                     GetTickCount64() + static_cast<unsigned long long>(fate->second)});
    return;
  }
  ::sendto(snmp_fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
           from_length);
}

// Sends what is due and returns a poll timeout: 10 ms while answers are still held, or -1 for
// none, which lets Run wait without a limit.
int PrinterSimulator::SendHeldSnmp() {
  std::lock_guard guard(lock_);
  if (held_.empty()) return -1;
  const unsigned long long now = GetTickCount64();
  for (auto it = held_.begin(); it != held_.end();) {
    if (now < it->until) {
      ++it;
      continue;
    }
    ::sendto(snmp_fd_, it->bytes.data(), it->bytes.size(), 0,
             reinterpret_cast<const sockaddr*>(it->to.data()),
             static_cast<socklen_t>(it->to.size()));
    it = held_.erase(it);
  }
  return held_.empty() ? -1 : 10;
}

size_t PrinterSimulator::Receiving() {
  std::lock_guard guard(lock_);
  return receiving_;
}

std::vector<std::string> PrinterSimulator::Jobs() {
  std::lock_guard guard(lock_);
  return jobs_;
}

// Waits without a time limit for the connection of that index to end. A job cut short counts as
// well and is returned as far as it came.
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
    pollfd fds[3] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}, {snmp_fd_, POLLIN, 0}};
    if (GatedPoll(fds, 3, SendHeldSnmp()) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if (fds[1].revents != 0) {
      return;
    }
    if ((fds[2].revents & POLLIN) != 0) {
      AnswerSnmp();
    }
    if ((fds[0].revents & POLLIN) != 0) {
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        // Serve records the job before it returns and leaves the closing to Run, so a test may see
        // the job before the client sees the end. A linger set in Serve takes effect at that
        // close, as a reset.
        Serve(fd);
        ::close(fd);
        size_t index = 0;
        bool whole = false;
        {
          std::lock_guard guard(lock_);
          index = jobs_.size() - 1;
          whole = whole_;
        }
        if (whole) RunPhases(index);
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
  size_t close_after = 0, stall_after = 0, close_in_order_after = 0;
  bool never_close = false;
  std::string greeting;
  Pace pace;
  PrinterStatusBlock normal_status;
  {
    // Settings are taken once, so a setter called during a job acts from the next connection on;
    // Release is looked at throughout. What the previous job left behind, its row, identifier and
    // subscriptions, is cleared here.
    std::lock_guard guard(lock_);
    close_after = close_after_;
    stall_after = stall_after_;
    close_in_order_after = close_in_order_after_;
    never_close = never_close_;
    greeting = greeting_;
    pace = pace_;
    normal_status = status_;
    released_ = false;
    ustatus_device_ = ustatus_job_ = false;
    job_identifier_.clear();
    job_row_.clear();
    second_row_.clear();
  }
  unsigned display_sent = 0;
  {
    std::lock_guard guard(lock_);
    display_sent = display_serial_;
  }
  if (!greeting.empty()) {
    SendAll(fd, greeting);
  }
  // The pace, in status looks: the look of the first byte, the look that
  // ends the pause under way, the pauses made, and what the next burst
  // ends at.
  auto looks = [this] {
    std::lock_guard guard(lock_);
    return device_id_looks_;
  };
  size_t first_byte_look = 0;
  bool first_byte = false;
  size_t paused_until = 0;
  std::chrono::steady_clock::time_point paused_until_real{};
  bool paused = false;
  size_t pauses = 0;
  size_t burst_end = pace.burst;
  auto set_paused_status = [&](bool pausing) {
    if (!pace.paused_status) return;
    std::lock_guard guard(lock_);
    status_ = pausing ? pace.while_paused : normal_status;
  };
  std::string end = "closed";
  bool peer_done = false;
  bool whole = false;  // the job came to its end
  bool closed_in_order = false;
  for (;;) {
    const bool stalled = stall_after != 0 && job.size() >= stall_after && !Released();
    // The connection is kept open without reading, either after the sender has finished or after
    // this side has shut its own half.
    const bool holding = (peer_done && never_close && !Released()) || closed_in_order;
    if (peer_done && !holding) {
      break;
    }
    const size_t now = looks();
    // A pause ends by the host's clock when pause_real_ms is set, otherwise at a count of looks.
    if (paused && pace.pause_real_ms != 0 ? std::chrono::steady_clock::now() >= paused_until_real
                                          : paused && now >= paused_until) {
      paused = false;
      set_paused_status(false);
    }
    // What the pace allows now (anything, once released).
    const bool paced = !Released();
    size_t allowed = sizeof buffer;
    if (paced && pace.bytes_per_look != 0 && first_byte) {
      // With 1000 bytes a look, the first byte at look 4 and now look 6, (6 - 4 + 1) * 1000 = 3000
      // bytes are due; after 2500 received, 500 more are allowed. Before the first byte there is
      // no look to count from and no such limit.
      const size_t due = (now - first_byte_look + 1) * pace.bytes_per_look;
      allowed = due > job.size() ? std::min(allowed, due - job.size()) : 0;
    }
    if (paced && burst_end != 0) {
      // The inner min keeps the unsigned subtraction from wrapping when the job is already past
      // the mark; the limits further down do the same.
      allowed = std::min(allowed, burst_end - std::min(burst_end, job.size()));
    }
    const bool pacing = paced && (paused || allowed == 0);
    // While stalled or holding, only the wake-up pipe and the SNMP socket
    // are watched (with a short wait, so that Release is seen).
    // What the printer says unasked: a new state to a subscriber, and what
    // the test gives it to say.
    std::string unasked;
    {
      std::lock_guard guard(lock_);
      if (ustatus_device_ && display_serial_ != display_sent) {
        unasked = DeviceStatusReply("@PJL USTATUS DEVICE");
        display_sent = display_serial_;
      }
      unasked += said_;
      said_.clear();
    }
    if (!unasked.empty() && !closed_in_order) {
      SendAll(fd, unasked);
    }
    SendHeldSnmp();
    pollfd fds[3] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}, {snmp_fd_, POLLIN, 0}};
    // Unread data would make POLLIN report at once in every turn, so just the sender's end is
    // watched.
    if (closed_in_order) fds[0].events = POLLRDHUP;
    const bool reading = (!stalled && !holding && !pacing) || closed_in_order;
    // Starting at fds + 1 leaves out the connection, whose revents stay 0, and the indexes below
    // still hold. The timeouts are short because Release, looks and pending words make no
    // descriptor ready.
    if (GatedPoll(reading ? fds : fds + 1, reading ? 3 : 2, reading ? 10 : 20) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if (fds[1].revents != 0) {
      break;
    }
    if ((fds[2].revents & POLLIN) != 0) {
      AnswerSnmp();
    }
    if (closed_in_order) {
      // It reads nothing more; the sender's end (its close or reset) ends
      // the connection.
      if (reading && (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) break;
      continue;
    }
    if (!reading || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
      continue;
    }
    size_t want = std::min(sizeof buffer, allowed);
    // Reads stop exactly at the limit: with close_after 5000 and 4096 bytes received, 904 are
    // wanted.
    if (close_after != 0) want = std::min(want, close_after - std::min(close_after, job.size()));
    if (close_in_order_after != 0) {
      want = std::min(want, close_in_order_after - std::min(close_in_order_after, job.size()));
    }
    if (stall_after != 0 && !Released()) {
      want = std::min(want, stall_after - std::min(stall_after, job.size()));
    }
    // A recv of 0 bytes returns 0, which would be taken for the sender's orderly close.
    if (want == 0) want = std::min(sizeof buffer, allowed);
    ssize_t got = ::recv(fd, buffer, want, 0);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      peer_done = true;
      if (got < 0) end = "reset";
      // The job has come whole: the printer takes it, and its row says so.
      // A printer that goes on with it (AfterJob) says so later.
      std::lock_guard guard(lock_);
      if (got == 0) {
        // This job is not in jobs_ yet, so the size is its own index.
        if (phases_.count(jobs_.size()) == 0) EndRow(job_row_, job_row_states_);
        EndRow(second_row_, second_row_states_);
        whole = true;
      }
      continue;
    }
    if (!first_byte) {
      first_byte = true;
      first_byte_look = looks();
    }
    job.append(buffer, static_cast<size_t>(got));
    {
      std::lock_guard guard(lock_);
      receiving_ = job.size();
      changed_.notify_all();
    }
    // With a burst of 1000 and two pauses, the job rests at 1000 and 2000 bytes and then runs on.
    // A pauses value of 0 means a rest after every burst.
    if (burst_end != 0 && job.size() >= burst_end) {
      burst_end += pace.burst;
      if (pace.pauses == 0 || pauses < pace.pauses) {
        ++pauses;
        paused = true;
        paused_until = looks() + pace.pause_looks;
        paused_until_real =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(pace.pause_real_ms);
        set_paused_status(true);
      }
    }
    // The unfinished line is kept between reads, so a request split over two of them is still seen
    // whole. The entire job passes through here, page data too.
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != '\n') {
        line.push_back(buffer[i]);
        continue;
      }
      std::string request = line;
      line.clear();
      // A job's first PJL line may follow the exit sequence directly, even several in a row; they
      // must go for the prefixes to match. The - 1 leaves out the string's closing null.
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
        if (reply.empty()) reply = ReplyTo(request);
      }
      // Sent without lock_, so a slow client does not block the test's calls. replies_ holds
      // replies sent in full, without the greeting or unasked messages.
      if (!reply.empty() && SendAll(fd, reply)) {
        std::lock_guard guard(lock_);
        replies_.push_back(reply);
        changed_.notify_all();
      }
    }
    if (close_after != 0 && job.size() >= close_after) {
      // Gone in the middle of the job: a reset, not an orderly close.
      linger abort{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      end = "printer";
      break;
    }
    if (close_in_order_after != 0 && job.size() >= close_in_order_after) {
      ::shutdown(fd, SHUT_WR);
      // The sender reads an end of file while the socket itself stays open; the loop goes on
      // answering SNMP until the sender leaves.
      closed_in_order = true;
      end = "printer";
    }
  }
  // Every way out of the loop passes here, so a connection that ends during a pause does not leave
  // the paused status behind. It takes lock_ itself and must come before the guard.
  set_paused_status(false);
  std::lock_guard guard(lock_);
  if (peer_done && reset_at_end_) {
    // The job read whole, the connection ends with a reset all the same.
    linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  receiving_ = 0;
  // The job and its end go in under one lock, so the same index fits both lists. whole_ tells Run
  // whether to play the phases.
  jobs_.push_back(std::move(job));
  ends_.push_back(end);
  changed_.notify_all();
  whole_ = whole;
}

}  // namespace vorn::testing
