// Saved sets in the per-user store: written, listed, read back and deleted;
// factory sets from the model's preset list; sets of another model; their
// margins; and stored values that are not what a set is made of.
#include "stores/ureg.h"

#include "settings/mrg.h"

#include "cat_fixture.h"
#include "ddmid.h"

#include <string>
#include <vector>

namespace {

// The test model with a preset list of three options: Office (with a
// comment after the carriage return), Draft, and a last one that names no
// factory set.
std::string ModelWithPresets() {
  std::string source = cat_testing::kTestModel;
  // The text goes in right behind the first occurrence of the anchor. Each anchor ends with its
  // newline, so the added lines become the first entries of that section.
  auto insertAfter = [&source](const std::string& anchor, const std::string& text) {
    const size_t at = source.find(anchor);
    EXPECT_NE(at, std::string::npos) << anchor;
    source.insert(at + anchor.size(), text);
  };
  // Where the per-user store and the machine defaults of the model live.
  insertAfter("attributes:\n",
              "  machine_registry_path: Software\\Test\\\n"
              "  user_registry_path: Software\\Test\\User\\\n");
  // The order of the options matters: fav1, fav2, fav0 carry the words 1, 2, 0, and that is the
  // order list the factory tests expect, with 0 as its end.
  insertAfter(
      "document_settings:\n",
      "  - {id: 36888, name: Saved Sets, style: 2, default: 1, options: [fav1, fav2, fav0]}\n");
  insertAfter("document_options:\n",
              "  - {label: fav0, name: Custom, value: {word: 0}}\n"
              "  - {label: fav1, name: \"Office\\rLandscape for the office\", value: {word: 1}}\n"
              "  - {label: fav2, name: Draft, value: {word: 2}}\n");
  // The ids 1 and 2 match the words of fav1 and fav2, and no preset has id 0. In the second preset
  // both halves of 0x012C012C are 0x012C, which is 300, the print quality read back from Draft.
  source +=
      "presets:\n"
      "  - {id: 1, name: Office, values: [{ddmid: 7, value: {short: 2}}]}\n"
      "  - {id: 2, name: Draft, values: [{ddmid: 14, value: {dword: 0x012C012C}}]}\n";
  return source;
}

// Length of the order lists, counting the closing 0 and the unused entries after it. A stored list
// is read back with the length it was written with; one entry fewer is refused.
constexpr WORD kOrder = 8;

class UregFavoritesTest : public cat_testing::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    Open(u"Test", ModelWithPresets());
    FillDefaults();
    // The per-user store names the printer by an identifier it writes once.
    printer_ = OpenForAdministration(u"Test");
  }

  // Looks below the printer's own per-user key with plain registry calls, so the answer does not
  // rest on the favourites functions. It is also false when the printer's key itself cannot be
  // opened.
  bool SetKeyExists(const std::u16string& subKey) {
    HKEY key = nullptr;
    if (!ureg_OpenKey(printer_, nullptr, &key)) return false;
    HKEY sub = nullptr;
    const bool found = RegOpenKeyExW(key, subKey.c_str(), 0, KEY_READ, &sub) == ERROR_SUCCESS;
    if (sub != nullptr) RegCloseKey(sub);
    RegCloseKey(key);
    return found;
  }

  struct ReadBack {
    BOOL ok;
    SettingsBuffer settings;
    std::u16string name;
    std::u16string comment;
    DWORD flag;
  };
  // Reads set n against the given settings, or against settings_ when none are passed. The result
  // and both text buffers start zeroed, so a failed read yields empty strings instead of leftover
  // memory.
  ReadBack Read(WORD n, SettingsBuffer* current = nullptr) {
    ReadBack back{};
    WCHAR name[UREG_FAVORITE_NAME_CHARS] = {};
    WCHAR comment[UREG_FAVORITE_COMMENT_CHARS] = {};
    back.ok = ureg_ReadFavorite(printer_, current != nullptr ? current : &settings_, nullptr, n,
                                &back.settings, name, comment, &back.flag, kOrder);
    back.name = name;
    back.comment = comment;
    return back;
  }
};

