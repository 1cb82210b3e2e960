/*
 * Runs text, graphics and image colours through the steps that a ColorContext holds tables for.
 * For objects, clr_ConvertObjectColor gathers settings and tables into a record,
 * clr_ChooseObjectSteps writes the step word, and clr_ConvertColorRun carries it out. For images,
 * clr_PrepareImageColor must come first: it leaves the step word in the context's imageSteps,
 * which clr_ConvertImage and clr_ImageFlushMode then read. clr_ClassifyImageRepeat compares a
 * bitmap with the descriptor kept in the image queue, to decide whether it joins the images
 * waiting for the colour engine. Steps pass their result back and forth between the destination
 * and a work buffer.
 */
#include "render/clr_context.h"

#include <cstring>

#include "description/ddd.h"
#include "front/gfx_forms.h"
#include "job/job_life.h"
#include "render/img.h"
#include "render/rc_classify.h"

namespace {

enum : WORD {
  kColorMode = 270,
  kEngineMode = 291,
  // 1 prints text in black, 2 graphics, 3 both.
  kBlackPrinting = 454,
  kGrayText = 1326,
  kGrayGraphics = 1327,
};

// Several helpers take width and rows as WORD, so larger sizes are refused before the casts could
// cut them.
constexpr DWORD kMaxDimension = 65535;

BYTE ClampByte(LONGLONG v) { return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<BYTE>(v); }

// Where the next step writes: whichever of the two buffers does not hold
// the latest result.
BYTE* Other(const BYTE* current, BYTE* destination, BYTE* work) {
  // On the first step `current` is the source. The step writes to the destination, or to the work
  // buffer when source and destination are the same, so no step overwrites the buffer it is
  // reading.
  return current == destination ? work : destination;
}

// The queue keeps the descriptor as 20 bytes.
bool LoadRepeatInfo(ImageQueue* queue, ImageRepeatInfo* info) {
  BYTE raw[sizeof(ImageRepeatInfo)];
  if (img_GetRepeatInfo(queue, raw) != 0) return false;
  std::memcpy(info, raw, sizeof raw);
  return true;
}

bool StoreRepeatInfo(ImageQueue* queue, const ImageRepeatInfo& info) {
  BYTE raw[sizeof(ImageRepeatInfo)];
  std::memcpy(raw, &info, sizeof raw);
  return img_SetRepeatInfo(queue, raw) == 0;
}

}  // namespace

void clr_RgbToGray(const BYTE* src, BYTE* dst, DWORD width, DWORD rows) {
  if (!src || !dst) return;
  const size_t count = static_cast<size_t>(width) * rows;
  for (size_t i = 0; i < count; ++i) {
    const BYTE* p = src + 3 * i;  // blue, green, red
    // The weights add up to 256, so white stays 255; pure red gives 77 * 255 >> 8 = 76.
    dst[i] = static_cast<BYTE>((77 * p[2] + 151 * p[1] + 28 * p[0]) >> 8);
  }
}

int clr_BuildGrayAdjust(GrayAdjust* table, SHORT brightness, SHORT contrast) {
  if (!table) return -1;
  const double b = brightness < -100 ? -100 : brightness > 100 ? 100 : brightness;
  const double c = contrast < -100 ? -100 : contrast > 100 ? 100 : contrast;
  // Contrast scales by 0.7 to 1.3, and the offset term (1 - factor) * 255 keeps white fixed: at
  // contrast 100, 255 * 1.3 - 76.5 is 255 again. Brightness moves the result by up to 50 levels
  // either way.
  const double factor = 1 + 0.003 * c;
  table->scale = static_cast<LONG>(factor * 65536.0);
  table->offset = static_cast<LONG>((0.5 * b + (1 - factor) * 255) * 65536.0);
  return 0;
}

