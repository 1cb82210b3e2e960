// The byte layout of description files as the compiler and the dumper see
// it: the header, the attribute items, the directory order of record kinds,
// and one field table per record kind. Compiling and dumping both walk these
// tables, so a text source and its dump always agree field by field.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace dddc {

inline constexpr std::uint32_t kHeaderSize = 224;
inline constexpr std::uint32_t kHeaderTextSize = 64;  // bytes 0-63, 96-159, 160-223
inline constexpr std::uint32_t kRevisionOffset = 36;  // u16 inside the first text field
inline constexpr std::uint32_t kVersionOffset = 64;
inline constexpr std::uint32_t kVersionSize = 24;   // bytes 64-87
inline constexpr std::uint32_t kFormatOffset = 92;  // big-endian
inline constexpr std::uint32_t kModelNameOffset = 96;
inline constexpr std::uint32_t kCompanionNameOffset = 160;
inline constexpr std::uint32_t kAttributeStart = 224;
inline constexpr std::uint32_t kDirectoryLead = 6;
inline constexpr std::uint32_t kDirectoryEntrySize = 7;
inline constexpr std::uint32_t kIndexLead = 4;
inline constexpr std::uint32_t kIndexEntrySize = 7;
inline constexpr std::uint8_t kSelectorModel = 2;
inline constexpr std::uint8_t kSelectorCompanion = 1;

// Record kinds in the order of their directory entries.
inline constexpr std::uint16_t kKindOrder[21] = {3,  4,  5,  6,  17, 7,  8,  9,  10, 11, 12,
                                                 13, 14, 15, 16, 18, 19, 20, 21, 22, 23};

// Value types of typed values.
enum ValueType : std::uint8_t {
  kBool = 1,
  kShort = 2,
  kWord = 3,
  kLong = 4,
  kDword = 5,
  kString = 6,
  kFloat = 7,
  kByte = 8,
  kLogFont = 9,
  kFontLong = 10,
  kArrayRef = 128,
};

// Attribute items: count 0 = stored u16 count, size 0 = stored u16 size
// (a counted text).
struct AttributeRow {
  std::uint16_t item;
  const char* key;
  std::uint16_t count;
  std::uint16_t size;
  std::uint32_t gate;  // format number from which the item is written
};

inline constexpr AttributeRow kAttributes[40] = {
    {0, "", 1, 4, 0},
    {1, "default_picture", 1, 2, 0},
    {2, "pjl_header_size", 1, 4, 0},
    {3, "words_3", 0, 2, 0},
    {4, "max_copies", 1, 2, 0},
    {5, "colour_class", 1, 1, 0},
    {6, "writer_value", 1, 4, 0},
    {7, "os_switch", 1, 1, 0},
    {8, "dword_8", 1, 4, 0},
    {9, "dword_9", 1, 4, 0},
    {10, "user_size_step", 1, 2, 0},
    {11, "dword_11", 1, 4, 0},
    {12, "printer_features", 1, 4, 0},
    {13, "icc_profile", 1, 0, 0},
    {14, "bytes_14", 0, 1, 0},
    {15, "dword_15", 1, 4, 0},
    {16, "print_rate", 1, 2, 0},
    {17, "named_text_0", 1, 0, 0},
    {18, "named_text_1", 1, 0, 0},
    {19, "named_text_2", 1, 0, 0},
    {20, "named_text_3", 1, 0, 0},
    {21, "named_text_4", 1, 0, 0},
    {22, "named_text_5", 1, 0, 0},
    {23, "fax_capability", 1, 1, 0},
    {24, "fax_line_count", 1, 2, 0},
    {25, "fax_line_length", 1, 2, 0},
    {26, "model_flags", 1, 4, 0},
    {27, "cover_fonts", 0, 2, 0},
    {28, "cover_files", 0, 0, 0},
    {29, "button_text", 1, 0, 0},
    {30, "machine_registry_path", 1, 0, 0},
    {31, "info_text_1", 1, 0, 0},
    {32, "info_text_2", 1, 0, 0},
    {33, "user_registry_path", 1, 0, 0},
    {34, "paper_codes", 0, 2, 0},
    {35, "resource_libraries", 0, 0, 0},
    {36, "named_texts", 0, 0, 0},
    {37, "device_link_text", 1, 0, 0},
    {38, "info_title", 1, 0, 0},
    {39, "model_flags_2", 0, 4, 0x1600},
};

// Field forms inside records.
enum class Field {
  U8,
  U16,
  U32,
  Text,        // counted text
  Ref,         // u16 id (or position) of a record of refKind; labels allowed
  RefList,     // element list of u16 (refKind 0: plain numbers)
  Link,        // u16 kind, then u16 id of a record of that kind
  Value,       // typed value
  Condition,   // u16 number, byte operator, u16 DDMID, typed value
  CondList,    // element list of conditions, each followed by a link byte
  ActionList,  // element list of conditions
  Pair,        // u16, u16
  Blob16,      // u16 length, bytes
  Blob32,      // u32 length, bytes
  TextTable,   // u16 count, count u16 lengths, then the texts
  TextList,    // element list of counted texts
  InlineList,  // element list of typed values of at most 8 bytes (texts any length)
  PresetList,  // u16 count, then {u16 DDMID, typed value}
  TripleList,  // element list of three u16
  Skip4,       // four bytes nobody reads
  ArrayBody,   // element type, element size, four bytes, count, elements
};

