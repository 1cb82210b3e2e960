#include "pp_render.h"

#include <GfxFont.h>
#include <GfxState.h>
#include <Stream.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Rows [first, end) of an image stream, as a stream of their own: the
// bytes before them are read and dropped, those after are never read.
class ImageRowsStream : public Stream {
 public:
  ImageRowsStream(Stream* image, size_t skip, size_t length)
      : image_(image), skip_(skip), length_(length) {}

  StreamKind getKind() const override { return strWeird; }
  void reset() override {
    image_->reset();
    read_ = 0;
    size_t left = skip_;
    while (left > 0) {
      const unsigned int step = static_cast<unsigned int>(std::min<size_t>(left, 1u << 30));
      const unsigned int dropped = image_->discardChars(step);
      if (dropped == 0) break;
      left -= dropped;
    }
  }
  void close() override { image_->close(); }
  int getChar() override {
    if (read_ >= length_) return EOF;
    const int c = image_->getChar();
    if (c != EOF) ++read_;
    return c;
  }
  int lookChar() override { return read_ >= length_ ? EOF : image_->lookChar(); }
  bool hasGetChars() override { return true; }
  int getChars(int nChars, unsigned char* buffer) override {
    if (nChars <= 0 || read_ >= length_) return 0;
    const int wanted = static_cast<int>(std::min<size_t>(static_cast<size_t>(nChars), length_ - read_));
    const int got = image_->doGetChars(wanted, buffer);
    if (got > 0) read_ += static_cast<size_t>(got);
    return got;
  }
  int getUnfilteredChar() override { return image_->getUnfilteredChar(); }
  void unfilteredReset() override { image_->unfilteredReset(); }
  Goffset getPos() override { return image_->getPos(); }
  void setPos(Goffset pos, int dir) override { image_->setPos(pos, dir); }
  bool isBinary(bool last) const override { return image_->isBinary(last); }
  BaseStream* getBaseStream() override { return image_->getBaseStream(); }
  Stream* getUndecodedStream() override { return image_->getUndecodedStream(); }
  Dict* getDict() override { return image_->getDict(); }
  Object* getDictObject() override { return image_->getDictObject(); }
  Stream* getNextStream() const override { return image_; }

 private:
  Stream* image_;
  size_t skip_;
  size_t length_;
  size_t read_ = 0;
};

SplashColor kWhite = {255, 255, 255, 255};

// The matrix that puts rows [first, end) of an upright image `height` by
// `width` (rows straight down the device, not mirrored) where `ctm` puts
// them in the whole image, when the scaler would scale the whole image up
// with its bilinear filter (`interpolate`: the image asks for smoothing).
// The scaler takes the image to whole device rows, the first the one its
// top edge lies in, the last the one its bottom edge lies in; each output
// row samples the rows at its own distance down, in steps of rows per
// device row. The rows are widened to ones that start and end (nearly) on
// a device row of that scale and put on those device rows: they come out
// as they do in the whole image, but for the last bit of the scaler's
// running sums. False for any other placement or filter (they do not line
// up so; the image is then drawn whole).
bool PlaceRows(const double ctm[6], int width, int height, bool interpolate, ImageRows& rows,
               double placed[6]) {
  if (ctm[1] != 0 || ctm[2] != 0 || !(ctm[0] > 0) || !(ctm[3] < 0)) return false;
  // The edges as the scaler finds them, from the matrix that maps the
  // unit square with its first row at the top (the same sums, rounded the
  // same way).
  const double height0 = -ctm[3], top0 = ctm[3] + ctm[5];
  const double top = std::floor(top0);
  const double deviceRowsAt = std::floor(height0 + top0) + 1 - top;
  const double deviceColumnsAt = std::floor(ctm[0] + ctm[4]) + 1 - std::floor(ctm[4]);
  if (!(deviceRowsAt >= height && deviceColumnsAt >= width && deviceRowsAt < 1e9 &&
        deviceColumnsAt < 1e9))
    return false;
  const long long deviceRows = static_cast<long long>(deviceRowsAt);
  const long long deviceColumns = static_cast<long long>(deviceColumnsAt);
  // Four times and more without smoothing asked for: not the bilinear filter.
  const auto bilinear = [&](long long rowsOut, long long rowsIn) {
    return interpolate || (deviceColumns / width < 4 && rowsOut / rowsIn < 4);
  };
  if (!bilinear(deviceRows, height)) return false;
  const double perRow = static_cast<double>(deviceRows) / height;
  const auto offGrid = [perRow](int row) {
    const double at = row * perRow;
    return std::fabs(at - std::round(at));
  };
  // The nearest row at most a 256th of a device row off, else the least
  // off of the next 64.
  constexpr int kSearch = 64;
  constexpr double kNear = 1.0 / 256;
  int first = rows.first, end = rows.end;
  for (int r = rows.first; r >= std::max(0, rows.first - kSearch) && offGrid(first) > kNear; --r)
    if (offGrid(r) < offGrid(first)) first = r;
  for (int r = rows.end; r <= std::min(height, rows.end + kSearch) && offGrid(end) > kNear; ++r)
    if (offGrid(r) < offGrid(end)) end = r;
  const double rowTop = std::round(first * perRow), rowEnd = std::round(end * perRow);
  const long long subRows = static_cast<long long>(rowEnd - rowTop);
  const long long n = end - first;
  if (subRows < 2 || subRows < n || !bilinear(subRows, n)) return false;
  rows.first = first, rows.end = end;
  // Half a pixel inside the device rows wanted: the top edge's row is the
  // first, the bottom edge's the last.
  const double bottom = top + rowEnd - 0.5;
  const double out[6] = {ctm[0], 0, 0, (top + rowTop + 0.5) - bottom, ctm[4], bottom};
  std::copy(out, out + 6, placed);
  return true;
}

}  // namespace

