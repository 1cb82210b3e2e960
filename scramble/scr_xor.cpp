// XOR scrambling with the shared 4-byte key, and where that key comes from.
#include "scr_bytes.h"

#include <algorithm>
#include <iterator>

void scr_GetKey(BYTE key[4]) {
  std::copy(std::begin(SCR_DEFAULT_KEY), std::end(SCR_DEFAULT_KEY), key);
  HKEY hkey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SCR_KEY_PATH, 0, KEY_READ, &hkey) != ERROR_SUCCESS) {
    return;
  }
  BYTE stored[4] = {};
  DWORD type = 0;
  DWORD size = sizeof(stored);
  const LONG rc = RegQueryValueExW(hkey, SCR_KEY_VALUE, nullptr, &type, stored, &size);
  RegCloseKey(hkey);
  // Only a value of exactly four bytes is a key; anything else would make
  // components disagree on what a scrambled text means.
  if (rc == ERROR_SUCCESS && type == REG_BINARY && size == sizeof(stored)) {
    std::copy(std::begin(stored), std::end(stored), key);
  }
}

INT scr_XorScramble(const BYTE* input, INT length, BYTE* output, INT* produced, INT capacity) {
  if (input == nullptr || output == nullptr || produced == nullptr) {
    return SCR_ERR_POINTER;
  }
  if (length <= 0 || capacity <= 0) {
    return SCR_ERR_LENGTH;
  }
  BYTE key[4];
  scr_GetKey(key);
  *produced = 0;
  for (INT start = 0; start < length; start += 4) {
    const INT group = std::min(4, length - start);
    // Each group is checked before it is written, so a short output keeps
    // whole groups only.
    if (static_cast<LONGLONG>(*produced) + group > capacity) {
      return SCR_ERR_CAPACITY;
    }
    for (INT i = 0; i < group; ++i) {
      output[start + i] = static_cast<BYTE>(input[start + i] ^ key[i]);
    }
    *produced += group;
  }
  return SCR_OK;
}
