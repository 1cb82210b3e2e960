// RAW jobs: StartDocPrinterW to EndDocPrinterW or AbortPrinter, the job
// queue seen through GetJobW, SetJobW and EnumJobsW, and the control side's
// view of every job. Each job is two files in "spool/jobs" under the system
// root: "<id>.spl" with its bytes and "<id>.job", a value store with what
// the spooler knows of it. Every change to a ".job" store touches only the
// fields its caller owns, so changes from several processes merge.
#include "spooler/printers.h"

#include "spooler/portmon_spooler.h"

#include "spooler/spool_pack.h"
#include "stores/file_object.h"
#include "stores/temp_files.h"
#include "system/state.h"
#include "system/text_case.h"
#include "platform_shared/utf.h"

#include <platform/control.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// A document open on a printer handle.
struct JobSession {
  DWORD id = 0;
  std::u16string printer_key;
  std::shared_ptr<ValueStore> store;
  int fd = -1;
  DWORD pages = 0;
  ULONGLONG size = 0;
  std::vector<DWORD> writes;
  std::vector<DWORD> written;
  DWORD write_error = 0;  // of the first write that failed

  ~JobSession() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

namespace {

// What the ".job" store of a job holds.
struct JobRecord {
  DWORD id = 0;
  std::u16string printer, document, datatype, output_file, user, machine, status_text, submitted;
  DWORD status = 0, priority = DEF_PRIORITY, pages = 0, reports = 0;
  ULONGLONG size = 0;
  std::vector<DWORD> writes, written;
  DWORD write_error = 0;
  std::u16string state;  // "spooling", "ended" or "aborted"
  bool queued = false;
};

std::mutex g_jobs_lock;  // guards the sessions and the fault below
std::map<DWORD, std::shared_ptr<JobSession>> g_live;
unsigned long long g_job_removals = 0;  // times this process took job files away

// A printer's queue as counted inside a store snapshot (QueuedJobCount).
struct QueueCount {
  unsigned long long snapshot = 0, writes = 0, removals = 0;
  DWORD jobs = 0;
};
std::map<std::u16string, QueueCount> g_queue_counts;  // by printer key
const ResetHook g_reset_queue_counts([] {
  std::lock_guard guard(g_jobs_lock);
  g_queue_counts.clear();
});
ctl::WritePrinterFault g_fault;
bool g_fault_set = false;
DWORD g_fault_calls = 0;

const ResetHook g_reset([] {
  std::lock_guard guard(g_jobs_lock);
  g_live.clear();
  g_fault_set = false;
  g_fault_calls = 0;
});

std::filesystem::path JobsFolder() { return SpoolFolder() / "jobs"; }

// Each process that spools holds a lock of its own on the root for as long
// as it lives, and its jobs name it: a job whose spool file nobody holds
// and whose process has let go of its lock (it ended, or was killed) has
// nobody left to send it or take it away, whatever its state.
std::filesystem::path OwnerLockFile(long owner) {
  return SpoolFolder() / "owners" / (std::to_string(owner) + ".lock");
}

struct OwnerLock {
  int fd = -1;
  long pid = 0;
  std::filesystem::path file;
  // A process that ends in order takes its lock file with it (removed
  // while held, so nobody else's lock is lost).
  ~OwnerLock() {
    if (fd >= 0 && pid == static_cast<long>(::getpid())) {
      ::unlink(file.c_str());
      ::close(fd);
    }
  }
};
OwnerLock g_owner;  // guarded by g_jobs_lock

// This process's owner lock on the root in force; its number, 0 when the
// lock cannot be had (its jobs then name no owner). Call with g_jobs_lock.
long HoldOwnerLock() {
  const long pid = static_cast<long>(::getpid());
  const std::filesystem::path file = OwnerLockFile(pid);
  if (g_owner.fd >= 0 && g_owner.pid == pid && g_owner.file == file) return pid;
  // Another root (the old one's lock goes), or a forked child holding its
  // parent's lock: a lock of its own.
  if (g_owner.fd >= 0 && g_owner.pid == pid) {
    ::unlink(g_owner.file.c_str());
    ::close(g_owner.fd);
  }
  g_owner.fd = -1;
  g_owner.pid = 0;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // A sweep removes the lock file of an owner that is gone while it holds
  // it: the lock counts only on the file the name still leads to.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = OpenRootFile(file, O_RDWR | O_CREAT, 0644, ctl::HostOperation::kLock);
    if (fd < 0) return 0;
    struct stat held {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return 0;
    }
    if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      g_owner.fd = fd;
      g_owner.pid = pid;
      g_owner.file = file;
      return pid;
    }
    ::close(fd);
  }
  return 0;
}

