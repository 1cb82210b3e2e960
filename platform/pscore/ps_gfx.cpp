// The graphics half of the PostScript core driver: GDI loads it for a
// PostScript printer; each device context loads the printer's rendering
// plug-ins, lets them hook the document calls, and writes a DSC-conforming
// PostScript job: the job-control framing of the PPD (only when no
// rendering plug-in frames the job), the header, prolog and setup with the
// PPD's code for every selected option, and each page as poppler draws it
// through cairo. At every injection point the plug-ins' Command runs, and
// every byte goes through the plug-in that captures the output
// (IPrintOemPS2::WritePrinter) or to the spooler.
#include "ps_escape.h"
#include "ps_model.h"
#include "ps_plugins.h"
#include "ps_render.h"

#include <platform/control.h>
#include <platform/control/pscore.h>
#include <platform/win32.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace pscore {
namespace {

constexpr size_t kMaxPlugins = 4;
constexpr int kDpi = 600;
constexpr short kMinScale = 25, kMaxScale = 400;

class CorePS2;

struct Pdev {
  // One device object per plug-in; the first is also the core's own PDEV
  // handle, so every SURFOBJ GDI hands the core carries it.
  DEVOBJ devobj[kMaxPlugins] = {};
  HANDLE printer = nullptr;
  HDEV hdev = nullptr;
  HSURF surface = nullptr;
  std::u16string printer_name;
  std::vector<BYTE> devmode;  // public part, the core's part and the plug-ins' parts
  std::shared_ptr<const Ppd> ppd;
  std::unique_ptr<FeatureModel> model;
  std::vector<RenderPlugin> plugins;
  CorePS2* core = nullptr;
  // Hooks: the plug-in's function and the index of its device object.
  std::map<ULONG, std::pair<PFN, size_t>> hooks;
  float paper[2] = {612, 792};  // points, portrait
  float imageable[4] = {0, 0, 612, 792};
  bool landscape = false;
  // The job.
  std::u16string document;
  DWORD job = 0;
  bool header = false;
  bool page_open = false;
  int pages = 0;      // sheets begun
  int on_sheet = 0;   // pages begun on the open sheet; 0: no sheet is open
  int per_sheet = 1;  // %PagePerSheet; 2 for a booklet
  // A booklet (%PagePerSheet Booklet): each page's drawing is kept, and at
  // the end of the job the pages go out in signature order, two a side.
  bool booklet = false;
  bool booklet_right = false;  // %BookletBinding Right: read right to left
  bool capturing = false;
  std::vector<std::string> booklet_pages;
  int scale = 100;  // dmScale, in percent
  // Back to front (%PageOrder): each sheet is held, everything written for
  // it, and the sheets go out last to first at the end of the job.
  bool reverse = false;
  bool holding = false;
  std::vector<std::string> held;
  bool write_failed = false;
  std::unique_ptr<PdfSource> pdf;
  // The pages the job announced, drawn in one go: their procedures and
  // resources go into the job's prolog and setup, each page's drawing into
  // its page.
  struct Prepared {
    std::string path;
    std::map<DWORD, size_t> pages;  // PDF page -> drawing
    DocumentCode code;
  };
  std::optional<Prepared> prepared;
};

std::mutex g_lock;
std::set<Pdev*> g_pdevs;

Pdev* PdevOf(const DEVOBJ* devobj) {
  std::lock_guard lock(g_lock);
  for (Pdev* p : g_pdevs)
    for (const DEVOBJ& d : p->devobj)
      if (&d == devobj) return p;
  return nullptr;
}

Pdev* PdevOf(SURFOBJ* so) {
  return so != nullptr ? PdevOf(reinterpret_cast<DEVOBJ*>(so->dhpdev)) : nullptr;
}

void Report(const std::string& problem) { ctl::PsCoreReport(problem); }

// ---------------------------------------------------------------- output

// Every byte of the job: to the plug-in that captures the output, else to
// the spooler.
void Write(Pdev& p, const void* data, size_t size) {
  if (size == 0 || p.write_failed) return;
  if (p.capturing) {
    p.booklet_pages.back().append(static_cast<const char*>(data), size);
    return;
  }
  if (p.holding) {
    p.held.back().append(static_cast<const char*>(data), size);
    return;
  }
  for (size_t i = 0; i < p.plugins.size(); ++i) {
    IPrintOemPS2* v2 = p.plugins[i].V2();
    if (v2 == nullptr) continue;
    DWORD written = 0;
    const HRESULT hr =
        v2->WritePrinter(&p.devobj[i], const_cast<void*>(data), static_cast<DWORD>(size), &written);
    if (hr == E_NOTIMPL) continue;
    if (FAILED(hr) || written != size) {
      p.write_failed = true;
      Report("the rendering plug-in refused the job's output");
    }
    return;
  }
  DWORD written = 0;
  if (!WritePrinter(p.printer, const_cast<void*>(data), static_cast<DWORD>(size), &written) ||
      written != size) {
    p.write_failed = true;
    Report("the spooler refused the job's output (error " + std::to_string(GetLastError()) + ")");
  }
}

void Write(Pdev& p, const std::string& text) { Write(p, text.data(), text.size()); }

void Inject(Pdev& p, DWORD index) {
  for (size_t i = 0; i < p.plugins.size(); ++i) {
    DWORD result = 0;
    p.plugins[i].object->Command(&p.devobj[i], index, nullptr, 0, &result);
  }
}

// A document comment's text: printable ASCII only, at most 200 characters.
std::string CommentText(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (out.size() >= 200) break;
    out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  return out;
}

std::string Points(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

const char kProcSet[] =
    "%%BeginResource: procset PSCoreProcs 1.0 0\n"
    "/featurebegin{countdictstack mark}bind def\n"
    // Each sheet's frame, which the plug-ins' per-sheet code (a sheet turned
    // for the printer) restores and sets up again under these names:
    // startpage begins the sheet's graphics state, mysetup (defined with
    // the sheet) maps the page's frame onto the paper, colspRefresh sets
    // the colour space again (the core keeps none across pages).
    "/startpage{gsave}bind def\n"
    "/colspRefresh{}bind def\n"
    "/featurecleanup{stopped pop cleartomark countdictstack exch sub dup 0 gt{{end}repeat}"
    "{pop}ifelse}bind def\n"
    // Drawn PDF pages and their resources run between these pairs: whatever
    // they leave on the operand or dictionary stack (an embedded font's
    // clear-text prefix leaves a boolean) is cleared, on a page before its
    // VM is restored, so that nothing drawn can break the restore or what
    // follows.
    "/pscore_beginres{countdictstack mark}bind def\n"
    "/pscore_endres{cleartomark countdictstack exch sub dup 0 gt{{end}repeat}{pop}ifelse}bind def\n"
    "/pscore_beginpdf{/pscore_pdf save def countdictstack mark}bind def\n"
    "/pscore_endpdf{cleartomark countdictstack exch sub dup 0 gt{{end}repeat}{pop}ifelse "
    "pscore_pdf restore}bind def\n"
    "%%EndResource\n";

// A job printed in gray: every colour the drawing sets turns to its
// luminance, whatever the interpreter, so that the page comes out gray on
// any printer (the printer's own colour-mode code is sent as well). RGB
// and CMYK colours give their gray directly; RGB colour spaces (images,
// indexed images, shadings) become a CIE space that maps each colour to
// the neutral of its luminance, and CMYK ones (a CMYK JPEG photo is drawn
// as it is, in /DeviceCMYK) a DeviceN space of colorants no printer has,
// whose alternate is gray; an indexed or pattern space keeps its table
// over its base turned gray; a Separation or DeviceN space draws in gray
// through its tint transform (its colorants renamed, so that a printer
// that has them, cyan say, cannot put them on paper). The data of images
// stays as it is. Defined before the drawing's procedures are bound, which
// then call these.
const char kGrayProcSet[] =
    "%%BeginResource: procset PSCoreGray 1.1 0\n"
    "/pscore_grayrgb [/CIEBasedABC <<\n"
    "/DecodeABC [{2.2 exp}bind dup dup]\n"
    "/MatrixABC [0.2842 0.299 0.3256 0.5579 0.587 0.6392 0.1084 0.114 0.1241]\n"
    "/WhitePoint [0.9505 1 1.089]>>] def\n"
    // r g b -> gray; c m y k -> gray (each of r, g, b 1 - min(1, c|m|y + k))
    "/pscore_rgb2gray{0.114 mul exch 0.587 mul add exch 0.299 mul add}bind def\n"
    "/pscore_cmyk2gray{4 1 roll 3 index add 1 exch sub dup 0 lt{pop 0}if 0.114 mul\n"
    "exch 3 index add 1 exch sub dup 0 lt{pop 0}if 0.587 mul add\n"
    "exch 2 index add 1 exch sub dup 0 lt{pop 0}if 0.299 mul add exch pop}bind def\n"
    "/pscore_graycmyk [/DeviceN [/pscore_c /pscore_m /pscore_y /pscore_k] /DeviceGray\n"
    "/pscore_cmyk2gray load] def\n"
    "/pscore_names [" "/pscore_n0 /pscore_n1 /pscore_n2 /pscore_n3 /pscore_n4 /pscore_n5 /pscore_n6 /pscore_n7 /pscore_n8 /pscore_n9 /pscore_n10 /pscore_n11 /pscore_n12 /pscore_n13 /pscore_n14 /pscore_n15 /pscore_n16 /pscore_n17 /pscore_n18 /pscore_n19 /pscore_n20 /pscore_n21 /pscore_n22 /pscore_n23 /pscore_n24 /pscore_n25 /pscore_n26 /pscore_n27 /pscore_n28 /pscore_n29 /pscore_n30 /pscore_n31" "] def\n"
    // The gray of a colour of a device or CIE-based space: a procedure.
    "/pscore_togray{dup type /arraytype eq{0 get}if\n"
    "dup /DeviceRGB eq 1 index /CIEBasedABC eq or 1 index /CIEBasedDEF eq or\n"
    "{pop /pscore_rgb2gray load}{dup /DeviceCMYK eq exch /CIEBasedDEFG eq or\n"
    "{/pscore_cmyk2gray load}{{}}ifelse}ifelse}bind def\n"
    // proc1 proc2 -> {proc1 exec proc2 exec}
    "/pscore_then{/exec load exch /exec load 4 array astore cvx}bind def\n"
    // A Separation or DeviceN space's tint transform followed by the gray of
    // its alternate, which becomes /DeviceGray.
    "/pscore_graytint{dup dup 3 get 1 index 2 get pscore_togray pscore_then 3 exch put\n"
    "dup 2 /DeviceGray put}bind def\n"
    "/pscore_grayspace{dup type /nametype eq{\n"
    "dup /DeviceRGB eq{pop pscore_grayrgb}{dup /DeviceCMYK eq{pop pscore_graycmyk}if}ifelse\n"
    "}{dup type /arraytype eq{dup length 0 gt{\n"
    "dup 0 get dup /DeviceRGB eq{pop pop pscore_grayrgb}{\n"
    "dup /DeviceCMYK eq{pop pop pscore_graycmyk}{\n"
    "dup /Indexed eq 1 index /Pattern eq or{pop dup length 1 gt{dup length array copy\n"
    "dup 1 get pscore_grayspace 1 index exch 1 exch put}if}{\n"
    "dup /Separation eq{pop dup length 4 ge{dup length array copy\n"
    "dup 1 get dup /All ne exch /None ne and{dup 1 /pscore_sep put}if pscore_graytint}if}{\n"
    "/DeviceN eq{dup length 4 ge{dup 1 get length 32 le{dup length array copy\n"
    "dup dup 1 get length pscore_names exch 0 exch getinterval 1 exch put\n"
    "pscore_graytint}if}if}if\n"
    "}ifelse}ifelse}ifelse}ifelse}if}if}ifelse}bind def\n"
    "/pscore_grayshading{dup /ColorSpace known{dup length dict copy dup /ColorSpace get "
    "pscore_grayspace 1 index exch /ColorSpace exch put}if}bind def\n"
    "/setrgbcolor{pscore_rgb2gray setgray}bind def\n"
    "/setcmykcolor{pscore_cmyk2gray setgray}bind def\n"
    "/setcolorspace{pscore_grayspace setcolorspace}bind def\n"
    "/shfill{pscore_grayshading shfill}bind def\n"
    "/makepattern{exch dup /Shading known{dup length dict copy dup /Shading get "
    "pscore_grayshading 1 index exch /Shading exch put}if exch makepattern}bind def\n"
    "%%EndResource\n";

bool Gray(const Pdev& p) {
  const auto* dm = reinterpret_cast<const DEVMODEW*>(p.devmode.data());
  return p.devmode.size() >= sizeof(DEVMODEW) && (dm->dmFields & DM_COLOR) != 0 &&
         dm->dmColor == DMCOLOR_MONOCHROME;
}

void WriteHeader(Pdev& p) {
  if (p.header) return;
  p.header = true;
  if (p.plugins.empty()) Write(p, p.ppd->jcl_begin + p.ppd->jcl_to_ps);
  Inject(p, PSINJECT_BEGINSTREAM);
  Inject(p, PSINJECT_PSADOBE);
  std::string head = "%!PS-Adobe-3.0\n";
  head += "%%Title: " + CommentText(p.document) + "\n";
  head += "%%Creator: PostScript core driver\n";
  head += "%%For: " + CommentText(p.printer_name) + "\n";
  head += "%%BoundingBox: 0 0 " + Points(p.paper[0]) + " " + Points(p.paper[1]) + "\n";
  head += "%%LanguageLevel: " + p.model->Option("%OutputPSLevel") + "\n";
  head += "%%DocumentData: Clean7Bit\n";
  head += "%%Pages: (atend)\n";
  head += p.reverse ? "%%PageOrder: Descend\n" : "%%PageOrder: Ascend\n";
  head += std::string("%%Orientation: ") + (p.landscape ? "Landscape" : "Portrait") + "\n";
  head += "%%DocumentSuppliedResources: procset PSCoreProcs 1.0 0\n";
  if (Gray(p)) head += "%%+ procset PSCoreGray 1.1 0\n";
  Write(p, head);
  Inject(p, PSINJECT_DOCSUPPLIEDRES);
  Inject(p, PSINJECT_COMMENTS);
  Write(p, "%%EndComments\n%%BeginDefaults\n");
  Inject(p, PSINJECT_BEGINDEFAULTS);
  Inject(p, PSINJECT_ENDDEFAULTS);
  Write(p, "%%EndDefaults\n%%BeginProlog\n");
  Inject(p, PSINJECT_BEGINPROLOG);
  Write(p, kProcSet);
  if (Gray(p)) Write(p, kGrayProcSet);
  if (p.prepared) Write(p, "pscore_beginres\n" + p.prepared->code.prolog + "pscore_endres\n");
  Inject(p, PSINJECT_ENDPROLOG);
  Write(p, "%%EndProlog\n%%BeginSetup\n");
  Inject(p, PSINJECT_BEGINSETUP);
  // The selected options in the PPD's order, installed options and
  // job-control features left out.
  std::vector<const PpdFeature*> features;
  for (const PpdFeature& f : p.ppd->features)
    if (!f.installable && !f.jcl && f.section != "PageSetup" && f.section != "ExitServer" &&
        f.keyword != "PageRegion")
      features.push_back(&f);
  std::stable_sort(features.begin(), features.end(),
                   [](const PpdFeature* a, const PpdFeature* b) { return a->order < b->order; });
  for (const PpdFeature* f : features) {
    const std::string option = p.model->Option(f->keyword);
    const PpdOption* o = f->Find(option);
    if (o == nullptr || o->invocation.empty()) continue;
    Write(p, "featurebegin{\n%%BeginFeature: *" + f->keyword + " " + option + "\n" + o->invocation +
                 "\n%%EndFeature\n}featurecleanup\n");
  }
  // Copies are no PPD option: the device's own page-device key.
  const auto* dm = reinterpret_cast<const DEVMODEW*>(p.devmode.data());
  if (p.devmode.size() >= sizeof(DEVMODEW) && (dm->dmFields & DM_COPIES) != 0 && dm->dmCopies > 1) {
    const std::string n = std::to_string(dm->dmCopies);
    Write(p, "featurebegin{\n%%BeginNonPPDFeature: NumCopies " + n + "\n<</NumCopies " + n +
                 ">> setpagedevice\n%%EndNonPPDFeature\n}featurecleanup\n");
  }
  if (p.prepared) Write(p, "pscore_beginres\n" + p.prepared->code.setup + "pscore_endres\n");
  Inject(p, PSINJECT_ENDSETUP);
  Write(p, "%%EndSetup\n");
}

// ---------------------------------------------------------- IPrintCorePS2

FeatureModel* PsModelOf(PDEVOBJ devobj) {
  Pdev* p = PdevOf(devobj);
  return p == nullptr ? nullptr : p->model.get();
}

class CorePS2 final : public FeatureCalls<IPrintCorePS2, IID_IPrintCorePS2, PDEVOBJ, &PsModelOf> {
 public:
  HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ devobj, PVOID data, DWORD size,
                                             PDWORD result) override {
    Pdev* p = PdevOf(devobj);
    if (p == nullptr || (data == nullptr && size != 0)) return E_INVALIDARG;
    Write(*p, data, size);
    if (result != nullptr) *result = p->write_failed ? 0 : size;
    return p->write_failed ? E_FAIL : S_OK;
  }
};

// ------------------------------------------------- the core's own DDI calls

BOOL WINAPI CoreStartDoc(SURFOBJ* so, LPWSTR name, DWORD job) {
  Pdev* p = PdevOf(so);
  if (p == nullptr) return FALSE;
  p->document = name != nullptr ? name : u"";
  p->job = job;
  p->header = false;
  p->pages = 0;
  p->on_sheet = 0;
  p->holding = false;
  p->held.clear();
  p->page_open = false;
  p->write_failed = false;
  p->prepared.reset();
  p->capturing = false;
  p->booklet_pages.clear();
  return TRUE;
}

// Where page `cell` of a sheet lands with pages per sheet: the sheet is
// cut into a grid of equal cells, upright or turned a quarter (its top to
// the paper's left, as a landscape page), whichever holds the pages larger;
// the pages fill it left to right, then top to bottom, each scaled into
// its cell and centred there. Answers the PostScript that maps the page's
// own frame (after the job's orientation) into the cell.
std::string CellPlacement(const Pdev& p, int cell) {
  const double paper_w = p.paper[0], paper_h = p.paper[1];
  const double page_w = p.landscape ? paper_h : paper_w, page_h = p.landscape ? paper_w : paper_h;
  const int n = p.per_sheet;
  int best_cols = 1, best_rows = n;
  bool best_turned = false;
  double best = -1;
  for (bool turned : {false, true})
    for (int cols = 1; cols <= n; ++cols) {
      if (n % cols != 0) continue;
      const int rows = n / cols;
      const double sheet_w = turned ? paper_h : paper_w, sheet_h = turned ? paper_w : paper_h;
      const double scale = std::min(sheet_w / cols / page_w, sheet_h / rows / page_h);
      if (scale > best + 1e-9) {
        best = scale;
        best_cols = cols;
        best_rows = rows;
        best_turned = turned;
      }
    }
  const double sheet_w = best_turned ? paper_h : paper_w, sheet_h = best_turned ? paper_w : paper_h;
  const double cell_w = sheet_w / best_cols, cell_h = sheet_h / best_rows;
  const int col = cell % best_cols, row = cell / best_cols;
  const double x = col * cell_w + (cell_w - best * page_w) / 2;
  const double y = sheet_h - (row + 1) * cell_h + (cell_h - best * page_h) / 2;
  char text[160];
  std::snprintf(text, sizeof text, "gsave\n%s%.4f %.4f translate %.6f %.6f scale\n",
                best_turned ? (Points(paper_w) + " 0 translate 90 rotate ").c_str() : "", x, y,
                best, best);
  return text;
}

// Ends the sheet that is begun.
void EndSheet(Pdev& p) {
  Inject(p, PSINJECT_SHOWPAGE);
  Write(p, "pscore_page restore\n");
  Inject(p, PSINJECT_VMRESTORE);
  Write(p, "showpage\n%%PageTrailer\n");
  Inject(p, PSINJECT_PAGETRAILER);
  p.holding = false;
  p.on_sheet = 0;
}

// The sheets held back to front, last first.
void WriteHeldSheets(Pdev& p) {
  std::vector<std::string> sheets = std::move(p.held);
  p.held.clear();
  for (auto sheet = sheets.rbegin(); sheet != sheets.rend(); ++sheet) {
    Write(p, *sheet);
    sheet->clear();
    sheet->shrink_to_fit();
  }
}

// Begins the next page of the sheet (the sheet itself when none is open):
// the page's frame, and its cell on a sheet of several pages; a sheet
// begun with `half_turn` is drawn turned half round.
bool BeginCell(Pdev& p, bool half_turn) {
  const int cell = p.on_sheet++;
  p.page_open = true;
  if (cell == 0) {
    ++p.pages;
    if (p.reverse) {
      p.held.emplace_back();
      p.holding = true;
    }
    Inject(p, PSINJECT_PAGENUMBER);
    const std::string n = std::to_string(p.pages);
    Write(p, "%%Page: " + n + " " + n + "\n%%BeginPageSetup\n");
    Inject(p, PSINJECT_BEGINPAGESETUP);
    Inject(p, PSINJECT_VMSAVE);
    Write(p, "/pscore_page save def\n");
    // A landscape page turned onto the paper; several pages per sheet
    // are turned each into its cell. A booklet's back side is turned half
    // round when the sheet is flipped on its long edge, so that the sheet
    // folds across its short edge with every page upright.
    std::string frame =
        p.landscape && p.per_sheet == 1 ? "0 1 -1 0 " + Points(p.paper[0]) + " 0" : "1 0 0 1 0 0";
    if (half_turn) frame = "-1 0 0 -1 " + Points(p.paper[0]) + " " + Points(p.paper[1]);
    Write(p, "/mysetup [" + frame + "] def\n");
  } else {
    // Each further page of the sheet has its page setup too: the plug-ins
    // count the pages, and know where a sheet begins, by it.
    Inject(p, PSINJECT_BEGINPAGESETUP);
  }
  Write(p, p.model->Option("%OutputFormat") == "Portability"
               ? "startpage\ngsave userdict begin /pagesave save def end mysetup concat "
                 "colspRefresh\n"
               : "startpage\ngsave mysetup concat colspRefresh\n");
  Inject(p, PSINJECT_ENDPAGESETUP);
  if (cell == 0) Write(p, "%%EndPageSetup\n");
  if (p.per_sheet > 1) Write(p, CellPlacement(p, cell));
  return !p.write_failed;
}

// Ends the open page; the sheet shows when its last cell is drawn.
bool EndCell(Pdev& p) {
  p.page_open = false;
  // The page's frame ends; what a plug-in set up for the sheet under it
  // stays for the sheet's next pages.
  Write(p, p.per_sheet > 1 ? "grestore\ngrestore\ngrestore\n" : "grestore\ngrestore\n");
  if (p.on_sheet >= p.per_sheet) EndSheet(p);
  return !p.write_failed;
}

// The pages of a booklet, kept to the end of the job, in signature order:
// the page count made a multiple of four with blank pages, each sheet
// folded once across the middle, its outer side holding the last and the
// first page, its inner side the second and the last but one, and so on
// inwards. The first cell of a side is its left (or upper) half; bound on
// the right, the pages of each side change places.
std::vector<int> BookletOrder(int pages, bool bound_right) {
  const int padded = (pages + 3) / 4 * 4;
  std::vector<int> order;
  for (int sheet = 0; sheet < padded / 4; ++sheet) {
    const int outer[2] = {padded - 1 - 2 * sheet, 2 * sheet};
    const int inner[2] = {2 * sheet + 1, padded - 2 - 2 * sheet};
    for (const int* side : {outer, inner}) {
      order.push_back(side[bound_right ? 1 : 0]);
      order.push_back(side[bound_right ? 0 : 1]);
    }
  }
  return order;
}

// Writes the booklet's sheets, both sides, from the pages kept.
void WriteBooklet(Pdev& p) {
  std::vector<std::string> pages = std::move(p.booklet_pages);
  p.booklet_pages.clear();
  if (pages.empty()) return;
  const std::vector<int> order = BookletOrder(static_cast<int>(pages.size()), p.booklet_right);
  const bool turn_back = p.model->Option("Duplex") == "DuplexNoTumble";
  for (size_t i = 0; i < order.size() && !p.write_failed; ++i) {
    const bool half_turn = turn_back && (i / 2) % 2 == 1;
    BeginCell(p, half_turn);
    if (order[i] < static_cast<int>(pages.size())) {
      Write(p, pages[order[i]]);
      pages[order[i]].clear();
      pages[order[i]].shrink_to_fit();
    }
    EndCell(p);
  }
}

BOOL WINAPI CoreStartPage(SURFOBJ* so) {
  Pdev* p = PdevOf(so);
  if (p == nullptr) return FALSE;
  WriteHeader(*p);
  if (p->booklet) {
    // The page is drawn into its own keeping until the booklet is laid out.
    p->booklet_pages.emplace_back();
    p->capturing = true;
    p->page_open = true;
    return p->write_failed ? FALSE : TRUE;
  }
  return BeginCell(*p, false) ? TRUE : FALSE;
}

BOOL WINAPI CoreSendPage(SURFOBJ* so) {
  Pdev* p = PdevOf(so);
  if (p == nullptr || !p->page_open) return FALSE;
  if (p->booklet) {
    p->capturing = false;
    p->page_open = false;
    return p->write_failed ? FALSE : TRUE;
  }
  return EndCell(*p) ? TRUE : FALSE;
}

BOOL WINAPI CoreEndDoc(SURFOBJ* so, FLONG flags) {
  Pdev* p = PdevOf(so);
  if (p == nullptr) return FALSE;
  if ((flags & ED_ABORTDOC) != 0) {
    p->holding = false;
    p->held.clear();
    p->capturing = false;
    p->booklet_pages.clear();
    return TRUE;
  }
  WriteHeader(*p);
  p->capturing = false;
  WriteBooklet(*p);
  if (p->on_sheet > 0) EndSheet(*p);
  WriteHeldSheets(*p);
  Write(*p, "%%Trailer\n");
  Inject(*p, PSINJECT_TRAILER);
  Write(*p, "%%Pages: " + std::to_string(p->pages) + "\n%%EOF\n");
  Inject(*p, PSINJECT_EOF);
  if (p->model->Option("%CtrlDAfter") == "True") Write(*p, "\x04");
  if (p->plugins.empty()) Write(*p, p->ppd->jcl_end);
  Inject(*p, PSINJECT_ENDSTREAM);
  return p->write_failed ? FALSE : TRUE;
}

// The PDF at `path`, opened once for the device context; null with the
// reason reported.
PdfSource* OpenPdf(Pdev& p, const std::string& path) {
  if (p.pdf == nullptr || p.pdf->path() != path) {
    std::string error;
    p.pdf = PdfSource::Open(path, &error);
    if (p.pdf == nullptr) Report(error);
  }
  return p.pdf.get();
}

int LanguageLevel(const Pdev& p) { return std::atoi(p.model->Option("%OutputPSLevel").c_str()); }

// Draws the pages the job announces (the record of ctl::kPsPreparePdfPages).
ULONG PreparePdfPages(Pdev& p, ULONG in_size, PVOID in) {
  if (in == nullptr || p.header) return 0xFFFFFFFF;
  std::optional<PdfPagesRequest> request =
      ReadPdfPages(std::span(static_cast<const std::byte*>(in), in_size));
  if (!request) return 0xFFFFFFFF;
  std::map<DWORD, size_t> drawing;
  for (size_t i = 0; i < request->pages.size(); ++i)  // a page listed twice: its first drawing
    drawing.emplace(static_cast<DWORD>(request->pages[i]), i);
  PdfSource* pdf = OpenPdf(p, request->path);
  if (pdf == nullptr) return 0xFFFFFFFF;
  std::string error;
  std::optional<DocumentCode> code =
      pdf->Render(request->pages, LanguageLevel(p), &error,
                  [](int index) { ctl::PsCorePageBegins(static_cast<DWORD>(index)); });
  if (!code) {
    Report(error);
    return 0xFFFFFFFF;
  }
  p.prepared = Pdev::Prepared{std::move(request->path), std::move(drawing), std::move(*code)};
  return 1;
}

// Draws a PDF page into the open page (the record of ctl::kPsDrawPdfPage):
// from the pages the job announced, or drawn alone with its own procedures
// and resources.
ULONG DrawPdfPage(Pdev& p, ULONG in_size, PVOID in) {
  if (in == nullptr || !p.page_open) return 0xFFFFFFFF;
  std::optional<PdfPageRequest> request =
      ReadPdfPage(std::span(static_cast<const std::byte*>(in), in_size));
  if (!request) return 0xFFFFFFFF;
  const ctl::PsPdfPage& record = request->place;
  const std::string& path = request->path;
  PdfSource* pdf = OpenPdf(p, path);
  if (pdf == nullptr) return 0xFFFFFFFF;
  double width = 0, height = 0;
  if (!pdf->PageSize(static_cast<int>(record.page), &width, &height)) {
    Report("the PDF has no page " + std::to_string(record.page + 1));
    return 0xFFFFFFFF;
  }
  std::string alone;
  const std::string* drawing = &alone;
  if (p.prepared && p.prepared->path == path && p.prepared->pages.count(record.page) != 0) {
    drawing = &p.prepared->code.pages[p.prepared->pages.at(record.page)];
  } else {
    std::string error;
    std::optional<DocumentCode> code =
        pdf->Render({static_cast<int>(record.page)}, LanguageLevel(p), &error,
                    [](int index) { ctl::PsCorePageBegins(static_cast<DWORD>(index)); });
    if (!code) {
      Report(error);
      return 0xFFFFFFFF;
    }
    alone = code->prolog + code->setup + code->pages.front();
  }
  // The page's own coordinates: points from its bottom-left corner, placed
  // in the box it takes on the paper (its sides swapped when turned). A
  // page turned 270 degrees clockwise has its top to the paper's left.
  const double paper_height = p.landscape ? p.paper[0] : p.paper[1];
  const double s = record.scale;
  const double box_height = (record.turn == 0 ? height : width) * s;
  const double left = record.x, bottom = paper_height - record.y - box_height;
  char place[200];
  if (record.turn == 0)
    std::snprintf(place, sizeof place, "%.4f %.4f translate %.6f %.6f scale\n", left, bottom, s, s);
  else if (record.turn == 270)
    std::snprintf(place, sizeof place, "%.4f %.4f translate %.6f %.6f scale 90 rotate\n",
                  left + height * s, bottom, s, s);
  else
    std::snprintf(place, sizeof place, "%.4f %.4f translate %.6f %.6f scale -90 rotate\n", left,
                  bottom + width * s, s, s);
  Write(p, "pscore_beginpdf\n");
  if (p.scale != 100) {
    // The application's logical points shrink or grow from the paper's
    // top-left corner.
    char scaled[120];
    std::snprintf(scaled, sizeof scaled, "0 %.4f translate %.4f %.4f scale 0 %.4f translate\n",
                  paper_height, p.scale / 100.0, p.scale / 100.0, -paper_height);
    Write(p, scaled);
  }
  Write(p, place);
  Write(p, *drawing);
  Write(p, "pscore_endpdf\n");
  return p.write_failed ? 0xFFFFFFFF : 1;
}

ULONG WINAPI CoreEscape(SURFOBJ* so, ULONG escape, ULONG in_size, PVOID in, ULONG, PVOID) {
  Pdev* p = PdevOf(so);
  if (p == nullptr) return 0;
  if (escape == QUERYESCSUPPORT) {
    if (in == nullptr || in_size < sizeof(DWORD)) return 0;
    DWORD asked = 0;
    std::memcpy(&asked, in, sizeof asked);
    return asked == static_cast<DWORD>(ctl::kPsDrawPdfPage) ||
                   asked == static_cast<DWORD>(ctl::kPsPreparePdfPages)
               ? 1
               : 0;
  }
  if (escape == static_cast<ULONG>(ctl::kPsDrawPdfPage)) return DrawPdfPage(*p, in_size, in);
  if (escape == static_cast<ULONG>(ctl::kPsPreparePdfPages))
    return PreparePdfPages(*p, in_size, in);
  return 0;
}

template <class F>
PFN Entry(F* fn) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn));
}

