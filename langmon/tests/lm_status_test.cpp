/*
 * Checks the status items an open port carries: finding a row by name and model mask, storing
 * values, and the resets that turn the printer's status words into item values. Most tests open a
 * "FILE:" port, set state through the library's calls, then read the raw bytes of the rows back.
 * The status words have to be set before a reset runs, since the reset decides by them. The last
 * test stands apart and matches driver names kept in the registry.
 */
#include "lm_fixture.h"

#include <cstring>
#include <thread>

namespace {

using StatusTest = vorn::testing::MonitorTest;

// Reads the 4-byte word at `index`, so Word(status, 2) takes bytes 8 to 11. Nothing here checks
// the pointer or the length: the row must already hold at least (index + 1) * 4 bytes.
DWORD Word(const LmStatusItem* row, size_t index = 0) {
  DWORD value = 0;
  std::memcpy(&value, row->data + index * 4, 4);
  return value;
}

// Goes by the row's fixed `size`, so a row of size 0 gives true without its data being touched.
bool AllFF(const LmStatusItem* row) {
  for (LONG i = 0; i < row->size; ++i) {
    if (row->data[i] != 0xFF) {
      return false;
    }
  }
  return true;
}

TEST_F(StatusTest, TemplateHasEveryRowOnce) {
  ctl::AddPort({.name = u"FILE:"});
  LmPortContext* port = Open(u"FILE:");
  ASSERT_NE(port, nullptr);
  size_t rows = 0;
  // The table has no stored length; a row with a null name ends it.
  for (LmStatusItem* row = port->status_items; row->name != nullptr; ++row) {
    ++rows;
    // Both sides are booleans: the lookup must return this very row exactly when its mask equals
    // kLmAllModels. Two such rows with one name would fail, as a single result cannot equal both
    // addresses.
    EXPECT_EQ(LmLookupStatusItem(row->name, port->status_items, port) == row,
              !LmMaskDiffers(row->model_mask, kLmAllModels))
        << row->name;
  }
  EXPECT_EQ(rows, 48u);
}

TEST_F(StatusTest, LookupHonoursCaseAndModel) {
  ctl::AddPort({.name = u"FILE:"});
  LmPortContext* port = Open(u"FILE:");
  ASSERT_NE(port, nullptr);
  LmStatusItem* table = port->status_items;
  EXPECT_NE(LmLookupStatusItem("PrinterStatus", table, port), nullptr);
  EXPECT_EQ(LmLookupStatusItem("printerstatus", table, port), nullptr);
  EXPECT_EQ(LmLookupStatusItem("NoSuchItem", table, port), nullptr);
  // An unknown device sees only the items of every model.
  for (const char* name : {"OppPaperType5", "OppPowerSaveTime2"}) {
    EXPECT_EQ(LmLookupStatusItem(name, table, port), nullptr) << name;
  }
  EXPECT_NE(LmLookupStatusItem("OppPaperType4", table, port), nullptr);
  // The same table pointer serves both halves of the test, so the model filter works at lookup
  // time and follows a later change of the port's mask.
  port->device_mask = kLmOwnModel;
  for (const char* name : {"OppPaperType5", "OppPowerSaveTime2"}) {
    EXPECT_NE(LmLookupStatusItem(name, table, port), nullptr) << name;
  }
  // A node's mask counts before the device's.
  LmPrinterNode node{};
  // The port still has the own-model mask that found this item above, so the null result can come
  // only from the node's mask.
  node.model_mask = {0, 0};
  EXPECT_EQ(LmLookupStatusItemForNode("OppPaperType5", table, &node, port), nullptr);
}

TEST_F(StatusTest, SizeAndStoreRules) {
  ctl::AddPort({.name = u"FILE:"});
  LmPortContext* port = Open(u"FILE:");
  LmStatusItem* table = port->status_items;
  // Counted values are never allocated by the lookup; without data their size is undefined.
  EXPECT_EQ(LmFindStatusItem("PrinterOptConfig", table, port, true), nullptr);
  // The plain lookup returns the row even though it has no data, where the find above gave null
  // for the same name.
  LmStatusItem* options = LmLookupStatusItem("PrinterOptConfig", table, port);
  EXPECT_EQ(options->data, nullptr);
  EXPECT_EQ(LmStatusItemSize(options), 0xFFFFFFFFu);
  // A count of 2 in the first word, then two entries of 8 bytes: 4 + 2 * 8 = 20, the size expected
  // once it is stored.
  const BYTE two_options[4 + 16] = {2, 0, 0, 0,  1,  2,  3,  4,  5,  6,
                                    7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(LmStoreStatusItemValue(options, two_options, false), 1u);
  EXPECT_EQ(LmStatusItemSize(options), 20u);
  EXPECT_EQ(LmStoreStatusItemValue(options, two_options, false), 0u);  // unchanged
  EXPECT_EQ(LmStoreStatusItemValue(options, two_options, true), 1u);   // forced

  LmStatusItem* page_count = LmLookupStatusItem("PageCount", table, port);
  const DWORD pages = 1234;
  EXPECT_EQ(LmStoreStatusItemValue(page_count, &pages, false), 1u);
  EXPECT_EQ(Word(page_count), 1234u);
  EXPECT_EQ(LmStoreStatusItemValue(page_count, &pages, false), 0u);
  // Items of size 0 never hold data.
  LmStatusItem* name = LmLookupStatusItem("PrinterName", table, port);
  // Size 0 wins over the force argument.
  EXPECT_EQ(LmStoreStatusItemValue(name, &pages, true), 0u);
  EXPECT_EQ(LmFindStatusItem("PrinterName", table, port, true), nullptr);

  // Cleared first, because the stores above may have left it set.
  page_count->dirty = 0;
  LmMarkDeviceItemsDirty(table);
  EXPECT_EQ(page_count->dirty, 1u);  // kind 9
}

TEST_F(StatusTest, ErrorResetByStatusWords) {
  ctl::AddPort({.name = u"FILE:"});
  LmPortContext* port = Open(u"FILE:");
  LmStatusItem* table = port->status_items;
  port->device_mask = kLmOwnModel;  // a readable own-model device
  struct Row {
    const char* name;
    // Passed to LmSetPrinterStatus in this order and counted from 0, so 0x10000 in the last place
    // is "word 2".
    DWORD words[3];
    const char* kept;  // the item whose error is still on
  } rows[] = {
      {"paper jam in word 2", {0, 0, 0x10000}, "ErrPaperJam"},
      {"paper jam in word 1", {0, 0x8, 0}, "ErrPaperJam"},
      {"bin error", {0, 0x4000, 0}, "ErrBinError"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The find is used here, not the plain lookup, because the memcpy below needs a buffer to
    // write to.
    LmStatusItem* kept = LmFindStatusItem(row.kept, table, port, true);
    const DWORD on = 1;
    // Seeded with 1, so that a reset to the all-ones default would show.
    std::memcpy(kept->data, &on, 4);
    LmSetPrinterStatus(port, row.words[0], row.words[1], row.words[2], false);
    ASSERT_TRUE(LmResetErrorItems(port, true));
    EXPECT_EQ(Word(kept), 1u);
  }
  // All clear: every error item but the cover goes back to its default; the
  // status block keeps supplies, periodic change and hardware error.
  for (const char* name : {"ErrSupplies", "ErrPeriodicChange", "ErrHWError", "ErrCoverOpen"}) {
    // Zero differs from the all-ones default, so a zero after the reset shows that the item was
    // left alone.
    std::memset(LmFindStatusItem(name, table, port, true)->data, 0, 4);
  }
  LmSetPrinterStatus(port, 0, 0, 0, false);
  ASSERT_TRUE(LmResetErrorItems(port, true));
  for (const char* name : {"ErrPaperJam", "ErrPaperSizeError", "ErrNoPaper2", "ErrBinError"}) {
    EXPECT_TRUE(AllFF(LmLookupStatusItem(name, table, port))) << name;
  }
  for (const char* name : {"ErrSupplies", "ErrPeriodicChange", "ErrHWError", "ErrCoverOpen"}) {
    EXPECT_EQ(Word(LmLookupStatusItem(name, table, port)), 0u) << name;
  }
  // A device that cannot be read: cover and supplies become unknown.
  LmSetFlags(port, kLmNoAnswer);
  ASSERT_TRUE(LmResetErrorItems(port, false));
  EXPECT_TRUE(AllFF(LmLookupStatusItem("ErrCoverOpen", table, port)));
  EXPECT_TRUE(AllFF(LmLookupStatusItem("ErrSupplies", table, port)));
  // Published at once; a port without printer nodes counts it as served.
  EXPECT_EQ(LmLookupStatusItem("ErrSupplies", table, port)->dirty, 0u);
}

TEST_F(StatusTest, DisplayResetGivesTheDefaultBins) {
  ctl::AddPort({.name = u"FILE:"});
  LmPortContext* port = Open(u"FILE:");
  LmStatusItem* bins = LmLookupStatusItem("PrinterBinConfig", port->status_items, port);
  ASSERT_NE(bins->data, nullptr);  // reset when the port opened: no device known
  // A 4-byte count and five entries of 12 bytes: 4 + 5 * 12 = 64.
  EXPECT_EQ(LmStatusItemSize(bins), 64u);
  EXPECT_EQ(Word(bins), 5u);
  WORD output_id = 0;
  std::memcpy(&output_id, bins->data + 4, 2);
  EXPECT_EQ(output_id, 2001);
  EXPECT_EQ(bins->data[4 + 6], 0xFF);
  WORD tray4 = 0;
  // The fifth entry starts at 4 + 12 * 4 = 52, and the byte checked below is its seventh, at
  // offset 58.
  std::memcpy(&tray4, bins->data + 4 + 12 * 4, 2);
  EXPECT_EQ(tray4, 4);
  EXPECT_EQ(bins->data[4 + 12 * 4 + 6], 0xF9);
  EXPECT_EQ(Word(LmLookupStatusItem("TonerRemain", port->status_items, port)), 0xFFFFFFFFu);
  EXPECT_EQ(LmStatusItemSize(LmLookupStatusItem("PrinterDisplay", port->status_items, port)), 132u);
}

TEST_F(StatusTest, BusyBitChangesOnlyOnce) {
  ctl::AddPort({.name = u"FILE:"});
  LmPortContext* port = Open(u"FILE:");
  EXPECT_TRUE(LmSetPrinterBusy(port, true));
  // The result tells whether the bit changed, not whether the printer is busy.
  EXPECT_FALSE(LmSetPrinterBusy(port, true));
  LmStatusItem* status = LmLookupStatusItem("PrinterStatus", port->status_items, port);
  EXPECT_EQ(Word(status, 2), kLmStatusPrinting);
  EXPECT_EQ(status->dirty, 0u);  // published (to nobody: the port has no nodes)
  EXPECT_TRUE(LmSetPrinterBusy(port, false));
  EXPECT_EQ(Word(status, 2), 0u);
}

// The job's end marks the printer idle on the spooler's thread while the
// polling thread sets the same status words from what the printer said:
// each change is whole, and neither thread touches a value the other has
// just replaced.
TEST_F(StatusTest, AJobEndingWhileThePrinterReportsKeepsTheWordsWhole) {
  ctl::AddPort({.name = u"FILE:"});
  LmPortContext* port = Open(u"FILE:");
  ASSERT_NE(port, nullptr);
  constexpr int kRounds = 400;
  std::thread polling([port] {
    for (int i = 0; i < kRounds; ++i) {
      // Even rounds report offline and odd ones neutral; the last round, 399, is odd, which fixes
      // the final value of word 1.
      LmSetPrinterStatus(port, 0, i % 2 == 0 ? kLmStatusOffline : kLmStatusNeutral, 0, true);
      LmResetErrorItems(port, true);
      LmResetDisplayItems(port, true);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    LmSetPrinterBusy(port, i % 2 == 0);
  }
  // The rows may be read only after the join, as the other thread could still be replacing their
  // data.
  polling.join();
  LmStatusItem* status = LmLookupStatusItem("PrinterStatus", port->status_items, port);
  ASSERT_NE(status->data, nullptr);
  EXPECT_EQ(Word(status, 1), kLmStatusNeutral);  // the polling thread's last word
  // The printing bit is masked out, so either state of it passes; no other bit may be left in word
  // 2.
  EXPECT_EQ(Word(status, 2) & ~kLmStatusPrinting, 0u);
  EXPECT_EQ(Word(status, 0), 0u);
}

TEST_F(StatusTest, DriverModelComesFromThePrintersKey) {
  auto put_driver = [](const std::u16string& key_name, const std::u16string& driver) {
    HKEY key = nullptr;
    std::u16string path = u"System\\CurrentControlSet\\Control\\Print\\Printers\\" + key_name;
    // An ASSERT inside the lambda leaves only the lambda; the test itself runs on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The length is in bytes and counts the terminator: 26 characters give (26 + 1) * 2 = 54.
    RegSetValueExW(key, u"Printer Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(driver.c_str()),
                   static_cast<DWORD>((driver.size() + 1) * 2));
    RegCloseKey(key);
  };
  // A registry key name cannot contain a backslash, so the key has commas where the printer name
  // \\host\Office has backslashes.
  put_driver(u",,host,Office", u"Vorn Color Laser M640xe PS");
  // Differs from the name above in case alone and must not match.
  put_driver(u"Lower", u"vorn color laser m640xe ps");
  struct Row {
    const char16_t* printer;
    BOOL found;
  } rows[] = {
      {u"\\\\host\\Office", TRUE},
      {u"Lower", FALSE},
      {u"Missing", FALSE},
  };
  for (const Row& row : rows) {
    LmPrinterNode node{};
    // A marker value: a failed match has to leave it in place.
    node.model_mask = {7, 7};
    EXPECT_EQ(LmMatchPrinterDriverModel(row.printer, &node), row.found);
    EXPECT_FALSE(LmMaskDiffers(node.model_mask, row.found ? kLmOwnModel : LmModelMask{7, 7}));
  }
}

}  // namespace
