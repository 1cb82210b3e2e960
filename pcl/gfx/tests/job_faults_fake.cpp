// The tests' answer to job_ObjectFails, linked in place of the library's
// (which never fails a maker), so that a test can make one step of a job's
// start fail.
#include "job_fixture.h"

namespace {

std::optional<JobObject> g_failing;

}  // namespace

bool job_ObjectFails(JobObject object) { return g_failing == object; }

namespace jobtest {

void FailJobObject(std::optional<JobObject> object) { g_failing = object; }

}  // namespace jobtest
