// The job's colour context over the real settings manager: which steps the
// colour settings turn on, the unusable-profile box, and text, graphics and
// image colours through the steps.
#include "ddmid.h"
#include "render/clr_context.h"

#include "job_fixture.h"
#include "setting_values.h"
#include "front/pdev.h"
#include "icc_profiles.h"
#include "render/img.h"
#include "render/rc_classify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Fixture for the colour context. Tests write settings with Put and PutText, then Create builds a
// context from them into slot_, and Object converts a run of colours through it. Settings have to
// be written before Create; changing them for a second context means freeing the first and
// creating again.
class ColorContextTest : public jobtest::JobTest {
 protected:
  // The base fixture is set up first. The values below are the baseline that each test starts
  // from, so a test's own Put names only what differs from it.
  void SetUp() override {
    JobTest::SetUp();
    // Colour output, colour settings of the user's own (293: the colour
    // settings apply), adjustment per object, no group in use, no matching.
    Put({{DDMID_COLOR_MANAGEMENT, 2},
         {DDMID_COLOR_MODE, 2},
         {DDMID_ADJUST_PER_OBJECT, 1},
         {DDMID_ADJUST_GROUPS, 0},
         {DDMID_COLOR_MATCHING, 0},
         {DDMID_GRAY_TEXT_ADJUSTMENT, 0},
         {DDMID_GRAY_GRAPHICS_ADJUSTMENT, 0},
         {DDMID_COLOR_ENGINE, 0},
         {DDMID_BLACK_PRINTING, 0}});
  }
  // Frees the context before the base fixture is torn down. Tests that created none, or freed
  // theirs, arrive here with slot_ null, while one stopped by a fatal assertion still has its
  // context released.
  void TearDown() override {
    clr_FreeColorContext(&slot_);
    JobTest::TearDown();
  }

