// Fixture of the settings-model tests: a printer of a small description
// compiled in the test (or of the M640xe's), the real settings manager and
// the resource container, and typed readers and writers of settings.
#pragma once

#include "settings/cat.h"

#include "ddd_db_fixture.h"
#include "setting_values.h"

#include <cstring>
#include <string>

namespace cat_testing {

// A model with the settings the defaults, checks and merges look at.
inline const std::string kTestModel =
    R"(header: {version: "T V:1.0.0", format: 0x1600, model: Test Model}
companion: {name: TEST.DDC, version: "C V:1.0.0", format: 0x1600}
attributes:
  max_copies: 999
  os_switch: 1
pairs:
  - {id: 1, label: sz_letter, first: [2159, 2794], second: [2159, 2794]}
  - {id: 2, label: sz_a4, first: [2100, 2970], second: [2100, 2970]}
  - {id: 3, label: sz_user, first: [900, 1480], second: [2159, 3556]}
  - {id: 4, label: user_margins, first: [42, 42], second: [42, 42]}
papers:
  - {id: 1, name: Letter, size: sz_letter, printable: sz_letter, margins: sz_letter}
  - {id: 9, name: A4, size: sz_a4, printable: sz_a4, margins: sz_a4}
  - {id: 262, name: User Size, size: sz_user, printable: sz_user, margins: user_margins}
document_settings:
  - {id: 7, name: Orientation, style: 2, default: 1, options: [portrait, landscape]}
  - {id: 8, name: Paper, style: 2, default: 2, options: [letter, a4, user]}
  - {id: 13, name: Source, style: 2, default: 1, options: [auto, tray1]}
  - {id: 14, name: Resolution, style: 2, default: 1, options: [dpi600, dpi300]}
  - {id: 16, name: Duplex, style: 2, default: 1, options: [simplex, vertical, horizontal]}
  - {id: 265, name: Driver Source, style: 2, default: 1, options: [dsauto, dstray1]}
  - {id: 292, name: TrueType, style: 2, default: 1, options: [ttdownload, ttsubst]}
  - {id: 293, name: Matching, style: 2, default: 1, options: [mnone, mdriver, msystem]}
  - {id: 345, name: Colour Mode, style: 2, default: 3, options: [cauto, gray, color]}
  - {id: 1324, name: Scaling, style: 2, default: 1, options: [off, on]}
document_options:
  - {label: portrait, name: Portrait, value: {short: 1}}
  - {label: landscape, name: Landscape, value: {short: 2}}
  - {label: letter, name: Letter, link: {kind: 10, id: 1}, value: {short: 1}}
  - {label: a4, name: A4, link: {kind: 10, id: 9}, value: {short: 9}}
  - {label: user, name: User Size, link: {kind: 10, id: 262}, pair: sz_user, value: {short: 262}}
  - {label: auto, name: Auto, value: {short: 7}}
  - {label: tray1, name: Tray 1, value: {short: 258}}
  - {label: dpi600, name: 600 dpi, value: {dword: 0x02580258}}
  - {label: dpi300, name: 300 dpi, value: {dword: 0x012C012C}}
  - {label: simplex, name: Off, value: {short: 1}}
  - {label: vertical, name: Long Edge, value: {short: 2}}
  - {label: horizontal, name: Short Edge, value: {short: 3}}
  - {label: dsauto, name: Auto, value: {word: 7}}
  - {label: dstray1, name: Tray 1, value: {word: 258}}
  - {label: ttdownload, name: Download, value: {word: 1}}
  - {label: ttsubst, name: Substitute, value: {word: 2}}
  - {label: mnone, name: None, value: {word: 1}}
  - {label: mdriver, name: Driver, value: {word: 2}}
  - {label: msystem, name: System, value: {word: 3}}
  - {label: cauto, name: Auto Colour, value: {word: 0}}
  - {label: gray, name: Grey, value: {word: 1}}
  - {label: color, name: Colour, value: {word: 2}}
  - {label: off, name: Off, value: {bool: false}}
  - {label: on, name: On, value: {bool: true}}
)";

class SettingsTest : public ddb_testing::DbTest {
 protected:
  void TearDown() override {
    if (db_ != nullptr) ddd_CloseDb(db_);
    db_ = nullptr;
    DbTest::TearDown();
  }

  // Installs and opens a printer of source (the test model unless told),
  // with the resource container and the settings manager; policy, when
  // given, is written as the printer's customisation policy first.
  void Open(const std::u16string& name = u"Test", const std::string& source = kTestModel,
            const std::string& policy = "") {
    ASSERT_FALSE(ctl::InstallModule("pxlres", ctl::DriverDirectory(), u"testres.dll").empty());
    if (!policy.empty()) WriteFile(InDriverDir(u"TEST.cfg"), policy);
    printer_ = InstallCompiled(name, source);
    ASSERT_NE(printer_, nullptr);
    ASSERT_TRUE(LoadStore());
    db_ = ddd_OpenForPrinter(printer_);
    ASSERT_NE(db_, nullptr);
  }

  // The value of a number setting, sign-extended by its type; -99999 when
  // it cannot be read.
  static LONG Get(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData = nullptr) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    if (dm_GetValue(ddmid, settings, printerData, &type, &size, &value) != 0) return -99999;
    return cat_ValueToInt(type, &value);
  }
  static std::u16string GetText(WORD ddmid, SettingsBuffer* settings,
                                PrinterData* printerData = nullptr) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    if (dm_GetValue(ddmid, settings, printerData, &type, &size, &value) != 0 || value == 0)
      return u"<unread>";
    return reinterpret_cast<LPCWSTR>(value);
  }
  // Writes a number in the type and size the setting is read in.
  static void Set(WORD ddmid, LONG number, SettingsBuffer* settings,
                  PrinterData* printerData = nullptr) {
    setting_testing::PutNumber(ddmid, number, settings, printerData);
  }
  static void SetText(WORD ddmid, const char16_t* text, SettingsBuffer* settings,
                      PrinterData* printerData = nullptr) {
    setting_testing::PutText(ddmid, text, settings, printerData);
  }

  // Defaults of this printer into settings_ and printer_data_.
  void FillDefaults(LPCWSTR deviceName = u"Test") {
    ASSERT_TRUE(cat_FillDefaults(db_, &settings_, &printer_data_, deviceName));
  }

  HANDLE printer_ = nullptr;
  DescriptionDb* db_ = nullptr;
  SettingsBuffer settings_{};
  PrinterData printer_data_{};
};

// A printer of the test model with its defaults filled in.
class FilledSettingsTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    Open();
    FillDefaults();
  }
};

}  // namespace cat_testing
