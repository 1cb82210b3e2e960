// Vendor escapes an application sends through the platform's GDI before
// its document, and what the printed job then shows.
#include "gdi_device.h"

#include <platform/control.h>
#include <platform/win/gdi.h>

#include "esc_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class EscGdiTest : public gditest::DeviceTest {
 protected:
  static int Ext(HDC hdc, int code, const void* in, int size) {
    return ExtEscape(hdc, code, size, static_cast<LPCSTR>(in), 0, nullptr);
  }
  static int ColorMode(HDC hdc, WORD subCode) { return Ext(hdc, 4211, &subCode, 2); }
};

// The page class an application asks for wins over the user's colour or
// black-and-white mode; asking for the automatic class leaves the user's
// mode in force. A red square is the page's only drawing.
TEST_F(EscGdiTest, TheColourClassAnApplicationChoosesMarksEverySheet) {
  constexpr WORD kMono = 4611, kColour = 4612, kAuto = 4613;
  const struct {
    const char* name;
    LONGLONG userMode;  // setting 270: 1 black and white, 2 colour
    WORD asked;
    const char* mark;
  } cases[] = {
      {"monochrome asked, colour mode", 2, kMono, "QVPC=01"},
      {"colour asked, black-and-white mode", 1, kColour, "QVPC=03"},
      {"automatic asked, colour mode", 2, kAuto, "QVPC=03"},
      {"automatic asked, black-and-white mode", 1, kAuto, "QVPC=01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gditest::DeviceSettings settings;
    settings.settings.emplace_back(270, c.userMode);
    const std::vector<BYTE> devmode = Devmode(settings);
    ASSERT_FALSE(devmode.empty());
    HDC hdc = CreateDCW(nullptr, gditest::kDevicePrinter, nullptr,
                        reinterpret_cast<const DEVMODEW*>(devmode.data()));
    ASSERT_NE(hdc, nullptr) << GetLastError();
    const struct {
      DWORD size;
      WORD subCode;
      WORD value;
    } enable{8, 1, 0};
    ASSERT_EQ(Ext(hdc, 4209, &enable, sizeof enable), 1);
    ASSERT_EQ(ColorMode(hdc, 4609), 1);
    ASSERT_EQ(ColorMode(hdc, c.asked), 1);
    DOCINFOW doc{sizeof(DOCINFOW), u"Class", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    ASSERT_GT(StartPage(hdc), 0);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(hdc, red);
    PatBlt(hdc, 100, 100, 300, 300, PATCOPY);
    SelectObject(hdc, old);
    DeleteObject(red);
    EXPECT_GT(EndPage(hdc), 0);
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    const auto jobs = ctl::SpooledJobs(gditest::kDevicePrinter);
    ASSERT_FALSE(jobs.empty());
    const std::string bytes(jobs.back().bytes.begin(), jobs.back().bytes.end());
    EXPECT_NE(bytes.find(c.mark), std::string::npos);
    EXPECT_EQ(bytes.find("QVPC=0", bytes.find("QVPC=0") + 1), std::string::npos) << "one sheet";
  }
}

}  // namespace

