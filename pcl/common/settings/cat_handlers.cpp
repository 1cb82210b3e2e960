// The catalogue's built-in behaviours: defaults that the description file
// cannot give (header words, the device name, values derived from the
// default paper), the checks of the standard DEVMODE fields and the few
// option lists that are made rather than described.
#include "settings/cat_internal.h"

#include "ddmid.h"
#include "stores/stp.h"
#include "util/utl.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Answers default, check and list requests for single settings through one common signature, in
// which op decides what structure args points to. Defaults pass through DefaultArgs and end in
// Produce, checks read their value through CheckedValue and test it, and lists are answered as a
// head followed by single items. An operation that a handler does not serve returns FALSE. Texts
// and fonts are handed out as new blocks that belong to the caller once the handler returns TRUE;
// on failure they are freed here.
CatDefaultArgs* DefaultArgs(DWORD op, void* args) {
  return op == CAT_OP_DEFAULT ? static_cast<CatDefaultArgs*>(args) : nullptr;
}

// The checked value of a check operation (op 2 or op 16), else null.
const ULONGLONG* CheckedValue(DWORD op, void* args,
                              DWORD ops = CAT_OP_CHECK | CAT_OP_LENIENT_CHECK) {
  // The operation is tested before the cast, because args of a default or list request is a
  // different structure.
  if ((op != CAT_OP_CHECK && op != CAT_OP_LENIENT_CHECK) || (op & ops) == 0 || args == nullptr)
    return nullptr;
  return static_cast<CatCheckArgs*>(args)->value;
}

// All pointers are checked before the first write, so FALSE means nothing was answered and a block
// passed in value still belongs to the calling function.
BOOL Produce(CatDefaultArgs* a, WORD type, ULONGLONG value, LONG size) {
  if (a == nullptr || a->type == nullptr || a->value == nullptr || a->size == nullptr) return FALSE;
  *a->type = type;
  *a->value = value;
  *a->size = size;
  return TRUE;
}

// A list item answered with copies of name and a text value; FALSE, with
// nothing answered, when a copy cannot be made.
BOOL AnswerTextItem(CatListItemArgs* a, LPCWSTR name, LPCWSTR value) {
  LPWSTR nameCopy = ddd_DupText(name, 0xFFFF);
  LPWSTR valueCopy = ddd_DupText(value, 0xFFFF);
  // One copy may have succeeded while the other failed, so each is freed on its own. The outputs
  // are written only after this point.
  if (nameCopy == nullptr || valueCopy == nullptr) {
    if (nameCopy != nullptr) GlobalFree(nameCopy);
    if (valueCopy != nullptr) GlobalFree(valueCopy);
    return FALSE;
  }
  *a->name = nameCopy;
  *a->value = reinterpret_cast<ULONGLONG>(valueCopy);
  *a->type = VALTYPE_STRING;
  return TRUE;
}

// Puts the number into a value slot in the form of the given type and takes the size from that
// slot. FALSE when cat_StoreTypedValue refuses the type.
BOOL ProduceNumber(CatDefaultArgs* a, WORD type, LONG number) {
  ULONGLONG slot = 0;
  if (!cat_StoreTypedValue(type, &slot, &number)) return FALSE;
  return Produce(a, type, slot, cat_ValueSize(&slot, type, -1));
}

// A new zeroed block of blockBytes holding text cut to fit with its NUL.
// size: the block's size, or -1 for the text's own.
BOOL ProduceText(CatDefaultArgs* a, LPCWSTR text, DWORD blockBytes, bool blockSize) {
  if (a == nullptr) return FALSE;
  auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, blockBytes));
  if (block == nullptr) return FALSE;
  // One character is kept back for the NUL: a 64-byte block takes 31 characters. The zeroed block
  // supplies the NUL itself.
  const DWORD chars =
      static_cast<DWORD>(utl_WideLengthBounded(text, static_cast<INT>(blockBytes / 2 - 1)));
  if (text != nullptr) std::copy(text, text + chars, block);
  // With blockSize the whole field is reported, otherwise only the text with its NUL: "A4" in a
  // 64-byte block counts as 64 or as 6 bytes.
  const LONG size = blockSize ? static_cast<LONG>(blockBytes) : static_cast<LONG>((chars + 1) * 2);
  // Produce did not take the block over, so it has to be released here.
  if (!Produce(a, VALTYPE_STRING, reinterpret_cast<ULONGLONG>(block), size)) {
    GlobalFree(block);
    return FALSE;
  }
  return TRUE;
}

