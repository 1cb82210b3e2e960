// Chunked printer-data values: chunk boundaries, limits, reads into a
// caller's buffer, deletion, and the font substitution table.
#include "stores/pds.h"

#include "description/ddd_db.h"

#include "ddd_db_fixture.h"

#include <platform/control/spool.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Checks how a block is stored in printer data as a size value plus numbered chunks of up to 768
// bytes, and how it is read back and deleted. StoredBytes looks at the raw values behind the pds
// calls, so tests can see single chunks, and Pattern supplies data in which a misplaced chunk
// shows. The size value governs everything: reading and deletion go by its count, and damage to it
// or to a chunk makes the read fail. The last two tests cover the font substitution table, which
// is stored the same way and must also end inside its own bytes.
class PdsChunksTest : public ddb_testing::M640xeStoreTest {
 protected:
  // Length of printer data value name; -1 when it is missing.
  long StoredBytes(const std::u16string& name) {
    DWORD type = 0;
    DWORD needed = 0;
    const DWORD status = GetPrinterDataW(printer_, name.c_str(), &type, nullptr, 0, &needed);
    // Asking with no buffer normally gives ERROR_MORE_DATA along with the length, so that status
    // means the value exists.
    return status == ERROR_MORE_DATA || status == ERROR_SUCCESS ? long(needed) : -1;
  }

  // Plain i * 7 would repeat every 256 bytes and make all 768-byte chunks alike. Adding i / 256
  // shifts each run: byte 0 is 0 and byte 768, the first of the second chunk, is 3, so swapped or
  // repeated chunks are noticed.
  static std::vector<BYTE> Pattern(size_t n) {
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = BYTE(i * 7 + i / 256);
    return bytes;
  }
};

// The last chunk holds just the remainder. 4472 bytes are 5 * 768 = 3840 plus 632, so six chunks,
// and an exact multiple gets no empty chunk after it.
TEST_F(PdsChunksTest, BlocksAreCutInto768ByteChunks) {
  const struct {
    const char* name;
    DWORD length;
    std::vector<long> chunks;
  } cases[] = {
      {"one byte", 1, {1}},
      {"exactly one chunk", 768, {768}},
      {"one byte over", 769, {768, 1}},
      {"PrinterData block", 4472, {768, 768, 768, 768, 768, 632}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<BYTE> data = Pattern(c.length);
    ASSERT_TRUE(pds_WriteValue(printer_, data.data(), c.length, PDS_PRINTER_DATA));
    // The size value is a DWORD holding the length of the whole block in bytes, not the number of
    // chunks.
    EXPECT_EQ(StoredBytes(u"PrinterDataSize"), 4);
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      // Chunk numbers start at 1. Adding i to the character '1' works up to nine chunks, and the
      // longest case has six.
      EXPECT_EQ(StoredBytes(u"PrinterData" + std::u16string(1, char16_t(u'1' + i))), c.chunks[i])
          << i;
    }
    DWORD length = 0;
    void* block = nullptr;
    // With FALSE the read allocates the block itself, and the caller releases it with GlobalFree.
    ASSERT_TRUE(pds_ReadValue(printer_, &length, PDS_PRINTER_DATA, &block, FALSE));
    ASSERT_EQ(length, c.length);
    EXPECT_EQ(std::vector<BYTE>(static_cast<BYTE*>(block), static_cast<BYTE*>(block) + length),
              data);
    GlobalFree(block);
    ASSERT_TRUE(pds_DeleteValue(printer_, PDS_PRINTER_DATA));
    EXPECT_EQ(StoredBytes(u"PrinterDataSize"), -1);
    EXPECT_EQ(StoredBytes(u"PrinterData1"), -1);
  }
}

