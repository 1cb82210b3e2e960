// The spooler's forms as the model's paper codes.
#include "stores/pds.h"

#include "ddd_db_fixture.h"

namespace {

using PdsFormsTest = ddb_testing::M640xeStoreTest;

// Checks how the spooler's form numbers become names and paper codes. Numbers start at 1 and
// follow the order of the list pds_EnumForms returns, so its count is the last valid number. The
// tests enumerate for that count alone and free the list at once.
TEST_F(PdsFormsTest, FormNamesByNumber) {
  LPWSTR name = nullptr;
  ASSERT_EQ(pds_GetFormName(printer_, 9, &name), PDS_OK);
  EXPECT_EQ(ddb_testing::Take(name), u"A4");
  DWORD count = 0;
  DWORD bytes = 0;
  FORM_INFO_1W* forms = nullptr;
  ASSERT_EQ(pds_EnumForms(printer_, &forms, &bytes, &count), PDS_OK);
  GlobalFree(forms);
  // One past the end is the first number without a form. The name must be set to null, since it
  // still holds the earlier pointer.
  EXPECT_EQ(pds_GetFormName(printer_, count + 1, &name), PDS_NOT_FOUND);
  EXPECT_EQ(name, nullptr);
  // A missing output pointer is reported with the PDS_NO_MEMORY code, not with one of its own.
  EXPECT_EQ(pds_GetFormName(printer_, 1, nullptr), PDS_NO_MEMORY);
  EXPECT_EQ(pds_DupFormName(printer_, 0), nullptr);
  EXPECT_EQ(pds_FormIndexToPaperCode(42), 42u);
}

TEST_F(PdsFormsTest, FormsMapToTheModelsPapers) {
  // A user form named like a paper of the model maps to that paper.
  FORM_INFO_1W form{
      0, const_cast<LPWSTR>(u"User Defined Size"), {100000, 150000}, {0, 0, 100000, 150000}};
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&form)));
  DWORD count = 0;
  DWORD bytes = 0;
  FORM_INFO_1W* forms = nullptr;
  ASSERT_EQ(pds_EnumForms(printer_, &forms, &bytes, &count), PDS_OK);
  GlobalFree(forms);

  EXPECT_TRUE(pds_IsModelPaper(printer_, 9));
  EXPECT_FALSE(pds_IsModelPaper(printer_, 8));
  WORD code = 0;
  ASSERT_EQ(pds_FormToModelPaper(printer_, 9, &code), PDS_OK);
  EXPECT_EQ(code, 9) << "a built-in form the model knows";
  // The added form is last in the list, so the count is its number. That number is no paper code
  // of the model, and the match is made by name, giving 262.
  ASSERT_EQ(pds_FormToModelPaper(printer_, count, &code), PDS_OK);
  EXPECT_EQ(code, 262) << "the paper carrying the user form's name";
  EXPECT_NE(pds_FormToModelPaper(printer_, 8, &code), PDS_OK) << "no paper carries the name A3";
}

}  // namespace
