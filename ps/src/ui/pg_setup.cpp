// Printer set-up: the printer data the plug-ins read, written when a
// printer is installed or its driver upgraded, from the answers of the
// printer-function module; and the clean-up of the per-user keys of a
// deleted printer.
#include "devmode.h"
#include "oupm.h"
#include "pdvalue.h"
#include "pg_util.h"
#include "prnutil.h"
#include "ps_core.h"
#include "uiplugin.h"
#include "userkeys.h"


namespace {

// Writes what the printer-function module says about a model into printer data, and fills the
// identity fields of a new private DEVMODE part. Installation and upgrade both run SetUpPrinter,
// which finds the printer type first, since each question to the module is asked for that type. An
// upgrade leaves out the steps for new printers. OpenedPrinter holds the handle for the two event
// entry points, while InitPrinterIdentity works on a handle its caller owns.
constexpr DWORD kCapabilityPortProtocol = 0x1000;
constexpr DWORD kCapabilityJobOwnerTool = 0x100000;

// Owns one printer handle for the length of a scope. A failed open or a null name leaves it null,
// which callers must test. Copying is barred because two owners would close the same handle twice.
class OpenedPrinter {
 public:
  OpenedPrinter(LPCWSTR name, ACCESS_MASK access) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (name == nullptr || !OpenPrinterW(const_cast<LPWSTR>(name), &handle_, &defaults)) handle_ = nullptr;
  }
  ~OpenedPrinter() {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// The type of `out` must be the one the function writes: a DWORD for the capability flags and the
// file-system question, a WORD for the support types.
template <typename T>
bool Ask(DWORD function, WORD type, T* out) {
  return CallPrinterFunction(function, type, nullptr, out) != FALSE;
}

// Copies the model's support types and capability flags into printer data,
// where the rendering plug-in finds them.
BOOL ProbeSupportTypes(HANDLE printer, PrinterDataValue* values, WORD type) {
  DWORD capability = 0;
  // The answer is not tested: the flags start at 0, so a module that leaves them alone yields no
  // capabilities.
  Ask(OUPM_CAPABILITY_FLAGS, type, &capability);
  values->SetSupportCapability(capability);
  values->SetSupportJobOwnerTool(values->IsCapabilitySupported(kCapabilityJobOwnerTool));

  WORD jcl = 0;
  if (!Ask(OUPF_FUNCID_GETSUPPORTTYPE_JCL, type, &jcl)) {
    PSLOG(LOG_ERROR, "Not support OUPF_FUNCID_GETSUPPORTTYPE_JCL. wPrnType=[%d]", type);
    // A model without an answer gets type 1 here and set-up goes on, unlike the filestead
    // question, which can end it.
    jcl = 1;
  }
  if (!SetSupportJCL(printer, jcl)) return FALSE;

  WORD filestead = 0;
  if (!Ask(OUPF_FUNCID_GETSUPPORTTYPE_FILESTEAD, type, &filestead)) {
    PSLOG(LOG_ERROR, "Not support OUPF_FUNCID_GETSUPPORTTYPE_FILESTEAD. wPrnType=[%d]", type);
    DWORD supported = 0;
    if (!Ask(OUPF_FUNCID_ISSUPPORTFSFUNC, type, &supported)) {
      PSLOG(LOG_ERROR, "Not support OUPF_FUNCID_ISSUPPORTFSFUNC. wPrnType=[%d]", type);
      return FALSE;
    }
    // The older yes-or-no answer is reduced to type 1 or 0, so a reply of 4 is stored as 1. If
    // this question fails too, the probe stops.
    filestead = supported != 0 ? 1 : 0;
  }
  if (!SetSupportFilestead(printer, filestead)) return FALSE;

  WORD secure = 0;
  if (!Ask(OUPF_FUNCID_GETSUPPORTTYPE_SECUREPRINT, type, &secure)) {
    PSLOG(LOG_ERROR, "Not support OUPF_FUNCID_GETSUPPORTTYPE_SECUREPRINT. wPrnType=[%d]", type);
    secure = 0;
  }
  return SetSupportSecurePrint(printer, secure);
}

// Writes the set-up values; `initialise` for a new printer (agreement,
// address and port protocol too).
BOOL SetUpPrinter(HANDLE printer, BOOL initialise) {
  PrinterDataValue values(printer);
  WCHAR bridge[MAX_PATH] = {};
  if (LoadStringW(GetModuleInstance(), 5, bridge, MAX_PATH) > 0) SetUserModeDriverName(printer, bridge);
  WORD type = 0;
  if (!pg::QueryPrinterType(printer, &type)) return FALSE;
  GUID id{};
  EnsurePrinterId(printer, &id);
  if (initialise && !SetEulaResult(printer, TRUE)) return FALSE;
  if (!ProbeSupportTypes(printer, &values, type)) return FALSE;
  // Has to follow the probe, which stores the capability flags tested here. An upgrade skips this
  // block and keeps the stored address.
  if (initialise) {
    SetNetAddress(printer, u"");
    if (values.IsCapabilitySupported(kCapabilityPortProtocol)) {
      const std::u16string port = pg::PrinterPortName(printer);
      if (!port.empty()) UpdatePortProtocol(printer, port.c_str());
    }
  }
  return TRUE;
}

}  // namespace

// PluginDevMode calls this after InitPrivateDevmode has succeeded, so the fields set here go into
// a part already laid out. FALSE means that the part, the printer type or the printer id was not
// available.
BOOL InitPrinterIdentity(HANDLE printer, OemPrivateDevmode* part) {
  if (part == nullptr) return FALSE;
  WORD type = 0;
  if (!pg::QueryPrinterType(printer, &type)) return FALSE;
  SetPrinterType(part, type);
  GUID id{};
  if (!EnsurePrinterId(printer, &id)) return FALSE;
  SetPrinterGuid(part, &id);
  const DWORD zero = 0;
  const WCHAR empty[32] = {};
  // A new part starts without a user-defined size: flag, name, width and height are cleared
  // together so that they agree.
  SetDevmodeField(part, "$IntUserSize", DMTYPE_BIT, &zero);
  SetDevmodeField(part, "$IntUserSizeName", DMTYPE_WSTRING, empty);
  SetDevmodeField(part, "$IntUserPtWidth", DMTYPE_UINT32, &zero);
  SetDevmodeField(part, "$IntUserPtHeight", DMTYPE_UINT32, &zero);
  WORD filestead = 0;
  // The answer serves as a test only; its value is not used, and the tray code is left alone if it
  // cannot be read.
  if (GetSupportFilestead(printer, &filestead)) SetPrivateTrayCode(part, 0);
  PrinterDataValue values(printer);
  InitSpecifyDocName(&values, part);
  return TRUE;
}

BOOL PluginUpgradePrinter(DWORD, PBYTE info) {
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
  if (upgrade == nullptr) return FALSE;
  OpenedPrinter printer(upgrade->pPrinterName, PRINTER_ALL_ACCESS);
  if (printer.handle() == nullptr) return FALSE;
  // FALSE keeps the agreement and the network address as they are; the support types are asked for
  // again.
  return SetUpPrinter(printer.handle(), FALSE);
}

BOOL PluginPrinterEvent(PWSTR printer_name, INT event, DWORD, LPARAM) {
  switch (event) {
    case PRINTER_EVENT_DELETE_CONNECTION:
    case PRINTER_EVENT_DELETE: {
      OpenedPrinter printer(printer_name, PRINTER_ALL_ACCESS);
      // The keys are found through the printer's handle, so a printer that cannot be opened is
      // passed over and the event still succeeds.
      if (printer.handle() != nullptr) DeleteUserSettings(printer.handle());
      return TRUE;
    }
    case PRINTER_EVENT_INITIALIZE: {
      {
        // Use access is enough to look for a recorded agreement, and finding one ends the event
        // without asking for full access. The inner scope closes this handle before the next open.
        OpenedPrinter user(printer_name, PRINTER_ACCESS_USE);
        if (user.handle() != nullptr && HasEulaResult(user.handle())) return TRUE;
      }
      BOOL set_up = FALSE;
      {
        OpenedPrinter printer(printer_name, PRINTER_ALL_ACCESS);
        if (printer.handle() == nullptr) return FALSE;
        set_up = SetUpPrinter(printer.handle(), TRUE);
      }
      // Runs after the printer is closed and whether or not set-up succeeded; the set-up result is
      // what the caller gets.
      DeleteUserSettings(nullptr);
      return set_up;
    }
    default:
      return TRUE;
  }
}
