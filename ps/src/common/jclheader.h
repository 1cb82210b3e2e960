// The job-control attributes that say who owns a job and from which host:
// "@JOAU=" (owner, plain or encoded) and "@HOAD=" (host address).
#pragma once

#include "devmode.h"
#include "inputcheck.h"

#include <platform/win32.h>
#include <platform/win/ws2_records.h>

class ByteBuffer;
class ConfigPolicy;
class DevmodeValue;
class JobInfo;
class PrinterDataValue;
struct JobAccountInfo;

inline constexpr DWORD kJclTextBytes = 128;

enum JclStatus : int {
  JCL_OK = 0,
  JCL_NAME_REJECTED = 1,
  JCL_NAME_CUT = 2,
  JCL_BUFFER_SMALL = 3,
  JCL_STARTUP_FAILED = 5,
  JCL_HOSTNAME_FAILED = 6,
  JCL_HOSTBYNAME_FAILED = 7,
  JCL_NO_SOCKETS = 8,
  JCL_BAD_ARGUMENT = 9,
};

enum JoauKind : int {
  JOAU_PLAIN = 1,
  JOAU_BASE85 = 2,
  JOAU_SELECTOR = 3,
  JOAU_SELECTOR_HOST = 4,
  JOAU_BARE = 5,
};

class JclHeaderBuilder {
 public:
  JclHeaderBuilder(DEVMODEW* devmode, PrinterDataValue* values, JobInfo* job);
  ~JclHeaderBuilder();
  JclHeaderBuilder(const JclHeaderBuilder&) = delete;
  JclHeaderBuilder& operator=(const JclHeaderBuilder&) = delete;

  void InitJclMode();
  BOOL InitAttributeLimits();
  void LoadAttributeLimits();
  // Row of the style table for the printer's support type.
  const int* GetJoauStyle(PrinterDataValue* values) const;
  BOOL BuildJoau(LPSTR out, DWORD* size);
  BOOL BuildHoad(LPSTR out, DWORD* size, int* status);

  int jcl_mode() const { return jcl_mode_; }
  // The attribute-limit row of `id`, or null.
  const InputLimitRow* FindLimitRow(WORD id) const;
  OemPrivateDevmode* private_part() const { return part_; }
  DevmodeValue* devmode_value() const { return dmvalue_; }
  const ConfigPolicy* policy() const { return policy_; }
  void set_output(HANDLE output) { output_ = output; }
  HANDLE output() const { return output_; }

  // The job's PJL header and trailer in the builder's JCL mode
  // (jclwriter.cpp); FALSE when a DEVMODE part is missing. Every value is
  // written without the bytes that could end it or start a command.
  BOOL WriteHeader(ByteBuffer* out);
  BOOL WriteTrailer(ByteBuffer* out);
  void WriteUEL(ByteBuffer* out);
  void WriteEnterLanguage(ByteBuffer* out);
  void WriteEndOfJob(ByteBuffer* out);
  void WriteStringCodeSet(ByteBuffer* out);
  void WritePjlSet(ByteBuffer* out, LPCSTR name, LPCSTR value, bool quoted);
  void WritePjlComment(ByteBuffer* out, LPCSTR name, LPCSTR value, bool quoted);
  void WritePjlCommentWide(ByteBuffer* out, LPCSTR name, LPCWSTR value, bool quoted);
  void WriteJobAttrLine(ByteBuffer* out, LPCSTR text);
  void WriteJobAttr(ByteBuffer* out, LPCSTR name, LPCSTR value);
  void WriteJobAttrWide(ByteBuffer* out, LPCSTR name, LPCWSTR value);

 private:
  void WritePjlLine(ByteBuffer* out, LPCSTR command, LPCSTR name, LPCSTR value, bool quoted);
  void WriteUserAttributes(ByteBuffer* out);
  void WriteOwnerAttributes(ByteBuffer* out);
  void WriteAccountInfoAttributes(ByteBuffer* out);
  void WriteAccountToolAttributes(ByteBuffer* out);
  void WriteChargeAndDocument(ByteBuffer* out, const JobAccountInfo& info);
  void WriteComputerName(ByteBuffer* out);
  void WriteNlpp(ByteBuffer* out);
  void WriteDateTime(ByteBuffer* out);
  void WriteJobTypeAttributes(ByteBuffer* out);
  int GetHoldType();
  void WriteHoldAttributes(ByteBuffer* out, int hold);
  void WriteUserName(ByteBuffer* out);
  void WriteJobName(ByteBuffer* out);
  bool PassesLengthRange(WORD row, LPCWSTR text) const;

  DEVMODEW* devmode_;
  OemPrivateDevmode* part_;
  HANDLE output_ = nullptr;
  PrinterDataValue* values_;
  JobInfo* job_;
  int jcl_mode_ = 0;
  InputLimitRow* limits_ = nullptr;
  ConfigPolicy* policy_ = nullptr;
  PrinterDataValue* own_values_ = nullptr;
  DevmodeValue* dmvalue_ = nullptr;
};

// Owner texts; sizes in and out as the builder's.
BOOL BuildJoauFromWideName(int kind, LPCWSTR name, WORD pages, WORD tray, LPSTR out, DWORD* size,
                           int* status);
BOOL BuildJoauForName(int kind, LPCSTR name, WORD pages, WORD tray, LPSTR out, LPCSTR extra,
                      DWORD* size, DWORD check_flags, int* status);
BOOL BuildJoauFromLogon(int kind, WORD pages, WORD tray, LPSTR out, DWORD* size, int* status);
BOOL BuildJoauForUserHost(int kind, WORD pages, WORD tray, LPSTR out, LPCSTR extra, DWORD* size,
                          DWORD check_flags, int* status);
BOOL FormatJoau(int kind, LPCSTR text, WORD pages, WORD tray, LPSTR out, LPCSTR extra, DWORD* size,
                int* status);
// Texts of 1 to 24 bytes into out (at least 31 bytes); FALSE otherwise.
BOOL EncodeBase85(LPCSTR text, LPSTR out);
int MapJoauRow(WORD tray);
int MapJoauColumn(WORD pages);
char JoauSelector(WORD tray, WORD pages);
// Appends "~" and the local address in hex (eight spaces when it cannot be
// had and `optional` is FALSE); `text` holds at least kJclTextBytes.
BOOL AppendHostAddress(LPSTR text, BOOL optional, int* status);
// Eight upper-case hex digits of the local IPv4 address into out (9 bytes).
BOOL GetLocalAddressHex(LPSTR out, int* status);
BOOL FormatHoad(LPSTR out, DWORD* size, int* status);
BOOL GetJoauMaxLength(int kind, int* maximum);
// Checks a name for the attribute and copies it into out (at least the
// kind's maximum + 2 bytes), cut to the maximum.
BOOL ValidateJclName(int kind, LPCSTR text, LPSTR out, DWORD check_flags, int* status);
void GetLogonUserName(LPSTR out, DWORD* size);
