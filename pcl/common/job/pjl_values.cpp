// Values of the PJL records that name a setting: by the setting's type, or
// by the writers of the settings that need their own words (paper names,
// feed edges, the copy count, document and user names, the number list,
// time stamps, the one-shot text).
#include "job/pjl.h"

#include "description/ddd.h"
#include "description/ddd_db.h"
#include "ddmid.h"
#include "description/dm.h"
#include "util/utl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns settings into text placed after a caller's prefix. pjl_WriteSpecialValue chooses by
// setting number: some settings have a writer of their own, and the rest go to
// pjl_WriteSettingValue, which formats by stored type. Words and numbers made here pass through
// PutWithPrefix or pjl_PutPair unchanged, while text from users passes through PutUserValue or
// PutUserAnsi, which clean it and keep room for the end of the line. The helpers further down
// filter, check and cut names in the ANSI code page, because the limits count bytes there.
constexpr WORD kUserPaperLookup = 262;
constexpr SHORT kFaxModel = 2;
// Leaves the buffer's free room as the only bound on a value.
constexpr DWORD kNoLimit = 0xFFFFFFFF;
// What may follow a value on its line: a closing quote and the line end.
constexpr DWORD kValueReserve = 2;
constexpr INT kUserNameBytes = 255;
// Includes the terminating 0, so the text itself has at most 48 bytes.
constexpr DWORD kOnceStringBytes = 49;

constexpr WCHAR kUnknownUser[] = u"UnknownUser";

struct PaperName {
  WORD code;
  const WCHAR* name;
};
// clang-format off
constexpr PaperName kPaperNames[] = {
    {8, u"A3"},          {9, u"A4"},         {11, u"A5"},          {70, u"A6"},
    {12, u"B4"},         {13, u"B5"},        {1, u"INCH85_11"},    {14, u"INCH85_13"},
    {43, u"HAGAKI"},     {5, u"INCH85_14"},  {3, u"INCH11_17"},    {6, u"INCH55_85"},
    {259, u"INCH8_10"},  {260, u"INCH12_18"}, {261, u"SRA3"},      {257, u"8KAI"},
    {258, u"16KAI"},     {262, u"UNFIXED:%hu:%hu"},
};
// clang-format on

constexpr PjlByteRange kNameSingle[] = {{0x20, 0x7E}, {0xA1, 0xDF}};
// A pair is compared as one number, lead byte high: 0x82 followed by 0xA0 is 0x82A0. The trail
// byte is not checked on its own.
constexpr PjlByteRange kNameDouble[] = {{0x8140, 0xFCFC}};
// Holds no value: no double-byte character passes.
constexpr PjlByteRange kNameNoDouble[] = {{0xFCFC, 0x8140}};

const PjlJobContext* Context(const PjlComposer* composer) { return composer->context; }

// Folds each status other than 1 into false, for callers that do not pass the exact error on.
bool ReadWord(const PjlComposer* composer, WORD ddmid, WORD* value) {
  *value = 0;
  return pjl_GetSettingValue(ddmid, Context(composer), VALTYPE_WORD, value) == 1;
}

bool ReadByte(const PjlComposer* composer, WORD ddmid, BYTE* value) {
  *value = 0;
  return pjl_GetSettingValue(ddmid, Context(composer), VALTYPE_BYTE, value) == 1;
}

// Copies byte by byte, which is right only for ASCII; text in a code page must go through
// PutUserAnsi instead.
std::u16string Widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// The prefix, then a number or word of the driver's own.
INT PutWithPrefix(LPCWSTR prefix, const std::string& text, PjlBuffer* out) {
  return pjl_PutPair(prefix, Widen(text).c_str(), out);
}

// The prefix, then a value that came from a user.
INT PutUserValue(LPCWSTR prefix, LPCWSTR text, PjlBuffer* out) {
  const INT first = pjl_PutText(prefix, out);
  if (first < 0) return first;
  // Only the value is cut to fit. The prefix goes in whole or the call fails.
  const INT second = pjl_PutValue(text, kNoLimit, kValueReserve, out);
  return second < 0 ? second : first + second;
}

INT PutUserAnsi(LPCWSTR prefix, LPCSTR text, DWORD limit, PjlBuffer* out) {
  const INT first = pjl_PutText(prefix, out);
  if (first < 0) return first;
  // In UTF-8 mode the text is converted first, so the limit counts converted bytes.
  const INT second = pjl_PutValueAnsi(text, limit, kValueReserve, out);
  return second < 0 ? second : first + second;
}

