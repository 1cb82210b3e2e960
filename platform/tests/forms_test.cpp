/*
 * Tests the spooler's form calls (EnumFormsW, GetFormW, AddFormW, SetFormW, DeleteFormW) against a
 * list of 118 built-in forms followed by the user's own. Most tests change the list through a
 * printer or server handle and then read it back whole with Forms(), which asks for the size first
 * and copies the entries out. Between them they cover the built-in sizes, persistence across a
 * reload, refused input and how soon a change shows, also from another process or inside a store
 * snapshot.
 */
#include <platform/control.h>
#include <platform/win32.h>

#include "installed_printer.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A copy of one FORM_INFO_1W that owns its name, since the pName of the original points to memory
// that is gone when Forms() returns.
struct FormEntry {
  DWORD flags;
  std::u16string name;
  SIZEL size;
  RECTL area;
};

class FormsTest : public vorn::testing::InstalledPrinterTest {
 protected:
  std::vector<FormEntry> Forms() {
    DWORD needed = 0, returned = 0;
    // The first call has no buffer and must fail, but it reports in `needed` how many bytes the
    // second call has to offer.
    EXPECT_FALSE(EnumFormsW(printer_, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &returned));
    std::vector<FormEntry> forms;
    for (DWORD i = 0; i < returned; ++i) {
      FORM_INFO_1W f;
      // The structures sit one after the other at the start of the buffer. Copying each one out
      // avoids reading raw bytes through a structure pointer.
      std::memcpy(&f, buffer.data() + i * sizeof f, sizeof f);
      // Storing pName in a std::u16string copies the text while the buffer is still alive.
      forms.push_back({f.Flags, f.pName, f.Size, f.ImageableArea});
    }
    return forms;
  }

  // Only the pointer to the name is stored, so the name must outlive the structure. The const_cast
  // is there because pName is not const.
  static FORM_INFO_1W UserForm(const char16_t* name, LONG cx, LONG cy, RECTL area) {
    return FORM_INFO_1W{FORM_USER, const_cast<LPWSTR>(name), {cx, cy}, area};
  }
};

// Form n of the list is paper code n: the built-in forms come first, in
// paper-code order, with their sizes in thousandths of a millimetre.
TEST_F(FormsTest, BuiltinFormsAreNumberedByPaperCode) {
  auto forms = Forms();
  ASSERT_EQ(forms.size(), 118u);
  struct Case {
    size_t code;
    const char16_t* name;
    LONG cx;
    LONG cy;
  };
  // clang-format off
  const Case cases[] = {
      {1, u"Letter", 215900, 279400},        {2, u"Letter Small", 215900, 279400},
      {3, u"Tabloid", 279400, 431800},       {4, u"Ledger", 431800, 279400},
      {5, u"Legal", 215900, 355600},         {6, u"Statement", 139700, 215900},
      {7, u"Executive", 184150, 266700},     {8, u"A3", 297000, 420000},
      {9, u"A4", 210000, 297000},            {11, u"A5", 148000, 210000},
      {12, u"B4 (JIS)", 257000, 364000},     {13, u"B5 (JIS)", 182000, 257000},
      {14, u"Folio", 215900, 330200},        {19, u"Envelope #9", 98425, 225425},
      {20, u"Envelope #10", 104775, 241300}, {27, u"Envelope DL", 110000, 220000},
      {28, u"Envelope C5", 162000, 229000},  {37, u"Envelope Monarch", 98425, 190500},
      {43, u"Japanese Postcard", 100000, 148000}, {50, u"Letter Extra", 241300, 304800},
      {66, u"A2", 420000, 594000},           {70, u"A6", 105000, 148000},
      {77, u"A4 Rotated", 297000, 210000},   {88, u"B6 (JIS)", 128000, 182000},
      {118, u"PRC Envelope #10 Rotated", 458000, 324000},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Paper codes start at 1 and the vector at 0: A4, code 9, is forms[8] with 210000 x 297000,
    // which is 210 x 297 mm.
    const FormEntry& f = forms[c.code - 1];
    SCOPED_TRACE(c.code);
    EXPECT_EQ(f.name, c.name);
    EXPECT_EQ(f.size.cx, c.cx);
    EXPECT_EQ(f.size.cy, c.cy);
  }
  // A built-in form has no margins: its imageable area is the whole sheet, from 0,0 to its width
  // and height.
  for (const auto& f : forms) {
    EXPECT_EQ(f.flags, static_cast<DWORD>(FORM_BUILTIN));
    EXPECT_EQ(f.area.left, 0);
    EXPECT_EQ(f.area.top, 0);
    EXPECT_EQ(f.area.right, f.size.cx);
    EXPECT_EQ(f.area.bottom, f.size.cy);
  }
}

