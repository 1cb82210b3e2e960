// Both property sheets of an installed M640xe as a user sees them: every
// page, and every group dialog and sub-sheet their buttons open, walked
// through the window system as the driver fills them. A list that stays
// empty though the model offers options; a list, check box or radio button
// left enabled for a setting the model lacks or fixes; an edit or list
// shown without its label; a disabled list left empty; a label that is not
// its text, a radio button that is not its option's name, a check box that
// is not its setting's; a check box ticked while its setting is off (the
// option whose value is 0) or clear while it is on; a dialog button that
// opens nothing; a picture that draws nothing; controls on top of each
// other and text cut by its control are findings.
// Both sheets are also swept: every control changed alone, OK pressed, and
// the settings stored and a one-page job printed with them compared with a
// plain OK's; a change that reaches neither, or that the job should show
// and does not (outside a short table of changes a one-page job rightly
// does not show), is a finding, and so is a control that Restore Defaults
// leaves otherwise than the sheet opened on the defaults, a dialog left
// with Cancel that asks or changes anything, a value a dialog took that is
// gone when it opens again, and a combination the model's rules refuse
// that a message named and the sheet still stored.
// With VORN_SHEETS_DIR set, every window walked is also drawn there with a
// listing of its controls (`make sheets`).
#include "ui_fixture.h"

#include "printer_state.h"

#include "constraints/cns.h"
#include "ddmid.h"
#include "settings/cat.h"
#include "description/ddd.h"
#include "stores/ureg.h"
#include "stores/blob.h"
#include "stores/pds.h"
#include "controls/ui_picture.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_session.h"
#include "sheet/ui_snapshot.h"
#include "sheet/ui_tables.h"

#include <platform/control/printui.h>
#include <platform/control/sysinfo.h>
#include <platform/control/ui.h>

#include <ss_walk.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <tuple>

namespace {

using ui_testing::UiSheetTest;

// Every control table of a sheet kind: its pages (and their variants), the
// groups they hold and the pages of the sub-sheets their buttons open.
std::vector<const UiControlLayout*> SheetLayouts(INT sheetKind) {
  std::vector<const UiControlLayout*> layouts;
  auto add = [&](const UiControlLayout* layout) {
    if (layout != nullptr && std::find(layouts.begin(), layouts.end(), layout) == layouts.end())
      layouts.push_back(layout);
  };
  DWORD count = 0;
  const UiSheetPage* pages = ui_SheetPages(sheetKind, &count);
  for (DWORD i = 0; i < count; ++i) {
    for (const UiPageEntry* entry : {pages[i].entry, pages[i].variant}) {
      if (entry == nullptr) continue;
      add(entry->layout);
      for (DWORD g = 0; entry->dialog != nullptr && g < entry->dialog->groupCount; ++g)
        add(entry->dialog->groups[g]->layout);
    }
  }
  return layouts;
}

const UiButtonData* ButtonOf(const UiControlRecord& record) {
  return record.type == UI_CTL_PUSH ? static_cast<const UiButtonData*>(record.typeData) : nullptr;
}

std::string Describe(const std::vector<sheetshot::Finding>& findings) {
  std::string text;
  for (const auto& f : findings)
    text += f.where + " " + std::to_string(f.id) + ": " + f.what + "\n";
  return text;
}

class SheetWalkTest : public UiSheetTest {
 protected:
  void SetUp() override {
    UiSheetTest::SetUp();
    settings_ = PrinterSettings();
  }

  // The tables of the window, the one whose controls the window holds most
  // completely first: its page's or group's, then the groups that lie on it
  // (pages and groups share many ids, a table of another window never all).
  std::vector<const UiControlLayout*> LayoutsOf(HWND window) const {
    std::vector<const UiControlLayout*> candidates = layouts_;
    for (INT n = 0; n < UI_GROUP_SLOTS; ++n) {
      const UiControlLayout* group = ui_GetGroupEntry(window, n);
      if (group != nullptr && std::find(candidates.begin(), candidates.end(), group) == candidates.end())
        candidates.push_back(group);
    }
    std::vector<std::pair<double, const UiControlLayout*>> held;
    for (const UiControlLayout* layout : candidates) {
      int present = 0, listed = 0;
      for (DWORD i = 0; i < layout->count; ++i) {
        const INT id = layout->controls[i].controlId;
        if (id == UI_ID_NONE) continue;
        ++listed;
        if (GetDlgItem(window, id) != nullptr) ++present;
      }
      const double share = listed > 0 ? double(present) / listed : 0;
      if (share >= 0.75) held.emplace_back(share, layout);
    }
    std::stable_sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const UiControlLayout*> out;
    for (const auto& h : held) out.push_back(h.second);
    return out;
  }

  // What the model's description says of a setting: whether it offers
  // options (a value it fixes is one too), its name and its options' names
  // and values.
  struct Model {
    bool offers = false;
    std::u16string name;  // empty: the setting has no list
    WORD style = 0;
    std::vector<std::u16string> options;
    std::vector<LONGLONG> values;  // empty for texts
  };
  const Model& ModelOf(WORD setting) {
    auto known = model_.find(setting);
    if (known != model_.end()) return known->second;
    Model model;
    OptionList* list = setting == 0 || setting >= 0x9000
                           ? nullptr
                           : cat_BuildOptionList(printer_, db_, setting, utl_GetResourceModule(), 0,
                                                 nullptr, settings_.get(), nullptr, nullptr);
    if (list != nullptr) {
      model.offers = cat_GetListCount(list) > 0;
      if (LPCWSTR name = cat_GetListName(list)) model.name = name;
      model.style = cat_GetListStyle(list);
      for (INT i = 0; i < cat_GetListCount(list); ++i) {
        model.options.push_back(list->items[i].name != nullptr ? list->items[i].name : u"");
        if (list->valueType != VALTYPE_STRING)
          model.values.push_back(cat_ValueToInt(list->valueType, &list->items[i].value));
      }
    }
    cat_FreeOptionList(list);
    return model_[setting] = model;
  }

