// The plug-in object driven the way the core driver drives it, with a core
// of the test's own: the job's output held until the first page or the
// limit, released once with the PJL header first; ResetDC in the middle of
// a job; the job-information escape with good and hostile inputs; the
// property lines.
#include "psrnd_fixture.h"
#include "devmode.h"
#include "readers.h"
#include "renderer.h"

#include "fuzz/fuzz_heap.h"
#include "ps_core.h"

#include <platform/com_object.h>
#include <platform/win/printoem.h>

#include <gmock/gmock.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace psrnd::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A made-up core drives the plug-in module as a printing job would, and the tests read the spooled
// bytes back. The fixture loads the module, takes its class factory and builds device contexts;
// StartDoc, SendPage, EndDoc and Escape enter through the plug-in's hooks, which pass on to the
// Core functions recorded in this list. Output goes into WritePrinter, directly from a test or by
// way of FakeCore. OpenJob has to come before Enable, since the context takes the job's printer
// handle when it is made, and CloseJob comes after EndDoc so that the trailer is in the job.
std::vector<std::string> g_core_calls;

BOOL CoreStartDoc(SURFOBJ*, LPWSTR, DWORD) {
  g_core_calls.push_back("StartDoc");
  return TRUE;
}
BOOL CoreEndDoc(SURFOBJ*, FLONG) {
  g_core_calls.push_back("EndDoc");
  return TRUE;
}
// Declared ahead because kCore needs its address, while its body needs g_core and the complete
// FakeCore further down.
BOOL CoreSendPage(SURFOBJ*);
// The answer 77 is unlike the plug-in's own answers of 1 and 0, so a test can tell which side
// replied.
ULONG CoreEscape(SURFOBJ*, ULONG escape, ULONG, PVOID, ULONG, PVOID) {
  g_core_calls.push_back("Escape " + std::to_string(escape));
  return 77;
}

template <class F>
PFN Entry(F* fn) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn));
}
const DRVFN kCore[] = {{INDEX_DrvStartDoc, Entry(&CoreStartDoc)},
                       {INDEX_DrvEndDoc, Entry(&CoreEndDoc)},
                       {INDEX_DrvSendPage, Entry(&CoreSendPage)},
                       {INDEX_DrvEscape, Entry(&CoreEscape)}};

// The core's rendering interface: output goes back through the plug-in's
// WritePrinter, as the real core routes it; options from a table.
class FakeCore final : public CoreStub {
 public:
  // Not owned. Enable points it at the newest plug-in object, so with two contexts the core's
  // output goes through the later one.
  IPrintOemPS2* plugin = nullptr;
  std::map<std::string, std::string> options = {
      {"%OutputFormat", "Standard"}, {"%CtrlDAfter", "False"}, {"%PagePerSheet", "1"},
      {"%Mirroring", "False"},       {"%Orientation", "Portrait"}, {"InputSlot", "Auto"}};
  std::vector<std::string> asked;

  HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ devobj, PVOID data, DWORD size,
                                             PDWORD result) override {
    DWORD written = 0;
    const HRESULT hr = plugin->WritePrinter(devobj, data, size, &written);
    if (result != nullptr) *result = written;
    return hr;
  }
  // Takes a list of names, each ended by a NUL and the whole by an empty name, and answers with
  // name and value pairs in the same form. For "%PagePerSheet" alone the answer is 13 + 1 + 1 + 1
  // bytes and the closing NUL, 17 in all. Unknown names are skipped; if none is known the call
  // fails.
  HRESULT STDMETHODCALLTYPE GetOptions(PDEVOBJ, DWORD, PCSTR features, DWORD, PSTR out,
                                       DWORD out_size, PDWORD needed) override {
    // Only the text up to the first NUL is kept, so a request for several features is recorded by
    // its first name.
    asked.push_back(features);
    std::string answer;
    for (PCSTR f = features; *f != 0; f += std::strlen(f) + 1) {
      auto it = options.find(f);
      if (it != options.end()) answer += it->first + '\0' + it->second + '\0';
    }
    if (answer.empty()) return E_FAIL;
    answer += '\0';
    *needed = static_cast<DWORD>(answer.size());
    // The needed size is already set at this point, so a caller with too small a buffer learns how
    // much to offer.
    if (answer.size() > out_size) return E_OUTOFMEMORY;
    std::memcpy(out, answer.data(), answer.size());
    return S_OK;
  }
};

FakeCore* g_core = nullptr;
// The core's page function receives only a surface, so the DEVOBJ it writes for is handed over
// here. Enable and SendPage set it.
DEVOBJ* g_page_devobj = nullptr;

BOOL CoreSendPage(SURFOBJ*) {
  g_core_calls.push_back("SendPage");
  // What the core writes at the end of a page, after the plug-in's hook.
  static char trailer[] = "%%CoreSendPage\n";
  DWORD done = 0;
  // The size leaves out the closing NUL of the string. The write comes back into the plug-in's
  // WritePrinter while its page hook is still running.
  g_core->DrvWriteSpoolBuf(g_page_devobj, trailer, sizeof(trailer) - 1, &done);
  return TRUE;
}

// One device context of the plug-in: the object, its DEVOBJ and PDEV.
struct Context {
  IPrintOemPS2* plugin = nullptr;
  // The surface's dhpdev and the plug-in's calls refer to this object by address, which is why
  // contexts are made on the heap and handled by pointer.
  DEVOBJ devobj{};
  SURFOBJ surface{};
  DRVENABLEDATA hooks{};
  // devobj points into this buffer, so it must not be resized once Enable has filled it.
  std::vector<BYTE> devmode;

  // Searches the table that EnableDriver returned. A function the plug-in does not hook gives
  // null, and the fixture's helpers call the result without a check, so they depend on the four
  // hooks being there.
  template <typename Fn>
  Fn Hook(ULONG index) const {
    for (ULONG i = 0; i < hooks.c; ++i)
      if (hooks.pdrvfn[i].iFunc == index)
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(hooks.pdrvfn[i].pfn));
    return nullptr;
  }
};

