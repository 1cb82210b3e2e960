// Fixture of the image tests: a document with one page open on the job
// engine's test printer, engine bitmaps as sources, a device surface over
// the Pdev as target, and the finished job read back with its images
// decoded.
#pragma once

#include "render/img.h"
#include "img_readback.h"
#include "render/img_seams.h"
#include "job_fixture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace imgtest {

// What the image path's calls into the outside colour engine answer
// (img_engine_fake.cpp, linked in place of the library's img_engine.cpp):
// the library's own answers unless a test hands a stand-in for one;
// UseRealEngine puts both back.
void FakeFlushMode(int (*call)(Pdev* pdev));
void FakeEngineRun(int (*call)(Pdev* pdev, int allowed));
void UseRealEngine();

// A source bitmap with the colour each pixel stands for (0x00RRGGBB).
struct Source {
  HBITMAP bitmap = nullptr;
  SURFOBJ* so = nullptr;
  int bits = 0;
  std::vector<std::uint32_t> colors;  // row-major, top row first
  std::vector<ULONG> table;           // translation table of palette or 16-bit sources
  XLATEOBJ xlate{};
  std::uint32_t Color(LONG x, LONG y) const {
    return colors[static_cast<size_t>(y) * so->sizlBitmap.cx + x];
  }
  // The translation GDI would hand over: a table for palettes and 16
  // bits, the identity for 32 bits, none for 24 bits.
  XLATEOBJ* Xlate() { return bits == 24 ? nullptr : &xlate; }
};

struct Finished {
  jobtest::JobRun run;
  std::vector<Image> images;
};

class ImgTest : public jobtest::JobTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a document and its first page, with lossless image compression
  // and the scenario lines `settings` ("Setting 330 0") given before the
  // document starts.
  Pdev* Begin(const std::string& settings = "");
  // Ends the page and the document and reads the job back.
  Finished Finish();

  // The device surface GDI draws on.
  SURFOBJ* Device() { return &device_; }
  // A bitmap of `bits` per pixel filled with a pattern: every pixel a
  // different colour where the depth allows, from a palette of black,
  // white and colours for palette depths. `colors` replaces the palette.
  Source* MakeSource(LONG width, LONG height, int bits, bool topDown,
                     const std::vector<std::uint32_t>& palette = {});

  Pdev* pdev_ = nullptr;

 private:
  std::unique_ptr<ScnRunner> runner_;
  ScnOutcome outcome_;
  SURFOBJ device_{};
  std::vector<std::unique_ptr<Source>> sources_;
};

// The colours of `source` that an image of `width` x `height` taken at
// (x, y) should show, mirrored and flipped as asked.
std::vector<std::uint8_t> Expected(const Source& source, LONG x, LONG y, LONG width, LONG height,
                                   bool mirror = false, bool flip = false);

}  // namespace imgtest
