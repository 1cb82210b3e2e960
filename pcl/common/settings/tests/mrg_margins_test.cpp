// Paper margins in the printer's array, in the user's key, and the order
// in which they are looked up.
#include "settings/mrg.h"

#include "stores/pds.h"

#include "ddd_db_fixture.h"

#include <vector>

namespace {

// Checks how paper margins are reordered between layouts, kept in the printer's array and in the
// user's key, and chosen when several places hold a value for one paper. The first test is pure
// conversion. The others work on the fixture's printer handle and the registry, mostly through a
// list that is loaded, changed, saved or searched, and then freed. Each source gets different
// numbers, so a result shows where it came from.
constexpr WCHAR kMachineBase[] = u"Software\\Vorn\\Vorn Color Laser M640xe PCL XL\\";

MarginRecord Margins(LONG a, LONG b, LONG c, LONG d) { return MarginRecord{{a, b, c, d}}; }
std::vector<LONG> Values(const MarginRecord& m) {
  return {m.margins[0], m.margins[1], m.margins[2], m.margins[3]};
}

// Layout 1 exchanges the last two numbers and layout 2 exchanges the two pairs. Each is its own
// inverse, so converting back must give {1, 2, 3, 4} again. Four different inputs make any
// misplaced number show.
TEST(MrgConvertTest, LayoutsReorderBothWays) {
  const struct {
    INT layout;
    std::vector<LONG> caller;
  } cases[] = {{1, {1, 2, 4, 3}}, {2, {3, 4, 1, 2}}};
  for (const auto& c : cases) {
    MarginRecord stored = Margins(1, 2, 3, 4);
    MarginRecord caller{};
    ASSERT_EQ(mrg_ConvertMargin(MRG_TO_CALLER, c.layout, &stored, &caller), MRG_OK);
    EXPECT_EQ(Values(caller), c.caller) << c.layout;
    MarginRecord back{};
    ASSERT_EQ(mrg_ConvertMargin(MRG_TO_STORED, c.layout, &back, &caller), MRG_OK);
    EXPECT_EQ(Values(back), Values(stored)) << c.layout;
  }
  MarginRecord a{}, b{};
  // The records are valid here, so the refusal can come only from the numbers: 3 is no direction
  // and 0 is no layout.
  EXPECT_EQ(mrg_ConvertMargin(3, 1, &a, &b), MRG_BAD_ARGUMENT);
  EXPECT_EQ(mrg_ConvertMargin(1, 0, &a, &b), MRG_BAD_ARGUMENT);
}

using MrgMarginsTest = ddb_testing::M640xeStoreTest;

// An entry takes 20 bytes and an incomplete tail is dropped: 50 bytes give 2 entries with 10 bytes
// ignored, and 19 give none. Even then the list itself is not null and has to be freed.
TEST_F(MrgMarginsTest, TheArrayIsReadWholeEntriesOnly) {
  const struct {
    DWORD bytes;
    DWORD count;
  } cases[] = {{60, 3}, {50, 2}, {19, 0}};
  for (const auto& c : cases) {
    std::vector<BYTE> raw(c.bytes, 1);
    ASSERT_TRUE(pds_WriteValue(printer_, raw.data(), c.bytes, PDS_PAPER_MARGINS));
    PaperMarginList* list = mrg_LoadMarginList(printer_);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, c.count) << c.bytes;
    EXPECT_EQ(list->size, c.count * 20) << c.bytes;
    mrg_FreeMarginList(list);
  }
}

