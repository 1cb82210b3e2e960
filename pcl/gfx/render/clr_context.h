// The job's colour context: which colour steps the settings ask for (colour
// and gray adjustment, white point and gamma, ICC profiles, the outside
// colour engine), the tables those steps use, and the conversion of text,
// graphics and image colours through them.
//
// Pixels handled here are 24-bit, three bytes a pixel in the order blue,
// green, red; gray results are one byte a pixel.
#pragma once

#include <platform/win32.h>

#include "setstore.h"
#include "render/clr_icc.h"
#include "util/utl_color.h"

struct Pdev;
struct ImageQueue;

// Gray adjustment: 16.16 scale and offset.
struct GrayAdjust {
  LONG scale;
  LONG offset;
};

// Flag bits of ColorContext::flags.
inline constexpr WORD CLR_ADJUST_TEXT = 0x01;
inline constexpr WORD CLR_GRAY_TEXT = 0x02;
inline constexpr WORD CLR_ADJUST_GRAPHICS = 0x04;
inline constexpr WORD CLR_GRAY_GRAPHICS = 0x08;
inline constexpr WORD CLR_ADJUST_IMAGE = 0x10;
inline constexpr WORD CLR_ADJUST_ALL = 0x20;
inline constexpr WORD CLR_GRAY_ALL = 0x40;
inline constexpr WORD CLR_WHITE_POINT = 0x80;
inline constexpr WORD CLR_PROFILE_OBJECTS = 0x100;
inline constexpr WORD CLR_PROFILE_IMAGES = 0x200;
inline constexpr WORD CLR_ENGINE = 0x400;

// Step bits of the step words.
inline constexpr WORD CLR_STEP_TO_GRAY = 0x01;  // objects only
inline constexpr WORD CLR_STEP_ADJUST = 0x02;
inline constexpr WORD CLR_STEP_GRAY_ADJUST = 0x04;  // objects only
inline constexpr WORD CLR_STEP_WHITE_POINT = 0x08;
inline constexpr WORD CLR_STEP_PROFILE = 0x10;
inline constexpr WORD CLR_STEP_BLACK_OR_GRAY = 0x20;  // objects: black printing; images: to gray
inline constexpr WORD CLR_STEP_ENGINE = 0x100;        // images only

// Object kinds of clr_ConvertObjectColor.
inline constexpr int CLR_OBJECT_TEXT = 0;
inline constexpr int CLR_OBJECT_GRAPHICS = 1;

// Image formats of clr_ConvertImage.
inline constexpr int CLR_IMAGE_DIRECT = 4;
inline constexpr int CLR_IMAGE_INDEXED = 11;

// Answers of clr_ClassifyImageRepeat.
inline constexpr int CLR_REPEAT_NEW = 6;
inline constexpr int CLR_REPEAT_CONTINUED = 7;
inline constexpr int CLR_REPEAT_NONE = 8;

struct ColorContext {
  WORD flags;
  WORD textSteps;
  WORD graphicsSteps;
  WORD imageSteps;
  ColorTransform* whitePoint;
  ColorTransform* objectProfile;
  ColorTransform* imageProfile;
  ColorAdjustTable* textAdjust;
  ColorAdjustTable* graphicsAdjust;
  ColorAdjustTable* imageAdjust;
  GrayAdjust* textGrayAdjust;
  GrayAdjust* graphicsGrayAdjust;
  DWORD engineHandle;
  ColorTransform transformA;
  ColorTransform transformB;
  ColorAdjustTable adjustStore[3];
  GrayAdjust grayStore[2];
  HMODULE engineLibrary;
  FARPROC engineEntries[7];
  WORD engineMode;
};

// The colour settings of a job while its context is made.
struct ColorSettingsRecord {
  SHORT adjust[4][3];  // text, graphics, image, all objects; {brightness, saturation, contrast}
  WORD whitePoint;     // kelvin
  WORD gammaCode;
  const WCHAR* objectProfilePath;  // setting 1832; none when absent
  const WCHAR* imageProfilePath;   // setting 1833
  LONG imageUsesObjectProfile;     // setting 1305
};

// What one object's conversion uses.
struct ColorStepRecord {
  LONG colorMode;   // setting 270
  LONG grayObject;  // setting 1326 (text) or 1327 (graphics)
  LONG black;       // black printing of this object
  WORD* steps;      // the context's textSteps or graphicsSteps
  ColorTransform* whitePoint;
  ColorTransform* profile;
  ColorAdjustTable* adjust;
  GrayAdjust* grayAdjust;
};

// The 20-byte descriptor of the last image, kept with the page's image queue.
struct ImageRepeatInfo {
  WORD kind;
  WORD bitsPerPixel;
  DWORD width;
  DWORD height;
  DWORD firstWidth;
  DWORD firstHeight;
};
static_assert(sizeof(ImageRepeatInfo) == 20);

// The outside colour engine's entry points, in the order the context keeps
// them. Pixels are blue, green, red; results 0 go on.
using TcvLoadFn = DWORD(WINAPI*)(LPCWSTR parameterFile);  // handle; 0 unusable
using TcvFreeFn = void(WINAPI*)(DWORD handle);
using TcvBeginFn = WORD(WINAPI*)(DWORD handle, BYTE mode);
using TcvCreateFn = WORD(WINAPI*)(DWORD handle, const BYTE* pixels, WORD width, WORD height);
using TcvEndFn = WORD(WINAPI*)(DWORD handle);  // 0 convert, 1 leave the page as it is
using TcvDeleteFn = void(WINAPI*)(DWORD handle);
using TcvConvertFn = WORD(WINAPI*)(DWORD handle, const BYTE* source, BYTE* destination,
                                   WORD width, WORD height);
