// The PostScript procedure server: the printer's finishing and image
// features written at the core driver's injection points: a procedure
// resource in the prolog, PPD and non-PPD feature invocations in the setup,
// and per-sheet code at the page setups. It counts logical pages and
// physical sheets to know where a sheet begins.
#include "devmode.h"
#include "dmvalue.h"
#include "functions.h"
#include "multiunitvalue.h"
#include "pdvalue.h"
#include "policy.h"

#include <cstdio>
#include <cstring>

namespace {

// These two values are private to this class: HandlePageInjection raises them and RunInjectors
// switches on them beside the real PSINJECT indexes, so they must not equal one of those.
constexpr DWORD kNewSheetBegin = 0x10100001;
constexpr DWORD kNewSheetEnd = 0x10100002;
constexpr DWORD kCapBackSideRotation = 0x8;

constexpr char kInsertBegin[] = "%-OEMPluginInsertBegin\r\n";
constexpr char kInsertEnd[] = "%-OEMPluginInsertEnd\r\n";
// The first %s takes the operands and the second the procedure's name. With "1" and
// "setpaperorientation" it gives "1/Custom/ProcSet findresource/setpaperorientation get exec".
constexpr char kProcCall[] = "%s/Custom/ProcSet findresource/%s get exec";

// This variant also restores the page's save object and takes a new one under the same name,
// around the steps that kRotate performs.
constexpr char kRotatePortability[] =
    "userdict pagesave restore\r\ngrestore\r\ngrestore\r\n180 rotate\r\nclippath pathbbox exch 4 "
    "-1 roll add 3 1 roll add translate\r\nstartpage\r\ngsave userdict begin /pagesave save def "
    "end mysetup concat colspRefresh\r\n";
// After the half turn, the sums of the clip box's opposite corners bring the page back into view.
// On a 612 by 792 page the turned box runs from -612 -792 to 0 0, the sums are -612 and -792, and
// translating by them makes it 0 0 to 612 792 again. The page is then started anew and mysetup
// applied again.
constexpr char kRotate[] =
    "grestore\r\ngrestore\r\n180 rotate\r\nclippath pathbbox exch 4 -1 roll add 3 1 roll add "
    "translate\r\nstartpage\r\ngsave mysetup concat colspRefresh\r\n";
// The procedure takes x and y, with y on top of the stack. It turns mysetup by 180 degrees, puts x
// and y in as the translation, and then cancels the old mysetup with its inverse before applying
// the new matrix.
constexpr char kVerticalRotationBody[] =
    "/VerticalRotation{2 dict begin/OrgY exch def/OrgX exch def mysetup 180 matrix\r\nrotate "
    "matrix concatmatrix dup 4 OrgX put dup 5 OrgY put mysetup matrix\r\ninvertmatrix concat "
    "concat end}bind def";
// A printer whose procedure set lacks setinsertsheet takes the {pop} branch, which leaves the
// stack as it was.
constexpr char kInsertSheet[] =
    "/Custom /ProcSet findresource dup /setinsertsheet known {\r\n    /setinsertsheet get 2 dict "
    "dup\r\n    /ManualPageSize [%ld %ld] put\r\n    dup /ManualDirection %d put\r\n    exch exec "
    "pop\r\n}{pop} ifelse";

// Points of 0.00001 from micrometres, written as whole points and five digits.
void FormatPoints(char* out, size_t size, DWORD micrometres) {
  // One inch is 25400 micrometres and 72 points, so 25400 gives 7200000 and prints as 72.00000,
  // and 10000 gives 2834645 and prints as 28.34645. The remainder is cut off, not rounded. The
  // 64-bit product can't overflow for a DWORD input.
  const ULONGLONG scaled = ULONGLONG{micrometres} * 7200000ull / 25400ull;
  std::snprintf(out, size, "%llu.%05llu", scaled / 100000ull, scaled % 100000ull);
}

}  // namespace

