// Settings that exist twice, once among the driver's own settings and once
// as a standard DEVMODE field, kept in step in both directions; and the
// lookups of the user-defined paper sizes.
#include "settings/cat_internal.h"

#include "ddmid.h"
#include "description/dm.h"
#include "settings/frm_match.h"
#include "stores/pds.h"
#include "util/utl.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr DWORD kFormNameChars = 31;  // dmFormName with its NUL

// Reads a setting of any numeric type as a LONG, so the callers here need not know how it is
// stored.
bool ReadInt(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, LONG* number) {
  ULONGLONG value = 0;
  WORD type = 0;
  if (!cat_Read(ddmid, settings, printerData, &value, &type)) return false;
  *number = cat_ValueToInt(type, &value);
  return true;
}

// The number passes through DWORD so that a negative one is not sign-extended: -1 becomes
// 0x00000000FFFFFFFF.
bool Write(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, LONG number) {
  return cat_WriteAsStored(ddmid, settings, printerData,
                           static_cast<ULONGLONG>(static_cast<DWORD>(number)));
}

// dmFields |= set, &= ~clear.
bool UpdateFields(SettingsBuffer* settings, DWORD set, DWORD clear) {
  // Bits are cleared before others are set, so a bit in both masks ends up set. With fields 0x13,
  // clearing DM_SCALE (0x10) leaves 0x03.
  LONG fields = 0;
  if (!ReadInt(DDMID_FIELDS, settings, nullptr, &fields)) return false;
  return Write(DDMID_FIELDS, settings, nullptr,
               static_cast<LONG>((static_cast<DWORD>(fields) & ~clear) | set));
}

bool WriteText(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, LPCWSTR text,
               DWORD maxChars) {
  // The text is cut to 31 characters and the zeroed buffer supplies the NUL. The size passed on is
  // in bytes with the NUL counted: "A4" gives 6. Working on a copy also lets text come from the
  // settings being written.
  WCHAR copy[kFormNameChars + 1] = {};
  const INT chars =
      utl_WideLengthBounded(text, static_cast<INT>(std::min<DWORD>(maxChars, kFormNameChars)));
  std::copy(text, text + chars, copy);
  const ULONGLONG value = reinterpret_cast<ULONGLONG>(copy);
  return dm_SetValue(ddmid, settings, printerData, VALTYPE_STRING, (chars + 1) * 2, &value) ==
         DMA_STATUS_OK;
}

}  // namespace

BOOL cat_SyncScaleField(SettingsBuffer* settings) {
  LONG scaling = 0;
  if (!ReadInt(DDMID_APPLICATION_SCALE, settings, nullptr, &scaling)) return FALSE;
  // Only the value 1 sets the bit; any other clears it.
  return scaling == 1 ? UpdateFields(settings, DM_SCALE, 0) : UpdateFields(settings, 0, DM_SCALE);
}

BOOL cat_SyncCustomSizeFields(SettingsBuffer* settings) {
  LONG custom = 0;
  if (!ReadInt(DDMID_CUSTOM_SIZE, settings, nullptr, &custom)) return FALSE;
  constexpr DWORD kBoth = DM_PAPERLENGTH | DM_PAPERWIDTH;
  // The two bits are set or cleared together, so dmFields never gets a custom width without its
  // length from here.
  return custom == 1 ? UpdateFields(settings, kBoth, 0) : UpdateFields(settings, 0, kBoth);
}

BOOL cat_SyncColorField(SettingsBuffer* settings, PrinterData* printerData) {
  LONG mode = 0;
  if (!ReadInt(DDMID_GRAYSCALE, settings, printerData, &mode)) return FALSE;
  // The driver's grayscale setting decides and dmColor follows. DM_COLOR is set for either result,
  // since the field holds a valid value both ways.
  if (!Write(DDMID_COLOR, settings, printerData, mode == 1 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR))
    return FALSE;
  return UpdateFields(settings, DM_COLOR, 0);
}

BOOL cat_SyncIcmMethod(SettingsBuffer* settings, PrinterData* printerData) {
  LONG matching = 0;
  if (!ReadInt(DDMID_COLOR_MANAGEMENT, settings, printerData, &matching)) return FALSE;
  // Only 3 hands colour matching to the system; every other value is written as no ICM. As with
  // the colour, the bit is set in both cases.
  if (!Write(DDMID_ICM_METHOD, settings, printerData,
             matching == 3 ? DMICMMETHOD_SYSTEM : DMICMMETHOD_NONE))
    return FALSE;
  return UpdateFields(settings, DM_ICMMETHOD, 0);
}