void clr_ApplyGrayAdjust(const GrayAdjust* table, const BYTE* src, BYTE* dst, DWORD count) {
  if (!src || !dst) return;
  if (!table) {
    if (src != dst) std::memmove(dst, src, count);
    return;
  }
  for (DWORD i = 0; i < count; ++i) {
    // Multiplying by 257 widens the byte to 16 bits and the scale keeps 14 fraction bits, so the
    // shift by 22 returns to byte range. With contrast 100 and brightness 0, scale >> 2 is 21299
    // and the offset is -77 after its shift: 128 becomes 167 - 77 = 90.
    const LONGLONG v = (static_cast<LONGLONG>(src[i]) * 257 * (table->scale >> 2)) >> 22;
    dst[i] = ClampByte(v + (table->offset >> 16));
  }
}

// Writes the step word through record->steps, which clr_ConvertColorRun reads afterwards. A step
// whose table is null gets no bit, so the run must use the same record.
int clr_ChooseObjectSteps(LONG* grayCache, Pdev* pdev, ColorStepRecord* record, const BYTE* run,
                          WORD width, WORD rows) {
  if (!record || !record->steps) return -1;
  WORD steps = 0;
  *record->steps = 0;
  // A stamp that the user interface draws through the driver keeps its colours.
  if (pdev && job_IsStampDrawing(pdev)) return 0;
  // The run is classified only when the setting asks for gray objects; otherwise the classifier is
  // not called.
  const bool gray =
      record->grayObject == 1 &&
      rc_ClassifyCached(grayCache, run, width, rows, RC_IMAGE_DIRECT, 24, 1) == RC_CLASS_GRAY;
  if (gray) {
    steps |= CLR_STEP_TO_GRAY;
    if (record->grayAdjust) steps |= CLR_STEP_GRAY_ADJUST;
  }
  // In colour mode 1 the colour steps depend on black printing alone, so their bits can stand
  // beside CLR_STEP_TO_GRAY. clr_ConvertColorRun then skips them. In the other modes a gray run
  // gets no colour steps.
  const bool colourSteps = record->colorMode == 1 ? !record->black : !gray;
  if (colourSteps) {
    if (record->adjust) steps |= CLR_STEP_ADJUST;
    if (record->whitePoint) steps |= CLR_STEP_WHITE_POINT;
    if (record->profile) steps |= CLR_STEP_PROFILE;
  }
  if (record->black) steps |= CLR_STEP_BLACK_OR_GRAY;
  *record->steps = steps;
  return 0;
}

