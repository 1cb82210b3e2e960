// The job-owner and host-address attributes of the job's JCL.
#include "jclheader.h"

#include "dmvalue.h"
#include "jobinfo.h"
#include "pdvalue.h"
#include "policy.h"
#include "ps_core.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Rows of the style table: JOAU style, (unused), send the owner password.
constexpr int kStyleTable[4][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 1}};

// The flags join character classes and rules: 0xE000F is digit, ASCII, katakana and double-byte
// (0xF) with cut, no-blank-only and not-empty (0xE0000). A maximum of 0, as in row 2, sets no
// upper limit. The id 0 row ends the list.
constexpr InputLimitRow kDefaultLimits[] = {
    {1, 0, 0x8000F, {}, 0, 32, {}},
    {2, 0, 0x4000F, {}, 0, 0, {}},
    {7, 0, 0xE000F, {}, 0, 24, {}},
    {8, 0, 0xE000F, {}, 0, 24, {}},
    {0, 0, 0, {}, 0, 0, {}},
};
// Counts the id 0 terminator too (5 here), so loops over the rows run while j + 1 is below it and
// leave the terminator alone.
constexpr DWORD kDefaultLimitRows = sizeof(kDefaultLimits) / sizeof(kDefaultLimits[0]);
// A model's list longer than this is not a list.
constexpr int kMaxModelRows = 256;

// The selector of the encoded owner forms: row by tray code, column by
// pages per sheet. The device decodes the same table.
constexpr char kSelectorTable[12][7] = {
    "ABCDEF", "GHIJKL", "MNOPQR", "STUVWX", "YZabcd", "efghij",
    "klmnop", "qrstuv", "wxyz01", "234567", "89+-*/", "<>()[]",
};

// At 11 bytes it fits the smallest maximum of GetJoauMaxLength (15), so it can replace a rejected
// name of whatever kind.
constexpr char kUnknownUser[] = "UnknownUser";
constexpr char kUnknownHost[] = "UnknownHost";

// Returns zeroed raw memory or null; no constructor has run. The caller must finish with placement
// new before the object is used or handed to DeleteOnHeap.
template <typename T>
T* NewOnHeap() {
  void* memory = nullptr;
  if (!allocZeroedMem(&memory, sizeof(T))) {
    return nullptr;
  }
  return static_cast<T*>(memory);
}

// Counterpart of NewOnHeap: since the memory does not come from operator new, the destructor is
// called by hand and the block goes back through freeMem. Null is accepted.
template <typename T>
void DeleteOnHeap(T* object) {
  if (object != nullptr) {
    object->~T();
    freeMem(object);
  }
}

// Ends the copy with a zero whenever capacity is at least 1 and cuts by bytes, without regard to
// double-byte characters; names that must be cut properly go through TruncateDbcs.
void CopyText(LPSTR out, size_t capacity, LPCSTR text) {
  std::snprintf(out, capacity, "%s", text);
}

// Size protocol of the builders: *size comes in as the capacity and leaves as the length without
// the terminator. If the buffer is too small it leaves as the bytes needed, terminator included. A
// 15-byte "@HOAD=I" text with its eight digits needs *size of at least 16 and returns 15.
BOOL PutResult(const char* result, LPSTR out, DWORD* size, int* status) {
  int local = 0;
  if (status == nullptr) {
    status = &local;
  }
  if (out == nullptr || size == nullptr) {
    *status = JCL_BAD_ARGUMENT;
    return FALSE;
  }
  const DWORD length = static_cast<DWORD>(std::strlen(result));
  if (length + 1 > *size) {
    *status = JCL_BUFFER_SMALL;
    *size = length + 1;
    return FALSE;
  }
  std::memcpy(out, result, length + 1);
  *size = length;
  *status = JCL_OK;
  return TRUE;
}

}  // namespace

// --- Builder -----------------------------------------------------------------