// A failed conversion gives an empty string, the same as null or empty text.
std::string Ansi(LPCWSTR text) {
  std::string bytes;
  if (text == nullptr || text[0] == 0) return bytes;
  const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return bytes;
  bytes.resize(static_cast<size_t>(needed));
  WideCharToMultiByte(CP_ACP, 0, text, -1, bytes.data(), needed, nullptr, nullptr);
  bytes.resize(static_cast<size_t>(needed) - 1);
  return bytes;
}

// Both ends are inclusive, and a range whose low is above its high matches nothing.
bool InRanges(WORD value, const PjlByteRange* ranges, INT count) {
  for (INT i = 0; i < count; ++i) {
    if (value >= ranges[i].low && value <= ranges[i].high) return true;
  }
  return false;
}

// Setting 435 without its leading zeros.
INT WriteBoxNumber(PjlComposer* composer, LPCWSTR prefix, PjlBuffer* out) {
  const WCHAR* text = nullptr;
  const INT status =
      pjl_GetSettingValue(DDMID_DELAY_TEXT, Context(composer), VALTYPE_STRING, &text);
  if (status != 1) return status;
  if (text == nullptr) text = u"";
  while (*text == u'0') ++text;
  // "007" is written as 7, and a text of zeros alone leaves just the prefix.
  return PutUserValue(prefix, text, out);
}

}  // namespace

// The value arrives in a 64-bit slot whatever its type. The reported size is checked before a
// number is narrowed, so a mismatch gives an error instead of a wrong number.
INT pjl_WriteSettingValue(PjlComposer* composer, LPCWSTR prefix, WORD ddmid, PjlBuffer* out) {
  if (composer == nullptr || out == nullptr) return PJL_E_WRITER;
  const PjlJobContext* context = Context(composer);
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  const WORD status =
      dm_GetValue(ddmid, context->settings, context->printerData, &type, &size, &value);
  if (status == DMA_STATUS_NO_RANGE) return PJL_E_RANGE;
  if (status != 0) return PJL_E_SETTING;
  char number[32];
  switch (type) {
    // Exactly 1 is ON; any other value, 2 included, is written as OFF.
    case VALTYPE_BOOL:
      if (size != 4) return PJL_E_SETTING_SIZE;
      return PutWithPrefix(prefix, static_cast<DWORD>(value) == 1 ? "ON" : "OFF", out);
    // The sign depends on the type: the bits 0xFFFF are written as -1 here and as 65535 for a
    // WORD.
    case VALTYPE_SHORT:
      if (size != 2) return PJL_E_SETTING_SIZE;
      std::snprintf(number, sizeof number, "%hd", static_cast<SHORT>(value));
      return PutWithPrefix(prefix, number, out);
    case VALTYPE_WORD:
      if (size != 2) return PJL_E_SETTING_SIZE;
      std::snprintf(number, sizeof number, "%hu", static_cast<WORD>(value));
      return PutWithPrefix(prefix, number, out);
    case VALTYPE_LONG:
    case VALTYPE_FONTLONG:
      if (size != 4) return PJL_E_SETTING_SIZE;
      std::snprintf(number, sizeof number, "%d", static_cast<LONG>(value));
      return PutWithPrefix(prefix, number, out);
    case VALTYPE_DWORD:
      if (size != 4) return PJL_E_SETTING_SIZE;
      std::snprintf(number, sizeof number, "%u", static_cast<DWORD>(value));
      return PutWithPrefix(prefix, number, out);
    case VALTYPE_BYTE:
      if (size != 1) return PJL_E_SETTING_SIZE;
      std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(static_cast<BYTE>(value)));
      return PutWithPrefix(prefix, number, out);
    // The slot holds a pointer to the text; a null one writes the prefix with nothing after it.
    case VALTYPE_STRING:
      // A user's text: cleaned so it cannot end the line or the quotes.
      return PutUserValue(prefix, reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(value)),
                          out);
    case VALTYPE_FLOAT:
      return PJL_E_VALUE_TYPE;
    default:
      return PJL_E_WRITER;
  }
}

