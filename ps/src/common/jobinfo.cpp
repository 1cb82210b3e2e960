// Job information: the item store, its filling from the spooler and the
// printer values, and the job-information record.
#include "jobinfo.h"

#include "jclheader.h"
#include "prnutil.h"
#include "ps_core.h"

#include <algorithm>
#include <cstring>

// Keeps job data as numbered, typed items in one heap block: a size word, a table of slots, then
// the item data. Setters check an item's type and capacity and mark its slot as set; getters and
// the serializer go by that mark. The Fill methods read spooler records and printer values through
// those setters, and Serialize and Deserialize carry the set items as a tagged record. The block
// is also its own image format, so a second object can start from a copy of it. Slots must be laid
// out before any setter runs, which InitDefaults does from the constructor.
struct JobInfo::Slot {
  DWORD id;
  DWORD type;
  DWORD max;
  DWORD offset;
  // Nonzero once a setter has stored a value. It lies past the first 16 bytes, so the
  // constructor's layout comparison ignores it and an image may differ in which items are set.
  BYTE set;
  BYTE reserved[3];
};
static_assert(sizeof(JobInfo::Slot) == 20);

namespace {

// `max` is a capacity in bytes, terminator included, even for wide texts: 522 bytes hold 260
// characters and their terminator. Row 0 is a filler that lets ids index the table directly.
struct ItemRow {
  DWORD type;
  DWORD max;
  bool wide;
};
// Items 1 to 19 in the order their data is laid out.
constexpr ItemRow kItems[kJobInfoItems + 1] = {
    {0, 0, false},
    {JOBINFO_DWORD, 4, false},    {JOBINFO_TEXT, 522, true},   {JOBINFO_TEXT, 257, true},
    {JOBINFO_TEXT, 33, false},    {JOBINFO_TEXT, 32, true},    {JOBINFO_TEXT, 261, false},
    {JOBINFO_WORD, 2, false},     {JOBINFO_WORD, 2, false},    {JOBINFO_TEXT, 129, false},
    {JOBINFO_TEXT, 81, false},    {JOBINFO_TEXT, 64, false},   {JOBINFO_TEXT, 64, false},
    {JOBINFO_TEXT, 64, false},    {JOBINFO_TEXT, 64, false},   {JOBINFO_BINARY, 536, false},
    {JOBINFO_TEXT, 64, false},    {JOBINFO_TEXT, 64, false},   {JOBINFO_TEXT, 64, false},
    {JOBINFO_TEXT, 129, false},
};
constexpr DWORD kSlotTable = 4;
// The table has room for ids 0 to 19, the first entry unused: 4 + 20 * 20 = 404. Slot offsets
// count from here.
constexpr DWORD kDataArea = 404;

constexpr DWORD SumOfMaxima() {
  DWORD sum = 0;
  for (int i = 1; i <= kJobInfoItems; ++i) {
    sum += kItems[i].max;
  }
  return sum;
}
// The maxima add up to 2436, so the data ends at byte 2840 and the last 4 bytes of the block stay
// spare. The total doubles as the layout mark in the first word, so a changed capacity makes older
// images fail the size check.
constexpr DWORD kDefaultSize = 408 + SumOfMaxima();
static_assert(kDefaultSize == 2844);

bool IsWideItem(int id) { return id >= 1 && id <= kJobInfoItems && kItems[id].wide; }

// Goes through memcpy because records pack their items without padding, so a value may start at
// any address.
DWORD Get32(const BYTE* p) {
  DWORD v = 0;
  std::memcpy(&v, p, 4);
  return v;
}
void Put32(BYTE* p, DWORD v) { std::memcpy(p, &v, 4); }

// Counts 16-bit units before the terminator, reading no further than `max` bytes. With an odd
// capacity the last byte is never looked at: 257 bytes give at most 128 units.
size_t WideLength(const BYTE* data, DWORD max) {
  size_t n = 0;
  while ((n + 1) * 2 <= max && (data[2 * n] != 0 || data[2 * n + 1] != 0)) {
    ++n;
  }
  return n;
}

}  // namespace

DWORD JobInfo::GetDefaultSize() { return kDefaultSize; }