  sheetshot::WalkOptions Options(const char* sub) {
    sheetshot::WalkOptions options;
    if (const char* dir = std::getenv("VORN_SHEETS_DIR"); dir != nullptr && *dir != 0)
      options.folder = std::filesystem::path(dir) / sub;
    options.opens = [this](HWND window, const ctl::ControlView& button) {
      for (const UiControlLayout* layout : LayoutsOf(window))
      for (DWORD i = 0; i < layout->count; ++i) {
        const UiButtonData* data = ButtonOf(layout->controls[i]);
        if (layout->controls[i].controlId == button.id && data != nullptr &&
            (data->kind == UI_BTN_GROUP_DIALOG || data->kind == UI_BTN_SUB_SHEET))
          return true;
      }
      return false;
    };
    options.should_have_items = [this](HWND window, const ctl::ControlView& list) {
      for (const UiControlLayout* layout : LayoutsOf(window))
      for (DWORD i = 0; i < layout->count; ++i) {
        const UiControlRecord& record = layout->controls[i];
        if (record.controlId != list.id || (record.type != UI_CTL_COMBO && record.type != UI_CTL_LIST))
          continue;
        for (INT k = 0; k < record.valueCount; ++k)
          if (ModelOf(record.keys[k].id).offers) return true;
      }
      return false;
    };
    // A list of one setting's options whose setting the model lacks has
    // nothing to choose from: the list's default handler shows it disabled.
    // (A list that shows options took them from a setting the model has,
    // whatever the description built here for its keys.) A check box or
    // radio button of a setting the model lacks takes a click that is
    // stored nowhere; one of the single value the model fixes shows it.
    options.must_be_disabled = [this](HWND window, const ctl::ControlView& control) -> std::string {
      for (const UiControlLayout* layout : LayoutsOf(window))
      for (DWORD i = 0; i < layout->count; ++i) {
        const UiControlRecord& record = layout->controls[i];
        if (record.controlId != control.id || record.valueCount < 1) continue;
        bool lacked = true;
        for (INT k = 0; k < record.valueCount; ++k)
          if (record.keys[k].id >= 0x9000 || !ModelOf(record.keys[k].id).name.empty()) lacked = false;
        if (record.type == UI_CTL_CHECK || record.type == UI_CTL_RADIO) {
          if (lacked) return "the model has no setting for it";
          if (record.valueCount == 1 && ModelOf(record.keys[0].id).style == CAT_LIST_SINGLE)
            return "the model fixes its setting to one value";
          return {};
        }
        if (!control.items.empty() || (record.type != UI_CTL_COMBO && record.type != UI_CTL_LIST)) continue;
        const auto* data = static_cast<const UiListTypeData*>(record.typeData);
        if (data == nullptr || data->kind != UI_LIST_KIND_OPTIONS ||
            (data->flags & UI_LIST_FILLED_BY_CALLBACK) != 0)
          return {};
        return lacked ? "the model has no setting for it" : std::string();
      }
      return {};
    };
    // Pictures: the picture control of every page, the icons of settings,
    // the custom-drawn swatch. (Group 38's picture control paints nothing
    // by design; it shows no frame either.)
    options.is_picture = [this](HWND window, const ctl::ControlView& control) {
      if (control.id == 1766) return false;
      for (const UiControlLayout* layout : LayoutsOf(window))
      for (DWORD i = 0; i < layout->count; ++i) {
        const UiControlRecord& record = layout->controls[i];
        if (record.controlId != control.id) continue;
        if (record.type == UI_CTL_ICON || record.type == UI_CTL_CUSTOM_DRAWN) return true;
        return record.type == UI_CTL_CUSTOM && record.handler == ui_PictureControlHandler;
      }
      return false;
    };
    // A label the engine composes for a control on its type's default reads
    // the setting's name from the description and, but on check boxes, the
    // colon after it.
    // A radio button on its type's default reads its option's name (the
    // option whose place in the group the button has); a check box without
    // a composed label reads its setting's name.
    options.label_text = [this](HWND window, const ctl::ControlView& label, std::u16string* expected) {
      for (const UiControlLayout* layout : LayoutsOf(window))
      for (DWORD i = 0; i < layout->count; ++i) {
        const UiControlRecord& record = layout->controls[i];
        if (record.controlId == label.id && record.handler == nullptr && record.valueCount == 1 &&
            record.keys[0].id < 0x9000 && (record.type == UI_CTL_RADIO || record.type == UI_CTL_CHECK) &&
            (record.type == UI_CTL_RADIO || record.labelString == UI_ID_NONE)) {
          const Model& model = ModelOf(record.keys[0].id);
          if (model.name.empty()) return false;
          if (record.type == UI_CTL_CHECK) return *expected = model.name, true;
          const auto* group = static_cast<const UiRadioGroup*>(record.typeData);
          for (INT b = 0; group != nullptr && b < group->count; ++b) {
            if (group->ids[b] != label.id || static_cast<size_t>(b) >= model.options.size()) continue;
            *expected = model.options[b];
            return true;
          }
          return false;
        }
        if (record.labelId != label.id || record.labelString == UI_ID_NONE ||
            record.handler != nullptr || record.valueCount < 1 || record.type == UI_CTL_PUSH)
          continue;
        const Model& model = ModelOf(record.keys[0].id);
        if (model.name.empty()) return false;
        WCHAR suffix[16] = {};
        if (record.type != UI_CTL_CHECK) LoadStringW(utl_GetResourceModule(), 466, suffix, 16);
        *expected = model.name + suffix;
        return true;
      }
      return false;
    };
    // A check box of one setting the model offers as off (value 0) and on,
    // or fixes to one value, says whether that setting is on: it is off
    // exactly when its value is 0, whatever place the description gives
    // its options.
    options.setting_on = [this](HWND window, const ctl::ControlView& box, bool* on) {
      for (const UiControlLayout* layout : LayoutsOf(window))
        for (DWORD i = 0; i < layout->count; ++i) {
          const UiControlRecord& record = layout->controls[i];
          if (record.controlId != box.id || record.type != UI_CTL_CHECK || record.valueCount != 1 ||
              record.keys[0].id >= 0x9000)
            continue;
          const Model& model = ModelOf(record.keys[0].id);
          const auto zeros = std::count(model.values.begin(), model.values.end(), 0);
          if (model.values.empty() ||
              (model.values.size() > 1 && (zeros != 1 || model.values.size() != 2)))
            return false;
          SettingsBuffer* settings = nullptr;
          PrinterData* printerData = nullptr;
          LONGLONG value = 0;
          if (!ui_GetSheetBuffers(window, &settings, &printerData) ||
              !ui_ReadSetting(record.keys[0].id, settings, printerData, &value))
            return false;
          *on = value != 0;
          return true;
        }
      return false;
    };
    // An edit or list the table names a label for is shown with it: the
    // label says what is entered or chosen there.
    options.label_of = [this](HWND window, const ctl::ControlView& control) {
      for (const UiControlLayout* layout : LayoutsOf(window))
      for (DWORD i = 0; i < layout->count; ++i) {
        const UiControlRecord& record = layout->controls[i];
        if (record.controlId != control.id) continue;
        if (record.type != UI_CTL_EDIT && record.type != UI_CTL_COMBO && record.type != UI_CTL_LIST) return 0;
        if (record.labelId == UI_ID_NONE || record.labelId == record.controlId ||
            GetDlgItem(window, record.labelId) == nullptr)
          return 0;
        return static_cast<int>(record.labelId);
      }
      return 0;
    };
    return options;
  }

  // Walks the sheet of the kind; the walk's findings.
  std::vector<sheetshot::Finding> Walk(ctl::PrinterSheet kind, INT sheetKind, const char* name) {
    layouts_ = SheetLayouts(sheetKind);
    sheetshot::Walker walker(Options(name));
    EXPECT_TRUE(walker.WalkPrinterSheet(kPrinter, kind, name)) << name;
    walked_.insert(walked_.end(), walker.walked().begin(), walker.walked().end());
    return walker.findings();
  }

  // What a sheet left with OK stored and a one-page job printed with it:
  // the DEVMODE (without the name of its transfer file, new at each OK)
  // with the extension the job reads from that file, or the printer's data
  // and forms for the device sheet.
  sheetshot::Outcome OutcomeOf(const ctl::PrinterSheetResult& result) {
    sheetshot::Outcome outcome;
    std::vector<BYTE> settings(sizeof(SettingsBuffer), 0);
    auto* buffer = reinterpret_cast<SettingsBuffer*>(settings.data());
    const bool document = !result.devmode.empty();
    if (document) {
      std::memcpy(buffer, result.devmode.data(),
                  std::min(result.devmode.size(), SETTINGS_DEVMODE_SIZE));
      LPCWSTR file = ui_ReadText(DDMID_TRANSFER_FILE, buffer, nullptr);
      const std::u16string path = file != nullptr ? file : u"";
      void* fax = nullptr;
      void* marks = nullptr;
      DWORD marksLength = 0;
      if (!path.empty() && blob_LoadSettingsBlobs(printer_, path.c_str(), 0, &fax,
                                                  buffer->extension.bytes, &marks, &marksLength)) {
        if (fax != nullptr) GlobalFree(fax);
        if (marks != nullptr) GlobalFree(marks);
      }
      // The longest name first: the bytes after a shorter one's end stay.
      const std::u16string filler(128, u'x');
      for (const std::u16string& text : {filler, std::u16string()}) {
        ULONGLONG value = reinterpret_cast<ULONGLONG>(text.c_str());
        dm_SetValue(DDMID_TRANSFER_FILE, buffer, nullptr, VALTYPE_STRING,
                    static_cast<LONG>((text.size() + 1) * sizeof(char16_t)), &value);
      }
    } else {
      // The printer's settings are the whole of its data and its forms.
      settings = vorn::testing::PrinterState::Take(printer_, kVendorKey).Bytes();
    }
    outcome.settings.assign(settings.begin(), settings.end());
    outcome.job = PrintSweepPage(document ? reinterpret_cast<const DEVMODEW*>(result.devmode.data())
                                          : nullptr);
    return outcome;
  }

