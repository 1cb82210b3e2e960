// Keyword namespaces, the maker/device prefix translation of PPD keywords,
// and typed access to the "$" settings of the private DEVMODE part in which
// the administrator's policy overrides the DEVMODE.
#pragma once

#include "devmode.h"

#include <platform/win32.h>

class ConfigPolicy;
class PrinterDataValue;

enum KeywordNamespace : int {
  KWNS_PPD = 0,       // a PPD feature (the driver's own begin with "QV")
  KWNS_CORE = 1,      // "%": synthesised by the core driver
  KWNS_PUBLIC = 2,    // "#": a public DEVMODE field
  KWNS_PRIVATE = 3,   // "$": the private part or a printer-data value
  KWNS_UI_ONLY = 4,   // "!": exists only in the user interface
};
KeywordNamespace KeywordNamespaceOf(LPCSTR keyword);

// 0 when the keyword begins with the maker prefix "QV".
int CompareMakerPrefix(LPCSTR keyword);
// out receives the keyword (capacity bytes) with "QV" replaced by the
// two-character device prefix.
BOOL ToDevicePrefix(const char prefix[2], LPCSTR keyword, LPSTR out, DWORD capacity);
// The same for every string of a multi-string (at most 2048 bytes).
BOOL ToDevicePrefixList(const char prefix[2], LPCSTR multi, LPSTR out, DWORD capacity);
void ToMakerPrefix(const char prefix[2], LPSTR keyword);
void ToMakerPrefixList(const char prefix[2], LPSTR multi, DWORD capacity);
// The first two characters of the path's file name, upper-cased (no terminator).
void PrefixFromFileName(char out[2], LPCWSTR path);
// The device prefix of the printer's PPD; `out` (3 bytes) is empty when the
// driver information cannot be read.
LPSTR GetDataFilePrefix(LPSTR out, HANDLE printer);

class DevmodeValue {
 public:
  DevmodeValue(OemPrivateDevmode* part, const ConfigPolicy* policy, PrinterDataValue* values);
  ~DevmodeValue();
  DevmodeValue(const DevmodeValue&) = delete;
  DevmodeValue& operator=(const DevmodeValue&) = delete;

  BOOL EnsureOwnDevmode();
  // With `use_default`: what a fresh document gets (the policy's default or
  // enforced value, else the built-in default); otherwise an enforced policy
  // value, else the part's own.
  BOOL Get(LPCSTR keyword, int wanted, void* out, DWORD size, BOOL use_default);
  BOOL Set(LPCSTR keyword, int given, const void* value);
  static BOOL Convert(int given, const void* value, int wanted, void* out, DWORD size);

  OemPrivateDevmode* part() const { return part_; }

 private:
  OemPrivateDevmode* part_;
  OemPrivateDevmode* own_ = nullptr;
  const ConfigPolicy* policy_;
  PrinterDataValue* values_;
};

BOOL ConvertToBool(int given, const void* value, void* out, DWORD size);
BOOL ConvertToByte(int given, const void* value, void* out, DWORD size);
BOOL ConvertToUInt16(int given, const void* value, void* out, DWORD size);
BOOL ConvertToInt16(int given, const void* value, void* out, DWORD size);
BOOL ConvertToUInt32(int given, const void* value, void* out, DWORD size);
BOOL ConvertToInt32(int given, const void* value, void* out, DWORD size);
BOOL ConvertToString(int given, const void* value, void* out, DWORD size);
BOOL ConvertToWideString(int given, const void* value, void* out, DWORD size);
