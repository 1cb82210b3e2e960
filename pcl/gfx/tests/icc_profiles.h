// Profiles for the colour tests, and lcms2 as the independent reference:
// profiles lcms2 makes, profiles laid out byte by byte (so that a test can
// damage any field), the profiles Debian ships, and lcms2's own conversion
// of pixels through a profile into sRGB.
#pragma once

#include <platform/win32.h>

#include <array>
#include <string>
#include <vector>

namespace icctest {

using Bytes = std::vector<BYTE>;

// A matrix-and-curves display profile made by lcms2: the primaries' and
// white's chromaticities (x, y) and one gamma for the three curves.
struct Primaries {
  double white[2];
  double red[2], green[2], blue[2];
};
inline constexpr Primaries kWideGamut{{0.3127, 0.3290}, {0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}};
// Adapted to D50, its red has a small negative Z.
inline constexpr Primaries kSaturated{{0.3127, 0.3290}, {0.68, 0.32}, {0.17, 0.75}, {0.14, 0.05}};
inline constexpr Primaries kWarmWhite{{0.3457, 0.3585}, {0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}};
Bytes LcmsDisplayProfile(const Primaries& p, double gamma);
// lcms2's sRGB profile (parametric curves).
Bytes LcmsSrgb();

// A profile laid out tag by tag. Header fields are the four-character codes.
struct Tag {
  std::string signature;
  Bytes data;
};
struct Layout {
  std::string deviceClass = "mntr";
  std::string colorSpace = "RGB ";
  std::string connection = "XYZ ";
  std::string signature = "acsp";
  std::vector<Tag> tags;
};
Bytes Build(const Layout& layout);

Bytes XyzTag(double x, double y, double z);
Bytes GammaCurveTag(double gamma);  // "curv" with one entry
Bytes TableCurveTag(const std::vector<WORD>& entries);
// An A2B0 table of `points` grid points a side whose grid holds the colours
// of a gamma-2.2 device with sRGB's primaries (adapted to D50), as Lab (v2
// encoding) or XYZ (16 bits only); input and output tables are the
// identity. 16-bit (mft2) or 8-bit (mft1).
Bytes LutTag(int points, bool lab, bool sixteenBits);
// Matrix tags of the same device: colorants, gamma-2.2 curves, D50 white.
std::vector<Tag> MatrixTags();

// Sets the big-endian 32-bit number at `offset`.
void Put32(Bytes& bytes, size_t offset, DWORD value);

// The profile's own conversion into sRGB by lcms2 (relative colorimetric),
// pixels blue, green, red; empty when lcms2 refuses the profile.
Bytes LcmsToSrgb(const Bytes& profile, const Bytes& pixels);

// Test pixels: every combination of `levels` values a channel.
Bytes PixelCube(int levels);

// A profile Debian ships, by its path; empty when it is not installed.
Bytes ReadFileBytes(const std::string& path);

}  // namespace icctest