// An allocation failure leaves block_ null, which valid() reports and the other methods tolerate.
// A rejected image leaves the object valid with its defaults.
JobInfo::JobInfo(const BYTE* image, DWORD image_size) {
  block_ = allocZeroed<BYTE>(kDefaultSize);
  if (block_ == nullptr) {
    return;
  }
  // Runs even when an image is given, since the slots built here are the reference the image is
  // compared with. System names are asked for only without an image.
  InitDefaults(image == nullptr);
  if (image == nullptr) {
    return;
  }
  // Only an image of this very layout is taken; anything else leaves the
  // defaults.
  if (image_size < kDefaultSize || Get32(image) != kDefaultSize) {
    return;
  }
  for (int id = 1; id <= kJobInfoItems; ++id) {
    // Compares id, type, max and offset of each slot. DataOf and the setters rely on these numbers
    // after the copy, so an image with a foreign offset must not get in.
    if (std::memcmp(image + kSlotTable + 20 * id, block_ + kSlotTable + 20 * id, 16) != 0) {
      return;
    }
  }
  std::memcpy(block_, image, kDefaultSize);
  // Texts end inside their slots whatever the image held.
  for (int id = 1; id <= kJobInfoItems; ++id) {
    if (GetItemType(id) == JOBINFO_TEXT) {
      BYTE* data = DataOf(id);
      const DWORD max = GetItemMaxSize(id);
      // Clears the last whole character of a wide slot or the last byte of a narrow one. For 257
      // bytes that is 256 - 2 = 254, so bytes 254 and 255 become the terminator.
      std::memset(data + (IsWideItem(id) ? (max & ~1u) - 2 : max - 1), 0, IsWideItem(id) ? 2 : 1);
    }
  }
}


JobInfo::~JobInfo() { freeMem(block_); }

DWORD JobInfo::image_size() const { return block_ != nullptr ? kDefaultSize : 0; }

// The single range check for item ids: a null result here turns into 0, FALSE or an empty value in
// the callers.
JobInfo::Slot* JobInfo::SlotOf(int id) const {
  if (block_ == nullptr || id < 1 || id > kJobInfoItems) {
    return nullptr;
  }
  return reinterpret_cast<Slot*>(block_ + kSlotTable + 20 * id);
}

BYTE* JobInfo::DataOf(int id) const {
  Slot* slot = SlotOf(id);
  return slot != nullptr ? block_ + kDataArea + slot->offset : nullptr;
}

// Drops all earlier values and set marks, then rebuilds the slots. Afterwards just the account,
// user and host items are set.
void JobInfo::InitDefaults(bool system_names) {
  if (block_ == nullptr) {
    return;
  }
  std::memset(block_, 0, kDefaultSize);
  Put32(block_, kDefaultSize);
  DWORD offset = 0;
  for (int id = 1; id <= kJobInfoItems; ++id) {
    Slot* slot = SlotOf(id);
    slot->id = static_cast<DWORD>(id);
    slot->type = kItems[id].type;
    slot->max = kItems[id].max;
    // Items are packed without alignment: item 7, a WORD, lands at offset 1109, an odd address in
    // the block. That is why numbers are copied in and out bytewise.
    slot->offset = offset;
    offset += kItems[id].max;
  }
  JobAccountInfo account{};
  InitJobAccountInfo(&account);
  SetItemAccountInfo(JOBINFO_ACCOUNT, &account);
  SetItemText(JOBINFO_USER, u"UnknownUser");
  SetItemText(JOBINFO_HOST, u"UnknownHost");
  if (!system_names) {
    return;
  }
  // The placeholder names are already stored, so a failed system call simply leaves them in place.
  WCHAR user[257] = {};
  DWORD chars = 257;
  if (GetUserNameW(user, &chars)) {
    SetItemText(JOBINFO_USER, user);
  }
  WCHAR host[16] = {};
  chars = 16;
  if (GetComputerNameW(host, &chars)) {
    SetItemText(JOBINFO_HOST, host);
  }
}

DWORD JobInfo::GetItemType(int id) const {
  const Slot* slot = SlotOf(id);
  return slot != nullptr ? slot->type : 0;
}

DWORD JobInfo::GetItemMaxSize(int id) const {
  const Slot* slot = SlotOf(id);
  return slot != nullptr ? slot->max : 0;
}

BOOL JobInfo::IsItemSet(int id) const {
  const Slot* slot = SlotOf(id);
  return slot != nullptr && slot->set != 0;
}

