// Direct fax: the destinations a job is sent to, and the loop that makes
// one complete job per recipient when every recipient has a cover sheet
// of his own.
#pragma once

#include <platform/win32.h>

struct Pdev;

// Reads the job's fax settings into the device context: cover-only,
// cover sheet and its kind, the recipient count and whether each
// recipient gets a job of his own.
int job_ReadFaxSettings(Pdev* pdev);
// Takes a checked copy of the destination list handed over by the user
// interface (replacing the one held) and reads the fax settings. -1 for a
// missing block or a list that is none; 0 without effect on a model
// without direct fax.
int job_SetFaxSendList(Pdev* pdev, DWORD size, const void* block);
// At the first output of a fax job that is not one job per recipient:
// the cover sheet of the first recipient (with the common recipient text
// when one cover is for all), when the job has one. -1 when it fails or
// the job has no list.
int job_PrintFirstCoverSheet(Pdev* pdev);
// At the first output of a job sent once per recipient: the media size of
// the job's sheet, which every recipient's cover sheet prints on. -1 when
// the sheet has no media size.
int job_PrepareFaxSheet(Pdev* pdev);
// At the document's end of a job with one job per recipient: the recorded
// document sent once per recipient, each in a job with its own header
// (the first in the document's spool job, the others in spool jobs of
// their own on the same printer). A failed recipient does not stop the
// others; -1 when any failed.
int job_FaxRecipientLoop(Pdev* pdev);
