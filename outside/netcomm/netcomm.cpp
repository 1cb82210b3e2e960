// The network library stand-in: get-data, discovery, result tables and the
// log, speaking SNMP version 1 through the SNMP client library.
#include "netcomm.h"

#include <snmp/lm_snmp.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr char kDefaultCommunity[] = "public";

struct CellData {
  bool has_integer = false;
  std::int32_t integer = 0;
  bool has_text = false;
  std::string text;
};

class Text final : public INqlText {
 public:
  explicit Text(const CellData& d) : has_(d.has_text), text_(d.text) {}
  const char* text() const override { return has_ ? text_.c_str() : nullptr; }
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
    if (!data_.has_integer) return NNqlResult::kUnsupported;
    *value = data_.integer;
    return NNqlResult::kOk;
  }
  NNqlResult::ECode get_text(INqlText** text) const override {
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
  std::vector<CellData> cells_;

  std::int32_t cell_count() const override { return static_cast<std::int32_t>(cells_.size()); }
  INqlCell* cell(std::int32_t index) const override {
    if (index < 0 || static_cast<size_t>(index) >= cells_.size()) return nullptr;
    return new (std::nothrow) Cell(cells_[static_cast<size_t>(index)]);
  }
  const char* address() const override { return address_.c_str(); }
};

class ResultTable final : public INqlResultTable {
 public:
  std::vector<Row> rows_;

  std::int32_t first_position() const override { return 0; }
  const INqlRow* row_at(std::int32_t position) const override {
    if (position < 0 || static_cast<size_t>(position) >= rows_.size()) return nullptr;
    return &rows_[static_cast<size_t>(position)];
  }
  std::int32_t advance(std::int32_t position) const override { return position + 1; }
  bool end_of_walk(std::int32_t position) const override {
    return position < 0 || static_cast<size_t>(position) >= rows_.size();
  }
  void release() override { delete this; }
};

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
      d.text = row.value;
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

  NNqlResult::ECode Init(const char* addr, std::int32_t proto, std::int32_t given_port,
                         std::uint32_t value1) {
    if (addr == nullptr) return NNqlResult::kBadArgument;
    if (proto != INqlNetworkAddress::kIPv4) return NNqlResult::kUnsupported;
    std::uint32_t p = value1 != 0 ? value1 : static_cast<std::uint32_t>(given_port);
    if (p == 0 || p > 0xFFFF) return NNqlResult::kBadArgument;
    address = addr;
    protocol = proto;
    port = static_cast<WORD>(p);
    ready = true;
    return NNqlResult::kOk;
  }
};

// A failed request: -2 from the client is the agent's refusal.
NNqlResult::ECode Request(const Target& t, BYTE kind, const std::string& oid, BYTE type,
                          LmSnmpRow* row) {
  size_t count = 0;
  int rc = LmSnmpRequest(t.address.c_str(), t.port, t.community.c_str(), kind, oid.c_str(), type,
                         row, 1, &count);
  return rc == 0 && count == 1 ? NNqlResult::kOk : NNqlResult::kNoAnswer;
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
  return full.size() > column.size() + 1 ? full.substr(column.size() + 1) : std::string();
}

NNqlResult::ECode GetData::get_data(INqlResultTable* table, const char* first_column) {
  auto* out = dynamic_cast<ResultTable*>(table);
  if (out == nullptr || first_column == nullptr) return NNqlResult::kBadArgument;
  if (!target_.ready || oids_.empty()) return NNqlResult::kNotReady;
  out->rows_.clear();
  std::vector<std::string> instances;  // row keys, from the walk of the first column
  std::vector<std::vector<std::pair<std::string, CellData>>> columns(oids_.size());
  for (size_t c = 0; c < oids_.size(); ++c) {
    const std::string& column = c == 0 ? std::string(first_column) : oids_[c];
    std::string at = column;
    // A walk of one column: GetNext until the answer leaves the column or
    // stops growing; the agent's refusal at the end of its MIB ends it too.
    for (int guard = 0; guard < 100000; ++guard) {
      size_t count = 0;
      auto row = std::make_unique<LmSnmpRow>();
      int rc =
          LmSnmpRequest(target_.address.c_str(), target_.port, target_.community.c_str(),
                        LM_SNMP_GET_NEXT, at.c_str(), LM_BER_OCTET_STRING, row.get(), 1, &count);
      if (rc == -2) break;
      if (rc != 0 || count != 1) return NNqlResult::kNoAnswer;
      if (!LmSnmpOidAdvances(column.c_str(), at.c_str(), row->oid)) break;
      at = row->oid;
      std::string instance = Instance(column, row->oid);
      if (c == 0) instances.push_back(instance);
      columns[c].emplace_back(instance, FromRow(*row));
    }
  }
  for (const std::string& instance : instances) {
    Row r;
    for (const auto& column : columns) {
      CellData cell;
      for (const auto& [key, data] : column) {
        if (key == instance) {
          cell = data;
          break;
        }
      }
      r.cells_.push_back(cell);
    }
    out->rows_.push_back(std::move(r));
  }
  return NNqlResult::kOk;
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
    std::vector<LmSnmpRow> rows(LM_SNMP_MAX_ROWS);
    size_t count = 0;
    int rc =
        LmSnmpRequest(target_.address.c_str(), target_.port, target_.community.c_str(), LM_SNMP_GET,
                      oid_.c_str(), LM_BER_OCTET_STRING, rows.data(), rows.size(), &count);
    // No responder is an empty discovery, not a failure.
    for (size_t i = 0; rc == 0 && i < count; ++i) {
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

std::mutex g_log_lock;
std::vector<std::string> g_log;

}  // namespace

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
  if (*out == nullptr) {
    close(fd);
    return NNqlResult::kNoMemory;
  }
  return NNqlResult::kOk;
}

void nql_log_write(const char* module, std::int32_t level, const char* text,
                   NNqlResult::ECode code) {
  std::lock_guard<std::mutex> lock(g_log_lock);
  g_log.push_back(std::string(module != nullptr ? module : "") + " " + std::to_string(level) + " " +
                  (text != nullptr ? text : "") + " " + std::to_string(code));
}

std::int32_t nql_log_count() {
  std::lock_guard<std::mutex> lock(g_log_lock);
  return static_cast<std::int32_t>(g_log.size());
}

const char* nql_log_line(std::int32_t index) {
  std::lock_guard<std::mutex> lock(g_log_lock);
  if (index < 0 || static_cast<size_t>(index) >= g_log.size()) return nullptr;
  return g_log[static_cast<size_t>(index)].c_str();
}

void nql_log_clear() {
  std::lock_guard<std::mutex> lock(g_log_lock);
  g_log.clear();
}
