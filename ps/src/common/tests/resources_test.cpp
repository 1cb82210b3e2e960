// The resources of psfuncs that the UI plug-in and the common library name:
// exactly the string identifiers they use, and the configuration strings.
#include "ps_fixture.h"

#include <string>
#include <utility>
#include <vector>

namespace pstest {
namespace {

using ResourcesTest = PsCoreTest;

// LoadStringW answers 0 for a missing string, so an absent identifier and an empty string both
// come back as empty text. Text beyond 1023 characters would be cut.
std::u16string String(HMODULE module, UINT id) {
  WCHAR text[1024] = {};
  const int length = LoadStringW(module, id, text, 1024);
  return std::u16string(text, static_cast<size_t>(length));
}

TEST_F(ResourcesTest, StringTableHoldsExactlyTheNamedIdentifiers) {
  // The bounds are inclusive, so {5, 8} names four identifiers and {20600, 20600} one; the ranges
  // add up to the 259 checked at the end. An added or removed string needs both the range and that
  // total changed.
  const std::vector<std::pair<UINT, UINT>> ranges = {
      {1, 2},         {5, 8},         {10, 12},       {20000, 20005}, {20100, 20106}, {20109, 20117},
      {20200, 20202}, {20300, 20306}, {20400, 20419}, {20500, 20516}, {20600, 20600}, {20700, 20700},
      {20800, 20800}, {20900, 20900}, {21000, 21006}, {21008, 21010}, {21013, 21018}, {21023, 21024},
      {21100, 21101}, {21200, 21200}, {21300, 21300}, {21402, 21402}, {21405, 21411}, {21500, 21500},
      {21601, 21606}, {21700, 21715}, {21800, 21805}, {21900, 21906}, {22000, 22014}, {22100, 22112},
      {22200, 22204}, {22300, 22301}, {22400, 22402}, {22500, 22500}, {22600, 22609}, {23001, 23003},
      {23024, 23025}, {23035, 23035}, {23039, 23040}, {23100, 23105}, {23112, 23113}, {23115, 23134},
      {23136, 23153}, {23301, 23304}, {24000, 24001}, {24003, 24003}, {24100, 24100}};
  int present = 0;
  // The scan also covers the gaps and goes 100 past the last range, so a string outside the ranges
  // fails as surely as a named one that is missing. Identifiers above 24200 are not looked at.
  for (UINT id = 0; id <= 24200; ++id) {
    bool named = false;
    for (const auto& [first, last] : ranges) {
      named = named || (id >= first && id <= last);
    }
    const bool exists = !String(instance_, id).empty();
    EXPECT_EQ(exists, named) << id;
    present += exists ? 1 : 0;
  }
  EXPECT_EQ(present, 259);
}

TEST_F(ResourcesTest, TextsTheModulesReadAsTheyAre) {
  // This is the same text as the fixture's kDriverKey, trailing backslash included; a difference
  // would send the tests' registry values to a key other than the one the resource names.
  EXPECT_EQ(String(instance_, 1), u"Software\\Vorn\\Vorn PostScript Printer Driver\\");
  EXPECT_EQ(String(instance_, 2), u"psfuncs");
  EXPECT_EQ(String(instance_, 5), u"psbridge.dll");
  EXPECT_EQ(String(instance_, 7), u"devlink.dll");
  EXPECT_EQ(String(instance_, 8), u"extmod4.dll");
  EXPECT_EQ(String(instance_, 23100), u"Varoitus");
  EXPECT_EQ(String(instance_, 24000), u"1035");
  // The %s is a format placeholder and has to survive translation.
  EXPECT_EQ(String(instance_, 21405), u"%s Yksityiskohtaiset asiakirjan asetukset");
  EXPECT_EQ(String(instance_, 20100), u"Administraattori ");
}

TEST_F(ResourcesTest, PicturesAreBitmapsOfTheirIdentifiers) {
  // Inclusive ranges again: 1 + 4 + 1 + 42 + 1 + 66 + 5 + 2 = 122 pictures. The gap at 11001 is
  // checked separately, because that number belongs to the cursor.
  const std::vector<std::pair<UINT, UINT>> ranges = {{11000, 11000}, {11002, 11005}, {11223, 11223},
                                                     {11400, 11441}, {12000, 12000}, {12100, 12165},
                                                     {12218, 12222}, {12313, 12314}};
  int count = 0;
  for (const auto& [first, last] : ranges) {
    for (UINT id = first; id <= last; ++id, ++count) {
      HRSRC found = FindResourceW(instance_, MAKEINTRESOURCEW(id), RT_BITMAP);
      ASSERT_NE(found, nullptr) << id;
      // A bitmap resource has no file header and starts directly with the BITMAPINFOHEADER, whose
      // size is 40. LockResource gives a pointer into the loaded module, so nothing is freed here.
      const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(instance_, found)));
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(header->biSize, 40u);
      EXPECT_GT(header->biWidth, 0);
      EXPECT_EQ(header->biBitCount, 8);
    }
  }
  EXPECT_EQ(count, 122);
  EXPECT_EQ(FindResourceW(instance_, MAKEINTRESOURCEW(11001), RT_BITMAP), nullptr);
}