BOOL cat_SyncTrueTypeOption(SettingsBuffer* settings, PrinterData* printerData, WORD from) {
  LONG option = 0;
  LONG trueType = 0;
  // from names the side that was changed, and the other one is brought into line with it.
  if (from == DDMID_TRUETYPE_OPTION) {
    if (!ReadInt(DDMID_TRUETYPE_OPTION, settings, printerData, &option)) return FALSE;
    if (!ReadInt(DDMID_TRUETYPE_HANDLING, settings, printerData, &trueType)) return FALSE;
    // Bitmap gives 1. Otherwise 0 stays 0 and anything else becomes 2, so a former 1 does not
    // survive a change away from bitmap. The old value is needed because the standard field cannot
    // tell 0 from 2: both are written to it as DMTT_SUBDEV.
    const LONG value = option == DMTT_BITMAP ? 1 : (trueType != 0 ? 2 : 0);
    return Write(DDMID_TRUETYPE_HANDLING, settings, printerData, value) ? TRUE : FALSE;
  }
  if (!ReadInt(DDMID_TRUETYPE_HANDLING, settings, printerData, &trueType)) return FALSE;
  return Write(DDMID_TRUETYPE_OPTION, settings, printerData,
               trueType == 1 ? DMTT_BITMAP : DMTT_SUBDEV)
             ? TRUE
             : FALSE;
}

BOOL cat_CopySourceSetting(SettingsBuffer* settings, PrinterData* printerData, ULONGLONG keepValue,
                           WORD fromId, WORD toId) {
  LONG mirroring = 0;
  if (!ReadInt(DDMID_SOURCE_MIRRORING, settings, printerData, &mirroring)) return FALSE;
  // With mirroring off the two source settings are independent, and leaving them so is a success.
  if (mirroring == 0) return TRUE;
  ULONGLONG value = 0;
  WORD type = 0;
  if (!cat_Read(fromId, settings, printerData, &value, &type)) return FALSE;
  // keepValue is a source with no counterpart on the other side; when it is chosen, the other
  // setting keeps what it has.
  if (cat_CompareValues(type, &value, &keepValue) == 0) return TRUE;
  return Write(toId, settings, printerData, cat_ValueToInt(type, &value)) ? TRUE : FALSE;
}

BOOL cat_SyncDefaultSource(SettingsBuffer* settings, PrinterData* printerData) {
  // Goes from the driver's setting to the standard field; cat_SyncPublicFields makes the same copy
  // the other way with another value to keep.
  return cat_CopySourceSetting(settings, printerData, 258, DDMID_PAPER_SOURCE,
                               DDMID_DEFAULT_SOURCE);
}

BOOL cat_UpdateAdjustMask(SettingsBuffer* settings, PrinterData* printerData) {
  LONG perGroup = 0;
  if (!ReadInt(DDMID_ADJUST_PER_OBJECT, settings, printerData, &perGroup)) return FALSE;
  struct Triple {
    WORD ids[3];
    DWORD bits;
  };
  // Each row is one group's three adjustments and the bit that stands for the group. If only
  // DDMID_CONTRAST + 2 is nonzero, the mask is 2.
  static constexpr Triple kPerGroup[] = {
      {{DDMID_BRIGHTNESS + 1, DDMID_SATURATION + 1, DDMID_CONTRAST + 1}, 1},
      {{DDMID_BRIGHTNESS + 2, DDMID_SATURATION + 2, DDMID_CONTRAST + 2}, 2},
      {{DDMID_BRIGHTNESS + 3, DDMID_SATURATION + 3, DDMID_CONTRAST + 3}, 4}};
  // Without separate groups one set of adjustments serves all three, so any nonzero value sets all
  // their bits: 1 + 2 + 4 = 7.
  static constexpr Triple kSingle[] = {{{DDMID_BRIGHTNESS, DDMID_SATURATION, DDMID_CONTRAST}, 7}};
  DWORD mask = 0;
  for (const Triple& t :
       perGroup == 1 ? std::span<const Triple>(kPerGroup) : std::span<const Triple>(kSingle)) {
    for (WORD id : t.ids) {
      LONG value = 0;
      if (!ReadInt(id, settings, printerData, &value)) return FALSE;
      if (value != 0) mask |= t.bits;
    }
  }
  // The mask is rebuilt from 0 each time, so a group whose adjustments all went back to 0 loses
  // its bit.
  return Write(DDMID_ADJUST_GROUPS, settings, printerData, static_cast<LONG>(mask)) ? TRUE : FALSE;
}

