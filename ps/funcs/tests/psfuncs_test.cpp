// psfuncs as the plug-ins call it: loaded from the driver directory, asked
// whether a function is supported and then called with the records each
// function fixes; the installed options read through a scripted
// device-communication library.
#include "inputcheck.h"
#include "oupm.h"
#include "ps_core.h"

#include "platform_test.h"

#include <platform/control.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr WORD kM640 = 9009;

// Each test gets its own loaded copy of the module and talks to it through the one entry point
// `oupm_`, passing a function number, a model type, an input and an output pointer. The device
// library is loaded only in tests that call InstallDevlink.
class PsFuncsTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    const std::u16string path = ctl::InstallModule("psfuncs", ctl::DriverDirectory());
    // The fatal asserts end SetUp early, yet TearDown still runs, so the handles start as null and
    // are checked there before being freed.
    ASSERT_FALSE(path.empty());
    module_ = LoadLibraryW(path.c_str());
    ASSERT_NE(module_, nullptr);
    oupm_ = reinterpret_cast<OUPMFUNCTION>(
        reinterpret_cast<void*>(GetProcAddress(module_, kOupmFunctionName)));
    ASSERT_NE(oupm_, nullptr);
  }
  void TearDown() override {
    if (devlink_ != nullptr) FreeLibrary(devlink_);
    if (module_ != nullptr) FreeLibrary(module_);
    PlatformTest::TearDown();
  }

  // Function 0 takes the id in the pointer argument itself, not behind it. The preset 0xDEAD
  // matches neither expected answer, so a call that writes nothing fails the comparison.
  DWORD Supported(WORD type, LONG id) {
    DWORD answer = 0xDEAD;
    oupm_(0, type, reinterpret_cast<LPVOID>(static_cast<intptr_t>(id)), &answer);
    return answer;
  }

  // The scripted library, installed beside the module and kept loaded.
  std::string InstallDevlink() {
    const std::u16string path =
        ctl::InstallModule("psfuncs_test_devlink", ctl::DriverDirectory(), u"devlink.dll");
    EXPECT_FALSE(path.empty());
    devlink_ = LoadLibraryW(path.c_str());
    EXPECT_NE(devlink_, nullptr);
    // The script and call counter are globals of the loaded library, so they are emptied before
    // the first use.
    Export<void (*)()>("testdl_Reset")();
    // Each UTF-16 unit is narrowed to one char, which keeps the path intact only while it is plain
    // ASCII.
    return std::string(path.begin(), path.end());
  }
  template <typename F>
  F Export(const char* name) {
    // Needs `devlink_` loaded, and F must match the export's real signature because the cast
    // checks nothing.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(devlink_, name)));
  }
  // A keyword that was never scripted answers rc 1, the same as a failed read; scripting one again
  // replaces its earlier answer.
  void Script(const char* keyword, LONG rc, LONG number = 0, const char* text = "") {
    Export<void (*)(const char*, LONG, LONG, const char*)>("testdl_Set")(keyword, rc, number,
                                                                        text);
  }

  // Asks 1003 with the option count of 605; the pairs as name=value.
  std::vector<std::string> Options(const std::string& devlink, std::string* address = nullptr,
                                   DWORD size = sizeof(InstalledOptionsRequest)) {
    // The pair array is sized from the module's own option count, since the request carries no
    // array length for the module to check against.
    DWORD count = 0;
    oupm_(OPMP_FUNCID_GETDEVICEOPTIONNUM, kM640, nullptr, &count);
    std::vector<OptionPair> pairs(count);
    InstalledOptionsRequest request{};
    request.size = size;
    request.devlinkPath = devlink.c_str();
    // The handle is only a token; the scripted library ignores it.
    request.device = reinterpret_cast<HANDLE>(7);
    InstalledOptionsReply reply{};
    // A negative count shows whether the module clears the field even when it refuses the request.
    // If it stays at -5 the loop below adds nothing, and the marker string appended afterwards
    // makes the result differ from every expected list, including the empty one.
    reply.count = -5;
    reply.pairs = pairs.data();
    // The filler exposes a missing terminator: the text would run on into the x characters, and
    // strnlen stops at the end of the field.
    std::memset(reply.address, 'x', sizeof reply.address);
    oupm_(OUPM_INSTALLED_OPTIONS, kM640, &request, &reply);
    std::vector<std::string> out;
    for (LONG i = 0; i < reply.count; ++i)
      out.push_back(std::string(pairs[i].name) + "=" + pairs[i].value);
    if (address != nullptr)
      *address = std::string(reply.address, strnlen(reply.address, sizeof reply.address));
    if (reply.count < 0) out.push_back("count not cleared");
    return out;
  }

  HMODULE module_ = nullptr;
  HMODULE devlink_ = nullptr;
  OUPMFUNCTION oupm_ = nullptr;
};

