// Printer-data values of the PostScript plug-ins: named settings read from
// a data source the caller picks, with fall-backs and built-in defaults.
#pragma once

#include <platform/win32.h>

#include <cstddef>

// The methods below take a source as a plain int, so the compiler accepts numbers outside this
// list as well.
enum DataSource : int {
  DATASOURCE_BUILTIN = 0,
  DATASOURCE_PRINTERDATA = 1,
  DATASOURCE_USER = 2,
  DATASOURCE_PRINTERDEFAULT = 3,
  DATASOURCE_UNIMPLEMENTED = 4,
};

// Account data of a job: stored as "OEMJobAccountInfo" and carried as item
// 15 of the job information, so its 536 bytes are fixed.
#pragma pack(push, 2)
struct JobAccountInfo {
  // With 2-byte WCHARs the ten strings hold 266 characters, or 532 bytes, and these 4 bytes make
  // up the 536. Each array counts its terminator, so a 33-character field has room for 32
  // characters of text.
  DWORD Flags;
  WCHAR UserId[33];
  WCHAR AccountId[33];
  WCHAR Password[17];
  WCHAR ChargeUserId[33];
  WCHAR ChargePassword[17];
  WCHAR PopupUserId[33];
  WCHAR PopupAccountId[33];
  WCHAR PopupPassword[17];
  WCHAR PopupChargeUserId[33];
  WCHAR PopupChargePassword[17];
};
#pragma pack(pop)
// Stops the build when a field is added or resized, since that would change a layout that other
// code reads as raw bytes.
static_assert(sizeof(JobAccountInfo) == 536);
// The total alone would not notice two fields changing places. These offsets do: AccountId starts
// at 4 + 66 = 70 and Password at 70 + 66 = 136.
static_assert(offsetof(JobAccountInfo, AccountId) == 70 && offsetof(JobAccountInfo, Password) == 136 &&
              offsetof(JobAccountInfo, ChargeUserId) == 170 &&
              offsetof(JobAccountInfo, PopupUserId) == 270 &&
              offsetof(JobAccountInfo, PopupChargePassword) == 502);

// 0x1C sets bits 0x4, 0x8 and 0x10, so neither kAccountPopupReplaces (0x2) nor kAccountUseCharge
// (0x20) is on by default.
inline constexpr DWORD kAccountFlagsDefault = 0x1C;
inline constexpr DWORD kAccountPopupReplaces = 0x2;
inline constexpr DWORD kAccountUseCharge = 0x20;

// The structure needs its starting values before ParseJobAccountInfo runs, because parsing leaves
// the fields of missing items as they were.
void InitJobAccountInfo(JobAccountInfo* info);
// Parses the stored multi-string form (at most `bytes` bytes) into `info`,
// which keeps its values for items that are missing.
void ParseJobAccountInfo(const WCHAR* items, DWORD bytes, JobAccountInfo* info);
// The stored multi-string form; the byte count with both terminators, or 0
// when it does not fit.
DWORD FormatJobAccountInfo(const JobAccountInfo* info, WCHAR* out, DWORD capacity_chars);

// Capability bits this library reads.
inline constexpr DWORD kCapabilityJoauStyle = 0x200;
inline constexpr DWORD kCapabilityAccountMode = 0x20000;

// Base of the printer-value objects: only the built-in defaults.
class PrinterDataValueBase {
 public:
  // Virtual so that deleting a derived object through a base pointer runs the derived destructor.
  virtual ~PrinterDataValueBase() = default;
  virtual BOOL ReadValue(LPCWSTR name, LPBYTE buffer, DWORD size, int source);
  virtual BOOL IsCapabilitySupported(DWORD mask);
  virtual BOOL IsFunctionEnabled(DWORD mask, int slot, int source);

 protected:
  // Takes no source, unlike ReadValue. It is protected so that derived classes can reach the
  // defaults while outside callers have to go through ReadValue.
  BOOL ReadBuiltin(LPCWSTR name, LPBYTE buffer, DWORD size);
};

// Binds the value methods to one printer handle. The handle is only stored: the destructor is
// defaulted and does not close it, so whoever opened it must keep it open while this object is in
// use and close it afterwards.
class PrinterDataValue : public PrinterDataValueBase {
 public:
  explicit PrinterDataValue(HANDLE printer, int own_source = DATASOURCE_PRINTERDATA)
      : printer_(printer), own_source_(own_source) {}
  ~PrinterDataValue() override = default;

  HANDLE printer() const { return printer_; }
  int own_source() const { return own_source_; }
  // Affects later calls of the OwnSource methods and of GetSecurePrintUserName, which look at
  // own_source_ when they are called. Methods with a source parameter use what the caller passes.
  void set_own_source(int source) { own_source_ = source; }

