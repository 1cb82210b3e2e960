#include <platform/control.h>
#include <platform/control/portmon.h>
#include <platform/win32.h>

#include "installed_printer.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<BYTE>;

class JobTest : public vorn::testing::InstalledPrinterTest {
 protected:
  static DWORD Start(HANDLE printer, const char16_t* document, const char16_t* datatype = u"RAW") {
    DOC_INFO_1W doc{const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(datatype)};
    return StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  }

  static DWORD Write(HANDLE printer, const Bytes& data) {
    DWORD written = 0xDEAD;
    EXPECT_TRUE(WritePrinter(printer, const_cast<BYTE*>(data.data()),
                             static_cast<DWORD>(data.size()), &written))
        << GetLastError();
    return written;
  }

  // The spooler's record of a job at level 1, or nothing with the error.
  static std::optional<JOB_INFO_1W> Job(HANDLE printer, DWORD id, std::vector<BYTE>* storage) {
    DWORD needed = 0;
    if (GetJobW(printer, id, 1, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      return std::nullopt;
    }
    storage->assign(needed, 0);
    if (!GetJobW(printer, id, 1, storage->data(), needed, &needed)) {
      return std::nullopt;
    }
    JOB_INFO_1W info;
    std::memcpy(&info, storage->data(), sizeof info);
    return info;
  }

  // Another process that starts and ends `count` documents named
  // `document` on the printer and then keeps its jobs while it lives:
  // Made() waits until they are made, Ended() lets it end; both answer
  // whether all went well.
  class OtherProcess {
   public:
    OtherProcess(int count, const char16_t* document) {
      if (::pipe(done_) != 0 || ::pipe(go_) != 0) return;
      child_ = fork();
      if (child_ != 0) return;
      HANDLE printer = nullptr;
      int bad = !OpenPrinterW(kPrinter, &printer, nullptr);
      for (int i = 0; i < count; ++i) {
        bad |= Start(printer, document) == 0;
        bad |= !EndDocPrinter(printer);
      }
      ClosePrinter(printer);
      char byte = static_cast<char>(bad);
      bad |= ::write(done_[1], &byte, 1) != 1;
      bad |= ::read(go_[0], &byte, 1) != 1;
      _exit(bad);
    }
    ~OtherProcess() {
      if (child_ > 0 && !ended_) Ended();
      for (int fd : {done_[0], done_[1], go_[0], go_[1]}) {
        if (fd >= 0) ::close(fd);
      }
    }
    bool Made() {
      char byte = 1;
      return child_ > 0 && ::read(done_[0], &byte, 1) == 1 && byte == 0;
    }
    bool Ended() {
      ended_ = true;
      const char byte = 0;
      int status = 0;
      return child_ > 0 && ::write(go_[1], &byte, 1) == 1 &&
             waitpid(child_, &status, 0) == child_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

   private:
    int done_[2] = {-1, -1}, go_[2] = {-1, -1};
    pid_t child_ = -1;
    bool ended_ = false;
  };

  static ctl::SpooledJob Spooled(DWORD id) {
    for (auto& job : ctl::SpooledJobs(kPrinter)) {
      if (job.id == id) {
        return job;
      }
    }
    ADD_FAILURE() << "no job " << id;
    return {};
  }
};

// The printer's queue as GetPrinter counts it (a driver looks at the
// printer many times a print): inside a store snapshot it is counted from
// the disk once, and again after each change this process makes; another
// process's job shows from then, or from the next snapshot on.
TEST_F(JobTest, QueueCountInsideASnapshot) {
  const auto queued = [&]() -> long {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!GetPrinterW(printer_, 2, info.data(), needed, &needed)) return -1;
    PRINTER_INFO_2W printer;
    std::memcpy(&printer, info.data(), sizeof printer);
    return static_cast<long>(printer.cJobs);
  };
  {
    const ctl::StoreSnapshot snapshot;
    EXPECT_EQ(queued(), 0);
    OtherProcess theirs(1, u"theirs");
    ASSERT_TRUE(theirs.Made());
    EXPECT_EQ(queued(), 0);
    const DWORD mine = Start(printer_, u"mine");
    ASSERT_NE(mine, 0u);
    EXPECT_EQ(queued(), 2);
    ASSERT_TRUE(EndDocPrinter(printer_));
    EXPECT_EQ(queued(), 2);
    ctl::RemoveSpooledJob(mine);  // taken away (sent) by this process
    EXPECT_EQ(queued(), 1);
    EXPECT_TRUE(theirs.Ended());
  }
  EXPECT_EQ(queued(), 1);
}

// A job deleted while it spools refuses further data inside a store
// snapshot too (a print holds one from start to end): the cancel, from this
// process or another, reaches the next write.
TEST_F(JobTest, ACancelReachesASpoolingJobInsideASnapshot) {
  const auto cancel_here = [&](DWORD id) {
    HANDLE other = Open();
    const bool done = SetJobW(other, id, 0, nullptr, JOB_CONTROL_DELETE);
    ClosePrinter(other);
    return done;
  };
  const auto cancel_elsewhere = [&](DWORD id) {
    const pid_t child = fork();
    if (child == 0) {
      HANDLE other = nullptr;
      int bad = !OpenPrinterW(kPrinter, &other, nullptr);
      bad |= !SetJobW(other, id, 0, nullptr, JOB_CONTROL_DELETE);
      ClosePrinter(other);
      _exit(bad);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  };
  const struct {
    const char* who;
    std::function<bool(DWORD)> cancel;
  } cases[] = {{"this process", cancel_here}, {"another process", cancel_elsewhere}};
  for (const auto& c : cases) {
    const ctl::StoreSnapshot snapshot;
    const DWORD id = Start(printer_, u"cancelled");
    ASSERT_NE(id, 0u) << c.who;
    EXPECT_EQ(Write(printer_, Bytes{1, 2}), 2u) << c.who;
    ASSERT_TRUE(c.cancel(id)) << c.who;
    DWORD written = 7;
    BYTE byte = 0;
    EXPECT_FALSE(WritePrinter(printer_, &byte, 1, &written)) << c.who;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED)) << c.who;
    EXPECT_EQ(written, 0u) << c.who;
    ASSERT_TRUE(EndDocPrinter(printer_)) << c.who;
    EXPECT_TRUE(Spooled(id).deleted) << c.who;
  }
}