// Whether the process that owns a job still holds its lock. The lock file
// of one that is gone goes too, removed while it is held here.
bool OwnerAlive(long owner) {
  if (owner == 0) return true;  // unknown: kept
  const std::filesystem::path file = OwnerLockFile(owner);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (!held) ::unlink(file.c_str());
  ::close(fd);
  return held;
}

std::filesystem::path JobFile(DWORD id, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%08u.%s", id, extension);
  return JobsFolder() / name;
}

std::u16string NumberList(const std::vector<DWORD>& numbers) {
  std::string text;
  for (DWORD n : numbers) {
    if (!text.empty()) {
      text.push_back(' ');
    }
    text += std::to_string(n);
  }
  return FromUtf8(text);
}

std::vector<DWORD> ParseNumberList(const std::u16string& list) {
  std::string text = ToUtf8(list);
  std::vector<DWORD> numbers;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    DWORD n = 0;
    auto [next, ec] = std::from_chars(at, end, n);
    if (ec != std::errc()) {
      break;
    }
    numbers.push_back(n);
    at = next;
    while (at < end && *at == ' ') {
      ++at;
    }
  }
  return numbers;
}

void PutText(StoreKey& root, std::u16string_view name, std::u16string_view text) {
  root.PutValue(name, REG_SZ, StringBytes(text));
}

void PutNumber(StoreKey& root, std::u16string_view name, DWORD n) {
  root.PutValue(name, REG_DWORD, DwordBytes(n));
}

// The fields a session owns, written while the job spools and when it ends.
void PutProgress(StoreKey& root, const JobSession& s) {
  PutNumber(root, u"Pages", s.pages);
  root.PutValue(u"Size", REG_QWORD, QwordBytes(s.size));
  PutText(root, u"Writes", NumberList(s.writes));
  PutText(root, u"Written", NumberList(s.written));
  if (s.write_error != 0) {
    PutNumber(root, u"WriteError", s.write_error);
  }
}

JobRecord ReadRecord(DWORD id, const StoreKey& root) {
  JobRecord r;
  auto text = [&](std::u16string_view name) { return StringOf(root.FindValue(name)); };
  r.id = id;
  r.printer = text(u"Printer");
  r.document = text(u"Document");
  r.datatype = text(u"Datatype");
  r.output_file = text(u"OutputFile");
  r.user = text(u"User");
  r.machine = text(u"Machine");
  r.status_text = text(u"StatusText");
  r.submitted = text(u"Submitted");
  r.state = text(u"State");
  r.status = DwordOf(root.FindValue(u"Status"));
  r.priority = DwordOf(root.FindValue(u"Priority"), DEF_PRIORITY);
  r.pages = DwordOf(root.FindValue(u"Pages"));
  r.reports = DwordOf(root.FindValue(u"Reports"));
  r.queued = DwordOf(root.FindValue(u"Queued")) != 0;
  r.size = QwordOf(root.FindValue(u"Size"));
  r.writes = ParseNumberList(text(u"Writes"));
  r.written = ParseNumberList(text(u"Written"));
  r.write_error = DwordOf(root.FindValue(u"WriteError"));
  return r;
}

// The job of an id on disk, with the progress of this process's open
// document laid over it; nothing when its record cannot be read. Call with
// g_jobs_lock held.
std::optional<JobRecord> OneJob(DWORD id) {
  JobRecord r;
  std::error_code ec;
  if (!std::filesystem::exists(JobFile(id, "job"), ec) ||
      ValueStore(JobFile(id, "job")).Read([&](const StoreKey& root) -> LONG {
        r = ReadRecord(id, root);
        return ERROR_SUCCESS;
      }) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (auto live = g_live.find(id); live != g_live.end()) {
    r.pages = live->second->pages;
    r.size = live->second->size;
    r.writes = live->second->writes;
    r.written = live->second->written;
    r.write_error = live->second->write_error;
  }
  return r;
}

// Every job on disk, by id, as OneJob reads it. Call with g_jobs_lock held.
std::vector<JobRecord> AllJobs() {
  std::vector<DWORD> ids;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(JobsFolder(), ec)) {
    const auto name = entry.path().filename().string();
    DWORD id = 0;
    auto [end, parse] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (parse == std::errc() && std::string_view(end) == ".job" && id != 0) {
      ids.push_back(id);
    }
  }
  std::sort(ids.begin(), ids.end());
  std::vector<JobRecord> jobs;
  for (DWORD id : ids) {
    if (auto r = OneJob(id)) {
      jobs.push_back(std::move(*r));
    }
  }
  return jobs;
}

std::vector<JobRecord> QueueOf(const std::u16string& printer_key) {
  std::vector<JobRecord> queue;
  for (auto& r : AllJobs()) {
    if (r.queued && FoldedName(r.printer) == printer_key) {
      queue.push_back(std::move(r));
    }
  }
  return queue;
}

