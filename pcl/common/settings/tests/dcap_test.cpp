// The device-capability queries over a small compiled model: each code's
// answer with and without the description, the settings and the printer's
// settings, the lists written to the caller's output, and the paper
// sources the constraint check leaves out.
#include "settings/dcap.h"

#include "cat_fixture.h"
#include "ddmid.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// Lengths are in tenths of a millimetre, so Letter is 2159 x 2794. Rules are named by their
// position, counted from 1: the manual feed's rule 4 is the last one and tests setting 13, while
// rules 1 to 3 hang on setting 265's option. That option and tray1 share the value 258, which ties
// the two source settings together. Most numbers here are repeated as expected answers in the
// tests, and ColourDeviceByClass also searches for the text of the colour_class entry, so both
// sides must change together.
const std::string kCapsModel = R"(header: {version: "T V:1.0.0", format: 0x1600, model: Caps Model}
companion: {name: TEST.DDC, version: "C V:1.0.0", format: 0x1600}
attributes:
  max_copies: 250
  colour_class: 18
  print_rate: 35
  os_switch: 1
pairs:
  - {id: 1, label: sz_letter, first: [2159, 2794], second: [2159, 2794]}
  - {id: 2, label: sz_a4, first: [2100, 2970], second: [2100, 2970]}
  - {id: 3, label: sz_a5, first: [1480, 2100], second: [1480, 2100]}
  - {id: 4, label: sz_long, first: [1000, 3556], second: [1000, 3556]}
papers:
  - {id: 1, name: Letter, size: sz_letter, printable: sz_letter, margins: sz_letter}
  - {id: 9, name: A4, size: sz_a4, printable: sz_a4, margins: sz_a4}
  - {id: 11, name: A5, size: sz_a5, printable: sz_a5, margins: sz_a5}
  - {id: 120, name: Long, size: sz_long, printable: sz_long, margins: sz_long}
document_settings:
  - {id: 8, name: Paper, style: 2, default: 2, options: [letter, a4, a5, long]}
  - {id: 13, name: Source, style: 2, default: 1, options: [auto, tray1, manual]}
  - {id: 14, name: Resolution, style: 2, default: 1, options: [dpi600, dpi1200]}
  - {id: 265, name: Driver Source, style: 2, default: 1, options: [dstray1]}
  - {id: 270, name: Probe, style: 2, default: 1, options: [probe0, probe1, probe2, probe3]}
document_options:
  - {label: letter, name: Letter, link: {kind: 10, id: 1}, value: {short: 1}}
  - {label: a4, name: A4, link: {kind: 10, id: 9}, value: {short: 9}}
  - {label: a5, name: A5, link: {kind: 10, id: 11}, value: {short: 11}}
  - {label: long, name: "Long paper whose name runs past the sixty-four characters of a slot", link: {kind: 10, id: 120}, value: {short: 120}}
  - {label: auto, name: Automatically Select, value: {short: 7}}
  - {label: tray1, name: Tray 1, value: {short: 258}}
  - {label: manual, name: Manual Feed In The Front Cover Slot, value: {short: 4},
     condition_rules: [4]}
  - {label: dpi600, name: 600 dpi, value: {dword: 0x02580258}}
  - {label: dpi1200, name: 1200 x 600 dpi, value: {dword: 0x025804B0}}
  - {label: dstray1, name: Tray 1, value: {word: 258}, condition_rules: [1, 2, 3]}
  - {label: probe0, name: None, value: {word: 0}}
  - {label: probe1, name: Forbidden, value: {word: 1}}
  - {label: probe2, name: Not Installed, value: {word: 2}}
  - {label: probe3, name: Warning, value: {word: 3}}
# Tray 1 of the driver's source setting conflicts with classes 1, 6 and 2 as
# setting 270 is 1, 2 or 3; the manual feed of dmDefaultSource with class 1
# when it is 1.
condition_rules:
  - condition: {number: 1, op: 1, ddmid: 265, value: {type: word}}
    flags: 1
    conditions: [{number: 1, op: 1, ddmid: 270, value: {word: 1}, link: 3}]
  - condition: {number: 1, op: 1, ddmid: 265, value: {type: word}}
    flags: 6
    conditions: [{number: 1, op: 1, ddmid: 270, value: {word: 2}, link: 3}]
  - condition: {number: 1, op: 1, ddmid: 265, value: {type: word}}
    flags: 2
    conditions: [{number: 1, op: 1, ddmid: 270, value: {word: 3}, link: 3}]
  - condition: {number: 1, op: 1, ddmid: 13, value: {type: short}}
    flags: 1
    conditions: [{number: 1, op: 1, ddmid: 270, value: {word: 1}, link: 3}]
)";

