// The second check of a proposed value, chosen per setting by a built-in
// table: numeric ranges (built in for a few settings, else the minimum and
// maximum options of the description), the limit on stored stamps, the
// prompt before a stamp is cleared, and whether a scaled poster still fits
// its paper.
#include "constraints/cns_internal.h"

#include "settings/cat.h"
#include "description/ddd_db.h"
#include "ddmid.h"
#include "stores/stp.h"
#include "util/ui_services.h"
#include "util/utl.h"

#include <memory>
#include <string>

namespace {

constexpr UINT kIdsRotationRange = 300;
constexpr UINT kIdsSizeRange = 301;
constexpr UINT kIdsStampText = 302;
constexpr UINT kIdsNoStamp = 426;
constexpr UINT kIdsRange = 700;
constexpr UINT kIdsMessageKind[4] = {716, 715, 714, 713};
constexpr DWORD kMaxStoredStamps = 32;
constexpr WORD kPosterLayout = 1;
constexpr INT kPromptChars = 128;

// Rows {DDMID range, flags A, flags B}.
struct FlagRow {
  // Both ends belong to the range; a row for one setting repeats its id.
  WORD first, last;
  // B is used only for a change that carries a value, and only when its own bits allow it;
  // otherwise A is used.
  WORD a, b;
};
// Rows are searched from the top and the first match wins, so if two ranges ever overlap, their
// order decides.
constexpr FlagRow kFlagRows[] = {
    {DDMID_SCALE, DDMID_COPIES, 0xC, 0x2},
    {DDMID_EXTENSION_NUMBER_1814, DDMID_EXTENSION_NUMBER_1814, 0xC, 0x2},
    {DDMID_FAX_SEND_HOUR, DDMID_FAX_SEND_MINUTE, 0xC, 0x2},
    {DDMID_EXTENSION_NUMBER_1812, DDMID_EXTENSION_NUMBER_1812, 0xC, 0x2},
    {DDMID_PRINTER_NUMBER_8210, DDMID_PRINTER_NUMBER_8210, 0xC, 0x2},
    {DDMID_SHEETS_PER_SET, DDMID_SHEETS_PER_SET, 0xC, 0x2},
    {DDMID_DELAY_HOUR, DDMID_DELAY_MINUTE, 0x8, 0x2},
    {DDMID_BINDING_MARGIN, DDMID_BINDING_MARGIN_2, 0x8, 0x2},
    {DDMID_SHIFT_X, DDMID_SHIFT_Y, 0x8, 0x2},
    {DDMID_BRIGHTNESS, DDMID_CONTRAST + 3, 0x8, 0x2},
    {DDMID_BOOKLET_GUTTER, DDMID_BOOKLET_GUTTER, 0x8, 0x2},
    {DDMID_FIRST_PACKED_BYTE, DDMID_LAST_PACKED_BYTE, 0x8, 0x2},
    {DDMID_ZOOM_PERCENT, DDMID_ZOOM_PERCENT, 0x8, 0x2},
    {DDMID_STAMP_FONT_HEIGHT, DDMID_STAMP_FONT_HEIGHT, 0x8, 0x2},
    {DDMID_JOB_INFO_FONT_HEIGHT, DDMID_JOB_INFO_FONT_HEIGHT, 0x8, 0x2},
    {DDMID_DEFAULT_FONT_SIZE, DDMID_DEFAULT_FONT_SIZE, 0x8, 0x2},
    {DDMID_STAMP_ESCAPEMENT, DDMID_STAMP_FONT_ROTATION, 0x8, 0x2},
    {CNS_ITEM_ADD_STAMP, CNS_ITEM_ADD_STAMP, 0x10, 0x2},
    {DDMID_ADJUST_TARGET, DDMID_ADJUST_TARGET, 0x10, 0x2},
    {DDMID_POSTER_GRID, DDMID_POSTER_GRID, 0x24, 0x44},
    {DDMID_LAYOUT, DDMID_LAYOUT, 0x64, 0x2},
    {DDMID_OUTPUT_SIZE, DDMID_OUTPUT_SIZE, 0x44, 0x2},
    {DDMID_PAPER_SIZE, DDMID_PAPER_SIZE, 0x44, 0x2},
    {DDMID_PAGES_PER_SHEET, DDMID_PAGES_PER_SHEET, 0x1, 0x84},
    {DDMID_ORIENTATION, DDMID_ORIENTATION, 0x1, 0x84},
};

// The built-in ranges, used when no control of the page shows the setting.
struct BuiltInRange {
  WORD first, last;
  // Inclusive bounds in the unit the setting is stored in, not the unit the user sees.
  LONG least, most;
  LONG shownDivisor;  // the bounds shown divided by it
  UINT message;
  // Chooses how the value is read and also how the bounds are reported: signed rows pass them on
  // unscaled with a divisor of 10 and don't use shownDivisor.
  bool asSigned;
};
constexpr BuiltInRange kBuiltInRanges[] = {
    {DDMID_STAMP_FONT_HEIGHT, DDMID_STAMP_FONT_HEIGHT, 7, 600, 1, kIdsSizeRange, false},
    {DDMID_JOB_INFO_FONT_HEIGHT, DDMID_JOB_INFO_FONT_HEIGHT, 5, 24, 1, kIdsSizeRange, false},
    {DDMID_DEFAULT_FONT_SIZE, DDMID_DEFAULT_FONT_SIZE, 50, 240, 10, kIdsSizeRange, false},
    {DDMID_STAMP_ESCAPEMENT, DDMID_STAMP_FONT_ROTATION, -900, 900, 1, kIdsRotationRange, true},
};

struct RecordDeleter {
  void operator()(DescriptionRecord* r) const {
    if (r != nullptr) ddd_FreeRecord(&r, -1);
  }
};

// The buffer is emptied first, so without a module or an id the text stays empty.
// cns_FormatRangeMessage takes an empty text as the sign to use the setting's own name.
void SetMessage(RangeMessage* range, HMODULE module, UINT id) {
  range->messageText[0] = 0;
  if (module != nullptr && id != 0) LoadStringW(module, id, range->messageText, 128);
}

// On failure *number is left as it was, so callers test the result before they use the number.
bool ReadNumber(const SettingsContext* context, const SettingChange* change, WORD ddmid,
                LONG* number) {
  WORD type = 0;
  ULONGLONG slot = 0;
  if (cns_ValueFor(context, change, ddmid, &type, &slot) != 0) return false;
  *number = cns_SlotNumber(type, slot);
  return true;
}

// Returns the pointer held in the setting's slot, not a copy, so callers here don't free it. Null
// means the read failed or the setting is no string; an empty string means there is no stamp.
LPCWSTR StampText(const SettingsContext* context) {
  WORD type = 0;
  ULONGLONG slot = 0;
  if (cns_ReadSetting(context, DDMID_STAMP_NAME, &type, &slot) != 0 || type != VALTYPE_STRING)
    return nullptr;
  return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(slot));
}