TEST_F(PsFuncsTest, FunctionZeroAnswersTheListForKnownModelsOnly) {
  const struct {
    WORD type;
    LONG id;
    DWORD supported;
  } cases[] = {
      {kM640, 1003, 1}, {kM640, 1, 1},    {kM640, 1007, 1}, {kM640, 4, 0},  {kM640, 2, 0},
      {kM640, 600, 0},  {kM640, 101, 0},  {1234, 1, 1},     {1234, 102, 0}, {0, 1001, 0},
  };
  // Type 1234 stands for an unlisted model: it still gets function 1 but not 102.
  for (const auto& c : cases)
    EXPECT_EQ(Supported(c.type, c.id), c.supported) << c.type << " " << c.id;
}

TEST_F(PsFuncsTest, ModelAnswers) {
  WORD type = 1;
  oupm_(QVPS_PRNFUNC_GETPRINTERTYPE, 0, const_cast<char*>("Color Laser M640xe"), &type);
  EXPECT_EQ(type, kM640);
  // The name is matched by exact case. `type` still holds kM640 from the call before, so 0 proves
  // that the failed lookup writes its answer.
  oupm_(QVPS_PRNFUNC_GETPRINTERTYPE, kM640, const_cast<char*>("color laser m640xe"), &type);
  EXPECT_EQ(type, 0);

  const struct {
    LONG id;
    WORD type;
    DWORD expected;
    size_t width;
  } numbers[] = {
      {102, kM640, 3, 2},        {103, kM640, 0, 2},   {105, kM640, 4, 2},
      {1001, kM640, 0x93E7C, 4}, {450, kM640, 0, 4},   {605, kM640, 3, 4},
      {102, 1234, 0, 2},         {1001, 1234, 0, 4},   {605, 1234, 0, 4},
  };
  for (const auto& n : numbers) {
    // A two-byte answer leaves the upper half at 0xFFFF, so a reply of 3 reads as 0xFFFF0003 and
    // is masked down to 3 before comparing. Four-byte answers are compared whole.
    DWORD value = 0xFFFFFFFF;
    oupm_(n.id, n.type, nullptr, &value);
    EXPECT_EQ(n.width == 2 ? (value & 0xFFFF) : value, n.expected) << n.id << " " << n.type;
  }

  char keyword[16] = "garbage";
  oupm_(OUPM_HARDDISK_KEYWORD, kM640, nullptr, keyword);
  EXPECT_STREQ(keyword, "Option2");
  // The buffer still holds "Option2" here, so the empty result shows that an unlisted model clears
  // it.
  oupm_(OUPM_HARDDISK_KEYWORD, 1234, nullptr, keyword);
  EXPECT_STREQ(keyword, "");

  // Tray codes: the form table's keyword, then no tray table for the model.
  WORD code = 99;
  oupm_(OUPM_TRAY_CODE, kM640, const_cast<char*>("*UseFormTrayTable"), &code);
  EXPECT_EQ(code, 0);
  oupm_(OUPM_TRAY_CODE, kM640, const_cast<char*>("Tray2"), &code);
  EXPECT_EQ(code, 11);
  // No string pairs: the texts are empty and the comparisons answer 0.
  char text[8] = "x";
  oupm_(OUPM_MODEL_STRING2, kM640, nullptr, text);
  EXPECT_STREQ(text, "");
  DWORD differs = 9;
  oupm_(OUPM_COMPARE_MODEL_STRING1, kM640, const_cast<char*>("a"), &differs);
  EXPECT_EQ(differs, 0u);
}

TEST_F(PsFuncsTest, LimitTablesAndDeviceQueryRecord) {
  const InputLimitRow* controls = nullptr;
  const InputLimitRow* attributes = nullptr;
  oupm_(OUPM_CONTROL_LIMITS, kM640, nullptr, &controls);
  oupm_(OUPM_ATTRIBUTE_LIMITS, kM640, nullptr, &attributes);
  ASSERT_NE(controls, nullptr);
  ASSERT_NE(attributes, nullptr);
  std::vector<std::vector<unsigned>> rows;
  // The tables carry no length; a row with id 0 ends them. The control table is checked the same
  // way below, with its last row at index 3 and the end row at index 4.
  for (const InputLimitRow* r = attributes; r->id != 0; ++r)
    rows.push_back({r->id, r->flags, r->minLength, r->maxLength});
  EXPECT_EQ(rows, (std::vector<std::vector<unsigned>>{
                      {8, 0x13, 0, 12}, {7, 0x20000, 0, 32}, {1, 0xC0000, 1, 32}, {2, 0, 1, 31}}));
  EXPECT_EQ(controls[3].id, 10208);
  EXPECT_EQ(controls[3].minLength, 4);
  EXPECT_EQ(controls[4].id, 0);

  DeviceQueryInfo info{};
  // A record whose size field does not fit is left alone, so the pointer stays null until the true
  // size is given.
  info.size = 39;
  oupm_(OUPM_DEVICE_QUERY_INFO, kM640, nullptr, &info);
  EXPECT_EQ(info.probeLibrary, nullptr);
  info.size = sizeof info;
  oupm_(OUPM_DEVICE_QUERY_INFO, kM640, nullptr, &info);
  ASSERT_NE(info.probeLibrary, nullptr);
  EXPECT_STREQ(info.probeLibrary, "devprobe.dll");
  EXPECT_STREQ(info.objectId, "1.3.6.1.4.1.32473.10898.10.51.1094472978");
  EXPECT_STREQ(info.third, "");
}