// The 64-character slots of a name list as texts (a full slot has no
// terminator).
std::vector<std::u16string> Slots(const std::vector<WCHAR>& chars, DWORD count, DWORD slot) {
  std::vector<std::u16string> names;
  for (DWORD i = 0; i < count; ++i) {
    // Slot i starts at i * slot, so the caller must pass at least count * slot characters.
    const auto start = chars.begin() + static_cast<std::ptrdiff_t>(i) * slot;
    // The search stops at the end of the slot. A name without a terminator thus gives exactly slot
    // characters and never runs on into the next name.
    names.emplace_back(start, std::find(start, start + slot, u'\0'));
  }
  return names;
}

class DcapTest : public cat_testing::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    Open(u"Caps", kCapsModel);
    FillDefaults(u"Caps");
  }

  // Only the description pointer follows the mask. The settings and the printer's settings are
  // passed even when their bits are clear, so a row such as "bins without settings" shows that the
  // mask decides what may be used, not a null pointer.
  DWORD Ask(WORD code, void* output = nullptr, DWORD have = DCAP_HAVE_ALL) {
    return dcap_Dispatch(printer_, code, output, have, &settings_, &printer_data_,
                         (have & DCAP_HAVE_DESCRIPTION) != 0 ? db_ : nullptr);
  }
};

