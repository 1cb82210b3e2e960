// sheetshot: draws dialogs of a resource module to PNG files.
//   sheetshot <module.rsrc> <dialog id>... [--sheet "caption"] -o <folder>
// Without --sheet each dialog is drawn alone (dialog-<id>.png); with it the
// dialogs are the pages of one property sheet, drawn once per page shown
// (page-<n>-<id>.png). The module is read in a system root of its own.
#include "ss_draw.h"

#include <platform/control.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace {

int Usage() {
  std::cerr << "usage: sheetshot <module.rsrc> <dialog id>... [--sheet \"caption\"] -o <folder>\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string module_path;
  sheetshot::Request request;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      request.folder = argv[++i];
    } else if (arg == "--sheet" && i + 1 < argc) {
      request.as_sheet = true;
      const std::string caption = argv[++i];
      request.caption.assign(caption.begin(), caption.end());
    } else if (module_path.empty() && !arg.empty() && arg[0] != '-') {
      module_path = arg;
    } else {
      char* end = nullptr;
      const long id = std::strtol(arg.c_str(), &end, 0);
      if (end == arg.c_str() || *end != 0 || id < 1 || id > 0xFFFF) return Usage();
      request.dialogs.push_back(static_cast<WORD>(id));
    }
  }
  if (module_path.empty() || request.dialogs.empty() || request.folder.empty()) return Usage();
  const auto root = std::filesystem::temp_directory_path() / ("sheetshot-" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  ctl::Reset(root.string());
  const std::u16string windows_path = u"C:\\Sheetshot\\module.rsrc";
  const std::filesystem::path copy = ctl::HostPath(windows_path);
  std::filesystem::create_directories(copy.parent_path(), ec);
  std::filesystem::copy_file(module_path, copy, std::filesystem::copy_options::overwrite_existing, ec);
  int status = 0;
  if (ec) {
    std::cerr << "sheetshot: " << module_path << ": cannot be read\n";
    status = 1;
  } else {
    request.module = LoadLibraryExW(windows_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    std::filesystem::create_directories(request.folder, ec);
    std::string error;
    if (request.module == nullptr) {
      error = module_path + " is not a resource module";
    } else {
      for (const auto& file : sheetshot::Draw(request, &error)) std::cout << file.string() << "\n";
    }
    if (!error.empty()) {
      std::cerr << "sheetshot: " << error << "\n";
      status = 1;
    }
  }
  ctl::Reset(root.string());
  std::filesystem::remove_all(root, ec);
  return status;
}