// The caller has already ruled out a null change->value. A value outside its row fills `range` and
// asks for the range follow-up; a value inside leaves `range` untouched.
WORD BuiltInRangeCheck(const SettingChange* change, WORD* followUp, RangeMessage* range) {
  for (const BuiltInRange& row : kBuiltInRanges) {
    if (change->ddmid < row.first || change->ddmid > row.last) continue;
    // Unsigned rows look at the low 16 bits only, so a stored 0xFFFF counts as 65535 and fails the
    // upper bound. The rotation row needs the signed reading because its lower bound is -900.
    const LONG value = row.asSigned ? cat_ValueToInt(change->valueType, change->value)
                                    : static_cast<LONG>(*change->value & 0xFFFF);
    if (value >= row.least && value <= row.most) return CNS_ACCEPT;
    SetMessage(range, utl_GetResourceModule(), row.message);
    if (row.asSigned) {
      // The bounds stay in stored units and the divisor goes with them: -900 and 900 with divisor
      // 10 stand for -90 and 90.
      range->shownMinimum = row.least;
      range->shownMaximum = row.most;
      range->shownDivisor = 10;
    } else {
      // Here the division is done at once, so 50 and 240 become 5 and 24, and the divisor handed
      // on is 1 to keep it from being applied twice.
      range->shownMinimum = row.least / row.shownDivisor;
      range->shownMaximum = row.most / row.shownDivisor;
      range->shownDivisor = 1;
    }
    range->wholeNumbers = 1;
    range->valueType = change->valueType;
    *followUp = CNS_FOLLOW_RANGE;
    return CNS_FOLLOW_UP;
  }
  // No row covers the setting; the answer is the same 1 that cns_CheckValueRange gives when it
  // can't check.
  return 1;
}