JclHeaderBuilder::JclHeaderBuilder(DEVMODEW* devmode, PrinterDataValue* values, JobInfo* job)
    : devmode_(devmode), part_(FindPrivateDevmode(devmode)), values_(values), job_(job) {
  // Relies on values_, and the limits below on part_; the initializer list has set both by now.
  InitJclMode();
  InitAttributeLimits();
  HANDLE printer = values_ != nullptr ? values_->printer() : nullptr;
  if (auto* memory = NewOnHeap<ConfigPolicy>()) {
    policy_ = new (memory) ConfigPolicy(printer);
  }
  // own_values_ and policy_ must exist before dmvalue_ is constructed, because it is given both
  // pointers. Each allocation may fail and leave its member null, so users of dmvalue_ test it
  // first.
  CreatePrinterDataValue(&own_values_, printer);
  if (auto* memory = NewOnHeap<DevmodeValue>()) {
    dmvalue_ = new (memory) DevmodeValue(part_, policy_, own_values_);
  }
}

JclHeaderBuilder::~JclHeaderBuilder() {
  freeMem(limits_);
  // dmvalue_ goes first because it was given policy_ and own_values_. The devmode, values_ and
  // job_ came from the caller and are not released here.
  DeleteOnHeap(dmvalue_);
  DeleteOnHeap(policy_);
  DestroyPrinterDataValue(&own_values_);
}

void JclHeaderBuilder::InitJclMode() {
  const WORD type = values_ != nullptr ? values_->GetSupportType(0) : 0;
  // A support type outside 1 to 3 becomes mode 0, in which the line writers put out nothing.
  jcl_mode_ = (type >= 1 && type <= 3) ? type : 0;
}

// Starts from the built-in rows, then lets the model override them. When the allocation fails
// limits_ stays null and FindLimitRow answers null for each id.
BOOL JclHeaderBuilder::InitAttributeLimits() {
  limits_ = allocZeroed<InputLimitRow>(kDefaultLimitRows);
  if (limits_ == nullptr) {
    return FALSE;
  }
  std::memcpy(limits_, kDefaultLimits, sizeof(kDefaultLimits));
  LoadAttributeLimits();
  return TRUE;
}

void JclHeaderBuilder::LoadAttributeLimits() {
  const InputLimitRow* model = nullptr;
  if (limits_ == nullptr ||
      !CallPrinterFunction(1005, GetPrinterType(part_), nullptr, &model) || model == nullptr) {
    return;
  }
  // The walk ends at id 0 or after kMaxModelRows rows, so a list without a terminator cannot run
  // on without end.
  for (int i = 0; i < kMaxModelRows && model[i].id != 0; ++i) {
    // A model row replaces the built-in row with the same id as a whole, flags and lengths
    // together. Ids without a built-in row are ignored, and of two model rows with one id the
    // later wins.
    for (DWORD j = 0; j + 1 < kDefaultLimitRows; ++j) {
      if (limits_[j].id == model[i].id) {
        limits_[j] = model[i];
      }
    }
  }
}

const InputLimitRow* JclHeaderBuilder::FindLimitRow(WORD id) const {
  for (DWORD j = 0; limits_ != nullptr && j + 1 < kDefaultLimitRows; ++j) {
    if (limits_[j].id == id) {
      return &limits_[j];
    }
  }
  return nullptr;
}

// The result points into a static table, so it is not null and must not be freed. Column 0 is the
// style, column 2 tells whether the owner password is sent.
const int* JclHeaderBuilder::GetJoauStyle(PrinterDataValue* values) const {
  const WORD type = values != nullptr ? values->GetSupportType(1) : 0;
  if (type > 3) {
    return kStyleTable[0];
  }
  // Row 3 has the same style 2 as row 2 but turns on the password column. A type of 2 also proves
  // that values is not null here.
  if (type == 2 && values->IsCapabilitySupported(kCapabilityJoauStyle)) {
    return kStyleTable[3];
  }
  return kStyleTable[type];
}

