// Page matrices as PCL XL page operators, the cache of the last matrix
// written, and the per-job writer context through which the job engine
// starts pages and resets the graphics-state cache.
#pragma once

#include <platform/win32.h>

struct XlWriter;

// Maps (x, y) to (a x + c y + tx, b x + d y + ty).
struct PageMatrix {
  FLOAT a, b, c, d, tx, ty;
};
static_assert(sizeof(PageMatrix) == 24);

struct PageCtmCache {
  LONG compareEnabled;  // 0: every matrix is written
  PageMatrix matrix;    // the last matrix written (or held)
};

struct WriterContext {
  XlWriter* xw;  // the writer the matrices go to
  PageCtmCache* ctmCache;
};

// A new writer context for the writer with its matrix cache (compareEnabled
// 1, matrix all zeros), in zero-filled GlobalAlloc memory; none when memory
// is short. xl_FreeWriterContext frees both and answers 0.
WriterContext* xl_NewWriterContext(XlWriter* xw);
int xl_FreeWriterContext(WriterContext* writer);

// Resets the writer's graphics-state cache; 0, or -1 without a context.
int xl_WriterResetState(WriterContext* writer);
// Page start: resets the graphics-state cache and forgets the matrix
// (compareEnabled stays). 0, or -1 without a context.
int xl_WriterBeginPage(WriterContext* writer);
// Sets compareEnabled and answers its previous value; callers clear it to
// force the next matrix out and restore it afterwards.
LONG xl_SetCtmValid(WriterContext* writer, LONG flag);

// Writes the matrix unless comparing is enabled and it equals the held one
// bit for bit; holds it once written. -1 when writing failed (the held
// matrix then stays, so the next call writes again).
int xl_SetPageCtm(WriterContext* writer, const PageMatrix* matrix);
// Holds a matrix without writing it (while pages are recorded).
int xl_CachePageCtm(WriterContext* writer, const PageMatrix* matrix);
int xl_GetPageCtm(WriterContext* writer, PageMatrix* matrix);
// SetClipToPage on the context's writer.
int xl_WriterClipToPage(WriterContext* writer);

// Writes a matrix as a rotation by a multiple of 90 degrees and two
// scales: SetPageDefaultCTM, SetPageOrigin steps to (tx, ty),
// SetPageRotation, SetPageScale. A mirrored matrix is preceded by the
// Comment "MIRROR!!!", one that is no multiple of 90 degrees by "CTM!!!".
// Answers 0 or -1.
int xl_SetPageMatrix(XlWriter* xw, const PageMatrix* matrix);

// Length of the vector (x, y) by three Moler-Morrison iterations in 32-bit
// floats.
FLOAT xl_Hypotenuse(FLOAT x, FLOAT y);
