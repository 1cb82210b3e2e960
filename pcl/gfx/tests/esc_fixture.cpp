/*
 * Carries one escape test from scenario text to the spooled job. Open replays the calls through a
 * ScnRunner and hangs the resulting Pdev on a bare SURFOBJ, Esc dispatches escapes on that
 * surface, and Finish ends the job and reads it back. Open has to come first, because the other
 * steps use the runner, surface and job id it leaves.
 */
#include "esc_fixture.h"

#include "job/job_life.h"

#include <platform/control/spool.h>
#include <platform/win/gdi.h>

#include <gtest/gtest.h>

namespace esctest {

void EscTest::SetUp() { JobTest::SetUp(); }

void EscTest::TearDown() {
  // The escape state is released while the runner still owns its Pdev; after the reset there would
  // be nothing to pass.
  if (runner_ && runner_->Current()) esc_ReleaseState(runner_->Current());
  runner_.reset();
  JobTest::TearDown();
}

Pdev* EscTest::Open(const std::string& calls) {
  if (runner_ && runner_->Current()) esc_ReleaseState(runner_->Current());
  runner_ =
      std::make_unique<ScnRunner>(ScnDevice{printer_, db_->model, db_->companion, &printerData_});
  Scenario scenario;
  std::string error;
  EXPECT_TRUE(scn_Parse({reinterpret_cast<const std::uint8_t*>(calls.data()), calls.size()},
                        &scenario, &error))
      << error;
  ScnOutcome outcome;
  EXPECT_TRUE(runner_->Run(scenario, &outcome));
  for (int r : outcome.results) EXPECT_EQ(r, 0) << calls;
  jobId_ = outcome.jobId;
  surface_ = SURFOBJ{};
  surface_.dhpdev = reinterpret_cast<DHPDEV>(runner_->Current());
  return runner_->Current();
}

EscResult EscTest::Esc(DWORD code, const Bytes* in, ULONG outSize, bool outPresent) {
  // The 0xEE fill lets a test tell bytes the escape wrote from bytes it left alone.
  EscResult result{0, Bytes(outSize, 0xEE)};
  Bytes input = in ? *in : Bytes();
  // An empty vector's data() may be null, so a present buffer of size 0 borrows some other
  // non-null address.
  void* out = outSize || outPresent
                  ? (result.out.empty() ? reinterpret_cast<void*>(&result) : result.out.data())
                  : nullptr;
  result.answer =
      esc_Dispatch(&surface_, code, in ? static_cast<ULONG>(input.size()) : 0,
                   in ? (input.empty() ? reinterpret_cast<void*>(&input) : input.data()) : nullptr,
                   outSize, out);
  return result;
}

jobtest::JobRun EscTest::Finish() {
  Pdev* p = pdev();
  if (job_IsPageStarted(p)) job_EndDoc(p);
  job_CloseDoc(p);
  EndDocPrinter(printer_);
  p->documentFlags = 0;
  jobtest::JobRun run;
  for (const ctl::SpooledJob& job : ctl::SpooledJobs(jobtest::kPrinterName)) {
    if (job.id == jobId_) run.spooled = job;
  }
  run.bytes = run.spooled.bytes;
  run.read = pxl::ReadJob(run.bytes);
  // A job that left no bytes is not checked, so its problems stay empty.
  if (!run.bytes.empty()) run.problems = pxl::CheckJob(run.read, run.bytes);
  return run;
}

void EscTest::EnableExtensions() {
  struct {
    DWORD size;
    WORD subCode;
    WORD feature;
  } block{8, 1, 0};
  ASSERT_EQ(Esc(DRVESC_VENDOR_EXTENSION, BytesOf(block)).answer, 1);
}

}  // namespace esctest
