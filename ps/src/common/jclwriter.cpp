// The lines of the job's PJL header and trailer, in the three JCL forms:
// attribute lines (mode 1), PJL (mode 2) and PJL with job attributes
// (mode 3). Values come from the job information, which another process
// fills: none of them may end its line or open a command of its own.
#include "bytebuffer.h"
#include "dmvalue.h"
#include "jclheader.h"
#include "jobinfo.h"
#include "pdvalue.h"
#include "ppd.h"
#include "prnutil.h"
#include "ps_core.h"

#include <cstring>
#include <cwchar>
#include <ctime>
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr char kUnknownUser[] = "UnknownUser";
constexpr char kUnknownHost[] = "UnknownHost";
// Size of the value buffers, terminator included; SafeCopy cuts a longer value at 1023 bytes.
constexpr DWORD kValueBytes = 1024;

// Capability bits the header reads.
constexpr DWORD kCapAccountTool = 0x4;
// Does not change the value sent, but selects the attribute name that goes with it: JOEP for JOAP,
// EPWD for ACPW, HOLDENCRYPTKEY for HOLDKEY.
constexpr DWORD kCapEncryptedPassword = 0x10000;
constexpr DWORD kCapAccountInfo = 0x20000;
constexpr DWORD kCapDocumentComment = 0x80000;

// A copy of the value without the bytes that could end a PJL value or start
// a command (control characters, DEL, the double quote): each becomes '_'.
// Double-byte characters of the code pages in use never contain them.
void SafeCopy(char* out, size_t capacity, LPCSTR value) {
  // Replaces byte for byte, so the length is kept: a"b becomes a_b. A null value gives an empty
  // text, and capacity must be at least 1 for the terminator.
  size_t n = 0;
  for (; value != nullptr && value[n] != 0 && n + 1 < capacity; ++n) {
    // Unsigned on purpose: where char is signed, bytes from 0x80 up would be negative, pass the
    // test for less than 0x20 and turn into '_'.
    const unsigned char c = static_cast<unsigned char>(value[n]);
    out[n] = (c < 0x20 || c == 0x7F || c == '"') ? '_' : static_cast<char>(c);
  }
  out[n] = 0;
}

// A null text or a failed conversion leaves an empty string, so callers can go on without testing
// a result.
void ToAnsi(char* out, size_t capacity, LPCWSTR text) {
  out[0] = 0;
  if (text != nullptr &&
      WideToMultiByte(out, text, static_cast<int>(capacity), CP_ACP) <= 0) {
    out[0] = 0;
  }
}

// UTF-8 of the whole text, or FALSE.
bool ToUtf8(char* out, size_t capacity, LPCWSTR text) {
  out[0] = 0;
  return text != nullptr && WideToMultiByte(out, text, static_cast<int>(capacity), CP_UTF8) > 0;
}

bool AnsiToWide(WCHAR* out, size_t chars, LPCSTR text) {
  out[0] = 0;
  return text != nullptr && MultiByteToWide(out, text, static_cast<int>(chars), CP_ACP) > 0;
}

// Counts wide characters, not bytes. The zero is stored just when the text is longer, so the write
// stays inside the existing text.
void CutWide(WCHAR* text, size_t chars) {
  if (std::char_traits<WCHAR>::length(text) > chars) {
    text[chars] = 0;
  }
}

// Turns a missing job or item into an empty text, which lets callers read the first character or
// take the length without a null test.
LPCSTR ItemText(JobInfo* job, int id) {
  LPCSTR text = job != nullptr ? job->GetItemString(id) : nullptr;
  return text != nullptr ? text : "";
}

LPCWSTR ItemWide(JobInfo* job, int id) {
  LPCWSTR text = job != nullptr ? job->GetItemWideString(id) : nullptr;
  return text != nullptr ? text : u"";
}

