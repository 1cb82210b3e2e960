// Small services of the job engine: one setting of the device context by
// its DDMID, the name of the job's owner, and the spooler job id.
#pragma once

#include <platform/win32.h>

#include "job/pjl.h"

struct Pdev;

// Characters of an owner name, without its NUL.
inline constexpr DWORD kJobOwnerChars = PJL_OWNER_CHARS;

// The setting as a 16-bit or 32-bit value; 0 when it cannot be read.
WORD job_GetSettingWord(Pdev* pdev, WORD ddmid);
LONG job_GetSettingLong(Pdev* pdev, WORD ddmid);
// The setting's text inside the Pdev's SettingsBuffer or PrinterData block,
// or none when it cannot be read.
const WCHAR* job_GetSettingString(Pdev* pdev, WORD ddmid);

// The name of the job's owner into `name` (kJobOwnerChars + 1 characters,
// cut and terminated): the user of the calling thread; when that is
// "SYSTEM" (a service printing) or cannot be read, the owner the spooler
// recorded for the job (`jobOwner`, none when unknown); only a service job
// with no other owner takes the Winlogon "DefaultUserName" of the machine,
// the user who last logged on. Answers 0 when a name was found, -1 with an
// empty name when not.
int job_OwnerName(WCHAR* name, const WCHAR* jobOwner);

// Stores the job id and a zero word after it in `place` (two 32-bit
// words); 0, or -1 without a place.
int job_StoreJobId(DWORD* place, DWORD jobId);

// Does nothing; the job engine calls it where a step has nothing to do.
int job_NoOp();
