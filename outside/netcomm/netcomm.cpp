// The network library stand-in: get-data, discovery, result tables and the
// log, speaking SNMP version 1 through the SNMP client library.
#include "netcomm.h"

#include <snmp/lm_snmp.h>

#include <platform/win32.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Sends SNMP requests and turns their answers into tables of typed cells behind the interfaces of
// netcomm.h. A request object needs a successful init and an OID before it can ask; without them
// it answers kNotReady. Each answer that goes into a table arrives as an LmSnmpRow, passes through
// FromRow into a CellData and is kept in a Row of a ResultTable, from which callers draw separate
// Cell and Text copies. Creator functions allocate the objects and release() deletes them. Request
// objects and tables hold their own state without a lock, while the log is shared by the whole
// process under a mutex.
constexpr char kDefaultCommunity[] = "public";

// The two flags are independent: a number sets both, a string only has_text, and a NULL value
// neither. A cell that no answer filled looks the same as a NULL one.
struct CellData {
  bool has_integer = false;
  std::int32_t integer = 0;
  bool has_text = false;
  std::string text;
};

class Text final : public INqlText {
 public:
  // Copies the text, so this object stays valid after the cell or the table it came from is
  // released.
  explicit Text(const CellData& d) : has_(d.has_text), text_(d.text) {}
  const char* text() const override { return has_ ? text_.c_str() : nullptr; }
  std::int32_t length() const override {
    return has_ ? static_cast<std::int32_t>(text_.size()) : 0;
  }
  void release() override { delete this; }

 private:
  bool has_;
  std::string text_;
};

class Cell final : public INqlCell {
 public:
  explicit Cell(const CellData& d) : data_(d) {}
  NNqlResult::ECode get_integer(std::int32_t* value) const override {
    if (value == nullptr) return NNqlResult::kBadArgument;
    // A text value is not parsed as a number: a string cell holding "12" answers kUnsupported and
    // leaves *value as it was.
    if (!data_.has_integer) return NNqlResult::kUnsupported;
    *value = data_.integer;
    return NNqlResult::kOk;
  }
  NNqlResult::ECode get_text(INqlText** text) const override {
    // A cell without text still succeeds and hands out a Text, whose text() is null and length()
    // 0. Callers have to check text() as well as the code, and release the object.
    if (text == nullptr) return NNqlResult::kBadArgument;
    *text = new (std::nothrow) Text(data_);
    return *text != nullptr ? NNqlResult::kOk : NNqlResult::kNoMemory;
  }
  void release() override { delete this; }

 private:
  CellData data_;
};

class Row final : public INqlRow {
 public:
  std::string address_;
  std::string instance_;
  std::vector<CellData> cells_;

  std::int32_t cell_count() const override { return static_cast<std::int32_t>(cells_.size()); }
  INqlCell* cell(std::int32_t index) const override {
    if (index < 0 || static_cast<size_t>(index) >= cells_.size()) return nullptr;
    // Each call allocates a new copy that the caller releases, so null can mean a failed
    // allocation as well as an index out of range.
    return new (std::nothrow) Cell(cells_[static_cast<size_t>(index)]);
  }
  const char* address() const override { return address_.c_str(); }
  const char* instance() const override { return instance_.c_str(); }
};

// Positions are plain indexes from 0 into rows_. The pointers row_at gives point into that vector,
// so they end with release() or with the next get_data that fills this table.
class ResultTable final : public INqlResultTable {
 public:
  std::vector<Row> rows_;

  std::int32_t first_position() const override { return 0; }
  const INqlRow* row_at(std::int32_t position) const override {
    if (position < 0 || static_cast<size_t>(position) >= rows_.size()) return nullptr;
    return &rows_[static_cast<size_t>(position)];
  }
  std::int32_t advance(std::int32_t position) const override { return position + 1; }
  // True for exactly the positions where row_at answers null, so a loop may test either one.
  bool end_of_walk(std::int32_t position) const override {
    return position < 0 || static_cast<size_t>(position) >= rows_.size();
  }
  void release() override { delete this; }
};

