// Drawing the dialogs of a resource module to PNG files: each dialog alone,
// or the dialogs as the pages of one property sheet, one picture per page.
#pragma once

#include <platform/win32.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sheetshot {

struct Request {
  HMODULE module = nullptr;
  std::vector<WORD> dialogs;
  bool as_sheet = false;
  std::u16string caption = u"Properties";
  std::filesystem::path folder;
};

// Draws what `request` asks and answers the files written, in order:
// dialog-<id>.png, or page-<n>-<id>.png for the pages of a sheet. A dialog
// that cannot be made is named in *error and the drawing stops there.
std::vector<std::filesystem::path> Draw(const Request& request, std::string* error);

}  // namespace sheetshot