// A new job id: one more than every id handed out on this root, kept in
// "next-id" under a lock so that processes never share an id.
// 0 with errno set when the system refused the file (the refusal noted).
DWORD NewJobId() {
  std::error_code ec;
  std::filesystem::create_directories(JobsFolder(), ec);
  const std::filesystem::path file = JobsFolder() / "next-id";
  int fd = OpenRootFile(file, O_RDWR | O_CREAT, 0644, ctl::HostOperation::kWrite);
  if (fd < 0) {
    return 0;
  }
  DWORD id = 0;
  int err = 0;
  if (::flock(fd, LOCK_EX) == 0) {
    char text[16] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    DWORD next = 1;
    if (n > 0) {
      std::from_chars(text, text + n, next);
    }
    for (id = std::max<DWORD>(next, 1); std::filesystem::exists(JobFile(id, "job"), ec); ++id) {}
    std::string after = std::to_string(id + 1) + "\n";
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, after.data(), after.size(), 0) != static_cast<ssize_t>(after.size())) {
      err = errno != 0 ? errno : ENOSPC;
      NoteRefusal(err, file, ctl::HostOperation::kWrite);
      id = 0;
    }
  } else {
    err = errno;
    NoteRefusal(err, file, ctl::HostOperation::kLock);
  }
  ::close(fd);
  errno = err;
  return id;
}


// The time a job is submitted, in UTC from the platform's clock, as the
// job's store writes it.
std::u16string SubmittedNow(SYSTEMTIME* out) {
  GetSystemTime(out);
  char text[80];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u UTC", out->wYear,
                out->wMonth, out->wDay, out->wHour, out->wMinute, out->wSecond, out->wMilliseconds);
  return FromUtf8(text);
}

SYSTEMTIME ParseSubmitted(const std::u16string& text) {
  SYSTEMTIME t{};
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  if (std::sscanf(ToUtf8(text).c_str(), "%u-%u-%u %u:%u:%u.%u", &y, &mo, &d, &h, &mi, &s, &ms) ==
      7) {
    t = SYSTEMTIME{static_cast<WORD>(y), static_cast<WORD>(mo), 0,
                   static_cast<WORD>(d), static_cast<WORD>(h),  static_cast<WORD>(mi),
                   static_cast<WORD>(s), static_cast<WORD>(ms)};
  }
  return t;
}

// Closes a document: the bytes are complete, the progress is written and
// the job's state becomes "ended" or "aborted". Call with g_jobs_lock held.
void FinishSession(JobSession& s, bool aborted) {
  // The state is written before the file is let go, so that no other
  // process takes the job for one whose spooler died.
  s.store->Write([&](StoreKey& root) -> LONG {
    PutProgress(root, s);
    PutText(root, u"State", aborted ? u"aborted" : u"ended");
    DWORD status = DwordOf(root.FindValue(u"Status")) & ~static_cast<DWORD>(JOB_STATUS_SPOOLING);
    bool queued = DwordOf(root.FindValue(u"Queued")) != 0;
    if (aborted) {
      status |= JOB_STATUS_DELETED;
      queued = false;
    } else if (status & JOB_STATUS_COMPLETE) {
      queued = false;  // the printer already reported the job done
    }
    PutNumber(root, u"Status", status);
    PutNumber(root, u"Queued", queued ? 1 : 0);
    return ERROR_SUCCESS;
  });
  if (s.fd >= 0) {
    ::close(s.fd);
    s.fd = -1;
  }
  g_live.erase(s.id);
}

