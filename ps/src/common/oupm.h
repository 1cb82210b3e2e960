// The printer-function module's calls as both plug-ins make them: the
// function numbers and the records whose layout each function fixes.
#pragma once

#include "inputcheck.h"

#include <platform/win32.h>

#include <cstddef>

enum OupmFunctionId : LONG {
  OUPM_IS_SUPPORTED = 0,
  QVPS_PRNFUNC_GETPRINTERTYPE = 1,
  OUPM_MODEL_STRING1 = 2,
  OUPM_COMPARE_MODEL_STRING1 = 3,
  OUPM_TRAY_CODE = 4,
  OUPM_TRAY_MEDIA_CODE = 7,
  OUPF_FUNCID_ISSUPPORTFSFUNC = 101,
  OUPF_FUNCID_GETSUPPORTTYPE_JCL = 102,
  OUPF_FUNCID_GETSUPPORTTYPE_FILESTEAD = 103,
  OUPF_FUNCID_GETSUPPORTTYPE_SECUREPRINT = 105,
  OUPM_HARDDISK_KEYWORD = 400,
  OUPM_HARDDISK_BUILT_IN = 450,
  OUPM_MODEL_STRING2 = 600,
  OUPM_COMPARE_MODEL_STRING2 = 601,
  OPMP_FUNCID_GETDEVICEOPTIONNUM = 605,
  OUPM_CAPABILITY_FLAGS = 1001,
  OUPM_DEVICE_QUERY_INFO = 1002,
  OUPM_INSTALLED_OPTIONS = 1003,
  OUPM_CONTROL_LIMITS = 1004,
  OUPM_ATTRIBUTE_LIMITS = 1005,
  OUPM_DEVICE_OPTION_KEYWORDS = 1006,
  OUPM_OPTION_PICTURE = 1007,
};

// Out record of 1002: the module fills the three text pointers (its own
// constants) when the size field says 40.
struct DeviceQueryInfo {
  DWORD size;
  DWORD reserved1;
  const char* probeLibrary;
  const char* objectId;
  const char* third;
  BYTE reserved2[8];
};
static_assert(sizeof(DeviceQueryInfo) == 40 && offsetof(DeviceQueryInfo, probeLibrary) == 8 &&
              offsetof(DeviceQueryInfo, third) == 24);

// In record of 1003.
struct InstalledOptionsRequest {
  DWORD size;
  DWORD reserved1;
  const char* devlinkPath;
  HANDLE device;
  BYTE reserved2[8];
};
static_assert(sizeof(InstalledOptionsRequest) == 32 &&
              offsetof(InstalledOptionsRequest, devlinkPath) == 8 &&
              offsetof(InstalledOptionsRequest, device) == 16);

struct OptionPair {
  const char* name;
  const char* value;
};

inline constexpr DWORD kNetworkAddressBytes = 32;

// Out record of 1003: the caller sizes `pairs` from function 605.
struct InstalledOptionsReply {
  LONG count;
  DWORD reserved1;
  OptionPair* pairs;
  char address[kNetworkAddressBytes];
};
static_assert(offsetof(InstalledOptionsReply, pairs) == 8 &&
              offsetof(InstalledOptionsReply, address) == 16);
