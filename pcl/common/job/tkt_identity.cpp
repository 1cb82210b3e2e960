// The job identity record and the ticket hook.
#include "job/tkt.h"

#include "description/ddd.h"
#include "description/ddd_db.h"
#include "ddmid.h"
#include "description/dm.h"
#include "job/fax.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char kUnknownUser[] = "UnknownUser";
constexpr int kSystemRetries = 3;
constexpr INT kStringChars = 255;

// The text in the ANSI code page, cut on a character boundary so that it
// fits `bytes` bytes, into out (bytes + 1).
void ToAnsi(LPCWSTR text, char* out, size_t bytes) {
  // Terminated before the early returns, so null, empty or unconvertible text gives an empty
  // string.
  out[0] = 0;
  if (text == nullptr || text[0] == 0) return;
  const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return;
  std::string ansi(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), needed, nullptr, nullptr);
  // With a length of -1 the converted size includes the terminator, which is dropped here.
  ansi.resize(static_cast<size_t>(needed) - 1);
  size_t n = 0;
  while (n < ansi.size()) {
    // Advances by whole characters: for a limit of 3 and two double-byte characters, n reaches 2
    // and stops, since 2 + 2 exceeds 3. A lead byte at the very end counts as one byte.
    const size_t width =
        IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(ansi[n])) && n + 1 < ansi.size() ? 2 : 1;
    if (n + width > bytes) break;
    n += width;
  }
  std::memcpy(out, ansi.data(), n);
  out[n] = 0;
}

// The longest prefix of text of at most bytes bytes that does not split a
// double-byte character.
size_t CutOnCharacter(const char* text, size_t bytes) {
  // The walk starts at the beginning because a trail byte cannot be recognised on its own: its
  // value may also be that of a lead byte or a single-byte character.
  size_t n = 0;
  const size_t length = std::strlen(text);
  while (n < length) {
    const size_t width =
        IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[n])) && n + 1 < length ? 2 : 1;
    if (n + width > bytes) break;
    n += width;
  }
  return n;
}

bool Read(const JobIdentityInput* input, WORD ddmid, ULONGLONG* value, WORD* type) {
  LONG size = 0;
  *value = 0;
  return dm_GetValue(ddmid, input->settings, input->printerData, type, &size, value) == 0;
}

// A setting that cannot be read looks the same as one holding 0, so callers treat it as switched
// off.
WORD Word(const JobIdentityInput* input, WORD ddmid) {
  ULONGLONG value = 0;
  WORD type = 0;
  return Read(input, ddmid, &value, &type) ? static_cast<WORD>(value) : 0;
}

const WCHAR* Text(const JobIdentityInput* input, WORD ddmid) {
  ULONGLONG value = 0;
  WORD type = 0;
  // The value holds a number or a pointer depending on type; the check keeps a number from being
  // used as an address.
  if (!Read(input, ddmid, &value, &type) || type != VALTYPE_STRING) return nullptr;
  return reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(value));
}

bool IsSystem(const WCHAR* user) { return std::u16string_view(user) == u"SYSTEM"; }

// The order of the tests sets the priority: direct fax, then storing in the printer, then the job
// type. A job of type 4 that is also stored is therefore kind 8 and gets no hour or minute.
WORD JobKind(const JobIdentityInput* input, bool directFax) {
  if (directFax) return Word(input, DDMID_FAX_TIMED_SEND) == 1 ? 6 : 1;
  if (Word(input, DDMID_STORE_IN_PRINTER) == 1) return 8;
  switch (Word(input, DDMID_JOB_TYPE)) {
    case 1:
      return 3;
    case 2:
      return 4;
    case 3:
      return 9;
    case 4:
      return 5;
    default:
      return 0;
  }
}

}  // namespace

WORD cns_SubmitJobRecord(DWORD* /*result*/, char* /*ticket*/, const JobIdentityDesc* /*desc*/) {
  return 1;
}

