// The command line's options settled with the printer's settings: written
// together into the driver's settings, then settled by the driver's own
// settling (the one its sheets, DocumentPropertiesW and every device
// context take), the options chosen, and carried whole into the DEVMODE.
#include "pp_model.h"
#include "pp_printer.h"

#include "settings/cat.h"
#include "constraints/cns.h"
#include "ddmid.h"
#include "description/dm.h"
#include "stores/pds.h"
#include "util/utl.h"

#include <platform/control.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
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

// "<name> : <value>" of a setting as it stands, as the sheets list the
// settings of a conflict.
std::string NameValue(const SettingsContext* context, WORD ddmid) {
  static constexpr INT kMillimetres[2] = {0, 0};
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  WCHAR line[CNS_NAME_CHARS * 2 + 8] = {};
  if (dm_GetValue(ddmid, context->settings, context->printerData, &type, &size, &value) != 0 ||
      !cns_FormatNameValueLine(FALSE, utl_GetResourceModule(), context, line, ddmid, &value,
                               kMillimetres))
    return SettingText(context, ddmid, nullptr);
  std::u16string text = line;
  while (!text.empty() && (text.front() == u'\n' || text.front() == u'\t')) text.erase(0, 1);
  return Utf8(text);
}

// The whole settings of a job: the SettingsBuffer (its DEVMODE part and
// extension) and the printer's data, as the driver reads them.
struct Whole {
  explicit Whole(DescriptionDb* db)
      : settings(std::make_unique<SettingsBuffer>()),
        printerData(std::make_unique<PrinterData>()),
        context{db, settings.get(), printerData.get()} {
    std::memset(settings.get(), 0, sizeof(SettingsBuffer));
    std::memset(printerData.get(), 0, sizeof(PrinterData));
  }
  Whole(const Whole& other) : Whole(other.context.db) {
    *settings = *other.settings;
    *printerData = *other.printerData;
  }
  Whole& operator=(const Whole&) = delete;
  // The printer's settings with the DEVMODE `devmode` merged, as a device
  // context made with it reads them.
  bool Load(const DriverModel& model, HANDLE printer, const std::vector<BYTE>& devmode) {
    return model.LoadSettings(printer, settings.get(), printerData.get()) &&
           cat_MergeDevmode(context.db, settings.get(),
                            reinterpret_cast<const DEVMODEW*>(devmode.data()), printerData.get(),
                            printer, CAT_OP_CHECK);
  }
  // A setting's number; `fallback` when it cannot be read.
  LONG Number(WORD ddmid, LONG fallback = 0) const {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    if (dm_GetValue(ddmid, settings.get(), printerData.get(), &type, &size, &value) != 0 ||
        type == VALTYPE_STRING || type == VALTYPE_LOGFONT)
      return fallback;
    return cat_ValueToInt(type, &value);
  }
  bool Write(WORD ddmid, LONG number) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    if (dm_GetValue(ddmid, settings.get(), printerData.get(), &type, &size, &value) != 0) return false;
    value = 0;
    const INT given = number;
    cat_StoreTypedValue(type, &value, &given);
    return dm_SetValue(ddmid, settings.get(), printerData.get(), type, size, &value) == 0;
  }

  std::unique_ptr<SettingsBuffer> settings;
  std::unique_ptr<PrinterData> printerData;
  SettingsContext context;
};

// One option given on the command line and the settings it writes (its
// own first: the one a refusal names it by).
struct Given {
  const char* name;
  std::vector<WORD> ids;
};

// The options given, in the order the sheets make them: the paper and
// where it comes from before the sides, the sides before the layout.
std::vector<Given> GivenOptions(const PrintOptions& o) {
  std::vector<Given> given;
  const auto add = [&](bool has, const char* name, std::vector<WORD> ids) {
    if (has) given.push_back({name, std::move(ids)});
  };
  add(o.paper.has_value(), "--paper", {DDMID_PAPER_SIZE});
  add(o.orientation.has_value(), "--orientation", {DDMID_ORIENTATION});
  add(o.tray.has_value(), "--tray", {DDMID_PAPER_SOURCE, DDMID_DEFAULT_SOURCE});
  add(o.duplex.has_value(), "--duplex", {DDMID_DUPLEX});
  add(o.nup.has_value(), "--nup", {DDMID_PAGES_PER_SHEET});
  add(o.layout.has_value(), "--layout", {DDMID_LAYOUT});
  add(o.binding.has_value(), "--binding", {DDMID_BINDING_EDGE, DDMID_BINDING_CODE});
  add(o.colorMode.has_value(), "--color", {DDMID_COLOR_MODE});
  add(o.compression.has_value(), "--compression", {DDMID_IMAGE_COMPRESSION});
  add(o.copies.has_value(), "--copies", {DDMID_COPIES});
  add(o.collate.has_value(), "--collate", {DDMID_COLLATE});
  add(o.resolution.has_value(), "--resolution", {DDMID_PRINT_QUALITY});
  return given;
}

