// The spooler's forms, the paper list against a spooler with built-in and
// user forms, with user-defined papers named in the settings, and the
// resolution list.
#include "ddd_fixture.h"

#include "description/ddd_db.h"
#include "stores/pds.h"

#include <platform/control/spool.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using ddd_testing::DescriptionTest;
using ddd_testing::Header;

// Papers name their sizes by pair id, in tenths of a millimetre: pair 2 is 210 x 297 mm. Papers
// 120 and 200 share pair 3, so they differ in whether the spooler has a form of their name. Papers
// 262 and 263 share pair 4, whose first size is listed when no form supplies another.
const std::string kPapers = R"(
pairs:
  - {id: 1, first: [2159, 2794], second: [2159, 2794]}
  - {id: 2, first: [2100, 2970], second: [2100, 2970]}
  - {id: 3, first: [2000, 6000], second: [2000, 6000]}
  - {id: 4, first: [900, 1480], second: [2159, 3556]}
papers:
  - {id: 1, name: Letter, size: 1, printable: 1, margins: 1}
  - {id: 9, name: A4, size: 2, printable: 2, margins: 2}
  - {id: 120, name: Banner, size: 3, printable: 3, margins: 3}
  - {id: 200, name: Poster, size: 3, printable: 3, margins: 3}
  - {id: 5, name: Legal Wide, size: 1, printable: 1, margins: 1}
  - {id: 262, name: User Size 1, size: 4, printable: 4, margins: 4}
  - {id: 263, name: User Size 2, size: 4, printable: 4, margins: 4}
document_settings:
  - {id: 8, name: Paper Size, default: 2, options: [letter, a4, banner, poster, legal, user1, user2]}
  - {id: 14, name: Resolution, default: 1, options: [r600, r1200]}
document_options:
  - {label: letter, name: Letter, link: {kind: 10, id: 1}, value: {short: 1}}
  - {label: a4, name: A4 (210 x 297 mm), link: {kind: 10, id: 9}, value: {short: 9}}
  - {label: banner, name: Banner, link: {kind: 10, id: 120}, value: {short: 120}}
  - {label: poster, name: "Poster of a size so large that its name runs past the sixty-four characters",
     link: {kind: 10, id: 200}, value: {short: 200}}
  - {label: legal, name: Legal Wide, link: {kind: 10, id: 5}, value: {short: 5}}
  - {label: user1, name: User 1, link: {kind: 10, id: 262}, value: {short: 262}}
  - {label: user2, name: User 2, link: {kind: 10, id: 263}, value: {short: 263}}
  - {label: r600, name: 600 dpi, value: {dword: 0x02580258}}
  - {label: r1200, name: 1200 x 600 dpi, value: {dword: 0x04B00258}}
)";

// Form numbers start at 1 and the user forms follow the built-in ones in the order SetUp adds
// them, so Banner is 119 and User Size 1 is 120.
constexpr WORD kBuiltinForms = 118;
constexpr WORD kBannerForm = kBuiltinForms + 1;     // the first user form
constexpr WORD kUserSize1Form = kBuiltinForms + 2;  // the second

struct Entry {
  WORD code;
  std::u16string name;
  LONG width, length;
};

class DddListsTest : public DescriptionTest {
 protected:
  // The printer has to be installed before it is opened, and AddForm needs its handle. The order
  // of the two AddForm calls fixes the form numbers the tests expect. If an assertion fails here
  // or in AddForm, googletest skips the test body and goes on to TearDown.
  void SetUp() override {
    DescriptionTest::SetUp();
    ctl::PrinterSetup setup;
    setup.name = u"M640xe";
    setup.driver_name = u"Vorn Color Laser M640xe PCL XL";
    ASSERT_EQ(ctl::InstallPrinter(setup), DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(OpenPrinterW(u"M640xe", &printer_, nullptr));
    AddForm(u"Banner", 200000, 600000);
    // This form is 100 x 150 mm while pair 4 starts at 90 x 148 mm, so the size in the list tells
    // whether the form or the paper record supplied it.
    AddForm(u"User Size 1", 100000, 150000);
    std::memset(settings_.get(), 0, sizeof(SettingsBuffer));
    std::memset(printerData_.get(), 0, sizeof(PrinterData));
  }

  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    DescriptionTest::TearDown();
  }

