// Shared by the escape files only: bounded reads of a caller's block, the
// device context of a surface and the unit conversions the escapes need.
#pragma once

#include <platform/win32.h>

#include <cstring>

struct Pdev;
struct SURFOBJ;

// A caller's block and the size the caller gave for it. Every read checks
// that the bytes lie inside; a missing block holds nothing.
struct EscBlock {
  const BYTE* bytes;
  DWORD size;

  EscBlock(const void* data, DWORD length)
      : bytes(static_cast<const BYTE*>(data)), size(data ? length : 0) {}
  bool Holds(DWORD offset, DWORD length) const {
    return bytes != nullptr && offset <= size && length <= size - offset;
  }
  WORD U16(DWORD offset) const { return Read<WORD>(offset); }
  SHORT S16(DWORD offset) const { return static_cast<SHORT>(Read<WORD>(offset)); }
  DWORD U32(DWORD offset) const { return Read<DWORD>(offset); }
  LONG S32(DWORD offset) const { return static_cast<LONG>(Read<DWORD>(offset)); }

 private:
  // 0 for bytes outside the block; callers check Holds first where the
  // difference matters.
  template <typename T>
  T Read(DWORD offset) const {
    T value{};
    if (Holds(offset, sizeof(T))) std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
  }
};

// The arguments of one escape call.
struct EscCall {
  ULONG inSize;
  const void* in;
  ULONG outSize;
  void* out;

  EscBlock Input() const { return EscBlock(in, inSize); }
  // Writes a value when the output is exactly its size.
  template <typename T>
  bool PutExact(const T& value) const {
    if (!out || outSize != sizeof(T)) return false;
    std::memcpy(out, &value, sizeof(T));
    return true;
  }
};

// The Pdev of a surface when both of its tags are intact; none otherwise.
Pdev* esc_PdevOf(SURFOBJ* surface);

// Lengths of the device context: 1/18432 inch to pixels at dpi, and
// micrometres to 1/18432 inch; single precision, truncated toward zero.
LONG esc_UnitsToPixels(LONG units, LONG dpi);
LONG esc_MicronsToUnits(LONG microns);

// The escape handlers by area; each answers the escape's result.
LONG esc_QueryPageMarks(Pdev* pdev, const EscCall& call);
LONG esc_SetMarkPosition(Pdev* pdev, const EscCall& call);
LONG esc_GetJobInfo(Pdev* pdev, const EscCall& call);
LONG esc_SetJobInfo(Pdev* pdev, const EscCall& call);
LONG esc_SetPjlHeaders(Pdev* pdev, const EscCall& call);
LONG esc_SetPaperRegion(Pdev* pdev, const EscCall& call);

// Bits of JobSettings::uploadControl.
inline constexpr WORD ESC_UPLOAD_ENDED = 0x01;
inline constexpr WORD ESC_UPLOAD_IGNORED = 0x10;
bool esc_UploadIgnored(const Pdev* pdev);
