// The document monitor (a notice with no transport in this system: its
// calls are made in their order and change nothing outside) and the
// property lines that carry a function's named value in the spool stream.
#include "dmvalue.h"
#include "functions.h"
#include "pdvalue.h"
#include "policy.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr DWORD kCapDocumentMonitor = 0x2;
}  // namespace

// --- DocumentMonitor ----------------------------------------------------------------

HRESULT DocumentMonitor::Init(IRenderingHost* host) {
  const HRESULT hr = RenderingFunction::Init(host);
  if (FAILED(hr)) return hr;
  OemPrivateDevmode* part = GetPrivateDevmode();
  if (part == nullptr) return E_FAIL;
  PrinterDataValue values(printer());
  BOOL wanted = FALSE;
  DevmodeValue dmvalue(part, nullptr, &values);
  if (values.ArePSFeaturesDisabled(0) && values.IsCapabilitySupported(kCapDocumentMonitor) &&
      dmvalue.Get("$UseDocumentMonitor", DMTYPE_BIT, &wanted, sizeof wanted, FALSE) && wanted) {
    return 0;
  }
  return 1;
}

HRESULT DocumentMonitor::OnBeginStream() {
  ConfigPolicy policy(printer());
  PrinterDataValue values(printer());
  DevmodeValue dmvalue(GetPrivateDevmode(), &policy, &values);
  if (notice_.Prepare(job(), &dmvalue)) notice_.Stamp();
  return 0;
}

HRESULT DocumentMonitor::OnEndStream() {
  notice_.Commit();
  notice_.Close();
  return 0;
}

HRESULT PropertyHandler::WriteProperty(LPCSTR owner, LPCSTR name, DWORD type, DWORD size,
                                       const void* data) {
  if (type != 1) return E_NOTIMPL;
  if (host() == nullptr) return E_FAIL;
  const ULONGLONG capacity = 2ull * size + 324;
  if (capacity > 0xFFFFFFFFull) return E_OUTOFMEMORY;
  HeapPtr<char> line(allocZeroed<char>(static_cast<DWORD>(capacity)));
  if (!line) return E_OUTOFMEMORY;
  const size_t length = FormatPropertyLine(line.get(), capacity, owner, name, size, data);
  if (length == 0) return E_FAIL;
  return host()->WritePrinterDirect(line.get(), static_cast<DWORD>(length));
}
