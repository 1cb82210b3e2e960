// The profile reader and the colour transforms, with lcms2 as the reference:
// the same profile and the same pixels give colours within a stated
// tolerance of lcms2's own conversion into sRGB. Damaged profiles are
// refused without a read outside their bytes.
#include "render/clr_icc.h"

#include "icc_profiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using icctest::Bytes;
using icctest::Layout;
using icctest::Tag;

// The reader's tables are built from the profile in doubles but applied in
// integers (12-bit linear values into an 8-bit encoding, tone curves of 256
// entries, a 17-point grid): near black a step of the 12-bit value is
// several output levels, so the pixels are compared within a tolerance
// that each case states.
int MaxDifference(const Bytes& a, const Bytes& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  // Vectors of unlike length give 999, more than any tolerance used here and more than two bytes
  // can differ, so a short result cannot pass on its matching part.
  return a.size() == b.size() ? worst : 999;
}

// The profile in a block of exactly its size, so that the address sanitizer
// sees any read past its end.
struct Exact {
  // An empty profile still gets a block of one byte, but size stays 0, so the reader is told that
  // there is nothing to read.
  explicit Exact(const Bytes& b) : size(b.size()), p(new BYTE[b.size() ? b.size() : 1]) {
    std::copy(b.begin(), b.end(), p.get());
  }
  size_t size;
  std::unique_ptr<BYTE[]> p;
};

// Owns one ColorTransform for the length of a test. It starts zeroed and marked unusable, so the
// destructor's free is valid even when no parse ran or the parse was refused.
struct Transform {
  Transform() { t.mode = CLR_MODE_UNUSABLE; }
  ~Transform() { clr_FreeIccLut(&t); }
  int Parse(const Bytes& bytes) {
    // The copy of the profile dies when Parse returns. The transform must therefore hold its own
    // tables: a pointer kept into the profile would be read after its release by a later Apply.
    Exact exact(bytes);
    return clr_ParseIccProfile(&t, exact.p.get(), exact.size);
  }
  Bytes Apply(const Bytes& pixels) {
    Bytes out(pixels.size());
    // The count is in pixels of three bytes, so a size that is not a multiple of three would leave
    // its last bytes at zero.
    clr_ApplyIccLut(&t, pixels.data(), out.data(), static_cast<DWORD>(pixels.size() / 3));
    return out;
  }
  ColorTransform t{};
};

Layout ScannerWithGrid(int points, bool lab, bool sixteen) {
  Layout l;
  l.deviceClass = "scnr";
  l.connection = lab ? "Lab " : "XYZ ";
  // The grid tag has to stay first: other tests reach it as tags[0] or as entry 0 of the built tag
  // table. The white is D50, the ICC connection space's own white point.
  l.tags = {{"A2B0", icctest::LutTag(points, lab, sixteen)}, {"wtpt", icctest::XyzTag(0.9642, 1.0, 0.8249)}};
  return l;
}

// Class and connection space stay at the defaults of Layout, which the reader takes as a display
// profile over XYZ.
Layout DisplayWithMatrix() {
  Layout l;
  l.tags = icctest::MatrixTags();
  return l;
}