bool pp_VisibleImageRows(const double ctm[6], int height, double xMin, double yMin, double xMax,
                         double yMax, ImageRows& rows) {
  rows = {};
  const double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
  if (height <= 0 || !std::isfinite(det) || std::fabs(det) < 1e-9) return false;
  // Image space v of the corners of the box, widened by the margin; v is
  // affine in the device point, so its extremes lie at the corners.
  constexpr double kDeviceMargin = 2;
  xMin -= kDeviceMargin, yMin -= kDeviceMargin, xMax += kDeviceMargin, yMax += kDeviceMargin;
  double vMin = HUGE_VAL, vMax = -HUGE_VAL;
  for (const double x : {xMin, xMax}) {
    for (const double y : {yMin, yMax}) {
      const double v = (ctm[0] * (y - ctm[5]) - ctm[1] * (x - ctm[4])) / det;
      vMin = std::min(vMin, v);
      vMax = std::max(vMax, v);
    }
  }
  if (!std::isfinite(vMin) || !std::isfinite(vMax)) return false;
  // Row r spans v from 1 - (r + 1) / height to 1 - r / height.
  constexpr double kRowMargin = 2;
  const double first = std::floor((1 - vMax) * height) - kRowMargin;
  const double end = std::ceil((1 - vMin) * height) + kRowMargin;
  rows.first = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(height)));
  rows.end = static_cast<int>(std::clamp(end, 0.0, static_cast<double>(height)));
  if (rows.end < rows.first) rows.end = rows.first;
  return true;
}

BandRenderer::BandRenderer() : SplashOutputDev(splashModeXBGR8, 4, false, kWhite) {}

void BandRenderer::startPage(int pageNum, GfxState* state, XRef* xref) {
  SplashOutputDev::startPage(pageNum, state, xref);
  band_ = getBitmap();
}

namespace {

// x / 255 rounded, for x in [0, 255 * 255], as Splash divides.
unsigned Div255(unsigned x) { return (x + (x >> 8) + 0x80) >> 8; }

// Pixel `word` of alpha `alpha` (neither 0 nor 255) on white.
std::uint32_t OnWhite(std::uint32_t word, unsigned alpha) {
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const unsigned c = (word >> shift) & 0xFF;
    out |= Div255((255 - alpha) * 255 + alpha * c) << shift;
  }
  return out;
}

}  // namespace

void BandRenderer::endPage() {
  SplashBitmap* bitmap = getBitmap();
  if (bitmap == nullptr || bitmap->getMode() != splashModeXBGR8 || bitmap->getAlphaPtr() == nullptr ||
      bitmap->getRowSize() < 4 * bitmap->getWidth()) {
    SplashOutputDev::endPage();
    return;
  }
  constexpr std::uint32_t kWhiteWord = 0xFFFFFFFFu;
  const int width = bitmap->getWidth();
  for (int y = 0; y < bitmap->getHeight(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(bitmap->getDataPtr() +
                                                 static_cast<size_t>(y) * bitmap->getRowSize());
    const unsigned char* alpha = bitmap->getAlphaPtr() + static_cast<size_t>(y) * width;
    int x = 0;
    // Runs of eight untouched or eight opaque pixels are passed over whole.
    for (; x + 8 <= width; x += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, alpha + x, sizeof eight);
      if (eight == ~std::uint64_t{0}) continue;
      if (eight == 0) {
        std::uint32_t all = kWhiteWord;
        for (int i = 0; i < 8; ++i) all &= row[x + i];
        if (all == kWhiteWord) continue;
      }
      for (int i = x; i < x + 8; ++i) {
        if (alpha[i] == 255) continue;
        row[i] = alpha[i] == 0 ? kWhiteWord : OnWhite(row[i], alpha[i]);
      }
    }
    for (; x < width; ++x) {
      if (alpha[x] == 255) continue;
      row[x] = alpha[x] == 0 ? kWhiteWord : OnWhite(row[x], alpha[x]);
    }
  }
}