// Does not look at the set mark; an unset item reads as 0 because its data was cleared.
WORD JobInfo::GetItemWord(int id) const {
  if (GetItemType(id) != JOBINFO_WORD) {
    return 0;
  }
  WORD v = 0;
  std::memcpy(&v, DataOf(id), 2);
  return v;
}

DWORD JobInfo::GetItemDWord(int id) const {
  if (GetItemType(id) != JOBINFO_DWORD) {
    return 0;
  }
  return Get32(DataOf(id));
}

// Returns a pointer into the block, which the next setter for the item overwrites. An unset, wide
// or non-text item yields an empty string, not null.
LPCSTR JobInfo::GetItemString(int id) const {
  if (GetItemType(id) != JOBINFO_TEXT || !IsItemSet(id) || IsWideItem(id)) {
    return "";
  }
  return reinterpret_cast<LPCSTR>(DataOf(id));
}

LPCWSTR JobInfo::GetItemWideString(int id) const {
  if (!IsWideItem(id) || !IsItemSet(id)) {
    return u"";
  }
  return reinterpret_cast<LPCWSTR>(DataOf(id));
}

const BYTE* JobInfo::GetItemData(int id) const { return IsItemSet(id) ? DataOf(id) : nullptr; }

// Gives the number of bytes to serialize, 0 for an unset item. A wide "ab" counts 2 * 2 + 1 = 5;
// the missing second terminator byte is supplied by SetItemBytes, which clears the slot before
// copying. A set but empty text counts 1.
DWORD JobInfo::GetItemSize(int id) const {
  if (!IsItemSet(id)) {
    return 0;
  }
  const Slot* slot = SlotOf(id);
  switch (slot->type) {
    case JOBINFO_WORD:
      return 2;
    case JOBINFO_DWORD:
      return 4;
    case JOBINFO_BINARY:
      return slot->max;
    case JOBINFO_TEXT:
      if (IsWideItem(id)) {
        // The characters and the first byte of the terminator.
        return static_cast<DWORD>(2 * WideLength(DataOf(id), slot->max) + 1);
      }
      return static_cast<DWORD>(strnlen(reinterpret_cast<const char*>(DataOf(id)), slot->max) + 1);
    default:
      return 0;
  }
}

// Wide items are cut to fit, while narrow ones are stored whole or not at all. TRUE means that the
// item and text were acceptable, not that a narrow text was stored: if it cannot be converted
// without substitutes or does not fit, the earlier value stays.
BOOL JobInfo::SetItemText(int id, LPCWSTR text) {
  Slot* slot = SlotOf(id);
  if (slot == nullptr || text == nullptr || slot->type != JOBINFO_TEXT) {
    return FALSE;
  }
  BYTE* data = DataOf(id);
  if (IsWideItem(id)) {
    // Leaves one character for the terminator: the 32-byte host slot takes 15 characters, the
    // 257-byte user slot 127.
    const size_t room = (slot->max - 2) / 2;
    size_t n = wcslen(text);
    if (n > room) {
      n = room;
    }
    std::memset(data, 0, slot->max);
    std::memcpy(data, text, n * 2);
    slot->set = 1;
    return TRUE;
  }
  BOOL used_default = FALSE;
  char converted[1024] = {};
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, converted, sizeof(converted), nullptr,
                                        &used_default);
  // Only a whole conversion shorter than the slot is taken.
  if (bytes > 0 && !used_default && static_cast<DWORD>(bytes) <= slot->max &&
      static_cast<DWORD>(bytes - 1) < slot->max) {
    std::memset(data, 0, slot->max);
    std::memcpy(data, converted, static_cast<size_t>(bytes));
    slot->set = 1;
  }
  return TRUE;
}

// Takes narrow text items only and never truncates: a 64-byte slot accepts up to 63 bytes of text,
// and a longer one returns FALSE with the old value kept.
BOOL JobInfo::SetItemAnsi(int id, LPCSTR text) {
  Slot* slot = SlotOf(id);
  if (slot == nullptr || text == nullptr || slot->type != JOBINFO_TEXT || IsWideItem(id)) {
    return FALSE;
  }
  const size_t bytes = std::strlen(text) + 1;
  if (bytes > slot->max) {
    return FALSE;
  }
  std::memset(DataOf(id), 0, slot->max);
  std::memcpy(DataOf(id), text, bytes);
  slot->set = 1;
  return TRUE;
}

