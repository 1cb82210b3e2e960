// The PDF file as the vector mode's poppler document reads it: through a few
// large blocks kept in memory, instead of a system call for every 256 bytes
// (poppler's own file stream), which each page's fonts and contents paid.
#pragma once

#include <Object.h>  // before Stream.h, which it includes at its end
#include <Stream.h>

#include <cstddef>
#include <memory>
#include <string>

class VmFileBlocks;

class VmFileStream : public BaseSeekInputStream {
 public:
  // Bytes from `offset` on are read in blocks of this size; at most
  // kKeptBlocks are held at once, the least lately used going first.
  static constexpr std::size_t kBlockSize = 64 * 1024;
  static constexpr std::size_t kKeptBlocks = 4;

  // The whole file at `path`; null when it cannot be opened.
  static std::unique_ptr<VmFileStream> Open(const std::string& path);

  ~VmFileStream() override;
  BaseStream* copy() override;
  Stream* makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict) override;

 private:
  VmFileStream(std::shared_ptr<VmFileBlocks> blocks, Goffset start, bool limited, Goffset length,
               Object&& dict);
  Goffset currentPos() const override { return position_; }
  void setCurrentPos(Goffset offset) override { position_ = offset; }
  Goffset read(char* buffer, Goffset size) override;

  std::shared_ptr<VmFileBlocks> blocks_;  // shared by the file's sub-streams
  Goffset position_ = 0;
};
