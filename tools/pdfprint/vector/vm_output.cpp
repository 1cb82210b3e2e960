#include "vm_output.h"

#include "vm_fonts.h"
#include "vm_resident.h"

#include <platform/win/gdi_text.h>

#include <GfxFont.h>
#include <fofi/FoFiTrueType.h>
#include <fofi/FoFiType1C.h>
#include <goo/gmem.h>
#include <GfxState.h>
#include <Stream.h>
#include <splash/SplashFont.h>
#include <splash/SplashPath.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Opacities this close to 1 print as opaque.
constexpr double kOpaque = 0.999;
// Images larger than this are drawn from the page's render instead.
constexpr long long kMostImagePixels = 64LL << 20;
// Images of more bytes than this go to the device in bands of rows.
constexpr long long kImageBandBytes = 2LL << 20;

SplashColor kWhite = {255, 255, 255, 0};

COLORREF ColorOf(const GfxRGB& rgb) {
  return RGB(colToByte(rgb.r), colToByte(rgb.g), colToByte(rgb.b));
}

// How an image's pixel grid lies on the device: straight (columns along x)
// or turned a quarter (columns along y), and which ways it runs.
struct Placement {
  bool turned = false;
  bool reverseX = false;  // device x runs against the columns (rows when turned)
  bool reverseY = false;  // device y runs against the rows (columns when turned)
};

// The placement of the unit square under `ctm`, or false when it is
// skewed or turned by other than a quarter.
bool PlacementOf(const double* ctm, Placement& p) {
  const double a = ctm[0], b = ctm[1], c = ctm[2], d = ctm[3];
  const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)});
  if (!(scale > 0)) return false;
  const double tiny = scale * 1e-6;
  // Columns run along (a, b); rows, from the image's top down, along (-c, -d).
  if (std::fabs(b) <= tiny && std::fabs(c) <= tiny && std::fabs(a) > tiny && std::fabs(d) > tiny) {
    p.turned = false;
    p.reverseX = a < 0;
    p.reverseY = -d < 0;
    return true;
  }
  if (std::fabs(a) <= tiny && std::fabs(d) <= tiny && std::fabs(b) > tiny && std::fabs(c) > tiny) {
    p.turned = true;
    p.reverseX = -c < 0;
    p.reverseY = b < 0;
    return true;
  }
  return false;
}

// For device pixel (x, y) of a placed image of `width` x `height` source
// pixels, the source pixel's column and row.
inline void SourceOf(const Placement& p, int width, int height, int x, int y, int& column,
                     int& row) {
  if (!p.turned) {
    column = p.reverseX ? width - 1 - x : x;
    row = p.reverseY ? height - 1 - y : y;
  } else {
    row = p.reverseX ? height - 1 - x : x;
    column = p.reverseY ? width - 1 - y : y;
  }
}

// Text of an em smaller than this (device pixels) goes as outlines, and so
// does text larger (or wider) than the device takes as text.
constexpr double kLeastTextEm = 0.5;
constexpr double kMostTextEm = 16384;

// Fonts handed to GDI that are kept while no page uses them.
constexpr size_t kMostHandedFonts = 32;

bool SameShape(const double* a, const double* b) {
  for (int i = 0; i < 4; ++i)
    if (std::fabs(a[i] - b[i]) > 1e-9 * (std::fabs(a[i]) + std::fabs(b[i]) + 1e-9)) return false;
  return true;
}

// Whether `p` lies on the line of glyphs that starts at `start` with an em
// of `shape` (its x axis), within a device pixel.
bool OnLine(const double* shape, VmPoint start, VmPoint p) {
  const double length = std::hypot(shape[0], shape[1]);
  if (length <= 0) return true;
  return std::fabs((p.x - start.x) * shape[1] - (p.y - start.y) * shape[0]) <= length;
}

}  // namespace

VmOutputDev::~VmOutputDev() {
  for (auto& [id, font] : handed_) Release(font);
}

void VmOutputDev::Release(HandedFont& font) {
  if (font.font) DeleteObject(font.font);
  if (font.memory) RemoveFontMemResourceEx(font.memory);
  font.font = nullptr;
  font.memory = nullptr;
}

void VmOutputDev::ReleaseUnused() {
  if (handed_.size() <= kMostHandedFonts) return;
  // Least lately used first; a font the page being started uses is handed
  // again (under a family of its own).
  std::vector<std::pair<long, std::pair<int, int>>> byUse;
  byUse.reserve(handed_.size());
  for (const auto& [id, font] : handed_) byUse.emplace_back(font.lastPage, id);
  std::sort(byUse.begin(), byUse.end());
  const size_t surplus = handed_.size() - kMostHandedFonts;
  for (size_t i = 0; i < surplus; ++i) {
    const auto found = handed_.find(byUse[i].second);
    Release(found->second);
    handed_.erase(found);
  }
}

VmOutputDev::VmOutputDev() : SplashOutputDev(splashModeRGB8, 4, false, kWhite) {
  // Outlines as the font has them, not fitted to pixels.
  setFreeTypeHinting(false, false);
  setFontAntialias(false);
  setVectorAntialias(false);
}

void VmOutputDev::SetPage(VmCanvas* canvas, double offsetX, double offsetY, VmBox printable,
                          AreaImage areaImage) {
  canvas_ = canvas;
  offsetX_ = offsetX;
  offsetY_ = offsetY;
  printable_ = printable;
  areaImage_ = std::move(areaImage);
}

void VmOutputDev::startPage(int pageNum, GfxState*, XRef* xref) {
  // The raster device below only loads fonts: it gets a bitmap of one pixel.
  SplashOutputDev::startPage(pageNum, nullptr, xref);
  xref_ = xref;
  text_ = TextRun{};
  ++page_;
  current_ = nullptr;
  ReleaseUnused();
  hidden_ = 0;
  softMasks_ = 0;
  groups_.clear();
  textClip_.clear();
  textClipping_ = false;
  glyphs_.clear();
  fontChanged_ = true;
}