// Option n of a range setting as a signed number of the change's type.
bool RangeBound(const SettingsContext* context, WORD ddmid, WORD n, WORD changeType, INT* bound) {
  void* value = nullptr;
  WORD type = 0;
  LPWSTR name = nullptr;
  if (ddd_GetOptionValueCopy(context->db->model, context->db->companion, ddmid, n, &name, &value,
                             &type) != DDD_OK) {
    return false;
  }
  // The name isn't needed, but it is a copy of its own, so it is released before the exit for a
  // missing value.
  if (name != nullptr) GlobalFree(name);
  if (value == nullptr) return false;
  ULONGLONG slot = 0;
  // The block's real size limits the copy, so a short block isn't read past its end; the bytes not
  // filled stay zero from the slot's initial value.
  const SIZE_T have = GlobalSize(value);
  std::memcpy(&slot, value,
              std::min<SIZE_T>(have, type == VALTYPE_SHORT || type == VALTYPE_WORD ? 2 : 4));
  GlobalFree(value);
  *bound = cat_ValueToInt(changeType, &slot);
  return true;
}

}  // namespace

// The result is meant for the switch in cns_CheckSpecialRule, which compares whole values. A new
// flag value in the table needs a case there, or it ends in the default answer 1.
WORD cns_GetSecondCheckFlags(WORD ddmid, BOOL hasValue) {
  for (const FlagRow& row : kFlagRows) {
    if (ddmid < row.first || ddmid > row.last) continue;
    // DDMID_ORIENTATION without a value gives A, 0x1, which cns_CheckSpecialRule answers with
    // CNS_KEEP. A row with 0x2 in B gives A whether or not there is a value.
    return hasValue && (row.b & CNS_SECOND_UNFLAGGED_B) == 0 ? row.b : row.a;
  }
  // Without a row, A is 4 and B is 2; B's 0x2 sends both cases to A.
  return CNS_SECOND_RESOLVE;
}

