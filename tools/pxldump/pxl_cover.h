// The fax cover records a job carries in PassThrough data on its cover
// page: the printer's own cover template named by an "Eg" record, and the
// cover's texts (font "DA", size "Db", text "Dd" records after the cover
// header), all numbers big-endian. Read here so that the checker can tell
// them from other PassThrough data and the renderer can show where the
// texts go.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pxl {

// One "Dd" record with the font and size in force: its start on the
// baseline and its character cells' advances, in the printer's dots; the
// em in dots (from the "Db" matrix); the text in the cover's code page.
struct CoverText {
  unsigned font = 0;
  double em = 0;
  double x = 0, y = 0;
  std::vector<double> advances;
  std::string text;
};

struct CoverBlock {
  std::string templateName;  // "Eg": a template the printer holds
  bool hasHeader = false;    // the cover header that opens the texts
  std::vector<CoverText> texts;
};

// Reads one PassThrough block. Answers false (and leaves `what` empty)
// when the block does not begin as cover records; false with `what` set
// when it does but is cut short or damaged; true when every byte was
// read (zero bytes may pad the end).
bool ReadCoverBlock(std::span<const std::uint8_t> block, CoverBlock& out, std::string& what);

}  // namespace pxl