constexpr WORD kBindingRight = 4;
constexpr LONG kBooklet = 2;
// The booklet's binding (setting 322): its pages read from the left, or
// from the right.
constexpr LONG kBookletLeftToRight = 0, kBookletRightToLeft = 1;

// --binding in the job's settings `asked` (the other options written): a
// booklet is bound on the side it names, left or right; any other job
// binds its pages on that side (the binding margin's edge), and a 2-sided
// one flips its sheets on the edge that side lies along. The settings
// written join `ids`. Answers the line it is refused with, or empty.
std::string ApplyBinding(const PrintOptions& options, Whole& asked, std::vector<WORD>& ids) {
  const WORD side = *options.binding;
  const auto orientation = static_cast<short>(asked.Number(DDMID_ORIENTATION, DMORIENT_PORTRAIT));
  const auto nup = static_cast<WORD>(asked.Number(DDMID_PAGES_PER_SHEET, 1));
  const bool booklet = asked.Number(DDMID_LAYOUT) == kBooklet;
  const bool twoSided = asked.Number(DDMID_DUPLEX, DMDUP_SIMPLEX) != DMDUP_SIMPLEX;
  const short flip = twoSided ? pp_FlipEdge(side, orientation, nup) : 0;
  if (std::string refused = pp_BindingRefusal(options, booklet, flip); !refused.empty())
    return refused;
  const std::string cannot = "the printer driver cannot apply --binding";
  if (booklet) {
    if (!asked.Write(DDMID_BOOKLET_BINDING,
                     side == kBindingRight ? kBookletRightToLeft : kBookletLeftToRight))
      return cannot;
    ids.push_back(DDMID_BOOKLET_BINDING);
    return {};
  }
  if (!asked.Write(DDMID_BINDING_EDGE, pp_BindingEdge(side, orientation, nup))) return cannot;
  if (flip == 0) return {};
  if (!asked.Write(DDMID_DUPLEX, flip)) return cannot;
  ids.push_back(DDMID_DUPLEX);
  return {};
}

// The settings the options in `which` chose, and the values of them they
// left (those the printer's settings held before).
CnsJobChoice ChoiceOf(const std::vector<Given>& given, const std::vector<size_t>& which,
                      const Whole& before, const Whole& asked, std::vector<WORD>& chosen,
                      std::vector<CnsLeftValue>& left) {
  chosen.clear();
  left.clear();
  for (const size_t i : which)
    for (const WORD id : given[i].ids)
      if (std::find(chosen.begin(), chosen.end(), id) == chosen.end()) chosen.push_back(id);
  for (const WORD id : chosen) {
    const LONG was = before.Number(id, -1), now = asked.Number(id, -1);
    if (was != now) left.push_back({id, was});
  }
  return {chosen.data(), static_cast<WORD>(chosen.size()), left.data(),
          static_cast<WORD>(left.size()), TRUE};
}

