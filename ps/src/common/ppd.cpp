// PPD access and the installed-option list.
#include "ppd.h"

#include "devmode.h"
#include "pdvalue.h"
#include "prnutil.h"
#include "ps_core.h"

#include <cstring>

// Maps the whole file and drops any earlier mapping first. Each failure leaves the object closed,
// so view and size are set only after success.
BOOL MappedFile::Open(LPCWSTR path, BOOL copy_on_write) {
  Close();
  if (path == nullptr) {
    return FALSE;
  }
  file_ = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    return FALSE;
  }
  // With copy_on_write the caller may change the view, but the changes stay in private pages and
  // never reach the file. That is why read access to the file is enough in both modes.
  mapping_ = CreateFileMappingW(file_, nullptr, copy_on_write ? PAGE_WRITECOPY : PAGE_READONLY, 0,
                                0, nullptr);
  const DWORD size = GetFileSize(file_, nullptr);
  // An empty file has nothing to map and counts as a failure.
  if (mapping_ == nullptr || size == INVALID_FILE_SIZE || size == 0) {
    Close();
    return FALSE;
  }
  view_ = MapViewOfFile(mapping_, copy_on_write ? FILE_MAP_COPY : FILE_MAP_READ, 0, 0, 0);
  if (view_ == nullptr) {
    Close();
    return FALSE;
  }
  size_ = size;
  return TRUE;
}

