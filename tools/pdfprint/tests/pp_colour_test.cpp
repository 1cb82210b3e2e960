// PDFs with colour profiles print with the driver's colour matching on:
// colours of an ICC-based colour space, or device colours under an output
// intent, come out of the printed job as the profile makes them in sRGB
// (lcms2's conversion, and poppler's own render of the ICC-based page).
#include "pp_fixture.h"

#include <pxl_render.h>

#include <gmock/gmock.h>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using pptest::CommandTest;

using Rgb = std::array<int, 3>;

// A wide-gamut display profile (green far out of sRGB), made by lcms2.
std::string WideGamutProfile() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.68, 0.32, 1.0}, {0.17, 0.75, 1.0}, {0.14, 0.05, 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// The colour lcms2 makes of `rgb` in `profile`, in sRGB.
Rgb InSrgb(const std::string& profile, const Rgb& rgb) {
  cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  const std::uint8_t source[3] = {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                                  static_cast<std::uint8_t>(rgb[2])};
  std::uint8_t result[3] = {};
  cmsDoTransform(t, source, result, 1);
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  return {result[0], result[1], result[2]};
}

// Colour patches 40 points a side on a 200-point page, in rows of three.
const std::vector<Rgb> kPatches = {{0, 200, 0},   {200, 30, 30}, {40, 60, 220},
                                   {128, 128, 128}, {250, 240, 10}, {20, 180, 200}};

double PatchCentre(size_t i, bool y) { return 30 + (y ? i / 3 : i % 3) * 50 + 20; }

// The page's drawing: each patch filled in `space` (a resource name, or
// the device's RGB).
std::string Content(const std::string& space) {
  std::string s;
  for (size_t i = 0; i < kPatches.size(); ++i) {
    char line[160];
    const Rgb& c = kPatches[i];
    const double x = PatchCentre(i, false) - 20, top = PatchCentre(i, true) - 20;
    if (space.empty()) {
      std::snprintf(line, sizeof line, "%.4f %.4f %.4f rg %.0f %.0f 40 40 re f\n", c[0] / 255.0,
                    c[1] / 255.0, c[2] / 255.0, x, 200 - top - 40);
    } else {
      std::snprintf(line, sizeof line, "/%s cs %.4f %.4f %.4f sc %.0f %.0f 40 40 re f\n", space.c_str(),
                    c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, x, 200 - top - 40);
    }
    s += line;
  }
  return s;
}

std::string Stream(const std::string& dict, const std::string& bytes) {
  return "<< " + dict + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes +
         "\nendstream";
}

// A page drawing its patches in an ICC-based colour space of `profile`.
std::string IccBasedPdf(const std::string& profile) {
  return pptest::PdfOfObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
       " /Resources << /ColorSpace << /CS0 [/ICCBased 5 0 R] >> >> >>",
       Stream("", Content("CS0")), Stream("/N 3", profile)});
}

// A page drawing its patches in device RGB, under an output intent of
// `profile`.
std::string OutputIntentPdf(const std::string& profile) {
  return pptest::PdfOfObjects(
      {"<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX"
       " /OutputConditionIdentifier (Wide gamut) /DestOutputProfile 5 0 R >>] >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
       Stream("", Content("")), Stream("/N 3", profile)});
}

class ColourProfileTest : public CommandTest {};

TEST_F(ColourProfileTest, ProfiledColoursPrintAsTheProfileMakesThem) {
  const std::string profile = WideGamutProfile();
  const struct {
    const char* name;
    std::string pdf;
    bool popplerConverts;  // poppler's own render knows the profile
    const char* mode;
  } cases[] = {
      {"ICC-based colour space", IccBasedPdf(profile), true, "raster"},
      {"output intent over device colours", OutputIntentPdf(profile), false, "raster"},
      {"ICC-based colour space, vector mode", IccBasedPdf(profile), true, "vector"},
      {"output intent, vector mode", OutputIntentPdf(profile), false, "vector"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Put(std::string(c.name) + ".pdf", c.pdf);
    const JobResult job =
        pptest::PrintLikeTheCommand(Root(), path, {"--compression", "lossless", "--mode", c.mode});
    ASSERT_EQ(job.error, "");
    EXPECT_TRUE(ctl::MessageBoxCalls().empty()) << "the driver took the profile";
    EXPECT_THAT(pptest::JobProblems(job.bytes), ::testing::IsEmpty());
    const pxl::Rendering printed = pxl::RenderJob(job.bytes);
    ASSERT_EQ(printed.pages.size(), 1u);
    const PageGeometry& g = job.geometry;
    PdfOpenResult own = PdfDocument::Open(path);
    ASSERT_NE(own.document, nullptr);
    for (size_t i = 0; i < kPatches.size(); ++i) {
      SCOPED_TRACE(i);
      const int x = static_cast<int>(PatchCentre(i, false) * g.xDpi / 72);
      const int y = static_cast<int>(PatchCentre(i, true) * g.yDpi / 72);
      const std::uint32_t p = printed.pages[0].At(x, y);
      const Rgb got = {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                       static_cast<int>(p & 0xFF)};
      // The driver's reader against lcms2, through poppler's render in the
      // profile's own colours and the printed job: within 4 levels.
      const Rgb expected = InSrgb(profile, kPatches[i]);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 4) << "channel " << k;
      if (c.popplerConverts) {
        PixelRows pixel;
        ASSERT_TRUE(own.document->RenderBand(0, g.xDpi, g.yDpi, 0, x, y, 1, 1, pixel));
        const std::uint32_t q = *reinterpret_cast<const std::uint32_t*>(pixel.data);
        const Rgb poppler = {static_cast<int>(q >> 16 & 0xFF), static_cast<int>(q >> 8 & 0xFF),
                             static_cast<int>(q & 0xFF)};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], poppler[k], 4) << "poppler, channel " << k;
      }
    }
    // The profile's file and the settings transfer file go with the job.
    WCHAR temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    for (const std::u16string& folder : {std::u16string(u"C:\\Windows\\Temp"), std::u16string(temp)}) {
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(ctl::HostPath(folder), ec)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("pdfprint-colour-"), std::string::npos) << name;
        EXPECT_NE(name.rfind("QVS", 0), 0u) << name;
      }
    }
    // Printed without matching, the red patch would stay far from what the
    // profile makes of it.
    EXPECT_GT(std::abs(InSrgb(profile, kPatches[1])[0] - kPatches[1][0]), 40);
  }
}

