// Test helpers for SNMP exchanges: BER builders for the datagrams an agent
// (or a stranger) sends, a reader of the client's own requests, and a
// scripted responder on a loopback address.
#pragma once

#include "snmpd_agent.h"

#include <platform/control/sysinfo.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Tlv(std::uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  if (content.size() < 128) {
    out.push_back(static_cast<std::uint8_t>(content.size()));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<std::uint8_t>(content.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(content.size()));
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An INTEGER in four content bytes (or the tag given: Counter, Gauge ...).
inline Bytes Int(std::int32_t v, std::uint8_t tag = 0x02) {
  Bytes b;
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (i * 8)));
  return Tlv(tag, b);
}

inline Bytes Str(const std::string& s) { return Tlv(0x04, Bytes(s.begin(), s.end())); }

// The arcs of a dotted OID text, for ordering OIDs as SNMP does.
inline std::vector<std::uint32_t> Arcs(const std::string& text) {
  std::vector<std::uint32_t> arcs;
  size_t at = 0;
  while (at < text.size()) {
    size_t dot = text.find('.', at);
    arcs.push_back(static_cast<std::uint32_t>(std::stoul(text.substr(at, dot - at))));
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return arcs;
}

// The OBJECT IDENTIFIER of a dotted text ("1.3.6.1.9").
inline Bytes Oid(const std::string& text) {
  const std::vector<std::uint32_t> arcs = Arcs(text);
  Bytes body;
  if (arcs.size() >= 2) body.push_back(static_cast<std::uint8_t>(arcs[0] * 40 + arcs[1]));
  for (size_t i = 2; i < arcs.size(); ++i) {
    Bytes part{static_cast<std::uint8_t>(arcs[i] & 0x7F)};
    for (std::uint32_t a = arcs[i] >> 7; a != 0; a >>= 7)
      part.insert(part.begin(), static_cast<std::uint8_t>(0x80 | (a & 0x7F)));
    body.insert(body.end(), part.begin(), part.end());
  }
  return Tlv(0x06, body);
}

// A GetResponse with one varbind (OID and value as given).
inline Bytes Response(const std::string& community, std::int32_t id, std::int32_t error,
                      const Bytes& value, const std::string& oid = "1.3.6.1.9",
                      std::int32_t version = 0) {
  Bytes vb = Tlv(0x30, Cat({Oid(oid), value}));
  Bytes pdu = Tlv(0xA2, Cat({Int(id), Int(error), Int(0), Tlv(0x30, vb)}));
  return Tlv(0x30, Cat({Int(version), Str(community), pdu}));
}

// What a request of the client says: community, request id, PDU tag and
// the OID of its first varbind (the client's own short-form encoding).
struct Request {
  std::string community;
  std::int32_t id = 0;
  std::uint8_t pdu = 0;
  std::string oid;
};

inline Request ParseRequest(const Bytes& d) {
  Request r;
  auto length = [&d](size_t at, size_t* head) {
    size_t n = d[at + 1];
    *head = 2;
    if (n & 0x80) {
      size_t bytes = n & 0x7F;
      n = 0;
      for (size_t i = 0; i < bytes; ++i) n = (n << 8) | d[at + 2 + i];
      *head += bytes;
    }
    return n;
  };
  size_t head = 0;
  length(0, &head);
  size_t pos = head + 3;  // the message header and the version
  size_t n = d[pos + 1];
  r.community.assign(reinterpret_cast<const char*>(&d[pos + 2]), n);
  pos += 2 + n;
  r.pdu = d[pos];
  length(pos, &head);
  pos += head;
  size_t id_length = d[pos + 1];
  std::uint32_t id = (d[pos + 2] & 0x80) ? 0xFFFFFFFFu : 0;
  for (size_t i = 0; i < id_length; ++i) id = (id << 8) | d[pos + 2 + i];
  r.id = static_cast<std::int32_t>(id);
  pos += 2 + id_length + 3 + 3;  // error status and index
  length(pos, &head);            // varbind list
  pos += head;
  length(pos, &head);  // varbind
  pos += head;
  size_t oid_length = length(pos, &head);
  pos += head;
  if (oid_length > 0) {
    r.oid = std::to_string(d[pos] / 40) + "." + std::to_string(d[pos] % 40);
    std::uint32_t arc = 0;
    for (size_t i = 1; i < oid_length; ++i) {
      arc = (arc << 7) | (d[pos + i] & 0x7F);
      if ((d[pos + i] & 0x80) == 0) {
        r.oid += "." + std::to_string(arc);
        arc = 0;
      }
    }
  }
  return r;
}

// A responder of the test's own on a loopback address and a free port. For
// each request it calls the script with the request and the client's
// address; the script sends what it likes through Send(). While it reads
// or runs a script, a client's wait under a fixed clock runs out only on
// what the script does to the clock (ctl::WatchPeer). With a broadcast
// address it also takes what is sent to that address and the same port (a
// socket of its own, shared with other responders of the port). A datagram
// "stop" from the test ends it.
class Responder {
 public:
  using Script = std::function<void(const Request&, const sockaddr_in&, Responder&)>;

  explicit Responder(Script script, const char* address = "127.0.0.1",
                     std::uint16_t port = 0, const char* broadcast = nullptr)
      : script_(std::move(script)) {
    main_ = Bind(address, port, false);
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    getsockname(main_, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(bound.sin_port);
    main_addr_ = bound;
    if (broadcast != nullptr) broadcast_ = Bind(broadcast, port_, true);
    // The thread is a peer whose work the client's waits leave time for;
    // it is watched before the first request can reach it.
    std::promise<void> watched;
    thread_ = std::thread([this, &watched] {
      const int task = gettid();
      ctl::WatchPeer(task);
      watched.set_value();
      Run();
      ctl::ForgetPeer(task);
    });
    watched.get_future().wait();
  }
  ~Responder() {
    UdpSocket stopper;
    stopper.SendTo(main_addr_, Bytes{'s', 't', 'o', 'p'});
    thread_.join();
    close(main_);
    if (broadcast_ >= 0) close(broadcast_);
  }
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  std::uint16_t Port() const { return port_; }
  void Send(const sockaddr_in& to, const Bytes& d) const {
    sendto(main_, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  // A socket on another port of 127.0.0.1, for forged senders.
  const UdpSocket& Other() const { return other_; }
  std::vector<Request> Requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }

 private:
  static int Bind(const char* address, std::uint16_t port, bool shared) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    if (shared) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
  }

  void Run() {
    for (;;) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(main_, &set);
      if (broadcast_ >= 0) FD_SET(broadcast_, &set);
      int top = main_ > broadcast_ ? main_ : broadcast_;
      if (select(top + 1, &set, nullptr, nullptr, nullptr) <= 0) return;
      int fd = FD_ISSET(main_, &set) ? main_ : broadcast_;
      Bytes d(2048);
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = recvfrom(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0) return;
      d.resize(static_cast<size_t>(n));
      if (d == Bytes{'s', 't', 'o', 'p'}) return;
      Request r = ParseRequest(d);
      {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(r);
      }
      script_(r, from, *this);
    }
  }

  Script script_;
  int main_ = -1;
  int broadcast_ = -1;
  std::uint16_t port_ = 0;
  sockaddr_in main_addr_{};
  UdpSocket other_;
  mutable std::mutex lock_;
  std::vector<Request> requests_;
  std::thread thread_;
};

// A script that answers from a MIB of the test's own, values by OID: a Get
// with the value of its OID, a GetNext with the next OID in SNMP order, and
// noSuchName (2) past the end or for an OID it does not hold.
inline Responder::Script MibScript(const std::map<std::string, Bytes>& values) {
  std::map<std::vector<std::uint32_t>, std::pair<std::string, Bytes>> mib;
  for (const auto& [oid, value] : values) mib[Arcs(oid)] = {oid, value};
  return [mib](const Request& r, const sockaddr_in& from, Responder& self) {
    const auto asked = Arcs(r.oid);
    auto found = r.pdu == 0xA1 ? mib.upper_bound(asked) : mib.find(asked);
    if (found == mib.end()) {
      self.Send(from, Response(r.community, r.id, 2, Tlv(0x05, {}), r.oid));
    } else {
      self.Send(from, Response(r.community, r.id, 0, found->second.second, found->second.first));
    }
  };
}

}  // namespace vorn::testing