// Fields of the DEVMODE hold texts of at most 31 characters.
constexpr DWORD kNameFieldBytes = 64;
// Room for 32 characters and the NUL.
constexpr DWORD kStampFieldBytes = 66;
// Room for 14 characters and the NUL.
constexpr DWORD kUserPaperNameBytes = 30;

// Serves both the strict and the lenient check. Other operations have no checked value and return
// FALSE. accept is a plain function pointer, so the lambdas passed in cannot capture anything.
BOOL NumberCheck(DWORD op, void* args, WORD type, bool (*accept)(LONG)) {
  const ULONGLONG* value = CheckedValue(op, args);
  return value != nullptr && accept(cat_ValueToInt(type, value)) ? TRUE : FALSE;
}

// An option list of the caller's names (count = the names handed in).
BOOL NameList(DWORD op, void* args) {
  if (op == CAT_OP_LIST_HEAD) {
    auto* a = static_cast<CatListHeadArgs*>(args);
    // No names means no list: a countHint of 0 is refused rather than answered with an empty list.
    if (a == nullptr || a->listStyle == nullptr || a->itemCount == nullptr || a->countHint == 0)
      return FALSE;
    *a->listStyle = CAT_LIST_ENUMERATED;
    *a->itemCount = a->countHint;
    return TRUE;
  }
  if (op == CAT_OP_LIST_ITEM) {
    auto* a = static_cast<CatListItemArgs*>(args);
    if (a == nullptr || a->names == nullptr || a->name == nullptr || a->value == nullptr ||
        a->type == nullptr) {
      return FALSE;
    }
    // The same text serves as the shown name and as the value, in two separate copies. The index
    // counts from 0 and must stay below the number of names handed in.
    return AnswerTextItem(a, a->names[a->index], a->names[a->index]);
  }
  return FALSE;
}

// ICM method and intent: 1-4, anything on the OS codes whose DEVMODE does
// not know these fields; invalid when the OS cannot be told.
bool IcmAcceptable(const ULONGLONG* value) {
  WORD code = 0;
  // Without a known OS it is unclear whether the range applies, so the value is refused.
  if (utl_GetOsVersionCode(&code) != 1) return false;
  if (code == 0x101 || code == 0x201) return true;
  const UINT v = cat_ValueToUInt(VALTYPE_DWORD, value);
  return v >= 1 && v <= 4;
}

// False for default and list requests too, since CheckedValue gives them null; handlers can
// therefore end with this test for every operation other than the default.
bool EqualsWord(DWORD op, void* args, WORD expected) {
  const ULONGLONG* value = CheckedValue(op, args);
  return value != nullptr && cat_ValueToUInt(VALTYPE_WORD, value) == expected;
}

// The size of the paper whose option of the paper setting has value code.
bool PaperSizeOfValue(DescriptionDb* db, LONG code, SHORT* width, SHORT* length) {
  // The code is looked up as a SHORT in a value slot. The maximum sizes are fetched only because
  // the call has parameters for them.
  ULONGLONG slot = 0;
  cat_StoreTypedValue(VALTYPE_SHORT, &slot, &code);
  SHORT maxWidth = 0;
  SHORT maxLength = 0;
  WORD status = 0;
  return ddd_GetPaperSizesOfValue(db, DDB_PAPER_SETTING, &slot, width, length, &maxWidth,
                                  &maxLength, &status) != 0;
}

// DMPAPER_A4 of the Windows DEVMODE.
constexpr LONG kDmPaperA4 = 9;

}  // namespace

BOOL cat_HandleDeviceName(DescriptionDb*, DWORD op, WORD, void* args) {
  CatDefaultArgs* a = DefaultArgs(op, args);
  // A request without a device name, such as one made through cat_GetDefaultById, has no answer
  // here.
  if (a == nullptr || a->deviceName == nullptr) return FALSE;
  return ProduceText(a, a->deviceName, kNameFieldBytes, true);
}