// The limit is 99 chunks of 768 bytes, 76032 in all. The size value must still be missing after
// each refusal, so the one valid write comes after the loop.
TEST_F(PdsChunksTest, ArgumentsAndLimitsAreRefusedBeforeAnythingIsWritten) {
  const std::vector<BYTE> big = Pattern(PDS_MAX_BYTES + 1);
  const struct {
    const char* name;
    HANDLE printer;
    const void* data;
    DWORD length;
    INT kind;
  } cases[] = {
      {"one byte past 99 chunks", printer_, big.data(), PDS_MAX_BYTES + 1, PDS_PAPER_MARGINS},
      {"zero length", printer_, big.data(), 0, PDS_PAPER_MARGINS},
      {"kind 5", printer_, big.data(), 10, 5},
      {"negative kind", printer_, big.data(), 10, -1},
      {"no handle", nullptr, big.data(), 10, PDS_PAPER_MARGINS},
      {"no data", printer_, nullptr, 10, PDS_PAPER_MARGINS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(pds_WriteValue(c.printer, c.data, c.length, c.kind));
    EXPECT_EQ(StoredBytes(u"PaperMarginArraySize"), -1);
  }
  ASSERT_TRUE(pds_WriteValue(printer_, big.data(), PDS_MAX_BYTES, PDS_PAPER_MARGINS));
  // At exactly the limit, chunk 99 is full.
  EXPECT_EQ(StoredBytes(u"PaperMarginArray99"), 768);
}

TEST_F(PdsChunksTest, ACallersBufferIsNeverFilledPastItsCapacity) {
  const std::vector<BYTE> data = Pattern(5000);
  ASSERT_TRUE(pds_WriteValue(printer_, data.data(), DWORD(data.size()), PDS_PRINTER_DATA));
  // The buffer is 16 bytes longer than the capacity stated to the read, so a write past the end
  // lands in memory the test can inspect.
  std::vector<BYTE> buffer(4472 + 16, 0xEE);
  void* target = buffer.data();
  // With TRUE the length is the capacity of the caller's buffer on the way in. 5000 stored bytes
  // don't fit into 4472.
  DWORD length = 4472;
  EXPECT_FALSE(pds_ReadValue(printer_, &length, PDS_PRINTER_DATA, &target, TRUE));
  EXPECT_EQ(target, buffer.data());
  // Every byte must still be 0xEE: a block that doesn't fit is refused as a whole, not copied up
  // to the capacity.
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), BYTE(0xEE)), long(buffer.size()));

  buffer.resize(5000);
  // Growing the vector may move its storage, so the pointer has to be fetched again.
  target = buffer.data();
  length = 5000;
  ASSERT_TRUE(pds_ReadValue(printer_, &length, PDS_PRINTER_DATA, &target, TRUE));
  EXPECT_EQ(buffer, data);
}