// Compares in stored units first and converts the bounds only for the message. `range` is both
// input and output: its display flags, unit and decimal places must be set on entry, and the shown
// bounds are written only when the value is refused.
WORD cns_CheckValueRange(const SettingsContext* context, const SettingChange* change,
                         ConflictList* /*conflicts*/, WORD* followUp, RangeMessage* range) {
  if (!cns_ContextComplete(context) || change == nullptr || followUp == nullptr || range == nullptr)
    return 1;
  if (change->value == nullptr) return CNS_KEEP;
  // The caller's flag alone decides between the built-in table and the description's options; a
  // setting missing from the table isn't looked up in the description afterwards.
  if ((range->displayFlags & CNS_RANGE_BUILT_IN) != 0)
    return BuiltInRangeCheck(change, followUp, range);
  // The percentage matters only while zoom is on. With zoom off it is accepted before its bounds
  // are even read.
  if (change->ddmid == DDMID_ZOOM_PERCENT) {
    LONG zoomOn = 0;
    if (!ReadNumber(context, nullptr, DDMID_ZOOM_ON, &zoomOn)) return 1;
    if (zoomOn == 0) return CNS_ACCEPT;
  }
  INT least = 0, most = 0;
  // Option 1 is the minimum and option 2 the maximum. Both are read as the change's own type so
  // that the three numbers compare alike.
  if (!RangeBound(context, change->ddmid, 1, change->valueType, &least) ||
      !RangeBound(context, change->ddmid, 2, change->valueType, &most))
    return 1;
  const INT value = cat_ValueToInt(change->valueType, change->value);
  if (value >= least && value <= most) return CNS_ACCEPT;
  // Decimals are used only for a control shown scaled or in inches; otherwise the message gets
  // whole numbers, whatever decimalPlaces says.
  const bool scaled =
      (range->displayFlags & (CNS_RANGE_SCALE | CNS_RANGE_INCHES)) != 0 && range->decimalPlaces > 0;
  range->shownDivisor = 1;
  range->wholeNumbers = 1;
  if (scaled) {
    LONG divisor = 1;
    // Builds the power of ten for the decimals: two decimal places give a divisor of 100.
    for (INT i = 0; i < range->decimalPlaces && divisor < 100000; ++i) divisor *= 10;
    range->shownDivisor = static_cast<WORD>(divisor);
    range->wholeNumbers = 0;
  }
  if ((range->displayFlags & CNS_RANGE_SCALE) != 0) {
    // The copies start as the raw bounds, so a scaling call that writes nothing leaves them
    // usable.
    INT scaledLeast = least, scaledMost = most;
    ui_ScaleControlValue(UI_SCALE_TO_SHOWN, change->ddmid, change->valueType, &least, &scaledLeast);
    ui_ScaleControlValue(UI_SCALE_TO_SHOWN, change->ddmid, change->valueType, &most, &scaledMost);
    least = scaledLeast;
    most = scaledMost;
  }
  // Runs after the scaling, so a control with both flags has its scaled bounds converted to
  // inches.
  if ((range->displayFlags & CNS_RANGE_INCHES) != 0 && range->displayUnit == 1) {
    least = ui_TenthMmToInchClamped(least, change->ddmid);
    most = ui_TenthMmToInchClamped(most, change->ddmid);
  }
  range->shownMinimum = least;
  range->shownMaximum = most;
  // Clears any earlier text, so that cns_FormatRangeMessage labels the message with the setting's
  // name.
  range->messageText[0] = 0;
  // The bounds are plain signed numbers by now, whatever type the change had.
  range->valueType = VALTYPE_LONG;
  *followUp = CNS_FOLLOW_RANGE;
  return CNS_FOLLOW_UP;
}

WORD cns_CheckStampLimit(HANDLE printer, const SettingsContext* context,
                         const SettingChange* change, ConflictList* /*conflicts*/, WORD* followUp) {
  if (change == nullptr || followUp == nullptr) return 1;
  // Comes before the printer test, so this setting is accepted even without a printer or a
  // context.
  if (change->ddmid == DDMID_ADJUST_TARGET) return CNS_ACCEPT;
  if (change->ddmid != CNS_ITEM_ADD_STAMP || printer == nullptr || context == nullptr) return 1;
  DWORD count = 0;
  if (stp_CountStamps(printer, &count, context->db) != 1) return 1;
  // The limit counts stamps already stored: with 31 there is room for one more, with 32 the limit
  // follow-up is asked for.
  if (count < kMaxStoredStamps) return CNS_KEEP;
  *followUp = CNS_FOLLOW_STAMP_LIMIT;
  return CNS_FOLLOW_UP;
}

