// The network library devprobe sends its SNMP requests through. Every call
// answers an NNqlResult::ECode, 0 for success. Objects come from the
// library's creator functions and go back with release().
//
// This stand-in speaks SNMP version 1 through the SNMP client library that
// the language monitor uses too. Of the three transport values passed to
// init, the first, when not 0, is the UDP port of the agent (in place of
// the port given); the other two are kept and not used.
#pragma once

#include <cstdint>

namespace NNqlResult {
using ECode = std::int32_t;
constexpr ECode kOk = 0;
constexpr ECode kBadArgument = -2;
constexpr ECode kNoMemory = -3;
constexpr ECode kUnsupported = -5;
constexpr ECode kNotReady = -8;
// Codes of this library's own failures.
constexpr ECode kNoAnswer = -100;    // the agent did not answer, or refused
constexpr ECode kBadAddress = -101;  // the address does not resolve
constexpr ECode kNotSent = -102;     // the request could not be sent (no route, no permission)
constexpr ECode kTableTooLong = -103;  // a table walk passed its bound of rows or of time
}  // namespace NNqlResult

// Bounds of one table walk (get_data).
constexpr std::int32_t kNqlMaxTableRows = 1024;
constexpr std::uint32_t kNqlMaxWalkMilliseconds = 30000;

namespace INqlNetworkAddress {
enum EProtocol : std::int32_t { kIPv4 = 1, kIPX = 2 };
}

namespace NNqlNetAddress {
enum EProtocol : std::int32_t { kIPv4 = 1, kIPX = 3 };
}

// A text value of a cell; text() may be null when the value had none. A
// binary value (a date) may hold zero bytes: length() counts them all.
class INqlText {
 public:
  virtual const char* text() const = 0;
  virtual std::int32_t length() const = 0;
  virtual void release() = 0;

 protected:
  virtual ~INqlText() = default;
};

class INqlCell {
 public:
  virtual NNqlResult::ECode get_integer(std::int32_t* value) const = 0;
  virtual NNqlResult::ECode get_text(INqlText** text) const = 0;
  virtual void release() = 0;

 protected:
  virtual ~INqlCell() = default;
};

// One row: its cells in the order the columns were added, and for a
// discovery the responder's address.
class INqlRow {
 public:
  virtual std::int32_t cell_count() const = 0;
  // A cell to release after use; null past the last one.
  virtual INqlCell* cell(std::int32_t index) const = 0;
  virtual const char* address() const = 0;
  // The arcs that follow the first column in the OID of a table row
  // ("3.7" for a row of the column 1.3.6.1.2.1.43.8.2.1.2 answered as
  // 1.3.6.1.2.1.43.8.2.1.2.3.7); empty in a discovery.
  virtual const char* instance() const = 0;

 protected:
  virtual ~INqlRow() = default;
};

class INqlResultTable {
 public:
  virtual std::int32_t first_position() const = 0;
  // The row at a position, or null after the last.
  virtual const INqlRow* row_at(std::int32_t position) const = 0;
  virtual std::int32_t advance(std::int32_t position) const = 0;
  virtual bool end_of_walk(std::int32_t position) const = 0;
  virtual void release() = 0;

 protected:
  virtual ~INqlResultTable() = default;
};

class INqlGetData {
 public:
  virtual NNqlResult::ECode set_community(const char* community) = 0;
  virtual NNqlResult::ECode init(const char* address, std::int32_t protocol, std::int32_t port,
                                 std::uint32_t value1, std::uint32_t value2,
                                 std::uint32_t value3) = 0;
  // flag 1: a scalar given without its instance (".0" is added).
  virtual NNqlResult::ECode add_oid_string(const char* oid, std::int32_t flag) = 0;
  // One row per instance of the columns added, walking from first_column.
  // A walk ends at the end of each column, at an answer that does not
  // move on (the same or an earlier OID), and at its bounds: at most
  // kNqlMaxTableRows rows per column and kNqlMaxWalkMilliseconds for the
  // whole table, past which it answers kTableTooLong with the rows read.
  virtual NNqlResult::ECode get_data(INqlResultTable* table, const char* first_column) = 0;
  // The first OID added, read as text (256 bytes) or as an integer.
  virtual NNqlResult::ECode get_text(char* text) = 0;
  virtual NNqlResult::ECode get_integer(std::int32_t* value) = 0;
  virtual void release() = 0;

 protected:
  virtual ~INqlGetData() = default;
};

class INqlFindDeviceSnmp {
 public:
  virtual NNqlResult::ECode set_community(const char* community) = 0;
  virtual NNqlResult::ECode init(const char* address, std::int32_t protocol, std::int32_t port,
                                 std::uint32_t value1, std::uint32_t value2,
                                 std::uint32_t value3) = 0;
  virtual NNqlResult::ECode add_oid_string(const char* oid) = 0;
  virtual NNqlResult::ECode send_broad_cast(INqlResultTable** table) = 0;
  virtual void release() = 0;

 protected:
  virtual ~INqlFindDeviceSnmp() = default;
};

class INqlSocket {
 public:
  virtual void release() = 0;

 protected:
  virtual ~INqlSocket() = default;
};

#define NQL_API extern "C" __attribute__((visibility("default")))

NQL_API INqlGetData* nql_create_get_data(NNqlResult::ECode* code);
NQL_API INqlResultTable* nql_create_result_table(NNqlResult::ECode* code);
NQL_API INqlFindDeviceSnmp* nql_create_find_device_snmp(NNqlResult::ECode* code);
NQL_API NNqlResult::ECode nql_create_data_gram_socket(NNqlNetAddress::EProtocol protocol,
                                                      INqlSocket** socket);
NQL_API void nql_log_write(const char* module, std::int32_t level, const char* text,
                           NNqlResult::ECode code);

// Test side: the log lines written so far ("module level text code"), and
// clearing them.
NQL_API std::int32_t nql_log_count();
NQL_API const char* nql_log_line(std::int32_t index);
NQL_API void nql_log_clear();
