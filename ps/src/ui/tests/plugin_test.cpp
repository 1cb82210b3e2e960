// The plug-in module as the core driver meets it: its class object, the
// object's identity and interfaces, the methods that answer for the pages
// and the document events' filter; and the core proxy's renaming of
// keywords for a printer whose PPD names them with other letters.
#include "psui_fixture.h"

#include "core_stub.h"
#include "coreproxy.h"
#include "uiplugin.h"

#include <platform/control/msgbox.h>

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

namespace psui::testing {
namespace {

using ::testing::ElementsAre;

// A core's UI interface that records the keywords it is asked about and
// answers with the lists the test gives.
class RecordingCore final : public CoreUIStub {
 public:
  // Keywords pile up here in the order they arrive, across calls, until a test clears the list.
  // Pairs and feature/option arguments are stored flat, one after the other.
  std::vector<std::string> asked;
  std::string answer;  // a multi-string, copied into every list result
  // Returned by every method, but a failure here does not stop the answer from being written, so a
  // test can see what the proxy does with a buffer filled by a failing call.
  HRESULT result = S_OK;

  HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ, DWORD, PCSTR features, DWORD, PSTR out,
                                       DWORD size, PDWORD needed) override {
    RecordList(features);
    return Answer(out, size, needed);
  }
  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ, DWORD, PCSTR pairs, DWORD,
                                       PDWORD) override {
    RecordList(pairs);
    return result;
  }
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR feature, PSTR out,
                                                   DWORD size, PDWORD needed) override {
    asked.push_back(feature);
    return Answer(out, size, needed);
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ, DWORD, PCSTR feature, PCSTR option,
                                           PSTR out, DWORD size, PDWORD needed) override {
    asked.push_back(feature);
    asked.push_back(option);
    return Answer(out, size, needed);
  }
  // The attribute's name is not recorded and the type is left unwritten, so a test can rely on the
  // feature keyword, the data and the needed size alone.
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ, DWORD, PCSTR feature, PCSTR,
                                                PDWORD, PBYTE data, DWORD size,
                                                PDWORD needed) override {
    asked.push_back(feature);
    return Answer(reinterpret_cast<PSTR>(data), size, needed);
  }
  // Records both names but writes no data and no size.
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ, DWORD, PCSTR feature, PCSTR option,
                                               PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override {
    asked.push_back(feature);
    asked.push_back(option);
    return result;
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ, DWORD, PSTR out, DWORD size,
                                         PDWORD needed) override {
    return Answer(out, size, needed);
  }
  HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ, DWORD, PCSTR feature, PSTR out, DWORD size,
                                        PDWORD needed) override {
    asked.push_back(feature);
    return Answer(out, size, needed);
  }

 private:
  // Walks a multi-string by stepping over each string and its terminator until it meets an empty
  // one. A null or empty list records nothing.
  void RecordList(PCSTR list) {
    for (PCSTR p = list; p != nullptr && *p != 0; p += std::strlen(p) + 1) asked.push_back(p);
  }
  // The needed size is reported even when nothing is copied. A buffer smaller than the answer is
  // left untouched, and the call still returns `result` rather than an error about the size.
  // `answer` has to carry its own closing nulls, since nothing is appended here.
  HRESULT Answer(PSTR out, DWORD size, PDWORD needed) {
    if (needed != nullptr) *needed = static_cast<DWORD>(answer.size());
    if (out != nullptr && size >= answer.size()) std::memcpy(out, answer.data(), answer.size());
    return result;
  }
};

// The text has to end with an empty string, as the loop has no other bound: "A\0B\0\0" gives A and
// B.
std::vector<std::string> Split(const char* multi) {
  std::vector<std::string> out;
  for (const char* p = multi; *p != 0; p += std::strlen(p) + 1) out.push_back(p);
  return out;
}

