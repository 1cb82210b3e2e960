// Module core: the private heap, driver key settings, companion paths, the
// debug log and the printer-function module loader.
#include "ps_fixture.h"

#include <regex>
#include <string>

namespace pstest {
namespace {

using CoreTest = PsCoreTest;

// Exercises the module core from outside: the tests write driver key values, restart the module so
// that they take effect, and then check results, block headers or the exact log text. Settings
// made without a restart are not expected to show. Tests that check for silence turn the log on
// first, so that an empty log proves something.
int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST_F(CoreTest, HeapRefusesBadArgumentsWithoutLogging) {
  // Level 1 lets every message through, so the empty log at the end shows that the refusals are
  // silent.
  SetDriverKeyDWord(u"DebugLevel", 1);
  Restart();
  // A recognisable non-null value, to show that a refused call does not even clear the caller's
  // pointer.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_FALSE(allocMem(nullptr, &p, 0));
  EXPECT_FALSE(allocMem(nullptr, nullptr, 16));
  EXPECT_FALSE(allocZeroedMem(&p, 0));
  EXPECT_FALSE(allocZeroedMem(nullptr, 16));
  EXPECT_EQ(p, reinterpret_cast<void*>(1));
  EXPECT_EQ(ReadLog(), "");
}

TEST_F(CoreTest, BlocksCarryTheirHeaderAndFreeOnlyWhatChecks) {
  SetDriverKeyDWord(u"DebugLevel", 1);
  Restart();
  void* p = nullptr;
  ASSERT_TRUE(allocZeroedMem(&p, 32));
  MemBlock* block = memBlockOf(p);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->tag, kMemBlockTag);
  EXPECT_EQ(block->size, 32u);
  EXPECT_EQ(block->heap, GetModuleHeap());
  // The tag's bytes in memory read 'D', 'p', 'V', 'Q'.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&block->tag), 4), "DpVQ");

