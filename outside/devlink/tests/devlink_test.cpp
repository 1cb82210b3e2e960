// devlink as the driver user interfaces call it, loaded and freed around
// every call, against snmpd on loopback answering as the M640xe: a device
// opened, told its language and mode, selected by its port and model, and
// asked for the printer's options and address; what fails on the way.
#include <dvq_option.h>
#include <snmpd_agent.h>

#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <string>

namespace {

constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

// The printer: its model's object identifier, its name, its memory and its
// two inputs, the bypass tray and Tray 1 (in the printer's order).
std::string PrinterConfig(const char* object_id) {
  std::string c = std::string("sysName m640xe-desk\nsysObjectID ") + object_id + "\n";
  auto line = [](const std::string& oid, const char* type, const std::string& value) {
    return "override " + oid + " " + type + " " + value + "\n";
  };
  c += line("1.3.6.1.2.1.25.2.2.0", "integer", "524288");
  for (int input = 1; input <= 2; ++input) {
    const std::string inst = ".1." + std::to_string(input);
    const bool bypass = input == 1;
    c += line("1.3.6.1.2.1.43.8.2.1.2" + inst, "integer", bypass ? "5" : "4") +
         line("1.3.6.1.2.1.43.8.2.1.8" + inst, "integer", "8") +
         line("1.3.6.1.2.1.43.8.2.1.9" + inst, "integer", bypass ? "100" : "250") +
         line("1.3.6.1.2.1.43.8.2.1.13" + inst, "octet_str", bypass ? "Bypass" : "Tray1");
  }
  return c;
}

class DevlinkTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // The queries' waits run on the platform's clock, which stands still
    // and moves with a simulated Sleep: an answer the agent gives is never
    // late, however loaded the machine.
    ctl::SetTickCount(1'000'000);
    ctl::SetSleepSimulated(true);
    path_ = ctl::InstallModule("devlink", kDriverDir);
    ASSERT_FALSE(path_.empty());
    ASSERT_FALSE(ctl::InstallModule("devprobe", kDriverDir).empty());
    Call<void (*)()>("devlink_Reset");
  }

  void StartAgent(const char* object_id = kDvqSupportedObjectId) {
    agent_ = std::make_unique<vorn::testing::Snmpd>(Root() / "snmpd", PrinterConfig(object_id));
    ASSERT_TRUE(agent_->Ready()) << agent_->Log();
  }
  std::string Port() const { return "IP_127.0.0.1:" + std::to_string(agent_->Port()); }

  // One call as the drivers make it: the library loaded by path, the
  // function found by name, the library freed again.
  template <typename F, typename... A>
  std::invoke_result_t<F, A...> Call(const char* name, A... args) {
    HMODULE module = LoadLibraryW(path_.c_str());
    EXPECT_NE(module, nullptr);
    auto fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    EXPECT_NE(fn, nullptr) << name;
    struct Free {
      HMODULE m;
      ~Free() { FreeLibrary(m); }
    } free{module};
    return fn(args...);
  }

  HANDLE Open(const char* probe = "devprobe.dll") {
    const char record[612] = "extmod4.dll";
    return Call<HANDLE (*)(const void*, const char*, DWORD)>("QVOMRA_OpenDevice", record, probe,
                                                             DWORD{0});
  }
  LONG SetWord(HANDLE device, const char* name, WORD value) {
    return Call<LONG (*)(HANDLE, const char*, const void*)>("QVOMRA_SetAttribute", device, name,
                                                            static_cast<const void*>(&value));
  }
  LONG Select(HANDLE device, const std::string& port, const char* object_id) {
    return Call<LONG (*)(HANDLE, HWND, const char*, const char*, const char*)>(
        "QVOMRA_SelectDevice", device, HWND{}, port.c_str(), "Color Laser M640xe", object_id);
  }
  LONG Close(HANDLE device) { return Call<LONG (*)(HANDLE)>("QVOMRA_CloseDevice", device); }
  std::string Calls() {
    char text[4096] = {};
    Call<DWORD (*)(char*, DWORD)>("devlink_Calls", text, DWORD{sizeof text});
    return text;
  }

  std::u16string path_;
  std::unique_ptr<vorn::testing::Snmpd> agent_;
};

