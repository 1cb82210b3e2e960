// psfuncs: the answers to every question that depends on the printer model,
// from constant tables, one row per model. The module never allocates for a
// caller: texts are copied into the caller's buffers, and what it hands out
// by pointer is its own constant data.
#include "devstubs.h"
#include "inputcheck.h"
#include "kwlist.h"
#include "oupm.h"
#include "ps_core.h"

#include <cstring>
#include <type_traits>

namespace {

// The brand's private-enterprise number, as the device-query library has it.
#define PSFUNCS_BRAND_ENTERPRISE "32473"

// A table ends with a row whose keyword is null; that row's code is the answer for keywords not
// found.
struct TrayCodeRow {
  const char* keyword;
  WORD code;
};

// The first text is handed out by the MODEL_STRING functions; the second is only compared with the
// caller's text. Id 0 ends a table.
struct ModelStringPair {
  DWORD id;
  const char* first;
  const char* second;
};

struct ModelOptionRow {
  DWORD id;
  const char* keyword;
  DWORD value;
};

// One model's answers. prnType 0 marks the end of kModels, so a real model can't use it. The tray,
// string and option tables may be null, which their lookups treat as having no rows.
struct PrinterModelInfo {
  const char* product;
  WORD prnType;
  WORD jclSupport;
  WORD filesteadSupport;
  WORD securePrintSupport;
  DWORD capabilities;
  const TrayCodeRow* trays;
  const TrayCodeRow* trayMedia;
  const ModelStringPair* strings;
  const ModelOptionRow* options;
  const InputLimitRow* controlLimits;
  const InputLimitRow* attributeLimits;
};

struct DeviceQueryRecord;
using OptionReader = bool (*)(HANDLE device, InstalledOptionsReply* reply);

// How one model's installed options are read. optionCount answers OPMP_FUNCID_GETDEVICEOPTIONNUM,
// the three texts go out through GetDeviceQueryInfo, and reader does the query itself.
struct DeviceQueryRecord {
  WORD prnType;
  WORD optionCount;
  const char* probeLibrary;
  const char* objectId;
  const char* third;
  OptionReader reader;
};

struct OptionPictureRow {
  const char* values;  // multi-string; null ends the table
  DWORD bitmap;
};

// Id 1 is the row that both HARDDISK functions look up: the keyword answer is "Option2" and the
// built-in answer 0.
constexpr ModelOptionRow kM640Options[] = {{1, "Option2", 0}, {0, nullptr, 0}};

constexpr InputLimitRow kM640ControlLimits[] = {
    {11104, 0, 0xC0013, {}, 1, 8, {}},  {11110, 0, 0x13, {}, 0, 12, {}},
    {10206, 0, 0xC0013, {}, 1, 31, {}}, {10208, 0, 0x1, {}, 4, 12, {}},
    {0, 0, 0, {}, 0, 0, {}},
};

constexpr InputLimitRow kM640AttributeLimits[] = {
    {8, 0, 0x13, {}, 0, 12, {}}, {7, 0, 0x20000, {}, 0, 32, {}},
    {1, 0, 0xC0000, {}, 1, 32, {}}, {2, 0, 0, {}, 1, 31, {}},
    {0, 0, 0, {}, 0, 0, {}},
};

// The closing row does more than end the search: FindModel returns it for an unknown type, so its
// zeros and nulls are the answers such a type gets.
constexpr PrinterModelInfo kModels[] = {
    {"Color Laser M640xe", 9009, 3, 0, 4, 0x93E7C, nullptr, nullptr, nullptr, kM640Options,
     kM640ControlLimits, kM640AttributeLimits},
    {nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Function 0's list, ended by -1.
constexpr LONG kSupported[] = {0,    1,    102,  103,  105,  400,  450,  1003,
                               605,  1002, 1001, 1004, 1005, 1006, 1007, -1};

// The device-option keywords with the closing NUL (9 bytes).
constexpr char kDeviceOptionKeywords[] = "Option1\0";
constexpr DWORD kDeviceOptionKeywordBytes = sizeof(kDeviceOptionKeywords);

// Each entry is a whole multi-string: the written NUL ends the text and the literal's own NUL ends
// the list.
constexpr OptionPictureRow kOptionPictures[] = {
    {"None\0", 11002},        {"1TrayModule\0", 11003}, {"2TrayModule\0", 11004},
    {"3TrayModule\0", 11005}, {nullptr, 0},
};

// Declared ahead because kDeviceQueries takes its address.
bool QueryDeviceOptions(HANDLE device, InstalledOptionsReply* reply);

// The 3 equals the most pairs QueryDeviceOptions appends: Option1, Option2 and InstalledMemory.
// Change both together.
constexpr DeviceQueryRecord kDeviceQueries[] = {
    {9009, 3, "devprobe.dll", "1.3.6.1.4.1." PSFUNCS_BRAND_ENTERPRISE ".10898.10.51.1094472978",
     "", &QueryDeviceOptions},
};

// Returns a valid row for every type, so callers needn't test for null; those that must tell an
// unknown model check prnType for 0.
const PrinterModelInfo& FindModel(WORD type) {
  const PrinterModelInfo* row = kModels;
  while (row->prnType != 0 && row->prnType != type) {
    ++row;
  }
  return *row;
}

const DeviceQueryRecord* FindDeviceQuery(WORD type) {
  for (const DeviceQueryRecord& record : kDeviceQueries) {
    if (record.prnType == type) {
      return &record;
    }
  }
  return nullptr;
}

// Finding the printer type counts as supported even for an unknown model, since a caller asks it
// to learn the type. The rest follows kSupported, which is kept apart from the switches below: a
// new function needs an entry there too.
bool IsFunctionSupported(WORD type, LONG asked) {
  if (asked == QVPS_PRNFUNC_GETPRINTERTYPE) {
    return true;
  }
  if (FindModel(type).prnType == 0) {
    return false;
  }
  for (const LONG* id = kSupported; *id != -1; ++id) {
    if (*id == asked) {
      return true;
    }
  }
  return false;
}

// Writes exactly sizeof(T) bytes, so the argument's type at each call fixes how much room the
// caller must provide. A null out is skipped, and memcpy puts no alignment demand on it.
template <typename T>
void Put(void* out, T value) {
  if (out != nullptr) {
    std::memcpy(out, &value, sizeof value);
  }
}

// Takes no buffer size: the caller must have room for the text and its NUL. A null text is written
// as an empty one.
void PutText(void* out, const char* text) {
  if (out != nullptr) {
    std::strcpy(static_cast<char*>(out), text != nullptr ? text : "");
  }
}

const ModelStringPair* FindStringPair(const PrinterModelInfo& model, DWORD id) {
  for (const ModelStringPair* pair = model.strings; pair != nullptr && pair->id != 0; ++pair) {
    if (pair->id == id) {
      return pair;
    }
  }
  return nullptr;
}

const ModelOptionRow* FindOption(const PrinterModelInfo& model, DWORD id) {
  for (const ModelOptionRow* row = model.options; row != nullptr && row->id != 0; ++row) {
    if (row->id == id) {
      return row;
    }
  }
  return nullptr;
}

// Without a table the code is 11. With one, a null or unknown keyword runs on to the closing row
// and gets that row's code.
WORD LookUpTray(const TrayCodeRow* table, const char* keyword) {
  if (table == nullptr) {
    return 11;
  }
  const TrayCodeRow* row = table;
  for (; row->keyword != nullptr; ++row) {
    if (keyword != nullptr && std::strcmp(row->keyword, keyword) == 0) {
      return row->code;
    }
  }
  return row->code;
}

// The form-tray keyword is answered with 0 before the model's table is consulted, so it gives 0
// even for a model that has no table.
WORD TrayCode(const PrinterModelInfo& model, const char* keyword) {
  if (keyword != nullptr && std::strcmp(keyword, "*UseFormTrayTable") == 0) {
    return 0;
  }
  return LookUpTray(model.trays, keyword);
}

// There is no capacity in the reply to check against, so the caller's pairs array must hold every
// pair the reader can append.
void AppendPair(InstalledOptionsReply* reply, const char* name, const char* value) {
  if (name == nullptr || value == nullptr) {
    return;
  }
  reply->pairs[reply->count] = OptionPair{name, value};
  ++reply->count;
}

// Fills the reply from the device. Only a failed address query ends it early, with no pairs; a
// later failure falls back to "None" or, for memory, leaves the pair out.
bool QueryDeviceOptions(HANDLE device, InstalledOptionsReply* reply) {
  // The library writes its whole text; the reply's field is smaller.
  char address[kDevlinkTextBytes] = {};
  if (dev_DevlinkGetValueString(device, "_QVOMRA_NetworkAddress", 0, address) != 0) {
    return false;
  }
  // Guarantees an end inside the buffer even if the library filled it completely. The copy below
  // then cuts the address to the reply's field, keeping one byte for its NUL.
  address[kDevlinkTextBytes - 1] = 0;
  const size_t length = strnlen(address, kNetworkAddressBytes - 1);
  std::memcpy(reply->address, address, length);
  reply->address[length] = 0;

  LONG trays = 0;
  const char* tray_option = "None";
  if (dev_DevlinkGetValueInteger(device, "NumberOfInputTray", 0, &trays) == 0) {
    // The device's count is two above the number of modules: 3 means one module and 5 means three.
    // Other counts, and a failed query, leave "None".
    tray_option = trays == 3 ? "1TrayModule" : trays == 4 ? "2TrayModule"
                                           : trays == 5 ? "3TrayModule"
                                                        : "None";
  }
  AppendPair(reply, "Option1", tray_option);

  WORD flag = 0;
  const char* disk = "None";
  if (dev_DevlinkGetValueBoolean(device, "HardDisk", 0, &flag) == 0 && flag != 0) {
    disk = "HardDisk";
  } else {
    // The RAM disk is asked for only when no hard disk is reported; clearing the flag keeps the
    // first answer out of the second.
    flag = 0;
    if (dev_DevlinkGetValueBoolean(device, "RamDisk", 0, &flag) == 0 && flag != 0) {
      disk = "RAMDisk";
    }
  }
  AppendPair(reply, "Option2", disk);

  // Rounds up to the next step: 200 gives "384Meg" and 1000 gives "1152Meg".
  LONG memory = 0;
  if (dev_DevlinkGetValueInteger(device, "MemorySizeInMByte", 0, &memory) == 0) {
    // Above the largest step the device reports the smallest one.
    const char* value = memory <= 128    ? "128Meg"
                        : memory <= 384  ? "384Meg"
                        : memory <= 640  ? "640Meg"
                        : memory <= 1152 ? "1152Meg"
                                         : "128Meg";
    AppendPair(reply, "InstalledMemory", value);
  }
  return reply->count > 0;
}

void QueryInstalledOptions(WORD type, const void* in, void* out) {
  auto* reply = static_cast<InstalledOptionsReply*>(out);
  if (reply == nullptr) {
    return;
  }
  // Set before the checks, so each refusal below leaves the caller an empty reply and not an old
  // count.
  reply->count = 0;
  const auto* request = static_cast<const InstalledOptionsRequest*>(in);
  const DeviceQueryRecord* record = FindDeviceQuery(type);
  // The path must be set before the reader makes its queries. Here 0 means failure, whereas the
  // value queries return 0 on success.
  if (record == nullptr || request == nullptr || request->size != sizeof(InstalledOptionsRequest) ||
      reply->pairs == nullptr || dev_SetDevlinkPath(request->devlinkPath) == 0) {
    return;
  }
  // The result isn't passed on; the caller learns the outcome from reply->count.
  record->reader(request->device, reply);
}

void GetDeviceQueryInfo(WORD type, void* out) {
  auto* info = static_cast<DeviceQueryInfo*>(out);
  const DeviceQueryRecord* record = FindDeviceQuery(type);
  // The caller sets size beforehand. On a mismatch or an unknown model the structure stays
  // untouched, so a caller that must notice this should clear its fields first.
  if (info == nullptr || record == nullptr || info->size != sizeof(DeviceQueryInfo)) {
    return;
  }
  info->probeLibrary = record->probeLibrary;
  info->objectId = record->objectId;
  info->third = record->third;
}

void GetDeviceOptionKeywords(const void* in, void* out) {
  if (in == nullptr || out == nullptr) {
    return;
  }
  DWORD size = 0;
  // The input starts with the size of the out buffer. Below 9 bytes nothing is written, not even a
  // shortened list.
  std::memcpy(&size, in, sizeof size);
  if (size >= kDeviceOptionKeywordBytes) {
    std::memcpy(out, kDeviceOptionKeywords, kDeviceOptionKeywordBytes);
  }
}

// Both lists must end with an empty text. They are equal only if they end together: "A", "B"
// against "A" leaves the loop with "B" remaining and gives false.
bool EqualMultiStrings(const char* a, const char* b) {
  while (*a != 0 && *b != 0) {
    if (std::strcmp(a, b) != 0) {
      return false;
    }
    a += std::strlen(a) + 1;
    b += std::strlen(b) + 1;
  }
  return *a == 0 && *b == 0;
}

// Gathers the selected values in the order of kDeviceOptionKeywords and looks for a row with the
// same list. Option1 set to 2TrayModule gives 11004; a null input or a list without a row gives 0.
void GetOptionPicture(const void* in, void* out) {
  if (out == nullptr) {
    return;
  }
  DWORD bitmap = 0;
  if (in != nullptr) {
    KeywordList keywords(kDeviceOptionKeywords);
    KeywordMap selected(static_cast<const char*>(in), 0);
    KeywordList values;
    for (LPCSTR keyword = keywords.First(); keyword != nullptr; keyword = keywords.Next()) {
      if (LPCSTR option = selected.GetValue(keyword)) {
        values.Add(option);
      }
    }
    for (const OptionPictureRow* row = kOptionPictures; row->values != nullptr; ++row) {
      if (EqualMultiStrings(row->values, values.text())) {
        bitmap = row->bitmap;
        break;
      }
    }
  }
  Put(out, bitmap);
}

// The meaning of in and the size written to out depend on the id: a WORD for types, tray codes and
// support levels, a DWORD for flags and yes-or-no answers, a pointer for the limit tables. An id
// without a case leaves out untouched.
void DispatchPrinterFunction(LONG id, WORD type, void* in, void* out) {
  const PrinterModelInfo& model = FindModel(type);
  switch (id) {
    case OUPM_IS_SUPPORTED:
      Put(out, static_cast<DWORD>(
                   IsFunctionSupported(type, static_cast<LONG>(reinterpret_cast<intptr_t>(in)))
                       ? 1
                       : 0));
      break;
    case QVPS_PRNFUNC_GETPRINTERTYPE: {
      WORD found = 0;
      for (const PrinterModelInfo* row = kModels; in != nullptr && row->prnType != 0; ++row) {
        // The product name must match exactly, case included: "Color Laser M640xe" gives 9009. A
        // null or unknown name gives 0.
        if (std::strcmp(row->product, static_cast<const char*>(in)) == 0) {
          found = row->prnType;
          break;
        }
      }
      Put(out, found);
      break;
    }
    case OUPM_MODEL_STRING1:
    case OUPM_MODEL_STRING2: {
      const ModelStringPair* pair = FindStringPair(model, id == OUPM_MODEL_STRING1 ? 1 : 2);
      PutText(out, pair != nullptr ? pair->first : "");
      break;
    }
    case OUPM_COMPARE_MODEL_STRING1:
    case OUPM_COMPARE_MODEL_STRING2: {
      const bool first = id == OUPM_COMPARE_MODEL_STRING1;
      const ModelStringPair* pair = FindStringPair(model, first ? 1 : 2);
      DWORD answer = 0;
      if (pair != nullptr && pair->second != nullptr && in != nullptr) {
        const bool equal = std::strcmp(static_cast<const char*>(in), pair->second) == 0;
        // The two functions answer in opposite senses: the first gives 1 when the texts differ,
        // the second when they are equal. Without a text to compare, both give 0.
        answer = (first ? !equal : equal) ? 1 : 0;
      }
      Put(out, answer);
      break;
    }
    case OUPM_TRAY_CODE:
      Put(out, TrayCode(model, static_cast<const char*>(in)));
      break;
    case OUPM_TRAY_MEDIA_CODE: {
      // Two texts: the tray keyword, then one that is read only if the keyword's code is 8. A null
      // array leaves out unwritten.
      const char* const* texts = static_cast<const char* const*>(in);
      if (texts == nullptr) {
        break;
      }
      WORD code = TrayCode(model, texts[0]);
      if (code == 8) {
        code = LookUpTray(model.trayMedia, texts[1]);
      }
      Put(out, code);
      break;
    }
    case OUPF_FUNCID_GETSUPPORTTYPE_JCL:
      Put(out, model.jclSupport);
      break;
    case OUPF_FUNCID_GETSUPPORTTYPE_FILESTEAD:
      Put(out, model.filesteadSupport);
      break;
    case OUPF_FUNCID_GETSUPPORTTYPE_SECUREPRINT:
      Put(out, model.securePrintSupport);
      break;
    case OUPM_HARDDISK_KEYWORD: {
      const ModelOptionRow* row = FindOption(model, 1);
      PutText(out, row != nullptr ? row->keyword : "");
      break;
    }
    case OUPM_HARDDISK_BUILT_IN: {
      const ModelOptionRow* row = FindOption(model, 1);
      // DWORD{0} keeps both branches of one type, so Put writes four bytes with or without a row.
      Put(out, row != nullptr ? row->value : DWORD{0});
      break;
    }
    case OPMP_FUNCID_GETDEVICEOPTIONNUM: {
      const DeviceQueryRecord* record = FindDeviceQuery(type);
      Put(out, static_cast<DWORD>(record != nullptr ? record->optionCount : 0));
      break;
    }
    case OUPM_CAPABILITY_FLAGS:
      Put(out, model.capabilities);
      break;
    case OUPM_DEVICE_QUERY_INFO:
      GetDeviceQueryInfo(type, out);
      break;
    case OUPM_INSTALLED_OPTIONS:
      QueryInstalledOptions(type, in, out);
      break;
    case OUPM_CONTROL_LIMITS:
      // Writes the table's address, not its rows. It points into this module's constants, so it
      // holds only while the module stays loaded.
      Put(out, model.controlLimits);
      break;
    case OUPM_ATTRIBUTE_LIMITS:
      Put(out, model.attributeLimits);
      break;
    default:
      break;
  }
}

BOOL WINAPI FuncsDllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  return ModuleDllMain(instance, reason);
}

}  // namespace

VORN_MODULE_ENTRY(FuncsDllMain);

// The two functions handled here don't depend on the model and ignore printer_type. For the others
// only its low 16 bits count: 0x12331 is taken as 0x2331, which is 9009.
VORN_EXPORT void WINAPI OupmFunction(LONG id, DWORD printer_type, LPVOID in, LPVOID out) {
  static_assert(std::is_same_v<decltype(&OupmFunction), OUPMFUNCTION>);
  switch (id) {
    case OUPM_DEVICE_OPTION_KEYWORDS:
      GetDeviceOptionKeywords(in, out);
      return;
    case OUPM_OPTION_PICTURE:
      GetOptionPicture(in, out);
      return;
    default:
      DispatchPrinterFunction(id, static_cast<WORD>(printer_type & 0xFFFF), in, out);
      return;
  }
}
