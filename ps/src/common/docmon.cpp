// The document-monitor notice without a transport.
#include "docmon.h"

#include "dmvalue.h"
#include "jobinfo.h"
#include "prnutil.h"
#include "ps_core.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Keeps a two-part job notice and the order in which it is sent: Prepare opens the transport and
// fills the notice, Stamp sends the job part, and Commit sends the status part only after a
// successful Stamp. transport_ and sent_ carry that order between the calls. While the handle is
// null, Prepare fails before filling anything and Commit returns FALSE.
void Put32(BYTE* p, DWORD v) { std::memcpy(p, &v, 4); }

// The transport's operations: none exists here, so each is the shared
// empty body.
HANDLE TransportOpen() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(StubReturnZero())); }
BOOL TransportSend(HANDLE, const BYTE*, DWORD) { return StubReturnZero(); }
void TransportClose(HANDLE) { StubReturnZero(); }

}  // namespace

DocMonitorNotice::DocMonitorNotice() { Clear(); }

// Leaves transport_ alone, so an open handle must go through Close, which releases it before
// clearing.
void DocMonitorNotice::Clear() {
  std::memset(job_part_, 0, sizeof(job_part_));
  std::memset(status_part_, 0, sizeof(status_part_));
  Put32(job_part_, kDocMonJobPartBytes);
  Put32(job_part_ + 4, 1);
  Put32(job_part_ + 8, 3);
  Put32(job_part_ + 12, 11);
  Put32(status_part_, kDocMonStatusPartBytes);
  delay_seconds_ = 0;
  staple_notice_ = FALSE;
  name_prefix_[0] = 0;
  sent_ = FALSE;
  start_time_ = 0;
  job_kind_ = 0;
}

BOOL DocMonitorNotice::Prepare(JobInfo* job, DevmodeValue* values) {
  // Must come before the fill steps, because Open calls Close and so wipes the fields.
  if (!Open()) {
    return FALSE;
  }
  FillFromJobInfo(job);
  FillFromDevmode(values);
  return TRUE;
}

BOOL DocMonitorNotice::Open() {
  Close();
  transport_ = TransportOpen();
  return transport_ != nullptr;
}

void DocMonitorNotice::FillFromJobInfo(JobInfo* job) {
  if (job == nullptr) {
    return;
  }
  char target[129] = {};
  std::snprintf(target, sizeof(target), "%s.%s", name_prefix_,
                reinterpret_cast<const char*>(status_part_ + 4));
  job->SetItemAnsi(JOBINFO_DOCMON_TARGET, target);
}

void DocMonitorNotice::FillFromDevmode(DevmodeValue* values) {
  if (values == nullptr) {
    return;
  }
  char job_type[32] = {};
  if (values->Get("$JobType", DMTYPE_KEYWORD, job_type, sizeof(job_type), FALSE)) {
    // Unlisted job types give 0. Stamp tests for 5, the "Delay" case, to work out a waiting time.
    job_kind_ = std::strcmp(job_type, "Secure") == 0   ? 3
                : std::strcmp(job_type, "Proof") == 0  ? 4
                : std::strcmp(job_type, "Delay") == 0  ? 5
                                                       : 0;
  }
  // Starts at 0 so that a failed Get means no notice; a bit is written as a full DWORD.
  DWORD staple = 0;
  values->Get("$StapleNotificationForDocMon", DMTYPE_BIT, &staple, sizeof(staple), FALSE);
  staple_notice_ = staple != 0;
  values->Get("$StartPrintTime", DMTYPE_UINT16, &start_time_, sizeof(start_time_), FALSE);
}

BOOL DocMonitorNotice::Stamp() {
  if (transport_ == nullptr) {
    return sent_;
  }
  const time_t now = time(nullptr);
  if (job_kind_ == 5) {
    if (const struct tm* next = NextTimeOfDay(now, start_time_)) {
      // mktime normalises its argument in place, so it gets a copy.
      struct tm copy = *next;
      const time_t at = mktime(&copy);
      // A time that is not in the future gives 0 and not a wrapped unsigned difference.
      delay_seconds_ = at > now ? static_cast<DWORD>(at - now) : 0;
    }
  }
  sent_ = TransportSend(transport_, job_part_, sizeof(job_part_));
  return sent_;
}

BOOL DocMonitorNotice::Commit() {
  if (transport_ == nullptr || !sent_) {
    return FALSE;
  }
  return TransportSend(transport_, status_part_, sizeof(status_part_));
}

BOOL DocMonitorNotice::IsDocMonitorAvailable() const { return FALSE; }

void DocMonitorNotice::Close() {
  if (transport_ != nullptr) {
    TransportClose(transport_);
    transport_ = nullptr;
  }
  Clear();
}
