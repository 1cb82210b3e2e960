// DEVMODEs of formats below 0x5003: their values moved to the current
// layout, then the rules that turn old meanings into current ones.
#include "stores/upg.h"

#include "stores/blob.h"
#include "settings/cat.h"
#include "ddmid.h"
#include "stores/upg_internal.h"

namespace {

// Old settings read by their offset in the old DEVMODE.
constexpr DWORD kOldDefaultSource = 88;  // dmDefaultSource
constexpr DWORD kOldFlag18 = 304;
constexpr DWORD kOldFeed = 308;
constexpr DWORD kOldSource265 = 310;
constexpr DWORD kOldWord266 = 312;
// No row of the older map reads this offset. Setting 331 has a mapped place of its own at 1446,
// and only from format 0x3002 on.
constexpr DWORD kOld331 = 316;
constexpr DWORD kOld268 = 324;
constexpr DWORD kOld269 = 326;
constexpr DWORD kOld270 = 342;
constexpr DWORD kOldResolution = 344;
constexpr DWORD kOld390 = 346;
constexpr DWORD kOld296 = 1014;
constexpr DWORD kOld1290 = 1348;
constexpr DWORD kOld323 = 1352;
constexpr DWORD kOld324 = 1364;
// The same settings in the 0x5000-0x5002 layout.
constexpr DWORD kNewerFlagWord = 288;  // 1290 is its bit 9
// Read as one byte, because setting 324 already starts at 1204 in that layout.
constexpr DWORD kNewer323 = 1203;
constexpr DWORD kNewer266 = 304;

constexpr WORD kFamily10 = 0x10;

// Settings no current name describes, kept by number as the old drivers
// laid them out.
constexpr WORD kSetting331 = 331;
constexpr WORD kSetting390 = 390;
constexpr WORD kSetting444 = 444;

// Rounded to tens, as later drivers keep these values.
WORD RoundToTens(WORD v) { return WORD((DWORD(v) + 5) / 10 * 10); }

// Keeps a reference to the old bytes and plain pointers to the rest, so all three must outlive it.
class Rules {
 public:
  Rules(const upg::OldBytes& old, SettingsBuffer* target, DescriptionDb* db)
      : old_(old), target_(target), db_(db) {}

  bool Put(WORD ddmid, ULONGLONG value) { return upg::PutNumber(ddmid, target_, nullptr, value); }
  bool Reset(WORD ddmid) { return cat_ResetToDefault(db_, target_, ddmid, nullptr) != FALSE; }
  bool Word(DWORD offset, WORD* v) const { return old_.U16(offset, v); }
  bool Dword(DWORD offset, DWORD* v) const { return old_.U32(offset, v); }

