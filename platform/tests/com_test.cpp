// COM as the PostScript plug-ins and their callers rely on it: servers found
// by class identifier, the errors of every missing step, initialisation per
// thread, servers kept while objects live, and the text forms of GUIDs.
#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"

#include <fstream>
#include <set>
#include <string>
#include <thread>

// The test server's interface, declared as the server declares it.
struct IAdder : IUnknown {
  // Calls go through the virtual table, so this must stay the first method after the three of
  // IUnknown, with the same signature as in the server.
  virtual HRESULT STDMETHODCALLTYPE Add(int a, int b, int* sum) = 0;
};

namespace {

// The identifiers differ only in the last digit of their first field, so a lookup has to compare
// that field in full to tell them apart.
constexpr CLSID kAdderClass = {0x5B2F0C31, 0x8D7A, 0x4E55, {0x9F, 0x0B, 0x2C, 0x6B, 0x1A, 0x7E, 0x4D, 0x10}};
constexpr IID kAdder = {0x5B2F0C32, 0x8D7A, 0x4E55, {0x9F, 0x0B, 0x2C, 0x6B, 0x1A, 0x7E, 0x4D, 0x10}};
constexpr CLSID kOtherClass = {0x5B2F0C33, 0x8D7A, 0x4E55, {0x9F, 0x0B, 0x2C, 0x6B, 0x1A, 0x7E, 0x4D, 0x10}};
constexpr CLSID kNoServerClass = {0x5B2F0C34, 0x8D7A, 0x4E55, {0x9F, 0x0B, 0x2C, 0x6B, 0x1A, 0x7E, 0x4D, 0x10}};
constexpr CLSID kNotComClass = {0x5B2F0C35, 0x8D7A, 0x4E55, {0x9F, 0x0B, 0x2C, 0x6B, 0x1A, 0x7E, 0x4D, 0x10}};
constexpr CLSID kUnregistered = {0x5B2F0C36, 0x8D7A, 0x4E55, {0x9F, 0x0B, 0x2C, 0x6B, 0x1A, 0x7E, 0x4D, 0x10}};

// Installs the two test modules and registers four classes, each for a different outcome;
// kUnregistered is left out on purpose. It also balances the initialisations made through Start.
class ComTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    const std::u16string folder = u"C:\\Program Files\\ComTest";
    const std::u16string server = ctl::InstallModule("comtest", folder);
    const std::u16string not_com = ctl::InstallModule("modtest", folder);
    ASSERT_FALSE(server.empty());
    ASSERT_FALSE(not_com.empty());
    ASSERT_EQ(ctl::RegisterInprocServer(kAdderClass, server), ERROR_SUCCESS);
    // The same server named for a class it does not make.
    ASSERT_EQ(ctl::RegisterInprocServer(kOtherClass, server), ERROR_SUCCESS);
    ASSERT_EQ(ctl::RegisterInprocServer(kNoServerClass, folder + u"\\missing.dll"), ERROR_SUCCESS);
    ASSERT_EQ(ctl::RegisterInprocServer(kNotComClass, not_com), ERROR_SUCCESS);
  }
  // Undoes each counted initialisation before the base fixture is torn down. Tests that call
  // CoInitialize themselves do not count it here and must balance it on their own.
  void TearDown() override {
    while (initialised_-- > 0) CoUninitialize();
    PlatformTest::TearDown();
  }
  // The count rises only after success, since the assertion leaves the function on failure.
  // S_FALSE is a success as well and needs its own CoUninitialize.
  void Start() {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ++initialised_;
  }
  // Counts the lines of the server's log that read exactly "detach"; without a log the answer is
  // 0.
  int Detaches() const {
    std::ifstream in(Root() / "comtest.log");
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line == "detach";
    return count;
  }

  int initialised_ = 0;
};

