/*
 * Turns brightness, saturation and contrast into a fixed-point colour matrix and runs pixels
 * through it; separately, loads ICC profiles and judges their headers. The adjustment half keeps
 * no state, so a table built once can serve many rows. In the profile half a file is read into
 * memory, its header and tag table are measured against the byte count, and the header codes then
 * decide the result. Reading a tag entry makes no bounds check of its own, so the table must have
 * been measured first.
 */
#include "util/utl_color.h"

#include <cstring>

namespace {

// The weights add up to 1, so the saturation part of a matrix row adds up to 0 and, rounding
// aside, a grey pixel stays grey at any saturation.
constexpr double kWeights[3] = {0.3, 0.59, 0.11};

double Clamp100(SHORT v) { return v < -100 ? -100.0 : v > 100 ? 100.0 : static_cast<double>(v); }

LONG Fixed(double v) { return static_cast<LONG>(v * 65536.0); }

BYTE ClampByte(LONGLONG v) { return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<BYTE>(v); }

}  // namespace

INT utl_BuildColorAdjust(ColorAdjustTable* table, SHORT brightness, SHORT saturation,
                         SHORT contrast) {
  if (!table) return -1;
  const double b = Clamp100(brightness);
  const double s = Clamp100(saturation);
  const double c = Clamp100(contrast);
  // Contrast 100 gives a factor of 1.3 and an offset of -76.5: white becomes 331.5 - 76.5 = 255
  // and stays put, while darker greys get darker.
  const double lum = 1 + 0.003 * c;
  const double sat = s < 0 ? 1 + 0.005 * s : 1 + 0.01 * s;
  const double off = 0.5 * b + (1 - lum) * 255;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      table->matrix[i][j] = Fixed(lum * kWeights[j] + sat * ((i == j ? 1.0 : 0.0) - kWeights[j]));
    }
    table->offset[i] = Fixed(off);
  }
  return 0;
}

void utl_ApplyColorAdjust(const ColorAdjustTable* table, const BYTE* in, BYTE* out, DWORD count) {
  if (!in || !out) return;
  if (!table) {
    if (in != out) std::memmove(out, in, static_cast<size_t>(count) * 3);
    return;
  }
  for (DWORD n = 0; n < count; ++n) {
    const BYTE* p = in + static_cast<size_t>(n) * 3;
    // Pixels are blue, green, red; the matrix rows and columns red, green, blue.
    const LONGLONG rgb[3] = {p[2] * 257LL, p[1] * 257LL, p[0] * 257LL};
    BYTE result[3];
    for (int i = 0; i < 3; ++i) {
      // The factor 257 spreads a byte over 0 to 65535 and the shift by 2 leaves 14 fraction bits,
      // hence the 22 bits dropped below. At a factor of 1.0, 255 gives 16384 * 65535 >> 22 = 255.
      const LONGLONG sum = (table->matrix[i][0] >> 2) * rgb[0] +
                           (table->matrix[i][1] >> 2) * rgb[1] +
                           (table->matrix[i][2] >> 2) * rgb[2];
      result[i] = ClampByte((sum >> 22) + (table->offset[i] >> 16));
    }
    // The source bytes are already held in rgb, so writing over the same pixel is harmless.
    BYTE* q = out + static_cast<size_t>(n) * 3;
    q[0] = result[2];
    q[1] = result[1];
    q[2] = result[0];
  }
}

// ---- ICC profiles ------------------------------------------------------------

namespace {

constexpr size_t kIccHeadBytes = 132;  // the header and the tag count
constexpr size_t kIccTagBytes = 12;

}  // namespace

DWORD utl_IccRead32(const BYTE* p) {
  return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}

WORD utl_IccRead16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }

