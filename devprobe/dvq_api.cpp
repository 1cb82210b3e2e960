// The exports and the query context.
#include "dvq.h"

#include "dvq_finder.h"
#include "dvq_option.h"
#include "dvq_status.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr std::int32_t kNoDevice = -8;
constexpr std::int32_t kBadArgument = -2;
constexpr std::int32_t kUnknown = -5;


// Cuts src to size - 1 characters and always ends dst with a zero: 300 characters into 256 bytes
// keep the first 255. size must be at least 1, since size - 1 would wrap round at 0.
void CopyText(char* dst, size_t size, const char* src) {
  size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

// The protocol an address text has: 1 for "%d.%d.%d.%d" with values of 0
// to 255, 2 for an IPX network and node, 0 for neither.
std::int32_t AddressProtocol(const char* address) {
  int a[4];
  // sscanf's count tells whether all four numbers and the dots between them were there. The range
  // needs its own test, because %d also takes 256 or -1.
  if (std::sscanf(address, "%d.%d.%d.%d", &a[0], &a[1], &a[2], &a[3]) == 4) {
    bool ok = true;
    for (int v : a) ok = ok && v >= 0 && v <= 255;
    if (ok) return 1;
  }
  unsigned x[10];
  // Four network bytes, a colon and six node bytes, two hex digits each, make the ten conversions.
  // A network of decimal digits alone cannot pass as IPv4 above, because a colon follows it where
  // a dot is expected.
  if (std::sscanf(address, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x", &x[0], &x[1], &x[2], &x[3], &x[4],
                  &x[5], &x[6], &x[7], &x[8], &x[9]) == 10) {
    return 2;
  }
  return 0;
}

}  // namespace

// Owns the three objects it points to. finder exists from DVQInit on, so the search exports use it
// unchecked; device and status are null until a printer is opened and have to be tested before
// use.
struct CDVQQueryContext {
  virtual ~CDVQQueryContext() {
    // The option object is ended through its own destroy(), which deletes it; the other two are
    // deleted directly.
    if (device != nullptr) device->destroy();
    delete finder;
    delete status;
  }
  CDVQMeliskOption* device = nullptr;
  CDVQDeviceFinder* finder = nullptr;
  // Both communities are only stored here and handed on at the next search or open. An empty text
  // means none was set, and then none is passed on.
  char find_community[256] = {};
  char option_community[256] = {};
  // The live state of the opened printer, made when it opens; the status
  // exports answer "no device" without it.
  CDVQStatusTables* status = nullptr;
};

std::int32_t DVQInit(CDVQQueryContext** context) {
  if (context == nullptr) return kBadArgument;
  auto* c = new (std::nothrow) CDVQQueryContext;
  if (c == nullptr) return 3;
  // The members start out null, so deleting a half-built context on the failure path below is well
  // defined.
  c->finder = new (std::nothrow) CDVQDeviceFinder;
  if (c->finder == nullptr) {
    delete c;
    return -3;
  }
  *context = c;
  return 0;
}

// Deleting null does nothing, so a null context is allowed. The opened printer and the search
// results go with the context.
void DVQUnInit(CDVQQueryContext* context) { delete context; }

std::int32_t DVQCommandString(CDVQQueryContext* context, const char* command, const char* value) {
  if (context == nullptr || command == nullptr || value == nullptr) return kBadArgument;
  // Command names are matched whole and with case. The text is copied, so the caller may reuse its
  // buffer at once.
  if (std::strcmp(command, "CmdSetCommunityGetOption") == 0) {
    CopyText(context->option_community, sizeof context->option_community, value);
    return 0;
  }
  if (std::strcmp(command, "CmdSetCommunityFind") == 0) {
    CopyText(context->find_community, sizeof context->find_community, value);
    return 0;
  }
  return kUnknown;
}

// No integer command is known: with valid pointers the answer is kUnknown whatever the command.
std::int32_t DVQCommandInteger(CDVQQueryContext* context, const char*, const std::int32_t* value) {
  if (context == nullptr || value == nullptr) return kBadArgument;
  return kUnknown;
}