  // One page of what settings act on: text, a colour fill, a near-gray
  // fill, black and a colour picture. The job's bytes.
  std::vector<std::uint8_t> PrintSweepPage(const DEVMODEW* devmode) {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, devmode);
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr) return {};
    DOCINFOW doc{sizeof(DOCINFOW), u"Sweep", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &doc), 0);
    EXPECT_EQ(StartPage(dc), 1);
    for (const auto& [colour, left] :
         {std::pair{RGB(200, 30, 30), 100}, std::pair{RGB(128, 128, 130), 600}}) {
      HBRUSH brush = CreateSolidBrush(colour);
      RECT area{left, 100, left + 400, 400};
      FillRect(dc, &area, brush);
      DeleteObject(brush);
    }
    LOGFONTW face{};
    face.lfHeight = -120;
    face.lfWeight = FW_NORMAL;
    lstrcpynW(face.lfFaceName, u"Arial", LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&face);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(20, 60, 200));
    TextOutW(dc, 100, 600, u"Sweep", 5);
    SelectObject(dc, old);
    DeleteObject(font);
    constexpr int kSide = 64;  // a picture whose compression pays off
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kSide, kSide, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<BYTE> pixels(kSide * kSide * 3);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        BYTE* p = &pixels[static_cast<size_t>(y * kSide + x) * 3];
        p[0] = static_cast<BYTE>(x * 4);
        p[1] = static_cast<BYTE>(y * 4);
        p[2] = static_cast<BYTE>(200 - x - y);
      }
    StretchDIBits(dc, 100, 900, 400, 400, 0, 0, kSide, kSide, pixels.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
    PatBlt(dc, 600, 600, 400, 100, BLACKNESS);
    EXPECT_EQ(EndPage(dc), 1);
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
    std::vector<std::uint8_t> bytes;
    for (const ctl::SpooledJob& job : ctl::SpooledJobs(kPrinter)) {
      bytes.assign(job.bytes.begin(), job.bytes.end());
      ctl::RemoveSpooledJob(job.id);
    }
    const pxl::Job read = pxl::ReadJob(std::vector<BYTE>(bytes.begin(), bytes.end()));
    EXPECT_THAT(pxl::CheckJob(read, std::vector<BYTE>(bytes.begin(), bytes.end())),
                ::testing::IsEmpty());
    return bytes;
  }

  // The table record of a control of the window; null when none.
  const UiControlRecord* RecordOf(HWND window, int id) const {
    for (const UiControlLayout* layout : LayoutsOf(window))
      for (DWORD i = 0; i < layout->count; ++i)
        if (layout->controls[i].controlId == id) return &layout->controls[i];
    return nullptr;
  }
  static bool ListsSettings(const UiControlRecord* record) {
    if (record == nullptr || record->type != UI_CTL_LIST) return false;
    const auto* data = static_cast<const UiListTypeData*>(record->typeData);
    return data != nullptr && data->kind == UI_LIST_KIND_KEYS;
  }
  // The combo box beside a list of settings that shows the value of the
  // setting chosen in it: the one with the same keys.
  const UiControlRecord* ValueComboOf(HWND window, const UiControlRecord& list) const {
    for (const UiControlLayout* layout : LayoutsOf(window))
      for (DWORD i = 0; i < layout->count; ++i) {
        const UiControlRecord& other = layout->controls[i];
        if (other.type == UI_CTL_COMBO && other.valueCount == list.valueCount &&
            std::equal(other.keys, other.keys + other.valueCount, list.keys,
                       [](const UiValueKey& a, const UiValueKey& b) { return a.id == b.id; }))
          return &other;
      }
    return nullptr;
  }
  bool IsValueCombo(HWND window, const UiControlRecord* record) const {
    if (record == nullptr || record->type != UI_CTL_COMBO) return false;
    for (const UiControlLayout* layout : LayoutsOf(window))
      for (DWORD i = 0; i < layout->count; ++i)
        if (ListsSettings(&layout->controls[i]) &&
            ValueComboOf(window, layout->controls[i]) == record)
          return true;
    return false;
  }

  // A list of settings is changed line by line: each line chosen and
  // double-clicked (its value steps on), and each other value of its line
  // chosen in the combo box beside it. The combo box is swept with it.
  bool SettingListChanges(HWND window, const ctl::ControlView& view,
                          std::vector<sheetshot::Change>* out) {
    const UiControlRecord* record = RecordOf(window, view.id);
    if (IsValueCombo(window, record)) return true;
    if (!ListsSettings(record)) return false;
    const UiControlRecord* combo = ValueComboOf(window, *record);
    HWND list = GetDlgItem(window, view.id);
    using Act = sheetshot::Act;
    for (size_t line = 0; line < view.items.size(); ++line) {
      const std::u16string name = view.items[line].substr(0, view.items[line].find(u'\t'));
      const std::string shown = Narrow(name);
      if (!ctl::SelectItem(list, static_cast<int>(line))) continue;
      const WORD setting = SettingOf(window, view.id);
      const Act pick{view.id, Act::Kind::kSelect, static_cast<int>(line), {}};
      const ctl::ControlView values =
          combo != nullptr ? ctl::ReadControl(GetDlgItem(window, combo->controlId))
                           : ctl::ControlView{};
      // A line whose setting offers no other value under the sheet's
      // settings (the rules leave the others out) has nothing to step to.
      if (combo != nullptr && values.visible && values.items.size() == 1) continue;
      sheetshot::Change cycle;
      cycle.acts = {pick, {view.id, Act::Kind::kDoubleClick, static_cast<int>(line), {}}};
      cycle.what = std::to_string(view.id) + " line \"" + shown + "\" double-clicked";
      cycle.same_job = SameJob(window, setting, cycle);
      out->push_back(cycle);
      if (combo == nullptr) continue;
      if (!values.visible || !values.enabled) continue;
      for (size_t i = 0; i < values.items.size(); ++i) {
        if (static_cast<int>(i) == values.selection) continue;
        sheetshot::Change choose;
        choose.acts = {pick, {combo->controlId, Act::Kind::kSelect, static_cast<int>(i), {}}};
        choose.what = std::to_string(view.id) + " line \"" + shown + "\" -> \"" +
                      Narrow(values.items[i]) + "\"";
        choose.to = values.items[i];
        choose.same_job = SameJob(window, setting, choose);
        const std::optional<LONGLONG> value = OptionValue(setting, values.items[i]);
        if (value) choose.target = Target(setting, *value);
        out->push_back(choose);
      }
    }
    ctl::SelectItem(list, std::max(view.selection, 0));
    return true;
  }

  static std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
  }

  // The value a setting has in the sheet the window belongs to.
  static LONGLONG Now(HWND window, WORD setting) {
    SettingsBuffer* settings = nullptr;
    PrinterData* printerData = nullptr;
    LONGLONG value = -1;
    if (ui_GetSheetBuffers(window, &settings, &printerData))
      ui_ReadSetting(setting, settings, printerData, &value);
    return value;
  }
  // The name of a setting's option of the value; empty when none.
  std::u16string OptionName(WORD setting, LONGLONG value) {
    const Model& model = ModelOf(setting);
    for (size_t i = 0; i < model.values.size(); ++i)
      if (model.values[i] == value) return model.options[i];
    return {};
  }
  // What the list of a setting on the window shows; empty when none does.
  std::u16string ShownBy(HWND window, WORD setting) const {
    for (const UiControlLayout* layout : LayoutsOf(window))
      for (DWORD i = 0; i < layout->count; ++i) {
        const UiControlRecord& record = layout->controls[i];
        if (record.type == UI_CTL_COMBO && record.valueCount == 1 && record.keys[0].id == setting)
          if (HWND control = GetDlgItem(window, record.controlId))
            return ctl::ReadControl(control).text;
      }
    return {};
  }
  // The setting a control's change sets: its current key.
  WORD SettingOf(HWND window, int id) const {
    const UiControlRecord* record = RecordOf(window, id);
    if (record == nullptr || record->valueCount < 1) return 0;
    const UiValueSlot* slot = ui_GetCurrentValueSlot(window, record);
    return slot != nullptr ? slot->id : record->keys[0].id;
  }

  // Why a change of the setting rightly leaves the sweep's one-page job as
  // it was, with the sheet as it stands; empty when it must reach the job.
  // A detail of a layout, a feed or a way of printing the page does not
  // use, or one the page cannot show.
  std::string SameJob(HWND window, WORD setting, const sheetshot::Change& change) {
    auto now = [window](WORD id) { return Now(window, id); };
    constexpr LONGLONG kSameAsPaper = 267;  // the output size that is the paper size
    struct Row {
      std::vector<WORD> settings;
      const char* why;
      std::function<bool()> applies;
    } const rows[] = {
        {{262},
         "the output size chosen is the paper size",
         [&] { return change.to == ShownBy(window, 8); }},
        {{264, 382},
         "the order and corner of pages at one page per sheet",
         [&] { return now(295) == 1; }},
        {{294},
         "the layout's orientation at one page per sheet, neither poster nor booklet",
         [&] { return now(295) == 1 && now(321) == 0; }},
        {{437},
         "landscape pages turned upside down, on a portrait page",
         [&] { return change.to == OptionName(437, 1) && now(7) == DMORIENT_PORTRAIT; }},
        {{296, 1285}, "a poster's details without a poster", [&] { return now(321) != 1; }},
        {{322, 446, 323, 1328, 1291, 1292, 324},
         "a booklet's details without a booklet",
         [&] { return now(321) != 2; }},
        {{267, 1283},
         "the image's position without a binding margin",
         [&] { return now(268) == 0 && now(269) == 0; }},
        {{268, 269},
         "a binding margin without the image's position",
         [&] { return now(267) == 0; }},
        {{459}, "an image shift of nothing", [&] { return now(460) == 0 && now(461) == 0; }},
        {{460, 461}, "a shift while the image is not shifted", [&] { return now(459) != 1; }},
        {{333}, "the cover tray without a cover sheet", [&] { return now(332) == 0; }},
        {{388}, "the bypass tray's paper while another tray feeds", [&] { return now(265) != 4; }},
        {{1341}, "collating in the printer with one copy", [&] { return now(12) == 1; }},
        {{1824}, "the paper whose margins the page shows", [] { return true; }},
        // Brightness moves a colour by half a level of its byte per step,
        // saturation a little more or less, so one step from none may
        // round away; contrast moves it at once.
        {{274, 275, 276, 277, 278, 279, 280, 281},
         "a brightness or saturation one step from none",
         [&] { return now(setting) == 0; }},
        {{1314},
         "adjusting per kind of object while no adjustment is made",
         [&] {
           for (WORD id = 274; id <= 285; ++id)
             if (now(id) != 0) return false;
           return true;
         }},
        {{1281},
         "zoom at 100 %, where the page fills the paper it is printed on",
         [&] {
           return now(263) == 100 &&
                  (now(262) == kSameAsPaper || ShownBy(window, 262) == ShownBy(window, 8));
         }},
        {{1289}, "near gray on a page with colours", [] { return true; }},
        {{1334}, "skipping blank pages, on a page with ink", [] { return true; }},
        {{386}, "how hatch patterns are drawn, on a page without them", [] { return true; }},
        {{1324}, "an application's scale, where it asks none", [] { return true; }},
        {{1332},
         "the class of an application's extension, which the page does not use",
         [] { return true; }},
        {{1333},
         "how the job's headers reach the job: either road gives the same",
         [] { return true; }},
    };
    for (const Row& row : rows)
      if (std::find(row.settings.begin(), row.settings.end(), setting) != row.settings.end() &&
          row.applies())
        return row.why;
    return {};
  }
  std::string SameJob(HWND window, const sheetshot::Change& change) {
    return SameJob(window, SettingOf(window, change.acts.back().id), change);
  }
  // Lists whose line only chooses what the dialog's other controls show.
  static const char* ChoosesShown(int id) {
    switch (id) {
      case 1223:
        return "the font whose printer font the dialog shows";
      case 1286:
        return "the size whose width, height and name the dialog shows";
      default:
        return nullptr;
    }
  }
  // A choice of the sheet itself (the unit values are shown in, the line a
  // list shows) stores nothing for the job.
  std::string StoresNothing(HWND window, const sheetshot::Change& change) const {
    if (const char* why = ChoosesShown(change.acts.back().id)) return why;
    const UiControlRecord* record = RecordOf(window, change.acts.back().id);
    if (record != nullptr && (record->labelString == 9207 || record->labelString == 9208))
      return "the unit the dialog shows lengths in";
    if (record == nullptr || record->valueCount < 1) return {};
    for (INT k = 0; k < record->valueCount; ++k)
      if (record->keys[k].id < UI_ITEM_FIRST) return {};
    return "a choice of the sheet, not of the job";
  }

  // The combinations of a document sheet's outcome that the model's rules
  // forbid, each as "setting = value (rule n)"; empty when none (or for
  // the printer sheet's outcome).
  std::vector<std::string> Conflicts(const sheetshot::Outcome& outcome) {
    if (outcome.settings.size() != sizeof(SettingsBuffer)) return {};
    std::vector<BYTE> bytes(outcome.settings.begin(), outcome.settings.end());
    return Conflicts(reinterpret_cast<SettingsBuffer*>(bytes.data()));
  }
  std::vector<std::string> Conflicts(SettingsBuffer* settings) {
    PrinterData data{};
    if (!pds_LoadPrinterData(printer_, &data, db_)) return {"(the printer data cannot be read)"};
    const SettingsContext context{db_, settings, &data};
    CnsHeldRule held[CNS_HELD_RULE_SLOTS];
    WORD count = 0;
    if (cns_FindHeldRules(printer_, &context, CNS_GATE_DOCUMENT, held, CNS_HELD_RULE_SLOTS,
                          &count) != CNS_OK)
      return {"(the rules cannot be checked)"};
    std::vector<std::string> found;
    for (WORD i = 0; i < count; ++i) {
      LONGLONG value = 0;
      const bool number = ui_ReadSetting(held[i].setting, settings, &data, &value);
      found.push_back(std::to_string(held[i].setting) + " = " +
                      (number ? std::to_string(value) : "?") + " (rule " +
                      std::to_string(held[i].rule) + ")");
    }
    return found;
  }

  // The value of a setting's option by the name a control shows.
  std::optional<LONGLONG> OptionValue(WORD setting, const std::u16string& shown) {
    const Model& model = ModelOf(setting);
    for (size_t i = 0; i < model.options.size() && i < model.values.size(); ++i)
      if (model.options[i] == shown) return model.values[i];
    return std::nullopt;
  }
  static std::string Target(WORD setting, LONGLONG value) {
    return std::to_string(setting) + "=" + std::to_string(value);
  }
  // What a change of a window sets: the option a list or combo box
  // chooses, or a radio button's, by its name.
  std::string TargetOf(HWND window, const sheetshot::Change& change) {
    const int id = change.acts.back().id;
    const WORD setting = SettingOf(window, id);
    if (setting == 0 || setting >= UI_ITEM_FIRST) return {};
    std::u16string shown = change.to;
    HWND control = GetDlgItem(window, id);
    if (shown.empty() && control != nullptr &&
        change.acts.back().kind == sheetshot::Act::Kind::kClick) {
      const ctl::ControlView view = ctl::ReadControl(control);
      const DWORD type = view.style & BS_TYPEMASK;
      if (view.class_name == u"Button" && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON))
        shown = view.text;
    }
    const std::optional<LONGLONG> value = OptionValue(setting, shown);
    return value ? Target(setting, *value) : std::string();
  }

  // A combination the model's rules forbid: the settings that make it, the
  // setting its rule hangs on first, and whether an installed option of
  // the printer is one of them.
  struct Combination {
    WORD rule = 0;
    std::vector<std::pair<WORD, LONGLONG>> values;
    std::string name;
  };
  // Every rule of a document setting, made: the values of its settings (the
  // one it hangs on and those its conditions read) tried on the defaults
  // until the gate's own finder says the rule holds.
  std::vector<Combination> ForbiddenCombinations() {
    std::vector<Combination> found;
    const WORD rules = ddd_CountRecords(db_->model, DDD_KIND_CONDITION_RULE);
    for (WORD position = 1; position <= rules; ++position) {
      DescriptionRecord* record = nullptr;
      if (ddd_GetRecordByIndex(1, db_->model, db_->companion, DDD_KIND_CONDITION_RULE, position,
                               &record) != 0 ||
          record == nullptr)
        continue;
      const auto* rule = static_cast<const ConstraintRule*>(record);
      std::vector<WORD> settings{rule->condition.ddmid};
      // The values tried: each setting's options, and the numbers the
      // rule's conditions name (a paper code the lists name by its form).
      std::map<WORD, std::vector<LONGLONG>> named;
      for (WORD c = 0; c < rule->conditionCount; ++c) {
        const Condition& condition = rule->conditions[c].condition;
        if (std::find(settings.begin(), settings.end(), condition.ddmid) == settings.end())
          settings.push_back(condition.ddmid);
        const TypedValue& v = condition.value;
        if ((v.type == VALTYPE_SHORT || v.type == VALTYPE_WORD) && v.value != nullptr &&
            v.length >= 2) {
          SHORT number = 0;
          std::memcpy(&number, v.value, 2);
          named[condition.ddmid].push_back(v.type == VALTYPE_SHORT ? number : WORD(number));
        }
      }
      ddd_ReleaseRecord(record);
      if (IsPrinterSetting(settings[0])) continue;  // the device sheet's
      std::vector<std::pair<WORD, LONGLONG>> values(settings.size());
      if (FindCombination(position, settings, named, 0, &values))
        found.push_back({position, values, "rule " + std::to_string(position)});
    }
    return found;
  }
  static bool IsPrinterSetting(WORD setting) { return setting >= 4097 && setting <= 8211; }
  bool FindCombination(WORD rule, const std::vector<WORD>& settings,
                       const std::map<WORD, std::vector<LONGLONG>>& named, size_t at,
                       std::vector<std::pair<WORD, LONGLONG>>* values) {
    if (at == settings.size()) {
      auto buffer = PrinterSettings();
      PrinterData data{};
      if (!pds_LoadPrinterData(printer_, &data, db_)) return false;
      for (const auto& [setting, value] : *values)
        ui_WriteSetting(setting, buffer.get(), &data, value);
      const SettingsContext context{db_, buffer.get(), &data};
      CnsHeldRule held[CNS_HELD_RULE_SLOTS];
      WORD count = 0;
      if (cns_FindHeldRules(printer_, &context, CNS_GATE_DOCUMENT, held, CNS_HELD_RULE_SLOTS,
                            &count) != CNS_OK)
        return false;
      return std::any_of(held, held + count, [&](const CnsHeldRule& h) {
        return h.rule == rule && h.setting == settings[0];
      });
    }
    std::vector<LONGLONG> tried = ModelOf(settings[at]).values;
    // The description's own option values (a paper the lists show by its
    // form number).
    WORD style = 0, count = 0, status = 0;
    DescriptionRecord* setting = nullptr;
    if (ddd_GetSettingInfo(db_, settings[at], &style, &count, nullptr, &setting, &status)) {
      for (WORD position = 1; position <= count; ++position) {
        LPWSTR name = nullptr;
        void* value = nullptr;
        WORD type = 0;
        if (ddd_GetOptionValueCopy(db_->model, db_->companion, settings[at], position, &name,
                                   &value, &type) == 0 &&
            value != nullptr && type != VALTYPE_STRING)
          tried.push_back(cat_ValueToInt(type, value));
        if (name != nullptr) GlobalFree(name);
        if (value != nullptr) GlobalFree(value);
      }
    }
    ddd_ReleaseRecord(setting);
    if (const auto more = named.find(settings[at]); more != named.end())
      tried.insert(tried.end(), more->second.begin(), more->second.end());
    for (const LONGLONG value : tried) {
      (*values)[at] = {settings[at], value};
      if (FindCombination(rule, settings, named, at + 1, values)) return true;
    }
    return false;
  }

  static constexpr const char16_t* kVendorKey = u"Software\\Vorn";

  std::unique_ptr<SettingsBuffer> settings_;
  std::vector<const UiControlLayout*> layouts_;
  std::map<WORD, Model> model_;
  std::vector<std::string> walked_;
};

