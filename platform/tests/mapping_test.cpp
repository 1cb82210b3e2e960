/*
 * Checks file mappings against small files on disk: what bytes a view shows, how long it lives,
 * and which error answers each request that must be refused. The fixture writes its files below
 * the c folder of the test root, and the tests then open them as paths on drive C. Each test goes
 * from file handle to mapping to view, then gives them back.
 */
#include <platform/control.h>

#include "platform_test.h"

#include <cstring>
#include <fstream>

namespace {

class MappingTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    std::ofstream(Root() / "c" / "data.bin", std::ios::binary) << "mapped bytes";
    // Opening the stream for output is enough to create the file, so it exists with zero bytes.
    std::ofstream(Root() / "c" / "empty.bin", std::ios::binary);
  }

  static HANDLE OpenForReading(const char16_t* path) {
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};

TEST_F(MappingTest, ViewOutlivesItsHandles) {
  HANDLE file = OpenForReading(u"C:\\data.bin");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  // A byte count of 0 asks for everything from the offset to the end of the mapping.
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  // Both handles go before the bytes are read, so the view alone has to keep the content
  // reachable.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(std::memcmp(view, "mapped bytes", 12), 0);
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST_F(MappingTest, CopyOnWriteViewsLeaveTheFileAlone) {
  HANDLE file = OpenForReading(u"C:\\data.bin");
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_WRITECOPY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  // Maps 6 of the 12 bytes, just the word that is compared below.
  auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 6));
  ASSERT_NE(view, nullptr);
  view[0] = 'M';
  EXPECT_EQ(std::memcmp(view, "Mapped", 6), 0);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  char first = 0;
  DWORD read = 0;
  // Nothing has been read through this handle yet, so the read starts at offset 0, the byte that
  // was changed in the view.
  EXPECT_TRUE(ReadFile(file, &first, 1, &read, nullptr));
  EXPECT_EQ(first, 'm');
  CloseHandle(file);
}

TEST_F(MappingTest, RefusedMappingsAndViews) {
  HANDLE file = OpenForReading(u"C:\\data.bin");
  HANDLE empty = OpenForReading(u"C:\\empty.bin");
  HANDLE write_only = CreateFileW(u"C:\\w.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  struct MappingCase {
    const char* name;
    HANDLE file;
    DWORD protect;
    DWORD size;
    DWORD error;
  };
  const MappingCase mappings[] = {
      {"empty file", empty, PAGE_READONLY, 0, ERROR_FILE_INVALID},
      {"larger than the file", file, PAGE_READONLY, 100, ERROR_NOT_ENOUGH_MEMORY},
      {"writable mapping", file, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
      {"file without read access", write_only, PAGE_READONLY, 0, ERROR_ACCESS_DENIED},
      {"no file", INVALID_HANDLE_VALUE, PAGE_READONLY, 0, ERROR_INVALID_HANDLE},
  };
  for (const MappingCase& c : mappings) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protect, 0, c.size, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }

  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  struct ViewCase {
    const char* name;
    HANDLE mapping;
    DWORD access;
    DWORD offset;
    SIZE_T bytes;
    DWORD error;
  };
  // A view offset must be a multiple of the allocation granularity, which 1 is not. The mapping
  // covers the 12 bytes of data.bin, so a view of 13 ends one byte too far.
  const ViewCase views[] = {
      {"write view of a read-only mapping", mapping, FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
      {"copy view of a read-only mapping", mapping, FILE_MAP_COPY, 0, 0, ERROR_ACCESS_DENIED},
      {"unaligned offset", mapping, FILE_MAP_READ, 1, 0, ERROR_MAPPED_ALIGNMENT},
      {"past the mapping", mapping, FILE_MAP_READ, 0, 13, ERROR_ACCESS_DENIED},
      {"a file handle", file, FILE_MAP_READ, 0, 0, ERROR_INVALID_HANDLE},
  };
  for (const ViewCase& c : views) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MapViewOfFile(c.mapping, c.access, 0, c.offset, c.bytes), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(UnmapViewOfFile(nullptr));
  // The refused calls must not have used up or closed a handle, so each one still closes with
  // success.
  for (HANDLE h : {mapping, file, empty, write_only}) {
    EXPECT_TRUE(CloseHandle(h));
  }
}

}  // namespace
