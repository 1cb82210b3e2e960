// Font choice: which font record a stored name finds (a family, a device
// font of the description shown by its display name, the default font),
// what is written for it, and the families collected from the system.
#include "ui_fixture.h"

#include "controls/ui_font.h"
#include "sheet/ui_session.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using ui_testing::UiTest;

class FontChoiceTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(/*withUi=*/false);
    session_.db = db_;
  }
  void TearDown() override {
    ui_FreeFontFamilyList(static_cast<UiFontFamilyList*>(session_.fontFamilies));
    UiTest::TearDown();
  }
  // The session's families: these faces, each with its own quality as a
  // mark.
  void Families(std::initializer_list<const char16_t*> faces) {
    ui_FreeFontFamilyList(static_cast<UiFontFamilyList*>(session_.fontFamilies));
    auto* list = static_cast<UiFontFamilyList*>(GlobalAlloc(GPTR, sizeof(UiFontFamilyList)));
    BYTE mark = 1;
    for (const char16_t* face : faces) {
      LOGFONTW font{};
      lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
      font.lfQuality = mark++;
      font.lfCharSet = 1;
      font.lfPitchAndFamily = 0x22;
      font.lfWidth = 7;
      ui_EnumFontFamilyProc(&font, nullptr, TRUETYPE_FONTTYPE, reinterpret_cast<LPARAM>(list));
    }
    session_.fontFamilies = list;
  }
  UiSheetSession session_{};
};

TEST_F(FontChoiceTest, AStoredNameFindsAFamilyADeviceFontOrTheDefault) {
  struct Row {
    const char* name;
    std::initializer_list<const char16_t*> families;
    const char16_t* stored;
    WORD kind;
    const char16_t* face;  // of the record found; null: none
  } const rows[] = {
      {"an installed family", {u"Arial", u"Times New Roman"}, u"Times New Roman",
       UI_FONT_TRUETYPE, u"Times New Roman"},
      {"a device font shown by its display name", {u"Times New Roman", u"Arial"}, u"Helvetica",
       UI_FONT_DEVICE, u"Arial"},
      {"a device font whose display name is not installed", {u"Arial"}, u"Courier",
       UI_FONT_DEFAULT_FALLBACK, u"Arial"},
      {"a name found nowhere takes the default font", {u"Arial"}, u"Nowhere", UI_FONT_DEFAULT_FOR_UNKNOWN,
       u"Arial"},
      {"without the default font nothing", {u"Times New Roman"}, u"Nowhere", UI_FONT_NONE, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Families(r.families);
    WORD kind = 99;
    BYTE charSet = 99, pitch = 99;
    const LOGFONTW* found = ui_FindFontForName(&session_, db_, r.stored, &kind, &charSet, &pitch);
    EXPECT_EQ(kind, r.kind);
    if (r.face == nullptr) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::u16string(found->lfFaceName), r.face);
    EXPECT_EQ(found->lfWidth, 0);  // families are kept without a width
    if (r.kind == UI_FONT_DEVICE || r.kind == UI_FONT_DEFAULT_FALLBACK) {
      // The description's metric data: character set 0, the family with
      // the pitch (Helvetica variable, Courier fixed).
      EXPECT_EQ(charSet, 0);
      EXPECT_EQ(pitch, std::u16string(r.stored) == u"Helvetica" ? FF_SWISS | VARIABLE_PITCH
                                                                 : FF_MODERN | FIXED_PITCH);
    }
  }
  WORD status = 0;
  EXPECT_EQ(ui_FindFontRecord(nullptr, u"Arial", &status), nullptr);
  EXPECT_EQ(status, UI_FONT_MISSING_ARGUMENT);
  UiSheetSession empty{};
  EXPECT_EQ(ui_FindFontRecord(&empty, u"Arial", &status), nullptr);
  EXPECT_EQ(status, UI_FONT_NO_LIST);
}

TEST_F(FontChoiceTest, StoringADeviceFontKeepsTheStoredNameAndWritesTheOtherEight) {
  auto settings = PrinterSettings();
  PrinterData printerData{};
  ASSERT_TRUE(pds_LoadPrinterData(printer_, &printerData, db_));
  struct Row {
    const char* name;
    const char16_t* stored;
    INT written;
    const char16_t* nameAfter;
  } const rows[] = {
      {"a family: all nine", u"Times New Roman", 9, u"Times New Roman"},
      {"a device font: the name stays", u"Helvetica", 8, u"Helvetica"},
      {"a name found nowhere: the default's settings, the name written", u"Nowhere", 9, u"Arial"},
  };
  Families({u"Arial", u"Times New Roman"});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ULONGLONG text = reinterpret_cast<ULONGLONG>(r.stored);
    ASSERT_EQ(dm_SetValue(305, settings.get(), &printerData, VALTYPE_STRING,
                          static_cast<LONG>((lstrlenW(r.stored) + 1) * sizeof(WCHAR)), &text),
              DMA_STATUS_OK);
    Set(settings.get(), 317, 0);
    WORD* ids = nullptr;
    INT count = 0;
    ASSERT_EQ(ui_StoreFontRecord(&session_, &ids, &count, settings.get(), &printerData, 1), 1);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(count, r.written);
    EXPECT_EQ(ids[count], 0);
    EXPECT_EQ(ids[0], r.written == 9 ? 305 : 312);
    EXPECT_EQ(ids[count - 1], 319);
    GlobalFree(ids);
    EXPECT_EQ(std::u16string(ui_ReadText(305, settings.get(), &printerData)), r.nameAfter);
    EXPECT_NE(Get(settings.get(), 317), 0);  // the found family's quality
  }
  WORD* ids = nullptr;
  INT count = 0;
  EXPECT_EQ(ui_StoreFontRecord(&session_, &ids, &count, settings.get(), &printerData, 3), 0);
  EXPECT_EQ(ids, nullptr);
}