TEST_F(SheetWalkTest, EveryChangeOfTheSheetsReachesTheSettingsAndTheJob) {
  // The jobs carry the time and the milliseconds spent: both stand still.
  ctl::SetClock(SYSTEMTIME{2026, 3, 1, 2, 9, 30, 0, 0});
  ctl::SetTickCount(1000);
  const auto stored = vorn::testing::PrinterState::Take(printer_, kVendorKey);
  sheetshot::SweepOptions sweep;
  sweep.outcome = [this](const ctl::PrinterSheetResult& result) { return OutcomeOf(result); };
  sweep.restore = [&] { stored.PutBack(printer_); };
  sweep.changes = [this](HWND window, const ctl::ControlView& view,
                         std::vector<sheetshot::Change>* out) {
    return SettingListChanges(window, view, out);
  };
  sweep.same_job = [this](HWND window, const sheetshot::Change& change) {
    return SameJob(window, change);
  };
  sweep.stores_nothing = [this](HWND window, const sheetshot::Change& change) {
    return StoresNothing(window, change);
  };
  // The restore-defaults buttons of the engine's places.
  sweep.restores = [this](HWND window, const ctl::ControlView& button) {
    const UiControlRecord* record = RecordOf(window, button.id);
    const UiButtonData* data = record != nullptr ? ButtonOf(*record) : nullptr;
    return data != nullptr && data->kind == UI_BTN_DEFAULTS;
  };
  // (The margins page's list of papers chooses the paper whose margins it
  // shows.)
  sweep.navigates = [this](HWND window, const ctl::ControlView& list) {
    return ListsSettings(RecordOf(window, list.id)) || ChoosesShown(list.id) != nullptr ||
           list.id == 1361;
  };
  sweep.conflict = [this](const sheetshot::Change&, const sheetshot::Outcome& outcome) {
    return Conflicts(outcome);
  };
  std::vector<sheetshot::Finding> findings;
  size_t swept = 0;
  for (const auto& [kind, sheetKind, name] :
       {std::tuple{ctl::PrinterSheet::kDocument, UI_SHEET_DOCUMENT, "document"},
        std::tuple{ctl::PrinterSheet::kDevice, UI_SHEET_DEVICE, "device"}}) {
    // The printer's own settings (its installed options, font substitutes,
    // paper sizes, owner) must be stored; a one-page job of the defaults
    // uses few of them.
    if (kind == ctl::PrinterSheet::kDevice)
      sweep.same_job = [](HWND, const sheetshot::Change&) {
        return std::string("a setting of the printer");
      };
    layouts_ = SheetLayouts(sheetKind);
    sheetshot::Walker walker(Options(name));
    swept += walker.Sweep(kPrinter, kind, name, sweep).size();
    findings.insert(findings.end(), walker.findings().begin(), walker.findings().end());
  }
  EXPECT_GT(swept, 100u);
  EXPECT_TRUE(findings.empty()) << findings.size() << " findings:\n" << Describe(findings);
}

