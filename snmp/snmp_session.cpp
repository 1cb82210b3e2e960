// One SNMP query: stored communities, target, the exchange of datagrams and
// the rows collected from the replies.
#include <snmp/lm_snmp.h>

#include <platform/win32.h>

#include <arpa/inet.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr char16_t kMonitorKey[] = u"SOFTWARE\\Vorn\\Status Monitor";
constexpr char16_t kSelectValue[] = u"SelectCN";
constexpr const char16_t* kSlotValues[2] = {u"IvdubfvIM", u"UvjuarOU62"};
constexpr const char* kSlotNames[2] = {"IvdubfvIM", "UvjuarOU62"};
constexpr char kBroadcast[] = "255.255.255.255";
constexpr DWORD kStoredMax = 256;

constexpr LmSnmpSettings kDefaults = {"T4k#9vQm2Lx7Rz!c8Wn3Hp6Bd1Gy5Jf0", "tamber", LM_SNMP_PORT,
                                      LM_SNMP_REPLY_TIMEOUT, 1};

std::mutex g_settings_lock;
LmSnmpSettings g_settings = kDefaults;

// A request id nobody outside can guess: from the system's random source,
// kept clear of 0 (which means "slot unused") and far enough below the top
// of the signed range that the ids of both slots stay positive.
LONG UnpredictableId() {
  DWORD r = 0;
  if (getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
    r = static_cast<DWORD>(std::rand()) ^ static_cast<DWORD>(getpid());
  }
  return static_cast<LONG>(r % 0x7FFFFF00u) + 1;
}

void CopyText(char* dst, size_t size, const char* src) {
  size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

// Reads one stored community; false when it is absent, too long or
// unreadable.
bool ReadStored(HKEY key, const char16_t* name, BYTE* bytes, DWORD* length) {
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size > kStoredMax) {
    return false;
  }
  size = kStoredMax;
  if (RegQueryValueExW(key, name, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS) return false;
  if (size > LM_SNMP_COMMUNITY_SIZE - 1) return false;
  *length = size;
  return true;
}

// Loads the stored communities into the slots; answers the request id the
// default community takes when slot 0 stays empty.
LONG LoadCommunities(LmSnmpSession* s) {
  LONG counter = UnpredictableId();
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(kMonitorKey), 0, KEY_READ,
                    &key) != ERROR_SUCCESS) {
    return counter;
  }
  BYTE select[kStoredMax] = {};
  DWORD select_size = 0;
  if (RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(kSelectValue), nullptr, nullptr, nullptr,
                       &select_size) != ERROR_SUCCESS ||
      select_size > kStoredMax) {
    RegCloseKey(key);
    return counter;
  }
  select_size = kStoredMax;
  if (RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(kSelectValue), nullptr, nullptr, select,
                       &select_size) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return counter;
  }
  for (int slot = 0; slot < 2; ++slot) {
    LmSnmpCommunitySlot& cs = s->slots[slot];
    // The mark: does the selection name this slot (compared as a prefix
    // over the selection's own length)?
    size_t name_length = std::strlen(kSlotNames[slot]);
    cs.mark = select_size <= name_length && std::memcmp(select, kSlotNames[slot], select_size) == 0
                  ? 1
                  : 0;
    BYTE stored[kStoredMax] = {};
    DWORD length = 0;
    if (!ReadStored(key, reinterpret_cast<const char16_t*>(kSlotValues[slot]), stored, &length))
      continue;
    cs.request_id = counter++;
    for (DWORD i = 0; i < length; ++i) {
      cs.community[i] = static_cast<char>(
          static_cast<BYTE>(stored[i] - static_cast<BYTE>(s->settings.community_key[i])));
    }
    cs.community[length] = 0;
  }
  RegCloseKey(key);
  return counter;
}

