// The driver's constraint rules over the command line's options: the
// check the property sheets run on each change, run here on each option in
// turn through the driver's own settings model.
#include "pp_model.h"
#include "pp_printer.h"

#include "settings/cat.h"
#include "constraints/cns.h"
#include "ddmid.h"
#include "description/dm.h"
#include "stores/pds.h"
#include "util/utl.h"

#include <platform/control.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// "<name>: <value>" of a setting (value null: the name alone; named false:
// the value alone).
std::string SettingText(const SettingsContext* context, WORD ddmid, const ULONGLONG* value,
                        bool named = true) {
  static constexpr INT kMillimetres[2] = {0, 0};
  HMODULE module = utl_GetResourceModule();
  WCHAR name[CNS_NAME_CHARS] = {}, shown[CNS_NAME_CHARS] = {};
  cns_FormatSettingText(FALSE, module, context, name, ddmid, nullptr, kMillimetres);
  if (value == nullptr) return Utf8(name);
  cns_FormatSettingText(FALSE, module, context, shown, ddmid, value, kMillimetres);
  return named ? Utf8(name) + ": " + Utf8(shown) : Utf8(shown);
}

// One option the rules speak of: its setting and where its value lives.
struct RuleOption {
  const char* name;
  WORD ddmid;
  WORD type;
  std::optional<ULONGLONG> (*get)(const PrintOptions&);
  void (*put)(PrintOptions&, ULONGLONG);
};

template <typename T>
std::optional<ULONGLONG> Slot(const std::optional<T>& value) {
  if (!value) return std::nullopt;
  return static_cast<ULONGLONG>(static_cast<std::uint16_t>(*value));
}

constexpr RuleOption kRuleOptions[] = {
    {"--paper", DDMID_PAPER_SIZE, VALTYPE_SHORT, [](const PrintOptions& o) { return Slot(o.paper); },
     [](PrintOptions& o, ULONGLONG v) { o.paper = static_cast<short>(v); }},
    {"--duplex", DDMID_DUPLEX, VALTYPE_SHORT, [](const PrintOptions& o) { return Slot(o.duplex); },
     [](PrintOptions& o, ULONGLONG v) { o.duplex = static_cast<short>(v); }},
    {"--tray", DDMID_PAPER_SOURCE, VALTYPE_WORD, [](const PrintOptions& o) { return Slot(o.tray); },
     [](PrintOptions& o, ULONGLONG v) { o.tray = static_cast<short>(v); }},
    {"--nup", DDMID_PAGES_PER_SHEET, VALTYPE_WORD,
     [](const PrintOptions& o) { return Slot(o.nup); },
     [](PrintOptions& o, ULONGLONG v) { o.nup = static_cast<std::uint16_t>(v); }},
    {"--layout", DDMID_LAYOUT, VALTYPE_WORD, [](const PrintOptions& o) { return Slot(o.layout); },
     [](PrintOptions& o, ULONGLONG v) { o.layout = static_cast<std::uint16_t>(v); }},
};

// The line of a rule the gate could not settle: the setting it hangs on,
// as it stands, and the settings its conditions read.
std::string SettledRefusal(const SettingsContext* context, WORD setting, WORD rule) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  ConflictListHolder fired(cns_CreateConflictList());
  if (!fired ||
      dm_GetValue(setting, context->settings, context->printerData, &type, &size, &value) != 0 ||
      cns_AddRuleToConflictList(fired.get(), CNS_CONDITION_RULES, rule) != 0)
    return SettingText(context, setting, nullptr) + " conflicts with the other settings";
  static constexpr INT kMillimetres[2] = {0, 0};
  const SettingChange change{setting, type, &value};
  LPWSTR summary = cns_FormatConflictSummary(utl_GetResourceModule(), context, &change, fired.get(),
                                             kMillimetres);
  const std::string line = summary != nullptr ? Utf8(summary)
                                              : SettingText(context, setting, nullptr) +
                                                    " conflicts with the other settings";
  if (summary != nullptr) GlobalFree(summary);
  return line;
}

}  // namespace

