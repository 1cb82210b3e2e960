// The exports of pxlui that show no window: document properties without a
// sheet, the colour profile, the job check, printer events and upgrade.
#include "sheet/ui_exports.h"
#include "ui_fixture.h"

#include "stores/pds.h"

#include <platform/control/dialogs.h>

#include <algorithm>

extern "C" {
// With C linkage the linker does not compare parameter types, so these signatures have to be kept
// equal to the definitions by hand.
LONG WINAPI DrvDocumentProperties(HWND, HANDLE, PWSTR, PDEVMODEW, PDEVMODEW, DWORD);
LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO, LPARAM);
BOOL WINAPI DrvQueryColorProfile(HANDLE, PDEVMODEW, ULONG, void*, ULONG*, FLONG*);
BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO);
BOOL WINAPI DrvPrinterEvent(LPWSTR, INT, DWORD, LPARAM);
BOOL WINAPI DrvUpgradePrinter(DWORD, LPBYTE);
BOOL WINAPI DrvConvertDevMode(LPWSTR, PDEVMODEW, PDEVMODEW, LONG*, DWORD);
}

namespace {

using ui_testing::UiTest;

// Installs the printer without its UI library, so the tests call the exports directly and a prompt
// has no sheet to fall back on.
class ExportsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(/*withUi=*/false);
  }
  // Builds a DEVMODE with no private driver part: zero initialisation leaves dmDriverExtra at 0,
  // and DM_COPIES is the one field marked as valid, so a merge may take over nothing but the copy
  // count.
  static DEVMODEW PublicDevmode(short copies) {
    DEVMODEW dm{};
    dm.dmSpecVersion = 0x0401;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_COPIES;
    dm.dmCopies = copies;
    return dm;
  }
};

TEST_F(ExportsTest, DocumentPropertiesWithoutASheet) {
  // The buffer is larger than the DEVMODE and filled with 0xCC, so a byte that still reads 0xCC
  // shows the export did not write there.
  std::vector<BYTE> out(SETTINGS_BUFFER_SIZE, 0xCC);
  auto* outDm = reinterpret_cast<DEVMODEW*>(out.data());
  // Size queries touch nothing.
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, nullptr, outDm, nullptr, 0),
            LONG(SETTINGS_DEVMODE_SIZE));
  // DM_COPY without an output buffer counts as a size query too, just like mode 0 with a buffer.
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, nullptr, nullptr, nullptr, DM_COPY),
            LONG(SETTINGS_DEVMODE_SIZE));
  EXPECT_EQ(out[0], 0xCC);

  // The printer's settings, whole.
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, nullptr, outDm, nullptr, DM_COPY), IDOK);
  auto printer = PrinterSettings();
  // The comparison covers the private part as well as the public one, because the call passed no
  // input DEVMODE that could limit the output.
  EXPECT_EQ(std::memcmp(out.data(), printer.get(), SETTINGS_DEVMODE_SIZE), 0);
  EXPECT_EQ(out[SETTINGS_DEVMODE_SIZE], 0xCC) << "written past the DEVMODE";

  // A public DEVMODE: merged, and only its public part comes back.
  std::fill(out.begin(), out.end(), 0xCC);
  DEVMODEW in = PublicDevmode(5);
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, nullptr, outDm, &in, DM_COPY), IDOK);
  EXPECT_EQ(outDm->dmCopies, 5);
  // The output follows the input's shape: with no private bytes offered, none are announced here,
  // and the byte just past the public DEVMODE must still be the filler. A caller that allocated
  // only sizeof(DEVMODEW) depends on this.
  EXPECT_EQ(outDm->dmDriverExtra, 0);
  EXPECT_EQ(out[sizeof(DEVMODEW)], 0xCC);

  // DM_USER_DEFAULT: the input is not merged.
  std::fill(out.begin(), out.end(), 0xCC);
  EXPECT_EQ(
      DrvDocumentProperties(nullptr, printer_, nullptr, outDm, &in, DM_COPY | DM_USER_DEFAULT),
      IDOK);
  // The same input asking for 5 copies is passed again, but the count must now be the printer's
  // own.
  EXPECT_EQ(outDm->dmCopies, reinterpret_cast<DEVMODEW*>(printer.get())->dmCopies);

  // A mode that neither updates nor copies fails.
  DOCUMENTPROPERTYHEADER header{
      sizeof(DOCUMENTPROPERTYHEADER), 0, printer_, nullptr, nullptr, outDm, 0, 0x100};
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), -1);
  // cbOut starts at 0 and is filled in even though the call returns -1, so the size is reported
  // before the mode is judged.
  EXPECT_EQ(header.cbOut, DWORD(SETTINGS_DEVMODE_SIZE));
  // Without the common property-sheet UI's library no sheet can be shown.
  EXPECT_LT(DrvDocumentProperties(nullptr, printer_, nullptr, outDm, nullptr, DM_COPY | DM_PROMPT),
            0);
}