TEST_F(FontChoiceTest, CollectedFamiliesAreTrueTypeAndDeviceNamesFollowThem) {
  UiFontFamilyList* list = ui_CollectFontFamilies(db_);
  ASSERT_NE(list, nullptr);
  // The twelve device fonts of the description, once each.
  ASSERT_EQ(list->nameCount, 12u);
  EXPECT_EQ(std::u16string(list->names[0]), u"Helvetica");
  EXPECT_EQ(std::u16string(list->names[11]), u"Times Bold Italic");
  DWORD families = 0;
  for (const UiFontNode* node = list->nodes; node != nullptr; node = node->next) {
    ++families;
    EXPECT_EQ(std::u16string(node->family), std::u16string(node->font.lfFaceName));
    EXPECT_EQ(node->font.lfWidth, 0);
  }
  EXPECT_EQ(list->count, families + 12);
  ui_FreeFontFamilyList(list);
  EXPECT_EQ(ui_CollectFontFamilies(nullptr), nullptr);
  // A family of another kind is passed over.
  auto* only = static_cast<UiFontFamilyList*>(GlobalAlloc(GPTR, sizeof(UiFontFamilyList)));
  LOGFONTW raster{};
  lstrcpynW(raster.lfFaceName, u"System", LF_FACESIZE);
  EXPECT_EQ(ui_EnumFontFamilyProc(&raster, nullptr, 0, reinterpret_cast<LPARAM>(only)), 1);
  EXPECT_EQ(only->count, 0u);
  ui_FreeFontFamilyList(only);
}

TEST(DeviceFontNameTest, DisplayNamesComeFromTheDescriptionOrTheStrings) {
  // Without resources only the description's own display name is known.
  WCHAR out[UI_FONT_NAME_CHARS] = {};
  EXPECT_EQ(ui_DeviceFontName(nullptr, out, u"Vorn Sans", u"VornSans"), 1);
  EXPECT_EQ(std::u16string(out), u"VornSans");
}

class DeviceFontNameStringsTest : public UiTest {};

TEST_F(DeviceFontNameStringsTest, TheTwoKnownDeviceFontsHaveNamesOfTheirOwn) {
  struct Row {
    const char16_t* device;
    const char16_t* display;
    const char16_t* shown;
  } const rows[] = {
      {u"Courier", nullptr, u"Courier (printer)"},
      {u"LetterGothic", u"", u"Letter Gothic (printer)"},
      {u"Other", nullptr, u"Arial"},
      {u"Courier", u"Own", u"Own"},
  };
  for (const Row& r : rows) {
    WCHAR out[UI_FONT_NAME_CHARS] = {};
    ui_DeviceFontName(utl_GetResourceModule(), out, r.device, r.display);
    EXPECT_EQ(std::u16string(out), r.shown);
  }
}

using SampleFontTest = ui_testing::UiSheetTest;

// The stamp dialogs' two samples: 10-point bold "Times New Roman", upright
// and italic, kept by the session (which frees them) and given to the two
// controls.
TEST_F(SampleFontTest, TwoBoldSamplesGoToTheirControls) {
  bool ran = false;
  OnDocumentSheet([&](HWND, HWND page) {
    ran = true;
    UiSheetSession* session = ui_GetSheetSession(page);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(ui_SetSampleFonts(page, nullptr, 1174, 1175), 1);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      ASSERT_NE(session->sampleFonts[i], nullptr);
      EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageW(page, 1174 + i, WM_GETFONT, 0, 0)),
                session->sampleFonts[i]);
      LOGFONTW font{};
      ASSERT_EQ(GetObjectW(session->sampleFonts[i], sizeof font, &font), int{sizeof font});
      EXPECT_EQ(std::u16string(font.lfFaceName), u"Times New Roman");
      EXPECT_EQ(font.lfWeight, FW_BOLD);
      EXPECT_EQ(font.lfItalic, i);
      EXPECT_EQ(font.lfHeight, -MulDiv(96, 10, 72));
    }
    // Set again, the first pair is replaced, not kept beside the new one.
    const HFONT first = session->sampleFonts[0];
    ASSERT_EQ(ui_SetSampleFonts(page, nullptr, 1174, 1175), 1);
    EXPECT_EQ(GetObjectType(first), 0u);
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(ui_SetSampleFonts(nullptr, nullptr, 1174, 1175), 0);
}

}  // namespace