VmPoint VmOutputDev::Device(const GfxState* state, double x, double y) const {
  double dx = 0, dy = 0;
  state->transform(x, y, &dx, &dy);
  return {dx - offsetX_, dy - offsetY_};
}

VmPath VmOutputDev::PathOf(GfxState* state) const {
  VmPath path;
  const GfxPath* gfx = state->getPath();
  if (gfx == nullptr) return path;
  for (int i = 0; i < gfx->getNumSubpaths(); ++i) {
    const GfxSubpath* sub = gfx->getSubpath(i);
    const int n = sub->getNumPoints();
    if (n < 1) continue;
    path.push_back(VmFigure{Device(state, sub->getX(0), sub->getY(0)), {}, sub->isClosed()});
    int j = 1;
    while (j < n) {
      if (sub->getCurve(j) && j + 2 < n) {
        vm_CurveTo(path, Device(state, sub->getX(j), sub->getY(j)),
                   Device(state, sub->getX(j + 1), sub->getY(j + 1)),
                   Device(state, sub->getX(j + 2), sub->getY(j + 2)));
        j += 3;
      } else {
        // A closed figure's last line back to its start is CloseFigure's.
        const bool back = sub->isClosed() && j == n - 1 && sub->getX(j) == sub->getX(0) &&
                          sub->getY(j) == sub->getY(0);
        if (!back) vm_LineTo(path, Device(state, sub->getX(j), sub->getY(j)));
        ++j;
      }
    }
  }
  return path;
}

VmPen VmOutputDev::PenOf(GfxState* state) const {
  VmPen pen;
  pen.width = state->getTransformedLineWidth();
  pen.cap = state->getLineCap();
  pen.join = state->getLineJoin();
  pen.miterLimit = state->getMiterLimit();
  double start = 0;
  const std::vector<double>& dash = state->getLineDash(&start);
  if (!dash.empty()) {
    const double scale = state->transformWidth(1.0);
    for (double d : dash) pen.dash.push_back(d * scale);
    pen.dashPhase = start * scale;
  }
  GfxRGB rgb;
  state->getStrokeRGB(&rgb);
  pen.color = ColorOf(rgb);
  return pen;
}

bool VmOutputDev::SeeThrough(const GfxState* state, double opacity) const {
  return opacity < kOpaque || state->getBlendMode() != gfxBlendNormal || softMasks_ > 0;
}

void VmOutputDev::AreaOfDeviceBox(GfxState* state, double left, double top, double right,
                                  double bottom) {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  state->getClipBBox(&xMin, &yMin, &xMax, &yMax);
  left = std::max(left, xMin - offsetX_);
  top = std::max(top, yMin - offsetY_);
  right = std::min(right, xMax - offsetX_);
  bottom = std::min(bottom, yMax - offsetY_);
  if (!(right > left) || !(bottom > top)) return;
  VmBox box;
  box.left = std::max(printable_.left, static_cast<int>(std::floor(std::max(left, -1e9))));
  box.top = std::max(printable_.top, static_cast<int>(std::floor(std::max(top, -1e9))));
  box.right = std::min(printable_.right, static_cast<int>(std::ceil(std::min(right, 1e9))));
  box.bottom = std::min(printable_.bottom, static_cast<int>(std::ceil(std::min(bottom, 1e9))));
  if (!box.Empty() && !canvas_->Failed()) areaImage_(box);
}

void VmOutputDev::AreaOfUserBox(GfxState* state, double x0, double y0, double x1, double y1) {
  const VmPoint corners[4] = {Device(state, x0, y0), Device(state, x1, y0), Device(state, x0, y1),
                              Device(state, x1, y1)};
  double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
  for (const VmPoint& p : corners) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  AreaOfDeviceBox(state, left, top, right, bottom);
}

void VmOutputDev::AreaOfClip(GfxState* state) { AreaOfDeviceBox(state, -1e9, -1e9, 1e9, 1e9); }

void VmOutputDev::AreaOfImage(GfxState* state) { AreaOfUserBox(state, 0, 0, 1, 1); }

void VmOutputDev::FlushText() {
  if (text_.glyphs.empty()) return;
  // A flat shape (both axes along one line) covers no pixel: nothing to print.
  if (text_.characters)
    canvas_->Characters(text_.font, text_.shape, text_.glyphs, text_.origins, text_.color);
  else
    canvas_->Glyphs(text_.font, text_.shape, text_.glyphs, text_.origins, text_.color);
  text_.glyphs.clear();
  text_.origins.clear();
}

void VmOutputDev::FlushGlyphs() {
  FlushText();
  if (glyphs_.empty()) return;
  canvas_->Fill(glyphs_, false, glyphColor_);
  glyphs_.clear();
}

//----- state

void VmOutputDev::saveState(GfxState* state) {
  FlushGlyphs();
  SplashOutputDev::saveState(state);
  canvas_->Save();
}

void VmOutputDev::restoreState(GfxState* state) {
  FlushGlyphs();
  SplashOutputDev::restoreState(state);
  canvas_->Restore();
  fontChanged_ = true;
}

void VmOutputDev::updateFont(GfxState* state) {
  SplashOutputDev::updateFont(state);
  fontChanged_ = true;
}

SplashFont* VmOutputDev::DrawnFont(GfxState* state) {
  if (drawnFontStale_) {
    doUpdateFont(state);
    drawnFontStale_ = false;
  }
  return getCurrentFont();
}

//----- paths

void VmOutputDev::FillPath(GfxState* state, bool evenOdd) {
  if (hidden_ > 0) return;
  FlushGlyphs();
  const VmPath path = PathOf(state);
  if (path.empty()) return;
  if (SeeThrough(state, state->getFillOpacity())) {
    double l, t, r, b;
    if (!vm_PathBounds(path, l, t, r, b)) return;
    canvas_->Save();
    canvas_->Clip(path, evenOdd);
    AreaOfDeviceBox(state, l, t, r, b);
    canvas_->Restore();
    return;
  }
  GfxRGB rgb;
  state->getFillRGB(&rgb);
  canvas_->Fill(path, evenOdd, ColorOf(rgb));
}