 private:
  const upg::OldBytes& old_;
  SettingsBuffer* target_;
  DescriptionDb* db_;
};

// Turns the old code into a page count: 0 gives 1, 1 and 2 give 2, 3 to 6 give 4, and anything
// larger falls back to 1. A code of 5 therefore ends as 4.
bool FeedRule(Rules& r) {
  WORD v = 0;
  if (!r.Word(kOldFeed, &v)) return false;
  const WORD feed = v == 0 ? 1 : v <= 2 ? 2 : v <= 6 ? 4 : 1;
  return r.Put(DDMID_PAGES_PER_SHEET, feed);
}

// Must run after the map, because it replaces values the map has already moved. The format ranges
// overlap, so one format can pass through several blocks, and the later write to a setting wins.
// The first failed read or write ends it with false and leaves the earlier writes in the target.
bool PerFieldRules(Rules& r, WORD f, WORD family) {
  WORD w = 0;
  DWORD d = 0;
  if (f == 0x100) {
    if (!FeedRule(r)) return false;
    if (!r.Word(kOld270, &w)) return false;
    if (w == 2 && !r.Put(DDMID_COLOR_MODE, 0)) return false;
  }
  if (f == 0x2000) {
    if (!r.Word(kOld296, &w)) return false;
    // A zero grid means no poster: the grid still receives 514, while the layout goes to 0.
    if (!r.Put(DDMID_POSTER_GRID, w != 0 ? w : 514) || !r.Put(DDMID_LAYOUT, w != 0 ? 1 : 0))
      return false;
  }
  if (f <= 0x3002) {
    WORD a = 0, b = 0;
    // Rounds to the nearest ten with halves going up: 14 becomes 10 and 15 becomes 20.
    if (!r.Word(kOld268, &a) || !r.Word(kOld269, &b) ||
        !r.Put(DDMID_BINDING_MARGIN, RoundToTens(a)) ||
        !r.Put(DDMID_BINDING_MARGIN_2, RoundToTens(b))) {
      return false;
    }
  }
  if (f >= 0x3000 && f <= 0x3002) {
    if (!r.Word(kOld324, &w) || !r.Put(DDMID_BOOKLET_GUTTER, RoundToTens(w))) return false;
  }
  if (f <= 0x3002) {
    // For format 0x3002 this replaces the value the map took from 1446.
    if (!r.Dword(kOld331, &d) || !r.Put(kSetting331, d != 0 ? 1 : 0)) return false;
    if (!r.Put(DDMID_COLOR_ENGINE, 0)) return false;
    if (!r.Word(kOld390, &w) || !r.Put(kSetting390, w == 3 || w == 5 ? 0 : w)) return false;
    // Only the two resolutions these drivers offered have a current value.
    if (!r.Word(kOldResolution, &w)) return false;
    // An unlisted resolution code fails the whole conversion instead of falling back to a default.
    if (w != 1 && w != 8) return false;
    if (!r.Put(DDMID_PATTERN_RESOLUTION, w == 1 ? 150 : 200)) return false;
  }
  if (f >= 0x4000 && f <= 0x4003) {
    if (!r.Word(kOldDefaultSource, &w)) return false;
    // Format 0x4003 also enters the reset of this setting further down, which runs later and
    // decides its final value.
    if (w == 263 && !r.Put(DDMID_DEFAULT_SOURCE, 15)) return false;
  }
  if (f <= 0x4004) {
    if (!r.Dword(kOldFlag18, &d) || !r.Put(DDMID_COLLATE, d != 0 ? 1 : 0)) return false;
  }
  if (f >= 0x4000 && f <= 0x4002) {
    // Code 3 becomes 0, and the other codes stay as they are.
    if (!r.Word(kOld270, &w) || !r.Put(DDMID_COLOR_MODE, w == 3 ? 0 : w)) return false;
    if (!r.Put(DDMID_NEAR_GRAY, 0)) return false;
  }
  if (f <= 0x4006 && !r.Reset(DDMID_APPLICATION_SCALE)) return false;
  if (f < 0x4000 || f == 0x4003) {
    if (!r.Reset(DDMID_DEFAULT_SOURCE)) return false;
    if (!r.Word(kOldSource265, &w)) return false;
    // The reset depends on the old source word, not on what the map stored: 258 drops the paper
    // source, other values keep it.
    if (w == 258 && !r.Reset(DDMID_PAPER_SOURCE)) return false;
  }
  if (family == kFamily10 && !r.Reset(DDMID_IMAGE_REDUCTION)) return false;
  return true;
}

}  // namespace

// Expects a target that already holds defaults and the mapped values, since PutNumber refuses a
// setting it cannot read first. The old bytes are capped at one SettingsBuffer, whatever size the
// caller states.
BOOL upg_ConvertLegacyDevmode(const SettingsBuffer* old, DWORD oldBytes, WORD format,
                              WORD modelFamily, SettingsBuffer* target, DescriptionDb* db) {
  if (old == nullptr || target == nullptr || format < 0x100 || format > 0x4007) return FALSE;
  const upg::OldBytes bytes(old, oldBytes < sizeof *old ? oldBytes : DWORD(sizeof *old));
  Rules rules(bytes, target, db);
  return PerFieldRules(rules, format, modelFamily) ? TRUE : FALSE;
}