BOOL JclHeaderBuilder::BuildJoau(LPSTR out, DWORD* size) {
  if (devmode_ == nullptr || part_ == nullptr || out == nullptr || size == nullptr ||
      values_ == nullptr) {
    return FALSE;
  }
  // The owner-source mode decides where the name comes from: 2 gives no owner, 1, 4, 5 and 6 a
  // stored name, and 0, 3, 7 and 8 the logon name with the computer name. Other modes fail.
  const WORD mode = values_->GetSpecifyJobOwnerOwnSource();
  const WORD pages = job_ != nullptr ? job_->GetItemWord(JOBINFO_PAGES_PER_SHEET) : 0;
  const WORD tray = GetPrivateTrayCode(part_);
  int kind = JOAU_PLAIN;
  if (GetJoauStyle(values_)[0] == 1) {
    // With style 1 the owner is encoded behind a selector character. Modes 0, 1 and 5 encode the
    // name text alone; the others add the host address, which halves the room for the name, from
    // 24 to 15 bytes or less.
    kind = (mode == 0 || mode == 1 || mode == 5) ? JOAU_SELECTOR : JOAU_SELECTOR_HOST;
  }
  int status = 0;
  switch (mode) {
    case 2:
      // Even an empty owner needs one byte for the terminator. The empty text counts as success,
      // so a caller tells "no owner" from failure by the return value.
      if (*size == 0) {
        return FALSE;
      }
      out[0] = 0;
      *size = 0;
      return TRUE;
    case 1:
    case 4:
    case 5:
    case 6: {
      WCHAR name[256] = {};
      const int source = (mode == 1 || mode == 4) ? DATASOURCE_PRINTERDATA : DATASOURCE_USER;
      // The size leaves out the last WCHAR of the zeroed buffer (510 of 512 bytes), which stays as
      // the terminator.
      if (!values_->ReadJobOwnerName(name, sizeof(name) - sizeof(WCHAR), source)) {
        return FALSE;
      }
      return BuildJoauFromWideName(kind, name, pages, tray, out, size, &status);
    }
    case 0:
    case 3:
    case 7:
    case 8:
      return BuildJoauFromLogon(kind, pages, tray, out, size, &status);
    default:
      return FALSE;
  }
}

BOOL JclHeaderBuilder::BuildHoad(LPSTR out, DWORD* size, int* status) {
  return FormatHoad(out, size, status);
}

// --- Owner texts -----------------------------------------------------------------

BOOL GetJoauMaxLength(int kind, int* maximum) {
  int value = 0;
  switch (kind) {
    case JOAU_PLAIN:
      value = 31;
      break;
    case JOAU_BASE85:
    case JOAU_SELECTOR:
      // 24 bytes is the longest text EncodeBase85 takes.
      value = 24;
      break;
    case JOAU_SELECTOR_HOST:
      // Leaves room for the address that FormatJoau appends before encoding: 15 bytes of name, "~"
      // and 8 characters make exactly 24.
      value = 15;
      break;
    case JOAU_BARE:
    // Kind 32 has a length here but no format in FormatJoau, which answers it with
    // JCL_BAD_ARGUMENT.
    case 32:
      value = 32;
      break;
    default:
      return FALSE;
  }
  if (maximum != nullptr) {
    *maximum = value;
  }
  return TRUE;
}