// The line a refusal of the options is told in: the fewest of them the
// driver's rules cannot keep together (one alone, else two, else all),
// the first named with its value, then what it conflicts with: the others
// of them, and the printer's settings that no option can change (its
// installed options, the medium in the tray it feeds from) in the way.
std::string RefusalLine(HANDLE printer, const std::vector<Given>& given, const Whole& before,
                        const Whole& asked) {
  std::vector<WORD> chosen;
  std::vector<CnsLeftValue> left;
  const auto refused = [&](const std::vector<size_t>& which) {
    Whole trial(asked);
    const CnsJobChoice choice = ChoiceOf(given, which, before, asked, chosen, left);
    CnsSettlement settled;
    cns_InitSettlement(&settled);
    const WORD status = cns_SettleJob(printer, &trial.context, CNS_GATE_DOCUMENT, &choice, &settled);
    cns_ClearSettlement(&settled);
    return status == CNS_REFUSE;
  };
  const auto line = [&](const std::vector<size_t>& which) {
    const CnsJobChoice choice = ChoiceOf(given, which, before, asked, chosen, left);
    WORD fixed[8] = {};
    WORD count = 0;
    cns_FindFixedObstacles(printer, &asked.context, CNS_GATE_DOCUMENT, &choice, fixed, 8, &count);
    // The later option in the sheets' order is the one that conflicts.
    const WORD first = given[which.back()].ids.front();
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    dm_GetValue(first, asked.settings.get(), asked.printerData.get(), &type, &size, &value);
    std::string text = SettingText(&asked.context, first, &value) + " conflicts with ";
    std::string others;
    for (size_t k = which.size() - 1; k-- > 0;)
      others += (others.empty() ? "" : "; ") + NameValue(&asked.context, given[which[k]].ids.front());
    for (WORD f = 0; f < count; ++f)
      others += (others.empty() ? "" : "; ") + NameValue(&asked.context, fixed[f]);
    return text + (others.empty() ? "the printer's settings" : others);
  };
  for (size_t i = 0; i < given.size(); ++i)
    if (refused({i})) return line({i});
  for (size_t j = 1; j < given.size(); ++j)
    for (size_t i = 0; i < j; ++i)
      if (refused({i, j})) return line({i, j});
  std::vector<size_t> all(given.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  return line(all);
}

}  // namespace

std::string pp_SettleOptions(HANDLE printer, const PrintOptions& options,
                             std::vector<BYTE>& devmode, bool* byRules) {
  if (byRules != nullptr) *byRules = false;
  const std::vector<Given> given = GivenOptions(options);
  if (given.empty()) return {};
  DriverModel model(printer);
  if (model.Db() == nullptr) return "the printer driver's description cannot be read";
  // The printer's settings as a new document gets them, and the same with
  // every option written at once: the options are one choice, whatever
  // order they came in.
  Whole before(model.Db());
  if (!before.Load(model, printer, devmode)) return "the printer's settings cannot be read";
  std::vector<BYTE> written = devmode;
  pp_SetPublicFields(options, *reinterpret_cast<DEVMODEW*>(written.data()));
  if (std::string error = pp_SetDriverSettings(options, written); !error.empty()) return error;
  Whole asked(model.Db());
  if (!asked.Load(model, printer, written)) return "the printer's settings cannot be read";
  std::vector<Given> chose = given;
  if (options.binding) {
    auto binding = std::find_if(chose.begin(), chose.end(),
                                [](const Given& g) { return std::string(g.name) == "--binding"; });
    if (std::string refused = ApplyBinding(options, asked, binding->ids); !refused.empty()) {
      if (byRules != nullptr) *byRules = refused.find(" conflicts with ") != std::string::npos;
      return refused;
    }
  }
  // The driver's settling with the options chosen: no option yields to the
  // printer's settings, what an option left takes back what entering it
  // brought, and a combination the rules forbid is refused.
  std::vector<size_t> every(chose.size());
  for (size_t i = 0; i < every.size(); ++i) every[i] = i;
  std::vector<WORD> chosen;
  std::vector<CnsLeftValue> left;
  const CnsJobChoice choice = ChoiceOf(chose, every, before, asked, chosen, left);
  Whole settled(asked);
  CnsSettlement settlement;
  cns_InitSettlement(&settlement);
  const WORD status =
      cns_SettleJob(printer, &settled.context, CNS_GATE_DOCUMENT, &choice, &settlement);
  cns_ClearSettlement(&settlement);
  if (status == CNS_REFUSE) {
    if (byRules != nullptr) *byRules = true;
    return RefusalLine(printer, chose, before, asked);
  }
  if (status != CNS_OK) return "the printer driver cannot settle the options";
  // Carried whole: every setting the settling wrote, options or not (the
  // device's name is the printer's, as the DEVMODE came).
  auto* out = reinterpret_cast<DEVMODEW*>(devmode.data());
  WCHAR device[CCHDEVICENAME];
  std::memcpy(device, out->dmDeviceName, sizeof device);
  std::memcpy(devmode.data(), settled.settings.get(),
              std::min<size_t>(devmode.size(), SETTINGS_DEVMODE_SIZE));
  std::memcpy(out->dmDeviceName, device, sizeof device);
  return {};
}
