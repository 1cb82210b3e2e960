// The feature model: its feature list from the core's features and the
// model's own, one compstui item per catalogue row the list names, and the
// read-only accessors of the items.
#include "featuremodel.h"

#include "docmon.h"
#include "pg_dialog.h"
#include "ps_core.h"
#include "uiplugin.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Turns the core's features and the model's own into the arrays a property sheet shows. The
// constructor collects the feature list and works out how many items to allow for; BuildItems then
// allocates items_, snapshot_ and lists_ to that size and fills them in catalogue order. The three
// arrays share one index, which is how the accessors get from a keyword to an item, its twin and
// its option keywords. InitialiseForPage runs later, once, to read the values left open and settle
// the rules. The destructor frees it all, also after a build that stopped halfway.
constexpr DWORD kEnumBytes = 2048;
// Room for a name from the string resources, terminator included; LoadStringW cuts longer ones.
constexpr int kNameChars = 256;
// Name id of the group whose rows are followed by the PPD features that have no catalogue row.
constexpr DWORD kRowExtraGroup = 21000;

// PPD features the sheet never shows.
constexpr const char* kNeverShown[] = {"Resolution", "PageRegion", "LeadingEdge", "Color"};

// IsColorOnly matches these by exact spelling, so they must stay the same as their entries in
// kOwnFeatures.
constexpr const char* kColorDensity[] = {
    "$ColorDensity_BlackLow",    "$ColorDensity_BlackMiddle",  "$ColorDensity_BlackHigh",
    "$ColorDensity_CyanLow",     "$ColorDensity_CyanMiddle",   "$ColorDensity_CyanHigh",
    "$ColorDensity_MagentaLow",  "$ColorDensity_MagentaMiddle", "$ColorDensity_MagentaHigh",
    "$ColorDensity_YellowLow",   "$ColorDensity_YellowMiddle", "$ColorDensity_YellowHigh"};

// The model's own features in the order they join the list.
constexpr const char* kOwnFeatures[] = {
    "#Copies", "#TTOption", "#Scale", "$BannerSheet", "$MailNotify", "$MailAddress",
    "$UseDocumentMonitor", "$JobType", "$StoredJobUserId", "$StoredJobPassword",
    "$SpecifyDocName", "$DocumentName", "$StartPrintTime", "$DisableFrameNup", "$ImageRotation",
    "$BindMarginLocation", "$BindMarginFrontWidth", "$BindMarginBackWidth", "$SaddleMargin",
    "$SaddleMarginWidth", "$MixSizedStapleDocument", "$MixSizedPunchDocument", "$FeatureNone",
    "$MixSizedOrientation", "$UIStaple", "$UIPunch", "!MixSizeButton", "!DeviceBitmap",
    "!WebPageLinkIcon", "!EwsButton", "!LayoutPreviewBitmap", "!MarginButton",
    "!DefaultButton", "!PageSizeButton", "!JobTypeButton", "!DuplexBitmap", "!StapleBitmap",
    "!PunchBitmap", "!FoldBitmap", "!HelpButton", "!VersionButton", "!ColorModeBitmap",
    "!OutputModeBitmap", "$ColorDensity_BlackLow", "$ColorDensity_BlackMiddle",
    "$ColorDensity_BlackHigh", "$ColorDensity_CyanLow", "$ColorDensity_CyanMiddle",
    "$ColorDensity_CyanHigh", "$ColorDensity_MagentaLow", "$ColorDensity_MagentaMiddle",
    "$ColorDensity_MagentaHigh", "$ColorDensity_YellowLow", "$ColorDensity_YellowMiddle",
    "$ColorDensity_YellowHigh", "!ImageBalance", "!ColorBalance", "!RgbDetailsBitmap",
    "!CmykColorBitmap", "!ColorIndicator", "$GraphicsMode", "$ColorBalanceAdjustment",
    "$ColorBalanceTarget", "!BrightnessBitmap"};

// Compares whole keywords with case; `keyword` must not be null.
bool In(LPCSTR keyword, std::initializer_list<const char*> set) {
  for (const char* s : set)
    if (std::strcmp(keyword, s) == 0) return true;
  return false;
}

// These join the list only when the core reports a colour device.
bool IsColorOnly(LPCSTR keyword) {
  for (const char* d : kColorDensity)
    if (std::strcmp(keyword, d) == 0) return true;
  return In(keyword, {"!ImageBalance", "!ColorBalance", "!RgbDetailsBitmap", "!CmykColorBitmap",
                      "!ColorIndicator", "$GraphicsMode", "$ColorBalanceAdjustment",
                      "$ColorBalanceTarget"});
}

// A null text gives an empty string, so a null result means only that memory ran out. The zeroed
// extra character is the terminator.
LPWSTR CopyWide(LPCWSTR text) {
  const size_t length = text != nullptr ? lstrlenW(text) : 0;
  auto* copy = allocZeroed<WCHAR>(static_cast<DWORD>(length + 1));
  if (copy != nullptr && length != 0) std::memcpy(copy, text, length * sizeof(WCHAR));
  return copy;
}

// Unlike CopyWide, this needs a text that is not null.
char* CopyAnsi(LPCSTR text) {
  const size_t length = std::strlen(text);
  char* copy = allocZeroed<char>(static_cast<DWORD>(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length);
  return copy;
}

}  // namespace

