// Device queries (records of kind 22) read for what they make of a
// printer's answers: the {device answer, setting value} pairs a query maps
// an integer answer through, and the setting a description reads from the
// answer to one keyword. The installable options page's fetch and the
// print command read a printer's installed options through them alike.
#pragma once

#include "description/ddd.h"
#include "description/ddd_db.h"

#include <vector>

// The query kind and flag of a device query that maps an integer answer
// through its pairs.
inline constexpr BYTE DDD_QUERY_MAPPED = 129;
inline constexpr WORD DDD_QUERY_VALUE_MAPPED = 0x80;

struct DeviceAnswerPair {
  LONG device;        // the printer's answer
  ULONGLONG setting;  // the setting's value for it
};

// The pairs of `query`, in order: false when its values are not pairs of
// numbers (an odd count, or a text among them).
bool ddd_ReadAnswerPairs(const DeviceQueryRecord& query, std::vector<DeviceAnswerPair>* pairs);

// What the description makes of a printer's integer answer to `keyword`:
// the first value-mapped query asking that keyword names the setting
// (*setting) and pairs the answer with its value (*value). false when no
// such query reads the keyword, when its pairs hold no such answer (the
// setting then stays as it is), or when the records cannot be read.
bool ddd_MapDeviceAnswer(DescriptionDb* db, LPCWSTR keyword, LONG answer, WORD* setting,
                         ULONGLONG* value);
