// The two roads to the printer for device information: the language
// monitor answers printer-data values "LM_" + keyword (and "LM_InputTray")
// for a local bidirectional port; devlink, loaded from the driver directory
// for every single call, answers for every other port.
#include "device/dev.h"

#include "description/ddd.h"
#include "description/dm.h"
#include "util/utl.h"

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr WORD kDevlinkName = 6;      // named string: devlink's file name
constexpr WORD kOpenFirst = 7;        // named string: first open parameter
constexpr WORD kOpenSecond = 8;       // named string: second open parameter
constexpr WORD kSelectAttribute = 37;  // counted strings: the select parameter
constexpr UINT kLanguageString = 5146;
constexpr size_t kPathChars = 260;
// Any nonzero answer counts as a failure to the callers, which compare with 0, so a library or
// function that cannot be loaded looks the same to them as a call devlink refused.
constexpr LONG kDevlinkFailed = 1;

// --- devlink, bound by name for every call ---------------------------------

std::mutex g_pathLock;
// Written by KeepPath and dev_ResetDevlinkPath and read by WidePath, each under g_pathLock; empty
// means that no path has been accepted yet.
std::string g_path;  // the first path given, kept for the life of the process

// Pins the first usable path. The same path given again is accepted, a different one is refused
// until dev_ResetDevlinkPath, because CallDevlink takes no path of its own and an open device must
// keep reaching the library that made it.
bool KeepPath(LPCSTR path) {
  if (path == nullptr || path[0] == 0 || std::strlen(path) > kPathChars) return false;
  std::lock_guard hold(g_pathLock);
  if (g_path.empty()) g_path = path;
  return g_path == path;
}

// Returns a copy, so the lock is released before the library is loaded or called. An empty result
// stands for no path as well as for a failed conversion.
std::u16string WidePath() {
  std::lock_guard hold(g_pathLock);
  LPWSTR wide = nullptr;
  INT length = 0;
  if (g_path.empty() || !utl_ToWide(g_path.c_str(), &wide, &length, CP_ACP) || wide == nullptr)
    return {};
  std::u16string out = wide;
  GlobalFree(wide);
  return out;
}

// Loads devlink, calls `name` with args and frees it; `failed` when the
// library or the function is missing.
template <typename R, typename... A>
R CallDevlink(const char* name, R failed, A... args) {
  const std::u16string path = WidePath();
  if (path.empty()) return failed;
  // The altered search path makes Windows look for the library's own dependencies in the directory
  // of the given path instead of the directory of the running program.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return failed;
  using Fn = R (*)(A...);
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  // The arguments are passed exactly as deduced, so a caller must hand over the precise parameter
  // types the export expects; hence DWORD{0} in OpenDevice and not a plain 0.
  const R answer = fn != nullptr ? fn(args...) : failed;
  // No module reference is kept between calls. A device handle from one call is therefore handed
  // to a fresh load of the library in the next one.
  FreeLibrary(module);
  return answer;
}

HANDLE OpenDevice(LPCSTR first, LPCSTR second) {
  return CallDevlink<HANDLE>("QVOMRA_OpenDevice", nullptr, first, second, DWORD{0});
}
// The value's type depends on the attribute: dev_OpenDevlinkDevice passes the address of a WORD
// for the language and the mode, and an ANSI text for the address to try.
LONG SetAttribute(HANDLE device, LPCSTR name, const void* value) {
  return CallDevlink<LONG>("QVOMRA_SetAttribute", kDevlinkFailed, device, name, value);
}
LONG SelectDevice(HANDLE device, HWND owner, LPCSTR port, LPCSTR model, LPCSTR select) {
  return CallDevlink<LONG>("QVOMRA_SelectDevice", kDevlinkFailed, device, owner, port, model,
                           select);
}

// --- Texts -------------------------------------------------------------------

std::string Ansi(LPCWSTR text) {
  LPSTR bytes = nullptr;
  INT length = 0;
  if (text == nullptr || !utl_ToMultiByte(text, &bytes, &length, CP_ACP) || bytes == nullptr)
    return {};
  std::string out = bytes;
  GlobalFree(bytes);
  return out;
}

