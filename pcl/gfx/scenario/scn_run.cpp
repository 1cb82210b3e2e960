#include "scn_run.h"

#include "description/ddd.h"
#include "description/ddd_db.h"
#include "description/dm.h"
#include "job/fax.h"
#include "job/job_fax.h"
#include "job/job_life.h"
#include "job/job_settings.h"
#include "job/job_sheet.h"
#include "xl/out_stream.h"
#include "front/pdev.h"
#include "xl/xl_matrix.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

#include <cstring>

namespace {

struct PaperRow {
  ScnPaper paper;
  SHORT code;  // DEVMODE paper code, the paper record's id
  LONG width;  // 0.1 mm
  LONG length;
  LONG margin;  // unprintable margin on every edge, 0.1 mm
};
constexpr PaperRow kPapers[] = {
    {ScnPaper::A4, 9, 2100, 2970, 42},
    {ScnPaper::Letter, 1, 2159, 2794, 42},
    {ScnPaper::Legal, 5, 2159, 3556, 42},
};

LONG ToDevice(LONG tenthMm) {
  return static_cast<LONG>(static_cast<LONGLONG>(tenthMm) * 18432 / 254);
}

// Writes a number setting in its own stored form.
void PutSetting(Pdev* pdev, WORD ddmid, LONGLONG value) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG old = 0;
  if (dm_GetValue(ddmid, &pdev->settings, pdev->printerBlock, &type, &size, &old) != 0) {
    return;
  }
  const ULONGLONG slot = static_cast<ULONGLONG>(value);
  dm_SetValue(ddmid, &pdev->settings, pdev->printerBlock, type, size, &slot);
}

// A send list of `count` destinations: "Recipient N" at 555010N (numbers
// from 1), the subject "Scenario" and an empty comment.
std::vector<BYTE> SendList(WORD count) {
  std::vector<BYTE> block(FAX_LIST_HEADER_BYTES + DWORD(count) * FAX_ENTRY_BYTES);
  DFaxListHeader header{};
  const char16_t tag[] = u"DFAX001";
  std::memcpy(header.tag, tag, sizeof tag);
  header.count = count;
  const char16_t subject[] = u"Scenario";
  std::memcpy(header.headerA, subject, sizeof subject);
  std::memcpy(block.data(), &header, sizeof header);
  for (WORD i = 0; i < count; ++i) {
    DFaxEntry entry{};
    char text[32];
    wsprintfA(text, "%d", 5550101 + i);
    for (int k = 0; text[k]; ++k) entry.number[k] = static_cast<WCHAR>(text[k]);
    wsprintfA(text, "Recipient %d", i + 1);
    for (int k = 0; text[k]; ++k) entry.name[k] = static_cast<WCHAR>(text[k]);
    std::memcpy(block.data() + FAX_LIST_HEADER_BYTES + DWORD(i) * FAX_ENTRY_BYTES, &entry,
                sizeof entry);
  }
  return block;
}

}  // namespace

ScnRunner::ScnRunner(const ScnDevice& device) : device_(device) {}

ScnRunner::~ScnRunner() {
  if (pdev_) Disable(pdev_.get());
}

void ScnRunner::Disable(Pdev* pdev) {
  // A device context that goes away takes whatever job it still holds.
  job_DiscardDoc(pdev);
  if (pdev->paper.record) ddd_FreeRecord(&pdev->paper.record, -1);
  if (pdev->outputPaper.record) ddd_FreeRecord(&pdev->outputPaper.record, -1);
}

void ScnRunner::SetPaper(Pdev* pdev, ScnPaper paper, LONG orientation) {
  const PaperRow* row = &kPapers[0];
  for (const PaperRow& r : kPapers) {
    if (r.paper == paper) row = &r;
  }
  for (PdevPaper* p : {&pdev->paper, &pdev->outputPaper}) {
    if (p->record) ddd_FreeRecord(&p->record, -1);
    p->width = ToDevice(row->width);
    p->length = ToDevice(row->length);
    p->printable = RECTL{ToDevice(row->margin), ToDevice(row->margin),
                         ToDevice(row->width - row->margin), ToDevice(row->length - row->margin)};
    p->landscape = 0;
    if (device_.model)
      ddd_GetRecord(1, device_.model, device_.companion, 10, static_cast<WORD>(row->code), 0,
                    &p->record);
  }
  PutSetting(pdev, 8, row->code);
  PutSetting(pdev, 262, row->code);
  PutSetting(pdev, 7, orientation);
}

bool ScnRunner::Run(const Scenario& scenario, ScnOutcome* outcome) {
  if (!outcome) return false;
  pdev_ = std::make_unique<Pdev>();
  Pdev* pdev = pdev_.get();
  std::memcpy(pdev->leadingTag, "VNPX", 4);
  std::memcpy(pdev->trailingTag, "VNPX", 4);
  pdev->printer = device_.printer;
  pdev->printerBlock = device_.printerData;
  pdev->model = device_.model;
  pdev->companion = device_.companion;
  xl_ResetStateCache(pdev_Xl(pdev));
  pdev->faxModel = device_.model && ddd_GetFaxCapability(device_.model) == 2 ? 1 : 0;
  // The document's settings start from the description's defaults as the
  // settings model gives them; the scenario sets what it needs.
  SetPaper(pdev, ScnPaper::A4, 1);
  PutSetting(pdev, 16, 1);
  PutSetting(pdev, 295, 1);
  PutSetting(pdev, 12, 1);
  PutSetting(pdev, 20, 600);
  PutSetting(pdev, 21, 600);
  PutSetting(pdev, 263, 100);
  PutSetting(pdev, 8205, 0x2010000);
  PutSetting(pdev, 265, 7);
  job_InitExtensionState(pdev);
  for (const ScnCall& call : scenario.calls) outcome->results.push_back(Call(call, outcome));
  return true;
}