INT pjl_WriteSpecialValue(PjlComposer* composer, LPCWSTR prefix, WORD ddmid, PjlBuffer* out) {
  if (composer == nullptr || out == nullptr) return PJL_E_WRITER;
  switch (ddmid) {
    case DDMID_COPIES:
      return pjl_WriteFixedOrValue(composer, prefix, out);
    case DDMID_ONCE_STRING:
      return pjl_WriteOnceString(composer, prefix, out);
    case DDMID_SPECIAL_PAPER:
    case DDMID_SPECIAL_PAPER_2:
      return pjl_WritePaperName(composer, prefix, ddmid, out);
    case DDMID_SPECIAL_FEED:
    case DDMID_PAPER_FEED:
      return pjl_WriteFeedEdge(composer, prefix, ddmid, out);
    case DDMID_DELAY_TEXT:
      return WriteBoxNumber(composer, prefix, out);
    case DDMID_JOB_NAME: {
      WORD rule = 0;
      const INT status =
          pjl_GetSettingValue(DDMID_JOB_NAME_SOURCE, Context(composer), VALTYPE_WORD, &rule);
      if (status != 1) return status;
      // Rule 1 takes the name from the document and rule 0 from the setting; other rules are
      // refused rather than guessed.
      if (rule == 1) return pjl_WriteDocumentName(composer, prefix, out);
      if (rule != 0) return PJL_E_NAME_RULE;
      // Only a failed read is negative. An empty name gives 101 and is still written, as an empty
      // value.
      if (pjl_ClassifyString(DDMID_JOB_NAME, Context(composer)) < 0) return PJL_E_MODEL;
      return pjl_WriteSettingValue(composer, prefix, DDMID_JOB_NAME, out);
    }
    case DDMID_INSERT_PAGES:
      return pjl_WriteNumberList(composer, prefix, out);
    case DDMID_PJL_USER_NAME:
      return pjl_WriteUserName(composer, prefix, out);
    case DDMID_JOB_TICKET_SUPPORT: {
      const PjlJobContext* context = Context(composer);
      if (context->ticketPresent != 1) return 0;
      // One byte longer than the field and zero-filled, so a ticket that fills the field still
      // ends in a 0.
      char ticket[sizeof context->ticketText + 1] = {};
      std::memcpy(ticket, context->ticketText, sizeof context->ticketText);
      return PutUserAnsi(prefix, ticket, kNoLimit, out);
    }
    case DDMID_PJL_DELAY_TIME:
      return pjl_WriteDelayTime(composer, prefix, out);
    case DDMID_PJL_DOCUMENT_NAME:
      return pjl_WriteDocumentName(composer, prefix, out);
    default:
      if (ddd_GetFaxCapability(composer->model) == kFaxModel) {
        // Zero means that this is not a timed send, and the setting is then written like any
        // other.
        const INT fax = pjl_WriteFaxSendTime(composer, prefix, ddmid, out);
        if (fax != 0) return fax;
      }
      return pjl_WriteSettingValue(composer, prefix, ddmid, out);
  }
}

// The fixed 1 needs all five conditions. They are tested from left to right, so the settings are
// not read unless every bit of the copy rule is set.
INT pjl_WriteFixedOrValue(PjlComposer* composer, LPCWSTR prefix, PjlBuffer* out) {
  const PjlJobContext* context = Context(composer);
  auto effective = [&](WORD ddmid, WORD type) {
    return utl_GetEffectiveInt(context->settings, context->printerData, ddmid, type);
  };
  // A printer that collates the copies itself gets one copy per job.
  if ((composer->flags & PJL_FLAG_COPY_RULE) == PJL_FLAG_COPY_RULE &&
      effective(DDMID_HARD_DISK, VALTYPE_BOOL) == 0 &&
      effective(DDMID_RAM_DISK, VALTYPE_BOOL) == 0 &&
      static_cast<DWORD>(effective(DDMID_XL_CLASS, VALTYPE_DWORD)) >= 0x1010903 &&
      static_cast<SHORT>(effective(DDMID_COLLATE, VALTYPE_SHORT)) == 1) {
    // A setting of 10 copies is written as 1 here.
    return PutWithPrefix(prefix, "1", out);
  }
  return pjl_WriteSettingValue(composer, prefix, DDMID_COPIES, out);
}

