// The PCL XL byte writer: the stream the bytes go to and what the printer's
// graphics state was last set to. The writers take only this, so writing
// PCL XL needs nothing else of the device context.
#pragma once

#include "xl/xl_cache.h"

struct OutputStream;

struct XlWriter {
  OutputStream* stream;  // the job's output stream; none outside a job
  XlStateCache state;    // what the printer's graphics state was last set to
};
