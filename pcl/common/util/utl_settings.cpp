// Settings buffers, setting groups and the value a setting takes effect
// with.
#include "util/utl.h"

#include "settings/cat.h"
#include "ddmid.h"
#include "description/dm.h"

#include <cstring>
#include <iterator>

namespace {

// The settings a rule looks at.

bool ReadNumber(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, ULONGLONG* value) {
  WORD type = 0;
  LONG size = 0;
  *value = 0;
  // dm_GetValue reports success as 0.
  return dm_GetValue(ddmid, settings, printerData, &type, &size, value) == 0;
}

bool InRange(WORD id, WORD first, WORD last) { return id >= first && id <= last; }

// The numbers in the names are setting ids, read in utl_CheckSettingApplies: 293 as
// DDMID_COLOR_MANAGEMENT, 270 as DDMID_COLOR_MODE and 271 as DDMID_COLOR_PROFILE.
enum class Rule { Always, Needs293, Needs270Not1And293, Needs270Not1, Needs270Is1, Needs271Low8 };

Rule RuleOf(WORD id) {
  // The colour-management method governs matching alone: white point and
  // gamma, the profiles and the correction engine. Brightness and contrast
  // (and the mask of the groups that hold them) are the user's own and
  // apply under every method, as the colour sub-sheet's preview shows them;
  // saturation means nothing to gray output.
  if (InRange(id, 286, 288) || id == 1303 || id == 1304 || id == 1832 || id == 1833) {
    return Rule::Needs293;
  }
  if (id == 291) {
    return Rule::Needs270Not1And293;
  }
  if (InRange(id, 278, 281) || InRange(id, 392, 400) || id == 1317) {
    return Rule::Needs270Not1;
  }
  if (id == 454 || id == 1308 || id == 1311 || id == 1318) {
    return Rule::Needs270Is1;
  }
  if (id == 1307) {
    return Rule::Needs271Low8;
  }
  // Ids not listed above depend on nothing, so a new dependent setting needs an entry here and, if
  // its width differs, in ClearMask.
  return Rule::Always;
}

// Bits of the slot a setting that does not apply is cleared at.
ULONGLONG ClearMask(WORD id) {
  if (id == 1832 || id == 1833) {
    return ~ULONGLONG{0};  // a text: its address
  }
  if (id == 454) {
    return 0xFF;
  }
  // These settings occupy the low 16 bits and the rest of the slot is kept: 0x00120003 becomes
  // 0x00120000.
  if (InRange(id, 274, 288) || id == 291) {
    return 0xFFFF;
  }
  return 0xFFFFFFFF;
}

}  // namespace

// Every kind other than UTL_SETTINGS_DEVMODE gets the settings size. Allocation, copy and clear
// all take their length from here, so a buffer must be used with the kind it was allocated for.
DWORD utl_SettingsSize(INT kind) {
  return kind == UTL_SETTINGS_DEVMODE ? UTL_DEVMODE_BYTES : UTL_SETTINGS_BYTES;
}

// Zero-filled; released with GlobalFree.
void* utl_AllocSettings(INT kind) { return GlobalAlloc(GPTR, utl_SettingsSize(kind)); }

void utl_CopySettings(INT kind, void* target, const void* source) {
  if (target != nullptr && source != nullptr) {
    std::memmove(target, source, utl_SettingsSize(kind));
  }
}

void utl_ClearSettings(INT kind, void* buffer) {
  if (buffer != nullptr) {
    std::memset(buffer, 0, utl_SettingsSize(kind));
  }
}

BOOL utl_GetGroupKind(INT group, WORD* kind) {
  // The range is checked on the INT, before the cast to WORD would turn -1 into 65535.
  if (kind == nullptr || group < 0 || group >= CAT_GROUP_COUNT) {
    return FALSE;
  }
  return cat_GetGroup(static_cast<WORD>(group), nullptr, nullptr, kind);
}

