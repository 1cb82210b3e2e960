// Filled shapes thinner than a pixel print: a shape that covers part of a
// pixel column (or row) inks at least that pixel, wherever its edges fall
// inside the pixel, and no further from where it lies. Forms draw dotted
// rules as ticks a tenth of a point wide; printed through the command,
// the job as drawn keeps every tick.
#include "vm_fixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using pptest::CommandTest;

bool Inked(std::uint32_t p) {
  return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128;
}

class ThinShapeTest : public CommandTest {
 protected:
  // Prints the PDF through the command in vector mode with `options` and
  // answers the job's one page as drawn at the job's resolution.
  pxl::RenderedPage Printed(const std::string& pdf, std::vector<std::string> options) {
    const std::filesystem::path out = files_ / "thin.prn";
    std::vector<std::string> args = {"--mode", "vector", "-o", out.string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(pdf);
    EXPECT_EQ(Run(args), kExitPrinted) << err_;
    std::ifstream in(out, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    EXPECT_THAT(pptest::JobProblems(bytes), ::testing::IsEmpty());
    pxl::Rendering drawn = pxl::RenderJob(bytes);
    EXPECT_THAT(drawn.problems, ::testing::IsEmpty());
    if (drawn.pages.size() != 1) {
      ADD_FAILURE() << drawn.pages.size() << " pages drawn";
      return {};
    }
    return std::move(drawn.pages[0]);
  }
};

// Ticks of a tenth of a point (0.83 of a 600-dpi pixel) with their edges at
// every sixteenth of a pixel, standing (thin across) and lying (thin
// down). Each inks the pixel its first edge lies in and at most the next
// one: never nothing, and never a pixel before the tick (a shape moved
// half a pixel on).
TEST_F(ThinShapeTest, TicksThinnerThanAPixelInkTheirPixelAtEveryPhase) {
  // The page's user space is made of 600-dpi pixels (0.12 pt), y down from
  // the top of a 7020-pixel page: the cases read in device pixels.
  const double thin = 0.1 / 0.12;
  struct Tick {
    bool standing;  // thin across the page; else thin down it
    int phase;      // sixteenths of a pixel
    double at;      // its thin extent starts here
    double along;   // its long extent (40 pixels) starts here
  };
  std::vector<Tick> ticks;
  std::string content = "0.12 0 0 -0.12 0 842.4 cm 0 0 0 rg ";
  for (int phase = 0; phase < 16; ++phase) {
    for (bool standing : {true, false}) {
      const Tick t{standing, phase, 1000 + 20 * phase + phase / 16.0, standing ? 1000.0 : 2000.0};
      ticks.push_back(t);
      char re[96];
      if (standing)
        std::snprintf(re, sizeof re, "%.6f %.6f %.6f 40 re ", t.at, t.along, thin);
      else
        std::snprintf(re, sizeof re, "%.6f %.6f 40 %.6f re ", t.along, t.at, thin);
      content += re;
    }
  }
  // One path of them all, as a word processor fills its rules: a shape of
  // many figures.
  content += "f";
  const std::string pdf = Put("ticks.pdf", vmtest::ContentPdf({content}, 595.2, 842.4));
  const pxl::RenderedPage page = Printed(pdf, {"--no-fit"});
  ASSERT_EQ(page.dpi, 600);
  for (const Tick& t : ticks) {
    SCOPED_TRACE(::testing::Message() << (t.standing ? "standing" : "lying") << " tick at phase "
                                      << t.phase << "/16");
    // The pixels inked across the tick, through the middle of its length.
    const int middle = static_cast<int>(t.along) + 20;
    const int first = static_cast<int>(std::floor(t.at));
    std::vector<int> inked;
    for (int i = first - 3; i <= first + 4; ++i) {
      if (Inked(t.standing ? page.At(i, middle) : page.At(middle, i))) inked.push_back(i);
    }
    if (inked.empty()) {
      ADD_FAILURE() << "the tick is gone";
      continue;
    }
    EXPECT_EQ(inked.front(), first);
    EXPECT_LE(inked.back(), first + 1);
    EXPECT_EQ(inked.back() - inked.front() + 1, static_cast<int>(inked.size())) << "a gap";
  }
}

// A dotted rule of a form, as a word processor draws it: 400 ticks of a
// tenth of a point, one point apart, on an A4 page scaled onto Letter,
// which puts the ticks at every phase. Every tick prints as a mark of its
// own.
TEST_F(ThinShapeTest, ADottedRuleScaledOntoOtherPaperKeepsEveryTick) {
  std::string content = "0 0 0 rg ";
  const int count = 400;
  for (int i = 0; i < count; ++i) {
    char re[64];
    std::snprintf(re, sizeof re, "%.2f 400 0.1 1.5 re ", 60.0 + i);
    content += re;
  }
  content += "f";
  const std::string pdf = Put("rule.pdf", vmtest::ContentPdf({content}, 595.28, 841.89));
  const pxl::RenderedPage page = Printed(pdf, {"--paper", "letter"});
  // The columns with ink anywhere on the page, in runs: one run a tick.
  int runs = 0;
  bool before = false;
  for (int x = 0; x < page.width; ++x) {
    bool any = false;
    for (int y = 0; y < page.height && !any; ++y) any = Inked(page.At(x, y));
    if (any && !before) ++runs;
    before = any;
  }
  EXPECT_EQ(runs, count);
}

}  // namespace
