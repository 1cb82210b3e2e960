// The external index interface: indices to settings, numbers, ANSI texts,
// the write-only secrets, font records and the UserSettingInfo record, with
// the answers for everything a caller can get wrong.
#include "ddmid.h"
#include "scr_bytes.h"
#include "store_fixture.h"
#include "usi_layout.h"

#include <platform/control/sysinfo.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace setstore_test {
namespace {

// The context handed to the DMA_ functions points at the same buffers the store helpers use, so a
// value written through an index can be checked with Get, and one written with Set can be read
// through an index.
class DmaExternal : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The texts below hold bytes above 0x7F, and their UTF-16 form depends on the code page: under
    // 1252, 0xE9 becomes U+00E9. Without a fixed page the comparisons would depend on whichever
    // page is in force.
    ctl::SetAnsiCodePage(1252);
    context_.settings = buffers_.settings.get();
    context_.printerData = buffers_.printer.get();
    std::strcpy(context_.name, "Caf\xE9");
  }
  // For a text the store gives a location and an offset, not characters, so the block is picked
  // first and the offset added. The string ends at the first NUL. A failed read gives a marker
  // that matches none of the expected texts.
  std::u16string Text(WORD ddmid) {
    const Read r = Get(ddmid);
    if (r.status != DMA_STATUS_OK) return u"<unread>";
    const BYTE* base = r.location == STORE_PRINTER ? buffers_.printer->bytes
                       : r.location == STORE_EXTENSION
                           ? buffers_.settings->extension.bytes
                           : reinterpret_cast<const BYTE*>(buffers_.settings.get());
    return reinterpret_cast<const char16_t*>(base + r.value);
  }

  DmaContext context_{};
};

TEST_F(DmaExternal, TheModuleExportsTheEightFunctions) {
  for (const char* name : {"DMA_GetValue", "DMA_SetValue", "DMA_GetStringData", "DMA_SetStringData",
                           "DMA_GetLogFontData", "DMA_SetLogFontData", "DMA_GetUserSettingInfo",
                           "DMA_SetUserSettingInfo"}) {
    EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
  }
}

TEST_F(DmaExternal, IndicesNameTheirSettings) {
  const struct {
    const char* name;
    DWORD index;
    INT result;
  } cases[] = {
      {"dmPaperWidth", 0x0A, DMA_OK},
      {"the high half does not count", 0x7777000A, DMA_OK},
      {"a gap in the table", 0x228, DMA_UNKNOWN_INDEX},
      {"another gap", 0x427, DMA_UNKNOWN_INDEX},
      {"index 0", 0, DMA_UNKNOWN_INDEX},
      {"a font record", 0x130, DMA_IS_FONT},
      {"a text", 0x131, DMA_IS_STRING},
      {"a secret", 0x9001, DMA_IS_STRING},
  };
  // -16 is stored in 16 bits as 0xFFF0. The read must give 0x0000FFF0 and not 0xFFFFFFF0, and the
  // 0xEEEEEEEE start value shows whether the upper half was really written.
  Set<SHORT>(DDMID_PAPER_WIDTH, VALTYPE_SHORT, SHORT(-16));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD value = 0xEEEEEEEE;
    EXPECT_EQ(DMA_GetValue(&context_, c.index, &value), c.result);
    if (c.result == DMA_OK) {
      EXPECT_EQ(value, 0xFFF0u) << "zero-extended";
    }
  }
  DWORD value = 0;
  EXPECT_EQ(DMA_GetValue(&context_, 0x0A, nullptr), DMA_FAILED);
  DmaContext noDevmode = context_;
  noDevmode.settings = nullptr;
  EXPECT_EQ(DMA_GetValue(&noDevmode, 0x0A, &value), DMA_FAILED);
  // An unknown index is reported as such even without a settings buffer, so the index is looked up
  // before the buffer is checked.
  EXPECT_EQ(DMA_GetValue(&noDevmode, 0x228, &value), DMA_UNKNOWN_INDEX);

  // Written as the setting is stored, with the store's dependent writes.
  ASSERT_EQ(DMA_SetValue(&context_, 0x07, 2), DMA_OK);  // orientation
  EXPECT_EQ(Get(DDMID_ORIENTATION).value, 2u);
  ASSERT_EQ(DMA_SetValue(&context_, 0x10B, 0), DMA_OK);  // binding edge 267
  EXPECT_EQ(Get(DDMID_BINDING_CODE).value, 0u);
  EXPECT_EQ(DMA_SetValue(&context_, 0x10B, 99), DMA_FAILED) << "no binding code for 99";
  EXPECT_EQ(DMA_SetValue(&context_, 0x131, 1), DMA_IS_STRING);
}

