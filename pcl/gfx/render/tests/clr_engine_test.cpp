// The outside colour engine through the job's colour context: binding the
// library the printer's description names, the two passes over a page's
// queued bitmaps, the engine's answers, and leaving the engine out without a
// word when any part of it is missing. The engine is the stand-in module
// (lcms2 underneath), which records its calls.
#include "ddmid.h"
#include "render/clr_context.h"

#include "icc_profiles.h"
#include "job_fixture.h"
#include "setting_values.h"
#include "front/pdev.h"
#include "render/img.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using icctest::Bytes;

// The same name stands in the named_text_1 item that Description adds, so the file the tests write
// and the one the printer's description asks for have to change together.
constexpr char16_t kParameterFile[] = u"M640XE.TCV";

// The description of the job tests with the engine's two string items.
std::string Description(const std::string& library, bool parameterItem) {
  std::string text = jobtest::kDescription;
  // The anchor must occur in kDescription: with no match, find gives npos and replace throws
  // std::out_of_range. The anchor itself is kept, and the engine's items are added right behind
  // it.
  const std::string anchor = "named_text_3: vnjobstr.dll";
  std::string items = anchor + ", named_text_4: " + library;
  if (parameterItem) items += ", named_text_1: M640XE.TCV";
  text.replace(text.find(anchor), anchor.size(), items);
  return text;
}