// The default and the check use the same constant, so only a DEVMODE with exactly this version
// passes.
BOOL cat_HandleDmVersion(DescriptionDb*, DWORD op, WORD, void* args) {
  if (op == CAT_OP_DEFAULT)
    return ProduceNumber(DefaultArgs(op, args), VALTYPE_WORD, CAT_DM_VERSION);
  return EqualsWord(op, args, CAT_DM_VERSION) ? TRUE : FALSE;
}

BOOL cat_HandleDriverVersion(DescriptionDb*, DWORD op, WORD, void* args) {
  if (op == CAT_OP_DEFAULT)
    return ProduceNumber(DefaultArgs(op, args), VALTYPE_WORD, CAT_DRIVER_VERSION);
  return EqualsWord(op, args, CAT_DRIVER_VERSION) ? TRUE : FALSE;
}

BOOL cat_HandleDevmodeSize(DescriptionDb*, DWORD op, WORD, void* args) {
  // The default is this one size, although the check below accepts three.
  if (op == CAT_OP_DEFAULT)
    return ProduceNumber(DefaultArgs(op, args), VALTYPE_WORD, CAT_DEVMODE_SIZE);
  // The public part alone, the part of the older DEVMODE without the ICM
  // fields' successors, or the whole DEVMODE with its private part.
  return EqualsWord(op, args, CAT_DEVMODE_SIZE) || EqualsWord(op, args, 212) ||
                 EqualsWord(op, args, static_cast<WORD>(SETTINGS_DEVMODE_SIZE))
             ? TRUE
             : FALSE;
}

// The check wants exactly the size that the default gives, 1312 bytes.
BOOL cat_HandleDriverExtra(DescriptionDb*, DWORD op, WORD, void* args) {
  if (op == CAT_OP_DEFAULT)
    return ProduceNumber(DefaultArgs(op, args), VALTYPE_WORD, CAT_DRIVER_EXTRA);
  return EqualsWord(op, args, CAT_DRIVER_EXTRA) ? TRUE : FALSE;
}

// Serves the default only; a check of this field returns FALSE. The bits pass through a LONG just
// to fit ProduceNumber.
BOOL cat_HandleFields(DescriptionDb* db, DWORD op, WORD, void* args) {
  CatDefaultArgs* a = DefaultArgs(op, args);
  DWORD bits = 0;
  if (a == nullptr || !ddd_GetOsFeatureBits(db, &bits, DDB_OS_FIELDS_DEFAULT)) return FALSE;
  return ProduceNumber(a, VALTYPE_DWORD, static_cast<LONG>(bits));
}

BOOL cat_HandleFormName(DescriptionDb* db, DWORD op, WORD, void* args) {
  CatDefaultArgs* a = DefaultArgs(op, args);
  if (a == nullptr) return FALSE;
  WORD status = 0;
  LPWSTR name = ddd_GetDefaultPaperName(db, DDB_PAPER_SETTING, &status);
  if (name == nullptr) return FALSE;
  // dmFormName holds 31 characters; a longer paper name is cut to fit.
  const BOOL ok = ProduceText(a, name, kNameFieldBytes, false);
  // ProduceText made its own copy, so the name is released whether or not that worked.
  GlobalFree(name);
  return ok;
}

BOOL cat_HandlePaperLength(DescriptionDb* db, DWORD op, WORD, void* args) {
  CatDefaultArgs* a = DefaultArgs(op, args);
  SHORT width = 0;
  SHORT length = 0;
  WORD status = 0;
  // Width and length come from one query on the default paper; this handler and
  // cat_HandlePaperWidth each keep one of the two, so their answers describe the same sheet.
  if (a == nullptr || !ddd_GetDefaultPaperSize(db, DDB_PAPER_SETTING, &width, &length, &status))
    return FALSE;
  return ProduceNumber(a, VALTYPE_SHORT, length);
}

BOOL cat_HandlePaperWidth(DescriptionDb* db, DWORD op, WORD, void* args) {
  CatDefaultArgs* a = DefaultArgs(op, args);
  SHORT width = 0;
  SHORT length = 0;
  WORD status = 0;
  if (a == nullptr || !ddd_GetDefaultPaperSize(db, DDB_PAPER_SETTING, &width, &length, &status))
    return FALSE;
  // The other half of the pair that cat_HandlePaperLength reads.
  return ProduceNumber(a, VALTYPE_SHORT, width);
}