// Sets count_, the size of the three arrays and the limit at which BuildItems stops. With 40
// features, both mixed-size documents among them, and 6 groups that have members, it is 40 + 2 - 1
// - 1 + 6 = 46.
FeatureModel::FeatureModel(IPrintCoreUI2* core, POEMUIOBJ obj, HANDLE printer)
    : core_(core), obj_(obj), printer_(printer), policy_(printer) {
  BuildFeatureList();
  if (!has_list_) return;
  int count = features_.count() + 2;
  if (features_.Contains("$MixSizedStapleDocument")) --count;
  if (features_.Contains("$MixSizedPunchDocument")) --count;
  const KeywordInfo* rows = FeatureCatalogue();
  for (int r = 0; r < kCatalogueRows; ++r) {
    // Only groups without a keyword are added here; one with a keyword is already in the feature
    // count.
    if (rows[r].kind != KIND_GROUP || rows[r].keyword[0] != 0) continue;
    int end = 0;
    // `end` is not used to skip ahead: the loop visits every row, so a nested group is counted on
    // its own turn.
    if (CountGroupMembers(r, &end) > 0) ++count;
  }
  count_ = static_cast<WORD>(count);
}

FeatureModel::~FeatureModel() {
  // snapshot_ is tested apart from items_, since either allocation may have failed in BuildItems.
  for (WORD i = 0; items_ != nullptr && i < count_; ++i) {
    FreeItem(&items_[i], snapshot_ != nullptr ? &snapshot_[i] : nullptr);
  }
  freeMem(items_);
  freeMem(snapshot_);
  if (lists_ != nullptr) {
    // The entries were made by placement new, so their destructors must be called by hand before
    // the block goes. lists_ is set only when the block exists, and all its entries are
    // constructed at once.
    for (WORD i = 0; i < count_; ++i) lists_[i].~FeatureOptionList();
    freeMem(lists_);
  }
  freeMem(nickname_);
  // dmvalue_ was built on holder_, so it goes before holder_ is destroyed.
  delete dmvalue_;
  delete values_;
  DestroyPrinterDataValue(&holder_);
}

// The twin shares its name, type, extension and user data with the item, so these are freed once,
// through the item. Only an edit box's text buffer is the twin's own.
void FeatureModel::FreeItem(OPTITEM* item, OPTITEM* twin) {
  if (OPTTYPE* type = item->pOptType; type != nullptr) {
    for (WORD p = 0; p < type->Count && type->pOptParam != nullptr; ++p) {
      // A push button keeps the address of ItemCallback in pData, which is not heap memory.
      if (type->Type != TVOT_PUSHBUTTON) freeMem(type->pOptParam[p].pData);
    }
    if (type->Type == TVOT_EDITBOX) {
      // In other types this storage is the number Sel, so freeing it there would free a bogus
      // address.
      freeMem(item->pSel);
      if (twin != nullptr) freeMem(twin->pSel);
    }
    freeMem(type->pOptParam);
    freeMem(type);
  }
  // The push button and the check box extension share one pointer field, and this flag tells which
  // one it holds.
  if (item->Flags & OPTIF_EXT_IS_EXTPUSH) {
    if (item->pExtPush != nullptr) freeMem(item->pExtPush->pTitle);
    freeMem(item->pExtPush);
  } else if (item->pExtChkBox != nullptr) {
    freeMem(item->pExtChkBox->pTitle);
    freeMem(item->pExtChkBox->pCheckedName);
    // pSeparator is left alone: BuildItem stores a resource number in it, not an allocated string.
    freeMem(item->pExtChkBox);
  }
  freeMem(item->pName);
  auto* data = reinterpret_cast<FeatureItemData*>(item->UserData);
  if (data != nullptr) {
    freeMem(data->keyword);
    freeMem(data);
  }
}

// --- The feature list ------------------------------------------------------------

void FeatureModel::BuildFeatureList() {
  char buffer[kEnumBytes] = {};
  DWORD needed = 0;
  // On failure has_list_ stays unset, so the constructor leaves the count alone and BuildItems
  // returns null.
  if (core_ == nullptr || FAILED(core_->EnumFeatures(obj_, 0, buffer, sizeof buffer, &needed)) ||
      MultiStringBytes(buffer, sizeof buffer) == 0) {
    PSLOG(LOG_ERROR, "EnumFeatures Failed.");
    return;
  }
  has_list_ = true;
  // The buffer holds strings one after another, ended by an empty one. For "QVFold" the step is 6
  // characters plus the terminator, 7 bytes.
  for (LPCSTR k = buffer; *k != 0; k += std::strlen(k) + 1) {
    if (k[0] == '!' || k[0] == '#' || k[0] == '$') {
      features_.Add(k);
    } else if (k[0] == '%') {
      // A '%' feature joins only if the catalogue has a row for it; the other three marks join
      // unchecked.
      if (FindCatalogueRow(k) != nullptr) features_.Add(k);
    } else {
      // Exactly enough for "InstallableOptions", 18 characters, and its terminator.
      char group[19] = {};
      DWORD type = 0;
      // Installable options describe what is fitted to the printer rather than a job's settings,
      // so they are passed over, as is a feature whose group cannot be read.
      if (FAILED(core_->GetFeatureAttribute(obj_, 0, k, "OpenGroupType", &type,
                                            reinterpret_cast<PBYTE>(group), sizeof group,
                                            &needed)) ||
          std::strcmp(group, "InstallableOptions") == 0) {
        continue;
      }
      bool never = false;
      for (const char* n : kNeverShown) never = never || std::strcmp(k, n) == 0;
      if (!never) features_.Add(k);
    }
  }
  if (IsColorDevice()) {
    features_.Add("#Color");
    features_.Add("#ICMMethod");
    features_.Add("#ICMIntent");
  }
  // Must come after the core's features are in, because many of the model's own depend on which of
  // those are present.
  AddModelFeatures();
}

