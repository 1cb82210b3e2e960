// The fixture of the GDI tests that drive a printer: a printer "Rec" on
// the recording graphics and user-interface libraries (tests/modules), the
// lines those libraries log, and the files that steer them.
#pragma once

#include <platform_test.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorn::testing {

class GdiRecordingTest : public PlatformTest {
 protected:
  // Installs "Rec"; the install's own event is checked and forgotten.
  void SetUp() override {
    PlatformTest::SetUp();
    InstallRecorder(u"Rec");
  }

  // Installs another printer on the recording libraries and checks that
  // the spooler told the user-interface library of it.
  void InstallRecorder(const std::u16string& name) {
    ctl::PrinterSetup setup;
    setup.name = name;
    setup.driver_name = u"Recording";
    setup.driver.module = "gdirec_gfx";
    setup.config.module = "gdirec_ui";
    ASSERT_EQ(ctl::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
    std::string ascii(name.begin(), name.end());
    ASSERT_THAT(Take(), ::testing::ElementsAre("DrvPrinterEvent " + ascii + " 3 0"));
  }

  // A device context on "Rec" (the caller deletes it); what its creation
  // logged is forgotten.
  HDC Open() {
    HDC hdc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
    EXPECT_NE(hdc, nullptr);
    Take();
    return hdc;
  }

  // Every line the recording libraries wrote, then forgets them.
  std::vector<std::string> Take() {
    std::vector<std::string> lines;
    std::ifstream in(Root() / "gdirec.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(Root() / "gdirec.log");
    return lines;
  }
  // Only the first word of each line: the call or event name.
  std::vector<std::string> TakeNames() {
    std::vector<std::string> names;
    for (const std::string& line : Take()) {
      const bool event = line.rfind("event ", 0) == 0;
      const std::string rest = event ? line.substr(6) : line;
      names.push_back(rest.substr(0, rest.find(' ')));
    }
    return names;
  }
  // The lines of one call.
  std::vector<std::string> TakeCalls(const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& line : Take())
      if (line.rfind(name + " ", 0) == 0 || line == name) found.push_back(line);
    return found;
  }
  // No surface, palette, device or brush of the graphics engine is left.
  void ExpectNothingLeft() {
    const ctl::GdiEngineCounts counts = ctl::GdiLiveObjects();
    EXPECT_EQ(counts.surfaces, 0u);
    EXPECT_EQ(counts.palettes, 0u);
    EXPECT_EQ(counts.devices, 0u);
    EXPECT_EQ(counts.brushes, 0u);
  }
  // Writes one of the files that steer the recording libraries
  // (gdirec.fail, gdirec.hooks).
  void Set(const char* file, const std::string& value) {
    std::ofstream(Root() / file) << value << '\n';
  }
};

}  // namespace vorn::testing
