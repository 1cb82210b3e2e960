// Settings of older driver versions of the same model converted value by
// value: DEVMODEs of the older layouts built here byte by byte from where
// those drivers kept each setting, and PrinterData blocks likewise.
#include "stores/upg.h"

#include "stores/blob.h"
#include "settings/cat.h"
#include "stores/pds.h"
#include "ddmid.h"

#include "cat_fixture.h"
#include "ddd_db_fixture.h"
#include "setting_values.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Converts DEVMODEs and PrinterData blocks of older drivers and checks the result setting by
// setting. The fixture fills current_ and printerData_ with this driver's defaults, which serve as
// raw material for old buffers and as the expected values where a conversion falls back. Old
// layouts are made by poking bytes at fixed offsets and then go to upg_ConvertDevmode or
// upg_ConvertPrinterData; Get and Text read the outcome. A second fixture compiles a small model
// with a chosen model code, for rules that depend on it.
constexpr WORD kOlderDriver = 0x1012;

// One value placed in an old buffer at its old offset.
struct Poke {
  // U16 and U32 write number in 2 or 4 bytes; TEXT writes text as 16-bit characters with a NUL and
  // leaves number unused.
  enum Kind { U16, U32, TEXT };
  Poke(DWORD at, Kind how, DWORD value, std::u16string words = {})
      : offset(at), kind(how), number(value), text(std::move(words)) {}
  // Counted from the start of the whole buffer. In a DEVMODE the public part takes the first 220
  // bytes, so 76 is dmOrientation, 88 is dmDefaultSource and the private part begins at 220.
  DWORD offset;
  Kind kind;
  DWORD number;
  std::u16string text;
};
// One setting expected after the conversion.
struct Expect {
  WORD ddmid;
  LONGLONG value;
};

class UpgConvertTest : public ddb_testing::M640xeStoreTest {
 protected:
  void SetUp() override {
    M640xeStoreTest::SetUp();
    ASSERT_FALSE(ctl::InstallModule("pxlres", ctl::DriverDirectory(), u"testres.dll").empty());
    ASSERT_TRUE(LoadStore());
    db_ = ddd_OpenForPrinter(printer_);
    ASSERT_NE(db_, nullptr);
    // Runs last, as it needs the open database. The tests compare with current_ and printerData_
    // or copy them, but leave the members themselves unchanged.
    ASSERT_TRUE(cat_FillDefaults(db_, &current_, &printerData_, kPrinterName));
  }
  void TearDown() override {
    if (db_ != nullptr) ddd_CloseDb(db_);
    M640xeStoreTest::TearDown();
  }

  // Values are written as bytes and not through typed pointers, so an offset need not be aligned.
  // The caller has to keep offset and length inside the buffer.
  static void Put(std::vector<BYTE>& bytes, const Poke& poke) {
    switch (poke.kind) {
      case Poke::U16:
        bytes[poke.offset] = BYTE(poke.number);
        bytes[poke.offset + 1] = BYTE(poke.number >> 8);
        break;
      case Poke::U32:
        std::memcpy(&bytes[poke.offset], &poke.number, 4);
        break;
      case Poke::TEXT:
        std::memcpy(&bytes[poke.offset], poke.text.c_str(), (poke.text.size() + 1) * 2);
        break;
    }
  }

  // An old DEVMODE of format that says it is `size` bytes long: this
  // driver's public part, the version words and model name where every
  // format keeps them, then the pokes.
  SettingsBuffer OldDevmode(WORD format, DWORD size, const std::vector<Poke>& pokes,
                            WORD driver = kOlderDriver) {
    // As large as a current buffer, whatever size the DEVMODE claims, and zero wherever nothing is
    // written below.
    std::vector<BYTE> bytes(sizeof(SettingsBuffer), 0);
    // Copies the public part alone; the private part must look like the old format, not like this
    // driver's.
    std::memcpy(bytes.data(), &current_, sizeof(DEVMODEW));
    Put(bytes, {70, Poke::U16, size - 220});  // dmDriverExtra
    Put(bytes, {220, Poke::U16, format});
    Put(bytes, {222, Poke::U16, driver});
    Put(bytes, {224, Poke::TEXT, 0, ModelName()});
    // Applied last, so that a case can override the public part and the header words written
    // above.
    for (const Poke& poke : pokes) Put(bytes, poke);
    SettingsBuffer old;
    std::memcpy(&old, bytes.data(), sizeof old);
    return old;
  }

