// Colour adjustments chosen on the PCL XL driver's colour sub-sheet, as a
// person chooses them (the button and the edits found by the text they
// show, OK pressed), reach the job the command prints with that sheet's
// settings: a red fill, red text and a blue picture come out of the job on
// both roads in the colours the adjustment makes of them.
#include "pp_fixture.h"

#include <pxl_render.h>

#include <platform/control/dialogs.h>
#include <platform/control/modules.h>
#include <platform/control/ui.h>

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using pptest::CommandTest;
using Rgb = std::array<int, 3>;

constexpr Rgb kRed = {200, 30, 30};
constexpr Rgb kBlue = {40, 60, 220};

// Where the page draws, in points from its top-left corner: the fill and
// the picture (70 points a side) and the box the text's letters lie in.
struct Box {
  int left, top, right, bottom;
};
constexpr Box kFill = {20, 20, 90, 90};
constexpr Box kPicture = {110, 20, 180, 90};
constexpr Box kText = {20, 115, 185, 165};

// A 200-point page: the red fill, a 4 x 4 picture of blue pixels, and "HIH"
// in red 60-point Helvetica Bold on a baseline 40 points above the bottom.
// The colours are given with enough digits to come out as whole bytes.
std::string AdjustedPagePdf() {
  const std::string red = "0.7843138 0.1176471 0.1176471 rg\n";
  const std::string content = red + "20 110 70 70 re f\n" + "q 70 0 0 70 110 110 cm /Im0 Do Q\n" +
                              "BT /F0 60 Tf " + red + "20 40 Td (HIH) Tj ET";
  std::string pixels;
  for (int i = 0; i < 16; ++i) {
    for (int c : kBlue) pixels += static_cast<char>(c);
  }
  auto stream = [](const std::string& dict, const std::string& bytes) {
    return "<< " + dict + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes +
           "\nendstream";
  };
  return pptest::PdfOfObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
       " /Resources << /Font << /F0 5 0 R >> /XObject << /Im0 6 0 R >> >> >>",
       stream("", content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
       stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB"
              " /BitsPerComponent 8",
              pixels)});
}

std::string BrushLine(const Rgb& c) {
  return "SetBrushSource RGBColor=ubyte_array[" + std::to_string(c[0]) + "," +
         std::to_string(c[1]) + "," + std::to_string(c[2]) + "]";
}

Rgb RgbOf(std::uint32_t p) {
  return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
          static_cast<int>(p & 0xFF)};
}

// What a person does on the sheet: the colour mode, then on the colour
// adjustment sub-sheet the kind of objects and the three values (an empty
// value is left as it is).
struct Choice {
  const char16_t* colourMode;
  const char16_t* objects;
  const char16_t* brightness;
  const char16_t* saturation;
  const char16_t* contrast;
};

// What the job holds: the colours of the fill, the text and the picture.
struct Printed {
  Rgb fill, text, picture;
};

class ColourAdjustmentTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_EQ(pp_UseSystemRoot((Root() / "sysroot").string()), "");
    bool installed = false;
    ASSERT_EQ(pp_InstallPrinter(installed), "");
    ASSERT_FALSE(ctl::InstallModule("compstui", u"C:\\Windows\\System32", u"compstui.dll").empty());
  }

  // The control of `page` that follows the one showing `label`, of class
  // `kind`: an edit or a list is found by the label before it.
  static HWND After(HWND page, const std::u16string& label, const std::u16string& kind) {
    bool seen = false;
    for (const ctl::ControlView& v : ctl::ReadWindow(page)) {
      if (seen && v.class_name == kind) return v.window;
      seen = seen || v.text == label;
    }
    return nullptr;
  }

  // The printer's document sheet opened as an application opens it, played
  // as `choice` says and closed with OK; the DEVMODE it hands back.
  std::vector<BYTE> ChooseOnTheSheet(const Choice& choice) {
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(kPrinterName, &printer, nullptr));
    std::u16string name = kPrinterName;
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    std::vector<BYTE> devmode(size > 0 ? static_cast<size_t>(size) : 0);
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      ASSERT_TRUE(ctl::SelectSheetPage(sheet, 2));
      HWND graphics = ctl::CurrentSheetPage(sheet);
      EXPECT_TRUE(
          ctl::SelectItemText(After(graphics, u"Color Mode:", u"ComboBox"), choice.colourMode));
      ctl::QueueDialogScript([&](HWND sub, DLGPROC) {
        HWND adjust = ctl::CurrentSheetPage(sub);
        EXPECT_TRUE(ctl::Click(ctl::FindControlByText(adjust, choice.objects)));
        const std::pair<const char16_t*, const char16_t*> values[] = {
            {u"Brightness:", choice.brightness},
            {u"Saturation:", choice.saturation},
            {u"Contrast:", choice.contrast}};
        for (const auto& [label, value] : values) {
          if (*value) {
            EXPECT_TRUE(ctl::TypeText(After(adjust, label, u"Edit"), value))
                << std::string(label, label + std::char_traits<char16_t>::length(label));
          }
        }
        EXPECT_TRUE(ctl::PressSheetButton(sub, IDOK));
      });
      EXPECT_TRUE(ctl::Click(ctl::FindControlByText(graphics, u"Adjustment...")));
      EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
    });
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(),
                                  reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                                  DM_IN_PROMPT | DM_OUT_BUFFER),
              IDOK);
    ClosePrinter(printer);
    return devmode;
  }

  // Prints the page by `mode` with `devmode`; the job must pass pxldump's
  // check. Its pixels (drawn at 72 dots per inch, one per point) in
  // `drawn`, its operator lines in `lines`.
  void Print(const std::string& mode, const std::vector<BYTE>& devmode, pxl::RenderedPage& drawn,
             std::vector<std::string>& lines) {
    const std::string pdf = Put("adjusted.pdf", AdjustedPagePdf());
    ParseResult parsed = pp_ParseOptions({"--mode", mode, pdf});
    ASSERT_EQ(parsed.error, "");
    PdfOpenResult opened = PdfDocument::Open(pdf);
    ASSERT_NE(opened.document, nullptr) << opened.error;
    const JobResult job =
        pp_PrintJob(*opened.document, parsed.options, devmode, u"adjusted.pdf", {});
    ASSERT_EQ(job.error, "");
    ASSERT_THAT(pptest::JobProblems(job.bytes), ::testing::IsEmpty());
    pxl::RenderOptions options;
    options.dpi = 72;
    const pxl::Rendering rendering = pxl::RenderJob(job.bytes, options);
    ASSERT_TRUE(rendering.problems.empty()) << rendering.problems[0].message;
    ASSERT_EQ(rendering.pages.size(), 1u);
    drawn = rendering.pages[0];
    const pxl::Job read = pxl::ReadJob(job.bytes);
    for (const pxl::Token& t : read.tokens) {
      if (t.kind == pxl::TokenKind::Operator) lines.push_back(pxl::FormatToken(t));
    }
  }

  // The colour of the middle of `box`.
  static Rgb Middle(const pxl::RenderedPage& page, const Box& box) {
    return RgbOf(page.At((box.left + box.right) / 2, (box.top + box.bottom) / 2));
  }
  // How many pixels inside `box` are exactly `colour`.
  static int Count(const pxl::RenderedPage& page, const Box& box, const Rgb& colour) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) n += RgbOf(page.At(x, y)) == colour;
    }
    return n;
  }
};

