// The container of a document's rendering functions, their base class with
// the routines they share, and the core-driver proxy they talk through.
#include "devmode.h"
#include "dmvalue.h"
#include "functions.h"
#include "kwlist.h"
#include "ppd.h"
#include "prnutil.h"

#include <cstdlib>
#include <cstring>

// --- RenderingFunction --------------------------------------------------------------

RenderingFunction::~RenderingFunction() {
  // Only the core driver reference is owned. The host pointer is borrowed, so it is not released
  // here.
  if (core_ != nullptr) core_->Release();
}

// The first attachment to a host. The flag is set even when Attach fails, and a second call is
// only logged before it attaches again.
HRESULT RenderingFunction::Init(IRenderingHost* host) {
  if (initialized_) PSLOG(LOG_WARN, "Function is already initialized.");
  const HRESULT hr = Attach(host);
  initialized_ = true;
  return hr;
}

// Takes what the function needs from a host, and can be called again to move it to another one.
// Printer, public devmode and job information are required; the device object and the core driver
// are optional.
HRESULT RenderingFunction::Attach(IRenderingHost* host) {
  if (host == nullptr) return E_INVALIDARG;
  host_ = host;
  host->GetMode(&mode_);
  const bool have_printer = SUCCEEDED(host->GetPrinterHandle(&printer_));
  const bool have_devmode = SUCCEEDED(host->GetPublicDevmode(&devmode_));
  const bool have_job = SUCCEEDED(host->GetJobInfo(&job_));
  // Without all three the function is detached again. The null host_ then makes Write and
  // WriteProperty fail instead of reaching a host that is only half set up.
  if (!have_printer || !have_devmode || !have_job) {
    PSLOG(LOG_WARN, "Function initialization failed.");
    host_ = nullptr;
    mode_ = 0;
    printer_ = nullptr;
    return E_FAIL;
  }
  host->GetDevObj(&devobj_);
  // The reference the host hands out is kept without a further AddRef. The old core is released
  // only when a new one has arrived, so a host without a core leaves the earlier one in use.
  IPrintCorePS2* core = nullptr;
  if (SUCCEEDED(host->GetCoreDriver(&core)) && core != nullptr) {
    if (core_ != nullptr) core_->Release();
    core_ = core;
  }
  return S_OK;
}

// Restores state saved under the serialization name. The answer 1 means that the property was not
// handled, and DispatchProperty then goes on looking.
HRESULT RenderingFunction::OnProperty(LPCSTR name, const void* data, DWORD size) {
  if (name != nullptr && std::strcmp(name, "__Serialize__") == 0) return LoadState(data, size);
  return 1;
}

// Prefers the private part that the device object points to, and searches the public devmode only
// when there is none.
OemPrivateDevmode* RenderingFunction::GetPrivateDevmode() const {
  if (devobj_ != nullptr && devobj_->pOEMDM != nullptr) {
    return static_cast<OemPrivateDevmode*>(devobj_->pOEMDM);
  }
  return FindPrivateDevmode(devmode_);
}

bool RenderingFunction::Write(const void* text, DWORD length) {
  if (host_ == nullptr || text == nullptr) return false;
  // A length of 0 means a NUL-terminated text, so binary data has to come with its real length.
  if (length == 0) length = static_cast<DWORD>(std::strlen(static_cast<const char*>(text)));
  return SUCCEEDED(host_->Write(text, length));
}

bool RenderingFunction::WriteText(LPCSTR text) { return Write(text, 0); }

HRESULT RenderingFunction::WriteProperty(LPCSTR name, const void* data, DWORD size) {
  if (host_ == nullptr) return E_FAIL;
  // The function's own name goes along as the owner; DispatchProperty compares it with the row
  // names to find the function again.
  return host_->WriteProperty(GetName(), name, 1, size, data);
}

