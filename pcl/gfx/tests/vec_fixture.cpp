#include "vec_fixture.h"

#include "gdi_device.h"

#include "render/brs_brush.h"
#include "job/job_life.h"
#include "xl/out_stream.h"
#include "front/pdev.h"
#include "render/pth_path.h"
#include "test_util.h"
#include "xl/xl_ops.h"

#include <platform/control/modules.h>
#include <platform/control/spool.h>

namespace vectest {

namespace {

constexpr char16_t kFwdPrinter[] = u"Vector Printer";
constexpr char kMark[] = "--";

bool Is(const pxl::Token& t, const char* name) {
  return t.kind == pxl::TokenKind::Operator && pxl::OperatorName(t.op) &&
         std::string(pxl::OperatorName(t.op)) == name;
}

}  // namespace

void VecTest::SetUp() {
  JobTest::SetUp();
  UseRealCalls();
  hooks_.surfaceSize = SIZEL{4800, 6600};
  hooks_.dpi = 600;
  hooks_.realizeBrush = &brs_RealizeBrush;
  hooks_.strokePath = &pth_StrokePath;
  hooks_.fillPath = &pth_FillPath;
  hooks_.strokeAndFillPath = &pth_StrokeAndFillPath;
}

void VecTest::TearDown() {
  if (dc_) DeleteDC(dc_);
  if (module_) FreeLibrary(module_);
  if (pdev_) pth_ResetClipCache(pdev_);
  runner_.reset();
  UseRealCalls();
  JobTest::TearDown();
}

void VecTest::Begin(const std::string& settings) {
  const std::string text = settings + "StartDoc Vector\nStartPage\n";
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(scn_Parse({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                        &scenario, &error))
      << error;
  runner_ =
      std::make_unique<ScnRunner>(ScnDevice{printer_, db_->model, db_->companion, &printerData_});
  ScnOutcome outcome;
  ASSERT_TRUE(runner_->Run(scenario, &outcome));
  jobId_ = outcome.jobId;
  pdev_ = runner_->Current();
  ASSERT_NE(pdev_, nullptr);
  surface_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
  surface_.iType = STYPE_DEVICE;
  surface_.iBitmapFormat = BMF_24BPP;
  // What the page start does for the drawing code.
  pth_ResetClipCache(pdev_);
  ASSERT_EQ(job_PreparePageForDrawing(pdev_), 0);
  ASSERT_EQ(xl_Comment(pdev_Xl(pdev_), "draw"), 0);
}

HDC VecTest::Dc() {
  if (dc_) return dc_;
  ctl::PrinterSetup setup;
  setup.name = kFwdPrinter;
  setup.driver_name = u"Vector Forwarding";
  setup.driver.module = "vecfwd_gfx";
  setup.config.module = "gdirec_ui";
  EXPECT_EQ(ctl::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
  const std::u16string path = ctl::DriverDirectory() + u"\\vecfwd_gfx.dll";
  module_ = LoadLibraryW(path.c_str());
  EXPECT_NE(module_, nullptr);
  if (!module_) return nullptr;
  auto set = reinterpret_cast<PFN_FwdSetHooks>(
      reinterpret_cast<void (*)()>(GetProcAddress(module_, kFwdSetHooks)));
  EXPECT_NE(set, nullptr);
  if (!set) return nullptr;
  hooks_.pdev = pdev_;
  set(&hooks_);
  dc_ = CreateDCW(nullptr, kFwdPrinter, nullptr, nullptr);
  EXPECT_NE(dc_, nullptr);
  return dc_;
}

void VecTest::FailWrites(bool fail) {
  if (fail) {
    target_ = pdev_->xl.stream->target;
    out_SetTarget(pdev_->xl.stream, OUT_TARGET_NONE);
  } else {
    out_SetTarget(pdev_->xl.stream, target_);
  }
}

void VecTest::Mark() { ASSERT_EQ(xl_Comment(pdev_Xl(pdev_), kMark), 0); }

std::vector<std::string> VecTest::Finish() {
  std::vector<std::string> lines;
  if (!pdev_ || finished_) return lines;
  finished_ = true;
  if (dc_) {
    DeleteDC(dc_);
    dc_ = nullptr;
  }
  EXPECT_EQ(xl_Comment(pdev_Xl(pdev_), "end"), 0);
  EXPECT_EQ(job_EndLogicalPage(pdev_), 0);
  EXPECT_EQ(job_EndDoc(pdev_), 0);
  job_CloseDoc(pdev_);
  EndDocPrinter(printer_);
  pth_ResetClipCache(pdev_);

  std::vector<std::uint8_t> bytes;
  for (const ctl::SpooledJob& job : ctl::SpooledJobs(jobtest::kPrinterName)) {
    if (job.id == jobId_) bytes = job.bytes;
  }
  const pxl::Job read = pxl::ReadJob(bytes);
  for (const pxl::Problem& p : read.problems) ADD_FAILURE() << "unreadable: " << p.message;
  for (const pxl::Problem& p : pxl::CheckJob(read, bytes)) ADD_FAILURE() << "check: " << p.message;

  bool drawing = false;
  POINTL current{};
  for (const pxl::Token& t : read.tokens) {
    if (t.kind != pxl::TokenKind::Operator) continue;
    if (Is(t, "Comment")) {
      const std::string text = t.Find(*pxl::AttributeId("CommentData"))->value.Text();
      if (text == "draw") {
        drawing = true;
        continue;
      }
      if (text == "end") break;
      if (drawing) lines.push_back("Comment " + text);
      continue;
    }
    if (drawing) lines.push_back(gditest::OperatorLine(t, bytes, &current));
  }
  return lines;
}

}  // namespace vectest
