/*
 * Draws dialogs of a resource module into PNG files, either one window per dialog or one property
 * sheet with the dialogs as its pages. For a sheet, the drawing is queued as a script before the
 * sheet opens and runs while PropertySheetW is still waiting. Both ways stop at the first failure,
 * put its reason in *error and return the files written until then.
 */
#include "ss_draw.h"

#include <platform/control.h>

namespace sheetshot {
namespace {

// Pages and dialogs drawn as their templates make them: no procedure of
// their own.
INT_PTR CALLBACK Plain(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

// An empty path tells the caller that writing failed and that *error is set.
std::filesystem::path Save(const std::filesystem::path& folder, const std::string& name, HWND window,
                           std::string* error) {
  const std::filesystem::path file = folder / name;
  if (!ctl::WritePng(ctl::DrawWindow(window), file.string())) {
    *error = file.string() + ": cannot be written";
    return {};
  }
  return file;
}

}  // namespace

std::vector<std::filesystem::path> Draw(const Request& request, std::string* error) {
  std::vector<std::filesystem::path> written;
  if (!request.as_sheet) {
    for (WORD id : request.dialogs) {
      HWND dialog = CreateDialogParamW(request.module, MAKEINTRESOURCEW(id), nullptr, Plain, 0);
      if (dialog == nullptr) {
        *error = "dialog " + std::to_string(id) + " cannot be made (error " + std::to_string(GetLastError()) + ")";
        return written;
      }
      auto file = Save(request.folder, "dialog-" + std::to_string(id) + ".png", dialog, error);
      // Closed before the result is looked at, so a failed save leaves no window behind.
      DestroyWindow(dialog);
      if (file.empty()) return written;
      written.push_back(file);
    }
    return written;
  }
  std::vector<PROPSHEETPAGEW> pages(request.dialogs.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i] = PROPSHEETPAGEW{};
    pages[i].dwSize = sizeof(PROPSHEETPAGEW);
    pages[i].hInstance = request.module;
    pages[i].pszTemplate = MAKEINTRESOURCEW(request.dialogs[i]);
    pages[i].pfnDlgProc = Plain;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.pszCaption = request.caption.c_str();
  header.nPages = static_cast<UINT>(pages.size());
  header.ppsp = pages.data();
  // The script refers to pages, written and error, which live until PropertySheetW returns.
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    for (size_t i = 0; i < pages.size(); ++i) {
      // For the first page a refused selection does not stop the drawing; the sheet is drawn as it
      // stands.
      if (!ctl::SelectSheetPage(sheet, static_cast<int>(i)) && i > 0) {
        *error = "page " + std::to_string(request.dialogs[i]) + " cannot be shown";
        break;
      }
      auto file = Save(request.folder,
                       "page-" + std::to_string(i + 1) + "-" + std::to_string(request.dialogs[i]) + ".png", sheet,
                       error);
      if (file.empty()) break;
      written.push_back(file);
    }
    // Without this the sheet would stay open and PropertySheetW would not return.
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  // A reason the script has already given is kept.
  if (PropertySheetW(&header) < 0 && error->empty()) {
    *error = "the sheet cannot be made (error " + std::to_string(GetLastError()) + ")";
  }
  return written;
}

}  // namespace sheetshot
