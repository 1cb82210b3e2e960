// Fixture of the common library's tests: the library runs as a module
// whose resources are psfuncs' own (driver key, file stem), loaded from the
// driver directory, with the test printer-function module beside it.
#pragma once

#include "ps_core.h"

#include "platform_test.h"

#include <platform/control.h>

#include <string>
#include <vector>

namespace pstest {

class PsCoreTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The driver key of string resource 1 (HKLM).
  static constexpr const WCHAR* kDriverKey = u"Software\\Vorn\\Vorn PostScript Printer Driver\\";

  // Sets a DWORD of the driver key; takes effect at the next start.
  void SetDriverKeyDWord(const WCHAR* name, DWORD value);
  // Starts the module core again (after a change of the driver key).
  void Restart();
  // Installs the test printer-function module beside the module as psfuncs.fpl.
  void InstallFunctionModule();
  // An export of the test printer-function module, which the fixture keeps
  // loaded once installed.
  template <typename F>
  F FunctionModuleExport(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(funcs_, name)));
  }
  std::u16string FunctionModulePath() const { return dir_ + u"psfuncs.fpl"; }
  // Writes a file through the platform (a Windows path).
  static void WriteFileText(const std::u16string& path, const std::string& text);
  // The module's log file's text ("" when there is none).
  std::string ReadLog() const;
  const std::u16string& dir() const { return dir_; }

  // Installs a printer (no driver modules) with the given data file; answers
  // an open handle the test closes through ClosePrinter.
  HANDLE InstallPrinter(const std::u16string& name = u"PS Printer",
                        const std::u16string& data_file = {}, DWORD attributes = PRINTER_ATTRIBUTE_LOCAL,
                        const std::u16string& port = u"LPT1:");

  HMODULE instance_ = nullptr;
  HMODULE funcs_ = nullptr;

 private:
  std::u16string dir_;
};

// Text helpers.
std::u16string Wide(const std::string& text);
std::string Narrow(const std::u16string& text);

}  // namespace pstest