// Expected colours from the adjustment's matrix: with brightness b,
// saturation s and contrast c, L = 1 + 0.003 c, S = 1 + 0.01 s (0.005 s
// below 0) and the offset 0.5 b + (1 - L) 255; each channel is the row of
// L w + S (d - w), w = (0.3, 0.59, 0.11), over the colour in 16.16 fixed
// point, plus the offset's whole part, clamped to 0..255.
// b = s = c = 50: (200, 30, 30) -> (255, 2, 2); (40, 60, 220) -> (21, 51, 255).
// b = 50, s = 0, c = 50: (200, 30, 30) -> (198, 28, 28), gray 79; (40, 60, 220) ->
// (36, 57, 217), gray 68 (gray = (77 R + 151 G + 28 B) >> 8).
// b = -50 alone: (200, 30, 30) -> (175, 5, 5).
TEST_F(ColourAdjustmentTest, AdjustmentsOfTheSubSheetColourTheJobOnBothRoads) {
  const Rgb bright = {255, 2, 2}, brightBlue = {21, 51, 255};
  const Rgb unsaturated = {198, 28, 28}, gray79 = {79, 79, 79}, gray68 = {68, 68, 68};
  const struct {
    const char* name;
    Choice choice;
    // By road: raster, vector. The raster road sends the whole page as a
    // picture, which takes the pictures' adjustment.
    Printed expected[2];
  } cases[] = {
      {"every object, automatic colour",
       {u"Auto (Color/Black and White)", u"Same for Every Object", u"50", u"50", u"50"},
       {{bright, bright, brightBlue}, {bright, bright, brightBlue}}},
      {"every object, colour",
       {u"Color", u"Same for Every Object", u"50", u"50", u"50"},
       {{bright, bright, brightBlue}, {bright, bright, brightBlue}}},
      {"black and white: saturation left out, pictures in gray",
       {u"Black and White", u"Same for Every Object", u"50", u"50", u"50"},
       {{gray79, gray79, gray68}, {unsaturated, unsaturated, gray68}}},
      // Per kind of object the edits change the first kind, text (the M640xe
      // offers no list to choose another).
      {"text alone: the picture of the raster road keeps its colours",
       {u"Color", u"Per Kind of Object", u"-50", u"", u""},
       {{kRed, kRed, kBlue}, {kRed, {175, 5, 5}, kBlue}}},
  };
  const std::string roads[2] = {"raster", "vector"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<BYTE> devmode = ChooseOnTheSheet(c.choice);
    ASSERT_FALSE(devmode.empty());
    for (int road = 0; road < 2; ++road) {
      SCOPED_TRACE(roads[road]);
      pxl::RenderedPage page;
      std::vector<std::string> lines;
      Print(roads[road], devmode, page, lines);
      if (HasFatalFailure()) return;
      const Printed& want = c.expected[road];
      EXPECT_EQ(Middle(page, kFill), want.fill);
      EXPECT_EQ(Middle(page, kPicture), want.picture);
      // The letters' strokes hold the text's colour; their edges are
      // mixed with the paper.
      EXPECT_GT(Count(page, kText, want.text), 200);
      if (want.text != kRed) {
        EXPECT_EQ(Count(page, kText, kRed), 0);
      }
      if (road == 1) {
        // The vector road names the fill's and the text's colours.
        EXPECT_THAT(lines, ::testing::Contains(BrushLine(want.fill)));
        EXPECT_THAT(lines, ::testing::Contains(BrushLine(want.text)));
        if (want.fill != kRed && want.text != kRed) {
          EXPECT_THAT(lines, ::testing::Not(::testing::Contains(BrushLine(kRed))));
        }
      }
    }
  }
}

}  // namespace
