// Fixture of the pxlui tests: an M640xe printer whose graphics library is
// the recording one (tests/modules/uirec.h) and whose user-interface
// library is pxlui itself (or none), with the settings manager, the
// resource container and the job-string library in place. The test process
// binds the settings manager too (through the test host), so that it can
// build the DEVMODEs and settings it hands in.
#pragma once

#include "sheet/ui_docevent.h"

#include "stores/blob.h"
#include "settings/cat.h"
#include "description/ddd_db.h"
#include "description/dm.h"
#include "stores/pds.h"
#include "util/utl.h"

#include "platform_test.h"
#include "pxl_reader.h"
#include "uirec.h"

#include <platform/control/dialogs.h>
#include <platform/control/modules.h>
#include <platform/control/printui.h>
#include <platform/control/ui.h>
#include <platform/control/spool.h>
#include <platform/control/ui.h>

#include <dddc.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

namespace ui_testing {

inline const std::filesystem::path kBuiltModules = VORN_MODULE_DIR;

// The part of a drawn page that one of its controls covers.
inline ctl::Picture CropToControl(const ctl::Picture& page, HWND pageWindow, HWND control) {
  RECT area{};
  GetWindowRect(control, &area);
  MapWindowPoints(nullptr, pageWindow, reinterpret_cast<POINT*>(&area), 2);
  ctl::Picture out;
  out.width = area.right - area.left;
  out.height = area.bottom - area.top;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) out.pixels.push_back(page.At(x, y));
  return out;
}

// Every item of a tree, collapsed ones too: indented by depth, "+" after
// an expanded item.
inline std::vector<std::u16string> TreeLines(HWND tree) {
  std::vector<std::u16string> lines;
  std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
    for (; item != nullptr;
         item = reinterpret_cast<HTREEITEM>(
             SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      WCHAR text[512] = {};
      TVITEMW query{};
      query.mask = TVIF_TEXT | TVIF_STATE | TVIF_HANDLE;
      query.hItem = item;
      query.pszText = text;
      query.cchTextMax = 512;
      query.stateMask = TVIS_EXPANDED;
      SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
      lines.push_back(std::u16string(2 * depth, u' ') + text +
                      ((query.state & TVIS_EXPANDED) != 0 ? u"+" : u""));
      walk(reinterpret_cast<HTREEITEM>(
               SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))),
           depth + 1);
    }
  };
  walk(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0);
  return lines;
}

// The M640xe's description compiled from its YAML after edit changed the
// text, written as M640XE.DDD and M640XE.DDC into folder (made when
// missing). false when the YAML cannot be read or does not compile.
inline bool StageModelVariant(const std::filesystem::path& folder,
                              const std::function<void(std::string&)>& edit) {
  const std::filesystem::path models = std::filesystem::path(VORN_SOURCE_DIR) / "models/m640xe";
  std::ifstream file(models / "m640xe.yaml");
  std::stringstream source;
  source << file.rdbuf();
  std::string yaml = source.str();
  if (yaml.empty()) return false;
  edit(yaml);
  dddc::Output out;
  std::string error;
  if (!dddc::Compile(yaml, models.string(), out, error)) {
    ADD_FAILURE() << error;
    return false;
  }
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "M640XE.DDD", std::ios::binary)
      .write(reinterpret_cast<const char*>(out.model.data()),
             static_cast<std::streamsize>(out.model.size()));
  std::ofstream(folder / "M640XE.DDC", std::ios::binary)
      .write(reinterpret_cast<const char*>(out.companion.data()),
             static_cast<std::streamsize>(out.companion.size()));
  return true;
}

class UiTest : public vorn::testing::PlatformTest {
 protected:
  static constexpr const char16_t* kPrinter = u"Office M640xe";

