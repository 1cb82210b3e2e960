// Bitmaps on the page: the blit engine behind DrvBitBlt, DrvCopyBits,
// DrvStretchBlt and DrvStretchBltROP, the copying of source rows into a
// fixed pixel form, resolution reduction, the per-job queue of pending
// images and the emission of images as PCL XL raster data.
//
// The DDI bodies answer TRUE/FALSE as GDI expects (a bad argument sets
// ERROR_INVALID_PARAMETER). Internal routines answer as each says.
// Pixels of converted rows are three bytes per pixel, blue, green, red;
// the emitter puts them in the printer's order.
#pragma once

#include <platform/win32.h>

struct ImageWork;
struct Pdev;
struct PrinterData;
struct SettingsBuffer;

// ---- Blits (DDI bodies) ------------------------------------------------------

BOOL img_BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                POINTL* brushOrigin, ROP4 rop4);
BOOL img_StretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                    COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect,
                    RECTL* sourceRect, POINTL* maskPoint, ULONG mode);
BOOL img_StretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                       XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin,
                       RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode,
                       BRUSHOBJ* brush, ROP4 rop4);
BOOL img_CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                  RECTL* targetRect, POINTL* sourcePoint);

// The one engine all four meet in: sorts the call by its ROP4 into nothing,
// a black or white fill, a brush fill, an image, or the engine's own blit.
// The source size is that of `sourceSize` (its corners in any order).
BOOL img_BlitDispatch(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* xlate, RECTL* targetRect, const RECTL* sourceSize,
                      POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                      ROP4 rop4);

// Sends the page's pending images before anything could cover them. 0 when
// they were sent; -1 otherwise, and then the images still queued are
// dropped and the job is failed (a page with holes must not print).
int img_FlushPageImages(Pdev* pdev, int engineAllowed);

// ---- The outside colour engine (img_engine.cpp) ------------------------------

// 4 when images wait in the page queue for the outside colour engine, else 3.
int img_ImageFlushMode(Pdev* pdev);
// Runs the outside colour engine over the page's queued images; 0 done
// (also without a colour context), else the engine run's failure.
int img_RunEngineOnPage(Pdev* pdev, int allowed);

// ---- Rectangles and ROPs ---------------------------------------------------------

void img_NormalizeRect(RECTL* rect, LONG x1, LONG y1, LONG x2, LONG y2);
// True when rect's size equals `size`, the clip is one rectangle and the
// rect reaches outside it on some side.
BOOL img_RectNeedsClip(const SIZEL* size, const CLIPOBJ* clip, const RECTL* rect);
// The rect cut to the clip's bounds (unchanged without a clip).
void img_ClipRectToBounds(const CLIPOBJ* clip, RECTL* out, const RECTL* in);
// 0 for the ROP3 codes that combine only source and destination, else 1.
int img_RopIsSourceOnly(BYTE rop3);

// ---- Pixel rows --------------------------------------------------------------------

// Bits per pixel of a bitmap format (BMF_*); 0 for formats not taken.
int img_FormatBits(ULONG format);

// What a translation does to pixels of `bits` per pixel (bit set):
inline constexpr int IMG_XLATE_REALIGN = 0x1;  // rows are shifted to a byte boundary
inline constexpr int IMG_XLATE_EACH = 0x2;     // every pixel through the translation
inline constexpr int IMG_XLATE_SWAP = 0x4;     // red and blue swapped, by bytes
inline constexpr int IMG_XLATE_DROP4 = 0x8;    // 32-bit identity: the fourth byte dropped
int img_ClassifyTranslation(XLATEOBJ* xlate, int bits);

// A colour through the translation: its table when it has one, else the
// engine's translation; unchanged without a translation.
ULONG img_Translate(XLATEOBJ* xlate, ULONG color);