void FeatureModel::AddModelFeatures() {
  PrinterDataValue values(printer_);
  const bool color = IsColorDevice();
  DocMonitorNotice monitor;
  // The order of kOwnFeatures matters: "!MixSizeButton" looks for the two mixed-size documents, so
  // they have to be added before it.
  for (const char* k : kOwnFeatures) {
    // A keyword that no rule below names joins on every printer.
    bool add = true;
    if (std::strcmp(k, "$BannerSheet") == 0) {
      add = values.IsCapabilitySupported(0x8000);
    } else if (In(k, {"$MailNotify", "$MailAddress"})) {
      add = values.IsCapabilitySupported(0x4000);
    } else if (std::strcmp(k, "$UseDocumentMonitor") == 0) {
      // Needs both the printer's capability and a monitor that is available.
      add = values.IsCapabilitySupported(0x2) && monitor.IsDocMonitorAvailable();
    } else if (In(k, {"$JobType", "$StoredJobUserId", "$StoredJobPassword", "$SpecifyDocName",
                      "!JobTypeButton", "$DocumentName"})) {
      // Any one of the three capability bits is enough here, while "$StartPrintTime" below needs
      // 0x80 itself.
      add = values.IsCapabilitySupported(0x20) || values.IsCapabilitySupported(0x40) ||
            values.IsCapabilitySupported(0x80);
    } else if (std::strcmp(k, "$StartPrintTime") == 0) {
      add = values.IsCapabilitySupported(0x80);
    } else if (In(k, {"$UIStaple", "$MixSizedStapleDocument", "!StapleBitmap"})) {
      add = features_.Contains("QVStaple");
    } else if (In(k, {"$UIPunch", "$MixSizedPunchDocument", "!PunchBitmap"})) {
      add = features_.Contains("QVPunch");
    } else if (std::strcmp(k, "!MixSizeButton") == 0) {
      add = features_.Contains("$MixSizedStapleDocument") ||
            features_.Contains("$MixSizedPunchDocument");
    } else if (std::strcmp(k, "!FoldBitmap") == 0) {
      add = features_.Contains("QVFold");
    } else if (In(k, {"$SaddleMargin", "$SaddleMarginWidth"})) {
      add = features_.Contains("QVSignature");
    } else if (IsColorOnly(k)) {
      add = color;
    } else if (std::strcmp(k, "!ColorModeBitmap") == 0) {
      add = features_.Contains("QVColorMode");
    }
    if (add) features_.Add(k);
  }
}

// Counts the items that will appear below a group row and sets `end` to the first row after the
// group. Members are the following rows exactly one level deeper. Two listed features and a nested
// group with one listed feature give 2 + (1 + 1) = 4.
int FeatureModel::CountGroupMembers(int row, int* end) const {
  const KeywordInfo* rows = FeatureCatalogue();
  const int level = rows[row].level + 1;
  int members = 0;
  int r = row + 1;
  while (r < kCatalogueRows && rows[r].level == level) {
    if (rows[r].kind == KIND_GROUP && rows[r].keyword[0] == 0) {
      int nested_end = 0;
      const int nested = CountGroupMembers(r, &nested_end);
      // A nested group adds itself only when it has members; an empty one gets no item.
      if (nested > 0) members += 1 + nested;
      // Jumps over the nested rows, whose deeper level would otherwise end the loop. It is at
      // least r + 1, so the loop moves on.
      r = nested_end;
      continue;
    }
    if (features_.Contains(rows[r].keyword)) ++members;
    ++r;
  }
  *end = r;
  return members;
}

// --- Items ---------------------------------------------------------------------------

LPWSTR FeatureModel::LoadName(DWORD id) {
  // The zeroed buffer makes a missing string come out empty. The result is a heap copy that
  // FreeItem releases with the item.
  WCHAR text[kNameChars] = {};
  if (resources_ != nullptr) LoadStringW(resources_, id, text, kNameChars);
  return CopyWide(text);
}

// Asks the core for a feature's name, or an option's when `option` is given, first for the size
// and then for the text. The caller owns the result: empty if the core gives no usable name, null
// if memory runs out.
LPWSTR FeatureModel::CoreDisplayName(LPCSTR feature, LPCSTR option) {
  DWORD type = 0, needed = 0;
  // The probe passes no buffer, so its result code is ignored and only `needed` counts.
  const HRESULT probe =
      option == nullptr
          ? core_->GetFeatureAttribute(obj_, 0, feature, "DisplayName", &type, nullptr, 0, &needed)
          : core_->GetOptionAttribute(obj_, 0, feature, option, "DisplayName", &type, nullptr, 0,
                                      &needed);
  (void)probe;
  if (needed == 0 || needed > 0x10000) return CopyWide(u"");
  // Whole characters and a terminator, whatever size the core named.
  HeapPtr<BYTE> text(allocZeroed<BYTE>(((needed + 1) & ~1u) + sizeof(WCHAR)));
  if (!text) return nullptr;
  // The core is told `needed` bytes, not the block's full size, so the end stays zero. For 7 bytes
  // the block is 8 + 2 = 10.
  const HRESULT hr =
      option == nullptr
          ? core_->GetFeatureAttribute(obj_, 0, feature, "DisplayName", &type, text.get(), needed,
                                       &needed)
          : core_->GetOptionAttribute(obj_, 0, feature, option, "DisplayName", &type, text.get(),
                                      needed, &needed);
  // Text of another type must not be read as wide characters.
  if (FAILED(hr) || type != kADT_UNICODE) return CopyWide(u"");
  return CopyWide(reinterpret_cast<LPCWSTR>(text.get()));
}