// A test installs a printer with ColourPrinter, binds its engine with Create, then calls Prepare
// and Queue for each bitmap and lets clr_RunEngineOnPage work on the queue. Results are read from
// two sides: Queued gives the pixels afterwards and Log the engine calls. engine_ is the test's
// own reference to the module, held beside the one the context keeps, so the log can still be read
// after the context has been freed.
class ColorEngineTest : public jobtest::JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Put({{DDMID_COLOR_MANAGEMENT, 2},
         {DDMID_COLOR_MODE, 2},
         {DDMID_ADJUST_PER_OBJECT, 1},
         {DDMID_ADJUST_GROUPS, 0},
         {DDMID_COLOR_MATCHING, 0},
         {DDMID_GRAY_TEXT_ADJUSTMENT, 0},
         {DDMID_GRAY_GRAPHICS_ADJUSTMENT, 0},
         {DDMID_BLACK_PRINTING, 0},
         {DDMID_COLOR_ENGINE, 2}});
    ASSERT_EQ(img_NewImageQueue(&queue_), 0);
  }
  // The context goes first, because freeing it still calls the engine's Delete and Free entries.
  // The test's own module reference is dropped after that, and the base fixture comes last.
  void TearDown() override {
    clr_FreeColorContext(&slot_);
    img_FreeImageQueue(&queue_);
    if (engine_) FreeLibrary(engine_);
    JobTest::TearDown();
  }

  void Put(std::initializer_list<std::pair<WORD, LONGLONG>> values) {
    for (auto [id, v] : values) setting_testing::PutNumber(id, v, Buffer(), &printerData_);
  }
  SettingsBuffer* Buffer() { return reinterpret_cast<SettingsBuffer*>(settings_); }

  void WriteDriverFile(const std::u16string& name, const Bytes& bytes) {
    // The stream is a temporary, so the file is flushed and closed before the method returns, and
    // a Create that follows reads it whole.
    std::ofstream(ctl::HostPath(ctl::DriverDirectory() + u"\\" + name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // A printer whose description names the engine library `file` (installed
  // from `module` unless that is empty) and, with parameterItem, its
  // parameter file.
  HANDLE ColourPrinter(const char* module, const std::u16string& file, bool parameterItem) {
    // Copies each UTF-16 unit into one char, which holds only for ASCII file names.
    std::string name(file.begin(), file.end());
    if (module) {
      const std::u16string installed = ctl::InstallModule(module, ctl::DriverDirectory(), file);
      EXPECT_FALSE(installed.empty());
      // Loading the installed path again yields the same module instance, so the log and the
      // failure switch reached through engine_ are those of the engine the context drives. The
      // reset drops calls left by an earlier user of the module. Without a module engine_ stays
      // null, and Log then answers with an empty string.
      engine_ = LoadLibraryW(installed.c_str());
      if (engine_) Call<void (*)()>("VnColorReset")();
    }
    driverFile_ = u"pxlgfx.dll";
    return InstallCompiled(u"Colour " + file, Description(name, parameterItem), u"COLOUR.DDD");
  }

  // Needs a loaded engine_ that exports the entry, as the pointer is used unchecked. The step
  // through void (*)() is the form GCC's function cast warning accepts between unlike signatures.
  template <typename Fn>
  Fn Call(const char* entry) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(engine_, entry)));
  }
  std::string Log() { return engine_ ? Call<const char* (*)()>("VnColorCallLog")() : ""; }
  void FailCall(const char* name) { Call<void (*)(const char*)>("VnColorFailCall")(name); }

  int Create(HANDLE printer) {
    return clr_CreateColorContext(&slot_, Buffer(), &printerData_, nullptr, printer);
  }
  ColorContext* Context() { return slot_; }

  // Queues a bitmap of `pixels` (blue, green, red), `width` pixels a row.
  void Queue(const Bytes& pixels, WORD width) {
    // Rows are packed without padding, so the height follows from the byte count: 12 bytes at
    // width 2 are 12 / 3 / 2 = 2 rows. The size must be a whole number of rows and the width not
    // zero. The pixels are copied into the record's own block, so the caller's vector need not
    // outlive the call.
    ImgQueueRecord* r = img_QueueAppend(queue_);
    ASSERT_NE(r, nullptr);
    r->attributes.width = width;
    r->attributes.height = static_cast<WORD>(pixels.size() / 3 / width);
    r->pixels = static_cast<BYTE*>(GlobalAlloc(GPTR, pixels.size()));
    std::copy(pixels.begin(), pixels.end(), r->pixels);
    r->pixelBytes = static_cast<DWORD>(pixels.size());
  }
  // Walks the list from its head and copies the pixels, so the results keep the queue's order and
  // do not change with later work on it.
  std::vector<Bytes> Queued() {
    std::vector<Bytes> out;
    for (ImgQueueRecord* r = queue_->first; r; r = r->next)
      out.emplace_back(r->pixels, r->pixels + r->pixelBytes);
    return out;
  }
  // Prepares a 24-bit source-copy bitmap the way the blit path does.
  int Prepare(DWORD width, DWORD height) {
    // Only the size is passed on here. The pixels enter the queue through Queue afterwards, and
    // the tests keep to that order for each bitmap.
    return clr_PrepareImageColor(Context(), queue_, Buffer(), &printerData_, nullptr, width, height,
                                 24, 2, 0xCC, 3);
  }

  // The device's colours of sRGB pixels by lcms2 itself.
  static Bytes Reference(const Bytes& device, const Bytes& pixels, cmsUInt32Number intent) {
    cmsHPROFILE in = cmsCreate_sRGBProfile();
    cmsHPROFILE out =
        cmsOpenProfileFromMem(device.data(), static_cast<cmsUInt32Number>(device.size()));
    // Blue, green, red on both sides, the byte order of the queued pixels, so that the result can
    // be compared byte for byte.
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_BGR_8, intent, 0);
    Bytes result(pixels.size());
    // lcms2 counts pixels here, not bytes.
    cmsDoTransform(t, pixels.data(), result.data(),
                   static_cast<cmsUInt32Number>(pixels.size() / 3));
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    return result;
  }

  BYTE settings_[kPdevSettingsSize] = {};
  ColorContext* slot_ = nullptr;
  ImageQueue* queue_ = nullptr;
  HMODULE engine_ = nullptr;
  // Gamma 1.8 and its own primaries set this device apart from sRGB, so pixels that were never
  // converted do not pass for converted ones.
  const Bytes device_ = icctest::LcmsDisplayProfile(icctest::kWideGamut, 1.8);
};