struct FieldRow {
  const char* key;
  Field form;
  std::uint16_t refKind;  // Ref, RefList: kind of the records referred to
  std::uint32_t gate;     // format number from which the field is stored
};

struct KindRow {
  std::uint16_t kind;
  const char* key;  // top-level list name in the text source
  std::span<const FieldRow> fields;
  std::uint32_t minFormat;  // the kind exists only from this format number on
  bool idIsPosition;        // ids must equal 1-based index positions
};

namespace detail {
// clang-format off
inline constexpr FieldRow kPrinterSetting[] = {
    {"name", Field::Text, 0, 0},           {"style", Field::U8, 0, 0},
    {"default", Field::U16, 0, 0},         {"reference", Field::U16, 0, 0},
    {"options", Field::RefList, 13, 0},    {"condition_rules", Field::RefList, 7, 0},
    {"transition_rules", Field::RefList, 8, 0}, {"picture", Field::Ref, 18, 0},
    {"text", Field::Text, 0, 0x400},
};
// clang-format on
// clang-format off
inline constexpr FieldRow kDocumentSetting[] = {
    {"name", Field::Text, 0, 0},           {"style", Field::U8, 0, 0},
    {"default", Field::U16, 0, 0},         {"reference", Field::U16, 0, 0},
    {"options", Field::RefList, 14, 0},    {"condition_rules", Field::RefList, 7, 0},
    {"transition_rules", Field::RefList, 8, 0}, {"picture", Field::Ref, 18, 0},
    {"text", Field::Text, 0, 0x400},
};
// clang-format on
// clang-format off
inline constexpr FieldRow kPaperTable[] = {
    {"name", Field::Text, 0, 0},       {"pair", Field::Ref, 17, 0},
    {"code", Field::U16, 0, 0},        {"keys", Field::RefList, 0, 0},
    {"levels", Field::RefList, 0, 0},  {"duplex", Field::U8, 0, 0x200},
    {"text", Field::Text, 0, 0x400},
};
// clang-format on
inline constexpr FieldRow kRule[] = {
    {"condition", Field::Condition, 0, 0}, {"flags", Field::U16, 0, 0},
    {"text", Field::Text, 0, 0},           {"conditions", Field::CondList, 0, 0},
    {"actions", Field::ActionList, 0, 0},
};
// clang-format off
inline constexpr FieldRow kPlacement[] = {
    {"conditions", Field::CondList, 0, 0}, {"x", Field::U16, 0, 0},
    {"y", Field::U16, 0, 0},               {"picture", Field::Ref, 12, 0},
};
// clang-format on
// clang-format off
inline constexpr FieldRow kPaper[] = {
    {"name", Field::Text, 0, 0},          {"aux_byte", Field::U8, 0, 0},
    {"size", Field::Ref, 17, 0},          {"printable", Field::Ref, 17, 0},
    {"margins", Field::Ref, 17, 0},       {"media_code", Field::U16, 0, 0},
    {"aux_word", Field::U16, 0, 0},       {"fit_mode", Field::U8, 0, 0x200},
    {"bounds", Field::Ref, 17, 0x200},    {"extra", Field::U16, 0, 0x500},
};
// clang-format on
// clang-format off
inline constexpr FieldRow kDeviceFont[] = {
    {"name", Field::Text, 0, 0},            {"second_name", Field::Text, 0, 0},
    {"substitutes", Field::TextTable, 0, 0}, {"texts", Field::TextTable, 0, 0},
    {"aux", Field::Blob16, 0, 0},           {"metrics", Field::Blob32, 0, 0},
    {"extra", Field::U16, 0, 0},            {"values", Field::InlineList, 0, 0x400},
};
// clang-format on
// clang-format off
inline constexpr FieldRow kPicture[] = {
    {"format", Field::U8, 0, 0}, {"width", Field::U16, 0, 0}, {"height", Field::U16, 0, 0},
    {"aux", Field::Blob16, 0, 0}, {"bitmap", Field::Blob32, 0, 0},
};
// clang-format on
// clang-format off
inline constexpr FieldRow kOption[] = {
    {"name", Field::Text, 0, 0},           {"link", Field::Link, 0, 0},
    {"pair", Field::Ref, 17, 0},           {"condition_rules", Field::RefList, 7, 0},
    {"transition_rules", Field::RefList, 8, 0}, {"value", Field::Value, 0, 0},
    {"picture", Field::Ref, 18, 0},
};
// clang-format on
// clang-format off
inline constexpr FieldRow kPjl[] = {
    {"ddmid", Field::U16, 0, 0},       {"conditions", Field::CondList, 0, 0},
    {"command", Field::Text, 0, 0},    {"value", Field::Text, 0, 0},
    {"extra", Field::U16, 0, 0x500},
};
// clang-format on
// clang-format off
inline constexpr FieldRow kByteString[] = {
    {"conditions", Field::CondList, 0, 0}, {"byte_1", Field::U8, 0, 0},
    {"byte_2", Field::U8, 0, 0},           {"data", Field::Blob16, 0, 0},
};
// clang-format on
// clang-format off
inline constexpr FieldRow kPair[] = {
    {"first", Field::Pair, 0, 0}, {"second", Field::Pair, 0, 0},
};
// clang-format on
inline constexpr FieldRow kOptionPicture[] = {
    {"data", Field::Blob16, 0, 0},
};
// clang-format off
inline constexpr FieldRow kValueInfo[] = {
    {"name", Field::Text, 0, 0}, {"flag", Field::U8, 0, 0x200}, {"text", Field::Text, 0, 0x400},
};
// clang-format on
// clang-format off
inline constexpr FieldRow kArray[] = {
    {"unused", Field::U16, 0, 0}, {"array", Field::ArrayBody, 0, 0},
};
// clang-format on
// clang-format off
inline constexpr FieldRow kPreset[] = {
    {"name", Field::Text, 0, 0}, {"", Field::Skip4, 0, 0}, {"values", Field::PresetList, 0, 0},
};
// clang-format on
// clang-format off
inline constexpr FieldRow kDeviceQuery[] = {
    {"group", Field::U16, 0, 0},    {"item", Field::U16, 0, 0},
    {"type", Field::U8, 0, 0},      {"size", Field::U16, 0, 0},
    {"query", Field::U8, 0, 0},     {"flags", Field::U16, 0, 0},
    {"number", Field::U16, 0, 0},   {"texts", Field::TextList, 0, 0},
    {"values", Field::InlineList, 0, 0},
};
// clang-format on
// clang-format off
inline constexpr FieldRow kTripleList[] = {
    {"conditions", Field::CondList, 0, 0}, {"triples", Field::TripleList, 0, 0},
};
// clang-format on
}  // namespace detail

