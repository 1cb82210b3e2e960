// Down-sampling of photographs handed to the driver at a far higher
// resolution than they are placed at: area averaging with weights in
// 1/256, one output row at a time as the extraction feeds source rows in.
#include "render/img.h"

#include "ddmid.h"
#include "job/job_read.h"
#include "front/pdev.h"

#include <cstring>
#include <utility>

namespace {

// Shrinks 24-bit rows by averaging the source pixels that each output pixel covers, with partly
// covered edge pixels weighing less than 256. img_SetupReduction decides whether an image is worth
// reducing and to what size; img_ReduceInit then builds one weight table per direction. Source
// rows go in order through img_ReduceRow, which buffers them until an output row is complete, and
// img_ReduceTakeRow copies that row out before the next one replaces it. The reducer owns its
// tables and rows until img_ReduceFree.
constexpr DWORD kFull = 256;

BYTE* NewRow(size_t bytes) { return static_cast<BYTE*>(GlobalAlloc(GPTR, bytes ? bytes : 1)); }

// The weighted average of `count` pixels per colour component; pixel k
// of the run weighs weight(k).
template <typename Pixel, typename Weight>
void Average(BYTE* out, DWORD count, Pixel pixel, Weight weight) {
  // Weights are at most 256 and a run has at most 65,536 pixels, since its ends are WORDs; the
  // largest sum, 4,278,190,080, still fits 32 bits.
  DWORD sum[3] = {0, 0, 0};
  DWORD divisor = 0;
  for (DWORD k = 0; k < count; ++k) {
    const BYTE* p = pixel(k);
    const DWORD w = weight(k);
    for (int c = 0; c < 3; ++c) sum[c] += p[c] * w;
    divisor += w;
  }
  if (divisor == 0) divisor = 1;
  // Adding half the divisor rounds to nearest: values 10 and 20 with weights 256 and 128 give
  // (5120 + 192) / 384 = 13.
  for (int c = 0; c < 3; ++c) out[c] = static_cast<BYTE>((sum[c] + divisor / 2) / divisor);
}

// The weight of pixel k of an entry's run.
DWORD EntryWeight(const ImgWeight& e, DWORD k) {
  const DWORD last = static_cast<DWORD>(e.last - e.first);
  // Tested first, so a run of a single pixel uses firstWeight and never lastWeight.
  if (k == 0) return e.firstWeight;
  if (k == last) return e.lastWeight;
  return kFull;
}

void ReduceHorizontally(const ImgReducer* r, const BYTE* row, BYTE* out) {
  for (DWORD o = 0; o < r->outputWidth; ++o) {
    const ImgWeight& e = r->horizontal[o];
    Average(
        out + 3 * o, static_cast<DWORD>(e.last - e.first) + 1,
        [&](DWORD k) { return row + 3 * (static_cast<size_t>(e.first) + k); },
        [&](DWORD k) { return EntryWeight(e, k); });
  }
}

}  // namespace

// Splits n source pixels into m runs; n must be at least m, or the table stays untouched. For n =
// 5 and m = 2 the runs are 0 to 2 with weights 256, 256, 128 and 2 to 4 with weights 128, 256,
// 256: pixel 2 is shared half and half, and each run weighs 640.
void img_BuildWeights(ImgWeight* table, DWORD n, DWORD m) {
  if (!table || m == 0 || n < m) return;
  DWORD s = 0, a = 0;
  for (DWORD i = 0; i < m; ++i) {
    table[i].first = static_cast<WORD>(s);
    // s and a hold the quotient and remainder of i * n / m, so a / m is the part of pixel s
    // already used by the run before. A remainder under m / 256 rounds down to nothing used.
    table[i].firstWeight = static_cast<WORD>(kFull - a * kFull / m);
    a += n;
    while (a >= m) {
      ++s;
      a -= m;
    }
  }
  for (DWORD i = 0; i + 1 < m; ++i) {
    const ImgWeight& next = table[i + 1];
    // A full first weight means that the next run starts on a pixel boundary, so this one ends a
    // pixel earlier. Otherwise both runs share the pixel and their two weights add up to 256.
    if (next.firstWeight == kFull) {
      table[i].last = static_cast<WORD>(next.first - 1);
      table[i].lastWeight = kFull;
    } else {
      table[i].last = next.first;
      table[i].lastWeight = static_cast<WORD>(kFull - next.firstWeight);
    }
  }
  // The last run has no successor to take its end from, and ends with the last source pixel.
  table[m - 1].last = static_cast<WORD>(n - 1);
  table[m - 1].lastWeight = kFull;
}

// Cleared memory matters: mode 0 makes img_ReduceInit refuse until img_ReduceConfigure has run,
// and null rows are allocated on first use.
ImgReducer* img_ReduceCreate() {
  return static_cast<ImgReducer*>(GlobalAlloc(GPTR, sizeof(ImgReducer)));
}

