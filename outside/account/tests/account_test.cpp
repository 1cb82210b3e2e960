// The account management tool created by its class identifier as the
// user-interface plug-in creates it: the language, the field rules as the
// plug-in builds them, and the prompt's answer as the user gives it.
#include "acctool.h"

#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr char16_t kFolder[] = u"C:\\Program Files\\Vorn\\Account";

// tool_ makes the plug-in's COM calls, while Reply and Calls use the module's plain exports to
// script the user and read the record. Both sides meet in the module's one static state.
class AccountToolTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    const std::u16string path = ctl::InstallModule("account", kFolder);
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(ctl::RegisterInprocServer(CLSID_AccountTool, path), static_cast<DWORD>(ERROR_SUCCESS));
    // The test's own hold on the module, for the user's side of it.
    module_ = LoadLibraryW(path.c_str());
    ASSERT_NE(module_, nullptr);
    // That state outlives any one tool object, so it is cleared before the test's first call.
    Export<void (*)()>("account_Reset")();
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(CoCreateInstance(CLSID_AccountTool, nullptr, CLSCTX_INPROC_SERVER, IID_IAccountTool,
                               reinterpret_cast<void**>(&tool_)),
              S_OK);
  }
  // This runs even when an assertion stops SetUp early, hence the null checks. The tool is
  // released before the module is freed, because Release runs code inside it.
  void TearDown() override {
    if (tool_ != nullptr) tool_->Release();
    CoUninitialize();
    if (module_ != nullptr) FreeLibrary(module_);
    PlatformTest::TearDown();
  }

  // F must match the export's real signature: the cast hides any mismatch.
  template <typename F>
  F Export(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  void Reply(const std::string& entries, HRESULT result) {
    Export<void (*)(const char*, DWORD, HRESULT)>("account_SetReply")(
        entries.data(), static_cast<DWORD>(entries.size()), result);
  }
  std::string Calls() {
    char text[2048] = {};
    Export<DWORD (*)(char*, DWORD)>("account_Calls")(text, sizeof text);
    return text;
  }
  // The rules the plug-in gives the three fields, each list a multi-string.
  void GiveRules() {
    // The tool takes any CodeRange that is not empty and only records it; answers are not checked
    // against it.
    const std::u16string codes = u"CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc";
    const struct {
      const char16_t* field;
      std::u16string rules;
    } fields[] = {
        {u"UserID", codes + u'\0' + u"ValidLength=1-32" + u'\0' + u"NullValid=False" + u'\0'},
        {u"Password", codes + u'\0' + u"ValidLength=4-12" + u'\0' + u"NullValid=True" + u'\0'},
        {u"AccountID", codes + u'\0' + u"ValidLength=0-32" + u'\0' + u"NullValid=True" + u'\0'},
    };
    // Each list holds the NUL after its last rule, and c_str() supplies the second NUL that ends
    // the multi-string. A failed ASSERT leaves only GiveRules, not the calling test.
    for (const auto& f : fields) ASSERT_EQ(tool_->SetFieldRules(f.field, f.rules.c_str()), S_OK);
  }

  HMODULE module_ = nullptr;
  IAccountTool* tool_ = nullptr;
};

TEST_F(AccountToolTest, AConfirmedPromptAnswersTheEntriesTheUserGave) {
  EXPECT_EQ(tool_->SetLanguage(1041), S_OK);
  GiveRules();
  // The length is explicit because the text holds NULs: 12 + 11 + 16 bytes for the entries and 1
  // for the empty one make 40. The empty AccountID passes through NullValid=True.
  Reply(std::string("UserID=jdoe\0AccountID=\0Password=s3cret\0\0", 40), S_OK);
  char answer[1024];
  std::memset(answer, 'x', sizeof answer);
  ASSERT_EQ(tool_->Prompt(nullptr, u"UserID", answer, sizeof answer), S_OK);
  EXPECT_EQ(std::string(answer, 40), std::string("UserID=jdoe\0AccountID=\0Password=s3cret\0\0", 40));
  EXPECT_EQ(Calls(),
            "SetLanguage 1041\n"
            "SetFieldRules UserID CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc|ValidLength=1-32|NullValid=False -> 0\n"
            "SetFieldRules Password CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc|ValidLength=4-12|NullValid=True -> 0\n"
            "SetFieldRules AccountID CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc|ValidLength=0-32|NullValid=True -> 0\n"
            "Prompt UserID 1024 -> 0\n");
}

// The rules must be set first, since an entry whose field has none is accepted. An empty UserID
// fails on NullValid=False, "abc" has 3 characters where 4 are needed, and 33 exceeds 32. In the
// last case the answer needs 12 + 1 = 13 bytes but gets room for 12.
TEST_F(AccountToolTest, APromptIsNotConfirmedWhenTheUserCancelsOrBreaksARule) {
  GiveRules();
  struct Case {
    const char* name;
    std::string entries;
    HRESULT result;
    DWORD size;
    HRESULT want;
  };
  // clang-format off
  const Case cases[] = {
      {"cancelled",                 std::string("UserID=jdoe\0\0", 13), S_FALSE, 1024, S_FALSE},
      {"an empty user id",          std::string("UserID=\0\0", 9), S_OK, 1024, S_FALSE},
      {"a password too short",      std::string("UserID=jdoe\0Password=abc\0\0", 26), S_OK, 1024, S_FALSE},
      {"a user id too long",        "UserID=" + std::string(33, 'u') + std::string("\0\0", 2), S_OK, 1024, S_FALSE},
      {"an answer with no room",    std::string("UserID=jdoe\0\0", 13), S_OK, 12, E_INVALIDARG},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply(c.entries, c.result);
    char answer[1024];
    std::memset(answer, 'x', sizeof answer);
    EXPECT_EQ(tool_->Prompt(nullptr, u"UserID", answer, c.size), c.want);
    // Prompt copies its answer only when the result is still S_OK after the rule and size checks.
    EXPECT_EQ(answer[0], 'x') << "nothing written";
  }
}

TEST_F(AccountToolTest, RulesItDoesNotKnowAreRefused) {
  struct Case {
    const char* name;
    std::u16string rules;
  };
  // The last list is read for 1024 characters only, and that run of letters matches no known rule
  // name.
  const Case cases[] = {
      {"an unknown rule", std::u16string(u"MaxTries=3\0", 12)},
      {"a length backwards", std::u16string(u"ValidLength=9-1\0", 17)},
      {"a flag neither true nor false", std::u16string(u"NullValid=Maybe\0", 17)},
      {"no end within the limit", std::u16string(2000, u'A') + u'\0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tool_->SetFieldRules(u"UserID", c.rules.c_str()), E_INVALIDARG);
  }
  // The missing field name causes this refusal: an empty rule list by itself parses as valid.
  EXPECT_EQ(tool_->SetFieldRules(nullptr, u"\0"), E_INVALIDARG);
  // Another interface than the tool's is not answered.
  void* other = nullptr;
  EXPECT_EQ(tool_->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

}  // namespace