std::int32_t DVQFindDeviceSNMP(CDVQQueryContext* context, const char* address,
                               std::int32_t protocol, std::uint32_t value1, std::uint32_t value2,
                               std::int32_t* count) {
  if (context == nullptr || count == nullptr) return kBadArgument;
  // The protocol is overwritten too, so a caller that passes null need not set it. The broadcast
  // text then passes the address check below, as 255 is within its range.
  if (address == nullptr) {
    address = "255.255.255.255";
    protocol = 1;
  }
  // Has to come before the address check: AddressProtocol answers 0 for an unreadable text, which
  // would equal a protocol of 0.
  if (protocol != 1 && protocol != 2) return kUnknown;
  if (AddressProtocol(address) != protocol) return kBadArgument;
  if (context->find_community[0] != 0) context->finder->SetCommunity(context->find_community);
  // Start drops the results of the last search and prepares the request; Collect sends it and
  // fills the list that DVQGetDeviceNext walks. *count is written only once Collect is reached.
  std::int32_t code = context->finder->Start(protocol, address, value1, value2, 0);
  if (code != 0) return code;
  return context->finder->Collect(count);
}

std::int32_t DVQFindAddFilter(CDVQQueryContext* context, const char* filter) {
  if (context == nullptr || filter == nullptr) return kBadArgument;
  context->finder->AddFilter(filter);
  return 0;
}

std::int32_t DVQFindClearFilter(CDVQQueryContext* context) {
  if (context == nullptr) return kBadArgument;
  context->finder->ClearFilters();
  return 0;
}

std::int32_t DVQFindResetPosition(CDVQQueryContext* context) {
  if (context == nullptr) return kBadArgument;
  context->finder->ResetPosition();
  return 0;
}

std::int16_t DVQGetDeviceNext(CDVQQueryContext* context, char* address, char* model,
                              unsigned char* flag, char* object_id) {
  if (context == nullptr || address == nullptr || model == nullptr || flag == nullptr ||
      object_id == nullptr)
    return 0;
  // Next moves the position on by itself, so calling until 0 comes back visits each found printer
  // once.
  return context->finder->Next(address, model, flag, object_id) ? 1 : 0;
}

// A failed open leaves no device attached: option and status calls after it
// answer "no device" rather than going to a printer that was never
// confirmed. The status tables read the same printer with the same
// community; when they cannot be had the printer is open all the same and
// only the status calls answer "no device".
std::int32_t DVQInitDevice(CDVQQueryContext* context, const char* address, std::int32_t protocol,
                           std::uint32_t value1, std::uint32_t value2) {
  if (context == nullptr || address == nullptr) return kBadArgument;
  // The length is checked first, so a text of 64 or more characters is refused unparsed. Nothing
  // has been closed yet: a bad argument leaves the printer opened before in place.
  if (std::strlen(address) > 63 || AddressProtocol(address) != protocol) return kBadArgument;
  // The old objects go before the new ones are made, and each pointer is cleared with its object.
  // The early returns below would otherwise leave a dangling pointer for the next call.
  if (context->device != nullptr) context->device->destroy();
  context->device = nullptr;
  delete context->status;
  context->status = nullptr;
  auto* device = new (std::nothrow) CDVQMeliskOption;
  if (device == nullptr) return -3;
  // Has to precede Init, which already asks the printer for its object ID and needs the community
  // for that.
  if (context->option_community[0] != 0) device->SetCommunityStr(context->option_community);
  std::int32_t code = device->Init(protocol, address, value1, value2, 0);
  if (code != 0) {
    device->destroy();
    return code;
  }
  // Attached only after Init has confirmed the model, so a non-null device is a printer that
  // answered with the supported object ID.
  context->device = device;
  auto* status = new (std::nothrow) CDVQStatusTables;
  if (status != nullptr) {
    if (context->option_community[0] != 0) status->SetCommunityStr(context->option_community);
    // The tables are attached only when their own Init succeeds; otherwise they are deleted, and a
    // null status makes StatusCall answer kNoDevice.
    if (status->Init(protocol, address, value1, value2, 0) == 0) {
      context->status = status;
    } else {
      delete status;
    }
  }
  return 0;
}