void ReadAccountInfo(JobInfo* job, JobAccountInfo* info) {
  // Defaults come first and stay in force unless the item is set and at least as large as the
  // record; a shorter one would make the copy read past its end.
  InitJobAccountInfo(info);
  const BYTE* data = job != nullptr ? job->GetItemData(JOBINFO_ACCOUNT) : nullptr;
  if (data != nullptr && job->IsItemSet(JOBINFO_ACCOUNT) &&
      job->GetItemSize(JOBINFO_ACCOUNT) >= sizeof(JobAccountInfo)) {
    std::memcpy(info, data, sizeof(JobAccountInfo));
  }
  // Texts end inside their fields whatever the record held.
  info->UserId[32] = info->AccountId[32] = info->Password[16] = 0;
  info->ChargeUserId[32] = info->ChargePassword[16] = 0;
}

}  // namespace

// --- Line writers --------------------------------------------------------------

void JclHeaderBuilder::WritePjlLine(ByteBuffer* out, LPCSTR command, LPCSTR name, LPCSTR value,
                                    bool quoted) {
  // PJL lines exist in modes 2 and 3. In mode 1 the call does nothing, so callers need no test of
  // their own.
  if (jcl_mode_ < 2) {
    return;
  }
  char safe[kValueBytes];
  // Just the value is filtered; command and name are written as they come and should be fixed
  // texts.
  SafeCopy(safe, sizeof safe, value);
  out->AppendFormat(quoted ? "@PJL %s %s=\"%s\"\r\n" : "@PJL %s %s=%s\r\n", command, name, safe);
}

void JclHeaderBuilder::WriteUEL(ByteBuffer* out) {
  if (jcl_mode_ >= 1) {
    // Goes out through AppendString because in a format string the percent sign would start a
    // conversion. It also ends the \x1B escape, not being a hex digit.
    out->AppendString("\x1B%-12345X");
  }
}

void JclHeaderBuilder::WriteEnterLanguage(ByteBuffer* out) {
  if (jcl_mode_ == 1) {
    out->AppendString("@PL>PostScript\r\n");
  } else if (jcl_mode_ >= 2) {
    out->AppendString("@PJL ENTER LANGUAGE=POSTSCRIPT\r\n");
  }
}

void JclHeaderBuilder::WriteEndOfJob(ByteBuffer* out) {
  // Mode 0 matches neither branch, so the trailer stays empty without a separate test.
  if (jcl_mode_ == 1) {
    out->AppendString("@EOJO\r\n");
  } else if (jcl_mode_ >= 2) {
    out->AppendString("@PJL EOJ\r\n");
  }
}

void JclHeaderBuilder::WritePjlSet(ByteBuffer* out, LPCSTR name, LPCSTR value, bool quoted) {
  WritePjlLine(out, "SET", name, value, quoted);
}

void JclHeaderBuilder::WriteStringCodeSet(ByteBuffer* out) {
  // Tells the printer that the string values after it are UTF-8, so it must precede names such as
  // USERNAME and JOBNAME. Being a PJL line, it is absent in mode 1.
  WritePjlSet(out, "STRINGCODESET", "UTF8", false);
}

void JclHeaderBuilder::WritePjlComment(ByteBuffer* out, LPCSTR name, LPCSTR value, bool quoted) {
  WritePjlLine(out, "COMMENT", name, value, quoted);
}

void JclHeaderBuilder::WritePjlCommentWide(ByteBuffer* out, LPCSTR name, LPCWSTR value,
                                           bool quoted) {
  char ansi[kValueBytes];
  ToAnsi(ansi, sizeof ansi, value);
  WritePjlComment(out, name, ansi, quoted);
}

void JclHeaderBuilder::WriteJobAttrLine(ByteBuffer* out, LPCSTR text) {
  // The text is a complete attribute such as a prebuilt "@JOAU=..." line, so an empty one is
  // skipped. Mode 2 has no job attributes and writes nothing.
  if (text == nullptr || text[0] == 0 || jcl_mode_ == 0 || jcl_mode_ == 2) {
    return;
  }
  char safe[kValueBytes];
  SafeCopy(safe, sizeof safe, text);
  out->AppendFormat(jcl_mode_ == 1 ? "%s\r\n" : "@PJL SET JOBATTR=\"%s\"\r\n", safe);
}