INT tkt_LoadAnsiString(HMODULE module, UINT id, char* out, INT size) {
  if (out == nullptr || size <= 0) return 0;
  // Cleared ahead of the failure returns, so a missing string leaves an empty text.
  std::memset(out, 0, static_cast<size_t>(size));
  WCHAR text[kStringChars + 1] = {};
  if (module == nullptr || LoadStringW(module, id, text, kStringChars + 1) <= 0) return 0;
  // ToAnsi writes its terminator after the byte limit, hence one less than the buffer size.
  ToAnsi(text, out, static_cast<size_t>(size) - 1);
  return static_cast<INT>(std::strlen(out));
}

BOOL tkt_GetPrinterAndPort(const JobIdentityInput* input, char* printer, char* port) {
  if (input == nullptr || printer == nullptr || port == nullptr) return FALSE;
  printer[0] = port[0] = 0;
  LPCWSTR printerName = input->printerName;
  LPCWSTR portName = input->portName;
  // The names taken from PRINTER_INFO_2W point into this block, so it has to live until both are
  // converted below.
  std::vector<BYTE> block;
  if ((printerName == nullptr || portName == nullptr) && input->printerHandle != nullptr) {
    DWORD needed = 0;
    // The call without a buffer is there to learn the size needed.
    GetPrinterW(input->printerHandle, 2, nullptr, 0, &needed);
    if (needed >= sizeof(PRINTER_INFO_2W)) {
      block.resize(needed);
      if (GetPrinterW(input->printerHandle, 2, block.data(), needed, &needed)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
        if (printerName == nullptr) printerName = info->pPrinterName;
        if (portName == nullptr) portName = info->pPortName;
      }
    }
  }
  // Both names are required: if one is still missing, both outputs stay empty.
  if (printerName == nullptr || portName == nullptr) return FALSE;
  // The limits are one below the 257- and 261-byte record fields, which leaves room for the
  // terminator.
  ToAnsi(printerName, printer, 256);
  ToAnsi(portName, port, 260);
  return TRUE;
}

BOOL tkt_GetJobOwner(const JobIdentityInput* input, char* owner) {
  if (input == nullptr || owner == nullptr) return FALSE;
  const WORD kind = Word(input, DDMID_OWNER_SOURCE);
  const WCHAR* name = nullptr;
  if (kind == 1 || kind == 4) name = Text(input, DDMID_OWNER_NAME);
  if (kind == 5 || kind == 6) name = Text(input, DDMID_ACCOUNT_OWNER_NAME);
  // Once the settings select a source, it is final: if its text is missing, name is null and the
  // owner becomes empty, without falling back to the caller's owner or the user.
  if (name != nullptr || kind == 1 || kind == 4 || kind == 5 || kind == 6) {
    ToAnsi(name, owner, 64);
    return TRUE;
  }
  if (input->ownerName != nullptr) {
    ToAnsi(input->ownerName, owner, 64);
    return TRUE;
  }
  WCHAR user[66] = {};
  // Up to four queries, with 1 ms before each of the three retries. Only the name SYSTEM is
  // retried; a failed query ends the loop and gives the unknown user.
  for (int attempt = 0; attempt <= kSystemRetries; ++attempt) {
    // GetUserNameW overwrites size with the length it used, so it is set again on each pass.
    DWORD size = 65;
    if (attempt > 0) Sleep(1);
    if (!GetUserNameW(user, &size)) break;
    if (!IsSystem(user)) {
      ToAnsi(user, owner, 64);
      return TRUE;
    }
  }
  std::memcpy(owner, kUnknownUser, sizeof kUnknownUser);
  return TRUE;
}

BOOL tkt_GetOptionName(const JobIdentityInput* input, char* text) {
  if (input == nullptr || text == nullptr) return FALSE;
  text[0] = 0;
  // A text that cannot be found is no failure: it stays empty and the record is still built. Only
  // null arguments answer FALSE.
  if (input->descriptionDb == nullptr) return 1;
  ULONGLONG value = 0;
  WORD type = 0;
  if (!Read(input, DDMID_OUTPUT_BIN, &value, &type)) return 1;
  LPWSTR name = nullptr;
  if (ddd_GetOptionName(input->descriptionDb->model, input->descriptionDb->companion,
                        DDMID_OUTPUT_BIN, &value, &name) == DDD_OK &&
      name != nullptr) {
    std::u16string cut(name);
    const size_t cr = cut.find(u'\r');
    // Keeps the first line of the name: "Normal print\rwith a second line" becomes "Normal print".
    if (cr != std::u16string::npos) cut.resize(cr);
    ToAnsi(cut.c_str(), text, 80);
  }
  // The name is the caller's to free. This stands outside the branch so that a name returned
  // together with an error is freed too.
  if (name != nullptr) GlobalFree(name);
  return 1;
}