// Unlike Ansi, this hands the converted buffer to the caller, who releases it with GlobalFree, and
// it keeps failure (null) apart from an empty text.
LPSTR NewAnsi(LPCWSTR text) {
  if (text == nullptr) return nullptr;
  LPSTR bytes = nullptr;
  INT length = 0;
  return utl_ToMultiByte(text, &bytes, &length, CP_ACP) ? bytes : nullptr;
}

// An ANSI answer of devlink into the caller's UTF-16 room; only texts
// shorter than the room count.
bool TakeAnsiText(const char* bytes, size_t room, LPWSTR out) {
  // strnlen stops at the room, so an answer without a terminator gives length 256 and is refused
  // by the next test instead of being read further.
  const size_t length = strnlen(bytes, room);
  if (length >= DEV_TEXT_CHARS) return false;
  LPWSTR wide = nullptr;
  INT n = 0;
  const std::string text(bytes, length);
  if (!utl_ToWide(text.c_str(), &wide, &n, CP_ACP) || wide == nullptr) return false;
  // The length is checked again after the conversion, so a text is either taken whole or refused,
  // never cut; out stays untouched when it is refused.
  const bool fits = lstrlenW(wide) < static_cast<int>(DEV_TEXT_CHARS);
  if (fits) lstrcpynW(out, wide, DEV_TEXT_CHARS);
  GlobalFree(wide);
  return fits;
}

// --- The language monitor's road ---------------------------------------------

// A printer-data value that counts only when exactly `size` bytes came.
bool ReadLmValue(HANDLE printer, const std::u16string& name, void* out, DWORD size) {
  DWORD type = 0, needed = 0;
  // The status is not looked at, since the byte count decides: a longer value reports more than
  // size, and a call that leaves needed alone leaves it at 0. Either way the comparison fails.
  GetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), &type, static_cast<BYTE*>(out), size,
                  &needed);
  return needed == size;
}

// "LM_InputTray" as the spooler hands it: the whole value or nothing.
bool ReadLmInputTray(HANDLE printer, std::vector<LmTray>* trays) {
  trays->clear();
  WCHAR name[] = u"LM_InputTray";
  DWORD type = 0, needed = 0;
  GetPrinterDataW(printer, name, &type, nullptr, 0, &needed);
  // The first call only asks for the size. It must cover at least the tray count and may not
  // exceed 1 MiB, which bounds the allocation below.
  if (needed < sizeof(DWORD) || needed > 0x100000) return false;
  std::vector<BYTE> bytes(needed);
  DWORD read = 0;
  GetPrinterDataW(printer, name, &type, bytes.data(), needed, &read);
  // The value can change between the two calls; a different size the second time discards it, so a
  // partly filled buffer is never parsed.
  if (read != needed) return false;
  return dev_ParseLmInputTray(bytes.data(), bytes.size(), trays);
}

struct MediaName {
  DWORD code;
  const char16_t* name;
};
// Where a medium has a reverse side listed, its code is the plain code plus 16, for example 1 and
// 17 or 14 and 30. Keep new pairs in step with that.
constexpr MediaName kMediaNames[] = {
    {0, u"Anything"},         {1, u"stationery"},        {17, u"stationery(reverse)"},
    {8, u"fineQuality"},      {24, u"fineQuality(reverse)"}, {6, u"recycled"},
    {22, u"recycled(reverse)"}, {4, u"heavyWeight"},     {20, u"heavyWeight(reverse)"},
    {10, u"heavyWeight2"},    {26, u"heavyWeight2(reverse)"}, {7, u"coated"},
    {23, u"coated(reverse)"}, {11, u"coated2"},          {27, u"coated2(reverse)"},
    {12, u"coated3"},         {28, u"coated3(reverse)"}, {2, u"dummy"},
    {3, u"labels"},           {15, u"envelope"},         {14, u"postcard"},
    {30, u"postcard(reverse)"},
};

LPCWSTR MediaTypeName(DWORD code) {
  for (const MediaName& m : kMediaNames) {
    if (m.code == code) return m.name;
  }
  // A code missing from the table gets the same name as code 0, so the query still succeeds.
  return u"Anything";
}

// The capacity level of a tray from its class and variant, and the turn
// device index 1 takes: the second tray reports whether it is not the
// small cassette.
LONG CapacityLevel(LONG level, WORD deviceIndex) {
  // For index 1 the result is a yes or no instead of a level: level 3 gives 0, levels 4 and 5 give
  // 1. Other indexes keep the level itself.
  if (deviceIndex == 1) return level != 3 ? 1 : 0;
  return level;
}

