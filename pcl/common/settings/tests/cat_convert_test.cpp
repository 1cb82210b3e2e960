// The DEVMODE conversion worker, the version gate of stored settings, the
// printer's DEVMODE in this driver's format and the header check of print
// queries.
#include "cat_fixture.h"

#include "ddmid.h"
#include "stores/upg.h"

#include <vector>

namespace {

using cat_testing::SettingsTest;

using ConvertTest = cat_testing::FilledSettingsTest;

// Feeds stored settings blocks through the conversion functions and checks which outcome each
// picks: kept as it is, taken value by value, replaced by the model's defaults, or refused. The
// tables start from the fixture's filled blocks and change one thing per row, so the outcome can
// be put down to that change. Orientation serves as the marker: the defaults hold 1, the tests
// write 2, and what the output holds tells where it came from. The later tests reach the same
// decision through the worker's answer codes, through an installed printer and through the plain
// yes or no of the header check.
TEST_F(ConvertTest, DevmodeVersions) {
  const struct {
    const char* name;
    // Id of the one setting to overwrite in the old DEVMODE; 0 leaves the numbers as the defaults
    // have them.
    WORD ddmid;
    LONG value;
    const char16_t* model;
    INT result;
  } cases[] = {
      {"current", 0, 0, nullptr, UPG_COPIED},
      {"model name in other case", 0, 0, u"TEST MODEL", UPG_COPIED},
      {"another model", 0, 0, u"Other Model", UPG_DEFAULTS},
      {"newer driver", DDMID_PRIVATE_DRIVER_VERSION, 0x1014, nullptr, UPG_DEFAULTS},
      // Same layout from an older driver: taken value by value.
      {"older driver", DDMID_PRIVATE_DRIVER_VERSION, 0x1012, nullptr, UPG_CONVERTED},
      {"other format", DDMID_PRIVATE_FORMAT, 0x5004, nullptr, UPG_DEFAULTS},
      {"DEVMODE version", DDMID_DM_VERSION, 0x400, nullptr, UPG_DEFAULTS},
      {"small private part", DDMID_DRIVER_EXTRA, 68, nullptr, UPG_DEFAULTS},
      // The model name is read after the size check: a DEVMODE of another
      // size has none where it would be read.
      {"other size", DDMID_DEVMODE_SIZE, 1500, nullptr, UPG_DEFAULTS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsBuffer old = settings_;
    Set(DDMID_ORIENTATION, 2, &old);  // a user's choice that survives a copy only
    if (c.ddmid != 0) Set(c.ddmid, c.value, &old);
    if (c.model != nullptr) SetText(DDMID_MODEL_NAME, c.model, &old);
    SettingsBuffer out{};
    // The pattern has to be laid before the call, because the case ends by looking for it in the
    // extension's first byte.
    std::memset(&out.extension, 0xEE, sizeof out.extension);
    EXPECT_EQ(upg_ConvertDevmode(&old, &out, u"Printer", db_), c.result);
    // Orientation 2 comes through a value by value conversion as well as a copy. Driver version
    // 0x1012 gives UPG_CONVERTED and 2, while 0x1014 gives UPG_DEFAULTS and 1.
    EXPECT_EQ(Get(DDMID_ORIENTATION, &out), c.result == UPG_DEFAULTS ? 1 : 2);
    if (c.result == UPG_DEFAULTS) {
      // Defaults take the device name from the printer name passed to the call.
      EXPECT_EQ(GetText(DDMID_DEVICE_NAME, &out), u"Printer");
    }
    EXPECT_EQ(out.extension.bytes[0], 0xEE);  // only the DEVMODE is written
  }
  EXPECT_EQ(upg_ConvertDevmode(nullptr, &settings_, u"Printer", db_), UPG_FAILED);
}

// Printer data has no row that is converted value by value: it is either copied whole or replaced,
// and a driver version or format that differs is enough to replace it.
TEST_F(ConvertTest, PrinterDataVersions) {
  const struct {
    const char* name;
    WORD ddmid;
    LONG value;
    INT result;
  } cases[] = {
      {"current", 0, 0, UPG_COPIED},
      {"another model", DDMID_MODEL_CODE, 7, UPG_DEFAULTS},
      {"newer driver", DDMID_PRINTER_DATA_DRIVER_VERSION, 0x1014, UPG_DEFAULTS},
      {"older format", DDMID_PRINTER_DATA_FORMAT, 0x5002, UPG_DEFAULTS},
      // Blocks of such old formats carry no model code: theirs is not read.
      {"old format with a code", DDMID_PRINTER_DATA_FORMAT, 0x4002, UPG_DEFAULTS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterData old = printer_data_;
    Set(5125, 3, nullptr, &old);
    if (c.ddmid != 0) Set(c.ddmid, c.value, nullptr, &old);
    PrinterData out{};
    EXPECT_EQ(upg_ConvertPrinterData(&old, &out, db_), c.result);
    EXPECT_EQ(Get(5125, nullptr, &out), c.result == UPG_COPIED ? 3 : 0);
    // The output starts zeroed, so a size of 4472 shows that the block was filled in on both
    // outcomes.
    EXPECT_EQ(Get(DDMID_PRINTER_DATA_SIZE, nullptr, &out), 4472);
  }
  EXPECT_EQ(upg_ConvertPrinterData(&printer_data_, nullptr, db_), UPG_FAILED);
}

TEST_F(ConvertTest, ConversionWorker) {
  SettingsBuffer current = settings_;
  Set(DDMID_ORIENTATION, 2, &current);
  SettingsBuffer foreign = settings_;
  SetText(DDMID_MODEL_NAME, u"Other", &foreign);
  std::vector<BYTE> publicOnly(220);
  std::memcpy(publicOnly.data(), &settings_, 220);
  // Without this the header would still announce private bytes, which a vector of 220 bytes does
  // not have.
  reinterpret_cast<DEVMODEW*>(publicOnly.data())->dmDriverExtra = 0;

  const struct {
    const char* name;
    const DEVMODEW* input;
    bool output;
    // Bytes the caller claims for the output. In every row it comes back as 1532, the 220 public
    // bytes plus 1312 private ones, whether the call succeeded or not.
    LONG size;
    DWORD mode;
    // 2 means the input's settings were kept, 3 that the output holds defaults, -1 that the buffer
    // is too small and -2 that the request was refused.
    INT answer;
    LONG sizeAfter;
    DWORD error;
    // clang-format off
  } cases[] = {
      {"convert, too small", &current.dmPublic, true, 1531, CAT_CDM_CONVERT, -1, 1532, ERROR_INSUFFICIENT_BUFFER},
      {"convert ours", &current.dmPublic, true, 1532, CAT_CDM_CONVERT, 2, 1532, 0},
      {"convert, larger buffer", &current.dmPublic, true, 4000, CAT_CDM_CONVERT, 2, 1532, 0},
      {"convert another model", &foreign.dmPublic, true, 1532, CAT_CDM_CONVERT, 3, 1532, 0},
      {"convert a public DEVMODE", reinterpret_cast<DEVMODEW*>(publicOnly.data()), true, 1532, CAT_CDM_CONVERT, 3,
       1532, 0},
      {"convert without input", nullptr, true, 1532, CAT_CDM_CONVERT, -2, 1532, 0},
      {"defaults", nullptr, true, 1532, CAT_CDM_DRIVER_DEFAULT, 3, 1532, 0},
      {"defaults, too small", nullptr, true, 0, CAT_CDM_DRIVER_DEFAULT, -1, 1532, ERROR_INSUFFICIENT_BUFFER},
      {"defaults without output", nullptr, false, 1532, CAT_CDM_DRIVER_DEFAULT, -2, 1532, 0},
      {"mode 2", &current.dmPublic, true, 1532, 2, -2, 1532, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Longer than 1532, so that the byte just behind the DEVMODE can be checked. The row claiming
    // 4000 bytes relies on the worker writing 1532 and not filling the claimed size, which would
    // run past this vector.
    std::vector<BYTE> output(1600, 0xEE);
    LONG size = c.size;
    // Cleared so that an error left by an earlier row cannot satisfy the check below.
    SetLastError(0);
    const INT answer = cat_ConvertDevMode(
        u"Test", c.input, c.output ? reinterpret_cast<DEVMODEW*>(output.data()) : nullptr, &size,
        c.mode);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(size, c.sizeAfter);
    // A 0 in the table means the last error is not looked at, not that it must be 0.
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (answer > 0) {
      auto* out = reinterpret_cast<SettingsBuffer*>(output.data());
      EXPECT_EQ(Get(DDMID_DEVMODE_SIZE, out), 220);
      EXPECT_EQ(Get(DDMID_ORIENTATION, out), answer == 2 ? 2 : 1);
      EXPECT_EQ(output[1532], 0xEE);  // exactly the DEVMODE with its private part
      if (c.mode == CAT_CDM_DRIVER_DEFAULT) {
        EXPECT_EQ(GetText(DDMID_DEVICE_NAME, out), u"Test");
      }
    }
  }
  LONG size = 1532;
  EXPECT_EQ(cat_ConvertDevMode(u"No Such Printer", &current.dmPublic, &current.dmPublic, &size,
                               CAT_CDM_CONVERT),
            -2);
  SetLastError(0);
  EXPECT_EQ(
      cat_ConvertDevMode(u"Test", &current.dmPublic, &current.dmPublic, nullptr, CAT_CDM_CONVERT),
      -2);
  // The missing size pointer is the one refusal here whose error code is pinned down.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(cns_AlwaysTrue());
}

TEST_F(ConvertTest, PrinterWithItsDevmode) {
  // The installed printer's DEVMODE is a public one: it comes back as the
  // model's defaults in this driver's format.
  std::vector<BYTE> buffer(1532);
  LONG size = 1532;
  BOOL converted = FALSE;
  auto* info = utl_GetPrinterWithDevmode(printer_, db_, reinterpret_cast<DEVMODEW*>(buffer.data()),
                                         &size, &converted);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(converted);
  // The returned block points into the caller's buffer, so the buffer must outlive it.
  EXPECT_EQ(static_cast<void*>(info->pDevMode), static_cast<void*>(buffer.data()));
  EXPECT_EQ(std::u16string(info->pPrinterName), u"Test");
  EXPECT_EQ(Get(DDMID_PRIVATE_DRIVER_VERSION, reinterpret_cast<SettingsBuffer*>(buffer.data())),
            0x1013);
  // The block itself is the caller's to free with GlobalFree; the DEVMODE stays in the vector.
  GlobalFree(info);
  size = 100;
  // Reset because the first call left TRUE here, and the failing call must not report a
  // conversion.
  converted = FALSE;
  EXPECT_EQ(utl_GetPrinterWithDevmode(printer_, db_, reinterpret_cast<DEVMODEW*>(buffer.data()),
                                      &size, &converted),
            nullptr);
  EXPECT_FALSE(converted);
  EXPECT_EQ(utl_GetPrinterWithDevmode(nullptr, db_, reinterpret_cast<DEVMODEW*>(buffer.data()),
                                      &size, &converted),
            nullptr);
}

TEST_F(ConvertTest, HeaderOfAPrintQuery) {
  EXPECT_TRUE(utl_CheckDevmodeHeader(&settings_.dmPublic));
  EXPECT_FALSE(utl_CheckDevmodeHeader(nullptr));
  const struct {
    const char* name;
    WORD ddmid;
    LONG value;
  } cases[] = {{"DEVMODE version", DDMID_DM_VERSION, 0x400},
               {"size", DDMID_DEVMODE_SIZE, 200},
               {"driver extra", DDMID_DRIVER_EXTRA, 1000},
               {"driver version", DDMID_PRIVATE_DRIVER_VERSION, 1}};
  for (const auto& c : cases) {
    SettingsBuffer devmode = settings_;
    // One wrong header field is enough: a size of 200 instead of 220 fails although everything
    // else is still the driver's own.
    Set(c.ddmid, c.value, &devmode);
    EXPECT_FALSE(utl_CheckDevmodeHeader(&devmode.dmPublic)) << c.name;
  }
  // A public DEVMODE of exactly 220 bytes has no driver version to read.
  std::vector<BYTE> publicOnly(220);
  std::memcpy(publicOnly.data(), &settings_, 220);
  reinterpret_cast<DEVMODEW*>(publicOnly.data())->dmDriverExtra = 0;
  EXPECT_FALSE(utl_CheckDevmodeHeader(reinterpret_cast<DEVMODEW*>(publicOnly.data())));
}

}  // namespace
