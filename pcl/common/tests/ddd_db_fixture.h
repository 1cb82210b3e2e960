// Fixture of the DescriptionDb tests: printers installed through the
// spooler's control side with a description (the M640xe's, or one compiled
// from a string) in the driver directory, and the user-interface stand-in
// loaded from there so that the module paths name that directory.
#pragma once

#include "description/ddd_db.h"
#include "stores/pol.h"

#include "driver_fixture.h"

#include <dddc.h>
#include <platform/control/modules.h>
#include <platform/control/spool.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ddb_testing {

inline const std::filesystem::path kBuiltModules = VORN_MODULE_DIR;

class DbTest : public pcltest::DriverTest {
 protected:
  void TearDown() override {
    for (HANDLE printer : printers_) ClosePrinter(printer);
    printers_.clear();
    if (storeLoaded_) dm_UnloadStore();
    DriverTest::TearDown();
  }

  // Binds the real settings manager, installed beside the host under the
  // name the host's resources give; call after the first printer.
  bool LoadStore() {
    if (ctl::InstallModule("setstore", ctl::DriverDirectory(), u"teststore.dll").empty())
      return false;
    storeLoaded_ = dm_LoadStore(host_);
    return storeLoaded_;
  }

  // A file in the driver directory of installed printers.
  static std::u16string InDriverDir(const std::u16string& file) {
    return ctl::DriverDirectory() + u"\\" + file;
  }

  static dddc::Output Compile(const std::string& source) {
    dddc::Output out;
    std::string error;
    EXPECT_TRUE(dddc::Compile(source, "", out, error)) << error << "\n" << source;
    return out;
  }

  // Writes bytes to a host file outside the system's folders; answers it.
  std::filesystem::path Stage(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path path = Root() / "staged" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Installs printer name whose data file is dataFile (a host file, put in
  // the driver directory under dataName) with the given companions, and
  // opens it. The host stands in for the user-interface module.
  HANDLE InstallPrinter(const std::u16string& name, const std::filesystem::path& dataFile,
                        const std::u16string& dataName,
                        const std::vector<std::filesystem::path>& companions) {
    ctl::PrinterSetup setup;
    setup.name = name;
    setup.driver_name = u"Vorn M640xe PCL XL";
    // Named only: the driver directory is found from the graphics module.
    if (!driverFile_.empty()) setup.driver = {{}, {}, driverFile_};
    // The shared modules are copied once; a loaded module cannot be
    // replaced, so later printers only name them.
    const bool first = host_ == nullptr;
    setup.config = {first ? "pcl_testhost" : "", {}, u"host.dll"};
    setup.data = {{}, dataFile, dataName};
    for (const auto& companion : companions) setup.dependent.push_back({{}, companion, {}});
    setup.dependent.push_back({first ? "m640xers" : "", {}, u"m640xers.dll"});
    // The job-string library the PJL header of the M640xe (and of the test
    // descriptions that name it) takes its job attributes from.
    setup.dependent.push_back({first ? "jobstr" : "", {}, u"vnjobstr.dll"});
    EXPECT_EQ(ctl::InstallPrinter(setup), DWORD(ERROR_SUCCESS));
    if (first) {
      host_ = LoadLibraryW(InDriverDir(u"host.dll").c_str());
      EXPECT_NE(host_, nullptr);
      dm_InitModulePaths(host_, nullptr);
    }
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &printer, nullptr));
    if (printer != nullptr) printers_.push_back(printer);
    return printer;
  }

  // A second handle on printer name with every right, as the driver opens
  // one to store printer data.
  HANDLE OpenForAdministration(const std::u16string& name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &printer, &defaults));
    if (printer != nullptr) printers_.push_back(printer);
    return printer;
  }

  // A printer of the M640xe's own compiled description.
  HANDLE InstallM640xe(const std::u16string& name = u"M640xe") {
    return InstallPrinter(name, kBuiltModules / "M640XE.DDD", u"M640XE.DDD",
                          {kBuiltModules / "M640XE.DDC"});
  }

  // A printer of a description compiled from source.
  HANDLE InstallCompiled(const std::u16string& name, const std::string& source,
                         const std::u16string& dataName = u"TEST.DDD") {
    dddc::Output out = Compile(source);
    std::vector<std::filesystem::path> companions;
    if (!out.companionName.empty()) companions.push_back(Stage(out.companionName, out.companion));
    return InstallPrinter(name, Stage("model.bin", out.model), dataName, companions);
  }

  std::vector<HANDLE> printers_;
  bool storeLoaded_ = false;
  // The graphics module printers installed from now on name (none: they
  // name no graphics module).
  std::u16string driverFile_;
};

// An installed M640xe opened with every right, for the tests of what the
// driver stores with a printer.
class M640xeStoreTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    InstallM640xe(kPrinterName);
    printer_ = OpenForAdministration(kPrinterName);
  }

  static constexpr const char16_t* kPrinterName = u"Office M640xe";
  HANDLE printer_ = nullptr;
};

using vorn::testing::Take;

}  // namespace ddb_testing