// Turns the flags from cns_GetSecondCheckFlags into an answer. *followUp is preset to plain
// resolving, and the range and stamp checks replace it only when they want something else, so it
// has meaning only together with CNS_FOLLOW_UP.
WORD cns_CheckSpecialRule(HANDLE printer, const SettingsContext* context,
                          const SettingChange* change, ConflictList* conflicts, WORD flags,
                          WORD* followUp, RangeMessage* range) {
  if (followUp == nullptr) return 1;
  *followUp = CNS_FOLLOW_RESOLVE;
  switch (flags) {
    case 0x1:
      return CNS_KEEP;
    case 0x8:
      return cns_CheckValueRange(context, change, conflicts, followUp, range);
    // Like 0x8, but a value within its range must still go through resolving, where 0x8 ends with
    // the range check's own answer.
    case 0xC: {
      const WORD answer = cns_CheckValueRange(context, change, conflicts, followUp, range);
      // A refusal, a missing value or a failure goes back unchanged, along with the follow-up the
      // range check set.
      if (answer != CNS_ACCEPT) return answer;
      *followUp = CNS_FOLLOW_RESOLVE;
      return CNS_FOLLOW_UP;
    }
    // These three rely on the follow-up preset above the switch.
    case 0x4:
    case 0x24:
    case 0x84:
      return CNS_FOLLOW_UP;
    case 0x10:
      return cns_CheckStampLimit(printer, context, change, conflicts, followUp);
    case 0x44:
    case 0x64:
      *followUp = CNS_FOLLOW_RESOLVE_THEN_FIT;
      return CNS_FOLLOW_UP;
    default:
      return 1;
  }
}

// Returns 0 with a complete prompt, 1 when the stamp name can't be read, 2 when memory runs out.
// The prompt's blocks then belong to the caller, and cns_FreeTextPrompt releases them.
WORD cns_BuildTextPrompt(SettingsBuffer* settings, PrinterData* printerData, TextPrompt* prompt) {
  if (prompt == nullptr) return 1;
  *prompt = TextPrompt{};
  // The context has no description database; only the settings and the printer data are filled in
  // for this read.
  const SettingsContext context{nullptr, settings, printerData};
  WORD type = 0;
  ULONGLONG slot = 0;
  if (cns_ReadSetting(&context, DDMID_STAMP_NAME, &type, &slot) != 0 || type != VALTYPE_STRING)
    return 1;
  const auto* current = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(slot));
  HMODULE module = utl_GetResourceModule();
  // Zeroed, so without a resource module the lines are still built from empty strings.
  WCHAR label[kPromptChars] = {}, none[kPromptChars] = {};
  if (module != nullptr) {
    LoadStringW(module, kIdsStampText, label, kPromptChars);
    LoadStringW(module, kIdsNoStamp, none, kPromptChars);
  }
  const std::u16string first = std::u16string(u"\n\t") + label + u" : " + current;
  const std::u16string second = std::u16string(u"\n\t") + label + u" : " + none;
  auto dup = [](const std::u16string& text) {
    // GPTR zero-fills the block, and the one extra character becomes the terminator the copy
    // doesn't write.
    auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (block != nullptr) std::char_traits<char16_t>::copy(block, text.data(), text.size());
    return block;
  };
  // Must be static: the prompt's value slots keep its address after this function returns.
  static const WCHAR kEmpty[1] = {0};
  prompt->firstLine = dup(first);
  prompt->secondLine = dup(second);
  prompt->changes = static_cast<SettingChange*>(GlobalAlloc(GPTR, 2 * sizeof(SettingChange)));
  prompt->values = static_cast<ULONGLONG*>(GlobalAlloc(GPTR, 2 * sizeof(ULONGLONG)));
  // All four blocks are requested before the test, so a single exit releases whichever ones
  // succeeded.
  if (prompt->firstLine == nullptr || prompt->secondLine == nullptr || prompt->changes == nullptr ||
      prompt->values == nullptr) {
    cns_FreeTextPrompt(prompt);
    return 2;
  }
  // Name and text are cleared together, so accepting the prompt leaves no stamp text behind
  // without its name.
  const WORD cleared[2] = {DDMID_STAMP_NAME, DDMID_STAMP_TEXT};
  for (WORD i = 0; i < 2; ++i) {
    prompt->values[i] = reinterpret_cast<ULONGLONG>(kEmpty);
    // Each change points into prompt->values, so that array must live as long as the changes are
    // used.
    prompt->changes[i] = SettingChange{cleared[i], VALTYPE_STRING, &prompt->values[i]};
  }
  prompt->changeCount = 2;
  return 0;
}