// Allocates the arrays and fills them from the catalogue. Returns null without a feature list or
// when an array cannot be allocated; what was allocated by then is left to the destructor.
OPTITEM* FeatureModel::BuildItems(DEVMODEW* devmode, OemPrivateDevmode* part) {
  if (!has_list_ || count_ == 0) return nullptr;
  devmode_ = devmode;
  // A private part from the caller wins; otherwise it is looked up in the DEVMODE, and it may stay
  // null.
  part_ = part != nullptr ? part : devmode != nullptr ? FindPrivateDevmode(devmode) : nullptr;
  resources_ = GetFunctionModule();
  items_ = allocZeroed<OPTITEM>(count_);
  snapshot_ = allocZeroed<OPTITEM>(count_);
  values_ = new PrinterDataValue(printer_);
  CreatePrinterDataValue(&holder_, printer_);
  // Takes part_, policy_ and holder_, so the lines that set them must come first.
  dmvalue_ = new DevmodeValue(part_, &policy_, holder_);
  void* lists = nullptr;
  if (items_ == nullptr || snapshot_ == nullptr ||
      !allocZeroedMem(&lists, static_cast<DWORD>(sizeof(FeatureOptionList) * count_))) {
    return nullptr;
  }
  lists_ = static_cast<FeatureOptionList*>(lists);
  // The zeroed block holds no objects until this runs, and BuildItem adds options to them.
  for (WORD i = 0; i < count_; ++i) new (&lists_[i]) FeatureOptionList();

  // PPD features no row names go after the group of further details.
  KeywordList extra;
  for (int i = 0; i < features_.count(); ++i) {
    LPCSTR k = features_.At(i);
    if (IsPpdKeyword(k) && FindCatalogueRow(k) == nullptr) extra.Add(k);
  }
  const KeywordInfo* rows = FeatureCatalogue();
  int index = 0;
  const KeywordInfo* last_group = nullptr;
  // Catalogue order becomes sheet order. `index` moves on only when an item is made, so the items
  // have no gaps.
  for (int r = 0; r < kCatalogueRows && index < count_; ++r) {
    const KeywordInfo& row = rows[r];
    if (row.keyword[0] != 0) {
      if (features_.Contains(row.keyword)) BuildItem(index++, row);
      continue;
    }
    // Reaching the next row without a keyword means the rows of the group before it are done, so
    // the extra features are put in here, under that group and ahead of the next.
    if (last_group != nullptr && last_group->name == kRowExtraGroup) {
      // One level below the group, but a result of 5 or more becomes 0: level 1 gives 2, level 4
      // gives 0.
      const BYTE level = last_group->level + 1 >= 5 ? 0 : last_group->level + 1;
      for (int e = 0; e < extra.count() && index < count_; ++e) {
        const KeywordInfo synthesized{extra.At(e), KIND_LIST, level, 0, 0, 0, 1, 0, nullptr,
                                      EXT_NONE, {}};
        BuildItem(index++, synthesized);
      }
    }
    int end = 0;
    // The same test as in the constructor, so that count_ and the groups built here agree.
    if (CountGroupMembers(r, &end) > 0) {
      BuildItem(index++, row);
      last_group = &row;
    }
  }
  // May be less than count_; the entries beyond it stay zeroed.
  built_ = static_cast<WORD>(index);
  char layout[32] = {};
  // Reads the selection of a finished item, so it must follow the loop. A missing feature counts
  // as not a booklet.
  opened_on_booklet_ =
      GetOption("%PagePerSheet", layout, sizeof layout) && std::strcmp(layout, "Booklet") == 0;
  return items_;
}

