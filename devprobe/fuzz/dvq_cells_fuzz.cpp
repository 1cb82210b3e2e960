// Fuzzes what devprobe makes of the values a printer answers in its status
// tables: type OIDs turned into numbers, DateAndTime values, and a row's
// instance. Input: one selector byte, then the value's bytes.
#include "dvq_status.h"
#include "dvq_table.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A row whose instance is the fuzzer's text.
class FuzzRow final : public INqlRow {
 public:
  explicit FuzzRow(std::string instance) : instance_(std::move(instance)) {}
  std::int32_t cell_count() const override { return 0; }
  INqlCell* cell(std::int32_t) const override { return nullptr; }
  const char* address() const override { return ""; }
  const char* instance() const override { return instance_.c_str(); }

 private:
  std::string instance_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: {
      // A number only from a known family, and only within its ranges.
      const std::int32_t n[3] = {CDVQStatusTables::StorageTypeNumber(text.c_str()),
                                 CDVQStatusTables::DeviceTypeNumber(text.c_str()),
                                 CDVQStatusTables::JobTypeNumber(text.c_str())};
      for (std::int32_t v : n) {
        if (v < 0 || v > 207) std::abort();
      }
      break;
    }
    case 1: {
      const DVQDateTime t =
          CDVQStatusTables::DateTime(reinterpret_cast<const unsigned char*>(text.data()), text.size());
      if (text.size() < 7 && (t.year | t.month | t.day | t.hour | t.minutes | t.seconds) != 0)
        std::abort();
      break;
    }
    default: {
      FuzzRow row(text);
      if (dvq::FirstArc(&row) < -1) std::abort();
      break;
    }
  }
  return 0;
}
