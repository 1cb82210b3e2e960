// Font substitution over hand-made resident-font lists: the table lookup,
// the scores of names, classes, character sets, families and styles, the
// class tables and their selection, and the failures.
#include "render/fnt_subst.h"

#include <platform/control/gdi.h>
#include <platform/control/memory.h>
#include <platform/win/gdi_text.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a test says of the TrueType font.
struct TrueType {
  std::u16string face;
  BYTE charSet = ANSI_CHARSET;
  BYTE pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  USHORT weight = FW_NORMAL;
  bool italic = false;
  FLONG type = FO_TYPE_TRUETYPE;
};

// A FONTOBJ whose IFIMETRICS carries the face name after the structure.
class FontObject {
 public:
  // Builds structure and name in one block; Arial takes 6 WCHARs, 12 bytes, after the structure.
  // The block starts as zeros, so the name is terminated although only its letters are copied.
  explicit FontObject(const TrueType& t) {
    std::vector<BYTE> block(sizeof(IFIMETRICS) + (t.face.size() + 1) * sizeof(WCHAR), 0);
    IFIMETRICS ifi{};
    ifi.cjThis = static_cast<ULONG>(block.size());
    ifi.dpwszFaceName = sizeof(IFIMETRICS);
    ifi.dpwszFamilyName = sizeof(IFIMETRICS);
    ifi.jWinCharSet = t.charSet;
    ifi.jWinPitchAndFamily = t.pitchAndFamily;
    ifi.usWinWeight = t.weight;
    ifi.fsSelection = t.italic ? FM_SEL_ITALIC : FM_SEL_REGULAR;
    ifi.fwdUnitsPerEm = 2048;
    std::memcpy(block.data(), &ifi, sizeof ifi);
    std::memcpy(block.data() + sizeof ifi, t.face.c_str(), t.face.size() * sizeof(WCHAR));
    fo_ = ctl::NewFontObject(reinterpret_cast<const IFIMETRICS*>(block.data()),
                             static_cast<ULONG>(block.size()), t.type, 0);
  }
  ~FontObject() { ctl::DeleteFontObject(fo_); }
  // The destructor deletes the object, so a copy would delete it twice.
  FontObject(const FontObject&) = delete;
  FontObject& operator=(const FontObject&) = delete;
  FONTOBJ* get() const { return fo_; }

 private:
  FONTOBJ* fo_ = nullptr;
};

// A resident font as a test describes it.
struct Resident {
  std::u16string face;
  BYTE pitchAndFamily = 0x01 | FF_SWISS;  // bit 0: variable pitch
  BYTE charSet = ANSI_CHARSET;
  SHORT weight = FW_NORMAL;
  BYTE style = 0;
};

// The substitution list of a test: records and the pointer array.
class ResidentList {
 public:
  explicit ResidentList(const std::vector<Resident>& fonts) {
    for (const Resident& r : fonts) {
      // Each string gets its own allocation. A short u16string usually keeps its characters inside
      // the object, so in a plain vector a reallocation would move them and leave earlier faceName
      // pointers dangling.
      faces_.push_back(std::make_unique<std::u16string>(r.face));
      auto record = std::make_unique<FontSubstRecord>();
      record->faceName = faces_.back()->data();
      std::strcpy(record->xlName, "Courier         ");
      record->symbolSet = 590;
      record->pitchAndFamily = r.pitchAndFamily;
      record->charSet = r.charSet;
      record->weight = r.weight;
      record->style = r.style;
      // The pointers keep the order of the fonts given, so an index answered by the matching is
      // also the index in the test's vector.
      pointers_.push_back(record.get());
      records_.push_back(std::move(record));
    }
  }
  DWORD count() const { return static_cast<DWORD>(pointers_.size()); }
  FontSubstRecord* const* list() const { return pointers_.data(); }

 private:
  std::vector<std::unique_ptr<std::u16string>> faces_;
  std::vector<std::unique_ptr<FontSubstRecord>> records_;
  std::vector<FontSubstRecord*> pointers_;
};

// A FontSubTable pair list in GlobalAlloc memory, as the printer keeps it.
LPWSTR PairList(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
  // Each name ends in a zero and an empty name ends the list. Arial and Helvetica make 6 + 10 + 1
  // = 17 characters; the block holds 18, and GPTR leaves the last one zero.
  std::u16string text;
  for (const auto& [face, device] : pairs) text += face + u'\0' + device + u'\0';
  text += u'\0';
  auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
  std::memcpy(block, text.data(), text.size() * sizeof(WCHAR));
  return block;
}

