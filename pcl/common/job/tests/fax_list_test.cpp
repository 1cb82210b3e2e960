// The direct-fax send list: blocks checked before an entry is read, packed
// from and unpacked into a sheet's list in order, the destination lines of
// a fax model's PJL header (with texts that would break a PJL line), and
// the destination texts of the job identity.
#include "stores/blob.h"
#include "ddd_db_fixture.h"
#include "ddmid.h"
#include "job/fax.h"
#include "pjl_fixture.h"
#include "job/tkt.h"
#include "util/ui_services.h"

#include <platform/control/modules.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using pjl_testing::Composed;
using pjl_testing::PjlTest;

// The zeroed entry supplies the terminators, since only the characters themselves are copied.
// Nothing checks the length, so a caller's text must fit its field; the longest number passed in
// here has 128 characters.
DFaxEntry Entry(const std::u16string& number, const std::u16string& name = u"") {
  DFaxEntry entry{};
  std::copy(number.begin(), number.end(), entry.number);
  std::copy(name.begin(), name.end(), entry.name);
  return entry;
}

// A block of the given entries, as the sheet packs it.
std::vector<BYTE> Block(const std::vector<DFaxEntry>& entries) {
  // The zero fill covers header bytes that the header struct does not set, and an empty entry list
  // gives a block of the header alone.
  std::vector<BYTE> block(FAX_LIST_HEADER_BYTES + entries.size() * FAX_ENTRY_BYTES, 0);
  DFaxListHeader header{};
  // Seven characters and their terminator, at two bytes each, make the 16 bytes of the tag.
  std::memcpy(header.tag, u"DFAX001", 16);
  header.count = static_cast<WORD>(entries.size());
  std::memcpy(block.data(), &header, sizeof header);
  // Entries lie back to back after the header, so entry 2 starts at FAX_LIST_HEADER_BYTES + 2 *
  // FAX_ENTRY_BYTES. The tests that cut or alter a block depend on this layout.
  for (size_t i = 0; i < entries.size(); ++i)
    std::memcpy(block.data() + FAX_LIST_HEADER_BYTES + i * FAX_ENTRY_BYTES, &entries[i],
                FAX_ENTRY_BYTES);
  return block;
}

// Reads up to the terminator, so the entry must hold an ended number.
std::u16string NumberOf(const DFaxEntry& entry) { return entry.number; }

TEST(FaxListTest, ABlockIsReadOnlyWhenItsTagAndSizeHoldItsEntries) {
  // Two entries are the base of the damaged blocks below. Each of those breaks one thing only, so
  // a refusal can be traced to a single check.
  const std::vector<BYTE> good = Block({Entry(u"0123"), Entry(u"0456")});
  struct Case {
    const char* name;
    std::vector<BYTE> block;
    bool read;
  } cases[] = {
      {"two entries", good, true},
      {"no entries", Block({}), true},
      {"another tag", good, false},
      {"cut inside the last entry", std::vector<BYTE>(good.begin(), good.end() - 1), false},
      {"a count beyond the block", good, false},
      {"shorter than the header", std::vector<BYTE>(good.begin(), good.begin() + 100), false},
  };
  // Byte 2 is the low byte of the tag's second character, which turns DFAX001 into DXAX001 and
  // leaves the size and count right.
  cases[2].block[2] = 'X';
  // The count follows the 16 tag bytes. Raising its low byte from 2 to 3 claims a third entry for
  // which the block has no bytes.
  cases[4].block[16] = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value that no case yields, so the check for 0 after a refusal proves that the
    // loader wrote the count itself.
    WORD count = 99;
    BYTE* list = fax_LoadSendList(nullptr, c.block.data(), DWORD(c.block.size()), &count);
    EXPECT_EQ(list != nullptr, c.read);
    if (list == nullptr) {
      EXPECT_EQ(count, 0);
      continue;
    }
    DFaxEntry entry{};
    for (WORD i = 0; i < count; ++i) EXPECT_TRUE(fax_GetListEntry(list, i, &entry));
    // The index equal to the count is the first one refused. For the block with no entries that is
    // index 0, although the list itself is not null.
    EXPECT_FALSE(fax_GetListEntry(list, count, &entry)) << "past the last entry";
    // The loaded list is the caller's to free; it is a separate allocation from the block it was
    // read from.
    GlobalFree(list);
  }
  // A text that fills its field without an end is read to the field's end.
  DFaxEntry full{};
  // Every character of the field is overwritten, so no terminator is left inside it.
  std::fill(std::begin(full.number), std::end(full.number), u'7');
  const std::vector<BYTE> unended = Block({full});
  DFaxEntry read{};
  ASSERT_TRUE(fax_GetListEntry(unended.data(), 0, &read));
  EXPECT_EQ(NumberOf(read).size(), 128u);
}