// `count` pixels of `bits` per pixel into three bytes each.
void img_TranslateRow(const BYTE* src, BYTE* dst, XLATEOBJ* xlate, int cls, int bits, DWORD count);
// A 1-bit row (most significant bit first) with 1 for every white pixel.
void img_MaskRow(const BYTE* src, BYTE* dst, XLATEOBJ* xlate, int cls, int bits, DWORD count);
// The bit string of `bitCount` bits that starts `shift` (0-7) bits into
// src, moved to start at dst's first bit; reads no more than the bytes the
// string spans.
void img_ShiftBits(const BYTE* src, BYTE* dst, DWORD bitCount, int shift);
// Reverses the order of `width` pixels of a row of `rowBytes` bytes in
// place (1, 4, 8 and 24 bits per pixel; other depths are left alone). The
// pixels stay left-aligned.
void img_MirrorRow(BYTE* row, DWORD width, DWORD rowBytes, int bits);

struct ImgReduceRecord;

// Extraction flags.
inline constexpr DWORD IMG_EXTRACT_MIRROR = 0x1;  // mirror each row
inline constexpr DWORD IMG_EXTRACT_FLIP = 0x2;    // read the source bottom-up

// Copies width x height pixels from `point` of the source into new
// GlobalAlloc memory of whole rows, packed without padding: 1, 4 or 8 bits
// as the source has them, three bytes per pixel for deeper sources, or (mask
// mode 1) one bit per pixel with 1 for white. With an active reducer the
// rows are its output rows. The caller frees the answer with GlobalFree;
// null when the area does not lie inside the source or memory is short.
BYTE* img_ExtractRows(SURFOBJ* source, const SIZEL* size, const POINTL* point, XLATEOBJ* xlate,
                      int maskMode, ImgReduceRecord* reduce, DWORD flags, DWORD* bytes);

// 1 when an image drawn with this ROP (0xB8 or 0xE2) and a solid brush holds
// only black and white pixels, so that it can go out as a 1-bit mask.
int img_IsBlackAndWhite(SURFOBJ* source, const SIZEL* size, const POINTL* point, XLATEOBJ* xlate,
                        BRUSHOBJ* brush, int mode, BYTE rop3);

// The job's work buffer of quarter turns; it grows and never shrinks.
struct ImgRotateBuffer {
  DWORD size;
  BYTE* data;
};
ImgRotateBuffer* img_NewRotateBuffer();
void img_FreeRotateBuffer(ImgRotateBuffer* buffer);
// A quarter turn clockwise of width x height pixels of 8, 16, 24 or 32 bits
// (rows of `rowBytes`), into rows of height pixels rounded up to
// `alignment` bytes. 0 with *out the work buffer's data; 1 refused.
int img_Rotate90(ImgRotateBuffer* work, DWORD width, DWORD height, DWORD rowBytes, int bits,
                 const BYTE* pixels, DWORD alignment, BYTE** out);

// ---- Resolution reduction ------------------------------------------------------------

inline constexpr int kImgReduceMaxRows = 16;
inline constexpr DWORD kImgReduceMaxRatio = 14;

struct ImgWeight {
  WORD first;
  WORD firstWeight;
  WORD last;
  WORD lastWeight;
};

struct ImgReducer {
  WORD mode;  // 1 once configured
  WORD sourceWidth, sourceHeight;
  WORD outputWidth, outputHeight;
  WORD xDpi, yDpi;
  WORD targetDpi;
  WORD buffered;   // source rows held for the current output row
  WORD outputRow;  // next output row
  WORD rowsTaken;  // source rows taken
  BYTE* rows[kImgReduceMaxRows];
  BYTE* output;
  BYTE* work[kImgReduceMaxRows];
  ImgWeight* horizontal;
  ImgWeight* vertical;
};

struct ImgReduceRecord {
  LONG active;
  ImgReducer* reducer;
  DWORD outputWidth;
  DWORD outputHeight;
};

