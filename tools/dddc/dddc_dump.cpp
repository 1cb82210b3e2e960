// Dumps a binary description pair back to the text source form. Every read
// is checked against the file; a damaged file ends the dump with a message.
#include "dddc.h"
#include "dddc_format.h"
#include "dddc_internal.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace dddc {
namespace {

// Carries the message for damaged input or a failed emitter out of nested reads. Dump catches it
// and hands the text to its caller.
struct Damaged : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Cursor over borrowed bytes, so the data and the name must outlive it. The position stays at or
// below the data size: Seek and Bytes both check before they move it, and the other reads go
// through Bytes.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> data, const char* name) : data_(data), name_(name) {}

  // Moving exactly to the end is allowed; the next read of one or more bytes then fails.
  void Seek(std::size_t at) {
    if (at > data_.size()) Fail("offset " + std::to_string(at) + " lies past the end");
    pos_ = at;
  }
  std::size_t Pos() const { return pos_; }
  std::size_t Size() const { return data_.size(); }
  std::span<const std::uint8_t> Bytes(std::size_t n) {
    // Compares with the bytes left instead of adding pos_ and n, so a huge length taken from the
    // file cannot wrap around and pass.
    if (n > data_.size() - pos_) Fail("a field at " + std::to_string(pos_) + " runs past the end");
    auto b = data_.subspan(pos_, n);
    pos_ += n;
    return b;
  }
  std::uint32_t U8() { return Bytes(1)[0]; }
  // Numbers are stored low byte first: the bytes 34 12 read as 0x1234.
  std::uint32_t U16() {
    auto b = Bytes(2);
    return b[0] | (b[1] << 8);
  }
  std::uint32_t U32() {
    auto b = Bytes(4);
    // The top byte is widened to unsigned first, because shifting a promoted int by 24 could reach
    // its sign bit.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw Damaged(std::string(name_) + ": " + what);
  }

 private:
  std::span<const std::uint8_t> data_;
  const char* name_;
  std::size_t pos_ = 0;
};

// Reads a text field of fixed width. The terminator must lie inside the field, bytes after it are
// ignored, and the reader is left at the field's end.
std::string HeaderText(Reader& r, std::size_t at, std::size_t size) {
  r.Seek(at);
  auto b = r.Bytes(size);
  auto end = std::find(b.begin(), b.end(), 0);
  if (end == b.end()) r.Fail("header text at " + std::to_string(at) + " has no terminator");
  return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), end - b.begin()));
}

// The format number is stored high byte first, unlike the numbers read by U16 and U32: 01 02 03 04
// gives 0x01020304. The result is compared numerically with the gates in the tables.
std::uint32_t Format(Reader& r) {
  r.Seek(kFormatOffset);
  auto b = r.Bytes(4);
  return (std::uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

// Decodes a stored text into the source form: a plain text, or a map for a
// resource reference.
void EmitText(YAML::Emitter& e, Reader& r, std::span<const std::uint8_t> b) {
  // Each stored byte is the complement of a text byte, which makes the terminator 0xFF. BE BD FF
  // decodes to "AB", and a lone FF to an empty text.
  auto inverted = [&](std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.back() != 0xFF) r.Fail("text without its inverted terminator");
    std::string ansi;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
      if (bytes[i] == 0xFF) r.Fail("text with a terminator before its end");
      ansi.push_back(static_cast<char>(~bytes[i]));
    }
    return AnsiToUtf8(ansi);
  };
  std::size_t n = b.size();
  // A plain text ends in 0xFF, so a final 0 marks a reference: an inverted fallback text, two
  // 16-bit numbers and the 0. FF 01 00 07 00 00 has an empty fallback, m = 1 and s = 7, and is
  // written as res: 7. Requiring more than five bytes leaves room for the fallback's own
  // terminator.
  if (n > 5 && b[n - 1] == 0) {
    std::uint32_t m = b[n - 5] | (b[n - 4] << 8);
    std::uint32_t s = b[n - 3] | (b[n - 2] << 8);
    if (m == 0 || s == 0) r.Fail("resource reference with library or string 0");
    std::string fallback = inverted(b.first(n - 5));
    e << YAML::Flow << YAML::BeginMap << YAML::Key << "res" << YAML::Value << s;
    // Library 1 is implied when the key is absent, and an empty fallback is left out in the same
    // way.
    if (m != 1) e << YAML::Key << "lib" << YAML::Value << m;
    if (!fallback.empty()) e << YAML::Key << "text" << YAML::Value << fallback;
    e << YAML::EndMap;
    return;
  }
  e << inverted(b);
}

