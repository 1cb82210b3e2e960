// Merging DEVMODEs from outside into defaults, and the standard fields kept
// in step with the driver's own settings.
#include "cat_fixture.h"
#include "ddmid.h"

#include <platform/control/spool.h>

#include <tuple>
#include <vector>

namespace {

using cat_testing::SettingsTest;

// Merges DEVMODEs of various origins and lengths into a target that already holds defaults, then
// checks the functions that keep standard fields, their dmFields bits and the driver's own
// settings in step. A merge test alters an incoming block, merges it into a fresh copy of the
// defaults and reads the target back, so a value that was not taken shows as the default. The sync
// tests mostly change the fixture's blocks in place and call one function at a time. Values
// therefore carry over from row to row within such a test, and each row has to set what its result
// depends on.
class MergeTest : public cat_testing::FilledSettingsTest {
 protected:
  // A DEVMODE of exactly bytes bytes, starting from the defaults.
  static std::vector<BYTE> Bytes(const SettingsBuffer& from, size_t bytes) {
    std::vector<BYTE> devmode(bytes);
    // The shorter length limits the copy. Bytes beyond a SettingsBuffer stay zero, and a length of
    // 220 yields the public part alone.
    std::memcpy(devmode.data(), &from, std::min(bytes, sizeof from));
    return devmode;
  }
  // A view into the vector, valid only until the vector is resized or destroyed.
  static DEVMODEW* Dm(std::vector<BYTE>& bytes) {
    return reinterpret_cast<DEVMODEW*>(bytes.data());
  }
};

TEST_F(MergeTest, IncomingDevmodes) {
  // Our own DEVMODE with a few standard and private values changed.
  SettingsBuffer ours = settings_;
  // A standard field is merged only if its bit is set here, so the bits for orientation and copies
  // must be present for the values 2 and 3 to arrive.
  Set(DDMID_FIELDS, DM_ORIENTATION | DM_COPIES | DM_DUPLEX | DM_COLLATE, &ours);
  Set(DDMID_ORIENTATION, 2, &ours);
  Set(DDMID_COPIES, 3, &ours);
  Set(DDMID_DUPLEX, 2, &ours);
  Set(DDMID_COLLATE, 1, &ours);
  // This value lives in the private part, so a 5 in the target proves that part was taken and a 0
  // that it was not.
  Set(DDMID_OUTPUT_BIN, 5, &ours);
  SettingsBuffer foreign = ours;
  SetText(DDMID_MODEL_NAME, u"Other Model", &foreign);

  const struct {
    const char* name;
    std::vector<BYTE> devmode;
    LONG dmSize;
    LONG dmDriverExtra;
    BOOL result;
    LONG orientation;
    LONG copies;
    LONG private266;
  } cases[] = {
      {"ours", Bytes(ours, 1532), 220, 1312, TRUE, 2, 3, 5},
      {"another model keeps its private part", Bytes(foreign, 1532), 220, 1312, TRUE, 2, 3, 0},
      {"public part only", Bytes(ours, 220), 220, 0, TRUE, 2, 3, 0},
      {"too short to take anything", Bytes(ours, 180), 180, 0, TRUE, 1, 1, 0},
      // The extra bytes claimed reach past the block: only 1532 are read.
      {"lying driver extra", Bytes(ours, 1532), 220, 5000, TRUE, 2, 3, 0},
      // dmSize claims a DEVMODE of 1532 bytes whose private part follows:
      // the header passes and the bytes after the public part are private.
      {"whole DEVMODE as dmSize", Bytes(ours, 1532), 1532, 0, TRUE, 2, 3, 0},
      {"a small older DEVMODE", Bytes(ours, 212), 212, 0, TRUE, 2, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> devmode = c.devmode;
    // The sizes are written after the bytes were cut, which lets a row claim lengths its block
    // does not have. With 220 + 5000 claimed over 1532 bytes, the public fields are still merged
    // but the private part is left out.
    Dm(devmode)->dmSize = static_cast<WORD>(c.dmSize);
    Dm(devmode)->dmDriverExtra = static_cast<WORD>(c.dmDriverExtra);
    SettingsBuffer target = settings_;
    EXPECT_EQ(cat_MergeDevmode(db_, &target, Dm(devmode), &printer_data_, printer_, CAT_OP_CHECK),
              c.result);
    EXPECT_EQ(Get(DDMID_ORIENTATION, &target), c.orientation);
    EXPECT_EQ(Get(DDMID_COPIES, &target), c.copies);
    EXPECT_EQ(Get(DDMID_OUTPUT_BIN, &target), c.private266);
    // The target stays a DEVMODE of this model even when the incoming one names another.
    EXPECT_EQ(GetText(DDMID_MODEL_NAME, &target), u"Test Model");
  }
}

TEST_F(MergeTest, FieldChecks) {
  const struct {
    const char* name;
    WORD ddmid;
    DWORD bit;
    LONG value;
    DWORD checkOp;
    // Value the target ends with. Where it differs from the incoming one, the target's own value
    // stood: copies 1000 ends as 1 under CAT_OP_CHECK but as 1000 under CAT_OP_LENIENT_CHECK.
    LONG merged;
  } cases[] = {
      {"copies 0", DDMID_COPIES, DM_COPIES, 0, CAT_OP_CHECK, 1},
      {"copies above the limit", DDMID_COPIES, DM_COPIES, 1000, CAT_OP_CHECK, 1},
      {"copies above the limit for a capability query", DDMID_COPIES, DM_COPIES, 1000,
       CAT_OP_LENIENT_CHECK, 1000},
      {"duplex not an option", DDMID_DUPLEX, DM_DUPLEX, 4, CAT_OP_CHECK, 1},
      {"duplex 3", DDMID_DUPLEX, DM_DUPLEX, 3, CAT_OP_CHECK, 3},
      {"orientation without its bit", DDMID_ORIENTATION, 0, 2, CAT_OP_CHECK, 1},
      {"collate 1", DDMID_COLLATE, DM_COLLATE, 1, CAT_OP_CHECK, 1},
      // Scaling is off in our own DEVMODE, so its scale is not taken.
      {"scale with scaling off", DDMID_SCALE, DM_SCALE, 50, CAT_OP_CHECK, 0},
      // Colour follows the driver's colour mode, never the application.
      {"colour", DDMID_COLOR, DM_COLOR, 1, CAT_OP_CHECK, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsBuffer incoming = settings_;
    // Replaces the whole mask with the row's single bit, so no other standard field is offered to
    // the merge.
    Set(DDMID_FIELDS, static_cast<LONG>(c.bit), &incoming);
    Set(c.ddmid, c.value, &incoming);
    SettingsBuffer target = settings_;
    ASSERT_TRUE(
        cat_MergeDevmode(db_, &target, &incoming.dmPublic, &printer_data_, printer_, c.checkOp));
    EXPECT_EQ(Get(c.ddmid, &target), c.merged);
    // dmFields says which fields were taken.
    const bool taken = c.bit != 0 && c.merged == c.value && c.ddmid != 15;
    // The bit is checked only for values that were accepted. Copies 0 ends as 1 and is skipped,
    // duplex 3 ends as 3 and must have its bit set.
    if (taken) {
      EXPECT_NE(Get(DDMID_FIELDS, &target) & LONG(c.bit), 0);
    }
  }
  // A foreign DEVMODE's scale is taken: its scaling setting is not read.
  SettingsBuffer foreign = settings_;
  // The model name is the only difference from the scale row of the table, which ended with 0.
  SetText(DDMID_MODEL_NAME, u"Other", &foreign);
  Set(DDMID_FIELDS, DM_SCALE, &foreign);
  Set(DDMID_SCALE, 50, &foreign);
  SettingsBuffer target = settings_;
  ASSERT_TRUE(
      cat_MergeDevmode(db_, &target, &foreign.dmPublic, &printer_data_, printer_, CAT_OP_CHECK));
  EXPECT_EQ(Get(DDMID_SCALE, &target), 50);
}

TEST_F(MergeTest, NothingToMergeAndMissingBuffers) {
  SettingsBuffer target = settings_;
  EXPECT_TRUE(cat_MergeDevmode(db_, &target, nullptr, &printer_data_, printer_, CAT_OP_CHECK));
  // No incoming DEVMODE counts as success and must leave the target unchanged byte for byte,
  // whereas a missing target or missing printer data is a failure.
  EXPECT_EQ(std::memcmp(&target, &settings_, sizeof target), 0);
  EXPECT_FALSE(
      cat_MergeDevmode(db_, nullptr, &settings_.dmPublic, &printer_data_, printer_, CAT_OP_CHECK));
  EXPECT_FALSE(
      cat_MergeDevmode(db_, &target, &settings_.dmPublic, nullptr, printer_, CAT_OP_CHECK));
}

TEST_F(MergeTest, TransferPathsArriveFromAnyApplication) {
  // The private part of a DEVMODE that passes the header check is taken
  // whole, the two file paths with it: their users must check them.
  SettingsBuffer incoming = settings_;
  SetText(DDMID_TRANSFER_FILE, u"C:\\Users\\Public\\other.dat", &incoming);
  SetText(DDMID_FAX_TEMP_FILE, u"C:\\Windows\\win.ini", &incoming);
  SettingsBuffer target = settings_;
  ASSERT_TRUE(
      cat_MergeDevmode(db_, &target, &incoming.dmPublic, &printer_data_, printer_, CAT_OP_CHECK));
  EXPECT_EQ(GetText(DDMID_TRANSFER_FILE, &target), u"C:\\Users\\Public\\other.dat");
  EXPECT_EQ(GetText(DDMID_FAX_TEMP_FILE, &target), u"C:\\Windows\\win.ini");
  // Another model's DEVMODE brings neither.
  SetText(DDMID_MODEL_NAME, u"Other", &incoming);
  // Needed because the first merge left its paths in the target, and the check below would find
  // them there.
  target = settings_;
  ASSERT_TRUE(
      cat_MergeDevmode(db_, &target, &incoming.dmPublic, &printer_data_, printer_, CAT_OP_CHECK));
  EXPECT_EQ(GetText(DDMID_TRANSFER_FILE, &target), u"");
}

// Built on the unfilled fixture because the model is opened here with its own policy text, before
// the defaults are filled.
TEST_F(SettingsTest, EnforcedPolicyWinsInAMerge) {
  Open(u"Test", cat_testing::kTestModel, "[Test_Model]\nduplex.enforced=1\n");
  FillDefaults();
  // 220 is a full public DEVMODE and 180 one too short to take fields from. The policy has to be
  // applied on both paths.
  for (LONG size : {220, 180}) {
    SCOPED_TRACE(size);
    SettingsBuffer incoming = settings_;
    Set(DDMID_FIELDS, DM_DUPLEX, &incoming);
    Set(DDMID_DUPLEX, 1, &incoming);
    Set(DDMID_DEVMODE_SIZE, size, &incoming);
    SettingsBuffer target = settings_;
    // The target holds 3 and the incoming DEVMODE asks for 1, so the expected 2 can come from
    // neither of them.
    Set(DDMID_DUPLEX, 3, &target);
    ASSERT_TRUE(
        cat_MergeDevmode(db_, &target, &incoming.dmPublic, &printer_data_, printer_, CAT_OP_CHECK));
    EXPECT_EQ(Get(DDMID_DUPLEX, &target), 2);
  }
}

// Shorthand for reading and writing the fixture's own blocks. Both blocks are passed each time, so
// one call serves settings of the DEVMODE and of the printer data.
class SyncTest : public cat_testing::FilledSettingsTest {
 protected:
  LONG G(WORD ddmid) { return Get(ddmid, &settings_, &printer_data_); }
  void S(WORD ddmid, LONG value) { Set(ddmid, value, &settings_, &printer_data_); }
};

TEST_F(SyncTest, ColourIcmScaleAndCustomSize) {
  const struct {
    LONG colorMode;
    LONG color;
  } colours[] = {{1, 1}, {0, 2}, {2, 2}};
  for (const auto& c : colours) {
    S(DDMID_GRAYSCALE, c.colorMode);
    // With the mask emptied first, the equality below shows that DM_COLOR is set and no other bit
    // with it.
    S(DDMID_FIELDS, 0);
    ASSERT_TRUE(cat_SyncColorField(&settings_, &printer_data_));
    EXPECT_EQ(G(DDMID_COLOR), c.color);
    EXPECT_EQ(G(DDMID_FIELDS), DM_COLOR);
  }
  const struct {
    LONG matching;
    LONG method;
  } icm[] = {{3, 2}, {2, 1}, {0, 1}};
  for (const auto& c : icm) {
    S(DDMID_COLOR_MANAGEMENT, c.matching);
    ASSERT_TRUE(cat_SyncIcmMethod(&settings_, &printer_data_));
    EXPECT_EQ(G(DDMID_ICM_METHOD), c.method);
    // The mask is not cleared between these rows, so only this one bit is tested.
    EXPECT_NE(G(DDMID_FIELDS) & DM_ICMMETHOD, 0);
  }
  // Starts with the scale bit and just one of the two size bits. Scaling off must remove DM_SCALE,
  // and a custom size must add the missing DM_PAPERWIDTH while keeping the length bit.
  S(DDMID_FIELDS, DM_SCALE | DM_PAPERLENGTH);
  S(DDMID_APPLICATION_SCALE, 0);
  S(DDMID_CUSTOM_SIZE, 1);
  ASSERT_TRUE(cat_SyncScaleField(&settings_));
  ASSERT_TRUE(cat_SyncCustomSizeFields(&settings_));
  EXPECT_EQ(G(DDMID_FIELDS), DM_PAPERLENGTH | DM_PAPERWIDTH);
  // The reverse: DM_SCALE returns and both size bits go. Neither function may disturb the bits the
  // other looks after.
  S(DDMID_APPLICATION_SCALE, 1);
  S(DDMID_CUSTOM_SIZE, 0);
  ASSERT_TRUE(cat_SyncScaleField(&settings_));
  ASSERT_TRUE(cat_SyncCustomSizeFields(&settings_));
  EXPECT_EQ(G(DDMID_FIELDS), DM_SCALE);
}

TEST_F(SyncTest, TrueTypeBothWays) {
  const struct {
    // Id of the side that leads; the other one is adjusted to it. From 17 the option stands:
    // option 2 turns driver value 1 into 2 but accepts 0 as it is. From 292 the driver value
    // stands: 0 and 2 both give option 3, and 1 gives option 1.
    WORD from;
    LONG option;
    LONG driver;
    LONG expectOption;
    LONG expectDriver;
    // clang-format off
  } cases[] = {
      {17, 2, 1, 2, 2}, {17, 2, 0, 2, 0}, {17, 1, 0, 1, 1},
      {292, 1, 0, 3, 0}, {292, 1, 2, 3, 2}, {292, 3, 1, 1, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.option << " " << c.driver);
    S(DDMID_TRUETYPE_OPTION, c.option);
    S(DDMID_TRUETYPE_HANDLING, c.driver);
    ASSERT_TRUE(cat_SyncTrueTypeOption(&settings_, &printer_data_, c.from));
    EXPECT_EQ(G(DDMID_TRUETYPE_OPTION), c.expectOption);
    EXPECT_EQ(G(DDMID_TRUETYPE_HANDLING), c.expectDriver);
  }
}

TEST_F(SyncTest, PaperSourceMirroring) {
  const struct {
    const char* name;
    // With 0 neither direction copies anything, and the two sources may differ.
    LONG mirroring;
    LONG source;    // dmDefaultSource
    LONG driver;    // 265
    bool toDriver;  // the merge's direction, else the pages'
    LONG expectSource;
    LONG expectDriver;
  } cases[] = {
      {"off, merge", 0, 7, 258, true, 7, 258},
      {"off, pages", 0, 7, 259, false, 7, 259},
      {"form source is not copied", 1, 15, 258, true, 15, 258},
      {"merge copies", 1, 7, 258, true, 7, 7},
      {"tray 258 is not copied", 1, 7, 258, false, 7, 258},
      {"pages copy", 1, 7, 259, false, 259, 259},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    S(DDMID_SOURCE_MIRRORING, c.mirroring);
    S(DDMID_DEFAULT_SOURCE, c.source);
    S(DDMID_PAPER_SOURCE, c.driver);
    // The merge copies the standard source into 265 unless it is DMBIN_FORMSOURCE, which is 15: 7
    // is copied, 15 is not. The pages copy the other way and hold back 258, so 259 arrives in
    // dmDefaultSource and 258 does not.
    ASSERT_TRUE(c.toDriver
                    ? cat_CopySourceSetting(&settings_, &printer_data_, DMBIN_FORMSOURCE, 13, 265)
                    : cat_SyncDefaultSource(&settings_, &printer_data_));
    EXPECT_EQ(G(DDMID_DEFAULT_SOURCE), c.expectSource);
    EXPECT_EQ(G(DDMID_PAPER_SOURCE), c.expectDriver);
  }
}

TEST_F(SyncTest, AdjustMask) {
  const struct {
    // With 1 the values at 275, 280 and 285 set bits 1, 2 and 4, and the one at 278 is ignored.
    // With 0 it is the other way round: 278 sets all three bits, 1 + 2 + 4 = 7, and 280 sets none.
    LONG perGroup;
    WORD nonZero;
    LONG mask;
  } cases[] = {{1, 280, 2}, {1, 275, 1}, {1, 285, 4}, {1, 278, 0},
               {0, 278, 7}, {0, 280, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nonZero);
    // Clears what the previous row left, since all rows share one DEVMODE.
    for (WORD id = 274; id <= 285; ++id) S(id, 0);
    // A bit that no expected mask contains: it disappears only if the mask is built anew and not
    // added to.
    S(DDMID_ADJUST_GROUPS, 0x80);
    S(DDMID_ADJUST_PER_OBJECT, c.perGroup);
    // Negative, because an adjustment below zero must count just like one above.
    if (c.nonZero != 0) S(c.nonZero, -3);
    ASSERT_TRUE(cat_UpdateAdjustMask(&settings_, &printer_data_));
    EXPECT_EQ(G(DDMID_ADJUST_GROUPS), c.mask);
  }
}

TEST_F(SyncTest, Resolution) {
  // Shared by all rows, so earlier values remain. In the third row setting 20 still holds 1200,
  // yet the result is 300: under CAT_OP_CHECK the pair in 14 decides.
  SettingsBuffer source = settings_;
  const struct {
    const char* name;
    DWORD mode;
    WORD id;
    LONG value;
    LONG quality;  // target's dmPrintQuality after
    LONG fields;   // and its dmFields
  } cases[] = {
      {"a negative code", CAT_OP_LENIENT_CHECK, 20, -4, 600, 0},
      {"1200 into both", CAT_OP_LENIENT_CHECK, 20, 1200, 1200, DM_PRINTQUALITY | DM_YRESOLUTION},
      {"an option of the pair", CAT_OP_CHECK, 14, 0x012C012C, 300,
       DM_PRINTQUALITY | DM_YRESOLUTION},
      {"not an option", CAT_OP_CHECK, 14, 0x00960096, 600, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsBuffer target = settings_;
    // Both halves are 0x0258, that is 600, the value the target must keep when the source's
    // resolution is not taken. Likewise 0x012C is 300 and 0x0096 is 150.
    Set(DDMID_RESOLUTION_PAIR, 0x02580258, &target);
    Set(DDMID_FIELDS, 0, &target);
    Set(c.id, c.value, &source);
    ASSERT_TRUE(cat_SyncResolution(db_, &target, &source, &printer_data_, c.mode));
    EXPECT_EQ(Get(DDMID_PRINT_QUALITY, &target), c.quality);
    EXPECT_EQ(Get(DDMID_Y_RESOLUTION, &target), c.quality);
    EXPECT_EQ(Get(DDMID_FIELDS, &target), c.fields);
  }
  // A mode other than the two used above is refused.
  EXPECT_FALSE(cat_SyncResolution(db_, &settings_, &source, &printer_data_, 3));
}

TEST_F(SyncTest, UserPaperSlots) {
  // User sizes occupy two runs of codes. 262 to 266 are slots 1 to 5 and 287 to 301 are slots 6 to
  // 20, so 301 lies 14 after 287 and its width id is 5894 + 14 = 5908. Codes between the runs,
  // such as 267, belong to no slot.
  const struct {
    LONG code;
    BOOL found;
    WORD width;
    const char16_t* name;
  } cases[] = {{262, TRUE, 5889, u"Custom1"},
               {266, TRUE, 5893, u"Custom5"},
               {287, TRUE, 5894, u"Custom6"},
               {301, TRUE, 5908, u"Custom20"},
               {9, FALSE, 0, u""},
               {267, FALSE, 0, u""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ULONGLONG value = static_cast<ULONGLONG>(c.code);
    WORD widthId = 0, lengthId = 0, nameId = 0;
    WCHAR name[UTL_USER_PAPER_NAME_CHARS] = {};
    EXPECT_EQ(cat_FindUserPaperSlot(&value, VALTYPE_SHORT, &widthId, &lengthId, &nameId, name),
              c.found);
    // For a code without a slot the id must still be the 0 it started with.
    EXPECT_EQ(widthId, c.width);
    if (c.found) {
      // The ids of a slot lie 20 apart: width 5889 goes with length 5909 and name 5929.
      EXPECT_EQ(lengthId, c.width + 20);
      EXPECT_EQ(nameId, c.width + 40);
      EXPECT_EQ(std::u16string(name), c.name);
    }
  }
  // Code 263 is the second slot, so its width, length and name are at 5890, 5910 and 5930.
  S(5890, 1000);
  S(5910, 1500);
  SetText(5930, u"Labels", &settings_, &printer_data_);
  ULONGLONG code = 263;
  PaperChoice paper{};
  WCHAR name[UTL_USER_PAPER_NAME_CHARS] = {};
  ASSERT_TRUE(cat_GetUserPaperSize(&settings_, &printer_data_, &code, VALTYPE_SHORT, &paper, name));
  EXPECT_EQ(paper.code, 263);
  EXPECT_EQ(paper.width, 1000);
  EXPECT_EQ(paper.length, 1500);
  // Two names come back: the user's own in the paper, and the slot's fixed name in the separate
  // buffer.
  EXPECT_EQ(std::u16string(paper.name), u"Labels");
  EXPECT_EQ(std::u16string(name), u"Custom2");
}

TEST_F(SyncTest, FormAndPaper) {
  // A size without a form ends with both size bits and without the name.
  SettingsBuffer source = settings_;
  // Without a paper code only the dimensions can identify the paper. No form fits 1000 x 1500, and
  // the target gets code 256.
  Set(DDMID_PAPER_SIZE, 0, &source);
  Set(DDMID_PAPER_LENGTH, 1500, &source);
  Set(DDMID_PAPER_WIDTH, 1000, &source);
  Set(DDMID_FIELDS, DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME, &source);
  SettingsBuffer target = settings_;
  ASSERT_TRUE(cat_SyncFormAndPaper(db_, &target, &source, &printer_data_, printer_,
                                   Get(DDMID_FIELDS, &source)));
  EXPECT_EQ(Get(DDMID_PAPER_SIZE, &target), 256);
  EXPECT_EQ(Get(DDMID_PAPER_LENGTH, &target), 1500);
  EXPECT_EQ(Get(DDMID_PAPER_WIDTH, &target), 1000);
  EXPECT_EQ(Get(DDMID_FIELDS, &target) & (DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME),
            DM_PAPERWIDTH | DM_PAPERLENGTH);

  // A paper the user-size margins leave nothing of (the built-in forms 48
  // and 49 are a millimetre square; a size below the margins) is no match:
  // the target keeps the paper it had.
  for (const auto& [code, width, length] : {std::tuple{48, 0, 0}, std::tuple{49, 0, 0}, std::tuple{0, 80, 2970}}) {
    SCOPED_TRACE(code);
    SettingsBuffer tiny = settings_;
    Set(DDMID_PAPER_SIZE, code, &tiny);
    Set(DDMID_PAPER_WIDTH, width, &tiny);
    Set(DDMID_PAPER_LENGTH, length, &tiny);
    // The rows with a code are looked up by that code alone, the last one by its dimensions.
    Set(DDMID_FIELDS, code != 0 ? DM_PAPERSIZE : DM_PAPERWIDTH | DM_PAPERLENGTH, &tiny);
    SettingsBuffer kept = settings_;
    // Read before the call, which works on this same buffer.
    const LONG before[] = {Get(DDMID_PAPER_SIZE, &kept), Get(DDMID_PAPER_WIDTH, &kept),
                           Get(DDMID_PAPER_LENGTH, &kept)};
    ASSERT_TRUE(cat_SyncFormAndPaper(db_, &kept, &tiny, &printer_data_, printer_, Get(DDMID_FIELDS, &tiny)));
    EXPECT_EQ(Get(DDMID_PAPER_SIZE, &kept), before[0]);
    EXPECT_EQ(Get(DDMID_PAPER_WIDTH, &kept), before[1]);
    EXPECT_EQ(Get(DDMID_PAPER_LENGTH, &kept), before[2]);
  }

  // Applying a paper code on the pages sets the form name of that paper.
  S(DDMID_PAPER_SIZE, 1);
  // Contradicts paper code 1 on purpose: the code must win and the name must follow it.
  SetText(DDMID_FORM_NAME, u"A4", &settings_);
  ASSERT_TRUE(cat_ApplyPaperChoice(db_, printer_, &settings_, &printer_data_));
  EXPECT_EQ(G(DDMID_PAPER_SIZE), 1);
  EXPECT_EQ(GetText(DDMID_FORM_NAME, &settings_), u"Letter");
}

TEST_F(SyncTest, PrinterPaperFieldsFromALongDevmode) {
  // The printer's DEVMODE claims more private bytes than a SettingsBuffer
  // holds; the fields still come from its public part.
  std::vector<BYTE> big(220 + 6000);
  auto* dm = reinterpret_cast<DEVMODEW*>(big.data());
  dm->dmSize = 220;
  dm->dmDriverExtra = 6000;
  dm->dmFields = DM_PAPERSIZE | DM_FORMNAME;
  dm->dmPaperSize = 1;
  dm->dmPaperLength = 2794;
  dm->dmPaperWidth = 2159;
  // Copies six characters and no terminator; the zeroed vector provides the end of the string.
  std::u16string(u"Letter").copy(dm->dmFormName, 6);
  ctl::PrinterSetup setup;
  setup.name = u"Big";
  setup.driver_name = u"Vorn M640xe PCL XL";
  setup.config = {"", {}, u"host.dll"};
  setup.data = {{}, {}, u"TEST.DDD"};
  setup.devmode = big;
  ASSERT_EQ(ctl::InstallPrinter(setup), DWORD(ERROR_SUCCESS));
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Big", &printer, nullptr));
  printers_.push_back(printer);
  // Reads from the printer just opened, not from the fixture's own.
  ASSERT_TRUE(cat_TakePrinterPaperFields(db_, &settings_, &printer_data_, printer));
  EXPECT_EQ(G(DDMID_PAPER_SIZE), 1);
  EXPECT_EQ(G(DDMID_PAPER_LENGTH), 2794);
  EXPECT_EQ(G(DDMID_PAPER_WIDTH), 2159);
  EXPECT_EQ(GetText(DDMID_FORM_NAME, &settings_), u"Letter");
  // Without a printer handle there is no DEVMODE to take fields from, and the call fails.
  EXPECT_FALSE(cat_TakePrinterPaperFields(db_, &settings_, &printer_data_, nullptr));
}

}  // namespace