BOOL ValidateJclName(int kind, LPCSTR text, LPSTR out, DWORD check_flags, int* status) {
  int local = 0;
  if (status == nullptr) {
    status = &local;
  }
  int maximum = 0;
  if (text == nullptr || out == nullptr || !GetJoauMaxLength(kind, &maximum)) {
    *status = JCL_BAD_ARGUMENT;
    return FALSE;
  }
  // check_flags of 0 stands for the default 25, that is ASCII (1), katakana (8) and double-byte
  // (16). A name of blanks alone is rejected. Being too long is no rejection; it is handled by the
  // cut below.
  int too_long = 0;
  // Whatever the model's flags, a name never carries control characters or
  // quotes into the job's JCL.
  if (!IsJclSafeText(text) ||
      CheckJclCharacters(text, maximum, check_flags != 0 ? check_flags : kJclDefaultFlags, FALSE,
                         &too_long) != 1) {
    *status = JCL_NAME_REJECTED;
    return FALSE;
  }
  const size_t length = std::strlen(text);
  // One byte more than the maximum is kept, so TruncateDbcs still gets a text that is too long and
  // makes the final cut at a character boundary. For JOAU_PLAIN a 40-byte name is copied as 32
  // bytes and then cut to 31 or, inside a double-byte character, 30. Hence out needs maximum + 2
  // bytes.
  const size_t copy = length > static_cast<size_t>(maximum) + 1 ? maximum + 1 : length;
  std::memcpy(out, text, copy);
  out[copy] = 0;
  *status = JCL_OK;
  if (length > static_cast<size_t>(maximum)) {
    *status = JCL_NAME_CUT;
    // A cut name is still a success: the return value is TRUE and the status alone tells of the
    // cut.
    TruncateDbcs(maximum, out);
  }
  return TRUE;
}

void GetLogonUserName(LPSTR out, DWORD* size) {
  if (out == nullptr || size == nullptr || *size == 0) {
    return;
  }
  // *size turns from capacity into length on the way out, so the capacity is kept for the later
  // fallbacks.
  const DWORD capacity = *size;
  DWORD chars = capacity;
  // Under the system account the logon name says nothing about the job's owner, so that name is
  // treated like a failed call and the default logon user in the registry is tried next.
  if (GetUserNameA(out, &chars) && std::strcmp(out, "System") != 0 &&
      std::strcmp(out, "SYSTEM") != 0) {
    *size = static_cast<DWORD>(std::strlen(out));
    return;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\",
                    0, KEY_READ, &key) == ERROR_SUCCESS) {
    WCHAR name[128] = {};
    // Registry strings need not be stored with a terminator; holding back one WCHAR of the zeroed
    // buffer supplies it.
    DWORD type = 0, bytes = sizeof(name) - sizeof(WCHAR);
    const LONG rc =
        RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, reinterpret_cast<LPBYTE>(name), &bytes);
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS && type == REG_SZ && name[0] != 0 &&
        WideToMultiByte(out, name, static_cast<int>(capacity), CP_ACP) > 0) {
      *size = static_cast<DWORD>(std::strlen(out));
      return;
    }
  }
  CopyText(out, capacity, kUnknownUser);
  *size = static_cast<DWORD>(std::strlen(out));
}

BOOL BuildJoauFromWideName(int kind, LPCWSTR name, WORD pages, WORD tray, LPSTR out, DWORD* size,
                           int* status) {
  char converted[512] = {};
  // A null name or a failed conversion does not fail the attribute; the job then goes out under
  // the fallback name.
  if (name == nullptr || WideToMultiByte(converted, name, sizeof(converted), CP_ACP) <= 0) {
    CopyText(converted, sizeof(converted), kUnknownUser);
  }
  return BuildJoauForName(kind, converted, pages, tray, out, nullptr, size, 0, status);
}

BOOL BuildJoauForName(int kind, LPCSTR name, WORD pages, WORD tray, LPSTR out, LPCSTR extra,
                      DWORD* size, DWORD check_flags, int* status) {
  char checked[kJclTextBytes] = {};
  // A null name is checked as an empty one. A rejected name is replaced, not reported: FormatJoau
  // below writes its own result into the same status.
  if (!ValidateJclName(kind, name != nullptr ? name : "", checked, check_flags, status)) {
    CopyText(checked, sizeof(checked), kUnknownUser);
  }
  return FormatJoau(kind, checked, pages, tray, out, extra, size, status);
}

BOOL BuildJoauFromLogon(int kind, WORD pages, WORD tray, LPSTR out, DWORD* size, int* status) {
  return BuildJoauForUserHost(kind, pages, tray, out, nullptr, size, 0, status);
}

