// Fixture of the vector drawing tests: a job begun on the job printer of
// the job engine's tests, one page open, and its Pdev drawn into either
// directly (a plain SURFOBJ and engine objects made by hand where a
// structure is all the code reads) or through GDI on a second printer whose
// driver hands the engine's objects to the real brush and path bodies.
// Finish ends the page and the job and answers what was drawn, read back
// by pxldump, after its full check.
#pragma once

#include "job_fixture.h"
#include "scn_run.h"
#include "vec_fwd.h"

#include <platform/win32.h>

#include <memory>
#include <string>
#include <vector>

struct ColorContext;
struct Pdev;

namespace vectest {

// What the drawing code's calls into the flush, the colour classification
// and the colour pipeline answer (vec_calls_fake.cpp, linked in place of
// the library's vec_calls.cpp): the library's own answers unless a test
// hands a stand-in for one of them; UseRealCalls puts all three back.
using FlushCall = int (*)(Pdev* pdev, int engineAllowed);
using ClassifyCall = int (*)(LONG* grayCache, Pdev* pdev, const BYTE* pixels, DWORD width,
                             DWORD rows);
using ConvertCall = int (*)(ColorContext* colorContext, LONG* grayCache, Pdev* pdev,
                            const BYTE* pixels, BYTE* out, DWORD width, DWORD rows, int objectKind);
void FakeFlush(FlushCall call);
void FakeClassify(ClassifyCall call);
void FakeConvert(ConvertCall call);
void UseRealCalls();

class VecTest : public jobtest::JobTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the job (after `settings`, scenario lines such as
  // "Setting 348 300\n") and opens its page.
  void Begin(const std::string& settings = "");
  Pdev* pdev() { return pdev_; }
  SURFOBJ* surface() { return &surface_; }

  // A device context on the forwarding printer drawing into this Pdev;
  // `hooks` adjusts what the driver calls (the brush and path bodies by
  // default).
  HDC Dc();
  FwdHooks& hooks() { return hooks_; }

  // Makes every later write of the job's stream fail, or work again.
  void FailWrites(bool fail);

  // A Comment "--" in the job, to tell apart what steps drew.
  void Mark();

  // Ends the page and the job. Answers the operators from the page's
  // start to its end, one line each ("Comment --" for marks); pxldump's
  // full check must find no problem.
  std::vector<std::string> Finish();

 private:
  std::unique_ptr<ScnRunner> runner_;
  Pdev* pdev_ = nullptr;
  SURFOBJ surface_{};
  FwdHooks hooks_{};
  HMODULE module_ = nullptr;
  HDC dc_ = nullptr;
  DWORD jobId_ = 0;
  bool finished_ = false;
  WORD target_ = 0;
};

}  // namespace vectest
