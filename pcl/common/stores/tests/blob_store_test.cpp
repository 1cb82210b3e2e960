// Settings blobs in printer data, in the user's key and in transfer files,
// and the paths a transfer file may have.
#include "stores/blob.h"

#include "ddd_db_fixture.h"

#include <platform/control/files.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Checks that settings blobs survive a save and a load through three places: printer data, the
// user's key and a transfer file. Extension and DFaxList build input with a known layout, and the
// fixture's HostBytes reads a transfer file's raw bytes, so that tests can check its length or
// damage it. A transfer file has to be made by blob_CreateTransferFile before a save or load
// accepts its path. The remaining tests pin down what is refused: bad arguments, foreign paths and
// damaged files.
std::vector<BYTE> Extension(BYTE seed) {
  std::vector<BYTE> bytes(BLOB_EXTENSION_BYTES);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(seed + i * 3);
  bytes[0] = 0x20;  // the format word as stored
  bytes[1] = 0x50;
  return bytes;
}

// Builds a list whose length agrees with its own count: header plus entries times the entry size,
// with the entries filled with 0x5A. The count goes in as a low byte and a zero high byte, so this
// helper suits at most 255 entries.
std::vector<BYTE> DFaxList(WORD entries) {
  std::vector<BYTE> bytes(BLOB_DFAX_HEADER + entries * BLOB_DFAX_ENTRY, 0x5A);
  const char16_t tag[8] = u"DFAX001";
  // Seven characters and the closing NUL make 8 UTF-16 units, so the tag fills bytes 0 to 15 and
  // the count follows at 16.
  memcpy(bytes.data(), tag, 16);
  bytes[16] = BYTE(entries);
  bytes[17] = 0;
  return bytes;
}

