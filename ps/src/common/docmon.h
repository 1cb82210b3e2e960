// The notice a document-monitor service would receive about each job. The
// system has no such transport: the notice never opens and nothing is sent,
// but the plug-ins call it in its order all the same.
#pragma once

#include <platform/win32.h>

class DevmodeValue;
class JobInfo;

inline constexpr DWORD kDocMonJobPartBytes = 608;
inline constexpr DWORD kDocMonStatusPartBytes = 812;

class DocMonitorNotice {
 public:
  DocMonitorNotice();
  ~DocMonitorNotice() { Close(); }
  DocMonitorNotice(const DocMonitorNotice&) = delete;
  DocMonitorNotice& operator=(const DocMonitorNotice&) = delete;

  void Clear();
  BOOL Prepare(JobInfo* job, DevmodeValue* values);
  BOOL Open();
  BOOL Stamp();
  BOOL Commit();
  BOOL IsDocMonitorAvailable() const;
  void Close();

  const BYTE* job_part() const { return job_part_; }
  const BYTE* status_part() const { return status_part_; }

 private:
  void FillFromJobInfo(JobInfo* job);
  void FillFromDevmode(DevmodeValue* values);

  HANDLE transport_ = nullptr;
  BYTE job_part_[kDocMonJobPartBytes];
  BYTE status_part_[kDocMonStatusPartBytes];
  DWORD delay_seconds_ = 0;
  BOOL staple_notice_ = FALSE;
  char name_prefix_[32] = {};
  BOOL sent_ = FALSE;
  WORD start_time_ = 0;
  DWORD job_kind_ = 0;
};
