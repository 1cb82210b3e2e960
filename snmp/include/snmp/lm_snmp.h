// The SNMP version 1 client of the language monitor and the network library:
// one GetRequest or GetNextRequest per query, sent once per read community
// to a printer's UDP port 161, and the value of the first reply that answers it.
//
// A query is self-contained (LmSnmpGetString and the other wrappers): it
// reads the stored communities, resolves the address, exchanges datagrams
// and releases everything before it returns. The session calls below are
// the steps of one query; they are public so that the codec and the
// exchange can be driven one step at a time.
#pragma once

#include <platform/win/types.h>
#include <platform/win/winsock.h>

#include <cstddef>
#include <cstdint>

constexpr size_t LM_SNMP_MAX_ARCS = 60;
constexpr size_t LM_SNMP_MAX_VARBINDS = 30;
constexpr size_t LM_SNMP_MAX_VALUE = 1024;
constexpr size_t LM_SNMP_MAX_ROWS = 64;
constexpr size_t LM_SNMP_COMMUNITY_SIZE = 32;  // 31 characters and a zero
constexpr size_t LM_SNMP_DATAGRAM_SIZE = 2048;
constexpr WORD LM_SNMP_PORT = 161;

// Private-enterprise number of the printer maker's MIB ("1.3.6.1.4.1.N").
// The number set aside for examples stands in until the real one is filed.
#define LM_SNMP_MAKER_ENTERPRISE "32473"
#define LM_SNMP_MAKER_MIB "1.3.6.1.4.1." LM_SNMP_MAKER_ENTERPRISE

// BER tags.
constexpr BYTE LM_BER_INTEGER = 0x02;
constexpr BYTE LM_BER_OCTET_STRING = 0x04;
constexpr BYTE LM_BER_NULL = 0x05;
constexpr BYTE LM_BER_OID = 0x06;
constexpr BYTE LM_BER_SEQUENCE = 0x30;
constexpr BYTE LM_BER_IPADDRESS = 0x40;
constexpr BYTE LM_BER_COUNTER = 0x41;
constexpr BYTE LM_BER_GAUGE = 0x42;
constexpr BYTE LM_BER_TIMETICKS = 0x43;
constexpr BYTE LM_BER_OPAQUE = 0x44;

// PDU kinds of a decoded message.
enum LmSnmpPduKind : BYTE {
  LM_SNMP_GET = 1,
  LM_SNMP_GET_NEXT = 2,
  LM_SNMP_RESPONSE = 3,
  LM_SNMP_SET = 4,
  LM_SNMP_TRAP = 5,
};

// Session status values.
enum : LONG {
  LM_SNMP_OK = 0,
  LM_SNMP_IO_ERROR = 1,
  LM_SNMP_NO_SOCKET = 4,
  LM_SNMP_TIMEOUT = 5,
  LM_SNMP_SEND_FAILED = 10,
  // The agent answered with an error status (noSuchName and the like), or
  // with a value of another type than the one asked for.
  LM_SNMP_AGENT_ERROR = 20,
};

// How long a query waits for its answer, from the moment it starts: junk
// datagrams neither extend nor end the wait.
constexpr DWORD LM_SNMP_REPLY_TIMEOUT = 2000;  // milliseconds

struct LmSnmpVarbind {
  WORD oid_length;  // four times the number of arcs
  DWORD arcs[LM_SNMP_MAX_ARCS];
  BYTE value_type;
  WORD value_length;  // 4 for the integer types, 4 x arcs for an OID
  BYTE value[LM_SNMP_MAX_VALUE];
};

struct LmSnmpMessage {
  LONG version;
  char community[LM_SNMP_COMMUNITY_SIZE + 1];
  WORD community_length;
  BYTE pdu_kind;
  LONG request_id;
  LONG error_status;
  LONG error_index;
  // Trap fields.
  LmSnmpVarbind enterprise;  // only its OID is used
  BYTE agent_address[4];
  LONG generic_trap;
  LONG specific_trap;
  LONG time_stamp;
  WORD varbind_count;
  LmSnmpVarbind varbinds[LM_SNMP_MAX_VARBINDS];
};

// One responder's answer. The value keeps a whole OCTET STRING (up to the
// decoder's limit), so a long device ID keeps its last fields; a binary
// value (a date, a bit string) keeps its zero bytes, value_length says how
// many bytes it has.
struct LmSnmpRow {
  char address[256];
  BYTE value_type;  // BER tag of the value that filled the row
  char value[LM_SNMP_MAX_VALUE + 1];
  WORD value_length;
  LONG integer;
  char oid[512];
};

struct LmSnmpCommunitySlot {
  char community[LM_SNMP_COMMUNITY_SIZE];
  BYTE mark;
  LONG request_id;  // 0: slot unused
  bool answered;
};

// Settings of the client. The key that unscrambles the stored communities
// and the default read community are settings of the monitor, not built
// into the code; LmSnmpDefaultSettings gives the values printers and the
// status-monitor application ship with.
// A query sends its request `sends` times, waiting `reply_timeout` after
// each, with the same request ids: a late answer to an earlier send counts
// as much as one to the last, and a lost datagram costs a wait, not the
// answer.
struct LmSnmpSettings {
  char community_key[33];      // 32 printable characters
  char default_community[32];  // used when slot 0 has no stored community
  WORD agent_port;             // 161
  DWORD reply_timeout;         // milliseconds, LM_SNMP_REPLY_TIMEOUT
  DWORD sends;                 // 1: the request goes once
};