// Every combination the model's rules forbid, made in the sheets as a user
// makes it: the setting its rule hangs on chosen first, and last; through
// a saved set chosen in the chooser; and, where an installed option of the
// printer is one of its settings, with the option taken away on the
// printer sheet first, and after the document was made with it. Each time
// what OK leaves, and the job printed with it, hold no combination the
// rules forbid: 2-sided printing is in the job exactly when the settings
// keep it.
TEST_F(SheetWalkTest, EveryCombinationTheRulesForbidLeavesNoSheetWhateverTheOrder) {
  ctl::SetClock(SYSTEMTIME{2026, 3, 1, 2, 9, 30, 0, 0});
  ctl::SetTickCount(1000);
  const auto stored = vorn::testing::PrinterState::Take(printer_, kVendorKey);
  sheetshot::SweepOptions sweep;
  sweep.outcome = [this](const ctl::PrinterSheetResult& result) { return OutcomeOf(result); };
  sweep.changes = [this](HWND window, const ctl::ControlView& view,
                         std::vector<sheetshot::Change>* out) {
    return SettingListChanges(window, view, out);
  };
  sweep.target = [this](HWND window, const sheetshot::Change& change) {
    return TargetOf(window, change);
  };
  layouts_ = SheetLayouts(UI_SHEET_DEVICE);
  sheetshot::Walker device(Options(""));
  const std::vector<sheetshot::Change> deviceChanges =
      device.Discover(kPrinter, ctl::PrinterSheet::kDevice, "device", sweep);
  layouts_ = SheetLayouts(UI_SHEET_DOCUMENT);
  sheetshot::Walker document(Options(""));
  const std::vector<sheetshot::Change> documentChanges =
      document.Discover(kPrinter, ctl::PrinterSheet::kDocument, "document", sweep);
  stored.PutBack(printer_);

  // The change that gives a setting a value: one found on the sheet, or
  // (for the value the setting held as the sheet was walked) one of the
  // same control that picks or clicks the value's name instead.
  auto changeFor = [&](const std::pair<WORD, LONGLONG>& value) -> std::optional<sheetshot::Change> {
    const auto& changes = IsPrinterSetting(value.first) ? deviceChanges : documentChanges;
    const std::string target = Target(value.first, value.second);
    for (const sheetshot::Change& change : changes)
      if (change.target == target) return change;
    const std::u16string name = OptionName(value.first, value.second);
    const std::string prefix = std::to_string(value.first) + "=";
    for (const sheetshot::Change& change : changes) {
      if (name.empty() || !change.target.starts_with(prefix)) continue;
      sheetshot::Change made = change;
      sheetshot::Act& act = made.acts.back();
      if (act.kind == sheetshot::Act::Kind::kSelect)
        act.kind = sheetshot::Act::Kind::kSelectText;
      else if (act.kind == sheetshot::Act::Kind::kClick)
        act.kind = sheetshot::Act::Kind::kClickText;
      else
        continue;
      act.text = name;
      made.target = target;
      return made;
    }
    return std::nullopt;
  };
  // The installed options of the printer take values on its sheet.
  auto setPrinter = [&](const std::vector<std::pair<WORD, LONGLONG>>& values) {
    std::vector<sheetshot::Change> changes;
    for (const auto& value : values) {
      LONGLONG now = -1;
      PrinterData data{};
      if (pds_LoadPrinterData(printer_, &data, db_) &&
          ui_ReadSetting(value.first, nullptr, &data, &now) && now == value.second)
        continue;
      const std::optional<sheetshot::Change> change = changeFor(value);
      EXPECT_TRUE(change) << "the printer sheet offers no " << Target(value.first, value.second);
      if (change) changes.push_back(*change);
    }
    if (changes.empty()) return;
    layouts_ = SheetLayouts(UI_SHEET_DEVICE);
    bool made = false;
    device.MakeInTurn(kPrinter, ctl::PrinterSheet::kDevice, changes, sweep, nullptr, &made);
    layouts_ = SheetLayouts(UI_SHEET_DOCUMENT);
    EXPECT_TRUE(made);
  };
  std::vector<std::string> failures;
  // What a document left: no combination the rules forbid, and a job that
  // says 2-sided exactly when the settings do.
  auto check = [&](const std::string& how, const sheetshot::Outcome& outcome) {
    for (const std::string& conflict : Conflicts(outcome))
      failures.push_back(how + ": " + conflict);
    if (outcome.settings.size() != sizeof(SettingsBuffer)) return;
    std::vector<BYTE> bytes(outcome.settings.begin(), outcome.settings.end());
    LONGLONG sides = 0;
    ui_ReadSetting(DDMID_DUPLEX, reinterpret_cast<SettingsBuffer*>(bytes.data()), nullptr, &sides);
    const std::string job(outcome.job.begin(), outcome.job.end());
    if ((job.find("DUPLEX=ON") != std::string::npos) != (sides != 1))
      failures.push_back(how + ": the job's 2-sided printing is not the settings'");
  };

  const std::vector<Combination> combinations = ForbiddenCombinations();
  size_t made = 0;
  for (const Combination& c : combinations) {
    std::vector<std::pair<WORD, LONGLONG>> printer, own;
    for (const auto& value : c.values)
      (IsPrinterSetting(value.first) ? printer : own).push_back(value);
    // A value the sheet offers no control for (a line it leaves out as the
    // settings stand) is one the sheet does not let the user make: the
    // orders are made without it.
    std::vector<sheetshot::Change> inOrder;
    for (const auto& value : own)
      if (const std::optional<sheetshot::Change> change = changeFor(value))
        inOrder.push_back(*change);
    if (inOrder.empty()) continue;
    // The orders: the rule's own setting first, then last.
    for (const bool ownFirst : {true, false}) {
      stored.PutBack(printer_);
      setPrinter(printer);
      std::vector<sheetshot::Change> changes = inOrder;
      if (!ownFirst) {
        // The rule's own setting another value first, its value last.
        std::rotate(changes.begin(), changes.begin() + 1, changes.end());
        for (const LONGLONG other : ModelOf(own.front().first).values) {
          if (other == own.front().second) continue;
          if (const std::optional<sheetshot::Change> away = changeFor({own.front().first, other})) {
            changes.insert(changes.begin(), *away);
            break;
          }
        }
      }
      bool all = false;
      const sheetshot::Outcome outcome = document.MakeInTurn(kPrinter, ctl::PrinterSheet::kDocument,
                                                             changes, sweep, nullptr, &all);
      made += all ? 1 : 0;
      check(c.name + (ownFirst ? ", its setting first" : ", its setting last"), outcome);
    }
    // A saved set that holds the combination, chosen.
    stored.PutBack(printer_);
    setPrinter(printer);
    auto set = PrinterSettings();
    for (const auto& [setting, value] : own) ui_WriteSetting(setting, set.get(), nullptr, value);
    const DWORD user = 1;
    std::vector<WORD> order(24, 0);
    order[0] = 1;
    ASSERT_TRUE(ureg_WriteFavorite(printer_, 1, set.get(), u"Combination", u"", &user));
    ASSERT_TRUE(ureg_WriteFavoriteIndex(printer_, order.data(), WORD(order.size())));
    const sheetshot::Outcome chosen = document.MakeInTurn(
        kPrinter, ctl::PrinterSheet::kDocument, {}, sweep, nullptr, nullptr, [](HWND sheet) {
          ctl::SelectSheetPage(sheet, 0);
          ctl::QueueMessageBoxAnswer(IDOK);  // the corrected set is stored
          EXPECT_TRUE(ctl::SelectItemText(ctl::FindControl(ctl::CurrentSheetPage(sheet), 1013),
                                          u"Combination"));
        });
    check(c.name + ", through a saved set", chosen);
    if (printer.empty()) continue;
    // Made while the printer had what the rule misses, which then goes.
    stored.PutBack(printer_);
    std::vector<std::pair<WORD, LONGLONG>> installed;
    for (const auto& [setting, value] : printer)
      for (const LONGLONG other : ModelOf(setting).values)
        if (other != value) {
          installed.emplace_back(setting, other);
          break;
        }
    setPrinter(installed);
    bool all = false;
    const sheetshot::Outcome before =
        document.MakeInTurn(kPrinter, ctl::PrinterSheet::kDocument, inOrder, sweep, nullptr, &all);
    EXPECT_TRUE(all) << c.name << " with the printer's option installed";
    setPrinter(printer);
    std::vector<BYTE> devmode(
        before.settings.begin(),
        before.settings.begin() + std::min(before.settings.size(), SETTINGS_DEVMODE_SIZE));
    devmode.resize(SETTINGS_DEVMODE_SIZE);
    std::vector<BYTE> out(SETTINGS_DEVMODE_SIZE, 0);
    ctl::QueueDialogScript([](HWND sheet, DLGPROC) { ctl::PressSheetButton(sheet, IDOK); });
    std::u16string name = kPrinter;
    ASSERT_EQ(
        DocumentPropertiesW(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                            reinterpret_cast<DEVMODEW*>(devmode.data()),
                            DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
        IDOK);
    sheetshot::Outcome reopened;
    std::vector<BYTE> whole(sizeof(SettingsBuffer), 0);
    std::memcpy(whole.data(), out.data(), out.size());
    reopened.settings.assign(whole.begin(), whole.end());
    // The document printed as it was made, without the sheet.
    reopened.job = PrintSweepPage(reinterpret_cast<const DEVMODEW*>(devmode.data()));
    check(c.name + ", reopened and printed after the printer's option went", reopened);
  }
  stored.PutBack(printer_);
  EXPECT_GE(combinations.size(), 14u);
  EXPECT_GE(made, combinations.size()) << "combinations the sheet let be made in full";
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures:\n"
                                << ::testing::PrintToString(failures);
}

TEST_F(SheetWalkTest, EveryPageGroupAndSubSheetShowsWhatTheModelOffers) {
  auto findings = Walk(ctl::PrinterSheet::kDocument, UI_SHEET_DOCUMENT, "document");
  const auto device = Walk(ctl::PrinterSheet::kDevice, UI_SHEET_DEVICE, "device");
  findings.insert(findings.end(), device.begin(), device.end());
  EXPECT_GE(walked_.size(), 10u);
  EXPECT_TRUE(findings.empty()) << findings.size() << " findings:\n" << Describe(findings);
}

// What the M640xe's model does not have is not offered on the layout
// page: the media (setting 327) shows neither its name nor its label, the
// insert side's two radio buttons (settings 448 to 450) are not there, and
// the insert sheets the model fixes off (404-406) are not shown as on.
TEST_F(SheetWalkTest, TheLayoutPageHidesWhatTheModelLacks) {
  std::vector<ctl::ControlView> shown;
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
    shown = ctl::ReadWindow(ctl::CurrentSheetPage(sheet));
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  ctl::ShowPrinterSheet(kPrinter, ctl::PrinterSheet::kDocument);
  ASSERT_FALSE(shown.empty());
  for (const ctl::ControlView& view : shown) {
    EXPECT_TRUE(view.id != 1176 && view.id != 1530 && view.id != 1773 && view.id != 1774)
        << view.id << " \"" << std::string(view.text.begin(), view.text.end()) << "\" is shown";
    if (view.id >= 1620 && view.id <= 1622) {
      EXPECT_EQ(view.check, BST_UNCHECKED) << view.id;
    }
  }
}

// Every composite preview of the pages (the page's own, group 15's on the
// paper page, group 21's on the layout page) is as large as the page's
// own, whose size the preview's layers are drawn for: a smaller one shows
// a corner of the sheet and cuts the status icons.
TEST_F(SheetWalkTest, TheCompositePreviewsShowTheWholeSheet) {
  struct Preview {
    int page;
    int id;
  } const previews[] = {{0, 1340}, {1, 1556}};
  std::vector<std::pair<RECT, RECT>> sizes;  // the page's preview, the other
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    for (const Preview& p : previews) {
      ASSERT_TRUE(ctl::SelectSheetPage(sheet, p.page));
      HWND page = ctl::CurrentSheetPage(sheet);
      ctl::ControlView own, other;
      for (const ctl::ControlView& view : ctl::ReadWindow(page)) {
        if (view.id == 1186) own = view;
        if (view.id == p.id) other = view;
      }
      EXPECT_TRUE(own.visible && other.visible) << p.id;
      sizes.emplace_back(own.rect, other.rect);
    }
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  ctl::ShowPrinterSheet(kPrinter, ctl::PrinterSheet::kDocument);
  ASSERT_EQ(sizes.size(), std::size(previews));
  for (size_t i = 0; i < sizes.size(); ++i) {
    const auto& [own, other] = sizes[i];
    EXPECT_EQ(other.right - other.left, own.right - own.left) << previews[i].id;
    EXPECT_EQ(other.bottom - other.top, own.bottom - own.top) << previews[i].id;
  }
}

// --- Check boxes clicked as a user clicks them ------------------------------------------

using Job = std::vector<std::string>;

// The job's lines that hold text.
std::ptrdiff_t Count(const Job& job, const char* text) {
  return std::count_if(job.begin(), job.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}
bool Has(const Job& job, const char* text) { return Count(job, text) > 0; }

// What the pages of a one-page job show (a blank second page makes it two).
enum class Drawn { kBlackBox, kNearGrayBox, kThenBlankPage };

std::vector<std::function<void(HDC)>> Pages(Drawn drawn) {
  auto box = [](COLORREF colour) {
    return [colour](HDC dc) {
      HBRUSH brush = CreateSolidBrush(colour);
      const RECT area{100, 100, 500, 400};
      FillRect(dc, &area, brush);
      DeleteObject(brush);
    };
  };
  switch (drawn) {
    case Drawn::kNearGrayBox:
      return {box(RGB(120, 123, 121))};
    case Drawn::kThenBlankPage:
      return {box(RGB(0, 0, 0)), nullptr};
    default:
      return {box(RGB(0, 0, 0))};
  }
}

// A window of the walk by its name ("document-page-1-1354-page-3": the
// sheet's first page, the sub-sheet its button 1354 opens, that sheet's
// third page), as the steps a user takes: a page of the sheet at hand
// chosen, or a button clicked.
struct Step {
  bool page;
  int number;
};
std::vector<Step> StepsTo(const std::string& where) {
  std::vector<Step> steps;
  std::stringstream parts(where);
  std::string part;
  std::getline(parts, part, '-');  // the sheet's own name
  while (std::getline(parts, part, '-')) {
    const bool page = part == "page";
    if (page) std::getline(parts, part, '-');
    steps.push_back({page, std::stoi(part)});
  }
  return steps;
}

// Takes the steps from window (a sheet or a dialog) and plays act on the
// window they end on; each dialog opened on the way is left with OK.
void Reach(HWND window, std::span<const Step> steps, const std::function<void(HWND)>& act) {
  if (steps.empty()) return act(window);
  if (steps.front().page) {
    ASSERT_TRUE(ctl::SelectSheetPage(window, steps.front().number - 1));
    return Reach(ctl::CurrentSheetPage(window), steps.subspan(1), act);
  }
  bool opened = false;
  ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
    opened = true;
    Reach(dialog, steps.subspan(1), act);
    if (ctl::CurrentSheetPage(dialog) != nullptr)
      EXPECT_TRUE(ctl::PressSheetButton(dialog, IDOK));
    else
      EXPECT_TRUE(ctl::Click(ctl::FindControlByText(dialog, u"OK")));
  });
  ASSERT_TRUE(ctl::Click(ctl::FindControl(window, steps.front().number))) << steps.front().number;
  EXPECT_TRUE(opened) << steps.front().number;
}

