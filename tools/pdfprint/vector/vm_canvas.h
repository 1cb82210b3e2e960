// The GDI side of the vector mode: paths in device pixels played into a
// printer device context as GDI paths with pens and solid brushes, clip
// paths, device-independent bitmaps and masks drawn through a brush.
#pragma once

#include "pp_causes.h"

#include <platform/win32.h>
#include <platform/win/gdi_draw.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A point in device pixels of the printable area, not yet rounded.
struct VmPoint {
  double x = 0;
  double y = 0;
};

// Lines or Bézier curves (three points each: two controls, an end) that
// follow on from the figure's last point.
struct VmRun {
  bool bezier = false;
  std::vector<VmPoint> points;
};

struct VmFigure {
  VmPoint start;
  std::vector<VmRun> runs;
  bool closed = false;
};

using VmPath = std::vector<VmFigure>;

// Adds a line or a curve to the path's last figure.
void vm_LineTo(VmPath& path, VmPoint to);
void vm_CurveTo(VmPath& path, VmPoint c1, VmPoint c2, VmPoint to);

// The box around every point of the path (curve controls included);
// false for a path without points.
bool vm_PathBounds(const VmPath& path, double& left, double& top, double& right, double& bottom);

// How a path is stroked, in device pixels. A width of 0 is the thinnest
// line the device draws.
struct VmPen {
  double width = 0;
  int cap = 0;   // 0 butt, 1 round, 2 square
  int join = 0;  // 0 miter, 1 round, 2 bevel
  double miterLimit = 10;
  std::vector<double> dash;  // on, off, on, ... lengths; empty: solid
  double dashPhase = 0;
  COLORREF color = 0;
};

// The figures of `path` cut into the dashes of `dash` (lengths in device
// pixels, on first), starting `phase` into the pattern; curves are
// flattened. A pattern without length, with a negative entry, or that
// repeats within fewer than kLeastDashPeriod pixels (its gaps too fine for
// the printer to draw) leaves the path as it is.
inline constexpr double kLeastDashPeriod = 2;
VmPath vm_Dash(const VmPath& path, const std::vector<double>& dash, double phase);

// A rectangle of device pixels, right and bottom exclusive.
struct VmBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};

// Whether the path is one figure of four sides square to the page, after
// rounding to device pixels; its box when it is.
bool vm_AxisRectangle(const VmPath& path, VmBox& box);

// The gray a colour prints as on a black-and-white page, weighed as the
// driver weighs the colours of the pictures it turns gray.
BYTE vm_GrayOf(BYTE r, BYTE g, BYTE b);

// Em of the fonts handed to Glyphs, in logical units: fine enough that the
// glyphs' places round to a small part of a device pixel.
inline constexpr int kVmTextEm = 1024;

class VmCanvas {
 public:
  // `gray`: every colour drawn goes as its gray (a black-and-white job).
  VmCanvas(HDC hdc, bool gray);
  ~VmCanvas();
  VmCanvas(const VmCanvas&) = delete;
  VmCanvas& operator=(const VmCanvas&) = delete;

  void Fill(const VmPath& path, bool evenOdd, COLORREF color);
  void Stroke(const VmPath& path, const VmPen& pen);
  // Cuts the clip down to the inside of the path.
  void Clip(const VmPath& path, bool evenOdd);
  // Cuts the clip down to a box: what lies outside it is not drawn.
  void Limit(const VmBox& box);
  void Save();
  void Restore();

  // A top-down 24-bit DIB (blue, green, red; rows padded to 4 bytes) of
  // width x height drawn into `box`; a gray canvas turns the bits gray in
  // place first.
  void Image(const VmBox& box, int width, int height, std::vector<BYTE>& bits);
  // A top-down DIB of 1 or 8 bits per pixel (rows padded to 4 bytes) whose
  // pixels index `palette` (at most 2 or 256 colours), drawn into `box`; a
  // gray canvas turns the palette gray.
  void Image(const VmBox& box, int width, int height, int depth, std::vector<RGBQUAD> palette,
             const std::vector<BYTE>& bits);
  // A top-down 1-bit DIB (rows padded to 4 bytes) drawn into `box`: where a
  // bit is 0 the colour is painted, where it is 1 the page shows through.
  void Mask(const VmBox& box, int width, int height, const std::vector<BYTE>& bits, COLORREF color);

  // Glyphs of `font` (a font of em kVmTextEm logical units) by index, each
  // at its origin on the baseline (device pixels), shaped by `m`: the
  // device vectors of one em along the glyph's x axis (m[0], m[1]) and up
  // its y axis (m[2], m[3]). False, drawing nothing, when the shape is
  // degenerate; the driver refusing the text is an error.
  bool Glyphs(HFONT font, const double* m, const std::vector<WORD>& glyphs,
              const std::vector<VmPoint>& origins, COLORREF color);

  // The same for characters (UTF-16 code units, one per origin) of a font
  // whose em is kVmTextEm logical units.
  bool Characters(HFONT font, const double* m, const std::vector<WORD>& characters,
                  const std::vector<VmPoint>& origins, COLORREF color);

  // Whether the printer's context realises `font` with the face `face`.
  bool Realises(HFONT font, const std::u16string& face);
  // Whether it realises `font` as the printer's own face `face` (a device
  // font, drawn by the printer).
  bool OffersDeviceFace(HFONT font, const std::u16string& face);
  // Whether `font`, as the printer's context realises it, has a glyph of
  // its own for `character` (not the one it shows for what it lacks).
  bool Holds(HFONT font, WCHAR character);

  // The first thing the driver refused, as one line; empty while all went.
  const std::string& Error() const { return error_; }
  bool Failed() const { return !error_.empty(); }

 private:
  // Hands the path to the context as the current path. With `filled`
  // every figure that covers part of a pixel keeps at least that pixel.
  bool PlayPath(const VmPath& path, bool filled);
  bool Text(HFONT font, const double* m, const std::vector<WORD>& codes,
            const std::vector<VmPoint>& origins, COLORREF color, UINT options);
  HBRUSH Brush(COLORREF color);
  COLORREF Ink(COLORREF color) const;
  // StretchDIBits of a top-down DIB of `depth` bits per pixel (colours of
  // `palette`, none for 24 bits) into `box`; false when the driver refused it.
  bool StretchDib(const VmBox& box, int width, int height, int depth,
                  const std::vector<RGBQUAD>& palette, const std::vector<BYTE>& bits, DWORD rop);
  void Refused(const char* what);

  HDC hdc_;
  bool gray_;
  int saved_ = 0;
  std::map<COLORREF, HBRUSH> brushes_;
  std::string error_;
  RootStep step_;  // the page's drawing, for what the system refused in it
};