// Writes exactly two bytes and leaves the rest of a wider variable as it was. It returns true so
// that a query can end with it.
bool StoreShort(void* out, LONG value) {
  const WORD v = static_cast<WORD>(value);
  std::memcpy(out, &v, sizeof v);
  return true;
}

bool StoreLong(void* out, LONG value) {
  std::memcpy(out, &value, sizeof value);
  return true;
}

// The tray keywords of the language monitor's road, from "LM_InputTray".
bool QueryLmTray(WORD kind, HANDLE printer, std::u16string_view keyword, WORD index, void* out,
                 bool* handled) {
  static constexpr std::u16string_view kTrayKeywords[] = {
      u"InputTrayMaxCapacityLevel", u"InTrayEx1", u"InTrayEx2", u"NumberOfInputTray",
      u"InputTrayIndex", u"InputTrayMediaDirection", u"InputTrayMediaDimFeedDirChosen",
      u"InputTrayMediaDimXFeedDirChosen", u"InputTrayMediaType"};
  *handled = false;
  // The keyword is marked as handled before anything is read, so a failed read ends the query in
  // QueryLm instead of falling back to a value named "LM_" plus the keyword.
  for (std::u16string_view k : kTrayKeywords) *handled = *handled || k == keyword;
  if (!*handled) return false;
  std::vector<LmTray> trays;
  if (!ReadLmInputTray(printer, &trays)) return false;
  const size_t count = trays.size();
  // This keyword and the two InTrayEx ones ignore kind and store 16 bits, so the caller's variable
  // has to be read as a WORD.
  if (keyword == u"InputTrayMaxCapacityLevel") {
    LONG level = 0;
    for (const LmTray& t : trays) {
      // Matches the tray by its own number, which starts at 1, while index starts at 0: index 1
      // looks for tray 2. The keywords further down use index as a position in the list instead.
      if (t.word[0] != static_cast<DWORD>(index) + 1) continue;
      // Class 3 gives level 4 for variant 1 and level 3 for other variants, class 4 gives level 5,
      // and other classes give 0.
      level = t.word[1] == 3 ? (t.word[2] == 1 ? 4 : 3) : t.word[1] == 4 ? 5 : 0;
    }
    return StoreShort(out, CapacityLevel(level, index));
  }
  // The two flags together describe the tray count: 3 trays give 1 and 0, 4 trays give 0 and 1,
  // and 5 trays give 1 and 1.
  if (keyword == u"InTrayEx1") return StoreShort(out, count == 3 || count == 5 ? 1 : 0);
  if (keyword == u"InTrayEx2") return StoreShort(out, count > 3 ? 1 : 0);
  // Guards the access to trays[index] below. It also applies to NumberOfInputTray, so an empty
  // list is a failed query and not a count of 0.
  if (index >= count) return false;
  const LmTray& tray = trays[index];
  if (keyword == u"InputTrayMediaType") {
    // The kind tells how much room out has, so a mismatch must fail before up to 256 characters
    // are written into a variable meant for a number.
    if (kind != DEV_QUERY_TEXT) return false;
    lstrcpynW(static_cast<LPWSTR>(out), MediaTypeName(tray.word[3]), DEV_TEXT_CHARS);
    return true;
  }
  if (kind != DEV_QUERY_INTEGER) return false;
  if (keyword == u"NumberOfInputTray") return StoreLong(out, static_cast<LONG>(count));
  if (keyword == u"InputTrayIndex") return StoreLong(out, static_cast<LONG>(tray.word[0]));
  if (keyword == u"InputTrayMediaDirection") return StoreLong(out, static_cast<LONG>(tray.word[7]));
  if (keyword == u"InputTrayMediaDimFeedDirChosen")
    return StoreLong(out, static_cast<LONG>(tray.word[5]));
  // Only InputTrayMediaDimXFeedDirChosen is left here. A keyword added to kTrayKeywords needs its
  // own branch above, or it would be answered with this word.
  return StoreLong(out, static_cast<LONG>(tray.word[6]));
}