class HoldingTest : public RendererPrinterTest {
 protected:
  void SetUp() override {
    RendererPrinterTest::SetUp();
    // disable_ and heap_limit_ are read during this SetUp, so a derived fixture has to set them
    // before it calls the base.
    InstallWithPlugin(disable_);
    if (heap_limit_ != 0) {
      // The module's heap is as large as the driver key allows, read when
      // the module starts.
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vorn\\Vorn PostScript Printer Driver\\",
                                0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegSetValueExW(key, u"MaxHeapSize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&heap_limit_),
                     sizeof heap_limit_);
      RegCloseKey(key);
    }
    // The module is loaded only after the registry value is written; a limit set later would not
    // be seen at its start.
    const std::u16string path = ctl::DriverDirectory() + u"\\psextrnd.dll";
    module_ = LoadLibraryW(path.c_str());
    ASSERT_NE(module_, nullptr);
    auto get = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    ASSERT_NE(get, nullptr);
    ASSERT_EQ(get(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory_)), S_OK);
    ASSERT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &printer_, nullptr));
    core_ = new FakeCore();
    g_core = core_;
    g_core_calls.clear();
  }
  // Everything that runs code in the module goes before FreeLibrary: first the contexts, then the
  // core and the factory. GoogleTest calls TearDown even when an assertion ended SetUp early,
  // hence the null checks.
  void TearDown() override {
    for (Context* c : contexts_) {
      Disable(c);
      delete c;
    }
    if (core_ != nullptr) core_->Release();
    if (factory_ != nullptr) factory_->Release();
    if (printer_ != nullptr) ClosePrinter(printer_);
    if (module_ != nullptr) FreeLibrary(module_);
    RendererPrinterTest::TearDown();
  }

  // A device context as the core makes one: the object, its part of the
  // DEVMODE, its PDEV with the imageable area offered first.
  Context* Enable() {
    auto* c = new Context();
    // Entered in the list before the first call that can fail, so TearDown disables and frees even
    // a half-made context.
    contexts_.push_back(c);
    EXPECT_EQ(factory_->CreateInstance(nullptr, IID_IPrintOemPS2,
                                       reinterpret_cast<void**>(&c->plugin)),
              S_OK);
    core_->plugin = c->plugin;
    EXPECT_EQ(c->plugin->PublishDriverInterface(core_), S_OK);
    EXPECT_EQ(c->plugin->EnableDriver(0x20000, sizeof c->hooks, &c->hooks), S_OK);
    c->devmode.assign(sizeof(DEVMODEW) + kPartSize, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(c->devmode.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = kPartSize;
    dm->dmCopies = 1;
    dm->dmOrientation = 1;
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer_;
    param.pPublicDMOut = dm;
    param.pOEMDMOut = c->devmode.data() + sizeof(DEVMODEW);
    param.cbBufSize = kPartSize;
    // Fills the private part with the printer's defaults; up to here it is all zeros. Tests change
    // single fields after this.
    EXPECT_EQ(c->plugin->DevMode(OEMDM_DEFAULT, &param), S_OK);
    c->devobj.dwSize = sizeof(DEVOBJ);
    // With a job open the context writes into that job, otherwise the fixture's plain printer
    // handle serves. This is decided once, here.
    c->devobj.hPrinter = job_printer_ != nullptr ? job_printer_ : printer_;
    c->devobj.pPublicDM = dm;
    c->devobj.pOEMDM = param.pOEMDMOut;
    c->surface.dhpdev = reinterpret_cast<DHPDEV>(&c->devobj);
    // The edges are in thousandths of a millimetre. 205767 is 205.767 / 25.4 * 72 = 583.2765
    // points and 4233 is 11.99905 points, the two numbers the image rotation test looks for.
    RECTL area{4233, 4233, 205767, 292767};
    BOOL done = FALSE;
    c->plugin->GetPDEVAdjustment(&c->devobj, PDEV_ADJUST_PAPER_MARGIN_TYPE, &area, sizeof area,
                                 &done);
    DRVENABLEDATA core{0x20000, 4, const_cast<DRVFN*>(kCore)};
    PDEVOEM pdev = nullptr;
    EXPECT_EQ(c->plugin->EnablePDEV(&c->devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                                    &core, &pdev),
              S_OK);
    // The plug-in's state for this context; it has to be in the DEVOBJ before a hook or a write
    // uses it.
    c->devobj.pdevOEM = pdev;
    g_page_devobj = &c->devobj;
    return c;
  }
  // Undoes Enable in reverse order. The cleared pointer makes a second call do nothing, so a test
  // may disable a context itself and leave the rest to TearDown.
  void Disable(Context* c) {
    if (c->plugin == nullptr) return;
    c->plugin->DisablePDEV(&c->devobj);
    c->plugin->DisableDriver();
    c->plugin->Release();
    c->plugin = nullptr;
  }

  // A spooler job the plug-in writes into, as GDI's job for the context.
  DWORD OpenJob() {
    EXPECT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &job_printer_, nullptr));
    DOC_INFO_1W info{const_cast<LPWSTR>(u"held.ps"), nullptr, const_cast<LPWSTR>(u"RAW")};
    const DWORD job = StartDocPrinterW(job_printer_, 1, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(job, 0u);
    return job;
  }
  // Ends the spooler job and returns the bytes of the last job in the queue, or an empty string
  // when there is none. The handle is cleared, so a context made afterwards without OpenJob does
  // not use a closed one.
  std::string CloseJob() {
    EndDocPrinter(job_printer_);
    ClosePrinter(job_printer_);
    job_printer_ = nullptr;
    auto jobs = ctl::SpooledJobs(pscore::testing::kPrinter);
    return jobs.empty() ? std::string() : std::string(jobs.back().bytes.begin(), jobs.back().bytes.end());
  }

  // The name given here differs from the spooler job's "held.ps" on purpose of the checks: the
  // header tests expect DNAME=held.ps, so the name comes from the job and not from this call.
  BOOL StartDoc(Context* c, DWORD job) {
    auto start = c->Hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    return start(&c->surface, const_cast<LPWSTR>(u"report.pdf"), job);
  }
  void Command(Context* c, DWORD index) {
    DWORD result = 0;
    c->plugin->Command(&c->devobj, index, nullptr, 0, &result);
  }
  // Demands that the whole block is accepted, whether the plug-in holds it or passes it on. A test
  // that expects a refusal has to call WritePrinter itself.
  void Write(Context* c, const std::string& bytes) {
    DWORD written = 0;
    EXPECT_EQ(c->plugin->WritePrinter(&c->devobj, const_cast<char*>(bytes.data()),
                                      static_cast<DWORD>(bytes.size()), &written),
              S_OK);
    EXPECT_EQ(written, bytes.size());
  }
  // The DEVOBJ is set again because another context may have been enabled since, and the core's
  // trailer must go to the one whose page ends.
  BOOL SendPage(Context* c) {
    g_page_devobj = &c->devobj;
    return c->Hook<PFN_DrvSendPage>(INDEX_DrvSendPage)(&c->surface);
  }
  // The end of the stream is announced before the document is ended, the order in which the
  // plug-in gets the two at the end of a job.
  BOOL EndDoc(Context* c) {
    Command(c, PSINJECT_ENDSTREAM);
    return c->Hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&c->surface, 0);
  }
  ULONG Escape(Context* c, const std::string& in) {
    return c->Hook<PFN_DrvEscape>(INDEX_DrvEscape)(&c->surface, kEscapeJobInfo,
                                                   static_cast<ULONG>(in.size()),
                                                   const_cast<char*>(in.data()), 0, nullptr);
  }

  // Size of the plug-in's private part of the DEVMODE, offered both as dmDriverExtra and as the
  // buffer size.
  static constexpr WORD kPartSize = 328;
  DWORD disable_ = 0;
  DWORD heap_limit_ = 0;
  HMODULE module_ = nullptr;
  IClassFactory* factory_ = nullptr;
  HANDLE printer_ = nullptr;
  HANDLE job_printer_ = nullptr;
  FakeCore* core_ = nullptr;
  std::vector<Context*> contexts_;
};