BOOL cat_HandleColor(DescriptionDb* db, DWORD op, WORD, void* args) {
  if (op == CAT_OP_DEFAULT) {
    // Monochrome when the driver's colour mode defaults to black and white
    // (the policy's default included).
    WORD type = 0;
    LONG size = 0;
    ULONGLONG mode = 0;
    // Colour (2) stands unless the lookup below finds a mode of 1, so a missing or failed default
    // of the other setting also gives colour.
    LONG color = 2;
    // Only the answer 1 brings a value, and only then is there something to free.
    if (cat_GetDefaultById(db, DDMID_GRAYSCALE, &type, &size, &mode) == 1) {
      if (cat_ValueToInt(type, &mode) == 1) color = 1;
      cat_FreeDefaultById(DDMID_GRAYSCALE, &mode, type);
    }
    return ProduceNumber(DefaultArgs(op, args), VALTYPE_SHORT, color);
  }
  return NumberCheck(op, args, VALTYPE_SHORT, [](LONG v) { return v == 1 || v == 2; });
}

BOOL cat_HandleIcm(DescriptionDb*, DWORD op, WORD ddmid, void* args) {
  // Only the method has a built-in default; the intent's comes from the
  // description.
  if (op == CAT_OP_DEFAULT) {
    // Setting 22 is the method and gets 1; for any other id FALSE is returned.
    return ddmid == 22 ? ProduceNumber(DefaultArgs(op, args), VALTYPE_DWORD, 1) : FALSE;
  }
  const ULONGLONG* value = CheckedValue(op, args);
  return value != nullptr && IcmAcceptable(value) ? TRUE : FALSE;
}

// Both operations need the model name, so it is fetched first. A default hands that very block to
// the caller, while a check only compares with it.
BOOL cat_HandleModelName(DescriptionDb* db, DWORD op, WORD, void* args) {
  WORD status = 0;
  LPWSTR model = ddd_GetModelName(db, &status);
  if (model == nullptr) return FALSE;
  BOOL ok = FALSE;
  if (op == CAT_OP_DEFAULT) {
    CatDefaultArgs* a = DefaultArgs(op, args);
    ok = Produce(a, VALTYPE_STRING, reinterpret_cast<ULONGLONG>(model),
                 static_cast<LONG>((utl_WideLengthBounded(model, 0x7FFF) + 1) * 2));
    // The caller owns the name now; returning here keeps it from being freed below.
    if (ok) return TRUE;
  } else if (const ULONGLONG* value = CheckedValue(op, args); value != nullptr && *value != 0) {
    // The whole text must match, including upper and lower case. A null text pointer fails the
    // check.
    ok = std::u16string_view(reinterpret_cast<LPCWSTR>(*value)) == std::u16string_view(model);
  }
  // Reached after a check, after a default that could not be answered and after an unsupported
  // operation; in these cases the name is still owned here.
  GlobalFree(model);
  return ok;
}

BOOL cat_HandleUserPaperWidth(DescriptionDb* db, DWORD op, WORD, void* args) {
  CatDefaultArgs* a = DefaultArgs(op, args);
  SHORT width = 0;
  SHORT length = 0;
  // The starting width is that of A4 as the description gives it, whatever the default paper is.
  // If the description has no such paper, there is no default.
  if (a == nullptr || !PaperSizeOfValue(db, kDmPaperA4, &width, &length)) return FALSE;
  return ProduceNumber(a, VALTYPE_WORD, width);
}

BOOL cat_HandleUserPaperLength(DescriptionDb* db, DWORD op, WORD, void* args) {
  CatDefaultArgs* a = DefaultArgs(op, args);
  SHORT width = 0;
  SHORT length = 0;
  // Looked up like the width, so the two together form an A4 sheet.
  if (a == nullptr || !PaperSizeOfValue(db, kDmPaperA4, &width, &length)) return FALSE;
  return ProduceNumber(a, VALTYPE_WORD, length);
}