// Writes the stored text while the job ticket setting is 0, then clears it. The settings store
// itself is modified.
INT pjl_WriteOnceString(PjlComposer* composer, LPCWSTR prefix, PjlBuffer* out) {
  const PjlJobContext* context = Context(composer);
  DWORD sent = 0;
  INT status = pjl_GetSettingValue(DDMID_JOB_TICKET, context, VALTYPE_BOOL, &sent);
  if (status != 1) return status;
  const WCHAR* slot = nullptr;
  status = pjl_GetSettingValue(DDMID_ONCE_STRING, context, VALTYPE_STRING, &slot);
  if (status != 1) return status;
  if (slot == nullptr) return 0;
  // The field holds single-byte text; one that fills it is cut to 48.
  auto* bytes = const_cast<char*>(reinterpret_cast<const char*>(slot));
  // Only the first 48 bytes are searched, so the read below cannot run past the field; a missing 0
  // is put at index 48.
  if (std::memchr(bytes, 0, kOnceStringBytes - 1) == nullptr) bytes[kOnceStringBytes - 1] = 0;
  if (sent != 0 || bytes[0] == 0) return 0;
  const INT wrote = PutUserAnsi(prefix, bytes, kOnceStringBytes - 1, out);
  // The text is cleared only after a successful write, so a failed one leaves it in place for
  // another try.
  if (wrote < 0) return wrote;
  // Written once: later headers of the job leave it out.
  const char empty[1] = {0};
  const char* emptyText = empty;
  ULONGLONG address = 0;
  // The setter takes a 64-bit slot, zeroed above, so a 32-bit pointer leaves no stray upper half.
  std::memcpy(&address, &emptyText, sizeof emptyText);
  // If the setter refuses, the first byte is cleared directly in the stored field.
  if (dm_SetValue(DDMID_ONCE_STRING, context->settings, context->printerData, VALTYPE_STRING, 1,
                  &address) != 0)
    bytes[0] = 0;
  return wrote;
}

INT pjl_WritePaperName(PjlComposer* composer, LPCWSTR prefix, WORD ddmid, PjlBuffer* out) {
  WORD code = 0;
  const INT status = pjl_GetSettingValue(ddmid, Context(composer), VALTYPE_WORD, &code);
  if (status != 1) return status;
  // All user papers share the row of code 262. That row only proves the code is known; its pattern
  // is not used, since the text is built below.
  const bool user = dm_IsUserPaperCode(code);
  const WORD lookup = user ? kUserPaperLookup : code;
  const PaperName* row = nullptr;
  for (const PaperName& p : kPaperNames) {
    if (p.code == lookup) row = &p;
  }
  // A code without a row is an error, not a number in the output.
  if (row == nullptr) return PJL_E_MODEL;
  if (!user) return pjl_PutPair(prefix, row->name, out);

  WORD width = 0, height = 0, feed = 0;
  INT result = pjl_GetUserPaperSize(Context(composer), code, &width, &height);
  if (result != 1) return result;
  result = pjl_GetCustomFeedSetting(Context(composer), &feed);
  if (result != 1) return result;
  // Rounds tenths of a millimetre to whole ones: 2104 becomes 210 and 2105 becomes 211.
  const unsigned w = (width + 5u) / 10u, h = (height + 5u) / 10u;
  char text[40];
  // Feed 2 puts the width first. A paper of 210 by 297 gives UNFIXED:210:297 then, and
  // UNFIXED:297:210 for any other feed.
  std::snprintf(text, sizeof text, "UNFIXED:%u:%u", feed == 2 ? w : h, feed == 2 ? h : w);
  return PutWithPrefix(prefix, text, out);
}

// Finds the paper's print form by the name built from its slot. Forms are measured in thousandths
// of a millimetre and the result is in tenths, so 210000 becomes 2100.
INT pjl_GetUserPaperSize(const PjlJobContext* context, WORD code, WORD* width, WORD* height) {
  if (context == nullptr || width == nullptr || height == nullptr) return PJL_E_MODEL;
  const INT slot = dm_UserPaperSlotFromCode(code);
  WCHAR name[UTL_USER_PAPER_NAME_CHARS + 2] = {};
  if (slot < 0 || !utl_MakeUserPaperName(static_cast<WORD>(slot), name)) return PJL_E_MODEL;
  DWORD needed = 0;
  // This call is meant to fail: it has no buffer and only reports the size needed.
  GetFormW(context->printerHandle, name, 1, nullptr, 0, &needed);
  if (needed < sizeof(FORM_INFO_1W)) return PJL_E_MODEL;
  // The block must hold more than the structure, because the strings it points to follow it.
  std::vector<BYTE> block(needed);
  if (!GetFormW(context->printerHandle, name, 1, block.data(), needed, &needed)) return PJL_E_MODEL;
  FORM_INFO_1W form;
  std::memcpy(&form, block.data(), sizeof form);
  *width = static_cast<WORD>((form.Size.cx + 50) / 100);
  *height = static_cast<WORD>((form.Size.cy + 50) / 100);
  return 1;
}

