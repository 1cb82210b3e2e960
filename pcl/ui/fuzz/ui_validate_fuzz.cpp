// Typed text and the hexadecimal class lists: the first byte picks the
// flags and decimals, the rest is the text (UTF-16, any units, unpaired
// surrogates included) checked, parsed and cut as the edits do.
#include "sheet/ui_validate.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const WORD flags = static_cast<WORD>(data[0] << 4 | (data[0] & 0x3));
  const WORD decimals = data[0] >> 5;
  std::u16string text((size - 1) / 2, u'\0');
  std::memcpy(text.data(), data + 1, text.size() * 2);
  // Lists as the resource strings give them: the text read as hex values.
  std::vector<BYTE> list(static_cast<size_t>(ui_ParseHexBytes(text.c_str(), nullptr, 0)) + 4, 0);
  ui_ParseHexBytes(text.c_str(), list.data(), static_cast<INT>(list.size()) - 4);
  ui_ValidateTextChars(text.c_str(), list.data(), list.data(), list.data(), list.data(), flags,
                       decimals);
  ui_ValidateTextChars(text.c_str(), nullptr, nullptr, nullptr, nullptr, flags, decimals);
  std::string ansi(data + 1, data + size);
  INT value = 0;
  ui_ParseDecimalAnsi(ansi.c_str(), &value);
  ui_ParseFixedPoint(ansi.c_str(), &value, decimals, flags);
  std::vector<char> prepared(ansi.size() + 1);
  INT length = static_cast<INT>(ansi.size());
  ui_PrepareNumberText(flags, decimals, ansi.c_str(), &length, prepared.data(),
                       static_cast<INT>(prepared.size()));
  LPWSTR shown = nullptr;
  if (ui_FormatFixedPoint(&shown, decimals, TRUE, flags | UI_EDIT_FIXED_DECIMALS, value)) GlobalFree(shown);
  std::u16string cut = text;
  ui_TruncateAnsiBytes(data[0], cut.data());
  LPWSTR between = nullptr;
  INT betweenLength = 0;
  if (ui_ExtractBetween(&between, &betweenLength, text.c_str(), u'(', u')')) GlobalFree(between);
  return 0;
}