TEST_F(PdsChunksTest, DamagedStoresFailToRead) {
  // 1000 bytes make two chunks, 768 and 232 bytes, so the second one can be damaged while the
  // first stays good.
  const std::vector<BYTE> data = Pattern(1000);
  // 76800 bytes, one chunk more than the 99 a write accepts.
  const DWORD huge = 100 * 768;
  const DWORD zero = 0;
  const struct {
    const char* name;
    std::function<void(HANDLE)> damage;
  } cases[] = {
      {"missing chunk", [](HANDLE p) { DeletePrinterDataW(p, u"FontSubTable2"); }},
      {"short chunk",
       [&](HANDLE p) { SetPrinterDataW(p, u"FontSubTable2", REG_BINARY, data.data(), 100); }},
      {"size of 100 chunks",
       [&](HANDLE p) {
         SetPrinterDataW(p, u"FontSubTableSize", REG_DWORD, reinterpret_cast<const BYTE*>(&huge),
                         4);
       }},
      {"zero size",
       [&](HANDLE p) {
         SetPrinterDataW(p, u"FontSubTableSize", REG_DWORD, reinterpret_cast<const BYTE*>(&zero),
                         4);
       }},
      {"size of two bytes",
       [&](HANDLE p) { SetPrinterDataW(p, u"FontSubTableSize", REG_BINARY, data.data(), 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writing the whole block again replaces the size value and both chunks, which undoes the
    // damage of the previous case.
    ASSERT_TRUE(pds_WriteValue(printer_, data.data(), DWORD(data.size()), PDS_FONT_SUB_TABLE));
    c.damage(printer_);
    DWORD length = 0;
    void* block = reinterpret_cast<void*>(1);
    EXPECT_FALSE(pds_ReadValue(printer_, &length, PDS_FONT_SUB_TABLE, &block, FALSE));
    // The pointer started as 1, so null here shows that the failing read cleared it and left the
    // caller nothing to release.
    EXPECT_EQ(block, nullptr);
  }
}

TEST_F(PdsChunksTest, DeletingANeverStoredFamilySucceedsAndLeavesLaterChunksAlone) {
  // Nothing stored counts as success, so a caller need not check for the value before deleting it.
  EXPECT_TRUE(pds_DeleteValue(printer_, PDS_USER_SETTING_INFO));
  // A shorter block written over a longer one leaves the old tail behind;
  // readers and deletion stop at the new count.
  const std::vector<BYTE> data = Pattern(2000);
  ASSERT_TRUE(pds_WriteValue(printer_, data.data(), 2000, PDS_USER_SETTING_INFO));
  ASSERT_TRUE(pds_WriteValue(printer_, data.data(), 10, PDS_USER_SETTING_INFO));
  ASSERT_TRUE(pds_DeleteValue(printer_, PDS_USER_SETTING_INFO));
  EXPECT_EQ(StoredBytes(u"UserSettingInfo1"), -1);
  // 2000 bytes made chunks of 768, 768 and 464. The 10-byte write replaced the first only, and
  // deletion by the new count removed just that one, so the third still has 464 bytes.
  EXPECT_EQ(StoredBytes(u"UserSettingInfo3"), 2000 - 2 * 768);
}

TEST_F(PdsChunksTest, FontSubstitutionTable) {
  const char16_t empty[] = u"\0";
  // An empty table is a lone NUL, 2 bytes. The count stops at that first empty string although the
  // bound allows more.
  EXPECT_EQ(pds_FontSubTableBytes(empty, 64), 2u);
  const char16_t table[] = u"Arial\0Helvetica\0Times New Roman\0Times\0";
  const DWORD bytes = sizeof table;  // the literal's own NUL ends the table
  EXPECT_EQ(pds_FontSubTableBytes(table, bytes), bytes);
  // Taking off 2 bytes removes the final NUL, which leaves no end mark within the bound, and 0
  // reports that.
  EXPECT_EQ(pds_FontSubTableBytes(table, bytes - 2), 0u) << "a table must end inside its bytes";

  ASSERT_TRUE(pds_WriteFontSubTable(printer_, table));
  EXPECT_EQ(StoredBytes(u"FontSubTable1"), long(bytes));
  LPWSTR read = pds_ReadFontSubTable(printer_);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(std::u16string(read, bytes / 2), std::u16string(table, bytes / 2));
  GlobalFree(read);

  // A stored table that does not end inside its own bytes is not handed out.
  const char16_t cut[] = {u'A', u'r', u'i', u'a', u'l'};
  ASSERT_TRUE(pds_WriteValue(printer_, cut, sizeof cut, PDS_FONT_SUB_TABLE));
  EXPECT_EQ(pds_ReadFontSubTable(printer_), nullptr);
}

// The model's device fonts stand in for Arial, Courier New and Times New Roman.
TEST_F(PdsChunksTest, FontSubstitutionTableFallsBackToTheModelDefault) {
  const char16_t pairs[] = u"Arial\0Helvetica\0Courier New\0Courier\0Times New Roman\0Times\0";
  // The explicit length keeps the NULs between the names, where a plain string constructor would
  // stop after "Arial". The literal's own NUL is left out, as the table helper leaves it out too.
  const std::u16string modelDefault(pairs, std::size(pairs) - 1);
  auto stored = [&]() { return StoredBytes(u"FontSubTableSize") != -1; };
  // Takes over the block: copies its text without the final NUL and then frees it, so each call
  // below can pass a fresh result straight in. A null block gives an empty text.
  auto table = [&](LPWSTR block) {
    const DWORD bytes = block != nullptr ? pds_FontSubTableBytes(block, 4096) : 0;
    std::u16string text =
        block != nullptr ? std::u16string(block, bytes / 2 - 1) : std::u16string();
    if (block != nullptr) GlobalFree(block);
    return text;
  };

  // Nothing stored: the default is built from the description, not written.
  EXPECT_EQ(table(pds_LoadFontSubTable(printer_)), modelDefault);
  EXPECT_FALSE(stored());

  DescriptionDb* db = ddd_OpenForPrinter(printer_);
  ASSERT_NE(db, nullptr);
  // Unlike the load above, this call writes the default into printer data, so a plain read finds
  // it afterwards.
  ASSERT_TRUE(pds_EnsureFontSubTable(printer_, db));
  EXPECT_TRUE(stored());
  EXPECT_EQ(table(pds_ReadFontSubTable(printer_)), modelDefault);

  // A table the user changed stays as it is, and is what loads.
  const char16_t own[] = u"Courier New\0Helvetica\0";
  ASSERT_TRUE(pds_WriteFontSubTable(printer_, own));
  ASSERT_TRUE(pds_EnsureFontSubTable(printer_, db));
  EXPECT_EQ(table(pds_LoadFontSubTable(printer_)), std::u16string(own, sizeof own / 2 - 1));
  ddd_CloseDb(db);

  // Without description data nothing can be made.
  ASSERT_TRUE(pds_DeleteValue(printer_, PDS_FONT_SUB_TABLE));
  EXPECT_FALSE(pds_EnsureFontSubTable(printer_, nullptr));
  EXPECT_FALSE(stored());
  EXPECT_EQ(pds_LoadFontSubTable(nullptr), nullptr);
}

}  // namespace
