// Attribute items: framing of all 40 items, the accessors, named texts,
// registry paths and feature bits, and the M640xe's own description.
#include "ddd_fixture.h"
#include "ddmid.h"

namespace {

using ddd_testing::DescriptionTest;
using ddd_testing::Header;
using ddd_testing::Take;

// Every item with a value of its own, so that a walk that mis-steps over
// any earlier item reads a wrong value.
const std::string kAllItems = R"(
attributes:
  default_picture: 101
  pjl_header_size: 102
  words_3: [1031, 1032, 1033]
  max_copies: 104
  colour_class: 105
  writer_value: 106
  os_switch: 107
  dword_8: 108
  dword_9: 109
  user_size_step: 110
  dword_11: 111
  printer_features: 0x8
  icc_profile: t13
  bytes_14: [1, 2, 3, 4, 5]
  dword_15: 115
  print_rate: 116
  named_text_0: t17
  named_text_1: t18
  named_text_2: t19
  named_text_3: t20
  named_text_4: t21
  named_text_5: t22
  fax_capability: 123
  fax_line_count: 124
  fax_line_length: 125
  model_flags: 126
  cover_fonts: [1271, 1272]
  cover_files: [t28a, t28b, t28c]
  button_text: t29
  machine_registry_path: t30
  info_text_1: t31
  info_text_2: t32
  user_registry_path: t33
  paper_codes: [9, 1, 5]
  resource_libraries: [m640xers.dll, t35b]
  named_texts: [t36a, t36b, t36c, t36d, t36e, t36f, t36g, t36h]
  device_link_text: t37
  info_title: t38
  model_flags_2: [139, 1392]
)";

// Checks the attribute accessors against descriptions built from kAllItems, against a bare header
// and against the M640xe's own. Each test opens a description into the fixture's model and
// companion and then questions that pair. Most values in kAllItems carry their item number, such
// as 104 for item 4 or t13 for item 13, so a wrong answer shows which item was read instead. The
// Get calls for numbers fall back to a value, while the Read calls answer a status and hand the
// result out through a pointer.
class DddAttributesTest : public DescriptionTest {};

TEST_F(DddAttributesTest, FramingOfEveryItem) {
  // Format 0x1600 is needed here because item 39 does not exist below it.
  ASSERT_EQ(Open(Header(0x1600) + kAllItems), DDD_OK);
  // A row gives the item, the element size in bytes, the element index, the expected value and the
  // expected count. Lists are read at an index above 0, so the step from element to element is
  // tested too: item 34 holds 9, 1, 5 and must give 1 at index 1, where a fallback to element 0
  // would give 9.
  struct {
    WORD item, size, n;
    DWORD value;
    WORD count;
  } numbers[] = {
      {1, 2, 0, 101, 1},  {2, 4, 0, 102, 1},   {3, 2, 2, 1033, 3}, {4, 2, 0, 104, 1},
      {5, 1, 0, 105, 1},  {6, 4, 0, 106, 1},   {7, 1, 0, 107, 1},  {8, 4, 0, 108, 1},
      {9, 4, 0, 109, 1},  {10, 2, 0, 110, 1},  {11, 4, 0, 111, 1}, {12, 4, 0, 8, 1},
      {14, 1, 4, 5, 5},   {15, 4, 0, 115, 1},  {16, 2, 0, 116, 1}, {23, 1, 0, 123, 1},
      {24, 2, 0, 124, 1}, {25, 2, 0, 125, 1},  {26, 4, 0, 126, 1}, {27, 2, 1, 1272, 2},
      {34, 2, 1, 1, 3},   {39, 4, 1, 1392, 2},
  };
  for (const auto& c : numbers) {
    EXPECT_EQ(ddd_GetAttributeValue(&model, c.item, c.size, c.n), c.value) << "item " << c.item;
    EXPECT_EQ(ddd_GetAttributeCount(&model, c.item), c.count) << "item " << c.item;
  }
  // Items 28, 35 and 36 hold several texts, and n picks one; index 7 of item 36 is the last of its
  // eight.
  struct {
    WORD item, n;
    const char16_t* text;
  } texts[] = {
      {13, 0, u"t13"},  {17, 0, u"t17"}, {22, 0, u"t22"}, {28, 2, u"t28c"}, {29, 0, u"t29"},
      {30, 0, u"t30"},  {31, 0, u"t31"}, {32, 0, u"t32"}, {33, 0, u"t33"},  {35, 1, u"t35b"},
      {36, 7, u"t36h"}, {37, 0, u"t37"}, {38, 0, u"t38"},
  };
  for (const auto& c : texts) {
    EXPECT_EQ(Take(ddd_GetAttributeString(&model, c.item, c.n)), c.text) << "item " << c.item;
  }
  // Item 0 has no key in kAllItems and still counts 1. The items end at 39, so 40 is the first
  // number that is not found.
  EXPECT_EQ(ddd_GetAttributeCount(&model, 0), 1);
  EXPECT_EQ(ddd_FindAttribute(&model, 40), nullptr);
}

