// Option lists: heads and items from the catalogue's handlers and from the
// description, labels of user-defined sizes in either unit, the accessors
// and the preset colours.
#include "cns_fixture.h"

#include "util/utl.h"

#include <platform/win/gdi_draw.h>

#include <gmock/gmock.h>

namespace {

using cns_testing::RulesTest;

struct ListDeleter {
  void operator()(OptionList* l) const { cat_FreeOptionList(l); }
};
using ListHolder = std::unique_ptr<OptionList, ListDeleter>;

class CatListTest : public RulesTest {
 protected:
  ListHolder Build(WORD ddmid, const INT* units = nullptr) {
    return ListHolder(cat_BuildOptionList(printer_, db_, ddmid, utl_GetResourceModule(), 0, nullptr,
                                          &settings_, &printer_data_, units));
  }
  std::vector<std::u16string> Names(const OptionList* list) {
    std::vector<std::u16string> names;
    for (INT i = 0; i < cat_GetListCount(list); ++i) {
      LPCWSTR name = cat_GetItemName(list, i);
      names.emplace_back(name != nullptr ? name : u"<null>");
    }
    return names;
  }
};

TEST_F(CatListTest, ListsFromTheDescriptionAndTheHandlers) {
  ListHolder orientation = Build(DDMID_ORIENTATION);
  ASSERT_NE(orientation, nullptr);
  EXPECT_EQ(std::u16string(cat_GetListName(orientation.get())), u"Orientation");
  EXPECT_EQ(cat_GetListStyle(orientation.get()), CAT_LIST_ENUMERATED);
  EXPECT_EQ(orientation->valueType, VALTYPE_SHORT);
  EXPECT_THAT(Names(orientation.get()), ::testing::ElementsAre(u"Portrait", u"Landscape"));
  EXPECT_EQ(cat_GetListItem(orientation.get(), 1)->value, 2u);
  EXPECT_EQ(cat_GetListItem(orientation.get(), 2), nullptr);
  EXPECT_EQ(cat_GetItemIcon(orientation.get(), 0), nullptr);
  // The copies list: a range of 1, the model's limit, 1.
  ListHolder copies = Build(DDMID_COPIES);
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(cat_GetListStyle(copies.get()), CAT_LIST_RANGE);
  ASSERT_EQ(cat_GetListCount(copies.get()), 3);
  EXPECT_EQ(copies->items[0].value, 1u);
  EXPECT_EQ(copies->items[1].value, 99u);
  EXPECT_EQ(copies->items[2].value, 1u);
  // The stamp list: "(None)", then the user's stamps, whose store starts
  // with the six built-in ones.
  ListHolder stamps = Build(DDMID_STAMP_LIST_NAME);
  ASSERT_NE(stamps, nullptr);
  EXPECT_THAT(Names(stamps.get()),
              ::testing::ElementsAre(u"(None)", u"Confidential", u"Copy", u"Final", u"Urgent",
                                     u"Sample", u"Private"));
  EXPECT_EQ(std::u16string(reinterpret_cast<LPCWSTR>(stamps->items[0].value)), u"");
  // No catalogue entry, or no setting in the description: no list.
  EXPECT_EQ(Build(999), nullptr);
  EXPECT_EQ(Build(DDMID_COLLATE), nullptr);
  // The accessors are safe on no list.
  EXPECT_EQ(cat_GetListCount(nullptr), -1);
  EXPECT_EQ(cat_GetItemName(nullptr, 0), nullptr);
  EXPECT_FALSE(cat_SetListStyle(nullptr, 2));
  EXPECT_FALSE(cat_FreeOptionList(nullptr));
}

TEST_F(CatListTest, UserDefinedSizesAreLabelledWithTheirDimensions) {
  Set(5889, 2159, &settings_, &printer_data_);
  Set(5909, 2794, &settings_, &printer_data_);
  SetText(5929, u"Note", &settings_, &printer_data_);
  struct Case {
    const char* name;
    INT units[2];
    const char16_t* label;
  } const cases[] = {
      {"millimetres", {0, 0}, u"Note (215 x 279 mm)"},
      {"inches", {1, 0}, u"Note (8.50 x 11.00 in)"},
      {"inches, one decimal", {1, 1}, u"Note (8.5 x 11.0 in)"},
  };
  for (const Case& c : cases) {
    ListHolder papers = Build(DDMID_PAPER_SIZE, c.units);
    ASSERT_NE(papers, nullptr) << c.name;
    EXPECT_THAT(Names(papers.get()), ::testing::ElementsAre(u"Letter", u"A4", c.label)) << c.name;
  }
  ListHolder papers = Build(DDMID_PAPER_SIZE);
  EXPECT_EQ(cat_FindItemByName(papers.get(), u"A4"), cat_GetListItem(papers.get(), 1));
  EXPECT_EQ(cat_FindItemByName(papers.get(), u"Note"), cat_GetListItem(papers.get(), 2));
  EXPECT_EQ(cat_FindItemByName(papers.get(), u"a4"), nullptr);
  EXPECT_EQ(cat_FindItemByName(papers.get(), u"A4 and more"), nullptr);
}

TEST(CatPresetColorTest, ChoicesAndIndexes) {
  struct Case {
    INT choice, index;
    BOOL ok;
    COLORREF color;
  } const cases[] = {
      {3, -1, TRUE, 0x00CCFF}, {1, -1, TRUE, 0x0033FF}, {7, -1, TRUE, 0x000000}, {8, -1, FALSE, 0},
      {0, -1, FALSE, 0},       {0, 4, TRUE, 0xCC6633},  {0, 7, FALSE, 0},
  };
  for (const Case& c : cases) {
    COLORREF color = 0;
    EXPECT_EQ(cat_GetPresetColor(c.choice, &color, c.index), c.ok) << c.choice << " " << c.index;
    if (c.ok) {
      EXPECT_EQ(color, c.color) << c.choice;
    }
  }
}

}  // namespace

