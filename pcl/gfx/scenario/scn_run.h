// Replays a scenario through the job engine the way the graphics driver's
// entry points call it: a device context over an installed printer, its
// description and its settings; the spool job started as GDI starts it.
#pragma once

#include "scn_reader.h"

#include <platform/win32.h>

#include <memory>
#include <vector>

struct DescriptionFile;
struct Pdev;
struct PrinterData;

// What the device context is built on; all borrowed.
struct ScnDevice {
  HANDLE printer = nullptr;
  DescriptionFile* model = nullptr;
  DescriptionFile* companion = nullptr;
  PrinterData* printerData = nullptr;
};

struct ScnOutcome {
  // One answer per call: 0 success, -1 failure (a BOOL entry point's FALSE).
  std::vector<int> results;
  DWORD jobId = 0;
};

class ScnRunner {
 public:
  explicit ScnRunner(const ScnDevice& device);
  ~ScnRunner();
  ScnRunner(const ScnRunner&) = delete;
  ScnRunner& operator=(const ScnRunner&) = delete;

  // Replays every call; false when the device context could not be made.
  bool Run(const Scenario& scenario, ScnOutcome* outcome);
  // The device context in force (for tests that look at the job).
  Pdev* Current() { return pdev_.get(); }

 private:
  int Call(const ScnCall& call, ScnOutcome* outcome);
  void SetPaper(Pdev* pdev, ScnPaper paper, LONG orientation);
  int Rect(const ScnCall& call);
  int Reset(const ScnCall& call);
  void Disable(Pdev* pdev);

  ScnDevice device_;
  std::unique_ptr<Pdev> pdev_;
  bool pageSeen_ = false;
  bool inDocument_ = false;
  // Logical pages the document started, and whether the current one has
  // been named in the job yet.
  int pageNumber_ = 0;
  bool pageNamed_ = false;
};
