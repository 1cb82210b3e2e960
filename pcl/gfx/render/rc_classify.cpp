/*
 * Sorts image pixels into colour, gray or near-gray and turns a colour verdict into a mark on the
 * page. The image entry point resets the caller's cache, picks the exact or the near test from the
 * job, hands RGB or palette pixels to the matching classifier and stores the answer before
 * marking. A later lookup reads that cache and may repeat the exact test without writing the
 * result back. The cache is a single LONG created and freed here, and two helpers rework 3-byte
 * pixels.
 */
#include "render/rc_classify.h"

#include "job/job_sheet.h"

namespace {

// Indexed by the top two bits of the mean, so means of 192 and more use the last, tighter entry.
constexpr int kTolerance[4] = {5, 5, 5, 2};

bool IsGray(const BYTE* p) { return p[0] == p[1] && p[0] == p[2]; }
bool IsNear(const BYTE* p) { return rc_IsNearGray(p[0], p[1], p[2]) == 1; }

// The palette index of pixel x of a row.
DWORD PaletteIndex(const BYTE* row, DWORD x, int bits) {
  switch (bits) {
    case 8:
      return row[x];
    case 4:
      // The left pixel sits in the high nibble: byte 0x1F gives 1 for x = 0 and 15 for x = 1.
      return (row[x / 2] >> ((x % 2) ? 0 : 4)) & 0x0F;
    default:
      return (row[x / 8] >> (7 - x % 8)) & 0x01;
  }
}

// Every palette entry passes `pass`.
template <typename Pass>
bool WholePalette(const BYTE* palette, DWORD entries, Pass pass) {
  for (DWORD i = 0; i < entries; ++i) {
    if (!pass(palette + 3 * i)) return false;
  }
  return true;
}

// Every pixel's entry passes `pass`; an index past the palette fails.
template <typename Pass>
bool EveryPixel(const BYTE* pixels, DWORD width, DWORD rows, const BYTE* palette, DWORD entries,
                int bits, Pass pass) {
  // Rows end on whole bytes: ten 1-bit pixels take (10 + 7) / 8 = 2 bytes.
  const size_t stride = (static_cast<size_t>(width) * bits + 7) / 8;
  for (DWORD y = 0; y < rows; ++y) {
    const BYTE* row = pixels + stride * y;
    for (DWORD x = 0; x < width; ++x) {
      const DWORD index = PaletteIndex(row, x, bits);
      // The range test must come first, since `pass` reads three bytes at the entry.
      if (index >= entries || !pass(palette + 3 * index)) return false;
    }
  }
  return true;
}

}  // namespace

int rc_IsNearGray(BYTE r, BYTE g, BYTE b) {
  if (r == g && g == b) return 1;
  // For 100, 104, 108 the mean is 104 and the tolerance 5, so 99 to 109 passes. For 200, 200, 206
  // the mean is 202 and the tolerance 2, so 206 fails.
  const float mean = static_cast<float>((r + g + b) / 3.0);
  const int quarter = (static_cast<int>(mean) & 0xFF) >> 6;
  const auto tolerance = static_cast<float>(kTolerance[quarter]);
  const BYTE low = r < g ? (r < b ? r : b) : (g < b ? g : b);
  const BYTE high = r > g ? (r > b ? r : b) : (g > b ? g : b);
  return static_cast<float>(low) >= mean - tolerance && static_cast<float>(high) <= mean + tolerance
             ? 1
             : 0;
}

int rc_ClassifyRgbImage(const BYTE* pixels, DWORD width, DWORD rows, int test) {
  if (test != RC_TEST_EXACT && test != RC_TEST_NEAR) return RC_CLASS_UNTESTED;
  const int pass = test == RC_TEST_EXACT ? RC_CLASS_GRAY : RC_CLASS_NEAR_GRAY;
  // Missing pixels pass only when the image has no area; otherwise nothing can be said about them.
  if (!pixels) return rows == 0 || width == 0 ? pass : RC_CLASS_UNTESTED;
  const size_t count = static_cast<size_t>(width) * rows;
  for (size_t i = 0; i < count; ++i) {
    const BYTE* p = pixels + 3 * i;
    if (test == RC_TEST_EXACT ? !IsGray(p) : !IsNear(p)) return RC_CLASS_COLOR;
  }
  return pass;
}