  // A pointer into the middle of a block and one that is no block at all
  // are refused, logged and left alone.
  freeMem(static_cast<BYTE*>(p) + 8);
  int on_stack = 0;
  freeMem(&on_stack);
  // One line for each of the two bad pointers. The log is read before the null and the valid free,
  // so those cannot add to the count.
  EXPECT_EQ(CountOf(ReadLog(), "Invalid MemBlock, addr = "), 2);
  EXPECT_EQ(memBlockOf(p), block);  // still allocated
  freeMem(nullptr);
  freeMem(p);
  // The pointer is stale by now; the lookup must answer null for it without relying on the old
  // header.
  EXPECT_EQ(memBlockOf(p), nullptr);  // freed
}

TEST_F(CoreTest, ReallocKeepsTheBytesAndRefusesWhatIsNoBlock) {
  void* p = nullptr;
  // A null heap selects the module heap.
  ASSERT_TRUE(allocMem(nullptr, &p, 4));
  std::memcpy(p, "abcd", 4);
  ASSERT_TRUE(reallocMem(&p, 4096, TRUE));
  EXPECT_EQ(std::string(static_cast<char*>(p), 4), "abcd");
  EXPECT_EQ(memBlockOf(p)->size, 4096u);
  // After shrinking to 2 bytes only "ab" is still the block's content, so no more than that is
  // compared.
  ASSERT_TRUE(reallocMem(&p, 2, FALSE));  // shrinking in place
  EXPECT_EQ(std::string(static_cast<char*>(p), 2), "ab");

  void* none = nullptr;
  int on_stack = 0;
  void* stack_pointer = &on_stack;
  EXPECT_FALSE(reallocMem(nullptr, 8, TRUE));
  EXPECT_FALSE(reallocMem(&none, 8, TRUE));
  // A refused size must leave the old block allocated, since p is still freed at the end.
  EXPECT_FALSE(reallocMem(&p, 0, TRUE));
  EXPECT_FALSE(reallocMem(&stack_pointer, 8, TRUE));
  freeMem(p);
}

TEST_F(CoreTest, MaxHeapSizeBoundsTheHeap) {
  struct Case {
    const char* name;
    bool set;
    DWORD max;
    DWORD ask;
    bool ok;
  };
  // The absent case has to come first: nothing in the loop removes a value once it is set. The
  // last case asks for 512 KB from a heap limited to 256 KB.
  const Case cases[] = {
      {"absent: growable", false, 0, 0x100000, true},
      {"zero: growable", true, 0, 0x100000, true},
      {"within the maximum", true, 0x40000, 0x1000, true},
      {"beyond the maximum", true, 0x40000, 0x80000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.set) {
      SetDriverKeyDWord(u"MaxHeapSize", c.max);
    }
    // Level 2 keeps NOTICE and above, enough to see the "dwSize(" line of a refused request.
    SetDriverKeyDWord(u"DebugLevel", 2);
    Restart();
    void* p = nullptr;
    EXPECT_EQ(allocZeroedMem(&p, c.ask), c.ok);
    // Checks both directions: the line must appear when the request is refused and must be missing
    // when it succeeds.
    EXPECT_EQ(ReadLog().find("dwSize(") != std::string::npos, !c.ok);
    freeMem(p);
  }
}

TEST_F(CoreTest, ModuleRefusesToLoadWithoutItsHeap) {
  // A maximum below the heap's initial size leaves no heap to create.
  SetDriverKeyDWord(u"MaxHeapSize", 0x1000);
  CoreTerminate();
  EXPECT_FALSE(ModuleDllMain(instance_, DLL_PROCESS_ATTACH));
  EXPECT_EQ(GetModuleHeap(), nullptr);
  void* p = nullptr;
  EXPECT_FALSE(allocZeroedMem(&p, 8));
  // Loading again with the limit lifted shows that the failed start left nothing behind that
  // blocks a later one.
  SetDriverKeyDWord(u"MaxHeapSize", 0);
  EXPECT_TRUE(ModuleDllMain(instance_, DLL_PROCESS_ATTACH));
}

TEST_F(CoreTest, DebugLevelIsOneToFiveElseOff) {
  struct Case {
    const char* name;
    bool set;
    DWORD value;
    int level;
  };
  // Values above 5 switch the log off instead of being clamped to 5. The absent case comes first
  // because later cases leave their value in the key.
  const Case cases[] = {
      {"absent", false, 0, 0}, {"zero", true, 0, 0}, {"one", true, 1, 1},
      {"five", true, 5, 5},    {"six", true, 6, 0},  {"huge", true, 0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.set) {
      SetDriverKeyDWord(u"DebugLevel", c.value);
    }
    Restart();
    EXPECT_EQ(GetDebugLevel(), c.level);
  }
}

TEST_F(CoreTest, LogLinesCarryTimeLevelSourceAndMessage) {
  // The third field is the day of the week and the fourth the day of the month, so this is 7
  // March, 09:05:04. The zero bias below makes local time equal to it.
  SYSTEMTIME at{2026, 3, 0, 7, 9, 5, 4, 0};
  ctl::SetClock(at);
  ctl::SetTimeZoneBias(0);
  SetDriverKeyDWord(u"DebugLevel", 2);
  Restart();

  // A message below the threshold is dropped but still answers 0; only a null format gives -1.
  EXPECT_EQ(DebugLog(LOG_INFO, "c:\\src\\pdvalue.cpp", 453, "", "below the threshold"), 0);
  EXPECT_EQ(DebugLog(LOG_ERROR, "c:\\src\\pdvalue.cpp", 453, "", "Cannot set the default value."), 0);
  // The format's own line feed must not produce a second line end: the expected text has a single
  // CR LF.
  EXPECT_EQ(DebugLog(LOG_NOTICE, "memory.cpp", 159, "", "dwSize(%d).\n", 12), 0);
  // With an empty source the file and line part is left out and the function name takes its place.
  EXPECT_EQ(DebugLog(LOG_ASSERT, "", 0, "Fn", "%s", "no source"), 0);
  EXPECT_EQ(DebugLog(LOG_ERROR, "x.cpp", 1, "", nullptr), -1);
  EXPECT_EQ(ReadLog(),
            "2026/03/07 09:05:04 QVPS[ERROR]: pdvalue.cpp(453): Cannot set the default value.\r\n"
            "2026/03/07 09:05:04 QVPS[NOTICE]: memory.cpp(159): dwSize(12).\r\n"
            "2026/03/07 09:05:04 QVPS[ASSERT]: Fn: no source\r\n");
}

TEST_F(CoreTest, LogLineIsCutAt255CharactersAfterTheTime) {
  SetDriverKeyDWord(u"DebugLevel", 1);
  Restart();
  const std::string long_text(400, 'x');
  DebugLog(LOG_INFO, "a.cpp", 7, "", "%s", long_text.c_str());
  const std::string log = ReadLog();
  // Guards the subtraction below, which would wrap around for a log shorter than 22 bytes.
  ASSERT_GE(log.size(), 22u);
  // The time and its space take 20 characters and the line end 2, hence 22.
  const std::string line = log.substr(20, log.size() - 22);  // past the time, less CR LF
  EXPECT_EQ(line.size(), 255u);
  // The prefix takes 22 of the 255 characters, so 233 of the 400 x's remain.
  EXPECT_EQ(line.substr(0, 24), "QVPS[INFO]: a.cpp(7): xx");
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

TEST_F(CoreTest, LogIsOffWithoutDebugLevel) {
  // Even the highest level writes nothing when no debug level is set.
  DebugLog(LOG_ASSERT, "a.cpp", 1, "", "never written");
  EXPECT_EQ(ReadLog(), "");
}

TEST_F(CoreTest, CompanionPathsSitBesideTheModule) {
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(GetCompanionPath(path, MAX_PATH, u".fpl"));
  EXPECT_EQ(std::u16string(path), dir() + u"psfuncs.fpl");
  // "psfuncs.fpl" has 11 characters, so this is the path's length without its terminator.
  const DWORD length = static_cast<DWORD>(dir().size() + 11);
  EXPECT_FALSE(GetCompanionPath(path, length, u".fpl"));  // no room for the terminator
  EXPECT_TRUE(GetCompanionPath(path, length + 1, u".fpl"));

  char narrow[MAX_PATH] = {};
  ASSERT_TRUE(GetCompanionPathA(narrow, sizeof(narrow), ".cfg"));
  EXPECT_EQ(std::string(narrow), Narrow(dir()) + "psfuncs.cfg");

  WCHAR module_dir[MAX_PATH] = {};
  EXPECT_FALSE(GetModuleDirW(module_dir, static_cast<DWORD>(dir().size())));
  ASSERT_TRUE(GetModuleDirW(module_dir, static_cast<DWORD>(dir().size() + 1)));
  EXPECT_EQ(std::u16string(module_dir), dir());
  char module_dir_a[MAX_PATH] = {};
  // The narrow version wants one byte more than the wide one: the length plus 1 is refused here,
  // the length plus 2 accepted.
  EXPECT_FALSE(GetModuleDirA(module_dir_a, static_cast<DWORD>(dir().size() + 1)));
  EXPECT_TRUE(GetModuleDirA(module_dir_a, static_cast<DWORD>(dir().size() + 2)));
}

TEST_F(CoreTest, CompanionPathOf260CharactersIsRefused) {
  // An extension that makes the path exactly 260 characters long.
  const std::u16string extension(260 - dir().size() - 7, u'x');
  WCHAR path[1024] = {};
  // The buffer has 1024 characters, so the refusal comes from the path limit and not from the
  // capacity. The 7 in the sums is the length of "psfuncs".
  EXPECT_FALSE(GetCompanionPath(path, 1024, extension.c_str()));
  const std::u16string shorter(259 - dir().size() - 7, u'x');
  EXPECT_TRUE(GetCompanionPath(path, 1024, shorter.c_str()));
}

TEST_F(CoreTest, MissingFunctionModuleAnswersFalseAndLogsEachCall) {
  SetDriverKeyDWord(u"DebugLevel", 4);
  Restart();
  DWORD out = 77;
  EXPECT_FALSE(CallPrinterFunction(1001, 0, nullptr, &out));
  EXPECT_FALSE(CallPrinterFunction(1001, 0, nullptr, &out));
  EXPECT_EQ(out, 77u);
  EXPECT_EQ(GetFunctionModule(), nullptr);
  // Two calls plus GetFunctionModule make three attempts: a failed load is not remembered, and
  // each request tries again.
  EXPECT_EQ(CountOf(ReadLog(), "Cannot load the Printer DLL [name = "), 3);
}

TEST_F(CoreTest, FunctionIsCalledOnlyWhenSupported) {
  InstallFunctionModule();
  auto support = FunctionModuleExport<void (*)(LONG)>("pstest_Support");
  auto calls = FunctionModuleExport<int (*)(LONG)>("pstest_Calls");
  auto set_disk = FunctionModuleExport<void (*)(DWORD, const char*)>("pstest_SetDisk");
  ASSERT_NE(support, nullptr);
  set_disk(1, "QVDisk");

  // A fill pattern that shows any write to the output when the function is not supported.
  BYTE untouched[8];
  std::memset(untouched, 0xAB, sizeof(untouched));
  EXPECT_FALSE(CallPrinterFunction(450, 9009, nullptr, untouched));
  for (BYTE b : untouched) {
    EXPECT_EQ(b, 0xAB);
  }
  // Function 450 was never entered; only the support question, function 0, was asked.
  EXPECT_EQ(calls(450), 0);
  EXPECT_EQ(calls(0), 1);

  support(450);
  DWORD built_in = 0;
  EXPECT_TRUE(CallPrinterFunction(450, 9009, nullptr, &built_in));
  EXPECT_EQ(built_in, 1u);
  EXPECT_EQ(calls(450), 1);
  // The support question is asked again for the second call, so the earlier refusal was not kept.
  EXPECT_EQ(calls(0), 2);

  HMODULE module = GetFunctionModule();
  EXPECT_NE(module, nullptr);
  EXPECT_EQ(GetFunctionModule(), module);
  // The handle must be that of the module installed at the expected path, not just some non-null
  // value.
  EXPECT_EQ(module, GetModuleHandleW(FunctionModulePath().c_str()));
}

}  // namespace
}  // namespace pstest

namespace pstest {
namespace {

TEST_F(CoreTest, VersionTextComesFromTheVersionResource) {
  WCHAR text[64] = {};
  ASSERT_TRUE(GetVersionText(text, 64));
  // These numbers live in the module's version resource; changing them there means changing this
  // text and the capacity below.
  EXPECT_EQ(std::u16string(text), u"Version 1.0.0 (Build 1)");
  EXPECT_FALSE(GetVersionText(text, 23));  // 23 characters need 24
}

}  // namespace
}  // namespace pstest
