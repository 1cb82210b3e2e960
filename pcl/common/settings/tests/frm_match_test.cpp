// Form matching against the spooler's built-in forms and user forms, with
// the M640xe's papers and with a description that knows two forms of one
// size; the user paper names that a wanted name must not be taken for.
#include "settings/frm_match.h"

#include "ddd_db_fixture.h"

#include <cstring>
#include <optional>

namespace {

using ddb_testing::DbTest;

// Sizes are in tenths of a millimetre, as in a PaperChoice, while the spooler's forms are in
// thousandths: a form 148000 wide is 1480 here.
struct Expected {
  const char16_t* form;  // null: a size without form (code 256, no name)
  SHORT width;
  SHORT length;
};

// Two handles to one printer are kept: printer_ is the one given to the matching functions and
// used to list forms, and admin_ is the one through which the tests add forms. Open must run
// before any other helper, since it sets both handles and the database.
class FormTest : public DbTest {
 protected:
  void TearDown() override {
    // Both pointers are checked because an assertion in Open can end the setup before either is
    // set.
    if (db_ != nullptr) ddd_CloseDb(db_);
    if (admin_ != nullptr) ClosePrinter(admin_);
    DbTest::TearDown();
  }

  void Open(HANDLE printer, const std::u16string& name) {
    printer_ = printer;
    db_ = ddd_OpenForPrinter(printer);
    ASSERT_NE(db_, nullptr);
    // Full access is asked for because this handle is used to change the printer's form list.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.c_str(), &admin_, &defaults));
  }

  void AddUserForm(const char16_t* name, LONG width, LONG length) {
    // The imageable area is the whole sheet, so only the name and the size tell these forms apart.
    FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(name), {width, length}, {0, 0, width, length}};
    ASSERT_TRUE(AddFormW(admin_, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
  }

  // The 1-based number of a form in the printer's list; 0 when missing.
  WORD FormNumber(const char16_t* name) {
    DWORD needed = 0;
    DWORD count = 0;
    // The first call has no buffer and only reports the bytes needed; its failure is expected, so
    // the result is ignored.
    EnumFormsW(printer_, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    if (!EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &count)) return 0;
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      // The position counted from 1 serves as the form's paper code, for user forms as well as
      // built-in ones: A4 is found as number 9, the code the tests use for it. Names are compared
      // with case.
      if (std::u16string(forms[i].pName) == name) return WORD(i + 1);
    }
    return 0;
  }

  // A size without a form must have the size-only code and no name. For a form, the code is looked
  // up in the printer's current list, so no number of a user form is written into the tests.
  void ExpectChoice(const PaperChoice& found, const Expected& expected) {
    if (expected.form == nullptr) {
      EXPECT_EQ(found.code, DDB_SIZE_ONLY_CODE);
      EXPECT_EQ(found.name, nullptr);
    } else {
      EXPECT_EQ(found.code, FormNumber(expected.form));
      // The check stops here on null, because the next line builds a string from the name.
      ASSERT_NE(found.name, nullptr);
      EXPECT_EQ(std::u16string(found.name), expected.form);
    }
    EXPECT_EQ(found.width, expected.width);
    EXPECT_EQ(found.length, expected.length);
  }

  HANDLE printer_ = nullptr;
  HANDLE admin_ = nullptr;
  DescriptionDb* db_ = nullptr;
};

class M640xeFormTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // Open comes first, as AddUserForm works through the admin_ handle that it sets.
    Open(InstallM640xe(), u"M640xe");
    AddUserForm(u"My A5", 148000, 210000);  // the size of a description paper
    AddUserForm(u"Odd", 100000, 150000);    // a size the description has not
  }
};