TEST_F(DevlinkTest, AnOpenedAndSelectedDeviceAnswersThePrintersOptionsAndAddress) {
  StartAgent();
  HANDLE device = Open();
  ASSERT_NE(device, nullptr) << Calls();
  DWORD language = 0x0409;
  EXPECT_EQ(Call<LONG (*)(HANDLE, const char*, const void*)>("QVOMRA_SetAttribute", device,
                                                             "_QVOMRA_LangId", &language),
            0);
  EXPECT_EQ(SetWord(device, "_QVOMRA_Mode", 1), 0);
  ASSERT_EQ(Select(device, Port(), kDvqSupportedObjectId), 0) << Calls();

  LONG trays = -1;
  EXPECT_EQ((Call<LONG (*)(HANDLE, const char*, WORD, LONG*)>(
                "QVOMRA_GetValueInteger", device, "NumberOfInputTray", WORD{0}, &trays)),
            0);
  EXPECT_EQ(trays, 2);
  LONG sheets = -1;
  EXPECT_EQ((Call<LONG (*)(HANDLE, const char*, WORD, LONG*)>(
                "QVOMRA_GetValueInteger", device, "InputTrayMaxCapacityInSheets", WORD{1}, &sheets)),
            0);
  EXPECT_EQ(sheets, 250) << "Tray 1";
  // A 16-bit flag, the rest of a 32-bit answer left as the caller set it.
  std::int32_t disk = 0x7F7F0000;
  EXPECT_EQ((Call<LONG (*)(HANDLE, const char*, WORD, void*)>("QVOMRA_GetValueBoolean", device,
                                                              "HardDisk", WORD{0}, &disk)),
            0);
  EXPECT_EQ(disk & 0xFFFF0000, 0x7F7F0000);
  EXPECT_LE(disk & 0xFFFF, 1);
  struct Text {
    const char* keyword;
    const char* want;
  };
  for (const Text& t : {Text{"SysName", "m640xe-desk"}, Text{"InputTrayName", "Bypass"},
                        Text{"_QVOMRA_NetworkAddress", "127.0.0.1"}}) {
    char value[256];
    std::memset(value, 'x', sizeof value);
    EXPECT_EQ((Call<LONG (*)(HANDLE, const char*, WORD, char*)>("QVOMRA_GetValueString", device,
                                                                t.keyword, WORD{0}, value)),
              0)
        << t.keyword;
    EXPECT_STREQ(value, t.want);
  }
  EXPECT_EQ(Close(device), 0);
  EXPECT_NE(Close(device), 0) << "a handle closed once is gone";

  const std::string calls = Calls();
  EXPECT_NE(calls.find("SetAttribute _QVOMRA_LangId 1033 -> 0\n"), std::string::npos) << calls;
  EXPECT_NE(calls.find("SelectDevice " + Port() + " Color Laser M640xe " + kDvqSupportedObjectId +
                       " -> 0\n"),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find("GetValueInteger NumberOfInputTray 0 -> 0 2\n"), std::string::npos) << calls;
}

TEST_F(DevlinkTest, AWebAddressQueryTriesTheAddressItWasGivenFirst) {
  StartAgent();
  HANDLE device = Open();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(SetWord(device, "_QVOMRA_Mode", 2), 0);
  const std::string tryAddress = "127.0.0.1:" + std::to_string(agent_->Port());
  EXPECT_EQ((Call<LONG (*)(HANDLE, const char*, const void*)>(
                "QVOMRA_SetAttribute", device, "_QVOMRA_EWSTryAddress",
                static_cast<const void*>(tryAddress.c_str()))),
            0);
  // The port names no address at all: the try address finds the printer.
  ASSERT_EQ(Select(device, "USB001", ""), 0) << Calls();
  char address[256] = {};
  EXPECT_EQ((Call<LONG (*)(HANDLE, const char*, WORD, char*)>(
                "QVOMRA_GetValueString", device, "_QVOMRA_NetworkAddress", WORD{0}, address)),
            0);
  EXPECT_STREQ(address, "127.0.0.1");
  EXPECT_EQ(Close(device), 0);
}

TEST_F(DevlinkTest, WhatCannotBeReachedFailsAndLeavesNothingOpen) {
  StartAgent();
  EXPECT_EQ(Open("missing.dll"), nullptr);
  EXPECT_EQ(Open(""), nullptr);

  HANDLE device = Open();
  ASSERT_NE(device, nullptr);
  struct Case {
    const char* name;
    std::string port;
    const char* object_id;
  };
  const Case cases[] = {
      {"another model", Port(), "1.3.6.1.4.1.9.1"},
      {"no agent there", "IP_127.0.0.1:1", kDvqSupportedObjectId},
      {"a port without an address", "LPT1:", kDvqSupportedObjectId},
      {"an address out of range", "IP_127.0.0.300", kDvqSupportedObjectId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(Select(device, c.port, c.object_id), 0);
  }
  // Not selected: no value.
  LONG n = 0;
  EXPECT_NE((Call<LONG (*)(HANDLE, const char*, WORD, LONG*)>("QVOMRA_GetValueInteger", device,
                                                              "NumberOfInputTray", WORD{0}, &n)),
            0);
  EXPECT_NE(SetWord(device, "_QVOMRA_Mode", 3), 0);
  EXPECT_NE(SetWord(device, "_QVOMRA_Colour", 1), 0);
  EXPECT_EQ(Close(device), 0);
  // A handle never opened.
  EXPECT_NE(SetWord(reinterpret_cast<HANDLE>(0x1234), "_QVOMRA_Mode", 1), 0);
  EXPECT_NE(Select(reinterpret_cast<HANDLE>(0x1234), Port(), ""), 0);
}

}  // namespace