  BOOL ReadValue(LPCWSTR name, LPBYTE buffer, DWORD size, int source) override;
  BOOL IsCapabilitySupported(DWORD mask) override;
  BOOL IsFunctionEnabled(DWORD mask, int slot, int source) override;
  BOOL WriteValue(LPCWSTR name, DWORD type, const BYTE* data, DWORD size, int source);
  BOOL WriteString(LPCWSTR name, LPCWSTR text, int source);
  // Neither this method nor ReadBinary16 is told a length, so the caller's buffer must already
  // have the size they work with.
  BOOL WriteBinary16(LPCWSTR name, const BYTE* data, int source);
  BOOL ReadBinary16(LPCWSTR name, LPBYTE buffer, int source);

  WORD GetSpecifyJobOwner(int source);
  WORD GetSpecifyJobOwnerOwnSource() { return GetSpecifyJobOwner(own_source_); }
  BOOL SetSpecifyJobOwner(WORD mode, int source);
  BOOL ReadJobOwnerName(LPWSTR buffer, DWORD size, int source);
  BOOL ReadJobOwnerPassword(LPWSTR buffer, DWORD size, int source);
  BOOL ReadSecurePrintUserName(LPWSTR buffer, DWORD size, int source);
  BOOL ReadSecurePrintPIN(LPWSTR buffer, DWORD size, int source);
  BOOL ReadMailAddress(LPWSTR buffer, DWORD size, int source);
  BOOL SetJobOwnerName(LPCWSTR text, int source);
  BOOL SetJobOwnerPassword(LPCWSTR text, int source);
  BOOL SetSecurePrintUserName(LPCWSTR text, int source);
  BOOL SetSecurePrintPIN(LPCWSTR text, int source);
  BOOL SetMailAddress(LPCWSTR text, int source);
  DWORD GetJobAccountMode(int source);
  DWORD GetJobAccountModeOwnSource() { return GetJobAccountMode(own_source_); }
  BOOL SetJobAccountMode(DWORD mode, int source);
  BOOL ReadJobAccountInfo(JobAccountInfo* info, int source);
  BOOL WriteJobAccountInfo(const JobAccountInfo* info, int source);
  BOOL SetSupportJobOwnerTool(BOOL on);
  // kind 0 JCL, 1 Filestead, 2 secure print; 0 when absent.
  WORD GetSupportType(int kind);
  DWORD GetSupportCapability();
  BOOL SetSupportCapability(DWORD flags);
  BOOL SetFunctionEnabled(DWORD mask, int slot, BOOL on, int source);
  // Mail notice and account tool share slot 1 and differ only in their mask, 0x1 against 0x2.
  // Another switch in this slot needs a bit of its own, and each getter must use the same mask and
  // slot as its setter.
  BOOL IsMailNoticeEnabled(int source) { return IsFunctionEnabled(0x1, 1, source); }
  BOOL SetMailNoticeEnabled(BOOL on, int source) { return SetFunctionEnabled(0x1, 1, on, source); }
  BOOL IsAccountToolEnabled(int source) { return IsFunctionEnabled(0x2, 1, source); }
  BOOL SetAccountToolEnabled(BOOL on, int source) { return SetFunctionEnabled(0x2, 1, on, source); }
  BOOL EnablePSFeatures(int selector);
  BOOL DisablePSFeatures(int selector);
  BOOL ArePSFeaturesDisabled(int selector);
  BOOL GetSecurePrintUserName(LPWSTR buffer, DWORD size) {
    return ReadSecurePrintUserName(buffer, size, own_source_);
  }

 private:
  BOOL SwitchPSFeatures(int selector, bool disable);
  BOOL ReadOrFallBack(DWORD rc, DWORD needed, int line, LPCWSTR name, LPBYTE buffer, DWORD size,
                      bool to_default_value);
  HANDLE printer_;
  // Starts as DATASOURCE_PRINTERDATA unless the constructor is given another source.
  int own_source_;
};

// Takes the address of the caller's pointer so that the object can be handed back through it.
// DestroyPrinterDataValue is the counterpart and takes the same address.
BOOL CreatePrinterDataValue(PrinterDataValue** holder, HANDLE printer);
void DestroyPrinterDataValue(PrinterDataValue** holder);

DWORD DisableFlagOfSource(int selector);

// Plain functions on a printer handle.
BOOL SetUserModeDriverName(HANDLE printer, LPCWSTR file_name);
BOOL SetEulaResult(HANDLE printer, BOOL agreed);
BOOL HasEulaResult(HANDLE printer);
BOOL SetNetAddress(HANDLE printer, LPCWSTR text);
BOOL GetNetAddress(HANDLE printer, LPWSTR buffer, LPDWORD size);
BOOL SetSupportJCL(HANDLE printer, WORD value);
BOOL SetSupportFilestead(HANDLE printer, WORD value);
BOOL SetSupportSecurePrint(HANDLE printer, WORD value);
// The value comes back through the pointer, which keeps the BOOL free to report success or
// failure.
BOOL GetSupportFilestead(HANDLE printer, WORD* value);