void JclHeaderBuilder::WriteJobAttr(ByteBuffer* out, LPCSTR name, LPCSTR value) {
  // Unlike WriteJobAttrLine, an empty value is still written, as "@NAME=". Mode 2 drops the
  // attribute without notice.
  if (jcl_mode_ == 0 || jcl_mode_ == 2) {
    return;
  }
  char safe[kValueBytes];
  SafeCopy(safe, sizeof safe, value);
  // NLPP with N4 becomes "@NLPP=N4" in mode 1 and the same text inside a quoted JOBATTR in mode 3.
  // The quotes are why SafeCopy must take double quotes out of the value.
  out->AppendFormat(jcl_mode_ == 1 ? "@%s=%s\r\n" : "@PJL SET JOBATTR=\"@%s=%s\"\r\n", name, safe);
}

void JclHeaderBuilder::WriteJobAttrWide(ByteBuffer* out, LPCSTR name, LPCWSTR value) {
  char ansi[kValueBytes];
  ToAnsi(ansi, sizeof ansi, value);
  WriteJobAttr(out, name, ansi);
}

// --- Header and trailer ------------------------------------------------------------

BOOL JclHeaderBuilder::WriteHeader(ByteBuffer* out) {
  if (out == nullptr || devmode_ == nullptr || part_ == nullptr) {
    return FALSE;
  }
  WCHAR name[64] = {};
  // Runs before the mode test, so the job information receives the name even when no header is
  // written, and before WriteJobTypeAttributes, where WriteJobName reads it back.
  if (dmvalue_ != nullptr && job_ != nullptr &&
      dmvalue_->Get("$DocumentName", DMTYPE_WSTRING, name, sizeof(name) - sizeof(WCHAR), FALSE)) {
    job_->SetItemText(JOBINFO_JOB_NAME, name);
  }
  if (jcl_mode_ == 0) {
    return TRUE;
  }
  // The order matters: the escape sequence brings the printer to its job language, the settings
  // follow, and the language switch comes last because the data after it is taken as PostScript.
  WriteUEL(out);
  WriteStringCodeSet(out);
  WriteUserAttributes(out);
  WriteJobTypeAttributes(out);
  WriteEnterLanguage(out);
  return TRUE;
}

BOOL JclHeaderBuilder::WriteTrailer(ByteBuffer* out) {
  if (out == nullptr || devmode_ == nullptr || part_ == nullptr) {
    return FALSE;
  }
  // Mode 0 needs no test here, since both writers then put out nothing; the result is still TRUE.
  WriteUEL(out);
  WriteEndOfJob(out);
  return TRUE;
}

bool JclHeaderBuilder::PassesLengthRange(WORD id, LPCWSTR text) const {
  const InputLimitRow* row = FindLimitRow(id);
  const size_t length = text != nullptr ? std::char_traits<WCHAR>::length(text) : 0;
  // A row that does not exist sets no limit, so the text passes. Lengths are in wide characters, a
  // null text counts as 0, and with the built-in row 1 a host name of 33 characters fails.
  if (row == nullptr) {
    return true;
  }
  return length >= row->minLength && (row->maxLength == 0 || length <= row->maxLength);
}

void JclHeaderBuilder::WriteUserAttributes(ByteBuffer* out) {
  // Account information takes precedence over the account tool when a printer reports both; one of
  // the three sets is written, never two.
  if (values_ != nullptr && values_->IsCapabilitySupported(kCapAccountInfo)) {
    WriteAccountInfoAttributes(out);
  } else if (values_ != nullptr && values_->IsCapabilitySupported(kCapAccountTool)) {
    WriteAccountToolAttributes(out);
  } else {
    WriteOwnerAttributes(out);
  }
}