// The header fields are handed out before the size checks, so from 132 bytes on the caller gets
// them even with -3; utl_CheckIccProfile relies on this.
int utl_ReadIccLayout(const BYTE* bytes, size_t size, IccLayout* layout) {
  if (!bytes || !layout || size < kIccHeadBytes) return -3;
  IccLayout l{};
  l.profileBytes = utl_IccRead32(bytes);
  l.deviceClass = utl_IccRead32(bytes + 12);
  l.colorSpace = utl_IccRead32(bytes + 16);
  l.connectionSpace = utl_IccRead32(bytes + 20);
  l.signature = utl_IccRead32(bytes + 36);
  l.tagCount = utl_IccRead32(bytes + 128);
  *layout = l;
  // Sizes are added in 64 bits: no count or offset can wrap past the check.
  if (l.profileBytes < kIccHeadBytes || l.profileBytes > size) return -3;
  const unsigned long long tableEnd =
      kIccHeadBytes + static_cast<unsigned long long>(l.tagCount) * kIccTagBytes;
  if (tableEnd > l.profileBytes) return -3;
  for (DWORD i = 0; i < l.tagCount; ++i) {
    const IccTagEntry tag = utl_IccTag(bytes, i);
    if (static_cast<unsigned long long>(tag.offset) + tag.size > l.profileBytes) return -3;
  }
  return 0;
}

IccTagEntry utl_IccTag(const BYTE* bytes, DWORD index) {
  const BYTE* p = bytes + kIccHeadBytes + static_cast<size_t>(index) * kIccTagBytes;
  return {utl_IccRead32(p), utl_IccRead32(p + 4), utl_IccRead32(p + 8)};
}

int utl_ReadIccFile(LPCSTR path, BYTE** bytes, size_t* size) {
  if (!bytes || !size) return -3;
  *bytes = nullptr;
  *size = 0;
  if (!path) return -2;
  const HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -2;
  LARGE_INTEGER length{};
  BYTE* data = nullptr;
  DWORD got = 0;
  int result = 0;
  if (!GetFileSizeEx(file, &length) || length.QuadPart < 0 ||
      static_cast<unsigned long long>(length.QuadPart) > kIccMaxFileBytes) {
    result = -3;
  } else {
    const auto want = static_cast<DWORD>(length.QuadPart);
    // An empty file still gets one byte, so a null pointer means a failed allocation and nothing
    // else.
    data = static_cast<BYTE*>(GlobalAlloc(GPTR, want ? want : 1));
    // Read until the file ends: a file that shrank since its size was
    // taken is read as it now is.
    while (data && got < want) {
      DWORD n = 0;
      if (!ReadFile(file, data + got, want - got, &n, nullptr)) {
        result = -3;
        break;
      }
      if (n == 0) break;
      got += n;
    }
    if (!data) result = -3;
  }
  // A failed close is reported only if nothing failed earlier; the data is then freed as well, so
  // the caller owns memory only after 0.
  if (!CloseHandle(file) && result == 0) result = -4;
  if (result != 0) {
    if (data) GlobalFree(data);
    return result;
  }
  *bytes = data;
  *size = got;
  return 0;
}

int utl_CheckIccProfile(LPCSTR path) {
  if (!path) return -1;
  BYTE* bytes = nullptr;
  size_t size = 0;
  int result = utl_ReadIccFile(path, &bytes, &size);
  if (result != 0) return result;
  IccLayout layout{};
  // The outcome is kept and looked at last, so a wrong code in the header wins over a bad layout:
  // a truncated CMYK profile gives -6, not -3.
  const int fits = utl_ReadIccLayout(bytes, size, &layout);
  if (size < kIccHeadBytes) {
    result = -3;
  } else if (layout.signature != utl_IccCode("acsp")) {
    result = -5;
  } else if (layout.colorSpace != utl_IccCode("RGB ")) {
    result = -6;
  } else if (layout.connectionSpace != utl_IccCode("XYZ ") &&
             layout.connectionSpace != utl_IccCode("Lab ")) {
    result = -7;
  } else if (layout.deviceClass != utl_IccCode("mntr") &&
             layout.deviceClass != utl_IccCode("scnr")) {
    result = -6;
  } else if (fits != 0) {
    // A header that claims more than the file holds, or tags past its end:
    // the profile cannot be read whole.
    result = -3;
  }
  GlobalFree(bytes);
  return result;
}
