// The query wrappers: one self-contained SNMP request each.
#include <snmp/lm_snmp.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Device-ID object of the maker's private MIB and the Printer MIB's console
// localization (asked without an instance suffix, as printers answer it).
constexpr char kDeviceIdOid[] = LM_SNMP_MAKER_MIB ".8.64.4.2.1.7.2.28110202";
constexpr char kConsoleLanguageOid[] = "1.3.6.1.2.1.43.5.1.1.10";

// Runs one request; the first row on success. The session (about 200 KB)
// lives on the heap so that a polling thread needs no large stack.
struct Query {
  std::unique_ptr<LmSnmpSession> session = std::make_unique<LmSnmpSession>();
  ~Query() { LmSnmpCloseSession(session.get()); }

  const LmSnmpRow* Run(const char* address, const char* oid, BYTE type, BYTE kind) {
    LmSnmpSession* s = session.get();
    LmSnmpOpenSession(s);
    s->exact_type = true;
    if (LmSnmpSetTarget(s, address, oid, type) != 0) return nullptr;
    if (LmSnmpExchange(s, kind) != 0) return nullptr;
    // A unicast query stops at its first row; a broadcast one collects
    // until its deadline, and what came by then is its answer.
    if (s->row_count <= 0) return nullptr;
    return &s->rows[0];
  }
};

void CopyOut(char* dst, size_t size, const char* src) {
  size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

}  // namespace

int LmSnmpGetString(const char* address, char* value, size_t size, const char* oid) {
  if (address == nullptr || value == nullptr || size == 0 || oid == nullptr) return 0;
  Query q;
  const LmSnmpRow* row = q.Run(address, oid, LM_BER_OCTET_STRING, LM_SNMP_GET);
  if (row == nullptr) return 0;
  CopyOut(value, size, row->value);
  return 1;
}

int LmSnmpGetInteger(const char* address, LONG* value, const char* oid) {
  if (address == nullptr || value == nullptr || oid == nullptr) return 0;
  Query q;
  const LmSnmpRow* row = q.Run(address, oid, LM_BER_INTEGER, LM_SNMP_GET);
  if (row == nullptr) return 0;
  *value = row->integer;
  return 1;
}

int LmSnmpGetNext(const char* address, char* value, size_t size, char* oid, size_t oid_size) {
  return LmSnmpGetNextOutcome(address, value, size, oid, oid_size) == LM_SNMP_REQUEST_OK ? 1 : 0;
}

int LmSnmpGetNextOutcome(const char* address, char* value, size_t size, char* oid,
                         size_t oid_size) {
  if (address == nullptr || value == nullptr || size == 0 || oid == nullptr || oid_size == 0)
    return LM_SNMP_REQUEST_NO_ANSWER;
  Query q;
  const LmSnmpRow* row = q.Run(address, oid, LM_BER_OCTET_STRING, LM_SNMP_GET_NEXT);
  if (row == nullptr) {
    return q.session->status == LM_SNMP_AGENT_ERROR ? LM_SNMP_REQUEST_REFUSED
                                                    : LM_SNMP_REQUEST_NO_ANSWER;
  }
  CopyOut(value, size, row->value);
  CopyOut(oid, oid_size, row->oid);
  return LM_SNMP_REQUEST_OK;
}

int LmSnmpGetDeviceId(const char* address, char* value, size_t size) {
  if (address == nullptr || value == nullptr) return 0;
  return LmSnmpGetString(address, value, size, kDeviceIdOid);
}

int LmSnmpGetConsoleLanguage(const char* address, LONG* value) {
  if (address == nullptr || value == nullptr) return 0;
  return LmSnmpGetInteger(address, value, kConsoleLanguageOid);
}

int LmSnmpGetIntegerAt(const char* address, LONG* value, const char* oid) {
  if (address == nullptr || value == nullptr) return 0;
  return LmSnmpGetInteger(address, value, oid);
}

int LmSnmpWalkJobTable(const char* address, char* value, size_t size, char* oid, size_t oid_size) {
  if (address == nullptr || value == nullptr) return 0;
  return LmSnmpGetNext(address, value, size, oid, oid_size);
}

int LmSnmpRequest(const LmSnmpTarget& target, BYTE pdu_kind, const char* oid, BYTE expected_type,
                  LmSnmpRow* rows, size_t max_rows, size_t* count) {
  if (target.address == nullptr || oid == nullptr || rows == nullptr || count == nullptr)
    return LM_SNMP_REQUEST_NO_ANSWER;
  *count = 0;
  Query q;
  LmSnmpSession* s = q.session.get();
  LmSnmpOpenSessionWith(s, target);
  if (LmSnmpSetTarget(s, target.address, oid, expected_type) != 0) return LM_SNMP_REQUEST_NO_ANSWER;
  if (LmSnmpExchange(s, pdu_kind) != 0) return LM_SNMP_REQUEST_NO_ANSWER;
  if (s->sent == 0) return LM_SNMP_REQUEST_NOT_SENT;
  if (s->row_count <= 0) {
    return s->status == LM_SNMP_AGENT_ERROR ? LM_SNMP_REQUEST_REFUSED : LM_SNMP_REQUEST_NO_ANSWER;
  }
  size_t n =
      static_cast<size_t>(s->row_count) < max_rows ? static_cast<size_t>(s->row_count) : max_rows;
  std::memcpy(rows, s->rows, n * sizeof *rows);
  *count = n;
  return LM_SNMP_REQUEST_OK;
}

bool LmSnmpOidAdvances(const char* column, const char* prev, const char* next) {
  if (column == nullptr || prev == nullptr || next == nullptr) return false;
  DWORD c[LM_SNMP_MAX_ARCS], p[LM_SNMP_MAX_ARCS], n[LM_SNMP_MAX_ARCS];
  size_t cn = LmSnmpParseOid(column, c, LM_SNMP_MAX_ARCS);
  size_t pn = LmSnmpParseOid(prev, p, LM_SNMP_MAX_ARCS);
  size_t nn = LmSnmpParseOid(next, n, LM_SNMP_MAX_ARCS);
  // Inside the column: the column's arcs and at least one more.
  if (nn <= cn || std::memcmp(c, n, cn * sizeof(DWORD)) != 0) return false;
  // Strictly after prev in OID order.
  for (size_t i = 0; i < pn && i < nn; ++i) {
    if (n[i] != p[i]) return n[i] > p[i];
  }
  return nn > pn;
}