TEST_F(MrgMarginsTest, EntriesAreReplacedOrAppendedAndFoundByTheLowCode) {
  PaperMarginList* list = mrg_LoadMarginList(printer_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 0u);
  MarginRecord m = Margins(1, 2, 3, 4);
  ASSERT_EQ(mrg_SetMargin(printer_, list, 9, &m), MRG_OK);
  m = Margins(5, 6, 7, 8);
  // The second call for code 9 overwrites entry 0, so adding code 1 afterwards makes the count 2
  // and not 3.
  ASSERT_EQ(mrg_SetMargin(printer_, list, 9, &m), MRG_OK);
  ASSERT_EQ(mrg_SetMargin(printer_, list, 1, &m), MRG_OK);
  EXPECT_EQ(list->count, 2u);
  EXPECT_EQ(list->entries[1].code, 1u) << "a new code goes to the end";
  ASSERT_EQ(mrg_SaveMarginList(printer_, list), MRG_OK);
  mrg_FreeMarginList(list);

  list = mrg_LoadMarginList(printer_);
  // 0x10009 has 9 in its low word, so a search for 9 must still find this entry despite the high
  // bits.
  list->entries[0].code = 0x10009;
  MarginRecord found{};
  ASSERT_EQ(mrg_FindMargin(printer_, list, 9, &found), MRG_OK);
  EXPECT_EQ(Values(found), std::vector<LONG>({5, 6, 7, 8}));
  EXPECT_EQ(mrg_FindMargin(printer_, list, 11, &found), MRG_NOT_FOUND);
  mrg_FreeMarginList(list);

  PaperMarginList empty{};
  EXPECT_EQ(mrg_SaveMarginList(printer_, &empty), MRG_BAD_ARGUMENT);
}

TEST_F(MrgMarginsTest, LookupOrderUserThenPrinterThenDefault) {
  // The installer's machine defaults for A4.
  HKEY machine = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::u16string(kMachineBase) + u"Paper Margin").c_str(),
                      0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &machine, nullptr),
      ERROR_SUCCESS);
  // The registry value is a whole array entry, code included, under the paper code written in
  // decimal.
  const PaperMarginEntry a4{9, Margins(10, 20, 30, 40)};
  RegSetValueExW(machine, u"9", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&a4), sizeof a4);
  RegCloseKey(machine);

  PaperMarginList* list = mrg_LoadMarginList(printer_);
  MarginRecord letter = Margins(1, 1, 1, 1);
  mrg_SetMargin(printer_, list, 1, &letter);
  // Paper 9 is now in both the machine defaults and the list, paper 1 only in the list and paper
  // 11 in neither, so the three lookups below each end at a different source.
  mrg_SetMargin(printer_, list, 9, &letter);

  MarginRecord got{};
  // The first read copies the machine defaults into the user's key.
  ASSERT_EQ(mrg_GetEffectiveMargin(printer_, 9, &got, kMachineBase, list, 1, 2), MRG_OK);
  // The machine entry {10, 20, 30, 40} arrives in layout 2 with its pairs exchanged. Four ones
  // would mean that the printer's list was asked first.
  EXPECT_EQ(Values(got), std::vector<LONG>({30, 40, 10, 20}));
  ASSERT_EQ(mrg_GetEffectiveMargin(printer_, 1, &got, kMachineBase, list, 1, 2), MRG_OK);
  EXPECT_EQ(Values(got), std::vector<LONG>({1, 1, 1, 1}));
  ASSERT_EQ(mrg_GetEffectiveMargin(printer_, 11, &got, kMachineBase, list, 1, 2), MRG_OK);
  EXPECT_EQ(Values(got), std::vector<LONG>({46, 46, 46, 46}));
  ASSERT_EQ(mrg_GetEffectiveMargin(printer_, 9, &got, kMachineBase, list, 0, 2), MRG_OK);
  EXPECT_EQ(Values(got), std::vector<LONG>({1, 1, 1, 1})) << "without the user flag";

  // A user's own value wins; a reset empties the key for good.
  MarginRecord mine = Margins(7, 7, 8, 8);
  // Each pair holds equal numbers, so layout 1 leaves them unchanged and the check is about
  // precedence alone.
  ASSERT_EQ(mrg_PutUserMargin(printer_, 1, &mine, kMachineBase, 1), MRG_OK);
  ASSERT_EQ(mrg_GetEffectiveMargin(printer_, 1, &got, kMachineBase, list, 1, 1), MRG_OK);
  EXPECT_EQ(Values(got), std::vector<LONG>({7, 7, 8, 8}));
  // TRUE empties the user's key and leaves the list alone. A second copy of the machine defaults
  // would make paper 9 read {10, 20, 40, 30} below.
  ASSERT_EQ(mrg_ResetMargins(printer_, TRUE, kMachineBase), MRG_OK);
  ASSERT_EQ(mrg_GetEffectiveMargin(printer_, 9, &got, kMachineBase, list, 1, 1), MRG_OK);
  EXPECT_EQ(Values(got), std::vector<LONG>({1, 1, 1, 1}))
      << "machine defaults are not copied again";

  HKEY key = nullptr;
  ASSERT_EQ(mrg_OpenUserMarginKey(printer_, kMachineBase, &key, nullptr), MRG_OK);
  WCHAR name[256];
  EXPECT_FALSE(mrg_EnumUserMargin(key, 0, 1, name, &got));
  RegCloseKey(key);
  mrg_FreeMarginList(list);

  // One entry is stored first, so the count of 0 after the reset with FALSE proves that the
  // printer's array was cleared.
  ASSERT_TRUE(pds_WriteValue(printer_, &a4, sizeof a4, PDS_PAPER_MARGINS));
  EXPECT_EQ(mrg_ResetMargins(printer_, FALSE, kMachineBase), MRG_OK);
  list = mrg_LoadMarginList(printer_);
  EXPECT_EQ(list->count, 0u);
  mrg_FreeMarginList(list);
}