// What the plug-ins receive as the core's own functions.
const DRVFN kCoreFunctions[] = {
    {INDEX_DrvStartDoc, Entry(&CoreStartDoc)},   {INDEX_DrvEndDoc, Entry(&CoreEndDoc)},
    {INDEX_DrvStartPage, Entry(&CoreStartPage)}, {INDEX_DrvSendPage, Entry(&CoreSendPage)},
    {INDEX_DrvEscape, Entry(&CoreEscape)},
};

// A hooked call reaches the plug-in with a surface whose dhpdev is its
// own device object.
template <typename Fn, typename... Args>
auto Dispatch(ULONG index, Fn core, SURFOBJ* so, Args... args) {
  Pdev* p = PdevOf(so);
  if (p != nullptr) {
    auto hook = p->hooks.find(index);
    if (hook != p->hooks.end()) {
      SURFOBJ copy = *so;
      copy.dhpdev = reinterpret_cast<DHPDEV>(&p->devobj[hook->second.second]);
      return reinterpret_cast<Fn>(reinterpret_cast<void*>(hook->second.first))(&copy, args...);
    }
  }
  return core(so, args...);
}

BOOL WINAPI StartDoc(SURFOBJ* so, LPWSTR name, DWORD job) {
  return Dispatch(INDEX_DrvStartDoc, &CoreStartDoc, so, name, job);
}
BOOL WINAPI EndDoc(SURFOBJ* so, FLONG flags) {
  return Dispatch(INDEX_DrvEndDoc, &CoreEndDoc, so, flags);
}
BOOL WINAPI StartPage(SURFOBJ* so) { return Dispatch(INDEX_DrvStartPage, &CoreStartPage, so); }
BOOL WINAPI SendPage(SURFOBJ* so) { return Dispatch(INDEX_DrvSendPage, &CoreSendPage, so); }
ULONG WINAPI Escape(SURFOBJ* so, ULONG escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out) {
  return Dispatch(INDEX_DrvEscape, &CoreEscape, so, escape, in_size, in, out_size, out);
}

