// Reading one setting as a number or a text, the way the job engine reads
// every setting: by DDMID through the settings manager, the stored form
// widened by its value type. Shared by the job engine's files only.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

struct SettingReader {
  SettingsBuffer* settings;
  PrinterData* printerData;

  // The value widened with its sign (unsigned forms stay positive);
  // false when the setting cannot be read or is no number.
  bool Get(WORD ddmid, LONGLONG* value) const;
  // The value, or `fallback` when it cannot be read.
  LONGLONG Num(WORD ddmid, LONGLONG fallback = 0) const;
  // The setting's text; none when it cannot be read or is no text.
  const WCHAR* Text(WORD ddmid) const;
  bool HasText(WORD ddmid) const;
};

// Feature bit n of the model's two feature words.
bool job_HasFeature(const DWORD featureWords[2], int bit);
