// The private part as a printer's new documents start it.
#include "devmode.h"
#include "oupm.h"
#include "pdvalue.h"
#include "ppd.h"
#include "ps_core.h"

BOOL InitPrinterPart(HANDLE printer, OemPrivateDevmode* part) {
  if (part == nullptr || !InitPrivateDevmode(part)) return FALSE;
  PrinterDataValue values(printer);
  // Must follow InitPrivateDevmode, which zeroes the whole part and would wipe this choice. The
  // printer type starts at 0 and is stored only if both calls below succeed.
  InitSpecifyDocName(&values, part);
  char product[128] = {};
  DWORD length = sizeof product;
  WORD type = 0;
  if (GetPpdProduct(printer, product, &length) &&
      CallPrinterFunction(QVPS_PRNFUNC_GETPRINTERTYPE, 0, product, &type)) {
    SetPrinterType(part, type);
  }
  return TRUE;
}