// Keeps an absent text apart from an empty one: length 0 gives null, while length 1 holding just
// the terminator gives "".
void EmitCountedText(YAML::Emitter& e, Reader& r) {
  std::uint32_t n = r.U16();
  if (n == 0) {
    e << YAML::Null;
    return;
  }
  EmitText(e, r, r.Bytes(n));
}

// Returns null for a type without a name. Callers then write the type as a number.
const char* ValueTypeKey(std::uint32_t type) {
  for (const auto& t : kValueTypeNames) {
    if (t.type == type) return t.key;
  }
  return nullptr;
}

void EmitBinary(YAML::Emitter& e, std::span<const std::uint8_t> b) {
  e << YAML::Binary(b.data(), b.size());
}

// Reads a type byte, a 16-bit length and that many bytes. The result is null, a map with the
// type's key, or a raw map with the type number and bytes.
void EmitTypedValue(YAML::Emitter& e, Reader& r) {
  std::uint32_t type = r.U8();
  std::uint32_t length = r.U16();
  if (length == 0) {
    // Only type 0 with length 0 becomes null. Another type without data keeps its number, which
    // null would lose.
    if (type == 0) {
      e << YAML::Null;
    } else {
      e << YAML::Flow << YAML::BeginMap << YAML::Key << "type" << YAML::Value << type
        << YAML::EndMap;
    }
    return;
  }
  auto b = r.Bytes(length);
  const char* key = ValueTypeKey(type);
  std::uint16_t fixed = FixedValueSize(static_cast<std::uint8_t>(type));
  auto raw = [&] {
    e << YAML::Flow << YAML::BeginMap << YAML::Key << "type" << YAML::Value << type << YAML::Key
      << "data" << YAML::Value;
    EmitBinary(e, b);
    e << YAML::EndMap;
  };
  // Falls back to the raw form where the named one would not describe the bytes: an unnamed type,
  // a length other than the type's fixed size, or a bool such as 2 that would collapse to true. A
  // fixed size of 0 means the length is not checked. Reading b[0] is fine because length 0 has
  // already returned.
  if (key == nullptr || (fixed != 0 && fixed != length) || (type == kBool && b[0] > 1)) {
    raw();
    return;
  }
  e << YAML::Flow << YAML::BeginMap << YAML::Key << key << YAML::Value;
  std::uint32_t v = 0;
  // Collects up to four bytes, low byte first, without a sign. The casts below restore it: FE FF
  // gives 0xFFFE, which as a kShort is written as -2.
  for (std::size_t i = 0; i < b.size() && i < 4; ++i) v |= std::uint32_t(b[i]) << (8 * i);
  switch (type) {
    case kString:
      EmitText(e, r, b);
      break;
    case kLogFont:
      EmitBinary(e, b);
      break;
    case kFloat: {
      float f;
      // Copies the bit pattern instead of converting the number: 00 00 80 3F becomes 0x3F800000
      // and then 1.0.
      std::memcpy(&f, &v, 4);
      e << f;
      break;
    }
    case kBool:
      e << (v != 0);
      break;
    case kShort:
      e << static_cast<std::int16_t>(v);
      break;
    case kLong:
    case kFontLong:
      e << static_cast<std::int32_t>(v);
      break;
    default:
      e << v;
      break;
  }
  e << YAML::EndMap;
}

