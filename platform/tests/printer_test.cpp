/*
 * Tests the printer side of the spooler: installing and removing printers, opening them with
 * access rights, and reading or changing their settings, default DEVMODEs and driver files. The
 * fixture writes small source files, installs one printer from them and offers helpers that open
 * it and fetch its information records. Those records carry pointers into the buffer they came in,
 * so a buffer has to be kept as long as its record is used. Several tests reload the platform or
 * fork a second process to see that settings live on the disk, and the last one installs from two
 * processes at once.
 */
#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Used in this exact case for installing; the tests also open it in another case. A comma would
// not do, since InstallPrinter refuses names that contain one.
constexpr const char16_t* kPrinter = u"Vorn Color Laser M640xe";
constexpr const char16_t* kDriverName = u"Vorn M640xe PCL XL";

class PrinterTest : public vorn::testing::PlatformTest {
 protected:
  // The source files have to exist before the installation, which answers ERROR_FILE_NOT_FOUND for
  // a missing one.
  void SetUp() override {
    PlatformTest::SetUp();
    auto source = Root() / "built";
    std::filesystem::create_directories(source);
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before InstallPrinter copies it.
    std::ofstream(source / "m640xe.ddd") << "description";
    std::ofstream(source / "m640xe.cfg") << "policy";
    ASSERT_EQ(ctl::InstallPrinter(Setup()), static_cast<DWORD>(ERROR_SUCCESS));
  }

  // The printer's setup, its files taken from the "built" folder.
  ctl::PrinterSetup Setup() const {
    auto source = Root() / "built";
    ctl::PrinterSetup setup;
    setup.name = kPrinter;
    setup.port = u"USB001";
    setup.driver_name = kDriverName;
    // The driver and configuration files come from a built module and are installed under the
    // names given here; the data file and the dependent one are copied from a source path instead.
    setup.driver = {.module = "modtest", .source = {}, .name = u"PXLGFX.DLL"};
    setup.config = {.module = "modtest", .source = {}, .name = u"PXLUI.DLL"};
    setup.data = {.module = {}, .source = source / "m640xe.ddd", .name = u"M640XE.DDD"};
    // No target name is given: the file is installed under its source's name, as
    // DriverInformationNamesTheInstalledFiles expects.
    setup.dependent = {{.module = {}, .source = source / "m640xe.cfg", .name = {}}};
    setup.monitor_name = u"jobmon";
    setup.location = u"Room 4";
    // The default attribute is what makes EnumPrinters with PRINTER_ENUM_DEFAULT return this
    // printer.
    setup.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT;
    return setup;
  }

