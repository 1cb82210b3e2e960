/*
 * Serves a regular file to poppler's seekable stream interface out of a small set of cached
 * blocks. Opening yields one stream over the whole file; copies and sub-streams made from it share
 * the same descriptor and blocks, while each keeps its own read position. A read goes from the
 * stream's position to the block holding it, which is loaded with pread on a miss. The shared
 * blocks carry no lock, so streams of one file must not be read concurrently.
 */
#include "vm_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

// The open file and the blocks of it read last.
class VmFileBlocks {
 public:
  VmFileBlocks(int fd, Goffset size) : fd_(fd), size_(size) {}
  ~VmFileBlocks() { ::close(fd_); }
  VmFileBlocks(const VmFileBlocks&) = delete;
  VmFileBlocks& operator=(const VmFileBlocks&) = delete;

  Goffset Size() const { return size_; }

  // Copies up to `size` bytes from `offset` into `out`; answers how many
  // (0 at or beyond the end, or when the file cannot be read there).
  Goffset Read(Goffset offset, char* out, Goffset size) {
    if (offset < 0 || size <= 0 || offset >= size_) return 0;
    size = std::min(size, size_ - offset);
    Goffset done = 0;
    while (done < size) {
      // The pointer holds only until the next Find, which may grow the vector or refill this slot;
      // the bytes are copied out before then.
      const Block* block = Find(offset + done);
      if (block == nullptr) break;
      const Goffset from = offset + done - block->start;
      const Goffset have = static_cast<Goffset>(block->bytes.size()) - from;
      if (have <= 0) break;  // the file ended early (cut short while open)
      const Goffset n = std::min(have, size - done);
      std::memcpy(out + done, block->bytes.data() + from, static_cast<std::size_t>(n));
      done += n;
    }
    return done;
  }

 private:
  struct Block {
    // -1 marks a slot without valid contents: no block start is negative, so a lookup cannot match
    // it.
    Goffset start = -1;
    std::vector<char> bytes;
    unsigned long used = 0;
  };

  const Block* Find(Goffset offset) {
    // Rounds down to a block boundary: offset 70000 gives start 65536, and Read then copies from
    // byte 4464 of the block.
    const Goffset start = offset - offset % static_cast<Goffset>(VmFileStream::kBlockSize);
    ++clock_;
    for (Block& b : blocks_) {
      if (b.start == start) {
        b.used = clock_;
        return &b;
      }
    }
    Block* slot = nullptr;
    if (blocks_.size() < VmFileStream::kKeptBlocks) {
      slot = &blocks_.emplace_back();
    } else {
      slot = &*std::min_element(blocks_.begin(), blocks_.end(),
                                [](const Block& a, const Block& b) { return a.used < b.used; });
    }
    // Invalidated before loading, so a failed read cannot leave the old start over overwritten
    // bytes.
    slot->start = -1;
    slot->bytes.resize(VmFileStream::kBlockSize);
    std::size_t got = 0;
    while (got < slot->bytes.size()) {
      const ssize_t n = ::pread(fd_, slot->bytes.data() + got, slot->bytes.size() - got,
                                static_cast<off_t>(start) + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got == 0) return nullptr;
    // The file's last block is usually short; its trimmed size tells Read where the bytes end.
    slot->bytes.resize(got);
    slot->start = start;
    slot->used = clock_;
    return slot;
  }

  int fd_;
  Goffset size_;
  std::vector<Block> blocks_;
  unsigned long clock_ = 0;
};

std::unique_ptr<VmFileStream> VmFileStream::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // From here the blocks own the descriptor, closed when the last stream sharing them goes.
  auto blocks = std::make_shared<VmFileBlocks>(fd, static_cast<Goffset>(st.st_size));
  const Goffset size = blocks->Size();
  return std::unique_ptr<VmFileStream>(
      new VmFileStream(std::move(blocks), 0, false, size, Object(objNull)));
}

VmFileStream::VmFileStream(std::shared_ptr<VmFileBlocks> blocks, Goffset start, bool limited,
                           Goffset length, Object&& dict)
    : BaseSeekInputStream(start, limited, length, std::move(dict)), blocks_(std::move(blocks)) {}

VmFileStream::~VmFileStream() { close(); }

BaseStream* VmFileStream::copy() {
  return new VmFileStream(blocks_, start, limited, length, dict.copy());
}

Stream* VmFileStream::makeSubStream(Goffset subStart, bool subLimited, Goffset subLength,
                                    Object&& subDict) {
  return new VmFileStream(blocks_, subStart, subLimited, subLength, std::move(subDict));
}

Goffset VmFileStream::read(char* buffer, Goffset size) {
  const Goffset n = blocks_->Read(position_, buffer, size);
  // Advances by what was actually copied, so a short read leaves the position right after the last
  // byte delivered.
  position_ += n;
  return n;
}