// Numeric types are stored in both forms, so an answer of 42 reads as the integer 42 and as the
// text "42". Types not listed here are kept as raw text.
CellData FromRow(const LmSnmpRow& row) {
  CellData d;
  switch (row.value_type) {
    case LM_BER_INTEGER:
    case LM_BER_COUNTER:
    case LM_BER_GAUGE:
    case LM_BER_TIMETICKS:
      d.has_integer = true;
      d.integer = row.integer;
      d.has_text = true;
      d.text = std::to_string(row.integer);
      break;
    case LM_BER_NULL:
      break;
    default:
      d.has_text = true;
      // The explicit length keeps zero bytes inside binary values, which a copy up to the first
      // NUL would cut short.
      d.text.assign(row.value, row.value_length);
      break;
  }
  return d;
}

// The target of a request object.
struct Target {
  NNqlResult::ECode SetCommunity(const char* text) {
    if (text == nullptr) return NNqlResult::kBadArgument;
    community = text;
    return NNqlResult::kOk;
  }
  std::string community = kDefaultCommunity;
  std::string address;
  std::int32_t protocol = 0;
  WORD port = 0;
  bool ready = false;

  // All checks come before the first assignment, so a failed call leaves an earlier target, and
  // its ready flag, unchanged.
  NNqlResult::ECode Init(const char* addr, std::int32_t proto, std::int32_t given_port,
                         std::uint32_t value1) {
    if (addr == nullptr) return NNqlResult::kBadArgument;
    if (proto != INqlNetworkAddress::kIPv4) return NNqlResult::kUnsupported;
    // A nonzero value1 wins over given_port. A negative given_port turns into a large unsigned
    // number (-1 becomes 4294967295), so the range check below refuses it.
    std::uint32_t p = value1 != 0 ? value1 : static_cast<std::uint32_t>(given_port);
    if (p == 0 || p > 0xFFFF) return NNqlResult::kBadArgument;
    address = addr;
    protocol = proto;
    port = static_cast<WORD>(p);
    ready = true;
    return NNqlResult::kOk;
  }
};

LmSnmpTarget ClientTarget(const Target& t, bool discovery) {
  return LmSnmpTarget{t.address.c_str(), t.port, t.community.c_str(), discovery};
}

// A refusal and a missing answer both become kNoAnswer. A caller that must tell them apart has to
// look at the client library's result first, as WalkColumn does.
NNqlResult::ECode CodeOf(int request_result) {
  switch (request_result) {
    case LM_SNMP_REQUEST_OK:
      return NNqlResult::kOk;
    case LM_SNMP_REQUEST_NOT_SENT:
      return NNqlResult::kNotSent;
    default:
      return NNqlResult::kNoAnswer;
  }
}

NNqlResult::ECode Request(const Target& t, BYTE kind, const std::string& oid, BYTE type,
                          LmSnmpRow* row) {
  size_t count = 0;
  int rc = LmSnmpRequest(ClientTarget(t, false), kind, oid.c_str(), type, row, 1, &count);
  // Success without a row would leave *row unfilled, so it counts as no answer.
  if (rc == LM_SNMP_REQUEST_OK && count != 1) return NNqlResult::kNoAnswer;
  return CodeOf(rc);
}