TEST_F(MrgMarginsTest, MachineKeysOfTheModelEndInTheirOwnNames) {
  // The installer's defaults sit under the model's machine path followed by
  // the store's key name; the path must end with a separator for that.
  DescriptionDb* db = ddd_OpenForPrinter(printer_);
  ASSERT_NE(db, nullptr);
  LPWSTR base = nullptr;
  ASSERT_EQ(ddd_GetRegistryPath(db->model, 0, &base), DDD_OK);
  ddd_CloseDb(db);
  const std::u16string machineBase = ddb_testing::Take(base);
  EXPECT_EQ(machineBase, kMachineBase);
  LPWSTR path = nullptr;
  ASSERT_EQ(mrg_MakeMachineKeyPath(machineBase.c_str(), &path), MRG_OK);
  EXPECT_EQ(ddb_testing::Take(path), u"Software\\Vorn\\Vorn Color Laser M640xe PCL XL\\Paper Margin");
}

TEST_F(MrgMarginsTest, UserValuesAreEnumeratedAndQueriedInCallerOrder) {
  MarginRecord mine = Margins(1, 2, 3, 4);
  ASSERT_EQ(mrg_PutUserMargin(printer_, 9, &mine, nullptr, 1), MRG_OK);
  HKEY key = nullptr;
  ASSERT_EQ(mrg_OpenUserMarginKey(printer_, nullptr, &key, nullptr), MRG_OK);
  WCHAR name[256];
  MarginRecord got{};
  ASSERT_TRUE(mrg_EnumUserMargin(key, 0, 1, name, &got));
  EXPECT_EQ(std::u16string(name), u"9");
  EXPECT_EQ(Values(got), std::vector<LONG>({1, 2, 3, 4}));
  // The value was written in layout 1, so it is stored as {1, 2, 4, 3}. Layout 2 exchanges the
  // pairs of that stored form, which gives {4, 3, 1, 2}.
  ASSERT_TRUE(mrg_QueryUserMargin(key, u"9", 2, &got));
  EXPECT_EQ(Values(got), std::vector<LONG>({4, 3, 1, 2}));
  const BYTE odd[7] = {};
  RegSetValueExW(key, u"1", 0, REG_BINARY, odd, sizeof odd);
  EXPECT_FALSE(mrg_QueryUserMargin(key, u"1", 1, &got)) << "a value of another size";
  RegCloseKey(key);
}

}  // namespace
