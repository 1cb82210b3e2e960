// What the pages and dialogs of the UI plug-in need of the sheet: the
// features they show (FeatureSource, answered by the sheet's feature model)
// and the sheet's own data (PageContext).
#pragma once

#include <platform/win32.h>
#include <platform/win/printoem.h>

#include <string>

class KeywordList;

namespace pg {

// Display state of a feature or of one of its options.
inline constexpr WORD kStateShown = 0;
inline constexpr WORD kStateConflict = 1;  // options only: shown with the conflict icon
inline constexpr WORD kStateDisabled = 2;
inline constexpr WORD kStateHidden = 3;

// The features of one opened document sheet, by keyword. Every question
// about a keyword the model has no item for answers "none": false, -1,
// null or kStateHidden. Texts stay valid until the next change.
class FeatureSource {
 public:
  virtual ~FeatureSource() = default;

  virtual bool HasItem(LPCSTR keyword) = 0;
  virtual LPCWSTR ItemName(LPCSTR keyword) = 0;
  virtual DWORD HelpIndex(LPCSTR keyword) = 0;
  virtual WORD ElementState(LPCSTR keyword) = 0;
  // Options of a list feature: -1 when the item has no option list.
  virtual int OptionCount(LPCSTR keyword) = 0;
  virtual LPCWSTR OptionName(LPCSTR keyword, int index) = 0;
  virtual LPCSTR OptionKeyword(LPCSTR keyword, int index) = 0;
  virtual WORD OptionState(LPCSTR keyword, int index) = 0;
  // Hides or shows one option (dialogs that narrow a list while open).
  virtual void SetOptionHidden(LPCSTR keyword, int index, bool hidden) = 0;
  // The selection: an option index for lists, the value for numbers.
  virtual LONG Selection(LPCSTR keyword) = 0;
  virtual LPCWSTR Text(LPCSTR keyword) = 0;
  // Changes run the model's rules; false when the model refuses.
  virtual bool SetOption(LPCSTR keyword, LPCSTR option) = 0;
  virtual bool SetNumber(LPCSTR keyword, LONG value) = 0;
  virtual bool SetText(LPCSTR keyword, LPCWSTR text) = 0;

  // Sheet-wide operations.
  virtual void InitialiseForPage(HWND page, DWORD flags, BOOL newer_system) = 0;
  virtual void SetOwnerWindow(HWND window) = 0;
  virtual bool TakeSnapshot() = 0;
  virtual bool RestoreSnapshot() = 0;
  virtual bool RestoreDefaults(KeywordList* keywords) = 0;
  // Stores the features kept in printer data; false keeps the page.
  virtual bool CommitPrinterData() = 0;
  // At a page's or dialog's OK: true when the settings hold no combination
  // the rules forbid; otherwise the user is told which, and false keeps
  // the page or dialog open.
  virtual bool CheckConflicts() = 0;
  virtual bool HasPolicyEntry(LPCSTR keyword) = 0;
  virtual bool HasHardDisk() = 0;
  // The printer prints colour (the Graphics page is shown only then).
  virtual bool IsColorDevice() = 0;
};

// The sheet's data that pages and dialogs use.
struct PageContext {
  FeatureSource* model = nullptr;
  HMODULE resources = nullptr;  // psfuncs: templates, texts, pictures
  bool may_change = true;       // the user may change settings
  std::u16string help_file;     // psfuncs' file name with ".chm"; empty: no help
  // The common-UI callback and handles through which an Apply is reported.
  PFNCOMPROPSHEET callback = nullptr;
  HANDLE callback_handle = nullptr;
  HANDLE result_handle = nullptr;
  // The core driver, for the dialogs that talk to it directly.
  IPrintCoreUI2* core = nullptr;
  POEMUIOBJ core_object = nullptr;
  HANDLE printer = nullptr;
  DWORD mode_flags = 0;  // handed to the model's page initialisation
  // The core driver's own tree items (device sheets: its installable
  // options) and the sheet's kind (1 document, 2 device).
  OPTITEM* driver_items = nullptr;
  DWORD driver_item_count = 0;
  DWORD sheet_kind = 0;
  BOOL newer_system = FALSE;
  WORD printer_type = 0;
};

}  // namespace pg