TEST(FaxListTest, APackedSheetListKeepsTheOrderOfItsDestinations) {
  DFaxSheetList sheet{};
  // Copies six characters without a terminator; the zeroed sheet provides it.
  std::copy_n(u"Head A", 6, sheet.headerA);
  sheet.entries = ui_KeyedListCreate();
  for (const char16_t* number : {u"1", u"2", u"3"}) {
    // Each entry is an allocation of its own that the list then holds. The test frees none of them
    // singly and leaves that to fax_FreeSheetList at the end.
    auto* entry = static_cast<DFaxEntry*>(GlobalAlloc(GPTR, sizeof(DFaxEntry)));
    *entry = Entry(number);
    ASSERT_TRUE(ui_KeyedListPush(sheet.entries, 0, 0xFFFF, entry));
  }
  BYTE* block = nullptr;
  DWORD size = 0;
  // The count is passed apart from the list and has to agree with it: three nodes pack as 3, while
  // asking for 4 below fails instead of padding the block.
  ASSERT_TRUE(fax_PackSendList(3, &sheet, &block, &size));
  EXPECT_EQ(size, FAX_LIST_HEADER_BYTES + 3 * FAX_ENTRY_BYTES);
  DFaxEntry entry{};
  std::vector<std::u16string> numbers;
  for (WORD i = 0; i < 3; ++i) {
    ASSERT_TRUE(fax_GetListEntry(block, i, &entry));
    numbers.push_back(NumberOf(entry));
  }
  EXPECT_THAT(numbers, ::testing::ElementsAre(u"1", u"2", u"3"));
  BYTE* none = nullptr;
  EXPECT_FALSE(fax_PackSendList(4, &sheet, &none, &size)) << "fewer nodes than the count";
  EXPECT_FALSE(fax_PackSendList(FAX_MAX_DESTINATIONS + 1, &sheet, &none, &size));

  // Unpacked into another sheet list and packed again: the same block.
  DFaxSheetList again{};
  ASSERT_TRUE(fax_UnpackSendList(block, &again));
  EXPECT_EQ(std::u16string(again.headerA), u"Head A");
  BYTE* repacked = nullptr;
  ASSERT_TRUE(fax_PackSendList(3, &again, &repacked, &size));
  // The comparison takes in the header as well as the entries, so the tag, the count and the
  // header text must also survive the round trip.
  EXPECT_EQ(std::memcmp(block, repacked, size), 0);
  GlobalFree(repacked);
  GlobalFree(block);
  fax_FreeSheetList(&again);
  fax_FreeSheetList(&sheet);
}