// The functions take the table by address, so the pointer freed is whatever they left there.
struct TableHolder {
  LPWSTR table;
  ~TableHolder() {
    if (table != nullptr) GlobalFree(table);
  }
};

// Bit 0 is clear, which makes this the one fixed-pitch font among these five residents.
const Resident kCourier{u"Courier", 0x00 | FF_MODERN};
const Resident kHelvetica{u"Helvetica"};
const Resident kHelveticaBold{u"Helvetica", 0x01 | FF_SWISS, ANSI_CHARSET, FW_BOLD};
const Resident kHelveticaOblique{u"Helvetica", 0x01 | FF_SWISS, ANSI_CHARSET, FW_NORMAL, 1};
const Resident kTimes{u"Times", 0x01 | FF_ROMAN};

class FontSubstTest : public ::testing::Test {
 protected:
  // The allocation failure and the selected class table are state outside the fixture, so each
  // test hands them on disarmed and at table 2.
  void TearDown() override {
    ctl::FailGlobalAllocAfter(-1);
    fnt_SelectFontClassTable(2);
  }
  // Both printer arguments are null, so a test has to bring its own table; there is nowhere to
  // load one from.
  int Lookup(const TrueType& t, LPWSTR* table, const ResidentList& list, LONG* index) {
    FontObject font(t);
    return fnt_LookupSubstTable(table, font.get(), t.face.c_str(), nullptr, nullptr, list.count(),
                                list.list(), index);
  }
  // Unlike Lookup, this goes on to score the resident fonts when the table does not name the face.
  int Match(const TrueType& t, LPWSTR* table, const ResidentList& list, LONG* index) {
    FontObject font(t);
    return fnt_MatchDeviceFont(table, font.get(), t.face.c_str(), nullptr, nullptr, list.count(),
                               list.list(), index);
  }
};