bool SameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The sender of a unicast reply must be the address and port asked; a
// broadcast is answered by whoever is there.
bool FromTarget(const LmSnmpSession* s) {
  if (s->broadcast || s->addresses == nullptr) return true;
  const sockaddr* want = s->addresses->ai_addr;
  const auto* got = reinterpret_cast<const sockaddr*>(&s->sender);
  if (want->sa_family != got->sa_family) return false;
  if (want->sa_family == AF_INET) {
    const auto* w = reinterpret_cast<const sockaddr_in*>(want);
    const auto* g = reinterpret_cast<const sockaddr_in*>(got);
    return w->sin_port == g->sin_port && w->sin_addr.s_addr == g->sin_addr.s_addr;
  }
  if (want->sa_family == AF_INET6) {
    const auto* w = reinterpret_cast<const sockaddr_in6*>(want);
    const auto* g = reinterpret_cast<const sockaddr_in6*>(got);
    return w->sin6_port == g->sin6_port &&
           std::memcmp(&w->sin6_addr, &g->sin6_addr, sizeof w->sin6_addr) == 0;
  }
  return false;
}

void SenderText(const LmSnmpSession* s, char* out, size_t size) {
  out[0] = 0;
  const auto* sa = reinterpret_cast<const sockaddr*>(&s->sender);
  if (sa->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, out,
              static_cast<socklen_t>(size));
  } else if (sa->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, out,
              static_cast<socklen_t>(size));
  }
}

void OidText(const LmSnmpVarbind& vb, char* out, size_t size) {
  size_t pos = 0;
  out[0] = 0;
  for (size_t i = 0; i < vb.oid_length / 4u && i < LM_SNMP_MAX_ARCS; ++i) {
    char arc[16];
    int n = std::snprintf(arc, sizeof arc, i == 0 ? "%u" : ".%u", vb.arcs[i]);
    if (n < 0 || pos + static_cast<size_t>(n) >= size) break;
    std::memcpy(out + pos, arc, static_cast<size_t>(n) + 1);
    pos += static_cast<size_t>(n);
  }
}

bool IntegerType(BYTE type) {
  return type == LM_BER_INTEGER || type == LM_BER_COUNTER || type == LM_BER_GAUGE ||
         type == LM_BER_TIMETICKS;
}

void FillRow(LmSnmpSession* s, LmSnmpRow* row) {
  std::memset(row, 0, sizeof *row);
  const LmSnmpVarbind& vb = s->reply.varbinds[s->varbind_index];
  SenderText(s, row->address, sizeof row->address);
  OidText(vb, row->oid, sizeof row->oid);
  row->value_type = vb.value_type;
  const bool integer_type = IntegerType(vb.value_type);
  if (integer_type && vb.value_length >= 4) std::memcpy(&row->integer, vb.value, 4);
  if (vb.value_type == LM_BER_OID) {
    // An identifier value (sysObjectID, hrStorageType) reads as its text.
    LmSnmpVarbind as_oid;
    as_oid.oid_length = vb.value_length;
    std::memcpy(as_oid.arcs, vb.value,
                vb.value_length > sizeof as_oid.arcs ? sizeof as_oid.arcs : vb.value_length);
    OidText(as_oid, row->value, sizeof row->value);
    row->value_length = static_cast<WORD>(std::strlen(row->value));
  } else if (!integer_type && s->expected_type != LM_BER_INTEGER) {
    const size_t n = vb.value_length < LM_SNMP_MAX_VALUE ? vb.value_length : LM_SNMP_MAX_VALUE;
    std::memcpy(row->value, vb.value, n);
    row->value_length = static_cast<WORD>(n);
  }
}

// The status after a send or receive that moved no datagram: a call that
// would have blocked waits for the socket until the query's deadline (and
// leaves status 0 when it became ready, 5 when it did not); anything else
// is an I/O error.
int IoFailed(LmSnmpSession* s, ssize_t rc, bool for_write, DWORD detail) {
  if (rc < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
    int ready = WSAWaitSocketUntil(s->socket, for_write ? TRUE : FALSE, s->deadline);
    s->status = ready > 0 ? LM_SNMP_OK : ready == 0 ? LM_SNMP_TIMEOUT : LM_SNMP_IO_ERROR;
  } else {
    s->status = LM_SNMP_IO_ERROR;
  }
  s->error_detail = detail;
  return -1;
}

int LmSnmpSend(LmSnmpSession* s) {
  const addrinfo* ai = s->addresses;
  ssize_t sent = sendto(s->socket, s->datagram, s->request_length, 0, ai->ai_addr, ai->ai_addrlen);
  return sent > 0 ? 0 : IoFailed(s, sent, true, 10);
}