TEST(ProfileReader, ColoursFollowLcms) {
  // Nine levels in each channel, 729 pixels in all.
  const Bytes pixels = icctest::PixelCube(9);
  const std::string colord = "/usr/share/color/icc/colord/";
  // The tolerance is the largest difference allowed in any single byte, in 8-bit levels: 3 for the
  // matrix profiles, 4 for the 16-bit grids and 24 for the 8-bit one.
  const struct {
    std::string name;
    Bytes profile;
    LONG mode;
    int tolerance;
  } cases[] = {
      {"lcms2 display profile, wide gamut, gamma 2.2", icctest::LcmsDisplayProfile(icctest::kWideGamut, 2.2),
       CLR_MODE_MATRIX, 3},
      {"lcms2 display profile, warm white, gamma 1.8", icctest::LcmsDisplayProfile(icctest::kWarmWhite, 1.8),
       CLR_MODE_MATRIX, 3},
      {"lcms2 display profile, a colorant with a negative part",
       icctest::LcmsDisplayProfile(icctest::kSaturated, 2.2), CLR_MODE_MATRIX, 3},
      {"lcms2 sRGB: parametric curves", icctest::LcmsSrgb(), CLR_MODE_MATRIX, 3},
      {"matrix tags laid out by hand", icctest::Build(DisplayWithMatrix()), CLR_MODE_MATRIX, 3},
      {"scanner grid, Lab, 16 bits, 9 points", icctest::Build(ScannerWithGrid(9, true, true)), CLR_MODE_GRID, 4},
      {"scanner grid, XYZ, 16 bits, 2 points", icctest::Build(ScannerWithGrid(2, false, true)), CLR_MODE_GRID, 4},
      // An 8-bit grid holds a and b in whole units, and lcms2 reads its
      // bytes as x 257 where the reader takes x 256: near a zero channel of
      // a saturated colour both land several levels from the device's own
      // colour, on different sides.
      {"scanner grid, Lab, 8 bits, 33 points", icctest::Build(ScannerWithGrid(33, true, false)), CLR_MODE_GRID, 24},
      {"Debian: colord sRGB", icctest::ReadFileBytes(colord + "sRGB.icc"), CLR_MODE_MATRIX, 3},
      {"Debian: colord AdobeRGB1998", icctest::ReadFileBytes(colord + "AdobeRGB1998.icc"), CLR_MODE_MATRIX, 3},
      {"Debian: colord ProPhotoRGB", icctest::ReadFileBytes(colord + "ProPhotoRGB.icc"), CLR_MODE_MATRIX, 3},
      {"Debian: icc-profiles-free sRGB", icctest::ReadFileBytes("/usr/share/color/icc/sRGB.icc"), CLR_MODE_MATRIX, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.profile.empty()) << "profile missing (scripts/install-deps installs Debian's)";
    Transform t;
    // The result and the mode are checked before the colours, because an unusable transform hands
    // pixels through unchanged. For the sRGB profiles such a pass-through would lie within the
    // tolerance and look like a correct conversion.
    ASSERT_EQ(t.Parse(c.profile), 0);
    EXPECT_EQ(t.t.mode, c.mode);
    const Bytes reference = icctest::LcmsToSrgb(c.profile, pixels);
    ASSERT_FALSE(reference.empty());
    EXPECT_LE(MaxDifference(t.Apply(pixels), reference), c.tolerance);
  }
}