// Removes the files of every job nobody holds: one still spooling whose
// spool file no process holds (its process died before it ended the
// document), and one in any state whose process has ended or was killed
// (nobody will send it or take it away). Call with g_jobs_lock held.
void RemoveDeadJobs() {
  std::error_code ec;
  // Lock files of owners that are gone, their jobs or not.
  for (const auto& entry :
       std::filesystem::directory_iterator(SpoolFolder() / "owners", ec)) {
    const auto name = entry.path().filename().string();
    long owner = 0;
    auto [end, parse] = std::from_chars(name.data(), name.data() + name.size(), owner);
    if (parse == std::errc() && std::string_view(end) == ".lock" && owner > 0 &&
        owner != static_cast<long>(::getpid())) {
      OwnerAlive(owner);
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(JobsFolder(), ec)) {
    const auto name = entry.path().filename().string();
    DWORD id = 0;
    auto [end, parse] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (parse != std::errc() || id == 0 || g_live.count(id) != 0) {
      continue;
    }
    // A spool file without a record is a document that never started, its
    // process gone before it could clean up (or killed): nobody holds it.
    if (std::string_view(end) == ".spl" && !std::filesystem::exists(JobFile(id, "job"), ec)) {
      const int held = ::open(JobFile(id, "spl").c_str(), O_RDONLY | O_CLOEXEC);
      if (held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0) {
        ++g_job_removals;
        std::filesystem::remove(JobFile(id, "spl"), ec);
        std::filesystem::remove(JobFile(id, "job.lock"), ec);
      }
      if (held >= 0) {
        ::close(held);
      }
      continue;
    }
    // A record a process was writing as it died (killed) is left under its
    // temporary name, which no later write of that record takes away.
    if (std::string_view(end).starts_with(".job" + std::string(kStoreTempMarker))) {
      RemoveDeadWritersTemps(JobFile(id, "job"), kStoreTempMarker);
      continue;
    }
    if (std::string_view(end) != ".job") {
      continue;
    }
    const int fd = ::open(JobFile(id, "spl").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);  // its process is alive
      continue;
    }
    // Read under the lock: a process ends its document before it lets go.
    bool spooling = false;
    long owner = 0;
    ValueStore(JobFile(id, "job")).Read([&](const StoreKey& root) -> LONG {
      spooling = StringOf(root.FindValue(u"State")) == u"spooling";
      owner = static_cast<long>(DwordOf(root.FindValue(u"Owner")));
      return ERROR_SUCCESS;
    });
    if (!spooling && OwnerAlive(owner)) {
      if (fd >= 0) {
        ::close(fd);
      }
      continue;
    }
    ++g_job_removals;
    for (const char* extension : {"spl", "job", "job.lock"}) {
      std::filesystem::remove(JobFile(id, extension), ec);
    }
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

// The session of a handle's open document, or null with the last error set.
std::shared_ptr<JobSession> OpenDocument(HANDLE printer,
                                         std::shared_ptr<PrinterHandle>* handle_out = nullptr) {
  auto handle = OpenedPrinter(printer);
  if (handle == nullptr) {
    return nullptr;
  }
  std::lock_guard guard(handle->lock);
  if (handle->job == nullptr) {
    SetLastError(ERROR_SPL_NO_STARTDOC);
    return nullptr;
  }
  if (handle_out != nullptr) {
    *handle_out = handle;
  }
  return handle->job;
}

// Ends the open document of a handle, as aborted or not.
BOOL CloseDocument(HANDLE printer, bool aborted) {
  std::shared_ptr<PrinterHandle> handle;
  if (OpenDocument(printer, &handle) == nullptr) {
    return FALSE;
  }
  std::shared_ptr<JobSession> session;
  {
    std::lock_guard guard(handle->lock);
    session = std::move(handle->job);
  }
  if (session == nullptr) {
    return Fail(ERROR_SPL_NO_STARTDOC);  // another thread closed it first
  }
  std::lock_guard guard(g_jobs_lock);
  FinishSession(*session, aborted);
  return TRUE;
}

// Whether the job was taken off the queue (deleted) while it spools.
bool Cancelled(JobSession& s) {
  bool cancelled = false;
  s.store->Read([&](const StoreKey& root) -> LONG {
    cancelled =
        (DwordOf(root.FindValue(u"Status")) & (JOB_STATUS_DELETED | JOB_STATUS_DELETING)) != 0;
    return ERROR_SUCCESS;
  });
  return cancelled;
}

void PackJob(Packer& p, size_t offset, const JobRecord& r, DWORD position) {
  JOB_INFO_1W info{};
  info.JobId = r.id;
  info.pPrinterName = p.String(r.printer);
  info.pMachineName = p.String(r.machine);
  info.pUserName = p.String(r.user);
  info.pDocument = p.String(r.document);
  info.pDatatype = p.String(r.datatype);
  info.pStatus = r.status_text.empty() ? nullptr : p.String(r.status_text);
  info.Status = r.status;
  info.Priority = r.priority;
  info.Position = position;
  info.TotalPages = r.pages;
  info.PagesPrinted = 0;
  info.Submitted = ParseSubmitted(r.submitted);
  p.Put(offset, info);
}

}  // namespace

DWORD QueuedJobCount(const std::u16string& printer_key) {
  std::lock_guard guard(g_jobs_lock);
  // A print asks its printer's queue at every look at the printer: inside a
  // store snapshot the queue is counted once, and again after this process
  // changed a store or took a job's files away.
  const QueueCount now{StoreSnapshotInForce(), StoreWritesAsked(), g_job_removals};
  if (now.snapshot == 0) {
    g_queue_counts.clear();
    return static_cast<DWORD>(QueueOf(printer_key).size());
  }
  auto known = g_queue_counts.find(printer_key);
  if (known != g_queue_counts.end() && known->second.snapshot == now.snapshot &&
      known->second.writes == now.writes && known->second.removals == now.removals) {
    return known->second.jobs;
  }
  QueueCount fresh = now;
  fresh.jobs = static_cast<DWORD>(QueueOf(printer_key).size());
  g_queue_counts[printer_key] = fresh;
  return fresh.jobs;
}

void PurgeJobs(const std::u16string& printer_key) {
  std::lock_guard guard(g_jobs_lock);
  for (const auto& job : QueueOf(printer_key)) {
    ValueStore(JobFile(job.id, "job")).Write([&](StoreKey& root) -> LONG {
      PutNumber(root, u"Status", DwordOf(root.FindValue(u"Status")) | JOB_STATUS_DELETED);
      PutNumber(root, u"Queued", 0);
      return ERROR_SUCCESS;
    });
  }
}

bool SetJobStatusBits(DWORD job_id, DWORD set, DWORD clear) {
  std::lock_guard guard(g_jobs_lock);
  std::error_code ec;
  if (!std::filesystem::exists(JobFile(job_id, "job"), ec)) {
    return false;
  }
  LONG status = ValueStore(JobFile(job_id, "job")).Write([&](StoreKey& root) -> LONG {
    DWORD bits = (DwordOf(root.FindValue(u"Status")) & ~clear) | set;
    PutNumber(root, u"Status", bits);
    if ((bits & JOB_STATUS_DELETED) != 0) {
      PutNumber(root, u"Queued", 0);
    }
    return ERROR_SUCCESS;
  });
  NoteSpoolerNews();
  return status == ERROR_SUCCESS;
}

void EndDocumentOnClose(PrinterHandle& handle) {
  std::shared_ptr<JobSession> session;
  {
    std::lock_guard guard(handle.lock);
    session = std::move(handle.job);
  }
  if (session != nullptr) {
    std::lock_guard guard(g_jobs_lock);
    FinishSession(*session, false);
  }
}

}  // namespace plat