// A job written in several pieces lands whole in its spool file; the
// control side sees every call's size and the spooler's queue the job.
TEST_F(JobTest, JobWrittenInPiecesIsReadBack) {
  ctl::SetUserName(u"Ann");
  ctl::SetComputerName(u"DESK7");
  ctl::SetClock(SYSTEMTIME{2024, 5, 0, 17, 9, 30, 15, 250});
  DWORD id = Start(printer_, u"Report.pdf");
  ASSERT_NE(id, 0u) << GetLastError();

  std::vector<BYTE> storage;
  auto info = Job(printer_, id, &storage);
  ASSERT_TRUE(info);
  EXPECT_EQ(std::u16string(info->pDocument), u"Report.pdf");
  EXPECT_EQ(std::u16string(info->pDatatype), u"RAW");
  EXPECT_EQ(std::u16string(info->pPrinterName), kPrinter);
  EXPECT_EQ(std::u16string(info->pUserName), u"Ann");
  EXPECT_EQ(std::u16string(info->pMachineName), u"\\\\DESK7");
  EXPECT_EQ(info->Submitted.wYear, 2024);
  EXPECT_EQ(info->Submitted.wDay, 17);
  EXPECT_EQ(info->Submitted.wMilliseconds, 250);
  EXPECT_NE(info->Status & JOB_STATUS_SPOOLING, 0u);
  EXPECT_EQ(info->Position, 1u);

  const Bytes pieces[] = {Bytes{0x1B, '%', '-'}, Bytes{}, Bytes(5000, 0x42), Bytes{0x0C}};
  Bytes all;
  ASSERT_TRUE(StartPagePrinter(printer_));
  for (const auto& piece : pieces) {
    EXPECT_EQ(Write(printer_, piece), piece.size());
    all.insert(all.end(), piece.begin(), piece.end());
  }
  ASSERT_TRUE(EndPagePrinter(printer_));
  ASSERT_TRUE(StartPagePrinter(printer_));
  ASSERT_TRUE(EndPagePrinter(printer_));

  ctl::SpooledJob spooling = Spooled(id);
  EXPECT_FALSE(spooling.ended);
  EXPECT_EQ(spooling.bytes, all);  // readable while it spools

  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_FALSE(EndDocPrinter(printer_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));

  ctl::SpooledJob job = Spooled(id);
  EXPECT_EQ(job.document, u"Report.pdf");
  EXPECT_EQ(job.datatype, u"RAW");
  EXPECT_EQ(job.printer, kPrinter);
  EXPECT_EQ(job.bytes, all);
  EXPECT_EQ(job.writes, (std::vector<DWORD>{3, 0, 5000, 1}));
  EXPECT_EQ(job.written, job.writes);
  EXPECT_EQ(job.pages, 2u);
  EXPECT_TRUE(job.ended);
  EXPECT_FALSE(job.aborted);
  EXPECT_FALSE(job.deleted);

  info = Job(printer_, id, &storage);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Status & JOB_STATUS_SPOOLING, 0u);
  EXPECT_EQ(info->TotalPages, 2u);

  // Reloading the platform keeps the finished job.
  ClosePrinter(printer_);
  ctl::Reset(Root().string());
  printer_ = Open();
  EXPECT_EQ(Spooled(id).bytes, all);
  EXPECT_EQ(Spooled(id).writes, (std::vector<DWORD>{3, 0, 5000, 1}));
}

