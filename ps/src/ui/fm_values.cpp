// Where each feature's value lives and how the model reads and writes it:
// the core's settings, the public DEVMODE, the plug-in's DEVMODE part and
// the printer-data values; the defaults of every feature; the snapshot a
// dialog restores on Cancel.
#include "featuremodel.h"

#include "ppd.h"
#include "ps_core.h"
#include "userkeys.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>

namespace {

// Moves feature values between the sheet's items and the places that store them. The keyword's
// first character picks the store: '#' is a public DEVMODE field, '$' the plug-in's own data or
// printer data, and other keywords go to the core. The SetFeature methods change one item and its
// store together, while CommitAll writes all built items again. Mail and stored-job values are
// accepted by the setters but reach printer data only through SavePrinterDataFeatures. Defaults of
// '$' features are read by resetting the private DEVMODE part for a moment, so each reset has to
// be paired with a restore.
constexpr DWORD kAnswerBytes = 2048;
constexpr DWORD kCapabilityObscuredPin = 0x10000;

// A row with a null option has no text default: #Copies answers GetDefaultNumber with 1 but makes
// GetDefaultOption fail.
struct CoreDefault {
  const char* keyword;
  const char* option;  // null: none
  LONG number;
};
constexpr CoreDefault kCoreDefaults[] = {
    {"#Color", "Color", 0},
    {"#Copies", nullptr, 1},
    {"#TTOption", "SubDev", 0},
    {"#Scale", nullptr, 100},
    {"#ICMMethod", nullptr, 0},
    {"#ICMIntent", "Contrast", 0},
    {"%MetafileSpooling", "True", 0},
    {"%Mirroring", "False", 0},
    {"%Negative", "False", 0},
    {"%Orientation", "Portrait", 0},
    {"%OutputFormat", "Speed", 0},
    {"%OutputPSLevel", nullptr, 3},
    {"%PageOrder", "FrontToBack", 0},
    {"%PagePerSheet", "1", 0},
    {"%PSErrorHandler", "True", 0},
    {"%TTDownloadFormat", "Automatic", 0},
    {"InputSlot", "*UseFormTrayTable", 0},
};

const CoreDefault* FindCoreDefault(LPCSTR keyword) {
  for (const CoreDefault& row : kCoreDefaults)
    if (std::strcmp(row.keyword, keyword) == 0) return &row;
  return nullptr;
}

// Reads leading digits and stops at the first other character, so text without digits gives 0. The
// bound is tested before each step, so the result stays at or below 999999 and cannot overflow.
long ParseDecimal(const WCHAR* text) {
  long value = 0;
  for (const WCHAR* c = text; *c >= u'0' && *c <= u'9' && value < 100000; ++c) {
    value = value * 10 + (*c - u'0');
  }
  return value;
}

bool Is(LPCSTR a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// The text must fit with its terminator: "A4" needs a size of at least 3. On failure nothing is
// written.
bool CopyText(LPCSTR text, LPSTR out, DWORD size) {
  const size_t length = std::strlen(text);
  if (out == nullptr || length >= size) return false;
  std::memcpy(out, text, length + 1);
  return true;
}

bool IsNumberKeyword(LPCSTR k) {
  return std::strncmp(k, "$ColorDensity_", 14) == 0 || Is(k, "$StartPrintTime") ||
         Is(k, "$BindMarginFrontWidth") || Is(k, "$BindMarginBackWidth") ||
         Is(k, "$SaddleMarginWidth");
}

// The public fields that stand for list features, by selection index.
struct PublicList {
  const char* keyword;
  size_t offset;
  short values[4];
  int count;
};
// An entry's position is the selection index, so index 1 of #Color writes 2 (colour) and index 0
// of #TTOption writes 3. ReadPublicField relies on the value 2 standing at index 1 in both rows; a
// new row has to keep to that or the reader must change.
constexpr PublicList kPublicLists[] = {
    {"#Color", offsetof(DEVMODEW, dmColor), {1, 2}, 2},
    {"#TTOption", offsetof(DEVMODEW, dmTTOption), {3, 2}, 2},
};

// A keyword of the DEVMODE's ICM fields: the field's offset.
size_t IcmOffset(LPCSTR k) {
  // Returning 0 for "not an ICM field" works because the device name, not one of these fields,
  // stands at offset 0.
  if (Is(k, "#ICMMethod")) return offsetof(DEVMODEW, dmICMMethod);
  if (Is(k, "#ICMIntent")) return offsetof(DEVMODEW, dmICMIntent);
  return 0;
}

}  // namespace

// --- Reading -------------------------------------------------------------------------------

BOOL FeatureModel::GetCoreOption(LPCSTR feature, LPSTR out, DWORD size, DWORD* length) {
  if (feature == nullptr || out == nullptr || core_ == nullptr) return FALSE;
  char request[256] = {};
  const size_t n = std::strlen(feature);
  // The request is the name with two nulls, which the zeroed buffer supplies: "Duplex" is sent as
  // 8 bytes.
  if (n + 2 > sizeof request) return FALSE;
  std::memcpy(request, feature, n);
  char answer[kAnswerBytes] = {};
  DWORD needed = 0;
  if (FAILED(core_->GetOptions(obj_, 0, request, static_cast<DWORD>(n + 2), answer, sizeof answer,
                               &needed)) ||
      MultiStringBytes(answer, sizeof answer) <= 1) {
    return FALSE;
  }
  KeywordList pairs(answer);
  // The answer lists the keyword first and its option second.
  LPCSTR option = pairs.At(1);
  if (option == nullptr) return FALSE;
  const DWORD option_length = static_cast<DWORD>(std::strlen(option));
  // An option that does not fit still returns TRUE: out stays untouched and the length, without
  // terminator, goes to the caller if asked for. Start with an empty buffer to tell the cases
  // apart.
  if (option_length < size) {
    std::memcpy(out, option, option_length + 1);
  } else if (length != nullptr) {
    *length = option_length;
  }
  return TRUE;
}

DWORD FeatureModel::GetCoreOptionIndex(LPCSTR feature) {
  if (Is(feature, "QVHardDisk")) return IsHardDiskInstalled(values_, part_) ? 1 : 0;
  char option[kAnswerBytes] = {};
  DWORD length = 0;
  if (!GetCoreOption(feature, option, sizeof option, &length) || option[0] == 0) return 0;
  const KeywordList* list = GetOptionList(feature);
  // A feature without an option list holds a number, so the text is converted: "150" gives 150.
  // With a list, the result is a position, and an unlisted option gives 0, the same as the first
  // entry.
  if (list == nullptr || list->count() == 0) return static_cast<DWORD>(std::atol(option));
  const int index = list->IndexOf(option);
  return index < 0 ? 0 : static_cast<DWORD>(index);
}

DWORD FeatureModel::ReadPublicField(LPCSTR keyword) const {
  if (devmode_ == nullptr || keyword == nullptr) return 0;
  if (Is(keyword, "#Copies")) return static_cast<DWORD>(devmode_->dmCopies);
  if (Is(keyword, "#Scale")) return static_cast<DWORD>(devmode_->dmScale);
  const BYTE* base = reinterpret_cast<const BYTE*>(devmode_);
  for (const PublicList& row : kPublicLists) {
    if (!Is(keyword, row.keyword)) continue;
    short value = 0;
    std::memcpy(&value, base + row.offset, sizeof value);
    // Everything except 2 reads as index 0, including an unset field.
    return value == 2 ? 1 : 0;
  }
  if (const size_t at = IcmOffset(keyword); at != 0) {
    DWORD value = 0;
    std::memcpy(&value, base + at, sizeof value);
    // Stored values 2 to 4 become indexes 1 to 3, while 0, 1 and larger values all read as 0.
    // WritePublicField reverses this with index + 1.
    return value >= 2 && value <= 4 ? value - 1 : 0;
  }
  return 0;
}

BOOL FeatureModel::WritePublicField(LPCSTR keyword, DWORD index) {
  if (devmode_ == nullptr || keyword == nullptr) return FALSE;
  BYTE* base = reinterpret_cast<BYTE*>(devmode_);
  if (Is(keyword, "#Copies")) {
    devmode_->dmCopies = static_cast<short>(index);
    return TRUE;
  }
  if (Is(keyword, "#Scale")) {
    devmode_->dmScale = static_cast<short>(index);
    return TRUE;
  }
  // A field that already reads as this choice keeps its value: several
  // values read as one choice (an unset ICM field as "None", any colour
  // but colour as "Mono"), and writing back what was read changes nothing.
  const bool list = IcmOffset(keyword) != 0 ||
                    std::any_of(std::begin(kPublicLists), std::end(kPublicLists),
                                [&](const PublicList& row) { return Is(keyword, row.keyword); });
  // An example: an ICM field holding 0 reads as index 0, so writing index 0 returns here and the
  // field stays 0 instead of becoming 1.
  if (list && index <= 3 && ReadPublicField(keyword) == index) return TRUE;
  for (const PublicList& row : kPublicLists) {
    if (!Is(keyword, row.keyword)) continue;
    if (index >= static_cast<DWORD>(row.count)) return FALSE;
    std::memcpy(base + row.offset, &row.values[index], sizeof(short));
    return TRUE;
  }
  if (const size_t at = IcmOffset(keyword); at != 0) {
    if (index > 3) return FALSE;
    const DWORD value = index + 1;
    std::memcpy(base + at, &value, sizeof value);
    return TRUE;
  }
  return FALSE;
}

DWORD FeatureModel::GetPrivateValue(LPCSTR keyword) {
  if (keyword == nullptr || dmvalue_ == nullptr) return 0;
  char text[256] = {};
  if (Is(keyword, "$MailNotify")) {
    // The switch is turned into option text so that it goes through the same list lookup as the
    // keyword features below.
    std::strcpy(text, values_->IsMailNoticeEnabled(value_source_) ? "True" : "False");
  } else if (Is(keyword, "$UIStaple") || Is(keyword, "$UIPunch")) {
    const BOOL ok = Is(keyword, "$UIStaple") ? GetUserStapleValue(text, sizeof text)
                                             : GetUserPunchValue(text, sizeof text);
    if (!ok) text[0] = 0;
  } else if (IsNumberKeyword(keyword)) {
    LONG value = 0;
    if (!dmvalue_->Get(keyword, DMTYPE_INT32, &value, sizeof value, FALSE)) {
      PSLOG(LOG_ERROR, "Invalid Feature Keyword [%s].\n", keyword);
      return 0;
    }
    // Number features return the value itself, not a list position, so callers have to know which
    // kind of feature they asked for.
    return static_cast<DWORD>(value);
  } else if (!dmvalue_->Get(keyword, DMTYPE_KEYWORD, text, sizeof text, FALSE)) {
    PSLOG(LOG_ERROR, "Invalid Feature Keyword [%s].\n", keyword);
    return 0;
  }
  if (text[0] == 0) {
    PSLOG(LOG_ERROR, "Failed in getting plugin value.");
    return 0;
  }
  const KeywordList* list = GetOptionList(keyword);
  if (list == nullptr) return 0;
  const int index = list->IndexOf(text);
  // An unlisted option gives the list's length, one past its last index, so it is not taken for a
  // real choice. A failed read or a missing list gives 0 instead.
  return static_cast<DWORD>(index < 0 ? list->count() : index);
}

BOOL FeatureModel::ReadPrivateText(LPCSTR keyword, LPWSTR out, DWORD size) {
  if (keyword == nullptr || out == nullptr || size < sizeof(WCHAR)) return FALSE;
  if (Is(keyword, "$MailAddress")) return values_->ReadMailAddress(out, size, value_source_);
  if (Is(keyword, "$StoredJobUserId")) {
    return values_->ReadSecurePrintUserName(out, size, value_source_);
  }
  if (Is(keyword, "$StoredJobPassword")) {
    if (!values_->ReadSecurePrintPIN(out, size, value_source_)) return FALSE;
    // Without the capability, or when the PIN is empty, the stored text is already the plain one
    // and is returned as read.
    if (!values_->IsCapabilitySupported(kCapabilityObscuredPin) || out[0] == 0) return TRUE;
    WCHAR plain[128] = {};
    const BOOL ok = DecodeStoredSecret(out, plain);
    // Size is in bytes but lstrcpynW counts characters, hence the division. When decoding fails,
    // out is emptied so that the encoded text never shows up in the edit box.
    lstrcpynW(out, ok ? plain : u"", static_cast<int>(size / sizeof(WCHAR)));
    // Wipes the decoded PIN from the stack; unlike a plain memset before return, this call is not
    // optimized away.
    explicit_bzero(plain, sizeof plain);
    return ok;
  }
  if (dmvalue_ == nullptr ||
      !dmvalue_->Get(keyword, DMTYPE_WSTRING, out, size < 256 ? size : 256, FALSE)) {
    PSLOG(LOG_ERROR, "Invalid Feature Keyword [%s].\n", keyword);
    return FALSE;
  }
  return TRUE;
}

// --- Writing one value -------------------------------------------------------------------------

void FeatureModel::Changed(OPTITEM* item) { item->Flags |= OPTIF_CHANGED | OPTIF_CHANGEONCE; }

BOOL FeatureModel::WriteCore(LPCSTR feature, LPCSTR option) {
  char pairs[512] = {};
  const size_t a = std::strlen(feature), b = std::strlen(option);
  // The three extra bytes are the null after the feature, the null after the option and the one
  // that ends the list. "Duplex" with "None" makes 6 + 4 + 3 = 13 bytes.
  if (a + b + 3 > sizeof pairs) return FALSE;
  std::memcpy(pairs, feature, a);
  std::memcpy(pairs + a + 1, option, b);
  DWORD result = 0;
  return SUCCEEDED(core_->SetOptions(obj_, 2, pairs, static_cast<DWORD>(a + b + 3), &result));
}

BOOL FeatureModel::SetPrivateOption(LPCSTR keyword, LPCSTR option) {
  // Reports success without storing anything, because this value belongs to the printer data that
  // SavePrinterDataFeatures writes.
  if (Is(keyword, "$MailNotify")) return TRUE;
  if (Is(keyword, "$UIStaple")) return SetUserStaple(option);
  if (Is(keyword, "$UIPunch")) return SetUserPunch(option);
  if (dmvalue_ == nullptr || !dmvalue_->Set(keyword, DMTYPE_KEYWORD, option)) {
    PSLOG(LOG_ERROR, "Invalid Feature Keyword [%s].\n", keyword);
    return FALSE;
  }
  return TRUE;
}

BOOL FeatureModel::SetPrivateNumber(LPCSTR keyword, LONG value) {
  if (dmvalue_ == nullptr || !dmvalue_->Set(keyword, DMTYPE_INT32, &value)) {
    PSLOG(LOG_ERROR, "Invalid Feature Keyword [%s].\n", keyword);
    return FALSE;
  }
  return TRUE;
}

BOOL FeatureModel::SetPrivateText(LPCSTR keyword, LPCWSTR text) {
  // These texts also wait for SavePrinterDataFeatures. Returning TRUE lets SetFeatureText keep
  // them in the item until then.
  if (Is(keyword, "$MailAddress") || Is(keyword, "$StoredJobUserId") ||
      Is(keyword, "$StoredJobPassword")) {
    return TRUE;
  }
  if (dmvalue_ == nullptr || !dmvalue_->Set(keyword, DMTYPE_WSTRING, text)) {
    PSLOG(LOG_ERROR, "Invalid Feature Keyword [%s].\n", keyword);
    return FALSE;
  }
  return TRUE;
}

// Only an option in the item's own list is accepted, since its position there becomes the
// selection. The item is updated after the store has taken the value, so a failed write leaves the
// sheet as it was.
BOOL FeatureModel::SetFeatureOption(LPCSTR feature, LPCSTR option) {
  const int i = ItemIndex(feature);
  if (i < 0 || lists_ == nullptr || option == nullptr) {
    PSLOG(LOG_ERROR, "There is not corresponding OPTITEM or KeywordInfo.");
    return FALSE;
  }
  const int index = lists_[i].options.IndexOf(option);
  if (index < 0) {
    PSLOG(LOG_ERROR, "There is not corresponding option keyword.");
    return FALSE;
  }
  BOOL ok = FALSE;
  if (feature[0] == '#') {
    ok = WritePublicField(feature, static_cast<DWORD>(index));
  } else if (feature[0] == '$' || feature[0] == '!') {
    ok = SetPrivateOption(feature, option);
  } else {
    ok = WriteCore(feature, option);
  }
  if (!ok) return FALSE;
  items_[i].Sel = index;
  Changed(&items_[i]);
  return TRUE;
}

BOOL FeatureModel::SetFeatureNumber(LPCSTR feature, LONG value) {
  OPTITEM* item = FindItem(feature);
  if (item == nullptr) {
    PSLOG(LOG_ERROR, "There is not corresponding OPTITEM.");
    return FALSE;
  }
  // Unlike in SetFeatureOption, the item changes before the store is written, so it shows the new
  // number even when the write then fails.
  item->Sel = value;
  Changed(item);
  if (feature[0] == '#') return WritePublicField(feature, static_cast<DWORD>(value));
  if (feature[0] == '$' || feature[0] == '!') return SetPrivateNumber(feature, value);
  char text[16] = {};
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  return WriteCore(feature, text);
}

BOOL FeatureModel::SetFeatureText(LPCSTR feature, LPCWSTR text) {
  OPTITEM* item = FindItem(feature);
  if (item == nullptr || item->pOptType == nullptr || item->pOptType->Type != TVOT_EDITBOX ||
      item->pSel == nullptr || text == nullptr) {
    PSLOG(LOG_ERROR, "There is not corresponding OPTITEM.");
    return FALSE;
  }
  // For an edit box the second parameter's IconID holds the buffer size in bytes. The text is cut
  // to fit, and the cut text is what gets stored, so item and store agree.
  const int chars = static_cast<int>(item->pOptType->pOptParam[1].IconID / sizeof(WCHAR));
  lstrcpynW(item->pSel, text, chars);
  const BOOL ok = SetPrivateText(feature, item->pSel);
  Changed(item);
  return ok;
}

// --- Writing every value ------------------------------------------------------------------------

void FeatureModel::CommitAll() {
  for (WORD i = 0; i < built_; ++i) {
    const OPTITEM& item = items_[i];
    const auto* data = reinterpret_cast<const FeatureItemData*>(item.UserData);
    // Items without a value of their own are passed over: headings without a keyword, '!' buttons
    // and $FeatureNone.
    if (data == nullptr || data->keyword == nullptr || data->keyword[0] == 0 ||
        data->keyword[0] == '!' || Is(data->keyword, "$FeatureNone") || item.pOptType == nullptr) {
      continue;
    }
    LPCSTR k = data->keyword;
    const BYTE type = item.pOptType->Type;
    // Tested before the control type because Sel already holds what WritePublicField expects, a
    // list index or, for copies and scale, the number itself.
    if (k[0] == '#') {
      WritePublicField(k, static_cast<DWORD>(item.Sel));
    } else if (type == TVOT_UDARROW) {
      if (k[0] == '$') {
        SetPrivateNumber(k, item.Sel);
      } else {
        char text[16] = {};
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(item.Sel));
        WriteCore(k, text);
      }
    } else if (type == TVOT_EDITBOX) {
      if (k[0] == '$' && item.pSel != nullptr) SetPrivateText(k, item.pSel);
    } else {
      LPCSTR option = lists_[i].options.At(item.Sel);
      // A selection with no option behind it is skipped, and the stored value stays as it was.
      if (option == nullptr) continue;
      if (k[0] == '$') {
        SetPrivateOption(k, option);
      } else {
        WriteCore(k, option);
      }
    }
  }
}