const LmSnmpSettings& LmSnmpDefaultSettings();
// The settings every later query of the process uses (copied). Null puts
// the defaults back.
void LmSnmpSetSettings(const LmSnmpSettings* settings);
LmSnmpSettings LmSnmpCurrentSettings();

struct LmSnmpSession {
  LONG status;
  DWORD error_detail;
  SOCKET socket;
  DWORD port;
  char target[512];
  LmSnmpRow rows[LM_SNMP_MAX_ROWS];
  LONG row_count;
  addrinfo* addresses;
  char oid[256];
  BYTE expected_type;
  LmSnmpMessage request;
  LmSnmpMessage reply;
  sockaddr_storage sender;
  socklen_t sender_length;
  BYTE datagram[LM_SNMP_DATAGRAM_SIZE];
  DWORD request_length;
  DWORD varbind_index;
  LmSnmpCommunitySlot slots[2];
  LmSnmpSettings settings;
  // The platform tick count at which the query stops waiting for an
  // answer to its last send, fixed when it sends.
  ULONGLONG deadline;
  // Requests that left the socket; the broadcast permission of the socket.
  DWORD sent;
  bool broadcast;
  // The value must be of the expected type itself (the monitor's queries);
  // a general request takes any value where a text was asked.
  bool exact_type;
};

// Query wrappers: 1 on success, 0 on failure; output buffers are left
// unchanged on failure. Texts are cut to the caller's buffer (size bytes,
// zero included).
int LmSnmpGetString(const char* address, char* value, size_t size, const char* oid);
int LmSnmpGetInteger(const char* address, LONG* value, const char* oid);
// GetNextRequest from *oid: the value text, and the OID that answered
// written back into oid (oid_size bytes) so that the caller can go on.
int LmSnmpGetNext(const char* address, char* value, size_t size, char* oid, size_t oid_size);
int LmSnmpGetDeviceId(const char* address, char* value, size_t size);
int LmSnmpGetConsoleLanguage(const char* address, LONG* value);
int LmSnmpGetIntegerAt(const char* address, LONG* value, const char* oid);
int LmSnmpWalkJobTable(const char* address, char* value, size_t size, char* oid, size_t oid_size);
// LmSnmpGetNext that tells a refusal (an error status, a value other than
// text: the end of a column of texts) from silence: one of the
// LM_SNMP_REQUEST_ results below.
int LmSnmpGetNextOutcome(const char* address, char* value, size_t size, char* oid, size_t oid_size);

// True when next lies after prev and still inside column: a walk that gets
// anything else back has reached the end of the column (or of the agent's
// MIB) and must stop.
bool LmSnmpOidAdvances(const char* column, const char* prev, const char* next);

// The target of one request made with the caller's community and agent
// port instead of the stored communities. `discovery` gives the socket the
// permission to send to a broadcast address (a discovery asks every agent
// of the segment); other requests go to one agent only.
struct LmSnmpTarget {
  const char* address;
  WORD port;
  const char* community;
  bool discovery;
};

// Results of LmSnmpRequest.
enum : int {
  LM_SNMP_REQUEST_OK = 0,
  LM_SNMP_REQUEST_NO_ANSWER = -1,  // the address does not resolve, or nothing answered
  LM_SNMP_REQUEST_REFUSED = -2,    // an error status (as at the end of its MIB) or a wrong type
  LM_SNMP_REQUEST_NOT_SENT = -3,   // the request could not be sent at all
};

// One request to `target`: the rows collected (sorted by address), *count
// of them, and LM_SNMP_REQUEST_OK; otherwise one of the failures above.
int LmSnmpRequest(const LmSnmpTarget& target, BYTE pdu_kind, const char* oid, BYTE expected_type,
                  LmSnmpRow* rows, size_t max_rows, size_t* count);

// Session steps.
void LmSnmpOpenSession(LmSnmpSession* session);
// Opens a session whose only community is the target's (slot 0), sent to
// the target's agent port.
void LmSnmpOpenSessionWith(LmSnmpSession* session, const LmSnmpTarget& target);
int LmSnmpSetTarget(LmSnmpSession* session, const char* address, const char* oid,
                    BYTE expected_type);
int LmSnmpExchange(LmSnmpSession* session, BYTE pdu_kind);
void LmSnmpCloseSession(LmSnmpSession* session);
int LmSnmpBuildRequest(LmSnmpSession* session, int slot, BYTE pdu_kind);
void LmSnmpCollectReplies(LmSnmpSession* session);
void LmSnmpSortRows(LmSnmpSession* session);

// Codec: 0, or -1 for a message that cannot be written or a malformed
// datagram.
int LmSnmpEncodeRequest(const LmSnmpMessage* request, BYTE* buffer, size_t capacity, DWORD* length);
int LmSnmpDecodeReply(LmSnmpMessage* reply, const BYTE* datagram, size_t length);
// The arcs of an OID text (cut at '.', ',', blanks and tabs): their count.
size_t LmSnmpParseOid(const char* text, DWORD* arcs, size_t max_arcs);