void JclHeaderBuilder::WriteOwnerAttributes(ByteBuffer* out) {
  const int* style = GetJoauStyle(values_);
  // For style 1 the owner line is already complete, encoded text included, in the job information.
  // It replaces the rest of this method, host address and password included.
  if (style[0] == 1) {
    WriteJobAttrLine(out, ItemText(job_, JOBINFO_JOAU));
    return;
  }
  WriteJobAttrLine(out, ItemText(job_, JOBINFO_HOAD));
  WriteNlpp(out);
  // Without values the mode falls back to 2, for which neither branch below fills the value, so
  // JOAU goes out empty.
  const WORD mode = values_ != nullptr ? values_->GetSpecifyJobOwnerOwnSource() : 2;
  char value[kValueBytes] = {};
  if (mode == 1 || mode == 4 || mode == 5 || mode == 6) {
    std::snprintf(value, sizeof value, "@%s", ItemText(job_, JOBINFO_OWNER));
  } else if (mode == 0 || mode == 3 || mode == 7 || mode == 8) {
    char user[kValueBytes], host[kValueBytes];
    ToAnsi(user, sizeof user, ItemWide(job_, JOBINFO_USER));
    ToAnsi(host, sizeof host, ItemWide(job_, JOBINFO_HOST));
    std::snprintf(value, sizeof value, "@%s\\%s", user, host);
  }
  // The 32 bytes include the leading "@", which leaves 31 for the name, the same as
  // GetJoauMaxLength gives for JOAU_PLAIN.
  TruncateDbcs(32, value);
  WriteJobAttr(out, "JOAU", value);
  LPCSTR password = ItemText(job_, JOBINFO_OWNER_PASSWORD);
  // The password column is set in row 3 of the style table alone: support type 2 with the JOAU
  // style capability.
  if (style[2] != 0 && password[0] != 0) {
    const bool encrypted = values_ != nullptr && values_->IsCapabilitySupported(kCapEncryptedPassword);
    WriteJobAttr(out, encrypted ? "JOEP" : "JOAP", password);
  }
}

void JclHeaderBuilder::WriteChargeAndDocument(ByteBuffer* out, const JobAccountInfo& info) {
  // The charge password is sent just with a charge user; without one both attributes are left out.
  if (info.ChargeUserId[0] != 0) {
    WriteJobAttrWide(out, "ACID", info.ChargeUserId);
    WriteJobAttrWide(out, "ACEP", info.ChargePassword);
  }
  const InputLimitRow* row = FindLimitRow(7);
  LPCWSTR document = ItemWide(job_, JOBINFO_DOCUMENT);
  char checked[kValueBytes] = {};
  int status = 0;
  char utf8[kValueBytes];
  // Without row 7, or when the document name fails its rules or the conversion, ACNA is left out
  // and no substitute is sent.
  if (row != nullptr &&
      ValidateInputText(document, row->flags, row->minLength, row->maxLength, &status, checked,
                        sizeof checked) &&
      ToUtf8(utf8, sizeof utf8, document)) {
    WriteJobAttr(out, "ACNA", utf8);
  }
}

void JclHeaderBuilder::WriteAccountInfoAttributes(ByteBuffer* out) {
  JobAccountInfo info;
  ReadAccountInfo(job_, &info);
  // With none of these three flag bits set the record's user id is not used, and the job's user
  // takes its place.
  if ((info.Flags & (0x80000000u | 0x2u | 0x1u)) == 0) {
    std::char_traits<WCHAR>::copy(info.UserId, ItemWide(job_, JOBINFO_USER), 32);
    info.UserId[32] = 0;
    CutWide(info.UserId, 32);
  }
  const InputLimitRow* row = FindLimitRow(2);
  char checked[kValueBytes] = {};
  int status = 0;
  // A user id that breaks the rules of row 2, or a missing row, turns into the fallback name, so
  // JOAU is written in either case. The 33 is the field's size in characters with its terminator.
  if (row == nullptr || !ValidateInputText(info.UserId, row->flags, row->minLength, row->maxLength,
                                           &status, checked, sizeof checked)) {
    MultiByteToWide(info.UserId, kUnknownUser, 33, CP_ACP);
  }
  WriteJobAttrLine(out, ItemText(job_, JOBINFO_HOAD));
  WriteComputerName(out);
  WriteNlpp(out);
  WriteJobAttrWide(out, "JOAU", info.UserId);
  WriteJobAttrWide(out, "JOEP", info.Password);
  // DAID is left out when both bits, 0x20 and 0x2, are set; flags of 0x02 alone still send it.
  if ((info.Flags & 0x22) != 0x22) {
    WriteJobAttrWide(out, "DAID", info.AccountId);
  }
  // The top flag bit or the document-comment capability ends the list here, without charge and
  // document attributes.
  if ((info.Flags & 0x80000000u) != 0 ||
      (values_ != nullptr && values_->IsCapabilitySupported(kCapDocumentComment))) {
    return;
  }
  WriteChargeAndDocument(out, info);
}