BOOL BuildJoauForUserHost(int kind, WORD pages, WORD tray, LPSTR out, LPCSTR extra, DWORD* size,
                          DWORD check_flags, int* status) {
  int local = 0;
  if (status == nullptr) {
    status = &local;
  }
  char logon[40] = {};
  DWORD logon_size = sizeof(logon);
  GetLogonUserName(logon, &logon_size);
  int maximum = 0;
  // An unknown kind must end here, because maximum steers both the choice and the cuts below.
  if (!GetJoauMaxLength(kind, &maximum)) {
    *status = JCL_BAD_ARGUMENT;
    return FALSE;
  }
  char user[kJclTextBytes] = {};
  if (!ValidateJclName(kind, logon, user, check_flags, status)) {
    CopyText(user, sizeof(user), kUnknownUser);
  }
  char text[kJclTextBytes] = {};
  const int user_length = static_cast<int>(std::strlen(user));
  // Bare kinds carry the user alone, and so does a user name that already fills the maximum, since
  // no host character would fit behind it.
  if (kind == JOAU_BARE || user_length >= maximum) {
    CopyText(text, sizeof(text), user);
  } else {
    char computer[40] = {};
    DWORD chars = sizeof(computer);
    if (!GetComputerNameA(computer, &chars)) {
      CopyText(computer, sizeof(computer), kUnknownHost);
    }
    char host[kJclTextBytes] = {};
    if (!ValidateJclName(kind, computer, host, check_flags, status)) {
      CopyText(host, sizeof(host), kUnknownHost);
    }
    // Keeps user, backslash and host within 36 bytes before the final cut. The user is shorter
    // than the maximum here, so the count stays positive: a user of 4 bytes leaves the host 31.
    TruncateDbcs(35 - user_length, host);
    std::snprintf(text, sizeof(text), "%s\\%s", user, host);
    // The cut takes from the end, so the host gives way and not the user. With a maximum of 15 the
    // two fallbacks become "UnknownUser\Unk".
    TruncateDbcs(maximum, text);
  }
  return FormatJoau(kind, text, pages, tray, out, extra, size, status);
}

// Trays 0 to 10 have a row each; larger codes share row 11, which keeps the index inside the
// table's 12 rows.
int MapJoauRow(WORD tray) { return tray <= 10 ? tray : 11; }

// Groups pages per sheet into ranges (3 and 4 share a column, as do 5 to 8). 100 has a column of
// its own, and other counts, 0 among them, fall into column 4.
int MapJoauColumn(WORD pages) {
  switch (pages) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 3:
    case 4:
      return 2;
    case 5:
    case 6:
    case 7:
    case 8:
      return 3;
    case 100:
      return 5;
    default:
      return 4;
  }
}

// Tray 1 with 4 pages per sheet takes row 1, "GHIJKL", column 2, and gives 'I'.
char JoauSelector(WORD tray, WORD pages) {
  return kSelectorTable[MapJoauRow(tray)][MapJoauColumn(pages)];
}

BOOL EncodeBase85(LPCSTR text, LPSTR out) {
  if (text == nullptr || out == nullptr) {
    return FALSE;
  }
  const size_t length = std::strlen(text);
  if (length < 1 || length > 24) {
    return FALSE;
  }
  size_t written = 0;
  // Each group of four bytes is read as one big-endian number and written as five base-85 digits
  // from '!' up: "ABCD" gives 20, 82, 67, 80, 11 and so "5sdq,". A last group of k bytes is padded
  // with zeros and written as k + 1 digits: "A" gives "5l". 24 bytes make 30 characters and a
  // terminator.
  for (size_t start = 0; start < length; start += 4) {
    const size_t k = length - start < 4 ? length - start : 4;
    DWORD value = 0;
    for (size_t i = 0; i < 4; ++i) {
      // The shift runs for missing bytes too; that is the zero padding. A negative byte borrows
      // from the ones before it: 0x41 then 0xE9 gives 0x4100 - 23 = 0x40E9.
      value <<= 8;
      if (i < k) {
        // Bytes count as signed: 0xE9 adds -23.
        value += static_cast<DWORD>(static_cast<LONG>(static_cast<signed char>(text[start + i])));
      }
    }
    for (size_t l = 0; l <= k; ++l) {
      DWORD divisor = 1;
      for (size_t d = 0; d < 4 - l; ++d) {
        divisor *= 85;
      }
      out[written++] = static_cast<char>((value / divisor) % 85 + 33);
    }
  }
  out[written] = 0;
  return TRUE;
}

