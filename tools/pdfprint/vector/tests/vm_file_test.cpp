// The vector mode's reader of the PDF file: every window poppler asks for
// (a whole file, objects and font streams inside it, windows running past
// its end) reads exactly the file's bytes, also when more windows are read
// by turns than blocks are kept.
#include "vm_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

class VmFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("vm_file_test_" + std::to_string(::getpid()) + ".bin"))
                .string();
    // Five and a half blocks of bytes that differ from block to block.
    std::mt19937 random(7);
    bytes_.resize(VmFileStream::kBlockSize * 11 / 2);
    for (char& b : bytes_) b = static_cast<char>(random());
    std::ofstream(path_, std::ios::binary).write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  }
  void TearDown() override { std::filesystem::remove(path_); }

  static std::string ReadAll(Stream* s) {
    s->reset();
    std::string out;
    for (int c = s->getChar(); c != EOF; c = s->getChar()) out.push_back(static_cast<char>(c));
    return out;
  }
  std::string Expected(Goffset start, Goffset length) const {
    const Goffset size = static_cast<Goffset>(bytes_.size());
    if (start < 0 || start >= size) return {};
    return std::string(bytes_.data() + start, static_cast<std::size_t>(std::min(length, size - start)));
  }

  std::string path_;
  std::vector<char> bytes_;
};

TEST_F(VmFileTest, WindowsReadTheFilesBytes) {
  std::unique_ptr<VmFileStream> file = VmFileStream::Open(path_);
  ASSERT_NE(file, nullptr);
  const Goffset block = static_cast<Goffset>(VmFileStream::kBlockSize);
  const Goffset size = static_cast<Goffset>(bytes_.size());
  EXPECT_EQ(ReadAll(file.get()), Expected(0, size));
  const struct {
    Goffset start, length;
  } cases[] = {
      {0, 10},                    // the file's head
      {block - 7, 20},            // across a block's end
      {block / 2, 3 * block},     // over four blocks
      {size - 10, 100},           // running past the end
      {size, 10},                 // at the end: nothing
      {size + 5000, 10},          // beyond it
      {-3, 10},                   // before the start: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.length));
    std::unique_ptr<Stream> sub(file->makeSubStream(c.start, true, c.length, Object(objNull)));
    EXPECT_EQ(ReadAll(sub.get()), Expected(c.start, c.length));
  }
  // Positions counted from the end, as the cross-reference search does.
  file->setPos(100, -1);
  EXPECT_EQ(file->getChar(), static_cast<unsigned char>(bytes_[bytes_.size() - 100]));
  std::unique_ptr<BaseStream> copy(file->copy());
  EXPECT_EQ(ReadAll(copy.get()), Expected(0, size));
}

TEST_F(VmFileTest, MoreWindowsReadByTurnsThanBlocksAreKept) {
  std::unique_ptr<VmFileStream> file = VmFileStream::Open(path_);
  ASSERT_NE(file, nullptr);
  const Goffset block = static_cast<Goffset>(VmFileStream::kBlockSize);
  const std::size_t count = VmFileStream::kKeptBlocks + 2;
  std::vector<std::unique_ptr<Stream>> subs;
  std::vector<std::string> read(count);
  for (std::size_t i = 0; i < count; ++i) {
    subs.emplace_back(file->makeSubStream(static_cast<Goffset>(i) * block + 100, true, 5000,
                                          Object(objNull)));
    subs.back()->reset();
  }
  for (bool more = true; more;) {
    more = false;
    for (std::size_t i = 0; i < count; ++i) {
      // Past poppler's own buffer of each window, so the blocks are asked.
      unsigned char chunk[1500];
      const int n = subs[i]->doGetChars(sizeof(chunk), chunk);
      read[i].append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(n));
      more = more || n > 0;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(read[i], Expected(static_cast<Goffset>(i) * block + 100, 5000)) << i;
  }
}

TEST_F(VmFileTest, WhatIsNoFileIsNotOpened) {
  EXPECT_EQ(VmFileStream::Open(path_ + ".missing"), nullptr);
  EXPECT_EQ(VmFileStream::Open(std::filesystem::temp_directory_path().string()), nullptr);
}

}  // namespace