INT pjl_GetCustomFeedSetting(const PjlJobContext* context, WORD* feed) {
  if (context == nullptr || feed == nullptr) return PJL_E_MODEL;
  WORD source = 0;
  INT status = pjl_GetSettingValue(DDMID_INSERT_SHEET_TRAY, context, VALTYPE_WORD, &source);
  if (status != 1) return status;
  // Sources 4 and 264 each have a feed setting of their own; 0 marks a source without one, which
  // is an error.
  const WORD setting = source == 4 ? DDMID_SPECIAL_FEED : source == 264 ? DDMID_SPECIAL_FEED_2 : 0;
  if (setting == 0) return PJL_E_MODEL;
  status = pjl_GetSettingValue(setting, context, VALTYPE_WORD, feed);
  return status;
}

// The special feed setting counts only if a cover, end sheet or insert sheet is on and drawn from
// tray 4. Otherwise the general paper feed decides, even when the caller asked for the special
// one.
INT pjl_WriteFeedEdge(PjlComposer* composer, LPCWSTR prefix, WORD ddmid, PjlBuffer* out) {
  bool manual = false;
  if (ddmid == DDMID_SPECIAL_FEED) {
    constexpr WORD kPairs[3][2] = {{DDMID_COVER_FROM_SPECIAL_TRAY, DDMID_COVER_TRAY_2},
                                   {DDMID_END_SHEET, DDMID_END_SHEET_TRAY},
                                   {DDMID_INSERT_SHEETS, DDMID_INSERT_SHEET_TRAY}};
    for (const auto& pair : kPairs) {
      WORD a = 0, b = 0;
      // One matching pair is enough, and a setting that cannot be read simply does not match.
      if (ReadWord(composer, pair[0], &a) && ReadWord(composer, pair[1], &b) && a == 1 && b == 4)
        manual = true;
    }
  }
  WORD feed = 0;
  if (manual) {
    const INT status =
        pjl_GetSettingValue(DDMID_SPECIAL_FEED, Context(composer), VALTYPE_WORD, &feed);
    if (status != 1) return status;
  } else {
    // This setting is stored as a byte and the special one as a word, so each is read with its own
    // type.
    BYTE edge = 0;
    const INT status =
        pjl_GetSettingValue(DDMID_PAPER_FEED, Context(composer), VALTYPE_BYTE, &edge);
    if (status != 1) return status;
    feed = edge;
  }
  // Only 2 means SEF; every other value, 0 included, is written as LEF.
  return pjl_PutPair(prefix, feed == 2 ? u"SEF" : u"LEF", out);
}

INT pjl_WriteDocumentName(PjlComposer* composer, LPCWSTR prefix, PjlBuffer* out) {
  const LPCWSTR given = Context(composer)->documentName;
  if (given == nullptr) return 0;
  // A character the name rules refuse (a line end, say) is replaced, not
  // the whole name dropped: the job's name line pairs with its end line.
  const bool longNames = (composer->flags & PJL_FLAG_LONG_NAMES) != 0;
  // Without long names no double-byte character passes, so each becomes an underscore.
  const PjlByteRange* dbcs = longNames ? kNameDouble : kNameNoDouble;
  std::u16string name;
  for (const WCHAR* c = given; *c != 0; ++c) {
    const WCHAR one[2] = {*c, 0};
    // Characters are tested one at a time, so the last argument must ask for the lenient check:
    // the strict one refuses text made only of spaces, and each space would turn into an
    // underscore.
    const bool kept =
        pjl_CheckCharset(one, kNameSingle, 2, dbcs, 1, nullptr, 0, nullptr, 0, 1) == 1;
    name += kept ? *c : u'_';
  }
  // Counted in ANSI bytes, so 24 holds 24 letters or 12 double-byte characters.
  const size_t limit = longNames ? 24 : 12;
  if (Ansi(name.c_str()).size() <= limit) return PutUserValue(prefix, name.c_str(), out);
  // Without long names a name over 12 bytes is left out; only the long form is cut.
  if (!longNames) return 0;
  // Truncation copies at most the whole name and a 0, so this room is enough.
  std::u16string cut(name.size() + 1, u'\0');
  pjl_TruncateToBytes(name.c_str(), cut.data(), static_cast<INT>(limit));
  return PutUserValue(prefix, cut.c_str(), out);
}

