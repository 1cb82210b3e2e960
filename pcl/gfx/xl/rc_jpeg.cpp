#include "xl/rc_jpeg.h"
#include "xl/rc_jpegdest.h"

#include <csetjmp>
#include <cstring>

#include "description/dm.h"
#include "render/img.h"

#include <jerror.h>

namespace {

// The compressor's error manager: libjpeg's standard one, whose fatal-error
// routine jumps back to the band's compression instead of ending the
// process. Nothing between the jump and its target owns a resource of its
// own: the compressor's memory lives in the library's pools and is released
// by jpeg_destroy_compress after the jump.
struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf escape;
};

[[noreturn]] void LeaveBand(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->escape, 1);
}

// Warnings and traces of the library are not shown anywhere.
void Quiet(j_common_ptr) {}

bool IsBand(BYTE format, BYTE bits, BYTE f, BYTE b) { return format == f && bits == b; }

// (4, 24), (3, 8), (11, 8), (10, 8): the bands a JPEG-capable method takes.
bool IsContoneBand(BYTE format, BYTE bits) {
  return IsBand(format, bits, IMG_FORMAT_RGB24, 24) || IsBand(format, bits, IMG_FORMAT_GRAY8, 8) ||
         IsBand(format, bits, IMG_FORMAT_RGB_PALETTE, 8) ||
         IsBand(format, bits, IMG_FORMAT_GRAY_PALETTE, 8);
}

bool IsBilevelPaletteBand(BYTE format, BYTE bits) {
  return IsBand(format, bits, IMG_FORMAT_RGB_PALETTE, 1) ||
         IsBand(format, bits, IMG_FORMAT_GRAY_PALETTE, 1);
}

// The compressor and its error manager. They live in the caller's frame, so
// that nothing the jump crosses back into was changed as a local of the
// frame that set the jump.
struct JpegSession {
  jpeg_compress_struct cinfo;
  JpegError error;
};

// Runs the library over the band. Answers true with *total the bytes of
// JPEG data in the work file, false when the library gave up (any fatal
// error, including a failed write of the work file).
bool EncodeBand(JpegSession* s, ImageWork* work, bool rgb, WORD width, WORD rows, BYTE* band,
                DWORD* total) {
  std::memset(&s->cinfo, 0, sizeof s->cinfo);
  s->cinfo.err = jpeg_std_error(&s->error.pub);
  s->error.pub.error_exit = LeaveBand;
  s->error.pub.output_message = Quiet;
  if (setjmp(s->error.escape)) {
    jpeg_destroy_compress(&s->cinfo);
    return false;
  }
  j_compress_ptr cinfo = &s->cinfo;
  jpeg_create_compress(cinfo);
  rc_JpegDestInstall(cinfo, work);
  cinfo->image_width = width;
  cinfo->image_height = rows;
  cinfo->input_components = rgb ? 3 : 1;
  cinfo->in_color_space = rgb ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(cinfo);
  cinfo->dct_method = JDCT_IFAST;
  jpeg_set_quality(cinfo, kJpegQuality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  const size_t stride = static_cast<size_t>(width) * (rgb ? 3 : 1);
  for (WORD row = 0; row < rows; ++row) {
    JSAMPROW line = band + stride * row;
    jpeg_write_scanlines(cinfo, &line, 1);
  }
  jpeg_finish_compress(cinfo);
  *total = reinterpret_cast<JpegDestination*>(cinfo->dest)->total;
  jpeg_destroy_compress(cinfo);
  return true;
}

}  // namespace



int rc_ChooseImageMethod(const ImageMethodRequest* request, const BYTE* band, BYTE* method) {
  if (!request || !band || !method || !request->format || !request->bandBytes) return 1;
  const BYTE asked = request->methodAsked;
  const BYTE format = *request->format;
  const BYTE bits = request->bitsPerPixel;
  BYTE chosen = IMG_METHOD_AS_IS;
  const bool considered = request->jpegWanted == 1 &&
                          (asked == IMG_METHOD_JPEG || asked == IMG_METHOD_6 ||
                           asked == IMG_METHOD_7 || asked == IMG_METHOD_8) &&
                          *request->bandBytes >= kJpegMinBandBytes;
  if (considered) {
    bool found = false;
    if (asked == IMG_METHOD_8 && IsContoneBand(format, bits)) {
      chosen = IMG_METHOD_8;
      found = true;
    } else if (asked == IMG_METHOD_JPEG) {
      const bool jpegBand = IsBand(format, bits, IMG_FORMAT_RGB24, 24) ||
                            IsBand(format, bits, IMG_FORMAT_GRAY8, 8) ||
                            IsBand(format, bits, IMG_FORMAT_GRAY_PALETTE, 8);
      if (jpegBand && request->sourceKind == 2 && request->rop3 == 0xCC) {
        chosen = IMG_METHOD_JPEG;
        found = true;
      } else if (IsContoneBand(format, bits)) {
        chosen = IMG_METHOD_8;
        found = true;
      }
    }
    if (!found && (asked == IMG_METHOD_7 || asked == IMG_METHOD_8 || asked == IMG_METHOD_JPEG) &&
        IsBilevelPaletteBand(format, bits)) {
      chosen = IMG_METHOD_7;
      found = true;
    }
    if (!found && asked == IMG_METHOD_6 && IsBilevelPaletteBand(format, bits))
      chosen = IMG_METHOD_6;
  }
  *method = chosen;
  return chosen == IMG_METHOD_AS_IS ? 1 : 0;
}