// The counters and the DEVMODE copies last from page to page, because CountPage compares a page
// with the one before it. The text buffer is shared scratch, so its content must be written out
// before another injector formats into it.
struct PSProcServer::PageState {
  int logical = 0;
  int physical = 0;
  int on_sheet = 0;
  int nup = 1;
  bool new_sheet = false;
  // The arrays are read in place as DEVMODEW, hence the alignment. CountPage clears this one
  // before filling it, so fields beyond a short dmSize read as 0.
  alignas(8) BYTE current[220] = {};
  alignas(8) BYTE previous[220] = {};
  char slot[64] = {};
  char previous_slot[64] = {};
  bool rotate = false;
  char text[1024] = {};

  const DEVMODEW* Current() const { return reinterpret_cast<const DEVMODEW*>(current); }
  const DEVMODEW* Previous() const { return reinterpret_cast<const DEVMODEW*>(previous); }
};

PSProcServer::~PSProcServer() {
  // The settings reader goes first, because it was built with pointers to the policy and the
  // printer values.
  HeapDelete(dmvalue_);
  HeapDelete(policy_);
  DestroyPrinterDataValue(&values_);
  HeapDelete(page_);
}

int PSProcServer::logical_pages() const { return page_ != nullptr ? page_->logical : 0; }
int PSProcServer::physical_sheets() const { return page_ != nullptr ? page_->physical : 0; }

HRESULT PSProcServer::Init(IRenderingHost* host) {
  // Every object is made only when it is still null, so a repeated Init keeps the page counts and
  // the values already there.
  if (page_ == nullptr) page_ = HeapNew<PageState>();
  if (page_ == nullptr) return E_FAIL;
  const HRESULT hr = RenderingFunction::Init(host);
  if (FAILED(hr)) return hr;
  if (devobj() == nullptr || core() == nullptr) return E_FAIL;
  if (values_ == nullptr) CreatePrinterDataValue(&values_, printer());
  if (policy_ == nullptr) policy_ = HeapNew<ConfigPolicy>(printer());
  if (dmvalue_ == nullptr) {
    dmvalue_ = HeapNew<DevmodeValue>(FindPrivateDevmode(public_devmode()), policy_, values_);
  }
  return dmvalue_ != nullptr ? hr : E_FAIL;
}

void PSProcServer::PointValuesAtCurrentDevmode() {
  // The reader works on one private DEVMODE, so it is rebuilt at the points where the settings may
  // have changed. If the allocation fails, dmvalue_ is null and the three Get helpers below return
  // false.
  HeapDelete(dmvalue_);
  dmvalue_ = HeapNew<DevmodeValue>(GetPrivateDevmode(), policy_, values_);
}

HRESULT PSProcServer::OnPSInject(DWORD index) {
  // The begin marker is written by the first InsertText of an injection. Clearing the flag here
  // gives each point its own pair of markers, and none at all to a point that writes nothing.
  insert_begun_ = false;
  if (index == PSINJECT_BEGINDEFAULTS || index == PSINJECT_BEGINPAGESETUP) {
    PointValuesAtCurrentDevmode();
  }
  // This list is written without insert markers and names only what DefineResource has recorded up
  // to now.
  if (index == PSINJECT_DOCSUPPLIEDRES) {
    for (int i = 0; i < resources_; ++i) {
      WriteText("%%+ procset ");
      WriteText(resource_names_[i]);
      WriteText("\r\n");
    }
    return 0;
  }
  HandlePageInjection(index);
  // The first DefineResource leaves OEMPluginDict open on the dictionary stack, and this end
  // closes it. Without a resource nothing was opened, so an end would pop a dictionary that
  // belongs to someone else.
  if (index == PSINJECT_ENDPROLOG && resources_ > 0) WriteText("end\r\n");
  if (insert_begun_) WriteText(kInsertEnd);
  return 0;
}

void PSProcServer::HandlePageInjection(DWORD index) {
  if (page_ == nullptr) return;
  // The page must be counted before new_sheet is tested, because counting decides the flag. The
  // flag then holds until the matching end of the page setup.
  if (index == PSINJECT_BEGINPAGESETUP) CountPage();
  if (page_->new_sheet) {
    if (index == PSINJECT_BEGINPAGESETUP) RunInjectors(kNewSheetBegin);
    if (index == PSINJECT_ENDPAGESETUP) RunInjectors(kNewSheetEnd);
  }
  // The sheet's own code comes before the page's: at the end of a page setup the back side
  // rotation is written first and the image rotation after it.
  RunInjectors(index);
}