// The PJL header ends with the switch into PostScript; what follows is
// everything the core wrote, in its order.
std::string AfterHeader(const std::string& job) {
  const std::string enter = "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n";
  const size_t at = job.find(enter);
  return at == std::string::npos ? std::string() : job.substr(at + enter.size());
}

// Makes lower-case letters that repeat every 26 bytes. Seed 1 begins with "bip", from (0 + 1), (7
// + 1) and (14 + 1); another seed shifts the pattern, so blocks that are swapped or lost show up
// in a comparison.
std::string Filler(size_t size, char seed) {
  std::string bytes(size, ' ');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
  return bytes;
}

TEST_F(HoldingTest, HeldUntilTheFirstPageThenHeaderHeldBytesAndTheRest) {
  const DWORD job = OpenJob();
  Context* c = Enable();
  ASSERT_TRUE(StartDoc(c, job));
  Command(c, PSINJECT_BEGINSTREAM);
  const std::string prolog = "%!PS-Adobe-3.0\n" + Filler(100, 1);
  Write(c, prolog);
  // The hook lets the header and the held prolog out before it calls the core, so "%%CoreSendPage"
  // lands behind them.
  ASSERT_TRUE(SendPage(c));
  Write(c, "%%Trailer\n%%EOF\n");
  ASSERT_TRUE(EndDoc(c));
  const std::string bytes = CloseJob();
  ASSERT_THAT(bytes, StartsWith(std::string(kUel) + "@PJL SET STRINGCODESET=UTF8\r\n"));
  // The header, then the held bytes once, then what the core wrote at its
  // own end of the page (after the release), then the trailer.
  EXPECT_EQ(AfterHeader(bytes), prolog + "%%CoreSendPage\n%%Trailer\n%%EOF\n" + kUel +
                                    "@PJL EOJ\r\n");
  EXPECT_EQ(g_core_calls, (std::vector<std::string>{"StartDoc", "SendPage", "EndDoc"}));
}

TEST_F(HoldingTest, TheLimitReleasesInsideWritePrinterOneByteOverIt) {
  // The first size equals kHoldLimit, 4190208 bytes, and must stay held; the second is one byte
  // more. Only exceeding the limit releases the job.
  for (const size_t held : {size_t{0x3FF000}, size_t{0x3FF001}}) {
    SCOPED_TRACE(held);
    const DWORD job = OpenJob();
    Context* c = Enable();
    ASSERT_TRUE(StartDoc(c, job));
    // Two writes that straddle the limit: the second one crosses it.
    const std::string first = Filler(held - 5000, 2), second = Filler(5000, 3);
    Write(c, first);
    Write(c, second);
    // Nothing reaches the spooler at the limit: a document ended there
    // without a page is dropped whole. One byte over, the job was released
    // inside the write and later bytes follow it directly.
    const bool released = held > 0x3FF000;
    if (released) Write(c, "%%EOF\n");
    // No page was sent, so at the exact limit the held bytes have had no reason to leave and the
    // end of the document discards them.
    EndDoc(c);
    Disable(c);
    const std::string bytes = CloseJob();
    const std::string expected =
        released ? first + second + "%%EOF\n" + kUel + "@PJL EOJ\r\n" : std::string();
    const std::string got = released ? AfterHeader(bytes) : bytes;
    // Sizes first, then equality as a plain truth value: a mismatch then prints two numbers and
    // not megabytes of filler.
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
  }
}

TEST_F(HoldingTest, ResetDcDuringTheJobMovesTheHeldDocument) {
  const DWORD job = OpenJob();
  Context* first = Enable();
  ASSERT_TRUE(StartDoc(first, job));
  // Stored with the first context's document before the reset, so that its appearance in the
  // header proves the job information moved along with the bytes.
  Escape(first, EscapeInput({{3, 4, Wide(u"alice")}}));
  const std::string before = Filler(3000, 4);
  Write(first, before);
  // The core makes a new device context and hands the document over.
  Context* second = Enable();
  ASSERT_EQ(second->plugin->ResetPDEV(&first->devobj, &second->devobj), S_OK);
  // The old context goes while the job is still running. The document now belongs to the second
  // one, so this must neither write nor free it.
  Disable(first);
  const std::string after = Filler(2000, 5);
  Write(second, after);
  ASSERT_TRUE(SendPage(second));
  ASSERT_TRUE(EndDoc(second));
  Disable(second);
  const std::string bytes = CloseJob();
  // One header, with the job information that came before the reset.
  EXPECT_EQ(bytes.find(kUel), 0u);
  EXPECT_THAT(bytes, HasSubstr("@PJL SET JOBATTR=\"@JOAU=alice\"\r\n"));
  const std::string expected = before + after + "%%CoreSendPage\n" + kUel + "@PJL EOJ\r\n";
  // Exact equality behind the first header also rules out a second header or a repeated block.
  EXPECT_TRUE(AfterHeader(bytes) == expected) << bytes.size();
}