TEST_F(UregFavoritesTest, ASetIsWrittenListedReadBackAndDeleted) {
  SettingsBuffer mine = settings_;
  // Only the copy changes, so sets 7 and 12 differ in orientation and the read of set 7 further
  // down can tell them apart.
  Set(DDMID_ORIENTATION, 2, &mine);
  const DWORD user = 1;
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 7, &mine, u"Landscape", u"For wide tables", &user));
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 12, &settings_, u"Plain", u"", &user));
  // The key name holds the set number with at least two digits: 7 becomes UserSel07, 12 becomes
  // UserSel12.
  EXPECT_TRUE(SetKeyExists(u"Favorite\\UserSel07"));
  EXPECT_TRUE(SetKeyExists(u"Favorite\\UserSel12"));
  // The order is the caller's choice and need not be ascending. The entries after the last
  // initializer are zero, so the list closes itself.
  const WORD order[kOrder] = {12, 7, 0};
  ASSERT_TRUE(ureg_WriteFavoriteIndex(printer_, order, kOrder));

  WORD listed[kOrder] = {};
  ASSERT_TRUE(ureg_ReadFavoriteIndex(printer_, listed, kOrder));
  EXPECT_EQ(std::vector<WORD>(listed, listed + 3), std::vector<WORD>({12, 7, 0}));
  WORD shorter[kOrder - 1] = {};
  EXPECT_FALSE(ureg_ReadFavoriteIndex(printer_, shorter, kOrder - 1)) << "another length";

  ReadBack back = Read(7);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.name, u"Landscape");
  EXPECT_EQ(back.comment, u"For wide tables");
  EXPECT_EQ(back.flag, 1u);
  EXPECT_EQ(Get(DDMID_ORIENTATION, &back.settings), 2);

  // Deleted: gone from the store and from the order.
  ASSERT_TRUE(ureg_DeleteFavorite(printer_, 7));
  EXPECT_FALSE(SetKeyExists(u"Favorite\\UserSel07"));
  EXPECT_FALSE(Read(7).ok);
  // The test writes the shortened order itself after the deletion, and {12, 0} takes the place of
  // {12, 7, 0}.
  const WORD remaining[kOrder] = {12, 0};
  ASSERT_TRUE(ureg_WriteFavoriteIndex(printer_, remaining, kOrder));
  ASSERT_TRUE(ureg_ReadFavoriteIndex(printer_, listed, kOrder));
  EXPECT_EQ(listed[0], 12);
  EXPECT_EQ(listed[1], 0);
  EXPECT_TRUE(Read(12).ok);
}

TEST_F(UregFavoritesTest, ASetSavedInGrayCarriesColourOneInBothBuffers) {
  SettingsBuffer gray = settings_;
  Set(DDMID_GRAYSCALE, 1, &gray);
  // Grayscale on together with colour 2 is the combination that the write changes. It sets colour
  // to 1 in the buffer it was handed before storing it, so callers must expect their own settings
  // to be altered.
  Set(DDMID_COLOR, 2, &gray);
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 3, &gray, nullptr, nullptr, nullptr));
  EXPECT_EQ(Get(DDMID_COLOR, &gray), 1) << "the caller's buffer";
  SettingsBuffer stored{};
  DWORD read = 0;
  // Reads the raw value instead of going through ureg_ReadFavorite, so the check sees the stored
  // bytes themselves. A result of 0 means success.
  ASSERT_EQ(
      ureg_QueryValue(printer_, &stored, sizeof stored, u"Favorite\\UserSel03", u"DEVMODE", &read),
      0);
  EXPECT_EQ(read, sizeof stored);
  EXPECT_EQ(Get(DDMID_COLOR, &stored), 1);
}