BOOL FormatJoau(int kind, LPCSTR text, WORD pages, WORD tray, LPSTR out, LPCSTR extra, DWORD* size,
                int* status) {
  int local = 0;
  if (status == nullptr) {
    status = &local;
  }
  if (text == nullptr) {
    *status = JCL_BAD_ARGUMENT;
    return FALSE;
  }
  char result[kJclTextBytes * 2] = {};
  char encoded[32] = {};
  switch (kind) {
    case JOAU_PLAIN:
      std::snprintf(result, sizeof(result), "@JOAU=@%s", text);
      break;
    case JOAU_BASE85:
      // A text that is empty or too long to encode leaves the value empty; the attribute is still
      // written and counts as a success.
      if (!EncodeBase85(text, encoded)) {
        encoded[0] = 0;
      }
      std::snprintf(result, sizeof(result), "@JOAU=$%s", encoded);
      break;
    case JOAU_SELECTOR:
    case JOAU_SELECTOR_HOST: {
      char source[kJclTextBytes] = {};
      CopyText(source, sizeof(source), text);
      if (kind == JOAU_SELECTOR_HOST) {
        if (extra != nullptr) {
          std::strncat(source, extra, sizeof(source) - std::strlen(source) - 1);
        } else {
          // A separate status keeps a failed address lookup out of the caller's result; eight
          // spaces then take the address's place.
          int host_status = 0;
          AppendHostAddress(source, FALSE, &host_status);
        }
      }
      if (!EncodeBase85(source, encoded)) {
        encoded[0] = 0;
      }
      // For tray 1, 4 pages per sheet and the text "ABCD" of kind JOAU_SELECTOR the result is
      // "@JOAU=#I5sdq,".
      std::snprintf(result, sizeof(result), "@JOAU=#%c%s", JoauSelector(tray, pages), encoded);
      break;
    }
    case JOAU_BARE:
      std::snprintf(result, sizeof(result), "@JOAU=%s", text);
      break;
    default:
      *status = JCL_BAD_ARGUMENT;
      return FALSE;
  }
  return PutResult(result, out, size, status);
}

// --- Host address -------------------------------------------------------------------

