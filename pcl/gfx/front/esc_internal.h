// Shared by the escape files only: bounded reads of a caller's block and
// the handlers of the private escapes.
#pragma once

#include <platform/win32.h>

#include <cstring>

struct Pdev;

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

// The escape handlers by area; each answers the escape's result.
LONG esc_QueryPageMarks(Pdev* pdev, const EscCall& call);
LONG esc_SetMarkPosition(Pdev* pdev, const EscCall& call);
LONG esc_GetJobInfo(Pdev* pdev, const EscCall& call);
LONG esc_SetJobInfo(Pdev* pdev, const EscCall& call);
LONG esc_SetPjlHeaders(Pdev* pdev, const EscCall& call);
LONG esc_SetPaperRegion(Pdev* pdev, const EscCall& call);

struct AppExtensionState;
// Sets the flag that forces the job's colour mode to automatic from the
// colour-class override: on while the override asks for monochrome pages.
void esc_FollowColorOverride(AppExtensionState* e);

// Bits of JobSettings::uploadControl.
inline constexpr WORD ESC_UPLOAD_ENDED = 0x01;
inline constexpr WORD ESC_UPLOAD_IGNORED = 0x10;
bool esc_UploadIgnored(const Pdev* pdev);