// -------------------------------------------------------------- the PDEV

// The plug-ins' parts of the DEVMODE, after the core's: each begins with
// its size; a part that is missing, too small or runs past the end is
// replaced by the plug-in's defaults.
void ValidatePluginParts(Pdev& p, const DEVMODEW* in) {
  const size_t public_size = sizeof(DEVMODEW);
  std::vector<BYTE> out(public_size + sizeof(CoreDevmode));
  // A DEVMODE of an older, shorter layout brings only the fields it has.
  if (in != nullptr) std::memcpy(out.data(), in, std::min<size_t>(in->dmSize, public_size));
  auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
  dm->dmSize = public_size;
  const BYTE* in_parts = nullptr;
  size_t in_left = 0;
  if (in != nullptr && in->dmSize == public_size && in->dmDriverExtra >= sizeof(CoreDevmode)) {
    in_parts = reinterpret_cast<const BYTE*>(in) + public_size + sizeof(CoreDevmode);
    in_left = in->dmDriverExtra - sizeof(CoreDevmode);
  }
  std::vector<size_t> offsets;
  for (size_t i = 0; i < p.plugins.size(); ++i) {
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.pdriverobj = &p.devobj[i];
    param.hPrinter = p.printer;
    param.hModule = p.plugins[i].module;
    if (FAILED(p.plugins[i].object->DevMode(OEMDM_SIZE, &param)) || param.cbBufSize > 0x10000) {
      offsets.push_back(SIZE_MAX);
      continue;
    }
    const size_t size = param.cbBufSize;
    const size_t offset = out.size();
    out.resize(offset + size);
    offsets.push_back(offset);
    dm = reinterpret_cast<DEVMODEW*>(out.data());
    param.pPublicDMOut = dm;
    param.pOEMDMOut = out.data() + offset;
    p.plugins[i].object->DevMode(OEMDM_DEFAULT, &param);
    // The plug-in's part of the given DEVMODE, when it is whole.
    DWORD given = 0;
    if (in_parts != nullptr && in_left >= sizeof given) std::memcpy(&given, in_parts, sizeof given);
    if (in_parts != nullptr && given == size && given <= in_left) {
      param.pPublicDMIn = const_cast<DEVMODEW*>(in);
      param.pOEMDMIn = const_cast<BYTE*>(in_parts);
      p.plugins[i].object->DevMode(OEMDM_MERGE, &param);
      in_parts += given;
      in_left -= given;
    } else {
      in_parts = nullptr;
    }
  }
  dm = reinterpret_cast<DEVMODEW*>(out.data());
  dm->dmDriverExtra = static_cast<WORD>(out.size() - public_size);
  p.model->ToDevmode(dm);
  p.devmode = std::move(out);
  for (size_t i = 0; i < p.plugins.size(); ++i) {
    p.devobj[i].pPublicDM = reinterpret_cast<DEVMODEW*>(p.devmode.data());
    p.devobj[i].pOEMDM = offsets[i] == SIZE_MAX ? nullptr : p.devmode.data() + offsets[i];
  }
}

