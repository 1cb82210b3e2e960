/*
 * Turns a job's colour settings into a ColorContext that the conversion code can use.
 * clr_CreateColorContext allocates the context, has clr_ReadColorSettings turn the settings into
 * flag bits and a temporary record, and passes both to clr_LoadColorTables, which builds the
 * tables. The tables live inside the context and its pointers refer to them, so a context must not
 * be copied or moved as plain bytes. A null pointer means that the step is left out.
 * clr_FreeColorContext releases what the transforms and the engine hold before it frees the
 * context itself.
 */
#include "render/clr_context.h"

#include <cstring>
#include <initializer_list>

#include "description/dm.h"
#include "util/pxlres_ids.h"
#include "util/utl.h"

namespace {

// Settings of the colour context.
enum : WORD {
  kColorMode = 270,
  // Bits 0, 1 and 2 stand for text, graphics and images. When one adjustment serves all objects,
  // any of the three bits turns it on.
  kAdjustMask = 273,
  kAdjustAllBrightness = 274,
  // 1 selects white point and gamma, 2 selects ICC profiles, and other values select neither.
  kMatching = 286,
  kWhitePointChoice = 287,
  kGammaChoice = 288,
  kEngineMode = 291,
  kObjectProfileOn = 1303,
  kImageProfileOn = 1304,
  kImageUsesObjectProfile = 1305,
  kAdjustPerObject = 1314,
  kGrayText = 1326,
  kGrayGraphics = 1327,
  kObjectProfilePath = 1832,
  kImageProfilePath = 1833,
};

// The first setting (brightness) of each adjustment group; saturation and
// contrast follow 4 and 8 settings later. Groups: text, graphics, image,
// all objects.
constexpr WORD kGroupFirst[4] = {275, 276, 277, 274};
// In the order of the first three groups of kGroupFirst. The group for all objects has its own
// flag, CLR_ADJUST_ALL.
constexpr WORD kGroupFlag[3] = {CLR_ADJUST_TEXT, CLR_ADJUST_GRAPHICS, CLR_ADJUST_IMAGE};

// Both tables are indexed directly by a setting's value, so clr_ReadColorSettings checks the
// ranges 0 to 5 and 0 to 9 first.
constexpr WORD kWhitePoints[6] = {5000, 6500, 9300, 0, 10, 14};
constexpr WORD kGammaCodes[10] = {10, 14, 18, 22, 26, 0, 0, 0, 6, 17};

// The longest ANSI profile path handed to the profile reader, terminator
// included.
constexpr int kProfilePathBytes = 258;

// Used when the resource text cannot be loaded or the path is too long for it. It says that the
// ICC profile cannot be used and that printing goes on without colour correction.
constexpr WCHAR kBuiltInProfileText[] =
    u"ICCプロファイルが使用できません。\n色補正を実施せず印刷処理を続行します。";
constexpr WCHAR kWarningCaption[] = u"警告";

}  // namespace

// The value is zeroed before the look-up, so it is 0 when the look-up fails. `value` must not be
// null.
bool clr_ReadSetting(SettingsBuffer* settings, PrinterData* printerData, WORD ddmid,
                     LONGLONG* value) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG raw = 0;
  *value = 0;
  if (utl_GetEffectiveValue(ddmid, settings, printerData, &type, &size, &raw) != 0) return false;
  return dm_SlotToNumber(type, raw, value);
}

namespace {

// The setting's text when it has one that is not empty.
const WCHAR* ReadText(SettingsBuffer* settings, PrinterData* printerData, WORD ddmid) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG raw = 0;
  if (utl_GetEffectiveValue(ddmid, settings, printerData, &type, &size, &raw) != 0) return nullptr;
  if (type != VALTYPE_STRING || raw == 0) return nullptr;
  // A string setting's slot holds a pointer. The text is not copied, so the paths in the record
  // stay valid only as long as the text they point to.
  const auto* text = reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(raw));
  return text[0] ? text : nullptr;
}