using plat::JobSession;
using plat::StoreKey;

namespace ctl {

namespace {

// What the control side shows of a job's record; the bytes are not read.
SpooledJob Described(plat::JobRecord& r) {
  SpooledJob job;
  job.id = r.id;
  job.printer = std::move(r.printer);
  job.document = std::move(r.document);
  job.datatype = std::move(r.datatype);
  job.output_file = std::move(r.output_file);
  job.user = std::move(r.user);
  job.status = r.status;
  job.status_text = std::move(r.status_text);
  job.pages = r.pages;
  job.reports = r.reports;
  job.size = r.size;
  job.writes = std::move(r.writes);
  job.written = std::move(r.written);
  job.write_error = r.write_error;
  job.ended = r.state == u"ended";
  job.aborted = r.state == u"aborted";
  job.deleted = !r.queued;
  return job;
}

}  // namespace

bool FindSpooledJob(DWORD id, SpooledJob& job) {
  std::lock_guard guard(plat::g_jobs_lock);
  auto r = plat::OneJob(id);
  if (!r) {
    return false;
  }
  job = Described(*r);
  return true;
}

DWORD ReadSpooledJob(DWORD id, const std::function<bool(const BYTE*, size_t)>& piece) {
  const std::filesystem::path file = plat::JobFile(id, "spl");
  const int fd = plat::OpenRootFile(file, O_RDONLY, 0, HostOperation::kRead);
  if (fd < 0) {
    return errno == ENOENT ? ERROR_NOT_FOUND : ERROR_READ_FAULT;
  }
  // Pieces of up to 1 MiB, but no larger a buffer than the job needs: a
  // short job's would be mostly fresh pages faulted in for nothing. Left
  // uncleared: only the bytes read are handed on.
  size_t size = 1 << 20;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size >= 0 && static_cast<size_t>(st.st_size) < size) {
    size = static_cast<size_t>(st.st_size) + 1;
  }
  const std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
  DWORD result = ERROR_SUCCESS;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get(), size);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      plat::NoteRefusal(errno, file, HostOperation::kRead);
      result = ERROR_READ_FAULT;
      break;
    }
    if (got == 0) {
      break;
    }
    if (!piece(buffer.get(), static_cast<size_t>(got))) {
      result = ERROR_CANCELLED;
      break;
    }
  }
  ::close(fd);
  return result;
}

void RemoveSpooledJob(DWORD id) {
  std::lock_guard guard(plat::g_jobs_lock);
  ++plat::g_job_removals;
  std::error_code ec;
  for (const char* extension : {"spl", "job", "job.lock"}) {
    std::filesystem::remove(plat::JobFile(id, extension), ec);
  }
}

void RemoveDeadJobs() {
  std::lock_guard guard(plat::g_jobs_lock);
  plat::RemoveDeadJobs();
}