inline constexpr const char* kClrEngineEntries[7] = {
    "TCV_LoadTCV32",    "TCV_FreeTCV32",     "TCV_CreateParam_Begin32", "TCV_CreateParam32",
    "TCV_CreateParam_End32", "TCV_DeleteParam32", "TCV_ColorConvert32"};
enum ClrEngineEntry { kTcvLoad, kTcvFree, kTcvBegin, kTcvCreate, kTcvEnd, kTcvDelete, kTcvConvert };

// Binds the outside colour engine named by the printer's description and
// loads its parameter file; every failure leaves the engine out of use,
// without a word.
void clr_BindEngine(ColorContext* context, HANDLE printer);
// Ends the engine's parameters, frees it and unloads its library.
void clr_EndEngine(ColorContext* context);
// Runs the engine over the page's queued bitmaps (with their white-point,
// profile and adjustment steps). 0 done or nothing queued; -1 no context or
// queue; -2 no memory; -6 an engine call failed. Engine allowed 0 leaves
// the engine out for this run and for the images queued after it.
int clr_RunEngineOnPage(ColorContext* context, ImageQueue* queue, int engineAllowed);

// Creates the job's context into *slot from the settings. 0; -1 for a null
// slot or settings; -2 when memory is short; -3 or -4 when the profile for
// text and graphics or for images was unusable and the user chose Cancel.
// On any non-zero answer *slot is none.
int clr_CreateColorContext(ColorContext** slot, SettingsBuffer* settings, PrinterData* printerData,
                           HMODULE resourceModule, HANDLE printer);
// Frees the context's transforms, ends the engine and frees the context;
// *slot becomes none. 0, or -1 for a null slot.
int clr_FreeColorContext(ColorContext** slot);

// Fills the flags and the record from the settings. Always 0.
int clr_ReadColorSettings(ColorContext* context, ColorSettingsRecord* record,
                          SettingsBuffer* settings, PrinterData* printerData);
// Builds the tables the flags ask for. 0, -3 (profile for text and
// graphics) or -4 (profile for images).
int clr_LoadColorTables(WORD flags, ColorContext* context, const ColorSettingsRecord* record,
                        HANDLE printer);

// Converts a run of a text (kind 0) or graphics (kind 1) colour: 1 colour
// (three bytes a pixel), 2 gray (one byte a pixel), -1 failure. `dst`
// holds width x rows x 3 bytes.
int clr_ConvertObjectColor(ColorContext* context, LONG* grayCache, Pdev* pdev,
                           SettingsBuffer* settings, PrinterData* printerData, const BYTE* src,
                           BYTE* dst, WORD width, WORD rows, int kind);
// Writes the step word of one object into the record's steps. 0, or -1
// without a record.
int clr_ChooseObjectSteps(LONG* grayCache, Pdev* pdev, ColorStepRecord* record, const BYTE* run,
                          WORD width, WORD rows);
// Runs the record's steps over the run: 1 colour, 2 gray, -1 without a
// record, -5 for dimensions above 65535 or a missing work buffer (the run
// is then copied unchanged).
int clr_ConvertColorRun(const ColorStepRecord* record, const BYTE* src, BYTE* dst, DWORD width,
                        DWORD rows);

// Prepares the image steps of one bitmap. 0, or -1 when a setting cannot be
// read or flushing the queued images failed.
int clr_PrepareImageColor(ColorContext* context, ImageQueue* imageQueue, SettingsBuffer* settings,
                          PrinterData* printerData, Pdev* pdev, DWORD width, DWORD height,
                          int bitsPerPixel, int mode, DWORD rop3, int kind);
// Converts direct pixels (format 4, 24 bits) or the palette of indexed
// pixels (format 11, 1, 4 or 8 bits). 1 colour, 2 gray, -1 failure or bad
// format, -5 a dimension above 65535.
int clr_ConvertImage(ColorContext* context, const BYTE* src, BYTE* dst, DWORD width, DWORD height,
                     const BYTE* paletteSrc, BYTE* paletteDst, DWORD paletteEntries, int format,
                     int bitsPerPixel, int grayFlag);
// 4 when the image waits for the colour engine, else 3; -1 without a context.
int clr_ImageFlushMode(const ColorContext* context);
// Whether a bitmap continues the one before it: 6 new, 7 continued, 8 not
// applicable, -1 when the queue's descriptor cannot be read or written.
int clr_ClassifyImageRepeat(ImageQueue* imageQueue, DWORD width, DWORD height, int bitsPerPixel, int mode,
                            DWORD rop3, int kind);

// gray = (77 R + 151 G + 28 B) >> 8 for each pixel.
void clr_RgbToGray(const BYTE* src, BYTE* dst, DWORD width, DWORD rows);
// 0, or -1 for a null table. Controls clamped to -100..100.
int clr_BuildGrayAdjust(GrayAdjust* table, SHORT brightness, SHORT contrast);
// Adjusts `count` gray bytes; a null table copies.
void clr_ApplyGrayAdjust(const GrayAdjust* table, const BYTE* src, BYTE* dst, DWORD count);

// A colour setting as it takes effect, widened with its sign; false when it
// cannot be read. Shared by the colour files.
bool clr_ReadSetting(SettingsBuffer* settings, PrinterData* printerData, WORD ddmid,
                     LONGLONG* value);