void FeatureModel::SavePrinterDataFeatures() {
  for (WORD i = 0; i < built_; ++i) {
    const OPTITEM& item = items_[i];
    const auto* data = reinterpret_cast<const FeatureItemData*>(item.UserData);
    if (data == nullptr || data->keyword == nullptr || data->keyword[0] != '$') continue;
    LPCSTR k = data->keyword;
    if (Is(k, "$MailNotify")) {
      LPCSTR option = lists_[i].options.At(item.Sel);
      values_->SetMailNoticeEnabled(Is(option, "True"), value_source_);
    } else if (item.pSel == nullptr || item.pOptType == nullptr ||
               item.pOptType->Type != TVOT_EDITBOX) {
      continue;
    } else if (Is(k, "$MailAddress")) {
      values_->SetMailAddress(item.pSel, value_source_);
    } else if (Is(k, "$StoredJobUserId")) {
      values_->SetSecurePrintUserName(item.pSel, value_source_);
    } else if (Is(k, "$StoredJobPassword")) {
      // An empty PIN is stored as it is, which lets ReadPrivateText recognise it without decoding.
      if (!values_->IsCapabilitySupported(kCapabilityObscuredPin) || item.pSel[0] == 0) {
        values_->SetSecurePrintPIN(item.pSel, value_source_);
        continue;
      }
      WCHAR obscured[64] = {};
      // If encoding fails, nothing is written and the earlier PIN stays in place.
      if (EncodeStoredSecret(item.pSel, obscured)) {
        values_->SetSecurePrintPIN(obscured, value_source_);
      }
    }
  }
}