class GetData final : public INqlGetData {
 public:
  NNqlResult::ECode set_community(const char* community) override {
    return target_.SetCommunity(community);
  }
  NNqlResult::ECode init(const char* address, std::int32_t protocol, std::int32_t port,
                         std::uint32_t value1, std::uint32_t, std::uint32_t) override {
    return target_.Init(address, protocol, port, value1);
  }
  NNqlResult::ECode add_oid_string(const char* oid, std::int32_t flag) override {
    if (oid == nullptr || oid[0] == 0) return NNqlResult::kBadArgument;
    oids_.push_back(flag == 1 ? std::string(oid) + ".0" : std::string(oid));
    return NNqlResult::kOk;
  }
  NNqlResult::ECode get_data(INqlResultTable* table, const char* first_column) override;
  // Writes up to 256 bytes including the NUL, so the buffer must have that room. The text is cut
  // after 255 bytes or at its first zero byte, whichever comes first.
  NNqlResult::ECode get_text(char* text) override {
    if (text == nullptr) return NNqlResult::kBadArgument;
    LmSnmpRow row;
    NNqlResult::ECode rc = Get(LM_BER_OCTET_STRING, &row);
    if (rc != NNqlResult::kOk) return rc;
    size_t n = strnlen(row.value, 255);
    std::memcpy(text, row.value, n);
    text[n] = 0;
    return NNqlResult::kOk;
  }
  NNqlResult::ECode get_integer(std::int32_t* value) override {
    if (value == nullptr) return NNqlResult::kBadArgument;
    LmSnmpRow row;
    NNqlResult::ECode rc = Get(LM_BER_INTEGER, &row);
    if (rc != NNqlResult::kOk) return rc;
    *value = row.integer;
    return NNqlResult::kOk;
  }
  void release() override { delete this; }

 private:
  // Reads oids_[0] alone; further OIDs matter only to get_data.
  NNqlResult::ECode Get(BYTE type, LmSnmpRow* row) {
    if (!target_.ready || oids_.empty()) return NNqlResult::kNotReady;
    return Request(target_, LM_SNMP_GET, oids_[0], type, row);
  }

  Target target_;
  std::vector<std::string> oids_;
};

// The instance part of oid below column ("1.3.6.1.2.1.2.2.1.2.7" under
// "1.3.6.1.2.1.2.2.1.2" is "7").
std::string Instance(const std::string& column, const char* oid) {
  std::string full = oid;
  // Compares lengths, not the prefix, so oid must already be known to lie below column. In the
  // example above, column has 19 characters and oid 21, so the text from offset 20, past the dot,
  // is "7".
  return full.size() > column.size() + 1 ? full.substr(column.size() + 1) : std::string();
}

// One column walked with GetNext: its cells by instance, in the order
// read. The walk ends when the answer leaves the column or does not move
// on, when the agent refuses (the end of its MIB), or at the walk's
// bounds (kTableTooLong, with the cells read so far).
NNqlResult::ECode WalkColumn(const Target& target, const std::string& column, ULONGLONG deadline,
                             std::vector<std::pair<std::string, CellData>>* cells) {
  std::string at = column;
  auto row = std::make_unique<LmSnmpRow>();
  for (;;) {
    // Tested before each request, so cells holds at most kNqlMaxTableRows entries. Its size is the
    // row count, which is why the caller must pass it in empty for each column.
    if (cells->size() >= static_cast<size_t>(kNqlMaxTableRows) || GetTickCount64() >= deadline)
      return NNqlResult::kTableTooLong;
    size_t count = 0;
    int rc = LmSnmpRequest(ClientTarget(target, false), LM_SNMP_GET_NEXT, at.c_str(),
                           LM_BER_OCTET_STRING, row.get(), 1, &count);
    // Version 1 agents refuse a GetNext past their last object, so this is a normal end. It has to
    // come before CodeOf, which would report it as kNoAnswer.
    if (rc == LM_SNMP_REQUEST_REFUSED) return NNqlResult::kOk;
    if (rc != LM_SNMP_REQUEST_OK) return CodeOf(rc);
    // Without this check an agent that repeats an OID would keep the walk going until one of its
    // bounds, and cells of the next column would be mixed in.
    if (!LmSnmpOidAdvances(column.c_str(), at.c_str(), row->oid)) return NNqlResult::kOk;
    at = row->oid;
    cells->emplace_back(Instance(column, row->oid), FromRow(*row));
  }
}