// Fills one item, its twin and its option list at the same index. The common fields are copied to
// the twin early, and what is set later is carried over piece by piece. If memory runs out for the
// type, the item keeps a null pOptType, which the accessors test for.
void FeatureModel::BuildItem(int index, const KeywordInfo& row) {
  OPTITEM* item = &items_[index];
  OPTITEM* twin = &snapshot_[index];
  item->cbSize = sizeof(OPTITEM);
  item->Level = row.level;
  item->DMPubID = 0;
  item->HelpIndex = row.help;
  item->Flags = row.tree ? OPTIF_CALLBACK : OPTIF_HIDE;
  // Without colour this item is shown even if its row says hidden.
  if (std::strcmp(row.keyword, "QVOutputMode") == 0 && !IsColorDevice()) {
    item->Flags = OPTIF_CALLBACK;
  }
  // If this fails the item has no keyword, so ItemIndex cannot find it.
  auto* data = allocZeroed<FeatureItemData>();
  if (data != nullptr) {
    data->size = sizeof(FeatureItemData);
    data->keyword = CopyAnsi(row.keyword);
    if (row.kind == KIND_BUTTON) data->command = row.extension.command;
  }
  item->UserData = reinterpret_cast<ULONG_PTR>(data);
  lists_[index].keyword = data != nullptr ? data->keyword : row.keyword;
  *twin = *item;
  // This entry stays bare, with a keyword but no name or type.
  if (std::strcmp(row.keyword, "$FeatureNone") == 0) return;
  // A row without a name id takes the name the core gives the feature.
  item->pName = row.name != 0 ? LoadName(row.name) : CoreDisplayName(row.keyword, nullptr);
  twin->pName = item->pName;

  // Allocated before the kind is known. A case that uses it sets `type` to null, so the freeMem
  // after the switch releases only an unused one.
  auto* type = allocZeroed<OPTTYPE>();
  if (type != nullptr) type->cbSize = sizeof(OPTTYPE);
  switch (row.kind) {
    case KIND_NUMBER: {
      auto* p = allocZeroed<OPTPARAM>(2);
      if (type == nullptr || p == nullptr) break;
      type->Type = TVOT_UDARROW;
      type->Count = 2;
      type->pOptParam = p;
      p[0].cbSize = p[1].cbSize = sizeof(OPTPARAM);
      p[0].pData = LoadName(row.options[0].string);
      p[0].IconID = row.options[0].value;
      // For an up-down control compstui reads the range from the second parameter: IconID is the
      // low end and lParam the high end.
      p[1].IconID = row.options[1].string;
      p[1].lParam = static_cast<LPARAM>(row.options[1].value);
      item->pOptType = type;
      type = nullptr;
      break;
    }
    case KIND_LIST:
      if (IsPpdKeyword(row.keyword)) {
        // BuildPpdList allocates a type of its own, so the one made above is freed after the
        // switch.
        BuildPpdList(index, item, row.keyword, false, row);
      } else if (In(row.keyword, {"$UIStaple", "$UIPunch"})) {
        // Character 3 is 'S' in "$UIStaple" and 'P' in "$UIPunch". The list is the core feature's
        // options followed by the row's own.
        BuildPpdList(index, item, row.keyword[3] == 'S' ? "QVStaple" : "QVPunch", true, row);
      } else if (type != nullptr) {
        auto* p = allocZeroed<OPTPARAM>(row.option_count);
        if (p == nullptr) break;
        type->Type = TVOT_LISTBOX;
        type->Count = row.option_count;
        type->pOptParam = p;
        for (WORD o = 0; o < row.option_count; ++o) {
          p[o].cbSize = sizeof(OPTPARAM);
          p[o].pData = LoadName(row.options[o].string);
          p[o].IconID = row.options[o].value;
          // Added in the same order as the parameters, so that Sel indexes both.
          lists_[index].options.Add(row.options[o].keyword);
        }
        item->pOptType = type;
        type = nullptr;
      }
      break;
    case KIND_TEXT: {
      auto* p = allocZeroed<OPTPARAM>(2);
      // The row gives characters; one is added for the terminator. A limit of 32 gives 66 bytes.
      const DWORD bytes = (row.options[1].value + 1) * sizeof(WCHAR);
      if (type == nullptr || p == nullptr) {
        freeMem(p);
        break;
      }
      type->Type = TVOT_EDITBOX;
      type->Count = 2;
      type->pOptParam = p;
      p[0].cbSize = p[1].cbSize = sizeof(OPTPARAM);
      p[0].pData = LoadName(row.options[0].string);
      p[0].IconID = row.options[0].value;
      p[1].pData = LoadName(row.options[1].string);
      // InitialiseForPage passes this on as the byte size of pSel, so the two must agree.
      p[1].IconID = bytes;
      item->pSel = static_cast<LPWSTR>(static_cast<void*>(allocZeroed<BYTE>(bytes)));
      // The twin needs its own buffer, or edits to the item would change the snapshot as well.
      twin->pSel = static_cast<LPWSTR>(static_cast<void*>(allocZeroed<BYTE>(bytes)));
      item->Flags &= ~OPTIF_CALLBACK;
      item->pOptType = type;
      type = nullptr;
      break;
    }
    case KIND_BUTTON: {
      auto* p = allocZeroed<OPTPARAM>();
      if (type == nullptr || p == nullptr) {
        freeMem(p);
        break;
      }
      type->Type = TVOT_PUSHBUTTON;
      type->Style = row.extension.style;
      type->Flags |= static_cast<BYTE>(row.extension.style & 0xFF);
      type->Count = 1;
      type->pOptParam = p;
      p->cbSize = sizeof(OPTPARAM);
      p->Style = row.extension.push_type;
      // A function address in a field that is text for other types; code that reads or frees pData
      // must check for TVOT_PUSHBUTTON first.
      p->pData = reinterpret_cast<LPWSTR>(reinterpret_cast<void*>(&ItemCallback));
      p->IconID = row.extension.icon;
      item->pOptType = type;
      type = nullptr;
      break;
    }
    default:  // group headers and pictures
      // With no option type, Sel carries the icon's number instead of a selection.
      item->Sel = static_cast<LONG>(row.icon);
      // Nested entries start collapsed, those at level 0 do not.
      if (row.level != 0) item->Flags |= OPTIF_COLLAPSE;
      break;
  }
  freeMem(type);

  if (row.extension_kind == EXT_CHECKBOX) {
    auto* box = allocZeroed<EXTCHKBOX>();
    if (box != nullptr) {
      box->cbSize = sizeof(EXTCHKBOX);
      box->Flags = row.extension.style;
      box->pTitle = LoadName(row.extension.title);
      // Loaded a second time rather than shared, because FreeItem frees both strings.
      box->pCheckedName = LoadName(row.extension.title);
      box->pSeparator = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(64710));
      box->IconID = row.extension.icon;
      item->pExtChkBox = box;
    }
  } else if (row.extension_kind == EXT_PUSH) {
    auto* push = allocZeroed<EXTPUSH>();
    if (push != nullptr) {
      push->cbSize = sizeof(EXTPUSH);
      push->Flags = row.extension.style;
      push->pTitle = LoadName(row.extension.title);
      push->pfnCallBack = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&ItemCallback));
      push->IconID = row.extension.icon;
      item->pExtPush = push;
      // FreeItem and SetExtensionState rely on this flag to know that the shared field holds a
      // push button.
      item->Flags |= OPTIF_EXT_IS_EXTPUSH;
    }
  }
  // The twin was copied before these were settled, so they are handed over now. The type is
  // shared, so a flag set on an option shows in both.
  twin->Flags = item->Flags;
  twin->pOptType = item->pOptType;
  SetInitialSelection(index, row);
}