// --- Defaults ---------------------------------------------------------------------------------------

OemPrivateDevmode* FeatureModel::SaveAndResetPrivateDevmode() {
  // Puts the private part into its initial state and returns a copy of the old one. The caller
  // owns that copy and must hand it to RestorePrivateDevmode, which copies it back and frees it;
  // returning early in between would lose the user's settings. On null nothing has been reset.
  if (part_ == nullptr) return nullptr;
  auto* copy = allocZeroed<OemPrivateDevmode>();
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, part_, sizeof *copy);
  InitPrivateDevmode(part_);
  InitSpecifyDocName(values_, part_);
  return copy;
}

void FeatureModel::RestorePrivateDevmode(OemPrivateDevmode* copy) {
  if (copy == nullptr || part_ == nullptr) return;
  std::memcpy(part_, copy, sizeof *copy);
  freeMem(copy);
}

void FeatureModel::AdjustRgbCorrectionDefault(LPCSTR feature, LPSTR option, DWORD size) {
  // Replaces only "None", and only in Expert mode, as rule 84 does when the mode itself changes.
  if (!Is(feature, "QVRGBCorrection") || !Is(option, "None")) return;
  char mode[32] = {};
  if (GetOption("$GraphicsMode", mode, sizeof mode) && Is(mode, "Expert")) {
    CopyText("Perceptual", option, size);
  }
}