NNqlResult::ECode GetData::get_data(INqlResultTable* table, const char* first_column) {
  // The cast refuses null as well as any other implementation of the interface, since the rows are
  // written straight into rows_.
  auto* out = dynamic_cast<ResultTable*>(table);
  if (out == nullptr || first_column == nullptr) return NNqlResult::kBadArgument;
  if (!target_.ready || oids_.empty()) return NNqlResult::kNotReady;
  out->rows_.clear();
  // One deadline serves all columns, so a slow first column leaves less time for the later ones.
  const ULONGLONG deadline = GetTickCount64() + kNqlMaxWalkMilliseconds;
  // The first column gives the rows; each later column's cells join them
  // by instance through an index, so the join costs one look-up per cell.
  std::vector<std::pair<std::string, CellData>> cells;
  // The walk follows first_column and its values become cell 0; oids_[0] itself is not walked
  // here.
  NNqlResult::ECode code = WalkColumn(target_, first_column, deadline, &cells);
  std::unordered_map<std::string, size_t> row_of;
  for (auto& [instance, data] : cells) {
    // The map takes the index the row is about to get, so it must be filled before the push_back.
    // A repeated instance keeps its first row.
    if (!row_of.emplace(instance, out->rows_.size()).second) continue;
    Row r;
    r.instance_ = instance;
    // Every row gets its full width at once, so cells_[c] below is in range and a column without
    // this instance leaves an empty cell.
    r.cells_.resize(oids_.size());
    r.cells_[0] = std::move(data);
    out->rows_.push_back(std::move(r));
  }
  // Any code but kOk ends the loop, yet the rows and cells gathered up to then stay in the table
  // beside the returned code.
  for (size_t c = 1; c < oids_.size() && code == NNqlResult::kOk; ++c) {
    cells.clear();
    code = WalkColumn(target_, oids_[c], deadline, &cells);
    for (auto& [instance, data] : cells) {
      auto found = row_of.find(instance);
      // Instances unknown to the first column are dropped. With 1 and 2 in the first column and 2
      // and 3 in this one, row 1 keeps an empty cell, row 2 is filled and 3 is ignored.
      if (found != row_of.end()) out->rows_[found->second].cells_[c] = std::move(data);
    }
  }
  return code;
}

class FindDevice final : public INqlFindDeviceSnmp {
 public:
  NNqlResult::ECode set_community(const char* community) override {
    return target_.SetCommunity(community);
  }
  NNqlResult::ECode init(const char* address, std::int32_t protocol, std::int32_t port,
                         std::uint32_t value1, std::uint32_t, std::uint32_t) override {
    return target_.Init(address, protocol, port, value1);
  }
  NNqlResult::ECode add_oid_string(const char* oid) override {
    if (oid == nullptr || oid[0] == 0) return NNqlResult::kBadArgument;
    // Holds a single OID: a second call replaces the first. The scalar instance is added without a
    // flag, so "1.3.6.1.2.1.1.5" is asked as "1.3.6.1.2.1.1.5.0".
    oid_ = std::string(oid) + ".0";
    return NNqlResult::kOk;
  }
  // Sends the request to the init address (the broadcast address asks
  // every agent of the segment) and gathers one row per responder.
  NNqlResult::ECode send_broad_cast(INqlResultTable** table) override {
    if (table == nullptr) return NNqlResult::kBadArgument;
    *table = nullptr;
    if (!target_.ready || oid_.empty()) return NNqlResult::kNotReady;
    auto out = std::unique_ptr<ResultTable>(new (std::nothrow) ResultTable);
    if (!out) return NNqlResult::kNoMemory;
    // The size of this buffer limits how many responders one discovery can return.
    std::vector<LmSnmpRow> rows(LM_SNMP_MAX_ROWS);
    size_t count = 0;
    int rc = LmSnmpRequest(ClientTarget(target_, true), LM_SNMP_GET, oid_.c_str(),
                           LM_BER_OCTET_STRING, rows.data(), rows.size(), &count);
    // A request that never left is a failure; no responder is an empty
    // discovery.
    if (rc == LM_SNMP_REQUEST_NOT_SENT) return NNqlResult::kNotSent;
    // Any other result skips the loop, and the caller gets kOk with an empty table to release.
    for (size_t i = 0; rc == LM_SNMP_REQUEST_OK && i < count; ++i) {
      Row r;
      r.address_ = rows[i].address;
      r.cells_.push_back(FromRow(rows[i]));
      out->rows_.push_back(std::move(r));
    }
    *table = out.release();
    return NNqlResult::kOk;
  }
  void release() override { delete this; }