bool QueryLm(WORD kind, HANDLE printer, LPCWSTR keyword, WORD index, void* out) {
  bool handled = false;
  const bool answered = QueryLmTray(kind, printer, keyword, index, out, &handled);
  if (handled) return answered;
  const std::u16string name = std::u16string(u"LM_") + keyword;
  switch (kind) {
    // The size passed is also the exact size required: two bytes for a boolean, four for either
    // integer kind.
    case DEV_QUERY_BOOL: return ReadLmValue(printer, name, out, sizeof(WORD));
    case DEV_QUERY_INTEGER:
    case DEV_QUERY_UNSIGNED: return ReadLmValue(printer, name, out, sizeof(DWORD));
    case DEV_QUERY_TEXT: {
      WCHAR text[DEV_TEXT_CHARS] = {};
      // Only a value of the full 512 bytes counts, not one cut to the length of its text. It goes
      // into a local buffer first, so out is not touched on failure.
      if (!ReadLmValue(printer, name, text, sizeof text)) return false;
      // The stored value need not end in a zero, so one is forced before the text is copied.
      text[DEV_TEXT_CHARS - 1] = 0;
      lstrcpynW(static_cast<LPWSTR>(out), text, DEV_TEXT_CHARS);
      return true;
    }
    default: return false;
  }
}

// --- devlink's road ------------------------------------------------------------

bool DevlinkInteger(HANDLE device, const std::string& keyword, WORD index, LONG* value) {
  *value = 0;
  // An answer of 0 means success. The value is zeroed beforehand, so it is defined even when the
  // call never reaches devlink.
  return CallDevlink<LONG>("QVOMRA_GetValueInteger", kDevlinkFailed, device, keyword.c_str(),
                           index, value) == 0;
}

bool DevlinkText(HANDLE device, const std::string& keyword, WORD index, LPWSTR out) {
  char bytes[DEV_TEXT_CHARS + 1] = {};
  if (CallDevlink<LONG>("QVOMRA_GetValueString", kDevlinkFailed, device, keyword.c_str(), index,
                        static_cast<char*>(bytes)) != 0)
    return false;
  return TakeAnsiText(bytes, DEV_TEXT_CHARS, out);
}

bool QueryDevlink(WORD kind, HANDLE device, LPCWSTR keyword, WORD index, void* out) {
  const std::string key = Ansi(keyword);
  if (key.empty()) return false;
  // Capacity level and InTrayEx flags are derived here from other devlink values, so that both
  // roads give the same numbers for them, again as 16 bits whatever the kind.
  if (key == "InputTrayMaxCapacityLevel") {
    LONG sheets = 0;
    WCHAR model[DEV_TEXT_CHARS] = {};
    if (!DevlinkInteger(device, "InputTrayMaxCapacityInSheets", index, &sheets) ||
        !DevlinkText(device, "InputTrayModelName", index, model))
      return false;
    LONG level = 0;
    // 250 sheets give level 4 when the tray's model name contains "(L)" and 3 otherwise; 500
    // sheets give 5. Another capacity stores 0 directly, without CapacityLevel. For index 1, 500
    // sheets become level 5 and then the stored value 1.
    if (sheets == 250) level = std::u16string_view(model).find(u"(L)") != std::u16string_view::npos ? 4 : 3;
    else if (sheets == 500) level = 5;
    else return StoreShort(out, 0);
    return StoreShort(out, CapacityLevel(level, index));
  }
  if (key == "InTrayEx1" || key == "InTrayEx2") {
    LONG count = 0;
    if (!DevlinkInteger(device, "NumberOfInputTray", index, &count)) return false;
    const bool on = key == "InTrayEx1" ? (count == 3 || count == 5) : count > 3;
    return StoreShort(out, on ? 1 : 0);
  }
  switch (kind) {
    case DEV_QUERY_BOOL: {
      LONG flag = 0;  // devlink may write only the low 16 bits
      if (CallDevlink<LONG>("QVOMRA_GetValueBoolean", kDevlinkFailed, device, key.c_str(), index,
                            &flag) != 0)
        return false;
      // Stores 32 bits, while the same kind on the language monitor's road stores 16, so the
      // caller must size its variable by the road it uses.
      return StoreLong(out, flag);
    }
    case DEV_QUERY_INTEGER: {
      LONG value = 0;
      return DevlinkInteger(device, key, index, &value) && StoreLong(out, value);
    }
    case DEV_QUERY_UNSIGNED: {
      DWORD value = 0;
      if (CallDevlink<LONG>("QVOMRA_GetValueUInteger", kDevlinkFailed, device, key.c_str(), index,
                            &value) != 0)
        return false;
      std::memcpy(out, &value, sizeof value);
      return true;
    }
    case DEV_QUERY_TEXT: return DevlinkText(device, key, index, static_cast<LPWSTR>(out));
    default: return false;
  }
}

}  // namespace

