// Fixture of the escape tests: a job opened through the scenario front end
// on the job engine's test printer, escapes sent to its device context as
// GDI hands them to DrvEscape, and the job ended and read back.
#pragma once

#include "front/esc.h"
#include "job_fixture.h"
#include "front/pdev.h"

#include <platform/win/ddi.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace esctest {

using Bytes = std::vector<BYTE>;

template <typename T>
Bytes BytesOf(const T& value) {
  Bytes b(sizeof(T));
  std::memcpy(b.data(), &value, sizeof(T));
  return b;
}

template <typename T>
T ValueOf(const Bytes& bytes) {
  T value{};
  std::memcpy(&value, bytes.data(), std::min(sizeof(T), bytes.size()));
  return value;
}

// One escape's answer and its output.
struct EscResult {
  LONG answer;
  Bytes out;
};

class EscTest : public jobtest::JobTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replays the calls (scenario lines) on a fresh device context and keeps
  // it open: no end of document unless the calls have one.
  Pdev* Open(const std::string& calls = "");
  Pdev* pdev() { return runner_->Current(); }

  // The escape as DrvEscape gets it; `in` absent for a null input. The
  // output has `outSize` bytes (none for 0 unless `outPresent`).
  EscResult Esc(DWORD code, const Bytes* in, ULONG outSize = 0, bool outPresent = false);
  EscResult Esc(DWORD code, const Bytes& in, ULONG outSize = 0) { return Esc(code, &in, outSize); }
  EscResult Query(DWORD code) { return Esc(QUERYESCSUPPORT, BytesOf(code)); }

  // Ends the document as GDI ends it and reads the job back.
  jobtest::JobRun Finish();

  // Switches the application extensions on (4209 sub-code 1).
  void EnableExtensions();

 private:
  std::unique_ptr<ScnRunner> runner_;
  SURFOBJ surface_{};
  DWORD jobId_ = 0;
};

}  // namespace esctest