TEST_F(PsFuncsTest, DeviceOptionKeywordsNeedRoomForTheWholeList) {
  char out[16];
  // "Option1" takes 7 bytes, its NUL and the closing NUL of the list make 9. With 8 nothing may be
  // written, not even a part; with 9 the tenth byte must still be the filler.
  for (DWORD size : {8u, 9u}) {
    std::memset(out, 'z', sizeof out);
    oupm_(OUPM_DEVICE_OPTION_KEYWORDS, 0, &size, out);
    if (size == 8) {
      EXPECT_EQ(out[0], 'z');
    } else {
      EXPECT_EQ(std::memcmp(out, "Option1\0\0z", 10), 0);
    }
  }
}

TEST_F(PsFuncsTest, OptionPictureByTheOption1Value) {
  const struct {
    std::string pairs;  // '|' stands for NUL
    DWORD bitmap;
  } cases[] = {
      {"Option1|3TrayModule|", 11005},
      {"Option2|HardDisk|Option1|None|", 11002},
      {"Option1|4TrayModule|", 0},
      {"Option2|HardDisk|", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    std::string multi = c.pairs;
    for (char& ch : multi)
      if (ch == '|') ch = 0;
    // An empty string ends the list, so "Option1|3TrayModule|" becomes two terminated strings
    // followed by one more NUL. The empty case is that single NUL.
    multi.push_back(0);
    DWORD bitmap = 1;
    oupm_(OUPM_OPTION_PICTURE, 1234, multi.data(), &bitmap);
    EXPECT_EQ(bitmap, c.bitmap) << c.pairs;
  }
}

TEST_F(PsFuncsTest, InstalledOptionsFromTheDevice) {
  const std::string devlink = InstallDevlink();
  // Tray counts 3, 4 and 5 map to one, two and three extra modules, and a failed read gives None.
  // A failed memory read drops the pair altogether, while 2048, above the largest step of 1152,
  // comes back as 128Meg.
  const struct {
    const char* name;
    std::map<std::string, std::pair<LONG, LONG>> script;  // keyword -> rc, value
    std::vector<std::string> pairs;
  } cases[] = {
      {"trays, RAM disk, large memory",
       {{"NumberOfInputTray", {0, 4}}, {"HardDisk", {0, 0}}, {"RamDisk", {0, 1}},
        {"MemorySizeInMByte", {0, 2048}}},
       {"Option1=2TrayModule", "Option2=RAMDisk", "InstalledMemory=128Meg"}},
      {"hard disk, failed reads",
       {{"NumberOfInputTray", {5, 0}}, {"HardDisk", {0, 1}}, {"MemorySizeInMByte", {3, 0}}},
       {"Option1=None", "Option2=HardDisk"}},
      {"steps",
       {{"NumberOfInputTray", {0, 5}}, {"MemorySizeInMByte", {0, 640}}},
       {"Option1=3TrayModule", "Option2=None", "InstalledMemory=640Meg"}},
      {"memory at the largest step",
       {{"NumberOfInputTray", {0, 3}}, {"MemorySizeInMByte", {0, 1152}}},
       {"Option1=1TrayModule", "Option2=None", "InstalledMemory=1152Meg"}},
  };
  for (const auto& c : cases) {
    // Without this, keywords from the previous case would still answer in the next one.
    Export<void (*)()>("testdl_Reset")();
    // A device address longer than the reply's field is cut to it.
    Script("_QVOMRA_NetworkAddress", 0, 0, "192.168.100.200-with-a-long-host-name-part");
    for (const auto& [keyword, answer] : c.script)
      Script(keyword.c_str(), answer.first, answer.second);
    std::string address;
    EXPECT_EQ(Options(devlink, &address), c.pairs) << c.name;
    // The expected 31 characters end in "-hos", one short of the literal.
    EXPECT_EQ(address, std::string("192.168.100.200-with-a-long-host").substr(0, 31)) << c.name;
  }

  // No address: nothing at all, whatever else could be read.
  Export<void (*)()>("testdl_Reset")();
  // Both answers stay scripted to the end of the test; once an address exists, 4 trays and 256
  // come back as 2TrayModule and 384Meg.
  Script("NumberOfInputTray", 0, 4);
  Script("MemorySizeInMByte", 0, 256);
  EXPECT_TRUE(Options(devlink).empty());
  // A request of another size is not read: only the count is written.
  Script("_QVOMRA_NetworkAddress", 0, 0, "10.0.0.1");
  // An unchanged counter proves that the refused request never reached the device library.
  const int calls = Export<int (*)()>("testdl_Calls")();
  EXPECT_TRUE(Options(devlink, nullptr, 40).empty());
  EXPECT_EQ(Export<int (*)()>("testdl_Calls")(), calls);
  // The process keeps its first path: another one is refused.
  EXPECT_EQ(Options(devlink), (std::vector<std::string>{"Option1=2TrayModule", "Option2=None",
                                               "InstalledMemory=384Meg"}));
  EXPECT_TRUE(Options(devlink + "x").empty());
}

}  // namespace