TEST_F(ExportsTest, ColourProfileName) {
  auto settings = PrinterSettings();
  auto* dm = reinterpret_cast<DEVMODEW*>(settings.get());
  BYTE one[1] = {};
  // In and out: the caller passes its buffer size in bytes and gets back the size needed.
  ULONG size = 1;
  FLONG flags = 0;
  // Cleared first so that the error checked below can only come from this call.
  SetLastError(0);
  EXPECT_FALSE(DrvQueryColorProfile(printer_, dm, 0, one, &size, &flags));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // Bytes, terminator included: 10 characters plus 1, times 2, gives 22. The next call allocates
  // exactly this much and must succeed.
  EXPECT_EQ(size, ULONG((std::u16string(u"M640XE.ICM").size() + 1) * 2));
  std::vector<BYTE> buffer(size);
  EXPECT_TRUE(DrvQueryColorProfile(printer_, dm, 0, buffer.data(), &size, &flags));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data())), u"M640XE.ICM");
  EXPECT_EQ(flags, FLONG(2));
  EXPECT_FALSE(DrvQueryColorProfile(printer_, dm, 1, buffer.data(), &size, &flags))
      << "only the device profile";
  EXPECT_FALSE(DrvQueryColorProfile(printer_, nullptr, 0, buffer.data(), &size, &flags));
}

TEST_F(ExportsTest, JobCheckRefusesAForeignDevmode) {
  EXPECT_FALSE(DevQueryPrintEx(nullptr));
  auto settings = PrinterSettings();
  DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO),
                          1,
                          printer_,
                          reinterpret_cast<DEVMODEW*>(settings.get()),
                          nullptr,
                          0,
                          0};
  EXPECT_TRUE(DevQueryPrintEx(&info));
  info.pDevMode = nullptr;
  EXPECT_TRUE(DevQueryPrintEx(&info)) << "no DEVMODE: nothing to refuse";
  // Lacks the driver's private part, which makes it foreign here, although it is a well-formed
  // public DEVMODE.
  DEVMODEW foreign = PublicDevmode(1);
  WCHAR text[64];
  info.pDevMode = &foreign;
  info.pszErrorStr = text;
  info.cchErrorStr = 64;
  EXPECT_FALSE(DevQueryPrintEx(&info));
  EXPECT_EQ(std::u16string(text), u"Invalid DEVMODE structure.");
  // Counted in characters with the terminator: the message has 26, so 27 are needed.
  EXPECT_EQ(info.cchNeeded, 27u);
  // Room for the terminator alone. The '#' makes sure the zero found afterwards was written by the
  // call, and cchNeeded must still give the full 27 rather than the truncated length.
  WCHAR one[1] = {u'#'};
  info.pszErrorStr = one;
  info.cchErrorStr = 1;
  EXPECT_FALSE(DevQueryPrintEx(&info));
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(info.cchNeeded, 27u);
}