int rc_ClassifyPaletteImage(const BYTE* pixels, DWORD width, DWORD rows, const BYTE* palette,
                            DWORD paletteEntries, int bitsPerPixel, int test) {
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) return RC_CLASS_UNTESTED;
  if (test != RC_TEST_EXACT && test != RC_TEST_NEAR) return RC_CLASS_UNTESTED;
  if (!palette) paletteEntries = 0;
  const bool exact = test == RC_TEST_EXACT;
  const int pass = exact ? RC_CLASS_GRAY : RC_CLASS_NEAR_GRAY;
  auto gray = [exact](const BYTE* entry) { return exact ? IsGray(entry) : IsNear(entry); };
  // A palette that is gray throughout makes every pixel gray, whatever
  // indexes the pixels hold; so does one without entries, which holds no
  // colour for any pixel to show.
  if (WholePalette(palette, paletteEntries, gray)) return pass;
  if (rows == 0 || width == 0) return pass;
  if (!pixels) return RC_CLASS_UNTESTED;
  // Reached when some palette entry is coloured; the image still passes if no pixel uses such an
  // entry.
  return EveryPixel(pixels, width, rows, palette, paletteEntries, bitsPerPixel, gray)
             ? pass
             : RC_CLASS_COLOR;
}

int rc_ClassifyCached(const LONG* cache, const BYTE* pixels, DWORD width, DWORD rows, int imageType,
                      int bitsPerPixel, int mode) {
  if (!cache || !pixels) return -1;
  // Outside mode 1 a cached colour answer is not taken, and a 24-bit run is tested afresh.
  if (mode == 1 && *cache == RC_CLASS_COLOR) return RC_CLASS_COLOR;
  if (*cache == RC_CLASS_GRAY) return RC_CLASS_GRAY;
  if (imageType == RC_IMAGE_DIRECT && bitsPerPixel == 24) {
    return rc_ClassifyRgbImage(pixels, width, rows, RC_TEST_EXACT);
  }
  return -1;
}

int rc_ClassifyImageColor(LONG* cache, Pdev* pdev, const BYTE* pixels, DWORD width, DWORD rows,
                          const BYTE* palette, DWORD paletteEntries, int imageType,
                          int bitsPerPixel) {
  if (!cache) return -1;
  *cache = RC_CLASS_UNTESTED;
  if (!pdev || !pixels) return -1;
  // Success here leaves the cache at untested, because the pixels were not looked at.
  if (job_PageClassKnown(pdev) == 1) return 0;
  const int test = job_ExactGrayTest(pdev) == 1 ? RC_TEST_EXACT : RC_TEST_NEAR;
  int result = RC_CLASS_UNTESTED;
  if (imageType == RC_IMAGE_DIRECT && bitsPerPixel == 24) {
    result = rc_ClassifyRgbImage(pixels, width, rows, test);
  } else if (imageType == RC_IMAGE_INDEXED && palette &&
             (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8)) {
    result =
        rc_ClassifyPaletteImage(pixels, width, rows, palette, paletteEntries, bitsPerPixel, test);
  }
  *cache = result;
  // The cache already holds the colour answer when the mark is made, so it stays even if marking
  // fails.
  if (result == RC_CLASS_COLOR) return job_MarkPageColor(pdev) == 0 ? 0 : -1;
  if (result == RC_CLASS_UNTESTED) return -1;
  return 0;
}

int rc_NewGrayCache(LONG** place) {
  if (!place) return -1;
  *place = static_cast<LONG*>(GlobalAlloc(GPTR, sizeof(LONG)));
  return *place ? 0 : -2;
}

int rc_FreeGrayCache(LONG** place) {
  if (!place) return -1;
  // Clearing the place afterwards makes a second call find nothing to free.
  if (*place) GlobalFree(*place);
  *place = nullptr;
  return 0;
}

void rc_ExtractPlane(BYTE* out, const BYTE* pixels, DWORD width, DWORD rows) {
  if (!out || !pixels) return;
  const size_t count = static_cast<size_t>(width) * rows;
  // For an exactly gray image the three bytes are equal, so this one plane carries the whole
  // image.
  for (size_t i = 0; i < count; ++i) out[i] = pixels[3 * i];
}

void rc_SwapRedBlue(BYTE* pixels, DWORD width, DWORD rows) {
  if (!pixels) return;
  const size_t count = static_cast<size_t>(width) * rows;
  for (size_t i = 0; i < count; ++i) {
    BYTE* p = pixels + 3 * i;
    const BYTE t = p[0];
    p[0] = p[2];
    p[2] = t;
  }
}