// Answers a list of keywords with pairs in the form keyword, NUL, value, NUL, closed by one more
// NUL. The core driver is asked first, and the options stored for the printer serve when it is
// absent, fails or gives no usable list.
bool RenderingFunction::GetFeatureOptions(LPCSTR keywords, DWORD length, LPSTR out,
                                          DWORD out_size) {
  if (keywords == nullptr || out == nullptr || out_size < 2) return false;
  DWORD needed = 0;
  // Success alone is not enough: an answer that MultiStringBytes measures as 0 also leads to the
  // stored options.
  if (devobj_ != nullptr && core_ != nullptr &&
      SUCCEEDED(core_->GetOptions(devobj_, 0, keywords, length, out, out_size, &needed)) &&
      MultiStringBytes(out, out_size) != 0) {
    return true;
  }
  // The installed options the UI plug-in stored for the printer.
  DWORD used = 0;
  int pairs = 0;
  // If the keyword list itself measures 0, the loop does not run and the function returns false.
  const DWORD asked = MultiStringBytes(keywords, length);
  for (LPCSTR keyword = keywords; asked != 0 && *keyword != 0;
       keyword += std::strlen(keyword) + 1) {
    char value[256] = {};
    // A keyword without a stored option is left out, so the answer can hold fewer pairs than were
    // asked for.
    if (!GetInstalledOption(printer_, keyword, value, sizeof value)) continue;
    const size_t k = std::strlen(keyword) + 1, v = std::strlen(value) + 1;
    // The extra 1 keeps room for the closing NUL: Duplex with None needs 7 + 5 + 1 = 13 bytes in
    // an empty buffer. The first pair that does not fit ends the list, and the pairs before it are
    // still returned.
    if (used + k + v + 1 > out_size) break;
    std::memcpy(out + used, keyword, k);
    std::memcpy(out + used + k, value, v);
    used += static_cast<DWORD>(k + v);
    ++pairs;
  }
  out[used] = 0;
  return pairs > 0;
}

// Asks for a single feature by making a one-entry list of it and picking its value from the pairs
// that come back. An option that does not fit in the output is refused, not cut off.
bool RenderingFunction::GetFeatureOption(LPCSTR feature, LPSTR out, DWORD size) {
  if (feature == nullptr || out == nullptr || size == 0) return false;
  const size_t length = std::strlen(feature);
  // The name and its two NULs must fit in the buffer below, so names of up to 61 characters pass.
  if (length + 2 > 63) {
    PSLOG(LOG_ERROR, "pszFeature length too long.");
    return false;
  }
  char asked[64] = {};
  std::memcpy(asked, feature, length);  // ended by two NULs
  // scratch_ is a member that every call overwrites, so the result is copied to the caller and
  // nothing should keep a pointer into it.
  std::memset(scratch_, 0, sizeof scratch_);
  if (!GetFeatureOptions(asked, static_cast<DWORD>(length + 2), scratch_, sizeof scratch_ - 1)) {
    return false;
  }
  KeywordMap pairs(scratch_, 0);
  LPCSTR option = pairs.GetValue(feature);
  if (option == nullptr || std::strlen(option) + 1 > size) return false;
  std::memcpy(out, option, std::strlen(option) + 1);
  return true;
}

// Any option other than the exact text False counts as true, including ones that are not a yes or
// no choice. On a false return the output is untouched.
bool RenderingFunction::GetFeatureBool(LPCSTR feature, BOOL* out) {
  char option[64] = {};
  if (out == nullptr || !GetFeatureOption(feature, option, sizeof option)) return false;
  *out = std::strcmp(option, "False") != 0;
  return true;
}

// Converts with atoi, so 4 gives 4 and an option that does not start with a number gives 0, still
// with a true return.
bool RenderingFunction::GetFeatureInt(LPCSTR feature, int* out) {
  char option[64] = {};
  if (out == nullptr || !GetFeatureOption(feature, option, sizeof option)) return false;
  // Booklet is the one option here that stands for a number without containing one: it becomes 1
  // on a raw-only printer and 2 on others.
  if (std::strcmp(feature, "%PagePerSheet") == 0 && std::strcmp(option, "Booklet") == 0) {
    *out = IsRawOnlyPrinter(printer_) ? 1 : 2;
  } else {
    *out = std::atoi(option);
  }
  return true;
}

