// The job-control function: the PJL header, written straight to the
// spooler when the job is released, and the trailer at the end of the
// stream, after everything the other functions write there.
#include "bytebuffer.h"
#include "functions.h"
#include "jclheader.h"
#include "pdvalue.h"

#include <cstring>

HRESULT JclHandler::Init(IRenderingHost* host) {
  HRESULT hr = RenderingFunction::Init(host);
  if (FAILED(hr)) return hr;
  if (mode() != 1 && mode() != 2) return hr;
  char format[64] = {};
  if (!GetFeatureOption("%OutputFormat", format, sizeof format)) return E_FAIL;
  no_jcl_ = std::strcmp(format, "EPS") == 0 || std::strcmp(format, "Archive") == 0;
  BOOL ctrl_d = FALSE;
  if (!GetFeatureBool("%CtrlDAfter", &ctrl_d)) return E_FAIL;
  ctrl_d_ = ctrl_d != FALSE;
  return hr;
}

HRESULT JclHandler::SaveState() {
  const BYTE flags[2] = {static_cast<BYTE>(ctrl_d_), static_cast<BYTE>(no_jcl_)};
  return SaveStateProperty(flags, sizeof flags);
}

HRESULT JclHandler::LoadState(const void* data, DWORD size) {
  if (data == nullptr || size < 2) return E_INVALIDARG;
  const auto* flags = static_cast<const BYTE*>(data);
  ctrl_d_ = flags[0] != 0;
  no_jcl_ = flags[1] != 0;
  return 0;
}

HRESULT JclHandler::OnAfterBeginStream() {
  if (no_jcl_ || header_written_) return S_OK;
  // The device context may have changed since the last event.
  const HRESULT hr = Attach(host());
  if (FAILED(hr)) return hr;
  PrinterDataValue values(printer());
  JclHeaderBuilder builder(public_devmode(), &values, job());
  ByteBuffer header(0x8000);
  if (builder.WriteHeader(&header) && header.size() != 0 &&
      SUCCEEDED(host()->WritePrinterDirect(header.data(), header.size()))) {
    header_written_ = true;
  }
  return S_OK;
}

HRESULT JclHandler::OnEndStreamLast() {
  if (no_jcl_ || ctrl_d_ || !header_written_) return S_OK;
  PrinterDataValue values(printer());
  JclHeaderBuilder builder(public_devmode(), &values, job());
  ByteBuffer trailer(0x100);
  if (builder.WriteTrailer(&trailer) && trailer.size() != 0) {
    host()->WriteSpoolBuf(trailer.data(), trailer.size());
  }
  return S_OK;
}