class PluginTest : public UiPrinterTest {
 protected:
  // The printer is installed before the module is loaded, because the path points into the driver
  // directory. The assertions are fatal, so no test body runs with a null entry point.
  void SetUp() override {
    UiPrinterTest::SetUp();
    InstallPrinter();
    module_ = LoadLibraryW((ctl::DriverDirectory() + u"\\psextui.dll").c_str());
    ASSERT_NE(module_, nullptr);
    // The cast goes through void* because a direct cast between unrelated function pointer types
    // can draw a compiler warning.
    get_class_ = reinterpret_cast<decltype(get_class_)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    can_unload_ = reinterpret_cast<decltype(can_unload_)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
    ASSERT_NE(get_class_, nullptr);
    ASSERT_NE(can_unload_, nullptr);
  }
  // GoogleTest calls this even after a fatal failure in SetUp, hence the null check. Tests must
  // release their plug-in objects before they end, as the objects' code goes away with the module.
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
    UiPrinterTest::TearDown();
  }

  // A plug-in object asked for `iid` as the core asks for it.
  IPrintOemUI2* Create(REFIID iid) {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(get_class_(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    // The checks here do not stop the test, since a function that returns a value cannot use
    // ASSERT. Callers therefore test the pointer themselves.
    if (factory == nullptr) return nullptr;
    void* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, iid, &object), S_OK);
    factory->Release();
    // The caller owns the one reference. The pointer is typed as IPrintOemUI2 even when `iid` asks
    // for the older IPrintOemUI, so a test that asks for that one must keep to the methods the
    // older interface has.
    return static_cast<IPrintOemUI2*>(object);
  }

  HMODULE module_ = nullptr;
  HRESULT(WINAPI* get_class_)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT(WINAPI* can_unload_)() = nullptr;
};

