// Compiles the YAML text source of a description into the model file and
// its companion. Every length, count, offset, index and directory entry is
// computed here; the source holds only the values.
#include "dddc.h"
#include "dddc_fontmetrics.h"
#include "dddc_format.h"
#include "dddc_internal.h"

#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

namespace dddc {
namespace {

// Carries a fault found by the compiler's own checks up to Compile, which turns it into the error
// text. Faults raised by yaml-cpp have their own type and are caught there separately.
struct Fail : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws with the line of the node in front of the message. yaml-cpp counts lines from 0, so 1 is
// added. A node made by Get for a missing key has no position and gives the bare message, which is
// why callers pass the enclosing map when a key is absent. IsDefined is asked first because Mark
// throws on an invalid node.
[[noreturn]] void FailAt(const YAML::Node& node, const std::string& what) {
  if (node.IsDefined() && node.Mark().line >= 0) {
    throw Fail("line " + std::to_string(node.Mark().line + 1) + ": " + what);
  }
  throw Fail(what);
}

// Lookups answer a null node for a missing key, so that absent and null
// read the same way.
YAML::Node Get(const YAML::Node& map, const std::string& key) {
  // The map is const, so indexing it does not insert the key. A missing key gives an invalid node
  // that throws on most uses; the plain null node returned instead can be tested, and passed to
  // Get again, without harm.
  if (map.IsDefined() && map.IsMap()) {
    if (YAML::Node v = map[key]; v.IsDefined()) return v;
  }
  return YAML::Node();
}

bool Present(const YAML::Node& n) { return n.IsDefined() && !n.IsNull(); }

// Growing byte buffer that writes numbers low byte first: U16(0x1234) appends 34 12. Values are
// cut to the width written, so callers check ranges beforehand, mostly through Int.
class Writer {
 public:
  void U8(std::uint32_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(std::uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Bytes(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  // The patch methods overwrite bytes already written and do not extend the buffer, so room must
  // have been reserved with Zeros or a placeholder first.
  void PatchU16(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 2; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void PatchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::size_t Size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& Data() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// One record of the source, before its bytes are laid out.
struct SourceRecord {
  const KindRow* row;
  YAML::Node node;
  std::uint16_t id;
  bool inCompanion;
  std::vector<std::uint8_t> bytes;
};

// What a label stands for. The id and the position differ for kinds whose records choose their own
// ids, and Ref picks the one the field needs.
struct Target {
  std::uint16_t kind;
  std::uint16_t id;
  std::uint16_t position;
};

// Holds the state of one compilation. Records, labels and counts only accumulate, so an object
// serves a single Run.
class Compiler {
 public:
  Compiler(std::string baseDir, Output& out) : baseDir_(std::move(baseDir)), out_(out) {}

  void Run(const std::string& source) {
    YAML::Node root;
    try {
      root = YAML::Load(source);
    } catch (const YAML::Exception& e) {
      throw Fail(e.what());
    }
    if (!root.IsMap()) throw Fail("the source must be a map of sections");
    CheckKeys(root, TopKeys());

    YAML::Node header = Get(root, "header");
    if (!header.IsMap()) FailAt(root, "missing header section");
    // The format numbers are read before any record, because they decide which kinds are allowed
    // and which fields are written.
    modelFormat_ = HeaderFormat(header);
    YAML::Node companion = Get(root, "companion");
    hasCompanion_ = companion.IsDefined() && !companion.IsNull();
    if (hasCompanion_) {
      if (!companion.IsMap()) FailAt(companion, "companion must be a map");
      companionFormat_ = HeaderFormat(companion);
      out_.companionName = PlainFileName(Get(companion, "name"));
    }

    // Collecting and encoding are separate passes: a record may refer by label to one that stands
    // later in the source, so all labels and counts must be known before the first record is
    // encoded.
    CollectRecords(root);
    for (auto& r : records_) r.bytes = EncodeRecord(r);
    // Runs after encoding, so a setting that names an option which does not exist has already been
    // reported by then.
    for (const auto& r : records_) CheckOnOffOrder(r);

    YAML::Node attributes = Get(root, "attributes");
    std::vector<std::uint8_t> modelAttrs = EncodeAttributes(attributes, modelFormat_);
    out_.model = BuildFile(header, out_.companionName, modelAttrs, false, out_.modelLayout);
    if (hasCompanion_) {
      YAML::Node own = Get(companion, "attributes");
      // A companion with its own attributes uses only those; nothing is merged in from the
      // model's. Without them the shared attributes are encoded a second time under the
      // companion's format number, which may leave out different entries.
      std::vector<std::uint8_t> attrs = Present(own)
                                            ? EncodeAttributes(own, companionFormat_)
                                            : EncodeAttributes(attributes, companionFormat_);
      out_.companion = BuildFile(companion, "", attrs, true, out_.companionLayout);
      // The model was laid out before the companion's offsets were known.
      PatchIndexes(out_.model, out_.modelLayout);
      PatchIndexes(out_.companion, out_.companionLayout);
    }
  }

 private:
  static std::set<std::string> TopKeys() {
    std::set<std::string> keys = {"header", "companion", "attributes"};
    for (const auto& k : kKinds) keys.insert(k.key);
    return keys;
  }

  // A misspelt key stops the compilation here instead of being silently read as an absent value. A
  // null node has nothing to iterate and passes.
  static void CheckKeys(const YAML::Node& map, const std::set<std::string>& allowed) {
    for (auto it = map.begin(); it != map.end(); ++it) {
      std::string key = it->first.as<std::string>();
      if (!allowed.count(key)) FailAt(it->first, "unknown key '" + key + "'");
    }
  }

  // ---- scalars ----

  static std::int64_t Int(const YAML::Node& n, std::int64_t lo, std::int64_t hi) {
    if (!n.IsDefined() || n.IsNull()) return 0;
    if (!n.IsScalar()) FailAt(n, "a number is expected");
    std::int64_t v;
    if (!ParseInteger(n.Scalar(), v)) {
      if (n.Scalar() == "true") return 1;
      if (n.Scalar() == "false") return 0;
      FailAt(n, "'" + n.Scalar() + "' is not a number");
    }
    if (v < lo || v > hi) FailAt(n, std::to_string(v) + " is out of range");
    return v;
  }

  // Null is not a scalar and fails here, so callers for which a text is optional test for null
  // themselves.
  static std::string Ansi(const YAML::Node& n) {
    if (!n.IsScalar()) FailAt(n, "a text is expected");
    std::string ansi;
    if (!Utf8ToAnsi(n.Scalar(), ansi)) FailAt(n, "text holds a character outside code page 1252");
    return ansi;
  }

  std::uint32_t HeaderFormat(const YAML::Node& h) {
    return static_cast<std::uint32_t>(Int(Get(h, "format"), 0, 0xFFFFFFFF));
  }

  static std::string PlainFileName(const YAML::Node& n) {
    if (!n.IsDefined() || n.IsNull()) FailAt(n, "companion needs a name");
    std::string name = Ansi(n);
    // Separators, a drive colon and \"..\" are refused, so the name cannot point to another
    // directory.
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos ||
        name.find("..") != std::string::npos) {
      FailAt(n, "companion name must be a plain file name");
    }
    // The name must leave room for at least one zero byte. BuildFile also relies on this limit
    // when it subtracts the length from the field size to get the padding.
    if (name.size() >= kHeaderTextSize) FailAt(n, "companion name is too long");
    return name;
  }

  // ---- texts ----

  static std::vector<std::uint8_t> TextBytes(const YAML::Node& n) {
    if (n.IsMap()) {
      for (auto it = n.begin(); it != n.end(); ++it) {
        std::string key = it->first.as<std::string>();
        if (key != "res" && key != "lib" && key != "text")
          FailAt(it->first, "unknown key '" + key + "' in a text");
      }
      auto s = static_cast<std::uint16_t>(Int(Get(n, "res"), 1, 0xFFFF));
      auto m =
          Present(Get(n, "lib")) ? static_cast<std::uint16_t>(Int(Get(n, "lib"), 1, 0xFFFF)) : 1;
      std::string fallback = Present(Get(n, "text")) ? Ansi(Get(n, "text")) : std::string();
      return EncodeReference(m, s, fallback);
    }
    return EncodeInverted(Ansi(n));
  }

  // Writes a 16-bit byte count and then the text. A null text is just the count 0 and does not go
  // through TextBytes.
  static void CountedText(Writer& w, const YAML::Node& n) {
    if (!n.IsDefined() || n.IsNull()) {
      w.U16(0);
      return;
    }
    std::vector<std::uint8_t> b = TextBytes(n);
    if (b.size() > 0xFFFF) FailAt(n, "text is too long");
    w.U16(static_cast<std::uint32_t>(b.size()));
    w.Bytes(b);
  }

  // ---- references ----

  void CollectRecords(const YAML::Node& root) {
    for (const auto& row : kKinds) {
      YAML::Node list = Get(root, row.key);
      if (!list.IsDefined() || list.IsNull()) continue;
      if (!list.IsSequence()) FailAt(list, std::string(row.key) + " must be a list");
      std::set<std::uint16_t> ids;
      std::uint16_t position = 0;
      for (const auto& item : list) {
        if (!item.IsMap()) FailAt(item, "a record must be a map");
        // Positions start at 1, because 0 is what Ref answers for an absent reference.
        ++position;
        SourceRecord r{&row, item, 0, false, {}};
        // For these kinds an id in the source is only a cross-check: the third record gets 3
        // without one, accepts 3 and fails on any other number.
        if (row.idIsPosition) {
          if (Present(Get(item, "id")) && Int(Get(item, "id"), 0, 0xFFFF) != position) {
            FailAt(Get(item, "id"), "records of " + std::string(row.key) +
                                        " are numbered by position: id must be " +
                                        std::to_string(position));
          }
          r.id = position;
        } else {
          if (!Present(Get(item, "id"))) FailAt(item, "record needs an id");
          r.id = static_cast<std::uint16_t>(Int(Get(item, "id"), 0, 0xFFFF));
        }
        // Ids need to be unique within a kind, since PatchIndexes finds a record's offset by kind
        // and id alone.
        if (!ids.insert(r.id).second)
          FailAt(Get(item, "id"), "duplicate id " + std::to_string(r.id));
        r.inCompanion = Present(Get(item, "companion")) && Int(Get(item, "companion"), 0, 1) == 1;
        if (r.inCompanion && !hasCompanion_)
          FailAt(item, "record placed in a companion the source does not have");
        // The format number that counts is that of the file the record goes into, so a kind can be
        // allowed in one file and refused in the other.
        std::uint32_t format = r.inCompanion ? companionFormat_ : modelFormat_;
        if (format < row.minFormat) {
          FailAt(item, std::string(row.key) + " need format number 0x" + Hex(row.minFormat) +
                           " or above");
        }
        if (YAML::Node label = Get(item, "label"); Present(label)) {
          std::string name = label.as<std::string>();
          // Labels share one name space across all kinds, so two records may not use the same
          // label even in different lists.
          if (!labels_.emplace(name, Target{row.kind, r.id, position}).second) {
            FailAt(label, "duplicate label '" + name + "'");
          }
        }
        records_.push_back(std::move(r));
      }
      // Kinds without a list get no entry; CheckNumberedRef then reads their count as 0.
      counts_[row.kind] = position;
    }
  }

  // How a record is named in a message: its list, its id and its label (or
  // the text of its name).
  static std::string Describe(const SourceRecord& r) {
    std::string what = std::string(r.row->key) + " " + std::to_string(r.id);
    YAML::Node name = Get(r.node, "label");
    if (!Present(name)) name = Get(r.node, "name");
    // A name given as a string reference is a map, so its fallback text is shown; without one the
    // message has only the list and the id.
    if (name.IsMap()) name = Get(name, "text");
    if (Present(name) && name.IsScalar()) what += " '" + name.Scalar() + "'";
    return what;
  }

  // Settings name their options, and settings and options their rules, by
  // number: the record's position among the records of its kind (a setting
  // of kind 3 has options of kind 13, of kind 4 options of kind 14). The
  // readers fail on a number no record has: a rule walk ends there, so the
  // rules after it would never be applied, and the option is missing from
  // the setting's list.
  static const char* NumberedKindName(std::uint16_t kind) {
    switch (kind) {
      case 7:
        return "condition rule";
      case 8:
        return "transition rule";
      case 13:
        return "printer option";
      default:
        return "document option";
    }
  }

  // Accepts 1 up to the number of records of the kind. A null list entry arrives as 0 and is
  // refused too. The counts come from CollectRecords, so this may only run once all lists have
  // been read.
  void CheckNumberedRef(const YAML::Node& n, const SourceRecord& r, std::uint16_t kind,
                        std::uint16_t number) {
    const std::uint16_t count = counts_[kind];
    if (number >= 1 && number <= count) return;
    const std::string what = NumberedKindName(kind);
    FailAt(n, Describe(r) + " names " + what + " " + std::to_string(number) +
                  ", which does not exist (" +
                  (count == 0 ? "the source has no " + what + "s"
                              : what + "s are 1 to " + std::to_string(count)) +
                  ")");
  }

  // The option record of a setting's option number, or null.
  const SourceRecord* OptionRecord(std::uint16_t kind, std::uint16_t number) const {
    for (const auto& r : records_)
      if (r.row->kind == kind && r.id == number) return &r;
    return nullptr;
  }

  // Whether an option's value is a number that is 0 (1), another number
  // (0), or not a plain number (-1).
  static int ZeroValue(const YAML::Node& value) {
    if (!value.IsMap() || value.size() != 1) return -1;
    const auto it = value.begin();
    const std::string key = it->first.as<std::string>();
    for (const char* number : {"bool", "short", "word", "long", "dword", "byte", "fontlong"})
      if (key == number) return Int(it->second, INT64_MIN, INT64_MAX) == 0 ? 1 : 0;
    return -1;
  }

  // A check box is ticked on its setting's first option, so an on/off
  // setting (style 1) lists its on option first. One that lists its off
  // option (value 0) before an on one would show every box the other way
  // round and turn each click into its opposite.
  void CheckOnOffOrder(const SourceRecord& r) {
    if ((r.row->kind != 3 && r.row->kind != 4) || Int(Get(r.node, "style"), 0, 0xFF) != 1) return;
    const YAML::Node options = Get(r.node, "options");
    if (!options.IsSequence() || options.size() < 2) return;
    const std::uint16_t kind = r.row->kind == 3 ? 13 : 14;
    const SourceRecord* first = OptionRecord(kind, Ref(options[0], kind));
    const SourceRecord* second = OptionRecord(kind, Ref(options[1], kind));
    if (first == nullptr || second == nullptr) return;
    if (ZeroValue(Get(first->node, "value")) == 1 && ZeroValue(Get(second->node, "value")) == 0)
      FailAt(options, Describe(r) + " is an on/off setting whose first option, " +
                          Describe(*first) + ", is off: its on option, " + Describe(*second) +
                          ", comes first");
  }

  // A reference is a number, or the label of a record of the expected kind.
  // References to kind-20 arrays are positions in their index.
  std::uint16_t Ref(const YAML::Node& n, std::uint16_t kind, bool position = false) {
    if (!n.IsDefined() || n.IsNull()) return 0;
    std::int64_t v;
    if (n.IsScalar() && ParseInteger(n.Scalar(), v))
      return static_cast<std::uint16_t>(Int(n, 0, 0xFFFF));
    if (!n.IsScalar()) FailAt(n, "a reference is expected");
    auto it = labels_.find(n.Scalar());
    if (it == labels_.end()) FailAt(n, "no record is labelled '" + n.Scalar() + "'");
    if (kind != 0 && it->second.kind != kind) {
      FailAt(n, "'" + n.Scalar() + "' is not a record of kind " + std::to_string(kind));
    }
    // An array with id 40 that stands third in its list gives 3 when a position is wanted and 40
    // otherwise.
    return position ? it->second.position : it->second.id;
  }

  // ---- typed values ----

  static std::uint8_t ValueTypeOf(const YAML::Node& n) {
    if (n.IsScalar()) {
      for (const auto& t : kValueTypeNames) {
        if (n.Scalar() == t.key) return t.type;
      }
    }
    return static_cast<std::uint8_t>(Int(n, 0, 255));
  }

  // Gives the raw bytes of a node: none when absent, the decoded content of !!binary, the digits
  // under hex, or the content of a file. When a map has both hex and file, hex is used.
  std::vector<std::uint8_t> Blob(const YAML::Node& n) {
    if (!n.IsDefined() || n.IsNull()) return {};
    if (n.Tag() == "tag:yaml.org,2002:binary") {
      YAML::Binary b = n.as<YAML::Binary>();
      return std::vector<std::uint8_t>(b.data(), b.data() + b.size());
    }
    if (n.IsMap() && Present(Get(n, "hex"))) {
      std::vector<std::uint8_t> out;
      if (!ParseHex(Get(n, "hex").Scalar(), out)) FailAt(n, "bad hex bytes");
      return out;
    }
    if (n.IsMap() && Present(Get(n, "file"))) {
      // File names are taken relative to baseDir, or to the working directory when that is empty.
      std::string path =
          baseDir_.empty() ? Get(n, "file").Scalar() : baseDir_ + "/" + Get(n, "file").Scalar();
      std::ifstream f(path, std::ios::binary);
      if (!f) FailAt(n, "cannot read " + path);
      return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    FailAt(n, "bytes are given as !!binary, {hex: ...} or {file: ...}");
  }

  // Writes a type byte, a 16-bit size and the data. An absent value is type 0 with size 0, three
  // bytes in all. A reference to the array at position 3 is its type byte, then 02 00 for the size
  // and 03 00 for the position. With inlineSlot set, raw bytes other than strings may be at most 8
  // long.
  void TypedValue(Writer& w, const YAML::Node& n, bool inlineSlot) {
    if (!n.IsDefined() || n.IsNull()) {
      w.U8(0);
      w.U16(0);
      return;
    }
    if (!n.IsMap()) FailAt(n, "a typed value is a map such as {word: 5}");
    if (Present(Get(n, "type"))) {
      // Any type as raw bytes; without bytes an absent value of that type.
      std::uint8_t type = ValueTypeOf(Get(n, "type"));
      std::vector<std::uint8_t> data =
          Present(Get(n, "data")) ? Blob(Get(n, "data")) : std::vector<std::uint8_t>();
      if (data.size() > 0xFFFF) FailAt(n, "value is too long");
      if (inlineSlot && type != kString && data.size() > 8)
        FailAt(n, "an inline value holds at most 8 bytes");
      w.U8(type);
      w.U16(static_cast<std::uint32_t>(data.size()));
      w.Bytes(data);
      return;
    }
    // With exactly one key, the first entry of the map is the whole value and the order of keys
    // cannot matter.
    if (n.size() != 1) FailAt(n, "a typed value has exactly one type key");
    auto it = n.begin();
    std::string key = it->first.as<std::string>();
    const YAML::Node v = it->second;
    std::uint8_t type = 0;
    for (const auto& t : kValueTypeNames) {
      if (key == t.key) type = t.type;
    }
    // 0 means that no name matched; it is also the type written above for an absent value, so no
    // named type can use it.
    if (type == 0) FailAt(it->first, "unknown value type '" + key + "'");
    w.U8(type);
    switch (type) {
      case kString: {
        std::vector<std::uint8_t> b = TextBytes(v);
        if (b.size() > 0xFFFF) FailAt(v, "text is too long");
        w.U16(static_cast<std::uint32_t>(b.size()));
        w.Bytes(b);
        return;
      }
      case kFloat: {
        if (!v.IsScalar()) FailAt(v, "a number is expected");
        float f;
        try {
          f = std::stof(v.Scalar());
        } catch (const std::exception&) {
          FailAt(v, "'" + v.Scalar() + "' is not a number");
        }
        std::uint32_t bits;
        // The bit pattern of the float is stored, not its converted value: 1.0 is 0x3F800000 and
        // is written as 00 00 80 3F.
        std::memcpy(&bits, &f, 4);
        w.U16(4);
        w.U32(bits);
        return;
      }
      case kLogFont: {
        std::vector<std::uint8_t> b = Blob(v);
        if (inlineSlot && b.size() > 8) FailAt(n, "an inline value holds at most 8 bytes");
        w.U16(static_cast<std::uint32_t>(b.size()));
        w.Bytes(b);
        return;
      }
      case kArrayRef:
        w.U16(2);
        // Arrays are named by their position in the index, not by their id, hence the true.
        w.U16(Ref(v, 20, true));
        return;
      default:
        break;
    }
    // The limits follow the type, so that cutting the number to the type's size below loses
    // nothing. A short of -2 becomes 0xFFFFFFFE, and its two low bytes, FE FF, are still -2.
    std::int64_t lo = 0, hi = 0;
    switch (type) {
      case kBool:
        lo = 0;
        hi = 1;
        break;
      case kShort:
        lo = -32768;
        hi = 32767;
        break;
      case kWord:
        lo = 0;
        hi = 0xFFFF;
        break;
      case kLong:
      case kFontLong:
        lo = INT32_MIN;
        hi = INT32_MAX;
        break;
      case kDword:
        lo = 0;
        hi = 0xFFFFFFFF;
        break;
      case kByte:
        lo = 0;
        hi = 0xFF;
        break;
    }
    auto value = static_cast<std::uint32_t>(Int(v, lo, hi));
    std::uint16_t size = FixedValueSize(type);
    w.U16(size);
    for (std::uint16_t i = 0; i < size; ++i) w.U8(value >> (8 * i));
  }

  // ---- conditions and lists ----

  void Condition(Writer& w, const YAML::Node& n, bool linked) {
    if (!n.IsMap()) FailAt(n, "a condition is a map {number, op, ddmid, value}");
    std::set<std::string> keys = {"number", "op", "ddmid", "value"};
    if (linked) keys.insert("link");
    CheckKeys(n, keys);
    w.U16(static_cast<std::uint32_t>(Int(Get(n, "number"), 0, 0xFFFF)));
    w.U8(static_cast<std::uint32_t>(Int(Get(n, "op"), 0, 255)));
    w.U16(static_cast<std::uint32_t>(Int(Get(n, "ddmid"), 0, 0xFFFF)));
    TypedValue(w, Get(n, "value"), false);
    if (linked) w.U8(static_cast<std::uint32_t>(Int(Get(n, "link"), 0, 255)));
  }

  // Writes a 32-bit byte length, a 16-bit count and then the elements. The length is filled in
  // afterwards because elements vary in size, and it covers the count but not itself: three 16-bit
  // references give 2 + 6 = 8, and an empty or absent list gives 2.
  template <typename Each>
  void ElementList(Writer& w, const YAML::Node& n, Each each) {
    if (n.IsDefined() && !n.IsNull() && !n.IsSequence()) FailAt(n, "a list is expected");
    std::size_t start = w.Size();
    w.U32(0);
    std::size_t count = n.IsSequence() ? n.size() : 0;
    if (count > 0xFFFF) FailAt(n, "list is too long");
    w.U16(static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) each(n[i]);
    w.PatchU32(start, static_cast<std::uint32_t>(w.Size() - start - 4));
  }

  // Writes one field in the form its table row names. Absent numbers, texts and lists still write
  // their zero or empty form, so the fields after them keep their place.
  void Field(Writer& w, const FieldRow& f, const SourceRecord& r) {
    const YAML::Node& rec = r.node;
    const YAML::Node n = Get(rec, f.key);
    switch (f.form) {
      case Field::U8:
        w.U8(static_cast<std::uint32_t>(Int(n, 0, 0xFF)));
        break;
      case Field::U16:
        w.U16(static_cast<std::uint32_t>(Int(n, 0, 0xFFFF)));
        break;
      case Field::U32:
        w.U32(static_cast<std::uint32_t>(Int(n, 0, 0xFFFFFFFF)));
        break;
      case Field::Text:
        CountedText(w, n);
        break;
      case Field::Ref:
        w.U16(Ref(n, f.refKind));
        break;
      case Field::RefList:
        ElementList(w, n, [&](const YAML::Node& e) {
          const std::uint16_t number = Ref(e, f.refKind);
          // Only rules and options are numbered by position and checked for existence; references
          // to other kinds are written as Ref returns them.
          if (f.refKind == 7 || f.refKind == 8 || f.refKind == 13 || f.refKind == 14)
            CheckNumberedRef(e, r, f.refKind, number);
          w.U16(number);
        });
        break;
      case Field::Link: {
        if (n.IsDefined() && !n.IsNull()) {
          if (!n.IsMap()) FailAt(n, "a link is a map {kind, id}");
          CheckKeys(n, {"kind", "id"});
        }
        auto kind =
            static_cast<std::uint16_t>(Int(n.IsMap() ? Get(n, "kind") : YAML::Node(), 0, 0xFFFF));
        w.U16(kind);
        // The kind read just before tells Ref what the label must belong to. With kind 0 a label
        // of any kind is accepted.
        w.U16(n.IsMap() ? Ref(Get(n, "id"), kind) : 0);
        break;
      }
      case Field::Value:
        TypedValue(w, n, false);
        break;
      case Field::Condition:
        Condition(w, n, false);
        break;
      case Field::CondList:
        ElementList(w, n, [&](const YAML::Node& e) { Condition(w, e, true); });
        break;
      case Field::ActionList:
        ElementList(w, n, [&](const YAML::Node& e) { Condition(w, e, false); });
        break;
      case Field::Pair: {
        // An absent pair is written as two zeros; a list of any other length is refused.
        if (Present(n) && !(n.IsSequence() && n.size() == 2))
          FailAt(n, "a pair is a list of two numbers");
        w.U16(static_cast<std::uint32_t>(Int(Present(n) ? n[0] : YAML::Node(), 0, 0xFFFF)));
        w.U16(static_cast<std::uint32_t>(Int(Present(n) ? n[1] : YAML::Node(), 0, 0xFFFF)));
        break;
      }
      case Field::Blob16: {
        std::vector<std::uint8_t> b = Blob(n);
        if (b.size() > 0xFFFF) FailAt(n, "more than 65535 bytes");
        w.U16(static_cast<std::uint32_t>(b.size()));
        w.Bytes(b);
        break;
      }
      case Field::Blob32: {
        std::vector<std::uint8_t> b;
        // Font metrics may be given as named fields, which are compiled into bytes here, or as
        // ready bytes like any other blob.
        if (std::string_view(f.key) == "metrics" && IsFontMetricFields(n)) {
          YAML::Node fault;
          std::string error;
          if (!CompileFontMetrics(n, b, fault, error)) FailAt(fault.IsDefined() ? fault : n, error);
        } else {
          b = Blob(n);
        }
        // An absent bitmap is allowed and stays empty; only one with 1 to 13 bytes is refused.
        if (std::string_view(f.key) == "bitmap" && !b.empty() && b.size() < 14) {
          FailAt(n, "a bitmap file holds at least its 14-byte file header");
        }
        w.U32(static_cast<std::uint32_t>(b.size()));
        w.Bytes(b);
        break;
      }
      case Field::TextTable: {
        if (n.IsDefined() && !n.IsNull() && !n.IsSequence())
          FailAt(n, "a list of texts is expected");
        std::size_t count = n.IsSequence() ? n.size() : 0;
        if (count > 8191) FailAt(n, "at most 8191 texts");
        w.U16(static_cast<std::uint32_t>(count));
        // All lengths come before the first text, so the encoded texts are held back until the
        // loop is done. Texts of 3 and 5 bytes give 02 00, 03 00, 05 00 and then the 8 bytes. A
        // null entry has length 0 and keeps its place in the numbering.
        std::vector<std::vector<std::uint8_t>> texts;
        for (std::size_t i = 0; i < count; ++i) {
          texts.push_back(n[i].IsNull() ? std::vector<std::uint8_t>() : TextBytes(n[i]));
          if (texts.back().size() > 0xFFFF) FailAt(n[i], "text is too long");
          w.U16(static_cast<std::uint32_t>(texts.back().size()));
        }
        for (const auto& t : texts) w.Bytes(t);
        break;
      }
      case Field::TextList:
        // Here each text follows its own length directly, unlike in the text table above.
        ElementList(w, n, [&](const YAML::Node& e) { CountedText(w, e); });
        break;
      case Field::InlineList:
        ElementList(w, n, [&](const YAML::Node& e) { TypedValue(w, e, true); });
        break;
      case Field::PresetList: {
        if (n.IsDefined() && !n.IsNull() && !n.IsSequence()) FailAt(n, "a list is expected");
        std::size_t count = n.IsSequence() ? n.size() : 0;
        if (count > 0xFFFF) FailAt(n, "list is too long");
        // This list has a count but no byte length in front, which is why it does not use
        // ElementList.
        w.U16(static_cast<std::uint32_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
          if (!n[i].IsMap()) FailAt(n[i], "a preset entry is a map {ddmid, value}");
          CheckKeys(n[i], {"ddmid", "value"});
          w.U16(static_cast<std::uint32_t>(Int(n[i]["ddmid"], 0, 0xFFFF)));
          TypedValue(w, n[i]["value"], true);
        }
        break;
      }
      case Field::TripleList:
        ElementList(w, n, [&](const YAML::Node& e) {
          if (!(e.IsSequence() && e.size() == 3)) FailAt(e, "a triple is a list of three numbers");
          for (int i = 0; i < 3; ++i) w.U16(static_cast<std::uint32_t>(Int(e[i], 0, 0xFFFF)));
        });
        break;
      case Field::Skip4:
        // Takes nothing from the source; the four bytes only hold the place.
        w.Zeros(4);
        break;
      case Field::ArrayBody:
        // The body is made from several keys of the record, so the whole record is passed and not
        // the single field node.
        ArrayBody(w, rec);
        break;
    }
  }

  // Writes element type, element size, four zero bytes, the count and the elements. An
  // element_size in the source takes precedence over the fixed size of the type, and is required
  // when the type has none.
  void ArrayBody(Writer& w, const YAML::Node& rec) {
    std::uint8_t type = ValueTypeOf(Get(rec, "element_type"));
    std::uint16_t size = Present(Get(rec, "element_size"))
                             ? static_cast<std::uint16_t>(Int(Get(rec, "element_size"), 1, 0xFFFF))
                             : FixedValueSize(type);
    if (size == 0) FailAt(rec, "array needs an element_size for this element type");
    const YAML::Node elements = Get(rec, "elements");
    if (Present(elements) && !elements.IsSequence()) FailAt(elements, "elements must be a list");
    std::size_t count = Present(elements) ? elements.size() : 0;
    if (count > 0xFFFF) FailAt(elements, "too many elements");
    w.U8(type);
    w.U16(size);
    w.Zeros(4);
    w.U16(static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t bits;
      if (type == kFloat) {
        float f = elements[i].as<float>();
        std::uint32_t b32;
        std::memcpy(&b32, &f, 4);
        bits = b32;
      } else {
        // One range serves all integer types, from the lowest signed to the highest unsigned
        // 32-bit number; element_size alone decides how many bytes are kept.
        std::int64_t v = Int(elements[i], INT32_MIN, 0xFFFFFFFF);
        bits = static_cast<std::uint64_t>(v);
      }
      // Low bytes come first, so 300 in two bytes is 2C 01. A negative number is extended to 64
      // bits and fills up to eight bytes correctly. Bytes beyond the eighth are zero, because
      // shifting a 64-bit value by 64 or more is undefined.
      for (std::uint16_t k = 0; k < size; ++k)
        w.U8(k < 8 ? static_cast<std::uint32_t>(bits >> (8 * k)) : 0);
    }
  }

  // A record is four zero bytes, its id and then its fields in table order. Unlike the start of
  // the attribute area, those four bytes stay zero.
  std::vector<std::uint8_t> EncodeRecord(const SourceRecord& r) {
    const KindRow& row = *r.row;
    std::uint32_t format = r.inCompanion ? companionFormat_ : modelFormat_;
    std::set<std::string> keys = {"id", "label", "companion"};
    // Fields the format number rules out are still known keys, so using one leads to a warning
    // below and not to an error.
    for (const auto& f : row.fields) keys.insert(f.key);
    // Array records are read by ArrayBody, which uses these keys directly instead of through the
    // field table.
    if (row.kind == 20) keys.insert({"element_type", "element_size", "elements"});
    CheckKeys(r.node, keys);

    Writer w;
    w.U32(0);
    w.U16(r.id);
    for (const auto& f : row.fields) {
      // A gated field is left out altogether, with no placeholder, so the following fields move
      // up. A reader must apply the same gates to find them.
      if (format < f.gate) {
        if (Present(Get(r.node, f.key))) {
          out_.warnings.push_back(std::string(row.key) + " id " + std::to_string(r.id) + ": '" +
                                  f.key + "' left out below format number 0x" + Hex(f.gate));
        }
        continue;
      }
      Field(w, f, r);
    }
    // Data returns a reference, so without the move the buffer would be copied.
    return std::move(w.Data());
  }

  // ---- attributes ----

  std::vector<std::uint8_t> EncodeAttributes(const YAML::Node& attrs, std::uint32_t format) {
    if (attrs.IsDefined() && !attrs.IsNull() && !attrs.IsMap())
      FailAt(attrs, "attributes must be a map");
    std::set<std::string> keys;
    for (const auto& a : kAttributes) {
      if (a.item != 0) keys.insert(a.key);
    }
    if (attrs.IsMap()) CheckKeys(attrs, keys);

    Writer w;
    w.U32(0);
    for (const auto& a : kAttributes) {
      if (a.item == 0) continue;
      const YAML::Node n = attrs.IsMap() ? Get(attrs, a.key) : YAML::Node();
      if (format < a.gate) {
        if (Present(n)) {
          out_.warnings.push_back(std::string("attribute '") + a.key +
                                  "' left out below format number 0x" + Hex(a.gate));
        }
        continue;
      }
      // Two attributes hold references, to records of kind 12 and kind 11, and may therefore use
      // labels; the others are texts or plain numbers.
      std::uint16_t refKind = a.item == 1 ? 12 : a.item == 27 ? 11 : 0;
      auto element = [&](const YAML::Node& e) {
        if (a.size == 0) {
          CountedText(w, e);
        } else if (refKind != 0) {
          w.U16(Ref(e, refKind));
        } else {
          // Four-byte values may be written signed or unsigned: -1 and 4294967295 both become FF
          // FF FF FF. Narrower ones must not be negative.
          auto v = static_cast<std::uint64_t>(Int(e, a.size == 4 ? INT32_MIN : 0,
                                                  a.size == 1   ? 0xFF
                                                  : a.size == 2 ? 0xFFFF
                                                                : 0xFFFFFFFF));
          for (std::uint16_t k = 0; k < a.size; ++k) w.U8(static_cast<std::uint32_t>(v >> (8 * k)));
        }
      };
      // A table count of 0 marks a list of free length, stored with a 16-bit count in front. Any
      // other entry is a single value without a count.
      if (a.count == 0) {
        if (n.IsDefined() && !n.IsNull() && !n.IsSequence())
          FailAt(n, std::string(a.key) + " must be a list");
        std::size_t count = n.IsSequence() ? n.size() : 0;
        if (count > 0xFFFF) FailAt(n, "list is too long");
        w.U16(static_cast<std::uint32_t>(count));
        for (std::size_t i = 0; i < count; ++i) element(n[i]);
      } else {
        if (n.IsSequence()) FailAt(n, std::string(a.key) + " holds one value");
        element(n);
      }
    }
    // The length leaves out its own four bytes.
    w.PatchU32(0, static_cast<std::uint32_t>(w.Size() - 4));
    return std::move(w.Data());
  }

  // ---- files ----

  static void HeaderText(Writer& w, const YAML::Node& n, std::uint32_t size) {
    std::string ansi = n.IsDefined() && !n.IsNull() ? Ansi(n) : std::string();
    if (ansi.size() >= size)
      FailAt(n, "header text longer than " + std::to_string(size - 1) + " bytes");
    w.Bytes(std::span(reinterpret_cast<const std::uint8_t*>(ansi.data()), ansi.size()));
    w.Zeros(size - ansi.size());
  }

  // Lays the file out front to back: header, attributes, directory, 21 index sections, records.
  // Offsets that are not yet known are reserved as zeros and patched later, and each place is
  // noted in layout, which PatchIndexes needs. The caller must have encoded all records already.
  std::vector<std::uint8_t> BuildFile(const YAML::Node& h, const std::string& companionName,
                                      const std::vector<std::uint8_t>& attrs, bool companion,
                                      Layout& layout) {
    std::set<std::string> keys = {"text", "version", "format", "model", "revision"};
    if (companion) keys.insert({"name", "attributes"});
    CheckKeys(h, keys);
    const YAML::Node version = Get(h, "version");
    if (!Present(version) || !ParseVersion(Ansi(version))) {
      FailAt(Present(version) ? version : h,
             "version text needs ':' and major.minor.build within range");
    }
    std::uint32_t format = companion ? companionFormat_ : modelFormat_;

    Writer w;
    HeaderText(w, Get(h, "text"), kHeaderTextSize);
    // The revision number the driver's version pane shows sits inside the
    // text field, behind a text short enough to end before it.
    if (const YAML::Node revision = Get(h, "revision"); Present(revision)) {
      const auto number = Int(revision, 1, 0xFFFF);
      const YAML::Node text = Get(h, "text");
      if (Present(text) && Ansi(text).size() >= kRevisionOffset)
        FailAt(text, "a header text before a revision is at most " + std::to_string(kRevisionOffset - 1) +
                         " bytes");
      // The offset is counted from the start of the file, which works because the text field is
      // the first thing written. The length check above keeps the text and its closing zero clear
      // of these two bytes.
      w.PatchU16(kRevisionOffset, static_cast<std::uint16_t>(number));
    }
    HeaderText(w, version, kVersionSize);
    w.Zeros(4);
    // The format number is stored high byte first, unlike the other numbers: 0x00010203 becomes 00
    // 01 02 03. That is why U32 is not used.
    for (int shift = 24; shift >= 0; shift -= 8) w.U8(format >> shift);
    HeaderText(w, Get(h, "model"), kHeaderTextSize);
    std::string name = companionName;
    w.Bytes(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    w.Zeros(kHeaderTextSize - name.size());

    // The header fields written so far have to add up to this constant; a change to any of them
    // must change it too.
    layout.attributes = kAttributeStart;
    w.Bytes(attrs);
    layout.attributesEnd = static_cast<std::uint32_t>(w.Size());
    layout.directory = layout.attributesEnd;
    w.Zeros(kDirectoryLead);
    std::size_t entries = w.Size();
    w.Zeros(21 * kDirectoryEntrySize);

    for (int pos = 0; pos < 21; ++pos) {
      layout.index[pos] = static_cast<std::uint32_t>(w.Size());
      // The offset of the index section sits three bytes into the directory entry.
      w.PatchU32(entries + pos * kDirectoryEntrySize + 3, layout.index[pos]);
      w.Zeros(kIndexLead);
      std::uint16_t count = 0;
      // Records of both files are counted, whichever file is being built, since each file carries
      // the full index. The comparison adds 1 for each record whose row is this table entry.
      for (const auto& r : records_) count += r.row == &kKinds[pos];
      w.U16(count);
      w.Zeros(std::size_t(count) * kIndexEntrySize);  // filled by PatchIndexes
    }
    for (const auto& r : records_) {
      if (r.inCompanion != companion) continue;
      // The offset is taken just before the bytes are appended, and is what the index entry will
      // point to.
      layout.records.push_back({r.row->kind, r.id, static_cast<std::uint32_t>(w.Size()),
                                static_cast<std::uint32_t>(r.bytes.size())});
      w.Bytes(r.bytes);
    }
    layout.size = static_cast<std::uint32_t>(w.Size());
    // Without a companion all offsets are known now. The layout passed in is then out_.modelLayout
    // itself, where PatchIndexes looks them up. With a companion, Run patches both files once the
    // second is built.
    if (!companion && !hasCompanion_) PatchIndexes(w.Data(), layout);
    return std::move(w.Data());
  }

  // Both files carry the same complete index: every entry names the file
  // that holds the record and its offset there.
  void PatchIndexes(std::vector<std::uint8_t>& file, const Layout& layout) {
    for (int pos = 0; pos < 21; ++pos) {
      // Skips the lead and the 16-bit count to reach the first entry.
      std::size_t at = layout.index[pos] + kIndexLead + 2;
      for (const auto& r : records_) {
        // Entries follow the order of records_, so the n-th entry of a section is the record that
        // got position n in CollectRecords.
        if (r.row != &kKinds[pos]) continue;
        const Layout& holder = r.inCompanion ? out_.companionLayout : out_.modelLayout;
        std::uint32_t offset = 0;
        for (const auto& p : holder.records) {
          if (p.kind == r.row->kind && p.id == r.id) offset = p.offset;
        }
        // An entry is a selector byte for the file, the id and the offset, both low byte first. Id
        // 0x0102 at offset 0x300 gives, after the selector, 02 01 00 03 00 00.
        file[at] = r.inCompanion ? kSelectorCompanion : kSelectorModel;
        file[at + 1] = static_cast<std::uint8_t>(r.id);
        file[at + 2] = static_cast<std::uint8_t>(r.id >> 8);
        for (int i = 0; i < 4; ++i) file[at + 3 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
        at += kIndexEntrySize;
      }
    }
  }

  std::string baseDir_;
  // Filled step by step while Run works, so after a failure it holds partial results, which
  // Compile throws away.
  Output& out_;
  std::uint32_t modelFormat_ = 0;
  std::uint32_t companionFormat_ = 0;
  bool hasCompanion_ = false;
  std::vector<SourceRecord> records_;
  std::map<std::string, Target> labels_;
  std::map<std::uint16_t, std::uint16_t> counts_;  // records of each kind
};

}  // namespace

// Whatever out held before is cleared at the start, and again on failure, so a caller gets a
// complete result or an empty one. The YAML handler catches faults that arise after loading, such
// as a key or label that cannot be converted to text. On success error is left as it was.
bool Compile(const std::string& source, const std::string& baseDir, Output& out,
             std::string& error) {
  out = Output();
  try {
    Compiler(baseDir, out).Run(source);
    return true;
  } catch (const Fail& e) {
    error = e.what();
  } catch (const YAML::Exception& e) {
    error = e.what();
  }
  out = Output();
  return false;
}

}  // namespace dddc