// --- FunctionContainer --------------------------------------------------------------------

FunctionContainer::FunctionContainer() {
  // Both built-in functions get priority 0, so they run after those of priority 1 in SendEvent.
  // One that cannot be allocated is left out and the container works without it.
  if (auto* monitor = HeapNew<DocumentMonitor>()) AddFunction(0, monitor);
  if (auto* server = HeapNew<PSProcServer>()) AddFunction(0, server);
}

FunctionContainer::~FunctionContainer() {
  // The functions go before the host, because they hold a pointer to it without a reference of
  // their own.
  for (int i = 0; i < count_; ++i) HeapDelete(rows_[i].function);
  if (host_ != nullptr) host_->Release();
}

// Can be called again with another host: the first successful call runs Init on each function,
// later calls only Attach.
HRESULT FunctionContainer::Initialize(IRenderingHost* host) {
  if (host == nullptr) return E_INVALIDARG;
  // The new reference is taken before the old one is dropped, so passing the current host again
  // cannot destroy it in between.
  host->AddRef();
  if (host_ != nullptr) host_->Release();
  host_ = host;
  for (int i = 0; i < count_; ++i) {
    Row& row = rows_[i];
    if (row.function == nullptr) continue;
    if (!initialized_) {
      row.last = row.function->Init(host);
    } else if (row.last == 0) {
      row.last = row.function->Attach(host);
    } else {
      // A function that has answered anything but 0 is out of use and is not attached to the new
      // host.
      continue;
    }
    // A negative answer ends the loop at once. On a first call initialized_ then stays false and
    // SendEvent refuses to run; a positive answer only takes that one function out.
    if (row.last < 0) {
      PSLOG(LOG_ERROR, "Function[%s] initialization failed.", row.name);
      return E_FAIL;
    }
  }
  initialized_ = true;
  return S_OK;
}

// On success the container owns the function and deletes it in its destructor; on failure it still
// belongs to the caller. Nothing is initialized here, so a function added after Initialize must
// already be attached to the host.
HRESULT FunctionContainer::AddFunction(int priority, RenderingFunction* function) {
  if (function == nullptr) return E_INVALIDARG;
  if (count_ >= kMaxRows) return E_OUTOFMEMORY;
  rows_[count_++] = Row{priority, function, function->GetName(), 0};
  return S_OK;
}

// Calls the functions of one priority in the order they were added and keeps each answer in its
// row. Once an answer is not 0, the function is skipped for all later events, because nothing
// resets the row after initialization.
template <typename Call>
void FunctionContainer::Each(int priority, Call call) {
  for (int i = 0; i < count_; ++i) {
    Row& row = rows_[i];
    if (row.function != nullptr && row.priority == priority && row.last == 0) {
      row.last = call(row.function);
    }
  }
}