// Reads the three values of adjustment group g; true when all three were
// read.
bool ReadGroup(SettingsBuffer* settings, PrinterData* printerData, int g, SHORT out[3]) {
  // Group 0 (text) reads settings 275, 279 and 283; group 3 (all objects) reads 274, 278 and 282.
  // A failure part way leaves the earlier values in `out`, so callers must go by the answer.
  for (int k = 0; k < 3; ++k) {
    LONGLONG v = 0;
    if (!clr_ReadSetting(settings, printerData, static_cast<WORD>(kGroupFirst[g] + 4 * k), &v))
      return false;
    out[k] = static_cast<SHORT>(v);
  }
  return true;
}

bool AnyNonZero(const SHORT v[3]) { return v[0] != 0 || v[1] != 0 || v[2] != 0; }

// Loads the profile named by `path` into `transform`; false when it cannot
// be used.
bool LoadProfile(const WCHAR* path, ColorTransform* transform) {
  if (!path) return false;
  char ansi[kProfilePathBytes] = {};
  // The length -1 makes the call convert the terminator too, so at most 257 bytes of path fit. A
  // longer path makes it return 0.
  const int n = WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kProfilePathBytes, nullptr, nullptr);
  // A path that does not fit is not cut to a different file's name.
  if (n <= 0) return false;
  return clr_LoadIccProfile(transform, ansi) == 0;
}

// The unusable-profile box; IDOK or IDCANCEL.
int AskUnusableProfile(HMODULE resourceModule, const WCHAR* path) {
  WCHAR format[256] = {};
  WCHAR text[1024] = {};
  // The order matters: the format must be loaded before its length is taken. Format and path
  // together stay below 1024 characters, so the expanded text fits the buffer with its terminator;
  // a format of 40 characters allows a path of up to 983.
  const bool fromResources =
      resourceModule && path &&
      LoadStringW(resourceModule, IDS_ICC_PROFILE_UNUSABLE, format, 256) > 0 &&
      lstrlenW(path) < 1024 - lstrlenW(format);
  if (fromResources) {
    wsprintfW(text, format, path);
  } else {
    lstrcpyW(text, kBuiltInProfileText);
  }
  return MessageBoxW(GetActiveWindow(), text, kWarningCaption, MB_OKCANCEL | MB_ICONINFORMATION);
}

// Two of the pointers can name the same transform, as when images share the profile of text and
// graphics. Remembering what was freed keeps clr_FreeIccLut from running twice on it.
void FreeTransforms(ColorContext* c) {
  ColorTransform* seen[3] = {};
  int count = 0;
  for (ColorTransform* t : {c->whitePoint, c->objectProfile, c->imageProfile}) {
    if (!t) continue;
    bool freed = false;
    for (int i = 0; i < count; ++i) freed |= seen[i] == t;
    if (freed) continue;
    clr_FreeIccLut(t);
    seen[count++] = t;
  }
  c->whitePoint = c->objectProfile = c->imageProfile = nullptr;
}

}  // namespace

