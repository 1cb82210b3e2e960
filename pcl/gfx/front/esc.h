// Escapes of the graphics library: DrvEscape's body, the private escapes
// of the user-interface library (codes and blocks in esc_protocol.h) and
// the vendor escapes applications use to switch the application extensions
// on, override colour and layout, hand over a data block and print JPEG
// data directly.
//
// Every escape block is read only inside the size its caller passed: a
// block whose own size, counts or offsets point beyond it is refused.
#pragma once

#include <platform/win32.h>

#include "job/esc_protocol.h"

struct Pdev;
struct PageMatrix;
struct SURFOBJ;

// Codes of the graphics library's side alone.
enum : DWORD {
  DRVESC_SET_EXTRA_BLOCK = 0x502C,  // in: exactly ESC_EXTRA_BLOCK_BYTES
  DRVESC_SET_APP_BLOB = 0x502D,     // in: the blob
  DRVESC_GET_APP_BLOB = 0x502E,     // in: u16 0 (size) or 1 (bytes)
  DRVESC_SET_APP_BLOB2 = 0x502F,    // in: the second blob
  DRVESC_SET_APP_VALUE = 0x5030,    // in: 8 bytes
};
inline constexpr DWORD ESC_EXTRA_BLOCK_BYTES = 2112;

// Vendor escapes.
enum : DWORD {
  DRVESC_VENDOR_EXTENSION = 4209,
  DRVESC_JPEG_PASSTHROUGH = 4210,
  DRVESC_EXT_COLOR_MODE = 4211,
  DRVESC_EXT_LAYOUT = 4212,
  DRVESC_EXT_SET_DATA = 4216,
};

// Answers of the vendor escapes beyond 1, 0 and -1.
inline constexpr INT ESC_VENDOR_BAD_SUBCODE = -2;  // unknown sub-code of 4209
inline constexpr INT ESC_VENDOR_UNKNOWN = -3;      // unknown feature or sub-code
inline constexpr INT ESC_VENDOR_BAD_SIZE = -4;     // bad block size, broken JPEG transfer
inline constexpr INT ESC_VENDOR_BAD_VALUE = -5;    // bad value, invalid JPEG record
inline constexpr INT ESC_VENDOR_NOT_NOW = -6;      // not allowed in this state

// Largest JPEG part written by one 4210 call.
inline constexpr DWORD ESC_JPEG_PART_MAX = 0xFF00;
// Largest data block of 4216.
inline constexpr DWORD ESC_SET_DATA_MAX = 65532;

// One row of the vendor feature table.
struct EscFeature {
  WORD feature;
  WORD escape;
  DWORD minimumClass;
  DWORD flags;
  DWORD value1;
  DWORD value2;
};

// The 18-byte reply of 4209 sub-code 3.
#pragma pack(push, 2)
struct EscFeatureReply {
  DWORD size;  // 18, as the caller set it
  WORD escape;
  DWORD flags;
  DWORD value1;
  DWORD value2;
};
#pragma pack(pop)
static_assert(sizeof(EscFeatureReply) == 18 && offsetof(EscFeatureReply, flags) == 6);

// The body of DrvEscape: 1 done, 0 not handled (some with a last-error
// code), -1 refused (a wrong size, a missing block, a block that lies, a
// state that does not allow the call).
LONG esc_Dispatch(SURFOBJ* surface, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

// Vendor handlers (Pdev, input size, input, output size, output[, query]).
// With `query` they answer QUERYESCSUPPORT for their code: 1 while the
// extensions are enabled, 0 when not, -1 without a Pdev.
LONG esc_VendorExtension(Pdev* pdev, ULONG inSize, const void* in, ULONG outSize, void* out);
LONG esc_JpegPassthrough(Pdev* pdev, ULONG inSize, const void* in, ULONG outSize, void* out,
                         bool query);
LONG esc_ExtColorMode(Pdev* pdev, ULONG inSize, const void* in, ULONG outSize, void* out,
                      bool query);
LONG esc_ExtLayout(Pdev* pdev, ULONG inSize, const void* in, ULONG outSize, void* out, bool query);
LONG esc_ExtSetData(Pdev* pdev, ULONG inSize, const void* in, ULONG outSize, void* out, bool query);

// 0 when the feature is offered to this device context (its row into
// `row` when given), -1 when not.
int esc_LookupFeature(Pdev* pdev, WORD feature, EscFeature* row);

// Looks for the frame header of JPEG data: 0 with *components set when
// one was found; -1 for malformed data or data that ends first; when the
// scan stops early (a second start-of-image, an end-of-image) 1 when the
// data began with a start-of-image, plus 2 when the stop was an
// end-of-image. Reads nothing beyond `length` bytes.
int esc_ScanJpegMarkers(const BYTE* data, DWORD* components, DWORD length);

// Frees what the escapes hold in the Pdev (second application blob, a
// JPEG transfer in progress); for a device context that goes away.
void esc_ReleaseState(Pdev* pdev);