TEST_F(FormsTest, UserFormsFollowTheBuiltinOnesAndPersist) {
  // The area leaves a margin on all sides, so that a lost or swapped area would differ from the
  // full sheet.
  FORM_INFO_1W first = UserForm(u"User Paper 1", 100000, 200000, {1000, 2000, 99000, 198000});
  FORM_INFO_1W second = UserForm(u"A Custom", 50000, 60000, {0, 0, 50000, 60000});
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&first))) << GetLastError();
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&second))) << GetLastError();

  // The forms are the print server's: another handle, and a reload, see them.
  ClosePrinter(printer_);
  // Resetting onto the same root reloads the state, so the forms below must come from what was
  // stored there. The old handle is closed first and a new one opened after.
  ctl::Reset(Root().string());
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, nullptr));
  auto forms = Forms();
  ASSERT_EQ(forms.size(), 120u);
  // Indexes 0 to 117 are built in, so the first user form is at 118. "User Paper 1" standing
  // before "A Custom" shows that user forms are not sorted by name.
  EXPECT_EQ(forms[118].name, u"User Paper 1");  // in the order they were added
  EXPECT_EQ(forms[118].flags, static_cast<DWORD>(FORM_USER));
  EXPECT_EQ(forms[118].area.left, 1000);
  EXPECT_EQ(forms[118].area.bottom, 198000);
  EXPECT_EQ(forms[119].name, u"A Custom");

  DWORD needed = 0;
  // The lookup ignores case. ERROR_INSUFFICIENT_BUFFER here means the form was found and only the
  // room was lacking.
  EXPECT_FALSE(GetFormW(printer_, u"user paper 1", 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  // One byte less than needed must fail, which shows that the reported size is exact.
  EXPECT_FALSE(GetFormW(printer_, u"user paper 1", 1, buffer.data(), needed - 1, &needed));
  ASSERT_TRUE(GetFormW(printer_, u"user paper 1", 1, buffer.data(), needed, &needed));
  FORM_INFO_1W got;
  std::memcpy(&got, buffer.data(), sizeof got);
  // pName points outside the copied structure, so `buffer` has to stay alive and unchanged while
  // it is read.
  EXPECT_EQ(std::u16string(got.pName), u"User Paper 1");
  EXPECT_EQ(got.Size.cy, 200000);

  // The form to change is chosen by the name argument. The name in this structure does not rename
  // it, as the lookup by the old name below still succeeds.
  FORM_INFO_1W changed = UserForm(u"ignored", 120000, 220000, {0, 0, 120000, 220000});
  ASSERT_TRUE(SetFormW(printer_, u"USER PAPER 1", 1, reinterpret_cast<LPBYTE>(&changed)));
  // The buffer still fits, because the form keeps its name and only its numbers changed.
  ASSERT_TRUE(GetFormW(printer_, u"User Paper 1", 1, buffer.data(),
                       static_cast<DWORD>(buffer.size()), &needed));
  std::memcpy(&got, buffer.data(), sizeof got);
  EXPECT_EQ(got.Size.cx, 120000);

  ASSERT_TRUE(DeleteFormW(printer_, u"User Paper 1"));
  EXPECT_FALSE(GetFormW(printer_, u"User Paper 1", 1, buffer.data(),
                        static_cast<DWORD>(buffer.size()), &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
  // 118 built-in forms and "A Custom" remain.
  EXPECT_EQ(Forms().size(), 119u);
}

TEST_F(FormsTest, BadFormsAreRefusedAndChangeNothing) {
  // The one valid form. The rows below try to add it again or damage it, and it has to come
  // through unchanged.
  FORM_INFO_1W fine = UserForm(u"Fine", 1000, 1000, {0, 0, 1000, 1000});
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&fine)));
  FORM_INFO_1W copy_of_a4 = UserForm(u"a4", 1000, 1000, {0, 0, 1000, 1000});
  FORM_INFO_1W again = UserForm(u"FINE", 1000, 1000, {0, 0, 1000, 1000});
  FORM_INFO_1W zero = UserForm(u"Zero", 0, 1000, {0, 0, 0, 1000});
  // Just over the edge: the right side is 1001 on a form 1000 wide.
  FORM_INFO_1W outside = UserForm(u"Outside", 1000, 1000, {0, 0, 1001, 1000});
  // Left 500 lies beyond right 400, although both are within the sheet.
  FORM_INFO_1W inverted = UserForm(u"Inverted", 1000, 1000, {500, 0, 400, 1000});
  FORM_INFO_1W unnamed = UserForm(nullptr, 1000, 1000, {0, 0, 1000, 1000});
  const std::u16string long_name(64, u'f');
  FORM_INFO_1W too_long = UserForm(long_name.c_str(), 1000, 1000, {0, 0, 1000, 1000});
  // A copy of the valid form with a new name, so the flag is the only thing left to refuse.
  FORM_INFO_1W builtin = fine;
  builtin.Flags = FORM_BUILTIN;
  builtin.pName = const_cast<LPWSTR>(u"Mine");
  DWORD needed = 0, returned = 0;

  struct Case {
    const char* what;
    // The call waits inside a function until its row is run. It captures by reference, so the
    // forms and counters above must live until the loop ends.
    std::function<BOOL()> call;
    DWORD error;
  };
  // clang-format off
  const Case cases[] = {
      {"a built-in name", [&] { return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&copy_of_a4)); }, ERROR_FILE_EXISTS},
      {"a user name again", [&] { return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&again)); }, ERROR_FILE_EXISTS},
      {"a zero size", [&] { return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&zero)); }, ERROR_INVALID_FORM_SIZE},
      {"an area outside", [&] { return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&outside)); }, ERROR_INVALID_FORM_SIZE},
      {"an inverted area", [&] { return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&inverted)); }, ERROR_INVALID_FORM_SIZE},
      {"no name", [&] { return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&unnamed)); }, ERROR_INVALID_FORM_NAME},
      {"a long name", [&] { return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&too_long)); }, ERROR_INVALID_FORM_NAME},
      {"a built-in flag", [&] { return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&builtin)); }, ERROR_INVALID_PARAMETER},
      {"no form", [&] { return AddFormW(printer_, 1, nullptr); }, ERROR_INVALID_PARAMETER},
      {"level 2", [&] { return AddFormW(printer_, 2, reinterpret_cast<LPBYTE>(&fine)); }, ERROR_INVALID_LEVEL},
      {"delete a built-in form", [&] { return DeleteFormW(printer_, u"Letter"); }, ERROR_INVALID_PARAMETER},
      {"change a built-in form", [&] { return SetFormW(printer_, u"A4", 1, reinterpret_cast<LPBYTE>(&fine)); }, ERROR_INVALID_PARAMETER},
      {"change a missing form", [&] { return SetFormW(printer_, u"Nope", 1, reinterpret_cast<LPBYTE>(&fine)); }, ERROR_INVALID_FORM_NAME},
      {"change to a bad size", [&] { return SetFormW(printer_, u"Fine", 1, reinterpret_cast<LPBYTE>(&zero)); }, ERROR_INVALID_FORM_SIZE},
      {"delete a missing form", [&] { return DeleteFormW(printer_, u"Nope"); }, ERROR_INVALID_FORM_NAME},
      {"get a missing form", [&] { return GetFormW(printer_, u"Nope", 1, nullptr, 0, &needed); }, ERROR_INVALID_FORM_NAME},
      {"get without name", [&] { return GetFormW(printer_, nullptr, 1, nullptr, 0, &needed); }, ERROR_INVALID_PARAMETER},
      {"enumerate without count", [&] { return EnumFormsW(printer_, 1, nullptr, 0, &needed, nullptr); }, ERROR_INVALID_PARAMETER},
      {"enumerate level 2", [&] { return EnumFormsW(printer_, 2, nullptr, 0, &needed, &returned); }, ERROR_INVALID_LEVEL},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Clears the code left by the row before, which could otherwise pass for this row's error.
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }

  // The list is still 118 built-in forms and "Fine", whose width of 1000 shows that the refused
  // change to a zero size left no trace.
  auto forms = Forms();
  ASSERT_EQ(forms.size(), 119u);
  EXPECT_EQ(forms.back().name, u"Fine");
  EXPECT_EQ(forms.back().size.cx, 1000);
}