// The statements follow the stored order, so they cannot be rearranged without misreading the
// bytes. Entries of a CondList end in one more byte, the link; single conditions and ActionList
// entries do not have it.
void EmitCondition(YAML::Emitter& e, Reader& r, bool linked) {
  e << YAML::Flow << YAML::BeginMap;
  e << YAML::Key << "number" << YAML::Value << r.U16();
  e << YAML::Key << "op" << YAML::Value << r.U8();
  e << YAML::Key << "ddmid" << YAML::Value << r.U16();
  e << YAML::Key << "value" << YAML::Value;
  EmitTypedValue(e, r);
  if (linked) e << YAML::Key << "link" << YAML::Value << r.U8();
  e << YAML::EndMap;
}

// Walks a list that starts with four ignored bytes and a 16-bit count. The callback must consume
// exactly one stored element and emit exactly one node, since nothing here checks either.
template <typename Each>
void EmitElementList(YAML::Emitter& e, Reader& r, bool flow, Each each) {
  r.U32();
  std::uint32_t count = r.U16();
  if (flow) e << YAML::Flow;
  e << YAML::BeginSeq;
  for (std::uint32_t i = 0; i < count; ++i) each();
  e << YAML::EndSeq;
}

// Peeks at a field and rewinds, so the caller still has to consume it. The layout assumed here
// must match the one EmitField reads.
bool HasDefault(const FieldRow& f, Reader& r) {
  // Zero numbers, empty lists and absent texts are left out of the dump so
  // that the source stays short; reading them back gives the same bytes.
  std::size_t at = r.Pos();
  bool empty = false;
  switch (f.form) {
    case Field::U8:
      empty = r.U8() == 0;
      break;
    case Field::U16:
    case Field::Ref:
      empty = r.U16() == 0;
      break;
    case Field::U32:
      empty = r.U32() == 0;
      break;
    case Field::Text:
    case Field::Blob16:
    case Field::TextTable:
    case Field::PresetList:
      empty = r.U16() == 0;
      break;
    case Field::Blob32:
      empty = r.U32() == 0;
      break;
    case Field::RefList:
    case Field::CondList:
    case Field::ActionList:
    case Field::TextList:
    case Field::InlineList:
    case Field::TripleList:
      r.U32();
      empty = r.U16() == 0;
      break;
    case Field::Link:
      // The second number is read only when the first is 0. The uneven position this leaves does
      // not matter, because the Seek below restores it.
      empty = r.U16() == 0 && r.U16() == 0;
      break;
    case Field::Value:
      // The type must be 0 as well, since a typed value without data still carries its type
      // number.
      empty = r.U8() == 0 && r.U16() == 0;
      break;
    // Condition and Pair end up here and are therefore written even when all their bytes are zero.
    default:
      break;
  }
  r.Seek(at);
  return empty;
}

