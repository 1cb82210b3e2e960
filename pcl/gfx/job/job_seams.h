// The job engine's calls into pieces that live elsewhere: the colour and
// image objects of a job, the fax side and the device-font tables. Each is
// one slot of a table the engine calls through; the defaults answer as
// these pieces do for a model without the feature (no fax, no device-font
// switch). Tests replace a slot to make one step fail.
#pragma once

#include <platform/win32.h>

struct Pdev;

struct JobSeams {
  // Job objects, each created into its slot and freed (slot cleared); the
  // creators answer 0 or -1, the frees 0 or -1.
  int (*createColorContext)(Pdev* pdev, void** slot);
  int (*freeColorContext)(void** slot);
  int (*createGrayCache)(Pdev* pdev, void** slot);
  int (*freeGrayCache)(void** slot);
  int (*openImageWork)(Pdev* pdev, void** work, void** queue);
  int (*closeImageWork)(void** work, void** queue);
  int (*newRotateBuffer)(void** slot);
  int (*freeRotateBuffer)(void** slot);
  // Device-font tables: selects font-family table 1..3.
  void (*selectFontClassTable)(int table);
  // Fax side: frees a direct-fax send list.
  int (*freeFaxList)(void** slot);
};

// The table in force; never null.
JobSeams* job_Seams();
// Puts the defaults back.
void job_ResetSeams();