TEST_F(DddAttributesTest, ElementReads) {
  ASSERT_EQ(Open(Header() + kAllItems), DDD_OK);
  // An element past the count reads element 0.
  EXPECT_EQ(ddd_GetAttributeValue(&model, 4, 2, 3), 104u);
  // Item 3 has elements 0 to 2, so index 3 is the first one past the end and gives 1031.
  EXPECT_EQ(ddd_GetAttributeValue(&model, 3, 2, 3), 1031u);
  // Text items have no fixed element size; the value is too wide.
  EXPECT_EQ(ddd_GetAttributeValue(&model, 13, 2, 0), 0u);
  EXPECT_EQ(ddd_GetAttributeValue(&model, 2, 8, 0), 0u);
  // Reading with a wider element size than stored stays inside the area.
  EXPECT_EQ(ddd_GetAttributeValue(&model, 39, 4, 0), 0u);  // below 0x1600: no item 39

  WORD count = 0;
  void* array = nullptr;
  // The call hands out an array the caller owns; it goes back through ddd_FreeRecord below.
  ASSERT_EQ(ddd_ReadAttributeArray(&model, 34, 2, &count, &array), DDD_OK);
  ASSERT_EQ(count, 3);
  auto* codes = static_cast<WORD*>(array);
  EXPECT_EQ(codes[0], 9);
  EXPECT_EQ(codes[2], 5);
  EXPECT_EQ(ddd_FreeRecord(&array, 0), DDD_OK);
  // Neither a text item nor a missing count pointer can be read as an array.
  EXPECT_EQ(ddd_ReadAttributeArray(&model, 13, 2, &count, &array), DDD_FAILED);
  EXPECT_EQ(ddd_ReadAttributeArray(&model, 34, 2, nullptr, &array), DDD_FAILED);

  LPWSTR text = nullptr;
  // Indexes 0 to 7 are valid. Unlike ddd_GetAttributeValue, which falls back to element 0, the
  // text call refuses an index past the end.
  EXPECT_EQ(ddd_ReadAttributeString(&model, 36, 8, &text), DDD_FAILED);  // n equal to the count
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(ddd_ReadAttributeString(&model, 4, 0, &text), DDD_FAILED);  // not a text item
  EXPECT_EQ(ddd_ReadAttributeString(&model, 40, 0, &text), DDD_FAILED);
}

