// The capability table: which handler answers each DC_ code, and the seam
// of the constraint check the paper-source list runs.
#include "settings/dcap.h"

namespace {

struct CapabilityRow {
  WORD code;
  DcapHandler handler;
};

// Searched in this order; the first row of a code answers it.
constexpr CapabilityRow kCapabilities[] = {
    {DC_PAPERNAMES, dcap_Papers},
    {DC_PAPERSIZE, dcap_Papers},
    {DC_PAPERS, dcap_Papers},
    {DC_BINS, dcap_Bins},
    {DC_BINNAMES, dcap_Bins},
    {DC_ENUMRESOLUTIONS, dcap_Resolutions},
    {DC_TRUETYPE, dcap_TrueType},
    {DC_VERSION, dcap_Version},
    {DC_DRIVER, dcap_DriverVersion},
    {DC_SIZE, dcap_Size},
    {DC_EXTRA, dcap_Extra},
    {DC_FIELDS, dcap_Fields},
    {DC_COPIES, dcap_Copies},
    {DC_DUPLEX, dcap_Duplex},
    {DC_ORIENTATION, dcap_Orientation},
    {DC_FILEDEPENDENCIES, dcap_FileDependencies},
    {DC_MINEXTENT, dcap_Extent},
    {DC_MAXEXTENT, dcap_Extent},
    {DC_COLORDEVICE, dcap_ColorDevice},
    {DC_MEDIAREADY, dcap_MediaReady},
    {DC_PRINTRATE, dcap_PrintRate},
    {DC_PRINTRATEPPM, dcap_PrintRate},
    {DC_PRINTRATEUNIT, dcap_PrintRate},
    {DC_STAPLE, dcap_Staple},
    {DC_COLLATE, dcap_Collate},
};

}  // namespace

DWORD dcap_Dispatch(HANDLE printer, WORD code, PVOID output, DWORD have, SettingsBuffer* settings,
                    PrinterData* printerData, DescriptionDb* db) {
  for (const CapabilityRow& row : kCapabilities) {
    if (row.code == code)
      return row.handler(printer, code, output, have, settings, printerData, db);
  }
  return DCAP_FAILED;
}