// One row per code and set of valid inputs.
TEST_F(DcapTest, AnswersOfEachCodeWithAndWithoutItsInputs) {
  // The three values feed the duplex and staple rows below. Both rows expect 1, and the checks
  // after the loop change single values to turn the answers to 0.
  Set(DDMID_DUPLEX_UNIT, 1, &settings_, &printer_data_);
  Set(DDMID_STAPLER, 1, &settings_, &printer_data_);
  Set(DDMID_STAPLE_FINISHER, 1, &settings_, &printer_data_);
  DWORD osFields = 0;
  // The mask is read from the description instead of being written out, so the row for the fields
  // the OS allows follows whatever the database holds.
  ASSERT_TRUE(ddd_GetOsFeatureBits(db_, &osFields, DDB_OS_FIELDS_ALLOWED));
  const DWORD fields = DM_ORIENTATION | DM_COPIES;
  // Two fields alone make the settings' mask differ from the built-in 0x1FF13, so the DC_FIELDS
  // rows can tell where their answer came from.
  Set(DDMID_FIELDS, static_cast<LONG>(fields), &settings_);
  const DWORD none = 0;
  const DWORD description = DCAP_HAVE_DESCRIPTION;
  const DWORD all = DCAP_HAVE_ALL;
  const DWORD noPrinterData = DCAP_HAVE_DESCRIPTION | DCAP_HAVE_SETTINGS;
  // Several codes fall back in steps. DC_FIELDS gives the settings' mask when all inputs are
  // valid, the OS mask with a description alone and 0x1FF13 with nothing; DC_COPIES gives the
  // model's 250 or else 999. Codes with no built-in answer, such as DC_PRINTRATE or DC_BINS,
  // return DCAP_FAILED when an input they need is missing.
  struct Case {
    const char* name;
    WORD code;
    DWORD have;
    DWORD answer;
  } const cases[] = {
      {"copies of the model", DC_COPIES, description, 250},
      {"copies without description", DC_COPIES, none, 999},
      {"fields of the settings", DC_FIELDS, all, fields},
      {"fields the OS allows", DC_FIELDS, description, osFields},
      {"fields with nothing", DC_FIELDS, none, 0x1FF13},
      {"TrueType", DC_TRUETYPE, none, DCTT_DOWNLOAD | DCTT_SUBDEV},
      {"version of the settings", DC_VERSION, all,
       static_cast<DWORD>(Get(DDMID_DM_VERSION, &settings_))},
      {"version without settings", DC_VERSION, description, 0x500},
      {"driver of the settings", DC_DRIVER, all, 0x1013},
      {"driver without settings", DC_DRIVER, none, 0x1013},
      {"size of the settings", DC_SIZE, all, 220},
      {"size without settings", DC_SIZE, none, 220},
      {"extra of the settings", DC_EXTRA, all, 1312},
      {"extra without settings", DC_EXTRA, none, 1312},
      {"orientation", DC_ORIENTATION, none, 90},
      {"duplex unit installed", DC_DUPLEX, all, 1},
      {"duplex without printer settings", DC_DUPLEX, noPrinterData, DCAP_FAILED},
      {"staple with both set", DC_STAPLE, description | DCAP_HAVE_PRINTER_DATA, 1},
      {"staple without description", DC_STAPLE, DCAP_HAVE_SETTINGS | DCAP_HAVE_PRINTER_DATA,
       DCAP_FAILED},
      {"colour class 18", DC_COLORDEVICE, description, 1},
      {"colour without description", DC_COLORDEVICE, none, DCAP_FAILED},
      {"print rate", DC_PRINTRATE, description, 35},
      {"pages per minute", DC_PRINTRATEPPM, description, 35},
      {"print rate without description", DC_PRINTRATE, none, DCAP_FAILED},
      {"print rate unit without anything", DC_PRINTRATEUNIT, none, PRINTRATEUNIT_PPM},
      {"collate", DC_COLLATE, none, 1},
      {"file dependencies", DC_FILEDEPENDENCIES, none, 0},
      {"papers without printer settings", DC_PAPERS, noPrinterData, DCAP_FAILED},
      {"extent without settings", DC_MAXEXTENT, description | DCAP_HAVE_PRINTER_DATA, DCAP_FAILED},
      {"bins without settings", DC_BINS, description | DCAP_HAVE_PRINTER_DATA, DCAP_FAILED},
      {"resolutions without description", DC_ENUMRESOLUTIONS, none, DCAP_FAILED},
      {"media ready without description", DC_MEDIAREADY, none, DCAP_FAILED},
      {"n-up is not in the table", DC_NUP, all, DCAP_FAILED},
      {"code 0", 0, all, DCAP_FAILED},
  };
  // No output is passed, so this loop checks return values alone. A failing row is reported by its
  // name and the remaining rows still run.
  for (const Case& c : cases) EXPECT_EQ(Ask(c.code, nullptr, c.have), c.answer) << c.name;

  // The settings' own words, not the built-in ones.
  Set(DDMID_DM_VERSION, 0x401, &settings_);
  // The answer without settings is 0x500, so 0x401 can only have come from the settings.
  EXPECT_EQ(Ask(DC_VERSION), 0x401u);
  Set(DDMID_DUPLEX_UNIT, 0, &settings_, &printer_data_);
  // A missing unit is a real answer, 0, and differs from DCAP_FAILED, which the table expects when
  // the printer's settings are not valid.
  EXPECT_EQ(Ask(DC_DUPLEX), 0u);
  Set(DDMID_STAPLE_FINISHER, 2, &settings_, &printer_data_);
  // The stapler is still 1 here, so the finisher's value 2 alone takes the capability away.
  EXPECT_EQ(Ask(DC_STAPLE), 0u);
  // The file list is an empty one.
  WORD dependencies = 0xFFFF;
  // The word starts as 0xFFFF, so finding 0 in it afterwards proves that the call wrote an empty
  // list although it counts no files.
  EXPECT_EQ(Ask(DC_FILEDEPENDENCIES, &dependencies), 0u);
  EXPECT_EQ(dependencies, 0);
}