// One job is found and copied out by its id alone, in pieces of at most
// a megabyte, and removed without touching the others.
TEST_F(JobTest, OneJobIsReadInPiecesByItsIdAndRemoved) {
  const DWORD small = Start(printer_, u"small");
  ASSERT_NE(small, 0u);
  EXPECT_EQ(Write(printer_, Bytes{1, 2, 3}), 3u);
  ASSERT_TRUE(EndDocPrinter(printer_));
  const DWORD large = Start(printer_, u"large");
  ASSERT_NE(large, 0u);
  Bytes all((5u << 19) + 7);  // two and a half megabytes and a little
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<BYTE>(i * 131 + i / 4099);
  EXPECT_EQ(Write(printer_, all), all.size());

  ctl::SpooledJob found;
  ASSERT_TRUE(ctl::FindSpooledJob(large, found));
  EXPECT_EQ(found.document, u"large");
  EXPECT_FALSE(found.ended);
  EXPECT_EQ(found.size, all.size());
  EXPECT_TRUE(found.bytes.empty());
  ASSERT_TRUE(EndDocPrinter(printer_));
  ASSERT_TRUE(ctl::FindSpooledJob(large, found));
  EXPECT_TRUE(found.ended);
  EXPECT_FALSE(ctl::FindSpooledJob(large + 1, found));

  Bytes read;
  std::vector<size_t> pieces;
  EXPECT_EQ(ctl::ReadSpooledJob(large,
                                [&](const BYTE* data, size_t size) {
                                  pieces.push_back(size);
                                  read.insert(read.end(), data, data + size);
                                  return true;
                                }),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(read, all);
  EXPECT_GE(pieces.size(), 3u);
  for (size_t piece : pieces) EXPECT_LE(piece, 1u << 20);
  int calls = 0;
  EXPECT_EQ(ctl::ReadSpooledJob(large, [&](const BYTE*, size_t) { return ++calls < 2; }),
            static_cast<DWORD>(ERROR_CANCELLED));
  EXPECT_EQ(calls, 2);

  ctl::RemoveSpooledJob(large);
  EXPECT_FALSE(ctl::FindSpooledJob(large, found));
  EXPECT_EQ(ctl::ReadSpooledJob(large, [](const BYTE*, size_t) { return true; }),
            static_cast<DWORD>(ERROR_NOT_FOUND));
  EXPECT_EQ(Spooled(small).bytes, (Bytes{1, 2, 3}));
}

TEST_F(JobTest, AbortedJobLeavesTheQueue) {
  DWORD id = Start(printer_, u"Cancelled");
  ASSERT_NE(id, 0u);
  Write(printer_, Bytes{1, 2, 3});
  ASSERT_TRUE(AbortPrinter(printer_));
  EXPECT_FALSE(AbortPrinter(printer_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  DWORD written = 0;
  BYTE more = 4;
  EXPECT_FALSE(WritePrinter(printer_, &more, 1, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));

  ctl::SpooledJob job = Spooled(id);
  EXPECT_TRUE(job.aborted);
  EXPECT_FALSE(job.ended);
  EXPECT_TRUE(job.deleted);
  EXPECT_EQ(job.bytes, (Bytes{1, 2, 3}));
  std::vector<BYTE> storage;
  EXPECT_FALSE(Job(printer_, id, &storage));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(JobTest, SetJobChangesNameStatusAndQueue) {
  DWORD first = Start(printer_, u"First");
  ASSERT_TRUE(EndDocPrinter(printer_));
  DWORD second = Start(printer_, u"Second");
  ASSERT_NE(second, first);

  JOB_INFO_1W change{};
  change.pDocument = const_cast<LPWSTR>(u"Renamed");
  change.Status = JOB_STATUS_PAPEROUT | JOB_STATUS_SPOOLING;  // only the reported bits are taken
  ASSERT_TRUE(SetJobW(printer_, first, 1, reinterpret_cast<LPBYTE>(&change), JOB_CONTROL_PAUSE));
  std::vector<BYTE> storage;
  auto info = Job(printer_, first, &storage);
  ASSERT_TRUE(info);
  EXPECT_EQ(std::u16string(info->pDocument), u"Renamed");
  EXPECT_EQ(info->Status, static_cast<DWORD>(JOB_STATUS_PAPEROUT | JOB_STATUS_PAUSED));
  ASSERT_TRUE(SetJobW(printer_, first, 0, nullptr, JOB_CONTROL_RESUME));
  info = Job(printer_, first, &storage);
  EXPECT_EQ(info->Status, static_cast<DWORD>(JOB_STATUS_PAPEROUT));

  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(EnumJobsW(printer_, 0, 10, 1, nullptr, 0, &needed, &returned));
  std::vector<BYTE> list(needed);
  ASSERT_TRUE(EnumJobsW(printer_, 0, 10, 1, list.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 2u);
  JOB_INFO_1W jobs[2];
  std::memcpy(jobs, list.data(), sizeof jobs);
  EXPECT_EQ(jobs[0].JobId, first);
  EXPECT_EQ(jobs[1].JobId, second);
  EXPECT_EQ(jobs[1].Position, 2u);

  // A printed job leaves the queue; a job deleted while it spools refuses
  // further data.
  ASSERT_TRUE(SetJobW(printer_, first, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED));
  EXPECT_FALSE(Job(printer_, first, &storage));
  EXPECT_FALSE(SetJobW(printer_, first, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_NE(Spooled(first).status & JOB_STATUS_PRINTED, 0u);

  HANDLE other = Open();
  ASSERT_TRUE(SetJobW(other, second, 0, nullptr, JOB_CONTROL_DELETE));
  ClosePrinter(other);
  DWORD written = 7;
  BYTE byte = 0;
  EXPECT_FALSE(WritePrinter(printer_, &byte, 1, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_TRUE(Spooled(second).deleted);

  struct Case {
    const char* what;
    std::function<BOOL()> call;
    DWORD error;
  };
  // clang-format off
  const Case cases[] = {
      {"unknown job", [&] { return SetJobW(printer_, 999, 0, nullptr, JOB_CONTROL_PAUSE); }, ERROR_INVALID_PARAMETER},
      {"unknown command", [&] { return SetJobW(printer_, second, 0, nullptr, 99); }, ERROR_INVALID_PARAMETER},
      {"level 1 without record", [&] { return SetJobW(printer_, second, 1, nullptr, 0); }, ERROR_INVALID_PARAMETER},
      {"level 2", [&] { return SetJobW(printer_, second, 2, nullptr, 0); }, ERROR_INVALID_LEVEL},
      {"get level 2", [&] { return GetJobW(printer_, first, 2, nullptr, 0, &needed); }, ERROR_INVALID_LEVEL},
      {"get without needed", [&] { return GetJobW(printer_, first, 1, nullptr, 0, nullptr); },
       ERROR_INVALID_PARAMETER},
  };
  // clang-format on
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

// A monitor that reports a job's status (level 1) is counted at every
// report, whether or not the status changed; commands alone are not
// reports. Whoever waits for news of the spooler wakes for a report, a
// command and a port's status; with nothing told, the wait runs out on
// the platform's clock.
TEST_F(JobTest, ReportsAreCountedAndWakeWhoeverAwaitsNews) {
  const DWORD id = Start(printer_, u"Watched");
  ASSERT_TRUE(EndDocPrinter(printer_));
  JOB_INFO_1W report{};
  report.pStatus = const_cast<LPWSTR>(u"processing at the printer");
  report.Priority = NO_PRIORITY;
  struct Step {
    const char* what;
    std::function<BOOL()> tell;
    DWORD reports;
  } steps[] = {
      {"a report", [&] { return SetJobW(printer_, id, 1, reinterpret_cast<LPBYTE>(&report), 0); }, 1},
      {"the same report", [&] { return SetJobW(printer_, id, 1, reinterpret_cast<LPBYTE>(&report), 0); }, 2},
      {"a command", [&] { return SetJobW(printer_, id, 0, nullptr, JOB_CONTROL_PAUSE); }, 2},
      {"a port's status", [] {
         PORT_INFO_3W status{3, nullptr, 1};
         return SetPortW(nullptr, const_cast<LPWSTR>(u"LPT1:"), 3, reinterpret_cast<LPBYTE>(&status));
       }, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const unsigned long long seen = ctl::SpoolerNews();
    ASSERT_TRUE(step.tell());
    EXPECT_NE(ctl::AwaitSpoolerNews(seen, 60000), seen);
    EXPECT_EQ(Spooled(id).reports, step.reports);
    EXPECT_EQ(Spooled(id).status_text, u"processing at the printer");
  }
  ctl::SetTickCount(100000);
  ctl::SetSleepSimulated(true);
  const unsigned long long seen = ctl::SpoolerNews();
  EXPECT_EQ(ctl::AwaitSpoolerNews(seen, 5000), seen);
  EXPECT_GE(GetTickCount64(), 105000u);

  // On a clock that stands, a wait sleeping on the host's time ends once
  // the clock is moved past its time-out by hand (moved again until it
  // does: a move before it read the clock only moves its deadline).
  ctl::SetSleepSimulated(false);
  ctl::SetTickCount(200000, false);
  auto waiting =
      std::async(std::launch::async, [seen] { return ctl::AwaitSpoolerNews(seen, 600000); });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (waiting.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < give_up)
    ctl::AdvanceClock(600000);
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(waiting.get(), seen);
}

TEST_F(JobTest, DocumentsNeedAStartAndRawData) {
  DWORD written = 0;
  BYTE byte = 0;
  struct Case {
    const char* what;
    std::function<BOOL()> call;
    DWORD error;
  };
  // clang-format off
  const Case cases[] = {
      {"write without a document", [&] { return WritePrinter(printer_, &byte, 1, &written); },
       ERROR_SPL_NO_STARTDOC},
      {"page without a document", [&] { return StartPagePrinter(printer_); }, ERROR_SPL_NO_STARTDOC},
      {"end without a document", [&] { return EndDocPrinter(printer_); }, ERROR_SPL_NO_STARTDOC},
      {"another datatype", [&] { return static_cast<BOOL>(Start(printer_, u"x", u"NT EMF 1.008")); },
       ERROR_INVALID_DATATYPE},
      {"no document record", [&] { return static_cast<BOOL>(StartDocPrinterW(printer_, 1, nullptr)); },
       ERROR_INVALID_PARAMETER},
      {"level 2", [&] { return static_cast<BOOL>(StartDocPrinterW(printer_, 2, &byte)); }, ERROR_INVALID_LEVEL},
  };
  // clang-format on
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }

  // The handle's datatype serves when the document names none.
  DWORD id = Start(printer_, nullptr, nullptr);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Start(printer_, u"second"), 0u);  // one document at a time
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
  EXPECT_FALSE(WritePrinter(printer_, &byte, 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(WritePrinter(printer_, nullptr, 1, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(Spooled(id).datatype, u"RAW");
  EXPECT_EQ(Spooled(id).document, u"");
  EXPECT_TRUE(Spooled(id).writes.empty());
}

// The control side makes WritePrinter fail or take less than it is given.
TEST_F(JobTest, WriteFaultsFailOrWriteShort) {
  DWORD id = Start(printer_, u"Faulty");
  ASSERT_NE(id, 0u);
  ctl::WritePrinterFault fault;
  fault.kind = ctl::WritePrinterFault::Kind::Short;
  fault.skip_calls = 1;
  fault.count = 2;
  fault.short_bytes = 2;
  ctl::SetWritePrinterFault(fault);
  EXPECT_EQ(Write(printer_, Bytes{1, 2, 3, 4}), 4u);
  EXPECT_EQ(Write(printer_, Bytes{5, 6, 7, 8}), 2u);
  EXPECT_EQ(Write(printer_, Bytes{7, 8}), 2u);
  EXPECT_EQ(Write(printer_, Bytes{9}), 1u);

  fault.kind = ctl::WritePrinterFault::Kind::Fail;
  fault.skip_calls = 0;
  fault.count = 1;
  fault.error = ERROR_TIMEOUT;
  ctl::SetWritePrinterFault(fault);
  DWORD written = 5;
  BYTE byte = 10;
  EXPECT_FALSE(WritePrinter(printer_, &byte, 1, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(Write(printer_, Bytes{10}), 1u);
  ctl::ClearWritePrinterFault();
  ASSERT_TRUE(EndDocPrinter(printer_));

  ctl::SpooledJob job = Spooled(id);
  EXPECT_EQ(job.bytes, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(job.writes, (std::vector<DWORD>{4, 4, 2, 1, 1, 1}));
  EXPECT_EQ(job.written, (std::vector<DWORD>{4, 2, 2, 1, 0, 1}));
}

// Closing a printer with a document open ends the document; ids stay
// unique between processes that print on the same root.
TEST_F(JobTest, CloseEndsTheDocumentAndIdsAreUniqueAcrossProcesses) {
  HANDLE other = Open();
  DWORD id = Start(other, u"Left open");
  Write(other, Bytes{1});
  ASSERT_TRUE(ClosePrinter(other));
  EXPECT_TRUE(Spooled(id).ended);

  // The child's jobs stay while it lives: it waits for the count.
  OtherProcess child(10, u"child");
  for (int i = 0; i < 10; ++i) {
    ASSERT_NE(Start(printer_, u"parent"), 0u);
    ASSERT_TRUE(EndDocPrinter(printer_));
  }
  ASSERT_TRUE(child.Made());
  auto jobs = ctl::SpooledJobs();
  ASSERT_TRUE(child.Ended());
  ASSERT_EQ(jobs.size(), 21u);
  for (size_t i = 1; i < jobs.size(); ++i) {
    EXPECT_LT(jobs[i - 1].id, jobs[i].id);
  }

  // Once it has ended, nobody will send its jobs or take them away: the
  // next document's sweep takes them, and leaves this process's own.
  ASSERT_NE(Start(printer_, u"after"), 0u);
  ASSERT_TRUE(EndDocPrinter(printer_));
  jobs = ctl::SpooledJobs();
  EXPECT_EQ(jobs.size(), 12u);
  for (const ctl::SpooledJob& job : jobs) EXPECT_NE(job.document, u"child");
}

// A process that stops halfway (killed) leaves its job spooling and its
// hold on the root: asked, the spooler takes them away at once, as the next
// document's sweep would, and keeps this process's own job.
TEST_F(JobTest, AStoppedProcesssJobIsRemovedOnAsking) {
  namespace fs = std::filesystem;
  ASSERT_NE(Start(printer_, u"own"), 0u);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE printer = nullptr;
    const bool started = OpenPrinterW(kPrinter, &printer, nullptr) && Start(printer, u"child") != 0;
    _exit(started ? 0 : 1);  // nothing ended, closed or let go
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const fs::path owners = fs::path(ctl::SystemRoot()) / "spool" / "owners";
  ASSERT_TRUE(fs::exists(owners / (std::to_string(child) + ".lock")));
  ASSERT_EQ(ctl::SpooledJobs().size(), 2u);
  // A record the child was writing as it stopped stays under its temporary
  // name; one this process is writing is its own.
  const fs::path jobs_folder = fs::path(ctl::SystemRoot()) / "spool" / "jobs";
  DWORD child_job = 0;
  for (const ctl::SpooledJob& job : ctl::SpooledJobs())
    if (job.document == u"child") child_job = job.id;
  char record[32];
  std::snprintf(record, sizeof record, "%08u.job.tmp-", child_job);
  const fs::path dead = jobs_folder / (record + std::to_string(child) + "-0");
  const fs::path live = jobs_folder / (record + std::to_string(getpid()) + "-0");
  std::ofstream(dead).put('x');
  std::ofstream(live).put('x');

  ctl::RemoveDeadJobs();
  const std::vector<ctl::SpooledJob> jobs = ctl::SpooledJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].document, u"own");
  EXPECT_FALSE(fs::exists(owners / (std::to_string(child) + ".lock")));
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
  fs::remove(live);
  EXPECT_TRUE(EndDocPrinter(printer_));
}

// A document that cannot start (its record cannot be written: a full disk)
// leaves no spool file or lock behind; one whose process was killed while it
// started leaves them, and the next document's sweep takes them unless a
// living process still holds its spool file.
TEST_F(JobTest, ADocumentThatNeverStartedLeavesNoFiles) {
  namespace fs = std::filesystem;
  const fs::path jobs = fs::path(ctl::SystemRoot()) / "spool" / "jobs";
  const DWORD last = Start(printer_, u"first");
  ASSERT_NE(last, 0u);
  ASSERT_TRUE(EndDocPrinter(printer_));
  auto file = [&](DWORD id, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "%08u.%s", id, extension);
    return jobs / name;
  };

  // The next job's record cannot be written: its lock is a folder.
  ASSERT_TRUE(fs::create_directory(file(last + 1, "job.lock")));
  EXPECT_EQ(Start(printer_, u"cannot start"), 0u);
  EXPECT_FALSE(fs::exists(file(last + 1, "spl")));
  EXPECT_FALSE(fs::exists(file(last + 1, "job")));
  EXPECT_FALSE(fs::exists(file(last + 1, "job.lock")));

  // Left by killed starts: one dead, one whose process still holds it.
  std::ofstream(file(900, "spl")).put('x');
  std::ofstream(file(900, "job.lock")).put('x');
  std::ofstream(file(901, "spl")).put('x');
  const int holder = ::open(file(901, "spl").c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const DWORD next = Start(printer_, u"next");
  EXPECT_NE(next, 0u);
  EXPECT_TRUE(EndDocPrinter(printer_));
  EXPECT_FALSE(fs::exists(file(900, "spl")));
  EXPECT_FALSE(fs::exists(file(900, "job.lock")));
  EXPECT_TRUE(fs::exists(file(901, "spl")));
  ::close(holder);
}

}  // namespace