void PSProcServer::RunInjectors(DWORD index) {
  switch (index) {
    case kNewSheetEnd:
      BackSideRotation();
      break;
    case PSINJECT_ENDSETUP:
      InsertSheetSize();
      FrameNup();
      ImageShift();
      SignatureShift();
      RgbCorrection();
      break;
    case PSINJECT_ENDPROLOG:
    case PSINJECT_ENDPAGESETUP:
      ImageRotation(index);
      break;
    case kNewSheetBegin:
      PaperOrientation();
      break;
    case PSINJECT_BEGINSETUP:
      ColorBalance();
      break;
    default:
      break;
  }
}

void PSProcServer::CountPage() {
  PageState& s = *page_;
  // The last page's settings are saved before the current ones are overwritten, as the comparison
  // below needs both.
  std::memcpy(s.previous, s.current, sizeof s.current);
  std::memcpy(s.previous_slot, s.slot, sizeof s.slot);
  std::memset(s.current, 0, sizeof s.current);
  if (public_devmode() != nullptr) {
    // The copy is bounded by the size the DEVMODE states and by the array, whichever is smaller.
    const size_t size = public_devmode()->dmSize < sizeof s.current ? public_devmode()->dmSize
                                                                    : sizeof s.current;
    std::memcpy(s.current, public_devmode(), size);
  }
  s.slot[0] = 0;
  GetFeatureOption("InputSlot", s.slot, sizeof s.slot);
  if (s.logical == 0) {
    s.logical = s.physical = s.on_sheet = 1;
    int nup = 1;
    // The number of pages per sheet is read on the first page only and holds for the whole job. A
    // missing, zero or negative value counts as 1.
    s.nup = GetFeatureInt("%PagePerSheet", &nup) && nup > 0 ? nup : 1;
    // Two or six pages on a portrait sheet set the rotation flag, which BackSideRotation and
    // PaperOrientation use later. Orientation 1 is portrait.
    s.rotate = (s.nup == 2 || s.nup == 6) && s.Current()->dmOrientation == 1;
    s.new_sheet = true;
  } else {
    const DEVMODEW* now = s.Current();
    const DEVMODEW* before = s.Previous();
    const bool same = now->dmPaperSize == before->dmPaperSize &&
                      now->dmPaperLength == before->dmPaperLength &&
                      now->dmPaperWidth == before->dmPaperWidth &&
                      std::strcmp(s.slot, s.previous_slot) == 0;
    ++s.logical;
    // With two pages per sheet, pages 1 and 2 share sheet 1 and page 3 starts sheet 2. A change of
    // paper size or input slot starts a new sheet at once, even when the old one still has room.
    if (same && s.on_sheet < s.nup) {
      ++s.on_sheet;
      s.new_sheet = false;
    } else {
      ++s.physical;
      s.on_sheet = 1;
      s.new_sheet = true;
    }
  }
  PSLOG(LOG_NOTICE, "PageCount: cLogical(%d), cPhysical(%d), cNup(%d)", s.logical, s.physical,
        s.nup);
}

// --- Output ----------------------------------------------------------------------------

void PSProcServer::InsertText(LPCSTR text) {
  if (!insert_begun_) {
    WriteText(kInsertBegin);
    insert_begun_ = true;
  }
  WriteText(text);
}

void PSProcServer::DefineResource(LPCSTR name, LPCSTR body) {
  // At most ten resources are recorded; a further one is dropped without output.
  if (resources_ >= 10) return;
  // Only the first resource creates the dictionary and opens it; later ones are defined inside it.
  if (resources_ == 0) InsertText("userdict /OEMPluginDict 100 dict dup begin put\r\n");
  InsertText("%%BeginResource: file ");
  InsertText(name);
  InsertText("\r\n");
  InsertText(body);
  InsertText("\r\n%%EndResource\r\n");
  std::snprintf(resource_names_[resources_], sizeof resource_names_[0], "%s", name);
  ++resources_;
}