  std::u16string ModelName() {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    EXPECT_EQ(dm_GetValue(DDMID_MODEL_NAME, &current_, nullptr, &type, &size, &value), 0);
    return reinterpret_cast<const char16_t*>(value);
  }

  static LONGLONG Get(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData = nullptr) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    // Cannot be mistaken for a setting, since the masked result below is never negative.
    if (dm_GetValue(ddmid, settings, printerData, &type, &size, &value) != 0) return -99999;
    // Drops the sign extension of short settings: a 2-byte setting holding -1 gives 65535 through
    // the mask 0xFFFF. From 4 bytes on the mask is 0xFFFFFFFF.
    return cat_ValueToInt(type, &value) & (size >= 4 ? 0xFFFFFFFFLL : (1LL << (8 * size)) - 1);
  }
  static std::u16string Text(WORD ddmid, SettingsBuffer* settings,
                             PrinterData* printerData = nullptr) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    // Distinct from an empty text, which is a valid expectation for an unused paper slot.
    if (dm_GetValue(ddmid, settings, printerData, &type, &size, &value) != 0) return u"<unread>";
    return reinterpret_cast<const char16_t*>(value);
  }

  // The SettingsExtension the conversion stored with the printer.
  SettingsBuffer StoredExtension() {
    // Starts from the defaults so that dm_GetValue finds a valid DEVMODE in front of the extension
    // that is loaded.
    SettingsBuffer settings = current_;
    void* dfax = nullptr;
    void* tmb = nullptr;
    DWORD tmbLength = 0;
    EXPECT_TRUE(blob_LoadSettingsBlobs(printer_, nullptr, BLOB_STORE_PRINTER, &dfax,
                                       settings.extension.bytes, &tmb, &tmbLength));
    if (dfax != nullptr) GlobalFree(dfax);
    if (tmb != nullptr) GlobalFree(tmb);
    return settings;
  }

  DescriptionDb* db_ = nullptr;
  SettingsBuffer current_{};
  PrinterData printerData_{};
};

