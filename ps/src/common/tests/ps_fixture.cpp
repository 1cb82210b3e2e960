/*
 * Runs the common library inside a driver directory of the test platform: set-up installs a module
 * there, maps it for its resources and starts the core with that handle, and tear-down stops the
 * core before it frees the modules. The handle is kept for the whole test so that the core can be
 * restarted after a registry change. The helpers write the registry values, files and printers
 * that a test prepares before the library reads them, and the log is read back as plain text.
 */
#include "ps_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace pstest {

// Converts byte by byte without a code page, so it suits ASCII text such as plain paths.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Keeps the low byte of each unit; characters above 0xFF do not survive.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c));
  }
  return out;
}

void PsCoreTest::SetUp() {
  PlatformTest::SetUp();
  dir_ = ctl::DriverDirectory() + u"\\";
  const std::u16string path = ctl::InstallModule("psfuncs", ctl::DriverDirectory(), u"psextui.dll");
  ASSERT_FALSE(path.empty());
  instance_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(instance_, nullptr);
  ASSERT_TRUE(CoreInitialize(instance_));
}

void PsCoreTest::TearDown() {
  // The core stops before the handle it was started with is freed. The null checks matter because
  // GoogleTest runs TearDown even when an assertion ended SetUp early.
  CoreTerminate();
  if (funcs_ != nullptr) {
    FreeLibrary(funcs_);
  }
  if (instance_ != nullptr) {
    FreeLibrary(instance_);
  }
  PlatformTest::TearDown();
}

void PsCoreTest::SetDriverKeyDWord(const WCHAR* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                           sizeof(value)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void PsCoreTest::Restart() {
  CoreTerminate();
  ASSERT_TRUE(CoreInitialize(instance_));
}

void PsCoreTest::InstallFunctionModule() {
  ASSERT_FALSE(ctl::InstallModule("pstest_funcs", ctl::DriverDirectory(), u"psfuncs.fpl").empty());
  funcs_ = LoadLibraryW(FunctionModulePath().c_str());
  ASSERT_NE(funcs_, nullptr);
  FunctionModuleExport<void (*)()>("pstest_Reset")();
}

void PsCoreTest::WriteFileText(const std::u16string& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
  CloseHandle(file);
}

std::string PsCoreTest::ReadLog() const {
  WCHAR temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::u16string path = std::u16string(temp) + u"psextui.dll.log";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return {};
  }
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with 0 bytes, so the count ends the loop.
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    text.append(buffer, got);
  }
  CloseHandle(file);
  return text;
}

HANDLE PsCoreTest::InstallPrinter(const std::u16string& name, const std::u16string& data_file,
                                  DWORD attributes, const std::u16string& port) {
  ctl::PrinterSetup setup;
  setup.name = name;
  setup.port = port;
  setup.driver_name = u"Vorn Color Laser M640xe PS";
  setup.driver.name = u"pscore.dll";
  setup.config.name = u"pscoreui.dll";
  // A given path is the source of the file; without one the driver just carries the name
  // M640XE.PPD.
  if (!data_file.empty()) {
    setup.data.source = Narrow(data_file);
  } else {
    setup.data.name = u"M640XE.PPD";
  }
  setup.attributes = attributes;
  // Checks with EXPECT because ASSERT needs a function that returns void.
  EXPECT_EQ(ctl::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  EXPECT_TRUE(OpenPrinterW(name.c_str(), &printer, &defaults));
  return printer;
}

}  // namespace pstest