int LmSnmpReceive(LmSnmpSession* s) {
  s->sender_length = sizeof s->sender;
  std::memset(&s->sender, 0, sizeof s->sender);
  ssize_t got = recvfrom(s->socket, s->datagram, sizeof s->datagram, 0,
                         reinterpret_cast<sockaddr*>(&s->sender), &s->sender_length);
  // An empty datagram is a datagram all the same: the caller drops it as
  // undecodable, it is no failure of the socket.
  return got >= 0 ? static_cast<int>(got) : IoFailed(s, got, false, 11);
}

int LmSnmpOpenSocket(LmSnmpSession* s) {
  const addrinfo* ai = s->addresses;
  s->socket = socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
  if (s->socket == INVALID_SOCKET) {
    s->status = LM_SNMP_NO_SOCKET;
    s->error_detail = static_cast<DWORD>(WSAGetLastError());
    return -1;
  }
  ULONG on = 1;
  ioctlsocket(s->socket, static_cast<long>(FIONBIO), &on);
  // Only a discovery may reach every agent of a segment; a query to one
  // printer is never let out to a broadcast address.
  if (s->broadcast) {
    int allow = 1;
    setsockopt(s->socket, SOL_SOCKET, SO_BROADCAST, &allow, sizeof allow);
  }
  return 0;
}

void LmSnmpCloseSocket(LmSnmpSession* s) {
  ULONG off = 0;
  ioctlsocket(s->socket, static_cast<long>(FIONBIO), &off);
  if (s->status != LM_SNMP_OK) {
    linger lg{1, 0};
    setsockopt(s->socket, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  }
  closesocket(s->socket);
  s->socket = INVALID_SOCKET;
}

// Which slot a reply answers: its id and its community must both be those
// of a slot in use; -1 for none.
int MatchingSlot(const LmSnmpSession* s) {
  for (int slot = 0; slot < 2; ++slot) {
    const LmSnmpCommunitySlot& cs = s->slots[slot];
    if (cs.request_id != 0 && cs.request_id == s->reply.request_id &&
        s->reply.community_length == strnlen(cs.community, sizeof cs.community) &&
        std::memcmp(s->reply.community, cs.community, s->reply.community_length) == 0) {
      return slot;
    }
  }
  return -1;
}

bool AllSlotsAnswered(const LmSnmpSession* s) {
  for (const LmSnmpCommunitySlot& cs : s->slots) {
    if (cs.request_id != 0 && !cs.answered) return false;
  }
  return true;
}

// Whether the reply's value is of the kind asked: a number where an
// integer was asked (a text of four bytes is no number); where a text was
// asked, an OCTET STRING for the monitor's own text queries, and anything
// but a number, read as its text, for a general request.
bool AnswersAsked(const LmSnmpSession* s) {
  const BYTE type = s->reply.varbinds[s->varbind_index].value_type;
  if (s->expected_type == LM_BER_INTEGER) return IntegerType(type);
  if (s->exact_type) return type == s->expected_type;
  return true;
}

// Address texts compared character by character while both have
// characters left: true when the later one is smaller.
bool AddressBefore(const char* later, const char* earlier) {
  for (size_t i = 0; earlier[i] != 0 && later[i] != 0; ++i) {
    if (earlier[i] != later[i]) return static_cast<BYTE>(later[i]) < static_cast<BYTE>(earlier[i]);
  }
  return false;
}

}  // namespace

const LmSnmpSettings& LmSnmpDefaultSettings() { return kDefaults; }

void LmSnmpSetSettings(const LmSnmpSettings* settings) {
  std::lock_guard<std::mutex> lock(g_settings_lock);
  g_settings = settings != nullptr ? *settings : kDefaults;
  g_settings.community_key[sizeof g_settings.community_key - 1] = 0;
  g_settings.default_community[sizeof g_settings.default_community - 1] = 0;
}

LmSnmpSettings LmSnmpCurrentSettings() {
  std::lock_guard<std::mutex> lock(g_settings_lock);
  return g_settings;
}