// Reads a run of consecutive setting numbers, so the first and last must enclose only page
// settings. One failed read ends the whole list.
INT pjl_WriteNumberList(PjlComposer* composer, LPCWSTR prefix, PjlBuffer* out) {
  std::vector<SHORT> kept;
  for (WORD ddmid = DDMID_INSERT_PAGES; ddmid <= DDMID_LAST_INSERT_PAGES; ++ddmid) {
    WORD raw = 0;
    const INT status = pjl_GetSettingValue(ddmid, Context(composer), VALTYPE_WORD, &raw);
    if (status != 1) return status;
    const auto value = static_cast<SHORT>(raw);
    // Keeps 2 to 9998. The signed type makes 0xFFFF a -1, which is dropped as well.
    if (value > 1 && value < 9999) kept.push_back(value);
  }
  if (kept.empty()) return 0;
  std::sort(kept.begin(), kept.end());
  // Only neighbouring duplicates are removed, so the sort must come first: 12, 3, 12 and 0 end up
  // as 3:12.
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  std::string text;
  for (SHORT v : kept) {
    if (!text.empty()) text += ':';
    text += std::to_string(v);
  }
  return PutWithPrefix(prefix, text, out);
}

INT pjl_WriteUserName(PjlComposer* composer, LPCWSTR prefix, PjlBuffer* out) {
  // A service printing is not the job's owner: the owner rule of the job
  // side names who asked for the job.
  WCHAR owner[PJL_OWNER_CHARS + 1] = {};
  // The result need not be tested, because a failure leaves the name empty and the check below
  // handles that.
  pjl_OwnerName(owner, Context(composer)->jobOwner);
  char name[kUserNameBytes + 1] = {};
  if (owner[0] == 0) {
    std::memcpy(name, "UnknownUser", sizeof "UnknownUser");
  } else {
    pjl_FilterUserName(owner, name, kUserNameBytes);
  }
  return PutUserAnsi(prefix, name, kUserNameBytes, out);
}

// One refused character replaces the whole name with UnknownUser, while a name that is merely too
// long is cut. The buffer needs maxBytes + 1 bytes.
void pjl_FilterUserName(LPCWSTR user, char* name, INT maxBytes) {
  if (name == nullptr || maxBytes <= 0) return;
  const std::string unknown = Ansi(kUnknownUser);
  const std::string bytes = Ansi(user);
  bool ok = !bytes.empty();
  bool onlySpaces = true;
  // End of the last whole character that fits. With a limit of 5, three double-byte characters
  // leave it at 4.
  size_t keep = 0;
  // Runs on past the limit, so a refused character in the part to be cut still rejects the name.
  for (size_t i = 0; ok && i < bytes.size();) {
    const auto lead = static_cast<BYTE>(bytes[i]);
    if (lead >= 0x81 && lead <= 0xFC && IsDBCSLeadByteEx(CP_ACP, lead)) {
      // A lead byte at the very end gets a trail of 0, which the range check refuses.
      const BYTE trail = i + 1 < bytes.size() ? static_cast<BYTE>(bytes[i + 1]) : 0;
      if (trail < 0x40 || trail > 0xFC) {
        ok = false;
        break;
      }
      // The pair 0x8140 counts as a space, so a name made only of such pairs is replaced too.
      if (!(lead == 0x81 && trail == 0x40)) onlySpaces = false;
      if (i + 2 <= static_cast<size_t>(maxBytes)) keep = i + 2;
      i += 2;
      continue;
    }
    if (!InRanges(lead, kNameSingle, 2)) {
      ok = false;
      break;
    }
    if (lead != 0x20) onlySpaces = false;
    if (i + 1 <= static_cast<size_t>(maxBytes)) keep = i + 1;
    ++i;
  }
  const std::string chosen = ok && !onlySpaces ? bytes.substr(0, keep) : unknown;
  // The replacement has not been measured against the limit, so it is cut here.
  const size_t n = std::min(chosen.size(), static_cast<size_t>(maxBytes));
  std::memcpy(name, chosen.data(), n);
  name[n] = 0;
}

