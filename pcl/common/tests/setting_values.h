// Writing settings in tests through the real settings manager: a number in
// the type and size the setting is read in, or a text.
#pragma once

#include "description/dm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

namespace setting_testing {

inline void PutNumber(WORD ddmid, LONGLONG number, SettingsBuffer* settings,
                      PrinterData* printerData = nullptr) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  ASSERT_EQ(dm_GetValue(ddmid, settings, printerData, &type, &size, &value), 0) << ddmid;
  // Only the setting's own bytes: a negative number must not fill the slot above them.
  value = 0;
  std::memcpy(&value, &number, size > 0 && size < LONG(sizeof value) ? size_t(size) : sizeof value);
  ASSERT_EQ(dm_SetValue(ddmid, settings, printerData, type, size, &value), 0) << ddmid;
}

inline void PutText(WORD ddmid, std::u16string_view text, SettingsBuffer* settings,
                    PrinterData* printerData = nullptr) {
  // The manager reads the text up to its terminator: hand it a terminated copy.
  const std::u16string terminated(text);
  const ULONGLONG value = reinterpret_cast<ULONGLONG>(terminated.c_str());
  ASSERT_EQ(dm_SetValue(ddmid, settings, printerData, VALTYPE_STRING,
                        LONG((terminated.size() + 1) * 2), &value),
            0)
      << ddmid;
}

}  // namespace setting_testing