std::vector<SpooledJob> SpooledJobs(const std::u16string& printer) {
  std::vector<SpooledJob> jobs;
  std::lock_guard guard(plat::g_jobs_lock);
  for (auto& r : plat::AllJobs()) {
    if (!printer.empty() && !plat::SameNameIgnoringCase(printer, r.printer)) {
      continue;
    }
    SpooledJob job = Described(r);
    std::error_code ec;
    auto spool = plat::JobFile(job.id, "spl");
    auto size = std::filesystem::file_size(spool, ec);
    if (!ec) {
      job.bytes.resize(size);
      FILE* f = std::fopen(spool.c_str(), "rb");
      size_t got = f != nullptr ? std::fread(job.bytes.data(), 1, job.bytes.size(), f) : 0;
      if (f != nullptr) {
        std::fclose(f);
      }
      job.bytes.resize(got);
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

void SetWritePrinterFault(const WritePrinterFault& fault) {
  std::lock_guard guard(plat::g_jobs_lock);
  plat::g_fault = fault;
  plat::g_fault_set = true;
  plat::g_fault_calls = 0;
}

void ClearWritePrinterFault() {
  std::lock_guard guard(plat::g_jobs_lock);
  plat::g_fault_set = false;
}

}  // namespace ctl

DWORD WINAPI StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE doc_info) {
  auto handle = plat::OpenedPrinter(printer);
  if (handle == nullptr) {
    return 0;
  }
  if (level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return 0;
  }
  if (doc_info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DOC_INFO_1W doc{};
  std::memcpy(&doc, doc_info, sizeof doc);
  std::u16string datatype =
      doc.pDatatype != nullptr ? std::u16string(doc.pDatatype) : handle->datatype;
  if (!plat::SameNameIgnoringCase(datatype, u"RAW")) {
    SetLastError(ERROR_INVALID_DATATYPE);
    return 0;
  }
  plat::PrinterRecord printer_record;
  if (!plat::LoadPrinter(*handle->printer, &printer_record)) {
    SetLastError(ERROR_PRINTER_DELETED);
    return 0;
  }
  std::lock_guard handle_guard(handle->lock);
  if (handle->job != nullptr) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);  // one document at a time per handle
    return 0;
  }
  std::lock_guard guard(plat::g_jobs_lock);
  plat::RemoveDeadJobs();
  auto session = std::make_shared<JobSession>();
  session->id = plat::NewJobId();
  session->printer_key = handle->printer->key;
  if (session->id != 0) {
    session->fd = plat::OpenRootFile(plat::JobFile(session->id, "spl"),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644,
                                     ctl::HostOperation::kWrite);
  }
  // The spooling process holds its job's file locked: a job still
  // spooling whose file nobody holds was left by a process that died.
  // Another process's sweep may take a spool file between its making and
  // its lock: a file no longer linked is refused like a held one.
  struct stat held {};
  if (session->fd >= 0 && (::flock(session->fd, LOCK_EX | LOCK_NB) != 0 ||
                           ::fstat(session->fd, &held) != 0 || held.st_nlink == 0)) {
    ::close(session->fd);
    session->fd = -1;
    errno = EBUSY;
  }
  if (session->fd < 0) {
    SetLastError(static_cast<DWORD>(plat::StoreErrorOf(errno)));
    return 0;
  }
  // The record is where a cancel from another process (or this one's SetJob)
  // reaches a spooling print: each write looks at it, snapshot or not.
  session->store = std::make_shared<plat::ValueStore>(plat::JobFile(session->id, "job"),
                                                      plat::ValueStore::Reads::kLive);
  SYSTEMTIME submitted{};
  std::u16string submitted_text = plat::SubmittedNow(&submitted);
  const long owner = plat::HoldOwnerLock();
  LONG status = session->store->Write([&](StoreKey& root) -> LONG {
    if (owner != 0) plat::PutNumber(root, u"Owner", static_cast<DWORD>(owner));
    plat::PutText(root, u"Printer", printer_record.name);
    plat::PutText(root, u"Document", doc.pDocName != nullptr ? doc.pDocName : u"");
    plat::PutText(root, u"Datatype", datatype);
    plat::PutText(root, u"OutputFile", doc.pOutputFile != nullptr ? doc.pOutputFile : u"");
    plat::PutText(root, u"User", plat::SpoolUserName());
    plat::PutText(root, u"Machine", u"\\\\" + plat::SpoolMachineName());
    plat::PutText(root, u"Submitted", submitted_text);
    plat::PutText(root, u"State", u"spooling");
    plat::PutNumber(root, u"Status", JOB_STATUS_SPOOLING);
    plat::PutNumber(root, u"Priority", printer_record.default_priority);
    plat::PutNumber(root, u"Queued", 1);
    plat::PutProgress(root, *session);
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) {
    // A job that never started leaves nothing behind (a full disk takes its
    // record, not its spool file or the record's lock).
    session->store.reset();
    ++plat::g_job_removals;
    std::error_code ec;
    for (const char* extension : {"spl", "job", "job.lock"}) {
      std::filesystem::remove(plat::JobFile(session->id, extension), ec);
    }
    ::close(session->fd);
    session->fd = -1;
    SetLastError(static_cast<DWORD>(status));
    return 0;
  }
  plat::g_live[session->id] = session;
  handle->job = session;
  return session->id;
}

BOOL WINAPI StartPagePrinter(HANDLE printer) {
  auto session = plat::OpenDocument(printer);
  if (session == nullptr) {
    return FALSE;
  }
  std::lock_guard guard(plat::g_jobs_lock);
  ++session->pages;
  return TRUE;
}

BOOL WINAPI EndPagePrinter(HANDLE printer) { return plat::OpenDocument(printer) != nullptr; }

BOOL WINAPI WritePrinter(HANDLE printer, LPVOID data, DWORD size, LPDWORD written) {
  if (written != nullptr) {
    *written = 0;
  }
  auto session = plat::OpenDocument(printer);
  if (session == nullptr) {
    return FALSE;
  }
  if (written == nullptr || (data == nullptr && size != 0)) {
    return plat::Fail(ERROR_INVALID_PARAMETER);
  }
  std::lock_guard guard(plat::g_jobs_lock);
  if (session->fd < 0) {
    return plat::Fail(ERROR_SPL_NO_STARTDOC);
  }
  if (plat::Cancelled(*session)) {
    return plat::Fail(ERROR_PRINT_CANCELLED);
  }
  session->writes.push_back(size);
  DWORD take = size;
  if (plat::g_fault_set) {
    const auto& f = plat::g_fault;
    DWORD call = plat::g_fault_calls++;
    if (call >= f.skip_calls && call - f.skip_calls < f.count) {
      if (f.kind == ctl::WritePrinterFault::Kind::Fail) {
        session->written.push_back(0);
        if (session->write_error == 0) {
          session->write_error = f.error;
        }
        return plat::Fail(f.error);
      }
      take = std::min(take, f.short_bytes);
    }
  }
  const BYTE* bytes = static_cast<const BYTE*>(data);
  DWORD done = 0;
  while (done < take) {
    ssize_t n = ::write(session->fd, bytes + done, take - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    done += static_cast<DWORD>(n);
  }
  session->size += done;
  session->written.push_back(done);
  *written = done;
  if (done < take) {
    const int err = errno;
    plat::NoteRefusal(err, plat::JobFile(session->id, "spl"), ctl::HostOperation::kWrite);
    const DWORD error = err == ENOSPC || err == EDQUOT ? ERROR_DISK_FULL
                        : err == EFBIG                 ? ERROR_FILE_TOO_LARGE
                                                       : ERROR_WRITE_FAULT;
    if (session->write_error == 0) {
      session->write_error = error;
    }
    return plat::Fail(error);
  }
  return TRUE;
}

BOOL WINAPI EndDocPrinter(HANDLE printer) { return plat::CloseDocument(printer, false); }

BOOL WINAPI AbortPrinter(HANDLE printer) { return plat::CloseDocument(printer, true); }

BOOL WINAPI GetJobW(HANDLE printer, DWORD job_id, DWORD level, LPBYTE buffer, DWORD size,
                    LPDWORD needed) {
  auto handle = plat::OpenedPrinter(printer);
  if (handle == nullptr) {
    return FALSE;
  }
  if (!plat::QueryArgumentsOk(buffer, size, needed)) {
    return FALSE;
  }
  if (level != 1) {
    return plat::Fail(ERROR_INVALID_LEVEL);
  }
  std::lock_guard guard(plat::g_jobs_lock);
  auto queue = plat::QueueOf(handle->printer->key);
  for (size_t i = 0; i < queue.size(); ++i) {
    if (queue[i].id == job_id) {
      DWORD status = plat::PackInto(
          buffer, size, needed, sizeof(JOB_INFO_1W),
          [&](plat::Packer& p) { plat::PackJob(p, 0, queue[i], static_cast<DWORD>(i + 1)); });
      return plat::Answer(status);
    }
  }
  return plat::Fail(ERROR_INVALID_PARAMETER);  // no such job in this printer's queue
}

BOOL WINAPI EnumJobsW(HANDLE printer, DWORD first, DWORD count, DWORD level, LPBYTE buffer,
                      DWORD size, LPDWORD needed, LPDWORD returned) {
  auto handle = plat::OpenedPrinter(printer);
  if (handle == nullptr) {
    return FALSE;
  }
  if (returned == nullptr) {
    return plat::Fail(ERROR_INVALID_PARAMETER);
  }
  *returned = 0;
  if (!plat::QueryArgumentsOk(buffer, size, needed)) {
    return FALSE;
  }
  if (level != 1) {
    return plat::Fail(ERROR_INVALID_LEVEL);
  }
  std::lock_guard guard(plat::g_jobs_lock);
  auto queue = plat::QueueOf(handle->printer->key);
  size_t from = std::min<size_t>(first, queue.size());
  size_t n = std::min<size_t>(count, queue.size() - from);
  DWORD status =
      plat::PackInto(buffer, size, needed, n * sizeof(JOB_INFO_1W), [&](plat::Packer& p) {
        for (size_t i = 0; i < n; ++i) {
          plat::PackJob(p, i * sizeof(JOB_INFO_1W), queue[from + i],
                        static_cast<DWORD>(from + i + 1));
        }
      });
  if (status != ERROR_SUCCESS) {
    return plat::Fail(status);
  }
  *returned = static_cast<DWORD>(n);
  return TRUE;
}

BOOL WINAPI SetJobW(HANDLE printer, DWORD job_id, DWORD level, LPBYTE info, DWORD command) {
  auto handle = plat::OpenedPrinter(printer);
  if (handle == nullptr) {
    return FALSE;
  }
  plat::RecordJobControl(job_id, command);
  if (level > 1) {
    return plat::Fail(ERROR_INVALID_LEVEL);
  }
  if ((level == 1 && info == nullptr) || command > JOB_CONTROL_RELEASE) {
    return plat::Fail(ERROR_INVALID_PARAMETER);
  }
  JOB_INFO_1W given{};
  if (level == 1) {
    std::memcpy(&given, info, sizeof given);
    if (given.Priority != NO_PRIORITY &&
        (given.Priority < MIN_PRIORITY || given.Priority > MAX_PRIORITY)) {
      return plat::Fail(ERROR_INVALID_PARAMETER);
    }
  }
  std::lock_guard guard(plat::g_jobs_lock);
  bool known = false;
  for (const auto& job : plat::QueueOf(handle->printer->key)) {
    known = known || job.id == job_id;
  }
  if (!known) {
    return plat::Fail(ERROR_INVALID_PARAMETER);
  }
  // The status bits a caller of level 1 reports; the others are the spooler's.
  constexpr DWORD kReported = JOB_STATUS_ERROR | JOB_STATUS_OFFLINE | JOB_STATUS_PAPEROUT |
                              JOB_STATUS_BLOCKED_DEVQ | JOB_STATUS_USER_INTERVENTION;
  LONG status = plat::ValueStore(plat::JobFile(job_id, "job")).Write([&](StoreKey& root) -> LONG {
    DWORD bits = plat::DwordOf(root.FindValue(u"Status"));
    bool queued = true;
    bool ended = plat::StringOf(root.FindValue(u"State")) != u"spooling";
    if (level == 1) {
      if (given.pDocument != nullptr) {
        plat::PutText(root, u"Document", given.pDocument);
      }
      if (given.pStatus != nullptr) {
        plat::PutText(root, u"StatusText", given.pStatus);
      }
      if (given.Priority != NO_PRIORITY) {
        plat::PutNumber(root, u"Priority", given.Priority);
      }
      bits = (bits & ~kReported) | (given.Status & kReported);
      plat::PutNumber(root, u"Reports", plat::DwordOf(root.FindValue(u"Reports")) + 1);
    }
    switch (command) {
      case JOB_CONTROL_PAUSE:
        bits |= JOB_STATUS_PAUSED;
        break;
      case JOB_CONTROL_RESUME:
        bits &= ~static_cast<DWORD>(JOB_STATUS_PAUSED);
        break;
      case JOB_CONTROL_RESTART:
        bits |= JOB_STATUS_RESTART;
        break;
      case JOB_CONTROL_RETAIN:
        bits |= JOB_STATUS_RETAINED;
        break;
      case JOB_CONTROL_RELEASE:
        bits &= ~static_cast<DWORD>(JOB_STATUS_RETAINED);
        break;
      case JOB_CONTROL_SENT_TO_PRINTER:
        bits |= JOB_STATUS_PRINTED;
        break;
      case JOB_CONTROL_CANCEL:
      case JOB_CONTROL_DELETE:
        bits |= JOB_STATUS_DELETED;
        queued = false;
        break;
      case JOB_CONTROL_LAST_PAGE_EJECTED:
        bits |= JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE;
        queued = !ended;  // a printed job leaves the queue once it is whole
        break;
      default:
        break;
    }
    plat::PutNumber(root, u"Status", bits);
    plat::PutNumber(root, u"Queued", queued ? 1 : 0);
    return ERROR_SUCCESS;
  });
  plat::NoteSpoolerNews();
  return plat::Answer(static_cast<DWORD>(status));
}
