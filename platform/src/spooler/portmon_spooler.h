// What the spooler side of the print monitors shares with the rest of the
// layer.
#pragma once
#include <platform/win/types.h>

#include <string>
#include <utility>
#include <vector>

namespace plat {

// Whether the printer of a TCP port's open document took nothing for the
// port's write time-out (the writes the monitors above offer then fail).
bool PortStalled(const std::u16string& port);
// The ports of the platform's port monitor: name and monitor name each.
std::vector<std::pair<std::u16string, std::u16string>> ListedPorts();
// SetJobW tells the spooler's record of job commands.
void RecordJobControl(DWORD job_id, DWORD command);
// Sets and clears bits of a job's status as the spooler's port thread does;
// false when the job is unknown.
bool SetJobStatusBits(DWORD job_id, DWORD set, DWORD clear);

// A value of printer data that the spooler does not hold, asked of the
// language monitor on the printer's port (GetPrinterDataFromPort with the
// value name), the port opened as the spooler opens it. False when the
// printer's driver names no language monitor or the monitor answers no
// value names; otherwise *result is what the call says (ERROR_SUCCESS when
// it succeeded, else its last error) and *needed the size it reported.
bool PrinterDataFromPort(const std::u16string& printer, const std::u16string& value_name,
                         BYTE* data, DWORD size, DWORD* needed, DWORD* result);

// Something the spooler was told in this process (a job's record set, a
// port's status, the port thread's marks on a job): waiters on
// ctl::AwaitSpoolerNews look again.
void NoteSpoolerNews();
// The platform clock was moved by hand: waiters on ctl::AwaitSpoolerNews
// look at it again, as every other wait does.
void SpoolerClockMoved();

// Whether a peer the test watches (ctl::WatchPeer) is running now: a
// waiter on a fixed clock leaves the clock alone meanwhile, so that the
// peer's answer is never late. Kept with the socket waits.
bool PeersAtWork();
// Whether a thread of this process other than the caller runs or is ready
// to run (the host's process table): while none does, nothing is under
// way whose own deadline a move of a fixed clock could outrun.
bool OthersRunning();

}  // namespace plat