  // Opens with the given access and neither datatype nor DEVMODE. A failure is recorded but does
  // not stop the test, and the caller gets whatever handle the failed call left.
  static HANDLE Open(ACCESS_MASK access, const char16_t* name = kPrinter) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name, &printer, &defaults)) << GetLastError();
    return printer;
  }

  // GetPrinterW through its size query, checking the answers on the way.
  static std::vector<BYTE> Info(HANDLE printer, DWORD level) {
    // Asks three times: without a buffer for the size, with one byte too few, and with the exact
    // size. The short call has to report the same size again. Level must be one the platform
    // supports, or the first check fails.
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(printer, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    DWORD again = 0;
    EXPECT_FALSE(GetPrinterW(printer, level, buffer.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(GetPrinterW(printer, level, buffer.data(), needed, &again));
    // The record's pointers lead into this vector's own storage. Returning it keeps that storage,
    // but a copy would leave the pointers aimed at the original.
    return buffer;
  }

  // A string the spooler packed: it must lie inside the caller's buffer.
  static std::u16string Packed(const std::vector<BYTE>& buffer, const WCHAR* text) {
    // A missing string becomes visible text, so a comparison fails with a readable message instead
    // of reading through null.
    if (text == nullptr) {
      return u"(null)";
    }
    auto at = reinterpret_cast<const BYTE*>(text);
    EXPECT_GE(at, buffer.data());
    EXPECT_LT(at, buffer.data() + buffer.size());
    // Returns a copy, so the text stays valid after the buffer is gone.
    return text;
  }
};

TEST_F(PrinterTest, OpenPrinterChecksNameAccessAndDatatype) {
  const std::u16string too_long(300, u'x');
  struct Case {
    const char* what;
    // Whether the current user may administer printers; it is set anew for each row, so no row
    // depends on the one before.
    bool may_administer;
    const char16_t* name;
    // If false, OpenPrinter gets a null defaults pointer, and the row's access and datatype do not
    // count.
    bool with_defaults;
    ACCESS_MASK access;
    const char16_t* datatype;
    DWORD error;  // 0: opens
  };
  // clang-format off
  const Case cases[] = {
      {"administrator, all access", true, kPrinter, true, PRINTER_ALL_ACCESS, nullptr, 0},
      {"user, all access", false, kPrinter, true, PRINTER_ALL_ACCESS, nullptr, ERROR_ACCESS_DENIED},
      {"user, administer only", false, kPrinter, true, PRINTER_ACCESS_ADMINISTER, nullptr, ERROR_ACCESS_DENIED},
      {"user, generic all", false, kPrinter, true, GENERIC_ALL, nullptr, ERROR_ACCESS_DENIED},
      {"user, use", false, kPrinter, true, PRINTER_ACCESS_USE, nullptr, 0},
      {"user, read", false, kPrinter, true, GENERIC_READ, nullptr, 0},
      {"user, maximum allowed", false, kPrinter, true, MAXIMUM_ALLOWED, nullptr, 0},
      {"user, no defaults", false, kPrinter, false, 0, nullptr, 0},
      {"name case ignored", true, u"VORN color LASER m640XE", true, PRINTER_ALL_ACCESS, nullptr, 0},
      {"unknown name", true, u"Nobody", true, PRINTER_ACCESS_USE, nullptr, ERROR_INVALID_PRINTER_NAME},
      {"name too long", true, too_long.c_str(), true, PRINTER_ACCESS_USE, nullptr,
       ERROR_INVALID_PRINTER_NAME},
      {"RAW", true, kPrinter, true, PRINTER_ACCESS_USE, u"raw", 0},
      {"another datatype", true, kPrinter, true, PRINTER_ACCESS_USE, u"NT EMF 1.008", ERROR_INVALID_DATATYPE},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ctl::SetPrinterAdministration(c.may_administer);
    PRINTER_DEFAULTSW defaults{const_cast<LPWSTR>(c.datatype), nullptr, c.access};
    // Starts as a value that is not null, so that a failing open is seen to clear the handle.
    HANDLE printer = reinterpret_cast<HANDLE>(1);
    BOOL ok = OpenPrinterW(c.name, &printer, c.with_defaults ? &defaults : nullptr);
    if (c.error == 0) {
      ASSERT_TRUE(ok) << GetLastError();
      EXPECT_TRUE(ClosePrinter(printer));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(printer, nullptr);
    }
  }
  EXPECT_FALSE(OpenPrinterW(kPrinter, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// What a handle opened for use only may not do.
TEST_F(PrinterTest, UseHandlesCannotChangeThePrinter) {
  HANDLE printer = Open(PRINTER_ACCESS_USE);
  BYTE one = 1;
  EXPECT_EQ(SetPrinterDataW(printer, u"Value", REG_BINARY, &one, 1),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SetPrinterDataExW(printer, u"DsDriver", u"Value", REG_BINARY, &one, 1),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The value was never stored, yet the answer is access denied: the right is checked before the
  // value is looked for.
  EXPECT_EQ(DeletePrinterDataW(printer, u"Value"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Reading is allowed on this handle and gives a complete record, so the refusal below comes from
  // the access and not from bad input.
  auto info = Info(printer, 2);
  EXPECT_FALSE(SetPrinterW(printer, 2, info.data(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ClosePrinter(printer);
}

TEST_F(PrinterTest, GetPrinterLevelsPackStringsBehindTheRecord) {
  HANDLE printer = Open(PRINTER_ACCESS_USE);

  auto one = Info(printer, 1);
  // The records are copied out of the byte buffer instead of being read in place, which avoids
  // depending on the buffer's alignment and type.
  PRINTER_INFO_1W i1;
  std::memcpy(&i1, one.data(), sizeof i1);
  EXPECT_EQ(Packed(one, i1.pName), kPrinter);
  // The description is put together from the name, the driver and the location with commas between
  // them, one more reason for names to have none.
  EXPECT_EQ(Packed(one, i1.pDescription),
            std::u16string(kPrinter) + u"," + kDriverName + u",Room 4");

  auto two = Info(printer, 2);
  PRINTER_INFO_2W i2;
  std::memcpy(&i2, two.data(), sizeof i2);
  EXPECT_EQ(Packed(two, i2.pPrinterName), kPrinter);
  EXPECT_EQ(Packed(two, i2.pPortName), u"USB001");
  EXPECT_EQ(Packed(two, i2.pDriverName), kDriverName);
  EXPECT_EQ(Packed(two, i2.pLocation), u"Room 4");
  EXPECT_EQ(Packed(two, i2.pDatatype), u"RAW");
  EXPECT_EQ(i2.Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT));
  // The setup gave no DEVMODE, so this one was made up by the platform: it carries the printer's
  // name and paper size 9, which is A4.
  ASSERT_NE(i2.pDevMode, nullptr);
  DEVMODEW dm;
  std::memcpy(&dm, i2.pDevMode, sizeof dm);
  EXPECT_EQ(std::u16string(dm.dmDeviceName), kPrinter);
  EXPECT_EQ(dm.dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(dm.dmPaperSize, 9);

  auto four = Info(printer, 4);
  PRINTER_INFO_4W i4;
  std::memcpy(&i4, four.data(), sizeof i4);
  EXPECT_EQ(Packed(four, i4.pPrinterName), kPrinter);

  auto five = Info(printer, 5);
  PRINTER_INFO_5W i5;
  std::memcpy(&i5, five.data(), sizeof i5);
  EXPECT_EQ(Packed(five, i5.pPrinterName), kPrinter);
  EXPECT_EQ(Packed(five, i5.pPortName), u"USB001");

  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(printer, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  // A size without a buffer is a caller's mistake and has its own error, unlike the size query
  // with null and 0. A missing needed pointer is a bad parameter.
  EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 100, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
  EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ClosePrinter(printer);
}

// A DEVMODE with a private part set through SetPrinterW comes back whole,
// also after a reload of the platform.
TEST_F(PrinterTest, SetPrinterKeepsTheDevmodeWithItsPrivatePart) {
  HANDLE printer = Open(PRINTER_ALL_ACCESS);
  auto info = Info(printer, 2);
  PRINTER_INFO_2W i2;
  std::memcpy(&i2, info.data(), sizeof i2);

  std::vector<BYTE> devmode(sizeof(DEVMODEW) + 1312);
  // Only the public part is copied from the printer; the 1312 bytes behind it are filled below.
  std::memcpy(devmode.data(), i2.pDevMode, sizeof(DEVMODEW));
  DEVMODEW dm;
  std::memcpy(&dm, devmode.data(), sizeof dm);
  dm.dmPaperSize = 1;
  // Has to match the room added behind the structure, since the spooler learns from the header how
  // many bytes belong to the DEVMODE.
  dm.dmDriverExtra = 1312;
  std::memcpy(devmode.data(), &dm, sizeof dm);
  // A pattern in the private part, so bytes that were lost or moved would not compare equal.
  for (size_t i = sizeof(DEVMODEW); i < devmode.size(); ++i) {
    devmode[i] = static_cast<BYTE>(i * 7);
  }
  // The record's other pointers still lead into info, which therefore has to live until SetPrinter
  // has returned.
  i2.pDevMode = reinterpret_cast<LPDEVMODEW>(devmode.data());
  i2.pComment = const_cast<LPWSTR>(u"changed");
  ASSERT_TRUE(SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&i2), 0)) << GetLastError();
  ClosePrinter(printer);

  ctl::Reset(Root().string());
  printer = Open(PRINTER_ACCESS_USE);
  auto after = Info(printer, 2);
  std::memcpy(&i2, after.data(), sizeof i2);
  EXPECT_EQ(Packed(after, i2.pComment), u"changed");
  EXPECT_EQ(Packed(after, i2.pLocation), u"Room 4");  // untouched by a null pointer
  const BYTE* stored = reinterpret_cast<const BYTE*>(i2.pDevMode);
  // Checked with an assertion because the next line reads that many bytes; a cut DEVMODE would
  // otherwise be read past the end of the buffer.
  ASSERT_LE(stored + devmode.size(), after.data() + after.size());
  EXPECT_EQ(std::vector<BYTE>(stored, stored + devmode.size()), devmode);
  ClosePrinter(printer);
}

// A change of the printer's settings is seen by the next read: this
// process's at once, inside a store snapshot too; another process's at
// once outside a snapshot and from the next snapshot on inside one. Each
// row reads the settings first, so that settings kept from before the
// change would show.
TEST_F(PrinterTest, AChangeOfTheSettingsIsSeenByTheNextRead) {
  const auto comment = [](HANDLE printer) {
    const auto info = Info(printer, 2);
    PRINTER_INFO_2W i2;
    std::memcpy(&i2, info.data(), sizeof i2);
    return Packed(info, i2.pComment);
  };
  // Sets the comment and pauses or resumes the printer.
  const auto change = [](HANDLE printer, const char16_t* text, bool pause) {
    // One call carries both changes: the record brings the new comment and the command pauses or
    // resumes. Fields not named here are zero or null.
    PRINTER_INFO_2W i2{};
    i2.pComment = const_cast<LPWSTR>(text);
    i2.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    i2.Priority = i2.DefaultPriority = 1;
    return SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&i2),
                       pause ? PRINTER_CONTROL_PAUSE : PRINTER_CONTROL_RESUME);
  };
  const auto paused = [](HANDLE printer) {
    const auto info = Info(printer, 2);
    PRINTER_INFO_2W i2;
    std::memcpy(&i2, info.data(), sizeof i2);
    return (i2.Status & PRINTER_STATUS_PAUSED) != 0;
  };
  struct Case {
    const char* what;
    bool snapshot;
    bool elsewhere;  // made by another process
    const char16_t* comment;
    // Alternates from row to row, starting from a printer that is not paused, so each row changes
    // the state and an outdated answer cannot pass for the new one.
    bool pause;
  };
  // clang-format off
  const Case cases[] = {
      {"set", false, false, u"first", true},
      {"set inside a snapshot", true, false, u"second", false},
      {"set by another process", false, true, u"third", true},
      {"set by another process inside a snapshot", true, true, u"fourth", false},
      {"set again inside a snapshot", true, false, u"fifth", true},
  };
  // clang-format on
  HANDLE printer = Open(PRINTER_ALL_ACCESS);
  std::u16string before = comment(printer);
  bool was_paused = paused(printer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // Holds a snapshot only in the rows that ask for one. It ends with the inner block, before
      // the two checks that expect the change in every row.
      std::optional<ctl::StoreSnapshot> snapshot;
      if (c.snapshot) snapshot.emplace();
      EXPECT_EQ(comment(printer), before);
      if (c.elsewhere) {
        const pid_t child = fork();
        if (child == 0) {
          PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
          HANDLE h = nullptr;
          // The child runs the same change through a handle of its own. The chain stops at the
          // first failure, and the exit code tells the parent whether all of it worked.
          _exit(OpenPrinterW(kPrinter, &h, &defaults) && change(h, c.comment, c.pause) &&
                        ClosePrinter(h)
                    ? 0
                    : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      } else {
        ASSERT_TRUE(change(printer, c.comment, c.pause)) << GetLastError();
      }
      // Only one combination hides the change: a snapshot held here while another process makes
      // it. A change of this process shows inside its snapshot.
      const bool seen = !(c.snapshot && c.elsewhere);
      EXPECT_EQ(comment(printer), seen ? std::u16string(c.comment) : before);
      EXPECT_EQ(paused(printer), seen ? c.pause : was_paused);
    }
    // With the snapshot gone, the change is visible in every row, including the one that hid it a
    // moment ago.
    EXPECT_EQ(comment(printer), c.comment);
    EXPECT_EQ(paused(printer), c.pause);
    before = c.comment;
    was_paused = c.pause;
  }
  ClosePrinter(printer);
}

// The default DEVMODE a user keeps for himself (his printing preferences)
// stands in for the printer's at level 2 for him alone, is his own at
// level 9, and goes when the printer's global one is set at level 8 or
// the printer is removed.
TEST_F(PrinterTest, AUsersOwnDefaultDevmodeStandsInForThePrintersForHimAlone) {
  // A DEVMODE told by its paper size, with a private part.
  auto devmode = [](short paper) {
    // Every byte starts as the paper size, and the header is then laid over the front. The 16
    // private bytes behind it keep that value.
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + 16, static_cast<BYTE>(paper));
    DEVMODEW dm{};
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = 16;
    dm.dmPaperSize = paper;
    std::memcpy(bytes.data(), &dm, sizeof dm);
    return bytes;
  };
  // The paper size of the DEVMODE a level answers, 0 for none.
  auto paperAt = [](HANDLE printer, DWORD level) -> short {
    auto info = Info(printer, level);
    LPDEVMODEW dm = nullptr;
    // At level 2 the DEVMODE pointer lies inside a larger record, while the records of levels 8
    // and 9 consist of that pointer alone, hence offset 0.
    std::memcpy(&dm, info.data() + (level == 2 ? offsetof(PRINTER_INFO_2W, pDevMode) : 0),
                sizeof dm);
    if (dm == nullptr) return 0;
    // The end follows from the sizes in the header, so the private part has to lie inside the
    // answer too.
    const auto* end = reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra;
    EXPECT_LE(end, info.data() + info.size());
    return dm->dmPaperSize;
  };
  auto set = [](HANDLE printer, DWORD level, std::vector<BYTE>* dm) {
    // One record type serves levels 8 and 9, as both hold a single pointer. With dm null the
    // record still exists and its pointer is null, which is how a user's own DEVMODE is forgotten.
    PRINTER_INFO_9W own{dm != nullptr ? reinterpret_cast<LPDEVMODEW>(dm->data()) : nullptr};
    return SetPrinterW(printer, level, reinterpret_cast<LPBYTE>(&own), 0);
  };
  // Paper sizes 1, 5 and 11 differ from each other and from the installed printer's 9, so each
  // number read back tells which DEVMODE answered.
  std::vector<BYTE> letter = devmode(1), legal = devmode(5), a5 = devmode(11);
  HANDLE use = Open(PRINTER_ACCESS_USE);
  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  // The steps run in order on one printer, and each starts from what the steps before it left.
  struct Step {
    const char* what;
    std::function<bool()> act;
    DWORD error;                  // of the act's failure, ERROR_SUCCESS when it succeeds
    // Zero in own means that the user has none; level 2 must then show the same paper as level 8.
    short in_force, global, own;  // paper at levels 2, 8 and 9 afterwards
  } steps[] = {
      {"a new printer", [] { return true; }, ERROR_SUCCESS, 9, 9, 0},
      {"the user keeps his own on a handle only for printing",
       [&] { return set(use, 9, &letter) != FALSE; }, ERROR_SUCCESS, 1, 9, 1},
      {"another user has none",
       [] {
         ctl::SetUserName(u"Other");
         return true;
       },
       ERROR_SUCCESS, 9, 9, 0},
      {"and his own again",
       [] {
         ctl::SetUserName(u"User");
         return true;
       },
       ERROR_SUCCESS, 1, 9, 1},
      {"kept over a reload",
       [&] {
         // Both handles are closed before the reload and opened again after it. The steps capture
         // them by reference, so the later ones use the new handles.
         ClosePrinter(use);
         ClosePrinter(admin);
         ctl::Reset(Root().string());
         use = Open(PRINTER_ACCESS_USE);
         admin = Open(PRINTER_ALL_ACCESS);
         return true;
       },
       ERROR_SUCCESS, 1, 9, 1},
      {"the global one needs administration", [&] { return set(use, 8, &legal) != FALSE; },
       ERROR_ACCESS_DENIED, 1, 9, 1},
      {"the global one needs a DEVMODE", [&] { return set(admin, 8, nullptr) != FALSE; },
       ERROR_INVALID_PARAMETER, 1, 9, 1},
      {"setting the global one takes the user's own away",
       [&] { return set(admin, 8, &legal) != FALSE; }, ERROR_SUCCESS, 5, 5, 0},
      {"level 2 sets the global one and the user's own",
       [&] {
         // Starts from the printer's current record, so that only the DEVMODE changes. Afterwards
         // all three levels show 11, since level 2 writes the global DEVMODE and the user's own.
         auto info = Info(admin, 2);
         PRINTER_INFO_2W i2;
         std::memcpy(&i2, info.data(), sizeof i2);
         i2.pDevMode = reinterpret_cast<LPDEVMODEW>(a5.data());
         return SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&i2), 0) != FALSE;
       },
       ERROR_SUCCESS, 11, 11, 11},
      {"a null one forgets the user's own", [&] { return set(use, 9, nullptr) != FALSE; },
       ERROR_SUCCESS, 11, 11, 0},
      {"one whose header claims more than it holds is none",
       [&] {
         HKEY key = nullptr;
         // Opens the key if it is there already. The user's own DEVMODE is kept below it as a
         // binary value named after the printer.
         EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, nullptr, 0,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr),
                   ERROR_SUCCESS);
         // Stores 100 bytes of a DEVMODE whose header claims sizeof(DEVMODEW) + 16. If it were
         // accepted, level 2 would show 1; instead it counts as none, and the global 11 stays in
         // force.
         EXPECT_EQ(RegSetValueExW(key, kPrinter, 0, REG_BINARY, letter.data(), 100), ERROR_SUCCESS);
         RegCloseKey(key);
         return true;
       },
       ERROR_SUCCESS, 11, 11, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Cleared first, so an error left by an earlier step cannot be taken for this one's.
    SetLastError(0);
    const bool done = step.act();
    EXPECT_EQ(done, step.error == ERROR_SUCCESS);
    if (!done) {
      EXPECT_EQ(GetLastError(), step.error);
    }
    // All three levels are read through the handle opened for use only: asking for the global
    // DEVMODE needs no administration, only setting it does.
    EXPECT_EQ(paperAt(use, 2), step.in_force);
    EXPECT_EQ(paperAt(use, 8), step.global);
    EXPECT_EQ(paperAt(use, 9), step.own);
  }
  // The default DEVMODEs are asked of one printer, not listed.
  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 9, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  // A printer removed and installed again starts without the user's own.
  ASSERT_TRUE(set(use, 9, &letter));
  ClosePrinter(use);
  ClosePrinter(admin);
  ASSERT_TRUE(ctl::RemovePrinter(kPrinter));
  ASSERT_EQ(ctl::InstallPrinter(Setup()), static_cast<DWORD>(ERROR_SUCCESS));
  use = Open(PRINTER_ACCESS_USE);
  EXPECT_EQ(paperAt(use, 9), 0);
  // The paper is 9 again and not the 11 set before the removal, so the global DEVMODE went with
  // the old printer as well.
  EXPECT_EQ(paperAt(use, 2), 9);
  ClosePrinter(use);
}

TEST_F(PrinterTest, DriverInformationNamesTheInstalledFiles) {
  HANDLE printer = Open(PRINTER_ACCESS_USE);
  const std::u16string dir = ctl::DriverDirectory();
  EXPECT_EQ(dir, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");

  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  // The failing call writes needed again, and the next call takes that as its buffer size, so the
  // full size has to be reported here too.
  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed - 1, &needed));
  // Naming the environment has to give the same answer as leaving it out: the size came from a
  // call with null.
  ASSERT_TRUE(GetPrinterDriverW(printer, u"Windows x64", 2, buffer.data(), needed, &needed));
  DRIVER_INFO_2W d2;
  std::memcpy(&d2, buffer.data(), sizeof d2);
  EXPECT_EQ(d2.cVersion, 3u);
  EXPECT_EQ(Packed(buffer, d2.pName), kDriverName);
  EXPECT_EQ(Packed(buffer, d2.pEnvironment), u"Windows x64");
  EXPECT_EQ(Packed(buffer, d2.pDriverPath), dir + u"\\PXLGFX.DLL");
  EXPECT_EQ(Packed(buffer, d2.pConfigFile), dir + u"\\PXLUI.DLL");
  EXPECT_EQ(Packed(buffer, d2.pDataFile), dir + u"\\M640XE.DDD");
  // The paths are Windows ones, so they are looked up through the platform's own file call, which
  // has to find a real file behind each.
  for (const WCHAR* file : {d2.pDriverPath, d2.pConfigFile, d2.pDataFile}) {
    EXPECT_NE(GetFileAttributesW(file), INVALID_FILE_ATTRIBUTES) << "not installed";
  }

  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed));
  // The size query at level 3 left its own size in needed, which is larger than the record of
  // level 2 could tell.
  buffer.assign(needed, 0);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed));
  DRIVER_INFO_3W d3;
  std::memcpy(&d3, buffer.data(), sizeof d3);
  EXPECT_EQ(Packed(buffer, d3.pDependentFiles), dir + u"\\m640xe.cfg");
  EXPECT_EQ(d3.pDependentFiles[dir.size() + 11], 0);  // the list's own end
  EXPECT_EQ(Packed(buffer, d3.pMonitorName), u"jobmon");

  struct Case {
    const char16_t* environment;
    DWORD level;
    DWORD error;
  };
  // The first environment is a known one without a driver for this printer, the second is not
  // accepted at all, and the third row asks for an unsupported level.
  const Case cases[] = {{u"Windows NT x86", 2, ERROR_UNKNOWN_PRINTER_DRIVER},
                        {u"Windows 95", 2, ERROR_INVALID_ENVIRONMENT},
                        {nullptr, 4, ERROR_INVALID_LEVEL}};
  for (const auto& c : cases) {
    EXPECT_FALSE(GetPrinterDriverW(printer, c.environment, c.level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), c.error);
  }
  ClosePrinter(printer);

  WCHAR folder[MAX_PATH];
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), 10,
                                          &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder),
                                         sizeof folder, &needed));
  // The directory ends at the environment's folder; the driver files lie one level deeper, in the
  // folder for version 3.
  EXPECT_EQ(std::u16string(folder), u"C:\\Windows\\System32\\spool\\drivers\\x64");
  // Counted in bytes with the terminator: 37 characters and one more, two bytes each, make 76.
  EXPECT_EQ(needed, (std::u16string(folder).size() + 1) * sizeof(WCHAR));
}

