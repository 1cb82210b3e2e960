/*
 * Builds ICC profiles as byte vectors and converts pixels with lcms2 for comparison. The tag
 * functions each return one tag's data, Build places such tags behind a header and directory, and
 * LcmsToSrgb runs pixels through the result. MatrixTags and LutTag describe the same gamma-2.2
 * device from the same matrix, once as colorants and curves and once as a sampled grid. Numbers
 * are stored big-endian throughout.
 */
#include "icc_profiles.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace icctest {

namespace {

// The connection space's white (ICC D50).
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

// Linear RGB of sRGB's primaries adapted to D50, to XYZ.
constexpr double kDeviceToXyz[3][3] = {{0.4360747, 0.3850649, 0.1430804},
                                       {0.2225045, 0.7168786, 0.0606169},
                                       {0.0139322, 0.0971045, 0.7141733}};

// Writes exactly four characters: a shorter code is padded with spaces, a longer one cut.
void PutCode(Bytes& b, size_t offset, const std::string& code) {
  for (size_t i = 0; i < 4; ++i) b[offset + i] = i < code.size() ? static_cast<BYTE>(code[i]) : ' ';
}

void Put16(Bytes& b, size_t offset, WORD v) {
  b[offset] = static_cast<BYTE>(v >> 8);
  b[offset + 1] = static_cast<BYTE>(v);
}

// Signed 16.16 fixed point: 0.9642 becomes 63190, and -1.0 becomes 0xFFFF0000 in two's complement.
void PutFixed(Bytes& b, size_t offset, double v) {
  Put32(b, offset, static_cast<DWORD>(static_cast<LONG>(std::lround(v * 65536))));
}

// Takes over the profile and closes it whatever happens; a null profile gives an empty result. The
// first save call, without a buffer, only reports the size.
Bytes Saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  Bytes out;
  if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
    out.resize(size);
    cmsSaveProfileToMem(profile, out.data(), &size);
  }
  if (profile) cmsCloseProfile(profile);
  return out;
}

// The device's colour of rgb (0..1) in the connection space, encoded in
// 16 bits (Lab in the v2 encoding, XYZ with 1.0 = 0x8000) or 8 bits (Lab
// only: L 0..100 as 0..255, a and b plus 128).
std::array<WORD, 3> Encoded(const double rgb[3], bool lab, bool sixteenBits) {
  double lin[3], xyz[3];
  // The device's gamma is undone first, because the matrix holds for linear light only.
  for (int i = 0; i < 3; ++i) lin[i] = std::pow(rgb[i], 2.2);
  for (int r = 0; r < 3; ++r) {
    xyz[r] = kDeviceToXyz[r][0] * lin[0] + kDeviceToXyz[r][1] * lin[1] + kDeviceToXyz[r][2] * lin[2];
  }
  const long top = sixteenBits ? 65535 : 255;
  auto clamp = [top](double v) { return static_cast<WORD>(std::clamp(std::lround(v), 0L, top)); };
  if (!lab) return {clamp(xyz[0] * 32768), clamp(xyz[1] * 32768), clamp(xyz[2] * 32768)};
  // The CIE Lab curve: a cube root above 216/24389 and a straight line below, meeting at 6/29.
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  const double fx = f(xyz[0] / kD50[0]), fy = f(xyz[1] / kD50[1]), fz = f(xyz[2] / kD50[2]);
  const double l = 116 * fy - 16, a = 500 * (fx - fy), b = 200 * (fy - fz);
  if (!sixteenBits) return {clamp(l * 2.55), clamp(a + 128), clamp(b + 128)};
  // In the v2 encoding L 100 is 65280 (0xFF00), not 65535, and a neutral a or b is 32768 (0x8000).
  return {clamp(l * 652.8), clamp((a + 128) * 256), clamp((b + 128) * 256)};
}

}  // namespace

void Put32(Bytes& b, size_t offset, DWORD v) {
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<BYTE>(v >> (24 - 8 * i));
}