// Must consume exactly the bytes of the field, because the next field starts where this one stops.
// EmitRecord also relies on that to skip fields it does not write.
void EmitField(YAML::Emitter& e, Reader& r, const FieldRow& f) {
  switch (f.form) {
    case Field::U8:
      e << r.U8();
      break;
    case Field::U16:
    case Field::Ref:
      e << r.U16();
      break;
    case Field::U32:
      e << r.U32();
      break;
    case Field::Text:
      EmitCountedText(e, r);
      break;
    case Field::RefList:
      EmitElementList(e, r, true, [&] { e << r.U16(); });
      break;
    case Field::Link: {
      // Both numbers are read before anything is emitted, which fixes their order in the file.
      std::uint32_t kind = r.U16();
      std::uint32_t id = r.U16();
      e << YAML::Flow << YAML::BeginMap << YAML::Key << "kind" << YAML::Value << kind << YAML::Key
        << "id" << YAML::Value << id << YAML::EndMap;
      break;
    }
    case Field::Value:
      EmitTypedValue(e, r);
      break;
    case Field::Condition:
      EmitCondition(e, r, false);
      break;
    case Field::CondList:
      EmitElementList(e, r, false, [&] { EmitCondition(e, r, true); });
      break;
    case Field::ActionList:
      EmitElementList(e, r, false, [&] { EmitCondition(e, r, false); });
      break;
    case Field::Pair: {
      std::uint32_t a = r.U16();
      std::uint32_t b = r.U16();
      e << YAML::Flow << YAML::BeginSeq << a << b << YAML::EndSeq;
      break;
    }
    case Field::Blob16:
      EmitBinary(e, r.Bytes(r.U16()));
      break;
    case Field::Blob32:
      EmitBinary(e, r.Bytes(r.U32()));
      break;
    // The lengths are stored together ahead of the texts, hence two passes. With count 2 and
    // lengths 3 and 0, three text bytes follow and the result is one text and a null.
    case Field::TextTable: {
      std::uint32_t count = r.U16();
      std::vector<std::uint32_t> lengths;
      for (std::uint32_t i = 0; i < count; ++i) lengths.push_back(r.U16());
      e << YAML::BeginSeq;
      for (std::uint32_t n : lengths) {
        if (n == 0) {
          e << YAML::Null;
        } else {
          EmitText(e, r, r.Bytes(n));
        }
      }
      e << YAML::EndSeq;
      break;
    }
    case Field::TextList:
      EmitElementList(e, r, false, [&] { EmitCountedText(e, r); });
      break;
    case Field::InlineList:
      EmitElementList(e, r, false, [&] { EmitTypedValue(e, r); });
      break;
    // Has no four leading bytes before its count, so EmitElementList does not fit.
    case Field::PresetList: {
      std::uint32_t count = r.U16();
      e << YAML::BeginSeq;
      for (std::uint32_t i = 0; i < count; ++i) {
        e << YAML::Flow << YAML::BeginMap << YAML::Key << "ddmid" << YAML::Value << r.U16()
          << YAML::Key << "value" << YAML::Value;
        EmitTypedValue(e, r);
        e << YAML::EndMap;
      }
      e << YAML::EndSeq;
      break;
    }
    case Field::TripleList:
      EmitElementList(e, r, false, [&] {
        std::uint32_t a = r.U16(), b = r.U16(), c = r.U16();
        e << YAML::Flow << YAML::BeginSeq << a << b << c << YAML::EndSeq;
      });
      break;
    // EmitRecord handles these two forms itself before it gets here.
    case Field::Skip4:
    case Field::ArrayBody:
      break;
  }
}

// Writes several keys straight into the record's open map instead of one value, which is why
// EmitRecord calls it without emitting a key first.
void EmitArrayBody(YAML::Emitter& e, Reader& r) {
  std::uint32_t type = r.U8();
  std::uint32_t size = r.U16();
  r.Bytes(4);
  std::uint32_t count = r.U16();
  // Reading zero bytes always succeeds, so without this check a count of up to 65535 would produce
  // elements that have no data behind them.
  if (size == 0 && count != 0) r.Fail("array with elements of size 0");
  const char* key = ValueTypeKey(type);
  e << YAML::Key << "element_type" << YAML::Value;
  if (key != nullptr) {
    e << key;
  } else {
    e << type;
  }
  // The size is written only when it differs from the type's fixed size, so an absent key implies
  // that size.
  if (size != FixedValueSize(static_cast<std::uint8_t>(type)))
    e << YAML::Key << "element_size" << YAML::Value << size;
  e << YAML::Key << "elements" << YAML::Value << YAML::Flow << YAML::BeginSeq;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto b = r.Bytes(size);
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < b.size() && k < 4; ++k) v |= std::uint64_t(b[k]) << (8 * k);
    if (type == kFloat && size == 4) {
      float f;
      auto v32 = static_cast<std::uint32_t>(v);
      std::memcpy(&f, &v32, 4);
      e << f;
    } else {
      e << v;
    }
  }
  e << YAML::EndSeq;
}

