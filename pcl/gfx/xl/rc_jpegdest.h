// The libjpeg destination manager of the JPEG band encoder: a 4096-byte
// buffer from the library's image pool, emptied into the image work file at
// a running offset. Shared by the encoder and its tests only.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "xl/rc_jpeg.h"

inline constexpr size_t kJpegDestBufferBytes = 4096;

struct JpegDestination {
  jpeg_destination_mgr pub;  // first: libjpeg sees only this part
  DWORD total;               // bytes handed to the work file so far
  ImageWork* work;
  DWORD fileOffset;  // where the next buffer goes
  JOCTET* buffer;
};

// Installs the destination for `work` into the compressor (allocated from the
// library's permanent pool when the compressor has none yet).
void rc_JpegDestInstall(j_compress_ptr cinfo, ImageWork* work);

// The three callbacks libjpeg calls. A failed seek or short write of the work
// file is reported through the library's error handler (JERR_FILE_WRITE).
void rc_JpegDestInit(j_compress_ptr cinfo);
boolean rc_JpegDestEmpty(j_compress_ptr cinfo);
void rc_JpegDestTerm(j_compress_ptr cinfo);