int clr_ReadColorSettings(ColorContext* context, ColorSettingsRecord* record,
                          SettingsBuffer* settings, PrinterData* printerData) {
  if (!context || !record) return 0;
  context->flags = 0;
  LONGLONG mode = 0, perObject = 0, mask = 0, matching = 0, grayText = 0, grayGraphics = 0,
           engine = 0;
  if (!clr_ReadSetting(settings, printerData, kColorMode, &mode) ||
      !clr_ReadSetting(settings, printerData, kAdjustPerObject, &perObject) ||
      !clr_ReadSetting(settings, printerData, kAdjustMask, &mask) ||
      !clr_ReadSetting(settings, printerData, kMatching, &matching) ||
      !clr_ReadSetting(settings, printerData, kGrayText, &grayText) ||
      !clr_ReadSetting(settings, printerData, kGrayGraphics, &grayGraphics) ||
      !clr_ReadSetting(settings, printerData, kEngineMode, &engine)) {
    // The flags are still 0 here, so one unreadable setting means a context without any colour
    // step, not a failed job.
    return 0;
  }
  WORD flags = 0;
  const bool grayOutput = mode == 1;
  if (perObject == 1) {
    for (int g = 0; g < 3; ++g) {
      // A group counts only when its mask bit is set, its three values can be read and at least
      // one is not zero. A mask of 5 admits text and images but not graphics.
      if (!(mask & (1 << g)) || !ReadGroup(settings, printerData, g, record->adjust[g]) ||
          !AnyNonZero(record->adjust[g])) {
        continue;
      }
      flags |= kGroupFlag[g];
      // The gray tables are asked for only inside an accepted group, and not when the whole output
      // is gray.
      if (g == 0 && !grayOutput && grayText == 1) flags |= CLR_GRAY_TEXT;
      if (g == 1 && !grayOutput && grayGraphics == 1) flags |= CLR_GRAY_GRAPHICS;
    }
  } else if (mask & 7) {
    if (ReadGroup(settings, printerData, 3, record->adjust[3]) && AnyNonZero(record->adjust[3])) {
      flags |= CLR_ADJUST_ALL;
      if (!grayOutput && (grayText == 1 || grayGraphics == 1)) flags |= CLR_GRAY_ALL;
    }
  }
  if (matching == 1) {
    LONGLONG white = 0, gamma = 0;
    if (clr_ReadSetting(settings, printerData, kWhitePointChoice, &white) &&
        clr_ReadSetting(settings, printerData, kGammaChoice, &gamma) && white >= 0 && white < 6 &&
        gamma >= 0 && gamma < 10) {
      // For example, choices 1 and 3 give a white point of 6500 and gamma code 22.
      record->whitePoint = kWhitePoints[white];
      record->gammaCode = kGammaCodes[gamma];
      flags |= CLR_WHITE_POINT;
    }
  }
  if (matching == 2) {
    LONGLONG objectsOn = 0, imagesOn = 0;
    if (clr_ReadSetting(settings, printerData, kObjectProfileOn, &objectsOn) &&
        clr_ReadSetting(settings, printerData, kImageProfileOn, &imagesOn)) {
      record->objectProfilePath = ReadText(settings, printerData, kObjectProfilePath);
      if (objectsOn == 1 && record->objectProfilePath) flags |= CLR_PROFILE_OBJECTS;
      if (imagesOn == 1) {
        LONGLONG same = 0;
        // The answer is not checked: `same` is still 0 when the setting cannot be found, which
        // selects the images' own profile path.
        clr_ReadSetting(settings, printerData, kImageUsesObjectProfile, &same);
        record->imageUsesObjectProfile = static_cast<LONG>(same);
        record->imageProfilePath = ReadText(settings, printerData, kImageProfilePath);
        if ((same == 1 && record->objectProfilePath) || (same == 0 && record->imageProfilePath)) {
          flags |= CLR_PROFILE_IMAGES;
        }
      }
    }
  }
  if (engine != 0) flags |= CLR_ENGINE;
  context->flags = flags;
  return 0;
}

