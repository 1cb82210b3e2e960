// Vendor escapes an application sends through the platform's GDI before
// its document, and what the printed job then shows.
#include "gdi_device.h"

#include <platform/control.h>
#include <platform/win/gdi.h>

#include "ddmid.h"
#include "esc_jpeg_parts.h"
#include "job/esc_protocol.h"
#include "pxl_render.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class EscGdiTest : public gditest::DeviceTest {
 protected:
  static int Ext(HDC hdc, int code, const void* in, int size) {
    return ExtEscape(hdc, code, size, static_cast<LPCSTR>(in), 0, nullptr);
  }
  static int ColorMode(HDC hdc, WORD subCode) { return Ext(hdc, 4211, &subCode, 2); }

  // A device context on the printer with `settings` whose application
  // extensions are switched on (they are, for a document, before it
  // starts); null when either fails (the test has failed then).
  static HDC OpenWithExtensions(const gditest::DeviceSettings& settings) {
    const std::vector<BYTE> devmode = Devmode(settings);
    if (devmode.empty()) return nullptr;
    HDC hdc = CreateDCW(nullptr, gditest::kDevicePrinter, nullptr,
                        reinterpret_cast<const DEVMODEW*>(devmode.data()));
    EXPECT_NE(hdc, nullptr) << GetLastError();
    const struct {
      DWORD size;
      WORD subCode;
      WORD value;
    } enable{8, 1, 0};
    if (hdc != nullptr && Ext(hdc, 4209, &enable, sizeof enable) != 1) {
      ADD_FAILURE() << "extensions not switched on";
      DeleteDC(hdc);
      return nullptr;
    }
    return hdc;
  }

  // Ends the page, the document and the context; the job's bytes.
  static std::vector<std::uint8_t> EndAndRead(HDC hdc) {
    EXPECT_GT(EndPage(hdc), 0);
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    const auto jobs = ctl::SpooledJobs(gditest::kDevicePrinter);
    EXPECT_FALSE(jobs.empty());
    return jobs.empty() ? std::vector<std::uint8_t>{} : jobs.back().bytes;
  }
};

// Monochrome pages an application asks for win over the user's colour
// mode; colour pages do not overrule a black-and-white job, and the
// automatic class leaves the user's mode in force. A red square is the
// page's only drawing.
TEST_F(EscGdiTest, TheColourClassAnApplicationChoosesMarksEverySheet) {
  constexpr WORD kMono = 4611, kColour = 4612, kAuto = 4613;
  const struct {
    const char* name;
    LONGLONG userMode;  // setting 270: 1 black and white, 2 colour
    WORD asked;
    const char* mark;
  } cases[] = {
      {"monochrome asked, colour mode", 2, kMono, "QVPC=01"},
      {"colour asked, black-and-white mode", 1, kColour, "QVPC=01"},
      {"colour asked, colour mode", 2, kColour, "QVPC=03"},
      {"automatic asked, colour mode", 2, kAuto, "QVPC=03"},
      {"automatic asked, black-and-white mode", 1, kAuto, "QVPC=01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gditest::DeviceSettings settings;
    settings.settings.emplace_back(270, c.userMode);
    HDC hdc = OpenWithExtensions(settings);
    ASSERT_NE(hdc, nullptr);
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
    const std::vector<std::uint8_t> job = EndAndRead(hdc);
    const std::string bytes(job.begin(), job.end());
    EXPECT_NE(bytes.find(c.mark), std::string::npos);
    EXPECT_EQ(bytes.find("QVPC=0", bytes.find("QVPC=0") + 1), std::string::npos) << "one sheet";
  }
}

// A picture an application hands straight to the printer, clipped to a
// rectangle of its own, then a black fill elsewhere on the page: the fill
// is drawn in the page's clip, not in the picture's, and the page shows it.
TEST_F(EscGdiTest, AFillAfterAClippedPictureIsDrawn) {
  const std::vector<BYTE> jpeg = esctest::MakeJpeg(Root() / "pictures", 64, 48, false);
  ASSERT_FALSE(jpeg.empty());
  // Pictures go straight to the printer only in jobs whose PJL header is
  // the graphics library's own.
  gditest::DeviceSettings settings;
  settings.settings = {{DDMID_SEND_JOB_HEADERS, 0}};
  HDC hdc = OpenWithExtensions(settings);
  ASSERT_NE(hdc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"Picture", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  ASSERT_GT(StartPage(hdc), 0);
  PatBlt(hdc, 100, 100, 400, 400, BLACKNESS);
  esctest::PartLayout layout{static_cast<DWORD>(jpeg.size()), 0};
  layout.clip = true;
  const esctest::PartBlock part = esctest::MakePart(jpeg, layout);
  ASSERT_GT(Ext(hdc, 4210, part.bytes.data(), static_cast<int>(part.bytes.size())), 0);
  PatBlt(hdc, 2000, 2000, 600, 600, BLACKNESS);
  const std::vector<std::uint8_t> job = EndAndRead(hdc);
  pxl::RenderOptions options;
  options.dpi = 75;
  const pxl::Rendering drawn = pxl::RenderJob(job, options);
  ASSERT_TRUE(drawn.problems.empty()) << drawn.problems[0].message;
  ASSERT_EQ(drawn.pages.size(), 1u);
  long black = 0;
  for (std::uint32_t pixel : drawn.pages[0].pixels) black += pixel == 0;
  // At 75 dpi the square before the picture is 50 x 50 pixels, the one
  // after it 75 x 75: far more black than the first alone.
  EXPECT_GT(black, 2 * 50 * 50);
}

}  // namespace