// Claims WM_INITDIALOG so that the system sets the focus, and leaves the other messages to the
// dialog manager; the templates thus open without the code that normally runs them.
INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Each template opens with its caption and carries the items its page or
// dialog runs, under the ids the code names.
TEST_F(ResourcesTest, DialogTemplatesOpenWithTheItemsTheirCodeNames) {
  // Items are looked up one by one, so a control may be added to a template without breaking its
  // row, while a removed or renumbered one fails.
  struct Row {
    UINT id;
    const char16_t* caption;
    std::vector<int> items;
  };
  // clang-format off
  const Row rows[] = {
      {10100, u"S\u00e4\u00e4t\u00f6", {10103, 10104, 10107, 10109, 10111, 10112, 10113, 10114, 10002}},
      {10101, u"S\u00e4\u00e4t\u00f6", {10103, 10104, 10107, 10113, 10114, 10204, 10206, 10208, 10002}},
      {10200, u"Detailed User Settings", {10201, 10202, 10204, 10206, 10208, 10210, 10213, 10214, 10215, 10216, 10217, 10000, 10001, 10002, 10003, 10004}},
      {10300, u"Enter User Details", {10301, 10302, 10303, 10208, 10210, 10213, 10214, 10000, 10001, 10003, 10004}},
      {10400, u"PostScript-toiminnon muokattava koon asetus", {10402, 10403, 10404, 10405, 10406, 10407, 10409, 10410, 10411, 10000, 10001, 10002, 10003}},
      {10500, u"E-mail Address", {10109, 10000, 10001}},
      {10600, u"Noin", {10601, 10602, 10603, 10604, 10605, 10606, 10000}},
      {10700, u"Version yksityiskohdat", {10701, 10000}},
      {10900, u"Paperi/l\u00e4ht\u00f6", {10901, 10902, 10903, 10904, 10905, 10906, 10907, 10908, 10909, 10910, 10911, 10912, 10913, 10914, 10915, 10916, 10917, 10918, 10919, 10920, 10921, 10922, 10923, 10924, 10925, 10926, 10927, 10928, 10929, 10930, 10933, 10934, 10935, 10002}},
      {11100, u"Turvatulostus", {11103, 11104, 11105, 11106, 11108, 11109, 11110, 11111, 10000, 10001, 10002, 10003}},
      {11101, u"Oikolukutulostus", {11104, 11110, 11111, 10000, 10001}},
      {11102, u"Delayed Print", {11104, 11110, 11111, 11112, 10000, 10001}},
      {11200, u"Stapling / Hole Punching for Mixed Size Output", {11201, 11202, 11203, 11204, 11205, 11206, 11207, 11208, 11209, 11210, 11211, 11212, 11213, 11214, 11215, 11216, 11217, 11218, 11219, 11221, 10000, 10001, 10002, 10003}},
      {11300, u"Sommittelu", {11301, 11302, 11303, 11304, 11305, 11306, 11307, 11308, 11309, 11310, 11311, 11312, 11313, 11314, 11315, 11316, 10926, 10004, 10002}},
      {11500, u"Margin Shift", {10000, 10001}},
      {11900, u"Tulostusasetukset eiv\u00e4t ole sopivat.", {10000, 10001}},
      {12200, u"Grafiikka", {12201, 12202, 12203, 12204, 12206, 12207, 12208, 12209, 12210, 12211, 12212, 12213, 12214, 12215, 12216, 12217, 12224, 12225, 12226, 12227, 12228, 12229, 12230, 10002}},
      {12300, u"Kuvan s\u00e4\u00e4t\u00f6...", {12301, 12302, 12303, 12304, 12305, 12306, 12307, 12308, 12309, 12310, 12311, 12312, 12210, 12212}},
      {12315, u"Kuvan s\u00e4\u00e4t\u00f6...", {12301, 12302, 12304, 12306, 12308}},
      {12316, u"Kuvan s\u00e4\u00e4t\u00f6...", {12305, 12306}},
      {12400, u"V\u00e4rin tasapaino...", {12401, 12402, 12403, 12405, 12406, 12407, 12408, 12410, 12411, 12413, 12414, 12415, 12421, 12422, 12428, 12429, 12435}},
  };
  // clang-format on
  // Pages are child windows: they open inside a frame.
  HWND frame = CreateWindowExW(0, u"STATIC", u"frame", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    // Creates a modeless dialog, so the call returns at once and the loop can look at the window
    // and then destroy it.
    HWND dialog = CreateDialogParamW(instance_, MAKEINTRESOURCEW(row.id), frame, QuietDialogProc, 0);
    ASSERT_NE(dialog, nullptr) << GetLastError();
    WCHAR caption[128] = {};
    GetWindowTextW(dialog, caption, 128);
    EXPECT_EQ(std::u16string(caption), row.caption);
    for (int item : row.items) EXPECT_NE(GetDlgItem(dialog, item), nullptr) << item;
    DestroyWindow(dialog);
  }
  DestroyWindow(frame);
  // Template 11800 is looked up but not opened, so its caption and items stay unchecked.
  EXPECT_NE(FindResourceW(instance_, MAKEINTRESOURCEW(11800), RT_DIALOG), nullptr);
}

TEST_F(ResourcesTest, IconsAndTheCursorLoad) {
  for (UINT id : {10005u, 10006u, 12001u}) {
    HICON icon = LoadIconW(instance_, MAKEINTRESOURCEW(id));
    EXPECT_NE(icon, nullptr) << id;
    if (icon != nullptr) DestroyIcon(icon);
  }
  // Finds the cursor image itself; LoadCursorW would start from the group resource instead.
  EXPECT_NE(FindResourceW(instance_, MAKEINTRESOURCEW(11001), RT_CURSOR), nullptr);
}

}  // namespace
}  // namespace pstest