BOOL GetLocalAddressHex(LPSTR out, int* status) {
  int local = 0;
  if (status == nullptr) {
    status = &local;
  }
  if (out == nullptr) {
    *status = JCL_BAD_ARGUMENT;
    return FALSE;
  }
  // The socket library is loaded for this one lookup and its functions are found by name, so a
  // system without them yields JCL_NO_SOCKETS instead of a load failure.
  HMODULE library = LoadLibraryW(u"Ws2_32");
  if (library == nullptr) {
    *status = JCL_NO_SOCKETS;
    return FALSE;
  }
  auto startup = reinterpret_cast<WsStartupFn>(reinterpret_cast<void*>(GetProcAddress(library, "WSAStartup")));
  auto cleanup = reinterpret_cast<WsCleanupFn>(reinterpret_cast<void*>(GetProcAddress(library, "WSACleanup")));
  auto host_name = reinterpret_cast<WsHostNameFn>(reinterpret_cast<void*>(GetProcAddress(library, "gethostname")));
  auto host_by_name = reinterpret_cast<WsHostByNameFn>(reinterpret_cast<void*>(GetProcAddress(library, "gethostbyname")));
  auto ntoa = reinterpret_cast<WsNtoaFn>(reinterpret_cast<void*>(GetProcAddress(library, "inet_ntoa")));
  BOOL ok = FALSE;
  WsStartupData data{};
  if (startup == nullptr || cleanup == nullptr || host_name == nullptr || host_by_name == nullptr ||
      ntoa == nullptr) {
    *status = JCL_NO_SOCKETS;
  } else if (startup(0x0202, &data) != 0) {
    *status = JCL_STARTUP_FAILED;
  } else {
    char name[260] = {};
    const WsHostEnt* host = nullptr;
    // WSAStartup can succeed with a lower version than asked for. That counts as failure here, but
    // still passes through the cleanup below.
    if (data.wVersion != 0x0202) {
      *status = JCL_STARTUP_FAILED;
    } else if (host_name(name, sizeof(name) - 1) != 0) {
      *status = JCL_HOSTNAME_FAILED;
    } else if ((host = host_by_name(name)) == nullptr || host->h_addr_list == nullptr ||
               host->h_addr_list[0] == nullptr || host->h_length != 4) {
      *status = JCL_HOSTBYNAME_FAILED;
    } else {
      int last = 0;
      // Picks the last address of a host with several, looking at no more than 64 entries.
      while (last + 1 < 64 && host->h_addr_list[last + 1] != nullptr) {
        ++last;
      }
      WsInAddr address{};
      // The length of 4 was tested above, so the copy fits an IPv4 address. The host record and
      // the dotted text belong to the socket library and must be used up before cleanup and
      // FreeLibrary.
      std::memcpy(&address.s_addr, host->h_addr_list[last], 4);
      const char* dotted = ntoa(address);
      unsigned parts[4] = {};
      char tail = 0;
      // The extra %c catches trailing text: a clean address fills four fields, while a fifth makes
      // the count 5 and fails the test.
      if (dotted != nullptr &&
          std::sscanf(dotted, "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) ==
              4 &&
          parts[0] < 256 && parts[1] < 256 && parts[2] < 256 && parts[3] < 256) {
        // Two digits for each part, so a part of 10 gives "0A". Eight digits and the terminator
        // use the 9 bytes out must have.
        std::snprintf(out, 9, "%02X%02X%02X%02X", parts[0], parts[1], parts[2], parts[3]);
        *status = JCL_OK;
        ok = TRUE;
      } else {
        *status = JCL_HOSTBYNAME_FAILED;
      }
    }
    cleanup();  // every successful start is ended
  }
  FreeLibrary(library);
  return ok;
}

BOOL AppendHostAddress(LPSTR text, BOOL optional, int* status) {
  if (text == nullptr) {
    return FALSE;
  }
  char address[9] = {};
  if (!GetLocalAddressHex(address, status)) {
    // With optional set, a missing address leaves the text untouched and fails. Otherwise blanks
    // keep the appended part at its fixed width of 9 bytes.
    if (optional) {
      return FALSE;
    }
    CopyText(address, sizeof(address), "        ");
  }
  const size_t used = std::strlen(text);
  // The 10 bytes are "~", eight characters and the terminator, so at most 118 bytes may be in use
  // already.
  if (used + 10 > kJclTextBytes) {
    return FALSE;
  }
  std::snprintf(text + used, kJclTextBytes - used, "~%s", address);
  return TRUE;
}

BOOL FormatHoad(LPSTR out, DWORD* size, int* status) {
  char address[9] = {};
  // Unlike the encoded owner, this attribute has no blank form: without an address nothing is
  // written to out and the lookup's status goes back to the caller.
  if (!GetLocalAddressHex(address, status)) {
    return FALSE;
  }
  char result[32] = {};
  std::snprintf(result, sizeof(result), "@HOAD=I%s", address);
  return PutResult(result, out, size, status);
}