// Returns 1 when the setting applies, 2 when it does not, and 3 when a setting it depends on
// cannot be read.
INT utl_CheckSettingApplies(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData) {
  const Rule rule = RuleOf(ddmid);
  if (rule == Rule::Always) {
    return 1;
  }
  ULONGLONG value = 0;
  auto is270One = [&](bool* one) {
    if (!ReadNumber(DDMID_COLOR_MODE, settings, printerData, &value)) {
      return false;
    }
    *one = value == 1;
    return true;
  };
  auto is293TwoOrFour = [&](bool* yes) {
    if (!ReadNumber(DDMID_COLOR_MANAGEMENT, settings, printerData, &value)) {
      return false;
    }
    *yes = value == 2 || value == 4;
    return true;
  };
  bool one = false;
  bool twoOrFour = false;
  switch (rule) {
    case Rule::Needs293:
      if (!is293TwoOrFour(&twoOrFour)) return 3;
      return twoOrFour ? 1 : 2;
    case Rule::Needs270Not1And293:
      // Both settings must be readable, and the second is read only if the first was. With colour
      // mode 2 and colour management 4 the result is 1; with colour mode 1 it is 2.
      if (!is270One(&one) || !is293TwoOrFour(&twoOrFour)) return 3;
      return !one && twoOrFour ? 1 : 2;
    case Rule::Needs270Not1:
      if (!is270One(&one)) return 3;
      return !one ? 1 : 2;
    case Rule::Needs270Is1:
      if (!is270One(&one)) return 3;
      return one ? 1 : 2;
    case Rule::Needs271Low8:
      if (!ReadNumber(DDMID_COLOR_PROFILE, settings, printerData, &value)) return 3;
      // Only the low byte is compared, so 0x0108 counts as 8.
      return (value & 0xFF) == 8 ? 1 : 2;
    case Rule::Always:
      break;
  }
  return 1;
}

// Reads the stored value first, then adjusts *value alone; *type and *size stay as dm_GetValue
// gave them. Returns 0, or 3 on failure, after which the outputs must not be used.
INT utl_GetEffectiveValue(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData,
                          WORD* type, LONG* size, ULONGLONG* value) {
  if (type == nullptr || size == nullptr || value == nullptr) {
    return 3;
  }
  if (dm_GetValue(ddmid, settings, printerData, type, size, value) != 0) {
    return 3;
  }
  ULONGLONG other = 0;
  // Settings 346 and 8205 are overridden by the value of another setting and skip the rules. If
  // that other setting cannot be read, the stored value stands.
  if (ddmid == 346) {
    // Only the 600 dpi print quality carries this setting.
    if (ReadNumber(DDMID_PRINT_QUALITY, settings, printerData, &other) &&
        static_cast<SHORT>(other) != 600) {
      *value = 0;
    }
    return 0;
  }
  if (ddmid == 8205) {
    if (ReadNumber(DDMID_STORE_IN_PRINTER, settings, printerData, &other) && other == 1) {
      *value = 0x1010802;
    }
    return 0;
  }
  // A setting that does not apply still succeeds, with its bits cleared; only an unreadable
  // dependency fails.
  switch (utl_CheckSettingApplies(ddmid, settings, printerData)) {
    case 1:
      return 0;
    case 2:
      *value &= ~ClearMask(ddmid);
      return 0;
    default:
      return 3;
  }
}

ULONGLONG utl_GetEffectiveInt(SettingsBuffer* settings, PrinterData* printerData, WORD ddmid,
                              WORD /*valueType*/) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  if (utl_GetEffectiveValue(ddmid, settings, printerData, &type, &size, &value) != 0) {
    // Failure is 32 one bits, not 64, so compare with 0xFFFFFFFF rather than with -1 widened to 64
    // bits.
    return 0xFFFFFFFF;
  }
  return value;
}

WORD utl_GetGroupSettingId(INT group, INT position) {
  if (group < 0 || group >= CAT_GROUP_COUNT || position < 0) {
    return 0;
  }
  const CatalogueEntry* entries = nullptr;
  WORD count = 0;
  // The order matters: count is compared only after cat_GetGroup has succeeded. Zero stands for no
  // such setting.
  if (!cat_GetGroup(static_cast<WORD>(group), &entries, &count, nullptr) || position >= count) {
    return 0;
  }
  return entries[position].ddmid;
}
