// devprobe's exports: a query context per caller, the options of one opened
// printer and the discovery of supported printers. Every export answers 0
// for success or a network-library code (-2 bad argument, -3 no memory,
// -5 unknown command, key or protocol, -8 no device, -11 bad index).
#pragma once

#include <cstdint>

// Opaque to callers: DVQInit makes it and DVQUnInit frees it. The communities, filters, found
// printers and the one opened printer live inside it, so two contexts share none of these.
struct CDVQQueryContext;

// Records of the status exports, as copied to the caller.
struct DVQStorageInfo {
  std::int32_t type;
  std::int32_t allocation_units;
  std::int32_t size;
  char description[256];
};
struct DVQDeviceInfo {
  std::int32_t type;
  std::int32_t status;
  char description[256];
};
struct DVQPrinterInfo {
  std::int32_t status;
  std::int32_t detected_errors;
};
struct DVQInputTrayInfo {
  std::int32_t numbers[10];
  char media_name[64];
  char name[64];
  char description[256];
  char media_type[64];
  char media_colour[64];
};
struct DVQOutputTrayInfo {
  std::int32_t type;
  std::int32_t status;
  char name[64];
  char description[256];
};
struct DVQTonerInfo {
  std::int32_t unit;
  std::int32_t maximum;
  std::int32_t level;
  char description[256];
};
struct DVQAlertInfo {
  std::int32_t severity;
  std::int32_t group;
  std::int32_t group_index;
  std::int32_t location;
  std::int32_t code;
  char description[256];
};
// A date and time of the printer's job tables (from SNMP's DateAndTime).
struct DVQDateTime {
  std::uint16_t year;
  std::uint16_t month;
  std::uint16_t day;
  std::uint16_t hour;
  std::uint16_t minutes;
  std::uint16_t seconds;
};
// One job of the printer's private job tables. The texts are those of the
// private string table that the job's three string numbers name, in the
// private character set.
struct DVQJobInfo {
  std::int32_t type;        // job type number
  std::int32_t state;       // 17: finished
  std::int32_t numbers[2];  // the two counters of the job's accounting row
  char texts[3][256];
  DVQDateTime times[3];
};
// These sizes belong to the interface, since callers hand in buffers laid out this way. The job
// record, for example, is 4 + 4 + 8 bytes of numbers, 3 * 256 of texts and 3 * 12 of times, 820 in
// all; a field added or widened stops the build here.
static_assert(sizeof(DVQStorageInfo) == 268);
static_assert(sizeof(DVQDeviceInfo) == 264);
static_assert(sizeof(DVQPrinterInfo) == 8);
static_assert(sizeof(DVQInputTrayInfo) == 552);
static_assert(sizeof(DVQOutputTrayInfo) == 328);
static_assert(sizeof(DVQTonerInfo) == 268);
static_assert(sizeof(DVQAlertInfo) == 276);
static_assert(sizeof(DVQJobInfo) == 820);

// C linkage keeps the names unmangled for lookup by name; default visibility exports them even
// from a library built with hidden visibility.
#define DVQ_API extern "C" __attribute__((visibility("default")))

// Writes *context only on success; a failed call leaves the caller's pointer as it was.
DVQ_API std::int32_t DVQInit(CDVQQueryContext** context);
DVQ_API void DVQUnInit(CDVQQueryContext* context);
// A community counts from the next DVQInitDevice or DVQFindDeviceSNMP on; a printer that is
// already open keeps the one it was opened with.
DVQ_API std::int32_t DVQCommandString(CDVQQueryContext* context, const char* command,
                                      const char* value);
DVQ_API std::int32_t DVQCommandInteger(CDVQQueryContext* context, const char* command,
                                       const std::int32_t* value);
// A null address means an IPv4 broadcast, whatever protocol says. Otherwise protocol, 1 for IPv4
// or 2 for IPX, must fit the form of the address text.
DVQ_API std::int32_t DVQFindDeviceSNMP(CDVQQueryContext* context, const char* address,
                                       std::int32_t protocol, std::uint32_t value1,
                                       std::uint32_t value2, std::int32_t* count);