void FreePdev(Pdev* p) {
  for (size_t i = 0; i < p->plugins.size(); ++i) {
    if (p->devobj[i].pdevOEM != nullptr) p->plugins[i].object->DisablePDEV(&p->devobj[i]);
    p->plugins[i].object->DisableDriver();
  }
  ReleasePlugins(&p->plugins);
  if (p->core != nullptr) p->core->Release();
  {
    std::lock_guard lock(g_lock);
    g_pdevs.erase(p);
  }
  delete p;
}

DHPDEV WINAPI EnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG patterns, HSURF* pattern_surfaces,
                         ULONG gdiinfo_size, ULONG* gdiinfo_out, ULONG devinfo_size,
                         DEVINFO* devinfo, HDEV hdev, LPWSTR device_name, HANDLE printer) {
  ctl::PsCoreReport({});
  if (gdiinfo_size < sizeof(GDIINFO) || devinfo_size < sizeof(DEVINFO) || printer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new Pdev;
  {
    std::lock_guard lock(g_lock);
    g_pdevs.insert(p);
  }
  p->printer = printer;
  p->hdev = hdev;
  p->printer_name = device_name != nullptr ? device_name : u"";
  auto fail = [&](const std::string& problem, DWORD error) -> DHPDEV {
    Report(problem);
    FreePdev(p);
    SetLastError(error);
    return nullptr;
  };
  DriverFiles files;
  std::string error;
  if (!ReadDriverFiles(printer, &files, &error)) return fail(error, ERROR_UNKNOWN_PRINTER_DRIVER);
  p->ppd = SharedPpd(ctl::HostPath(files.ppd).string(), &error);
  if (p->ppd == nullptr) return fail("the PPD cannot be read: " + error, ERROR_INVALID_DATA);
  p->model = std::make_unique<FeatureModel>(*p->ppd);
  p->model->FromPrinterData(printer);
  p->model->FromDevmode(devmode);
  // The job prints what the PPD allows together, whoever made its DEVMODE.
  p->model->Settle();
  if (!LoadPlugins(files.render, CLSID_OEMRENDER, IID_IPrintOemPS2, IID_IPrintOemPS, &p->plugins,
                   &error))
    return fail(error, PluginsError());
  if (p->plugins.size() > kMaxPlugins)
    return fail("the printer names more rendering plug-ins than the core drives",
                ERROR_INVALID_PARAMETER);
  p->core = new CorePS2();
  for (size_t i = 0; i < p->plugins.size(); ++i) {
    DEVOBJ& d = p->devobj[i];
    d.dwSize = sizeof(DEVOBJ);
    d.hEngine = reinterpret_cast<HANDLE>(hdev);
    d.hPrinter = printer;
    d.hOEM = p->plugins[i].module;
  }
  // Each plug-in: the core's interface, its signature and version, its
  // hooks; then its DEVMODE part; then its PDEV.
  for (size_t i = 0; i < p->plugins.size(); ++i) {
    IPrintOemPS* plugin = p->plugins[i].object;
    const std::string name = Narrow(p->plugins[i].path);
    if (FAILED(plugin->PublishDriverInterface(p->core)))
      return fail("the plug-in " + name + " refuses the core's interface", ERROR_DLL_INIT_FAILED);
    DWORD value = 0, needed = 0;
    if (FAILED(plugin->GetInfo(OEMGI_GETSIGNATURE, &value, sizeof value, &needed)))
      return fail("the plug-in " + name + " gives no signature", ERROR_DLL_INIT_FAILED);
    if (FAILED(plugin->GetInfo(OEMGI_GETINTERFACEVERSION, &value, sizeof value, &needed)) ||
        value != PRINTER_OEMINTF_VERSION)
      return fail("the plug-in " + name + " speaks another interface version",
                  ERROR_DLL_INIT_FAILED);
    DRVENABLEDATA hooks{};
    if (FAILED(plugin->EnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof hooks, &hooks)))
      return fail("the plug-in " + name + " cannot be enabled", ERROR_DLL_INIT_FAILED);
    for (ULONG k = 0; hooks.pdrvfn != nullptr && k < hooks.c && k < 256; ++k)
      if (p->hooks.count(hooks.pdrvfn[k].iFunc) == 0)  // the first plug-in to hook a call has it
        p->hooks[hooks.pdrvfn[k].iFunc] = {hooks.pdrvfn[k].pfn, i};
  }
  ValidatePluginParts(*p, devmode);

  // The device: the paper of the selected PageSize at the core's resolution.
  if (const PpdPaper* paper = p->ppd->Paper(p->model->Option("PageSize"))) {
    p->paper[0] = paper->size[0];
    p->paper[1] = paper->size[1];
    std::copy(paper->imageable.begin(), paper->imageable.end(), p->imageable);
  }
  p->landscape = p->model->Option("%Orientation") != "Portrait";
  // Pages per sheet the core lays out itself; a booklet two a side.
  p->booklet = p->model->Option("%PagePerSheet") == "Booklet";
  p->booklet_right = p->model->Option("%BookletBinding") == "Right";
  const int per_sheet = p->booklet ? 2 : std::atoi(p->model->Option("%PagePerSheet").c_str());
  p->per_sheet = per_sheet >= 1 && per_sheet <= 16 ? per_sheet : 1;
  // The scale of the public DEVMODE (the sheet's range): the application
  // draws at a logical resolution that much finer or coarser, and the
  // pages come out that much smaller or larger from the paper's corner.
  if (const auto* dm = reinterpret_cast<const DEVMODEW*>(p->devmode.data());
      (dm->dmFields & DM_SCALE) != 0 && dm->dmScale >= kMinScale && dm->dmScale <= kMaxScale)
    p->scale = dm->dmScale;
  p->reverse = p->model->Option("%PageOrder") == "BackToFront";
  auto* gdi = reinterpret_cast<GDIINFO*>(gdiinfo_out);
  *gdi = GDIINFO{};
  const auto dots = [](float points) { return static_cast<LONG>(points * kDpi / 72.0f + 0.5f); };
  LONG paper_w = dots(p->paper[0]), paper_h = dots(p->paper[1]);
  LONG left = dots(p->imageable[0]), top = dots(p->paper[1] - p->imageable[3]);
  LONG width = dots(p->imageable[2] - p->imageable[0]),
       height = dots(p->imageable[3] - p->imageable[1]);
  if (p->landscape) {
    std::swap(paper_w, paper_h);
    std::swap(width, height);
    std::swap(left, top);
  }
  gdi->ulVersion = 0x500;
  gdi->ulTechnology = DT_RASPRINTER;
  gdi->ulHorzRes = static_cast<ULONG>(width);
  gdi->ulVertRes = static_cast<ULONG>(height);
  gdi->ulHorzSize = static_cast<ULONG>(width * 254 / (kDpi * 10));
  gdi->ulVertSize = static_cast<ULONG>(height * 254 / (kDpi * 10));
  gdi->cBitsPixel = 24;
  gdi->cPlanes = 1;
  gdi->ulLogPixelsX = gdi->ulLogPixelsY = static_cast<ULONG>(kDpi * p->scale / 100);
  gdi->ulAspectX = gdi->ulAspectY = 100;
  gdi->ulAspectXY = 141;
  gdi->ptlPhysOffset = {left, top};
  gdi->szlPhysSize = {paper_w, paper_h};
  gdi->ulDevicePelsDPI = kDpi;
  *devinfo = DEVINFO{};
  devinfo->iDitherFormat = BMF_24BPP;

  // The plug-ins' PDEVs, each told the imageable area first (micrometres).
  for (size_t i = 0; i < p->plugins.size(); ++i) {
    IPrintOemPS* plugin = p->plugins[i].object;
    if (IPrintOemPS2* v2 = p->plugins[i].V2()) {
      RECTL area{static_cast<LONG>(p->imageable[0] * 25400 / 72),
                 static_cast<LONG>((p->paper[1] - p->imageable[3]) * 25400 / 72),
                 static_cast<LONG>(p->imageable[2] * 25400 / 72),
                 static_cast<LONG>((p->paper[1] - p->imageable[1]) * 25400 / 72)};
      BOOL done = FALSE;
      v2->GetPDEVAdjustment(&p->devobj[i], PDEV_ADJUST_PAPER_MARGIN_TYPE, &area, sizeof area,
                            &done);
    }
    DRVENABLEDATA core{DDI_DRIVER_VERSION_NT5_01,
                       static_cast<ULONG>(sizeof kCoreFunctions / sizeof kCoreFunctions[0]),
                       const_cast<DRVFN*>(kCoreFunctions)};
    PDEVOEM pdev = nullptr;
    if (FAILED(plugin->EnablePDEV(&p->devobj[i], device_name, patterns, pattern_surfaces,
                                  sizeof(GDIINFO), gdi, sizeof(DEVINFO), devinfo, &core, &pdev)) ||
        pdev == nullptr)
      return fail("the plug-in " + Narrow(p->plugins[i].path) + " refuses the device context",
                  ERROR_INVALID_PARAMETER);
    p->devobj[i].pdevOEM = pdev;
  }
  return reinterpret_cast<DHPDEV>(&p->devobj[0]);
}

