// Stored texts: inverted ANSI texts and references to string resources of
// the description's libraries, and the scratch buffers they go through.
#include "ddd_fixture.h"
#include "description/ddd_internal.h"

#include <cstring>

namespace {

using ddd_testing::DescriptionTest;
using ddd_testing::Header;
using ddd_testing::Take;

class DddTextsTest : public DescriptionTest {
 protected:
  // Opens a description whose named text 0 is the given text source and
  // whose resource libraries are the given list.
  WORD OpenWithText(const std::string& text,
                    const std::string& libraries = "[m640xers.dll, other.dll]") {
    return Open(Header() + "attributes:\n  named_text_0: " + text + "\n  named_text_1: " + text +
                "\n  resource_libraries: " + libraries + "\n");
  }

  // Puts raw stored bytes into the (unread) header text field and reads
  // them back as a stored text.
  WORD ReadRaw(const std::vector<BYTE>& bytes, std::u16string* text, DWORD* length) {
    std::memcpy(model.data, bytes.data(), bytes.size());
    model.cursor = 0;
    LPWSTR result = nullptr;
    *length = static_cast<DWORD>(bytes.size());
    WORD status = ddd_ReadText(&model, &result, length);
    *text = Take(result);
    return status;
  }
};

TEST_F(DddTextsTest, TextForms) {
  ASSERT_FALSE(ctl::InstallModule("m640xers", u"C:\\Drivers", u"other.dll").empty());
  struct {
    const char* source;
    const char16_t* expected;
    // clang-format off
  } cases[] = {
      {"ab", u"ab"},
      {"\"\"", u""},
      {"\"\u00c4 \u20ac\"", u"\u00c4 \u20ac"},              // code page 1252
      {"{res: 1000}", u"Paper Size"},                      // library 1
      {"{res: 1001, text: Fallback}", u"Orientation"},
      {"{res: 4242, text: Fallback}", u""},                // a missing string is empty
      {"{res: 1002, lib: 2}", u"Copies"},                  // element 1 of item 35
      {"{res: 1002, lib: 3, text: No library}", u"No library"},
  };
  // clang-format on
  for (const auto& c : cases) {
    ASSERT_EQ(OpenWithText(c.source), DDD_OK) << c.source;
    LPWSTR text = nullptr;
    EXPECT_EQ(ddd_GetNamedString(&model, 0, &text), DDD_OK) << c.source;
    EXPECT_EQ(Take(text), c.expected) << c.source;
    ddd_ClosePair(&model, &companion);
  }
}

TEST_F(DddTextsTest, RawStoredBytes) {
  ASSERT_EQ(OpenWithText("x"), DDD_OK);
  struct {
    const char* name;
    std::vector<BYTE> bytes;
    WORD status;
    const char16_t* expected;
    DWORD length;
    // clang-format off
  } cases[] = {
      {"inverted ab", {0x9E, 0x9D, 0xFF}, 0, u"ab", 6},
      {"terminator before the end", {0x9E, 0xFF, 0x9D, 0xFF}, 0, u"a", 4},
      {"reference of library 1, string 1000", {0xFF, 0xFF, 0x01, 0x00, 0xE8, 0x03, 0x00}, 0, u"Paper Size", 22},
      // Five bytes ending in 0 are no reference: read as inverted bytes.
      {"five-byte reference", {0xBE, 0xFF, 0x01, 0x00, 0x00}, 0, u"A", 4},
      {"reference with string 0", {0xBE, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00}, 0, u"A", 4},
      {"no inverted terminator", {0x9E, 0x9D, 0x9C}, 1, u"", 0},
      {"reference to a missing string", {0x9E, 0x01, 0x00, 0x01, 0x00, 0x00}, 0, u"", 2},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::u16string text;
    DWORD length = 0;
    WORD status = ReadRaw(c.bytes, &text, &length);
    EXPECT_EQ(status, c.status) << c.name;
    if (c.status == 0 && c.length != 0) {
      EXPECT_EQ(text, c.expected) << c.name;
      EXPECT_EQ(length, c.length) << c.name;
    }
  }
}

TEST_F(DddTextsTest, MissingOwnLibrarySwitchesResourceTextsOff) {
  ASSERT_EQ(OpenWithText("{res: 1000, text: Fallback}", "[missing.dll]"), DDD_OK);
  LPWSTR text = nullptr;
  ASSERT_EQ(ddd_GetNamedString(&model, 0, &text), DDD_OK);
  EXPECT_EQ(Take(text), u"Fallback");
  EXPECT_FALSE(model.cache->resourceTexts);
  // Installing the library now changes nothing for this pair.
  ASSERT_FALSE(ctl::InstallModule("m640xers", u"C:\\Drivers", u"missing.dll").empty());
  ASSERT_EQ(ddd_GetNamedString(&model, 1, &text), DDD_OK);
  EXPECT_EQ(Take(text), u"Fallback");
}

TEST_F(DddTextsTest, LibraryNamesArePlainFileNames) {
  for (const char* libraries : {"[\"..\\\\Windows\\\\m640xers.dll\"]",
                                "[\"C:\\\\Drivers\\\\m640xers.dll\"]", "[\"sub/m640xers.dll\"]"}) {
    ASSERT_EQ(OpenWithText("{res: 1000, text: Fallback}", libraries), DDD_OK) << libraries;
    LPWSTR text = nullptr;
    ASSERT_EQ(ddd_GetNamedString(&model, 0, &text), DDD_OK);
    EXPECT_EQ(Take(text), u"Fallback") << libraries;
    ddd_ClosePair(&model, &companion);
  }
}

TEST_F(DddTextsTest, OwnLibraryIsLoadedOnceForThePair) {
  ASSERT_EQ(OpenWithText("{res: 1000}"), DDD_OK);
  EXPECT_EQ(model.cache->library, nullptr);
  EXPECT_EQ(ddd_LoadResourceModule(&model), DDD_OK);
  HMODULE library = model.cache->library;
  ASSERT_NE(library, nullptr);
  LPWSTR text = nullptr;
  ASSERT_EQ(ddd_GetNamedString(&model, 0, &text), DDD_OK);
  EXPECT_EQ(Take(text), u"Paper Size");
  EXPECT_EQ(model.cache->library, library);
}

TEST_F(DddTextsTest, ScratchBuffers) {
  ASSERT_EQ(OpenWithText("x"), DDD_OK);
  BYTE* held[4];
  for (auto& b : held) {
    b = ddd_TakeScratchBuffer(&model, 0);
    ASSERT_NE(b, nullptr);
  }
  EXPECT_EQ(ddd_TakeScratchBuffer(&model, 10), nullptr);
  // With every buffer held no text can be read.
  LPWSTR text = nullptr;
  EXPECT_EQ(ddd_GetNamedString(&model, 0, &text), DDD_NO_MEMORY);
  ddd_ReleaseScratchBuffer(&model, held[2]);
  EXPECT_EQ(ddd_TakeScratchBuffer(&model, 100), held[2]);  // reused
  ddd_ReleaseScratchBuffer(&model, held[2]);
  BYTE* big = ddd_TakeScratchBuffer(&model, 5000);  // grown
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(model.cache->slots[2].capacity, 5000u);
  std::memset(big, 0xAB, 5000);
  for (BYTE* b : {held[0], held[1], big, held[3]}) ddd_ReleaseScratchBuffer(&model, b);
  ASSERT_EQ(ddd_GetNamedString(&model, 0, &text), DDD_OK);
  EXPECT_EQ(Take(text), u"x");
}

}  // namespace