BOOL cat_HandleUserPaperName(DescriptionDb*, DWORD op, WORD ddmid, void* args) {
  CatDefaultArgs* a = DefaultArgs(op, args);
  // The range is checked first because the id's distance from the first name setting becomes the
  // paper's index: the first id gives 0, the next 1.
  if (a == nullptr || ddmid < DDMID_FIRST_USER_PAPER_NAME || ddmid > DDMID_LAST_USER_PAPER_NAME)
    return FALSE;
  WCHAR name[UTL_USER_PAPER_NAME_CHARS] = {};
  if (!utl_MakeUserPaperName(static_cast<WORD>(ddmid - DDMID_FIRST_USER_PAPER_NAME), name))
    return FALSE;
  // The full 30 bytes are reported, however short the name is.
  return ProduceText(a, name, kUserPaperNameBytes, true);
}

BOOL cat_HandleStamp(DescriptionDb*, DWORD op, WORD, void* args) {
  // The default is an empty text, but the size reported is the whole 66-byte field.
  if (op == CAT_OP_DEFAULT) return ProduceText(DefaultArgs(op, args), u"", kStampFieldBytes, true);
  if (op == CAT_OP_LIST_HEAD) {
    // "No stamp" first, then the stamps the caller lists.
    auto* a = static_cast<CatListHeadArgs*>(args);
    // A countHint of 0 is fine here, unlike in NameList, because the "no stamp" entry remains: 0
    // stamps give 1 item, 3 stamps give 4.
    if (a == nullptr || a->listStyle == nullptr || a->itemCount == nullptr) return FALSE;
    *a->listStyle = CAT_LIST_ENUMERATED;
    *a->itemCount = static_cast<WORD>(a->countHint + 1);
    return TRUE;
  }
  if (op == CAT_OP_LIST_ITEM) {
    auto* a = static_cast<CatListItemArgs*>(args);
    if (a == nullptr || a->name == nullptr || a->value == nullptr || a->type == nullptr)
      return FALSE;
    // Item 0 is "no stamp", so item 1 is names[0]. The index is lowered in a copy to leave the
    // caller's structure alone; the output pointers in the copy still lead to the caller's
    // variables.
    if (a->index > 0) {
      CatListItemArgs shifted = *a;
      shifted.index = static_cast<WORD>(a->index - 1);
      return NameList(op, &shifted);
    }
    WCHAR none[64] = {};
    // The label comes from the string resources, so without a module or the string this item
    // fails. Its value is the empty text, the same as the default above.
    if (a->resources == nullptr || LoadStringW(a->resources, 426, none, 64) <= 0) return FALSE;
    return AnswerTextItem(a, none, u"");
  }
  return FALSE;
}

BOOL cat_HandleFontFaceList(DescriptionDb*, DWORD op, WORD, void* args) {
  // An empty face name in a full 64-byte field. Checks end in NameList, which refuses them.
  if (op == CAT_OP_DEFAULT) return ProduceText(DefaultArgs(op, args), u"", kNameFieldBytes, true);
  return NameList(op, args);
}