void WINAPI CompletePDEV(DHPDEV, HDEV) {}

void WINAPI DisablePDEV(DHPDEV dhpdev) {
  if (Pdev* p = PdevOf(reinterpret_cast<DEVOBJ*>(dhpdev))) FreePdev(p);
}

BOOL WINAPI ResetPDEV(DHPDEV old_pdev, DHPDEV new_pdev) {
  Pdev* from = PdevOf(reinterpret_cast<DEVOBJ*>(old_pdev));
  Pdev* to = PdevOf(reinterpret_cast<DEVOBJ*>(new_pdev));
  if (from == nullptr || to == nullptr) return FALSE;
  // A sheet of several pages ends where the paper, its orientation, the
  // tray or the pages per sheet change: the next page begins a new one.
  const bool same_sheet = from->paper[0] == to->paper[0] && from->paper[1] == to->paper[1] &&
                          from->landscape == to->landscape && from->per_sheet == to->per_sheet &&
                          from->booklet == to->booklet &&
                          from->booklet_right == to->booklet_right &&
                          from->model->Option("InputSlot") == to->model->Option("InputSlot");
  if (from->on_sheet > 0 && !same_sheet) EndSheet(*from);
  // A booklet goes on over the reset when nothing of its sheets changed;
  // else the pages kept so far are a booklet of their own.
  if (!from->booklet_pages.empty() && !same_sheet) {
    from->capturing = false;
    WriteBooklet(*from);
  }
  for (size_t i = 0; i < to->plugins.size() && i < from->plugins.size(); ++i)
    if (FAILED(to->plugins[i].object->ResetPDEV(&from->devobj[i], &to->devobj[i]))) return FALSE;
  to->document = from->document;
  to->job = from->job;
  to->header = from->header;
  to->pages = from->pages;
  to->on_sheet = from->on_sheet;
  // What the job holds so far goes on with the new device context: the
  // pages it announced, the sheets held back to front.
  to->prepared = std::move(from->prepared);
  to->booklet_pages = std::move(from->booklet_pages);
  from->booklet_pages.clear();
  to->held = std::move(from->held);
  to->holding = from->holding;
  from->holding = false;
  return TRUE;
}