TEST_F(M640xeFormTest, MatchPaper) {
  constexpr DWORD kSize = DM_PAPERWIDTH | DM_PAPERLENGTH;
  // The rows fix the order of the attempts: size first, then code, then name. A given size is
  // never overruled by a name, so 1234 x 1234 with the name Letter stays a bare size, whereas code
  // 500, which has no form, falls through to the name Legal. The size may be off a little: 2109 x
  // 2979 is 9 tenths from A4 each way and still matches. Code 256 makes the size count even
  // without its field bits.
  struct Case {
    const char* name;
    WORD code;  // or, when form is set, that form's number
    const char16_t* codeForm;
    SHORT width;
    SHORT length;
    const char16_t* formName;
    // Only values whose bit is set are considered: the row "no paper field" carries the code, size
    // and name of A4 and still finds nothing. One size bit is enough for both lengths, but a
    // length of 0 gives no match.
    DWORD fields;
    std::optional<Expected> expected;  // none: no match
  };
  // clang-format off
  const Case cases[] = {
      {"size of A4", 0, nullptr, 2100, 2970, nullptr, kSize, Expected{u"A4", 2100, 2970}},
      {"size of A4 turned", 0, nullptr, 2970, 2100, nullptr, kSize, Expected{u"A4", 2100, 2970}},
      {"size within 1 mm of A4", 0, nullptr, 2109, 2979, nullptr, DM_PAPERWIDTH, Expected{u"A4", 2100, 2970}},
      {"size and code of a form the model does not know", 0, u"A4 Small", 2100, 2970, nullptr,
       kSize | DM_PAPERSIZE, Expected{u"A4", 2100, 2970}},
      {"size and code of A4", 0, u"A4", 2100, 2970, nullptr, kSize | DM_PAPERSIZE, Expected{u"A4", 2100, 2970}},
      {"size of a user form the model does not know", 0, nullptr, 1000, 1500, nullptr, kSize,
       Expected{nullptr, 1000, 1500}},
      {"size without any form", 0, nullptr, 1234, 1234, u"Letter", kSize | DM_FORMNAME,
       Expected{nullptr, 1234, 1234}},
      {"code 256 with a size goes by the size alone", 256, nullptr, 2159, 2794, u"A4", DM_PAPERSIZE | DM_FORMNAME,
       Expected{u"Letter", 2159, 2794}},
      {"code of A4", 9, nullptr, 0, 0, nullptr, DM_PAPERSIZE, Expected{u"A4", 2100, 2970}},
      {"code of a built-in form the model does not know", 0, u"A4 Small", 0, 0, nullptr, DM_PAPERSIZE,
       Expected{u"A4 Small", 2100, 2970}},
      {"code of no form", 500, nullptr, 0, 0, nullptr, DM_PAPERSIZE, std::nullopt},
      {"name of Legal", 0, nullptr, 0, 0, u"Legal", DM_FORMNAME, Expected{u"Legal", 2159, 3556}},
      {"names are compared with case", 0, nullptr, 0, 0, u"legal", DM_FORMNAME, std::nullopt},
      {"a user form stands for the form of the paper of its size", 0, nullptr, 0, 0, u"My A5", DM_FORMNAME,
       Expected{u"A5", 1480, 2100}},
      {"by the code of that user form", 0, u"My A5", 0, 0, nullptr, DM_PAPERSIZE, Expected{u"A5", 1480, 2100}},
      {"a user form of no description size is its size", 0, nullptr, 0, 0, u"Odd", DM_FORMNAME,
       Expected{nullptr, 1000, 1500}},
      {"the name when the code fails", 500, nullptr, 0, 0, u"Legal", DM_PAPERSIZE | DM_FORMNAME,
       Expected{u"Legal", 2159, 3556}},
      {"no paper field", 9, nullptr, 2100, 2970, u"A4", DM_ORIENTATION | DM_COPIES, std::nullopt},
      {"a width without a length", 0, nullptr, 2100, 0, nullptr, DM_PAPERWIDTH, std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // User forms have no fixed number, so rows that name a form have its code looked up at run
    // time.
    const WORD code = c.codeForm != nullptr ? FormNumber(c.codeForm) : c.code;
    const PaperChoice wanted{code, c.width, c.length, const_cast<LPWSTR>(c.formName)};
    PaperChoice found{};
    // With no settings passed, the stored user paper names play no part here; UserNameFormTest
    // covers them.
    EXPECT_EQ(frm_MatchPaper(db_, nullptr, nullptr, printer_, &wanted, &found, c.fields),
              c.expected.has_value());
    if (c.expected) {
      ExpectChoice(found, *c.expected);
    } else {
      // Without a match the caller keeps its own paper.
      EXPECT_EQ(found.code, wanted.code);
      EXPECT_EQ(found.width, wanted.width);
      EXPECT_EQ(found.length, wanted.length);
    }
    // The name is released after failed matches too, since these also leave a copy of the wanted
    // name in the result. The call is also made when the name is null, as after a size without a
    // form.
    ddd_FreePaperChoiceName(&found);
  }
}

TEST_F(M640xeFormTest, FailedMatchKeepsTheWantedNameCut) {
  // No form has number 500, so the match by code fails and the result falls back to the wanted
  // values.
  const PaperChoice wanted{500, 0, 0,
                           const_cast<LPWSTR>(u"A name that is much longer than a form name")};
  PaperChoice found{};
  EXPECT_FALSE(frm_MatchPaper(db_, nullptr, nullptr, printer_, &wanted, &found, DM_PAPERSIZE));
  ASSERT_NE(found.name, nullptr);
  // The copy is cut to 32 characters, counting the blank at the end. It is made even though
  // DM_FORMNAME was not among the fields.
  EXPECT_EQ(std::u16string(found.name), u"A name that is much longer than ");
  ddd_FreePaperChoiceName(&found);
  // A missing wanted paper or a missing result is answered with FALSE.
  EXPECT_FALSE(frm_MatchPaper(db_, nullptr, nullptr, printer_, nullptr, &found, DM_PAPERSIZE));
  EXPECT_FALSE(frm_MatchPaper(db_, nullptr, nullptr, printer_, &wanted, nullptr, DM_PAPERSIZE));
  // No spooler forms to read: nothing matches.
  const PaperChoice a4{9, 2100, 2970, nullptr};
  // The description knows A4, but both the search by code and the one by size need the printer's
  // list of forms, so a null printer defeats them both.
  EXPECT_FALSE(frm_MatchPaper(db_, nullptr, nullptr, nullptr, &a4, &found, DM_PAPERSIZE));
  EXPECT_FALSE(frm_MatchPaper(db_, nullptr, nullptr, nullptr, &a4, &found, DM_PAPERWIDTH));
}

TEST_F(M640xeFormTest, CheckFormPaper) {
  // A built-in form is accepted even when the model lacks it, as A4 Small shows. A user form is
  // accepted only if its size is that of a description paper, and the candidate then takes the
  // code of that paper's form: My A5 becomes A5. Odd has no such paper, so it is refused and keeps
  // its own code.
  const struct {
    const char16_t* form;
    BOOL accepted;
    const char16_t* becomes;  // the form the candidate turns into
    SHORT width;
    SHORT length;
  } cases[] = {
      {u"A4 Small", TRUE, u"A4 Small", 2100, 2970},  // built in
      {u"A5", TRUE, u"A5", 1480, 2100},
      {u"My A5", TRUE, u"A5", 1480, 2100},
      {u"Odd", FALSE, u"Odd", 1000, 1500},
  };
  for (const auto& c : cases) {
    // The form names are plain ASCII, so copying each character into a narrow string keeps them
    // readable in the trace.
    SCOPED_TRACE(std::string(c.form, c.form + std::char_traits<char16_t>::length(c.form)));
    const WORD number = FormNumber(c.form);
    // A missing form would give number 0 and make the comparisons below meaningless.
    ASSERT_NE(number, 0);
    // The candidate is both input and output, so it is built afresh for each form.
    PaperChoice candidate{number, c.width, c.length, const_cast<LPWSTR>(c.form)};
    EXPECT_EQ(frm_CheckFormPaper(db_, nullptr, nullptr, printer_, &candidate), c.accepted);
    EXPECT_EQ(candidate.code, FormNumber(c.becomes));
    EXPECT_EQ(candidate.width, c.width);
    EXPECT_EQ(candidate.length, c.length);
    EXPECT_EQ(candidate.name, c.form);  // the caller's name is left alone
  }
  EXPECT_FALSE(frm_CheckFormPaper(db_, nullptr, nullptr, printer_, nullptr));
  // Code 9 is a valid form, so the two refusals below are not due to the code: the first has no
  // name to search by, and the second asks for a search by size, which this function does not
  // offer.
  const PaperChoice wanted{9, 0, 0, nullptr};
  PaperChoice found{};
  EXPECT_FALSE(
      frm_MatchByCodeOrName(db_, nullptr, nullptr, printer_, FRM_BY_NAME, 0, &wanted, &found));
  EXPECT_FALSE(
      frm_MatchByCodeOrName(db_, nullptr, nullptr, printer_, FRM_BY_SIZE, 0, &wanted, &found));
}

// A description that knows both A4 forms, so that picking among forms of
// one size by name shows which one was picked.
const std::string kTwoA4 = R"(header: {version: "T V:1.0.0", format: 0x500, model: Two A4}
pairs:
  - {id: 1, first: [2100, 2970], second: [2100, 2970]}
papers:
  - {id: 9, name: A4, size: 1, printable: 1, margins: 1}
  - {id: 10, name: A4 Small, size: 1, printable: 1, margins: 1}
document_settings:
  - {id: 8, name: Paper, style: 2, default: 1, options: [a4, a4small]}
document_options:
  - {label: a4, name: A4, link: {kind: 10, id: 9}, value: {short: 9}}
  - {label: a4small, name: A4 Small, link: {kind: 10, id: 10}, value: {short: 10}}
)";

class UserNameFormTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    Open(InstallCompiled(u"Two A4", kTwoA4), u"Two A4");
    ASSERT_TRUE(LoadStore());
  }

  // Slots run from 0 to 19, so the names are the settings 5929 to 5948. The value read first is
  // overwritten, so that call only asserts that the slot can be read.
  void StoreUserName(WORD slot, const char16_t* name) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    ASSERT_EQ(dm_GetValue(5929 + slot, &settings_, &printer_data_, &type, &size, &value),
              DMA_STATUS_OK);
    // A string setting is handed over as a pointer held in the 64-bit value. Its size is in bytes
    // and includes the terminator: "A4 S" gives (4 + 1) * 2 = 10.
    value = reinterpret_cast<ULONGLONG>(name);
    ASSERT_EQ(dm_SetValue(5929 + slot, &settings_, &printer_data_, VALTYPE_STRING,
                          LONG((std::char_traits<char16_t>::length(name) + 1) * 2), &value),
              DMA_STATUS_OK);
  }

  SettingsBuffer settings_{};
  PrinterData printer_data_{};
};

TEST_F(UserNameFormTest, PickingByNameAmongFormsOfOneSize) {
  // Both forms of this description measure 2100 x 2970, so the size alone cannot decide between
  // them.
  const PaperChoice wanted{0, 2100, 2970, const_cast<LPWSTR>(u"A4 Small")};
  // DM_PAPERSIZE is left out, so the code 0 in the wanted paper is not taken for a form number.
  constexpr DWORD kFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME;
  PaperChoice found{};
  // No user paper has a name yet: the empty names must not stand in the way.
  ASSERT_TRUE(frm_MatchPaper(db_, &settings_, &printer_data_, printer_, &wanted, &found, kFields));
  // A4 comes first in the description, so getting A4 Small proves that the name was used to
  // choose.
  ExpectChoice(found, {u"A4 Small", 2100, 2970});
  ddd_FreePaperChoiceName(&found);
  // Without settings to read the names from, the name decides too.
  ASSERT_TRUE(frm_MatchPaper(db_, nullptr, nullptr, printer_, &wanted, &found, kFields));
  ExpectChoice(found, {u"A4 Small", 2100, 2970});
  ddd_FreePaperChoiceName(&found);
  // A name that begins with a user paper's name picks no form by name.
  StoreUserName(3, u"A4 S");
  ASSERT_TRUE(frm_MatchPaper(db_, &settings_, &printer_data_, printer_, &wanted, &found, kFields));
  // "A4 Small" begins with the stored "A4 S" and is therefore taken for a user paper's name. The
  // name no longer chooses, and the result is A4, the first form of that size.
  ExpectChoice(found, {u"A4", 2100, 2970});
  ddd_FreePaperChoiceName(&found);
}