  void SetUp() override {
    PlatformTest::SetUp();
    utl_ResetCaches();
    const std::u16string dir = ctl::DriverDirectory();
    // The test host and pxlui find the store and the resources by the
    // names in their own resources.
    ASSERT_FALSE(ctl::InstallModule("pcl_testhost", dir, u"host.dll").empty());
    ASSERT_FALSE(ctl::InstallModule("setstore", dir, u"teststore.dll").empty());
    ASSERT_FALSE(ctl::InstallModule("setstore", dir, u"setstore.dll").empty());
    ASSERT_FALSE(ctl::InstallModule("pxlres", dir, u"testres.dll").empty());
    ASSERT_FALSE(ctl::InstallModule("pxlres", dir, u"pxlres.dll").empty());
    // The job-string library the description names, beside the driver.
    ASSERT_FALSE(ctl::InstallModule("jobstr", dir, u"vnjobstr.dll").empty());
    host_ = LoadLibraryW((dir + u"\\host.dll").c_str());
    ASSERT_NE(host_, nullptr);
    dm_InitModulePaths(host_, nullptr);
    ASSERT_TRUE(dm_LoadStore(host_));
  }

  void TearDown() override {
    for (HDC dc : dcs_) DeleteDC(dc);
    dcs_.clear();
    if (db_ != nullptr) ddd_CloseDb(db_);
    if (printer_ != nullptr) ClosePrinter(printer_);
    if (recModule_ != nullptr) FreeLibrary(recModule_);
    dm_UnloadStore();
    dm_ResetModulePaths();
    if (host_ != nullptr) FreeLibrary(host_);
    utl_ResetCaches();
    PlatformTest::TearDown();
  }