TEST_F(DmaExternal, TextsInTheAnsiCodePage) {
  DWORD size = 0;
  EXPECT_EQ(DMA_GetStringData(&context_, 0x131, nullptr, &size), DMA_BUFFER_SMALL);
  EXPECT_EQ(size, 32u) << "half the field of 64 bytes";
  size = 0;
  EXPECT_EQ(DMA_GetStringData(&context_, 0x149, nullptr, &size), DMA_BUFFER_SMALL);
  // Text 0x149 is kept as bytes, so its whole field of 49 counts; the one above is UTF-16 and
  // needs two bytes for a character.
  EXPECT_EQ(size, 49u);

  ASSERT_EQ(DMA_SetStringData(&context_, 0x131, "Caf\xE9 au lait", 14), DMA_OK);
  EXPECT_EQ(Text(305), u"Caf\u00E9 au lait");
  char text[32] = {};
  // One byte short of the field is refused although the text with its NUL would fit in 31: room is
  // judged by the field and not by the text stored in it.
  size = 31;
  EXPECT_EQ(DMA_GetStringData(&context_, 0x131, text, &size), DMA_BUFFER_SMALL);
  size = 32;
  ASSERT_EQ(DMA_GetStringData(&context_, 0x131, text, &size), DMA_OK);
  EXPECT_STREQ(text, "Caf\xE9 au lait");
  const std::string tooLong(32, 'x');
  EXPECT_EQ(DMA_SetStringData(&context_, 0x131, tooLong.c_str(), 33), DMA_TOO_LONG);
  EXPECT_EQ(Text(305), u"Caf\u00E9 au lait") << "left as it was";
  EXPECT_EQ(DMA_SetStringData(&context_, 0x131, nullptr, 4), DMA_FAILED);
  EXPECT_EQ(DMA_SetStringData(&context_, 0x0A, "x", 2), DMA_NOT_MATCHING);
  EXPECT_EQ(DMA_SetStringData(&context_, 0x130, "x", 2), DMA_IS_FONT);
  EXPECT_EQ(DMA_GetStringData(&context_, 0x131, nullptr, &size), DMA_FAILED)
      << "no text but a size";

  // The 49-byte field is kept byte for byte; only what the caller gives is read.
  ASSERT_EQ(DMA_SetStringData(&context_, 0x149, "raw", 4), DMA_OK);
  // The array starts uninitialised, so the NULs found after the text and at its last byte must
  // come from the call: it hands out the whole field.
  char raw[49];
  size = 49;
  ASSERT_EQ(DMA_GetStringData(&context_, 0x149, raw, &size), DMA_OK);
  EXPECT_EQ(std::memcmp(raw, "raw\0\0\0", 6), 0);
  EXPECT_EQ(raw[48], 0);
  EXPECT_EQ(DMA_SetStringData(&context_, 0x149, std::string(50, 'r').c_str(), 50), DMA_TOO_LONG);
}

TEST_F(DmaExternal, SecretsAreStoredScrambledAndNeverHandedBack) {
  ASSERT_EQ(DMA_SetStringData(&context_, 0x9001, "abc", 4), DMA_OK);
  // "abc" XORed with the scrambler's key, in base64.
  BYTE key[4];
  // The expected text is built from the key the scrambler reports, so the check holds for whatever
  // key is in use. Three bytes give exactly four base64 characters without padding.
  scr_GetKey(key);
  const BYTE scrambled[3] = {BYTE('a' ^ key[0]), BYTE('b' ^ key[1]), BYTE('c' ^ key[2])};
  char encoded[5] = {};
  INT produced = 0;
  ASSERT_EQ(scr_Base64Encode(scrambled, 3, encoded, &produced, 4), SCR_OK);
  EXPECT_EQ(Text(5159), std::u16string(encoded, encoded + 4));

  char text[32] = {};
  DWORD size = sizeof text;
  EXPECT_EQ(DMA_GetStringData(&context_, 0x9001, text, &size), DMA_FAILED);
  size = 0;
  EXPECT_EQ(DMA_GetStringData(&context_, 0x9001, nullptr, &size), DMA_BUFFER_SMALL);
  // Room for 12 characters and a NUL, which matches the refusal of 13 characters further down;
  // 0x9005 takes 20 in the same way.
  EXPECT_EQ(size, 13u);
  size = 0;
  EXPECT_EQ(DMA_GetStringData(&context_, 0x9005, nullptr, &size), DMA_BUFFER_SMALL);
  EXPECT_EQ(size, 21u);

  const std::string twenty(20, 's');
  const std::string twentyOne(21, 's');
  EXPECT_EQ(DMA_SetStringData(&context_, 0x9005, twentyOne.c_str(), 22), DMA_TOO_LONG);
  EXPECT_EQ(DMA_SetStringData(&context_, 0x9005, twenty.c_str(), 21), DMA_OK);
  // Base64 turns each started group of 3 bytes into 4 characters: 20 bytes make 7 groups, so 28.
  EXPECT_EQ(Text(1858).size(), 28u) << "20 bytes in base64";
  EXPECT_EQ(DMA_SetStringData(&context_, 0x9001, std::string(13, 'p').c_str(), 14), DMA_TOO_LONG);
  ASSERT_EQ(DMA_SetStringData(&context_, 0x9001, "", 1), DMA_OK);
  EXPECT_EQ(Text(5159), u"");
}