TEST_F(UserNameFormTest, IsUserPaperName) {
  StoreUserName(0, u"Label");
  // The first and the last slot are filled, so the search has to cover the whole range and step
  // over the empty names between them. An empty name begins every text and would otherwise match
  // A4.
  StoreUserName(19, u"Photo 10x15");
  // A stored name matches when the text begins with it: "Label 2" counts, while "Lab" is too short
  // and "label" differs in case. The default names are a fixed beginning followed by a number,
  // accepted here with 1 and 20 but not without a number. Mode 3 is neither kind, so even a stored
  // name is refused.
  const struct {
    const char16_t* text;
    WORD mode;
    BOOL answer;
  } cases[] = {
      {u"Label", FRM_STORED_USER_NAMES, TRUE},
      {u"Label 2", FRM_STORED_USER_NAMES, TRUE},
      {u"label", FRM_STORED_USER_NAMES, FALSE},
      {u"Lab", FRM_STORED_USER_NAMES, FALSE},
      {u"Photo 10x15 glossy", FRM_STORED_USER_NAMES, TRUE},
      {u"A4", FRM_STORED_USER_NAMES, FALSE},  // eighteen slots are still empty
      {u"", FRM_STORED_USER_NAMES, FALSE},
      {u"\u30e6\u30fc\u30b6\u30fc\u5b9a\u7fa91", FRM_DEFAULT_USER_NAMES, TRUE},
      {u"\u30e6\u30fc\u30b6\u30fc\u5b9a\u7fa920", FRM_DEFAULT_USER_NAMES, TRUE},
      {u"\u30e6\u30fc\u30b6\u30fc\u5b9a\u7fa9", FRM_DEFAULT_USER_NAMES, FALSE},
      {u"Label", FRM_DEFAULT_USER_NAMES, FALSE},
      {u"Label", 3, FALSE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frm_IsUserPaperName(&settings_, &printer_data_, c.text, c.mode), c.answer)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << " mode "
        << c.mode;
  }
  // A null text is no user name either.
  EXPECT_FALSE(frm_IsUserPaperName(&settings_, &printer_data_, nullptr, FRM_STORED_USER_NAMES));
  // Names that cannot be read are no names.
  EXPECT_FALSE(frm_IsUserPaperName(nullptr, nullptr, u"Label", FRM_STORED_USER_NAMES));
}

}  // namespace