namespace {

void ClearSession(LmSnmpSession* s) {
  std::memset(s->slots, 0, sizeof s->slots);
  s->status = LM_SNMP_OK;
  s->error_detail = 0;
  s->socket = INVALID_SOCKET;
  s->row_count = 0;
  s->addresses = nullptr;
  s->varbind_index = 0;
  s->settings = LmSnmpCurrentSettings();
  s->deadline = 0;
  s->sent = 0;
  s->broadcast = false;
  s->exact_type = false;
}

}  // namespace

void LmSnmpOpenSession(LmSnmpSession* s) {
  ClearSession(s);
  LONG counter = LoadCommunities(s);
  if (s->slots[0].request_id == 0) {
    CopyText(s->slots[0].community, sizeof s->slots[0].community, s->settings.default_community);
    s->slots[0].request_id = counter + 1;
  }
}

void LmSnmpOpenSessionWith(LmSnmpSession* s, const LmSnmpTarget& target) {
  ClearSession(s);
  s->settings.agent_port = target.port;
  s->broadcast = target.discovery;
  CopyText(s->slots[0].community, sizeof s->slots[0].community,
           target.community != nullptr ? target.community : "");
  s->slots[0].request_id = UnpredictableId();
}

int LmSnmpSetTarget(LmSnmpSession* s, const char* address, const char* oid, BYTE expected_type) {
  CopyText(s->oid, sizeof s->oid, oid != nullptr ? oid : "");
  s->expected_type = expected_type;
  CopyText(s->target, sizeof s->target,
           address != nullptr && address[0] != 0 ? address : kBroadcast);
  if (SameText(s->target, kBroadcast)) s->broadcast = true;
  s->port = s->settings.agent_port;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* list = nullptr;
  int rc = getaddrinfo(s->target, nullptr, &hints, &list);
  if (rc != 0) {
    WSASetLastError(WSAErrorFromResolver(rc));
    if (s->addresses != nullptr) freeaddrinfo(s->addresses);
    s->addresses = nullptr;
    return -1;
  }
  if (s->addresses != nullptr) freeaddrinfo(s->addresses);
  s->addresses = list;
  sockaddr* sa = list->ai_addr;
  if (sa->sa_family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(sa)->sin_port = htons(static_cast<WORD>(s->port));
  } else if (sa->sa_family == AF_INET6) {
    reinterpret_cast<sockaddr_in6*>(sa)->sin6_port = htons(static_cast<WORD>(s->port));
  }
  return 0;
}

void LmSnmpCloseSession(LmSnmpSession* s) {
  if (s->addresses != nullptr) freeaddrinfo(s->addresses);
  s->addresses = nullptr;
}

size_t LmSnmpParseOid(const char* text, DWORD* arcs, size_t max_arcs) {
  size_t n = 0;
  const char* p = text;
  while (p != nullptr && *p != 0 && n < max_arcs) {
    while (*p == '.' || *p == ',' || *p == ' ' || *p == '\t') ++p;
    if (*p == 0) break;
    const char* end = p;
    while (*end != 0 && *end != '.' && *end != ',' && *end != ' ' && *end != '\t') ++end;
    arcs[n++] = static_cast<DWORD>(std::atol(p));
    p = end;
  }
  return n;
}

int LmSnmpBuildRequest(LmSnmpSession* s, int slot, BYTE pdu_kind) {
  if (slot < 0 || slot > 1) return -1;
  LmSnmpMessage& m = s->request;
  m.version = 0;
  CopyText(m.community, sizeof m.community, s->slots[slot].community);
  m.community_length = static_cast<WORD>(std::strlen(m.community));
  m.pdu_kind = pdu_kind;
  m.request_id = s->slots[slot].request_id;
  m.error_status = 0;
  m.error_index = 0;
  m.varbind_count = 1;
  LmSnmpVarbind& vb = m.varbinds[0];
  vb.oid_length = static_cast<WORD>(4 * LmSnmpParseOid(s->oid, vb.arcs, LM_SNMP_MAX_ARCS));
  vb.value_type = s->expected_type;
  std::memset(vb.value, 0, sizeof vb.value);
  if (s->expected_type == LM_BER_OCTET_STRING) {
    // Placeholder value as long as the first arc of the OID text.
    size_t first = 0;
    const char* p = s->oid;
    while (*p == '.' || *p == ',' || *p == ' ' || *p == '\t') ++p;
    while (p[first] != 0 && p[first] != '.' && p[first] != ',' && p[first] != ' ' &&
           p[first] != '\t')
      ++first;
    vb.value_length = static_cast<WORD>(first);
  } else {
    vb.value_length = 4;
  }
  DWORD length = 0;
  if (LmSnmpEncodeRequest(&m, s->datagram, sizeof s->datagram, &length) != 0) return -1;
  s->request_length = length;
  return 0;
}