BOOL JobInfo::SetItemWord(int id, WORD value) {
  Slot* slot = SlotOf(id);
  if (slot == nullptr || slot->type != JOBINFO_WORD) {
    return FALSE;
  }
  std::memcpy(DataOf(id), &value, 2);
  slot->set = 1;
  return TRUE;
}

BOOL JobInfo::SetItemDWord(int id, DWORD value) {
  Slot* slot = SlotOf(id);
  if (slot == nullptr || slot->type != JOBINFO_DWORD) {
    return FALSE;
  }
  Put32(DataOf(id), value);
  slot->set = 1;
  return TRUE;
}

BOOL JobInfo::SetItemAccountInfo(int id, const JobAccountInfo* info) {
  Slot* slot = SlotOf(id);
  if (slot == nullptr || info == nullptr || slot->type != JOBINFO_BINARY) {
    return FALSE;
  }
  // Copies the slot's capacity, 536 bytes, so `info` must point to at least that many.
  std::memcpy(DataOf(id), info, slot->max);
  slot->set = 1;
  return TRUE;
}

// Accepts any item type and checks only the upper bound, so a number given fewer bytes than its
// width is filled up with zeros.
BOOL JobInfo::SetItemBytes(int id, const void* data, DWORD size) {
  Slot* slot = SlotOf(id);
  if (slot == nullptr || data == nullptr || size > slot->max) {
    return FALSE;
  }
  // The rest of the slot is cleared: a shorter text must not run on into
  // what an earlier, longer one left behind.
  BYTE* target = DataOf(id);
  std::memset(target, 0, slot->max);
  std::memcpy(target, data, size);
  if (slot->type == JOBINFO_TEXT) {
    // A text always ends inside its slot.
    if (IsWideItem(id)) {
      // A 257-byte slot filled with 128 units needs 258 bytes with its terminator, so the last
      // unit is given up. A text of 127 units needs 256 and stays whole.
      if (WideLength(target, slot->max) * 2 + 2 > slot->max) {
        std::memset(target + (slot->max & ~1u) - 2, 0, 2);
      }
    } else if (strnlen(reinterpret_cast<const char*>(target), slot->max) == slot->max) {
      target[slot->max - 1] = 0;
    }
  }
  slot->set = 1;
  return TRUE;
}

BOOL JobInfo::FillFromPrinter(HANDLE printer) {
  // The strings of the record point into this same block, so it must stay alive until SetItemText
  // has copied them.
  HeapPtr<BYTE> info(GetPrinterInfoBlock(printer, 5));
  if (!info) {
    return FALSE;
  }
  const auto* p = reinterpret_cast<PRINTER_INFO_5W*>(info.get());
  if (p->pPortName != nullptr) {
    SetItemText(JOBINFO_PORT, p->pPortName);
  }
  if (p->pPrinterName != nullptr) {
    SetItemText(JOBINFO_PRINTER, p->pPrinterName);
  }
  return TRUE;
}

BOOL JobInfo::FillFromJob(HANDLE printer, DWORD job_id) {
  // The spooler's level-1 record carries the document, user and machine
  // names this needs.
  HeapPtr<BYTE> info(GetJobInfoBlock(printer, job_id, 1));
  if (!info) {
    return FALSE;
  }
  const auto* job = reinterpret_cast<JOB_INFO_1W*>(info.get());
  if (job->pDocument != nullptr) {
    SetItemText(JOBINFO_DOCUMENT, job->pDocument);
  }
  if (job->pUserName != nullptr) {
    SetItemText(JOBINFO_USER, job->pUserName);
  }
  if (job->pMachineName != nullptr) {
    LPCWSTR machine = job->pMachineName;
    // Turns "\\PC1" into "PC1". Stripping comes before storing, so the prefix does not use up two
    // of the host item's 15 characters.
    if (machine[0] == u'\\' && machine[1] == u'\\') {
      machine += 2;
    }
    SetItemText(JOBINFO_HOST, machine);
  }
  return TRUE;
}

BOOL JobInfo::FillFromPrinterAndJob(HANDLE printer, DWORD job_id) {
  // Both sources are tried before the results are combined, so a failure of the first does not
  // skip the second. The job id is stored in either case.
  const BOOL printer_ok = FillFromPrinter(printer);
  const BOOL job_ok = FillFromJob(printer, job_id);
  SetItemDWord(JOBINFO_JOB_ID, job_id);
  return printer_ok && job_ok;
}