// The paper list: the count without an output, then codes, sizes and names
// in slots of 64 characters; the extents over the same list.
TEST_F(DcapTest, PaperListsAndExtents) {
  const DWORD count = Ask(DC_PAPERS);
  // This check has to stop the test, because the buffers below are sized from count.
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(Ask(DC_PAPERSIZE), count);
  EXPECT_EQ(Ask(DC_PAPERNAMES), count);

  // One element more than the list needs acts as a guard: it must still hold 0xEEEE after the
  // call, and it is dropped before the list is compared.
  std::vector<WORD> codes(count + 1, 0xEEEE);
  ASSERT_EQ(Ask(DC_PAPERS, codes.data()), count);
  EXPECT_EQ(codes[count], 0xEEEE) << "written past the list";
  codes.pop_back();
  EXPECT_THAT(codes, ElementsAre(1, 9, 11, 120));

  std::vector<POINT> sizes(count);
  ASSERT_EQ(Ask(DC_PAPERSIZE, sizes.data()), count);
  // Pairs can be compared and printed by the matcher directly; x carries the width and y the
  // length.
  std::vector<std::pair<LONG, LONG>> pairs;
  for (const POINT& p : sizes) pairs.emplace_back(p.x, p.y);
  EXPECT_THAT(pairs, ElementsAre(std::pair{2159, 2794}, std::pair{2100, 2970},
                                 std::pair{1480, 2100}, std::pair{1000, 3556}));

  // The filler makes the padding check below meaningful, since a zero at the end of Letter's slot
  // must have been written by the call.
  std::vector<WCHAR> names(count * DCAP_PAPER_NAME_CHARS, u'#');
  ASSERT_EQ(Ask(DC_PAPERNAMES, names.data()), count);
  // The long name is cut after 64 characters and fills its slot, so it has no terminator; the last
  // letter kept is the s of "slot".
  EXPECT_THAT(Slots(names, count, DCAP_PAPER_NAME_CHARS),
              ElementsAre(u"Letter", u"A4", u"A5",
                          u"Long paper whose name runs past the sixty-four characters of a s"));
  // A short name is padded with zeros to the end of its slot.
  EXPECT_EQ(names[DCAP_PAPER_NAME_CHARS - 1], 0);

  // Smallest and largest width and length, taken separately.
  EXPECT_EQ(Ask(DC_MINEXTENT), (2100u << 16) | 1000u);
  // The length is in the high word and the width in the low one. The largest width, 2159, is
  // Letter's and the largest length, 3556, is that of the long paper; likewise the smallest extent
  // joins the long paper's 1000 with A5's 2100. Neither pair is the size of a real paper in the
  // model.
  EXPECT_EQ(Ask(DC_MAXEXTENT), (3556u << 16) | 2159u);
}

TEST_F(DcapTest, ResolutionsAndEveryPaperName) {
  ASSERT_EQ(Ask(DC_ENUMRESOLUTIONS, nullptr, DCAP_HAVE_DESCRIPTION), 2u);
  // The count is of resolutions, and each takes two LONGs, so two resolutions need four elements.
  std::vector<LONG> pairs(4);
  ASSERT_EQ(Ask(DC_ENUMRESOLUTIONS, pairs.data(), DCAP_HAVE_DESCRIPTION), 2u);
  // The low word of the option's value comes first: 0x025804B0 splits into 0x04B0 = 1200 and
  // 0x0258 = 600, giving 1200 x 600.
  EXPECT_THAT(pairs, ElementsAre(600, 600, 1200, 600));

  // Unlike DC_PAPERS, which fails without the printer's settings, this code needs the description
  // alone.
  ASSERT_EQ(Ask(DC_MEDIAREADY, nullptr, DCAP_HAVE_DESCRIPTION), 4u);
  std::vector<WCHAR> names(4 * DCAP_PAPER_NAME_CHARS, u'#');
  ASSERT_EQ(Ask(DC_MEDIAREADY, names.data(), DCAP_HAVE_DESCRIPTION), 4u);
  EXPECT_EQ(Slots(names, 4, DCAP_PAPER_NAME_CHARS)[1], u"A4");
}