// Returns 0 both when no prompt is needed and when one was built. In the first case `prompt` is
// left as it was handed in, so a caller that tells the two apart by its contents must initialise
// it.
WORD cns_CheckTextDependency(HANDLE /*printer*/, const SettingsContext* context,
                             const SettingChange* change, TextPrompt* prompt) {
  if (context == nullptr || change == nullptr || prompt == nullptr) return 1;
  bool needed = false;
  // The new grid value isn't looked at: a change of the grid needs the prompt whenever a stamp is
  // set.
  if (change->ddmid == DDMID_POSTER_GRID) {
    LPCWSTR text = StampText(context);
    if (text == nullptr) return 1;
    needed = text[0] != 0;
  } else if (change->ddmid == DDMID_LAYOUT) {
    // Only a change to layout 1, the poster layout, matters; other layouts need no prompt.
    if (change->value != nullptr && cns_SlotNumber(change->valueType, *change->value) == 1) {
      LPCWSTR text = StampText(context);
      if (text == nullptr) return 1;
      needed = text[0] != 0;
    }
  } else {
    return 1;
  }
  if (!needed) return 0;
  // Both failures of the builder, 1 and 2, are reported as 1.
  return cns_BuildTextPrompt(context->settings, context->printerData, prompt) == 0 ? 0 : 1;
}

// Returns 0 when the page fits or the rule doesn't apply, 1 on failure, 13 when the page is cut
// and 14 when too much paper stays empty. Only 13 and 14 come with a list in *others, which the
// caller frees with GlobalFree.
WORD cns_CheckScaledFit(const SettingsContext* context, const SettingChange* change,
                        WORD** others) {
  if (others != nullptr) *others = nullptr;
  if (!cns_ContextComplete(context) || others == nullptr) return 1;
  LONG layout = 0, zoomOn = 0, grid = 0, zoom = 0, paper = 0, output = 0;
  if (!ReadNumber(context, change, DDMID_LAYOUT, &layout) ||
      !ReadNumber(context, change, DDMID_ZOOM_ON, &zoomOn))
    return 1;
  if (layout != kPosterLayout || zoomOn == 0) return 0;
  if (!ReadNumber(context, change, DDMID_POSTER_GRID, &grid) ||
      !ReadNumber(context, nullptr, DDMID_ZOOM_PERCENT, &zoom) ||
      !ReadNumber(context, change, DDMID_PAPER_SIZE, &paper) ||
      !ReadNumber(context, change, DDMID_OUTPUT_SIZE, &output))
    return 1;
  // The grid packs the sheets across in the high byte and down in the low byte. 0x0203 gives 200
  // and 300, in percent so that they can be compared with the zoom.
  const LONGLONG x = ((grid >> 8) & 0xFF) * 100LL;
  const LONGLONG y = (grid & 0xFF) * 100LL;
  // Must be replaced before the area lookup, since this value stands for another size and isn't a
  // paper itself.
  if (output == OUTPUT_SIZE_SAME_AS_PAPER) output = paper;
  LONG w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  if (cns_GetPrintableArea(context, static_cast<WORD>(paper), &w0, &h0) != 0 ||
      cns_GetPrintableArea(context, static_cast<WORD>(output), &w1, &h1) != 0)
    return 1;
  // Sheet width times sheets, less page width times zoom, both times 100. With both widths 2000
  // and two sheets across, zoom 200 gives 0, an exact fit, and 201 gives -2000, a cut. The cast
  // keeps the product from overflowing 32 bits.
  const LONGLONG dx = w1 * x - static_cast<LONGLONG>(w0) * zoom;
  const LONGLONG dy = h1 * y - static_cast<LONGLONG>(h0) * zoom;
  WORD answer = 0;
  // 100 * w1 is one whole sheet, so 14 needs a full spare sheet in both directions. A 2 by 2 grid
  // on equal paper at zoom 100 just reaches it, while an overrun in one direction is enough for
  // 13.
  if (dx >= 100LL * w1 && dy >= 100LL * h1) {
    answer = 14;
  } else if (dx < 0 || dy < 0) {
    answer = 13;
  }
  if (answer == 0) return 0;
  const WORD involved[] = {DDMID_PAPER_SIZE, DDMID_OUTPUT_SIZE, DDMID_POSTER_GRID, DDMID_ZOOM_ON,
                           DDMID_ZOOM_PERCENT};
  // The extra entry stays zero and ends the list, also when the changed setting is left out below.
  auto* list = static_cast<WORD*>(GlobalAlloc(GPTR, (std::size(involved) + 1) * sizeof(WORD)));
  if (list == nullptr) return 1;
  WORD n = 0;
  for (WORD id : involved)
    if (change == nullptr || id != change->ddmid) list[n++] = id;
  *others = list;
  return answer;
}