  // Sizes are in thousandths of a millimetre, a hundred times finer than the description's pairs:
  // 200000 here is 2000 there. The printable area is the whole sheet.
  void AddForm(const char16_t* name, LONG width, LONG length) {
    FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(name), {width, length}, {0, 0, width, length}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form)));
  }

  // Stores the user's name of user paper slot s.
  void NameUserPaper(WORD slot, const char16_t* name) {
    // For a text the 64-bit value carries the address of the characters. Copying the pointer into
    // a zeroed variable leaves the other bytes zero where a pointer is shorter than eight bytes.
    ULONGLONG value = 0;
    std::memcpy(&value, &name, sizeof name);
    // The size counts bytes and takes in the terminating null: Label gives (5 + 1) * 2 = 12.
    LONG size = static_cast<LONG>((std::char_traits<char16_t>::length(name) + 1) * sizeof(WCHAR));
    // Slot 0 is setting 5929 and belongs to paper 262, slot 1 is 5930 and belongs to paper 263.
    // Type 6 marks a text.
    ASSERT_EQ(dm_SetValue(static_cast<WORD>(5929 + slot), settings_.get(), printerData_.get(), 6,
                          size, &value),
              DMA_STATUS_OK);
  }

  // With null entries the list is counted and nothing is stored. Otherwise the vector must already
  // have room for the whole list, as its data pointer is handed over without a size.
  WORD Build(HANDLE printer, std::vector<PaperListEntry>* entries) {
    DescriptionDb db{&model, &companion, nullptr};
    return ddd_BuildPaperList(printer, settings_.get(), printerData_.get(), &db,
                              entries != nullptr ? entries->data() : nullptr);
  }

  static Entry Of(const PaperListEntry& e) { return {e.code, e.name, e.width, e.length}; }

  HANDLE printer_ = nullptr;
  std::unique_ptr<SettingsBuffer> settings_ = std::make_unique<SettingsBuffer>();
  std::unique_ptr<PrinterData> printerData_ = std::make_unique<PrinterData>();
};

void ExpectEntry(const Entry& got, const Entry& want, int row) {
  EXPECT_EQ(got.code, want.code) << "row " << row;
  EXPECT_EQ(got.name, want.name) << "row " << row;
  EXPECT_EQ(got.width, want.width) << "row " << row;
  EXPECT_EQ(got.length, want.length) << "row " << row;
}

TEST_F(DddListsTest, SpoolerForms) {
  FORM_INFO_1W* forms = nullptr;
  DWORD bytes = 0, count = 0;
  ASSERT_EQ(pds_EnumForms(printer_, &forms, &bytes, &count), PDS_OK);
  EXPECT_EQ(count, kUserSize1Form);
  EXPECT_EQ(std::u16string(forms[kBannerForm - 1].pName), u"Banner");
  GlobalFree(forms);
  // forms still holds the freed address here, so the null check below proves that a failed call
  // clears the pointer.
  EXPECT_EQ(pds_EnumForms(nullptr, &forms, &bytes, &count), PDS_NO_FORMS);
  EXPECT_EQ(forms, nullptr);
  struct {
    DWORD n;
    BOOL builtin;
  } cases[] = {{0, FALSE},
               {1, TRUE},
               {kBuiltinForms, TRUE},
               {kBannerForm, FALSE},
               {kUserSize1Form + 1, FALSE}};
  for (const auto& c : cases) EXPECT_EQ(pds_IsBuiltinForm(printer_, c.n), c.builtin) << c.n;
}

TEST_F(DddListsTest, PapersMergedWithTheSpoolerForms) {
  ASSERT_EQ(Open(Header() + kPapers), DDD_OK);
  ASSERT_TRUE(LoadStore());
  NameUserPaper(0, u"Label");
  NameUserPaper(1, u"Second");

  EXPECT_EQ(Build(printer_, nullptr), 7);  // counting
  std::vector<PaperListEntry> entries(7);
  ASSERT_EQ(Build(printer_, &entries), 7);
  // The rows keep the order of the description, with paper 5 after 200. Names come from the option
  // and not from the paper record, so paper 9 shows as A4 (210 x 297 mm).
  const Entry expected[] = {
      {1, u"Letter", 2159, 2794},
      {9, u"A4 (210 x 297 mm)", 2100, 2970},
      // Form 120 is no built-in form: the form named Banner gives the code.
      {kBannerForm, u"Banner", 2000, 6000},
      // No form is named Poster; the option's name is cut to 64 characters.
      {200, u"Poster of a size so large that its name runs past the sixty-four", 2000, 6000},
      // Form 5 is built in, whatever its name.
      {5, u"Legal Wide", 2159, 2794},
      // The user paper takes the form named like its record, the user's name.
      {kUserSize1Form, u"Label (100 x 150 mm)", 1000, 1500},
      // Without a form of its name: the paper's own code and smallest size.
      {263, u"Second (90 x 148 mm)", 900, 1480},
  };
  for (int i = 0; i < 7; ++i) ExpectEntry(Of(entries[i]), expected[i], i);
}