int clr_ConvertColorRun(const ColorStepRecord* record, const BYTE* src, BYTE* dst, DWORD width,
                        DWORD rows) {
  if (width > kMaxDimension || rows > kMaxDimension) return -5;
  if (!record || !record->steps || !src || !dst) return -1;
  const size_t pixels = static_cast<size_t>(width) * rows;
  const size_t bytes = pixels * 3;
  const WORD steps = *record->steps;
  // No steps means a plain copy, reported as colour. memmove allows source and destination to
  // overlap.
  if (steps == 0) {
    if (src != dst) std::memmove(dst, src, bytes);
    return 1;
  }
  // An empty run still asks for one byte, so a null answer means only that memory is short.
  auto* work = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes ? bytes : 1));
  if (!work) {
    if (src != dst) std::memmove(dst, src, bytes);
    return -5;
  }
  const BYTE* current = src;
  bool gray = false;
  // Runs one step from the latest result into the other buffer, then makes that buffer the latest
  // result.
  auto step = [&](auto&& run) {
    BYTE* target = Other(current, dst, work);
    run(current, target);
    current = target;
  };
  // Turning gray comes first because it changes the layout from three bytes a pixel to one, and
  // the choice of later steps hangs on it.
  if (steps & CLR_STEP_TO_GRAY) {
    step([&](const BYTE* in, BYTE* out) {
      ddd_ConvertRgbToGray(in, out, static_cast<WORD>(width), static_cast<WORD>(rows));
    });
    gray = true;
  }
  if ((steps & CLR_STEP_GRAY_ADJUST) && gray) {
    step([&](const BYTE* in, BYTE* out) {
      clr_ApplyGrayAdjust(record->grayAdjust, in, out, static_cast<DWORD>(pixels));
    });
  }
  // The colour steps work on three-byte pixels: a run that has become gray
  // keeps its gray bytes instead of being read as pixels it no longer has.
  if (!gray) {
    if ((steps & CLR_STEP_WHITE_POINT) && record->whitePoint) {
      step([&](const BYTE* in, BYTE* out) {
        clr_ApplyIccLut(record->whitePoint, in, out, static_cast<DWORD>(pixels));
      });
    }
    if ((steps & CLR_STEP_PROFILE) && record->profile) {
      step([&](const BYTE* in, BYTE* out) {
        clr_ApplyIccLut(record->profile, in, out, static_cast<DWORD>(pixels));
      });
    }
    if (steps & CLR_STEP_ADJUST) {
      step([&](const BYTE* in, BYTE* out) {
        utl_ApplyColorAdjust(record->adjust, in, out, static_cast<DWORD>(pixels));
      });
    }
  }
  if (steps & CLR_STEP_BLACK_OR_GRAY) {
    if (gray) {
      step([&](const BYTE* in, BYTE* out) {
        // Only full white stays white; a gray of 254 already prints black.
        for (size_t i = 0; i < pixels; ++i) out[i] = in[i] == 255 ? 255 : 0;
      });
    } else {
      step([&](const BYTE* in, BYTE* out) {
        gfx_RgbWhiteOrBlack(in, out, static_cast<WORD>(width), static_cast<WORD>(rows));
      });
    }
  }
  // The last result may be in the work buffer, depending on how many steps ran. A gray result
  // fills only the first third of the destination.
  if (current != dst) std::memmove(dst, current, gray ? pixels : bytes);
  GlobalFree(work);
  return gray ? 2 : 1;
}

int clr_ConvertObjectColor(ColorContext* context, LONG* grayCache, Pdev* pdev,
                           SettingsBuffer* settings, PrinterData* printerData, const BYTE* src,
                           BYTE* dst, WORD width, WORD rows, int kind) {
  if (!context || (kind != CLR_OBJECT_TEXT && kind != CLR_OBJECT_GRAPHICS)) return -1;
  const bool text = kind == CLR_OBJECT_TEXT;
  LONGLONG mode = 0, grayObject = 0, black = 0;
  if (!clr_ReadSetting(settings, printerData, kColorMode, &mode) ||
      !clr_ReadSetting(settings, printerData, text ? kGrayText : kGrayGraphics, &grayObject) ||
      !clr_ReadSetting(settings, printerData, kBlackPrinting, &black)) {
    return -1;
  }
  ColorStepRecord record{};
  record.colorMode = static_cast<LONG>(mode);
  record.grayObject = static_cast<LONG>(grayObject);
  record.black = text ? (black == 1 || black == 3) : (black == 2 || black == 3);
  // The step word lives in the context, so each conversion of the same kind overwrites the one
  // before.
  record.steps = text ? &context->textSteps : &context->graphicsSteps;
  record.whitePoint = context->whitePoint;
  record.profile = context->objectProfile;
  record.adjust = text ? context->textAdjust : context->graphicsAdjust;
  record.grayAdjust = text ? context->textGrayAdjust : context->graphicsGrayAdjust;
  // The answer can be ignored: it is non-zero only without a record or step word, and both are set
  // above.
  clr_ChooseObjectSteps(grayCache, pdev, &record, src, width, rows);
  return clr_ConvertColorRun(&record, src, dst, width, rows);
}