TEST_F(HoldingTest, EscapeInputsAreCheckedAndNeverAddACommand) {
  struct Case {
    const char* name;
    std::string in;
    const char* joau;  // the JOAU value the header carries
  };
  // Item 3 is the user's name, which the header prints as JOAU. The damaged inputs below are
  // variations of this record.
  const std::string good = EscapeInput({{3, 4, Wide(u"alice")}});
  // A huge record: a hundred thousand items of no known id before the name.
  std::vector<RecordItem> many(100000, RecordItem{99, 4, ""});
  many.push_back({3, 4, Wide(u"carl")});
  std::string lying = good;  // the item claims more bytes than follow
  // Offset 4 + 16 + 8 = 28 holds the item's length; the bytes make it 65535, far past the end of
  // the input.
  std::memcpy(&lying[4 + 16 + 8], "\xff\xff\x00\x00", 4);
  // In the row with the line break, CR and LF each become one underscore, so "eve\r\n@PJL" comes
  // out as "eve__@PJL" and stays inside its quoted value.
  const Case cases[] = {
      {"good record", good, "alice"},
      {"short input", good.substr(0, 2), "SYSTEM"},
      {"other payload tag", EscapeInput({{3, 4, Wide(u"alice")}}, 1, 0x51764A49, 0x51565054),
       "SYSTEM"},
      {"other record tag", EscapeInput({{3, 4, Wide(u"alice")}}, 1, 0x51764A4A), "SYSTEM"},
      {"other version", EscapeInput({{3, 4, Wide(u"alice")}}, 2), "SYSTEM"},
      {"item longer than its input", lying, "SYSTEM"},
      {"record cut short", good.substr(0, good.size() - 4), "SYSTEM"},
      {"item over its maximum", EscapeInput({{3, 4, Wide(std::u16string(400, u'x'))}}), "SYSTEM"},
      {"huge record", EscapeInput(many), "carl"},
      {"unknown ids skipped", EscapeInput({{77, 4, "zz"}, {0, 4, "zz"}, {3, 4, Wide(u"bob")}}),
       "bob"},
      {"line break in a name",
       EscapeInput({{3, 4, Wide(u"eve\r\n@PJL SET HOLD=STORE")}, {2, 4, Wide(u"a\"b\rc")}}),
       "eve__@PJL SET HOLD=STORE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD job = OpenJob();
    Context* context = Enable();
    ASSERT_TRUE(StartDoc(context, job));
    // The escape answers 1 for a damaged record as well, so only the header shows whether the
    // input was used.
    EXPECT_EQ(Escape(context, c.in), 1u);
    Write(context, "%!PS\n");
    SendPage(context);
    EndDoc(context);
    Disable(context);
    const std::string bytes = CloseJob();
    const std::string header = bytes.substr(0, bytes.find("%!PS\n"));
    // The spooler's user of the job stands in when no name came.
    if (std::string(c.joau) == "SYSTEM") {
      // For the rejected inputs the check is that nothing of the record came through; the table's
      // "SYSTEM" only marks these rows.
      EXPECT_THAT(header, Not(HasSubstr("alice")));
    } else {
      EXPECT_THAT(header, HasSubstr(std::string("@PJL SET JOBATTR=\"@JOAU=") + c.joau + "\"\r\n"));
    }
    // Every line of the header is one of the writer's own.
    size_t at = std::strlen(kUel);
    int lines = 0;
    while (at < header.size()) {
      const size_t end = header.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      const std::string line = header.substr(at, end - at);
      EXPECT_TRUE(line.rfind("@PJL SET STRINGCODESET=", 0) == 0 ||
                  line.rfind("@PJL SET JOBATTR=\"@", 0) == 0 ||
                  line.rfind("@PJL COMMENT ", 0) == 0 || line == "@PJL ENTER LANGUAGE=POSTSCRIPT")
          << line;
      // The lines were cut at CR LF pairs, so this finds a lone CR, a lone LF or an escape
      // character left inside one.
      EXPECT_EQ(line.find_first_of(std::string("\r\n\x1b", 3)), std::string::npos) << line;
      ++lines;
      at = end + 2;
    }
    // The count is the same for good and bad input: neither a rejected record nor a name with a
    // line break changes the number of lines.
    EXPECT_EQ(lines, 9);
  }
}

TEST_F(HoldingTest, TheModelsHeaderInItsOrder) {
  const DWORD job = OpenJob();
  Context* c = Enable();
  ASSERT_TRUE(StartDoc(c, job));
  // The items are given in an order unlike the header's: the HOAD text comes last here and stands
  // second in the output.
  Escape(c, EscapeInput({{3, 4, Wide(u"alice")},
                         {5, 4, Wide(u"desk-7")},
                         {7, 1, std::string("\x02\x00", 2)},
                         {12, 4, std::string("pw1\0", 4)},
                         {14, 4, std::string("@HOAD=0A0B0C0D\0", 15)}}));
  Write(c, "%!PS\n");
  SendPage(c);
  EndDoc(c);
  const std::string bytes = CloseJob();
  const std::string header = bytes.substr(0, bytes.find("%!PS\n"));
  std::vector<std::string> lines;
  for (size_t at = std::strlen(kUel); at < header.size();) {
    const size_t end = header.find("\r\n", at);
    lines.push_back(header.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 10u) << header;
  const std::vector<std::string> expected = {
      "@PJL SET STRINGCODESET=UTF8",
      "@PJL SET JOBATTR=\"@HOAD=0A0B0C0D\"",
      "@PJL SET JOBATTR=\"@CNAM=desk-7\"",
      "@PJL SET JOBATTR=\"@NLPP=N2\"",
      "@PJL SET JOBATTR=\"@JOAU=alice\"",
      "@PJL SET JOBATTR=\"@JOEP=pw1\"",
      "@PJL COMMENT DNAME=held.ps"};
  // Seven lines are compared in full. Date and time follow and are checked by their beginnings,
  // since their values change from run to run.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
  EXPECT_THAT(lines[7], StartsWith("@PJL COMMENT DATE="));
  EXPECT_THAT(lines[8], StartsWith("@PJL COMMENT TIME="));
  EXPECT_EQ(lines[9], "@PJL ENTER LANGUAGE=POSTSCRIPT");
}

TEST_F(HoldingTest, QueryEscapeSupportAndOtherEscapesReachTheCore) {
  Context* c = Enable();
  auto escape = c->Hook<PFN_DrvEscape>(INDEX_DrvEscape);
  DWORD asked = kEscapeJobInfo;
  // The plug-in answers for its own escape without asking the core. The next query, for 4100, is
  // passed on and returns the core's 77; a query without input gives 0.
  EXPECT_EQ(escape(&c->surface, QUERYESCSUPPORT, 4, &asked, 0, nullptr), 1u);
  asked = 4100;
  EXPECT_EQ(escape(&c->surface, QUERYESCSUPPORT, 4, &asked, 0, nullptr), 77u);
  EXPECT_EQ(escape(&c->surface, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0u);
  // The job-information escape before any document is answered and dropped.
  EXPECT_EQ(Escape(c, EscapeInput({{3, 4, Wide(u"x")}})), 1u);
  // One entry only, QUERYESCSUPPORT being escape 8: the query for 4100 reached the core and the
  // other calls did not.
  EXPECT_EQ(g_core_calls, (std::vector<std::string>{"Escape 8"}));
}

TEST_F(HoldingTest, HeaderVariantsByModeOptionsAndJobType) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> options;  // the core's, over the defaults
    DWORD jcl_mode;
    const char* job_type;
    short copies;
    bool disk;
    std::vector<RecordItem> items;
    std::vector<std::string> present;  // lines of the header
    std::vector<std::string> absent;   // texts nowhere in the header
    bool header;
    bool trailer;
  };
  // The lengths are spelled out so that the closing NUL is part of the item's data.
  const std::string bob("bob\0", 4), pin("1234\0", 5);
  const Case cases[] = {
      {"EPS output has no room for JCL", {{"%OutputFormat", "EPS"}}, 3, "Normal", 1, false, {},
       {}, {}, false, false},
      {"archive output neither", {{"%OutputFormat", "Archive"}}, 3, "Normal", 1, false, {}, {}, {},
       false, false},
      {"Ctrl-D after the job: header, no trailer", {{"%CtrlDAfter", "True"}}, 3, "Normal", 1,
       false, {}, {"@PJL ENTER LANGUAGE=POSTSCRIPT"}, {}, true, false},
      {"PJL without job attributes", {}, 2, "Normal", 1, false, {},
       {"@PJL SET STRINGCODESET=UTF8", "@PJL COMMENT DNAME=held.ps"}, {"JOBATTR"}, true, true},
      {"secure job without a PIN", {}, 3, "Secure", 1, true, {{16, 4, bob}},
       {"@PJL SET HOLD=STORE", "@PJL SET USERNAME=\"bob\"", "@PJL SET JOBNAME=\"plan-7\""},
       {"HOLDTYPE", "HOLDKEY", "HOLDENCRYPTKEY"}, true, true},
      {"secure job with a PIN", {}, 3, "Secure", 1, true, {{16, 4, bob}, {17, 4, pin}},
       {"@PJL SET HOLD=STORE", "@PJL SET HOLDTYPE=PRIVATE", "@PJL SET HOLDENCRYPTKEY=\"1234\""},
       {}, true, true},
      {"secure job without a disk is a normal job", {}, 3, "Secure", 1, false, {{16, 4, bob}}, {},
       {"HOLD", "USERNAME", "JOBNAME"}, true, true},
      {"proof of one copy is a normal job", {}, 3, "Proof", 1, true, {{16, 4, bob}}, {},
       {"HOLD", "USERNAME", "JOBNAME"}, true, true},
      {"proof of two copies", {}, 3, "Proof", 2, true, {{16, 4, bob}},
       {"@PJL SET HOLD=PROOF", "@PJL SET USERNAME=\"bob\""}, {}, true, true},
      {"an empty host name", {}, 3, "Normal", 1, false, {{5, 4, Wide(u"")}},
       {"@PJL SET JOBATTR=\"@CNAM=UnknownHost\""}, {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE admin = nullptr;
    // Writing printer data needs more access than the fixture's handle was opened with, hence a
    // second handle for it.
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &admin, &access));
    DWORD mode = c.jcl_mode;
    SetPrinterDataW(admin, u"OEMSupportJCL", REG_DWORD, reinterpret_cast<BYTE*>(&mode), 4);
    // Builds the list of installed options: name, NUL, option, NUL, then a newline and a last NUL.
    // With the disk that is 8 + 8 + 3 = 19 bytes, without it 8 + 4 + 3 = 15; the size goes into a
    // value of its own.
    const std::string installed = std::string("Option2\0", 8) + (c.disk ? "HardDisk" : "None") +
                                  std::string("\0\n\0", 3);
    DWORD size = static_cast<DWORD>(installed.size());
    SetPrinterDataW(admin, u"FeatureKeywordSize", REG_DWORD, reinterpret_cast<BYTE*>(&size), 4);
    SetPrinterDataW(admin, u"FeatureKeyword", REG_BINARY,
                    reinterpret_cast<BYTE*>(const_cast<char*>(installed.data())), size);
    ClosePrinter(admin);
    FakeCore* core = core_;
    const auto defaults = core->options;
    // Lays the row's options over the defaults; they are put back after the job, so no row sees
    // those of the row before.
    for (const auto& [feature, option] : c.options) core->options[feature] = option;

    const DWORD job = OpenJob();
    Context* context = Enable();
    auto* part = static_cast<OemPrivateDevmode*>(context->devobj.pOEMDM);
    ASSERT_TRUE(SetJobTypeKeyword(part, c.job_type));
    // The model names held jobs by the name typed in the dialog.
    const WCHAR document[25] = u"plan-7";  // the field's whole width
    ASSERT_TRUE(SetDevmodeField(part, "$DocumentName", DMTYPE_WSTRING, document));
    context->devobj.pPublicDM->dmCopies = c.copies;
    ASSERT_TRUE(StartDoc(context, job));
    // Has to follow StartDoc, because job information that arrives before a document is dropped.
    if (!c.items.empty()) Escape(context, EscapeInput(c.items));
    Write(context, "%!PS\n");
    SendPage(context);
    EndDoc(context);
    Disable(context);
    core->options = defaults;
    const std::string bytes = CloseJob();
    const size_t ps = bytes.find("%!PS\n");
    // The PostScript must arrive in every row. What varies is only whether a header precedes it
    // and a trailer follows.
    ASSERT_NE(ps, std::string::npos);
    const std::string header = bytes.substr(0, ps);
    EXPECT_EQ(!header.empty(), c.header) << header;
    EXPECT_EQ(bytes.find("@PJL EOJ") != std::string::npos, c.trailer);
    // A wanted line is matched together with its line end, so a longer value does not pass; an
    // unwanted text is looked for anywhere in the header.
    for (const std::string& line : c.present) EXPECT_THAT(header, HasSubstr(line + "\r\n"));
    for (const std::string& text : c.absent) EXPECT_THAT(header, Not(HasSubstr(text)));
  }
}

TEST_F(HoldingTest, PluginObjectAnswers) {
  auto get = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(
      reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(get(CLSID_OEMUI, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  IPrintOemPS* first = nullptr;
  ASSERT_EQ(factory_->CreateInstance(nullptr, IID_IPrintOemPS, reinterpret_cast<void**>(&first)),
            S_OK);
  // Asked only for the first version, the object takes no commands.
  DEVOBJ devobj{};
  DWORD result = 0;
  EXPECT_EQ(first->Command(&devobj, PSINJECT_BEGINSTREAM, nullptr, 0, &result), S_OK);
  EXPECT_EQ(first->Command(&devobj, PSINJECT_BEGINSTREAM, nullptr, 0, nullptr), E_INVALIDARG);
  const struct {
    DWORD mode;
    DWORD size;
    HRESULT hr;
    std::string value;
  } infos[] = {{OEMGI_GETSIGNATURE, 4, S_OK, "KWBZ"},
               {OEMGI_GETVERSION, 4, S_OK, "0140"},
               {OEMGI_GETINTERFACEVERSION, 4, S_OK, std::string("\0\0\1\0", 4)},
               {OEMGI_GETSIGNATURE, 2, E_FAIL, ""},
               {7, 4, E_NOTIMPL, ""}};
  for (const auto& i : infos) {
    char buffer[4] = {};
    DWORD needed = 0;
    EXPECT_EQ(first->GetInfo(i.mode, buffer, i.size, &needed), i.hr) << i.mode;
    // The needed size is reported on failure too, both for the two-byte buffer and for the unknown
    // mode 7.
    EXPECT_EQ(needed, 4u);
    if (i.hr == S_OK) {
      EXPECT_EQ(std::string(buffer, 4), i.value);
    }
  }
  EXPECT_EQ(first->GetInfo(1, nullptr, 4, nullptr), E_INVALIDARG);

  // Merging a proof job's part collates the copies; a secure job's does not.
  for (const char* type : {"Proof", "Secure"}) {
    std::vector<BYTE> in(328), out(328);
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer_;
    param.pPublicDMOut = &dm;
    param.pOEMDMOut = out.data();
    param.pOEMDMIn = in.data();
    param.cbBufSize = 328;
    ASSERT_EQ(first->DevMode(OEMDM_DEFAULT, &param), S_OK);
    // The defaults just written become the input part, and only its job type is then changed, so
    // the two merges differ in nothing else.
    std::memcpy(in.data(), out.data(), 328);
    ASSERT_TRUE(SetJobTypeKeyword(reinterpret_cast<OemPrivateDevmode*>(in.data()), type));
    EXPECT_EQ(first->DevMode(OEMDM_MERGE, &param), S_OK);
    EXPECT_EQ(dm.dmCollate, std::string(type) == "Proof" ? 1 : 0) << type;
  }
  first->Release();
}

TEST_F(HoldingTest, TheCoreProxyNamesFeaturesByThePpdsPrefix) {
  // The printer's PPD is M640XE.PPD: keywords of the maker's prefix reach
  // the core with "M6" and come back with "QV".
  core_->options["M6RGBImageType"] = "M6Photo";
  const DWORD job = OpenJob();
  Context* c = Enable();
  ASSERT_TRUE(StartDoc(c, job));
  IRenderingHost* host = nullptr;
  ASSERT_EQ(c->plugin->QueryInterface(IID_IRenderingHost, reinterpret_cast<void**>(&host)), S_OK);
  IPrintCorePS2* proxy = nullptr;
  ASSERT_EQ(host->GetCoreDriver(&proxy), S_OK);
  // Forgets what the plug-in asked while the job was being started, so that only the proxy's
  // request remains.
  core_->asked.clear();
  char out[256] = {};
  DWORD needed = 0;
  static const char kAsked[] = "QVRGBImageType\0%PagePerSheet\0";
  // The literal ends in a NUL and sizeof adds the implied one, which together close the list of
  // names.
  ASSERT_EQ(proxy->GetOptions(&c->devobj, 0, kAsked, sizeof kAsked, out, sizeof out, &needed), S_OK);
  // The list held two names, but the core's record keeps just the first. It shows the "M6"
  // spelling that reached the core.
  EXPECT_EQ(core_->asked, std::vector<std::string>{"M6RGBImageType"});
  // The literal is split before the 1, because "\01" in one piece would be read as a single octal
  // character.
  static const char kAnswer[] = "QVRGBImageType\0QVPhoto\0%PagePerSheet\0" "1\0";
  EXPECT_EQ(std::string(out, needed), std::string(kAnswer, sizeof kAnswer));
  // What the proxy does not answer itself is the core's.
  void* other = nullptr;
  EXPECT_EQ(proxy->QueryInterface(IID_IPrintOemPS, &other), E_NOINTERFACE);
  proxy->Release();
  host->Release();
  EndDoc(c);
  CloseJob();
}

class ProcServerTest : public HoldingTest {
 protected:
  // Runs a whole document, from StartDoc to the closed job, and returns what follows the header.
  // The context is disabled at the end, so the private part has to be set up before the call.
  std::string Document(Context* c, DWORD job, int pages) {
    EXPECT_TRUE(StartDoc(c, job));
    for (DWORD index : {PSINJECT_BEGINSTREAM, PSINJECT_BEGINDEFAULTS, PSINJECT_ENDPROLOG,
                        PSINJECT_DOCSUPPLIEDRES, PSINJECT_BEGINSETUP, PSINJECT_ENDSETUP}) {
      // The marker is written before the command, so whatever the plug-in inserts at an index
      // stands directly behind that index's marker.
      Write(c, "%%Index " + std::to_string(index) + "\n");
      Command(c, index);
    }
    for (int page = 1; page <= pages; ++page) {
      Write(c, "%%Page: " + std::to_string(page) + "\n");
      Command(c, PSINJECT_BEGINPAGESETUP);
      // Separates the two page commands: text behind this marker was inserted at the end of the
      // page setup, not at its beginning.
      Write(c, "%%EndOfBegin\n");
      Command(c, PSINJECT_ENDPAGESETUP);
      SendPage(c);
    }
    EndDoc(c);
    Disable(c);
    return AfterHeader(CloseJob());
  }
  OemPrivateDevmode* Part(Context* c) { return static_cast<OemPrivateDevmode*>(c->devobj.pOEMDM); }
};

TEST_F(ProcServerTest, ImageRotationDefinesItsResourceAndCallsItAtEveryPage) {
  const DWORD job = OpenJob();
  Context* c = Enable();
  ASSERT_TRUE(SetImageRotationKeyword(Part(c), "All"));
  const std::string ps = Document(c, job, 2);
  // The resource is defined at the end of the prolog, index 15, and named among the supplied
  // resources at index 6, which is sent after it here.
  EXPECT_THAT(ps, HasSubstr("%%Index 15\n%-OEMPluginInsertBegin\r\nuserdict /OEMPluginDict 100 dict "
                            "dup begin put\r\n%%BeginResource: file OEMVerticalRotation 1.0 0\r\n"
                            "/VerticalRotation{"));
  EXPECT_THAT(ps, HasSubstr("concat end}bind def\r\n%%EndResource\r\nend\r\n"
                            "%-OEMPluginInsertEnd\r\n%%Index 6\n%%+ procset OEMVerticalRotation "
                            "1.0 0\r\n%%Index 16"));
  // Portrait, not mirrored: the imageable area's right and top edges.
  EXPECT_EQ(Count(ps, "%%EndOfBegin\n%-OEMPluginInsertBegin\r\n583.27653 11.99905 OEMPluginDict "
                      "/VerticalRotation get exec\r\n"),
            2);
}

TEST_F(ProcServerTest, TwoUpSheetsAndTheirPageSetups) {
  core_->options["%PagePerSheet"] = "2";
  const DWORD job = OpenJob();
  Context* c = Enable();
  const std::string ps = Document(c, job, 3);
  // Pages 1 and 2 share a sheet, page 3 begins the next: the sheet's code
  // stands at the page setups of pages 1 and 3 only.
  EXPECT_EQ(Count(ps, "%%BeginNonPPDFeature: OEMPluginPaperOrientation 1\r\n1/Custom/ProcSet "
                      "findresource/setpaperorientation get exec\r\n"),
            2);
  EXPECT_EQ(Count(ps, "grestore\r\ngrestore\r\n180 rotate\r\n"), 2);
  const size_t page2 = ps.find("%%Page: 2\n"), page3 = ps.find("%%Page: 3\n");
  ASSERT_NE(page3, std::string::npos);
  // The stretch from page 2 to page 3 must hold no insertion at all, since its sheet was already
  // set up by page 1.
  EXPECT_EQ(ps.substr(page2, page3 - page2).find("OEMPlugin"), std::string::npos);
  EXPECT_NE(ps.substr(page3).find("OEMPluginPaperOrientation"), std::string::npos);
}

TEST_F(ProcServerTest, SetupFeaturesFromThePrivatePart) {
  const DWORD job = OpenJob();
  Context* c = Enable();
  OemPrivateDevmode* part = Part(c);
  const BOOL on = TRUE;
  ASSERT_TRUE(SetDevmodeField(part, "$ColorBalanceAdjustment", DMTYPE_BIT, &on));
  ASSERT_TRUE(SetDevmodeField(part, "$BindMarginLocation", DMTYPE_KEYWORD, "LeftLef"));
  // Widths are in thousandths: 5000 is printed as 5.000 and 0 as 0.000 in the image shift line.
  const DWORD front = 5000, back = 0;
  ASSERT_TRUE(SetDevmodeField(part, "$BindMarginFrontWidth", DMTYPE_UINT32, &front));
  ASSERT_TRUE(SetDevmodeField(part, "$BindMarginBackWidth", DMTYPE_UINT32, &back));
  part->intUserPtWidth = part->intUserPtHeight = 600;
  ASSERT_TRUE(SetDevmodeField(part, "$IntUserSize", DMTYPE_BIT, &on));
  const std::string ps = Document(c, job, 1);
  EXPECT_EQ(Count(ps, "%%BeginNonPPDFeature: OEMPluginColorDensity "), 12);
  EXPECT_THAT(ps, HasSubstr("%%Index 16\n%-OEMPluginInsertBegin\r\nfeaturebegin{\r\n"
                            "%%BeginNonPPDFeature: OEMPluginColorDensity /Cyan/High 0\r\n"
                            "/Cyan/High 0/Custom/ProcSet findresource/setcolorbalance get exec\r\n"));
  EXPECT_THAT(ps, HasSubstr("OEMPluginColorDensity /Black/Low 0\r\n"));
  EXPECT_THAT(ps, HasSubstr("%%BeginNonPPDFeature: OEMPluginImageShift 3 5.000 4 0.000\r\n"
                            "3 5.000 4 0.000/Custom/ProcSet findresource/setimageshift get exec\r\n"));
  EXPECT_THAT(ps, HasSubstr("/ManualPageSize [600 600] put\r\n    dup /ManualDirection 1 put"));
  // The setup's insertions in their order, framed once.
  const size_t setup = ps.find("%%Index 17\n");
  ASSERT_NE(setup, std::string::npos);
  // Cuts out what was written between the end of the setup and the first page, so the order and
  // the framing are judged there alone.
  const std::string end_setup = ps.substr(setup, ps.find("%%Page: 1", setup) - setup);
  EXPECT_LT(end_setup.find("IntManualSize"), end_setup.find("FrameNup"));
  EXPECT_LT(end_setup.find("FrameNup"), end_setup.find("ImageShift"));
  // Three features are inserted at this index, yet they share one pair of frame lines.
  EXPECT_EQ(Count(end_setup, "%-OEMPluginInsertBegin"), 1);
  EXPECT_EQ(Count(end_setup, "%-OEMPluginInsertEnd"), 1);
}

class HeapLimitTest : public HoldingTest {
 protected:
  void SetUp() override {
    // 2 MiB, about half of kHoldLimit, so that memory runs out before the limit can release the
    // job.
    heap_limit_ = 0x200000;
    HoldingTest::SetUp();
  }
};

TEST_F(HeapLimitTest, OutputThatCannotBeHeldIsRefusedNotDropped) {
  const DWORD job = OpenJob();
  Context* c = Enable();
  ASSERT_TRUE(StartDoc(c, job));
  const std::string chunk = Filler(0x40000, 6);
  HRESULT hr = S_OK;
  DWORD written = 0;
  int chunks = 0;
  // Sixteen chunks of 0x40000 bytes make 0x400000, just over the hold limit, while fifteen stay
  // under it. The failing call is counted too, so a count below 16 means that the refusal came
  // before the limit.
  for (; chunks < 16 && SUCCEEDED(hr); ++chunks) {
    hr = c->plugin->WritePrinter(&c->devobj, const_cast<char*>(chunk.data()),
                                 static_cast<DWORD>(chunk.size()), &written);
  }
  // The heap ran out before the limit that releases the job: the core is
  // told, instead of bytes going missing from the job.
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  EXPECT_LT(chunks, 16);
  EndDoc(c);
  CloseJob();
}

class FeaturesOffTest : public HoldingTest {
 protected:
  void SetUp() override {
    // Turns the plug-in's features off; it is set first because the base SetUp installs the
    // plug-in with this value.
    disable_ = 0x1;
    HoldingTest::SetUp();
  }
};

TEST_F(FeaturesOffTest, NothingIsHeldAndTheHeaderComesAtTheBeginningOfTheStream) {
  const DWORD job = OpenJob();
  Context* c = Enable();
  ASSERT_TRUE(StartDoc(c, job));
  // Without holding, this command brings out the header, so it has to come before the first bytes
  // of the document.
  Command(c, PSINJECT_BEGINSTREAM);
  Write(c, "%!PS\n");
  EndDoc(c);  // no page: nothing was waiting for one
  const std::string bytes = CloseJob();
  EXPECT_THAT(bytes, StartsWith(kUel));
  EXPECT_EQ(AfterHeader(bytes), std::string("%!PS\n") + kUel + "@PJL EOJ\r\n");
}

TEST_F(FeaturesOffTest, AnEnforcedSecureJobWithoutItsUserRefusesTheDeviceContext) {
  // The administrator's policy beside the modules enforces secure jobs.
  const std::u16string policy = ctl::DriverDirectory() + u"\\psfuncs.cfg";
  HANDLE file = CreateFileW(policy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string text = "[DEFAULT]\nJobType=secure_print\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  IPrintOemPS2* plugin = nullptr;
  // Built by hand, because Enable expects EnablePDEV to succeed and here the refusal is the point.
  ASSERT_EQ(factory_->CreateInstance(nullptr, IID_IPrintOemPS2, reinterpret_cast<void**>(&plugin)),
            S_OK);
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + kPartSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = kPartSize;
  DEVOBJ devobj{};
  devobj.hPrinter = printer_;
  devobj.pPublicDM = dm;
  devobj.pOEMDM = devmode.data() + sizeof(DEVMODEW);
  DRVENABLEDATA core{0x20000, 4, const_cast<DRVFN*>(kCore)};
  // A non-null start shows that the refusal clears the result. Without a PDEV there is nothing to
  // disable, only the object to release.
  PDEVOEM pdev = reinterpret_cast<PDEVOEM>(1);
  // No secure-print user name in printer data: no device context.
  EXPECT_EQ(plugin->EnablePDEV(&devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &core, &pdev),
            E_FAIL);
  EXPECT_EQ(pdev, nullptr);
  plugin->Release();
}

TEST(PropertyLines, WrittenAndReadBack) {
  StartFuzzHeap();  // the readers run here without a module around them
  char line[400];
  const BYTE data[] = {0x00, 0x7F, 0xFF};
  // Each byte becomes two upper-case hex digits, so 00 7F FF is written as 007FFF beside size=3;
  // the returned length includes the line end.
  const size_t length = FormatPropertyLine(line, sizeof line, "JclHandler", "__Serialize__", 3, data);
  EXPECT_EQ(std::string(line, length),
            "%QVPS PROPERTY owner=JclHandler name=__Serialize__ type=BINARY size=3 data=007FFF\r\n");
  char owner[81], name[81];
  DWORD type = 0, size = 0;
  BYTE* read = nullptr;
  size_t next = 0;
  ASSERT_EQ(ParseProperty(line, length, owner, name, &type, &size, &read, &next), S_OK);
  EXPECT_STREQ(owner, "JclHandler");
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(read, data, 3), 0);
  // The position behind the line, from which a reader can go on with the following bytes.
  EXPECT_EQ(next, length);
  // The parser allocated the data for the caller, who has to free it with freeMem.
  freeMem(read);

  const struct {
    const char* line;
    bool property;
  } lines[] = {
      {"%%QVPS PROPERTY owner=a name=b type=BINARY size=0 data=\r\n", false},
      {"%QVPS PROPERTYX owner=a name=b type=BINARY size=0 data=\r\n", false},
      {"%QVPS PROPERTY owner=a name=b type=BINARY size=9 data=00\r\n", true},     // digits missing
      {"%QVPS PROPERTY owner=a name=b type=BINARY size=1 data=0g\r\n", true},     // not a digit
      {"%QVPS PROPERTY owner=a name=b type=BINARY size=4294967296 data=", true},  // huge
      {"%QVPS PROPERTY owner=a name=b type=BINARY data=00\r\n", true},            // no size
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.line);
    // Recognising a line and parsing it are separate: a line with the right beginning counts as a
    // property line even when its fields are broken. 4294967296 is one more than a DWORD can hold
    // and must not wrap round to 0.
    EXPECT_EQ(IsPropertyLine(l.line, std::strlen(l.line)), l.property);
    BYTE* bytes = nullptr;
    EXPECT_EQ(ParseProperty(l.line, std::strlen(l.line), owner, name, &type, &size, &bytes, &next),
              E_FAIL);
    // On failure no data is handed over, so the caller has nothing to free.
    EXPECT_EQ(bytes, nullptr);
  }
}

}  // namespace
}  // namespace psrnd::testing