WORD cns_ApplyScaledFit(HWND window, const SettingsContext* context, const SettingChange* change,
                        const INT* unitOptions) {
  WORD* others = nullptr;
  const WORD fit = cns_CheckScaledFit(context, change, &others);
  if (fit == 0) return CNS_ACCEPT;
  // Must come before the kind is chosen, or a failure would be shown as the message for 14. There
  // is no list to free here.
  if (fit == 1) return 1;
  // 13: the page is cut (an OK box); 14: it leaves paper empty.
  const WORD kind = fit == 13 ? 0x11 : 0x10;
  // Both kinds carry 0x10, which gives a box with OK alone. CNS_KEEP therefore results when the
  // message couldn't be built or displayed.
  const WORD shown = cns_ShowScaledFitMessage(window, context, kind, change, others, unitOptions);
  GlobalFree(others);
  return shown == 0 ? CNS_ACCEPT : CNS_KEEP;
}

// Returns null when a part can't be formatted; otherwise the caller frees the text with
// GlobalFree.
LPWSTR cns_FormatRangeMessage(HMODULE module, const SettingsContext* context, WORD divisor,
                              DWORD wholeNumbers, WORD ddmid, const RangeMessage* range,
                              WORD valueType, INT minimum, INT maximum, const INT* unitOptions) {
  std::u16string label;
  // A text loaded by SetMessage for a built-in range takes the place of the setting's name.
  if (range != nullptr && range->messageText[0] != 0) {
    label = range->messageText;
  } else {
    WCHAR name[CNS_NAME_CHARS] = {};
    if (!cns_FormatSettingText(FALSE, module, context, name, ddmid, nullptr, unitOptions))
      return nullptr;
    label = name;
  }
  WCHAR least[CNS_NAME_CHARS] = {}, most[CNS_NAME_CHARS] = {};
  const LONG lo = minimum, hi = maximum;
  // The bounds arrive as signed numbers, whatever the setting's own type.
  (void)valueType;
  const WORD type = VALTYPE_LONG;
  if (!cns_FormatScaledNumber(wholeNumbers != 0, least, divisor, type, &lo) ||
      !cns_FormatScaledNumber(wholeNumbers != 0, most, divisor, type, &hi))
    return nullptr;
  const LPCWSTR arguments[] = {label.c_str(), least, most};
  LPWSTR text = nullptr;
  if (!cns_LoadMessage(module, &text, CNS_MESSAGE_CHARS, kIdsRange, 3, arguments)) return nullptr;
  return text;
}

