// The PrinterData block in printer data: loading over the model's defaults
// with the user's own fields merged in, and saving without them.
#include "stores/pds.h"

#include "description/dm.h"
#include "stores/ureg.h"

#include "ddd_db_fixture.h"
#include "ddmid.h"

#include <platform/control/spool.h>

#include <memory>
#include <string>

namespace {

// Checks the PrinterData block on its way between printer data and the caller. pds_LoadPrinterData
// starts from the model's defaults, takes over a stored block if it fits and merges in the user's
// fields, and pds_SavePrinterData keeps those fields out of what it stores. The helpers reach
// single fields by number through dm_GetValue and dm_SetValue, which is why SetUp has to load the
// store first. Stored reads the raw block back without any merging.
class PdsPrinterDataTest : public ddb_testing::M640xeStoreTest {
 protected:
  // The base fixture comes first because it supplies printer_. The store and the resource module
  // are in place before the description is opened.
  void SetUp() override {
    M640xeStoreTest::SetUp();
    ASSERT_TRUE(LoadStore());
    ASSERT_FALSE(ctl::InstallModule("pxlres", ctl::DriverDirectory(), u"testres.dll").empty());
    db_ = ddd_OpenForPrinter(printer_);
    ASSERT_NE(db_, nullptr);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a failed assertion in SetUp, so the description may
    // never have been opened. It is closed before the base fixture is taken down.
    if (db_ != nullptr) ddd_CloseDb(db_);
    M640xeStoreTest::TearDown();
  }

  // The settings argument is null because these fields live in the PrinterData block alone.
  static ULONGLONG Number(PrinterData* block, WORD ddmid) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    EXPECT_EQ(dm_GetValue(ddmid, nullptr, block, &type, &size, &value), 0) << ddmid;
    return value;
  }
  // For a text field the value is an address, so the text is copied out before returning. A failed
  // read gives a marker that matches no expected text.
  static std::u16string Text(PrinterData* block, WORD ddmid) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    if (dm_GetValue(ddmid, nullptr, block, &type, &size, &value) != 0) return u"<unreadable>";
    return reinterpret_cast<const char16_t*>(value);
  }
  // The slot carries the address of the text, and the size is in bytes with the closing NUL:
  // "alice" is (5 + 1) * 2 = 12. A failed ASSERT in here leaves only this helper, not the test
  // that called it.
  static void SetText(PrinterData* block, WORD ddmid, const std::u16string& text) {
    ULONGLONG slot = reinterpret_cast<ULONGLONG>(text.c_str());
    ASSERT_EQ(
        dm_SetValue(ddmid, nullptr, block, VALTYPE_STRING, LONG((text.size() + 1) * 2), &slot), 0);
  }
  static void SetWord(PrinterData* block, WORD ddmid, WORD value) {
    ULONGLONG slot = value;
    ASSERT_EQ(dm_SetValue(ddmid, nullptr, block, VALTYPE_WORD, 2, &slot), 0);
  }
  // Going through pds_LoadPrinterData would merge the user's fields back in and hide what was
  // really stored.
  std::unique_ptr<PrinterData> Stored() {
    auto block = std::make_unique<PrinterData>();
    void* buffer = block.get();
    DWORD length = sizeof(PrinterData);
    EXPECT_TRUE(pds_ReadValue(printer_, &length, PDS_PRINTER_DATA, &buffer, TRUE));
    return block;
  }

  DescriptionDb* db_ = nullptr;
};

TEST_F(PdsPrinterDataTest, APrinterWithoutABlockGetsTheModelsDefaults) {
  auto block = std::make_unique<PrinterData>();
  ASSERT_TRUE(pds_LoadPrinterData(printer_, block.get(), db_));
  EXPECT_EQ(Number(block.get(), DDMID_PRINTER_DATA_SIZE), 4472u);
  EXPECT_EQ(Number(block.get(), DDMID_PRINTER_DATA_DRIVER_VERSION), 0x1013u);
  EXPECT_EQ(Number(block.get(), DDMID_PRINTER_DATA_FORMAT), 0x5020u);
}