TEST_F(ExportsTest, ConvertDevmodeNeedsAPrinterAndASize) {
  LONG size = SETTINGS_DEVMODE_SIZE;
  std::vector<BYTE> out(SETTINGS_DEVMODE_SIZE);
  EXPECT_FALSE(
      DrvConvertDevMode(nullptr, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, 4));
  EXPECT_FALSE(DrvConvertDevMode(const_cast<LPWSTR>(kPrinter), nullptr,
                                 reinterpret_cast<DEVMODEW*>(out.data()), nullptr, 4));
  // Same arguments as the two refused calls but with both name and size present, so each refusal
  // above is due to the one missing argument.
  EXPECT_TRUE(DrvConvertDevMode(const_cast<LPWSTR>(kPrinter), nullptr,
                                reinterpret_cast<DEVMODEW*>(out.data()), &size, 4));
  // Set again because the size is passed by pointer; 10 bytes cannot hold the settings DEVMODE,
  // and the call must refuse instead of writing a part of it.
  size = 10;
  EXPECT_FALSE(DrvConvertDevMode(const_cast<LPWSTR>(kPrinter), nullptr,
                                 reinterpret_cast<DEVMODEW*>(out.data()), &size, 4));
}

// Printer initialisation stores the driver's first printer data and adds
// the model's papers as forms; other events change nothing.
TEST_F(ExportsTest, PrinterInitialisation) {
  // Tells whether a value exists by asking for its size with no buffer; the return code is
  // ignored, so an empty value would count as not stored.
  auto stored = [this](const char16_t* name) {
    DWORD type = 0, needed = 0;
    GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
    return needed != 0;
  };
  // The first call only learns the buffer size; the count comes from the second, which fills the
  // buffer.
  auto forms = [this] {
    DWORD needed = 0, count = 0;
    EnumFormsW(printer_, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &count);
    return count;
  };
  // A command line stored for the model's initialisation is never started.
  LPWSTR modelKey = nullptr;
  // The path comes back in global memory that the caller owns, hence the GlobalFree once the key
  // is open.
  ASSERT_EQ(ddd_GetRegistryPath(db_->model, 0, &modelKey), 0);
  ASSERT_NE(modelKey, nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, modelKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            LONG(ERROR_SUCCESS));
  GlobalFree(modelKey);
  const std::u16string command = u"C:\\Windows\\setup.exe /quiet";
  // The registry takes the length in bytes with the terminator: 27 characters plus 1, times 2, is
  // 56.
  ASSERT_EQ(RegSetValueExW(key, u"CreateProcess", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(command.c_str()),
                           DWORD((command.size() + 1) * 2)),
            LONG(ERROR_SUCCESS));
  RegCloseKey(key);
  const DWORD before = forms();
  EXPECT_TRUE(
      DrvPrinterEvent(const_cast<LPWSTR>(kPrinter), PRINTER_EVENT_ATTRIBUTES_CHANGED, 0, 0));
  // The event reports success yet stores nothing, which also proves that the value found after
  // initialisation was not there before.
  EXPECT_FALSE(stored(u"SPLUserModePrinterDriver"));
  EXPECT_TRUE(DrvPrinterEvent(const_cast<LPWSTR>(kPrinter), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_TRUE(stored(u"SPLUserModePrinterDriver"));
  EXPECT_TRUE(stored(u"FontSubTableSize"));
  EXPECT_TRUE(stored(u"PRNID"));
  EXPECT_TRUE(stored(u"PrinterDataSize"));
  const DWORD after = forms();
  EXPECT_GT(after, before) << "the model's papers the spooler lacks";
  EXPECT_TRUE(ctl::ProcessLaunches().empty());
  // A second run finds every form in place.
  EXPECT_TRUE(DrvPrinterEvent(const_cast<LPWSTR>(kPrinter), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(forms(), after);
  EXPECT_TRUE(DrvPrinterEvent(nullptr, PRINTER_EVENT_INITIALIZE, 0, 0)) << "never fails";
}

TEST_F(ExportsTest, UpgradeNeedsLevelOneAndAPrinter) {
  // The second member, the old driver directory, stays null throughout; the last call shows that
  // an upgrade succeeds without it.
  DRIVER_UPGRADE_INFO_1 info{const_cast<LPWSTR>(kPrinter), nullptr};
  SetLastError(0);
  // The structure is valid, so the level alone causes this refusal.
  EXPECT_FALSE(DrvUpgradePrinter(2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DrvUpgradePrinter(1, nullptr));
  DRIVER_UPGRADE_INFO_1 missing{const_cast<LPWSTR>(u"No such printer"), nullptr};
  EXPECT_FALSE(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&missing)));
  EXPECT_TRUE(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&info)));
}

// DeviceCapabilitiesW of the platform asks pxlui, which answers from the
// printer's description, settings and printer settings, or with the
// built-in answers when the description cannot be opened.
class CapabilitiesTest : public UiTest {
 protected:
  // The UI library must be installed here, since the questions reach it through the platform and
  // not by a direct call.
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(/*withUi=*/true);
  }
  // The output is passed as LPWSTR whatever the capability writes, WORDs or characters; with a
  // null output the list capabilities return just their count.
  static int Ask(WORD code, void* output = nullptr, const DEVMODEW* devmode = nullptr) {
    return DeviceCapabilitiesW(kPrinter, nullptr, code, static_cast<LPWSTR>(output), devmode);
  }
};