// The table sends Arial to Helvetica, so the residents of that name are the candidates, and
// character set, weight and slant choose among them. One resident without a face name fails the
// whole lookup, even with a good Helvetica before it.
TEST_F(FontSubstTest, TableLookupPicksTheNamedFontThatSuitsCharacterSetAndStyle) {
  struct Case {
    const char* name;
    TrueType font;
    std::vector<Resident> residents;
    int answer;
    LONG index;
  } cases[] = {
      {"named font", {u"Arial"}, {kCourier, kHelvetica, kTimes}, FNT_SUBST_FOUND, 1},
      {"bold picks the bold one",
       {u"Arial", ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, FW_BOLD},
       {kHelvetica, kHelveticaBold},
       FNT_SUBST_FOUND,
       1},
      {"regular picks the regular one", {u"Arial"}, {kHelveticaBold, kHelvetica}, FNT_SUBST_FOUND, 1},
      {"italic picks the oblique one",
       {u"Arial", ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, FW_NORMAL, true},
       {kHelvetica, kHelveticaOblique},
       FNT_SUBST_FOUND,
       1},
      {"simulated italic too",
       {u"Arial", ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, FW_NORMAL, false,
        FO_TYPE_TRUETYPE | FO_SIM_ITALIC},
       {kHelvetica, kHelveticaOblique},
       FNT_SUBST_FOUND,
       1},
      {"equal scores: the earlier wins", {u"Arial"}, {kHelvetica, kHelvetica}, FNT_SUBST_FOUND, 0},
      {"symbol text may take an ANSI font",
       {u"Arial", SYMBOL_CHARSET},
       {kHelvetica},
       FNT_SUBST_FOUND,
       0},
      {"a face the table lacks", {u"Verdana"}, {kHelvetica}, FNT_SUBST_NOT_FOUND, -1},
      {"the table's device font is not resident", {u"Arial"}, {kCourier, kTimes},
       FNT_SUBST_NOT_FOUND, -1},
      {"Japanese text never takes an ANSI font",
       {u"Arial", SHIFTJIS_CHARSET},
       {kHelvetica},
       FNT_SUBST_NOT_FOUND,
       -1},
      {"a resident font without a face name", {u"Arial"}, {kHelvetica, {u""}}, FNT_SUBST_FAILED,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableHolder table{PairList({{u"Arial", u"Helvetica"}, {u"Times New Roman", u"Times"}})};
    ResidentList list(c.residents);
    // Set to a value no case expects, so an answer of -1 has to be written by the call.
    LONG index = 99;
    EXPECT_EQ(Lookup(c.font, &table.table, list, &index), c.answer);
    EXPECT_EQ(index, c.index);
  }
}

TEST_F(FontSubstTest, LookupFailures) {
  ResidentList list({kHelvetica});
  LONG index = 99;
  // No table and no printer to load it from.
  LPWSTR none = nullptr;
  EXPECT_EQ(Lookup({u"Arial"}, &none, list, &index), FNT_SUBST_FAILED);
  EXPECT_EQ(index, -1);
  TableHolder table{PairList({{u"Arial", u"Helvetica"}})};
  // A FONTOBJ GDI never made has no IFIMETRICS.
  FONTOBJ stray{};
  stray.flFontType = FO_TYPE_TRUETYPE;
  EXPECT_EQ(fnt_LookupSubstTable(&table.table, &stray, u"Arial", nullptr, nullptr, list.count(),
                                 list.list(), &index),
            FNT_SUBST_NO_METRICS);
  // An empty resident list is a failure, not the ordinary not-found answer.
  EXPECT_EQ(Lookup({u"Arial"}, &table.table, ResidentList({}), &index), FNT_SUBST_FAILED);
  // Past 80 fonts the scores are allocated.
  ResidentList many(std::vector<Resident>(81, kHelvetica));
  // Made before the allocation failure is armed, so that the failure hits the lookup's scores and
  // not the font object.
  FontObject font(TrueType{u"Arial"});
  ctl::FailGlobalAllocAfter(0);
  EXPECT_EQ(fnt_LookupSubstTable(&table.table, font.get(), u"Arial", nullptr, nullptr,
                                 many.count(), many.list(), &index),
            FNT_SUBST_NO_MEMORY);
  // The failure is used up by the call before, so the same arguments now succeed. All 81 fonts
  // score the same, and the first wins.
  EXPECT_EQ(fnt_LookupSubstTable(&table.table, font.get(), u"Arial", nullptr, nullptr,
                                 many.count(), many.list(), &index),
            FNT_SUBST_FOUND);
  EXPECT_EQ(index, 0);
}

TEST_F(FontSubstTest, ScoringPicksByNameClassFamilyAndPitch) {
  const Resident decorative{u"Marigold", 0x01 | FF_DECORATIVE};
  const Resident roman{u"CG Omega", 0x01 | FF_ROMAN};
  const Resident gothic{u"平成角ゴシック", 0x01 | FF_MODERN, SHIFTJIS_CHARSET};
  const Resident mincho{u"平成明朝", 0x01 | FF_MODERN, SHIFTJIS_CHARSET};
  // The @ in front marks a vertical font, by Windows convention.
  const Resident minchoV{u"@平成明朝", 0x01 | FF_MODERN, SHIFTJIS_CHARSET};
  const std::vector<Resident> latin{kCourier, kHelvetica, kTimes};
  struct Case {
    const char* name;
    int table;
    TrueType font;
    std::vector<Resident> residents;
    // Garamond and Verdana are described alike, as swiss with variable pitch, and meet the same
    // two residents. They still get 1 and 0, so the face name itself enters the score.
    LONG index;
  } cases[] = {
      {"Arial's class", 2, {u"Arial"}, latin, 1},
      {"Courier New's class", 2, {u"Courier New", ANSI_CHARSET, FIXED_PITCH | FF_MODERN}, latin, 0},
      {"Times New Roman's class", 2, {u"Times New Roman", ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN},
       latin, 2},
      {"a class entry prefixes the face", 2, {u"Helvetica Narrow"}, latin, 1},
      {"no class: family and pitch", 2, {u"Verdana"}, latin, 1},
      {"no class: fixed pitch", 2, {u"Consolas", ANSI_CHARSET, FIXED_PITCH | FF_MODERN}, latin, 0},
      {"no class: roman family", 2, {u"Georgia", ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN}, latin,
       2},
      {"the same name beats the class", 2, {u"Helvetica"}, {kHelvetica, {u"Arial"}}, 0},
      {"character set first", 2, {u"Arial", SHIFTJIS_CHARSET}, {kHelvetica, gothic}, 1},
      {"a swiss face that looks roman", 2, {u"Garamond"}, {decorative, roman}, 1},
      {"another swiss face", 2, {u"Verdana"}, {decorative, roman}, 0},
      {"a vertical face takes a vertical font", 1,
       {u"@ＭＳ 明朝", SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN}, {mincho, minchoV}, 1},
      {"a horizontal face never takes a vertical font", 1,
       {u"ＭＳ 明朝", SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN}, {minchoV, mincho}, 1},
      {"Japanese classes with table 1", 1,
       {u"ＭＳ 明朝", SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN}, {gothic, mincho}, 1},
      {"and none with table 2", 2, {u"ＭＳ 明朝", SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN},
       {gothic, mincho}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The selection outlasts a case, so each one sets its own; the same Shift-JIS face picks
    // mincho with table 1 and gothic, the first resident, with table 2.
    ASSERT_EQ(fnt_SelectFontClassTable(c.table), 1);
    // Names none of the cases' faces, so each match falls through the table to the scores.
    TableHolder table{PairList({{u"Wingdings", u"Symbol"}})};
    ResidentList list(c.residents);
    LONG index = 99;
    EXPECT_EQ(Match(c.font, &table.table, list, &index), FNT_SUBST_FOUND);
    EXPECT_EQ(index, c.index);
  }
}

// By class Arial would take Helvetica, index 1, as the scoring test shows with the same three
// fonts; the table's Times, index 2, has to win. A missing table is an error and does not fall
// back to the scores.
TEST_F(FontSubstTest, TheTableComesBeforeTheScores) {
  TableHolder table{PairList({{u"Arial", u"Times"}})};
  ResidentList list({kCourier, kHelvetica, kTimes});
  LONG index = 99;
  EXPECT_EQ(Match({u"Arial"}, &table.table, list, &index), FNT_SUBST_FOUND);
  EXPECT_EQ(index, 2);
  LPWSTR none = nullptr;
  EXPECT_EQ(Match({u"Arial"}, &none, list, &index), FNT_SUBST_FAILED);
  EXPECT_EQ(index, -1);
}

TEST_F(FontSubstTest, ClassTablesAndTheirEntries) {
  struct Case {
    int table;
    DWORD classes;
    // Class numbers run from 0, so 14 is the last of table 1's 15.
    DWORD klass;
    std::vector<std::u16string> entries;
  } cases[] = {
      {0, 7, 4, {u"Arial", u"CS Triumvirate", u"Helv", u"Helvetica", u"Swiss"}},
      {1, 15, 1, {u"QV リョービ P本明朝-L", u"ＭＳ Ｐ明朝"}},
      {1, 15, 14,
       {u"Book Antiqua", u"Modern", u"Bookman Antiqua", u"Zapf Calligraphic", u"ZapfCalligraphic",
        u"Paratino"}},
      {2, 3, 1, {u"Courier New", u"CS Courier", u"Courier"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    ASSERT_EQ(fnt_SelectFontClassTable(c.table), 1);
    DWORD count = 0;
    // Mode 1 answers the number of classes; mode 2 below copies entry j of a class.
    ASSERT_EQ(fnt_GetClassEntry(1, &count, 0, 0, nullptr), 1);
    EXPECT_EQ(count, c.classes);
    std::vector<std::u16string> entries;
    for (DWORD j = 0;; ++j) {
      LPWSTR copy = nullptr;
      // Running past the last entry still answers 1 and gives a null copy, which ends the loop.
      // Each copy belongs to the caller and goes back through GlobalFree.
      ASSERT_EQ(fnt_GetClassEntry(2, nullptr, c.klass, j, &copy), 1);
      if (copy == nullptr) break;
      entries.emplace_back(copy);
      GlobalFree(copy);
    }
    EXPECT_EQ(entries, c.entries);
    // Starts non-null to show that a refused class clears the pointer; the class asked for is the
    // count itself, one past the last.
    LPWSTR copy = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(fnt_GetClassEntry(2, nullptr, c.classes, 0, &copy), 0);
    EXPECT_EQ(copy, nullptr);
  }
  // Another number changes nothing.
  EXPECT_EQ(fnt_SelectFontClassTable(3), 0);
  EXPECT_EQ(fnt_SelectFontClassTable(-1), 0);
  DWORD count = 0;
  fnt_GetClassEntry(1, &count, 0, 0, nullptr);
  // 3 is the count of table 2, the last one the loop selected.
  EXPECT_EQ(count, 3u);
}

TEST_F(FontSubstTest, PrefixEqualIgnoresCaseOverTheShorterName) {
  struct Case {
    // Helv against Helvetica compares 4 letters, and an empty name compares none, so it equals
    // Times.
    LPCWSTR a, b;
    bool equal;
  } cases[] = {
      {u"Arial", u"Arial Black", true}, {u"ARIAL", u"arial", true}, {u"Helv", u"Helvetica", true},
      {u"Arial", u"Times", false},      {u"", u"Times", true},
  };
  for (const Case& c : cases) EXPECT_EQ(fnt_PrefixEqual(c.a, c.b) == 0, c.equal);
  // Null is not treated as an empty name, which would match; it answers -1.
  EXPECT_EQ(fnt_PrefixEqual(nullptr, u"Arial"), -1);
  EXPECT_EQ(fnt_PrefixEqual(u"Arial", nullptr), -1);
}

}  // namespace