TEST_F(ComTest, CreateInstanceAnswersEachMissingStep) {
  struct Case {
    const char* what;
    const CLSID* clsid;
    const IID* iid;
    IUnknown* outer;
    HRESULT expected;
  };
  // Only has to be non-null: the row expects a refusal, and this is no real IUnknown, so nothing
  // may call through it.
  IUnknown* some_outer = reinterpret_cast<IUnknown*>(this);
  // clang-format off
  const Case cases[] = {
      {"made",                         &kAdderClass,    &kAdder,      nullptr,    S_OK},
      {"asked as IUnknown",            &kAdderClass,    &IID_IUnknown, nullptr,   S_OK},
      {"interface it lacks",           &kAdderClass,    &kNoServerClass, nullptr, E_NOINTERFACE},
      {"aggregation refused",          &kAdderClass,    &kAdder,      some_outer, CLASS_E_NOAGGREGATION},
      {"server refuses the class",     &kOtherClass,    &kAdder,      nullptr,    CLASS_E_CLASSNOTAVAILABLE},
      {"server file missing",          &kNoServerClass, &kAdder,      nullptr,    CO_E_DLLNOTFOUND},
      {"module without class objects", &kNotComClass,   &kAdder,      nullptr,    CO_E_ERRORINDLL},
      {"class not registered",         &kUnregistered,  &kAdder,      nullptr,    REGDB_E_CLASSNOTREG},
  };
  // clang-format on
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A non-null start value shows that a failing call clears the pointer instead of leaving it
    // alone.
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoCreateInstance(*c.clsid, c.outer, CLSCTX_INPROC_SERVER, *c.iid, &object),
              c.expected);
    if (c.expected == S_OK) {
      ASSERT_NE(object, nullptr);
      static_cast<IUnknown*>(object)->Release();
    } else {
      EXPECT_EQ(object, nullptr);
    }
  }
}