class BlobStoreTest : public ddb_testing::M640xeStoreTest {
 protected:
  // Reads through the host's file system and not through the driver, so the result doesn't depend
  // on the code under test. A file that can't be opened gives an empty vector.
  std::vector<BYTE> HostBytes(const std::u16string& path) {
    std::ifstream in(ctl::HostPath(path), std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(BlobStoreTest, BlobsComeBackFromEveryPlace) {
  WCHAR file[MAX_PATH];
  ASSERT_TRUE(blob_CreateTransferFile(file));
  const std::vector<BYTE> extension = Extension(9);
  const std::vector<BYTE> dfax = DFaxList(2);
  const std::vector<BYTE> sheet = {1, 2, 3, 4, 5};
  // A path selects the transfer file, with store 0. Without a path the store number selects the
  // place.
  const struct {
    const char* name;
    LPCWSTR path;
    INT store;
  } cases[] = {{"printer data", nullptr, BLOB_STORE_PRINTER},
               {"per-user key", nullptr, BLOB_STORE_USER},
               {"transfer file", file, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(blob_SaveSettingsBlobs(printer_, c.path, c.store, dfax.data(), DWORD(dfax.size()),
                                       extension.data(), sheet.data(), DWORD(sheet.size())));
    std::vector<BYTE> read(BLOB_EXTENSION_BYTES);
    void* readFax = nullptr;
    void* readSheet = nullptr;
    DWORD sheetLength = 0;
    // The fax list comes back without a length, because the count inside the block gives its size.
    // The extension goes into the caller's buffer, while the other two blocks are allocated by the
    // load and belong to the caller, who releases them with GlobalFree.
    ASSERT_TRUE(blob_LoadSettingsBlobs(printer_, c.path, c.store, &readFax, read.data(), &readSheet,
                                       &sheetLength));
    EXPECT_EQ(read, extension);
    ASSERT_NE(readFax, nullptr);
    EXPECT_EQ(memcmp(readFax, dfax.data(), dfax.size()), 0);
    ASSERT_EQ(sheetLength, sheet.size());
    EXPECT_EQ(memcmp(readSheet, sheet.data(), sheet.size()), 0);
    GlobalFree(readFax);
    GlobalFree(readSheet);
  }
  // The file is a 24-byte header, the 3844-byte extension, 20 bytes ahead of the sheet data, the 5
  // sheet bytes and then the fax list. The damage test below cuts the file at offsets from this
  // layout.
  EXPECT_EQ(HostBytes(file).size(), 24 + 3844 + 20 + 5 + dfax.size());
}

// Without sheet data the save still stores a 20-byte record, and the load must report that record
// as no data rather than as a block of length 0.
TEST_F(BlobStoreTest, NoSheetDataStoresAnEmptyTmbInfo) {
  const std::vector<BYTE> extension = Extension(1);
  ASSERT_TRUE(blob_SaveSettingsBlobs(printer_, nullptr, BLOB_STORE_PRINTER, nullptr, 0,
                                     extension.data(), nullptr, 0));
  DWORD type = 0;
  DWORD size = 0;
  DWORD needed = 0;
  ASSERT_EQ(
      GetPrinterDataW(printer_, u"TMBInfoSize", &type, reinterpret_cast<BYTE*>(&size), 4, &needed),
      DWORD(ERROR_SUCCESS));
  EXPECT_EQ(size, 20u);
  std::vector<BYTE> read(BLOB_EXTENSION_BYTES);
  // Nonzero starting values show that the load itself sets both outputs. With null and 0 here, a
  // load that left them alone would pass as well.
  void* sheet = reinterpret_cast<void*>(1);
  DWORD sheetLength = 99;
  ASSERT_TRUE(blob_LoadSettingsBlobs(printer_, nullptr, BLOB_STORE_PRINTER, nullptr, read.data(),
                                     &sheet, &sheetLength));
  EXPECT_EQ(sheet, nullptr);
  EXPECT_EQ(sheetLength, 0u);
}

// The extension is required, while fax list and sheet data are optional. An optional block must be
// either absent or complete, so a pointer with length 0 is refused instead of being read as "no
// data".
TEST_F(BlobStoreTest, ArgumentsTheSaveRefuses) {
  const std::vector<BYTE> extension = Extension(1);
  const std::vector<BYTE> dfax = DFaxList(1);
  std::vector<BYTE> longFax = DFaxList(1);
  // The count still says one entry, so the length no longer equals header plus one entry.
  longFax.push_back(0);
  const BYTE sheet[1] = {7};
  EXPECT_FALSE(
      blob_SaveSettingsBlobs(printer_, nullptr, BLOB_STORE_USER, nullptr, 0, nullptr, nullptr, 0));
  EXPECT_FALSE(blob_SaveSettingsBlobs(printer_, nullptr, BLOB_STORE_USER, nullptr, 0,
                                      extension.data(), sheet, 0));
  EXPECT_FALSE(blob_SaveSettingsBlobs(printer_, nullptr, BLOB_STORE_USER, dfax.data(), 0,
                                      extension.data(), nullptr, 0));
  // Store number 4 is refused although all the other arguments are in order.
  EXPECT_FALSE(
      blob_SaveSettingsBlobs(printer_, nullptr, 4, nullptr, 0, extension.data(), nullptr, 0));
  EXPECT_FALSE(blob_SaveSettingsBlobs(nullptr, nullptr, BLOB_STORE_USER, nullptr, 0,
                                      extension.data(), nullptr, 0));
  EXPECT_FALSE(blob_SaveSettingsBlobs(printer_, nullptr, BLOB_STORE_USER, longFax.data(),
                                      DWORD(longFax.size()), extension.data(), nullptr, 0))
      << "a direct-fax list one byte longer than its count says";
}

TEST_F(BlobStoreTest, OnlyTheDriversOwnTransferFilesAreTouched) {
  WCHAR temp[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  ASSERT_GT(length, 0u);
  std::u16string folder(temp);
  // Keeps exactly one backslash between folder and file name, so that the cases below differ from
  // a proper path only where they mean to.
  if (folder.back() != u'\\') folder += u'\\';
  const std::u16string victim = u"C:\\Users\\victim.txt";
  // The folder has to be there before the victim file can be written. The result is ignored
  // because the folder may already exist.
  CreateDirectoryW(u"C:\\Users", nullptr);
  WriteFile(victim, "precious");
  WriteFile(folder + u"notes.tmp", "mine");
  const std::u16string cases[] = {
      victim,
      folder + u"notes.tmp",
      folder + u"QVS12.tmp.exe",
      folder + u"QVSZZ.tmp",
      folder + u"sub\\QVS1.tmp",
      folder + u"..\\QVS1.tmp",
      u"QVS1.tmp",
      u"\\\\server\\share\\QVS1.tmp",
      u"\\\\.\\pipe\\QVS1.tmp",
      u"\\\\?\\" + folder + u"QVS1.tmp",
      folder + u"QVS1.tmp",  // has the form, but does not exist
  };
  const std::vector<BYTE> extension = Extension(3);
  for (const std::u16string& path : cases) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    // Saving and loading must apply the same rule, so each path is tried in both directions.
    EXPECT_FALSE(blob_SaveSettingsBlobs(printer_, path.c_str(), 0, nullptr, 0, extension.data(),
                                        nullptr, 0));
    std::vector<BYTE> read(BLOB_EXTENSION_BYTES);
    EXPECT_FALSE(
        blob_LoadSettingsBlobs(printer_, path.c_str(), 0, nullptr, read.data(), nullptr, nullptr));
  }
  // The two files that do exist must keep their contents, which shows that a refused save neither
  // truncated nor overwrote them.
  EXPECT_EQ(ReadFile(victim), "precious");
  EXPECT_EQ(ReadFile(folder + u"notes.tmp"), "mine");
  // A refused save must not create the missing file either, even though its name has the right
  // form.
  EXPECT_FALSE(GetFileAttributesW((folder + u"QVS1.tmp").c_str()) != INVALID_FILE_ATTRIBUTES);
}

TEST_F(BlobStoreTest, DamagedTransferFilesHandOutNothing) {
  WCHAR file[MAX_PATH];
  ASSERT_TRUE(blob_CreateTransferFile(file));
  const std::vector<BYTE> extension = Extension(5);
  const std::vector<BYTE> dfax = DFaxList(1);
  const BYTE sheet[3] = {1, 2, 3};
  ASSERT_TRUE(blob_SaveSettingsBlobs(printer_, file, 0, dfax.data(), DWORD(dfax.size()),
                                     extension.data(), sheet, 3));
  // Taken after a good save. Each damaged variant is derived from this copy, so it carries just
  // one fault.
  const std::vector<BYTE> whole = HostBytes(file);
  // Truncation matters: without it a shorter variant would keep the tail of the one before. The
  // stream is a temporary that closes at the end of the statement, so the next load sees all the
  // bytes.
  auto rewrite = [&](std::vector<BYTE> bytes) {
    std::ofstream(ctl::HostPath(file), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  std::vector<BYTE> newer = whole;
  newer[16] = 0x21;  // version 0x5021
  std::vector<BYTE> older = whole;
  older[16] = 0x10;  // 0x5010: needs the model's defaults, which a file cannot give
  std::vector<BYTE> tooLong = whole;
  // The length is stored low byte first. 3844 is 0x0F04, so changing the high byte to 0x10 gives
  // 0x1004, which is 4100.
  tooLong[21] = 0x10;  // L = 0x1004 > 3844
  std::vector<BYTE> badTag = whole;
  badTag[0] = 'M';
  // The cuts fall inside successive parts: 20 of the 24 header bytes, 976 bytes into the
  // extension, one byte into the three of sheet data, and one byte short of the end of the fax
  // list.
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"empty", {}},
      {"cut in the header", std::vector<BYTE>(whole.begin(), whole.begin() + 20)},
      {"cut in the extension", std::vector<BYTE>(whole.begin(), whole.begin() + 1000)},
      {"cut in the sheet data", std::vector<BYTE>(whole.begin(), whole.begin() + 24 + 3844 + 21)},
      {"cut in the fax list", std::vector<BYTE>(whole.begin(), whole.end() - 1)},
      {"newer extension", newer},
      {"older extension", older},
      {"extension too long", tooLong},
      {"wrong tag", badTag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rewrite(c.bytes);
    std::vector<BYTE> read(BLOB_EXTENSION_BYTES);
    // Starts with values that are neither null nor 0, so the checks below prove that a failing
    // load clears its outputs. Callers may then test or release the pointers without looking at
    // the result first.
    void* readFax = reinterpret_cast<void*>(1);
    void* readSheet = reinterpret_cast<void*>(1);
    DWORD sheetLength = 9;
    EXPECT_FALSE(
        blob_LoadSettingsBlobs(printer_, file, 0, &readFax, read.data(), &readSheet, &sheetLength));
    EXPECT_EQ(readFax, nullptr);
    EXPECT_EQ(readSheet, nullptr);
    EXPECT_EQ(sheetLength, 0u);
  }
}

}  // namespace