// Expects the reader at the start of the record and emits one map. The id from the index is
// compared with the one stored in the record, which exposes an index offset that leads to the
// wrong place.
void EmitRecord(YAML::Emitter& e, Reader& r, const KindRow& row, std::uint32_t format,
                std::uint16_t id, bool inCompanion) {
  r.U32();
  std::uint32_t stored = r.U16();
  if (stored != id)
    r.Fail("record " + std::to_string(id) + " of kind " + std::to_string(row.kind) +
           " carries id " + std::to_string(stored));
  if (format < row.minFormat)
    r.Fail("kind " + std::to_string(row.kind) + " below its format number");
  e << YAML::BeginMap;
  // For these kinds the place in the sequence gives the id; Run has already checked that the two
  // agree.
  if (!row.idIsPosition) e << YAML::Key << "id" << YAML::Value << id;
  if (inCompanion) e << YAML::Key << "companion" << YAML::Value << 1;
  for (const auto& f : row.fields) {
    // A field newer than the file's format has no bytes in the record, so nothing is consumed for
    // it. The table order is the storage order.
    if (format < f.gate) continue;
    if (f.form == Field::Skip4) {
      r.Bytes(4);
      continue;
    }
    if (f.form == Field::ArrayBody) {
      EmitArrayBody(e, r);
      continue;
    }
    if (HasDefault(f, r)) {
      // Still step over the field.
      YAML::Emitter scratch;
      // The scratch output is thrown away; the call serves to move the reader by the field's exact
      // length.
      EmitField(scratch, r, f);
      continue;
    }
    e << YAML::Key << f.key << YAML::Value;
    EmitField(e, r, f);
  }
  e << YAML::EndMap;
}

// The attribute area of one file, as a map in the source form.
void EmitAttributes(YAML::Emitter& e, Reader& r, std::uint32_t format) {
  r.Seek(kAttributeStart);
  std::uint32_t length = r.U32();
  // Checking against the bytes left also keeps the computed end within the file.
  if (length > r.Size() - r.Pos()) r.Fail("attribute area runs past the end");
  std::size_t end = r.Pos() + length;
  e << YAML::BeginMap;
  for (const auto& a : kAttributes) {
    // Table rows with item 0, like rows gated to a later format, take up no bytes in the area.
    if (a.item == 0) continue;
    if (format < a.gate) continue;
    // Checks only where an item starts. One that starts inside and runs over the end is caught
    // after the loop.
    if (r.Pos() >= end) r.Fail(std::string("attribute area ends before '") + a.key + "'");
    std::size_t at = r.Pos();
    // A table count of 0 means the file stores the count itself, in 16 bits.
    std::uint32_t count = a.count != 0 ? a.count : r.U16();
    // Zero numbers, empty lists and absent texts are left out of the dump;
    // compiling it back writes the same bytes for them.
    bool empty = count == 0;
    // A single item has to be judged by its content: a text by its length, a number by all its
    // bytes being zero. The reader then returns to the item's start.
    if (count == 1 && a.count == 1) {
      if (a.size == 0) {
        empty = r.U16() == 0;
      } else {
        auto b = r.Bytes(a.size);
        empty = std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0; });
      }
      r.Seek(at);
    }
    if (empty) {
      // Steps over the empty item from its start: two bytes for a stored count or a text length,
      // otherwise the number's size. A zero number of size 4 thus moves on by 4.
      r.Seek(at + (a.count == 0 ? 2 : a.size == 0 ? 2 : a.size));
      continue;
    }
    bool hex = a.item == 12 || a.item == 26 || a.item == 39;
    e << YAML::Key << a.key << YAML::Value;
    if (a.count == 0) e << (a.size != 0 ? YAML::Flow : YAML::Block) << YAML::BeginSeq;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (a.size == 0) {
        EmitCountedText(e, r);
        continue;
      }
      auto b = r.Bytes(a.size);
      std::uint32_t v = 0;
      // The result holds four bytes, so item sizes in the table must not exceed 4.
      for (std::size_t k = 0; k < b.size(); ++k) v |= std::uint32_t(b[k]) << (8 * k);
      if (hex) {
        e << YAML::Hex << v << YAML::Dec;
      } else {
        e << v;
      }
    }
    if (a.count == 0) e << YAML::EndSeq;
  }
  // Ending early is accepted, and leftover bytes in the area are not reported.
  if (r.Pos() > end) r.Fail("attribute items run past the attribute area");
  e << YAML::EndMap;
}