// Fills the item with the options the core lists for `keyword` and, if `with_static`, the row's
// own after them. If nothing can be listed or allocated, the item keeps a null pOptType.
void FeatureModel::BuildPpdList(int index, OPTITEM* item, LPCSTR keyword, bool with_static,
                                const KeywordInfo& row) {
  char options[kEnumBytes] = {};
  DWORD needed = 0;
  if (FAILED(core_->EnumOptions(obj_, 0, keyword, options, sizeof options, &needed)) ||
      MultiStringBytes(options, sizeof options) <= 1) {
    PSLOG(LOG_ERROR, "EnumOptions Failed.");
    return;
  }
  KeywordList list(options);
  // Three core options and two of the row's give 5: the core's at 0 to 2, the row's at 3 and 4.
  const int total = list.count() + (with_static ? row.option_count : 0);
  auto* type = allocZeroed<OPTTYPE>();
  auto* p = allocZeroed<OPTPARAM>(static_cast<DWORD>(total));
  if (type == nullptr || p == nullptr) {
    freeMem(type);
    freeMem(p);
    return;
  }
  type->cbSize = sizeof(OPTTYPE);
  type->Type = TVOT_LISTBOX;
  type->Count = static_cast<WORD>(total);
  type->pOptParam = p;
  for (int o = 0; o < list.count(); ++o) {
    LPCSTR option = list.At(o);
    p[o].cbSize = sizeof(OPTPARAM);
    // This special choice takes its name from the module's strings instead of the core.
    p[o].pData = std::strcmp(option, "*UseFormTrayTable") == 0 ? LoadName(21402)
                                                               : CoreDisplayName(keyword, option);
    if (!with_static) p[o].IconID = 64072;
    // Keeps the keyword at the same index as its parameter.
    lists_[index].options.Add(option);
  }
  for (int s = 0; with_static && s < row.option_count; ++s) {
    OPTPARAM& q = p[list.count() + s];
    q.cbSize = sizeof(OPTPARAM);
    q.pData = LoadName(row.options[s].string);
    q.IconID = row.options[s].value;
    lists_[index].options.Add(row.options[s].keyword);
  }
  item->pOptType = type;
}

// The keyword's first character picks the source: '#' a public field, '%' or no mark the core, '$'
// the private values. Groups and '!' items match none, so the icon number in Sel survives.
void FeatureModel::SetInitialSelection(int index, const KeywordInfo& row) {
  OPTITEM* item = &items_[index];
  LPCSTR k = row.keyword;
  if (k[0] == '#') {
    item->Sel = static_cast<LONG>(ReadPublicField(k));
  } else if (k[0] == '%' || IsPpdKeyword(k)) {
    item->Sel = static_cast<LONG>(GetCoreOptionIndex(k));
  } else if (k[0] == '$') {
    // The mail, stored-job and document-name values wait for InitialiseForPage, which picks the
    // value source before it reads them.
    if (In(k, {"$FeatureNone", "$MailNotify", "$MailAddress", "$StoredJobUserId",
               "$StoredJobPassword", "$DocumentName"})) {
      return;
    }
    if (row.kind == KIND_TEXT) {
      // The buffer is null if its allocation failed.
      if (item->pSel != nullptr) {
        ReadPrivateText(k, item->pSel, (row.options[1].value + 1) * sizeof(WCHAR));
      }
    } else {
      item->Sel = static_cast<LONG>(GetPrivateValue(k));
    }
  }
}

// Completes the items when a page first needs them; later calls return at once. The order is
// fixed: value source, the values left open, initial checks, policy, then conflicts, so the last
// step sees what the earlier ones changed.
void FeatureModel::InitialiseForPage(HWND window, DWORD mode_flags, BOOL newer_system) {
  if (initialised_) return;
  value_source_ = ChooseValueSource(printer_, window, mode_flags, newer_system);
  for (WORD i = 0; i < built_; ++i) {
    const auto* data = reinterpret_cast<const FeatureItemData*>(items_[i].UserData);
    if (data == nullptr || data->keyword == nullptr) continue;
    LPCSTR k = data->keyword;
    if (In(k, {"$MailAddress", "$StoredJobUserId", "$StoredJobPassword", "$DocumentName"})) {
      if (items_[i].pSel != nullptr && items_[i].pOptType != nullptr) {
        // The size is the byte count that BuildItem stored for the text box.
        ReadPrivateText(k, items_[i].pSel,
                        static_cast<DWORD>(items_[i].pOptType->pOptParam[1].IconID));
      }
    } else if (std::strcmp(k, "$MailNotify") == 0) {
      items_[i].Sel = static_cast<LONG>(GetPrivateValue(k));
    }
  }
  RunInitialChecks();
  ApplyPolicy();
  // The sheet opens on settings the rules allow, whatever DEVMODE it was
  // handed and whatever installed options changed since, and says what
  // it changed.
  SettleConflicts(true);
  initialised_ = true;
}

