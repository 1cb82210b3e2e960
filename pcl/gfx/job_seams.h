// The job engine's calls into pieces that live elsewhere: the PJL header
// and trailer composer, the colour and image objects of a job, the fax
// side and the device-font tables. Each is one slot of a table the engine
// calls through; the defaults answer as these pieces do for a model
// without the feature (no fax, no device-font switch) and, for the PJL
// pieces, with the plain job header and trailer. Tests replace a slot to
// make one step fail.
#pragma once

#include <platform/win32.h>

struct Pdev;

struct JobSeams {
  // The PJL header for recipient `recipient` composed into a new GlobalAlloc
  // block (*bytes, *length); 0, or -1 with nothing allocated.
  int (*composeHeader)(Pdev* pdev, WORD recipient, BYTE** bytes, DWORD* length);
  // The PJL trailer in a new block (piece 0: the one-piece trailer; 1 and
  // 2: the UEL piece and the end-of-job line of a two-piece trailer); 0 or
  // -1 with nothing allocated.
  int (*composeTrailer)(Pdev* pdev, int piece, BYTE** bytes, DWORD* length);
  // Writes the page count into an uploaded header at the page-count
  // padding `offset`; `length` bytes of header follow `header`. 0 or -1.
  int (*patchPageCount)(Pdev* pdev, WORD count, DWORD offset, BYTE* header, DWORD length);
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