TEST_F(ComTest, ObjectsWorkThroughTheirInterface) {
  Start();
  IAdder* adder = nullptr;
  ASSERT_EQ(CoCreateInstance(kAdderClass, nullptr, CLSCTX_INPROC_SERVER, kAdder,
                             reinterpret_cast<void**>(&adder)),
            S_OK);
  int sum = 0;
  EXPECT_EQ(adder->Add(40, 2, &sum), S_OK);
  EXPECT_EQ(sum, 42);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(adder->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // Release answers the references left: creation made one and QueryInterface a second, so the
  // count falls to 1 here and to 0 below.
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(adder->Release(), 0u);
}

TEST_F(ComTest, NothingIsCreatedBeforeCoInitializeOrOutsideTheProcess) {
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(kAdderClass, nullptr, CLSCTX_INPROC_SERVER, kAdder, &object),
            CO_E_NOTINITIALIZED);
  Start();
  // The class is registered as an in-process server only, so asking for a local server finds no
  // registration.
  EXPECT_EQ(CoCreateInstance(kAdderClass, nullptr, CLSCTX_LOCAL_SERVER, kAdder, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  // Initialisation belongs to a thread: another thread starts without it.
  HRESULT other = S_OK;
  // The join comes before the result is read, and the S_OK it started with must have been replaced
  // by the thread's own answer.
  std::thread([&] {
    void* o = nullptr;
    other = CoCreateInstance(kAdderClass, nullptr, CLSCTX_INPROC_SERVER, kAdder, &o);
  }).join();
  EXPECT_EQ(other, CO_E_NOTINITIALIZED);
}

TEST_F(ComTest, InitialisationCountsAndKeepsItsModel) {
  // The first call sets the thread's model and the second only counts. The refused change of model
  // below does not count, so two CoUninitialize calls are enough.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
  void* object = nullptr;
  // One CoInitialize is still in force.
  EXPECT_EQ(CoCreateInstance(kAdderClass, nullptr, CLSCTX_INPROC_SERVER, kAdder, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(kAdderClass, nullptr, CLSCTX_INPROC_SERVER, kAdder, &object),
            CO_E_NOTINITIALIZED);
}

TEST_F(ComTest, ServersStayWhileObjectsLive) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  IAdder* adder = nullptr;
  ASSERT_EQ(CoCreateInstance(kAdderClass, nullptr, CLSCTX_INPROC_SERVER, kAdder,
                             reinterpret_cast<void**>(&adder)),
            S_OK);
  EXPECT_EQ(ctl::LoadedComServers(), 1u);
  // Asks for unused servers to be unloaded while adder is still held, so the count must stay at 1.
  CoFreeUnusedLibraries();
  EXPECT_EQ(ctl::LoadedComServers(), 1u);
  // The last CoUninitialize keeps a server whose objects are still in use.
  CoUninitialize();
  EXPECT_EQ(Detaches(), 0);
  int sum = 0;
  EXPECT_EQ(adder->Add(1, 2, &sum), S_OK);
  // With the last object gone, the next CoFreeUnusedLibraries may unload the server, which then
  // logs its one detach.
  adder->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(ctl::LoadedComServers(), 0u);
  EXPECT_EQ(Detaches(), 1);
}

TEST(GuidText, BracedFormRoundTripsAndRefusesOthers) {
  // The braced form has 38 characters, and the NUL makes 39. The answer counts the NUL, and a
  // buffer of 38 gets 0.
  WCHAR text[39];
  ASSERT_EQ(StringFromGUID2(kAdderClass, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{5B2F0C31-8D7A-4E55-9F0B-2C6B1A7E4D10}");
  EXPECT_EQ(StringFromGUID2(kAdderClass, text, 38), 0);
  CLSID back{};
  // Hex digits are read in either case, though they are written in upper case.
  EXPECT_EQ(CLSIDFromString(u"{5b2f0c31-8d7a-4e55-9f0b-2c6b1a7e4d10}", &back), S_OK);
  EXPECT_EQ(back, kAdderClass);
  // In turn: no braces, a digit too few, a plus for a hyphen, a letter that is no hex digit, and
  // empty text.
  for (const char16_t* bad : {u"5B2F0C31-8D7A-4E55-9F0B-2C6B1A7E4D10", u"{5B2F0C31-8D7A-4E55-9F0B-2C6B1A7E4D1}",
                              u"{5B2F0C31-8D7A-4E55-9F0B+2C6B1A7E4D10}", u"{5B2F0C31-8D7A-4E55-9F0B-2C6B1A7E4D1G}", u""}) {
    EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING) << "text length " << std::u16string(bad).size();
  }
}

TEST(GuidText, RpcFormIsBareLowerCaseAndExact) {
  RPC_WSTR text = nullptr;
  ASSERT_EQ(UuidToStringW(&kAdderClass, &text), RPC_S_OK);
  EXPECT_EQ(std::u16string(text), u"5b2f0c31-8d7a-4e55-9f0b-2c6b1a7e4d10");
  UUID back{};
  EXPECT_EQ(UuidFromStringW(text, &back), RPC_S_OK);
  EXPECT_EQ(back, kAdderClass);
  // The text belongs to the caller until this call, which frees it and sets the pointer to null.
  EXPECT_EQ(RpcStringFreeW(&text), RPC_S_OK);
  EXPECT_EQ(text, nullptr);

  RPC_CSTR narrow = nullptr;
  ASSERT_EQ(UuidToStringA(&kAdderClass, &narrow), RPC_S_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(narrow), "5b2f0c31-8d7a-4e55-9f0b-2c6b1a7e4d10");
  RpcStringFreeA(&narrow);

  // Held in a string because the function takes a pointer to non-const text, which a literal does
  // not give.
  std::u16string braced = u"{5b2f0c31-8d7a-4e55-9f0b-2c6b1a7e4d10}";
  EXPECT_EQ(UuidFromStringW(braced.data(), &back), RPC_S_INVALID_STRING_UUID);
  std::u16string short_text = u"5b2f0c31-8d7a-4e55-9f0b-2c6b1a7e4d1";
  EXPECT_EQ(UuidFromStringW(short_text.data(), &back), RPC_S_INVALID_STRING_UUID);
  // Null text is no error here: it yields the nil GUID, which replaces what back held.
  EXPECT_EQ(UuidFromStringW(nullptr, &back), RPC_S_OK);
  EXPECT_EQ(back, GUID_NULL);
}

TEST(GuidText, NewGuidsAreRandomVersionFour) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 16; ++i) {
    GUID g{};
    // Alternates the two generators; both answer 0 for success, as S_OK or as RPC_S_OK.
    ASSERT_EQ(i % 2 == 0 ? CoCreateGuid(&g) : UuidCreate(&g), 0);
    // The top four bits of Data3 hold the version, and the top two bits of Data4[0] must be 10: a
    // byte of 9F masked with C0 gives 80.
    EXPECT_EQ(g.Data3 >> 12, 4);
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    WCHAR text[39];
    StringFromGUID2(g, text, 39);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 16u);
}

}  // namespace