  // Installs a printer: pxlui as its user-interface library when withUi,
  // else none (no document events); the recording graphics library unless
  // another is named. The first one installed is opened with its
  // description.
  // descriptions: a folder holding another M640XE.DDD and M640XE.DDC than
  // the built ones. monitor: the language monitor the driver names.
  void InstallPrinter(bool withUi = true, DWORD attributes = PRINTER_ATTRIBUTE_LOCAL,
                      const char* graphics = "uirec_gfx", const std::u16string& name = kPrinter,
                      const std::filesystem::path& descriptions = kBuiltModules,
                      const std::u16string& port = u"LPT1:", const std::u16string& monitor = {}) {
    ctl::PrinterSetup setup;
    setup.name = name;
    setup.port = port;
    setup.driver_name = u"Vorn M640xe PCL XL";
    setup.monitor_name = monitor;
    const bool recording = std::string(graphics) == "uirec_gfx";
    setup.driver = {graphics, {}, recording ? u"uirec.dll" : u"pxlgfx.dll"};
    if (withUi) setup.config = {"pxlui", {}, u"pxlui.dll"};
    setup.data = {{}, descriptions / "M640XE.DDD", u"M640XE.DDD"};
    setup.dependent.push_back({{}, descriptions / "M640XE.DDC", {}});
    setup.dependent.push_back({"m640xers", {}, u"m640xers.dll"});
    setup.attributes = attributes;
    ASSERT_EQ(ctl::InstallPrinter(setup), DWORD(ERROR_SUCCESS));
    if (printer_ != nullptr) return;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.c_str(), &printer_, &defaults));
    db_ = ddd_OpenForPrinter(printer_);
    ASSERT_NE(db_, nullptr);
    if (!recording) return;
    HMODULE rec = LoadLibraryW((ctl::DriverDirectory() + u"\\uirec.dll").c_str());
    ASSERT_NE(rec, nullptr);
    rec_ = reinterpret_cast<UiRecStateFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(rec, "uirec_State")))();
    recModule_ = rec;
    rec_->Reset();
  }

  // The M640xe's description source, for variants of it.
  static std::string ModelSource() {
    std::ifstream file(std::filesystem::path(VORN_SOURCE_DIR) / "models/m640xe/m640xe.yaml");
    std::stringstream source;
    source << file.rdbuf();
    return source.str();
  }

  // The model's description source with each {from, to} replaced once.
  static std::string ModelSource(const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string yaml = ModelSource();
    for (const auto& [from, to] : edits) {
      const size_t at = yaml.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) yaml.replace(at, from.size(), to);
    }
    return yaml;
  }

  // Installs printer `name` with pxlgfx and pxlui and a description
  // compiled from `yaml` (not opened by the fixture).
  void InstallVariant(const std::u16string& name, const std::string& yaml) {
    dddc::Output out;
    std::string error;
    ASSERT_TRUE(dddc::Compile(yaml, (std::filesystem::path(VORN_SOURCE_DIR) / "models/m640xe").string(),
                              out, error))
        << error;
    const std::filesystem::path staged =
        Root() / "staged" / std::string(name.begin(), name.begin() + std::min<size_t>(name.size(), 8));
    std::filesystem::create_directories(staged);
    std::ofstream(staged / "M640XE.DDD", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.model.data()), static_cast<std::streamsize>(out.model.size()));
    std::ofstream(staged / out.companionName, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.companion.data()),
               static_cast<std::streamsize>(out.companion.size()));
    ctl::PrinterSetup setup;
    setup.name = name;
    setup.driver_name = u"Vorn " + name;
    setup.driver = {"pxlgfx", {}, u"pxlgfx.dll"};
    setup.config = {"pxlui", {}, u"pxlui.dll"};
    setup.data = {{}, staged / "M640XE.DDD", u"M640XE.DDD"};
    setup.dependent.push_back({{}, staged / out.companionName, {}});
    setup.dependent.push_back({"m640xers", {}, u"m640xers.dll"});
    ASSERT_EQ(ctl::InstallPrinter(setup), DWORD(ERROR_SUCCESS));
  }

  // Prints one page per drawing with devmode (the printer's when null) on
  // the fixture's printer; the job passes pxldump's check and stays in
  // lastJob_. Its operator lines with their attributes, and its PJL lines.
  std::vector<std::string> PrintDrawn(const DEVMODEW* devmode,
                                      const std::vector<std::function<void(HDC)>>& pages) {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, devmode);
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr) return {};
    DOCINFOW doc{sizeof(DOCINFOW), u"Sheet test", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &doc), 0);
    for (const auto& draw : pages) {
      EXPECT_EQ(StartPage(dc), 1);
      if (draw) draw(dc);
      EXPECT_EQ(EndPage(dc), 1);
    }
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
    const auto jobs = ctl::SpooledJobs(kPrinter);
    if (jobs.empty()) return {};
    lastJob_ = jobs.back().bytes;
    const pxl::Job job = pxl::ReadJob(lastJob_);
    EXPECT_THAT(pxl::CheckJob(job, lastJob_), ::testing::IsEmpty());
    std::vector<std::string> lines;
    for (const pxl::Token& t : job.tokens)
      lines.push_back(t.kind == pxl::TokenKind::Operator ? pxl::FormatToken(t) : t.text);
    return lines;
  }

  // Prints `pages` pages with devmode, each with a black box a little
  // further right (PrintDrawn).
  std::vector<std::string> PrintPages(const DEVMODEW* devmode, int pages) {
    std::vector<std::function<void(HDC)>> drawings;
    for (int i = 0; i < pages; ++i)
      drawings.push_back([i](HDC dc) { PatBlt(dc, 100 + 50 * i, 100, 400, 300, BLACKNESS); });
    return PrintDrawn(devmode, drawings);
  }

  // PrinterProperties of the installed driver's library, as the printer
  // folder calls it with `printer`; FALSE when the export is missing.
  static BOOL ShowPrinterProperties(HANDLE printer) {
    HMODULE ui = LoadLibraryW((ctl::DriverDirectory() + u"\\pxlui.dll").c_str());
    if (ui == nullptr) return FALSE;
    auto properties = reinterpret_cast<BOOL(WINAPI*)(HWND, HANDLE)>(
        reinterpret_cast<void (*)()>(GetProcAddress(ui, "PrinterProperties")));
    const BOOL shown = properties != nullptr ? properties(nullptr, printer) : FALSE;
    FreeLibrary(ui);
    return shown;
  }

  // The printer's current settings in this driver's format.
  std::unique_ptr<SettingsBuffer> PrinterSettings() {
    auto settings = std::make_unique<SettingsBuffer>();
    std::memset(settings.get(), 0, sizeof(SettingsBuffer));
    LONG size = static_cast<LONG>(SETTINGS_DEVMODE_SIZE);
    BOOL converted = FALSE;
    PRINTER_INFO_2W* info = utl_GetPrinterWithDevmode(
        printer_, db_, reinterpret_cast<DEVMODEW*>(settings.get()), &size, &converted);
    EXPECT_NE(info, nullptr);
    if (info != nullptr) GlobalFree(info);
    blob_GetDefaultExtension(printer_, settings->extension.bytes);
    return settings;
  }

  static void Set(SettingsBuffer* settings, WORD ddmid, LONGLONG value) {
    ASSERT_TRUE(ui_WriteSetting(ddmid, settings, nullptr, value)) << ddmid;
  }
  static LONGLONG Get(SettingsBuffer* settings, WORD ddmid) {
    LONGLONG value = -99999;
    EXPECT_TRUE(ui_ReadSetting(ddmid, settings, nullptr, &value)) << ddmid;
    return value;
  }

  // Stores printer setting ddmid of the fixture's printer.
  void SetPrinterSetting(WORD ddmid, LONGLONG value) {
    PrinterData data{};
    ASSERT_TRUE(pds_LoadPrinterData(printer_, &data, db_));
    ASSERT_TRUE(ui_WriteSetting(ddmid, nullptr, &data, value)) << ddmid;
    ASSERT_TRUE(pds_SavePrinterData(printer_, &data, TRUE));
  }

  // Opens the document sheet of the fixture's printer (on input settings
  // when given) as an application would, runs play on its first page, and
  // cancels it. The printer needs pxlui and compstui installed.
  void OnDocumentSheet(const std::function<void(HWND sheet, HWND page)>& play,
                       const SettingsBuffer* input = nullptr) {
    std::vector<BYTE> out(SETTINGS_DEVMODE_SIZE, 0);
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      play(sheet, ctl::CurrentSheetPage(sheet));
      ctl::PressSheetButton(sheet, IDCANCEL);
    });
    std::u16string name = kPrinter;
    DocumentPropertiesW(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                        reinterpret_cast<DEVMODEW*>(const_cast<SettingsBuffer*>(input)),
                        DM_IN_PROMPT | DM_OUT_BUFFER | (input != nullptr ? DM_IN_BUFFER : 0));
  }

  // A printer context opened with devmode (the printer's when null).
  HDC OpenDc(const void* devmode = nullptr) {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, static_cast<const DEVMODEW*>(devmode));
    if (dc != nullptr) dcs_.push_back(dc);
    return dc;
  }
  void CloseDc(HDC dc) {
    std::erase(dcs_, dc);
    DeleteDC(dc);
  }

  // The escapes recorded so far (of one context when pdev is given).
  std::vector<UiRecEscape> Escapes(const void* pdev = nullptr) {
    std::lock_guard guard(rec_->lock);
    std::vector<UiRecEscape> out;
    for (const UiRecEscape& e : rec_->escapes) {
      if (pdev == nullptr || e.pdev == pdev) out.push_back(e);
    }
    return out;
  }
  std::vector<DWORD> Codes(const void* pdev = nullptr) {
    std::vector<DWORD> out;
    for (const UiRecEscape& e : Escapes(pdev)) out.push_back(e.code);
    return out;
  }
  // The input block of the last escape of code; empty when none.
  std::vector<BYTE> LastInput(DWORD code) {
    std::vector<BYTE> out;
    for (const UiRecEscape& e : Escapes()) {
      if (e.code == code) out = e.in;
    }
    return out;
  }
  std::vector<std::string> Calls() {
    std::lock_guard guard(rec_->lock);
    return rec_->calls;
  }
  void ClearRecord() {
    std::lock_guard guard(rec_->lock);
    rec_->escapes.clear();
    rec_->calls.clear();
  }

  // Prints one page of a black box with devmode (the printer's when null;
  // PrintDrawn).
  std::vector<std::string> PrintOnePage(const DEVMODEW* devmode) { return PrintPages(devmode, 1); }
  static bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }

  HMODULE host_ = nullptr;
  HANDLE printer_ = nullptr;
  std::vector<BYTE> lastJob_;
  DescriptionDb* db_ = nullptr;
  UiRecState* rec_ = nullptr;
  HMODULE recModule_ = nullptr;
  std::vector<HDC> dcs_;
};

// The fixture's printer with pxlui, the graphics library and the common
// property-sheet UI installed: its sheets open.
class UiSheetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_FALSE(ctl::InstallModule("compstui", u"C:\\Windows\\System32", u"compstui.dll").empty());
    InstallPrinter(/*withUi=*/true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx");
  }
};

// The printer's settings and printer data, for the sheets' code called
// without a sheet.
class UiSettingsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(/*withUi=*/false);
    settings_ = PrinterSettings();
    ASSERT_TRUE(pds_LoadPrinterData(printer_, &printerData_, db_));
  }
  std::unique_ptr<SettingsBuffer> settings_;
  PrinterData printerData_{};
};

}  // namespace ui_testing
