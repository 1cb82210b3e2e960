// Shared inside the DescriptionDb layer only.
#pragma once

#include "description/ddd_db.h"

inline void ddb_SetStatus(WORD* status, WORD value) {
  if (status != nullptr) *status = value;
}

// The option of ddmid whose value equals *value (kind 13 or 14), for the
// caller to release; null with *status when the setting has none.
DescriptionRecord* ddb_FindOptionOfValue(DescriptionDb* db, WORD ddmid, const ULONGLONG* value,
                                         WORD* status);