void JclHeaderBuilder::WriteAccountToolAttributes(ByteBuffer* out) {
  JobAccountInfo info;
  ReadAccountInfo(job_, &info);
  WCHAR password[64] = {};
  // The password of the job information replaces the one in the account record when it fits. A
  // longer one is not cut: the record's own password stays. The 17 characters copied include the
  // terminator.
  if (AnsiToWide(password, 64, ItemText(job_, JOBINFO_OWNER_PASSWORD)) &&
      std::char_traits<WCHAR>::length(password) <= 16) {
    std::char_traits<WCHAR>::copy(info.Password, password, 17);
  }
  WriteJobAttrLine(out, ItemText(job_, JOBINFO_HOAD));
  WriteComputerName(out);
  WriteNlpp(out);

  // Without values the mode is 0 here, not 2 as in WriteOwnerAttributes, so the job's user is
  // sent.
  const WORD mode = values_ != nullptr ? values_->GetSpecifyJobOwnerOwnSource() : 0;
  WCHAR owner[64] = {};
  LPCWSTR user = ItemWide(job_, JOBINFO_USER);
  if (mode == 1 || mode == 5) {
    LPCSTR name = ItemText(job_, JOBINFO_OWNER);
    // An owner of more than 32 bytes is dropped as a whole, not cut.
    if (std::strlen(name) > 32 || !AnsiToWide(owner, 64, name)) {
      owner[0] = 0;
    }
    user = owner;
  }
  char utf8[kValueBytes];
  if (PassesLengthRange(2, user) && ToUtf8(utf8, sizeof utf8, user)) {
    WriteJobAttr(out, "JOAU", utf8);
  } else {
    WriteJobAttr(out, "JOAU", kUnknownUser);
  }
  WriteJobAttrWide(out, "JOEP", info.Password);

  // Here the document name travels as a PJL comment instead of ACNA, and the charge attributes are
  // left out with it.
  if (values_ != nullptr && values_->IsCapabilitySupported(kCapDocumentComment)) {
    WCHAR document[300] = {};
    // At most 299 characters are copied into the zeroed buffer of 300, so the last one remains as
    // terminator.
    std::char_traits<WCHAR>::copy(document, ItemWide(job_, JOBINFO_DOCUMENT),
                                  std::min<size_t>(299, std::char_traits<WCHAR>::length(
                                                            ItemWide(job_, JOBINFO_DOCUMENT))));
    const InputLimitRow* row = FindLimitRow(7);
    // The name is shortened to the row's maximum, 24 characters in the built-in row, and not
    // rejected as in WriteChargeAndDocument.
    if (row != nullptr && row->maxLength != 0) {
      CutWide(document, row->maxLength);
    }
    if (ToUtf8(utf8, sizeof utf8, document)) {
      WritePjlComment(out, "DNAME", utf8, false);
    }
  } else {
    WriteChargeAndDocument(out, info);
  }
  WriteDateTime(out);
}

void JclHeaderBuilder::WriteComputerName(ByteBuffer* out) {
  LPCWSTR host = ItemWide(job_, JOBINFO_HOST);
  char utf8[kValueBytes];
  // CNAM is written in either case; a host name that is too long or cannot be converted is
  // replaced by the fallback.
  if (PassesLengthRange(1, host) && ToUtf8(utf8, sizeof utf8, host)) {
    WriteJobAttr(out, "CNAM", utf8);
  } else {
    WriteJobAttr(out, "CNAM", kUnknownHost);
  }
}