TEST_F(PrinterTest, EnumPrintersListsEveryLocalPrinter) {
  // A name and a driver name are enough to install a printer; no files have to be given.
  ctl::PrinterSetup second;
  second.name = u"Another Printer";
  second.driver_name = u"Other";
  ASSERT_EQ(ctl::InstallPrinter(second), static_cast<DWORD>(ERROR_SUCCESS));

  DWORD needed = 0, returned = 7;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(returned, 0u);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(
      EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 2u);
  PRINTER_INFO_5W list[2];
  std::memcpy(list, buffer.data(), sizeof list);
  // The second printer installed is listed first, so the list does not follow the order of
  // installation.
  EXPECT_EQ(Packed(buffer, list[0].pPrinterName), u"Another Printer");
  EXPECT_EQ(Packed(buffer, list[1].pPrinterName), kPrinter);

  // Now large enough to do without a size query. Growing the vector may move it, so the pointers
  // in list are not used from here on.
  buffer.resize(4096);
  const DWORD size = static_cast<DWORD>(buffer.size());
  ASSERT_TRUE(
      EnumPrintersW(PRINTER_ENUM_DEFAULT, nullptr, 4, buffer.data(), size, &needed, &returned));
  EXPECT_EQ(returned, 1u);

  // The name is matched without regard to case, and removing the printer a second time reports
  // that there is none.
  EXPECT_TRUE(ctl::RemovePrinter(u"another printer"));
  EXPECT_FALSE(ctl::RemovePrinter(u"another printer"));
  ASSERT_TRUE(
      EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 1, buffer.data(), size, &needed, &returned));
  EXPECT_EQ(returned, 1u);
}