void PSProcServer::InvokeFeature(LPCSTR feature, LPCSTR option) {
  char invocation[1024] = {};
  DWORD type = 0, needed = 0;
  // The size passed is one less than the buffer, which leaves a byte for the NUL. An option that
  // can't be read, or whose invocation has another type, writes nothing.
  if (core() == nullptr ||
      FAILED(core()->GetOptionAttribute(devobj(), 0, feature, option, "Invocation", &type,
                                        reinterpret_cast<PBYTE>(invocation),
                                        sizeof(invocation) - 1, &needed)) ||
      type != kADT_BINARY) {
    return;
  }
  // The driver reports the length and the text need not end in NUL. The index is held to the last
  // byte in case the reported length is larger.
  invocation[needed < sizeof(invocation) - 1 ? needed : sizeof(invocation) - 1] = 0;
  InsertText("featurebegin{\r\n%%BeginFeature: *");
  InsertText(feature);
  InsertText(" ");
  InsertText(option);
  InsertText("\r\n");
  InsertText(invocation);
  InsertText("\r\n%%EndFeature\r\n}featurecleanup\r\n");
}

void PSProcServer::InvokeNonPPDFeature(LPCSTR name, LPCSTR value, LPCSTR code) {
  InsertText("featurebegin{\r\n%%BeginNonPPDFeature: OEMPlugin");
  InsertText(name);
  // The value only labels the feature's comment line. What the printer runs is in code, so a value
  // has to be formatted into it as well.
  if (value != nullptr && value[0] != 0) {
    InsertText(" ");
    InsertText(value);
  }
  InsertText("\r\n");
  InsertText(code);
  InsertText("\r\n%%EndNonPPDFeature\r\n}featurecleanup\r\n");
}

bool PSProcServer::GetBoolValue(LPCSTR keyword) {
  BOOL on = FALSE;
  if (dmvalue_ == nullptr || !dmvalue_->Get(keyword, DMTYPE_BIT, &on, sizeof on, FALSE)) {
    PSLOG(LOG_ERROR, "Invalid Feature Keyword [%s].", keyword);
    return false;
  }
  return on != FALSE;
}

bool PSProcServer::GetIntValue(LPCSTR keyword, LONG* out) {
  if (dmvalue_ == nullptr || !dmvalue_->Get(keyword, DMTYPE_INT32, out, sizeof *out, FALSE)) {
    PSLOG(LOG_ERROR, "Invalid Feature Keyword [%s].", keyword);
    return false;
  }
  return true;
}

bool PSProcServer::GetStringValue(LPCSTR keyword, LPSTR out, DWORD size) {
  if (dmvalue_ == nullptr || !dmvalue_->Get(keyword, DMTYPE_KEYWORD, out, size, FALSE)) {
    PSLOG(LOG_ERROR, "Invalid Feature Keyword [%s].", keyword);
    return false;
  }
  return true;
}

// --- Injectors ----------------------------------------------------------------------------

void PSProcServer::BackSideRotation() {
  char format[64] = {};
  // The rotation needs the printer's capability and the flag set on the first page. A job with one
  // page per sheet therefore gets none.
  if (values_ == nullptr || !values_->IsCapabilitySupported(kCapBackSideRotation) ||
      !page_->rotate || !GetFeatureOption("%OutputFormat", format, sizeof format)) {
    return;
  }
  InsertText(std::strcmp(format, "Portability") == 0 ? kRotatePortability : kRotate);
}

void PSProcServer::InsertSheetSize() {
  LONG width = 0, height = 0;
  if (!GetBoolValue("$IntUserSize") || !GetIntValue("$IntUserPtWidth", &width) ||
      !GetIntValue("$IntUserPtHeight", &height)) {
    return;
  }
  // A width equal to or above the height gives direction 1: 400 by 300 gives 1, 300 by 400 gives
  // 0.
  std::snprintf(page_->text, sizeof page_->text, kInsertSheet, static_cast<long>(width),
                static_cast<long>(height), width >= height ? 1 : 0);
  InvokeNonPPDFeature("IntManualSize", "Custom", page_->text);
}