// One index row. The offset counts from the start of whichever file the selector picks.
struct IndexEntry {
  std::uint8_t selector;
  std::uint16_t id;
  std::uint32_t offset;
};

// Finds the index of one kind: the attribute length leads to the directory, and the directory
// entry at this position leads to the index.
std::vector<IndexEntry> ReadIndex(Reader& r, int position) {
  r.Seek(kAttributeStart);
  std::uint32_t length = r.U32();
  if (length > r.Size()) r.Fail("attribute length past the end");
  // The directory has no fixed place, as it follows the attribute area. The index offset sits
  // three bytes into an entry.
  r.Seek(kAttributeStart + 4 + std::size_t(length) + kDirectoryLead +
         position * kDirectoryEntrySize + 3);
  std::uint32_t at = r.U32();
  r.Seek(at);
  r.Bytes(kIndexLead);
  std::uint32_t count = r.U16();
  // All rows are collected before returning, because reading the records moves the same reader
  // elsewhere.
  std::vector<IndexEntry> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    IndexEntry en;
    en.selector = static_cast<std::uint8_t>(r.U8());
    en.id = static_cast<std::uint16_t>(r.U16());
    en.offset = r.U32();
    entries.push_back(en);
  }
  return entries;
}

// Adds keys to a map the caller has opened, so it serves both the model and the companion. Version
// and format are written even when empty or zero.
void EmitHeader(YAML::Emitter& e, Reader& r, std::uint32_t format) {
  std::string text = HeaderText(r, 0, kHeaderTextSize);
  if (!text.empty()) e << YAML::Key << "text" << YAML::Value << text;
  // A longer text covers the revision bytes, and its characters would otherwise be taken for a
  // number.
  if (text.size() < kRevisionOffset) {
    r.Seek(kRevisionOffset);
    auto b = r.Bytes(2);
    const unsigned revision = b[0] | (b[1] << 8);
    if (revision != 0) e << YAML::Key << "revision" << YAML::Value << revision;
  }
  e << YAML::Key << "version" << YAML::Value << HeaderText(r, kVersionOffset, kVersionSize);
  e << YAML::Key << "format" << YAML::Value << YAML::Hex << format << YAML::Dec;
  std::string model = HeaderText(r, kModelNameOffset, kHeaderTextSize);
  if (!model.empty()) e << YAML::Key << "model" << YAML::Value << model;
}

