// Tokenizer of PJL plus binary PCL XL (low byte first). Each read checks
// that the bytes are there; the first thing that cannot be read ends the
// token list with a problem.
#include "pxl_reader.h"
#include "pxl_tables.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace pxl {
namespace {

constexpr std::string_view kUel = "\x1B%-12345X";
constexpr std::string_view kStreamMark = " HP-PCL XL;";

// Bytes per element, indexed by Elem, so the order must follow that enumeration.
constexpr unsigned kElemSize[] = {1, 2, 4, 2, 4, 4};

Token MakeToken(TokenKind kind, std::size_t offset) {
  Token t;
  t.kind = kind;
  t.offset = offset;
  return t;
}

std::string Hex(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

// One pass over the input with a single position. ReadPjl and ReadStream take turns, and a
// recorded problem ends the reading.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  Job Run() {
    // ReadPjl returns true only after a header it can read, with inStream_ set; ReadStream comes
    // back at an escape byte or the end of the input, and PJL is expected again.
    while (pos_ < bytes_.size() && job_.problems.empty()) {
      if (!ReadPjl()) break;
      if (inStream_) ReadStream();
    }
    return std::move(job_);
  }

 private:
  bool StartsWith(std::string_view s) const {
    return bytes_.size() - pos_ >= s.size() &&
           std::memcmp(bytes_.data() + pos_, s.data(), s.size()) == 0;
  }

  void Fail(std::size_t at, std::string message) {
    job_.problems.push_back({at, std::move(message)});
  }

  // The rest of the line from pos_, without LF or CR LF; pos_ moves past
  // the LF. False when the input ends before an LF.
  bool TakeLine(std::string& line) {
    // Without an LF the rest of the input is still stored in the line, so the caller can keep it
    // as a token next to the problem.
    std::size_t start = pos_;
    while (pos_ < bytes_.size() && bytes_[pos_] != '\n') ++pos_;
    std::size_t end = pos_;
    if (end > start && bytes_[end - 1] == '\r') --end;
    line.assign(reinterpret_cast<const char*>(bytes_.data()) + start, end - start);
    if (pos_ == bytes_.size()) return false;
    ++pos_;
    return true;
  }

  // Reads PJL up to and including a stream header line. False after a
  // problem or at the end of input.
  bool ReadPjl() {
    while (pos_ < bytes_.size()) {
      std::size_t at = pos_;
      if (StartsWith(kUel)) {
        job_.tokens.push_back(MakeToken(TokenKind::Uel, at));
        pos_ += kUel.size();
        continue;
      }
      std::uint8_t b = bytes_[pos_];
      if (b == '\r' || b == '\n') {
        ++pos_;
        continue;
      }
      // The token takes its offset before TakeLine moves pos_.
      Token t = MakeToken(TokenKind::PjlLine, at);
      if (StartsWith("@PJL")) {
        if (!TakeLine(t.text)) Fail(at, "PJL line not ended by LF");
        job_.tokens.push_back(std::move(t));
        if (!job_.problems.empty()) return false;
        continue;
      }
      // More bytes than the mark itself are needed because the binding character stands before it.
      if ((b == ')' || b == '(' || b == '\'') && bytes_.size() - pos_ > kStreamMark.size() &&
          std::memcmp(bytes_.data() + pos_ + 1, kStreamMark.data(), kStreamMark.size()) == 0) {
        t.kind = TokenKind::StreamHeader;
        bool ended = TakeLine(t.text);
        job_.tokens.push_back(std::move(t));
        if (!ended) {
          Fail(at, "stream header line not ended by LF");
          return false;
        }
        // The header token is already stored, so a job in another binding still lists its header
        // before the problem.
        if (b != ')') {
          Fail(at, "only the binary low-byte-first binding ')' can be read");
          return false;
        }
        inStream_ = true;
        return true;
      }
      Fail(at, "unexpected byte " + Hex(b) + " outside the PCL XL stream");
      return false;
    }
    return false;
  }

  template <typename T>
  T Raw(std::size_t at) const {
    // Copied with memcpy because values lie at any alignment in the stream; the assertion ties the
    // plain copy to hosts that store the low byte first.
    T v;
    std::memcpy(&v, bytes_.data() + at, sizeof v);
    static_assert(std::endian::native == std::endian::little);
    return v;
  }