void VmOutputDev::fill(GfxState* state) { FillPath(state, false); }
void VmOutputDev::eoFill(GfxState* state) { FillPath(state, true); }

void VmOutputDev::stroke(GfxState* state) {
  if (hidden_ > 0) return;
  FlushGlyphs();
  const VmPath path = PathOf(state);
  if (path.empty()) return;
  const VmPen pen = PenOf(state);
  if (SeeThrough(state, state->getStrokeOpacity())) {
    double l, t, r, b;
    if (!vm_PathBounds(path, l, t, r, b)) return;
    const double reach = pen.width * std::max(1.0, pen.miterLimit) / 2 + 1;
    AreaOfDeviceBox(state, l - reach, t - reach, r + reach, b + reach);
    return;
  }
  canvas_->Stroke(path, pen);
}

void VmOutputDev::clip(GfxState* state) {
  if (hidden_ > 0) return;
  FlushGlyphs();
  canvas_->Clip(PathOf(state), false);
}

void VmOutputDev::eoClip(GfxState* state) {
  if (hidden_ > 0) return;
  FlushGlyphs();
  canvas_->Clip(PathOf(state), true);
}

// The pattern that follows is drawn from the page's render of the clip's
// box, which holds the stroke as rendered: no stroke-shaped clip is needed.
void VmOutputDev::clipToStrokePath(GfxState*) { FlushGlyphs(); }

//----- patterns and shadings: the page's render of the clip's box

bool VmOutputDev::tilingPatternFill(GfxState* state, Gfx*, Catalog*, GfxTilingPattern*,
                                    const double*, int, int, int, int, double, double) {
  if (hidden_ == 0) AreaOfClip(state);
  return true;
}

bool VmOutputDev::functionShadedFill(GfxState* state, GfxFunctionShading*) {
  if (hidden_ == 0) AreaOfClip(state);
  return true;
}

bool VmOutputDev::axialShadedFill(GfxState* state, GfxAxialShading*, double, double) {
  if (hidden_ == 0) AreaOfClip(state);
  return true;
}

bool VmOutputDev::radialShadedFill(GfxState* state, GfxRadialShading*, double, double) {
  if (hidden_ == 0) AreaOfClip(state);
  return true;
}

bool VmOutputDev::gouraudTriangleShadedFill(GfxState* state, GfxGouraudTriangleShading*) {
  if (hidden_ == 0) AreaOfClip(state);
  return true;
}

bool VmOutputDev::patchMeshShadedFill(GfxState* state, GfxPatchMeshShading*) {
  if (hidden_ == 0) AreaOfClip(state);
  return true;
}

//----- text: glyph outlines

void VmOutputDev::beginTextObject(GfxState*) {
  textClip_.clear();
  textClipping_ = false;
}

void VmOutputDev::endTextObject(GfxState*) {
  FlushGlyphs();
  if (textClipping_ && hidden_ == 0) canvas_->Clip(textClip_, false);
  textClip_.clear();
  textClipping_ = false;
}

namespace {

// An embedded TrueType font renamed for GDI, with the map from the PDF's
// codes to its glyphs as the raster device makes it.
std::optional<VmNamedFont> TrueTypeFont(GfxFont* font, GfxFontType type,
                                        const std::vector<unsigned char>& data,
                                        const std::string& family, std::vector<int>& codeToGlyph) {
  const std::unique_ptr<FoFiTrueType> ff = FoFiTrueType::make(data.data(), static_cast<int>(data.size()));
  if (!ff || ff->isOpenTypeCFF()) return std::nullopt;
  if (font->isCIDFont()) {
    auto* cid = static_cast<GfxCIDFont*>(font);
    if (cid->getCIDToGID() != nullptr) {
      codeToGlyph.assign(cid->getCIDToGID(), cid->getCIDToGID() + cid->getCIDToGIDLen());
    } else if (type == fontCIDType2OT || !ff->getNumCmaps()) {
      // An identity mapping: the CID is the glyph.
    } else {
      int n = 0;
      if (int* map = cid->getCodeToGIDMap(ff.get(), &n)) {
        if (n > 0) codeToGlyph.assign(map, map + n);
        gfree(map);
      }
    }
  } else if (int* map = static_cast<Gfx8BitFont*>(font)->getCodeToGIDMap(ff.get())) {
    codeToGlyph.assign(map, map + 256);
    gfree(map);
  }
  return vm_NameTrueType(data, family);
}

// A CID-keyed CFF font's map from CIDs to its glyphs (identity for a font
// that is not CID-keyed); empty when the font does not parse or is too big
// to rebuild.
std::vector<int> CidToGlyph(GfxFontType type, const std::vector<unsigned char>& data) {
  std::vector<int> map;
  const unsigned char* cff = data.data();
  int length = static_cast<int>(data.size());
  std::unique_ptr<FoFiTrueType> otf;
  if (type == fontCIDType0COT) {
    otf = FoFiTrueType::make(data.data(), length);
    char* start = nullptr;
    if (!otf || !otf->getCFFBlock(&start, &length)) return map;
    cff = reinterpret_cast<const unsigned char*>(start);
  }
  std::unique_ptr<FoFiType1C> ff(FoFiType1C::make(cff, length));
  if (!ff) return map;
  int n = 0;
  if (int* cids = ff->getCIDToGIDMap(&n)) {
    if (n > 0 && n < 0xFFFF) map.assign(cids, cids + n);
    gfree(cids);
  }
  return map;
}

// A family name of its own for each font handed: the subset of one
// document's "Arial" is not another's. The name is short because the
// driver names the printer's font after it, and every font change of a
// line sends it.
std::string NewFamily() {
  static std::atomic<unsigned> fonts{0};
  char family[16];
  std::snprintf(family, sizeof family, "P%X", ++fonts);
  return family;
}

// Font files larger than this are not read (no text font comes near it).
constexpr long kMostFontFileBytes = 64L << 20;

// The whole font file at `path`; nothing when it cannot be read whole.
std::optional<std::vector<unsigned char>> ReadFontFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return std::nullopt;
  const long size = std::ftell(f.get());
  if (size <= 0 || size > kMostFontFileBytes || std::fseek(f.get(), 0, SEEK_SET) != 0)
    return std::nullopt;
  std::vector<unsigned char> data(static_cast<size_t>(size));
  if (std::fread(data.data(), 1, data.size(), f.get()) != data.size()) return std::nullopt;
  return data;
}