// Returns 0 once the box has been closed and 1 when no message could be built.
WORD cns_ShowConflictMessage(HWND window, const SettingsContext* context, WORD divisor,
                             DWORD wholeNumbers, WORD ddmid, const RangeMessage* range,
                             WORD valueType, INT minimum, INT maximum, const INT* unitOptions) {
  if (unitOptions == nullptr) return 1;
  HMODULE module = utl_GetResourceModule();
  LPWSTR text = cns_FormatRangeMessage(module, context, divisor, wholeNumbers, ddmid, range,
                                       valueType, minimum, maximum, unitOptions);
  if (text == nullptr) return 1;
  WCHAR caption[CNS_NAME_CHARS] = {};
  if (module != nullptr) LoadStringW(module, 265, caption, CNS_NAME_CHARS);
  MessageBoxW(window, text, caption, MB_ICONWARNING | MB_OK);
  GlobalFree(text);
  return 0;
}

// The low two bits of `kind` choose the message, and bit 0x10 matters only to the box in
// cns_ShowScaledFitMessage. The caller frees the result with GlobalFree.
LPWSTR cns_FormatConflictMessage(HMODULE module, const SettingsContext* context, WORD kind,
                                 const SettingChange* change, const WORD* ddmids,
                                 const INT* unitOptions) {
  if ((kind & 0xF) > 3) return nullptr;
  LPWSTR lines = cns_FormatConflictText(module, context, -3, ddmids, 0, unitOptions);
  if (lines == nullptr) return nullptr;
  // Copied and released at once, so the later early returns have nothing to free.
  const std::u16string list = lines;
  GlobalFree(lines);
  LPWSTR text = nullptr;
  // Kind 0x11 gives index 1 and string 715; kind 0x10 gives index 0 and string 716.
  const UINT id = kIdsMessageKind[kind & 0x3];
  // Kinds 0 and 1 name the changed setting and its value before the list; 2 and 3 take the list
  // alone and work without a change.
  const bool named = (kind & 0x2) == 0;
  if (named) {
    if (change == nullptr) return nullptr;
    WCHAR name[CNS_NAME_CHARS] = {}, shown[CNS_NAME_CHARS] = {};
    // A change without a value isn't an error: its value is shown as empty text.
    if (!cns_FormatSettingText(FALSE, module, context, name, change->ddmid, nullptr, unitOptions) ||
        (change->value != nullptr &&
         !cns_FormatSettingText(FALSE, module, context, shown, change->ddmid, change->value,
                                unitOptions)))
      return nullptr;
    const LPCWSTR arguments[] = {name, shown, list.c_str()};
    cns_LoadMessage(module, &text, CNS_MESSAGE_CHARS, id, 3, arguments);
  } else {
    const LPCWSTR arguments[] = {list.c_str()};
    cns_LoadMessage(module, &text, CNS_MESSAGE_CHARS, id, 1, arguments);
  }
  return text;
}

WORD cns_ShowScaledFitMessage(HWND window, const SettingsContext* context, WORD kind,
                              const SettingChange* change, const WORD* ddmids,
                              const INT* unitOptions) {
  if (unitOptions == nullptr) return 1;
  HMODULE module = utl_GetResourceModule();
  LPWSTR text = cns_FormatConflictMessage(module, context, kind, change, ddmids, unitOptions);
  if (text == nullptr) return 1;
  WCHAR caption[CNS_NAME_CHARS] = {};
  if (module != nullptr) LoadStringW(module, 265, caption, CNS_NAME_CHARS);
  const UINT buttons = (kind & 0x10) != 0 ? MB_OK : MB_OKCANCEL;
  const int answer = MessageBoxW(window, text, caption, MB_ICONINFORMATION | buttons);
  GlobalFree(text);
  // Cancel, and a box that couldn't be displayed, both give 1, the same answer as a message that
  // couldn't be built.
  return answer == IDOK ? 0 : 1;
}