void BandRenderer::drawChar(GfxState* state, double x, double y, double dx, double dy,
                            double originX, double originY, CharCode code, int nBytes,
                            const Unicode* u, int uLen) {
  if (band_ != nullptr && getBitmap() == band_ && state->getRender() == 0 && state->getFont()) {
    // Glyph space (ems) to the device: font size and scaling, text matrix,
    // then the page's matrix.
    const double* tm = state->getTextMat();
    const double* ctm = state->getCTM();
    const double size = state->getFontSize(), wide = size * state->getHorizScaling();
    const double a = wide * tm[0], b = wide * tm[1], c = size * tm[2], d = size * tm[3];
    const double r1x = a * ctm[0] + b * ctm[2], r1y = a * ctm[1] + b * ctm[3];
    const double r2x = c * ctm[0] + d * ctm[2], r2y = c * ctm[1] + d * ctm[3];
    double ems = 2;
    for (int i = 0; i < 4; ++i) ems = std::max(ems, std::fabs(state->getFont()->getFontBBox()[i]));
    const double reachX = ems * (std::fabs(r1x) + std::fabs(r2x)) + 2;
    const double reachY = ems * (std::fabs(r1y) + std::fabs(r2y)) + 2;
    double deviceX = 0, deviceY = 0;
    state->transform(x - originX, y - originY, &deviceX, &deviceY);
    const bool off = deviceY + reachY < 0 || deviceY - reachY > band_->getHeight() ||
                     deviceX + reachX < 0 || deviceX - reachX > band_->getWidth();
    if (off && std::isfinite(reachX) && std::isfinite(reachY)) return;
  }
  SplashOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, nBytes, u, uLen);
}

void BandRenderer::drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                             GfxImageColorMap* colorMap, bool interpolate, const int* maskColors,
                             bool inlineImg) {
  // An inline image is read out of the page's content, which goes on after
  // its last row.
  ImageRows rows;
  bool part = !inlineImg && colorMap != nullptr && band_ != nullptr && getBitmap() == band_ &&
              width > 0 && height > 0;
  if (part) {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    state->getClipBBox(&xMin, &yMin, &xMax, &yMax);
    xMin = std::max(xMin, 0.0), yMin = std::max(yMin, 0.0);
    xMax = std::min(xMax, static_cast<double>(band_->getWidth()));
    yMax = std::min(yMax, static_cast<double>(band_->getHeight()));
    part = xMin < xMax && yMin < yMax &&
           pp_VisibleImageRows(state->getCTM(), height, xMin, yMin, xMax, yMax, rows) &&
           rows.end - rows.first < height / 3;
  }
  if (!part) {
    SplashOutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate, maskColors,
                               inlineImg);
    return;
  }
  // Nothing of the image shows on this band.
  if (rows.end == rows.first) return;
  const double* m = state->getCTM();
  const double saved[6] = {m[0], m[1], m[2], m[3], m[4], m[5]};
  double placed[6];
  if (!PlaceRows(saved, width, height, interpolate, rows, placed)) {
    SplashOutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate, maskColors,
                               inlineImg);
    return;
  }
  const size_t rowBytes =
      (static_cast<size_t>(width) * static_cast<size_t>(colorMap->getNumPixelComps()) *
           static_cast<size_t>(colorMap->getBits()) + 7) / 8;
  ImageRowsStream sub(str, rowBytes * static_cast<size_t>(rows.first),
                      rowBytes * static_cast<size_t>(rows.end - rows.first));
  state->setCTM(placed[0], placed[1], placed[2], placed[3], placed[4], placed[5]);
  SplashOutputDev::drawImage(state, ref, &sub, width, rows.end - rows.first, colorMap,
                             interpolate, maskColors, false);
  state->setCTM(saved[0], saved[1], saved[2], saved[3], saved[4], saved[5]);
}