// In directory order.
inline constexpr KindRow kKinds[21] = {
    {3, "printer_settings", detail::kPrinterSetting, 0, false},
    {4, "document_settings", detail::kDocumentSetting, 0, false},
    {5, "source_tables", detail::kPaperTable, 0, false},
    {6, "bin_tables", detail::kPaperTable, 0, false},
    {17, "pairs", detail::kPair, 0, false},
    {7, "condition_rules", detail::kRule, 0, true},
    {8, "transition_rules", detail::kRule, 0, true},
    {9, "placements", detail::kPlacement, 0, false},
    {10, "papers", detail::kPaper, 0, false},
    {11, "device_fonts", detail::kDeviceFont, 0, false},
    {12, "pictures", detail::kPicture, 0, false},
    {13, "printer_options", detail::kOption, 0, true},
    {14, "document_options", detail::kOption, 0, true},
    {15, "pjl", detail::kPjl, 0, false},
    {16, "byte_strings", detail::kByteString, 0, false},
    {18, "option_pictures", detail::kOptionPicture, 0, false},
    {19, "value_infos", detail::kValueInfo, 0x200, false},
    {20, "arrays", detail::kArray, 0, false},
    {21, "presets", detail::kPreset, 0, false},
    {22, "device_queries", detail::kDeviceQuery, 0, false},
    {23, "triple_lists", detail::kTripleList, 0, false},
};

// Position of a kind in the directory (0-20), or -1.
constexpr int DirectoryPosition(std::uint16_t kind) {
  for (int i = 0; i < 21; ++i) {
    if (kKindOrder[i] == kind) return i;
  }
  return -1;
}

constexpr const KindRow* FindKind(std::uint16_t kind) {
  int pos = DirectoryPosition(kind);
  return pos < 0 ? nullptr : &kKinds[pos];
}

static_assert([] {
  for (int i = 0; i < 21; ++i) {
    if (kKinds[i].kind != kKindOrder[i]) return false;
  }
  return true;
}());

// Value type names used in the text source.
struct ValueTypeName {
  std::uint8_t type;
  const char* key;
};
// clang-format off
inline constexpr ValueTypeName kValueTypeNames[] = {
    {kBool, "bool"},   {kShort, "short"},  {kWord, "word"},       {kLong, "long"},
    {kDword, "dword"}, {kString, "string"}, {kFloat, "float"},    {kByte, "byte"},
    {kLogFont, "logfont"}, {kFontLong, "fontlong"}, {kArrayRef, "array"},
};
// clang-format on

// The stored byte size of a fixed-size value type, 0 when the type has no
// fixed size (texts, LOGFONT records, unknown types).
constexpr std::uint16_t FixedValueSize(std::uint8_t type) {
  switch (type) {
    case kBool:
    case kByte:
      return 1;
    case kShort:
    case kWord:
    case kArrayRef:
      return 2;
    case kLong:
    case kDword:
    case kFloat:
    case kFontLong:
      return 4;
    default:
      return 0;
  }
}

}  // namespace dddc