std::string pp_SettleOptionRules(HANDLE printer, const std::vector<BYTE>& devmode,
                                 PrintOptions& options) {
  bool any = false;
  for (const RuleOption& r : kRuleOptions) any = any || r.get(options).has_value();
  if (!any) return {};
  DriverModel model(printer);
  if (model.Db() == nullptr) return "the printer driver's description cannot be read";
  DescriptionDb* db = model.Db();
  auto settings = std::make_unique<SettingsBuffer>();
  auto printerData = std::make_unique<PrinterData>();
  if (!model.LoadSettings(printer, settings.get(), printerData.get()) ||
      !cat_MergeDevmode(db, settings.get(), reinterpret_cast<const DEVMODEW*>(devmode.data()),
                        printerData.get(), printer, CAT_OP_CHECK))
    return "the printer's settings cannot be read";
  const SettingsContext context{db, settings.get(), printerData.get()};
  ConflictListHolder conflicts(cns_CreateConflictList());
  if (!conflicts) return "out of memory";
  CnsIdList changed;
  cns_InitIdList(&changed, CNS_RELATED_LIST_SLOTS);
  std::string error;
  for (const RuleOption& r : kRuleOptions) {
    const std::optional<ULONGLONG> value = r.get(options);
    if (!value) continue;
    ULONGLONG slot = *value;
    const SettingChange change{r.ddmid, r.type, &slot};
    cns_ClearConflictList(conflicts.get());
    if (cns_CheckChange(CNS_MODE_CHECK, printer, db, settings.get(), printerData.get(), nullptr,
                        r.ddmid, r.type, &slot, conflicts.get(), nullptr, 0) != CNS_OK) {
      error = std::string("the printer driver cannot check ") + r.name;
      break;
    }
    const WORD status = conflicts->status;
    if (status != CNS_CLASS_NONE && status != CNS_CLASS_AUTO &&
        status != CNS_CLASS_AUTO_NOTICE) {
      static constexpr INT kMillimetres[2] = {0, 0};
      LPWSTR summary = cns_FormatConflictSummary(utl_GetResourceModule(), &context, &change,
                                                 conflicts.get(), kMillimetres);
      error = summary != nullptr ? Utf8(summary)
                                 : std::string(r.name) + " conflicts with the other settings";
      if (summary != nullptr) GlobalFree(summary);
      break;
    }
    const WORD before = changed.count;
    if (cns_WriteChange(&context, &change) != CNS_OK ||
        (status != CNS_CLASS_NONE &&
         (cns_ApplyChangeLists(1, &context, &changed, conflicts->conditionRules.count,
                               conflicts->conditionRules.ids) == 1 ||
          cns_ApplyChangeLists(0, &context, &changed, conflicts->transitionRules.count,
                               conflicts->transitionRules.ids) == 1))) {
      error = std::string("the printer driver cannot apply ") + r.name;
      break;
    }
    // An automatic change never undoes what the command line asked for.
    for (WORD i = before; i < changed.count && error.empty(); ++i) {
      for (const RuleOption& other : kRuleOptions) {
        const std::optional<ULONGLONG> asked = other.get(options);
        if (other.ddmid != changed.ids[i] || &other == &r || !asked) continue;
        WORD type = 0;
        LONG size = 0;
        ULONGLONG now = 0;
        if (dm_GetValue(other.ddmid, settings.get(), printerData.get(), &type, &size, &now) != 0 ||
            (now & 0xFFFF) == *asked)
          continue;
        error = SettingText(&context, r.ddmid, &slot) + " changes " +
                SettingText(&context, other.ddmid, nullptr) + " to " +
                SettingText(&context, other.ddmid, &now, false) + ", against " + other.name;
      }
    }
    if (!error.empty()) break;
  }
  // What the options make together passes the gate the sheets pass at OK,
  // whatever order the options came in: what they asked and what their
  // rules changed stays; what the gate cannot settle otherwise is refused.
  if (error.empty()) {
    std::vector<WORD> kept(changed.ids, changed.ids + changed.count);
    for (const RuleOption& r : kRuleOptions)
      if (r.get(options)) kept.push_back(r.ddmid);
    CnsSettlement settled;
    cns_InitSettlement(&settled);
    const WORD gate = cns_SettleRules(printer, &context, CNS_GATE_DOCUMENT, kept.data(),
                                      static_cast<WORD>(kept.size()), &settled);
    if (gate == CNS_REFUSE) {
      error = SettledRefusal(&context, settled.blockedSetting, settled.blockedRule);
    } else if (gate != CNS_OK) {
      error = "the printer driver cannot check the options together";
    }
    for (WORD i = 0; error.empty() && i < settled.changed.count; ++i)
      cns_AddIdToList(&changed, settled.changed.ids[i]);
    cns_ClearSettlement(&settled);
  }
  // The automatic changes become the options that set those settings.
  for (WORD i = 0; error.empty() && i < changed.count; ++i) {
    for (const RuleOption& r : kRuleOptions) {
      if (r.ddmid != changed.ids[i]) continue;
      WORD type = 0;
      LONG size = 0;
      ULONGLONG value = 0;
      if (dm_GetValue(r.ddmid, settings.get(), printerData.get(), &type, &size, &value) == 0)
        r.put(options, value & 0xFFFF);
    }
  }
  cns_ClearIdList(&changed);
  return error;
}