void JclHeaderBuilder::WriteNlpp(ByteBuffer* out) {
  const WORD pages = job_ != nullptr ? job_->GetItemWord(JOBINFO_PAGES_PER_SHEET) : 0;
  char value[16];
  // 0, which also stands for a missing job, and 1 both count as one page per sheet and give "10";
  // 4 gives "N4".
  if (pages <= 1) {
    std::snprintf(value, sizeof value, "10");
  } else {
    std::snprintf(value, sizeof value, "N%u", static_cast<unsigned>(pages));
  }
  WriteJobAttr(out, "NLPP", value);
}

void JclHeaderBuilder::WriteDateTime(ByteBuffer* out) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[32];
  WCHAR wide[32];
  // Month first, each part padded with zeros. Both lines are PJL comments, so mode 1 has neither.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", now.wMonth, now.wDay, now.wYear);
  MultiByteToWide(wide, text, 32, CP_ACP);
  WritePjlCommentWide(out, "DATE", wide, false);
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
  MultiByteToWide(wide, text, 32, CP_ACP);
  WritePjlCommentWide(out, "TIME", wide, false);
}

// --- Hold settings -------------------------------------------------------------------

int JclHeaderBuilder::GetHoldType() {
  char type[64] = {};
  if (dmvalue_ == nullptr || !dmvalue_->Get("$JobType", DMTYPE_KEYWORD, type, sizeof type, FALSE)) {
    return 0;
  }
  // Maps the keyword to the hold codes that WriteHoldAttributes switches on; other job types give
  // 0, which means no hold lines at all.
  int hold = std::strcmp(type, "Secure") == 0  ? 1
             : std::strcmp(type, "Proof") == 0 ? 2
             : std::strcmp(type, "Delay") == 0 ? 3
                                               : 0;
  // The tests below turn a requested hold back into a normal job when its conditions are not met.
  // The first applies to all three: they need the printer's hard disk.
  if (hold == 0 || !IsHardDiskInstalled(values_, part_)) {
    return 0;
  }
  // Secure and proof jobs need a user name, because WriteUserName sends it with them; a delayed
  // job does not.
  if ((hold == 1 || hold == 2) && ItemText(job_, JOBINFO_SECURE_USER)[0] == 0) {
    return 0;
  }
  // A proof job needs at least two copies. devmode_ is read without a test because WriteHeader has
  // made it already.
  if (hold == 2 && devmode_->dmCopies < 2) {
    return 0;
  }
  return hold;
}

void JclHeaderBuilder::WriteJobTypeAttributes(ByteBuffer* out) {
  const int hold = GetHoldType();
  if (hold == 0) {
    return;
  }
  WriteHoldAttributes(out, hold);
  // A delayed job carries its print time and neither user nor job name.
  if (hold == 1 || hold == 2) {
    WriteUserName(out);
    WriteJobName(out);
  }
}