BOOL tkt_BuildBoxText(const JobIdentityInput* input, char* text) {
  if (input == nullptr || text == nullptr || input->descriptionDb == nullptr) return FALSE;
  text[0] = 0;
  LPWSTR name = nullptr;
  if (ddd_GetOptionName(input->descriptionDb->model, input->descriptionDb->companion,
                        DDMID_DELAY_TEXT, nullptr, &name) != DDD_OK ||
      name == nullptr) {
    if (name != nullptr) GlobalFree(name);
    return FALSE;
  }
  // Copied before the release, because the text is still needed for joining.
  std::u16string joined(name);
  GlobalFree(name);
  WCHAR separator[kStringChars + 1] = {};
  if (input->resourceModule == nullptr ||
      LoadStringW(input->resourceModule, input->stringBase + TKT_STRING_BOX_SEPARATOR, separator,
                  kStringChars + 1) <= 0) {
    return FALSE;
  }
  joined += separator;
  const WCHAR* box = Text(input, DDMID_DELAY_TEXT);
  // The result is option name, separator and setting text in that order. A missing setting text is
  // left out, whereas a missing name or separator fails the call.
  if (box != nullptr) joined += box;
  ToAnsi(joined.c_str(), text, 80);
  return TRUE;
}

BOOL tkt_FormatFaxDestination(HMODULE module, const void* faxList, WORD index, WORD count,
                              char* name, char* number, WORD stringBase) {
  if (name == nullptr || number == nullptr) return FALSE;
  name[0] = number[0] = 0;
  DFaxEntry entry{};
  if (!fax_GetListEntry(faxList, index, &entry)) return FALSE;
  char suffix[kStringChars + 1] = {};
  // Name: at most 30 bytes; with more destinations the count of the others
  // follows it, the name cut at byte 20 when it is longer.
  char full[33] = {};
  ToAnsi(entry.name, full, 30);
  if (count > 1) {
    char format[kStringChars + 1] = {};
    // The format depends on the length before the cut. A 22-byte name with 3 destinations takes
    // the short format with the number 2, is cut to 20 bytes and leaves 12 for the suffix; a
    // 26-byte name takes the long format.
    const WORD which = std::strlen(full) < 25 ? TKT_STRING_SUFFIX_SHORT : TKT_STRING_SUFFIX_LONG;
    if (tkt_LoadAnsiString(module, stringBase + which, format, sizeof format) == 0) return FALSE;
    // The loaded text serves as the printf format itself and gets a single int, so a translation
    // must keep to one matching conversion.
    std::snprintf(suffix, sizeof suffix, format, count - 1);
    size_t keep = std::strlen(full);
    if (keep >= 20) keep = CutOnCharacter(full, 20);
    const size_t take = std::min(std::strlen(suffix), sizeof full - 1 - keep);
    std::memcpy(full + keep, suffix, take);
    full[keep + take] = 0;
  }
  // The name is stored before the number is worked out, so it may be filled even when the call
  // then answers FALSE.
  std::memcpy(name, full, std::strlen(full) + 1);
  // Number: the prefix of a number of kind 1, the number, at most 31
  // bytes; with more destinations a mark that others follow.
  std::string text;
  if (entry.kind == 1) {
    char prefix[kStringChars + 1] = {};
    if (tkt_LoadAnsiString(module, stringBase + TKT_STRING_NUMBER_PREFIX, prefix,
                           sizeof prefix) == 0) {
      return FALSE;
    }
    text = prefix;
  }
  char digits[33] = {};
  ToAnsi(entry.number, digits, 31);
  text += digits;
  char cut[33] = {};
  // cut starts zeroed and takes at most 31 bytes, so it stays terminated.
  std::memcpy(cut, text.c_str(), CutOnCharacter(text.c_str(), 31));
  if (count > 1) {
    // From 29 bytes on, the number is shortened to 25 and gets the other mark: 30 bytes become 25,
    // leaving 7 for the mark. A 28-byte number is kept whole, with 4 bytes left.
    const bool longText = std::strlen(cut) >= 29;
    char mark[kStringChars + 1] = {};
    if (tkt_LoadAnsiString(module, stringBase + (longText ? TKT_STRING_CUT : TKT_STRING_MORE), mark,
                           sizeof mark) == 0) {
      return FALSE;
    }
    if (longText) cut[CutOnCharacter(cut, 25)] = 0;
    std::strncat(cut, mark, 32 - std::strlen(cut));
    cut[CutOnCharacter(cut, 32)] = 0;
  }
  std::memcpy(number, cut, std::strlen(cut) + 1);
  return TRUE;
}