int img_ReduceConfigure(ImgReducer* reducer, int mode, DWORD xDpi, DWORD yDpi, DWORD targetDpi) {
  if (!reducer || mode != 1 || xDpi == 0 || yDpi == 0 || targetDpi == 0) return 0;
  if (xDpi > 0xFFFF || yDpi > 0xFFFF || targetDpi > 0xFFFF) return 0;
  reducer->mode = 1;
  reducer->xDpi = static_cast<WORD>(xDpi);
  reducer->yDpi = static_cast<WORD>(yDpi);
  reducer->targetDpi = static_cast<WORD>(targetDpi);
  return 1;
}

int img_ReduceOutputSize(ImgReducer* reducer, DWORD sourceWidth, DWORD sourceHeight,
                         DWORD destWidth, DWORD destHeight, DWORD* outWidth, DWORD* outHeight) {
  if (!reducer || reducer->mode != 1 || !outWidth || !outHeight) return 0;
  auto one = [&](DWORD source, DWORD dest, DWORD dpi) {
    // A placed size of 2400 at 600 dpi with a target of 300 gives 1200 pixels. The product is
    // taken in 64 bits so that it cannot wrap.
    ULONGLONG size = static_cast<ULONGLONG>(dest) * reducer->targetDpi / dpi;
    if (size == 0) size = 1;
    // Too small a result is raised until source / size is within the ratio that img_ReduceInit
    // accepts.
    if (source / size > kImgReduceMaxRatio) size = source / kImgReduceMaxRatio + 1;
    // Never above the source size, since the reducer cannot enlarge.
    return static_cast<DWORD>(size < source ? size : source);
  };
  *outWidth = one(sourceWidth, destWidth, reducer->xDpi);
  *outHeight = one(sourceHeight, destHeight, reducer->yDpi);
  return 1;
}

int img_ReduceInit(ImgReducer* reducer, DWORD sourceWidth, DWORD sourceHeight, DWORD outputWidth,
                   DWORD outputHeight) {
  if (!reducer || reducer->mode != 1) return 0;
  if (!sourceWidth || !sourceHeight || !outputWidth || !outputHeight) return 0;
  // The reducer counts in 16 bits: larger images are refused, not wrapped.
  if (sourceWidth > 0xFFFF || sourceHeight > 0xFFFF) return 0;
  if (sourceWidth < outputWidth || sourceHeight < outputHeight) return 0;
  if (sourceWidth / outputWidth > kImgReduceMaxRatio ||
      sourceHeight / outputHeight > kImgReduceMaxRatio)
    return 0;
  // A reducer is set up once; a second call would lose the tables it already holds.
  if (reducer->horizontal || reducer->vertical) return 0;
  reducer->horizontal = static_cast<ImgWeight*>(GlobalAlloc(GPTR, sizeof(ImgWeight) * outputWidth));
  reducer->vertical = static_cast<ImgWeight*>(GlobalAlloc(GPTR, sizeof(ImgWeight) * outputHeight));
  if (!reducer->horizontal || !reducer->vertical) return 0;  // img_ReduceFree takes what was made
  reducer->sourceWidth = static_cast<WORD>(sourceWidth);
  reducer->sourceHeight = static_cast<WORD>(sourceHeight);
  reducer->outputWidth = static_cast<WORD>(outputWidth);
  reducer->outputHeight = static_cast<WORD>(outputHeight);
  img_BuildWeights(reducer->horizontal, sourceWidth, outputWidth);
  img_BuildWeights(reducer->vertical, sourceHeight, outputHeight);
  return 1;
}

// Gives -1 on failure, 0 when more source rows are needed, and the row's byte count when an output
// row is ready. With 5 rows reduced to 2, rows 0 and 1 give 0, row 2 completes the first output
// row, row 3 gives 0 and row 4 completes the second.
LONG img_ReduceRow(ImgReducer* r, const BYTE* row, DWORD rowBytes) {
  if (!r || !row || !r->horizontal || !r->vertical) return -1;
  const size_t sourceBytes = static_cast<size_t>(r->sourceWidth) * 3;
  const size_t outputBytes = static_cast<size_t>(r->outputWidth) * 3;
  if (rowBytes != sourceBytes || r->buffered >= kImgReduceMaxRows ||
      r->outputRow >= r->outputHeight)
    return -1;
  if (!r->rows[r->buffered] && !(r->rows[r->buffered] = NewRow(sourceBytes))) return -1;
  std::memcpy(r->rows[r->buffered], row, sourceBytes);
  ++r->buffered;
  const DWORD index = r->rowsTaken++;
  // rows[0] holds source row v.first at this point, so buffer slot k takes the weight of pixel k
  // of the run.
  const ImgWeight& v = r->vertical[r->outputRow];
  if (index < v.last) return 0;

  if (!r->output && !(r->output = NewRow(outputBytes))) return -1;
  for (int k = 0; k < r->buffered; ++k) {
    if (!r->work[k] && !(r->work[k] = NewRow(outputBytes))) return -1;
    if (r->outputWidth < r->sourceWidth) {
      // A row shared by two output rows is kept in source form and passes through here again for
      // the second.
      ReduceHorizontally(r, r->rows[k], r->work[k]);
    } else {
      std::memcpy(r->work[k], r->rows[k], outputBytes);
    }
  }
  // Equal heights map one row to one row, so no vertical averaging is needed.
  if (r->outputHeight >= r->sourceHeight) {
    std::memcpy(r->output, r->work[0], outputBytes);
    r->buffered = 0;
  } else {
    const DWORD count = r->buffered;
    for (DWORD o = 0; o < r->outputWidth; ++o) {
      Average(
          r->output + 3 * o, count, [&](DWORD k) { return r->work[k] + 3 * o; },
          [&](DWORD k) { return EntryWeight(v, k); });
    }
    if (v.lastWeight != kFull) {
      // The last row belongs to the next output row as well.
      std::swap(r->rows[0], r->rows[r->buffered - 1]);
      r->buffered = 1;
    } else {
      r->buffered = 0;
    }
  }
  ++r->outputRow;
  return static_cast<LONG>(outputBytes);
}