int clr_LoadColorTables(WORD flags, ColorContext* c, const ColorSettingsRecord* r,
                        HANDLE printer) {
  if (!c || !r) return 0;
  // `store` is the place in the context and `group` the row of the record; they differ for the
  // all-objects case. A table that cannot be built gives null, which drops the step without
  // reporting an error.
  auto adjust = [&](int store, int group) -> ColorAdjustTable* {
    ColorAdjustTable* t = &c->adjustStore[store];
    return utl_BuildColorAdjust(t, r->adjust[group][0], r->adjust[group][1], r->adjust[group][2]) ==
                   0
               ? t
               : nullptr;
  };
  // Gray has no saturation, so only brightness (0) and contrast (2) are passed.
  auto gray = [&](int store, int group) -> GrayAdjust* {
    GrayAdjust* t = &c->grayStore[store];
    return clr_BuildGrayAdjust(t, r->adjust[group][0], r->adjust[group][2]) == 0 ? t : nullptr;
  };
  if (flags & CLR_ADJUST_TEXT) c->textAdjust = adjust(0, 0);
  if (flags & CLR_GRAY_TEXT) c->textGrayAdjust = gray(0, 0);
  if (flags & CLR_ADJUST_GRAPHICS) c->graphicsAdjust = adjust(1, 1);
  if (flags & CLR_GRAY_GRAPHICS) c->graphicsGrayAdjust = gray(1, 1);
  if (flags & CLR_ADJUST_IMAGE) c->imageAdjust = adjust(2, 2);
  // One table serves all three kinds. It can take store 0 because clr_ReadColorSettings does not
  // set this flag together with the per-object ones.
  if (flags & CLR_ADJUST_ALL) c->textAdjust = c->graphicsAdjust = c->imageAdjust = adjust(0, 3);
  if (flags & CLR_GRAY_ALL) c->textGrayAdjust = c->graphicsGrayAdjust = gray(0, 3);
  // This shares transformA with the profile for text and graphics. The two do not meet, because
  // the matching setting selects either the white point or the profiles.
  if (flags & CLR_WHITE_POINT) {
    c->whitePoint = clr_BuildWhitePointTransform(&c->transformA, r->whitePoint, r->gammaCode) == 0
                        ? &c->transformA
                        : nullptr;
  }
  int result = 0;
  if (flags & CLR_PROFILE_OBJECTS) {
    if (LoadProfile(r->objectProfilePath, &c->transformA)) {
      c->objectProfile = &c->transformA;
    } else {
      c->objectProfile = nullptr;
      result = -3;
    }
  }
  if ((flags & CLR_PROFILE_IMAGES) && result == 0) {
    if (r->imageUsesObjectProfile == 1) {
      c->imageProfile = c->objectProfile;
    } else if (LoadProfile(r->imageProfilePath, &c->transformB)) {
      c->imageProfile = &c->transformB;
    } else {
      c->imageProfile = nullptr;
      result = -4;
    }
  }
  // An engine that is already bound is kept. Failure to bind does not change the result.
  if ((flags & CLR_ENGINE) && c->engineHandle == 0) clr_BindEngine(c, printer);
  return result;
}

int clr_CreateColorContext(ColorContext** slot, SettingsBuffer* settings, PrinterData* printerData,
                           HMODULE resourceModule, HANDLE printer) {
  if (!slot) return -1;
  *slot = nullptr;
  if (!settings) return -1;
  // GPTR gives zeroed memory. clr_LoadColorTables sets only the pointers its flags ask for, and
  // clr_FreeColorContext relies on the others being null.
  auto* context = static_cast<ColorContext*>(GlobalAlloc(GPTR, sizeof(ColorContext)));
  if (!context) return -2;
  ColorSettingsRecord record{};
  clr_ReadColorSettings(context, &record, settings, printerData);
  int result = clr_LoadColorTables(context->flags, context, &record, printer);
  if (result == -3 || result == -4) {
    const WCHAR* path = result == -3 ? record.objectProfilePath : record.imageProfilePath;
    // OK prints without the failed profile's step; every other step stays.
    if (AskUnusableProfile(resourceModule, path) == IDOK) result = 0;
  }
  if (result != 0) {
    // This also releases the transforms and the engine that were set up before the failure, and
    // makes `context` null.
    clr_FreeColorContext(&context);
    return result;
  }
  *slot = context;
  return 0;
}

int clr_FreeColorContext(ColorContext** slot) {
  if (!slot) return -1;
  ColorContext* context = *slot;
  if (!context) return 0;
  // The transforms are part of the context's own memory, so they must be released before
  // GlobalFree. The adjustment tables need no release of their own for the same reason.
  FreeTransforms(context);
  clr_EndEngine(context);
  context->textAdjust = context->graphicsAdjust = context->imageAdjust = nullptr;
  context->textGrayAdjust = context->graphicsGrayAdjust = nullptr;
  GlobalFree(context);
  *slot = nullptr;
  return 0;
}