TEST_F(ColorEngineTest, PageIsConvertedInTwoPasses) {
  HANDLE printer = ColourPrinter("vncolor", u"vncolor.dll", true);
  // The parameter file has to be in place before Create, which already makes the engine load it:
  // the Load line is in the log before any page work.
  WriteDriverFile(kParameterFile, device_);
  ASSERT_EQ(Create(printer), 0);
  ASSERT_NE(Context()->engineHandle, 0u);
  const std::string handle = std::to_string(Context()->engineHandle);
  const std::u16string folder = ctl::DriverDirectory();
  const std::string load =
      "TCV_LoadTCV32(" + std::string(folder.begin(), folder.end()) + "\\M640XE.TCV)\n";
  EXPECT_EQ(Log(), load);

  const Bytes first = icctest::PixelCube(4);  // 64 pixels
  // Four pixels in two rows of two, with pure white and pure black between two colours. The size
  // differs from the first bitmap's 8x8, which lets the log tell the two apart.
  const Bytes band = {10, 200, 30, 255, 255, 255, 0, 0, 0, 90, 40, 220};
  ASSERT_EQ(Prepare(8, 8), 0);
  EXPECT_EQ(clr_ImageFlushMode(Context()), 4) << "the bitmap waits for the engine";
  Queue(first, 8);
  ASSERT_EQ(Prepare(8, 8), 0) << "a band of the same picture continues it";
  EXPECT_EQ(clr_ImageFlushMode(Context()), 4);
  Queue(band, 2);

  ASSERT_EQ(clr_RunEngineOnPage(Context(), queue_, 1), 0);
  // An exact match is possible because the engine module also converts through lcms2 with this
  // profile. The mode 2 is the one passed to Begin in the log below, and it goes with the relative
  // colorimetric intent.
  EXPECT_EQ(Queued()[0], Reference(device_, first, INTENT_RELATIVE_COLORIMETRIC)) << "mode 2";
  EXPECT_EQ(Queued()[1], Reference(device_, band, INTENT_RELATIVE_COLORIMETRIC));
  // Every bitmap goes through CreateParam, and End closes that pass, before the first
  // ColorConvert: the parameters are drawn from the whole page, so converting a bitmap before the
  // last one was seen would break the order.
  EXPECT_EQ(Log(), load + "TCV_CreateParam_Begin32(" + handle +
                       ",2)\n"
                       "TCV_CreateParam32(" +
                       handle +
                       ",8x8)\n"
                       "TCV_CreateParam32(" +
                       handle +
                       ",2x2)\n"
                       "TCV_CreateParam_End32(" +
                       handle +
                       ")\n"
                       "TCV_ColorConvert32(" +
                       handle +
                       ",8x8)\n"
                       "TCV_ColorConvert32(" +
                       handle +
                       ",2x2)\n"
                       "TCV_DeleteParam32(" +
                       handle + ")\n");
  // The context's end: Delete once more, then Free.
  Call<void (*)()>("VnColorReset")();
  // TearDown frees the same slot again, so the free has to cope with a slot that is already
  // released.
  clr_FreeColorContext(&slot_);
  EXPECT_EQ(Log(), "TCV_DeleteParam32(" + handle + ")\nTCV_FreeTCV32(" + handle + ")\n");
}

TEST_F(ColorEngineTest, PageTheEngineLeavesKeepsItsOtherSteps) {
  HANDLE printer = ColourPrinter("vncolor", u"vncolor.dll", true);
  WriteDriverFile(kParameterFile, device_);
  Put({{DDMID_ADJUST_GROUPS, 4}, {DDMID_BRIGHTNESS + 3, 20}});  // image brightness 20: +10
  ASSERT_EQ(Create(printer), 0);
  ASSERT_EQ(Prepare(2, 1), 0);
  // Only black and white: the engine has nothing to do on this page.
  Queue({0, 0, 0, 255, 255, 255}, 2);
  ASSERT_EQ(clr_RunEngineOnPage(Context(), queue_, 1), 0);
  // Black rises by the 10 levels, from 0 to 10, while white would reach 265 and is held at 255.
  EXPECT_EQ(Queued()[0], (Bytes{10, 10, 10, 255, 255, 255})) << "adjusted, not converted";
  const std::string log = Log();
  EXPECT_EQ(log.find("TCV_ColorConvert32"), std::string::npos);
  EXPECT_NE(log.find("TCV_CreateParam_End32"), std::string::npos);
  // The last "TCV_" in the log starts the last call, so the rest of the string from there is that
  // one line.
  EXPECT_EQ(log.substr(log.rfind("TCV_")),
            "TCV_DeleteParam32(" + std::to_string(Context()->engineHandle) + ")\n")
      << "Delete still ends the page";
  // The engine's bit is gone from the context's image steps once the page has been run.
  EXPECT_EQ(Context()->imageSteps & CLR_STEP_ENGINE, 0);
}