// --- Accessors ----------------------------------------------------------------------------

int FeatureModel::ItemIndex(LPCSTR keyword) const {
  if (items_ == nullptr) return -1;
  // A null keyword stands for the first item, so callers that do not want that must test it
  // themselves.
  if (keyword == nullptr) return count_ > 0 ? 0 : -1;
  // Unused entries are zeroed, so their null user data skips them. The first match wins.
  for (WORD i = 0; i < count_; ++i) {
    const auto* data = reinterpret_cast<const FeatureItemData*>(items_[i].UserData);
    if (data != nullptr && data->keyword != nullptr && std::strcmp(data->keyword, keyword) == 0) {
      return i;
    }
  }
  return -1;
}

// The pointer goes into the model's own array; callers must not free it or keep it past the model.
OPTITEM* FeatureModel::FindItem(LPCSTR keyword) const {
  const int i = ItemIndex(keyword);
  return i < 0 ? nullptr : &items_[i];
}

OPTITEM* FeatureModel::FindSnapshotItem(LPCSTR keyword) const {
  const int i = ItemIndex(keyword);
  return i < 0 || snapshot_ == nullptr ? nullptr : &snapshot_[i];
}

const KeywordList* FeatureModel::GetOptionList(LPCSTR keyword) const {
  const int i = ItemIndex(keyword);
  return i < 0 || lists_ == nullptr ? nullptr : &lists_[i].options;
}

BOOL FeatureModel::GetOption(LPCSTR keyword, LPSTR out, DWORD size) const {
  const int i = ItemIndex(keyword);
  if (i < 0 || lists_ == nullptr || out == nullptr || size == 0) return FALSE;
  LPCSTR option = lists_[i].options.At(items_[i].Sel);
  // The size has to include the terminator: "Booklet" needs 8 bytes. On failure `out` is left
  // untouched.
  if (option == nullptr || std::strlen(option) >= size) return FALSE;
  std::memcpy(out, option, std::strlen(option) + 1);
  return TRUE;
}

BOOL FeatureModel::GetSelection(LPCSTR keyword, LONG* value) const {
  const OPTITEM* item = FindItem(keyword);
  if (item == nullptr || value == nullptr) return FALSE;
  *value = item->Sel;
  return TRUE;
}

LPCWSTR FeatureModel::GetSelectionText(LPCSTR keyword) const {
  const OPTITEM* item = FindItem(keyword);
  return item == nullptr || item->pOptType == nullptr || item->pOptType->Type != TVOT_EDITBOX
             ? nullptr
             : item->pSel;
}

LPCWSTR FeatureModel::GetSnapshotSelectionText(LPCSTR keyword) const {
  const OPTITEM* item = FindSnapshotItem(keyword);
  // The twin shares the item's type, so the edit box test holds for it, but the text is its own.
  return item == nullptr || item->pOptType == nullptr || item->pOptType->Type != TVOT_EDITBOX
             ? nullptr
             : item->pSel;
}

BOOL FeatureModel::HasFeature(LPCSTR keyword) const {
  // Asks the feature list, not the items, so it works before BuildItems.
  return keyword != nullptr && features_.Contains(keyword);
}

BOOL FeatureModel::IsColorDevice() const {
  DWORD value = 0, type = 0, needed = 0;
  return core_ != nullptr &&
         SUCCEEDED(core_->GetGlobalAttribute(obj_, 0, "ColorDevice", &type,
                                             reinterpret_cast<PBYTE>(&value), sizeof value,
                                             &needed)) &&
         type == kADT_BOOL && value != 0;
}

LPCWSTR FeatureModel::GetNickName() {
  // Read once and kept; the pointer is good for the model's lifetime, and the destructor frees it.
  if (nickname_ != nullptr) return nickname_;
  DWORD type = 0, needed = 0;
  core_->GetGlobalAttribute(obj_, 0, "NickName", &type, nullptr, 0, &needed);
  if (needed == 0 || needed > 0x10000) return nullptr;
  // For 20 bytes needed this allocates 42, and the core is told 40, so the last two stay zero as
  // the terminator.
  const DWORD bytes = (needed + 1) * 2;
  auto* text = allocZeroed<BYTE>(bytes);
  if (text == nullptr) return nullptr;
  if (FAILED(core_->GetGlobalAttribute(obj_, 0, "NickName", &type, text, bytes - 2, &needed))) {
    freeMem(text);
    return nullptr;
  }
  nickname_ = reinterpret_cast<LPWSTR>(text);
  return nickname_;
}

BOOL FeatureModel::IsPpdKeyword(LPCSTR keyword) {
  // An empty keyword, as group rows have, is not a PPD feature either.
  return keyword != nullptr && keyword[0] != 0 && keyword[0] != '!' && keyword[0] != '#' &&
         keyword[0] != '$' && keyword[0] != '%';
}