BOOL FeatureModel::GetDefaultOption(LPCSTR feature, LPSTR out, DWORD size) {
  if (feature == nullptr || out == nullptr || size == 0) return FALSE;
  if (feature[0] == '#' || feature[0] == '%') {
    const CoreDefault* row = FindCoreDefault(feature);
    return row != nullptr && row->option != nullptr && CopyText(row->option, out, size);
  }
  if (feature[0] == '$') {
    const KeywordList* list = GetOptionList(feature);
    if (list == nullptr) return FALSE;
    OemPrivateDevmode* saved = SaveAndResetPrivateDevmode();
    if (saved == nullptr) return FALSE;
    const int source = value_source_;
    // Makes printer-data values come from the built-in source too, since resetting the DEVMODE
    // part does not affect those. The previous source is put back right after the read.
    value_source_ = DATASOURCE_BUILTIN;
    const DWORD index = GetPrivateValue(feature);
    value_source_ = source;
    RestorePrivateDevmode(saved);
    // The index came from this same list; if the default is not listed, the null check below makes
    // the call fail.
    LPCSTR option = list->At(static_cast<int>(index));
    return option != nullptr && CopyText(option, out, size);
  }
  if (!IsPpdKeyword(feature)) return FALSE;
  bool found = false;
  if (const CoreDefault* row = FindCoreDefault(feature); row != nullptr && row->option) {
    found = CopyText(row->option, out, size);
  } else if (Is(feature, "PageSize")) {
    WCHAR text[16] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, text, 16) > 0 && text[0] != 0) {
      const long paper = ParseDecimal(text);
      // The locale reports a paper number: 1 is Letter, 5 Legal and 9 A4. Any other number leaves
      // found false, and the PPD's own default is used further down.
      const char* name = paper == 1 ? "Letter" : paper == 5 ? "Legal" : paper == 9 ? "A4" : nullptr;
      if (name != nullptr) found = CopyText(name, out, size);
    } else if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) > 0) {
      const long country = ParseDecimal(text);
      // Country codes 1 and 2, 50 to 59 and 500 to 599 get Letter and the rest A4: 52 gives
      // Letter, 44 gives A4. This is tried only when the locale reports no paper size.
      const bool letter = (country >= 1 && country <= 2) || (country >= 50 && country <= 59) ||
                          (country >= 500 && country <= 599);
      found = CopyText(letter ? "Letter" : "A4", out, size);
    }
  }
  if (!found) {
    DWORD type = 0, needed = 0;
    std::memset(out, 0, size);
    if (FAILED(core_->GetFeatureAttribute(obj_, 0, feature, "DefaultOption", &type,
                                          reinterpret_cast<PBYTE>(out), size, &needed)) ||
        out[0] == 0) {
      return FALSE;
    }
    // Guards against an answer that fills the buffer without a terminator.
    out[size - 1] = 0;
  }
  AdjustRgbCorrectionDefault(feature, out, size);
  return TRUE;
}