BOOL cat_SyncResolution(DescriptionDb* db, SettingsBuffer* target, SettingsBuffer* source,
                        PrinterData* printerData, DWORD mode) {
  // The mode says which form of resolution to take from source. The checking mode takes the
  // driver's pair, and only if the description offers it; otherwise target keeps its own and the
  // call still succeeds.
  if (mode == CAT_OP_CHECK) {
    ULONGLONG value = 0;
    if (!cat_Read(DDMID_RESOLUTION_PAIR, source, printerData, &value)) return FALSE;
    if (!ddd_IsOptionValue(db, DDMID_RESOLUTION_PAIR, &value)) return TRUE;
    if (!cat_WriteAsStored(DDMID_RESOLUTION_PAIR, target, printerData, value)) return FALSE;
  } else if (mode == CAT_OP_LENIENT_CHECK) {
    // Negative DMRES_* codes name no resolution the pair could hold.
    LONG quality = 0;
    if (!ReadInt(DDMID_PRINT_QUALITY, source, printerData, &quality)) return FALSE;
    if (quality <= 0) return TRUE;
    // One number serves both directions: a quality of 600 gives 600 by 600, and the source's own
    // vertical resolution is not consulted.
    if (!Write(DDMID_PRINT_QUALITY, target, printerData, quality) ||
        !Write(DDMID_Y_RESOLUTION, target, printerData, quality)) {
      return FALSE;
    }
  } else {
    return FALSE;
  }
  // Reached only after a resolution was written, so the bits are not set for a value that was
  // passed over.
  return UpdateFields(target, DM_PRINTQUALITY | DM_YRESOLUTION, 0) ? TRUE : FALSE;
}

BOOL cat_FindUserPaperSlot(const ULONGLONG* value, WORD type, WORD* widthId, WORD* lengthId,
                           WORD* nameId, LPWSTR nameBuffer) {
  if (value == nullptr || widthId == nullptr || lengthId == nullptr || nameId == nullptr)
    return FALSE;
  // Finds the slot by trying the code of each one. On success the three ids have the same offset
  // from their first ids: slot 4 gives the fifth width, length and name. Without a match the
  // outputs stay untouched.
  for (INT slot = 0; slot < 20; ++slot) {
    ULONGLONG code = 0;
    const LONG number = dm_UserPaperCodeFromSlot(slot);
    // The slot's code is put into the caller's type first, so that the comparison is between two
    // values of one type.
    cat_StoreTypedValue(type, &code, &number);
    if (cat_CompareValues(type, value, &code) != 0) continue;
    *widthId = static_cast<WORD>(DDMID_FIRST_USER_PAPER_WIDTH + slot);
    *lengthId = static_cast<WORD>(DDMID_FIRST_USER_PAPER_LENGTH + slot);
    *nameId = static_cast<WORD>(DDMID_FIRST_USER_PAPER_NAME + slot);
    // The buffer must have room for UTL_USER_PAPER_NAME_CHARS characters. It gets the name made
    // from the slot number, not the one kept in the settings.
    if (nameBuffer != nullptr) utl_MakeUserPaperName(static_cast<WORD>(slot), nameBuffer);
    return TRUE;
  }
  return FALSE;
}

BOOL cat_GetUserPaperSize(SettingsBuffer* settings, PrinterData* printerData,
                          const ULONGLONG* value, WORD type, PaperChoice* paper,
                          LPWSTR nameBuffer) {
  WORD widthId = 0;
  WORD lengthId = 0;
  WORD nameId = 0;
  if (paper == nullptr ||
      !cat_FindUserPaperSlot(value, type, &widthId, &lengthId, &nameId, nameBuffer)) {
    return FALSE;
  }
  LONG width = 0;
  LONG length = 0;
  ULONGLONG name = 0;
  // The size and name come from the settings, while nameBuffer already holds the slot's default
  // name.
  if (!ReadInt(widthId, settings, printerData, &width) ||
      !ReadInt(lengthId, settings, printerData, &length) ||
      !cat_Read(nameId, settings, printerData, &name)) {
    return FALSE;
  }
  paper->code = static_cast<WORD>(cat_ValueToUInt(type, value));
  paper->width = static_cast<SHORT>(width);
  paper->length = static_cast<SHORT>(length);
  // The name is not copied here: paper holds the very pointer that cat_Read gave.
  paper->name = reinterpret_cast<LPWSTR>(name);
  return TRUE;
}

