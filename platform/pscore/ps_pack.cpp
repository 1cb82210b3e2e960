#include "ps_pack.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace pscore {
namespace {

// Too little code to gain from packing: the run's own words cost ~80 bytes.
constexpr size_t kMinPacked = 512;
constexpr size_t kLine = 76;
// Level 4 packs the drawings' text of numbers about as tight as the default
// level, in less time.
constexpr int kLevel = 4;

// Code this long is first tried on a sample from its middle: an image's
// data, already compressed and in ASCII85, would not shrink, and deflating
// it whole only costs time.
constexpr size_t kSampled = 64 * 1024, kSample = 8 * 1024;

bool Deflate(std::string_view code, int level, std::vector<unsigned char>* out) {
  if (code.size() > 0x7FFFFFFF) return false;
  uLongf size = compressBound(static_cast<uLong>(code.size()));
  out->resize(size);
  if (compress2(out->data(), &size, reinterpret_cast<const Bytef*>(code.data()),
                static_cast<uLong>(code.size()), level) != Z_OK)
    return false;
  out->resize(size);
  return true;
}

// Whether packed (deflated, then a fifth larger in ASCII85) `code` would
// come out clearly smaller, judged by its sample.
bool WorthPacking(std::string_view code) {
  if (code.size() < kSampled) return true;
  std::vector<unsigned char> sample;
  if (!Deflate(code.substr(code.size() / 2 - kSample / 2, kSample), Z_BEST_SPEED, &sample))
    return false;
  return sample.size() * 5 / 4 < kSample * 9 / 10;
}

// ASCII85 of `data` with its end mark, in lines of kLine characters; a
// line that would begin with "%" begins with a space instead (white space
// is no data), so that no line reads as a comment.
void Ascii85(const std::vector<unsigned char>& data, std::string* out) {
  size_t column = 0;
  auto put = [&](char c) {
    if (column == 0 && c == '%') {
      out->push_back(' ');
      ++column;
    }
    out->push_back(c);
    if (++column >= kLine) {
      out->push_back('\n');
      column = 0;
    }
  };
  size_t i = 0;
  for (; i + 4 <= data.size(); i += 4) {
    const std::uint32_t word = std::uint32_t{data[i]} << 24 | std::uint32_t{data[i + 1]} << 16 |
                               std::uint32_t{data[i + 2]} << 8 | data[i + 3];
    if (word == 0) {
      put('z');
      continue;
    }
    char digits[5];
    std::uint32_t v = word;
    for (int k = 4; k >= 0; --k) {
      digits[k] = static_cast<char>('!' + v % 85);
      v /= 85;
    }
    for (char c : digits) put(c);
  }
  if (const size_t left = data.size() - i; left > 0) {
    // The last bytes padded with zeros; as many digits as bytes, plus one.
    std::uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = word << 8 | (k < left ? data[i + k] : 0);
    char digits[5];
    for (int k = 4; k >= 0; --k) {
      digits[k] = static_cast<char>('!' + word % 85);
      word /= 85;
    }
    for (size_t k = 0; k < left + 1; ++k) put(digits[k]);
  }
  put('~');
  put('>');
  if (column != 0) out->push_back('\n');
}

bool ResourceComment(std::string_view line) {
  return line.substr(0, 15) == "%%BeginResource" || line.substr(0, 13) == "%%EndResource";
}

}  // namespace

std::string PackCode(std::string_view code) {
  if (code.size() < kMinPacked || !WorthPacking(code)) return std::string(code);
  // Most of what is packed is text of numbers and names.
  std::vector<unsigned char> deflated;
  if (!Deflate(code, kLevel, &deflated)) return std::string(code);
  std::string packed = "currentfile /ASCII85Decode filter /FlateDecode filter cvx exec\n";
  packed.reserve(packed.size() + deflated.size() * 5 / 4 + deflated.size() / kLine + 8);
  Ascii85(deflated, &packed);
  if (packed.size() >= code.size()) return std::string(code);
  return packed;
}

std::string PackBetweenResources(std::string_view text) {
  std::string out;
  size_t stretch = 0, pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(pos, end - pos);
    if (ResourceComment(line)) {
      out += PackCode(text.substr(stretch, pos - stretch));
      out += line;
      stretch = end;
    }
    pos = end;
  }
  out += PackCode(text.substr(stretch));
  return out;
}

}  // namespace pscore