// Byte 4445 tells the outcomes apart. The XOR makes it differ from the default, so after loading
// it equals the stored byte if the block was used and the default if it was dropped.
TEST_F(PdsPrinterDataTest, StoredBlocksAreTakenOnlyWhenTheyAreThisDriversAndWhole) {
  auto defaults = std::make_unique<PrinterData>();
  ASSERT_TRUE(pds_LoadPrinterData(printer_, defaults.get(), db_));
  const struct {
    const char* name;
    WORD driverVersion;
    DWORD extraBytes;
    bool kept;
  } cases[] = {{"this driver's block", 0x1013, 0, true},
               // An older driver's block of this layout is converted.
               {"an older driver's block", 0x1012, 0, true},
               {"a newer driver's block", 0x1014, 0, false},
               {"a block longer than 4472 bytes", 0x1013, 100, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The extra bytes make the stored value longer than the structure, 4572 instead of 4472, while
    // the block at its front stays valid.
    std::vector<BYTE> stored(sizeof(PrinterData) + c.extraBytes);
    auto* block = reinterpret_cast<PrinterData*>(stored.data());
    *block = *defaults;
    SetWord(block, DDMID_PRINTER_DATA_DRIVER_VERSION, c.driverVersion);
    SetText(block, 5129, u"Printer-wide group");  // a user field: taken from the user's store
    block->bytes[4445] ^= 0x5A;                   // a byte of the settings-lock field, printer-wide
    ASSERT_TRUE(pds_WriteValue(printer_, stored.data(), DWORD(stored.size()), PDS_PRINTER_DATA));
    auto loaded = std::make_unique<PrinterData>();
    ASSERT_TRUE(pds_LoadPrinterData(printer_, loaded.get(), db_));
    EXPECT_EQ(loaded->bytes[4445] == block->bytes[4445], c.kept);
    // The loaded block carries this driver's version in every case: an older block is brought up
    // to it, and a rejected one gives way to the defaults.
    EXPECT_EQ(Number(loaded.get(), DDMID_PRINTER_DATA_DRIVER_VERSION), 0x1013u);
  }
}

TEST_F(PdsPrinterDataTest, SavingKeepsTheUsersOwnFieldsOutOfPrinterData) {
  auto block = std::make_unique<PrinterData>();
  ASSERT_TRUE(pds_LoadPrinterData(printer_, block.get(), db_));
  // Two fields that belong to the user, and below them one printer-wide byte, so that a single
  // save shows both treatments.
  SetText(block.get(), DDMID_ACCOUNT_OWNER_NAME, u"alice");
  SetText(block.get(), DDMID_ACCOUNT_PASSWORD, u"c2VjcmV0");  // a scrambled value of the user's
  block->bytes[4445] ^= 0x5A;
  // The user's fields have to be replaced for storing, but the caller goes on using this block, so
  // it is compared byte by byte afterwards.
  const PrinterData before = *block;
  ASSERT_TRUE(pds_SavePrinterData(printer_, block.get(), TRUE));
  EXPECT_EQ(memcmp(&before, block.get(), sizeof before), 0) << "the caller's block is unchanged";
  auto stored = Stored();
  // In place of the user's entries, the stored block holds "User" as the owner name and an empty
  // password.
  EXPECT_EQ(Text(stored.get(), DDMID_ACCOUNT_OWNER_NAME), u"User");
  EXPECT_EQ(Text(stored.get(), DDMID_ACCOUNT_PASSWORD), u"");
  EXPECT_EQ(stored->bytes[4445], before.bytes[4445]);
  // With FALSE as the last argument the call fails for the same block.
  EXPECT_FALSE(pds_SavePrinterData(printer_, block.get(), FALSE));

  DWORD type = 0;
  WCHAR name[128] = {};
  DWORD needed = 0;
  // The printer must also hold the driver's name under this value after the save, stored as text.
  ASSERT_EQ(GetPrinterDataW(printer_, u"SPLUserModePrinterDriver", &type,
                            reinterpret_cast<BYTE*>(name), sizeof name, &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(type, DWORD(REG_SZ));
}

TEST_F(PdsPrinterDataTest, LoadingMakesThePrinterIdOnlyForAnAdministrator) {
  auto block = std::make_unique<PrinterData>();
  ASSERT_TRUE(pds_LoadPrinterData(printer_, block.get(), db_));
  // A stored block is put in place before either of the loads that are compared, so those two
  // differ in the caller's rights alone.
  ASSERT_TRUE(pds_WriteValue(printer_, block.get(), sizeof(PrinterData), PDS_PRINTER_DATA));

  ctl::SetPrinterAdministration(false);
  HANDLE user = nullptr;
  // This handle is opened after the rights were taken away, so it belongs to an ordinary user.
  ASSERT_TRUE(OpenPrinterW(kPrinterName, &user, nullptr));
  ASSERT_TRUE(pds_LoadPrinterData(user, block.get(), db_));
  BYTE id[UREG_ID_BYTES];
  // Loading still succeeds for that user, it just leaves no printer id behind.
  EXPECT_FALSE(ureg_ReadPrnId(user, id));
  ClosePrinter(user);

  ctl::SetPrinterAdministration(true);
  // The same load with administration rights does create the id.
  ASSERT_TRUE(pds_LoadPrinterData(printer_, block.get(), db_));
  EXPECT_TRUE(ureg_ReadPrnId(printer_, id));
}

}  // namespace