// Each number becomes four digits and the commas vanish, so 1,23 gives 0001 and 0023 run together.
// An empty item, an empty list, a three-digit number and a twenty-first number are each refused.
TEST(FaxListTest, NumberListsArePaddedInGroupsOfFour) {
  struct Case {
    const char16_t* list;
    const char16_t* padded;  // null: refused
  } const cases[] = {
      {u"1,23", u"00010023"},
      {u"7", u"0007"},
      {u"1,,2", nullptr},
      {u"123", nullptr},
      {u"", nullptr},
      {u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", u"00010002000300040005000600070008000900100011001200130014001500160017001800190020"},
      {u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", nullptr},
  };
  for (const Case& c : cases) {
    // Twenty numbers of four digits take 80 characters, plus one for the terminator.
    WCHAR out[81] = {};
    const BOOL ok = fax_PadNumberList(c.list, out);
    EXPECT_EQ(ok != FALSE, c.padded != nullptr);
    if (c.padded != nullptr) {
      EXPECT_EQ(std::u16string(out), c.padded);
    }
  }
}

// The destination lines of one entry each, in both forms and with texts
// that would end a PJL line or start a command if they went out as typed.
TEST(FaxListTest, ADestinationLineHoldsItsItemsAndNothingThatBreaksTheHeader) {
  FaxPrefixSettings prefixes{};
  std::copy_n(u"9", 1, prefixes.first);
  prefixes.firstLine = 1;
  // Fills items 1, 3 and 5. In the expected line, {10007100010023} is item 1, number 0007, flag 1
  // and the padded list 0001 0023; selector 2 of item 3 comes out as {34}, and the note as
  // {5memo}.
  auto items = [](DFaxEntry entry) {
    entry.itemKind = 2;
    entry.item1Number = 7;
    entry.item1Flag = 1;
    std::copy_n(u"1,23", 4, entry.item1List);
    entry.item3 = 2;
    std::copy_n(u"memo", 4, entry.item5);
    return entry;
  };
  DFaxEntry quoted = Entry(u"0123");
  // Kind 1 puts the number in single quotes and leaves out the items in braces that other entries
  // get.
  quoted.kind = 1;
  DFaxEntry prefixed = Entry(u"555");
  // Prefix kind 2 takes the first prefix of the settings: 9 goes before 555, and its line setting
  // turns {20} into {21}.
  prefixed.prefixKind = 2;
  DFaxEntry badSelector = Entry(u"1");
  badSelector.item3 = 3;
  // The number alone takes 128 bytes, and {20}{30} adds eight more, which goes over the limit and
  // fails the line.
  DFaxEntry longItems = Entry(std::u16string(128, u'1'));
  // Carriage return, line feed and escape each become a space, and the double quote becomes an
  // apostrophe. Otherwise the quote would close the job attribute early and the line break would
  // let the rest be read as a PJL command.
  const std::u16string breaking = u"12\r\n@PJL SET QTY=99\x1b%-12345X\"";
  DFaxEntry braced = Entry(u"1{5x}");
  // The closing and opening braces would end item 5 and begin an item 6. They go out as
  // parentheses, so the whole text stays inside the note.
  std::copy_n(u"memo}{6added", 12, braced.item5);
  struct Case {
    const char* name;
    DFaxEntry entry;
    INT form;
    BOOL jobAttr;
    const char* line;  // null: the line fails
  } const cases[] = {
      {"one quoted item", quoted, 1, FALSE, "@FANU='0123'\r\n"},
      {"one quoted item, in a job attribute", quoted, 1, TRUE,
       "@PJL SET JOBATTR=\"@FANU='0123'\"\r\n"},
      {"a prefix and its line flag", prefixed, 1, FALSE, "@FANU=9555{21}{30}\r\n"},
      {"the item-1 list and a note", items(Entry(u"8")), 1, FALSE,
       "@FANU=8{10007100010023}{20}{34}{5memo}\r\n"},
      {"an item-3 selector of no meaning", badSelector, 1, FALSE, nullptr},
      {"items longer than 128 bytes", longItems, 1, FALSE, nullptr},
      {"line breaks, an exit and a quote in the number", Entry(breaking), 1, TRUE,
       "@PJL SET JOBATTR=\"@FANU=12  @PJL SET QTY=99 %-12345X'{20}{30}\"\r\n"},
      {"braces in the number and a note add no item", braced, 1, FALSE,
       "@FANU=1(5x){20}{30}{5memo)(6added}\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One byte more than the limit of 512 passed below, for the terminator; the returned length
    // does not count it.
    char line[513] = {};
    const INT length = fax_BuildDestinationLine(c.form, &c.entry, &prefixes, 512, c.jobAttr, 0, line);
    if (c.line == nullptr) {
      // A failed line may return zero or a negative value, so callers have to test for a length
      // above zero.
      EXPECT_LE(length, 0);
      continue;
    }
    EXPECT_EQ(std::string(line), c.line);
    EXPECT_EQ(length, INT(std::strlen(c.line)));
  }
  // Form 2 scrambles item 6: its plain text never reaches the line.
  DFaxEntry secret = Entry(u"1");
  std::copy_n(u"private", 7, secret.item6);
  char line[513] = {};
  ASSERT_GT(fax_BuildDestinationLine(2, &secret, &prefixes, 512, FALSE, 0, line), 0);
  // A search backwards from position 0 can match only at the start, which makes this a prefix
  // test. What follows {6 is left open, as the test fixes only that it is not the plain text.
  EXPECT_EQ(std::string(line).rfind("@FAEN=1{20}{30}{6", 0), 0u) << line;
  EXPECT_EQ(std::string(line).find("private"), std::string::npos);
  // A line longer than the limit is not written.
  EXPECT_EQ(fax_BuildDestinationLine(1, &quoted, &prefixes, 10, FALSE, 0, line), 0);
}

// A fax model's header writes one line per destination of the job's range.
class FaxHeaderTest : public PjlTest {
 protected:
  void SetUp() override {
    PjlTest::SetUp();
    Describe("pjl_header_size: 4096, fax_capability: 1, fax_line_count: 4, fax_line_length: 200",
             "  - {id: 1, ddmid: 0, command: \"%JOBATTRS\", value: \"x\"}\n");
    SetText(5141, u"0");
    SetText(5143, u"");
    list_ = Block({Entry(u"111"), Entry(u"222"), Entry(u"333")});
    // The range points into the storage of list_, so a test that assigns a new list must set the
    // range again.
    range_ = {0, 2, list_.data()};
    // The context keeps the address of range_, so a test can change the range between calls to
    // Compose without hooking it up again.
    context_.faxRange = &range_;
  }
  std::vector<BYTE> list_;
  FaxDestinationRange range_{};
};

TEST_F(FaxHeaderTest, EachDestinationOfTheRangeIsOneLine) {
  // First and last are both inclusive and count from 0. The block always holds three entries: a
  // range that does not fit the destination count fails the header, while a count of 4 that
  // disagrees with the block still gives a header, only without destination lines.
  struct Case {
    const char* name;
    WORD destinations;
    WORD first, last;
    INT status;  // 0: written
    const char* lines;
  } const cases[] = {
      {"three of three", 3, 0, 2, 0, "@FANU=111{20}{30}\r\n@FANU=222{20}{30}\r\n@FANU=333{20}{30}\r\n"},
      {"the second alone", 3, 1, 1, 0, "@FANU=222{20}{30}\r\n"},
      {"a range past the count", 2, 0, 2, PJL_E_MODEL, ""},
      {"a range that runs backwards", 3, 2, 1, PJL_E_MODEL, ""},
      {"a list of another length", 4, 0, 2, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWord(DDMID_DESTINATION, c.destinations);
    range_.first = c.first;
    range_.last = c.last;
    const Composed composed = Compose();
    if (c.status != 0) {
      EXPECT_EQ(composed.status, c.status);
      continue;
    }
    ASSERT_GE(composed.status, 0);
    EXPECT_EQ(Records(composed), c.lines);
  }
}

TEST_F(FaxHeaderTest, MoreDestinationsThanTheHeaderHoldsFailTheHeader) {
  // Each line takes 116 bytes: six for @FANU=, 100 digits, eight for {20}{30} and two for the line
  // end. 35 lines fill 4060 of the 4096 bytes, and one more does not fit.
  std::vector<DFaxEntry> many(FAX_MAX_DESTINATIONS, Entry(std::u16string(100, u'5')));
  list_ = Block(many);
  // Set after the new list, because the assignment may have moved the storage that the old range
  // pointed to.
  range_ = {0, WORD(many.size() - 1), list_.data()};
  SetWord(DDMID_DESTINATION, WORD(many.size()));
  const Composed composed = Compose(4096);
  EXPECT_LT(composed.status, 0) << "a header that cannot hold them is not sent";
}

// The destination texts of the job identity: the name with the count of
// the other destinations, the number with its mark.
TEST_F(FaxHeaderTest, TheJobIdentityNamesTheFirstDestinationAndTheOthers) {
  // The module has to be installed before it can be loaded; the formatter is then handed it for
  // its resources.
  ASSERT_FALSE(ctl::InstallModule("pxlres", u"C:\\Drivers", u"pxlres.dll").empty());
  HMODULE resources = LoadLibraryExW(u"C:\\Drivers\\pxlres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(resources, nullptr);
  DFaxEntry kindOne = Entry(u"0123", u"Sales");
  kindOne.kind = 1;
  const std::vector<BYTE> list = Block({Entry(u"0456", u"A very long destination name"),
                                        kindOne,
                                        Entry(std::u16string(40, u'9'), u"Short")});
  // The count includes the entry at the index, so a count of 3 reads as 2 more. The long name is
  // cut to 20 characters and takes the short form +1, and a number too long for its field ends in
  // dots in place of etc.
  struct Case {
    WORD index, count;
    const char* name;
    const char* number;
  } const cases[] = {
      {1, 1, "Sales", "Ext. 0123"},
      {1, 3, "Sales and 2 more", "Ext. 0123 etc."},
      {0, 2, "A very long destinat +1", "0456 etc."},
      {2, 2, "Short and 1 more", "9999999999999999999999999 ..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char name[33] = {}, number[33] = {};
    ASSERT_TRUE(tkt_FormatFaxDestination(resources, list.data(), c.index, c.count, name, number,
                                         5139));
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(number, c.number);
  }
  char name[33], number[33];
  // The list has entries 0 to 2, so index 3 is refused even with a count of 1.
  EXPECT_FALSE(tkt_FormatFaxDestination(resources, list.data(), 3, 1, name, number, 5139));
  FreeLibrary(resources);
}

// A document's destinations kept with its settings blobs come back in the
// order they were added, from the per-user store and a transfer file.
class FaxBlobTest : public ddb_testing::M640xeStoreTest {};

TEST_F(FaxBlobTest, TheSheetsDestinationsTravelWithTheSettingsBlobs) {
  WCHAR file[MAX_PATH];
  ASSERT_TRUE(blob_CreateTransferFile(file));
  std::vector<BYTE> extension(BLOB_EXTENSION_BYTES, 7);
  DFaxSheetList sheet{};
  sheet.entries = ui_KeyedListCreate();
  for (const char16_t* number : {u"0123", u"0456"}) {
    auto* entry = static_cast<DFaxEntry*>(GlobalAlloc(GPTR, sizeof(DFaxEntry)));
    *entry = Entry(number);
    ASSERT_TRUE(ui_KeyedListPush(sheet.entries, 0, 0xFFFF, entry));
  }
  // A null path selects the printer's per-user store, any other path the transfer file. The casts
  // give both items one type, without which the braced list could not be deduced.
  for (LPCWSTR path : {static_cast<LPCWSTR>(nullptr), static_cast<LPCWSTR>(file)}) {
    SCOPED_TRACE(path == nullptr ? "per-user store" : "transfer file");
    ASSERT_TRUE(fax_SaveDocumentBlobs(printer_, path, BLOB_STORE_USER, &sheet, extension.data(),
                                      nullptr, 0));
    DFaxSheetList back{};
    std::vector<BYTE> readExtension(BLOB_EXTENSION_BYTES);
    void* tmb = nullptr;
    DWORD tmbLength = 0;
    ASSERT_TRUE(fax_LoadDocumentBlobs(printer_, path, BLOB_STORE_USER, &back, readExtension.data(),
                                      &tmb, &tmbLength));
    // The extension comes back (its leading version word is the store's).
    EXPECT_TRUE(std::equal(readExtension.begin() + 4, readExtension.end(), extension.begin() + 4));
    BYTE* block = nullptr;
    DWORD size = 0;
    // Packing the loaded list gives access by index, and it fails if fewer than two entries came
    // back.
    ASSERT_TRUE(fax_PackSendList(2, &back, &block, &size));
    DFaxEntry entry{};
    ASSERT_TRUE(fax_GetListEntry(block, 0, &entry));
    EXPECT_EQ(NumberOf(entry), u"0123");
    ASSERT_TRUE(fax_GetListEntry(block, 1, &entry));
    EXPECT_EQ(NumberOf(entry), u"0456");
    GlobalFree(block);
    // The load may hand back a block here, and the caller then owns it, just as it owns the loaded
    // sheet list.
    if (tmb != nullptr) GlobalFree(tmb);
    fax_FreeSheetList(&back);
  }
  EXPECT_FALSE(fax_SaveDocumentBlobs(nullptr, nullptr, BLOB_STORE_USER, &sheet, extension.data(),
                                     nullptr, 0))
      << "neither a printer nor a path";
  fax_FreeSheetList(&sheet);
}

}  // namespace