// The 256 glyph names of a simple font's codes, as its encoding gives them.
std::vector<std::string> CodeNames(GfxFont* font) {
  char** encoding = static_cast<Gfx8BitFont*>(font)->getEncoding();
  std::vector<std::string> names(256);
  for (int c = 0; c < 256; ++c)
    if (encoding != nullptr && encoding[c] != nullptr) names[c] = encoding[c];
  return names;
}

}  // namespace

bool VmOutputDev::Install(HandedFont& handed, std::optional<VmNamedFont> named,
                          const std::string& family) {
  if (!named || named->glyphs == 0) return false;
  if (handed.mapOnly) handed.codeToGlyph.assign(named->slotGlyph.begin(), named->slotGlyph.end());
  DWORD faces = 0;
  handed.memory = AddFontMemResourceEx(named->file.data(), static_cast<DWORD>(named->file.size()),
                                       nullptr, &faces);
  if (handed.memory == nullptr) return false;
  handed.glyphs = named->glyphs;
  handed.blank = std::move(named->blank);
  LOGFONTW lf{};
  lf.lfHeight = -kVmTextEm;
  lf.lfCharSet = DEFAULT_CHARSET;
  const std::u16string face(family.begin(), family.end());
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT created = CreateFontIndirectW(&lf);
  if (created == nullptr) return false;
  if (!canvas_->Realises(created, face)) {
    DeleteObject(created);
    return false;
  }
  handed.font = created;
  return true;
}

VmOutputDev::HandedFont* VmOutputDev::Hand(GfxState* state) {
  GfxFont* font = state->getFont().get();
  if (font == nullptr || canvas_ == nullptr) return nullptr;
  const GfxFontType type = font->getType();
  const bool trueType = type == fontTrueType || type == fontTrueTypeOT || type == fontCIDType2 ||
                        type == fontCIDType2OT;
  // Fonts of cubic outlines are rebuilt as TrueType fonts.
  const bool cubic = type == fontType1 || type == fontType1C || type == fontType1COT;
  const bool cidCubic = type == fontCIDType0C || type == fontCIDType0COT;
  Ref embedded;
  if ((!trueType && !cubic && !cidCubic) || !font->getEmbeddedFontID(&embedded)) return nullptr;
  const Ref* id = font->getID();
  auto [place, added] = handed_.try_emplace({id->num, id->gen});
  HandedFont& handed = place->second;
  handed.lastPage = page_;
  if (!added) return handed.font ? &handed : nullptr;
  const std::optional<std::vector<unsigned char>> data = font->readEmbFontFile(xref_);
  if (!data || data->empty() || data->size() > 0x7FFFFFFF) return nullptr;
  const std::string family = NewFamily();
  std::optional<VmNamedFont> named;
  handed.mapOnly = cubic || cidCubic;
  if (cubic) {
    named = vm_TrueTypeFromOutlines(*data, CodeNames(font), family);
  } else if (cidCubic) {
    // The slot of a CID draws it: FreeType finds a bare CID-keyed font's
    // glyphs by CID, an OpenType one's by glyph id; a font that is not
    // CID-keyed has the CIDs as its glyph ids.
    const std::vector<int> cidToGlyph = CidToGlyph(type, *data);
    std::vector<unsigned> indices;
    for (size_t cid = 0; cid < cidToGlyph.size(); ++cid) {
      indices.push_back(type == fontCIDType0C ? static_cast<unsigned>(cid)
                                              : static_cast<unsigned>(std::max(cidToGlyph[cid], 0)));
    }
    named = vm_TrueTypeFromGlyphs(*data, indices, family);
  } else {
    named = TrueTypeFont(font, type, *data, family, handed.codeToGlyph);
  }
  return Install(handed, std::move(named), family) ? &handed : nullptr;
}

VmOutputDev::HandedFont* VmOutputDev::Substitute(GfxState* state) {
  GfxFont* font = state->getFont().get();
  if (font == nullptr || canvas_ == nullptr || font->isCIDFont() || font->getType() == fontType3)
    return nullptr;
  Ref embedded;
  if (font->getEmbeddedFontID(&embedded)) return nullptr;
  const Ref* id = font->getID();
  auto [place, added] = handed_.try_emplace({id->num, id->gen});
  HandedFont& handed = place->second;
  handed.lastPage = page_;
  if (!added) return handed.font ? &handed : nullptr;
  // The raster device narrows a stand-in whose "m" is much wider than the
  // PDF's to the PDF's widths; such text keeps the outlines it draws.
  SplashFont* drawn = DrawnFont(state);
  if (drawn == nullptr) return nullptr;
  auto* simple = static_cast<Gfx8BitFont*>(font);
  for (int code = 0; code < 256; ++code) {
    const char* name = simple->getCharName(code);
    if (name == nullptr || std::string_view(name) != "m") continue;
    const double pdf = simple->getWidth(static_cast<unsigned char>(code));
    const double stand = drawn->getGlyphAdvance(code);
    if (!font->isSymbolic() && stand > 0 && pdf > 0.01 && pdf < 0.9 * stand) return nullptr;
    break;
  }
  // The file the raster device draws the font with, read as it reads it.
  const std::optional<GfxFontLoc> where = font->locateFont(xref_, nullptr);
  if (!where || where->locType != gfxFontLocExternal || where->fontNum != 0) return nullptr;
  const std::optional<std::vector<unsigned char>> data = ReadFontFile(where->path);
  if (!data) return nullptr;
  const std::string family = NewFamily();
  std::optional<VmNamedFont> named;
  handed.mapOnly = true;
  switch (where->fontType) {
    case fontType1:
    case fontType1C:
    case fontType1COT:
      // Glyphs by the names of the PDF's encoding.
      named = vm_TrueTypeFromOutlines(*data, CodeNames(font), family);
      break;
    case fontTrueType:
    case fontTrueTypeOT: {
      // Glyphs by the map the raster device makes from the file's cmap.
      const std::unique_ptr<FoFiTrueType> ff =
          FoFiTrueType::make(data->data(), static_cast<int>(data->size()));
      if (!ff) return nullptr;
      int* map = static_cast<Gfx8BitFont*>(font)->getCodeToGIDMap(ff.get());
      if (map == nullptr) return nullptr;
      std::vector<unsigned> indices(256);
      for (int c = 0; c < 256; ++c) indices[c] = static_cast<unsigned>(std::max(map[c], 0));
      gfree(map);
      named = vm_TrueTypeFromGlyphs(*data, indices, family);
      break;
    }
    default:
      return nullptr;
  }
  return Install(handed, std::move(named), family) ? &handed : nullptr;
}

