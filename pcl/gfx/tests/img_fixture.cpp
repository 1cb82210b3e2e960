/*
 * Sets up image tests and computes what they should find in the job. Begin replays a scenario up
 * to an open page and fills a device surface for its Pdev; MakeSource draws a patterned bitmap and
 * records the colour of each pixel beside it. Finish closes the job and extracts its images, which
 * a test can compare with the bytes Expected derives from the recorded colours. Bitmaps stay alive
 * until TearDown.
 */
#include "img_fixture.h"

#include "job/job_life.h"
#include "front/pdev.h"

#include <platform/control/spool.h>

#include <gtest/gtest.h>

namespace imgtest {

namespace {

void PutPixel(SURFOBJ* so, LONG x, LONG y, int bits, ULONG value) {
  // The stride is signed: in a bottom-up bitmap it is negative, and pvScan0 still points at the
  // top row.
  BYTE* row = static_cast<BYTE*>(so->pvScan0) + static_cast<LONGLONG>(so->lDelta) * y;
  switch (bits) {
    case 1: {
      // The leftmost pixel is the top bit: x = 10 is mask 0x20 in byte 1.
      const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
      row[x / 8] = static_cast<BYTE>(value ? row[x / 8] | bit : row[x / 8] & ~bit);
      break;
    }
    case 4:
      // Even columns take the high half of the byte, odd ones the low half; the neighbour's half
      // is kept.
      row[x / 2] = static_cast<BYTE>(x % 2 ? (row[x / 2] & 0xF0) | (value & 0xF)
                                           : (row[x / 2] & 0x0F) | (value << 4));
      break;
    case 8:
      row[x] = static_cast<BYTE>(value);
      break;
    case 16:
      row[2 * x] = static_cast<BYTE>(value);
      row[2 * x + 1] = static_cast<BYTE>(value >> 8);
      break;
    case 24:
      for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<BYTE>(value >> (8 * k));
      break;
    case 32:
      for (int k = 0; k < 4; ++k) row[4 * x + k] = static_cast<BYTE>(value >> (8 * k));
      break;
  }
}

ULONG FormatOf(int bits) {
  switch (bits) {
    case 1:
      return BMF_1BPP;
    case 4:
      return BMF_4BPP;
    case 8:
      return BMF_8BPP;
    case 16:
      return BMF_16BPP;
    case 24:
      return BMF_24BPP;
    default:
      return BMF_32BPP;
  }
}

// 5-5-5 to a device colour.
std::uint32_t Expand555(ULONG v) {
  auto c = [&](int shift) {
    const ULONG five = (v >> shift) & 0x1F;
    // The top three bits are repeated below, so that 31 reaches 255 and 16 becomes 132.
    return (five << 3) | (five >> 2);
  };
  return (c(10) << 16) | (c(5) << 8) | c(0);
}

}  // namespace

void ImgTest::SetUp() {
  JobTest::SetUp();
  UseRealEngine();
}

void ImgTest::TearDown() {
  // The device context goes before the surfaces, so it is never left behind with bitmaps already
  // deleted; each surface is unlocked before its deletion.
  runner_.reset();
  for (auto& s : sources_) {
    if (s->so) EngUnlockSurface(s->so);
    if (s->bitmap) EngDeleteSurface(reinterpret_cast<HSURF>(s->bitmap));
  }
  sources_.clear();
  ctl::ClearWritePrinterFault();
  UseRealEngine();
  JobTest::TearDown();
}

Pdev* ImgTest::Begin(const std::string& settings) {
  // Lossless image compression unless the test says otherwise.
  const std::string text = "Paper A4\nSetting 330 1\n" + settings + "StartDoc Images\nStartPage\n";
  Scenario scenario;
  std::string error;
  EXPECT_TRUE(scn_Parse({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                        &scenario, &error))
      << error;
  runner_ =
      std::make_unique<ScnRunner>(ScnDevice{printer_, db_->model, db_->companion, &printerData_});
  outcome_ = {};
  EXPECT_TRUE(runner_->Run(scenario, &outcome_));
  pdev_ = runner_->Current();
  device_ = {};
  device_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
  device_.iType = STYPE_DEVICE;
  device_.iBitmapFormat = BMF_24BPP;
  device_.sizlBitmap = {4961, 7016};
  return pdev_;
}

Finished ImgTest::Finish() {
  Finished done;
  Pdev* pdev = runner_->Current();
  job_EndLogicalPage(pdev);
  job_EndDoc(pdev);
  job_CloseDoc(pdev);
  // The flag has to be read before the runner is reset, which destroys the Pdev. A failed job is
  // aborted rather than ended.
  if (pdev->state.jobFlags & JOB_FAILED) {
    AbortPrinter(printer_);
  } else {
    EndDocPrinter(printer_);
  }
  pdev->documentFlags = 0;
  runner_.reset();
  pdev_ = nullptr;
  done.run.outcome = outcome_;
  for (const ctl::SpooledJob& job : ctl::SpooledJobs(jobtest::kPrinterName)) {
    if (job.id == outcome_.jobId) done.run.spooled = job;
  }
  done.run.bytes = done.run.spooled.bytes;
  done.run.read = pxl::ReadJob(done.run.bytes);
  if (!done.run.bytes.empty()) done.run.problems = pxl::CheckJob(done.run.read, done.run.bytes);
  done.images = ReadImages(done.run.read, done.run.bytes);
  return done;
}

// `bits` is 1, 4, 8, 16, 24 or 32, and a palette given must not have more than 2^bits colours, or
// an index would not fit its pixel. The result belongs to sources_ and is valid until TearDown.
Source* ImgTest::MakeSource(LONG width, LONG height, int bits, bool topDown,
                            const std::vector<std::uint32_t>& palette) {
  auto s = std::make_unique<Source>();
  s->bits = bits;
  s->bitmap =
      EngCreateBitmap(SIZEL{width, height}, 0, FormatOf(bits), topDown ? BMF_TOPDOWN : 0, nullptr);
  EXPECT_NE(s->bitmap, nullptr);
  s->so = EngLockSurface(reinterpret_cast<HSURF>(s->bitmap));
  EXPECT_NE(s->so, nullptr);
  if (bits <= 8) {
    if (palette.empty()) {
      const ULONG n = 1u << bits;
      for (ULONG i = 0; i < n; ++i) {
        // Black, white, then scattered colours: entry 2 is 0x4AB66A.
        s->table.push_back(i == 0   ? 0x000000
                           : i == 1 ? 0xFFFFFF
                                    : ((i * 37) & 0xFF) << 16 | ((i * 91) & 0xFF) << 8 |
                                          ((i * 53) & 0xFF));
      }
    } else {
      s->table.assign(palette.begin(), palette.end());
    }
  } else if (bits == 16) {
    // One entry for each 16-bit value, so that a pixel can index the table directly; the top bit
    // does not affect the colour.
    for (ULONG v = 0; v < 0x10000; ++v) s->table.push_back(Expand555(v));
  }
  s->xlate.flXlate = s->table.empty() ? XO_TRIVIAL : XO_TABLE;
  s->xlate.iSrcType = bits <= 8 ? PAL_INDEXED : PAL_BITFIELDS;
  s->xlate.iDstType = PAL_BGR;
  s->xlate.cEntries = static_cast<ULONG>(s->table.size());
  // Points into the table, which therefore must not grow from here on.
  s->xlate.pulXlate = s->table.empty() ? nullptr : s->table.data();
  s->colors.resize(static_cast<size_t>(width) * height);
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) {
      ULONG value = 0;
      std::uint32_t color = 0;
      if (bits <= 8) {
        // The remainder keeps the index inside the table, however short: x = 5, y = 3 gives 31,
        // which is entry 15 of 16.
        value = static_cast<ULONG>((x * 3 + y * 5 + (x / 4) * (y / 3)) % s->table.size());
        color = s->table[value];
      } else if (bits == 16) {
        value = static_cast<ULONG>((x * 97 + y * 1031) & 0x7FFF);
        color = Expand555(value);
      } else {
        color = static_cast<std::uint32_t>(((x * 7) & 0xFF) << 16 | ((y * 11) & 0xFF) << 8 |
                                           ((x + y) & 0xFF));
        value = bits == 32 ? color | 0x5A000000 : color;  // the fourth byte is not colour
      }
      PutPixel(s->so, x, y, bits, value);
      // Recorded row by row from the top, whichever way the bitmap is stored.
      s->colors[static_cast<size_t>(y) * width + x] = color;
    }
  }
  sources_.push_back(std::move(s));
  return sources_.back().get();
}

// Gives red, green, blue for each pixel of the rectangle. Mirroring and flipping reverse the order
// inside it and do not move it: with x = 10 and width 4 a mirrored row reads columns 13 down to
// 10.
std::vector<std::uint8_t> Expected(const Source& source, LONG x, LONG y, LONG width, LONG height,
                                   bool mirror, bool flip) {
  std::vector<std::uint8_t> out;
  for (LONG r = 0; r < height; ++r) {
    for (LONG c = 0; c < width; ++c) {
      const std::uint32_t color =
          source.Color(x + (mirror ? width - 1 - c : c), y + (flip ? height - 1 - r : r));
      out.push_back(static_cast<std::uint8_t>(color >> 16));
      out.push_back(static_cast<std::uint8_t>(color >> 8));
      out.push_back(static_cast<std::uint8_t>(color));
    }
  }
  return out;
}

}  // namespace imgtest