INT pjl_WriteDelayTime(PjlComposer* composer, LPCWSTR prefix, PjlBuffer* out) {
  BYTE hour = 0, minute = 0;
  if (!ReadByte(composer, DDMID_DELAY_HOUR, &hour) ||
      !ReadByte(composer, DDMID_DELAY_MINUTE, &minute))
    return PJL_E_SETTING;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  SYSTEMTIME day = now;
  // Hours and minutes are compared as one number: 9:05 is 905, which is below 1430, so it moves to
  // tomorrow. The current minute itself still counts as today.
  if (hour * 100 + minute < now.wHour * 100 + now.wMinute) {
    // The time has passed today: the job waits for it tomorrow.
    FILETIME file{};
    if (!SystemTimeToFileTime(&now, &file)) return 0;
    // File time counts units of 100 nanoseconds, and 864000000000 of them make 24 hours. Adding
    // them here lets the system carry month and year ends: 31 December becomes 1 January.
    ULONGLONG t =
        (static_cast<ULONGLONG>(file.dwHighDateTime) << 32 | file.dwLowDateTime) + 864000000000ULL;
    file.dwLowDateTime = static_cast<DWORD>(t);
    file.dwHighDateTime = static_cast<DWORD>(t >> 32);
    if (!FileTimeToSystemTime(&file, &day)) return 0;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%04d:%02d:%02d:%02d:%02d", day.wYear, day.wMonth, day.wDay,
                hour, minute);
  return PutWithPrefix(prefix, text, out);
}

// Answers 0 for any setting other than a timed send that is switched on, which tells
// pjl_WriteSpecialValue to go on with the ordinary value.
INT pjl_WriteFaxSendTime(PjlComposer* composer, LPCWSTR prefix, WORD ddmid, PjlBuffer* out) {
  if (prefix == nullptr || composer == nullptr || composer->context == nullptr || out == nullptr) {
    return PJL_E_JOBATTR_KEY;
  }
  WORD timed = 0;
  if (ddmid != DDMID_FAX_TIMED_SEND || !ReadWord(composer, DDMID_FAX_TIMED_SEND, &timed) ||
      timed != 1)
    return 0;
  WORD hour = 0, minute = 0;
  ReadWord(composer, DDMID_FAX_SEND_HOUR, &hour);
  ReadWord(composer, DDMID_FAX_SEND_MINUTE, &minute);
  char text[16];
  // Both parts are padded to two digits: 9 and 5 give 09:05.
  std::snprintf(text, sizeof text, "%02u:%02u", hour, minute);
  return PutWithPrefix(prefix, text, out);
}

// Returns 0 for equal and 1 for different; a read that does not succeed passes its own status on.
// The value must point to data of the size the type implies.
INT pjl_CompareSetting(WORD ddmid, const PjlJobContext* context, WORD type, const void* value) {
  if (value == nullptr) return PJL_E_SETTING;
  switch (type) {
    case VALTYPE_BOOL:
    case VALTYPE_LONG:
    case VALTYPE_DWORD:
    case VALTYPE_FONTLONG: {
      DWORD a = 0, b = 0;
      const INT s = pjl_GetSettingValue(ddmid, context, type, &a);
      if (s != 1) return s;
      // Copied rather than dereferenced, so the caller's pointer need not be aligned.
      std::memcpy(&b, value, sizeof b);
      return a != b ? 1 : 0;
    }
    case VALTYPE_SHORT:
    case VALTYPE_WORD: {
      WORD a = 0, b = 0;
      const INT s = pjl_GetSettingValue(ddmid, context, type, &a);
      if (s != 1) return s;
      std::memcpy(&b, value, sizeof b);
      return a != b ? 1 : 0;
    }
    case VALTYPE_BYTE: {
      BYTE a = 0;
      const INT s = pjl_GetSettingValue(ddmid, context, type, &a);
      if (s != 1) return s;
      return a != *static_cast<const BYTE*>(value) ? 1 : 0;
    }
    case VALTYPE_STRING: {
      const WCHAR* a = nullptr;
      const INT s = pjl_GetSettingValue(ddmid, context, type, &a);
      if (s != 1) return s;
      const auto* b = static_cast<const WCHAR*>(value);
      // A stored null counts as empty text. The caller's text is compared whole and with case, and
      // must end in a 0.
      return std::u16string_view(a != nullptr ? a : u"") != std::u16string_view(b) ? 1 : 0;
    }
    default:
      return PJL_E_SETTING;
  }
}

