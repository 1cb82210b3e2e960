// The container of rendering functions on its own, with functions that
// record what reaches them: two passes by priority, functions taken out of
// later events by a positive answer or a failure, the row limit, the
// property dispatch by owner.
#include "devmode.h"
#include "functions.h"
#include "psrnd_fixture.h"

#include "fuzz/fuzz_heap.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace psrnd::testing {
namespace {

// Functions that write down their calls are put into a container, events are sent through it, and
// the recorded list is compared with the expected one. The list is shared by the whole process:
// Recorder appends "name call" entries to it, and SetUp empties it so that a test starts from
// nothing. TestHost stands between the container and the printer and answers from one DEVMODE, one
// DEVOBJ and a stub core. Functions are added before Initialize, which calls their Init; later
// events go to the functions still taking part.
std::vector<std::string> g_calls;

// A host of one device context of the test's printer.
class TestHost final : public vorn::ComObject<IRenderingHost> {
 public:
  // The buffer gets its full size here and is not resized afterwards, because devobj_.pPublicDM
  // points into it. The private part starts directly behind the DEVMODEW.
  explicit TestHost(HANDLE printer) : devmode_(sizeof(DEVMODEW) + kPrivateDevmodeSize) {
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode_.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = kPrivateDevmodeSize;
    InitPrivateDevmode(reinterpret_cast<OemPrivateDevmode*>(devmode_.data() + sizeof(DEVMODEW)));
    devobj_.dwSize = sizeof devobj_;
    devobj_.hPrinter = printer;
    devobj_.pPublicDM = dm;
  }
  // Gives up the host's own reference to the core, the one taken when core_ was created.
  ~TestHost() override { core_->Release(); }
  HRESULT STDMETHODCALLTYPE GetMode(DWORD* mode) override {
    *mode = 2;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDevObj(PDEVOBJ* out) override {
    *out = &devobj_;
    return S_OK;
  }
  // The added reference belongs to the caller, who must release it; the host's own lasts until its
  // destructor.
  HRESULT STDMETHODCALLTYPE GetCoreDriver(IPrintCorePS2** out) override {
    core_->AddRef();
    *out = core_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPrinterHandle(HANDLE* out) override {
    *out = devobj_.hPrinter;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPublicDevmode(PDEVMODEW* out) override {
    *out = devobj_.pPublicDM;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetJobInfo(JobInfo** out) override {
    *out = &job_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WriteProperty(LPCSTR, LPCSTR, DWORD, DWORD, const void*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WritePrinterDirect(const void*, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE WriteSpoolBuf(const void*, DWORD) override { return S_OK; }

 private:
  void* Answer(REFIID riid) override {
    return riid == IID_IRenderingHost ? static_cast<IRenderingHost*>(this) : nullptr;
  }
  std::vector<BYTE> devmode_;
  DEVOBJ devobj_{};
  JobInfo job_;
  IPrintCorePS2* core_ = new CoreStub();
};

// Answers `init` at Init and `end_stream` at OnEndStream; records the rest.
class Recorder final : public RenderingFunction {
 public:
  // The name is kept as a pointer, not copied, so it must outlive the function. The tests pass
  // string literals.
  Recorder(const char* name, HRESULT init, HRESULT end_stream)
      : name_(name), init_(init), end_stream_(end_stream) {}
  HRESULT Init(IRenderingHost*) override { return Note("Init", init_); }
  HRESULT Attach(IRenderingHost*) override { return Note("Attach", 0); }
  LPCSTR GetName() const override { return name_; }
  // Leaves no entry in the list, so a call of it does not show in the expected sequences.
  HRESULT SaveState() override { return 0; }
  HRESULT OnProperty(LPCSTR name, const void*, DWORD) override {
    return Note((std::string("Property ") + name).c_str(), 0);
  }
  HRESULT OnBeginStreamFirst() override { return Note("BeginStreamFirst", 0); }
  HRESULT OnBeginStream() override { return Note("BeginStream", 0); }
  HRESULT OnEndStream() override { return Note("EndStream", end_stream_); }
  HRESULT OnEndStreamLast() override { return Note("EndStreamLast", 0); }
  HRESULT OnPSInject(DWORD index) override {
    return Note(("Inject " + std::to_string(index)).c_str(), 0);
  }

 private:
  // Records before it answers, so a call that fails still appears in the list.
  HRESULT Note(const std::string& what, HRESULT answer) {
    g_calls.push_back(std::string(name_) + " " + what);
    return answer;
  }
  const char* name_;
  HRESULT init_, end_stream_;
};

class ContainerTest : public RendererPrinterTest {
 protected:
  void SetUp() override {
    RendererPrinterTest::SetUp();
    StartFuzzHeap();  // the module heap, without a module around the code
    InstallWithPlugin();
    ASSERT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &printer_, nullptr));
    host_ = new TestHost(printer_);
    container_ = new FunctionContainer();
    g_calls.clear();
  }
  void TearDown() override {
    // The container goes before the host it was initialised with, and the printer handle is closed
    // only after the host that hands it out.
    container_->Release();
    host_->Release();
    ClosePrinter(printer_);
    RendererPrinterTest::TearDown();
  }
  HANDLE printer_ = nullptr;
  TestHost* host_ = nullptr;
  FunctionContainer* container_ = nullptr;
};

TEST_F(ContainerTest, PassesByPriorityAndFunctionsLeaveByTheirAnswers) {
  EXPECT_EQ(container_->SendEvent(RF_ENDDOC, nullptr), E_FAIL) << "not initialised yet";
  // After the container's own document monitor (which leaves: the
  // printer's features are on) and procedure server, both of priority 0.
  container_->AddFunction(0, HeapNew<Recorder>("late", 0, 0));
  container_->AddFunction(1, HeapNew<Recorder>("first", 0, 0));
  // The positive answer 1 at Init is no error but takes the function out: "quiet Init" is its only
  // entry in the list.
  container_->AddFunction(0, HeapNew<Recorder>("quiet", 1, 0));
  container_->AddFunction(1, HeapNew<Recorder>("failing", 0, E_FAIL));
  ASSERT_EQ(container_->Initialize(host_), S_OK);
  EXPECT_EQ(container_->SendEvent(RF_BEGINSTREAM, nullptr), S_OK);
  // The failure does not cut the pass short: "late EndStream" still follows "failing EndStream".
  // Only the next pass, EndStreamLast, goes without the failing function.
  EXPECT_EQ(container_->SendEvent(RF_ENDSTREAM, nullptr), E_FAIL);
  // The failing function is out of every later event; the result stays.
  EXPECT_EQ(container_->SendEvent(RF_PSINJECT, reinterpret_cast<void*>(uintptr_t{17})), E_FAIL);
  // The reserved event reaches no function and has its own answer, whatever failure came before.
  EXPECT_EQ(container_->SendEvent(RF_RESERVED, nullptr), E_NOTIMPL);
  // Init follows the order of adding. In the stream events the functions of priority 1 get a First
  // or Last call of their own, and in the common pass they come before "late", although "late" was
  // added earlier.
  EXPECT_EQ(g_calls, (std::vector<std::string>{
                         "late Init", "first Init", "quiet Init", "failing Init",
                         "first BeginStreamFirst", "failing BeginStreamFirst",
                         "first BeginStream", "failing BeginStream", "late BeginStream",
                         "first EndStream", "failing EndStream", "late EndStream",
                         "first EndStreamLast", "first Inject 17", "late Inject 17"}));
  // Properties go to the functions of that name.
  g_calls.clear();
  const BYTE data[1] = {7};
  EXPECT_EQ(container_->DispatchProperty("late", "__Serialize__", 1, 1, data), S_OK);
  // An owner that no function bears is answered with 1, a success code, and records nothing.
  EXPECT_EQ(container_->DispatchProperty("nobody", "x", 1, 1, data), 1);
  EXPECT_EQ(g_calls, std::vector<std::string>{"late Property __Serialize__"});
}

TEST_F(ContainerTest, SixtyFourRowsAtMost) {
  HRESULT hr = S_OK;
  // Starts from the rows the container already holds, so that the final count is the total and not
  // only what the loop added. The bound of 100 ends the loop if no limit is met.
  int added = container_->rows();
  while (SUCCEEDED(hr) && added < 100) {
    auto* f = HeapNew<Recorder>("row", 0, 0);
    hr = container_->AddFunction(0, f);
    if (FAILED(hr)) {
      // A refused function still belongs to the caller; an accepted one is left to the container.
      HeapDelete(f);
    } else {
      ++added;
    }
  }
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  EXPECT_EQ(added, FunctionContainer::kMaxRows);
}

TEST_F(ContainerTest, ContainersFromOtherModules) {
  // Starts as a non-null value, so the null checks after the failed calls show that the pointer
  // was cleared and not merely left alone.
  IFunctionContainer* made = reinterpret_cast<IFunctionContainer*>(1);
  EXPECT_EQ(CreateFunctionContainerFrom(nullptr, &made, host_), E_INVALIDARG);
  // A module without a class object, and one whose class makes no container.
  const std::u16string dir = ctl::DriverDirectory() + u"\\";
  HMODULE funcs = LoadLibraryW((dir + u"psfuncs.fpl").c_str());
  HMODULE plugin = LoadLibraryW((dir + u"psextrnd.dll").c_str());
  ASSERT_NE(funcs, nullptr);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(CreateFunctionContainerFrom(funcs, &made, host_), E_FAIL);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(CreateFunctionContainerFrom(plugin, &made, host_), E_NOINTERFACE);
  EXPECT_EQ(made, nullptr);
  FreeLibrary(plugin);
  FreeLibrary(funcs);
}

}  // namespace
}  // namespace psrnd::testing