BOOL cat_HandleCopies(DescriptionDb* db, DWORD op, WORD, void* args) {
  switch (op) {
    case CAT_OP_DEFAULT:
      return ProduceNumber(DefaultArgs(op, args), VALTYPE_SHORT, 1);
    case CAT_OP_CHECK: {
      const ULONGLONG* value = CheckedValue(op, args);
      if (value == nullptr) return FALSE;
      // The strict check reads the count as unsigned and holds it to the limit from the
      // description.
      const UINT copies = cat_ValueToUInt(VALTYPE_WORD, value);
      return copies >= 1 && copies <= ddd_GetMaxCopies(db) ? TRUE : FALSE;
    }
    case CAT_OP_LENIENT_CHECK:
      // The lenient check needs no description: any positive count passes, even above the device's
      // limit.
      return NumberCheck(op, args, VALTYPE_SHORT, [](LONG v) { return v > 0; });
    case CAT_OP_LIST_HEAD: {
      auto* a = static_cast<CatListHeadArgs*>(args);
      if (a == nullptr || a->listStyle == nullptr || a->itemCount == nullptr) return FALSE;
      *a->listStyle = CAT_LIST_RANGE;
      *a->itemCount = 3;
      return TRUE;
    }
    case CAT_OP_LIST_ITEM: {
      // A range: least, greatest, step.
      auto* a = static_cast<CatListItemArgs*>(args);
      if (a == nullptr || a->name == nullptr || a->value == nullptr || a->type == nullptr ||
          a->index > 2) {
        return FALSE;
      }
      // With a limit of 99 the three items are 1, 99 and 1.
      const LONG number = a->index == 1 ? LONG{ddd_GetMaxCopies(db)} : 1;
      WCHAR text[12] = {};
      utl_FormatMessage(text, 12, u"%d", number);
      LPWSTR name = ddd_DupText(text, 12);
      // The name is copied before any output is written, so a failure leaves the caller's
      // variables untouched.
      if (name == nullptr) return FALSE;
      *a->name = name;
      *a->value = 0;
      cat_StoreTypedValue(VALTYPE_SHORT, a->value, &number);
      *a->type = VALTYPE_SHORT;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL cat_HandleStampFaceName(DescriptionDb*, DWORD op, WORD, void* args) {
  if (op == CAT_OP_DEFAULT) {
    LOGFONTW font{};
    if (!stp_GetDefaultStampLogFont(&font)) return FALSE;
    // Only the face name is copied out of the local font. lfFaceName has 32 characters with its
    // NUL, which is exactly the 64-byte field.
    return ProduceText(DefaultArgs(op, args), font.lfFaceName, kNameFieldBytes, true);
  }
  return NameList(op, args);
}

BOOL cat_HandleStampFont(DescriptionDb*, DWORD op, WORD, void* args) {
  CatDefaultArgs* a = DefaultArgs(op, args);
  if (a == nullptr) return FALSE;
  auto* font = static_cast<LOGFONTW*>(GlobalAlloc(GPTR, sizeof(LOGFONTW)));
  if (font == nullptr) return FALSE;
  // The font goes to the caller only if both steps succeed. Its type, VALTYPE_LOGFONT, is what
  // later makes cat_FreeDefault release the block.
  if (!stp_GetDefaultStampLogFont(font) ||
      !Produce(a, VALTYPE_LOGFONT, reinterpret_cast<ULONGLONG>(font), sizeof(LOGFONTW))) {
    GlobalFree(font);
    return FALSE;
  }
  return TRUE;
}

BOOL cat_HandleOrientation(DescriptionDb*, DWORD op, WORD, void* args) {
  // Portrait is 1 and landscape 2. Default requests get FALSE.
  return NumberCheck(op, args, VALTYPE_SHORT, [](LONG v) { return v == 1 || v == 2; });
}

// Strict and lenient checks are alike here: zero and negative numbers are refused, and there is no
// upper limit.
BOOL cat_HandlePositive(DescriptionDb*, DWORD op, WORD, void* args) {
  return NumberCheck(op, args, VALTYPE_SHORT, [](LONG v) { return v > 0; });
}

BOOL cat_HandleDefaultSource(DescriptionDb*, DWORD op, WORD, void* args) {
  // The strict check is turned away as well, so this handler never confirms a source for it.
  if (op != CAT_OP_LENIENT_CHECK) return FALSE;
  return NumberCheck(op, args, VALTYPE_SHORT, [](LONG v) { return v > 0; });
}

BOOL cat_HandleDuplex(DescriptionDb*, DWORD op, WORD, void* args) {
  if (op != CAT_OP_LENIENT_CHECK) return FALSE;
  // The DEVMODE values for simplex, long-edge and short-edge duplex. As with the paper source,
  // only the lenient check is answered.
  return NumberCheck(op, args, VALTYPE_SHORT, [](LONG v) { return v >= 1 && v <= 3; });
}

BOOL cat_HandleTrueTypeOption(DescriptionDb*, DWORD op, WORD, void* args) {
  // The range of the DMTT_ values of the DEVMODE, 1 to 4.
  return NumberCheck(op, args, VALTYPE_SHORT, [](LONG v) { return v >= 1 && v <= 4; });
}

BOOL cat_HandleCollate(DescriptionDb*, DWORD op, WORD, void* args) {
  // Zero is a valid answer here, unlike in the neighbouring checks, because it means that
  // collating is off.
  return NumberCheck(op, args, VALTYPE_SHORT, [](LONG v) { return v == 0 || v == 1; });
}

// The value is not looked at, so even null args pass the lenient check. Every other operation
// returns FALSE.
BOOL cat_HandleAlwaysValid(DescriptionDb*, DWORD op, WORD, void*) {
  return op == CAT_OP_LENIENT_CHECK ? TRUE : FALSE;
}