bool PSProcServer::PageOrigin(char* out, size_t size) {
  char mirroring[64] = {}, orientation[64] = {};
  if (!GetFeatureOption("%Mirroring", mirroring, sizeof mirroring) ||
      !GetFeatureOption("%Orientation", orientation, sizeof orientation)) {
    return false;
  }
  // Without device data the margins are all zero, and the origin becomes "0.00000 0.00000".
  OemPdev* oem = devobj() != nullptr ? static_cast<OemPdev*>(devobj()->pdevOEM) : nullptr;
  const RECTL area = oem != nullptr ? oem->margin : RECTL{};
  const bool mirrored = std::strcmp(mirroring, "True") == 0;
  const bool portrait = std::strcmp(orientation, "Portrait") == 0;
  const bool landscape = std::strcmp(orientation, "Landscape") == 0;
  LONG x = 0, y = 0;
  // Mirroring swaps left and right, while the vertical choice stays the same. Unmirrored portrait
  // takes the right and top margins, mirrored portrait the left and top ones, and landscape takes
  // the bottom in both cases.
  if (mirrored) {
    x = portrait || landscape ? area.left : area.right;
    y = landscape ? area.bottom : area.top;
  } else {
    x = portrait || landscape ? area.right : area.left;
    y = landscape ? area.bottom : area.top;
  }
  char px[32], py[32];
  FormatPoints(px, sizeof px, static_cast<DWORD>(x));
  FormatPoints(py, sizeof py, static_cast<DWORD>(y));
  std::snprintf(out, size, "%s %s", px, py);
  return true;
}

void PSProcServer::ImageRotation(DWORD index) {
  char rotation[64] = {};
  if (!GetStringValue("$ImageRotation", rotation, sizeof rotation)) return;
  // The procedure has to be defined in the prolog, so that the page setups can call it. With
  // "None" it is left out.
  if (index == PSINJECT_ENDPROLOG) {
    if (std::strcmp(rotation, "None") != 0) {
      DefineResource("OEMVerticalRotation 1.0 0", kVerticalRotationBody);
    }
    return;
  }
  const short orientation = page_->Current()->dmOrientation;
  const bool rotate = std::strcmp(rotation, "All") == 0 ||
                      (std::strcmp(rotation, "PortOnly") == 0 && orientation == 1) ||
                      (std::strcmp(rotation, "LandOnly") == 0 && orientation == 2);
  char origin[80] = {};
  // No recorded resource means the procedure is not in the stream, so a page that asks for
  // rotation after a prolog with "None" must not call it.
  if (!rotate || resources_ == 0 || !PageOrigin(origin, sizeof origin)) return;
  // The origin becomes the two operands of VerticalRotation, x before y.
  std::snprintf(page_->text, sizeof page_->text, "%s OEMPluginDict /VerticalRotation get exec\r\n",
                origin);
  InsertText(page_->text);
}

void PSProcServer::FrameNup() {
  if (GetBoolValue("$DisableFrameNup")) {
    InvokeNonPPDFeature("FrameNup", "False", "/framenup where {pop /framenup false store} if");
  }
}