TEST_F(ColourProfileTest, DocumentProfileIsFoundOnlyWhereItIs) {
  const std::string profile = WideGamutProfile();
  const struct {
    const char* name;
    std::string pdf;
    bool found;
  } cases[] = {
      {"ICC-based colour space", IccBasedPdf(profile), true},
      {"output intent", OutputIntentPdf(profile), true},
      {"no profile", pptest::MinimalPdf(false), false},
      {"a gray profile (N 1) is not the RGB one",
       pptest::PdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]"
                             " /Resources << /ColorSpace << /G [/ICCBased 4 0 R] >> >> >>",
                             Stream("/N 1", profile)}),
       false},
  };
  for (const auto& c : cases) {
    PdfOpenResult opened = PdfDocument::Open(Put("doc.pdf", c.pdf));
    ASSERT_NE(opened.document, nullptr) << c.name;
    const std::vector<std::uint8_t> found = opened.document->ColourProfile();
    EXPECT_EQ(!found.empty(), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(std::string(found.begin(), found.end()), profile) << c.name;
    }
  }
}

// An image whose ICC profile is damaged prints without it, as poppler
// draws it, on every road; it is no document's profile.
TEST_F(ColourProfileTest, AnImageWithADamagedProfilePrintsWithoutIt) {
  const std::string pdf =
      Put("damaged-profile.pdf",
          pptest::PdfOfObjects(
              {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
               " /Resources << /XObject << /Im 5 0 R >> >> >>",
               Stream("", "q 100 0 0 100 50 50 cm /Im Do Q"),
               Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8"
                      " /ColorSpace [/ICCBased 6 0 R]",
                      std::string("\xFF\0\0\0\0\xFF", 6)),
               Stream("/N 3", std::string(200, 'x'))}));
  PdfOpenResult opened = PdfDocument::Open(pdf);
  ASSERT_NE(opened.document, nullptr);
  EXPECT_TRUE(opened.document->ColourProfile().empty());
  for (const auto& road : kRoads) {
    SCOPED_TRACE(road[1]);
    EXPECT_EQ(Run(OnRoad(road, pdf)), kExitPrinted) << err_;
    EXPECT_TRUE(std::filesystem::exists(File("out.prn")));
    std::filesystem::remove(File("out.prn"));
  }
}

// A colour-managed print killed while its job is made (SIGKILL: nothing of
// it runs after) leaves its settings transfer file in the root's temporary
// folder: the next print on the root takes it away.
TEST_F(ColourProfileTest, AKilledPrintsTransferFileGoesWithTheNextPrint) {
  // A page in a profile's colours whose drawing takes seconds.
  std::string shadings = "/CS0 cs 0 0.8 0 sc 20 20 160 160 re f ";
  for (int i = 0; i < 1000; ++i) shadings += "/Sh sh ";
  const std::string pdf = Put(
      "slow.pdf",
      pptest::PageOf("[0 0 612 792]", shadings,
                     "<< /ColorSpace << /CS0 [/ICCBased 5 0 R] >> /Shading << /Sh 6 0 R >> >>",
                     {Stream("/N 3", WideGamutProfile()),
                      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 792] /Function "
                      "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend "
                      "[true true] >>"}));
  const std::filesystem::path sysroot = Root() / "sysroot";
  // The root's transfer files, wherever its temporary folder is.
  const auto transfers = [&] {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(sysroot, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::string name = it->path().filename().string();
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (name.starts_with("qvs") && name.ends_with(".tmp")) found.push_back(it->path());
    }
    return found;
  };
  // Its worker goes with it, and lets go of the file.
  ASSERT_TRUE(pptest::KillOnceBegun(
      {PDFPRINT_COMMAND, "--sysroot", sysroot.string(), "--budget", "none", "--mode", "raster",
       "-o", File("slow.prn"), pdf},
      [&] { return !transfers().empty(); }, transfers));
  ASSERT_EQ(transfers().size(), 1u);

  const Ended next =
      RunProgram({"-o", File("out.prn"), Put("blank.pdf", pptest::MinimalPdf(false))});
  ASSERT_EQ(next.status, kExitPrinted) << next.err;
  EXPECT_THAT(transfers(), ::testing::IsEmpty());
}

}  // namespace