BOOL tkt_FillJobIdentity(const JobIdentityInput* input, JobIdentity* record,
                         JobIdentityDesc* desc) {
  if (input == nullptr || record == nullptr || desc == nullptr) return FALSE;
  // Clearing both structures leaves unused texts empty and unused pointers null, such as the
  // destination pointers of a job that is not a direct fax.
  std::memset(record, 0, sizeof *record);
  std::memset(desc, 0, sizeof *desc);
  // The result is ignored on purpose of the flow here: without a printer or port the two texts
  // stay empty and the rest is still filled.
  tkt_GetPrinterAndPort(input, record->printerName, record->portName);
  if (!tkt_GetJobOwner(input, record->jobOwner)) {
    std::memcpy(record->jobOwner, kUnknownUser, sizeof kUnknownUser);
  }
  ToAnsi(input->documentName, record->documentName, 260);

  // A fax job whose setting says 1 here is handled like an ordinary job, with a kind text and no
  // destination.
  const bool directFax = input->faxJob != 0 && Word(input, DDMID_FAX_NOT_DIRECT) != 1;
  desc->jobKind = JobKind(input, directFax);
  if (directFax) {
    desc->directFax = 1;
    if (!tkt_FormatFaxDestination(input->resourceModule, input->faxList, input->destinationIndex,
                                  input->destinationCount, record->destinationName,
                                  record->destinationNumber, input->stringBase)) {
      return FALSE;
    }
    desc->destinationName = record->destinationName;
    desc->destinationNumber = record->destinationNumber;
  } else {
    switch (desc->jobKind) {
      case 8:
        ToAnsi(Text(input, DDMID_SAVE_FILE_NAME), record->jobKindText, 80);
        break;
      case 9:
        if (!tkt_BuildBoxText(input, record->jobKindText)) return FALSE;
        break;
      // Kinds 0, 3, 4 and 5 come here; the fax kinds 1 and 6 took the branch above.
      default:
        if (!tkt_GetOptionName(input, record->jobKindText)) return FALSE;
        break;
    }
    if (desc->jobKind == 5) {
      desc->hour = static_cast<BYTE>(Word(input, DDMID_DELAY_HOUR));
      desc->minute = static_cast<BYTE>(Word(input, DDMID_DELAY_MINUTE));
    }
    desc->setting320 = Word(input, DDMID_STAPLE) != 0 ? 1 : 0;
    desc->jobKindText = record->jobKindText;
  }
  // These pointers lead into record, so the descriptor is usable only as long as the record
  // exists.
  desc->portName = record->portName;
  desc->documentName = record->documentName;
  desc->printerName = record->printerName;
  desc->jobOwner = record->jobOwner;
  desc->reserved = record->reserved;
  return TRUE;
}

DWORD tkt_BuildJobIdentity(const JobIdentityInput* input, char* ticket) {
  if (input == nullptr || ticket == nullptr) return 0;
  auto record = std::make_unique<JobIdentity>();
  JobIdentityDesc desc{};
  if (!tkt_FillJobIdentity(input, record.get(), &desc)) return 0;
  JobIdentityDesc copy = desc;
  DWORD result = 0;
  // The hook gets a copy of the descriptor, but its pointers still lead into record, which is
  // freed on return. Any answer other than 1 discards the result.
  if (cns_SubmitJobRecord(&result, ticket, &copy) != 1) result = 0;
  return result;
}