HRESULT FunctionContainer::SendEvent(int event, void* data) {
  if (!initialized_) return E_FAIL;
  // Every event that uses this reaches priority 1 before priority 0.
  auto both = [&](auto call) {
    Each(1, call);
    Each(0, call);
  };
  switch (event) {
    case RF_STARTDOC: {
      const auto* start = static_cast<const StartDocEvent*>(data);
      LPCWSTR name = start != nullptr ? start->document : nullptr;
      const DWORD id = start != nullptr ? start->job_id : 0;
      both([&](RenderingFunction* f) { return f->OnStartDoc(name, id); });
      // In mode 1 the job is also written out as records. This comes after the functions have seen
      // the event, so the state they save already reflects it.
      if (DWORD mode = 0; SUCCEEDED(host_->GetMode(&mode)) && mode == 1) {
        const HRESULT hr = Serialize(event, data);
        if (FAILED(hr)) return hr;
      }
      break;
    }
    case RF_ENDDOC:
      both([](RenderingFunction* f) { return f->OnEndDoc(); });
      break;
    case RF_BEGINSTREAM: {
      // Priority 1 gets an extra call before the stream begins, and a matching one after it ends,
      // so its output can enclose that of all the others.
      Each(1, [](RenderingFunction* f) { return f->OnBeginStreamFirst(); });
      both([](RenderingFunction* f) { return f->OnBeginStream(); });
      if (DWORD mode = 0; SUCCEEDED(host_->GetMode(&mode)) && mode == 1) {
        const HRESULT hr = Serialize(event, data);
        if (FAILED(hr)) return hr;
      }
      break;
    }
    case RF_ENDSTREAM:
      both([](RenderingFunction* f) { return f->OnEndStream(); });
      Each(1, [](RenderingFunction* f) { return f->OnEndStreamLast(); });
      break;
    case RF_AFTERBEGINSTREAM:
      both([](RenderingFunction* f) { return f->OnAfterBeginStream(); });
      break;
    case RF_BEFOREENDSTREAM:
      both([](RenderingFunction* f) { return f->OnBeforeEndStream(); });
      break;
    case RF_PSINJECT: {
      // The pointer itself carries the index and is never dereferenced.
      const DWORD index = static_cast<DWORD>(reinterpret_cast<uintptr_t>(data));
      both([&](RenderingFunction* f) { return f->OnPSInject(index); });
      break;
    }
    case RF_RESERVED:
      return E_NOTIMPL;
    default:
      break;
  }
  // Looks at all rows, not just those called now: a function that failed in an earlier event makes
  // each later one return E_FAIL too.
  for (int i = 0; i < count_; ++i) {
    if (rows_[i].last < 0) return E_FAIL;
  }
  return S_OK;
}

// A host that serialises the job gets the job's records as property lines.
HRESULT FunctionContainer::Serialize(int event, void* data) {
  PDEVMODEW devmode = nullptr;
  if (FAILED(host_->GetPublicDevmode(&devmode)) || devmode == nullptr) return E_FAIL;
  // The private driver data follows the public structure in memory, so both sizes are added: 220
  // and 1000 give a record of 1220 bytes.
  const DWORD dm_size = DWORD{devmode->dmSize} + devmode->dmDriverExtra;
  HRESULT hr = host_->WriteProperty("__Serialize__", "__PublicDM__", 1, dm_size, devmode);
  // At the start of a stream the devmode and a mark are all that is written. The other records
  // belong to the start of the document.
  if (FAILED(hr) || event == RF_BEGINSTREAM) {
    const DWORD mark = 3;
    return FAILED(hr) ? hr : host_->WriteProperty("__Serialize__", "__BeginStream__", 1,
                                                  sizeof mark, &mark);
  }
  JobInfo* job = nullptr;
  if (FAILED(host_->GetJobInfo(&job)) || job == nullptr) return E_FAIL;
  const DWORD size = job->GetSerializedSize();
  HeapPtr<BYTE> record(allocZeroed<BYTE>(size));
  // A record of any other length than announced is given up before anything of it is written.
  if (!record || job->Serialize(record.get(), size) != size) return E_OUTOFMEMORY;
  hr = host_->WriteProperty("__Serialize__", "__JobInfo__", 1, size, record.get());
  if (FAILED(hr)) return hr;
  // The states follow the job record and precede the start record. Their answers go into the rows,
  // so a failed save shows up in the final check of SendEvent.
  Each(1, [](RenderingFunction* f) { return f->SaveState(); });
  Each(0, [](RenderingFunction* f) { return f->SaveState(); });
  const auto* start = static_cast<const StartDocEvent*>(data);
  if (start == nullptr || start->document == nullptr) return E_INVALIDARG;
  // Counts the terminator: a four-letter name takes 5 characters, or 10 bytes.
  const DWORD name_bytes =
      static_cast<DWORD>((std::char_traits<WCHAR>::length(start->document) + 1) * sizeof(WCHAR));
  return host_->WriteProperty("__Serialize__", "__StartDoc__", 1, name_bytes, start->document);
}