int clr_ClassifyImageRepeat(ImageQueue* imageQueue, DWORD width, DWORD height, int bitsPerPixel, int mode,
                            DWORD rop3, int kind) {
  // Only 16-, 24- and 32-bit bitmaps in mode 2 with a plain source copy (ROP3 0xCC) can be
  // grouped.
  const bool applicable =
      (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32) && mode == 2 && rop3 == 0xCC;
  if (!applicable) {
    // An all-zero descriptor cannot match a later bitmap, since its depth of 0 differs from 16, 24
    // and 32. The next applicable bitmap is therefore new.
    const ImageRepeatInfo none{};
    return StoreRepeatInfo(imageQueue, none) ? CLR_REPEAT_NONE : -1;
  }
  ImageRepeatInfo info{};
  if (!LoadRepeatInfo(imageQueue, &info)) return -1;
  int answer = CLR_REPEAT_NEW;
  if (info.kind == kind && info.bitsPerPixel == bitsPerPixel) {
    const bool sameWidth = info.width == width;
    const bool sameHeight = info.height == height;
    // A picture may arrive in strips. After 800 x 100, a bitmap of 800 x 50 continues it and sets
    // the stored height to 0, meaning that height may vary. From then on only the width must
    // match: 800 x 30 continues, 400 x 50 is new. Strips of equal height work the same way with
    // the width set to 0.
    if (info.width != 0 && info.height != 0) {
      if (sameWidth && sameHeight) {
        answer = CLR_REPEAT_CONTINUED;
      } else if (sameWidth) {
        answer = CLR_REPEAT_CONTINUED;
        info.height = 0;
      } else if (sameHeight) {
        answer = CLR_REPEAT_CONTINUED;
        info.width = 0;
      }
    } else if (info.width == 0 && sameHeight) {
      answer = CLR_REPEAT_CONTINUED;
    } else if (info.height == 0 && sameWidth) {
      answer = CLR_REPEAT_CONTINUED;
    }
  }
  if (answer == CLR_REPEAT_NEW) {
    info = ImageRepeatInfo{
        static_cast<WORD>(kind), static_cast<WORD>(bitsPerPixel), width, height, width, height};
  }
  // The descriptor is written back for continued bitmaps too, because the zeroed side must be
  // remembered. A failed write turns the answer into -1.
  return StoreRepeatInfo(imageQueue, info) ? answer : -1;
}

int clr_PrepareImageColor(ColorContext* context, ImageQueue* imageQueue, SettingsBuffer* settings,
                          PrinterData* printerData, Pdev* pdev, DWORD width, DWORD height,
                          int bitsPerPixel, int mode, DWORD rop3, int kind) {
  if (!context) return -1;
  LONGLONG colorMode = 0, engineMode = 0;
  if (!clr_ReadSetting(settings, printerData, kColorMode, &colorMode) ||
      !clr_ReadSetting(settings, printerData, kEngineMode, &engineMode)) {
    return -1;
  }
  context->engineMode = static_cast<WORD>(engineMode);
  // Only the engine bit carries over from the bitmap before; the other bits are built again from
  // the tables the context has now.
  WORD steps = context->imageSteps & CLR_STEP_ENGINE;
  if (context->imageAdjust) steps |= CLR_STEP_ADJUST;
  if (context->whitePoint) steps |= CLR_STEP_WHITE_POINT;
  if (context->imageProfile) steps |= CLR_STEP_PROFILE;
  int result = 0;
  // The queue's descriptor is touched only while the engine is switched on and bound.
  if (context->engineMode != 0 && context->engineHandle != 0) {
    switch (clr_ClassifyImageRepeat(imageQueue, width, height, bitsPerPixel, mode, rop3, kind)) {
      case CLR_REPEAT_NONE:
        // A bitmap that cannot be grouped first sends out the waiting images, then goes without
        // the engine.
        if (img_FlushPageImages(pdev, 1) != 0) result = -1;
        steps &= ~CLR_STEP_ENGINE;
        break;
      case CLR_REPEAT_NEW:
        // A new picture ends the group before it, so the waiting images are flushed before this
        // one is marked for the engine. A continued bitmap joins them without a flush.
        if (img_FlushPageImages(pdev, 1) != 0) result = -1;
        steps |= CLR_STEP_ENGINE;
        break;
      case CLR_REPEAT_CONTINUED:
        steps |= CLR_STEP_ENGINE;
        break;
      default:
        result = -1;
        break;
    }
  }
  if (colorMode == 1) steps |= CLR_STEP_BLACK_OR_GRAY;
  // The step word is stored even when the result is -1.
  context->imageSteps = steps;
  return result;
}