// Formats 0x100 and 0x3002 need their units changed. Binding margins are rounded to tens, 124 to
// 120 and 125 to 130, and the resolution codes 1 and 8 become 150 and 200. In format 0x2000 a grid
// word of 0 gives the poster grid 514, which is 0x0202, and layout 0, while 0x0203 is kept and
// gives layout 1.
TEST_F(UpgConvertTest, LegacyDevmodesKeepTheirSettingsFieldByField) {
  const WORD kFlagWord1290 = 0x200;
  // clang-format off
  const struct {
    const char* name;
    WORD format;
    DWORD size;
    std::vector<Poke> pokes;
    std::vector<Expect> expect;
    std::u16string saveFolder;  // 1829, which goes with the printer
  } cases[] = {
      {"0x100", 0x100, 1008,
       {{76, Poke::U16, 2}, {292, Poke::U16, 5}, {308, Poke::U16, 3}, {324, Poke::U16, 124},
        {326, Poke::U16, 125}, {344, Poke::U16, 1}, {312, Poke::U16, 5}, {952, Poke::U32, 1},
        {964, Poke::U32, 1},  {342, Poke::U16, 2}},
       {{DDMID_ORIENTATION, 2}, {DDMID_OUTPUT_SIZE, 5}, {DDMID_PAGES_PER_SHEET, 4},
        {DDMID_BINDING_MARGIN, 120}, {DDMID_BINDING_MARGIN_2, 130}, {DDMID_PATTERN_RESOLUTION, 150},
        {444, 6}, {DDMID_BOOKLET_SETS, 0}, {DDMID_BLACK_PRINTING, 3},
        {DDMID_DRIVER_VERSION, 0x5003}, {DDMID_COLOR_MODE, 0}}, u""},
      // 0x2000: the poster grid and layout come from the old grid word.
      {"0x2000 with a grid", 0x2000, 1340,
       {{76, Poke::U16, 2}, {1014, Poke::U16, 0x0203}, {344, Poke::U16, 1}},
       {{DDMID_ORIENTATION, 2}, {DDMID_POSTER_GRID, 0x0203}, {DDMID_LAYOUT, 1}}, u""},
      {"0x2000 without a grid", 0x2000, 1340,
       {{1014, Poke::U16, 0}, {344, Poke::U16, 1}},
       {{DDMID_POSTER_GRID, 514}, {DDMID_LAYOUT, 0}}, u""},
      // 0x4000: a tray code that moved, and the colour mode 3 that became 0.
      {"0x4000", 0x4000, 1860,
       {{76, Poke::U16, 2}, {88, Poke::U16, 263}, {342, Poke::U16, 3}, {1852, Poke::U16, 300}},
       {{DDMID_ORIENTATION, 2}, {DDMID_DEFAULT_SOURCE, 15}, {DDMID_COLOR_MODE, 0},
        {DDMID_NEAR_GRAY, 0}, {DDMID_PATTERN_RESOLUTION, 300}},
       u""},
      {"0x3002", 0x3002, 1800,
       {{76, Poke::U16, 2}, {292, Poke::U16, 5}, {324, Poke::U16, 124}, {344, Poke::U16, 8},
        {1348, Poke::U32, 1}, {1352, Poke::U16, 30}, {1484, Poke::TEXT, 0, u"C:\\Old"}},
       {{DDMID_ORIENTATION, 2}, {DDMID_OUTPUT_SIZE, 5}, {DDMID_BINDING_MARGIN, 120},
        {DDMID_PATTERN_RESOLUTION, 200}, {DDMID_BOOKLET_SETS, 2}, {DDMID_SHEETS_PER_SET, 20}},
       u"C:\\Old"},
      // From 0x4000 on the binding margin and resolution are taken as they are.
      {"0x4004", 0x4004, 4924,
       {{76, Poke::U16, 2}, {324, Poke::U16, 124}, {1852, Poke::U16, 300}, {1484, Poke::TEXT, 0, u"D:\\Jobs"}},
       {{DDMID_ORIENTATION, 2}, {DDMID_BINDING_MARGIN, 124}, {DDMID_PATTERN_RESOLUTION, 300}},
       u"D:\\Jobs"},
      {"0x5000", 0x5000, 2620,
       {{76, Poke::U16, 2}, {296, Poke::U16, 5}, {310, Poke::U16, 124}, {288, Poke::U32, kFlagWord1290},
        {304, Poke::U16, 12}, {1272, Poke::TEXT, 0, u"E:\\Newer"}},
       {{DDMID_ORIENTATION, 2}, {DDMID_OUTPUT_SIZE, 5}, {DDMID_BINDING_MARGIN, 124},
        {DDMID_BOOKLET_SETS, 2}, {444, 1}, {DDMID_DRIVER_VERSION, 0x5003}},
       u"E:\\Newer"},
      {"0x5002", 0x5002, 2627,
       {{76, Poke::U16, 2}, {2620, Poke::U16, 7}},
       {{DDMID_ORIENTATION, 2}, {444, 7}}, u""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsBuffer old = OldDevmode(c.format, c.size, c.pokes);
    SettingsBuffer out{};
    // A pattern that would be disturbed if the conversion wrote on past the DEVMODE; the check
    // below looks at its first byte.
    std::memset(&out.extension, 0xEE, sizeof out.extension);
    ASSERT_EQ(upg_ConvertDevmode(&old, &out, kPrinterName, db_), UPG_CONVERTED);
    for (const Expect& e : c.expect) EXPECT_EQ(Get(e.ddmid, &out), e.value) << e.ddmid;
    // The result is a current DEVMODE of this driver.
    EXPECT_EQ(Get(DDMID_PRIVATE_FORMAT, &out), Get(DDMID_PRIVATE_FORMAT, &current_));
    EXPECT_EQ(Get(DDMID_PRIVATE_DRIVER_VERSION, &out),
              Get(DDMID_PRIVATE_DRIVER_VERSION, &current_));
    EXPECT_EQ(out.dmPublic.dmDriverExtra, current_.dmPublic.dmDriverExtra);
    EXPECT_EQ(out.extension.bytes[0], 0xEE) << "only the DEVMODE is written";
    // An empty folder means that the row makes no claim about it. The cases share one printer, so
    // a folder from an earlier row may still be stored; the three expected folders differ, and a
    // leftover cannot pass for a new one.
    if (!c.saveFolder.empty()) {
      SettingsBuffer stored = StoredExtension();
      EXPECT_EQ(Text(DDMID_SAVE_FOLDER, &stored), c.saveFolder);
    }
  }
}

// Falling back still leaves usable output: with UPG_DEFAULTS the DEVMODE holds the default
// settings and the printer's device name.
TEST_F(UpgConvertTest, DevmodesThatCannotBeTakenGiveTheDefaults) {
  const struct {
    const char* name;
    WORD format;
    DWORD size;
    std::vector<Poke> pokes;
    // The first three rows come from an older driver and fail on their contents. The last two turn
    // on the version: 0x1014 is newer than this driver, and 0x1013 is its own version with a
    // format that is not its own.
    WORD driver;
  } cases[] = {
      // Only resolutions 1 and 8 existed in these formats.
      {"unknown resolution code", 0x3002, 1800, {{344, Poke::U16, 3}}, kOlderDriver},
      {"size too small for its format", 0x4004, 1220, {{344, Poke::U16, 1}}, kOlderDriver},
      {"format in neither layout", 0x4800, 4944, {}, kOlderDriver},
      {"newer driver", 0x5020, 1532, {}, 0x1014},
      {"same driver, other format", 0x4004, 4924, {}, 0x1013},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Poke> pokes = c.pokes;
    // Landscape in each old DEVMODE shows whether anything came over, because the result must have
    // the default orientation instead.
    pokes.push_back({76, Poke::U16, 2});
    SettingsBuffer old = OldDevmode(c.format, c.size, pokes, c.driver);
    SettingsBuffer out{};
    EXPECT_EQ(upg_ConvertDevmode(&old, &out, kPrinterName, db_), UPG_DEFAULTS);
    EXPECT_EQ(Get(DDMID_ORIENTATION, &out), Get(DDMID_ORIENTATION, &current_));
    EXPECT_EQ(Text(DDMID_DEVICE_NAME, &out), kPrinterName);
  }
}

TEST_F(UpgConvertTest, SameModelDevmodesAreCopiedAndFixedUp) {
  // A DEVMODE of the current layout from an older driver.
  SettingsBuffer old = current_;
  setting_testing::PutNumber(DDMID_ORIENTATION, 2, &old);
  setting_testing::PutNumber(DDMID_PRIVATE_DRIVER_VERSION, kOlderDriver, &old);
  setting_testing::PutNumber(DDMID_PRIVATE_FORMAT, 0x5004, &old);
  setting_testing::PutNumber(1308, 1, &old);
  setting_testing::PutNumber(1311, 1, &old);
  setting_testing::PutNumber(1306, 1, &old);
  setting_testing::PutNumber(DDMID_IMAGE_REDUCTION_TARGET, 0, &old);
  // The printer's own choice that later DEVMODEs carry.
  PrinterData block = printerData_;
  setting_testing::PutNumber(5651, 1, nullptr, &block);
  // Saved before converting, since upg_ConvertDevmode is not handed this block and has to get it
  // from the printer.
  ASSERT_TRUE(pds_SavePrinterData(printer_, &block, TRUE));

  SettingsBuffer out{};
  ASSERT_EQ(upg_ConvertDevmode(&old, &out, kPrinterName, db_), UPG_CONVERTED);
  EXPECT_EQ(Get(DDMID_ORIENTATION, &out), 2);
  EXPECT_EQ(Get(DDMID_BLACK_PRINTING, &out), 3);
  EXPECT_EQ(Get(455, &out), 1);
  EXPECT_EQ(Get(456, &out), 1);
  EXPECT_EQ(Get(DDMID_IMAGE_REDUCTION_TARGET, &out), Get(DDMID_IMAGE_REDUCTION_TARGET, &current_))
      << "0 is no target: the default stands";
  EXPECT_EQ(Get(DDMID_PRIVATE_FORMAT, &out), Get(DDMID_PRIVATE_FORMAT, &current_));
  EXPECT_EQ(Get(DDMID_PRIVATE_DRIVER_VERSION, &out), Get(DDMID_PRIVATE_DRIVER_VERSION, &current_));

  // In place: the old DEVMODE may be the output.
  SettingsBuffer inPlace = old;
  ASSERT_EQ(upg_ConvertDevmode(&inPlace, &inPlace, kPrinterName, db_), UPG_CONVERTED);
  EXPECT_EQ(Get(DDMID_ORIENTATION, &inPlace), 2);

  // A private part larger than the current one does not come over in part.
  SettingsBuffer larger = old;
  // Two bytes more than the current private part are enough to refuse the whole DEVMODE. Even the
  // orientation, which lies in the public part, goes back to the default.
  larger.dmPublic.dmDriverExtra = WORD(larger.dmPublic.dmDriverExtra + 2);
  EXPECT_EQ(upg_ConvertDevmode(&larger, &out, kPrinterName, db_), UPG_DEFAULTS);
  EXPECT_EQ(Get(DDMID_ORIENTATION, &out), Get(DDMID_ORIENTATION, &current_));
}

TEST_F(UpgConvertTest, PrinterDataBlocksOfOlderDrivers) {
  // The current layout from an older driver.
  PrinterData same = printerData_;
  setting_testing::PutNumber(5125, 3, nullptr, &same);
  setting_testing::PutNumber(DDMID_PRINTER_DATA_DRIVER_VERSION, kOlderDriver, nullptr, &same);
  setting_testing::PutNumber(DDMID_PRINTER_DATA_FORMAT, 0x5002, nullptr, &same);
  // 0 sheets is no usable count, so the default is expected in its place.
  setting_testing::PutNumber(DDMID_BOOKLET_SHEETS_PER_SET, 0, nullptr, &same);
  PrinterData out{};
  ASSERT_EQ(upg_ConvertPrinterData(&same, &out, db_), UPG_CONVERTED);
  EXPECT_EQ(Get(5125, nullptr, &out), 3);
  EXPECT_EQ(Get(DDMID_PRINTER_DATA_FORMAT, nullptr, &out),
            Get(DDMID_PRINTER_DATA_FORMAT, nullptr, &printerData_));
  EXPECT_EQ(Get(DDMID_PRINTER_DATA_DRIVER_VERSION, nullptr, &out),
            Get(DDMID_PRINTER_DATA_DRIVER_VERSION, nullptr, &printerData_));
  EXPECT_EQ(Get(DDMID_BOOKLET_SHEETS_PER_SET, nullptr, &out),
            Get(DDMID_BOOKLET_SHEETS_PER_SET, nullptr, &printerData_));

  // A block that claims more bytes than any block has.
  PrinterData lying = same;
  // The current size is 4472 bytes. Since out still holds the 3 from the conversion above, the
  // check of 5125 also shows that the fallback overwrites it.
  setting_testing::PutNumber(DDMID_PRINTER_DATA_SIZE, 5000, nullptr, &lying);
  EXPECT_EQ(upg_ConvertPrinterData(&lying, &out, db_), UPG_DEFAULTS);
  EXPECT_EQ(Get(5125, nullptr, &out), Get(5125, nullptr, &printerData_));

  // Older layouts: user paper slots where those drivers kept them.
  struct Slot {
    WORD width;
    WORD height;
    std::u16string name;
  };
  const struct {
    const char* name;
    WORD format;
    std::vector<Poke> pokes;
    // In format 0x4006 slot i starts at 1608 + 34 * i with width, height and 30 bytes of name, so
    // slot 9 is at 1914 and its fifteen characters leave no room for a NUL in the slot. In 0x4004
    // widths start at 896, heights at 906 and names, 30 bytes apart, at 916: slot 4 has them at
    // 904, 914 and 1036.
    std::vector<Slot> slots;
  } cases[] = {
      {"0x4006: 34-byte slots",
       0x4006,
       {{1608, Poke::U16, 2100},
        {1610, Poke::U16, 2970},
        {1612, Poke::TEXT, 0, u"Mine"},
        {1608 + 34 * 9, Poke::U16, 1000},
        {1610 + 34 * 9, Poke::U16, 1500},
        {1612 + 34 * 9, Poke::TEXT, 0, u"Fifteen chars!!"}},
       {{2100, 2970, u"Mine"},
        {0, 0, u""},
        {0, 0, u""},
        {0, 0, u""},
        {0, 0, u""},
        {0, 0, u""},
        {0, 0, u""},
        {0, 0, u""},
        {0, 0, u""},
        {1000, 1500, u"Fifteen chars!!"}}},
      {"0x4004: three arrays of five",
       0x4004,
       {{896, Poke::U16, 1200},
        {906, Poke::U16, 1800},
        {916, Poke::TEXT, 0, u"Card"},
        {896 + 8, Poke::U16, 900},
        {906 + 8, Poke::U16, 900},
        {916 + 120, Poke::TEXT, 0, u"Square"}},
       {{1200, 1800, u"Card"}, {0, 0, u""}, {0, 0, u""}, {0, 0, u""}, {900, 900, u"Square"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes(sizeof(PrinterData), 0);
    Put(bytes, {0, Poke::U16, 0});
    PrinterData old{};
    std::memcpy(&old, bytes.data(), sizeof old);
    setting_testing::PutNumber(DDMID_PRINTER_DATA_SIZE, 4472, nullptr, &old);
    setting_testing::PutNumber(DDMID_PRINTER_DATA_FORMAT, c.format, nullptr, &old);
    setting_testing::PutNumber(DDMID_PRINTER_DATA_DRIVER_VERSION, kOlderDriver, nullptr, &old);
    // Takes the model code of the current block, so that the old one is a block of the same model.
    setting_testing::PutNumber(DDMID_MODEL_CODE, Get(DDMID_MODEL_CODE, nullptr, &printerData_),
                               nullptr, &old);
    // The header goes in by setting number and the slots by offset, so the block passes to bytes
    // and back. The pokes must follow this copy, which would otherwise wipe them.
    std::memcpy(bytes.data(), &old, sizeof old);
    for (const Poke& poke : c.pokes) Put(bytes, poke);
    std::memcpy(&old, bytes.data(), sizeof old);
    ASSERT_EQ(upg_ConvertPrinterData(&old, &out, db_), UPG_CONVERTED);
    // Checks the slots a row lists, ten for 0x4006 and five for 0x4004. The setting numbers of the
    // slots are consecutive, so slot i is the first number plus i.
    for (size_t i = 0; i < c.slots.size(); ++i) {
      EXPECT_EQ(Get(WORD(DDMID_FIRST_USER_PAPER_WIDTH + i), nullptr, &out), c.slots[i].width) << i;
      EXPECT_EQ(Get(WORD(DDMID_FIRST_USER_PAPER_LENGTH + i), nullptr, &out), c.slots[i].height)
          << i;
      EXPECT_EQ(Text(WORD(DDMID_FIRST_USER_PAPER_NAME + i), nullptr, &out), c.slots[i].name) << i;
    }
    EXPECT_EQ(Get(DDMID_PRINTER_DATA_SIZE, nullptr, &out), 4472);
    EXPECT_EQ(Get(DDMID_PRINTER_DATA_FORMAT, nullptr, &out),
              Get(DDMID_PRINTER_DATA_FORMAT, nullptr, &printerData_));
  }
}

// A model of the given model code, compiled here, with a colour profile
// setting whose default is 1.
class UpgFamilyTest : public cat_testing::SettingsTest {
 protected:
  // Puts two settings and their options into the source of the test model. Both default to 1, the
  // first option, so the model code becomes the number given here.
  void OpenWithCode(WORD code) {
    // The model code's default is kept with the document settings' records.
    std::string source = cat_testing::kTestModel;
    auto insertAfter = [&source](const std::string& anchor, const std::string& text) {
      // The anchor has to occur in the source: find would otherwise give npos, and adding the
      // length wraps round to a small offset.
      source.insert(source.find(anchor) + anchor.size(), text);
    };
    insertAfter("document_settings:\n",
                "  - {id: 5137, name: Model Code, style: 2, default: 1, options: [code]}\n"
                "  - {id: 271, name: Profile, style: 2, default: 1, options: [prof1, prof2]}\n");
    insertAfter("document_options:\n",
                "  - {label: code, name: Code, value: {word: " + std::to_string(code) +
                    "}}\n"
                    "  - {label: prof1, name: One, value: {word: 1}}\n"
                    "  - {label: prof2, name: Two, value: {word: 2}}\n");
    Open(u"Test", source);
    FillDefaults();
  }

  // The colour profile of a DEVMODE of an older driver (profile 2) after
  // its conversion.
  LONG ProfileAfterConversion() {
    SettingsBuffer old = settings_;
    Set(DDMID_ORIENTATION, 2, &old);
    Set(DDMID_COLOR_PROFILE, 2, &old);
    Set(DDMID_PRIVATE_DRIVER_VERSION, kOlderDriver, &old);
    Set(DDMID_PRIVATE_FORMAT, 0x5010, &old);
    SettingsBuffer out{};
    EXPECT_EQ(upg_ConvertDevmode(&old, &out, u"Test", db_), UPG_CONVERTED);
    // Shows that values did come over, so a profile of 1 is a dropped profile and not a fallback
    // to the defaults.
    EXPECT_EQ(Get(DDMID_ORIENTATION, &out), 2);
    return Get(DDMID_COLOR_PROFILE, &out);
  }
};

TEST_F(UpgFamilyTest, Family20DevmodesLoseTheirColourProfile) {
  OpenWithCode(0x21);
  EXPECT_EQ(ProfileAfterConversion(), 1);
}

TEST_F(UpgFamilyTest, OtherFamiliesKeepTheirColourProfile) {
  OpenWithCode(0x11);
  EXPECT_EQ(ProfileAfterConversion(), 2);
}

TEST_F(UpgFamilyTest, OldBlocksOfFamily10GetTheirClassWord) {
  OpenWithCode(0x11);
  // Makes sure the model code reached the printer's data before the rule that depends on it is
  // tried.
  ASSERT_EQ(Get(DDMID_MODEL_CODE, nullptr, &printer_data_), 0x11);
  const struct {
    const char* name;
    WORD format;
    LONG mode;  // 5125
    LONG classWord;
  } cases[] = {
      {"0x3000, mode 1", 0x3000, 1, 0x01010702},
      {"0x3000, mode 0", 0x3000, 0, 0x01010501},
      {"0x100, mode 1", 0x100, 1, 0x01010702},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterData old = printer_data_;
    Set(DDMID_PRINTER_DATA_FORMAT, c.format, nullptr, &old);
    Set(DDMID_PRINTER_DATA_DRIVER_VERSION, kOlderDriver, nullptr, &old);
    Set(5125, c.mode, nullptr, &old);
    // Zero before the conversion, so the expected class word can only have come from it.
    Set(DDMID_XL_CLASS, 0, nullptr, &old);
    PrinterData out{};
    ASSERT_EQ(upg_ConvertPrinterData(&old, &out, db_), UPG_CONVERTED);
    EXPECT_EQ(ULONG(Get(DDMID_XL_CLASS, nullptr, &out)), ULONG(c.classWord));
  }
  // Another mode leaves the class word as the old block had it.
  PrinterData old = printer_data_;
  Set(DDMID_PRINTER_DATA_FORMAT, 0x3000, nullptr, &old);
  Set(DDMID_PRINTER_DATA_DRIVER_VERSION, kOlderDriver, nullptr, &old);
  Set(5125, 2, nullptr, &old);
  // 7 is none of the class words expected above, so finding it again means that the conversion
  // left it alone.
  Set(DDMID_XL_CLASS, 7, nullptr, &old);
  PrinterData out{};
  ASSERT_EQ(upg_ConvertPrinterData(&old, &out, db_), UPG_CONVERTED);
  EXPECT_EQ(Get(DDMID_XL_CLASS, nullptr, &out), 7);
}

}  // namespace