TEST_F(PluginTest, OnlyTheUiClassIsServed) {
  // One class is a real plug-in class of another kind and the other is made up; both get the same
  // refusal.
  for (const CLSID& clsid : {CLSID_OEMRENDER, CLSID{0x12345678, 0, 0, {}}}) {
    // A non-null marker tells an output left alone from one set to null: for a class it does not
    // serve, the module must not touch the pointer.
    void* sentinel = reinterpret_cast<void*>(0x1);
    void* object = sentinel;
    EXPECT_EQ(get_class_(clsid, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, sentinel);
  }
  IClassFactory* factory = nullptr;
  ASSERT_EQ(get_class_(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  void* object = nullptr;
  // The factory itself stands in as the outer object, since any non-null one will do. IID_IUnknown
  // is the interface COM requires when aggregating, so the refusal can't be put down to the
  // interface asked for.
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown, &object),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  factory->Release();
}

// S_FALSE while the object lives and S_OK after its release show that the module's count goes up
// with the object and comes back to zero, with nothing left over from the factory Create used.
TEST_F(PluginTest, TheModuleStaysWhileAnObjectLives) {
  IPrintOemUI2* plugin = Create(IID_IPrintOemUI2);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(can_unload_(), S_FALSE);
  plugin->Release();
  EXPECT_EQ(can_unload_(), S_OK);
}

TEST_F(PluginTest, GetInfoAnswersTheIdentity) {
  IPrintOemUI2* plugin = Create(IID_IPrintOemUI2);
  ASSERT_NE(plugin, nullptr);
  struct Case {
    DWORD mode;
    // Four bytes are compared; the fifth makes room for the terminator of the string literals. The
    // interface version is given as bytes in memory order: 0, 0, 1, 0 read as a little-endian
    // DWORD is 0x00010000.
    const char bytes[5];
  } cases[] = {{OEMGI_GETSIGNATURE, "KWBZ"}, {OEMGI_GETVERSION, "0140"},
               {OEMGI_GETINTERFACEVERSION, {0, 0, 1, 0, 0}}};
  for (const Case& c : cases) {
    char out[4] = {};
    DWORD needed = 0;
    EXPECT_EQ(plugin->GetInfo(c.mode, out, sizeof out, &needed), S_OK);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(std::memcmp(out, c.bytes, 4), 0) << c.mode;
  }
  char out[4] = {};
  // Starts at a value no answer uses, so the 4 below must have been written by the failing call: a
  // buffer of 3 bytes is too small, but the caller still learns the size to allocate.
  DWORD needed = 99;
  EXPECT_EQ(plugin->GetInfo(OEMGI_GETSIGNATURE, out, 3, &needed), E_FAIL);
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // An unknown mode resets the size to 0, replacing the 4 left by the call before, and sets a
  // different last error from the short buffer.
  EXPECT_EQ(plugin->GetInfo(4, out, sizeof out, &needed), E_FAIL);
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The size pointer is required even when the buffer is large enough.
  EXPECT_EQ(plugin->GetInfo(OEMGI_GETSIGNATURE, out, sizeof out, nullptr), E_FAIL);
  plugin->Release();
}

TEST_F(PluginTest, ACoreOfTheFirstVersionGetsNoSheets) {
  IPrintOemUI2* plugin = Create(IID_IPrintOemUI);
  ASSERT_NE(plugin, nullptr);
  // Created with a reference that belongs to the test. The plug-in is released first at the end,
  // then the test gives up its own.
  auto* core = new RecordingCore();
  EXPECT_EQ(plugin->PublishDriverInterface(core), S_OK);
  // Drops earlier boxes so that the count of one below belongs to CommonUIProp. The calls are read
  // before the two sheet methods run, so those are not part of the count.
  ctl::ClearMessageBoxCalls();
  EXPECT_EQ(plugin->CommonUIProp(OEMCUIP_DOCPROP, nullptr), E_NOTIMPL);
  const auto boxes = ctl::MessageBoxCalls();
  ASSERT_EQ(boxes.size(), 1u);
  WCHAR warning[512] = {};
  // The expected text is loaded from the module's own resources, so the test holds in whichever
  // language they are.
  LoadStringW(GetFunctionModule(), kIdsDriverIncompatible, warning, 512);
  EXPECT_EQ(boxes[0].text, std::u16string(warning));
  PROPSHEETUI_INFO info{};
  EXPECT_EQ(plugin->DocumentPropertySheets(&info, 0), E_NOTIMPL);
  EXPECT_EQ(plugin->DevicePropertySheets(&info, 0), E_NOTIMPL);
  plugin->Release();
  core->Release();
}

TEST_F(PluginTest, TheCoreInterfaceIsTakenOnce) {
  IPrintOemUI2* plugin = Create(IID_IPrintOemUI2);
  ASSERT_NE(plugin, nullptr);
  auto* first = new RecordingCore();
  auto* second = new RecordingCore();
  EXPECT_EQ(plugin->PublishDriverInterface(first), S_OK);
  // A second core is answered with S_OK as well, so the caller can't tell from the result that the
  // first one stays in use; the reference count below shows it.
  EXPECT_EQ(plugin->PublishDriverInterface(second), S_OK);
  first->Release();
  second->Release();
  // Only the plug-in's reference keeps the first core alive now.
  EXPECT_EQ(first->AddRef(), 2u);
  // Takes back the reference added for the count, leaving the plug-in's own. The count of 2 was
  // that one plus the test's; an extra reference kept by the plug-in would have made it 3.
  first->Release();
  plugin->Release();

  // A fresh object has no core yet, so the refusal comes from the argument: a class factory is a
  // valid IUnknown but has no core UI interface to give.
  IPrintOemUI2* other = Create(IID_IPrintOemUI2);
  IClassFactory* not_a_core = nullptr;
  ASSERT_EQ(get_class_(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&not_a_core)),
            S_OK);
  EXPECT_EQ(other->PublishDriverInterface(not_a_core), E_FAIL);
  not_a_core->Release();
  other->Release();
}

TEST_F(PluginTest, SmallMethodsAnswerAsTheCoreExpects) {
  IPrintOemUI2* plugin = Create(IID_IPrintOemUI2);
  ASSERT_NE(plugin, nullptr);
  // S_OK asks the core to hide its standard document pages; the printer's property pages are not
  // replaced.
  EXPECT_EQ(plugin->HideStandardUI(OEMCUIP_DOCPROP), S_OK);
  EXPECT_EQ(plugin->HideStandardUI(OEMCUIP_PRNPROP), E_NOTIMPL);
  // A marker for DC_PAPERS: the call succeeds yet leaves 77 in place, although the old value
  // passed in is 0, so the result is neither cleared nor copied from it.
  DWORD result = 77;
  EXPECT_EQ(plugin->DeviceCapabilities(nullptr, nullptr, nullptr, DC_MEDIAREADY, nullptr,
                                       nullptr, nullptr, 0, &result),
            E_NOTIMPL);
  EXPECT_EQ(plugin->DeviceCapabilities(nullptr, nullptr, nullptr, DC_PAPERS, nullptr, nullptr,
                                       nullptr, 0, &result),
            S_OK);
  EXPECT_EQ(result, 77u);
  EXPECT_EQ(plugin->DriverEvent(DRIVER_EVENT_INITIALIZE, 2, nullptr, 0), S_OK);
  EXPECT_EQ(plugin->QueryJobAttributes(nullptr, nullptr, 0, nullptr), E_NOTIMPL);
  plugin->Release();
}

TEST_F(PluginTest, TheFilterAsksForSevenEventsUnlessTheFeaturesAreOff) {
  IPrintOemUI2* plugin = Create(IID_IPrintOemUI2);
  ASSERT_NE(plugin, nullptr);
  Printer p(this);
  // DOCEVENT_FILTER ends in an array of one event, so the nine DWORDs behind it give the plug-in
  // room for ten.
  struct Filter {
    DOCEVENT_FILTER head;
    DWORD more[9];
  };
  Filter filter{};
  filter.head.cbSize = sizeof filter;
  filter.head.cElementsAllocated = 10;
  INT result = 0;
  ASSERT_EQ(plugin->DocumentEvent(p.handle, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                  sizeof filter, &filter, &result),
            S_OK);
  EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
  ASSERT_EQ(filter.head.cElementsReturned, 7u);
  // The first event sits in the head's own array and the other six in `more`, which makes seven.
  // ElementsAre fixes their order too, so reordering the plug-in's list fails here.
  std::vector<DWORD> events(filter.head.aDocEventCall, filter.head.aDocEventCall + 1);
  events.insert(events.end(), filter.more, filter.more + 6);
  EXPECT_THAT(events, ElementsAre(1, 2, 5, 13, 3, 4, 10));
  // A filter with room for fewer gets no more than it has room for.
  Filter small{};
  small.head.cbSize = sizeof small;
  // The byte size still covers the whole structure, so the limit comes from this count alone.
  small.head.cElementsAllocated = 3;
  ASSERT_EQ(plugin->DocumentEvent(p.handle, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                  sizeof small, &small, &result),
            S_OK);
  EXPECT_EQ(small.head.cElementsReturned, 3u);
  EXPECT_EQ(small.head.cElementsNeeded, 7u);
  // Slot 0 is in the head, slots 1 and 2 are more[0] and more[1], so more[2] is the fourth slot,
  // the first one beyond the room given.
  EXPECT_EQ(small.more[2], 0u);

  // Either value, set by itself, turns the events off; the second pass overwrites the value the
  // first one stored.
  for (DWORD off : {0x1u, 0x80000000u}) {
    ASSERT_EQ(SetPrinterDataW(p.handle, u"OEMDisablePSFeatures", REG_DWORD,
                              reinterpret_cast<BYTE*>(&off), sizeof off),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Not zero, so the 0 checked below has to be written by the plug-in even though it answers
    // E_NOTIMPL.
    result = 5;
    EXPECT_EQ(plugin->DocumentEvent(p.handle, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                    sizeof filter, &filter, &result),
              E_NOTIMPL);
    EXPECT_EQ(result, 0);
  }
  plugin->Release();
}

TEST_F(PluginTest, AnInformationContextGetsNoState) {
  IPrintOemUI2* plugin = Create(IID_IPrintOemUI2);
  ASSERT_NE(plugin, nullptr);
  Printer p(this);
  DOCEVENT_CREATEDCPRE create{};
  create.bIC = TRUE;
  INT result = 0;
  ASSERT_EQ(plugin->DocumentEvent(p.handle, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof create,
                                  &create, 0, nullptr, &result),
            S_OK);
  EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
  // Without a state the later events do nothing and succeed.
  DWORD job = 7;
  ASSERT_EQ(plugin->DocumentEvent(p.handle, nullptr, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job,
                                  0, nullptr, &result),
            S_OK);
  EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
  // Without its input the event fails through `result`, while the method itself still returns
  // S_OK; a caller has to look at both.
  ASSERT_EQ(plugin->DocumentEvent(p.handle, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0,
                                  nullptr, &result),
            S_OK);
  EXPECT_EQ(result, DOCUMENTEVENT_FAILURE);
  plugin->Release();
}

// --- The core proxy ---------------------------------------------------------------------------

class ProxyTest : public UiPrinterTest {
 protected:
  // The PPD's name decides whether the proxy translates, so each test picks its printer here. The
  // fixture keeps the reference that comes with the new core.
  void Make(const std::u16string& ppd_name) {
    InstallPrinter(ppd_name);
    printer_ = std::make_unique<Printer>(this);
    core_ = new RecordingCore();
    proxy_ = std::make_unique<CoreUIProxy>(printer_->handle, core_);
  }
  // Goes in reverse order of Make: the proxy was built on the printer's handle and the core, so it
  // is destroyed before either of them. `core_` is null if Make was not reached.
  void TearDown() override {
    proxy_.reset();
    if (core_ != nullptr) core_->Release();
    printer_.reset();
    UiPrinterTest::TearDown();
  }
  std::unique_ptr<Printer> printer_;
  RecordingCore* core_ = nullptr;
  std::unique_ptr<CoreUIProxy> proxy_;
};

TEST_F(ProxyTest, KeywordsGoOutWithThePrintersLettersAndComeBackWithTheMakers) {
  Make(u"ABM640XE.PPD");
  ASSERT_TRUE(proxy_->translates());
  // The 25 bytes are 10 + 1 for the first keyword, 11 + 1 for the second, the null written at the
  // end and the literal's own terminator.
  core_->answer = std::string("ABHardDisk\0ABInstalled\0\0", 25);
  // The written null ends the keyword and the literal's terminator ends the list, so sizeof covers
  // a complete multi-string of 12 bytes.
  const char request[] = "QVHardDisk\0";
  char out[64] = {};
  DWORD needed = 0;
  ASSERT_EQ(proxy_->GetOptions(nullptr, 0, request, sizeof request, out, sizeof out, &needed),
            S_OK);
  EXPECT_THAT(core_->asked, ElementsAre("ABHardDisk"));
  // The second keyword was not in the request, so the renaming covers whatever the core returns,
  // not just the names sent out.
  EXPECT_THAT(Split(out), ElementsAre("QVHardDisk", "QVInstalled"));
  EXPECT_STREQ(request, "QVHardDisk");  // the caller's own text is left alone

  // The record keeps growing otherwise, and ElementsAre compares the whole of it.
  core_->asked.clear();
  ASSERT_EQ(proxy_->WhyConstrained(nullptr, 0, "QVStaple", "QVCorner", out, sizeof out, &needed),
            S_OK);
  EXPECT_THAT(core_->asked, ElementsAre("ABStaple", "ABCorner"));
  // Attributes come back as the core gives them, keywords and all.
  core_->answer = std::string("ABHardDisk\0", 11);
  char attribute[32] = {};
  DWORD type = 0;
  ASSERT_EQ(proxy_->GetFeatureAttribute(nullptr, 0, "QVHardDisk", "DefaultOption", &type,
                                        reinterpret_cast<PBYTE>(attribute), sizeof attribute,
                                        &needed),
            S_OK);
  EXPECT_STREQ(attribute, "ABHardDisk");
  // A failing call leaves the core's answer as it was.
  core_->answer = std::string("ABStaple\0\0", 10);
  core_->result = E_FAIL;
  // Clears what the earlier calls left, so the text compared below is from this call.
  std::memset(out, 0, sizeof out);
  EXPECT_EQ(proxy_->EnumFeatures(nullptr, 0, out, sizeof out, &needed), E_FAIL);
  EXPECT_STREQ(out, "ABStaple");
  // A keyword longer than the copy area is refused, never cut.
  const std::string huge(2000, 'Q');
  // The core is still set to answer E_FAIL, so E_INVALIDARG can only come from the proxy itself.
  EXPECT_EQ(proxy_->EnumOptions(nullptr, 0, huge.c_str(), out, sizeof out, &needed),
            E_INVALIDARG);
}

// The counterpart of the refusal above: when no renaming is needed there is no copy to fit the
// keyword into, so the same 2000 letters reach the core unchanged.
TEST_F(ProxyTest, ThePrintersOwnPrefixPassesThrough) {
  Make(u"QVM640XE.PPD");
  EXPECT_FALSE(proxy_->translates());
  core_->answer = std::string("QVStaple\0\0", 10);
  char out[64] = {};
  DWORD needed = 0;
  const std::string huge(2000, 'Q');
  EXPECT_EQ(proxy_->EnumOptions(nullptr, 0, huge.c_str(), out, sizeof out, &needed), S_OK);
  EXPECT_EQ(core_->asked.back(), huge);
}

}  // namespace
}  // namespace psui::testing