TEST_F(UregFavoritesTest, FactorySetsComeFromThePresetList) {
  // The list and the marker start with values the call must replace. Without the nines, the
  // closing 0 in {1, 2, 0} could be a leftover of the initialization.
  WORD order[kOrder] = {9, 9, 9, 9};
  BYTE marker = 7;
  ASSERT_TRUE(ureg_CreateDefaultFavorites(printer_, db_, u"Test", order, &marker, kOrder));
  EXPECT_EQ(std::vector<WORD>(order, order + 3), std::vector<WORD>({1, 2, 0}));
  EXPECT_EQ(marker, 0);
  // The order is both handed back to the caller and saved, so it is read from the store as well.
  WORD listed[kOrder] = {};
  ASSERT_TRUE(ureg_ReadFavoriteIndex(printer_, listed, kOrder));
  EXPECT_EQ(std::vector<WORD>(listed, listed + 3), std::vector<WORD>({1, 2, 0}));

  ReadBack office = Read(1);
  ASSERT_TRUE(office.ok);
  EXPECT_EQ(office.name, u"Office");
  EXPECT_EQ(office.comment, u"Landscape for the office");
  // Flag 0 marks a factory set and 1 a user's set. The test with sets of another model depends on
  // this difference.
  EXPECT_EQ(office.flag, 0u);
  EXPECT_EQ(Get(DDMID_ORIENTATION, &office.settings), 2);
  ReadBack draft = Read(2);
  ASSERT_TRUE(draft.ok);
  EXPECT_EQ(draft.name, u"Draft");
  EXPECT_EQ(draft.comment, u"");
  EXPECT_EQ(Get(DDMID_ORIENTATION, &draft.settings), 1);
  EXPECT_EQ(Get(DDMID_PRINT_QUALITY, &draft.settings), 300);
  EXPECT_FALSE(SetKeyExists(u"Favorite\\UserSel03"));

  // An order list too short for the list's end is refused.
  WORD tiny[2] = {};
  // The two sets need three entries, 1, 2 and the closing 0, so a length of 2 cannot hold them.
  EXPECT_FALSE(ureg_CreateDefaultFavorites(printer_, db_, u"Test", tiny, &marker, 2));
}

TEST_F(UregFavoritesTest, SetsOfAnotherModel) {
  SettingsBuffer foreign = settings_;
  // The model name is what makes the set foreign. The orientation is changed too, but the size and
  // layout of the buffer stay those of this model.
  SetText(DDMID_MODEL_NAME, u"Other Model", &foreign);
  Set(DDMID_ORIENTATION, 2, &foreign);
  const DWORD user = 1, factory = 0;
  // A user's set of another model is not offered.
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 5, &foreign, u"Theirs", u"", &user));
  EXPECT_FALSE(Read(5).ok);
  // A factory set of another model: the factory sets are built again for
  // this one, and reading goes on.
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 1, &foreign, u"Foreign", u"", &factory));
  const ReadBack back = Read(1);
  ASSERT_TRUE(back.ok);
  // The name Office instead of Foreign shows that set 1 was overwritten by the rebuild and not
  // merely accepted. The order list read below was also written by that rebuild, as this test
  // saves none.
  EXPECT_EQ(back.name, u"Office");
  WORD listed[kOrder] = {};
  ASSERT_TRUE(ureg_ReadFavoriteIndex(printer_, listed, kOrder));
  EXPECT_EQ(std::vector<WORD>(listed, listed + 3), std::vector<WORD>({1, 2, 0}));
}

TEST_F(UregFavoritesTest, BadPartsAreRefusedAndTheStoreIsLeftAsItWas) {
  const DWORD user = 1;
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 4, &settings_, u"Kept", u"Kept too", &user));
  // The limits count the terminator. A text of exactly that many characters is one too long, and
  // fullName, one shorter, is the longest name that fits.
  const std::u16string longName(UREG_FAVORITE_NAME_CHARS, u'n');
  const std::u16string longComment(UREG_FAVORITE_COMMENT_CHARS, u'c');
  const std::u16string fullName(UREG_FAVORITE_NAME_CHARS - 1, u'n');
  const struct {
    const char* name;
    WORD n;
    const char16_t* setName;
    const char16_t* setComment;
    BOOL result;
  } writes[] = {
      {"set number 0", 0, u"x", nullptr, FALSE},
      {"name over 32 characters", 4, longName.c_str(), nullptr, FALSE},
      {"comment over 255 characters", 4, u"New", longComment.c_str(), FALSE},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.name);
    EXPECT_EQ(ureg_WriteFavorite(printer_, w.n, &settings_, w.setName, w.setComment, &user),
              w.result);
    // Set 4 is read again after each refusal. The last row matters most: its name "New" is valid
    // and only the comment is too long, so all parts must be checked before the first one is
    // written.
    const ReadBack back = Read(4);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.name, u"Kept");
    EXPECT_EQ(back.comment, u"Kept too");
  }
  // Settings, comment and flag may be null while the name is replaced.
  EXPECT_TRUE(ureg_WriteFavorite(printer_, 4, nullptr, fullName.c_str(), nullptr, nullptr));
  EXPECT_EQ(Read(4).name, fullName);

  // Stored values that are not what a set is made of.
  const struct {
    // Each row damages one value: settings of only 100 bytes, a name four characters longer than
    // the buffer and without a terminator, and a REG_DWORD that holds two bytes instead of four.
    const char* name;
    const char16_t* value;
    std::vector<BYTE> bytes;
    DWORD type;
  } stored[] = {
      {"settings cut short", u"DEVMODE", std::vector<BYTE>(100, 0), REG_BINARY},
      {"a name longer than its buffer", u"Name",
       std::vector<BYTE>((UREG_FAVORITE_NAME_CHARS + 4) * 2, 'a'), REG_SZ},
      {"a flag of two bytes", u"Flag", std::vector<BYTE>(2, 1), REG_DWORD},
  };
  for (const auto& s : stored) {
    SCOPED_TRACE(s.name);
    // Set 6 is written whole again in each round, which repairs the damage of the round before.
    // The read that follows proves it good, so the later failure comes from the one replaced
    // value.
    ASSERT_TRUE(ureg_WriteFavorite(printer_, 6, &settings_, u"Good", u"", &user));
    ASSERT_TRUE(Read(6).ok);
    // The general setter stores any bytes under any type, which gets past the checks
    // ureg_WriteFavorite makes on its parts.
    ASSERT_TRUE(ureg_SetValue(printer_, s.bytes.data(), DWORD(s.bytes.size()), s.type,
                              u"Favorite\\UserSel06", s.value));
    EXPECT_FALSE(Read(6).ok);
  }
}