BOOL cat_SyncFormAndPaper(DescriptionDb* db, SettingsBuffer* target, SettingsBuffer* source,
                          PrinterData* printerData, HANDLE printer, DWORD fields) {
  LONG length = 0;
  LONG width = 0;
  LONG code = 0;
  ULONGLONG name = 0;
  if (!ReadInt(DDMID_PAPER_LENGTH, source, printerData, &length) ||
      !ReadInt(DDMID_PAPER_WIDTH, source, printerData, &width) ||
      !ReadInt(DDMID_PAPER_SIZE, source, printerData, &code) ||
      !cat_Read(DDMID_FORM_NAME, source, printerData, &name)) {
    return FALSE;
  }
  const PaperChoice wanted{static_cast<WORD>(code), static_cast<SHORT>(width),
                           static_cast<SHORT>(length), reinterpret_cast<LPWSTR>(name)};
  // Without a target the source is corrected in place.
  SettingsBuffer* destination = target != nullptr ? target : source;

  LONG custom = 0;
  // The custom-size flag is among the driver's own settings, so it is read only from a buffer
  // whose header passes the check, the source first. With neither valid, custom stays 0.
  SettingsBuffer* flagFrom = cat_ValidateHeader(db, source, printerData)        ? source
                             : cat_ValidateHeader(db, destination, printerData) ? destination
                                                                                : nullptr;
  if (flagFrom != nullptr && !ReadInt(DDMID_CUSTOM_SIZE, flagFrom, printerData, &custom))
    return FALSE;

  PaperChoice found{};
  BOOL result = TRUE;
  // A match replaces size, code and name together, so the destination never mixes one paper's code
  // with another's dimensions. Without a match a separate target keeps its paper and the call
  // succeeds.
  if (frm_MatchPaper(db, source, printerData, printer, &wanted, &found, fields)) {
    LONG sourceFields = 0;
    LONG destinationFields = 0;
    bool ok = Write(DDMID_PAPER_LENGTH, destination, printerData, found.length) &&
              Write(DDMID_PAPER_WIDTH, destination, printerData, found.width) &&
              Write(DDMID_PAPER_SIZE, destination, printerData, found.code) &&
              (found.name == nullptr ||
               WriteText(DDMID_FORM_NAME, destination, printerData, found.name, kFormNameChars)) &&
              ReadInt(DDMID_FIELDS, source, printerData, &sourceFields) &&
              ReadInt(DDMID_FIELDS, destination, printerData, &destinationFields);
    if (ok) {
      // The destination keeps its own bits and gains the form name and paper size bits only if the
      // source had them. A custom size adds both dimension bits.
      DWORD merged = static_cast<DWORD>(destinationFields) |
                     (static_cast<DWORD>(sourceFields) & (DM_FORMNAME | DM_PAPERSIZE));
      if (custom == 1) merged |= DM_PAPERLENGTH | DM_PAPERWIDTH;
      // This code means that only the dimensions matched, so the form name must not count and the
      // two dimension bits have to.
      if (found.code == DDB_SIZE_ONLY_CODE)
        merged = (merged & ~DWORD{DM_FORMNAME}) | DM_PAPERLENGTH | DM_PAPERWIDTH;
      ok = Write(DDMID_FIELDS, destination, printerData, static_cast<LONG>(merged));
    }
    result = ok ? TRUE : FALSE;
  } else if (target == nullptr) {
    // Working in place there is no other good paper to keep, so the printer's own is taken.
    result = cat_TakePrinterPaperFields(db, source, printerData, printer);
  }
  // found may own its name, which WriteText has copied by now. The earlier returns all come before
  // found is filled.
  ddd_FreePaperChoiceName(&found);
  return result;
}

BOOL cat_TakePrinterPaperFields(DescriptionDb*, SettingsBuffer* settings, PrinterData* printerData,
                                HANDLE printer) {
  // The block is this function's to free, and pDevMode points into it, so it is freed only after
  // the copy. A printer without a DEVMODE gives FALSE.
  auto* info = static_cast<PRINTER_INFO_2W*>(utl_GetPrinterInfo(printer, 2));
  if (info == nullptr) return FALSE;
  BOOL result = FALSE;
  if (info->pDevMode != nullptr) {
    // The printer's DEVMODE says how long it is; the work buffer bounds the
    // copy whatever it says.
    auto* work = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
    if (work != nullptr) {
      // The two WORD sizes are added as DWORD so that the sum cannot wrap. The buffer is zeroed,
      // so whatever a short DEVMODE leaves out reads as 0.
      const DWORD own = DWORD{info->pDevMode->dmSize} + info->pDevMode->dmDriverExtra;
      std::memcpy(work, info->pDevMode, std::min<DWORD>(own, sizeof(SettingsBuffer)));
      result = TRUE;
      // The four fields describe one paper and are taken together; the first failure ends the loop
      // and gives FALSE.
      for (WORD id : {DDMID_PAPER_SIZE, DDMID_PAPER_LENGTH, DDMID_PAPER_WIDTH, DDMID_FORM_NAME}) {
        ULONGLONG value = 0;
        WORD type = 0;
        if (!cat_Read(id, work, printerData, &value, &type) ||
            !cat_StoreValue(id, settings, printerData, -1, type, &value)) {
          result = FALSE;
          break;
        }
      }
      GlobalFree(work);
    }
  }
  GlobalFree(info);
  return result;
}