bool dev_ParseLmInputTray(const BYTE* bytes, size_t size, std::vector<LmTray>* trays) {
  if (trays == nullptr) return false;
  trays->clear();
  if (bytes == nullptr || size < sizeof(DWORD)) return false;
  DWORD count = 0;
  std::memcpy(&count, bytes, sizeof count);
  if (count == 0xFFFFFFFF) return false;
  // Dividing the size, rather than multiplying the count, keeps a huge count from overflowing.
  // With 100 bytes there is room for (100 - 4) / 32 = 3 entries, so a count of 4 is refused, while
  // bytes after the counted entries are ignored.
  const size_t entries = (size - sizeof(DWORD)) / sizeof(LmTray);
  if (count > entries) return false;
  trays->resize(count);
  if (count != 0) std::memcpy(trays->data(), bytes + sizeof(DWORD), count * sizeof(LmTray));
  return true;
}

// Call it only while no devlink device is open: without a path CallDevlink returns early, and
// dev_DevlinkCloseDevice would then close nothing.
void dev_ResetDevlinkPath() {
  std::lock_guard hold(g_pathLock);
  g_path.clear();
}

bool dev_IsLocalBidiPort(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(utl_GetPrinterInfo(printer, 2));
  if (info == nullptr) return false;
  bool local = false;
  if (info->pPortName != nullptr) {
    const std::u16string_view port(info->pPortName);
    // The LPT names must match exactly, including the colon and upper case, while USB is only a
    // prefix: "USB001" passes and "LPT4:" does not.
    local = port == u"LPT1:" || port == u"LPT2:" || port == u"LPT3:" || port.starts_with(u"USB");
  }
  // Evaluated before the block is freed, because info and the port text are not to be used after
  // that.
  const bool bidi = local && (info->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) != 0;
  GlobalFree(info);
  return bidi;
}

INT dev_BuildOpenRecord(DescriptionDb* db, LPCWSTR portName, LPCWSTR modelName,
                        DeviceOpenRecord* record) {
  if (record == nullptr) return 0;
  *record = {};
  if (db == nullptr || portName == nullptr || modelName == nullptr) return 0;
  WCHAR directory[kPathChars] = {};
  LPWSTR name = nullptr, first = nullptr, second = nullptr, select = nullptr;
  // The chain stops at the first failure. The pointers start as null, so the cleanup below frees
  // just the texts that were obtained.
  bool ok = dm_GetDriverDirectory(directory, sizeof directory) &&
            ddd_GetNamedString(db->model, kDevlinkName, &name) == DDD_OK && name != nullptr &&
            ddd_GetNamedString(db->model, kOpenFirst, &first) == DDD_OK && first != nullptr &&
            ddd_GetNamedString(db->model, kOpenSecond, &second) == DDD_OK && second != nullptr &&
            ddd_ReadAttributeString(db->model, kSelectAttribute, 0, &select) == DDD_OK &&
            select != nullptr;
  if (ok) {
    // The two parts are joined without a separator, so the directory text has to bring its
    // trailing backslash.
    const std::u16string path = std::u16string(directory) + name;
    record->texts[0] = NewAnsi(portName);
    record->texts[1] = NewAnsi(modelName);
    record->texts[2] = NewAnsi(path.c_str());
    record->texts[3] = NewAnsi(first);
    record->texts[4] = NewAnsi(second);
    record->texts[5] = NewAnsi(select);
    for (LPSTR text : record->texts) ok = ok && text != nullptr;
  }
  for (LPWSTR text : {name, first, second, select}) {
    if (text != nullptr) GlobalFree(text);
  }
  // Some of the six texts may already be allocated when one conversion fails; this releases them
  // and leaves the record with null pointers.
  if (!ok) dev_FreeOpenRecord(record);
  return ok ? 1 : 0;
}

