// Objects freed and made again at the same address.
//
// A cache that knows an object by its address meets, once the object is
// freed, whatever the allocator puts there next. The release allocator
// hands a freed block straight back to the next request of its size; the
// sanitizer's keeps freed blocks aside for a long while and so hides such
// faults. This program asks it to keep none, so that every test here meets
// the reuse in every build.
#include "../gdi_recording.h"

#include <platform/win/gdi_draw.h>

#include <gmock/gmock.h>

#include <string>

extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

namespace {

using ::testing::HasSubstr;

class AddressReuseTest : public vorn::testing::GdiRecordingTest {
 protected:
  // Every line the recording libraries wrote since the last call, as one text.
  std::string Seen() {
    std::string seen;
    for (const std::string& line : Take()) seen += line + "\n";
    return seen;
  }
};

// Brushes made, drawn with and deleted one after the other: each comes
// where the one before was. The realisation a context keeps belongs to
// the brush it was made from, never to whatever lives at its address later.
TEST_F(AddressReuseTest, EachBrushMadeAfterADeletedOneReachesTheDriverInItsOwnColours) {
  HDC hdc = Open();
  SetBkColor(hdc, RGB(255, 255, 255));
  const struct {
    HBRUSH (*make)();
    const char* seen;
  } cases[] = {
      {[] { return CreateSolidBrush(RGB(255, 0, 0)); }, "brush=solid=FF0000 color=FF "},
      {[] { return CreateSolidBrush(RGB(0, 0, 255)); }, "brush=solid=FF color=FF0000 "},
      {[] { return CreateSolidBrush(RGB(0, 0, 0)); }, "brush=solid=0 color=0 "},
      {[] { return CreateHatchBrush(HS_CROSS, RGB(0, 0, 255)); }, "hatch=4 "},
      {[] { return CreateHatchBrush(HS_BDIAGONAL, RGB(0, 255, 0)); }, "hatch=3 "},
      {[] { return CreateSolidBrush(RGB(0, 255, 0)); }, "brush=solid=FF00 color=FF00 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seen);
    HBRUSH brush = c.make();
    HGDIOBJ old = SelectObject(hdc, brush);
    ASSERT_TRUE(PatBlt(hdc, 0, 0, 4, 4, PATCOPY));
    EXPECT_THAT(Seen(), HasSubstr(c.seen));
    SelectObject(hdc, old);
    DeleteObject(brush);
  }
  DeleteDC(hdc);
  ExpectNothingLeft();
}

// A memory context keeps its brush's realisation for the bitmap it was
// made for: a bitmap of another format, made where a deleted one was, gets
// the brush's colour in its own format.
TEST_F(AddressReuseTest, ABitmapMadeWhereADeletedOneWasGetsTheBrushInItsOwnFormat) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldBrush = SelectObject(mem, red);
  const struct {
    UINT bits;
    COLORREF seen;
  } cases[] = {{1, RGB(0, 0, 0)}, {32, RGB(255, 0, 0)}, {1, RGB(0, 0, 0)}, {24, RGB(255, 0, 0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    // A bottom-up DIB section; one bit a pixel takes black and white.
    struct {
      BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 4, 4, 1, 0, BI_RGB, 0, 0, 0, 0, 0};
      RGBQUAD colors[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } info;
    info.header.biBitCount = static_cast<WORD>(c.bits);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(mem, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(mem, bitmap);
    ASSERT_TRUE(PatBlt(mem, 0, 0, 4, 4, PATCOPY));
    EXPECT_EQ(GetPixel(mem, 1, 1), c.seen);
    SelectObject(mem, old);
    DeleteObject(bitmap);
  }
  SelectObject(mem, oldBrush);
  DeleteObject(red);
  DeleteDC(mem);
  ExpectNothingLeft();
}

}  // namespace