namespace {

// A 16 x 16 8-bit option picture with its mask: a red square on a blue one,
// the corners transparent. colour: the index of the middle.
std::string PictureHex(BYTE middle) {
  std::vector<BYTE> b;
  auto u32 = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  auto u16 = [&](WORD v) {
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
  };
  u32(40), u32(16), u32(32), u16(1), u16(8), u32(0), u32(0), u32(0), u32(0), u32(0), u32(0);
  for (int i = 0; i < 256; ++i) {  // blue, green, red, reserved
    const BYTE entry[4] = {static_cast<BYTE>(i == 1 ? 0xFF : 0), 0,
                           static_cast<BYTE>(i == 2 ? 0xFF : 0), 0};
    b.insert(b.end(), entry, entry + 4);
  }
  for (int y = 0; y < 16; ++y)  // bottom-up rows of 16 bytes
    for (int x = 0; x < 16; ++x) b.push_back(x >= 4 && x < 12 && y >= 4 && y < 12 ? middle : 1);
  for (int y = 0; y < 16; ++y) {  // mask: 32 bits a row, corners set
    const bool edge = y < 2 || y >= 14;
    const BYTE first = edge ? 0xC0 : 0, last = edge ? 0x03 : 0;
    const BYTE row[4] = {first, last, 0, 0};
    b.insert(b.end(), row, row + 4);
  }
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (BYTE v : b) {
    hex += digits[v >> 4];
    hex += digits[v & 0xF];
  }
  return hex;
}

class CatIconTest : public cat_testing::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // The rules model with a picture on the portrait option.
    std::string source = cns_testing::kRulesModel + "option_pictures:\n  - {id: 5, data: {hex: \"" +
                         PictureHex(2) + "\"}}\n";
    const std::string plain = "{label: portrait, name: Portrait, value: {short: 1}}";
    source.replace(source.find(plain), plain.size(),
                   "{label: portrait, name: Portrait, value: {short: 1}, picture: 5}");
    Open(u"Pictures", source);
    FillDefaults(u"Pictures");
  }
  ListHolder Build(WORD ddmid) {
    return ListHolder(cat_BuildOptionList(printer_, db_, ddmid, utl_GetResourceModule(), 0, nullptr,
                                          &settings_, &printer_data_, nullptr));
  }
};