// Mode 1 reads the offsets of the older layouts and mode 2 those of 0x5000 to 0x5002, so the mode
// must agree with the format. It finishes the target and then stores its extension with the
// printer, which makes a printer that cannot be opened a failure.
BOOL upg_ConvertLegacyExtension(const SettingsBuffer* old, DWORD oldBytes, WORD format, INT mode,
                                SettingsBuffer* target, LPCWSTR printerName) {
  if (old == nullptr || target == nullptr || (mode != 1 && mode != 2)) return FALSE;
  const upg::OldBytes bytes(old, oldBytes < sizeof *old ? oldBytes : DWORD(sizeof *old));
  if (format < 0x5001 && !upg::PutNumber(DDMID_DRIVER_VERSION, target, nullptr, 0x5003))
    return FALSE;
  if (format < 0x5002) {
    // Older layouts that lack a field (formats before it came) leave its
    // setting as the old driver would have read it: clear.
    DWORD word = 0;
    bool split = false;
    if (mode == 1)
      split = bytes.U32(kOld1290, &word) && word != 0;
    else
      split = bytes.U32(kNewerFlagWord, &word) && (word & 0x200) != 0;
    // Written in both cases, so a default cannot survive. In mode 2 a flag word of 0x0200 gives 2,
    // while 0x0100 gives 0.
    if (!upg::PutNumber(DDMID_BOOKLET_SETS, target, nullptr, split ? 2 : 0)) return FALSE;

    WORD v = 0;
    BYTE b = 0;
    bool have = false;
    if (mode == 1)
      have = bytes.U16(kOld323, &v);
    else if ((have = bytes.U8(kNewer323, &b)))
      v = b;
    // Only caps: 25 becomes 20, while 12 keeps the value the map moved.
    if (have && v > 20 && !upg::PutNumber(DDMID_SHEETS_PER_SET, target, nullptr, 20)) return FALSE;

    if (bytes.U16(mode == 1 ? kOldWord266 : kNewer266, &v)) {
      // Setting 444 has a mapped place only from 0x5002, so here it is derived from old setting
      // 266. Codes 2 to 11 move up by one, 12 becomes 1 and 15 becomes 2; thus 5 gives 6, and 13
      // leaves the default.
      const int to = v >= 2 && v <= 11 ? v + 1 : v == 12 ? 1 : v == 15 ? 2 : -1;
      if (to >= 0 && !upg::PutNumber(kSetting444, target, nullptr, ULONGLONG(to))) return FALSE;
    }
  }
  // The extension does not travel in the DEVMODE: it goes with the printer.
  upg::OwnedPrinter printer = upg::OpenForAdministration(printerName);
  if (printer == nullptr) return FALSE;
  return blob_SaveSettingsBlobs(printer.get(), nullptr, BLOB_STORE_PRINTER, nullptr, 0,
                                target->extension.bytes, nullptr, 0);
}

// The order matters: defaults make each setting writable, the map lays old values over them, and
// the rules correct those. On failure scratch may be partly converted.
BOOL upg_ConvertLegacyDevmodeAll(const SettingsBuffer* old, DWORD oldBytes, WORD format,
                                 SettingsBuffer* scratch, LPCWSTR printerName, DescriptionDb* db) {
  if (old == nullptr || scratch == nullptr) return FALSE;
  if (!cat_FillDefaults(db, scratch, nullptr, printerName)) return FALSE;
  // The defaults' own sizes, kept over whatever the old DEVMODE said.
  const WORD size = scratch->dmPublic.dmSize;
  const WORD extra = scratch->dmPublic.dmDriverExtra;
  if (!upg_ApplyLegacyMap(old, oldBytes, format, scratch)) return FALSE;
  if (!upg::PutNumber(DDMID_DEVMODE_SIZE, scratch, nullptr, size) ||
      !upg::PutNumber(DDMID_DRIVER_EXTRA, scratch, nullptr, extra)) {
    return FALSE;
  }
  WORD modelCode = 0;
  {
    WORD type = 0;
    LONG valueSize = 0;
    ULONGLONG value = 0;
    // Result 1 brings a value that must be freed after use. Result 2 is accepted and leaves the
    // model code 0; any other result stops the conversion.
    const INT got = cat_GetDefaultById(db, DDMID_MODEL_CODE, &type, &valueSize, &value);
    if (got == 1) {
      modelCode = WORD(cat_ValueToUInt(type, &value));
      cat_FreeDefaultById(DDMID_MODEL_CODE, &value, type);
    } else if (got != 2) {
      return FALSE;
    }
  }
  // Formats without a layout have already failed in upg_ApplyLegacyMap, so what passes this test
  // is 0x5000 to 0x5002. The && keeps the printer untouched when the field rules fail.
  if (format <= 0x4007) {
    return upg_ConvertLegacyDevmode(old, oldBytes, format, upg_ModelFamily(modelCode), scratch,
                                    db) &&
                   upg_ConvertLegacyExtension(old, oldBytes, format, 1, scratch, printerName)
               ? TRUE
               : FALSE;
  }
  return upg_ConvertLegacyExtension(old, oldBytes, format, 2, scratch, printerName);
}
