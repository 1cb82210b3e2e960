// Fixture of the drawing scenes on a real printer: an M640xe installed with
// the pxlgfx and pxlui modules the build made, a device context opened by
// the platform's GDI at a chosen resolution, one document with one page.
// Finish ends the document and answers what the page drew, read back from
// the spooler by pxldump after its full check.
#pragma once

#include <platform/win32.h>

#include "platform_test.h"
#include "pxl_reader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vectest {

class DeviceTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens a device context on the printer at `dpi` (its own DEVMODE with
  // that resolution) and starts a document and its page.
  HDC Start(short dpi = 600);
  HDC dc() const { return dc_; }

  // Ends the page and the document. Answers the page's operators from the
  // first drawing call's page clip (every call on a fresh page begins with
  // it) to the job's own writing at the page's end (its comment on the
  // logical page), one line each, as VecTest::Finish does; the job must
  // pass pxldump's full check.
  std::vector<std::string> Finish();

  // The job of the last Finish.
  const std::vector<std::uint8_t>& JobBytes() const { return bytes_; }

 private:
  HDC dc_ = nullptr;
  bool pageOpen_ = false;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vectest