TEST(ProfileReader, ClassAndTagsChooseTheMode) {
  // The three helpers take the layout by value and return the changed copy, so the two base
  // layouts stay as built and the rows do not affect one another.
  auto with = [](Layout l, const std::function<void(Layout&)>& change) {
    change(l);
    return l;
  };
  auto both = [](Layout l) {
    for (const Tag& t : icctest::MatrixTags()) {
      // The scanner layout already has a white point, so the one from the matrix set is left out
      // to avoid a second tag with the same signature.
      if (t.signature != "wtpt") l.tags.push_back(t);
    }
    return l;
  };
  auto without = [](Layout l, const std::string& signature) {
    std::erase_if(l.tags, [&](const Tag& t) { return t.signature == signature; });
    return l;
  };
  const Layout display = DisplayWithMatrix();
  const Layout scanner = ScannerWithGrid(5, true, true);
  // In these rows -5 answers a wrong signature, -6 a refused class, data space or Lab display, and
  // -7 tags or a connection space that give no readable transform. With both kinds of tags present
  // the class decides: a scanner takes the grid, a display the matrix. A display does not fall
  // back to a grid, as the row with only a grid shows.
  const struct {
    const char* name;
    Layout layout;
    int result;
    LONG mode;
  } cases[] = {
      {"display, XYZ, matrix tags", display, 0, CLR_MODE_MATRIX},
      {"display with Lab connection is refused", with(display, [](Layout& l) { l.connection = "Lab "; }), -6,
       CLR_MODE_UNUSABLE},
      {"scanner with Lab and a grid", scanner, 0, CLR_MODE_GRID},
      {"scanner with both takes the grid", both(with(scanner, [](Layout& l) { l.connection = "XYZ "; })), 0,
       CLR_MODE_GRID},
      {"display with both takes the matrix", both(with(scanner, [](Layout& l) {
         l.deviceClass = "mntr";
         l.connection = "XYZ ";
       })),
       0, CLR_MODE_MATRIX},
      {"display with only a grid", with(scanner, [](Layout& l) { l.deviceClass = "mntr"; l.connection = "XYZ "; }),
       -7, CLR_MODE_UNUSABLE},
      {"matrix tags without white", without(display, "wtpt"), -7, CLR_MODE_UNUSABLE},
      {"grid without white", without(scanner, "wtpt"), -7, CLR_MODE_UNUSABLE},
      {"a curve missing", without(display, "gTRC"), -7, CLR_MODE_UNUSABLE},
      {"printer class", with(display, [](Layout& l) { l.deviceClass = "prtr"; }), -6, CLR_MODE_UNUSABLE},
      {"CMYK data", with(display, [](Layout& l) { l.colorSpace = "CMYK"; }), -6, CLR_MODE_UNUSABLE},
      {"RGB connection space", with(display, [](Layout& l) { l.connection = "RGB "; }), -7, CLR_MODE_UNUSABLE},
      {"no signature", with(display, [](Layout& l) { l.signature = "ascp"; }), -5, CLR_MODE_UNUSABLE},
      {"a grid of two in-channels is not read", with(scanner, [](Layout& l) { l.tags[0].data[8] = 2; }), -7,
       CLR_MODE_UNUSABLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Transform t;
    EXPECT_EQ(t.Parse(icctest::Build(c.layout)), c.result);
    EXPECT_EQ(t.t.mode, c.mode);
    // Grid memory exists exactly when the mode is the grid, so a refused profile leaves no
    // allocation behind.
    EXPECT_EQ(t.t.grid != nullptr, c.mode == CLR_MODE_GRID);
  }
}

TEST(ProfileReader, DamagedProfilesAreUnusable) {
  const Bytes display = icctest::Build(DisplayWithMatrix());
  const Bytes scanner = icctest::Build(ScannerWithGrid(5, true, true));
  // Offsets into the profiles built above: the tag table starts at 132, the
  // first tag's data right after the table.
  auto tagOffset = [](const Bytes& b, int index) {
    // A table entry is 12 bytes: signature, offset and size, each four bytes with the high byte
    // first. For entry 0 the offset lies at 136 and the size at 140, the two places that the cases
    // below overwrite.
    return static_cast<size_t>(b[132 + 12 * index + 4]) << 24 | b[132 + 12 * index + 5] << 16 |
           b[132 + 12 * index + 6] << 8 | b[132 + 12 * index + 7];
  };
  auto changed = [](Bytes b, const std::function<void(Bytes&)>& change) {
    change(b);
    return b;
  };
  auto cut = [](Bytes b, size_t size, bool keepClaim) {
    b.resize(size);
    // The header's first four bytes state the profile's length. Rewriting them makes a short
    // profile agree with itself, so the reader must stumble on what is cut off. Keeping them tests
    // the check of the stated length against the real one.
    if (!keepClaim && size >= 4) icctest::Put32(b, 0, static_cast<DWORD>(size));
    return b;
  };
  const size_t rTrc = tagOffset(display, 3);  // MatrixTags: rXYZ gXYZ bXYZ rTRC ...
  // Within the grid tag, byte 10 is the number of grid points, and bytes 48 and 50 start the
  // 16-bit counts of input and output entries.
  const size_t lut = tagOffset(scanner, 0);
  // Several values are picked so that 32-bit arithmetic wraps to something small. Offset
  // 0xFFFFFFF0 plus size 0x20 becomes 0x10, and 0x15555556 entries of 12 bytes come to 2^32 + 8,
  // which wraps to 8. A grid of 255 points would need 255^3 x 3 x 2 bytes, about 99 million, where
  // the tag holds 5^3 x 3 x 2 = 750.
  const struct {
    const char* name;
    Bytes profile;
  } cases[] = {
      {"empty", {}},
      {"header only", cut(display, 100, false)},
      {"one byte short of the tag count", cut(display, 131, false)},
      {"claims more than the file holds", cut(display, display.size() - 8, true)},
      {"cut inside the tag table", cut(display, 140, false)},
      {"tag offset past the end", changed(display, [](Bytes& b) { icctest::Put32(b, 136, 0x7FFFFFF0); })},
      {"tag offset and size wrap around", changed(display, [](Bytes& b) {
         icctest::Put32(b, 136, 0xFFFFFFF0);
         icctest::Put32(b, 140, 0x20);
       })},
      {"tag count of 2^32 - 1", changed(display, [](Bytes& b) { icctest::Put32(b, 128, 0xFFFFFFFF); })},
      {"tag count whose table size wraps 32 bits", changed(display, [](Bytes& b) { icctest::Put32(b, 128, 0x15555556); })},
      {"curve count of 2^31 - 1", changed(display, [&](Bytes& b) { icctest::Put32(b, rTrc + 8, 0x7FFFFFFF); })},
      {"curve count of 2^32 - 1", changed(display, [&](Bytes& b) { icctest::Put32(b, rTrc + 8, 0xFFFFFFFF); })},
      {"curve of another type", changed(display, [&](Bytes& b) { b[rTrc] = 'x'; })},
      {"colorant shorter than its numbers", changed(display, [](Bytes& b) { icctest::Put32(b, 140, 12); })},
      {"grid of no points", changed(scanner, [&](Bytes& b) { b[lut + 10] = 0; })},
      {"grid of one point", changed(scanner, [&](Bytes& b) { b[lut + 10] = 1; })},
      {"grid larger than its tag", changed(scanner, [&](Bytes& b) { b[lut + 10] = 255; })},
      {"no input entries", changed(scanner, [&](Bytes& b) { b[lut + 48] = b[lut + 49] = 0; })},
      {"65535 output entries", changed(scanner, [&](Bytes& b) { b[lut + 50] = b[lut + 51] = 0xFF; })},
      {"table tag cut below its fixed part", changed(scanner, [](Bytes& b) { icctest::Put32(b, 140, 40); })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Transform t;
    // Every kind of damage gives -3, apart from the codes -5 to -7 for intact profiles that the
    // reader does not take.
    EXPECT_EQ(t.Parse(c.profile), -3);
    EXPECT_EQ(t.t.mode, CLR_MODE_UNUSABLE);
    EXPECT_EQ(t.t.grid, nullptr);
    // An unusable transform passes pixels unchanged.
    EXPECT_EQ(t.Apply({1, 2, 3}), (Bytes{1, 2, 3}));
  }
}

TEST(ProfileReader, ToneCurves) {
  auto curve = [](const Bytes& tag) {
    // The fill makes skipped entries visible: entry 0, for one, has to turn from 0xAAAA into 0.
    std::vector<WORD> out(256, 0xAAAA);
    EXPECT_TRUE(clr_ReadTrcCurve(tag.data(), tag.size(), out.data()));
    return out;
  };
  std::vector<WORD> identity(256);
  // 257 x i spreads 0 to 255 over the full 16 bits, since 257 x 255 = 65535.
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<WORD>(257 * i);
  EXPECT_EQ(curve(icctest::TableCurveTag({})), identity) << "no entries";
  EXPECT_EQ(curve(icctest::GammaCurveTag(1.0)), identity) << "gamma 0x0100";
  EXPECT_EQ(curve(icctest::TableCurveTag(identity)), identity) << "256 entries as they are";
  const std::vector<WORD> two = curve(icctest::TableCurveTag({0, 65535}));
  // Two entries are stretched over 256 by straight interpolation, and the 1 leaves room for
  // rounding.
  for (int i = 0; i < 256; ++i) EXPECT_NEAR(two[i], 257 * i, 1) << i;
  const std::vector<WORD> gamma = curve(icctest::GammaCurveTag(2.2));
  EXPECT_EQ(gamma[0], 0);
  EXPECT_EQ(gamma[255], 65535);
  // The tag stores 2.2 as 563 / 256 = 2.1992, so the expected value uses that number: 65535 x (128
  // / 255)^2.1992 is about 14394.
  EXPECT_NEAR(gamma[128], 65535 * std::pow(128 / 255.0, 563 / 256.0), 1) << "gamma as 8.8: 563/256";

  std::vector<WORD> out(256);
  // The count says 2 entries, which need 12 + 4 = 16 bytes, but the tag ends after 14.
  const Bytes shortTag = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 2, 0, 0};
  EXPECT_FALSE(clr_ReadTrcCurve(shortTag.data(), shortTag.size(), out.data())) << "2 entries, room for 1";
  // Function type 9 lies outside the range 0 to 4 that ICC defines for parametric curves.
  const Bytes badFunction = {'p', 'a', 'r', 'a', 0, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0};
  EXPECT_FALSE(clr_ReadTrcCurve(badFunction.data(), badFunction.size(), out.data()));
}

TEST(WhitePointTransform, TablesAndCodes) {
  const Bytes white = {255, 255, 255};
  for (DWORD kelvin : {5000u, 6500u, 9300u}) {
    SCOPED_TRACE(kelvin);
    Transform t;
    // The last argument is the gamma in tenths, so 22 stands for 2.2.
    ASSERT_EQ(clr_BuildWhitePointTransform(&t.t, kelvin, 22), 0);
    EXPECT_EQ(t.t.mode, CLR_MODE_MATRIX);
    // The near-white blend is switched on only for the two temperatures away from 6500 K, and just
    // for those is white required to come out as exactly 255 in all three bytes.
    EXPECT_EQ(t.t.nearWhiteFlag, kelvin == 6500 ? 0 : 1);
    if (kelvin != 6500) {
      EXPECT_EQ(t.Apply(white), white);
    }
  }
  // Near white the 5000 K and 9300 K transforms blend towards pure white
  // inside the top cell: a gray ramp into white stays in order in every
  // channel, with no step where the blend takes over.
  for (DWORD kelvin : {5000u, 9300u}) {
    Transform t;
    ASSERT_EQ(clr_BuildWhitePointTransform(&t.t, kelvin, 22), 0);
    Bytes ramp;
    for (int v = 200; v <= 255; ++v) ramp.insert(ramp.end(), {BYTE(v), BYTE(v), BYTE(v)});
    const Bytes out = t.Apply(ramp);
    for (size_t i = 3; i < out.size(); ++i) {
      // Three bytes back is the same channel one level darker, so each channel is compared with
      // itself. Equal neighbours pass, a fall does not.
      EXPECT_GE(out[i], out[i - 3]) << kelvin << " K, level " << 200 + i / 3 << ", byte " << i % 3;
    }
  }
  // 6500 K is close to sRGB itself: the matrix is near the identity and a
  // gamma of 2.2 near sRGB's curve.
  Transform d65;
  ASSERT_EQ(clr_BuildWhitePointTransform(&d65.t, 6500, 22), 0);
  for (int r = 0; r < 3; ++r) {
    // Matrix entries are fixed point with 65536 as 1.0, so 700 allows a deviation of about 0.011.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(d65.t.matrix[r][c], r == c ? 65536 : 0, 700) << r << c;
  }
  const Bytes cube = icctest::PixelCube(6);
  EXPECT_LE(MaxDifference(d65.Apply(cube), cube), 6);
  // Warmer white: blue falls, red rises.
  Transform warm;
  ASSERT_EQ(clr_BuildWhitePointTransform(&warm.t, 5000, 22), 0);
  const Bytes gray = warm.Apply({128, 128, 128});
  // Pixels are blue, green, red, so byte 0 is blue and byte 2 red.
  EXPECT_LT(gray[0], gray[2]) << "blue below red";

  // The first two rows fail on the temperature, the next three on a gamma that is refused although
  // 6500 itself is accepted. A refused build must leave the transform unusable.
  const struct {
    DWORD kelvin, gamma;
  } refused[] = {{6000, 22}, {0, 22}, {6500, 0}, {6500, 6}, {6500, 17}, {14, 10}};
  for (const auto& c : refused) {
    Transform t;
    EXPECT_EQ(clr_BuildWhitePointTransform(&t.t, c.kelvin, c.gamma), -1) << c.kelvin << "/" << c.gamma;
    EXPECT_EQ(t.t.mode, CLR_MODE_UNUSABLE);
  }
  EXPECT_EQ(clr_BuildWhitePointTransform(nullptr, 6500, 22), -1);
}

TEST(ProfileReader, ApplyAndFreeWithoutATransform) {
  Bytes pixels = {1, 2, 3, 4, 5, 6};
  Bytes out(6, 0);
  clr_ApplyIccLut(nullptr, pixels.data(), out.data(), 2);
  EXPECT_EQ(out, pixels);
  // With a null buffer on either side the call has to return without touching the other one. There
  // is no result to compare, so reaching the next line is the test.
  clr_ApplyIccLut(nullptr, nullptr, out.data(), 2);
  clr_ApplyIccLut(nullptr, pixels.data(), nullptr, 2);
  EXPECT_EQ(clr_FreeIccLut(nullptr), -1);
  Transform grid;
  ASSERT_EQ(grid.Parse(icctest::Build(ScannerWithGrid(3, false, true))), 0);
  // The wrapper's destructor frees this transform a second time. That works because the first free
  // clears the grid pointer and marks the mode unusable, which also turns a later Apply into a
  // plain copy.
  EXPECT_EQ(clr_FreeIccLut(&grid.t), 0);
  EXPECT_EQ(grid.t.grid, nullptr);
  EXPECT_EQ(grid.t.mode, CLR_MODE_UNUSABLE);
  EXPECT_EQ(grid.Apply(pixels), pixels);
}

}  // namespace