// Printer handles close only through ClosePrinter, and every function
// answers an unknown or closed handle with the Windows error.
TEST_F(PrinterTest, UnknownAndClosedHandlesAreRefused) {
  HANDLE printer = Open(PRINTER_ACCESS_USE);
  // The refusal must leave the handle as it was: ClosePrinter still succeeds on it right after.
  EXPECT_FALSE(CloseHandle(printer));
  EXPECT_TRUE(ClosePrinter(printer));
  EXPECT_FALSE(ClosePrinter(printer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // A live handle of another kind. Printer functions have to tell it from a printer's, not merely
  // notice that it is in use.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\X", 0, nullptr, 0, KEY_READ, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // A closed printer handle, a null one and a registry key all have to give the same error from
  // every function below.
  for (HANDLE bad : {printer, static_cast<HANDLE>(nullptr), static_cast<HANDLE>(key)}) {
    DWORD needed = 0, returned = 0, type = 0;
    BYTE data[8];
    EXPECT_FALSE(GetPrinterW(bad, 2, data, sizeof data, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(GetPrinterDriverW(bad, nullptr, 2, data, sizeof data, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(EnumFormsW(bad, 1, data, sizeof data, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // StartDocPrinter returns a job id, so its failure is 0 and the reason is in the last error;
    // the data functions further down return the error itself.
    EXPECT_EQ(StartDocPrinterW(bad, 1, data), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetPrinterDataW(bad, u"x", &type, data, sizeof data, &needed),
              static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SetPrinterDataW(bad, u"x", REG_BINARY, data, 1),
              static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ClosePrinter(bad));
  }
  RegCloseKey(key);

  // A handle to a printer that was removed since.
  printer = Open(PRINTER_ACCESS_USE);
  ASSERT_TRUE(ctl::RemovePrinter(kPrinter));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
  // The handle is still known but its printer is not, which has its own error. The handle stays
  // the caller's to close.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
  EXPECT_TRUE(ClosePrinter(printer));
}

TEST_F(PrinterTest, InstallRefusesBadSetups) {
  struct Case {
    const char* what;
    ctl::PrinterSetup setup;
    DWORD error;
  };
  ctl::PrinterSetup no_name;
  ctl::PrinterSetup long_name;
  // One character above the 220 that Windows allows for a printer's name.
  long_name.name = std::u16string(221, u'p');
  ctl::PrinterSetup comma;
  comma.name = u"a,b";
  ctl::PrinterSetup missing_module;
  // A valid name, here and in the two setups below, so that the missing module, the missing file
  // or the short DEVMODE is the only reason to refuse.
  missing_module.name = u"P";
  missing_module.driver = {.module = "no_such_module", .source = {}, .name = {}};
  ctl::PrinterSetup missing_file;
  missing_file.name = u"P";
  missing_file.data = {.module = {}, .source = Root() / "nothing.ddd", .name = {}};
  ctl::PrinterSetup short_devmode;
  short_devmode.name = u"P";
  // Forty bytes are fewer than the public DEVMODE structure needs.
  short_devmode.devmode = std::vector<BYTE>(40);
  const Case cases[] = {{"no name", no_name, ERROR_INVALID_PRINTER_NAME},
                        {"long name", long_name, ERROR_INVALID_PRINTER_NAME},
                        {"comma", comma, ERROR_INVALID_PRINTER_NAME},
                        {"missing module", missing_module, ERROR_MOD_NOT_FOUND},
                        {"missing file", missing_file, ERROR_FILE_NOT_FOUND},
                        {"short devmode", short_devmode, ERROR_INVALID_PARAMETER}};
  for (const auto& c : cases) {
    EXPECT_EQ(ctl::InstallPrinter(c.setup), c.error) << c.what;
  }
  HANDLE printer = nullptr;
  // Three of the refused setups used this name, so a printer left behind by any of them would open
  // here.
  EXPECT_FALSE(OpenPrinterW(u"P", &printer, nullptr));  // nothing half installed
}

// Two print commands on one system root may install the printer at the
// same moment (the first print on a fresh root does). Both installs
// succeed, and a process reading the driver's files meanwhile never finds
// one half written: each file is put in place whole.
TEST_F(PrinterTest, InstallsFromTwoProcessesAtOnceAllSucceedAndFilesAreNeverHalfWritten) {
  // A description file large enough that a copy takes a while.
  const std::string description(1 << 20, 'd');
  std::ofstream(Root() / "built" / "m640xe.ddd", std::ios::binary | std::ios::trunc) << description;
  // Installed once before the children start, so that the complete file is in place from the first
  // read on.
  ASSERT_EQ(ctl::InstallPrinter(Setup()), static_cast<DWORD>(ERROR_SUCCESS));
  const auto installed = Root() / "c/Windows/System32/spool/drivers/x64/3/M640XE.DDD";
  ASSERT_EQ(std::filesystem::file_size(installed), description.size());

  constexpr int kInstalls = 40;
  std::vector<pid_t> children;
  for (int n = 0; n < 2; ++n) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Counts the failed installs and becomes the exit code. It is at most 40, which fits into
      // the eight bits a parent gets to see.
      int failed = 0;
      for (int i = 0; i < kInstalls; ++i) {
        failed += ctl::InstallPrinter(Setup()) != ERROR_SUCCESS;
      }
      _exit(failed);
    }
    children.push_back(child);
  }
  int short_reads = 0;
  int reads = 0;
  // Reads the file again and again until both children have ended. The count is worked out anew in
  // each round, so the file is read at least once.
  for (int running = 2; running > 0;) {
    std::ifstream in(installed, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++reads;
    // A file that is missing for a moment gives an empty string and counts as well, so replacing
    // it must not leave a gap.
    short_reads += got != description;
    running = 0;
    for (pid_t& child : children) {
      int status = 0;
      // Looks without waiting, so that reading goes on while the children work. A child that has
      // ended is set to 0 and not asked about again.
      if (child != 0 && waitpid(child, &status, WNOHANG) == child) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "installs that failed: " << WEXITSTATUS(status);
        child = 0;
      }
      running += child != 0;
    }
  }
  EXPECT_EQ(short_reads, 0) << "of " << reads << " reads";
  // No copy in the making is left beside the files.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(installed.parent_path(), ec)) {
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  }
}

}  // namespace