int clr_ConvertImage(ColorContext* context, const BYTE* src, BYTE* dst, DWORD width, DWORD height,
                     const BYTE* paletteSrc, BYTE* paletteDst, DWORD paletteEntries, int format,
                     int bitsPerPixel, int grayFlag) {
  if (width > kMaxDimension || height > kMaxDimension) return -5;
  if (!context || !src || !dst) return -1;
  const BYTE* in = nullptr;
  BYTE* out = nullptr;
  size_t count = 0;
  if (format == CLR_IMAGE_DIRECT && bitsPerPixel == 24) {
    in = src;
    out = dst;
    count = static_cast<size_t>(width) * height;
  } else if (format == CLR_IMAGE_INDEXED &&
             (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8)) {
    // For indexed images only the palette is converted: `src` and `dst` must not be null, but the
    // pixel indexes are neither read nor written here.
    if (!paletteSrc || !paletteDst || paletteEntries > 256) return -1;
    // This bit stays in the context until clr_PrepareImageColor builds the step word again.
    if (grayFlag) context->imageSteps |= CLR_STEP_BLACK_OR_GRAY;
    in = paletteSrc;
    out = paletteDst;
    count = paletteEntries;
  } else {
    return -1;
  }
  // The engine is not run here, so its bit alone counts as no step and the pixels are just copied.
  const WORD steps = context->imageSteps & ~CLR_STEP_ENGINE;
  if (steps == 0) {
    if (in != out) std::memmove(out, in, count * 3);
    return 1;
  }
  auto* work = static_cast<BYTE*>(GlobalAlloc(GPTR, count ? count * 3 : 1));
  if (!work) return -1;
  const BYTE* current = in;
  auto step = [&](auto&& run) {
    BYTE* target = Other(current, out, work);
    run(current, target);
    current = target;
  };
  // The largest count, 65535 x 65535 = 4294836225, still fits a DWORD.
  const auto n = static_cast<DWORD>(count);
  if ((steps & CLR_STEP_WHITE_POINT) && context->whitePoint) {
    step(
        [&](const BYTE* a, BYTE* b) { clr_ApplyIccLut(context->whitePoint, a, b, n); });
  }
  if ((steps & CLR_STEP_PROFILE) && context->imageProfile) {
    step([&](const BYTE* a, BYTE* b) {
      clr_ApplyIccLut(context->imageProfile, a, b, n);
    });
  }
  if ((steps & CLR_STEP_ADJUST) && context->imageAdjust) {
    step([&](const BYTE* a, BYTE* b) { utl_ApplyColorAdjust(context->imageAdjust, a, b, n); });
  }
  bool gray = false;
  if (steps & CLR_STEP_BLACK_OR_GRAY) {
    // Gray comes last here, unlike for objects, because the steps above need three bytes a pixel.
    // The pixels are passed as a single row, so a 16-entry palette shrinks from 48 bytes to 16.
    step([&](const BYTE* a, BYTE* b) { clr_RgbToGray(a, b, n, 1); });
    gray = true;
  }
  if (current != out) std::memmove(out, current, gray ? count : count * 3);
  GlobalFree(work);
  return gray ? 2 : 1;
}

int clr_ImageFlushMode(const ColorContext* context) {
  if (!context) return -1;
  // Goes by the engine bit as clr_PrepareImageColor left it, so it must be asked after that call
  // for the same bitmap.
  return (context->imageSteps & CLR_STEP_ENGINE) ? 4 : 3;
}