// Offers a property to the functions whose name matches the owner until one answers 0; otherwise
// the last answer is returned, or 1 if no name matched. The state of the row is not considered, so
// a function that no longer gets events still gets its properties.
HRESULT FunctionContainer::DispatchProperty(LPCSTR owner, LPCSTR name, DWORD, DWORD size,
                                            const void* data) {
  if (owner == nullptr || name == nullptr || data == nullptr) return E_INVALIDARG;
  if (!initialized_) return E_FAIL;
  HRESULT answer = 1;
  for (int i = 0; i < count_; ++i) {
    if (rows_[i].function == nullptr || std::strcmp(rows_[i].name, owner) != 0) continue;
    answer = rows_[i].function->OnProperty(name, data, size);
    if (answer == 0) break;
  }
  return answer;
}

// --- Creation -----------------------------------------------------------------------------

HRESULT CreateJobFunctions(IRenderingHost* host, JclHandler** jcl, PropertyHandler** property) {
  if (host == nullptr || jcl == nullptr || property == nullptr) return E_INVALIDARG;
  *jcl = nullptr;
  *property = nullptr;
  auto* p = HeapNew<PropertyHandler>();
  auto* j = HeapNew<JclHandler>();
  // Neither object is initialized unless both could be allocated.
  HRESULT hr = (p == nullptr || j == nullptr) ? E_OUTOFMEMORY : p->Init(host);
  if (SUCCEEDED(hr)) hr = j->Init(host);
  // Both or none: if one fails, the other is discarded as well and the outputs stay null.
  if (FAILED(hr)) {
    HeapDelete(p);
    HeapDelete(j);
    return hr;
  }
  *jcl = j;
  *property = p;
  return S_OK;
}

// Takes over both job functions whatever the outcome. On failure they are deleted here or together
// with the container, so the caller must not use or delete them after the call.
HRESULT CreateFunctionContainer(IRenderingHost* host, JclHandler* jcl, PropertyHandler* property,
                                IFunctionContainer** out) {
  if (host == nullptr || jcl == nullptr || property == nullptr || out == nullptr) {
    HeapDelete(jcl);
    HeapDelete(property);
    return E_INVALIDARG;
  }
  *out = nullptr;
  auto* container = new (std::nothrow) FunctionContainer();
  if (container == nullptr) {
    HeapDelete(jcl);
    HeapDelete(property);
    return E_FAIL;
  }
  // Runs before the job functions are added, since CreateJobFunctions has already initialized
  // them; the other way round, Init would run on them twice.
  HRESULT hr = container->Initialize(host);
  // Once added, the functions belong to the container.
  const bool jcl_added = SUCCEEDED(container->AddFunction(1, jcl));
  const bool property_added = SUCCEEDED(container->AddFunction(1, property));
  if (!jcl_added) HeapDelete(jcl);
  if (!property_added) HeapDelete(property);
  if (FAILED(hr) || !jcl_added || !property_added) {
    container->Release();
    return FAILED(hr) ? hr : E_OUTOFMEMORY;
  }
  *out = container;
  return S_OK;
}

// Gets a container from another module through its COM class factory and initializes it with the
// host. The module has to stay loaded as long as the container is in use, because the container's
// code lives there.
HRESULT CreateFunctionContainerFrom(HMODULE module, IFunctionContainer** out,
                                    IRenderingHost* host) {
  if (module == nullptr || out == nullptr || host == nullptr) return E_INVALIDARG;
  *out = nullptr;
  using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObjectFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  if (get == nullptr) return E_FAIL;
  IClassFactory* factory = nullptr;
  HRESULT hr = get(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  // A success code with a null pointer is turned into E_FAIL, so the caller can rely on the
  // HRESULT alone.
  if (FAILED(hr) || factory == nullptr) return FAILED(hr) ? hr : E_FAIL;
  IFunctionContainer* container = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IFunctionContainer, reinterpret_cast<void**>(&container));
  // The factory is not needed after the one creation, so it is released before the result is
  // tested and no path leaks it.
  factory->Release();
  if (FAILED(hr) || container == nullptr) return FAILED(hr) ? hr : E_FAIL;
  hr = container->Initialize(host);
  if (FAILED(hr)) {
    container->Release();
    return hr;
  }
  *out = container;
  return S_OK;
}