TEST_F(DmaExternal, FontRecordsInTheAnsiForm) {
  DWORD size = 0;
  EXPECT_EQ(DMA_GetLogFontData(&context_, 0x130, nullptr, &size), DMA_BUFFER_SMALL);
  // LOGFONTA is 28 bytes of numbers and a face name of 32 bytes; the stored LOGFONTW takes 92
  // because its name has two bytes a character.
  EXPECT_EQ(size, 60u);
  size = 5;
  EXPECT_EQ(DMA_GetLogFontData(&context_, 0x130, nullptr, &size), DMA_FAILED);
  EXPECT_EQ(DMA_GetLogFontData(&context_, 0x131, nullptr, &size), DMA_IS_STRING);
  EXPECT_EQ(DMA_GetLogFontData(&context_, 0x0A, nullptr, &size), DMA_NOT_MATCHING);

  LOGFONTA font{};
  font.lfHeight = 0x12340000 - 48;  // only the low half counts
  font.lfWeight = 700;
  font.lfItalic = 1;
  font.lfCharSet = 2;
  std::strcpy(font.lfFaceName, "Sans \xC9");
  EXPECT_EQ(DMA_SetLogFontData(&context_, 0x130, &font, 61), DMA_TOO_LONG);
  ASSERT_EQ(DMA_SetLogFontData(&context_, 0x130, &font, 60), DMA_OK);
  LOGFONTA back{};
  size = 59;
  EXPECT_EQ(DMA_GetLogFontData(&context_, 0x130, &back, &size), DMA_BUFFER_SMALL);
  size = 60;
  ASSERT_EQ(DMA_GetLogFontData(&context_, 0x130, &back, &size), DMA_OK);
  // 0x12340000 - 48 is 0x1233FFD0; its low half 0xFFD0, sign-extended, is -48.
  EXPECT_EQ(back.lfHeight, -48);
  EXPECT_EQ(back.lfWeight, 700);
  EXPECT_EQ(back.lfItalic, 1);
  EXPECT_EQ(back.lfCharSet, 2);
  EXPECT_STREQ(back.lfFaceName, "Sans \xC9");
}

TEST_F(DmaExternal, TheUserSettingInfoRecordGoesBothWays) {
  DWORD size = 0;
  EXPECT_EQ(DMA_GetUserSettingInfo(&context_, nullptr, &size), DMA_BUFFER_SMALL);
  EXPECT_EQ(size, 980u);
  size = 5;
  EXPECT_EQ(DMA_GetUserSettingInfo(&context_, nullptr, &size), DMA_FAILED);
  BYTE record[980];
  size = 979;
  EXPECT_EQ(DMA_GetUserSettingInfo(&context_, record, &size), DMA_BUFFER_SMALL);

  *buffers_.printer = PrinterData{};
  ASSERT_EQ(SetText(5129, u"Finance", 16), DMA_STATUS_OK);
  ASSERT_EQ(SetText(5150, u"alice", 12), DMA_STATUS_OK);
  ASSERT_EQ(Set<WORD>(5146, VALTYPE_WORD, 0x1234), DMA_STATUS_OK);
  size = sizeof record;
  ASSERT_EQ(DMA_GetUserSettingInfo(&context_, record, &size), DMA_OK);
  EXPECT_EQ(usi::ReadWord(record), 3);
  // The name at offset 8 comes from the context, not from PrinterData, which was cleared before
  // and given only the three settings above.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record + 8)), u"Caf\u00E9");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record + 74)), u"Finance");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record + 432)), u"alice");
  EXPECT_EQ(usi::ReadWord(record + 134), 0x1234);

  // Into another block, and a version-1 record into it.
  *buffers_.printer = PrinterData{};
  ASSERT_EQ(DMA_SetUserSettingInfo(&context_, record), DMA_OK);
  EXPECT_EQ(Text(5129), u"Finance");
  EXPECT_EQ(Text(5150), u"alice");
  // The initialiser sets the first byte and clears the rest, so the version word reads 1. This
  // layout keeps the 5150 text at 72 and the 5129 text at 164, where version 3 has them at 432 and
  // 74.
  BYTE v1[usi::kV1Size] = {1};
  std::memcpy(v1 + 72, u"bob", 8);
  std::memcpy(v1 + 164, u"Sales", 12);
  ASSERT_EQ(DMA_SetUserSettingInfo(&context_, v1), DMA_OK);
  EXPECT_EQ(Text(5150), u"bob");
  EXPECT_EQ(Text(5129), u"Sales");
  BYTE v4[usi::kSize] = {4};
  // An unknown version is refused before the block is touched.
  EXPECT_EQ(DMA_SetUserSettingInfo(&context_, v4), DMA_FAILED);
  EXPECT_EQ(Text(5150), u"bob") << "left as it was";
  EXPECT_EQ(DMA_SetUserSettingInfo(&context_, nullptr), DMA_FAILED);
  DmaContext noBlock = context_;
  noBlock.printerData = nullptr;
  EXPECT_EQ(DMA_SetUserSettingInfo(&noBlock, record), DMA_FAILED);
  size = sizeof record;
  EXPECT_EQ(DMA_GetUserSettingInfo(&noBlock, record, &size), DMA_FAILED);
}

}  // namespace
}  // namespace setstore_test