void dev_FreeOpenRecord(DeviceOpenRecord* record) {
  if (record == nullptr) return;
  for (LPSTR& text : record->texts) {
    if (text != nullptr) GlobalFree(text);
    // Clearing each pointer makes a second call on the same record harmless.
    text = nullptr;
  }
}

HANDLE dev_OpenDevlinkDevice(HWND owner, const DeviceOpenRecord* record, WORD mode,
                             LPCWSTR tryAddress) {
  if (record == nullptr || (mode != DEV_MODE_QUERY && mode != DEV_MODE_WEB)) return nullptr;
  // Must come before the first devlink call, since each call takes the library's path from g_path.
  if (!KeepPath(record->texts[2])) return nullptr;
  HANDLE device = OpenDevice(record->texts[3], record->texts[4]);
  if (device == nullptr) return nullptr;
  WCHAR language[6] = {};
  HMODULE resources = utl_GetResourceModule();
  // The room for six characters holds five digits and the terminator, enough for any 16-bit
  // language number.
  if (resources == nullptr || LoadStringW(resources, kLanguageString, language, 6) <= 0) {
    dev_DevlinkCloseDevice(device);
    return nullptr;
  }
  WORD languageId = 0;
  // Reads leading decimal digits and stops at the first other character: "1033" becomes 1033.
  for (const WCHAR* c = language; *c >= u'0' && *c <= u'9'; ++c)
    languageId = static_cast<WORD>(languageId * 10 + (*c - u'0'));
  // Language and mode are set before SelectDevice, and a failure of either gives up the device.
  // From the open onwards, each early return has to close it.
  if (SetAttribute(device, "_QVOMRA_LangId", &languageId) != 0 ||
      SetAttribute(device, "_QVOMRA_Mode", &mode) != 0) {
    dev_DevlinkCloseDevice(device);
    return nullptr;
  }
  if (mode == DEV_MODE_WEB && tryAddress != nullptr) {
    const std::string address = Ansi(tryAddress);
    // The answer is ignored on purpose of the flow: the address is only a first try, and selection
    // goes ahead without it.
    SetAttribute(device, "_QVOMRA_EWSTryAddress", address.c_str());
  }
  if (SelectDevice(device, owner, record->texts[0], record->texts[1], record->texts[5]) != 0) {
    dev_DevlinkCloseDevice(device);
    return nullptr;
  }
  return device;
}

void dev_DevlinkCloseDevice(HANDLE device) {
  if (device != nullptr) CallDevlink<LONG>("QVOMRA_CloseDevice", kDevlinkFailed, device);
}

bool dev_QueryValue(WORD kind, HANDLE printer, HANDLE device, LPCWSTR keyword, WORD deviceIndex,
                    void* out) {
  if (keyword == nullptr || out == nullptr) return false;
  if (kind != DEV_QUERY_BOOL && kind != DEV_QUERY_INTEGER && kind != DEV_QUERY_UNSIGNED &&
      kind != DEV_QUERY_TEXT)
    return false;
  // A printer handle takes precedence, so a caller that wants devlink's answer must pass null for
  // it.
  if (printer != nullptr) return QueryLm(kind, printer, keyword, deviceIndex, out);
  if (device == nullptr) return false;
  return QueryDevlink(kind, device, keyword, deviceIndex, out);
}

INT dev_QueryNetworkAddress(HWND owner, DescriptionDb* db, LPCWSTR portName, LPCWSTR modelName,
                            LPCWSTR tryAddress, LPWSTR address) {
  if (address == nullptr) return 0;
  // Emptied first, so the caller finds an empty text after a failure at any later step.
  address[0] = 0;
  DeviceOpenRecord record{};
  if (!dev_BuildOpenRecord(db, portName, modelName, &record)) return 0;
  HANDLE device = dev_OpenDevlinkDevice(owner, &record, DEV_MODE_WEB, tryAddress);
  // Freed before the device is tested, so the record is released whether or not the open
  // succeeded.
  dev_FreeOpenRecord(&record);
  if (device == nullptr) return 0;
  const bool found = dev_QueryValue(DEV_QUERY_TEXT, nullptr, device, u"_QVOMRA_NetworkAddress", 0,
                                    address);
  dev_DevlinkCloseDevice(device);
  return found ? 1 : 0;
}
