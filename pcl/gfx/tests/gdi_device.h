// Fixture of the scenes drawn through the platform's GDI on a real
// printer: an M640xe installed with the pxlgfx and pxlui modules the build
// made, its description, settings manager and resources; a device context
// opened on the printer's own DEVMODE (through pxlui) with the resolution
// and any driver settings a test asks for; one document with one page.
// EndJob reads the spooled job back and runs pxldump's full check on it.
#pragma once

#include <platform/win32.h>

#include "platform_test.h"
#include "pxl_reader.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gditest {

// The installed printer's name.
inline constexpr char16_t kDevicePrinter[] = u"Office M640xe";

// One operator of a job read back as a line: pxldump's form, and for a
// path the points in device units (from `current`, the cursor, which it
// moves), for a small pattern its rows in hex.
std::string OperatorLine(const pxl::Token& t, const std::vector<std::uint8_t>& bytes,
                         POINTL* current);

struct DeviceSettings {
  short dpi = 600;
  // Driver settings by identifier, written into the DEVMODE through the
  // installed settings manager (e.g. 270 colour mode, 330 image
  // compression).
  std::vector<std::pair<WORD, LONGLONG>> settings;
};

class DeviceTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The printer's DEVMODE (public part and the driver's own settings) as
  // its user-interface module gives it, with `s` applied; empty when it
  // cannot be made (the test has failed then).
  static std::vector<BYTE> Devmode(const DeviceSettings& s);

  // Opens a device context on the printer with `s` and starts a document
  // and its page.
  HDC Start(const DeviceSettings& s = {});
  HDC dc() const { return dc_; }
  // Ends the page and starts the next.
  void NextPage();

  // Ends the page and the document, closes the context and reads the
  // newest spooled job back; every problem pxldump's full check finds
  // fails the test.
  void EndJob();
  const std::vector<std::uint8_t>& JobBytes() const { return bytes_; }
  const pxl::Job& Job() const { return read_; }

  // The operators of page `page` (from 0) from the first one named `from`
  // to the job's own writing at the page's end (its comment on the logical
  // page, or EndPage), one line each.
  std::vector<std::string> PageLines(const char* from, int page = 0) const;

  // EndJob, then the lines of page `page` from the first drawing call's
  // page clip (every drawing call on a fresh page begins with it).
  std::vector<std::string> Finish(int page = 0);

 private:
  HDC dc_ = nullptr;
  bool inDocument_ = false;
  std::vector<std::uint8_t> bytes_;
  pxl::Job read_;
};

}  // namespace gditest