void PSProcServer::ImageShift() {
  char location[64] = {};
  if (!GetStringValue("$BindMarginLocation", location, sizeof location) ||
      std::strcmp(location, "None") == 0) {
    return;
  }
  struct SideCodes {
    const char* name;
    int front;
    int back;
  };
  // The back of the sheet takes the opposite edge's code. LeftSef, for example, gives "3 front 4
  // back", with the two widths in millimetres in place of the words.
  static const SideCodes kCodes[] = {{"TopSef", 1, 2},  {"TopLef", 1, 2},   {"BottomSef", 2, 1}, {"BottomLef", 2, 1},
                {"LeftSef", 3, 4}, {"LeftLef", 3, 4},  {"RightSef", 4, 3},  {"RightLef", 4, 3}};
  const SideCodes* code = nullptr;
  for (const auto& row : kCodes) {
    if (std::strcmp(row.name, location) == 0) code = &row;
  }
  LONG front = 0, back = 0;
  // A location missing from the table writes nothing, as does a width that can't be read.
  if (code == nullptr || !GetIntValue("$BindMarginFrontWidth", &front) ||
      !GetIntValue("$BindMarginBackWidth", &back)) {
    return;
  }
  MultiUnitValue length;
  length.set_rounding(true);
  char front_mm[64], back_mm[64];
  // The settings hold micrometres, but the procedure's operands are written in millimetres. The
  // same object converts both widths, so the first must be formatted before the second is set.
  length.Set(static_cast<DWORD>(front), UNIT_MICROMETRE);
  length.Format(front_mm, 3, UNIT_MILLIMETRE);
  length.Set(static_cast<DWORD>(back), UNIT_MICROMETRE);
  length.Format(back_mm, 3, UNIT_MILLIMETRE);
  char value[160];
  std::snprintf(value, sizeof value, "%d %s %d %s", code->front, front_mm, code->back, back_mm);
  std::snprintf(page_->text, sizeof page_->text, kProcCall, value, "setimageshift");
  InvokeNonPPDFeature("ImageShift", value, page_->text);
}

void PSProcServer::SignatureShift() {
  LONG width = 0;
  if (!GetBoolValue("$SaddleMargin") || !GetIntValue("$SaddleMarginWidth", &width)) return;
  MultiUnitValue length;
  length.set_rounding(true);
  length.Set(static_cast<DWORD>(width), UNIT_MICROMETRE);
  char value[64];
  length.Format(value, 3, UNIT_MILLIMETRE);
  std::snprintf(page_->text, sizeof page_->text, kProcCall, value, "setsignatureimageshift");
  InvokeNonPPDFeature("SignatureImageShift", value, page_->text);
}

void PSProcServer::PaperOrientation() {
  // With one page per sheet the page's own orientation decides. Otherwise the flag from the first
  // page does: two portrait pages per sheet give 1, four give 0 whatever the orientation.
  const int landscape = page_->nup == 1 ? (page_->Current()->dmOrientation != 1 ? 1 : 0)
                                        : (page_->rotate ? 1 : 0);
  char value[8];
  std::snprintf(value, sizeof value, "%d", landscape);
  std::snprintf(page_->text, sizeof page_->text, kProcCall, value, "setpaperorientation");
  InvokeNonPPDFeature("PaperOrientation", value, page_->text);
}

void PSProcServer::ColorBalance() {
  if (!GetBoolValue("$ColorBalanceAdjustment")) return;
  static const char* const kColours[] = {"Cyan", "Magenta", "Yellow", "Black"};
  static const char* const kLevels[] = {"High", "Middle", "Low"};
  LONG density = 0;
  for (const char* colour : kColours) {
    for (const char* level : kLevels) {
      char keyword[64];
      std::snprintf(keyword, sizeof keyword, "$ColorDensity_%s%s", colour, level);
      LONG read = 0;
      // The density carries on across levels and colours. If Cyan High reads 2 and Cyan Middle
      // can't be read, the second line is "/Cyan/Middle 2". Before the first successful read it is
      // 0.
      if (GetIntValue(keyword, &read)) density = read;  // else the previous one
      char value[64];
      std::snprintf(value, sizeof value, "/%s/%s %d", colour, level, static_cast<int>(density));
      std::snprintf(page_->text, sizeof page_->text, kProcCall, value, "setcolorbalance");
      InvokeNonPPDFeature("ColorDensity", value, page_->text);
    }
  }
}

void PSProcServer::RgbCorrection() {
  char mode[64] = {}, correction[64] = {}, image_type[64] = {};
  // The correction applies only in the "General" graphics mode, and both options must be readable
  // before the image type is written.
  if (!GetStringValue("$GraphicsMode", mode, sizeof mode) || std::strcmp(mode, "General") != 0 ||
      !GetFeatureOption("QVRGBCorrection", correction, sizeof correction) ||
      !GetFeatureOption("QVRGBImageType", image_type, sizeof image_type)) {
    return;
  }
  InvokeFeature("QVRGBImageType", image_type);
}
