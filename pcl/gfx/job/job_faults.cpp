// Alone in its file so that a test executable can link its own
// job_ObjectFails in place of this one.
#include "job/job_objects.h"

bool job_ObjectFails(JobObject) { return false; }
