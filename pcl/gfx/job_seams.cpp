#include "job_seams.h"

#include "clr_context.h"
#include "pdev.h"
#include "rc_classify.h"
#include "rc_jpeg.h"
#include "utl.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kUel = "\x1B%-12345X";
constexpr std::string_view kPlainHeader = "\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCLXL\r\n";
constexpr std::string_view kEojLine = "@PJL EOJ\r\n\x1B%-12345X";
constexpr std::string_view kPlainTrailer = "\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X";

int NewText(std::string_view text, BYTE** bytes, DWORD* length) {
  if (!bytes || !length) return -1;
  *bytes = static_cast<BYTE*>(GlobalAlloc(GPTR, text.size()));
  if (!*bytes) return -1;
  std::memcpy(*bytes, text.data(), text.size());
  *length = static_cast<DWORD>(text.size());
  return 0;
}

int PlainHeader(Pdev*, WORD, BYTE** bytes, DWORD* length) { return NewText(kPlainHeader, bytes, length); }

int PlainTrailer(Pdev*, int piece, BYTE** bytes, DWORD* length) {
  switch (piece) {
    case 0: return NewText(kPlainTrailer, bytes, length);
    case 1: return NewText(kUel, bytes, length);
    case 2: return NewText(kEojLine, bytes, length);
    default: return -1;
  }
}

// The plain form of the page count: "@BKTP=" and the number over the
// padding, which must hold it.
int PlainPatch(Pdev*, WORD count, DWORD offset, BYTE* header, DWORD length) {
  char text[16];
  int n = wsprintfA(text, "@BKTP=%u", static_cast<unsigned>(count));
  if (!header || n <= 0 || offset > length || length - offset < static_cast<DWORD>(n)) return -1;
  std::memcpy(header + offset, text, static_cast<size_t>(n));
  return 0;
}

// Job objects whose pieces are not built yet (the rotation buffer): a small
// block each, so that what the engine creates it must also free. The colour
// context, gray cache and image work are the real ones.
int NewBlock(void** slot) {
  if (!slot) return -1;
  *slot = GlobalAlloc(GPTR, 16);
  return *slot ? 0 : -1;
}
int FreeBlock(void** slot) {
  if (!slot) return -1;
  if (*slot) GlobalFree(*slot);
  *slot = nullptr;
  return 0;
}
int NewColorContext(Pdev* pdev, void** slot) {
  if (!pdev) return -1;
  return clr_CreateColorContext(slot, reinterpret_cast<SettingsBuffer*>(pdev->settings),
                                reinterpret_cast<PrinterData*>(pdev->printerBlock), utl_GetResourceModule(),
                                pdev->printer) == 0
             ? 0
             : -1;
}
int FreeColorContext(void** slot) { return clr_FreeColorContext(slot); }
int NewGrayCache(Pdev*, void** slot) { return rc_NewGrayCache(slot) == 0 ? 0 : -1; }
int FreeGrayCache(void** slot) { return rc_FreeGrayCache(slot); }
int OpenImageWork(Pdev* pdev, void** work, void** queue) {
  if (!pdev) return -1;
  return img_OpenImageWork(work, queue, reinterpret_cast<SettingsBuffer*>(pdev->settings),
                           reinterpret_cast<PrinterData*>(pdev->printerBlock), utl_GetResourceModule()) == 0
             ? 0
             : -1;
}
int CloseImageWork(void** work, void** queue) { return img_CloseImageWork(work, queue); }
void SelectFontTable(int) {}

constexpr JobSeams kDefaults{
    PlainHeader,  PlainTrailer, PlainPatch, NewColorContext, FreeColorContext, NewGrayCache,    FreeGrayCache,
    OpenImageWork, CloseImageWork, NewBlock, FreeBlock,      SelectFontTable, FreeBlock,
};

JobSeams g_seams = kDefaults;

}  // namespace

JobSeams* job_Seams() { return &g_seams; }

void job_ResetSeams() { g_seams = kDefaults; }