HSURF WINAPI EnableSurface(DHPDEV dhpdev) {
  Pdev* p = PdevOf(reinterpret_cast<DEVOBJ*>(dhpdev));
  if (p == nullptr) return nullptr;
  p->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(dhpdev), SIZEL{1, 1}, BMF_24BPP);
  if (p->surface != nullptr) EngAssociateSurface(p->surface, p->hdev, 0);
  return p->surface;
}

void WINAPI DisableSurface(DHPDEV dhpdev) {
  Pdev* p = PdevOf(reinterpret_cast<DEVOBJ*>(dhpdev));
  if (p == nullptr || p->surface == nullptr) return;
  EngDeleteSurface(p->surface);
  p->surface = nullptr;
}

const DRVFN kTable[] = {
    {INDEX_DrvEnablePDEV, Entry(&EnablePDEV)},
    {INDEX_DrvCompletePDEV, Entry(&CompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DisablePDEV)},
    {INDEX_DrvResetPDEV, Entry(&ResetPDEV)},
    {INDEX_DrvEnableSurface, Entry(&EnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DisableSurface)},
    {INDEX_DrvStartDoc, Entry(&StartDoc)},
    {INDEX_DrvEndDoc, Entry(&EndDoc)},
    {INDEX_DrvStartPage, Entry(&StartPage)},
    {INDEX_DrvSendPage, Entry(&SendPage)},
    {INDEX_DrvEscape, Entry(&Escape)},
};

}  // namespace
}  // namespace pscore

VORN_EXPORT BOOL WINAPI DrvEnableDriver(ULONG, ULONG size, DRVENABLEDATA* data) {
  if (data == nullptr || size < sizeof(DRVENABLEDATA)) return FALSE;
  data->iDriverVersion = DDI_DRIVER_VERSION_NT5_01;
  data->c = sizeof(pscore::kTable) / sizeof(pscore::kTable[0]);
  data->pdrvfn = const_cast<DRVFN*>(pscore::kTable);
  return TRUE;
}

VORN_EXPORT void WINAPI DrvDisableDriver() {}
