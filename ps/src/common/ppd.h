// PPD access: the model's product name from its PPD through a read-only
// mapping, the installed-option list in printer data, and whether a hard
// disk is installed.
#pragma once

#include <platform/win32.h>

class PrinterDataValue;
struct OemPrivateDevmode;

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { Close(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  BOOL Open(LPCWSTR path, BOOL copy_on_write);
  void Close();
  // Position just after the opening quote of the value that follows `text`
  // on its line, or null.
  const char* FindKeywordValue(LPCSTR text) const;
  const char* view() const { return static_cast<const char*>(view_); }
  DWORD size() const { return size_; }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE mapping_ = nullptr;
  DWORD size_ = 0;
  LPVOID view_ = nullptr;
};

// First occurrence of `text` wholly inside the buffer, or null.
const char* FindText(const char* buffer, LPCSTR text, DWORD length);
// The product name between the parentheses of the "*Product" value of a
// PPD held in memory; *size is always set to the name's length.
BOOL ParsePpdProduct(const char* ppd, DWORD ppd_size, LPSTR out, DWORD* size);

BOOL GetDriverDataFile(HANDLE printer, LPWSTR out, DWORD capacity);
BOOL GetPpdProduct(HANDLE printer, LPSTR out, DWORD* size);
// The value of `keyword` in an installed-option list held in memory.
BOOL FindInstalledOption(const BYTE* list, DWORD list_size, LPCSTR keyword, LPSTR out, DWORD size);
BOOL GetInstalledOption(HANDLE printer, LPCSTR keyword, LPSTR out, DWORD size);
BOOL IsHardDiskInstalled(PrinterDataValue* values, const OemPrivateDevmode* part);