// Releases view, mapping and file in the reverse order of Open. Each member is reset to its closed
// mark, so Close may be called again or after an Open that stopped halfway.
void MappedFile::Close() {
  if (view_ != nullptr) {
    UnmapViewOfFile(view_);
    view_ = nullptr;
  }
  if (mapping_ != nullptr) {
    CloseHandle(mapping_);
    mapping_ = nullptr;
  }
  if (file_ != INVALID_HANDLE_VALUE) {
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  size_ = 0;
}

// Searches by length and not by terminator, because a mapped file need not end in a NUL. An empty
// search text finds nothing.
const char* FindText(const char* buffer, LPCSTR text, DWORD length) {
  if (buffer == nullptr || text == nullptr) {
    return nullptr;
  }
  const size_t n = std::strlen(text);
  if (n == 0 || n > length) {
    return nullptr;
  }
  for (DWORD i = 0; i + n <= length; ++i) {
    if (std::memcmp(buffer + i, text, n) == 0) {
      return buffer + i;
    }
  }
  return nullptr;
}

namespace {

// From just after `text` (skipping one more character), the position after
// the next double quote on the same line.
const char* ValueAfter(const char* buffer, DWORD length, LPCSTR text) {
  const char* found = FindText(buffer, text, length);
  if (found == nullptr) {
    return nullptr;
  }
  const char* end = buffer + length;
  for (const char* p = found + std::strlen(text) + 1; p < end; ++p) {
    // A quote on a later line belongs to another keyword, so the search stops at the line end.
    if (*p == '\n') {
      return nullptr;
    }
    if (*p == '"') {
      // If the quote is the last byte, this points at the end of the buffer, so callers must
      // compare with the end before reading.
      return p + 1;
    }
  }
  return nullptr;
}

}  // namespace

// The result points into the view, has no terminator of its own and is invalid after Close.
const char* MappedFile::FindKeywordValue(LPCSTR text) const {
  return view_ != nullptr ? ValueAfter(view(), size_, text) : nullptr;
}

// From a line such as *Product: "(Printer 9)" this copies "Printer 9" and sets *size to 9.
BOOL ParsePpdProduct(const char* ppd, DWORD ppd_size, LPSTR out, DWORD* size) {
  if (ppd == nullptr || out == nullptr || size == nullptr) {
    return FALSE;
  }
  // On entry *size is the buffer size and on return the name length without terminator, so the
  // capacity is saved before *size is reset.
  const DWORD capacity = *size;
  *size = 0;
  // The leading line feed ties the keyword to the start of a line, so the same text in the middle
  // of a line does not match.
  const char* value = ValueAfter(ppd, ppd_size, "\n*Product");
  const char* end = ppd + ppd_size;
  if (value == nullptr || value >= end || *value != '(') {
    return FALSE;
  }
  const char* name = value + 1;
  const char* close = name;
  while (close < end && *close != ')' && *close != '\n' && *close != '\r') {
    ++close;
  }
  if (close >= end || *close != ')') {
    return FALSE;
  }
  const DWORD length = static_cast<DWORD>(close - name);
  *size = length;
  // The length is already in *size here, so a caller with too small a buffer can tell that it
  // needs one byte more than that.
  if (length >= capacity) {
    return FALSE;
  }
  std::memcpy(out, name, length);
  out[length] = 0;
  return TRUE;
}

// The capacity counts characters including the terminator. A path that does not fit is refused,
// since a cut one would name another file.
BOOL GetDriverDataFile(HANDLE printer, LPWSTR out, DWORD capacity) {
  if (out == nullptr || capacity == 0) {
    return FALSE;
  }
  HeapPtr<BYTE> info(GetDriverInfoBlock(printer, 2));
  if (!info) {
    return FALSE;
  }
  const auto* driver = reinterpret_cast<DRIVER_INFO_2W*>(info.get());
  if (driver->pDataFile == nullptr || wcslen(driver->pDataFile) >= capacity) {
    return FALSE;
  }
  wcscpy(out, driver->pDataFile);
  return TRUE;
}

BOOL GetPpdProduct(HANDLE printer, LPSTR out, DWORD* size) {
  WCHAR path[kCoreMaxPath] = {};
  if (!GetDriverDataFile(printer, path, kCoreMaxPath)) {
    return FALSE;
  }
  MappedFile ppd;
  if (!ppd.Open(path, FALSE)) {
    return FALSE;
  }
  return ParsePpdProduct(ppd.view(), ppd.size(), out, size);
}

// Walks entries such as "InputSlot" NUL "Tray1" NUL line feed, and compares keywords with case. A
// broken entry ends the search with FALSE, even if the keyword would follow later.
BOOL FindInstalledOption(const BYTE* list, DWORD list_size, LPCSTR keyword, LPSTR out, DWORD size) {
  if (list == nullptr || keyword == nullptr || out == nullptr) {
    return FALSE;
  }
  const auto* text = reinterpret_cast<const char*>(list);
  DWORD at = 0;
  // Each entry: keyword NUL value NUL line feed; one NUL ends the list.
  while (at < list_size && text[at] != 0) {
    const char* entry_keyword = text + at;
    const DWORD keyword_length = static_cast<DWORD>(strnlen(entry_keyword, list_size - at));
    if (at + keyword_length + 1 >= list_size) {
      return FALSE;
    }
    const DWORD value_at = at + keyword_length + 1;
    const char* value = text + value_at;
    const DWORD value_length = static_cast<DWORD>(strnlen(value, list_size - value_at));
    // The value's terminator must lie inside the list. This keeps strcmp and the copy of
    // value_length + 1 bytes within bounds.
    if (value_at + value_length >= list_size) {
      return FALSE;
    }
    if (std::strcmp(entry_keyword, keyword) == 0) {
      if (value_length + 1 > size) {
        return FALSE;
      }
      std::memcpy(out, value, value_length + 1);
      return TRUE;
    }
    at = value_at + value_length + 1;
    // The line feed is skipped only if present. Otherwise it would become the first character of
    // the next keyword.
    if (at < list_size && text[at] == '\n') {
      ++at;
    }
  }
  return FALSE;
}

// The list size is a printer value of its own and is read first to allocate the buffer. Zero or
// more than 0x100000 bytes (1 MiB) is refused.
BOOL GetInstalledOption(HANDLE printer, LPCSTR keyword, LPSTR out, DWORD size) {
  DWORD list_size = 0, type = 0, needed = 0;
  if (GetPrinterDataW(printer, u"FeatureKeywordSize", &type, reinterpret_cast<LPBYTE>(&list_size),
                      sizeof(list_size), &needed) != ERROR_SUCCESS ||
      list_size == 0 || list_size > 0x100000) {
    return FALSE;
  }
  HeapPtr<BYTE> list(allocZeroed<BYTE>(list_size));
  if (!list) {
    return FALSE;
  }
  DWORD got = 0;
  if (GetPrinterDataW(printer, u"FeatureKeyword", &type, list.get(), list_size, &got) !=
      ERROR_SUCCESS) {
    return FALSE;
  }
  // The smaller of the stored size and the bytes actually delivered limits the search, since the
  // two values are read separately.
  return FindInstalledOption(list.get(), got < list_size ? got : list_size, keyword, out, size);
}

// Asks first whether the disk is built in and only then looks at the installed options. The
// printer type comes from the devmode part if there is one, otherwise from the product name in the
// PPD.
BOOL IsHardDiskInstalled(PrinterDataValue* values, const OemPrivateDevmode* part) {
  if (values == nullptr) {
    return FALSE;
  }
  WORD printer_type = 0;
  if (part != nullptr) {
    printer_type = GetPrinterType(part);
  } else {
    char product[256] = {};
    DWORD size = sizeof(product);
    if (!GetPpdProduct(values->printer(), product, &size) || product[0] == 0) {
      return FALSE;
    }
    CallPrinterFunction(1, 0, product, &printer_type);
  }
  DWORD built_in = 0;
  CallPrinterFunction(450, printer_type, nullptr, &built_in);
  if (built_in != 0) {
    return TRUE;
  }
  // Preset so that a usable keyword remains if the call writes nothing. The last byte is set to
  // NUL afterwards in case the call fills the whole array.
  char keyword[64] = "QVHardDisk";
  CallPrinterFunction(400, printer_type, nullptr, keyword);
  keyword[sizeof(keyword) - 1] = 0;
  char value[64] = {};
  // A missing option, an empty value and "None" all mean that there is no disk. Any other value
  // counts as installed.
  return GetInstalledOption(values->printer(), keyword, value, sizeof(value)) && value[0] != 0 &&
         std::strcmp(value, "None") != 0;
}