// Filters are object ID prefixes: a printer passes when one of them matches, or when none is set.
DVQ_API std::int32_t DVQFindAddFilter(CDVQQueryContext* context, const char* filter);
DVQ_API std::int32_t DVQFindClearFilter(CDVQQueryContext* context);
DVQ_API std::int32_t DVQFindResetPosition(CDVQQueryContext* context);
// Answers 1 for a printer and 0 at the end, not 0 for success. The buffers need 32 bytes for
// address, 64 for model, 1 for flag and 64 for object_id.
DVQ_API std::int16_t DVQGetDeviceNext(CDVQQueryContext* context, char* address, char* model,
                                      unsigned char* flag, char* object_id);
// With valid arguments the printer opened before is closed first, even when the new one then fails
// to open.
DVQ_API std::int32_t DVQInitDevice(CDVQQueryContext* context, const char* address,
                                   std::int32_t protocol, std::uint32_t value1,
                                   std::uint32_t value2);
// Compares prefix with the object ID of the opened printer; it does not look through the list of
// known models.
DVQ_API std::int16_t DVQIsSupportedOID(CDVQQueryContext* context, const char* prefix);
// Must succeed once before the option values mean anything: until then they are zero, false or
// empty.
DVQ_API std::int32_t DVQRefreshOptions(CDVQQueryContext* context);
DVQ_API std::int32_t DVQGetOptionValueBoolean(CDVQQueryContext* context, const char* key,
                                              std::uint16_t index, std::int16_t* value);
// index picks the tray, from 0, for the keys that start with InputTray; other keys ignore it.
DVQ_API std::int32_t DVQGetOptionValueInteger(CDVQQueryContext* context, const char* key,
                                              std::uint16_t index, std::int32_t* value);
DVQ_API std::int32_t DVQGetOptionValueUInteger(CDVQQueryContext* context, const char* key,
                                               std::uint16_t index, std::uint32_t* value);
// value needs room for 256 bytes; longer texts are cut to 255 characters.
DVQ_API std::int32_t DVQGetOptionValueString(CDVQQueryContext* context, const char* key,
                                             std::uint16_t index, char* value);
DVQ_API std::int16_t DVQTransportAvailable(std::int32_t protocol);
// The status exports need an opened printer but no DVQRefreshOptions, as they read their own
// tables and not the options.
DVQ_API std::int32_t DVQGetNumberOfStorageInfo(CDVQQueryContext* context, std::int32_t* count);
DVQ_API std::int32_t DVQGetNumberOfDeviceInfo(CDVQQueryContext* context, std::int32_t* count);
DVQ_API std::int32_t DVQGetNumberOfInputTrayInfo(CDVQQueryContext* context, std::int32_t* count);
DVQ_API std::int32_t DVQGetNumberOfOutputTrayInfo(CDVQQueryContext* context, std::int32_t* count);
DVQ_API std::int32_t DVQGetNumberOfTonerInfo(CDVQQueryContext* context, std::int32_t* count);
DVQ_API std::int32_t DVQGetNumberOfAlertInfo(CDVQQueryContext* context, std::int32_t* count);
DVQ_API std::int32_t DVQGetStorageInfo(CDVQQueryContext* context, std::uint32_t index,
                                       DVQStorageInfo* record);
DVQ_API std::int32_t DVQGetDeviceInfo(CDVQQueryContext* context, std::uint32_t index,
                                      DVQDeviceInfo* record);
DVQ_API std::int32_t DVQGetInputTrayInfo(CDVQQueryContext* context, std::uint32_t index,
                                         DVQInputTrayInfo* record);
DVQ_API std::int32_t DVQGetOutputTrayInfo(CDVQQueryContext* context, std::uint32_t index,
                                          DVQOutputTrayInfo* record);
DVQ_API std::int32_t DVQGetTonerInfo(CDVQQueryContext* context, std::uint32_t index,
                                     DVQTonerInfo* record);
DVQ_API std::int32_t DVQGetAlertInfo(CDVQQueryContext* context, std::uint32_t index,
                                     DVQAlertInfo* record);
DVQ_API std::int32_t DVQGetJobInfo(CDVQQueryContext* context, std::uint32_t index,
                                   DVQJobInfo* record);
DVQ_API std::int32_t DVQGetPrinterInfo(CDVQQueryContext* context, DVQPrinterInfo* record);
// list runs from 0 to 2; other values answer -2 even when no printer is open.
DVQ_API std::int32_t DVQGetNumberOfJobInfo(CDVQQueryContext* context, std::int32_t list,
                                           std::int32_t* count);
DVQ_API std::int32_t DVQGetCharSet(CDVQQueryContext* context, std::int32_t which,
                                   std::int32_t* value);