int ScnRunner::Call(const ScnCall& call, ScnOutcome* outcome) {
  Pdev* pdev = pdev_.get();
  switch (call.op) {
    case ScnOp::Setting:
      PutSetting(pdev, static_cast<WORD>(call.numbers[0]), call.numbers[1]);
      return 0;
    case ScnOp::Paper:
      SetPaper(pdev, call.paper, 1);
      return 0;
    case ScnOp::StartDoc: {
      std::u16string name = call.text;
      WCHAR raw[] = u"RAW";
      DOC_INFO_1W info{name.data(), nullptr, raw};
      outcome->jobId = StartDocPrinterW(device_.printer, 1, reinterpret_cast<LPBYTE>(&info));
      inDocument_ = true;
      pageSeen_ = false;
      pageNumber_ = 0;
      pdev->documentFlags |= PDEV_IN_DOCUMENT;
      if (job_StartDoc(pdev, device_.printer) != 0 ||
          job_OpenDocOutput(pdev, name.c_str(), nullptr) != 0 ||
          job_SetJobId(pdev, outcome->jobId) != 0) {
        pdev->documentFlags |= PDEV_JOB_FAILED;
        return -1;
      }
      return 0;
    }
    case ScnOp::StartPage:
      pageSeen_ = true;
      ++pageNumber_;
      pageNamed_ = false;
      return 0;
    case ScnOp::Rect:
      return Rect(call);
    case ScnOp::SendPage:
      return job_EndLogicalPage(pdev) == 0 ? 0 : -1;
    case ScnOp::ResetPdev:
      return Reset(call);
    case ScnOp::FaxList: {
      const std::vector<BYTE> block = SendList(static_cast<WORD>(call.numbers[0]));
      return job_SetFaxSendList(pdev, static_cast<DWORD>(block.size()), block.data()) == 0 ? 0 : -1;
    }
    case ScnOp::EndDoc:
      if (pageSeen_) job_EndDoc(pdev);
      job_CloseDoc(pdev);
      // A document whose start failed is given up by GDI, not ended.
      if (pdev->documentFlags & PDEV_JOB_FAILED) {
        AbortPrinter(device_.printer);
      } else {
        EndDocPrinter(device_.printer);
      }
      pdev->documentFlags = 0;
      inDocument_ = false;
      return 0;
    case ScnOp::AbortDoc:
      // The abort form of the document end: the engine's end calls do not
      // run, but what the job holds must still be freed.
      job_DiscardDoc(pdev);
      AbortPrinter(device_.printer);
      pdev->documentFlags = 0;
      inDocument_ = false;
      return 0;
  }
  return -1;
}

int ScnRunner::Rect(const ScnCall& call) {
  Pdev* pdev = pdev_.get();
  if (job_PreparePageForDrawing(pdev) != 0) return -1;
  const bool gray = !call.color || (call.rgb[0] == call.rgb[1] && call.rgb[1] == call.rgb[2]);
  if (!gray) {
    // What the colour classification does when it meets colour: the page
    // is colour, and a side held back for its class goes out now.
    job_MarkPageColor(pdev);
    if (job_PreparePageForDrawing(pdev) != 0) return -1;
  }
  // The page's name goes first into its content, so that the order in
  // which layouts and replays put the pages can be read from the job.
  if (!pageNamed_) {
    char name[32];
    wsprintfA(name, "page %d", pageNumber_);
    if (xl_Comment(pdev_Xl(pdev), name) != 0) return -1;
    pageNamed_ = true;
  }
  RECTL box{static_cast<LONG>(call.numbers[0]), static_cast<LONG>(call.numbers[1]),
            static_cast<LONG>(call.numbers[2]), static_cast<LONG>(call.numbers[3])};
  int r = 0;
  if (call.color) {
    r |= xl_SetColorSpace(pdev_Xl(pdev), xl::eRGB);
    r |= xl_SetBrushSourceRgb(pdev_Xl(pdev), call.rgb[0], call.rgb[1], call.rgb[2]);
  } else {
    r |= xl_SetColorSpace(pdev_Xl(pdev), xl::eGray);
    r |= xl_SetBrushSourceGray(pdev_Xl(pdev), call.rgb[0]);
  }
  r |= xl_SetPenSourceNull(pdev_Xl(pdev));
  r |= xl_NewPath(pdev_Xl(pdev));
  r |= xl_Rectangle(pdev_Xl(pdev), &box);
  return r == 0 ? 0 : -1;
}

int ScnRunner::Reset(const ScnCall& call) {
  Pdev* old = pdev_.get();
  auto fresh = std::make_unique<Pdev>(*old);
  // The job moves to the new device context; the old one keeps nothing of it.
  if (fresh->writer) fresh->writer->xw = &fresh->xl;
  old->xl.stream = nullptr;
  old->writer = nullptr;
  old->colorContext = nullptr;
  old->grayCache = nullptr;
  old->imageWork = nullptr;
  old->imageQueue = nullptr;
  old->rotateBuffer = nullptr;
  old->markItems = nullptr;
  old->settingsSnapshot = nullptr;
  old->pjlHeaders = nullptr;
  old->jobIdentity = nullptr;
  old->appBlob = nullptr;
  old->faxList = nullptr;
  fresh->paper.record = fresh->outputPaper.record = nullptr;
  SetPaper(fresh.get(), call.paper, call.numbers[0]);
  const int result = job_MarkLayoutChanged(fresh.get(), old);
  Disable(old);
  pdev_ = std::move(fresh);
  return result == 0 ? 0 : -1;
}