TEST_F(CatIconTest, OptionPicturesBecomeIconsDrawnWithTheirMask) {
  ListHolder list = Build(DDMID_ORIENTATION);
  ASSERT_NE(list, nullptr);
  HICON icon = cat_GetItemIcon(list.get(), 0);
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(cat_GetItemPalette(list.get(), 0), nullptr);  // an 8-bit picture
  EXPECT_EQ(cat_GetItemIcon(list.get(), 1), nullptr);
  // Drawn on white: blue frame, red middle, white corners.
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC canvas = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(canvas, bitmap);
  RECT all{0, 0, 16, 16};
  FillRect(canvas, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ASSERT_TRUE(DrawIconEx(canvas, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL));
  struct Pixel {
    int x, y;
    COLORREF color;
  } const pixels[] = {{0, 0, RGB(255, 255, 255)},
                      {15, 15, RGB(255, 255, 255)},
                      {2, 8, RGB(0, 0, 255)},
                      {8, 8, RGB(255, 0, 0)},
                      {8, 0, RGB(0, 0, 255)}};
  for (const Pixel& p : pixels) EXPECT_EQ(GetPixel(canvas, p.x, p.y), p.color) << p.x << "," << p.y;
  SelectObject(canvas, old);
  DeleteObject(bitmap);
  DeleteDC(canvas);
  DeleteDC(screen);
  // A damaged picture fails the list: too wide, or cut short.
  BYTE header[40] = {40, 0, 0, 0, 64, 0, 0, 0, 32, 0, 0, 0, 1, 0, 8, 0};
  HICON none = nullptr;
  HPALETTE palette = nullptr;
  EXPECT_FALSE(cat_CreateIconFromDib(nullptr, header, sizeof header, &none, &palette));
  header[4] = 16;
  EXPECT_FALSE(cat_CreateIconFromDib(nullptr, header, sizeof header, &none, &palette));
  EXPECT_EQ(none, nullptr);
}

}  // namespace

namespace {

// The rules model damaged: orientation's second option and colour mode's
// first are texts among numbers, and zoom is a pair whose limits are texts;
// the job name is a sound pair: two numbers, then its text.
class CatDamagedListTest : public cat_testing::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    std::string source = cns_testing::kRulesModel;
    const std::pair<std::string, std::string> edits[] = {
        {"{label: landscape, name: Landscape, value: {short: 2}}",
         "{label: landscape, name: Landscape, value: {string: Landscape}}"},
        {"{label: c_auto, name: Auto, value: {word: 0}}",
         "{label: c_auto, name: Auto, value: {string: Auto}}"},
        {"{id: 263, name: Zoom, style: 4,", "{id: 263, name: Zoom, style: 6,"},
        {"{label: z1, name: \"25\", value: {word: 25}}",
         "{label: z1, name: \"25\", value: {string: \"25\"}}"},
        {"{label: z2, name: \"400\", value: {word: 400}}",
         "{label: z2, name: \"400\", value: {string: \"400\"}}"},
        {"document_options:\n",
         "  - {id: 1831, name: Job Name, style: 6, default: 3, options: [n1, z3, job]}\n"
         "document_options:\n  - {label: job, name: \"\", value: {string: Report}}\n"},
    };
    for (const auto& [from, to] : edits) {
      const size_t at = source.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      source.replace(at, from.size(), to);
    }
    Open(u"Damaged", source);
  }
};

// Such lists would keep texts no one frees, or hand numbers out as texts:
// there are none, while the model's sound lists are still built.
TEST_F(CatDamagedListTest, AListMixingTextsAndNumbersOrAPairWithTextLimitsIsNotBuilt) {
  const struct {
    const char* name;
    WORD ddmid;
    bool built;
  } cases[] = {
      {"a text after a number", DDMID_ORIENTATION, false}, {"a text before numbers", 270, false},
      {"a pair whose limits are texts", 263, false},       {"numbers only", DDMID_DUPLEX, true},
      {"a pair of numbers, then a text", 1831, true},
  };
  for (const auto& c : cases) {
    OptionList* list = cat_BuildOptionList(printer_, db_, c.ddmid, utl_GetResourceModule(), 0,
                                           nullptr, &settings_, &printer_data_, nullptr);
    EXPECT_EQ(list != nullptr, c.built) << c.name;
    cat_FreeOptionList(list);
  }
}

}  // namespace