  double Element(Elem e, std::size_t at) const {
    switch (e) {
      case Elem::UByte:
        return bytes_[at];
      case Elem::UInt16:
        return Raw<std::uint16_t>(at);
      case Elem::UInt32:
        return Raw<std::uint32_t>(at);
      case Elem::SInt16:
        return Raw<std::int16_t>(at);
      case Elem::SInt32:
        return Raw<std::int32_t>(at);
      case Elem::Real32:
        return Raw<float>(at);
    }
    return 0;
  }

  bool Need(std::size_t count, std::size_t at, const char* what) {
    // pos_ never passes the end, so the subtraction cannot wrap. The problem is placed at `at`,
    // the start of the whole item, rather than where the bytes ran out.
    if (bytes_.size() - pos_ >= count) return true;
    Fail(at, std::string(what) + " runs past the end of the input");
    return false;
  }

  // A typed value whose tag is at pos_.
  bool ReadValue(Value& v) {
    std::size_t at = pos_;
    std::uint8_t tag = bytes_[pos_++];
    // The caller has passed the tag through IsValueTag, so the low three bits are 0 to 5 and are a
    // valid index for kElemSize.
    v.elem = static_cast<Elem>(tag & 0x07);
    std::size_t count = 1;
    switch (tag & 0xF8) {
      case 0xC0:
        v.shape = Shape::Scalar;
        break;
      case 0xD0:
        v.shape = Shape::Xy;
        count = 2;
        break;
      case 0xE0:
        v.shape = Shape::Box;
        count = 4;
        break;
      case 0xC8: {
        v.shape = Shape::Array;
        if (!Need(1, at, "array length")) return false;
        // An array's length is itself a typed scalar: C8 C0 03 0A 14 1E is a ubyte array of the
        // three elements 10, 20, 30.
        std::uint8_t lengthTag = bytes_[pos_++];
        if (lengthTag == 0xC0) {
          if (!Need(1, at, "array length")) return false;
          count = bytes_[pos_];
          pos_ += 1;
        } else if (lengthTag == 0xC1) {
          if (!Need(2, at, "array length")) return false;
          count = Raw<std::uint16_t>(pos_);
          pos_ += 2;
        } else {
          Fail(at, "array length of type " + Hex(lengthTag) + " (ubyte or uint16 expected)");
          return false;
        }
        break;
      }
    }
    std::size_t size = kElemSize[static_cast<unsigned>(v.elem)];
    // The bytes are checked before the vector grows, so a damaged length does not allocate room
    // for elements that are not there.
    if (!Need(count * size, at, TypeName(v.shape, v.elem))) return false;
    v.items.resize(count);
    for (std::size_t i = 0; i < count; ++i) v.items[i] = Element(v.elem, pos_ + i * size);
    pos_ += count * size;
    return true;
  }

  static bool IsValueTag(std::uint8_t b) {
    return (b >= 0xC0 && b <= 0xC5) || (b >= 0xC8 && b <= 0xCD) || (b >= 0xD0 && b <= 0xD5) ||
           (b >= 0xE0 && b <= 0xE5);
  }

  static bool IsWhitespace(std::uint8_t b) {
    return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20;
  }