// Reads datagrams until the query's deadline: the first real answer ends a
// unicast query, a broadcast one gathers up to LM_SNMP_MAX_ROWS answers.
// Anything else that arrives (junk, strangers, replies to other requests)
// is dropped and changes neither the deadline nor the count of answers.
void LmSnmpCollectReplies(LmSnmpSession* s) {
  LONG n = 0;
  const bool broadcast = s->broadcast;
  for (;;) {
    int got = LmSnmpReceive(s);
    if (got < 0) {
      if (s->status == LM_SNMP_TIMEOUT || s->status == LM_SNMP_IO_ERROR) break;
      continue;  // readable now: the datagram is read by the next attempt
    }
    if (GetTickCount64() >= s->deadline) {
      s->status = LM_SNMP_TIMEOUT;
      break;
    }
    if (LmSnmpDecodeReply(&s->reply, s->datagram, static_cast<size_t>(got)) != 0) continue;
    // Only SNMP version 1 (version field 0) is spoken here.
    if (s->reply.version != 0) continue;
    if (s->reply.pdu_kind != LM_SNMP_RESPONSE || !FromTarget(s)) continue;
    int slot = MatchingSlot(s);
    if (slot < 0) continue;
    if (s->reply.error_status != 0 || s->reply.varbind_count == 0 || !AnswersAsked(s)) {
      // The agent refused this community's request: no answer from it.
      s->slots[slot].answered = true;
      if (!broadcast && AllSlotsAnswered(s)) {
        s->status = LM_SNMP_AGENT_ERROR;
        break;
      }
      continue;
    }
    FillRow(s, &s->rows[n]);
    ++n;
    if (n >= static_cast<LONG>(LM_SNMP_MAX_ROWS) || !broadcast) break;
  }
  s->row_count = n;
  if (n > 1) LmSnmpSortRows(s);
}

void LmSnmpSortRows(LmSnmpSession* s) {
  for (LONG i = 0; i + 1 < s->row_count; ++i) {
    for (LONG j = i + 1; j < s->row_count; ++j) {
      if (AddressBefore(s->rows[j].address, s->rows[i].address)) {
        LmSnmpRow tmp;
        std::memcpy(&tmp, &s->rows[i], sizeof tmp);
        std::memcpy(&s->rows[i], &s->rows[j], sizeof tmp);
        std::memcpy(&s->rows[j], &tmp, sizeof tmp);
      }
    }
  }
}

int LmSnmpExchange(LmSnmpSession* s, BYTE pdu_kind) {
  if (s->addresses == nullptr) return -1;
  if (LmSnmpOpenSocket(s) != 0) return -1;
  s->sent = 0;
  const DWORD sends = s->settings.sends != 0 ? s->settings.sends : 1;
  for (DWORD round = 0; round < sends; ++round) {
    s->deadline = GetTickCount64() + s->settings.reply_timeout;
    DWORD sent = 0;
    for (int slot = 0; slot < 2; ++slot) {
      if (s->slots[slot].request_id == 0 || s->slots[slot].answered) continue;
      if (LmSnmpBuildRequest(s, slot, pdu_kind) != 0) continue;
      if (LmSnmpSend(s) != 0) {
        s->status = LM_SNMP_SEND_FAILED;
      } else {
        ++sent;
      }
    }
    s->sent += sent;
    // Nothing left the socket (a broadcast without permission, an
    // unreachable network): there is no answer to wait for.
    if (sent == 0) break;
    s->status = LM_SNMP_OK;
    LmSnmpCollectReplies(s);
    // An answer, a refusal, or a discovery's gathering ends the query; only
    // silence is asked again.
    if (s->row_count > 0 || s->status != LM_SNMP_TIMEOUT || s->broadcast) break;
  }
  LmSnmpCloseSocket(s);
  return 0;
}
