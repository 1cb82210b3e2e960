// File version information: the version resource of a module file, read
// as data, and the values inside it found by path.
#pragma once
#include <platform/win/types.h>

// The fixed part of a version resource (the value of its root block).
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // VS_FFI_SIGNATURE
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileVersionMS) == 8);
static_assert(offsetof(VS_FIXEDFILEINFO, dwProductVersionMS) == 16);

#define VS_VERSION_INFO 1
#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
#define VOS_NT_WINDOWS32 0x00040004L
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L

extern "C" {

// The size of the version resource of the module file `file_name` (loaded
// as data, none of its code run), for GetFileVersionInfoW; *handle (when
// given) is set to 0. 0 with the Windows error when the file cannot be
// loaded or has no version resource (ERROR_RESOURCE_DATA_NOT_FOUND for a
// file without resources, ERROR_RESOURCE_TYPE_NOT_FOUND without a version).
VORN_API DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR file_name, LPDWORD handle);

// Copies the version resource of `file_name` into `data`: at most `size`
// bytes, and a copy cut short says in its root length that it holds no
// more. FALSE with the Windows error as GetFileVersionInfoSizeW, or
// ERROR_INVALID_PARAMETER for a null buffer or a size of 0.
VORN_API BOOL WINAPI GetFileVersionInfoW(LPCWSTR file_name, DWORD handle, DWORD size, LPVOID data);

// Finds a value in a copied version resource: "\" gives the
// VS_FIXEDFILEINFO (length in bytes), "\VarFileInfo\Translation" the
// translation array (length in bytes), "\StringFileInfo\<lang><codepage>
// \<name>" a text (length in characters with its NUL). Names are compared
// ignoring case. *buffer points into `block`. FALSE (*buffer null, *length
// 0) for a name that is not there or a block whose lengths do not hold
// together; a block that exists without a value answers TRUE with length 0.
VORN_API BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, PUINT length);

}  // extern "C"