TEST_F(CapabilitiesTest, AnswersFromTheInstalledModel) {
  EXPECT_EQ(Ask(DC_COPIES), ddd_GetMaxCopies(db_));
  EXPECT_EQ(Ask(DC_SIZE), 220);
  // The private bytes that follow the 220 public ones, 1532 in all; a change to the private
  // settings layout changes this number.
  EXPECT_EQ(Ask(DC_EXTRA), 1312);
  EXPECT_EQ(Ask(DC_NUP), -1);
  const int papers = Ask(DC_PAPERS);
  ASSERT_GT(papers, 0);
  std::vector<WORD> codes(static_cast<size_t>(papers));
  EXPECT_EQ(Ask(DC_PAPERS, codes.data()), papers);
  EXPECT_NE(std::find(codes.begin(), codes.end(), WORD(DMPAPER_A4)), codes.end());
  // DC_PAPERNAMES writes fixed slots of 64 characters per paper, so the buffer needs papers times
  // 64.
  std::vector<WCHAR> names(static_cast<size_t>(papers) * 64);
  EXPECT_EQ(Ask(DC_PAPERNAMES, names.data()), papers);
  const int bins = Ask(DC_BINS);
  ASSERT_GT(bins, 0);
  EXPECT_EQ(Ask(DC_BINNAMES), bins);
  std::vector<WORD> sources(static_cast<size_t>(bins));
  EXPECT_EQ(Ask(DC_BINS, sources.data()), bins);
  // The caller's DEVMODE is merged into the printer's settings first.
  auto settings = PrinterSettings();
  // Merging the printer's own settings into themselves changes nothing, so the count must stay the
  // same.
  EXPECT_EQ(Ask(DC_PAPERS, nullptr, reinterpret_cast<const DEVMODEW*>(settings.get())), papers);
}

TEST_F(CapabilitiesTest, BuiltInAnswersWithoutTheDescription) {
  // Removed after installation, so the printer still exists and only opening its description
  // fails.
  ASSERT_TRUE(DeleteFileW((ctl::DriverDirectory() + u"\\M640XE.DDD").c_str()));
  // Pairs a capability with its fallback: some have a fixed value, while papers, bins, colour and
  // duplex answer -1 because there is no model to ask.
  struct Case {
    WORD code;
    int answer;
    // clang-format off
  } const cases[] = {
      {DC_COPIES, 999}, {DC_FIELDS, 0x1FF13}, {DC_VERSION, 0x500}, {DC_DRIVER, 0x1013},
      {DC_PRINTRATEUNIT, 1}, {DC_PAPERS, -1}, {DC_BINS, -1}, {DC_COLORDEVICE, -1}, {DC_DUPLEX, -1},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Ask(c.code), c.answer) << c.code;
}

}  // namespace
