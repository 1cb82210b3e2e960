/*
 * Parses one block of big-endian cover records into a CoverBlock. A cursor that checks its bounds
 * walks the bytes, and the reader picks the record type from a two-letter tag at each turn. Font
 * and size records only change local state, which later text records copy, so they must come
 * before the text they govern. The first bad record ends the reading with a reason, and what was
 * read until then stays in the output.
 */
#include "pxl_cover.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace pxl {

namespace {

constexpr std::uint8_t kHeader[] = {'A', 'R', 'A', 'K', 0x02, 'A', 'L', 0x01, 0, 0, 0, 0x0D,
                                    'A', 'M', 0x02, 0x04, 0, 0, 0};

// A big-endian cursor over the block; every read checks what is left.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Left() const { return bytes_.size() - at_; }
  bool Done() const { return at_ == bytes_.size(); }
  bool Tag(char a, char b) const {
    return Left() >= 2 && bytes_[at_] == static_cast<std::uint8_t>(a) &&
           bytes_[at_ + 1] == static_cast<std::uint8_t>(b);
  }
  bool Skip(std::size_t n) {
    if (Left() < n) return false;
    at_ += n;
    return true;
  }
  bool Byte(std::uint8_t& v) {
    if (Left() < 1) return false;
    v = bytes_[at_++];
    return true;
  }
  bool U16(unsigned& v) {
    if (Left() < 2) return false;
    v = static_cast<unsigned>(bytes_[at_] << 8 | bytes_[at_ + 1]);
    at_ += 2;
    return true;
  }
  // Four bytes, highest first, become the bit pattern of a float: 3F 80 00 00 gives 1.0. Infinity
  // and NaN answer false just as missing bytes do, so callers can compare the value without a NaN
  // test.
  bool Real(double& v) {
    if (Left() < 4) return false;
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = bits << 8 | bytes_[at_ + static_cast<std::size_t>(i)];
    at_ += 4;
    v = std::bit_cast<float>(bits);
    return std::isfinite(v);
  }
  bool Text(std::size_t n, std::string& v) {
    if (Left() < n) return false;
    v.assign(reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
    return true;
  }
  bool RestIsZero() const {
    return std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), bytes_.end(),
                       [](std::uint8_t b) { return b == 0; });
  }
  bool StartsWith(std::span<const std::uint8_t> prefix) const {
    return Left() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at_));
  }

 private:
  std::span<const std::uint8_t> bytes_;
  // Stays at or below the block's size, because each method checks Left() before moving it;
  // otherwise the subtraction in Left() would wrap.
  std::size_t at_ = 0;
};

bool Fail(std::string& what, const char* why) {
  what = why;
  return false;
}

}  // namespace

bool ReadCoverBlock(std::span<const std::uint8_t> block, CoverBlock& out, std::string& what) {
  out = CoverBlock{};
  what.clear();
  Cursor c(block);
  if (c.StartsWith(kHeader)) {
    c.Skip(sizeof kHeader);
    out.hasHeader = true;
  } else if (!c.Tag('E', 'g')) {
    // The reason stays empty here, which tells the caller that the block is something else and not
    // a damaged cover.
    return false;
  }
  unsigned font = 0;
  double em = 0;
  bool sized = false;
  while (!c.Done()) {
    if (c.Tag('D', 'A')) {
      c.Skip(2);
      if (!c.U16(font)) return Fail(what, "a font record cut short");
    } else if (c.Tag('D', 'b')) {
      c.Skip(2);
      double m[6];
      for (double& v : m)
        if (!c.Real(v)) return Fail(what, "a size record cut short or not a number");
      // Accepts 50, 0, 0, -50, 0, 0 and keeps 50 as the em; a rotated, slanted or shifted matrix
      // is refused.
      if (!(m[0] > 0) || m[1] != 0 || m[2] != 0 || !(m[3] < 0) || m[4] != 0 || m[5] != 0)
        return Fail(what, "a size record that is not an upright scale");
      em = m[0];
      sized = true;
    } else if (c.Tag('D', 'd')) {
      c.Skip(2);
      CoverText t;
      std::uint8_t form = 0;
      unsigned count = 0, length = 0;
      if (!c.Real(t.x) || !c.Real(t.y) || !c.Byte(form) || !c.U16(count))
        return Fail(what, "a text record cut short");
      if (form != 0x02) return Fail(what, "a text record of an unknown form");
      // Tested before the resize, so a damaged count cannot allocate room for widths the block
      // does not hold: a count of 3 needs 12 bytes left.
      if (c.Left() < static_cast<std::size_t>(count) * 4) return Fail(what, "a text record cut short");
      t.advances.resize(count);
      for (double& a : t.advances)
        if (!c.Real(a) || a < 0) return Fail(what, "a character width that is not a width");
      if (!c.U16(length) || !c.Text(length, t.text)) return Fail(what, "a text record cut short");
      if (count > length) return Fail(what, "a text record with more widths than bytes");
      // Font 0 stands for no font yet, so a font record that carries 0 also ends here.
      if (font == 0 || !sized) return Fail(what, "text before its font and size");
      t.font = font;
      t.em = em;
      out.texts.push_back(std::move(t));
    } else if (c.Tag('E', 'g')) {
      c.Skip(2);
      unsigned length = 0;
      std::string name;
      if (!c.U16(length) || !c.Text(length, name)) return Fail(what, "a template record cut short");
      double m[6];
      for (double& v : m)
        if (!c.Real(v)) return Fail(what, "a template record cut short");
      std::uint8_t end = 1;
      if (!c.Byte(end) || end != 0) return Fail(what, "a template record without its end");
      out.templateName = name;
    } else if (c.RestIsZero()) {
      break;
    } else {
      return Fail(what, "an unknown cover record");
    }
  }
  return true;
}

}  // namespace pxl