// --- CorePS2Proxy ---------------------------------------------------------------------------

CorePS2Proxy::CorePS2Proxy(IPrintCorePS2* core, HANDLE printer) : core_(core) {
  // The proxy holds its own reference to the real core, dropped in the destructor, so the core
  // outlives it.
  core_->AddRef();
  // Binds the query helper to the printer before any of the feature and option queries below can
  // use it.
  calls_.Init(printer);
}

CorePS2Proxy::~CorePS2Proxy() { core_->Release(); }

// Answers for itself only for the two interfaces it stands for. Any other request goes to the real
// core, and calls on a pointer obtained that way bypass the proxy.
HRESULT CorePS2Proxy::QueryInterface(REFIID riid, void** object) {
  if (riid == IID_IPrintCorePS2 || riid == IID_IUnknown) {
    return vorn::ComObject<IPrintCorePS2>::QueryInterface(riid, object);
  }
  return core_->QueryInterface(riid, object);
}

// Passed straight to the core, as is GetGlobalAttribute; neither involves calls_.
HRESULT CorePS2Proxy::DrvWriteSpoolBuf(PDEVOBJ devobj, PVOID data, DWORD size, PDWORD result) {
  return core_->DrvWriteSpoolBuf(devobj, data, size, result);
}

HRESULT CorePS2Proxy::GetGlobalAttribute(PDEVOBJ devobj, DWORD flags, PCSTR attribute,
                                         PDWORD type, PBYTE data, DWORD size, PDWORD needed) {
  return core_->GetGlobalAttribute(devobj, flags, attribute, type, data, size, needed);
}

// This and the four feature and option queries below go through calls_, which is handed the real
// core on each call and decides how the query is answered.
HRESULT CorePS2Proxy::GetOptions(PDEVOBJ devobj, DWORD flags, PCSTR features, DWORD in_size,
                                 PSTR out, DWORD out_size, PDWORD needed) {
  return calls_.GetOptions(core_, devobj, flags, features, in_size, out, out_size, needed);
}

HRESULT CorePS2Proxy::GetFeatureAttribute(PDEVOBJ devobj, DWORD flags, PCSTR feature,
                                          PCSTR attribute, PDWORD type, PBYTE data, DWORD size,
                                          PDWORD needed) {
  return calls_.GetFeatureAttribute(core_, devobj, flags, feature, attribute, type, data, size,
                                    needed);
}

HRESULT CorePS2Proxy::GetOptionAttribute(PDEVOBJ devobj, DWORD flags, PCSTR feature,
                                         PCSTR option, PCSTR attribute, PDWORD type, PBYTE data,
                                         DWORD size, PDWORD needed) {
  return calls_.GetOptionAttribute(core_, devobj, flags, feature, option, attribute, type, data,
                                   size, needed);
}

HRESULT CorePS2Proxy::EnumFeatures(PDEVOBJ devobj, DWORD flags, PSTR out, DWORD out_size,
                                   PDWORD needed) {
  return calls_.EnumFeatures(core_, devobj, flags, out, out_size, needed);
}

HRESULT CorePS2Proxy::EnumOptions(PDEVOBJ devobj, DWORD flags, PCSTR feature, PSTR out,
                                  DWORD out_size, PDWORD needed) {
  return calls_.EnumOptions(core_, devobj, flags, feature, out, out_size, needed);
}