BOOL FeatureModel::IsOptionConstrained(LPCSTR feature, LPCSTR option) const {
  if (feature != nullptr && std::strcmp(feature, "Collate") == 0) return FALSE;
  const int i = ItemIndex(feature);
  if (i < 0 || lists_ == nullptr || items_[i].pOptType == nullptr) {
    PSLOG(LOG_ERROR, "There is not corresponding OPTITEM or KeywordInfo.");
    return FALSE;
  }
  const int o = option != nullptr ? lists_[i].options.IndexOf(option) : -1;
  // The option list and the parameters are separate arrays, so the index is checked against both.
  if (o < 0 || o >= items_[i].pOptType->Count) {
    PSLOG(LOG_ERROR, "There is not corresponding option keyword.");
    return FALSE;
  }
  // Nothing is worked out here: the answer is the flag last stored on the option, such as by
  // SetOptionState.
  return (items_[i].pOptType->pOptParam[o].Flags & OPTPF_OVERLAY_WARNING_ICON) != 0;
}

BOOL FeatureModel::SetExtensionState(LPCSTR keyword, int action) {
  OPTITEM* item = FindItem(keyword);
  // This also covers a push button, whose pointer shares the field.
  if (item == nullptr || item->pExtChkBox == nullptr) return FALSE;
  const bool push = (item->Flags & OPTIF_EXT_IS_EXTPUSH) != 0;
  switch (action) {
    case EXTENSION_ENABLE: item->Flags &= ~OPTIF_EXT_DISABLED; break;
    case EXTENSION_DISABLE: item->Flags |= OPTIF_EXT_DISABLED; break;
    // On a push button checking and unchecking change nothing, yet the call still returns TRUE.
    case EXTENSION_CHECK: if (!push) item->Flags |= OPTIF_ECB_CHECKED; break;
    case EXTENSION_UNCHECK: if (!push) item->Flags &= ~OPTIF_ECB_CHECKED; break;
    case EXTENSION_CHANGED: item->Flags |= OPTIF_CHANGED | OPTIF_CHANGEONCE; break;
    default: return FALSE;
  }
  return TRUE;
}

DWORD FeatureModel::GetElementFlags(LPCSTR keyword) const {
  const OPTITEM* item = FindItem(keyword);
  // A missing item counts as fixed and hidden, while an item without user data gives 0.
  if (item == nullptr) return kElementFixed | kElementHidden;
  const auto* data = reinterpret_cast<const FeatureItemData*>(item->UserData);
  return data == nullptr ? 0 : data->element_flags;
}

BOOL FeatureModel::SetElementFlags(LPCSTR keyword, DWORD mask, BOOL on) {
  OPTITEM* item = FindItem(keyword);
  auto* data = item != nullptr ? reinterpret_cast<FeatureItemData*>(item->UserData) : nullptr;
  if (data == nullptr) return FALSE;
  data->element_flags = on ? (data->element_flags | mask) : (data->element_flags & ~mask);
  return TRUE;
}

int FeatureModel::GetOptionState(LPCSTR feature, LPCSTR option) const {
  const int i = ItemIndex(feature);
  if (i < 0 || lists_ == nullptr || items_[i].pOptType == nullptr || option == nullptr) return 0;
  const int o = lists_[i].options.IndexOf(option);
  if (o < 0 || o >= items_[i].pOptType->Count) return 0;
  const BYTE flags = items_[i].pOptType->pOptParam[o].Flags;
  // Hidden outranks disabled, and disabled outranks constrained, as in
  // FeatureBinding::GetOptionState.
  return (flags & OPTPF_HIDE)                   ? OPTION_HIDDEN
         : (flags & OPTPF_DISABLED)             ? OPTION_DISABLED
         : (flags & OPTPF_OVERLAY_WARNING_ICON) ? OPTION_CONSTRAINED
                                                : OPTION_NORMAL;
}

BOOL FeatureModel::SetOptionState(LPCSTR feature, LPCSTR option, int kind, BOOL on) {
  const int i = ItemIndex(feature);
  if (i < 0 || lists_ == nullptr || items_[i].pOptType == nullptr || option == nullptr) {
    return FALSE;
  }
  const int o = lists_[i].options.IndexOf(option);
  if (o < 0 || o >= items_[i].pOptType->Count) return FALSE;
  // Any other kind selects all three bits, so passing it with `on` false clears every state at
  // once.
  const BYTE mask = kind == OPTION_HIDDEN       ? OPTPF_HIDE
                    : kind == OPTION_DISABLED   ? OPTPF_DISABLED
                    : kind == OPTION_CONSTRAINED ? OPTPF_OVERLAY_WARNING_ICON
                                                 : (OPTPF_HIDE | OPTPF_DISABLED |
                                                    OPTPF_OVERLAY_WARNING_ICON);
  BYTE& flags = items_[i].pOptType->pOptParam[o].Flags;
  flags = on ? (flags | mask) : (flags & ~mask);
  return TRUE;
}

int FeatureModel::GetColorCorrectionKind() const {
  // The two bits combine: 3 means the printer has both corrections.
  return (features_.Contains("QVRGBCorrection") ? 1 : 0) |
         (features_.Contains("QVCMYKCorrectionSTD") ? 2 : 0);
}

int FeatureModel::Message(LPCWSTR text_or_id, UINT type) {
  return pg::ShowMessage(GetFunctionModule(), owner_, text_or_id, type);
}