BOOL FeatureModel::GetDefaultNumber(LPCSTR feature, LONG* value) {
  if (feature == nullptr || value == nullptr) return FALSE;
  if (feature[0] == '#' || feature[0] == '%') {
    if (const CoreDefault* row = FindCoreDefault(feature); row != nullptr) *value = row->number;
    return TRUE;
  }
  if (feature[0] == '$') {
    OemPrivateDevmode* saved = SaveAndResetPrivateDevmode();
    if (saved == nullptr) return FALSE;
    const int source = value_source_;
    value_source_ = DATASOURCE_BUILTIN;
    *value = static_cast<LONG>(GetPrivateValue(feature));
    value_source_ = source;
    RestorePrivateDevmode(saved);
    return TRUE;
  }
  char text[64] = {};
  DWORD type = 0, needed = 0;
  // One byte less than the buffer is offered, so the zeroed last byte always ends the text for
  // atol.
  if (FAILED(core_->GetFeatureAttribute(obj_, 0, feature, "DefaultOption", &type,
                                        reinterpret_cast<PBYTE>(text), sizeof text - 1,
                                        &needed))) {
    return FALSE;
  }
  *value = std::atol(text);
  return TRUE;
}

BOOL FeatureModel::GetDefaultText(LPCSTR feature, LPWSTR out, DWORD size) {
  if (feature == nullptr || out == nullptr) return FALSE;
  // PPD features have no text default: the call succeeds and leaves out unchanged.
  if (IsPpdKeyword(feature)) return TRUE;
  if (feature[0] != '$') return FALSE;
  OemPrivateDevmode* saved = SaveAndResetPrivateDevmode();
  if (saved == nullptr) return FALSE;
  const int source = value_source_;
  value_source_ = DATASOURCE_BUILTIN;
  const BOOL ok = ReadPrivateText(feature, out, size);
  value_source_ = source;
  RestorePrivateDevmode(saved);
  return ok;
}