  // Writes in list order to the same settings buffer and printer data that Create reads. Values
  // stay until written again, which is why tests that loop over cases reset them for each case.
  void Put(std::initializer_list<std::pair<WORD, LONGLONG>> values) {
    for (auto [id, v] : values) setting_testing::PutNumber(id, v, Buffer(), Printer());
  }
  void PutText(WORD id, const std::u16string& text) {
    setting_testing::PutText(id, text, Buffer(), Printer());
  }
  // Writes a profile file into the test's system root.
  void WriteProfile(const std::u16string& path, const icctest::Bytes& bytes) {
    // Tests name profiles by Windows paths, and the same path goes into the settings; the file
    // itself has to be written at its place on the host.
    const std::filesystem::path host = ctl::HostPath(path);
    // An ofstream does not create missing directories, so the write below would fail without this.
    std::filesystem::create_directories(host.parent_path());
    // Binary mode keeps profile bytes from being changed as line ends. The stream is a temporary,
    // closed at the end of the statement, so the file is complete before Create looks for it.
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  SettingsBuffer* Buffer() { return reinterpret_cast<SettingsBuffer*>(settings_); }
  PrinterData* Printer() { return &printerData_; }

  // Returns the creation result: 0 for success, a negative code when it fails. Without a resource
  // module, the unusable-profile box shows its built-in text, which carries no path.
  int Create(HMODULE resources = nullptr) {
    return clr_CreateColorContext(&slot_, Buffer(), Printer(), resources, nullptr);
  }
  ColorContext* Context() { return slot_; }

  // Converts one row of pixels, three bytes each in the order blue, green, red. The return value
  // is the output buffer; the conversion's own result goes to answer, where 1 means three bytes a
  // pixel and 2 means one gray byte a pixel.
  std::vector<BYTE> Object(int kind, std::vector<BYTE> bgr, int* answer) {
    // The 0xEE filling exposes bytes that were not written: a gray answer for one pixel gives one
    // value followed by two 0xEE.
    std::vector<BYTE> out(bgr.size(), 0xEE);
    // A new cache for each call keeps the classification of an earlier run from deciding this one.
    LONG cache = RC_CLASS_UNTESTED;
    *answer = clr_ConvertObjectColor(Context(), &cache, nullptr, Buffer(), Printer(), bgr.data(),
                                     out.data(), static_cast<WORD>(bgr.size() / 3), 1, kind);
    return out;
  }

  // Starts as zeros for each test, because GoogleTest constructs a new fixture object every time.
  BYTE settings_[kPdevSettingsSize] = {};
  ColorContext* slot_ = nullptr;
};

// Calls the settings reader on a local context, so slot_ stays null here and only the flags are
// compared.
TEST_F(ColorContextTest, FlagsFollowTheColourSettings) {
  // The groups value is a bit mask: 1 text, 2 graphics, 4 images. The matching adjustment ids sit
  // at offsets 1, 2 and 3 from the base id, and offset 0 serves the single adjustment for all. A
  // flag needs both the bit and a non-zero value: mask 3 with brightness 10 at offset 3 gives 0,
  // since bit 4 is missing.
  const struct {
    const char* name;
    std::initializer_list<std::pair<WORD, LONGLONG>> values;
    WORD flags;
    // clang-format off
  } cases[] = {
      {"groups in use but every value 0", {{DDMID_ADJUST_GROUPS, 7}}, 0},
      {"only the image group non-zero", {{DDMID_ADJUST_GROUPS, 7}, {DDMID_BRIGHTNESS + 3, 10}}, CLR_ADJUST_IMAGE},
      {"image group non-zero but not in use", {{DDMID_ADJUST_GROUPS, 3}, {DDMID_BRIGHTNESS + 3, 10}}, 0},
      {"text with gray text", {{DDMID_ADJUST_GROUPS, 1}, {DDMID_CONTRAST + 1, -20}, {DDMID_GRAY_TEXT_ADJUSTMENT, 1}}, CLR_ADJUST_TEXT | CLR_GRAY_TEXT},
      {"text with gray text in gray output", {{DDMID_ADJUST_GROUPS, 1}, {DDMID_CONTRAST + 1, -20}, {DDMID_GRAY_TEXT_ADJUSTMENT, 1}, {DDMID_COLOR_MODE, 1}}, CLR_ADJUST_TEXT},
      {"graphics with gray graphics", {{DDMID_ADJUST_GROUPS, 2}, {DDMID_SATURATION + 2, 5}, {DDMID_GRAY_GRAPHICS_ADJUSTMENT, 1}}, CLR_ADJUST_GRAPHICS | CLR_GRAY_GRAPHICS},
      {"one adjustment for all", {{DDMID_ADJUST_PER_OBJECT, 0}, {DDMID_ADJUST_GROUPS, 4}, {DDMID_SATURATION, 30}, {DDMID_GRAY_GRAPHICS_ADJUSTMENT, 1}}, CLR_ADJUST_ALL | CLR_GRAY_ALL},
      {"one adjustment for all, all zero", {{DDMID_ADJUST_PER_OBJECT, 0}, {DDMID_ADJUST_GROUPS, 4}}, 0},
      {"white point and gamma", {{DDMID_COLOR_MATCHING, 1}, {DDMID_WHITE_POINT, 1}, {DDMID_GAMMA, 2}}, CLR_WHITE_POINT},
      {"white point choice 3: flag without a usable point", {{DDMID_COLOR_MATCHING, 1}, {DDMID_WHITE_POINT, 3}, {DDMID_GAMMA, 0}}, CLR_WHITE_POINT},
      {"white point choice 6", {{DDMID_COLOR_MATCHING, 1}, {DDMID_WHITE_POINT, 6}, {DDMID_GAMMA, 0}}, 0},
      {"gamma choice 10", {{DDMID_COLOR_MATCHING, 1}, {DDMID_WHITE_POINT, 0}, {DDMID_GAMMA, 10}}, 0},
      {"outside engine", {{DDMID_COLOR_ENGINE, 1}}, CLR_ENGINE},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings outlive a loop pass, so everything a previous case may have changed is put back
    // first.
    Put({{DDMID_COLOR_MODE, 2},
         {DDMID_ADJUST_PER_OBJECT, 1},
         {DDMID_ADJUST_GROUPS, 0},
         {DDMID_COLOR_MATCHING, 0},
         {DDMID_GRAY_TEXT_ADJUSTMENT, 0},
         {DDMID_GRAY_GRAPHICS_ADJUSTMENT, 0},
         {DDMID_COLOR_ENGINE, 0},
         {DDMID_WHITE_POINT, 0},
         {DDMID_GAMMA, 0}});
    // Both ends are included. Adjustment values left by the previous case would otherwise turn on
    // flags in this one.
    for (WORD id = 274; id <= 285; ++id) Put({{id, 0}});
    // Has to follow the defaults, because a case may name the same id; the gray output case sets
    // the colour mode to 1 over the 2 written above.
    Put(c.values);
    ColorContext context{};
    ColorSettingsRecord record{};
    EXPECT_EQ(clr_ReadColorSettings(&context, &record, Buffer(), Printer()), 0);
    EXPECT_EQ(context.flags, c.flags);
  }
}

TEST_F(ColorContextTest, TablesSharedOrPerObject) {
  // All three groups are in use, but only the image value is non-zero, so just the image table is
  // expected.
  Put({{DDMID_ADJUST_PER_OBJECT, 1}, {DDMID_ADJUST_GROUPS, 7}, {DDMID_BRIGHTNESS + 3, 10}});
  ASSERT_EQ(Create(), 0);
  EXPECT_EQ(Context()->textAdjust, nullptr);
  EXPECT_EQ(Context()->graphicsAdjust, nullptr);
  ASSERT_NE(Context()->imageAdjust, nullptr);
  // Offsets are 16.16 fixed point and brightness counts half: 10 / 2 = 5, stored as 5 * 65536 =
  // 327680.
  EXPECT_EQ(Context()->imageAdjust->offset[0], 5 * 65536) << "brightness 10";
  // Freeing also clears the slot, which lets the same slot take the second context below.
  ASSERT_EQ(clr_FreeColorContext(&slot_), 0);
  EXPECT_EQ(slot_, nullptr);

  // The image brightness from the first half is set back to 0, so the table can only come from the
  // shared brightness at offset 0.
  Put({{DDMID_ADJUST_PER_OBJECT, 0},
       {DDMID_ADJUST_GROUPS, 1},
       {DDMID_BRIGHTNESS, 10},
       {DDMID_BRIGHTNESS + 3, 0},
       {DDMID_GRAY_TEXT_ADJUSTMENT, 1}});
  ASSERT_EQ(Create(), 0);
  ASSERT_NE(Context()->textAdjust, nullptr);
  // Equal pointers, not merely equal contents: the three object kinds refer to one table, so code
  // that frees the context must not release it once per pointer.
  EXPECT_EQ(Context()->graphicsAdjust, Context()->textAdjust);
  EXPECT_EQ(Context()->imageAdjust, Context()->textAdjust);
  // Gray text alone is switched on, yet graphics gets the same gray table: with one adjustment for
  // all, one gray switch serves both.
  ASSERT_NE(Context()->textGrayAdjust, nullptr);
  EXPECT_EQ(Context()->graphicsGrayAdjust, Context()->textGrayAdjust);
}

// A choice without a usable transform is no error: Create still answers 0 and whitePoint stays
// null, as with choice 3.
TEST_F(ColorContextTest, WhitePointChoiceBuildsTheTransform) {
  const struct {
    LONGLONG choice, gammaChoice;
    bool built;
    LONG nearWhite;  // 5000 K and 9300 K
  } cases[] = {
      {0, 0, true, 1}, {1, 3, true, 0}, {2, 4, true, 1}, {3, 0, false, 0}, {5, 9, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    Put({{DDMID_COLOR_MATCHING, 1}, {DDMID_WHITE_POINT, c.choice}, {DDMID_GAMMA, c.gammaChoice}});
    ASSERT_EQ(Create(), 0);
    ASSERT_EQ(Context()->whitePoint != nullptr, c.built);
    if (c.built) {
      EXPECT_EQ(Context()->whitePoint->nearWhiteFlag, c.nearWhite);
    }
    // Objects and images take the step only when the transform exists.
    int answer = 0;
    // The result is not looked at; the conversion is run so that graphicsSteps can be checked
    // after it.
    Object(CLR_OBJECT_GRAPHICS, {1, 2, 3}, &answer);
    EXPECT_EQ((Context()->graphicsSteps & CLR_STEP_WHITE_POINT) != 0, c.built);
    clr_FreeColorContext(&slot_);
  }
}

// Objects are checked against Little CMS as an independent reference, then images against the
// objects.
TEST_F(ColorContextTest, ProfileConvertsObjectsAndImagesAsLcmsDoes) {
  const icctest::Bytes profile = icctest::LcmsDisplayProfile(icctest::kWideGamut, 2.2);
  WriteProfile(u"C:\\Profiles\\wide gamut.icc", profile);
  Put({{DDMID_COLOR_MATCHING, 2},
       {DDMID_PROFILE_TEXT_GRAPHICS, 1},
       {DDMID_PROFILE_IMAGES, 1},
       {DDMID_IMAGES_USE_TEXT_PROFILE, 1}});
  PutText(DDMID_ICC_PROFILE_FILE, u"C:\\Profiles\\wide gamut.icc");
  ASSERT_EQ(Create(), 0);
  ASSERT_NE(Context()->objectProfile, nullptr);
  // With the images set to use the text profile, both pointers refer to one loaded profile.
  EXPECT_EQ(Context()->imageProfile, Context()->objectProfile);
  const icctest::Bytes colours = {10, 200, 30, 255, 255, 255, 0, 0, 0, 40, 90, 220};
  const icctest::Bytes reference = icctest::LcmsToSrgb(profile, colours);
  int answer = 0;
  const std::vector<BYTE> converted = Object(CLR_OBJECT_GRAPHICS, colours, &answer);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(Context()->graphicsSteps, CLR_STEP_PROFILE);
  // A difference of up to 3 levels per channel is accepted, since two implementations may round
  // differently.
  for (size_t i = 0; i < colours.size(); ++i) EXPECT_NEAR(converted[i], reference[i], 3) << i;
  // Image conversion needs this preparation first; it settles the image steps for the given size
  // and depth.
  ASSERT_EQ(
      clr_PrepareImageColor(Context(), nullptr, Buffer(), Printer(), nullptr, 4, 1, 24, 2, 0xCC, 3),
      0);
  std::vector<BYTE> image(colours.size(), 0);
  EXPECT_EQ(clr_ConvertImage(Context(), colours.data(), image.data(), 4, 1, nullptr, nullptr, 0,
                             CLR_IMAGE_DIRECT, 24, 0),
            1);
  // Compared exactly, unlike the reference above: both paths go through the same profile object
  // and must give identical bytes.
  EXPECT_EQ(image, converted);
}

TEST_F(ColorContextTest, UnusableProfileAsksAndOkGoesOnWithoutIt) {
  // A profile whose header claims more bytes than the file holds.
  icctest::Bytes damaged = icctest::LcmsDisplayProfile(icctest::kWideGamut, 2.2);
  damaged.resize(damaged.size() - 20);
  WriteProfile(u"C:\\Profiles\\objects.icc", damaged);
  // Text brightness is turned on as well, so that one step unrelated to the profile can be seen to
  // survive.
  Put({{DDMID_COLOR_MATCHING, 2},
       {DDMID_PROFILE_TEXT_GRAPHICS, 1},
       {DDMID_PROFILE_IMAGES, 1},
       {DDMID_IMAGES_USE_TEXT_PROFILE, 1},
       {DDMID_ADJUST_GROUPS, 1},
       {DDMID_BRIGHTNESS + 1, 10}});
  PutText(DDMID_ICC_PROFILE_FILE, u"C:\\Profiles\\objects.icc");
  // The box opens inside Create, so its answer has to be queued beforehand.
  ctl::QueueMessageBoxAnswer(IDOK);
  ASSERT_EQ(Create(), 0);
  auto calls = ctl::MessageBoxCalls();
  // One box, although text, graphics and images all use the profile, because they share a single
  // load.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text,
            u"ICCプロファイルが使用できません。\n色補正を実施せず印刷処理を続行します。");
  EXPECT_EQ(calls[0].caption, u"警告");
  EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
  EXPECT_EQ(Context()->objectProfile, nullptr);
  EXPECT_EQ(Context()->imageProfile, nullptr) << "images share it";
  EXPECT_NE(Context()->textAdjust, nullptr) << "the other steps stay";
  // The job goes on: colours pass without the profile's step.
  int answer = 0;
  // Graphics is used because only the text group is adjusted here; text would come back 5 levels
  // brighter and hide whether the profile step was skipped.
  EXPECT_EQ(Object(CLR_OBJECT_GRAPHICS, {10, 200, 30}, &answer), (std::vector<BYTE>{10, 200, 30}));
  EXPECT_EQ(answer, 1);
}

TEST_F(ColorContextTest, UnusableProfileCancelFailsTheContext) {
  WriteProfile(u"C:\\Profiles\\objects.icc", icctest::LcmsSrgb());
  // Zeros cannot pass as a profile: an ICC header must carry the signature "acsp".
  WriteProfile(u"C:\\Profiles\\images.icc", icctest::Bytes(200, 0));
  // Both cases use the same two files. Only the sharing setting differs, and with it on, the bad
  // image file causes neither a box nor a failure.
  const struct {
    const char* name;
    LONGLONG imagesShare;
    int expected;
  } cases[] = {{"own image profile fails", 0, -4}, {"shared profile loads", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The box count below is meant per case, so calls recorded by an earlier one are dropped.
    ctl::ClearMessageBoxCalls();
    Put({{DDMID_COLOR_MATCHING, 2},
         {DDMID_PROFILE_TEXT_GRAPHICS, 1},
         {DDMID_PROFILE_IMAGES, 1},
         {DDMID_IMAGES_USE_TEXT_PROFILE, c.imagesShare}});
    PutText(DDMID_ICC_PROFILE_FILE, u"C:\\Profiles\\objects.icc");
    PutText(DDMID_ICC_PROFILE_FILE_IMAGES, u"C:\\Profiles\\images.icc");
    // Queued only where a box is expected; an unused answer could otherwise be taken by a later
    // box.
    if (c.expected != 0) ctl::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(Create(), c.expected);
    if (c.expected == 0) {
      ASSERT_NE(Context(), nullptr);
      EXPECT_EQ(Context()->imageProfile, Context()->objectProfile);
      EXPECT_NE(Context()->objectProfile, nullptr);
      EXPECT_TRUE(ctl::MessageBoxCalls().empty());
      clr_FreeColorContext(&slot_);
    } else {
      // A cancelled creation leaves no half-built context behind, so there is nothing to free.
      EXPECT_EQ(slot_, nullptr);
      EXPECT_EQ(ctl::MessageBoxCalls().size(), 1u);
    }
  }
}

TEST_F(ColorContextTest, UnusableProfileTextComesFromTheResourcesWithThePath) {
  const std::u16string installed = ctl::InstallModule("pxlres", u"C:\\Drivers");
  ASSERT_FALSE(installed.empty());
  // Loading as a data file gives access to the resources without running code from the module.
  HMODULE resources = LoadLibraryExW(installed.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(resources, nullptr);
  Put({{DDMID_COLOR_MATCHING, 2}, {DDMID_PROFILE_TEXT_GRAPHICS, 1}});
  // No file is written at this path, so a missing profile is treated like a damaged one.
  PutText(DDMID_ICC_PROFILE_FILE, u"C:\\Profiles\\objects.icc");
  ctl::QueueMessageBoxAnswer(IDCANCEL);
  // Cancelling over the text and graphics profile gives -3; the image profile gives -4 in the test
  // above.
  EXPECT_EQ(Create(resources), -3);
  auto calls = ctl::MessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The resource text has the profile path filled in, which the built-in text lacks.
  EXPECT_NE(calls[0].text.find(u"C:\\Profiles\\objects.icc"), std::u16string::npos);
  EXPECT_EQ(calls[0].caption, u"警告");
  FreeLibrary(resources);
}

TEST_F(ColorContextTest, ObjectColoursThroughTheirSteps) {
  // Brightness 100 adds 50, so 10, 20, 30 becomes 60, 70, 80. Black printing spares exact white
  // only: 250, 255, 255 turns to 0, 0, 0. Its value 1 covers text and 3 covers graphics too.
  const struct {
    const char* name;
    std::initializer_list<std::pair<WORD, LONGLONG>> values;
    int kind;
    std::vector<BYTE> in;
    int answer;
    std::vector<BYTE> expected;  // gray answers: one byte a pixel, the rest untouched
    // clang-format off
  } cases[] = {
      {"no steps", {}, CLR_OBJECT_TEXT, {10, 20, 30}, 1, {10, 20, 30}},
      {"text brightness", {{DDMID_ADJUST_GROUPS, 1}, {DDMID_BRIGHTNESS + 1, 100}}, CLR_OBJECT_TEXT, {10, 20, 30}, 1, {60, 70, 80}},
      {"graphics untouched by the text adjustment", {{DDMID_ADJUST_GROUPS, 1}, {DDMID_BRIGHTNESS + 1, 100}}, CLR_OBJECT_GRAPHICS, {10, 20, 30}, 1,
       {10, 20, 30}},
      // A gray text colour comes back as one gray byte with the gray
      // adjustment (brightness 100: +50) and without the colour adjustment.
      {"gray text with gray adjustment", {{DDMID_ADJUST_GROUPS, 1}, {DDMID_BRIGHTNESS + 1, 100}, {DDMID_GRAY_TEXT_ADJUSTMENT, 1}}, CLR_OBJECT_TEXT, {100, 100, 100}, 2,
       {150, 0xEE, 0xEE}},
      {"colour text with gray text on", {{DDMID_ADJUST_GROUPS, 1}, {DDMID_BRIGHTNESS + 1, 100}, {DDMID_GRAY_TEXT_ADJUSTMENT, 1}}, CLR_OBJECT_TEXT, {10, 20, 30}, 1,
       {60, 70, 80}},
      // Black printing is a choice of gray output.
      {"black printing of text", {{DDMID_COLOR_MODE, 1}, {DDMID_BLACK_PRINTING, 1}}, CLR_OBJECT_TEXT, {10, 20, 30, 255, 255, 255, 250, 255, 255}, 1,
       {0, 0, 0, 255, 255, 255, 0, 0, 0}},
      {"black printing of text leaves graphics", {{DDMID_COLOR_MODE, 1}, {DDMID_BLACK_PRINTING, 1}}, CLR_OBJECT_GRAPHICS, {10, 20, 30}, 1, {10, 20, 30}},
      {"black printing of both", {{DDMID_COLOR_MODE, 1}, {DDMID_BLACK_PRINTING, 3}}, CLR_OBJECT_GRAPHICS, {10, 20, 30}, 1, {0, 0, 0}},
      // Gray output: a gray run stays gray; black printing turns it black
      // unless it is white.
      {"gray output, gray text, black printing", {{DDMID_COLOR_MODE, 1}, {DDMID_GRAY_TEXT_ADJUSTMENT, 1}, {DDMID_BLACK_PRINTING, 1}}, CLR_OBJECT_TEXT,
       {100, 100, 100, 255, 255, 255}, 2, {0, 255, 0xEE, 0xEE, 0xEE, 0xEE}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the settings that cases change, before the case's own values go over them.
    Put({{DDMID_COLOR_MODE, 2},
         {DDMID_ADJUST_GROUPS, 0},
         {DDMID_BRIGHTNESS + 1, 0},
         {DDMID_GRAY_TEXT_ADJUSTMENT, 0},
         {DDMID_BLACK_PRINTING, 0}});
    Put(c.values);
    ASSERT_EQ(Create(), 0);
    int answer = 0;
    // Object fills answer, so the check of answer has to come after this one.
    EXPECT_EQ(Object(c.kind, c.in, &answer), c.expected);
    EXPECT_EQ(answer, c.answer);
    clr_FreeColorContext(&slot_);
  }
}

TEST_F(ColorContextTest, BadObjectKindsAndDimensions) {
  ASSERT_EQ(Create(), 0);
  int answer = 0;
  Object(2, {1, 2, 3}, &answer);
  EXPECT_EQ(answer, -1);
  WORD steps = 0;
  ColorStepRecord record{};
  record.steps = &steps;
  BYTE pixel[3] = {};
  // 65536 is one more than the largest accepted width. The buffer holds a single pixel, so the
  // refusal has to come before pixels are read or written.
  EXPECT_EQ(clr_ConvertColorRun(&record, pixel, pixel, 65536, 1), -5);
  EXPECT_EQ(clr_ConvertColorRun(nullptr, pixel, pixel, 1, 1), -1);
}

TEST_F(ColorContextTest, GrayOutputConvertsImagesAndPalettes) {
  Put({{DDMID_COLOR_MODE, 1}});
  ASSERT_EQ(Create(), 0);
  ASSERT_EQ(
      clr_PrepareImageColor(Context(), nullptr, Buffer(), Printer(), nullptr, 2, 1, 24, 2, 0xCC, 3),
      0);
  // Gray output alone turns on this one step; the other image steps stay off.
  EXPECT_EQ(Context()->imageSteps, CLR_STEP_BLACK_OR_GRAY);
  EXPECT_EQ(clr_ImageFlushMode(Context()), 3);
  // Blue, green, red: pure red and pure blue.
  const std::vector<BYTE> pixels = {0, 0, 255, 255, 0, 0};
  std::vector<BYTE> out(6, 0xEE);
  // The answer 2 reports gray output: two pixels fill only the first two bytes of out.
  EXPECT_EQ(
      clr_ConvertImage(Context(), pixels.data(), out.data(), 2, 1, nullptr, nullptr, 0, 4, 24, 0),
      2);
  // The red weight is 77 of 256: 77 * 255 = 19635, shifted right by 8 gives 76. Blue, with weight
  // 28, gives 27.
  EXPECT_EQ(out[0], (77 * 255) >> 8);
  EXPECT_EQ(out[1], (28 * 255) >> 8);
  std::vector<BYTE> palette = {0, 255, 0, 10, 10, 10};
  std::vector<BYTE> paletteOut(6, 0xEE);
  BYTE index = 0;
  // For an indexed image the colours live in the palette, so the entries are converted and the
  // index byte can serve as both input and output.
  EXPECT_EQ(clr_ConvertImage(Context(), &index, &index, 2, 1, palette.data(), paletteOut.data(), 2,
                             11, 1, 0),
            2);
  EXPECT_EQ(paletteOut[0], (151 * 255) >> 8);
  // The weights 77, 151 and 28 add up to 256, so a colour that is already gray keeps its level: 10
  // * 256 >> 8 = 10.
  EXPECT_EQ(paletteOut[1], 10);

  // Direct pixels are refused at 16 bits and indexed ones at 2, while 24 bits direct and 1 or 8
  // bits indexed are accepted in these tests.
  const struct {
    const char* name;
    DWORD width;
    int format, bits;
    int expected;
  } refused[] = {{"too wide", 65536, 4, 24, -5},
                 {"16 bits direct", 2, 4, 16, -1},
                 {"2 bits indexed", 2, 11, 2, -1},
                 {"unknown format", 2, 3, 8, -1}};
  for (const auto& r : refused) {
    EXPECT_EQ(clr_ConvertImage(Context(), pixels.data(), out.data(), r.width, 1, palette.data(),
                               paletteOut.data(), 2, r.format, r.bits, 0),
              r.expected)
        << r.name;
  }
}

TEST_F(ColorContextTest, ImageAdjustmentAndGrayFlagOfAPalette) {
  Put({{DDMID_ADJUST_GROUPS, 4}, {DDMID_BRIGHTNESS + 3, 100}});
  ASSERT_EQ(Create(), 0);
  ASSERT_EQ(
      clr_PrepareImageColor(Context(), nullptr, Buffer(), Printer(), nullptr, 2, 1, 24, 2, 0xCC, 3),
      0);
  EXPECT_EQ(Context()->imageSteps, CLR_STEP_ADJUST);
  const std::vector<BYTE> pixels = {10, 20, 30};
  std::vector<BYTE> out(3, 0);
  EXPECT_EQ(
      clr_ConvertImage(Context(), pixels.data(), out.data(), 1, 1, nullptr, nullptr, 0, 4, 24, 0),
      1);
  EXPECT_EQ(out, (std::vector<BYTE>{60, 70, 80}));
  // The gray flag of an indexed image: adjusted, then gray.
  BYTE index = 0;
  std::vector<BYTE> paletteOut(3, 0);
  // The last argument asks for gray although the output mode is colour, which is why the answer is
  // 2 here and 1 for the direct image above.
  EXPECT_EQ(clr_ConvertImage(Context(), &index, &index, 1, 1, pixels.data(), paletteOut.data(), 1,
                             11, 8, 1),
            2);
  // Works out as 6160 + 10570 + 1680 = 18410, and 18410 >> 8 = 71.
  EXPECT_EQ(paletteOut[0], (77 * 80 + 151 * 70 + 28 * 60) >> 8);
}

// The repeat classification over a page's image queue.
class ImageRepeatTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without a queue.
  void SetUp() override { ASSERT_EQ(img_NewImageQueue(&queue_), 0); }
  void TearDown() override { img_FreeImageQueue(&queue_); }
  // Reads back the descriptor the queue keeps between calls. It arrives as 20 raw bytes and is
  // copied over the start of a zeroed struct, so ImageRepeatInfo must be at least that large.
  ImageRepeatInfo Stored() {
    ImageRepeatInfo info{};
    BYTE raw[20];
    img_GetRepeatInfo(queue_, raw);
    std::memcpy(&info, raw, sizeof raw);
    return info;
  }
  ImageQueue* queue_ = nullptr;
};

TEST_F(ImageRepeatTest, BandsOfOnePictureContinueIt) {
  // The steps depend on their order, since each is compared with what the previous call stored. 6
  // starts a picture, 7 continues it and 8 means not applicable. Width, depth and rop have to
  // match, height does not: 800 by 20 continues 800 by 64. After an 8 the same picture starts
  // again with 6.
  const struct {
    const char* name;
    DWORD width, height;
    int bits, mode;
    DWORD rop;
    int expected;
  } steps[] = {
      {"first band", 800, 64, 24, 2, 0xCC, 6},
      {"second band, same size", 800, 64, 24, 2, 0xCC, 7},
      {"last band, shorter", 800, 20, 24, 2, 0xCC, 7},
      {"width still matches", 800, 33, 24, 2, 0xCC, 7},
      {"other width", 700, 33, 24, 2, 0xCC, 6},
      {"other depth", 700, 33, 32, 2, 0xCC, 6},
      {"other rop ends the queue", 700, 33, 32, 2, 0x88, 8},
      {"after that, new", 700, 33, 32, 2, 0xCC, 6},
      {"8 bits not applicable", 700, 33, 8, 2, 0xCC, 8},
      {"mode 1 not applicable", 700, 33, 24, 1, 0xCC, 8},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(clr_ClassifyImageRepeat(queue_, s.width, s.height, s.bits, s.mode, s.rop, 3),
              s.expected)
        << s.name;
  }
  // The last step answered 8, so the 700 wide picture stored earlier must be gone.
  EXPECT_EQ(Stored().width, 0u) << "not applicable stores an empty descriptor";
  EXPECT_EQ(clr_ClassifyImageRepeat(nullptr, 1, 1, 24, 2, 0xCC, 3), -1) << "no queue descriptor";
}

TEST(GrayAdjust, BuildAndApply) {
  // Scale and offset are 16.16 fixed point. Brightness is limited to 100 either way and then
  // halved: -150 gives -50, not -75. Contrast -100 scales by about 0.7 and adds 76.5, which is 0.3
  // * 255, so black rises to 76 while white stays at 255.
  const struct {
    SHORT brightness, contrast;
    LONG scale, offset;
    std::vector<BYTE> in, out;
  } cases[] = {
      {0, 0, 65536, 0, {0, 100, 255}, {0, 100, 255}},
      {100, 0, 65536, 50 * 65536, {0, 100, 230}, {50, 150, 255}},
      {-150, 0, 65536, -50 * 65536, {0, 100, 30}, {0, 50, 0}},
      {0, -100, 45875, 5013504, {0, 100, 255}, {76, 146, 255}},
  };
  for (const auto& c : cases) {
    GrayAdjust t{};
    ASSERT_EQ(clr_BuildGrayAdjust(&t, c.brightness, c.contrast), 0);
    EXPECT_EQ(t.scale, c.scale);
    EXPECT_EQ(t.offset, c.offset);
    std::vector<BYTE> out(c.in.size());
    // Results are held within a byte: 230 + 50 gives 255, and 30 - 50 gives 0.
    clr_ApplyGrayAdjust(&t, c.in.data(), out.data(), static_cast<DWORD>(out.size()));
    EXPECT_EQ(out, c.out) << c.brightness << "/" << c.contrast;
  }
  EXPECT_EQ(clr_BuildGrayAdjust(nullptr, 0, 0), -1);
}

}  // namespace