// A failed read leaves the item as it was.
void JobInfo::CopyValueToItem(PrinterDataValue* values, TextReader read, int source, int id) {
  // 256 characters and a terminator the stored value may lack; cleared
  // again since it may hold a stored password.
  WCHAR text[257] = {};
  if ((values->*read)(text, sizeof(text) - sizeof(WCHAR), source)) {
    SetItemText(id, text);
  }
  std::memset(text, 0, sizeof(text));
}

BOOL JobInfo::FillJobOwner(PrinterDataValue* values, int source) {
  if (values == nullptr) {
    return FALSE;
  }
  // For modes 0, 1, 3 and 4 both the name and the password come from the printer data instead of
  // the user's values; the two are switched together so they stay a pair.
  if (source == DATASOURCE_USER) {
    const WORD mode = values->GetSpecifyJobOwnerOwnSource();
    if (mode == 0 || mode == 1 || mode == 3 || mode == 4) {
      source = DATASOURCE_PRINTERDATA;
    }
  }
  CopyValueToItem(values, &PrinterDataValue::ReadJobOwnerName, source, JOBINFO_OWNER);
  CopyValueToItem(values, &PrinterDataValue::ReadJobOwnerPassword, source, JOBINFO_OWNER_PASSWORD);
  return TRUE;
}

// `typed` keeps what the requested source holds, while `result` may be replaced by the printer's
// data. The popup decision follows the flags of `result`, but the popup entries come from `typed`,
// so a user's own entries survive when the printer's settings apply.
BOOL JobInfo::FillAccountInfo(PrinterDataValue* values, int source) {
  if (values == nullptr) {
    return FALSE;
  }
  JobAccountInfo typed{};
  values->ReadJobAccountInfo(&typed, source);
  JobAccountInfo result = typed;
  if (source == DATASOURCE_USER && values->GetJobAccountModeOwnSource() == 0) {
    values->ReadJobAccountInfo(&result, DATASOURCE_PRINTERDATA);
  }
  if (result.Flags & kAccountPopupReplaces) {
    auto copy = [](WCHAR* to, const WCHAR* from, size_t chars) {
      // The whole field is cleared first because the structure is stored byte for byte, and the
      // tail of a longer name or password would go along. The count includes the terminator: 33
      // keeps 32 characters.
      std::memset(to, 0, chars * sizeof(WCHAR));
      lstrcpynW(to, from, static_cast<int>(chars));
    };
    // Exactly one set of credentials is filled: the charge pair or the user, account and password.
    // The other is reset, so no values from the printer data mix with the popup's.
    if (typed.Flags & kAccountUseCharge) {
      result.Flags |= kAccountUseCharge;
      copy(result.UserId, u"UnknownUser", 33);
      copy(result.AccountId, u"", 33);
      copy(result.Password, u"", 17);
      copy(result.ChargeUserId, typed.PopupChargeUserId, 33);
      copy(result.ChargePassword, typed.PopupChargePassword, 17);
    } else {
      result.Flags &= ~kAccountUseCharge;
      copy(result.UserId, typed.PopupUserId, 33);
      copy(result.AccountId, typed.PopupAccountId, 33);
      copy(result.Password, typed.PopupPassword, 17);
      copy(result.ChargeUserId, u"", 33);
      copy(result.ChargePassword, u"", 17);
    }
  }
  const BOOL ok = SetItemAccountInfo(JOBINFO_ACCOUNT, &result);
  // Both copies hold passwords and are wiped before the stack space is given up.
  std::memset(&typed, 0, sizeof(typed));
  std::memset(&result, 0, sizeof(result));
  return ok;
}

// Fills either the account block or the job owner items, depending on the printer's capability.
// TRUE only means that `values` was given; items that could not be read keep their earlier
// content.
BOOL JobInfo::FillUserSettings(PrinterDataValue* values, int source) {
  if (values == nullptr) {
    return FALSE;
  }
  if (values->IsCapabilitySupported(kCapabilityAccountMode)) {
    FillAccountInfo(values, source);
  } else {
    FillJobOwner(values, source);
  }
  CopyValueToItem(values, &PrinterDataValue::ReadSecurePrintUserName, source, JOBINFO_SECURE_USER);
  CopyValueToItem(values, &PrinterDataValue::ReadSecurePrintPIN, source, JOBINFO_SECURE_PIN);
  if (values->IsMailNoticeEnabled(source)) {
    CopyValueToItem(values, &PrinterDataValue::ReadMailAddress, source, JOBINFO_MAIL);
  }
  return TRUE;
}