VmOutputDev::ResidentFont* VmOutputDev::Resident(GfxState* state) {
  GfxFont* font = state->getFont().get();
  if (font == nullptr || canvas_ == nullptr || font->isCIDFont() || font->getType() == fontType3)
    return nullptr;
  Ref embedded;
  if (font->getEmbeddedFontID(&embedded) || !font->getName()) return nullptr;
  const Ref* id = font->getID();
  auto [place, added] = residentOf_.try_emplace({id->num, id->gen}, nullptr);
  if (!added) return place->second;
  const std::u16string face = vm_ResidentFace(*font->getName());
  if (face.empty()) return nullptr;
  auto [known, asked] = residentFaces_.try_emplace(face);
  ResidentFont& resident = known->second;
  if (asked) {
    LOGFONTW lf{};
    lf.lfHeight = -kVmTextEm;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT created = CreateFontIndirectW(&lf);
    // Another printer (a PostScript one, another model) offers no such
    // face: the text goes as outlines.
    if (created != nullptr && !canvas_->OffersDeviceFace(created, face)) {
      DeleteObject(created);
      created = nullptr;
    }
    resident.font = {created, [](HFONT f) { DeleteObject(f); }};
  }
  place->second = resident.font ? &resident : nullptr;
  return place->second;
}

int VmOutputDev::GlyphOf(const HandedFont& font, CharCode code) {
  // As the raster device maps it: codes past the map are glyphs themselves.
  long glyph = static_cast<long>(code);
  if (code < font.codeToGlyph.size()) {
    glyph = font.codeToGlyph[code];
  } else if (font.mapOnly) {
    return -1;
  }
  if (glyph < 0 || static_cast<unsigned long>(glyph) >= font.glyphs) return -1;
  return static_cast<int>(glyph);
}

void VmOutputDev::AddText(HFONT font, bool characters, const double* shape, COLORREF color,
                          WORD code, VmPoint origin) {
  if (!glyphs_.empty()) FlushGlyphs();
  // A run holds one line: glyphs of the next line would go with a step
  // back and down each, and all the run's steps in two bytes each.
  if (!text_.glyphs.empty() && (text_.font != font || text_.color != color ||
                                !SameShape(text_.shape, shape) ||
                                !OnLine(shape, text_.origins.front(), origin)))
    FlushText();
  text_.font = font;
  text_.characters = characters;
  text_.color = color;
  std::copy(shape, shape + 4, text_.shape);
  text_.glyphs.push_back(code);
  text_.origins.push_back(origin);
}