// The constraint check of each source decides whether it is listed: a
// source the driver's own setting also offers is checked as that setting
// (Tray 1, whose rules are those of setting 265's option), the others as
// dmDefaultSource.
TEST_F(DcapTest, SourcesTheConstraintRulesLeaveOut) {
  // With probe 1, rule 1 drops Tray 1 and rule 4 drops the manual feed. With 2 only rule 2
  // applies, so only Tray 1 goes. With 3, rule 3 applies with flags 2, which does not remove a
  // source. The automatic source has no rules and stays in every row. The manual feed's name is
  // cut to 23 characters, leaving room for a terminator, unlike a paper name.
  struct Case {
    const char* name;
    LONG probe;
    std::vector<WORD> codes;
    std::vector<std::u16string> names;
  } const cases[] = {
      {"no conflict",
       0,
       {7, 258, 4},
       {u"Automatically Select", u"Tray 1", u"Manual Feed In The Fron"}},
      {"forbidden", 1, {7}, {u"Automatically Select"}},
      {"not installed", 2, {7, 4}, {u"Automatically Select", u"Manual Feed In The Fron"}},
      {"a warning only",
       3,
       {7, 258, 4},
       {u"Automatically Select", u"Tray 1", u"Manual Feed In The Fron"}},
  };
  for (const Case& c : cases) {
    // This is setting 270 of the model, the one that each rule's condition tests.
    Set(DDMID_COLOR_MODE, c.probe, &settings_);
    const DWORD count = Ask(DC_BINS);
    // The buffers below take their size from count, so a wrong count ends the test before they are
    // filled.
    ASSERT_EQ(count, c.codes.size()) << c.name;
    std::vector<WORD> codes(count);
    EXPECT_EQ(Ask(DC_BINS, codes.data()), count) << c.name;
    EXPECT_EQ(codes, c.codes) << c.name;
    std::vector<WCHAR> names(count * DCAP_BIN_NAME_CHARS);
    EXPECT_EQ(Ask(DC_BINNAMES, names.data()), count) << c.name;
    EXPECT_EQ(Slots(names, count, DCAP_BIN_NAME_CHARS), c.names) << c.name;
  }
  // A check that cannot run (no printer to read stamps for) fails the list.
  EXPECT_EQ(dcap_Dispatch(nullptr, DC_BINS, nullptr, DCAP_HAVE_ALL, &settings_, &printer_data_, db_),
            DCAP_FAILED);
}

TEST_F(DcapTest, BinListsOnlyOfTheSourceSettings) {
  WORD count = 0;
  DcapBinOption* list = nullptr;
  // The loader gets no settings, so it cannot apply the constraint rules: all three options of the
  // source setting come back in the model's order.
  ASSERT_TRUE(dcap_LoadBinList(db_, DDMID_DEFAULT_SOURCE, &count, &list));
  ASSERT_EQ(count, 3);
  EXPECT_EQ(list[2].code, 4);
  EXPECT_EQ(std::u16string(list[1].name), u"Tray 1");
  EXPECT_EQ(list[0].marks, 0);
  // The list belongs to the caller and is released with the count it was loaded with.
  ddd_FreeRecordArray(count, list);
  // The paper setting exists in the model but is not a source setting, so it is refused. The list
  // pointer still held the released array before this call, so the null checked next must come
  // from the call itself.
  EXPECT_FALSE(dcap_LoadBinList(db_, DDMID_PAPER_SIZE, &count, &list));
  EXPECT_EQ(list, nullptr);
  EXPECT_FALSE(dcap_LoadBinList(nullptr, DDMID_DEFAULT_SOURCE, &count, &list));
}

// The colour classes the description may give.
TEST_F(DcapTest, ColourDeviceByClass) {
  // The class is kept as text because it is spliced into the model's source before compiling.
  struct Case {
    const char* attribute;
    DWORD answer;
  } const cases[] = {{"1", 0}, {"2", 1}, {"18", 1}, {"3", DCAP_FAILED}};
  int n = 0;
  for (const Case& c : cases) {
    std::string source = kCapsModel;
    // The length 16 is that of "colour_class: 18". If the model's entry were written differently,
    // find would return npos and replace would throw.
    source.replace(source.find("colour_class: 18"), 16,
                   std::string("colour_class: ") + c.attribute);
    // Each case gets its own printer and file name, Colour 0 to Colour 3, so that no case opens
    // the description of another. The single digit is enough for ten cases.
    const std::u16string name = u"Colour " + std::u16string(1, char16_t(u'0' + n++));
    HANDLE printer = InstallCompiled(name, source, name + u".DDD");
    ASSERT_NE(printer, nullptr);
    // This database is separate from the fixture's db_, so each pass closes its own.
    DescriptionDb* db = ddd_OpenForPrinter(printer);
    ASSERT_NE(db, nullptr);
    // Only the description is marked valid, so null settings may be passed.
    EXPECT_EQ(dcap_Dispatch(printer, DC_COLORDEVICE, nullptr, DCAP_HAVE_DESCRIPTION, nullptr,
                            nullptr, db),
              c.answer)
        << c.attribute;
    ddd_CloseDb(db);
  }
}

}  // namespace