TEST_F(DddAttributesTest, EmptyItems) {
  ASSERT_EQ(Open(Header()), DDD_OK);
  // Count and array start with values other than the expected ones, to prove that the call
  // overwrites both.
  WORD count = 7;
  void* array = &count;
  // An empty list is a success with count 0 and a null array, whereas an empty text further down
  // is a failure.
  EXPECT_EQ(ddd_ReadAttributeArray(&model, 34, 2, &count, &array), DDD_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(ddd_GetAttributeValue(&model, 3, 2, 0), 0u);  // stored count 0
  LPWSTR text = nullptr;
  EXPECT_EQ(ddd_ReadAttributeString(&model, 13, 0, &text), DDD_FAILED);  // length 0: no text
  EXPECT_EQ(ddd_GetNamedString(&model, 6, &text), DDD_FAILED);
}

TEST_F(DddAttributesTest, SecondFlagWordOnlyFromItsFormatNumber) {
  struct {
    // 0x15FF and 0x1600 sit on either side of the limit, so a comparison that is off by one shows
    // up.
    unsigned format;
    bool present;
  } cases[] = {{0x500, false}, {0x15FF, false}, {0x1600, true}, {0x2000, true}};
  for (const auto& c : cases) {
    ASSERT_EQ(Open(Header(c.format) + kAllItems), DDD_OK);
    EXPECT_EQ(ddd_FindAttribute(&model, 39) != nullptr, c.present) << std::hex << c.format;
    // 139 is the first of the two elements; without the item the value falls back to 0.
    EXPECT_EQ(ddd_GetAttributeValue(&model, 39, 4, 0), c.present ? 139u : 0u);
    // The items before it read the same either way.
    EXPECT_EQ(Take(ddd_GetAttributeString(&model, 38, 0)), u"t38");
    // The next round opens into the same model and companion, so this pair has to be closed first.
    ddd_ClosePair(&model, &companion);
  }
}

TEST_F(DddAttributesTest, NamedTextsAndRegistryPaths) {
  ASSERT_EQ(Open(Header() + kAllItems), DDD_OK);
  // Some kinds take their text from one of the items 17 to 22, others from an element of item 36:
  // the bin table gets element 0 and the printer option element 7. Document options have no named
  // text, so status 1 and an empty text are expected.
  struct {
    WORD kind;
    WORD status;
    const char16_t* text;
  } cases[] = {{0, 0, u"t17"},
               {DDD_KIND_PRINTER_SETTING, 0, u"t20"},
               {DDD_KIND_SOURCE_TABLE, 0, u"t22"},
               {DDD_KIND_BIN_TABLE, 0, u"t36a"},
               {DDD_KIND_CONDITION_RULE, 0, u"t36b"},
               {DDD_KIND_PRINTER_OPTION, 0, u"t36h"},
               {DDD_KIND_DOCUMENT_OPTION, 1, u""}};
  for (const auto& c : cases) {
    LPWSTR text = nullptr;
    EXPECT_EQ(ddd_GetNamedString(&model, c.kind, &text), c.status) << c.kind;
    EXPECT_EQ(Take(text), c.text) << c.kind;
  }
  LPWSTR text = nullptr;
  // Selector 0 gives the machine path of item 30 and 1 the user path of item 33. Any other number,
  // shown here by 2, must fail and leave a null pointer.
  EXPECT_EQ(ddd_GetRegistryPath(&model, 0, &text), DDD_OK);
  EXPECT_EQ(Take(text), u"t30");
  EXPECT_EQ(ddd_GetRegistryPath(&model, 1, &text), DDD_OK);
  EXPECT_EQ(Take(text), u"t33");
  EXPECT_EQ(ddd_GetRegistryPath(&model, 2, &text), DDD_FAILED);
  EXPECT_EQ(text, nullptr);
}

TEST_F(DddAttributesTest, FeatureBits) {
  ASSERT_EQ(Open(Header() + kAllItems), DDD_OK);  // item 12 = 0x8
  // Item 12 has the single bit 0x8 set, so 4100 is supported while the other ids with a bit are
  // not. Ids whose expected bit is 0 belong to no feature and count as unsupported as well.
  struct {
    WORD ddmid;
    WORD unsupported;
    DWORD bit;
  } cases[] = {{4100, 0, 0x8},
               {DDMID_OPTIONAL_TRAY, 1, 0x1},
               {DDMID_STAPLER, 1, 0x10},
               {DDMID_LAST_PRINTER_FLAG, 1, 0x80000000},
               {4129, 1, 0},
               {4200, 1, 0},
               {DDMID_LAST_PRINTER_OPTION, 1, 0},
               {4361, 1, 0},
               {4096, 1, 0},
               {300, 1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ddd_IsFeatureUnsupported(&model, &companion, c.ddmid), c.unsupported) << c.ddmid;
    EXPECT_EQ(ddd_GetFeatureBit(c.ddmid), c.bit) << c.ddmid;
  }
  // 4100 was supported above; without a companion the same question answers unsupported.
  EXPECT_EQ(ddd_IsFeatureUnsupported(&model, nullptr, 4100), 1);
}

TEST_F(DddAttributesTest, TheM640xeDescription) {
  ASSERT_EQ(OpenM640xe(), DDD_OK);
  EXPECT_EQ(ddd_GetFormatNumber(), 0x1600u);
  // Opening the model has to bring its companion along, because the paper lookup at the end
  // depends on it.
  EXPECT_NE(companion.loaded, nullptr);
  EXPECT_EQ(ddd_GetAttributeValue(&model, 5, 1, 0), 2u);    // colour device
  EXPECT_EQ(ddd_GetAttributeValue(&model, 4, 2, 0), 999u);  // copies
  EXPECT_EQ(Take(ddd_GetAttributeString(&model, 31, 0)), u"Vorn Color Laser M640xe PCL XL Driver");
  LPWSTR text = nullptr;
  ASSERT_EQ(ddd_GetRegistryPath(&model, 0, &text), DDD_OK);
  // The path ends in a backslash, which is part of the stored text.
  EXPECT_EQ(Take(text), u"Software\\Vorn\\Vorn Color Laser M640xe PCL XL\\");
  ASSERT_EQ(ddd_GetNamedString(&model, 6, &text), DDD_OK);
  EXPECT_EQ(Take(text), u"devlink.dll");
  // Paper size: its fourth option is A4.
  WORD selector = 0;
  ASSERT_EQ(ddd_LocateRecordOrOption(&model, &companion, DDD_FILE_MODEL, DDD_KIND_DOCUMENT_SETTING,
                                     8, 4, &selector),
            DDD_OK);
  // The user paper lives in the companion.
  ASSERT_EQ(ddd_LocateRecord(DDD_BY_ID, &model, &companion, DDD_FILE_MODEL, DDD_KIND_PAPER, 262,
                             &selector),
            DDD_OK);
  EXPECT_EQ(selector, DDD_FILE_COMPANION);
}

}  // namespace