int rc_JpegCompressImageBand(const ImageMethodRequest* request, BYTE* band) {
  if (!request) return RC_JPEG_BAD_ARGUMENT;
  return rc_JpegCompressBand(request->workFile, request->format, request->width, request->rows,
                             request->compressModeOut, request->bandBytes, band,
                             request->losslessBytes);
}

int rc_JpegCompressBand(ImageWork* work, BYTE* format, WORD width, WORD rows, BYTE* compressMode,
                        DWORD* bandBytes, BYTE* band, DWORD limitBytes) {
  if (!work || !format || !compressMode || !bandBytes || !band) return RC_JPEG_BAD_ARGUMENT;
  const bool rgb = *format == IMG_FORMAT_RGB24;
  // The library reads every row it is told of: a band that holds fewer
  // bytes than its rows need is refused before it is read past its end.
  const unsigned long long needed = static_cast<unsigned long long>(width) * rows * (rgb ? 3 : 1);
  if (needed > *bandBytes) return RC_JPEG_BAD_ARGUMENT;
  if (out_IsTempUsable(&work->file) != 1 && out_CreateTempFile(&work->file) != 0)
    return RC_JPEG_NO_WORK_FILE;

  DWORD total = 0;
  JpegSession session;
  if (!EncodeBand(&session, work, rgb, width, rows, band, &total)) return RC_JPEG_NOT_SMALLER;
  DWORD bound = *bandBytes;
  if (limitBytes != 0 && limitBytes < bound) bound = limitBytes;
  if (total >= bound) return RC_JPEG_NOT_SMALLER;

  if (out_TempSeek(&work->file, 0) != 0) return RC_JPEG_NO_WORK_FILE;
  if (out_TempRead(&work->file, band, total) != static_cast<LONG>(total))
    return RC_JPEG_READ_BACK_FAILED;
  *bandBytes = total;
  *format = IMG_FORMAT_JPEG;
  *compressMode = IMG_COMPRESS_JPEG;
  return RC_JPEG_KEPT;
}

int rc_JpegCompressToBlock(ImageWork* work, BYTE format, WORD width, WORD rows, const BYTE* pixels,
                           DWORD bytes, DWORD losslessBytes, BYTE** data, DWORD* length) {
  if (data) *data = nullptr;
  if (length) *length = 0;
  if (!work || !pixels || !data || !length || bytes == 0) return RC_JPEG_BAD_ARGUMENT;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, bytes));
  if (!block) return RC_JPEG_NOT_SMALLER;
  std::memcpy(block, pixels, bytes);
  BYTE mode = IMG_COMPRESS_NONE;
  DWORD count = bytes;
  const int result =
      rc_JpegCompressBand(work, &format, width, rows, &mode, &count, block, losslessBytes);
  if (result != RC_JPEG_KEPT) {
    GlobalFree(block);
    return result;
  }
  *data = block;
  *length = count;
  return RC_JPEG_KEPT;
}

// --- Destination manager -------------------------------------------------

namespace {

JpegDestination* Dest(j_compress_ptr cinfo) {
  return reinterpret_cast<JpegDestination*>(cinfo->dest);
}

// Writes `count` bytes of the buffer at the destination's file offset; a
// failure goes to the library's error handler.
void WriteOut(j_compress_ptr cinfo, size_t count) {
  JpegDestination* dest = Dest(cinfo);
  TempWorkFile* file = &dest->work->file;
  if (out_TempSeek(file, static_cast<LONG>(dest->fileOffset)) !=
          static_cast<LONG>(dest->fileOffset) ||
      out_TempWrite(file, dest->buffer, static_cast<DWORD>(count)) != static_cast<LONG>(count)) {
    ERREXIT(cinfo, JERR_FILE_WRITE);
  }
}

}  // namespace

void rc_JpegDestInstall(j_compress_ptr cinfo, ImageWork* work) {
  if (!cinfo->dest) {
    cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegDestination)));
  }
  JpegDestination* dest = Dest(cinfo);
  dest->pub.init_destination = rc_JpegDestInit;
  dest->pub.empty_output_buffer = rc_JpegDestEmpty;
  dest->pub.term_destination = rc_JpegDestTerm;
  dest->work = work;
  dest->fileOffset = 0;
  dest->total = 0;
  dest->buffer = nullptr;
}

void rc_JpegDestInit(j_compress_ptr cinfo) {
  JpegDestination* dest = Dest(cinfo);
  dest->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegDestBufferBytes));
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kJpegDestBufferBytes;
  dest->total = 0;
}

boolean rc_JpegDestEmpty(j_compress_ptr cinfo) {
  JpegDestination* dest = Dest(cinfo);
  WriteOut(cinfo, kJpegDestBufferBytes);
  dest->fileOffset += kJpegDestBufferBytes;
  dest->total += kJpegDestBufferBytes;
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kJpegDestBufferBytes;
  return TRUE;
}

void rc_JpegDestTerm(j_compress_ptr cinfo) {
  JpegDestination* dest = Dest(cinfo);
  const size_t count = kJpegDestBufferBytes - dest->pub.free_in_buffer;
  if (count == 0) return;
  WriteOut(cinfo, count);
  dest->fileOffset += static_cast<DWORD>(count);
  dest->total += static_cast<DWORD>(count);
}