 private:
  Target target_;
  std::string oid_;
};

// Owns the descriptor: release() closes it and deletes the object, so it may be called once.
class DatagramSocket final : public INqlSocket {
 public:
  explicit DatagramSocket(int fd) : fd_(fd) {}
  void release() override {
    close(fd_);
    delete this;
  }

 private:
  int fd_;
};

// Guards g_log, which callers on several threads may write and read.
std::mutex g_log_lock;
// A deque: the lines handed out by nql_log_line stay where they are while
// later ones are added.
std::deque<std::string> g_log;

}  // namespace

// The code pointer is optional; a null return alone already tells of a failed allocation.
INqlGetData* nql_create_get_data(NNqlResult::ECode* code) {
  auto* p = new (std::nothrow) GetData;
  if (code != nullptr) *code = p != nullptr ? NNqlResult::kOk : NNqlResult::kNoMemory;
  return p;
}

INqlResultTable* nql_create_result_table(NNqlResult::ECode* code) {
  auto* p = new (std::nothrow) ResultTable;
  if (code != nullptr) *code = p != nullptr ? NNqlResult::kOk : NNqlResult::kNoMemory;
  return p;
}

INqlFindDeviceSnmp* nql_create_find_device_snmp(NNqlResult::ECode* code) {
  auto* p = new (std::nothrow) FindDevice;
  if (code != nullptr) *code = p != nullptr ? NNqlResult::kOk : NNqlResult::kNoMemory;
  return p;
}

// IPv4 datagram sockets exist here; IPX does not.
NNqlResult::ECode nql_create_data_gram_socket(NNqlNetAddress::EProtocol protocol,
                                              INqlSocket** out) {
  if (out == nullptr) return NNqlResult::kBadArgument;
  *out = nullptr;
  if (protocol != NNqlNetAddress::kIPv4) return NNqlResult::kUnsupported;
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return NNqlResult::kNoAnswer;
  *out = new (std::nothrow) DatagramSocket(fd);
  // No object took over the descriptor, so it has to be closed here or it would leak.
  if (*out == nullptr) {
    close(fd);
    return NNqlResult::kNoMemory;
  }
  return NNqlResult::kOk;
}

void nql_log_write(const char* module, std::int32_t level, const char* text,
                   NNqlResult::ECode code) {
  std::lock_guard<std::mutex> lock(g_log_lock);
  // A null module or text is written as empty, with its space kept. Module "probe", level 2, text
  // "timeout" and code -100 give "probe 2 timeout -100".
  g_log.push_back(std::string(module != nullptr ? module : "") + " " + std::to_string(level) + " " +
                  (text != nullptr ? text : "") + " " + std::to_string(code));
}

std::int32_t nql_log_count() {
  std::lock_guard<std::mutex> lock(g_log_lock);
  return static_cast<std::int32_t>(g_log.size());
}

// The pointer is used after the lock is gone. It stays good while lines are added, but not past
// nql_log_clear.
const char* nql_log_line(std::int32_t index) {
  std::lock_guard<std::mutex> lock(g_log_lock);
  if (index < 0 || static_cast<size_t>(index) >= g_log.size()) return nullptr;
  return g_log[static_cast<size_t>(index)].c_str();
}

// Ends every pointer nql_log_line has handed out, so callers must be done with them or have copied
// the text.
void nql_log_clear() {
  std::lock_guard<std::mutex> lock(g_log_lock);
  g_log.clear();
}