std::int16_t DVQIsSupportedOID(CDVQQueryContext* context, const char* prefix) {
  if (context == nullptr) return kBadArgument;
  if (context->device == nullptr) return 0;
  // A null or empty prefix asks only whether a printer is open.
  if (prefix == nullptr || prefix[0] == 0) return 1;
  return context->device->is_supported_OID(prefix) ? 1 : 0;
}

std::int32_t DVQRefreshOptions(CDVQQueryContext* context) {
  if (context == nullptr) return kBadArgument;
  if (context->device == nullptr) return kNoDevice;
  return context->device->refresh_options();
}

std::int32_t DVQGetOptionValueBoolean(CDVQQueryContext* context, const char* key,
                                      std::uint16_t index, std::int16_t* value) {
  if (context == nullptr || key == nullptr || value == nullptr) return kBadArgument;
  if (context->device == nullptr) return kNoDevice;
  bool b = false;
  std::int32_t code = context->device->get_option(key, &b, index);
  // *value is written only on success, so a caller's default survives an unknown key. The same
  // holds for the other option exports.
  if (code == 0) *value = b ? 1 : 0;
  return code;
}

std::int32_t DVQGetOptionValueInteger(CDVQQueryContext* context, const char* key,
                                      std::uint16_t index, std::int32_t* value) {
  if (context == nullptr || key == nullptr || value == nullptr) return kBadArgument;
  if (context->device == nullptr) return kNoDevice;
  long v = 0;
  std::int32_t code = context->device->get_option(key, &v, index);
  // The option layer works in long, which is 64 bits on common 64-bit Linux systems; the interface
  // is fixed at 32.
  if (code == 0) *value = static_cast<std::int32_t>(v);
  return code;
}

std::int32_t DVQGetOptionValueUInteger(CDVQQueryContext* context, const char* key,
                                       std::uint16_t index, std::uint32_t* value) {
  if (context == nullptr || key == nullptr || value == nullptr) return kBadArgument;
  if (context->device == nullptr) return kNoDevice;
  unsigned long v = 0;
  std::int32_t code = context->device->get_option(key, &v, index);
  if (code == 0) *value = static_cast<std::uint32_t>(v);
  return code;
}

std::int32_t DVQGetOptionValueString(CDVQQueryContext* context, const char* key,
                                     std::uint16_t index, char* value) {
  if (context == nullptr || key == nullptr || value == nullptr) return kBadArgument;
  if (context->device == nullptr) return kNoDevice;
  // get_option hands out a pointer into the option object, whose buffers the next refresh
  // overwrites. The text is therefore copied to the caller before returning.
  const char* text = nullptr;
  std::int32_t code = context->device->get_option(key, &text, index);
  if (code == 0) CopyText(value, 256, text != nullptr ? text : "");
  return code;
}

std::int16_t DVQTransportAvailable(std::int32_t protocol) {
  NNqlNetAddress::EProtocol asked;
  if (protocol == 1) {
    asked = NNqlNetAddress::kIPv4;
  } else if (protocol == 2) {
    asked = NNqlNetAddress::kIPX;
  } else {
    return 0;
  }
  INqlSocket* socket = nullptr;
  // The test is practical: a datagram socket of that kind is created and released at once. Either
  // an error code or a null socket counts as unavailable.
  if (nql_create_data_gram_socket(asked, &socket) != 0 || socket == nullptr) return 0;
  socket->release();
  return 1;
}

namespace {

// A status call: the arguments checked, then the opened printer's tables.
template <typename Out, typename Read>
std::int32_t StatusCall(CDVQQueryContext* context, Out* out, Read read) {
  if (context == nullptr || out == nullptr) return kBadArgument;
  if (context->status == nullptr) return kNoDevice;
  return read(*context->status);
}

}  // namespace