// One set-up in which something is missing or replaced. The flags say what is in place, count is
// the value returned and written the number of entries filled. These two can differ: a list that
// stops midway returns 0 but leaves what it had stored.
struct FailureCase {
  const char* name;
  bool withPapers, loadStore, printer, resources, badFormat;
  WORD count;
  int written;  // entries written before the list stopped
  const char16_t* userName;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DddPaperListFailureTest : public DddListsTest,
                                public ::testing::WithParamInterface<FailureCase> {};

// The order of the steps matters: the store is loaded and the user papers are named while the
// resource container is still in place, and it is deleted or replaced afterwards, just before the
// list is built.
TEST_P(DddPaperListFailureTest, StopsCleanly) {
  const FailureCase& c = GetParam();
  ASSERT_EQ(Open(Header() + (c.withPapers ? kPapers : std::string("pairs: [{id: 1}]\n"))), DDD_OK);
  if (c.loadStore) {
    ASSERT_TRUE(LoadStore());
    NameUserPaper(0, u"Label");
    NameUserPaper(1, u"Second");
  }
  if (!c.resources) {
    ASSERT_TRUE(DeleteFileW(u"C:\\Drivers\\testres.dll"));
  }
  if (c.badFormat) {
    ASSERT_FALSE(ctl::InstallModule("pcl_badformatres", u"C:\\Drivers", u"testres.dll").empty());
  }
  std::vector<PaperListEntry> entries(7);
  // The fill shows which entries were touched: none of the listed papers has the code 0xABAB, so
  // an entry that still reads 0xABAB was not written. In the row UserNameUnreadable entries 0 to 4
  // change while 5 and 6 keep the pattern.
  std::memset(entries.data(), 0xAB, entries.size() * sizeof(PaperListEntry));
  EXPECT_EQ(Build(c.printer ? printer_ : nullptr, &entries), c.count);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(entries[i].code != 0xABAB, i < c.written) << "entry " << i;
  }
  if (c.userName != nullptr) {
    EXPECT_EQ(std::u16string(entries[5].name), c.userName);
  }
}

// A null printer handle does not bring the count to 0: 7 still comes back, though nothing is
// stored. The row names become part of the test names, so they hold letters and digits and no
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Rows, DddPaperListFailureTest,
    ::testing::Values(
        FailureCase{"FormsCannotBeEnumerated", true, true, false, true, false, 7, 0, nullptr},
        FailureCase{"NoPaperSizeSetting", false, true, true, true, false, 0, 0, nullptr},
        FailureCase{"NoResourceContainer", true, true, true, false, false, 0, 0, nullptr},
        FailureCase{"UserNameUnreadable", true, false, true, true, false, 0, 5, nullptr},
        // A format that would read a number as a text is not
        // filled: the user's name alone.
        FailureCase{"FormatWithOtherArgumentTypes", true, true, true, true, true, 7, 7, u"Label"}),
    [](const ::testing::TestParamInfo<FailureCase>& test) { return std::string(test.param.name); });

// A resolution is one 32-bit value in two halves: 0x04B00258 gives low 0x0258 = 600 and high
// 0x04B0 = 1200. Counting with a null array includes an option whose value is 16 bits wide, while
// filling leaves it out, hence 1 and 0 in the third row.
TEST_F(DddListsTest, Resolutions) {
  struct {
    const char* name;
    std::string source;
    WORD counted;  // with a null array
    WORD count;
    std::vector<ResolutionEntry> entries;
  } cases[] = {
      {"two resolutions", kPapers, 2, 2, {{600, 600}, {600, 1200}}},
      {"no resolution setting", "pairs: [{id: 1}]\n", 0, 0, {}},
      {"a 16-bit value",
       R"(
document_settings: [{id: 14, name: R, default: 1, options: [r]}]
document_options: [{label: r, name: R, value: {word: 600}}]
)",
       1,
       0,
       {}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Open(Header() + c.source), DDD_OK) << c.name;
    DescriptionDb db{&model, &companion, nullptr};
    EXPECT_EQ(ddd_GetResolutionList(&db, nullptr), c.counted) << c.name;
    std::vector<ResolutionEntry> entries(2);
    EXPECT_EQ(ddd_GetResolutionList(&db, entries.data()), c.count) << c.name;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(entries[i].low, c.entries[i].low) << c.name << " " << i;
      EXPECT_EQ(entries[i].high, c.entries[i].high) << c.name << " " << i;
    }
    ddd_ClosePair(&model, &companion);
  }
  EXPECT_EQ(ddd_GetResolutionList(nullptr, nullptr), 0);
}

}  // namespace