void VmOutputDev::drawChar(GfxState* state, double x, double y, double, double, double originX,
                           double originY, CharCode code, int, const Unicode* u, int uLen) {
  if (hidden_ > 0) return;
  const int render = state->getRender();
  if (render == 3) return;  // invisible text
  if (fontChanged_) {
    drawnFontStale_ = true;
    current_ = Hand(state);
    resident_ = current_ == nullptr ? Resident(state) : nullptr;
    if (current_ == nullptr && resident_ == nullptr) current_ = Substitute(state);
    fontChanged_ = false;
  }
  const int paint = render & 3;
  const bool fills = paint == 0 || paint == 2;
  bool filled = false;
  // The device vectors of one em along the glyph's axes.
  double shape[4] = {0, 0, 0, 0};
  if (fills) {
    const double* tm = state->getTextMat();
    const double* ctm = state->getCTM();
    const double size = state->getFontSize();
    const double ex[2] = {tm[0] * size * state->getHorizScaling(),
                          tm[1] * size * state->getHorizScaling()};
    const double ey[2] = {tm[2] * size, tm[3] * size};
    const double s[4] = {ctm[0] * ex[0] + ctm[2] * ex[1], ctm[1] * ex[0] + ctm[3] * ex[1],
                         ctm[0] * ey[0] + ctm[2] * ey[1], ctm[1] * ey[0] + ctm[3] * ey[1]};
    std::copy(s, s + 4, shape);
  }
  // Text stretched or squeezed past what the device takes as text (a
  // horizontal scaling of a million per cent) goes as outlines too.
  const double em = std::hypot(shape[2], shape[3]), across = std::hypot(shape[0], shape[1]);
  const bool printable = em >= kLeastTextEm && em <= kMostTextEm && across > 0 &&
                         across <= kMostTextEm;
  HandedFont* handed = current_;
  if (render == 0 && resident_ != nullptr && !SeeThrough(state, state->getFillOpacity())) {
    // The printer's face prints the character the code stands for; one
    // without a single UTF-16 unit, or one the face lacks, goes in the
    // glyphs of the font's stand-in.
    const WCHAR ch = uLen == 1 && u != nullptr && u[0] <= 0xFFFF ? static_cast<WCHAR>(u[0]) : 0;
    if (ch == u' ' || ch == 0xA0) {
      filled = true;  // a space prints nothing
    } else if (ch >= 0x20 && printable) {
      auto [place, added] = resident_->holds.try_emplace(ch, false);
      if (added) place->second = canvas_->Holds(resident_->font.get(), ch);
      if (place->second) {
        GfxRGB rgb;
        state->getFillRGB(&rgb);
        AddText(resident_->font.get(), true, shape, ColorOf(rgb), ch,
                Device(state, x - originX, y - originY));
        filled = true;
      }
    }
    if (!filled) handed = Substitute(state);
  }
  if (!filled && fills && handed != nullptr && !SeeThrough(state, state->getFillOpacity())) {
    // A code the handed font has no glyph for goes as the raster device
    // draws it (as an outline, or nothing).
    const int glyph = GlyphOf(*handed, code);
    const bool blank = glyph >= 0 && static_cast<size_t>(glyph) < handed->blank.size() &&
                       handed->blank[static_cast<size_t>(glyph)];
    if (blank) {
      // A space: nothing to print, and no reason to change the printer's
      // font for it (a line of words in one font and spaces in another
      // would change it at every word).
      filled = true;
    } else if (glyph >= 0 && printable) {
      GfxRGB rgb;
      state->getFillRGB(&rgb);
      AddText(handed->font, false, shape, ColorOf(rgb), static_cast<WORD>(glyph),
              Device(state, x - originX, y - originY));
      filled = true;
    }
  }
  if (filled && paint == 0 && !(render & 4)) return;
  SplashFont* font = DrawnFont(state);
  if (font == nullptr) return;
  std::unique_ptr<SplashPath> outline(font->getGlyphPath(static_cast<int>(code)));
  if (outline == nullptr || outline->getLength() == 0) return;
  // The outline is in user space, from the glyph's origin.
  const double ox = x - originX, oy = y - originY;
  VmPath glyph;
  const int n = outline->getLength();
  for (int i = 0; i < n;) {
    double px, py;
    unsigned char flag;
    outline->getPoint(i, &px, &py, &flag);
    const VmPoint p = Device(state, px + ox, py + oy);
    if (flag & splashPathFirst) {
      glyph.push_back(VmFigure{p, {}, (flag & splashPathClosed) != 0});
      ++i;
    } else if ((flag & splashPathCurve) && i + 2 < n) {
      double x2, y2, x3, y3;
      unsigned char f2, f3;
      outline->getPoint(i + 1, &x2, &y2, &f2);
      outline->getPoint(i + 2, &x3, &y3, &f3);
      vm_CurveTo(glyph, p, Device(state, x2 + ox, y2 + oy), Device(state, x3 + ox, y3 + oy));
      if (f3 & splashPathClosed) glyph.back().closed = true;
      i += 3;
    } else {
      // A glyph's straight sides go as curves too: a figure of one kind of
      // segment reaches the printer as one path operator instead of many
      // short ones, which makes text a third smaller.
      const VmRun* last =
          glyph.empty() || glyph.back().runs.empty() ? nullptr : &glyph.back().runs.back();
      const VmPoint from = last != nullptr ? last->points.back()
                           : glyph.empty() ? p
                                           : glyph.back().start;
      vm_CurveTo(glyph, VmPoint{from.x + (p.x - from.x) / 3, from.y + (p.y - from.y) / 3},
                 VmPoint{from.x + (p.x - from.x) * 2 / 3, from.y + (p.y - from.y) * 2 / 3}, p);
      if (flag & splashPathClosed) glyph.back().closed = true;
      ++i;
    }
  }
  if (fills && !filled) {
    FlushText();
    if (SeeThrough(state, state->getFillOpacity())) {
      FlushGlyphs();
      double l, t, r, b;
      if (vm_PathBounds(glyph, l, t, r, b)) {
        canvas_->Save();
        canvas_->Clip(glyph, false);
        AreaOfDeviceBox(state, l, t, r, b);
        canvas_->Restore();
      }
    } else {
      GfxRGB rgb;
      state->getFillRGB(&rgb);
      const COLORREF color = ColorOf(rgb);
      if (color != glyphColor_) FlushGlyphs();
      glyphColor_ = color;
      glyphs_.insert(glyphs_.end(), glyph.begin(), glyph.end());
    }
  }
  if (paint == 1 || paint == 2) {
    FlushGlyphs();
    const VmPen pen = PenOf(state);
    if (SeeThrough(state, state->getStrokeOpacity())) {
      double l, t, r, b;
      if (vm_PathBounds(glyph, l, t, r, b))
        AreaOfDeviceBox(state, l - pen.width, t - pen.width, r + pen.width, b + pen.width);
    } else {
      canvas_->Stroke(glyph, pen);
    }
  }
  if (render & 4) {
    textClipping_ = true;
    textClip_.insert(textClip_.end(), glyph.begin(), glyph.end());
  }
}

// Type 3 glyphs are played as the drawings they are made of.
bool VmOutputDev::beginType3Char(GfxState*, double, double, double, double, CharCode,
                                 const Unicode*, int) {
  FlushGlyphs();
  return false;
}
void VmOutputDev::endType3Char(GfxState*) {}
void VmOutputDev::type3D0(GfxState*, double, double) {}
void VmOutputDev::type3D1(GfxState*, double, double, double, double, double, double) {}

//----- images

VmBox VmOutputDev::ImageBox(const GfxState* state) const {
  double l = 0, t = 0, r = 0, b = 0;
  VmPath square{VmFigure{Device(state, 0, 0), {}, true}};
  vm_LineTo(square, Device(state, 1, 0));
  vm_LineTo(square, Device(state, 1, 1));
  vm_LineTo(square, Device(state, 0, 1));
  vm_PathBounds(square, l, t, r, b);
  VmBox box{static_cast<int>(std::lround(l)), static_cast<int>(std::lround(t)),
            static_cast<int>(std::lround(r)), static_cast<int>(std::lround(b))};
  // An image drawn thinner than a pixel still covers one.
  if (box.right == box.left) ++box.right;
  if (box.bottom == box.top) ++box.bottom;
  return box;
}