void JclHeaderBuilder::WriteHoldAttributes(ByteBuffer* out, int hold) {
  const bool encrypted = values_ != nullptr && values_->IsCapabilitySupported(kCapEncryptedPassword);
  LPCSTR pin = ItemText(job_, JOBINFO_SECURE_PIN);
  switch (hold) {
    case 1:
      // Mode 1 uses plain attributes for the hold, modes 2 and 3 both use PJL SET lines.
      if (jcl_mode_ == 1) {
        WriteJobAttr(out, "ACPR", "CONFIDENTIAL");
        if (pin[0] != 0) {
          WriteJobAttr(out, encrypted ? "EPWD" : "ACPW", pin);
        }
      } else {
        WritePjlSet(out, "HOLD", "STORE", false);
        // Without a PIN the job is stored but not marked private. HOLDTYPE and the key belong
        // together and are written as a pair.
        if (pin[0] != 0) {
          WritePjlSet(out, "HOLDTYPE", "PRIVATE", false);
          WritePjlSet(out, encrypted ? "HOLDENCRYPTKEY" : "HOLDKEY", pin, true);
        }
      }
      break;
    case 2:
      if (jcl_mode_ == 1) {
        WriteJobAttr(out, "ACPR", "PROOF");
      } else {
        WritePjlSet(out, "HOLD", "PROOF", false);
      }
      break;
    case 3: {
      WORD start = 0;
      // If the start time cannot be read, no PRTM line is written and the header goes on.
      if (dmvalue_ == nullptr ||
          !dmvalue_->Get("$StartPrintTime", DMTYPE_UINT16, &start, sizeof start, FALSE)) {
        break;
      }
      FILETIME file{};
      GetSystemTimeAsFileTime(&file);
      const ULONGLONG ticks = (ULONGLONG{file.dwHighDateTime} << 32) | file.dwLowDateTime;
      // File time counts 100 ns steps from 1601: dividing by ten million gives seconds, and
      // 11644473600 is the number of seconds from then to 1970, so 116444736000000000 ticks become
      // 0.
      const time_t now = static_cast<time_t>(ticks / 10000000ull - 11644473600ull);
      const struct tm* at = NextTimeOfDay(now, start);
      if (at != nullptr) {
        char value[64];
        // struct tm counts years from 1900 and months from 0, so 130 and 0 are printed as 2030 and
        // 01.
        std::snprintf(value, sizeof value, "%4d:%02d:%02d:%02d:%02d", at->tm_year + 1900,
                      at->tm_mon + 1, at->tm_mday, at->tm_hour, at->tm_min);
        WriteJobAttr(out, "PRTM", value);
      }
      break;
    }
    default:
      break;
  }
}

void JclHeaderBuilder::WriteUserName(ByteBuffer* out) {
  WCHAR wide[128] = {};
  char utf8[kValueBytes];
  // The item is ANSI text; it goes through wide characters to reach UTF-8, the code set announced
  // by WriteStringCodeSet in the PJL modes. An empty or unconvertible name writes no line.
  if (!AnsiToWide(wide, 128, ItemText(job_, JOBINFO_SECURE_USER)) ||
      !ToUtf8(utf8, sizeof utf8, wide) || utf8[0] == 0) {
    return;
  }
  if (jcl_mode_ == 1) {
    WriteJobAttr(out, "ACID", utf8);
  } else {
    WritePjlSet(out, "USERNAME", utf8, true);
  }
}

void JclHeaderBuilder::WriteJobName(ByteBuffer* out) {
  char specify[64] = {};
  const bool input = dmvalue_ != nullptr &&
                     dmvalue_->Get("$SpecifyDocName", DMTYPE_KEYWORD, specify, sizeof specify,
                                   FALSE) &&
                     std::strcmp(specify, "Input") == 0;
  WCHAR name[256] = {};
  // "Input" takes the name WriteHeader stored from $DocumentName; otherwise the document's own
  // title serves, limited to 255 characters so that the zeroed buffer keeps its terminator.
  if (input) {
    AnsiToWide(name, 256, ItemText(job_, JOBINFO_JOB_NAME));
  } else {
    std::char_traits<WCHAR>::copy(
        name, ItemWide(job_, JOBINFO_DOCUMENT),
        std::min<size_t>(255, std::char_traits<WCHAR>::length(ItemWide(job_, JOBINFO_DOCUMENT))));
  }
  const InputLimitRow* row = FindLimitRow(8);
  char checked[kValueBytes] = {};
  int status = 0;
  char utf8[kValueBytes];
  // A name that breaks the rules of row 8 leaves the line out; the hold itself has been written by
  // then and stays in force.
  if (row == nullptr || !ValidateInputText(name, row->flags, row->minLength, row->maxLength,
                                           &status, checked, sizeof checked) ||
      !ToUtf8(utf8, sizeof utf8, name)) {
    return;
  }
  if (jcl_mode_ == 1) {
    WriteJobAttr(out, "ACNA", utf8);
  } else {
    WritePjlSet(out, "JOBNAME", utf8, true);
  }
}
