// JPEG band compression of the image path and the job's image work state.
//
// When the job asks for JPEG, the image path hands each band of 24-bit RGB
// or 8-bit gray pixels to rc_ChooseImageMethod; when that answers JPEG, the
// band is compressed with libjpeg into the job's image work file and read
// back over the band's bytes, but only when the JPEG data is smaller than
// what the band would otherwise cost. A libjpeg error of any kind ends the
// compression of that band and leaves the band as it was: the library is
// never allowed to end the process.
#pragma once

#include <platform/win32.h>

#include "xl/out_tempfile.h"
#include "setstore.h"

struct ImageQueue;

// Image compression of the job (ImageWork::imageCompression).
inline constexpr BYTE IMG_COMPRESS_NONE = 1;
inline constexpr BYTE IMG_COMPRESS_JPEG = 4;
inline constexpr BYTE IMG_COMPRESS_LOSSLESS = 7;

// Image format codes of the image path.
inline constexpr BYTE IMG_FORMAT_GRAY8 = 3;          // direct 8-bit gray
inline constexpr BYTE IMG_FORMAT_RGB24 = 4;          // direct RGB, 3 bytes a pixel
inline constexpr BYTE IMG_FORMAT_JPEG = 5;           // JPEG data
inline constexpr BYTE IMG_FORMAT_GRAY_PALETTE = 10;  // indexed, one-byte palette
inline constexpr BYTE IMG_FORMAT_RGB_PALETTE = 11;   // indexed, RGB palette

// Methods of rc_ChooseImageMethod.
inline constexpr BYTE IMG_METHOD_AS_IS = 1;
inline constexpr BYTE IMG_METHOD_JPEG = 4;
inline constexpr BYTE IMG_METHOD_6 = 6;
inline constexpr BYTE IMG_METHOD_7 = 7;
inline constexpr BYTE IMG_METHOD_8 = 8;

// Smallest band considered for JPEG.
inline constexpr DWORD kJpegMinBandBytes = 1024;
// Quality of the JPEG data the printer is sent.
inline constexpr int kJpegQuality = 83;

// Results of rc_JpegCompressBand.
inline constexpr int RC_JPEG_KEPT = 0;
inline constexpr int RC_JPEG_NOT_SMALLER = 3;  // also: the library gave up; band unchanged
inline constexpr int RC_JPEG_NO_WORK_FILE = 5;
inline constexpr int RC_JPEG_BAD_ARGUMENT = 16;
inline constexpr int RC_JPEG_READ_BACK_FAILED = 0x1005;

// The job's image work state: the work file the JPEG encoder writes into,
// and the compression the job's settings ask for.
struct ImageWork {
  TempWorkFile file;
  BYTE imageCompression;  // IMG_COMPRESS_*
};

// What the image path knows of one band when it asks for a method.
struct ImageMethodRequest {
  LONG jpegWanted;  // 1 when the job's image compression is JPEG
  BYTE bitsPerPixel;
  WORD width;  // pixels
  WORD rows;
  BYTE* compressModeOut;  // the image's compression byte
  BYTE methodAsked;       // the image path asks IMG_METHOD_JPEG
  BYTE* format;           // IMG_FORMAT_*; becomes IMG_FORMAT_JPEG after compression
  DWORD* bandBytes;       // the band's byte count; the JPEG data's after compression
  ImageWork* workFile;
  BYTE sourceKind;  // 2 for a bitmap
  DWORD rop3;       // 0xCC (source copy)
  // When not 0: what the band costs in the form that would be sent without
  // JPEG (lossless encoded). The JPEG data is kept only when it is smaller
  // than this too.
  DWORD losslessBytes;
};

// Chooses how one band is sent (*method: IMG_METHOD_*). Answers 1 when the
// method is IMG_METHOD_AS_IS, else 0; 1 without writing for a missing
// argument.
int rc_ChooseImageMethod(const ImageMethodRequest* request, const BYTE* band, BYTE* method);

// rc_JpegCompressBand with the request's fields.
int rc_JpegCompressImageBand(const ImageMethodRequest* request, BYTE* band);

// Compresses `rows` rows of `width` pixels (*format IMG_FORMAT_RGB24: 3
// bytes a pixel, any other: 1 byte) at `band` into the work file. When the
// JPEG data is smaller than *bandBytes (and than `limitBytes` when that is
// not 0), it replaces the band's bytes: *bandBytes becomes its size,
// *format IMG_FORMAT_JPEG and *compressMode IMG_COMPRESS_JPEG, answer
// RC_JPEG_KEPT. Otherwise the band is unchanged and the answer is one of
// the other RC_JPEG_* codes. A band whose pixels need more than *bandBytes
// bytes is refused (RC_JPEG_BAD_ARGUMENT).
int rc_JpegCompressBand(ImageWork* work, BYTE* format, WORD width, WORD rows, BYTE* compressMode,
                        DWORD* bandBytes, BYTE* band, DWORD limitBytes = 0);

// The same compression for a caller that keeps its pixels: the band's
// `bytes` bytes are copied into a new GlobalAlloc block that is compressed
// in place. RC_JPEG_KEPT with *data (the JPEG data, *length bytes; the
// caller frees it), or another RC_JPEG_* code with *data none.
int rc_JpegCompressToBlock(ImageWork* work, BYTE format, WORD width, WORD rows, const BYTE* pixels,
                           DWORD bytes, DWORD losslessBytes, BYTE** data, DWORD* length);