void VmOutputDev::DrawImageBits(GfxState* state, Stream* str, int width, int height,
                                GfxImageColorMap* colorMap) {
  Placement place;
  if (!PlacementOf(state->getCTM(), place) ||
      static_cast<long long>(width) * height > kMostImagePixels || colorMap == nullptr ||
      !colorMap->isOk()) {
    AreaOfImage(state);
    return;
  }
  const VmBox box = ImageBox(state);
  const int comps = colorMap->getNumPixelComps();
  const int sourceBits = colorMap->getBits();
  ImageStream image(str, width, comps, sourceBits);
  image.reset();

  // Images of one component (gray, indexed, a single ink) of up to 8 bits
  // keep their values as indexes into a palette of the colours they stand
  // for: a third of the bytes of RGB pixels, here, in the driver and in the
  // job. Two values take one bit per pixel (but for a turned image).
  const bool indexed = comps == 1 && sourceBits >= 1 && sourceBits <= 8;
  const int depth = !indexed ? 24 : sourceBits == 1 && !place.turned ? 1 : 8;
  std::vector<RGBQUAD> palette;
  BYTE lightest = 0;  // the index rows missing from the data take
  if (indexed) {
    palette.resize(size_t{1} << sourceBits);
    int most = -1;
    for (size_t v = 0; v < palette.size(); ++v) {
      const unsigned char value = static_cast<unsigned char>(v);
      GfxRGB c;
      colorMap->getRGB(&value, &c);
      palette[v] = RGBQUAD{colToByte(c.b), colToByte(c.g), colToByte(c.r), 0};
      const int sum = palette[v].rgbRed + palette[v].rgbGreen + palette[v].rgbBlue;
      if (sum > most) {
        most = sum;
        lightest = static_cast<BYTE>(v);
      }
    }
  }

  // One source row in the DIB's form (blue, green, red; or indexes),
  // `reverse` running it from its last pixel; rows past the end of the data
  // are white (the lightest colour of a palette).
  std::vector<unsigned char> work(static_cast<size_t>(width) * 3);
  auto nextRow = [&](BYTE* out, bool reverse) {
    const unsigned char* line = image.getLine();
    if (indexed) {
      const auto at = [&](int x) -> BYTE {
        return line == nullptr ? lightest : line[reverse ? width - 1 - x : x];
      };
      if (depth == 8) {
        if (line != nullptr && !reverse) {
          std::memcpy(out, line, static_cast<size_t>(width));
        } else {
          for (int x = 0; x < width; ++x) out[x] = at(x);
        }
      } else {
        std::memset(out, 0, (static_cast<size_t>(width) + 7) / 8);
        for (int x = 0; x < width; ++x)
          if (at(x)) out[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      }
      return;
    }
    if (line == nullptr) {
      std::memset(out, 255, static_cast<size_t>(width) * 3);
      return;
    }
    unsigned char* rgb = work.data();
    if (colorMap->useRGBLine()) {
      colorMap->getRGBLine(const_cast<unsigned char*>(line), rgb, width);
    } else {
      for (int x = 0; x < width; ++x) {
        GfxRGB c;
        colorMap->getRGB(line + static_cast<size_t>(x) * comps, &c);
        rgb[3 * x] = colToByte(c.r);
        rgb[3 * x + 1] = colToByte(c.g);
        rgb[3 * x + 2] = colToByte(c.b);
      }
    }
    for (int x = 0; x < width; ++x) {
      const unsigned char* px = rgb + 3 * static_cast<size_t>(reverse ? width - 1 - x : x);
      out[3 * x] = px[2];
      out[3 * x + 1] = px[1];
      out[3 * x + 2] = px[0];
    }
  };
  auto draw = [&](const VmBox& where, int w, int h, std::vector<BYTE>& bits) {
    if (indexed) {
      canvas_->Image(where, w, h, depth, palette, bits);
    } else {
      canvas_->Image(where, w, h, bits);
    }
  };

  if (place.turned) {
    // Source rows run along device x: the whole image is read before the
    // first device row is known.
    const size_t bytes = indexed ? 1 : 3;
    const size_t sourceStride = static_cast<size_t>(width) * bytes;
    std::vector<BYTE> source(sourceStride * height);
    for (int row = 0; row < height; ++row) nextRow(source.data() + sourceStride * row, false);
    const int w = height, h = width;
    const size_t stride = (static_cast<size_t>(w) * bytes + 3) / 4 * 4;
    std::vector<BYTE> bits(stride * h, 0);
    for (int y = 0; y < h; ++y) {
      BYTE* out = bits.data() + stride * y;
      for (int x = 0; x < w; ++x) {
        int column, row;
        SourceOf(place, width, height, x, y, column, row);
        std::memcpy(out + bytes * x, source.data() + sourceStride * row + bytes * column, bytes);
      }
    }
    draw(box, w, h, bits);
    image.close();
    return;
  }

  // Straight images go in bands of whole source rows, each band to the
  // device rows its rows cover, so that a large image is never held whole
  // (here nor in the driver). An image flipped upside down is read from its
  // bottom band up.
  const size_t stride = (static_cast<size_t>(width) * depth + 31) / 32 * 4;
  const int bands = static_cast<int>(std::min<long long>(
      (static_cast<long long>(stride) * height + kImageBandBytes - 1) / kImageBandBytes, height));
  const int bandRows = (height + bands - 1) / bands;
  const long long boxHeight = box.bottom - box.top;
  // Device row (from the box's top) where the image's device row `y` begins.
  auto deviceTop = [&](long long y) {
    return box.top + static_cast<int>((y * boxHeight + height / 2) / height);
  };
  // Kept from image to image: a page of large images maps its memory once.
  std::vector<BYTE>& bits = imageBits_;
  bits.assign(stride * bandRows, 0);
  for (int first = 0; first < height && !canvas_->Failed(); first += bandRows) {
    const int rows = std::min(bandRows, height - first);
    for (int k = 0; k < rows; ++k) {
      const int y = place.reverseY ? rows - 1 - k : k;
      nextRow(bits.data() + stride * y, place.reverseX);
    }
    // The band's device rows: the image's rows first..first+rows, counted
    // from the bottom when it is flipped.
    const long long top = place.reverseY ? height - first - rows : first;
    const VmBox part{box.left, deviceTop(top), box.right, deviceTop(top + rows)};
    if (!part.Empty()) draw(part, width, rows, bits);
  }
  image.close();
}

void VmOutputDev::DrawMaskBits(GfxState* state, Stream* str, int width, int height, bool invert) {
  Placement place;
  if (!PlacementOf(state->getCTM(), place) ||
      static_cast<long long>(width) * height > kMostImagePixels) {
    AreaOfImage(state);
    return;
  }
  const VmBox box = ImageBox(state);

  ImageStream image(str, width, 1, 1);
  image.reset();
  // 1 where the mask paints.
  std::vector<unsigned char> paint(static_cast<size_t>(width) * height, 0);
  const unsigned char painted = invert ? 1 : 0;
  for (int row = 0; row < height; ++row) {
    unsigned char* line = image.getLine();
    if (line == nullptr) break;
    for (int x = 0; x < width; ++x)
      paint[static_cast<size_t>(row) * width + x] = line[x] == painted ? 1 : 0;
  }
  image.close();

  // The mask goes at its own size, turned and mirrored as it lies on the
  // device; the driver scales it to the box (a scanned page's mask is a
  // fraction of its size at the device's resolution).
  const int w = place.turned ? height : width;  // source pixels along device x
  const int h = place.turned ? width : height;
  const size_t stride = (static_cast<size_t>(w) + 31) / 32 * 4;
  // Bits of 1 keep the page; 0 paints.
  std::vector<BYTE> bits(stride * h, 0xFF);
  for (int y = 0; y < h; ++y) {
    BYTE* out = bits.data() + stride * y;
    for (int x = 0; x < w; ++x) {
      int column, row;
      SourceOf(place, width, height, x, y, column, row);
      if (paint[static_cast<size_t>(row) * width + column])
        out[x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
    }
  }
  GfxRGB rgb;
  state->getFillRGB(&rgb);
  canvas_->Mask(box, w, h, bits, ColorOf(rgb));
}

void VmOutputDev::drawImageMask(GfxState* state, Object*, Stream* str, int width, int height,
                                bool invert, bool, bool) {
  if (hidden_ > 0) return;
  FlushGlyphs();
  if (SeeThrough(state, state->getFillOpacity())) {
    AreaOfImage(state);
    return;
  }
  DrawMaskBits(state, str, width, height, invert);
}

void VmOutputDev::setSoftMaskFromImageMask(GfxState* state, Object*, Stream*, int, int, bool, bool,
                                           double*) {
  // A mask filled with a pattern: its area from the render, then the
  // pattern's own drawing is not played.
  if (hidden_ == 0) {
    FlushGlyphs();
    AreaOfImage(state);
  }
  ++hidden_;
}

void VmOutputDev::unsetSoftMaskFromImageMask(GfxState*, double*) {
  if (hidden_ > 0) --hidden_;
}

void VmOutputDev::drawImage(GfxState* state, Object*, Stream* str, int width, int height,
                            GfxImageColorMap* colorMap, bool, const int* maskColors, bool) {
  if (hidden_ > 0) return;
  FlushGlyphs();
  if (maskColors != nullptr || SeeThrough(state, state->getFillOpacity())) {
    AreaOfImage(state);
    return;
  }
  DrawImageBits(state, str, width, height, colorMap);
}

void VmOutputDev::drawMaskedImage(GfxState* state, Object*, Stream*, int, int, GfxImageColorMap*,
                                  bool, Stream*, int, int, bool, bool) {
  if (hidden_ > 0) return;
  FlushGlyphs();
  AreaOfImage(state);
}

void VmOutputDev::drawSoftMaskedImage(GfxState* state, Object*, Stream*, int, int,
                                      GfxImageColorMap*, bool, Stream*, int, int, GfxImageColorMap*,
                                      bool) {
  if (hidden_ > 0) return;
  FlushGlyphs();
  AreaOfImage(state);
}

//----- transparency

// Asked with the state the group is painted with: a group painted opaque,
// with the normal blend and no soft mask, is played as its own drawing.
bool VmOutputDev::checkTransparencyGroup(GfxState* state, bool knockout) {
  if (hidden_ > 0) return false;
  return knockout || SeeThrough(state, state->getFillOpacity()) ||
         SeeThrough(state, state->getStrokeOpacity());
}

void VmOutputDev::beginTransparencyGroup(GfxState* state, const double* bbox, GfxColorSpace*, bool,
                                         bool, bool forSoftMask) {
  FlushGlyphs();
  // A soft mask's own drawing never reaches the paper.
  if (hidden_ == 0 && !forSoftMask && bbox != nullptr)
    AreaOfUserBox(state, bbox[0], bbox[1], bbox[2], bbox[3]);
  groups_.push_back(true);
  ++hidden_;
}

void VmOutputDev::endTransparencyGroup(GfxState*) {
  if (groups_.empty()) return;
  if (groups_.back() && hidden_ > 0) --hidden_;
  groups_.pop_back();
}

void VmOutputDev::paintTransparencyGroup(GfxState*, const double*) {}

void VmOutputDev::setSoftMask(GfxState*, const double*, bool, Function*, GfxColor*) {
  ++softMasks_;
}

void VmOutputDev::clearSoftMask(GfxState*) {
  if (softMasks_ > 0) --softMasks_;
}