  // Reads operators until a UEL (left for ReadPjl) or the end of input.
  void ReadStream() {
    // Cleared at once, so that after this stream ReadPjl must find a new header before operators
    // are read again.
    inStream_ = false;
    std::vector<Attribute> attrs;
    std::optional<Value> value;
    std::size_t valueAt = 0, opAt = 0;
    // Reports whichever is left open, a value or finished attributes, and tells whether there was
    // one. The value goes first since it is the later, incomplete part.
    auto pendingProblem = [&](std::size_t at) {
      if (value) {
        Fail(valueAt, "value not followed by an attribute id");
        return true;
      }
      if (!attrs.empty()) {
        Fail(at, "attributes not followed by an operator");
        return true;
      }
      return false;
    };
    while (pos_ < bytes_.size()) {
      std::size_t at = pos_;
      std::uint8_t b = bytes_[pos_];
      // An escape byte ends the stream whether or not a full UEL follows; ReadPjl then takes the
      // UEL or reports the byte.
      if (b == 0x1B) {
        pendingProblem(at);
        return;
      }
      if (IsWhitespace(b)) {
        ++pos_;
      } else if (IsValueTag(b)) {
        if (value) {
          Fail(valueAt, "value not followed by an attribute id");
          return;
        }
        // An operator's attributes come before its tag, so the token's offset is that of its first
        // attribute value.
        if (attrs.empty()) opAt = at;
        valueAt = at;
        Value v;
        if (!ReadValue(v)) return;
        value = std::move(v);
      } else if (b == 0xF8 || b == 0xF9) {
        if (!value) {
          Fail(at, "attribute id without a value");
          return;
        }
        // 0xF8 is followed by a one-byte id, 0xF9 by a two-byte one.
        std::size_t n = b == 0xF8 ? 1 : 2;
        ++pos_;
        if (!Need(n, at, "attribute id")) return;
        std::uint16_t id = n == 1 ? bytes_[pos_] : Raw<std::uint16_t>(pos_);
        pos_ += n;
        attrs.push_back({id, std::move(*value)});
        // Moving the value out leaves the optional engaged; without the reset the next value would
        // be reported as following one without an id.
        value.reset();
      } else if (b == 0xFA || b == 0xFB) {
        if (pendingProblem(at)) return;
        Token* last = job_.tokens.empty() ? nullptr : &job_.tokens.back();
        // Data belongs to the operator just read, at most one block each. After a stream header
        // the last token is no operator, so data there is refused.
        if (!last || last->kind != TokenKind::Operator || last->hasData) {
          Fail(at, "embedded data without an operator before it");
          return;
        }
        // 0xFB gives the length in one byte, 0xFA in four.
        std::size_t n = b == 0xFB ? 1 : 4;
        ++pos_;
        if (!Need(n, at, "embedded data length")) return;
        std::uint32_t length = n == 1 ? bytes_[pos_] : Raw<std::uint32_t>(pos_);
        pos_ += n;
        if (!Need(length, at, "embedded data")) return;
        last->hasData = true;
        last->dataOffset = pos_;
        last->dataLength = length;
        pos_ += length;
      } else if (OperatorName(b)) {
        if (value) {
          Fail(valueAt, "value not followed by an attribute id");
          return;
        }
        Token t = MakeToken(TokenKind::Operator, attrs.empty() ? at : opAt);
        t.op = b;
        t.attributes = std::move(attrs);
        // A moved-from vector has no promised content, and the tests on attrs.empty() for the next
        // operator need it empty.
        attrs.clear();
        job_.tokens.push_back(std::move(t));
        ++pos_;
      } else {
        Fail(at, "unknown byte " + Hex(b) + " in the PCL XL stream");
        return;
      }
    }
    if (value || !attrs.empty()) Fail(pos_, "input ends inside an operator's attributes");
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool inStream_ = false;
  Job job_;
};

}  // namespace

std::uint8_t Value::Tag() const {
  // In the order of Shape; an xy pair of uint16 gives 0xD0 + 1 = 0xD1.
  static constexpr std::uint8_t kBase[] = {0xC0, 0xC8, 0xD0, 0xE0};
  return static_cast<std::uint8_t>(kBase[static_cast<unsigned>(shape)] +
                                   static_cast<unsigned>(elem));
}

std::string Value::Text() const {
  std::string s;
  s.reserve(items.size());
  // A name given in another type (the checker reports it) still reads:
  // each element's low byte, and '?' for one that is no whole number.
  for (double d : items) {
    // NaN fails both comparisons, so the cast below gets only values it can hold. A uint16 element
    // 0x0141 keeps its low byte 0x41, 'A'.
    const bool whole = d >= -2147483648.0 && d <= 2147483647.0;
    s.push_back(whole ? static_cast<char>(static_cast<std::uint8_t>(static_cast<long long>(d))) : '?');
  }
  return s;
}

// The first attribute with the id wins. The pointer lies in the token's vector and is valid as
// long as that is unchanged.
const Attribute* Token::Find(std::uint16_t id) const {
  for (const Attribute& a : attributes) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

// Tokens record embedded data as offset and length, not as a copy, so the caller must keep the
// bytes for whoever reads that data.
Job ReadJob(std::span<const std::uint8_t> bytes) { return Reader(bytes).Run(); }

}  // namespace pxl