std::int32_t DVQGetNumberOfStorageInfo(CDVQQueryContext* c, std::int32_t* n) {
  return StatusCall(c, n, [n](CDVQStatusTables& t) { return t.CountStorage(n); });
}
std::int32_t DVQGetNumberOfDeviceInfo(CDVQQueryContext* c, std::int32_t* n) {
  return StatusCall(c, n, [n](CDVQStatusTables& t) { return t.CountDevices(n); });
}
std::int32_t DVQGetNumberOfInputTrayInfo(CDVQQueryContext* c, std::int32_t* n) {
  return StatusCall(c, n, [n](CDVQStatusTables& t) { return t.CountInputTrays(n); });
}
std::int32_t DVQGetNumberOfOutputTrayInfo(CDVQQueryContext* c, std::int32_t* n) {
  return StatusCall(c, n, [n](CDVQStatusTables& t) { return t.CountOutputTrays(n); });
}
std::int32_t DVQGetNumberOfTonerInfo(CDVQQueryContext* c, std::int32_t* n) {
  return StatusCall(c, n, [n](CDVQStatusTables& t) { return t.CountToners(n); });
}
std::int32_t DVQGetNumberOfAlertInfo(CDVQQueryContext* c, std::int32_t* n) {
  return StatusCall(c, n, [n](CDVQStatusTables& t) { return t.CountAlerts(n); });
}
// The index goes to the tables unchecked, here and in the other record exports; only the pointers
// and the open printer are checked on this side.
std::int32_t DVQGetStorageInfo(CDVQQueryContext* c, std::uint32_t i, DVQStorageInfo* r) {
  return StatusCall(c, r, [i, r](CDVQStatusTables& t) { return t.CopyStorage(i, r); });
}
std::int32_t DVQGetDeviceInfo(CDVQQueryContext* c, std::uint32_t i, DVQDeviceInfo* r) {
  return StatusCall(c, r, [i, r](CDVQStatusTables& t) { return t.CopyDevice(i, r); });
}
std::int32_t DVQGetInputTrayInfo(CDVQQueryContext* c, std::uint32_t i, DVQInputTrayInfo* r) {
  return StatusCall(c, r, [i, r](CDVQStatusTables& t) { return t.CopyInputTray(i, r); });
}
std::int32_t DVQGetOutputTrayInfo(CDVQQueryContext* c, std::uint32_t i, DVQOutputTrayInfo* r) {
  return StatusCall(c, r, [i, r](CDVQStatusTables& t) { return t.CopyOutputTray(i, r); });
}
std::int32_t DVQGetTonerInfo(CDVQQueryContext* c, std::uint32_t i, DVQTonerInfo* r) {
  return StatusCall(c, r, [i, r](CDVQStatusTables& t) { return t.CopyToner(i, r); });
}
std::int32_t DVQGetAlertInfo(CDVQQueryContext* c, std::uint32_t i, DVQAlertInfo* r) {
  return StatusCall(c, r, [i, r](CDVQStatusTables& t) { return t.CopyAlert(i, r); });
}
std::int32_t DVQGetJobInfo(CDVQQueryContext* c, std::uint32_t i, DVQJobInfo* r) {
  return StatusCall(c, r, [i, r](CDVQStatusTables& t) { return t.CopyJob(i, r); });
}
std::int32_t DVQGetPrinterInfo(CDVQQueryContext* c, DVQPrinterInfo* r) {
  return StatusCall(c, r, [r](CDVQStatusTables& t) { return t.ReadPrinterInfo(r); });
}

std::int32_t DVQGetNumberOfJobInfo(CDVQQueryContext* c, std::int32_t list, std::int32_t* n) {
  // Tested ahead of StatusCall, so a list of 3 answers kBadArgument whether or not a printer is
  // open.
  if (list < 0 || list > 2) return kBadArgument;
  return StatusCall(c, n, [list, n](CDVQStatusTables& t) { return t.CountJobs(list, n); });
}

std::int32_t DVQGetCharSet(CDVQQueryContext* c, std::int32_t which, std::int32_t* value) {
  // Only 0 and 1 are passed on to ReadCharSet.
  if (which < 0 || which > 1) return kBadArgument;
  return StatusCall(c, value, [which, value](CDVQStatusTables& t) {
    return t.ReadCharSet(which, value);
  });
}