// Builds the whole document in one pass. The model's header decides whether a companion is used:
// without a name there, companion bytes passed in are ignored.
std::string Run(std::span<const std::uint8_t> modelBytes,
                std::span<const std::uint8_t> companionBytes) {
  Reader model(modelBytes, "model file");
  Reader companion(companionBytes, "companion file");
  if (modelBytes.size() < kHeaderSize) model.Fail("shorter than its header");
  std::uint32_t modelFormat = Format(model);
  std::string companionName = HeaderText(model, kCompanionNameOffset, kHeaderTextSize);
  bool hasCompanion = !companionName.empty();
  std::uint32_t companionFormat = 0;
  if (hasCompanion) {
    if (companionBytes.size() < kHeaderSize) companion.Fail("missing or shorter than its header");
    companionFormat = Format(companion);
  }

  YAML::Emitter e;
  e << YAML::BeginMap;
  e << YAML::Key << "header" << YAML::Value << YAML::BeginMap;
  EmitHeader(e, model, modelFormat);
  e << YAML::EndMap;
  if (hasCompanion) {
    e << YAML::Key << "companion" << YAML::Value << YAML::BeginMap;
    e << YAML::Key << "name" << YAML::Value << companionName;
    EmitHeader(e, companion, companionFormat);
    // The companion's own attributes only when they differ from the model's.
    model.Seek(kAttributeStart);
    std::uint32_t ml = model.U32();
    companion.Seek(kAttributeStart);
    std::uint32_t cl = companion.U32();
    model.Seek(kAttributeStart);
    companion.Seek(kAttributeStart);
    // The subtractions cannot wrap, since reading both lengths has shown that each file reaches at
    // least four bytes past the attribute start.
    if (ml > model.Size() - kAttributeStart - 4 || cl > companion.Size() - kAttributeStart - 4) {
      model.Fail("attribute area runs past the end");
    }
    auto ma = model.Bytes(4 + ml);
    auto ca = companion.Bytes(4 + cl);
    // The lengths are compared first because std::equal takes its range from the model alone and
    // would otherwise run past a shorter companion area.
    if (ml != cl || !std::equal(ma.begin(), ma.end(), ca.begin())) {
      e << YAML::Key << "attributes" << YAML::Value;
      EmitAttributes(e, companion, companionFormat);
    }
    e << YAML::EndMap;
  }
  e << YAML::Key << "attributes" << YAML::Value;
  EmitAttributes(e, model, modelFormat);

  // The position serves both as the row in kKinds and as the entry in the model's directory, so
  // the two orders must agree. Kinds without records get no key.
  for (int pos = 0; pos < 21; ++pos) {
    const KindRow& row = kKinds[pos];
    std::vector<IndexEntry> entries = ReadIndex(model, pos);
    if (entries.empty()) continue;
    e << YAML::Key << row.key << YAML::Value << YAML::BeginSeq;
    // Counts from 1, so the third record of such a kind must have id 3. The dump omits these ids
    // and could not show a gap.
    std::uint16_t position = 0;
    for (const auto& en : entries) {
      ++position;
      if (row.idIsPosition && en.id != position) {
        model.Fail("record at position " + std::to_string(position) + " of kind " +
                   std::to_string(row.kind) + " has id " + std::to_string(en.id));
      }
      bool inCompanion = en.selector != kSelectorModel;
      if (inCompanion && !hasCompanion)
        model.Fail("index names a companion the model does not have");
      // The reader and the format are switched together: a companion record is gated by the
      // companion's own format number.
      Reader& holder = inCompanion ? companion : model;
      holder.Seek(en.offset);
      EmitRecord(e, holder, row, inCompanion ? companionFormat : modelFormat, en.id, inCompanion);
    }
    e << YAML::EndSeq;
  }
  e << YAML::EndMap;
  // The emitter records a misuse instead of throwing, so one check at the end covers all the
  // output above.
  if (!e.good()) throw Damaged(e.GetLastError());
  return std::string(e.c_str()) + "\n";
}

}  // namespace

// On success text holds the dump and error is left untouched; on failure text is empty and error
// holds the message. Exceptions of other kinds, such as running out of memory, pass through to the
// caller.
bool Dump(std::span<const std::uint8_t> model, std::span<const std::uint8_t> companion,
          std::string& text, std::string& error) {
  try {
    text = Run(model, companion);
    return true;
  } catch (const Damaged& e) {
    error = e.what();
  } catch (const YAML::Exception& e) {
    error = e.what();
  }
  text.clear();
  return false;
}

}  // namespace dddc