// 1 when the image is to be reduced: the record then holds a configured
// reducer and the output size (the caller initialises and frees it).
int img_SetupReduction(Pdev* pdev, ImgReduceRecord* record, SURFOBJ* source, const SIZEL* size,
                       const RECTL* targetRect, int mode, BYTE rop3);
ImgReducer* img_ReduceCreate();
int img_ReduceConfigure(ImgReducer* reducer, int mode, DWORD xDpi, DWORD yDpi, DWORD targetDpi);
int img_ReduceOutputSize(ImgReducer* reducer, DWORD sourceWidth, DWORD sourceHeight,
                         DWORD destWidth, DWORD destHeight, DWORD* outWidth, DWORD* outHeight);
int img_ReduceInit(ImgReducer* reducer, DWORD sourceWidth, DWORD sourceHeight, DWORD outputWidth,
                   DWORD outputHeight);
// Feeds one 24-bit row: -1 refused, 0 taken without output, else the byte
// length of the output row now ready (img_ReduceTakeRow copies it).
LONG img_ReduceRow(ImgReducer* reducer, const BYTE* row, DWORD rowBytes);
void img_ReduceTakeRow(ImgReducer* reducer, BYTE* destination, DWORD length);
void img_ReduceFree(ImgReducer* reducer);
// The weight table of n source pixels onto m output pixels (m <= n).
void img_BuildWeights(ImgWeight* table, DWORD n, DWORD m);

// ---- Image attributes and the pending-image queue ---------------------------------

#pragma pack(push, 1)
struct ImageAttributes {
  FLOAT x, y;          // top-left corner
  FLOAT matrix[6];     // scale matrix a, b, c, d, e, f
  WORD width, height;  // output size
  BYTE reserved1[4];
  BYTE reserved2[2];
  BYTE sourceFlag;   // 2 with a source, 1 without
  BYTE colorKind;    // 11 palette, 4 RGB, 10 gray palette, 3 gray
  BYTE paletteFlag;  // 8 for palettes
  WORD paletteEntries;
  WORD paletteBytes;
  BYTE* palette;
  BYTE one;
  BYTE bitsPerComponent;
  BYTE method;  // 1, or 4 once JPEG was chosen
  DWORD imageBytes;
  BYTE reserved3[2];
  DWORD destWidth, destHeight;
};
#pragma pack(pop)
static_assert(sizeof(ImageAttributes) == 74);

inline constexpr BYTE IMG_KIND_PALETTE = 11, IMG_KIND_RGB = 4, IMG_KIND_GRAY_PALETTE = 10,
                      IMG_KIND_GRAY = 3;

// Where a queued image goes and the clip it was drawn under.
struct ImgGeometry {
  RECTL target;
  CLIPOBJ clip;    // a copy of the clip's header
  BYTE* pathData;  // snapshot of a complex clip's path, or none
  LONG pathBytes;
  LONG pathRecords;  // its record count
};

struct ImgQueueRecord {
  ImgQueueRecord* next;  // newer
  ImgGeometry geometry;
  ImageAttributes attributes;
  BYTE* pixels;  // GlobalAlloc memory owned by the record
  DWORD pixelBytes;
  ImgQueueRecord* previous;  // older
};

struct ImageQueue {
  BYTE repeatInfo[20];
  DWORD count;
  ImgQueueRecord* first;
  ImgQueueRecord* last;
};

