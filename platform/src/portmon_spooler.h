// What the spooler side of the print monitors shares with the rest of the
// layer.
#pragma once
#include <platform/win/types.h>

#include <string>
#include <utility>
#include <vector>

namespace plat {

// The ports of the platform's port monitor: name and monitor name each.
std::vector<std::pair<std::u16string, std::u16string>> ListedPorts();
// SetJobW tells the spooler's record of job commands.
void RecordJobControl(DWORD job_id, DWORD command);
// Sets and clears bits of a job's status as the spooler's port thread does;
// false when the job is unknown.
bool SetJobStatusBits(DWORD job_id, DWORD set, DWORD clear);

}  // namespace plat