// Every check box the document sheet offers, found where the walk (a user
// going through every page and every dialog) finds it and clicked by the
// label it shows, once, on a sheet opened on settings that let a one-page
// job show its setting. The box is ticked exactly when its setting is on,
// before the click and after it; OK hands the setting back as the tick
// says; the saved set's summary names the setting's option as the tick
// says; and a one-page job shows what the label names exactly when the
// box was ticked, with the settings the sheet opened on and with those OK
// handed back.
TEST_F(SheetWalkTest, EveryCheckBoxOfTheDocumentSheetIsTickedExactlyWhenItsSettingIsOn) {
  struct Row {
    WORD setting;
    std::vector<std::pair<WORD, LONGLONG>> given;  // the sheet opens on these
    Drawn drawn;
    // Whether the job shows the setting on; null where the model's job
    // engine has no use for it.
    bool (*on)(const Job&);
  };
  // clang-format off
  const Row rows[] = {
      // Zoom, Legal onto Letter: without it the page shrinks to fit.
      {DDMID_ZOOM_ON, {{8, 5}, {262, 1}}, Drawn::kBlackBox,
       [](const Job& job) { return Has(job, "PageScale=real32_xy(1,1)"); }},
      // A page of one filled box draws no line but the N-up frame's.
      {DDMID_NUP_FRAMES, {}, Drawn::kBlackBox,
       [](const Job& job) { return Has(job, "SetPenWidth"); }},
      // A 2 x 2 poster, whose crop marks are the job's only dashed lines.
      {DDMID_POSTER_MARKS, {{DDMID_LAYOUT, 1}}, Drawn::kBlackBox,
       [](const Job& job) { return Has(job, "LineDashStyle"); }},
      // Booklets (2-sided, as they must be; the M640xe has no header after
      // the sheets of a set, and its box is put away): a 20 mm gutter
      // moves the page off the middle of its half sheet...
      {DDMID_BOOKLET_OPTION, {{DDMID_LAYOUT, 2}, {16, 2}, {324, 200}}, Drawn::kBlackBox,
       [](const Job& job) { return !Has(job, "PageOrigin=sint16_xy(99,3300)"); }},
      // ...and, fitted beside it, makes it smaller.
      {DDMID_BOOKLET_OPTION_FLAG,
       {{DDMID_LAYOUT, 2}, {16, 2}, {DDMID_BOOKLET_OPTION, 1}, {324, 200}}, Drawn::kBlackBox,
       [](const Job& job) { return !Has(job, "PageScale=real32_xy(0.653012,0.653012)"); }},
      // Fit to Paper: a 30 mm binding margin on the left leaves less room.
      {DDMID_FIT_TO_PAPER, {{DDMID_BINDING_EDGE, 1}, {268, 300}}, Drawn::kBlackBox,
       [](const Job& job) { return !Has(job, "PageScale=real32_xy(1,1)"); }},
      // User margins of 30 mm on every side instead of the printer's own.
      {DDMID_USER_MARGINS_ON, {{1825, 300}, {1826, 300}, {1827, 300}, {1828, 300}},
       Drawn::kBlackBox, [](const Job& job) { return !Has(job, "PageOrigin=sint16_xy(99,99)"); }},
      // Two copies: the printer collates them (QTY) or repeats each page
      // (COPIES).
      {DDMID_COLLATE, {{DDMID_COPIES, 2}}, Drawn::kBlackBox,
       [](const Job& job) { return Has(job, "@PJL SET QTY=2"); }},
      // A near-gray page is a black-and-white page (class 1), not a colour
      // one.
      {DDMID_NEAR_GRAY, {}, Drawn::kNearGrayBox,
       [](const Job& job) { return Has(job, "QVPC=01"); }},
      // A blank second page is left out.
      {DDMID_SKIP_BLANK_PAGES, {}, Drawn::kThenBlankPage,
       [](const Job& job) { return Count(job, "BeginPage") == 1; }},
  };
  // clang-format on

  // Each enabled check box the walk finds, by its setting: the label it
  // shows and the window's name in the walk.
  std::map<WORD, std::pair<std::u16string, std::string>> found;
  {
    layouts_ = SheetLayouts(UI_SHEET_DOCUMENT);
    sheetshot::WalkOptions options = Options("");
    options.folder.clear();
    options.seen = [&](HWND window, const std::string& name,
                       const std::vector<ctl::ControlView>& views) {
      for (const ctl::ControlView& view : views) {
        const DWORD type = view.style & BS_TYPEMASK;
        if (view.class_name != u"Button" || !view.enabled ||
            (type != BS_CHECKBOX && type != BS_AUTOCHECKBOX))
          continue;
        for (const UiControlLayout* layout : LayoutsOf(window))
          for (DWORD i = 0; i < layout->count; ++i) {
            const UiControlRecord& record = layout->controls[i];
            if (record.controlId == view.id && record.type == UI_CTL_CHECK &&
                record.valueCount >= 1)
              found.emplace(record.keys[0].id, std::pair{view.text, name});
          }
      }
    };
    sheetshot::Walker walker(options);
    ASSERT_TRUE(walker.WalkPrinterSheet(kPrinter, ctl::PrinterSheet::kDocument, "document"));
  }
  for (const auto& [setting, place] : found) {
    const auto id = setting;
    EXPECT_TRUE(std::any_of(std::begin(rows), std::end(rows),
                            [id](const Row& r) { return r.setting == id; }))
        << "no row for the check box \"" << std::string(place.first.begin(), place.first.end())
        << "\" of " << place.second;
  }

  std::vector<std::pair<const Row*, bool>> saved;  // each set's row and its tick after the click
  for (const Row& row : rows) {
    SCOPED_TRACE("setting " + std::to_string(row.setting));
    const auto place = found.find(row.setting);
    if (place == found.end()) {
      ADD_FAILURE() << "the walk finds no enabled check box of the setting";
      continue;
    }
    const std::u16string& label = place->second.first;
    auto given = PrinterSettings();
    for (const auto& [setting, value] : row.given) Set(given.get(), setting, value);
    const bool onBefore = Get(given.get(), row.setting) != 0;

    bool tickedBefore = false, tickedAfter = false;
    std::vector<BYTE> out(SETTINGS_DEVMODE_SIZE, 0);
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      const std::vector<Step> steps = StepsTo(place->second.second);
      Reach(sheet, steps, [&](HWND window) {
        HWND box = ctl::FindControlByText(window, label);
        ASSERT_NE(box, nullptr);
        tickedBefore = ctl::ReadControl(box).check == BST_CHECKED;
        EXPECT_TRUE(ctl::Click(box));
        tickedAfter = ctl::ReadControl(box).check == BST_CHECKED;
      });
      EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
    });
    std::u16string name = kPrinter;
    ASSERT_EQ(
        DocumentPropertiesW(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                            reinterpret_cast<DEVMODEW*>(given.get()),
                            DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
        IDOK);
    // The DEVMODE with the printer's extension after it, as a saved set
    // holds it.
    auto whole = PrinterSettings();
    std::memcpy(whole.get(), out.data(), out.size());
    SettingsBuffer* handed = whole.get();
    EXPECT_EQ(tickedBefore, onBefore) << "the box as the sheet opens";
    EXPECT_NE(tickedAfter, tickedBefore) << "a click turns the box over";
    EXPECT_EQ(Get(handed, row.setting) != 0, tickedAfter) << "the setting OK hands back";
    if (row.on != nullptr) {
      EXPECT_EQ(
          row.on(PrintDrawn(reinterpret_cast<const DEVMODEW*>(given.get()), Pages(row.drawn))),
          tickedBefore)
          << "the job of the settings the sheet opened on";
      EXPECT_EQ(row.on(PrintDrawn(reinterpret_cast<const DEVMODEW*>(handed), Pages(row.drawn))),
                tickedAfter)
          << "the job of the settings OK handed back";
    }
    const DWORD user = 1;
    ASSERT_TRUE(
        ureg_WriteFavorite(printer_, WORD(saved.size() + 1), handed, label.c_str(), u"", &user));
    saved.emplace_back(&row, tickedAfter);
  }

  // The summary of each saved set names its setting's option as the tick
  // said.
  std::vector<WORD> order(24, 0);
  for (size_t i = 0; i < saved.size(); ++i) order[i] = WORD(i + 1);
  ASSERT_TRUE(ureg_WriteFavoriteIndex(printer_, order.data(), WORD(order.size())));
  std::vector<std::vector<std::u16string>> trees;
  OnDocumentSheet([&](HWND sheet, HWND) {
    ctl::QueueDialogScript([&](HWND manager, DLGPROC) {
      for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_TRUE(ctl::SelectItem(ctl::FindControl(manager, 1707), static_cast<int>(i)));
        trees.push_back(ui_testing::TreeLines(ctl::FindControl(manager, 1759)));
      }
      EXPECT_TRUE(ctl::Click(ctl::FindControlByText(manager, u"Cancel")));
    });
    EXPECT_TRUE(ctl::Click(ctl::FindControl(ctl::CurrentSheetPage(sheet), 1356)));
  });
  ASSERT_EQ(trees.size(), saved.size());
  for (size_t i = 0; i < saved.size(); ++i) {
    const auto& [row, ticked] = saved[i];
    const std::u16string line = ModelOf(row->setting).name + u" : " + (ticked ? u"On" : u"Off");
    const bool shown = std::any_of(trees[i].begin(), trees[i].end(), [&](std::u16string l) {
      l.erase(0, l.find_first_not_of(u" *"));
      return l == line;
    });
    EXPECT_TRUE(shown) << std::string(line.begin(), line.end())
                       << " is not in the summary of its set";
  }
}

}  // namespace
