/*
 * Checks the spooler's printer data: named, typed values kept per printer under key names. The
 * tests store values through the plain or the Ex functions and read them back by name, by index or
 * a whole key at a time, with size queries and short buffers on the way. Two tests fork a child
 * that changes the same printer, to show what is shared through the disk and when a store snapshot
 * hides it. The last test runs a table of bad arguments. These functions return their error code
 * directly, so results are compared without GetLastError.
 */
#include <platform/control.h>
#include <platform/win32.h>

#include "installed_printer.h"
#include "test_data.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<BYTE>;
using vorn::testing::Utf16Bytes;

// Opens the printer with full access, because nearly every test sets or deletes values through
// printer_.
class PrinterDataTest : public vorn::testing::InstalledPrinterTest {
 protected:
  PrinterDataTest() : InstalledPrinterTest(PRINTER_ALL_ACCESS) {}

  // Stores under the default key. An empty vector is passed on with size 0, which the platform
  // accepts as a value without data.
  DWORD Set(const char16_t* name, DWORD type, const Bytes& data) {
    return SetPrinterDataW(printer_, name, type, data.data(), static_cast<DWORD>(data.size()));
  }
};

// Printer data answers size queries with ERROR_MORE_DATA and the size,
// whatever the type, and keeps the bytes exactly.
TEST_F(PrinterDataTest, SizeQueriesAndTypes) {
  // Byte i holds i * 31 modulo 256, for example 23 at i = 9 (279 - 256), so shifted or cut data
  // would not compare equal.
  Bytes block(4472);
  for (size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<BYTE>(i * 31);
  }
  struct Case {
    const char16_t* name;
    DWORD type;
    Bytes data;
  };
  const Case cases[] = {
      {u"PrinterData", REG_BINARY, block},
      {u"PRNID", REG_BINARY, Bytes(16, 0xAB)},
      {u"OEMPrinterID", REG_SZ, Utf16Bytes(u"M640xe")},
      {u"FeatureKeywordSize", REG_DWORD, {0x10, 0, 0, 0}},
      {u"FaxSendList1", REG_BINARY, Bytes(768, 1)},
      {u"Empty", REG_BINARY, {}},
      {u"List", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0b\0", 4))},
  };
  // All values are stored before the first is read, so a write that disturbed an earlier value
  // would show in the second loop.
  for (const auto& c : cases) {
    ASSERT_EQ(Set(c.name, c.type, c.data), static_cast<DWORD>(ERROR_SUCCESS));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    DWORD type = 0, needed = 0;
    // A size query passes no buffer and size 0. For an empty value zero bytes are already enough,
    // so that query succeeds instead of asking for more.
    EXPECT_EQ(
        GetPrinterDataW(printer_, c.name, &type, nullptr, 0, &needed),
        c.data.empty() ? static_cast<DWORD>(ERROR_SUCCESS) : static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(needed, c.data.size());
    EXPECT_EQ(type, c.type);
    // Four bytes longer than the value and filled with 0xCC: the first byte tells whether a failed
    // call wrote anything, and the spare room shows that needed reports the value's size, not the
    // buffer's.
    Bytes buffer(c.data.size() + 4, 0xCC);
    if (!c.data.empty()) {
      // One byte too few. The size goes in by value before the call writes needed again, so using
      // the variable for both is fine.
      EXPECT_EQ(GetPrinterDataW(printer_, c.name, &type, buffer.data(), needed - 1, &needed),
                static_cast<DWORD>(ERROR_MORE_DATA));
      EXPECT_EQ(needed, c.data.size());
      EXPECT_EQ(buffer[0], 0xCC);  // nothing written on a short buffer
    }
    EXPECT_EQ(GetPrinterDataW(printer_, c.name, &type, buffer.data(),
                              static_cast<DWORD>(buffer.size()), &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + needed), c.data);
  }
  DWORD needed = 0;
  // Value names ignore case: the answer is the size of "PRNID" and not a missing file. The type
  // may be left out with a null pointer.
  EXPECT_EQ(GetPrinterDataW(printer_, u"prnid", nullptr, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(GetPrinterDataW(printer_, u"Missing", nullptr, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The first delete removes the value; the second one and the read after it must both find
  // nothing.
  EXPECT_EQ(DeletePrinterDataW(printer_, u"PRNID"), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(DeletePrinterDataW(printer_, u"PRNID"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrinterDataW(printer_, u"PRNID", nullptr, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Values under key names: the plain functions see "PrinterDriverData" only.
TEST_F(PrinterDataTest, ExFormsKeepValuesUnderKeyNames) {
  BYTE yes = 1, no = 0;
  ASSERT_EQ(SetPrinterDataExW(printer_, u"DsDriver", u"printDuplexSupported", REG_BINARY, &yes, 1),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(SetPrinterDataExW(printer_, u"DsDriver", u"printStaplingSupported", REG_BINARY, &no, 1),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(Set(u"PrinterData", REG_BINARY, {1, 2, 3}), static_cast<DWORD>(ERROR_SUCCESS));

  DWORD needed = 0, type = 0;
  BYTE value = 9;
  // The value exists, but under DsDriver, and the plain function does not search other keys.
  EXPECT_EQ(GetPrinterDataW(printer_, u"printDuplexSupported", &type, &value, 1, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Both the key name and the value name are found in another case than they were stored in.
  EXPECT_EQ(
      GetPrinterDataExW(printer_, u"dsdriver", u"PRINTDUPLEXSUPPORTED", &type, &value, 1, &needed),
      static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  BYTE data[3];
  // What the plain function stored is reached through the Ex form under "PrinterDriverData", so
  // both forms share one store.
  EXPECT_EQ(
      GetPrinterDataExW(printer_, u"PrinterDriverData", u"PrinterData", &type, data, 3, &needed),
      static_cast<DWORD>(ERROR_SUCCESS));

  // The keys of the printer, as a list of names ended by an empty one.
  EXPECT_EQ(EnumPrinterKeyW(printer_, u"", nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_MORE_DATA));
  // The size is in bytes and the vector counts characters, hence the division.
  std::vector<WCHAR> keys(needed / sizeof(WCHAR));
  ASSERT_EQ(EnumPrinterKeyW(printer_, u"", keys.data(), needed, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  // 8 characters and a terminator, 17 and a terminator, then the one that ends the list: 9 + 18 +
  // 1 = 28. The explicit length keeps the zeros inside the literal.
  EXPECT_EQ(std::u16string(keys.data(), keys.size()),
            std::u16string(u"DsDriver\0PrinterDriverData\0\0", 28));
  EXPECT_EQ(EnumPrinterKeyW(printer_, u"NoSuchKey", nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // Every value of a key at once.
  DWORD returned = 5;
  // The count starts at 5 so that the failing call is seen to set it to 0.
  EXPECT_EQ(EnumPrinterDataExW(printer_, u"DsDriver", nullptr, 0, &needed, &returned),
            static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(returned, 0u);
  Bytes buffer(needed);
  EXPECT_EQ(
      EnumPrinterDataExW(printer_, u"DsDriver", buffer.data(), needed - 1, &needed, &returned),
      static_cast<DWORD>(ERROR_MORE_DATA));
  ASSERT_EQ(EnumPrinterDataExW(printer_, u"DsDriver", buffer.data(), needed, &needed, &returned),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(returned, 2u);
  // The records stand at the front of the buffer, and their pointers lead to names and data
  // further back in it. Copying the records out leaves those pointers aimed at the buffer, which
  // has to outlive them.
  PRINTER_ENUM_VALUESW values[2];
  std::memcpy(values, buffer.data(), sizeof values);
  EXPECT_EQ(std::u16string(values[0].pValueName), u"printDuplexSupported");
  // Counted in bytes with the terminator: 21 characters of two bytes are 42.
  EXPECT_EQ(values[0].cbValueName, sizeof(u"printDuplexSupported"));
  EXPECT_EQ(values[0].cbData, 1u);
  EXPECT_EQ(values[0].pData[0], 1);
  EXPECT_EQ(std::u16string(values[1].pValueName), u"printStaplingSupported");
  EXPECT_EQ(values[1].pData[0], 0);
  for (const auto& v : values) {
    EXPECT_GE(v.pData, buffer.data());
    EXPECT_LT(v.pData, buffer.data() + buffer.size());
  }

  EXPECT_EQ(DeletePrinterDataExW(printer_, u"DsDriver", u"printStaplingSupported"),
            static_cast<DWORD>(ERROR_SUCCESS));
  // The key still holds printDuplexSupported and is deleted together with it; a key need not be
  // emptied first.
  EXPECT_EQ(DeletePrinterKeyW(printer_, u"DsDriver"), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(DeletePrinterKeyW(printer_, u"DsDriver"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(
      GetPrinterDataExW(printer_, u"DsDriver", u"printDuplexSupported", &type, &value, 1, &needed),
      static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(PrinterDataTest, EnumPrinterDataWalksTheDefaultKey) {
  // Two values of different sizes, so the largest name and the largest data can be told from those
  // of the first value.
  ASSERT_EQ(Set(u"First", REG_DWORD, {1, 0, 0, 0}), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(Set(u"SecondLonger", REG_BINARY, Bytes(40, 2)), static_cast<DWORD>(ERROR_SUCCESS));

  DWORD name_needed = 0, data_needed = 0, type = 0;
  // Both sizes zero: the buffers that fit every value.
  ASSERT_EQ(
      EnumPrinterDataW(printer_, 0, nullptr, 0, &name_needed, nullptr, nullptr, 0, &data_needed),
      static_cast<DWORD>(ERROR_SUCCESS));
  // The maximum over both values: 13 characters with the terminator are 26 bytes, and the longer
  // data is 40.
  EXPECT_EQ(name_needed, sizeof(u"SecondLonger"));
  EXPECT_EQ(data_needed, 40u);

  WCHAR name[32];
  BYTE data[64];
  // Index 1 is the second value. Its name needs 26 bytes and gets 8; the next call gives the name
  // enough room and the data one byte too few. Either shortage alone is ERROR_MORE_DATA.
  EXPECT_EQ(
      EnumPrinterDataW(printer_, 1, name, 8, &name_needed, &type, data, sizeof data, &data_needed),
      static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(name_needed, sizeof(u"SecondLonger"));
  EXPECT_EQ(
      EnumPrinterDataW(printer_, 1, name, sizeof name, &name_needed, &type, data, 39, &data_needed),
      static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(data_needed, 40u);
  ASSERT_EQ(EnumPrinterDataW(printer_, 1, name, sizeof name, &name_needed, &type, data, sizeof data,
                             &data_needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(name), u"SecondLonger");
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // Two values have the indexes 0 and 1, so 2 is the first past the end. A caller walking the
  // values stops on this error.
  EXPECT_EQ(EnumPrinterDataW(printer_, 2, name, sizeof name, &name_needed, &type, data, sizeof data,
                             &data_needed),
            static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

// Printer data lives in the system root as readable text: a reload of the
// platform and another process see it.
TEST_F(PrinterDataTest, PersistsAndIsSharedBetweenProcesses) {
  ASSERT_EQ(Set(u"UserSettingInfo", REG_BINARY, Bytes(980, 3)), static_cast<DWORD>(ERROR_SUCCESS));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child cannot report through the test framework, so it gathers failures in bad and hands
    // them over as its exit code. It opens a handle of its own instead of using the inherited one.
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    int bad = !OpenPrinterW(kPrinter, &printer, &defaults);
    DWORD needed = 0;
    bad |= GetPrinterDataW(printer, u"UserSettingInfo", nullptr, nullptr, 0, &needed) !=
               ERROR_MORE_DATA ||
           needed != 980;
    BYTE four[4] = {4, 0, 0, 0};
    bad |=
        SetPrinterDataExW(printer, u"DsSpooler", u"FromChild", REG_DWORD, four, 4) != ERROR_SUCCESS;
    ClosePrinter(printer);
    // Leaves without running the destructors and exit handlers copied from the parent, which would
    // otherwise tear down the fixture's state a second time.
    _exit(bad);
  }
  int status = 0;
  // Waiting for the child first makes sure its value is written before the parent looks for it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DWORD value = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataExW(printer_, u"DsSpooler", u"FromChild", nullptr,
                              reinterpret_cast<BYTE*>(&value), 4, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(value, 4u);

  // The handle is closed before the platform is reloaded and opened again into printer_, so the
  // reads that follow go through the new state and must get the value from the disk.
  ClosePrinter(printer_);
  ctl::Reset(Root().string());
  printer_ = Open();
  EXPECT_EQ(GetPrinterDataW(printer_, u"UserSettingInfo", nullptr, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 980u);

  bool found = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Root() / "spool")) {
    if (entry.path().filename() == "data.reg") {
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      // The value has to stand directly below its section's line, written as eight hexadecimal
      // digits.
      found = text.str().find("[DsSpooler]\n\"FromChild\"=dword:00000004\n") != std::string::npos;
    }
  }
  EXPECT_TRUE(found);
}

// Inside a store snapshot (a print) the printer's data is read from the
// disk once: another process's change waits for the next snapshot, while
// this process's own changes are seen at once and made on top of what the
// other process committed (nothing of its lost), and a printer it removes
// is gone at once. Outside a snapshot every read sees the latest change.
TEST_F(PrinterDataTest, ASnapshotSeesAnotherProcessChangeAtItsNextHold) {
  // Reads a small number, or -1 for any failure. The wider signed result keeps -1 apart from every
  // stored DWORD.
  const auto number = [&](const char16_t* name) -> long {
    DWORD value = 0, needed = 0, type = 0;
    if (GetPrinterDataW(printer_, name, &type, reinterpret_cast<BYTE*>(&value), 4, &needed) !=
        ERROR_SUCCESS)
      return -1;
    return static_cast<long>(value);
  };
  // Only the lowest byte is stored, so values have to stay below 256.
  const auto setNumber = [&](const char16_t* name, DWORD value) {
    return Set(name, REG_DWORD, Bytes{static_cast<BYTE>(value), 0, 0, 0});
  };
  // Another process (the fork) sets `value` in `name` and adds `added`.
  const auto elsewhere = [&](const char16_t* name, DWORD value, const char16_t* added) {
    pid_t child = fork();
    if (child == 0) {
      HANDLE printer = nullptr;
      PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
      BYTE bytes[4] = {static_cast<BYTE>(value), 0, 0, 0};
      int bad = !OpenPrinterW(kPrinter, &printer, &defaults);
      bad |= SetPrinterDataW(printer, name, REG_DWORD, bytes, 4) != ERROR_SUCCESS;
      // The added value gets the same number as the first one, which is why "Other" is expected to
      // be 2 further down.
      bad |= SetPrinterDataW(printer, added, REG_DWORD, bytes, 4) != ERROR_SUCCESS;
      ClosePrinter(printer);
      _exit(bad);
    }
    // True only if the fork worked and the child ended by itself with code 0. The wait also means
    // that the change is complete when this returns.
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  };
  ASSERT_EQ(setNumber(u"Round", 1), static_cast<DWORD>(ERROR_SUCCESS));
  {
    const ctl::StoreSnapshot snapshot;
    // This read comes before the other process's change on purpose: it brings the data into the
    // snapshot, which then has to go on answering with it.
    EXPECT_EQ(number(u"Round"), 1);
    ASSERT_TRUE(elsewhere(u"Round", 2, u"Other"));
    EXPECT_EQ(number(u"Round"), 1);
    EXPECT_EQ(number(u"Other"), -1);
    {
      const ctl::StoreSnapshot nested;  // held twice: still the same snapshot
      EXPECT_EQ(number(u"Round"), 1);
    }
    // The end of the nested hold must not end the outer one, so the old number is still in force.
    EXPECT_EQ(number(u"Round"), 1);
    // This process's change goes onto the other's, and all of it is seen.
    ASSERT_EQ(setNumber(u"Mine", 7), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(number(u"Mine"), 7);
    // The write above started from what is on the disk now, not from the held copy; otherwise
    // Round would go back to 1 and Other would be lost.
    EXPECT_EQ(number(u"Round"), 2);
    EXPECT_EQ(number(u"Other"), 2);
  }
  {
    const ctl::StoreSnapshot next;
    EXPECT_EQ(number(u"Round"), 2);
    ASSERT_TRUE(elsewhere(u"Round", 3, u"Third"));
    EXPECT_EQ(number(u"Round"), 2);
  }
  EXPECT_EQ(number(u"Round"), 3);
  EXPECT_EQ(number(u"Third"), 3);
  // The other process has written twice since this value was set, and neither write may have
  // dropped it.
  EXPECT_EQ(number(u"Mine"), 7);
  ASSERT_TRUE(elsewhere(u"Round", 4, u"Fourth"));
  EXPECT_EQ(number(u"Round"), 4);
  // A printer this process removes is gone at once, inside a snapshot too.
  const ctl::StoreSnapshot last;
  // Reading first puts the data into the snapshot, so the removal below has to discard it there as
  // well.
  EXPECT_EQ(number(u"Round"), 4);
  ASSERT_TRUE(ctl::RemovePrinter(kPrinter));
  EXPECT_EQ(number(u"Round"), -1);
  HANDLE removed = nullptr;
  EXPECT_FALSE(OpenPrinterW(kPrinter, &removed, nullptr));
}

TEST_F(PrinterDataTest, BadInputAnswersTheError) {
  // One character above the registry's limit of 16383 for value names. Reading such a name finds
  // nothing, while setting it is a bad parameter.
  const std::u16string long_name(16384, u'n');
  BYTE data[4] = {};
  DWORD needed = 0, type = 0, returned = 0;
  struct Case {
    const char* what;
    // The call is deferred so that the loop can set the last error right before it and look at it
    // right after.
    std::function<DWORD()> call;
    DWORD expected;
  };
  // clang-format off
  const Case cases[] = {
      {"get without needed", [&] { return GetPrinterDataW(printer_, u"x", &type, data, 4, nullptr); }, ERROR_INVALID_PARAMETER},
      {"get without name", [&] { return GetPrinterDataW(printer_, nullptr, &type, data, 4, &needed); }, ERROR_INVALID_PARAMETER},
      {"get a size without buffer", [&] { return GetPrinterDataW(printer_, u"x", &type, nullptr, 4, &needed); }, ERROR_INVALID_USER_BUFFER},
      {"get a long name", [&] { return GetPrinterDataW(printer_, long_name.c_str(), &type, data, 4, &needed); }, ERROR_FILE_NOT_FOUND},
      {"get with an empty key", [&] { return GetPrinterDataExW(printer_, u"", u"x", &type, data, 4, &needed); }, ERROR_INVALID_PARAMETER},
      {"get with a null key", [&] { return GetPrinterDataExW(printer_, nullptr, u"x", &type, data, 4, &needed); }, ERROR_INVALID_PARAMETER},
      {"set without name", [&] { return SetPrinterDataW(printer_, nullptr, REG_BINARY, data, 4); }, ERROR_INVALID_PARAMETER},
      {"set a long name", [&] { return SetPrinterDataW(printer_, long_name.c_str(), REG_BINARY, data, 4); }, ERROR_INVALID_PARAMETER},
      {"set without data", [&] { return SetPrinterDataW(printer_, u"x", REG_BINARY, nullptr, 4); }, ERROR_INVALID_PARAMETER},
      {"set with a long key", [&] { return SetPrinterDataExW(printer_, std::u16string(256, u'k').c_str(), u"x", REG_BINARY, data, 4); }, ERROR_INVALID_PARAMETER},
      {"set with a leading backslash", [&] { return SetPrinterDataExW(printer_, u"\\Key", u"x", REG_BINARY, data, 4); }, ERROR_INVALID_PARAMETER},
      {"delete without name", [&] { return DeletePrinterDataW(printer_, nullptr); }, ERROR_INVALID_PARAMETER},
      {"delete a missing key", [&] { return DeletePrinterKeyW(printer_, u"Nope"); }, ERROR_FILE_NOT_FOUND},
      {"enumerate without counts", [&] { return EnumPrinterDataExW(printer_, u"DsDriver", data, 4, &needed, nullptr); }, ERROR_INVALID_PARAMETER},
      {"enumerate a missing key", [&] { return EnumPrinterDataExW(printer_, u"Nope", data, 4, &needed, &returned); }, ERROR_FILE_NOT_FOUND},
      {"enumerate an empty printer", [&] { return EnumPrinterDataW(printer_, 0, nullptr, 0, &needed, &type, nullptr, 0, &needed); }, ERROR_NO_MORE_ITEMS},
      {"empty data", [&] { return SetPrinterDataW(printer_, u"Zero", REG_BINARY, nullptr, 0); }, ERROR_SUCCESS},
  };
  // clang-format on
  // The printer-data functions answer their error and leave the thread's
  // last error as it was.
  constexpr DWORD kSentinel = 0x5EC7E1u;
  // The order of the rows matters: the enumeration that expects an empty printer has to run before
  // the last row, which stores "Zero".
  for (const auto& c : cases) {
    SetLastError(kSentinel);
    EXPECT_EQ(c.call(), static_cast<DWORD>(c.expected)) << c.what;
    EXPECT_EQ(GetLastError(), kSentinel) << c.what;
  }
  // Nothing but the empty value was stored.
  EXPECT_EQ(EnumPrinterKeyW(printer_, u"", nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_MORE_DATA));
  // One key name and the end of the list: 18 characters with the terminator and one more, 38 bytes
  // in all. Any further key left behind by a refused call would make it larger.
  EXPECT_EQ(needed, sizeof(u"PrinterDriverData") + sizeof(WCHAR));
}

}  // namespace