// 0, or -2 for no out or no memory.
int img_NewImageQueue(ImageQueue** out);
void img_FreeImageQueue(ImageQueue** queue);
ImgQueueRecord* img_QueueAppend(ImageQueue* queue);
// Only the oldest or newest record may go: -1 for one in the middle.
int img_QueueRemove(ImageQueue* queue, ImgQueueRecord* record, int freePixels, int freeClipData);
// which 1 oldest, 0 newest; 1 with *out none for an empty queue.
int img_QueueFirst(ImageQueue* queue, int which, ImgQueueRecord** out);
int img_QueueNext(ImageQueue* queue, ImgQueueRecord* record, ImgQueueRecord** out);
int img_QueueClear(ImageQueue* queue);
int img_GetRepeatInfo(ImageQueue* queue, BYTE out[20]);
int img_SetRepeatInfo(ImageQueue* queue, const BYTE in[20]);
// Takes a snapshot of the clip (none: nothing is clipped); 0, or -1 for
// an unknown complexity or a path that could not be copied.
int img_SnapshotClip(const RECTL* target, CLIPOBJ* clip, ImgGeometry* out);
// Queues an image: 0 and *pixels cleared (the record owns them); -1 for a
// clip that cannot be kept, -2 for no memory (the pixels stay the caller's).
int img_QueueImage(ImageQueue* queue, CLIPOBJ* clip, const RECTL* target,
                   const ImageAttributes* attributes, BYTE** pixels, DWORD pixelBytes);
// 1 when every queued image was sent and removed, 0 at the first failure.
int img_EmitQueuedImages(Pdev* pdev);

// ---- Image work state of the job ---------------------------------------------------------

// The job's image compression (IMG_COMPRESS_* of rc_jpeg.h); lossless when
// the job has no image work state.
BYTE img_Compression(Pdev* pdev);

// Creates the image work state into *work (setting 330 chooses the
// compression: 0 none, 2 JPEG, any other value lossless) and the per-page
// image queue into *queue. 0; -1 for a missing argument or a failed reset
// of the work file; -2 when memory is short. On failure both are none.
int img_OpenImageWork(ImageWork** work, ImageQueue** queue, SettingsBuffer* settings,
                      PrinterData* printerData, HMODULE resourceModule);

// Closes and deletes the work file, frees the state and the image queue and
// sets both to none. 0, or -1 for a missing argument.
int img_CloseImageWork(ImageWork** work, ImageQueue** queue);

// ---- Emission -------------------------------------------------------------------------------

// The state of one image's raster data.
struct ImgRasterState {
  LONG cursorX, cursorY;
  BYTE indexed;      // 0 direct, 1 indexed
  BYTE color;        // 1 gray, 2 RGB
  BYTE bitsCode;     // 0 one bit, 1 four bits, 2 eight bits
  WORD compression;  // 0 none, 1 delta row, 2 run-length
};

inline constexpr DWORD kImgBlockBytes = 350000;

// Sends `rows` rows of `rowBytes` bytes as ReadImage blocks of at most
// 350,000 bytes, compressed as the state asks when that pays off. 1 all
// sent, 0 failure.
int img_SendRasterBlocks(Pdev* pdev, DWORD rowBytes, DWORD rows, ImgRasterState* state,
                         const BYTE* pixels);
// Tries the image as JPEG bands: 1 with attributes->method 4 when it went
// out as JPEG, 1 with another method when nothing was sent (send it as
// raster data), 0 when it failed after data was sent.
int img_SendJpegBands(Pdev* pdev, ImageAttributes* attributes, ImgRasterState* state, BYTE* pixels);

// Sends one image (or queues it); 1 done, 0 failed.
int img_EmitImage(Pdev* pdev, SURFOBJ* source, const SIZEL* size, const POINTL* point,
                  const RECTL* target, XLATEOBJ* xlate, const FLOAT matrix[6], CLIPOBJ* clip,
                  ImgReduceRecord* reduce, int jpegAllowed);
// Sends a black-and-white image as a 1-bit indexed image; 1 done, 0 failed.
int img_EmitMaskImage(Pdev* pdev, SURFOBJ* source, const SIZEL* size, const POINTL* point,
                      const RECTL* target, XLATEOBJ* xlate);

// Draws the image part of a blit: source area, clip, brush and ROP3.
BOOL img_DrawImage(Pdev* pdev, CLIPOBJ* clip, SURFOBJ* source, const SIZEL* size,
                   const POINTL* point, const RECTL* target, XLATEOBJ* xlate, BRUSHOBJ* brush,
                   POINTL* brushOrigin, int mode, BYTE rop3);