TEST_F(ColorEngineTest, FlushWithoutTheEngineCallsNothing) {
  HANDLE printer = ColourPrinter("vncolor", u"vncolor.dll", true);
  WriteDriverFile(kParameterFile, device_);
  ASSERT_EQ(Create(printer), 0);
  ASSERT_EQ(Prepare(2, 1), 0);
  const Bytes pixels = {10, 200, 30, 90, 40, 220};
  Queue(pixels, 2);
  // Clears the Load line, so that an empty log after the run proves that no engine entry was
  // called.
  Call<void (*)()>("VnColorReset")();
  ASSERT_EQ(clr_RunEngineOnPage(Context(), queue_, 0), 0);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Queued()[0], pixels);
  // Before the flush a prepared bitmap gives mode 4. Giving up the engine for this page moves the
  // context to 3.
  EXPECT_EQ(clr_ImageFlushMode(Context()), 3) << "images after it are converted at once";
}

TEST_F(ColorEngineTest, FailedEngineCallEndsTheRun) {
  HANDLE printer = ColourPrinter("vncolor", u"vncolor.dll", true);
  WriteDriverFile(kParameterFile, device_);
  const char* calls[] = {"TCV_CreateParam_Begin32", "TCV_CreateParam32", "TCV_CreateParam_End32",
                         "TCV_ColorConvert32"};
  // One printer serves all four rounds, while each round builds and frees its own context and
  // queues its own bitmap.
  for (const char* failing : calls) {
    SCOPED_TRACE(failing);
    ASSERT_EQ(Create(printer), 0);
    ASSERT_EQ(Prepare(2, 1), 0);
    Queue({10, 200, 30, 90, 40, 220}, 2);
    Call<void (*)()>("VnColorReset")();
    FailCall(failing);
    EXPECT_EQ(clr_RunEngineOnPage(Context(), queue_, 1), -6);
    const std::string log = Log();
    // Comparing only the name's length leaves out handle and size. Since the failing call is the
    // last one logged, neither a later step nor a Delete follows it within the run.
    EXPECT_EQ(log.substr(log.rfind("TCV_"), std::string(failing).size()), failing)
        << "the last call";
    FailCall("");
    // Without this the next round's page would still hold the bitmap of this one.
    img_QueueClear(queue_);
    clr_FreeColorContext(&slot_);
  }
  EXPECT_EQ(clr_RunEngineOnPage(nullptr, queue_, 1), -1);
}

TEST_F(ColorEngineTest, EngineLeftOutWhenAnyPartIsMissing) {
  // bound separates two outcomes that both leave the engine handle at 0: no library at all, and a
  // library that was loaded but could not be used.
  const struct {
    const char* name;
    const char* module;
    const char16_t* file;
    bool parameterItem;
    bool parameterFile;
    bool bound;  // library loaded
  } cases[] = {
      {"no library file", nullptr, u"vncolor.dll", true, true, false},
      {"library without its conversion", "vncolor_noconvert", u"vncolor_nc.dll", true, true, true},
      {"no parameter item", "vncolor", u"vncolor.dll", false, true, true},
      {"parameter file missing", "vncolor", u"vncolor.dll", true, false, true},
  };
  // The order of the cases matters. The first needs a driver directory without vncolor.dll, which
  // the third case installs there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.parameterFile) {
      WriteDriverFile(kParameterFile, device_);
    } else {
      // Earlier rounds have written the parameter file into the same directory, so this case must
      // take it away again.
      std::filesystem::remove(ctl::HostPath(ctl::DriverDirectory() + u"\\" + kParameterFile));
    }
    HANDLE printer = ColourPrinter(c.module, c.file, c.parameterItem);
    ASSERT_EQ(Create(printer), 0) << "no failure is reported";
    EXPECT_EQ(Context()->engineHandle, 0u);
    EXPECT_EQ(Context()->engineLibrary != nullptr, c.bound);
    if (c.module && std::string(c.module) == "vncolor_noconvert") {
      EXPECT_EQ(Log(), "") << "no Load without every entry point";
    }
    ASSERT_EQ(Prepare(2, 1), 0);
    EXPECT_EQ(clr_ImageFlushMode(Context()), 3) << "nothing waits for an engine";
    clr_FreeColorContext(&slot_);
    // Releases this round's module before the next one installs its own. The null keeps TearDown
    // from freeing it a second time.
    if (engine_) FreeLibrary(engine_);
    engine_ = nullptr;
  }
}

}  // namespace
