// What a printer keeps between two sheets: its printer data, its forms and
// the vendor's registry keys of the user and the machine. Taken once, it is
// put back after each change a sheet sweep makes, and its bytes say what a
// printer's sheet stored.
#pragma once

#include <platform/win32.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn::testing {

class PrinterState {
 public:
  // The state of the printer now, with the keys below `vendorKey` of
  // HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE ("Software\\Vorn").
  static PrinterState Take(HANDLE printer, const std::u16string& vendorKey);
  // Writes back what differs from this state (most changes touch nothing).
  void PutBack(HANDLE printer) const;
  // The printer data and the forms as bytes, to compare two states by.
  std::vector<std::uint8_t> Bytes() const;

 private:
  struct Value {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
    bool operator==(const Value&) const = default;
  };
  struct Form {
    std::u16string name;
    LONG size[2] = {};
    LONG area[4] = {};
    bool operator==(const Form&) const = default;
  };
  using Keys = std::map<std::u16string, std::vector<Value>>;  // by path
  std::u16string vendorKey_;
  std::vector<Value> printerData_;
  Keys keys_[2];             // HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE
  std::vector<Form> forms_;  // the user-defined ones
};

}  // namespace vorn::testing