Bytes LcmsDisplayProfile(const Primaries& p, double gamma) {
  const cmsCIExyY white{p.white[0], p.white[1], 1.0};
  const cmsCIExyYTRIPLE primaries{
      {p.red[0], p.red[1], 1.0}, {p.green[0], p.green[1], 1.0}, {p.blue[0], p.blue[1], 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  // One curve serves all three channels and is freed once, after the profile has been made from
  // it.
  cmsFreeToneCurve(curve);
  return Saved(profile);
}

Bytes LcmsSrgb() { return Saved(cmsCreate_sRGBProfile()); }

Bytes Build(const Layout& layout) {
  // 128 bytes of header, a 4-byte tag count and 12 directory bytes a tag; the tag data is appended
  // behind them.
  Bytes out(132 + 12 * layout.tags.size(), 0);
  Put32(out, 8, 0x02100000);
  PutCode(out, 12, layout.deviceClass);
  PutCode(out, 16, layout.colorSpace);
  PutCode(out, 20, layout.connection);
  PutCode(out, 36, layout.signature);
  for (int i = 0; i < 3; ++i) PutFixed(out, 68 + 4 * i, kD50[i]);
  Put32(out, 128, static_cast<DWORD>(layout.tags.size()));
  // Each tag starts on a multiple of 4, while its entry keeps the unpadded size. With two tags the
  // first starts at 156; if it has 14 bytes it ends at 170, and the second starts at 172.
  for (size_t i = 0; i < layout.tags.size(); ++i) {
    while (out.size() % 4) out.push_back(0);
    const size_t entry = 132 + 12 * i;
    PutCode(out, entry, layout.tags[i].signature);
    Put32(out, entry + 4, static_cast<DWORD>(out.size()));
    Put32(out, entry + 8, static_cast<DWORD>(layout.tags[i].data.size()));
    out.insert(out.end(), layout.tags[i].data.begin(), layout.tags[i].data.end());
  }
  while (out.size() % 4) out.push_back(0);
  // The total size goes in last, when tags and padding are all in place.
  Put32(out, 0, static_cast<DWORD>(out.size()));
  return out;
}

Bytes XyzTag(double x, double y, double z) {
  Bytes t(20, 0);
  PutCode(t, 0, "XYZ ");
  PutFixed(t, 8, x);
  PutFixed(t, 12, y);
  PutFixed(t, 16, z);
  return t;
}

Bytes GammaCurveTag(double gamma) {
  Bytes t(14, 0);
  PutCode(t, 0, "curv");
  Put32(t, 8, 1);
  // A count of 1 makes the entry a gamma in 8.8 fixed point: 2.2 is stored as 563, about 2.199.
  Put16(t, 12, static_cast<WORD>(std::lround(gamma * 256)));
  return t;
}

// The entry count decides the meaning: none stands for the identity, and a single entry would be
// read as a gamma, so a real table needs two or more.
Bytes TableCurveTag(const std::vector<WORD>& entries) {
  Bytes t(12 + 2 * entries.size(), 0);
  PutCode(t, 0, "curv");
  Put32(t, 8, static_cast<DWORD>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) Put16(t, 12 + 2 * i, entries[i]);
  return t;
}

// `points` must be from 2 to 255: the grid step divides by points - 1, and the count is stored in
// one byte.
Bytes LutTag(int points, bool lab, bool sixteenBits) {
  Bytes t(48, 0);
  PutCode(t, 0, sixteenBits ? "mft2" : "mft1");
  t[8] = 3;
  t[9] = 3;
  t[10] = static_cast<BYTE>(points);
  for (int i = 0; i < 3; ++i) PutFixed(t, 12 + 16 * i, 1.0);  // identity matrix
  auto put = [&](WORD v) {
    if (sixteenBits) t.push_back(static_cast<BYTE>(v >> 8));
    t.push_back(static_cast<BYTE>(v));
  };
  // The 8-bit form has a fixed 256 entries a table. The 16-bit form states its count in four extra
  // header bytes, and two entries, 0 and 65535, already make a straight line.
  const int entries = sixteenBits ? 2 : 256;
  if (sixteenBits) {
    t.resize(52);
    Put16(t, 48, static_cast<WORD>(entries));
    Put16(t, 50, static_cast<WORD>(entries));
  }
  auto identity = [&] {
    for (int ch = 0; ch < 3; ++ch) {
      for (int i = 0; i < entries; ++i) {
        put(static_cast<WORD>(i * (sixteenBits ? 65535 : 255) / (entries - 1)));
      }
    }
  };
  identity();
  // The first channel, red, varies slowest and blue fastest, the order in which the format stores
  // its grid.
  for (int r = 0; r < points; ++r) {
    for (int g = 0; g < points; ++g) {
      for (int b = 0; b < points; ++b) {
        const double rgb[3] = {r / double(points - 1), g / double(points - 1), b / double(points - 1)};
        for (WORD v : Encoded(rgb, lab, sixteenBits)) put(v);
      }
    }
  }
  identity();
  return t;
}

std::vector<Tag> MatrixTags() {
  std::vector<Tag> tags;
  const char* names[3] = {"rXYZ", "gXYZ", "bXYZ"};
  for (int c = 0; c < 3; ++c) {
    // Column c of the matrix is the XYZ of that primary at full strength.
    tags.push_back({names[c], XyzTag(kDeviceToXyz[0][c], kDeviceToXyz[1][c], kDeviceToXyz[2][c])});
  }
  for (const char* name : {"rTRC", "gTRC", "bTRC"}) tags.push_back({name, GammaCurveTag(2.2)});
  tags.push_back({"wtpt", XyzTag(kD50[0], kD50[1], kD50[2])});
  return tags;
}

Bytes LcmsToSrgb(const Bytes& profile, const Bytes& pixels) {
  cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  if (!in) return {};
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  // Without optimisation or cache each pixel goes through the profile's full calculation, which
  // suits a reference.
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  Bytes result;
  if (t) {
    result.resize(pixels.size());
    // Three bytes make a pixel, so the input's length should be a multiple of 3.
    cmsDoTransform(t, pixels.data(), result.data(), static_cast<cmsUInt32Number>(pixels.size() / 3));
    cmsDeleteTransform(t);
  }
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  return result;
}

// Needs at least 2 levels, as the step divides by levels - 1. Three levels give 0, 127 and 255 a
// channel, 27 pixels in 81 bytes, blue changing fastest.
Bytes PixelCube(int levels) {
  Bytes out;
  for (int r = 0; r < levels; ++r) {
    for (int g = 0; g < levels; ++g) {
      for (int b = 0; b < levels; ++b) {
        out.push_back(static_cast<BYTE>(b * 255 / (levels - 1)));
        out.push_back(static_cast<BYTE>(g * 255 / (levels - 1)));
        out.push_back(static_cast<BYTE>(r * 255 / (levels - 1)));
      }
    }
  }
  return out;
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace icctest
