/*
 * Turns page matrices into PCL XL page operators and skips a matrix equal to the held one.
 * xl_SetPageCtm compares and holds, while xl_SetPageMatrix does the writing and knows nothing of
 * the held matrix. Page start clears both that matrix and the graphics-state cache;
 * xl_WriterResetState clears the latter alone.
 */
#include "xl/xl_matrix.h"

#include "xl/xl_cache.h"
#include "xl/xl_ops.h"
#include "xl/xl_points.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A translation truncated toward zero, held within 32 bits.
LONG Whole(FLOAT v) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  // Double holds both LONG limits exactly, which a 32-bit float cannot. -2.7 becomes -2.
  double t = std::trunc(static_cast<double>(v));
  if (t < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  if (t > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  return static_cast<LONG>(t);
}

}  // namespace

WriterContext* xl_NewWriterContext(XlWriter* xw) {
  auto* writer = static_cast<WriterContext*>(GlobalAlloc(GPTR, sizeof(WriterContext)));
  auto* cache = static_cast<PageCtmCache*>(GlobalAlloc(GPTR, sizeof(PageCtmCache)));
  // One block may exist without the other; GlobalFree accepts the null one.
  if (!writer || !cache) {
    GlobalFree(writer);
    GlobalFree(cache);
    return nullptr;
  }
  cache->compareEnabled = 1;
  writer->xw = xw;
  writer->ctmCache = cache;
  return writer;
}

int xl_FreeWriterContext(WriterContext* writer) {
  if (writer) {
    GlobalFree(writer->ctmCache);
    GlobalFree(writer);
  }
  return 0;
}

int xl_WriterResetState(WriterContext* writer) {
  if (!writer) return -1;
  xl_ResetStateCache(writer->xw);
  return 0;
}

int xl_WriterBeginPage(WriterContext* writer) {
  if (!writer || !writer->ctmCache) return -1;
  xl_ResetStateCache(writer->xw);
  // Any matrix with a non-zero entry differs from this, so a page's first one is written even if
  // it repeats the last page's.
  writer->ctmCache->matrix = {};
  return 0;
}

LONG xl_SetCtmValid(WriterContext* writer, LONG flag) {
  if (!writer || !writer->ctmCache) return 0;
  LONG previous = writer->ctmCache->compareEnabled;
  writer->ctmCache->compareEnabled = flag;
  return previous;
}

int xl_SetPageCtm(WriterContext* writer, const PageMatrix* matrix) {
  if (!writer || !writer->ctmCache || !matrix) return -1;
  PageCtmCache& cache = *writer->ctmCache;
  // Bitwise, so 0.0 and -0.0 differ; that costs just a repeated write.
  if (cache.compareEnabled && std::memcmp(&cache.matrix, matrix, sizeof *matrix) == 0) return 0;
  if (xl_SetPageMatrix(writer->xw, matrix) != 0) return -1;
  cache.matrix = *matrix;
  return 0;
}

int xl_CachePageCtm(WriterContext* writer, const PageMatrix* matrix) {
  if (!writer || !writer->ctmCache || !matrix) return -1;
  writer->ctmCache->matrix = *matrix;
  return 0;
}

int xl_GetPageCtm(WriterContext* writer, PageMatrix* matrix) {
  if (!writer || !writer->ctmCache || !matrix) return -1;
  *matrix = writer->ctmCache->matrix;
  return 0;
}

int xl_WriterClipToPage(WriterContext* writer) {
  if (!writer) return -1;
  return xl_SetClipToPage(writer->xw);
}

int xl_SetPageMatrix(XlWriter* xw, const PageMatrix* m) {
  if (!xw || !m) return -1;
  LONG angle = 0;
  FLOAT scaleX, scaleY;
  if (m->b == 0.0f && m->c == 0.0f) {
    if (m->a > 0.0f && m->d > 0.0f) {
      angle = 0;
    } else if (m->a < 0.0f && m->d < 0.0f) {
      angle = 180;
    } else {
      xl_Comment(xw, "MIRROR!!!");
    }
    scaleX = std::fabs(m->a);
    scaleY = std::fabs(m->d);
  } else if (m->a == 0.0f && m->d == 0.0f) {
    // Here x feeds the output's y through b, so scaleX comes from b: b = -2, c = 3 gives angle 90
    // and scales 2 and 3.
    if (m->b < 0.0f && m->c > 0.0f) {
      angle = 90;
    } else if (m->b > 0.0f && m->c < 0.0f) {
      angle = 270;
    } else {
      xl_Comment(xw, "MIRROR!!!");
      angle = 90;
    }
    scaleX = std::fabs(m->b);
    scaleY = std::fabs(m->c);
  } else {
    scaleX = xl_Hypotenuse(m->a, m->b);
    scaleY = xl_Hypotenuse(m->c, m->d);
    xl_Comment(xw, "CTM!!!");
  }
  // The default CTM comes first because the other operators build on the current transform. The
  // origin precedes the scale so that tx and ty stay in unscaled units; tx = 40000 takes steps of
  // 32767 and 7233.
  if (xl_SetPageDefaultCTM(xw) != 0 || xl_SetPageOriginSteps(xw, Whole(m->tx), Whole(m->ty)) != 0 ||
      xl_SetPageRotation(xw, angle) != 0 || xl_SetPageScale(xw, scaleX, scaleY) != 0) {
    return -1;
  }
  return 0;
}

// Each round moves p up toward the length and shrinks q: (3, 4) starts at p = 4, then gives about
// 4.986 and 5.000. The early return for q = 0 also keeps (0, 0) from dividing by zero.
FLOAT xl_Hypotenuse(FLOAT x, FLOAT y) {
  const auto ax = static_cast<FLOAT>(std::fabs(static_cast<double>(x)));
  const auto ay = static_cast<FLOAT>(std::fabs(static_cast<double>(y)));
  FLOAT p = ax > ay ? ax : ay;
  FLOAT q = ax > ay ? ay : ax;
  if (q == 0.0f) return p;
  for (int i = 0; i < 3; ++i) {
    FLOAT r = (q / p) * (q / p);
    r = r / (4.0f + r);
    p = p + 2.0f * r * p;
    q = q * r;
  }
  return p;
}