TEST_F(UregFavoritesTest, OnlyMarginsOtherThanTheDefaultAreSaved) {
  // Nothing differs: "Num" 0 and no values.
  ASSERT_TRUE(ureg_SaveFavoriteMargins(printer_, db_, 1, 9, 1));
  EXPECT_EQ(ureg_ReadFavoriteMarginCount(printer_, 9), 0u);
  // A count of 0 is also returned when the key does not exist, as the end of this test shows.
  // Opening the key and counting its values proves that "Num" was really written.
  HKEY key = nullptr;
  ASSERT_TRUE(ureg_OpenFavoriteMargins(printer_, &key, 9));
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr),
            LONG(ERROR_SUCCESS));
  EXPECT_EQ(values, 1u) << "only Num";
  RegCloseKey(key);

  // The printer's margins of A4 differ.
  PaperMarginList* list = mrg_LoadMarginList(printer_);
  ASSERT_NE(list, nullptr);
  const MarginRecord a4{{10, 20, 30, 40}};
  // Two different nines meet here: this one is the paper, A4, which also names the stored value,
  // while the 9 in UserSel09 is the set.
  ASSERT_EQ(mrg_SetMargin(printer_, list, 9, &a4), MRG_OK);
  // The list must be saved before the next call, because ureg_SaveFavoriteMargins is given only
  // the printer and not this list.
  ASSERT_EQ(mrg_SaveMarginList(printer_, list), MRG_OK);
  mrg_FreeMarginList(list);
  ASSERT_TRUE(ureg_SaveFavoriteMargins(printer_, db_, 1, 9, 1));
  EXPECT_EQ(ureg_ReadFavoriteMarginCount(printer_, 9), 1u);
  MarginRecord stored{};
  DWORD read = 0;
  ASSERT_EQ(ureg_QueryValue(printer_, &stored, sizeof stored, u"Favorite\\UserSel09\\PaperMargin",
                            u"9", &read),
            0);
  // Four margins of four bytes each make 16 bytes.
  EXPECT_EQ(read, 16u);
  EXPECT_EQ(stored.margins[0], 10);
  EXPECT_EQ(stored.margins[3], 40);

  // Deleting the set takes its margins with it.
  ASSERT_TRUE(ureg_WriteFavorite(printer_, 9, &settings_, u"M", u"", nullptr));
  // The margins lie in a subkey, and a plain RegDeleteKeyW refuses a key that still has subkeys,
  // so the deletion has to clear the tree below the set first.
  ASSERT_TRUE(ureg_DeleteFavorite(printer_, 9));
  EXPECT_EQ(ureg_ReadFavoriteMarginCount(printer_, 9), 0u);
  EXPECT_FALSE(SetKeyExists(u"Favorite\\UserSel09"));
}

}  // namespace