// --- Snapshot -------------------------------------------------------------------------------------

namespace {

// Copies an item's value (its text for a text item) and flags.
void CopyItemValue(const OPTITEM& from, OPTITEM& to) {
  if (from.pOptType->Type == TVOT_EDITBOX) {
    if (from.pSel != nullptr && to.pSel != nullptr) {
      // Copies the characters, not the pointer, so the item and its snapshot keep separate buffers
      // and later typing does not alter the saved text.
      lstrcpynW(to.pSel, from.pSel,
                static_cast<int>(from.pOptType->pOptParam[1].IconID / sizeof(WCHAR)));
    }
  } else {
    to.Sel = from.Sel;
  }
  to.Flags = from.Flags;
}

}  // namespace

// The snapshot entries need their own option types and text buffers beforehand, because
// CopyItemValue reads the type from its source, which on restore is the snapshot.
void FeatureModel::TakeSnapshot() {
  if (snapshot_ == nullptr) return;
  for (WORD i = 0; i < built_; ++i) {
    if (items_[i].pOptType != nullptr) CopyItemValue(items_[i], snapshot_[i]);
  }
}

void FeatureModel::RestoreSnapshot() {
  if (snapshot_ == nullptr) return;
  // Stays set during the commit and the refresh, so code that looks at restoring_ can tell these
  // writes from the user's.
  restoring_ = true;
  for (WORD i = 0; i < built_; ++i) {
    if (items_[i].pOptType != nullptr) CopyItemValue(snapshot_[i], items_[i]);
  }
  // Has to come before RefreshStates, which works out states from stored values and would
  // otherwise still see the cancelled ones.
  CommitAll();
  RefreshStates();
  restoring_ = false;
}