// The print server's handle reaches the same forms.
TEST_F(FormsTest, ServerHandleSharesTheForms) {
  HANDLE server = nullptr;
  // A null name opens the print server itself instead of a printer.
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  FORM_INFO_1W form = UserForm(u"Server Form", 1000, 2000, {0, 0, 1000, 2000});
  ASSERT_TRUE(AddFormW(server, 1, reinterpret_cast<LPBYTE>(&form)));
  DWORD needed = 0;
  // A missing form would give ERROR_INVALID_FORM_NAME, so the complaint about the buffer proves
  // that the printer handle sees the server's form.
  EXPECT_FALSE(GetFormW(printer_, u"Server Form", 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_FALSE(GetPrinterW(server, 2, nullptr, 0, &needed));  // not a printer
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(ClosePrinter(server));
}

// A form added, changed or removed is in the next list: this process's
// change at once, inside a store snapshot too; another process's at once
// outside a snapshot and from the next snapshot on inside one. Each row
// reads the list first, so that a list kept from before the change would
// show.
TEST_F(FormsTest, AChangedFormIsInTheNextList) {
  // Gives the width of the form "Changing", or 0 when it is not listed. A real form cannot have
  // width 0, as AddFormW refuses it. LONG{0} matches the type of cx, which the deduced return type
  // needs.
  const auto width = [&] {
    for (const FormEntry& f : Forms()) {
      if (f.name == u"Changing") return f.size.cx;
    }
    return LONG{0};
  };
  // Returns a function that still wants the handle, because a child process makes the change
  // through a handle of its own.
  const auto add = [](LONG cx) {
    return [cx](HANDLE h) {
      FORM_INFO_1W f = UserForm(u"Changing", cx, 1000, {0, 0, cx, 1000});
      return AddFormW(h, 1, reinterpret_cast<LPBYTE>(&f));
    };
  };
  const auto set = [](LONG cx) {
    return [cx](HANDLE h) {
      FORM_INFO_1W f = UserForm(u"Changing", cx, 1000, {0, 0, cx, 1000});
      // Spelled in lower case, so the change also relies on names being matched without regard to
      // case.
      return SetFormW(h, u"changing", 1, reinterpret_cast<LPBYTE>(&f));
    };
  };
  const auto remove = [](HANDLE h) { return DeleteFormW(h, u"Changing"); };
  struct Case {
    const char* what;
    // Whether a store snapshot is held while the list is read, changed and read again.
    bool snapshot;
    bool elsewhere;  // made by another process
    std::function<BOOL(HANDLE)> change;
    LONG after;  // the form's width after the change; 0: no such form
  };
  // clang-format off
  const Case cases[] = {
      {"added", false, false, add(100000), 100000},
      {"changed inside a snapshot", true, false, set(110000), 110000},
      {"removed inside a snapshot", true, false, remove, 0},
      {"added by another process", false, true, add(120000), 120000},
      {"changed by another process inside a snapshot", true, true, set(130000), 130000},
      {"removed by another process", false, true, remove, 0},
      {"added by another process inside a snapshot", true, true, add(140000), 140000},
  };
  // clang-format on
  LONG before = width();
  ASSERT_EQ(before, 0);
  // The rows build on each other: each starts from the form the one before left, so they cannot be
  // reordered or dropped singly.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The optional makes the snapshot only when the row asks for one, and the inner block ends
      // it before the last check.
      std::optional<ctl::StoreSnapshot> snapshot;
      if (c.snapshot) snapshot.emplace();
      EXPECT_EQ(width(), before);
      if (c.elsewhere) {
        const pid_t child = fork();
        if (child == 0) {
          HANDLE h = nullptr;
          // The child answers 0 only when opening, changing and closing all worked, and _exit
          // keeps it out of the rest of the test.
          _exit(OpenPrinterW(kPrinter, &h, nullptr) && c.change(h) && ClosePrinter(h) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      } else {
        ASSERT_TRUE(c.change(printer_)) << GetLastError();
      }
      // Only another process's change inside a snapshot stays hidden. When the width goes from
      // 120000 to 130000 that way, this still reads 120000, and the check after the block reads
      // 130000.
      EXPECT_EQ(width(), c.snapshot && c.elsewhere ? before : c.after);
    }
    EXPECT_EQ(width(), c.after);
    before = c.after;
  }
}

}  // namespace
