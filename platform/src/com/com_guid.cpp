// GUIDs: new ones, and their two text forms (braced upper-case for COM,
// bare lower-case for RPC).
#include "platform_shared/utf.h"

#include <platform/win32.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr size_t kUuidChars = 36;  // xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx

// Prints the fields as numbers, so the text does not depend on their byte order in memory. Zero
// padding keeps the length at 36: a Data1 of 0x1A prints as 0000001A.
std::string Format(const GUID& g, bool upper) {
  char text[kUuidChars + 1];
  std::snprintf(text, sizeof text,
                upper ? "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X"
                      : "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// Takes either case, so parsing accepts both text forms; -1 marks anything that is not a hex
// digit.
int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// The 36-character form, exactly; any other length or character is refused.
template <typename Char>
std::optional<GUID> Parse(std::basic_string_view<Char> text) {
  if (text.size() != kUuidChars) return std::nullopt;
  BYTE bytes[16];
  size_t out = 0;
  for (size_t i = 0; i < kUuidChars;) {
    // The groups between dashes have even lengths, so stepping by two lands exactly on each dash
    // (9, 11, 13) and a pair never straddles one. The last pair is at 34 and 35, inside the
    // checked length.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int high = HexDigit(static_cast<char32_t>(text[i]));
    const int low = HexDigit(static_cast<char32_t>(text[i + 1]));
    if (high < 0 || low < 0) return std::nullopt;
    bytes[out++] = static_cast<BYTE>(high * 16 + low);
    i += 2;
  }
  GUID g{};
  // The text has the highest byte first, so 12 34 56 78 becomes 0x12345678 on any host. Data4 is a
  // byte array and keeps the text's order.
  g.Data1 = (DWORD{bytes[0]} << 24) | (DWORD{bytes[1]} << 16) | (DWORD{bytes[2]} << 8) | bytes[3];
  g.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  return g;
}

// Fills all 16 bytes from a random device kept per thread, so threads do not share one, then
// overwrites the version and variant bits.
GUID Random() {
  static thread_local std::random_device device;
  GUID g{};
  auto* bytes = reinterpret_cast<BYTE*>(&g);
  for (size_t i = 0; i < sizeof g; i += 4) {
    const unsigned value = device();
    std::memcpy(bytes + i, &value, 4);
  }
  // Only the top digit is replaced: 0xABCD becomes 0x4BCD.
  g.Data3 = static_cast<WORD>((g.Data3 & 0x0FFF) | 0x4000);        // version 4
  // The top two bits become 10, so 0xFF turns into 0xBF and this byte's first digit is 8, 9, A or
  // B.
  g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);     // RFC 4122 variant
  return g;
}

}  // namespace

extern "C" {

HRESULT WINAPI CoCreateGuid(GUID* guid) {
  if (guid == nullptr) return E_INVALIDARG;
  *guid = Random();
  return S_OK;
}

int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR text, int size) {
  std::u16string braced = u"{";
  braced += plat::FromUtf8(Format(guid, true));
  braced += u'}';
  // The size counts characters, including the terminating NUL. The braced form needs 39, so a size
  // of 38 returns 0 and writes nothing.
  if (text == nullptr || size < static_cast<int>(braced.size() + 1)) return 0;
  std::memcpy(text, braced.c_str(), (braced.size() + 1) * sizeof(WCHAR));
  return static_cast<int>(braced.size() + 1);
}

// Requires the braced form, 38 characters in all, and writes the result only after the whole text
// has parsed.
HRESULT WINAPI CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (text == nullptr || clsid == nullptr) return E_INVALIDARG;
  std::u16string_view view(text);
  // The length is compared first, so front() and back() are not reached for an empty string.
  if (view.size() != kUuidChars + 2 || view.front() != u'{' || view.back() != u'}')
    return CO_E_CLASSSTRING;
  auto parsed = Parse(view.substr(1, kUuidChars));
  if (!parsed) return CO_E_CLASSSTRING;
  *clsid = *parsed;
  return S_OK;
}

// Parses as CLSIDFromString does, but reports malformed text as E_INVALIDARG.
HRESULT WINAPI IIDFromString(LPCOLESTR text, LPIID iid) {
  HRESULT hr = CLSIDFromString(text, iid);
  return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}

RPC_STATUS WINAPI UuidCreate(UUID* uuid) {
  if (uuid == nullptr) return ERROR_INVALID_PARAMETER;
  *uuid = Random();
  return RPC_S_OK;
}

// Also gives UuidFromStringW and UuidFromStringA their result for a null text.
RPC_STATUS WINAPI UuidCreateNil(UUID* uuid) {
  if (uuid == nullptr) return ERROR_INVALID_PARAMETER;
  *uuid = GUID_NULL;
  return RPC_S_OK;
}

// Hands the caller a new string, to be released with RpcStringFreeW, which uses the matching task
// allocator. On failure the caller's pointer is left as it was.
RPC_STATUS WINAPI UuidToStringW(const UUID* uuid, RPC_WSTR* text) {
  if (uuid == nullptr || text == nullptr) return ERROR_INVALID_PARAMETER;
  const std::u16string wide = plat::FromUtf8(Format(*uuid, false));
  auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return ERROR_OUTOFMEMORY;
  std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  *text = copy;
  return RPC_S_OK;
}

RPC_STATUS WINAPI UuidToStringA(const UUID* uuid, RPC_CSTR* text) {
  if (uuid == nullptr || text == nullptr) return ERROR_INVALID_PARAMETER;
  const std::string narrow = Format(*uuid, false);
  // The bare form is plain ASCII, so one byte per character plus the NUL is enough.
  auto* copy = static_cast<unsigned char*>(CoTaskMemAlloc(narrow.size() + 1));
  if (copy == nullptr) return ERROR_OUTOFMEMORY;
  std::memcpy(copy, narrow.c_str(), narrow.size() + 1);
  *text = copy;
  return RPC_S_OK;
}

// Expects the bare form, so braces are refused. A null text is no error and yields the nil UUID;
// malformed text leaves the output unchanged.
RPC_STATUS WINAPI UuidFromStringW(RPC_WSTR text, UUID* uuid) {
  if (uuid == nullptr) return ERROR_INVALID_PARAMETER;
  if (text == nullptr) return UuidCreateNil(uuid);
  auto parsed = Parse(std::u16string_view(text));
  if (!parsed) return RPC_S_INVALID_STRING_UUID;
  *uuid = *parsed;
  return RPC_S_OK;
}

RPC_STATUS WINAPI UuidFromStringA(RPC_CSTR text, UUID* uuid) {
  if (uuid == nullptr) return ERROR_INVALID_PARAMETER;
  if (text == nullptr) return UuidCreateNil(uuid);
  auto parsed = Parse(std::string_view(reinterpret_cast<const char*>(text)));
  if (!parsed) return RPC_S_INVALID_STRING_UUID;
  *uuid = *parsed;
  return RPC_S_OK;
}

// Takes the address of the caller's pointer so that it can be cleared and does not keep pointing
// at freed text.
RPC_STATUS WINAPI RpcStringFreeW(RPC_WSTR* text) {
  if (text == nullptr) return ERROR_INVALID_PARAMETER;
  CoTaskMemFree(*text);
  *text = nullptr;
  return RPC_S_OK;
}

RPC_STATUS WINAPI RpcStringFreeA(RPC_CSTR* text) {
  if (text == nullptr) return ERROR_INVALID_PARAMETER;
  CoTaskMemFree(*text);
  *text = nullptr;
  return RPC_S_OK;
}

}  // extern "C"