BOOL cat_ApplyPaperChoice(DescriptionDb* db, HANDLE printer, SettingsBuffer* settings,
                          PrinterData* printerData) {
  LONG code = 0;
  ULONGLONG current = 0;
  if (!ReadInt(DDMID_PAPER_SIZE, settings, printerData, &code) ||
      !cat_Read(DDMID_FORM_NAME, settings, printerData, &current)) {
    return FALSE;
  }
  WCHAR userName[UTL_USER_PAPER_NAME_CHARS] = {};
  LPWSTR paperName = nullptr;
  LPCWSTR newName = nullptr;
  // After a new paper code, the form name is brought into line and cat_SyncFormAndPaper then fills
  // in the rest. A user-defined size gets the name made from its slot.
  if (dm_IsUserPaperCode(static_cast<WORD>(code))) {
    utl_MakeUserPaperName(static_cast<WORD>(dm_UserPaperSlotFromCode(static_cast<WORD>(code))),
                          userName);
    newName = userName;
  } else if (code > 0 && pds_IsBuiltinForm(printer, static_cast<DWORD>(code))) {
    // A built-in spooler form: its paper code is its form number, so the
    // code stands as it is.
    return cat_SyncFormAndPaper(db, nullptr, settings, printerData, printer, DM_PAPERSIZE);
  } else {
    // The search is by code alone, so the dimensions and name are left empty.
    const PaperChoice wanted{static_cast<WORD>(code), 0, 0, nullptr};
    PaperChoice found{};
    WORD status = 0;
    if (!ddd_FindPaperOption(db, DDB_PAPER_SETTING, DDB_PAPER_BY_CODE, &wanted, &found, &status))
      return FALSE;
    paperName = found.name;
    newName = paperName;
  }
  // An option without a name cannot be matched by form name, so it fails here.
  const bool written = newName != nullptr &&
                       WriteText(DDMID_FORM_NAME, settings, printerData, newName, kFormNameChars);
  // The name has been copied into the settings by now, and is freed before either return.
  if (paperName != nullptr) GlobalFree(paperName);
  if (!written) return FALSE;
  // The name just written is what the match goes by here, unlike the built-in forms above, which
  // are matched by their code.
  return cat_SyncFormAndPaper(db, nullptr, settings, printerData, printer, DM_FORMNAME);
}

BOOL cat_SyncPublicFields(DescriptionDb* db, SettingsBuffer* target, SettingsBuffer* source,
                          PrinterData* printerData, HANDLE printer, DWORD allowed, DWORD inFields,
                          DWORD mode) {
  // A field counts only if the caller marked it in dmFields and the description allows it.
  // MergeFields has stored the merged dmFields before this call, and the steps below add their
  // bits to that value.
  const DWORD taken = allowed & inFields;
  if ((taken & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME)) != 0 &&
      !cat_SyncFormAndPaper(db, target, source, printerData, printer, inFields)) {
    return FALSE;
  }
  if ((taken & (DM_PRINTQUALITY | DM_YRESOLUTION)) != 0 &&
      !cat_SyncResolution(db, target, source, printerData, mode)) {
    return FALSE;
  }
  // From here the steps run whatever the caller supplied and work on target alone, so that its
  // pairs agree even where no field was taken.
  if (!cat_SyncTrueTypeOption(target, printerData, DDMID_TRUETYPE_OPTION)) return FALSE;
  if (!cat_SyncColorField(target, printerData)) return FALSE;
  if (!cat_SyncScaleField(target)) return FALSE;
  // The standard field leads here, because it may just have come from the caller. A source chosen
  // by form leaves the driver's own setting as it is.
  if (!cat_CopySourceSetting(target, printerData, DMBIN_FORMSOURCE, DDMID_DEFAULT_SOURCE,
                             DDMID_PAPER_SOURCE))
    return FALSE;
  return cat_SyncIcmMethod(target, printerData);
}