void img_ReduceTakeRow(ImgReducer* reducer, BYTE* destination, DWORD length) {
  if (!reducer || !reducer->output || !destination) return;
  const DWORD most = static_cast<DWORD>(reducer->outputWidth) * 3;
  std::memcpy(destination, reducer->output, length < most ? length : most);
}

// Copes with a reducer that was only partly set up, as each pointer is tested.
void img_ReduceFree(ImgReducer* reducer) {
  if (!reducer) return;
  for (int k = 0; k < kImgReduceMaxRows; ++k) {
    if (reducer->rows[k]) GlobalFree(reducer->rows[k]);
    if (reducer->work[k]) GlobalFree(reducer->work[k]);
  }
  if (reducer->output) GlobalFree(reducer->output);
  if (reducer->horizontal) GlobalFree(reducer->horizontal);
  if (reducer->vertical) GlobalFree(reducer->vertical);
  GlobalFree(reducer);
}

// Gives 1 when a reduction is to be made, with the reducer handed over in the record. The record
// is cleared even when the answer is 0.
int img_SetupReduction(Pdev* pdev, ImgReduceRecord* record, SURFOBJ* source, const SIZEL* size,
                       const RECTL* targetRect, int mode, BYTE rop3) {
  if (!pdev || !record || !source || !size || !targetRect) return 0;
  std::memset(record, 0, sizeof *record);
  const int bits = img_FormatBits(source->iBitmapFormat);
  if (mode != 2 || rop3 != 0xCC || (bits != 16 && bits != 24 && bits != 32)) return 0;
  if (size->cx <= 0 || size->cy <= 0) return 0;
  const SettingReader settings{&pdev->settings, pdev->printerBlock};
  const LONGLONG target = settings.Num(DDMID_IMAGE_REDUCTION_TARGET);
  if ((settings.Num(DDMID_IMAGE_REDUCTION) & 0xFF) == 0 || target <= 0) return 0;
  ImgReducer* reducer = img_ReduceCreate();
  if (!reducer) return 0;
  const LONGLONG xDpi = settings.Num(DDMID_PRINT_QUALITY), yDpi = settings.Num(DDMID_Y_RESOLUTION);
  // A mirrored direction has its corners the other way round: its size is
  // still the distance between them.
  const LONGLONG destWidth = static_cast<LONGLONG>(targetRect->right) - targetRect->left;
  // Taken in 64 bits, since the distance between two LONG corners may not fit in a LONG.
  const LONGLONG destHeight = static_cast<LONGLONG>(targetRect->bottom) - targetRect->top;
  const DWORD dw = static_cast<DWORD>(destWidth < 0 ? -destWidth : destWidth);
  const DWORD dh = static_cast<DWORD>(destHeight < 0 ? -destHeight : destHeight);
  DWORD ow = 0, oh = 0;
  // The range tests come before the casts to DWORD that would hide a bad setting. An image that
  // shrinks in neither direction needs no reducer.
  if (xDpi <= 0 || yDpi <= 0 || xDpi > 0xFFFF || yDpi > 0xFFFF || target > 0xFFFF ||
      !img_ReduceConfigure(reducer, 1, static_cast<DWORD>(xDpi), static_cast<DWORD>(yDpi),
                           static_cast<DWORD>(target)) ||
      !img_ReduceOutputSize(reducer, static_cast<DWORD>(size->cx), static_cast<DWORD>(size->cy), dw,
                            dh, &ow, &oh) ||
      (ow >= static_cast<DWORD>(size->cx) && oh >= static_cast<DWORD>(size->cy))) {
    img_ReduceFree(reducer);
    return 0;
  }
  // The record's active field is still zero and the weight tables do not exist yet: img_ReduceInit
  // has to run and active has to be set before img_ExtractRows can use the reducer.
  record->reducer = reducer;
  record->outputWidth = ow;
  record->outputHeight = oh;
  return 1;
}
