// Job information: a small typed store of numbered items that the UI
// plug-in fills at the start of a document and hands to the rendering
// plug-in as a job-information record.
#pragma once

#include "pdvalue.h"

#include <platform/win32.h>

enum JobInfoItem : int {
  JOBINFO_JOB_ID = 1,
  JOBINFO_DOCUMENT = 2,
  JOBINFO_USER = 3,
  JOBINFO_PRINTER = 4,
  JOBINFO_HOST = 5,
  JOBINFO_PORT = 6,
  JOBINFO_PAGES_PER_SHEET = 7,
  JOBINFO_RESERVED_WORD = 8,
  JOBINFO_DOCMON_TARGET = 9,
  JOBINFO_RESERVED_TEXT = 10,
  JOBINFO_OWNER = 11,
  JOBINFO_OWNER_PASSWORD = 12,
  JOBINFO_JOAU = 13,
  JOBINFO_HOAD = 14,
  JOBINFO_ACCOUNT = 15,
  JOBINFO_SECURE_USER = 16,
  JOBINFO_SECURE_PIN = 17,
  JOBINFO_JOB_NAME = 18,
  JOBINFO_MAIL = 19,
};
inline constexpr int kJobInfoItems = 19;

enum JobInfoType : DWORD {
  JOBINFO_WORD = 1,
  JOBINFO_DWORD = 2,
  JOBINFO_BINARY = 3,
  JOBINFO_TEXT = 4,
};

// 'QvJI' as a multi-character constant, and the record's version.
inline constexpr DWORD kJobInfoTag = 0x51764A49;
inline constexpr DWORD kJobInfoVersion = 1;
inline constexpr DWORD kJobInfoHeaderBytes = 16;

class JobInfo {
 public:
  // With an image (a block of this class's storage), a copy of it; without,
  // a block of the default size with the defaults.
  explicit JobInfo(const BYTE* image = nullptr, DWORD image_size = 0);
  ~JobInfo();
  JobInfo(const JobInfo&) = delete;
  JobInfo& operator=(const JobInfo&) = delete;

  bool valid() const { return block_ != nullptr; }
  static DWORD GetDefaultSize();
  // The defaults; `system_names` asks the system for user and host names
  // (the rendering plug-in keeps "UnknownUser" and "UnknownHost").
  void InitDefaults(bool system_names = true);

  DWORD GetItemType(int id) const;
  DWORD GetItemMaxSize(int id) const;
  BOOL IsItemSet(int id) const;
  WORD GetItemWord(int id) const;
  DWORD GetItemDWord(int id) const;
  LPCSTR GetItemString(int id) const;
  LPCWSTR GetItemWideString(int id) const;
  const BYTE* GetItemData(int id) const;
  DWORD GetItemSize(int id) const;

  BOOL SetItemText(int id, LPCWSTR text);
  BOOL SetItemAnsi(int id, LPCSTR text);
  BOOL SetItemWord(int id, WORD value);
  BOOL SetItemDWord(int id, DWORD value);
  BOOL SetItemAccountInfo(int id, const JobAccountInfo* info);
  BOOL SetItemBytes(int id, const void* data, DWORD size);

  BOOL FillFromPrinter(HANDLE printer);
  BOOL FillFromJob(HANDLE printer, DWORD job_id);
  BOOL FillFromPrinterAndJob(HANDLE printer, DWORD job_id);
  BOOL FillJobOwner(PrinterDataValue* values, int source);
  BOOL FillAccountInfo(PrinterDataValue* values, int source);
  BOOL FillUserSettings(PrinterDataValue* values, int source);
  BOOL FillJclStrings(PrinterDataValue* values, DEVMODEW* devmode);

  DWORD GetSerializedSize() const;
  // The record's total size, or 0 (nothing written) for a null out or a
  // capacity below it.
  DWORD Serialize(BYTE* out, DWORD capacity) const;
  // Applies a received record: FALSE for a wrong tag or version or a record
  // shorter than its header; items past the body or too large are skipped.
  BOOL Deserialize(const BYTE* record, DWORD size);

  const BYTE* image() const { return block_; }
  DWORD image_size() const;

  struct Slot;

 private:
  using TextReader = BOOL (PrinterDataValue::*)(LPWSTR, DWORD, int);
  void CopyValueToItem(PrinterDataValue* values, TextReader read, int source, int id);
  Slot* SlotOf(int id) const;
  BYTE* DataOf(int id) const;
  BYTE* block_ = nullptr;
};