// Sorts a setting into 101 for empty text, 102 for text and 103 for another type; a failed read
// gives a negative code.
INT pjl_ClassifyString(WORD ddmid, const PjlJobContext* context) {
  if (context == nullptr) return PJL_E_SETTING;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  const WORD status =
      dm_GetValue(ddmid, context->settings, context->printerData, &type, &size, &value);
  if (status == DMA_STATUS_NO_RANGE) return PJL_E_RANGE;
  if (status != 0) return PJL_E_SETTING;
  if (type != VALTYPE_STRING) return 103;
  const auto* text = reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(value));
  return text == nullptr || text[0] == 0 ? 101 : 102;
}

// Returns 1 when the ANSI form of the text passes each list, else 0. Bit 0 of the flags makes the
// check lenient towards empty and blank text.
INT pjl_CheckCharset(LPCWSTR text, const PjlByteRange* single, INT singleCount,
                     const PjlByteRange* dbcs, INT dbcsCount, const BYTE* refusedBytes,
                     INT refusedByteCount, const WORD* refusedPairs, INT refusedPairCount,
                     DWORD flags) {
  const std::string bytes = Ansi(text);
  const bool lenient = (flags & 1) != 0;
  if (bytes.empty()) return lenient ? 1 : 0;
  size_t spaces = 0, characters = 0;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<BYTE>(bytes[i]);
    if (IsDBCSLeadByteEx(CP_ACP, b)) {
      // A lead byte without a trail ends the scan, and the characters before it decide the result.
      if (i + 1 >= bytes.size()) break;
      const WORD pair = static_cast<WORD>(b << 8 | static_cast<BYTE>(bytes[i + 1]));
      // A null list here allows every pair, whereas a null list of single bytes, tested below,
      // refuses every single byte.
      if (dbcs != nullptr && !InRanges(pair, dbcs, dbcsCount)) return 0;
      for (INT r = 0; refusedPairs != nullptr && r < refusedPairCount; ++r) {
        if (refusedPairs[r] == pair) return 0;
      }
      if (pair == 0x8140) ++spaces;
      ++characters;
      i += 2;
      continue;
    }
    if (single == nullptr || !InRanges(b, single, singleCount)) return 0;
    for (INT r = 0; refusedBytes != nullptr && r < refusedByteCount; ++r) {
      if (refusedBytes[r] == b) return 0;
    }
    // Tabs and line ends count as blanks, but they get this far only if the caller's ranges admit
    // them.
    if ((b >= 0x09 && b <= 0x0D) || b == 0x20) ++spaces;
    ++characters;
    ++i;
  }
  if (characters > 0 && spaces == characters && !lenient) return 0;
  return 1;
}

// Copies whole characters while their ANSI bytes fit in n. The output needs room for as many units
// as the text has, plus the 0.
void pjl_TruncateToBytes(LPCWSTR text, LPWSTR out, INT n) {
  if (out == nullptr) return;
  out[0] = 0;
  if (text == nullptr) return;
  INT used = 0;
  size_t i = 0;
  for (; text[i] != 0;) {
    // A surrogate pair is one character.
    const size_t units =
        (text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ? 2
            : 1;
    char bytes[8];
    // Converting one character at a time gives its width in bytes. With n at 3, a two-byte
    // character and a letter fit, and whatever follows does not.
    const int width = WideCharToMultiByte(CP_ACP, 0, text + i, static_cast<int>(units), bytes,
                                          sizeof bytes, nullptr, nullptr);
    // Stops at the first character that does not fit or convert, so the result is a prefix of the
    // text with nothing skipped.
    if (width <= 0 || used + width > n) break;
    for (size_t u = 0; u < units; ++u) out[i + u] = text[i + u];
    used += width;
    i += units;
  }
  out[i] = 0;
}