BOOL JobInfo::FillJclStrings(PrinterDataValue* values, DEVMODEW* devmode) {
  JclHeaderBuilder builder(devmode, values, this);
  char text[kJclTextBytes] = {};
  DWORD size = sizeof(text);
  int status = 0;
  // The strict comparison leaves a byte for the terminator: with a 64-byte slot, a size of 63
  // passes and 64 does not. A string that fails is left out without affecting the other.
  if (builder.BuildJoau(text, &size) && size < GetItemMaxSize(JOBINFO_JOAU)) {
    SetItemAnsi(JOBINFO_JOAU, text);
  }
  // Buffer and size are reset because the first build used both; otherwise the second would start
  // from its leftovers and its reported length.
  std::memset(text, 0, sizeof(text));
  size = sizeof(text);
  if (builder.BuildHoad(text, &size, &status) && size < GetItemMaxSize(JOBINFO_HOAD)) {
    SetItemAnsi(JOBINFO_HOAD, text);
  }
  return TRUE;
}

// Each set item costs 12 bytes of id, type and size plus its data. With the placeholder names
// alone that is 16 + (12 + 23) * 2 + (12 + 536) = 634 bytes.
DWORD JobInfo::GetSerializedSize() const {
  DWORD total = kJobInfoHeaderBytes;
  for (int id = 1; id <= kJobInfoItems; ++id) {
    const DWORD size = GetItemSize(id);
    if (size != 0) {
      total += 12 + size;
    }
  }
  return total;
}

DWORD JobInfo::Serialize(BYTE* out, DWORD capacity) const {
  const DWORD total = GetSerializedSize();
  if (out == nullptr || capacity < total || block_ == nullptr) {
    return 0;
  }
  DWORD count = 0;
  DWORD at = kJobInfoHeaderBytes;
  for (int id = 1; id <= kJobInfoItems; ++id) {
    const DWORD size = GetItemSize(id);
    if (size == 0) {
      continue;
    }
    Put32(out + at, static_cast<DWORD>(id));
    Put32(out + at + 4, GetItemType(id));
    Put32(out + at + 8, size);
    std::memcpy(out + at + 12, DataOf(id), size);
    at += 12 + size;
    ++count;
  }
  // The header goes in last, since the item count is known only after the walk. The body size
  // excludes the header: 618 for a record of 634 bytes.
  Put32(out, kJobInfoTag);
  Put32(out + 4, kJobInfoVersion);
  Put32(out + 8, count);
  Put32(out + 12, total - kJobInfoHeaderBytes);
  return total;
}

// Merges the record into the store: items it does not mention keep their values. A record cut
// short still returns TRUE with the items before the cut applied. The type stored in the record is
// not read; the slot's own type decides how the bytes are treated.
BOOL JobInfo::Deserialize(const BYTE* record, DWORD size) {
  if (record == nullptr || size < kJobInfoHeaderBytes || Get32(record) != kJobInfoTag ||
      Get32(record + 4) != kJobInfoVersion || block_ == nullptr) {
    return FALSE;
  }
  const DWORD count = Get32(record + 8);
  const DWORD body = Get32(record + 12);
  // The walk never passes the bytes given, whatever the body size claims.
  const ULONGLONG end = std::min<ULONGLONG>(ULONGLONG{kJobInfoHeaderBytes} + body, size);
  ULONGLONG at = kJobInfoHeaderBytes;
  for (DWORD i = 0; i < count && at + 12 <= end; ++i) {
    const DWORD id = Get32(record + at);
    const DWORD item_size = Get32(record + at + 8);
    // The loop condition guarantees at + 12 <= end, so the subtraction cannot wrap. An item
    // running past the end stops the walk, since no later item could be located.
    if (ULONGLONG{item_size} > end - at - 12) {
      break;
    }
    // An unknown id or an item too big for its slot is stepped over, and the walk goes on with the
    // next one.
    if (id >= 1 && id <= kJobInfoItems && item_size <= GetItemMaxSize(static_cast<int>(id))) {
      SetItemBytes(static_cast<int>(id), record + at + 12, item_size);
    }
    at += 12 + item_size;
  }
  return TRUE;
}
