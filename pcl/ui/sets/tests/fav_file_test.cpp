// The export file of a saved set on an installed M640xe: what a written file
// holds, that every setting, the name, the comment and the margins read back,
// and that files which are damaged, cut short, of another model or carry
// what a set cannot hold make no set.
#include "ui_fixture.h"

#include "../../../common/tests/setting_values.h"
#include "ddmid.h"
#include "sets/fav.h"
#include "stores/ureg.h"

#include <platform/control/files.h>

#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace {

using ui_testing::UiTest;

// The one export path these tests share, in the form the Windows calls take; ctl::HostPath turns
// it into the path the standard streams need. Export, Read, Sections and the direct profile calls
// use it too, so each sees whatever was written there last.
constexpr char16_t kPath[] = u"C:\\Users\\me\\office.vfs";
// The set number Export passes on. Margins reach the file only when they are stored under this
// same number beforehand.
constexpr WORD kSet = 5;

// Drives the writer and the reader against each other through a real file. Export writes a set
// beside current_, the printer's unchanged settings, and Read lays the file over a freshly read
// base. HostFile and WriteHostFile go round both to take the raw text and put back an altered one,
// while Sections shows which parts the writer made.
class FavFileTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(/*withUi=*/false);
    current_ = PrinterSettings();
    // CreateDirectoryW makes one level at a time, so the parent comes first. The results are
    // ignored because a folder that exists already is no failure here.
    CreateDirectoryW(u"C:\\Users", nullptr);
    CreateDirectoryW(u"C:\\Users\\me", nullptr);
  }

  // The printer's settings with a few of every kind changed.
  std::unique_ptr<SettingsBuffer> ChangedSettings() {
    // A copy, since current_ must stay as it is: Export and Read both pass it on as the printer's
    // own settings.
    auto settings = std::make_unique<SettingsBuffer>(*current_);
    setting_testing::PutNumber(DDMID_PAPER_SIZE, 11, settings.get());  // A5
    setting_testing::PutNumber(DDMID_ORIENTATION, 2, settings.get());
    setting_testing::PutNumber(DDMID_COPIES, 3, settings.get());
    setting_testing::PutNumber(DDMID_JOB_TYPE, 3, settings.get());
    // Quotes at a text's ends survive the file.
    setting_testing::PutText(435, u"\"12\"", settings.get());
    return settings;
  }

  std::string HostFile() const {
    // Binary mode keeps the line breaks as they were written, so a changed copy differs from the
    // good file only where a test changed it. A file that cannot be opened gives an empty string.
    std::ifstream in(ctl::HostPath(kPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteHostFile(const std::string& text) const {
    // The stream is a temporary that closes at the end of this statement, so a Read that follows
    // finds the whole text on disk.
    std::ofstream(ctl::HostPath(kPath), std::ios::binary | std::ios::trunc) << text;
  }

  bool Export(SettingsBuffer* settings, const std::u16string& name, const std::u16string& comment) {
    return fav_WriteSetFile(printer_, db_, settings, current_.get(), kSet, name.c_str(),
                            comment.c_str(), kPath) == 1;
  }

  // The file read over the base the import starts from.
  struct ReadBack {
    // When this is false, name, comment and margins are left empty, whatever the reader may have
    // got as far as.
    bool ok = false;
    std::unique_ptr<SettingsBuffer> settings;
    std::u16string name;
    std::u16string comment;
    std::vector<FavMarginLine> margins;
  };
  ReadBack Read() {
    ReadBack back;
    back.settings = std::make_unique<SettingsBuffer>();
    // The file holds only what differs from the base, so the base has to be in the buffer before
    // the file is read over it. A check that ends the function cannot be used here because Read
    // returns a value.
    EXPECT_TRUE(fav_ReadBaseSettings(printer_, db_, current_.get(), back.settings.get()));
    // Zeroed so that the free below has defined fields to work on after a refused file as well.
    FavFileContent content{};
    back.ok = fav_ReadSetFile(kPath, current_.get(), back.settings.get(), &content) == 1;
    if (back.ok) {
      back.name = content.name;
      back.comment = content.comment;
      back.margins.assign(content.margins, content.margins + content.marginCount);
    }
    // Runs for good and refused files alike, and only after the name and comment have been copied
    // into strings of their own.
    fav_FreeFileContent(&content);
    return back;
  }

  std::vector<std::u16string> Sections() {
    std::vector<WCHAR> names(4096);
    GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), kPath);
    std::vector<std::u16string> out;
    // The names come back one after another, each closed by a null, with an empty one at the end.
    // "Header" and "T" would be stepped over by 7 and then 2 characters. The zeroed buffer gives
    // an empty list if nothing is written to it.
    for (LPCWSTR n = names.data(); *n != 0; n += lstrlenW(n) + 1) out.emplace_back(n);
    return out;
  }

  std::unique_ptr<SettingsBuffer> current_;
};

TEST_F(FavFileTest, AnExportedSetReadsBackSettingForSetting) {
  auto mine = ChangedSettings();
  setting_testing::PutNumber(DDMID_USER_MARGINS_ON, 1, mine.get());
  // The set's own margins in the store, as a saved set keeps them.
  const MarginRecord margins{{12, 34, 56, 78}};
  ASSERT_TRUE(ureg_WriteFavoriteMargin(printer_, kSet, 2, u"11", &margins));
  ASSERT_TRUE(ureg_WriteFavoriteMarginCount(printer_, kSet, 1));
  // Leading blanks, quotes and an empty middle line are all there to be kept; the two breaks make
  // the three lines counted below.
  const std::u16string comment = u"  For the \"big\" tables\r\n\r\nthird line";
  ASSERT_TRUE(Export(mine.get(), u"Office: A5/landscape", comment));

  // Only what differs from the base is written, texts as numbered lines.
  EXPECT_THAT(Sections(), ::testing::IsSupersetOf({u"Header", u"Sel Comment", u"Paper Margin"}));
  WCHAR value[64] = {};
  GetPrivateProfileStringW(u"Header", u"Model Name", u"", value, 64, kPath);
  EXPECT_EQ(std::u16string(value), ui_ReadText(DDMID_MODEL_NAME, current_.get(), nullptr));
  EXPECT_EQ(GetPrivateProfileIntW(u"Header", u"FavoriteFileVersion", 0, kPath), 100u);
  EXPECT_EQ(GetPrivateProfileIntW(u"Sel Comment", u"Num", 0, kPath), 3u);
  GetPrivateProfileStringW(u"Paper Margin", u"11", u"", value, 64, kPath);
  // The record {12, 34, 56, 78} is held as top, bottom, right, left, while the file writes left,
  // right, top, bottom. Four different values make any swap show.
  EXPECT_EQ(std::u16string(value), u"L78,R56,T12,B34");

  ReadBack back = Read();
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.name, u"Office: A5/landscape");
  EXPECT_EQ(back.comment, comment);
  for (WORD id : {DDMID_PAPER_SIZE, DDMID_ORIENTATION, DDMID_COPIES, DDMID_JOB_TYPE,
                  DDMID_USER_MARGINS_ON}) {
    EXPECT_EQ(Get(back.settings.get(), id), Get(mine.get(), id)) << id;
  }
  EXPECT_EQ(std::u16string(ui_ReadText(435, back.settings.get(), nullptr)), u"\"12\"");
  // Font records never travel: their face names do.
  PrinterData data{};
  ASSERT_TRUE(pds_LoadPrinterData(printer_, &data, db_));
  // Compares the sets as a whole; the loop above checks a few settings singly so that a failure
  // names its id.
  EXPECT_TRUE(dm_CompareSettings(mine.get(), back.settings.get(), &data))
      << "every setting of the set comes back";
  ASSERT_EQ(back.margins.size(), 1u);
  EXPECT_EQ(std::u16string(back.margins[0].name), u"11");
  EXPECT_EQ(std::vector<LONG>(back.margins[0].margins.margins, back.margins[0].margins.margins + 4),
            std::vector<LONG>(margins.margins, margins.margins + 4));
}

TEST_F(FavFileTest, ASetEqualToTheBaseWritesOnlyItsHeaderAndComment) {
  // The same base that Read starts from, so no setting differs and no section is written for one.
  auto base = std::make_unique<SettingsBuffer>();
  ASSERT_TRUE(fav_ReadBaseSettings(printer_, db_, current_.get(), base.get()));
  ASSERT_TRUE(Export(base.get(), u"Plain", u""));
  EXPECT_THAT(Sections(), ::testing::ElementsAre(u"Header", u"Sel Comment"));
  // An empty comment is one empty line.
  EXPECT_EQ(GetPrivateProfileIntW(u"Sel Comment", u"Num", 0, kPath), 1u);
  ReadBack back = Read();
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.comment, u"");
}

// A good file changed one way each: refused whole, or read all the same
// where the difference does not matter.
TEST_F(FavFileTest, FilesThatAreDamagedCutShortOrOfAnotherModelMakeNoSet) {
  auto mine = ChangedSettings();
  // Two lines of three letters and a break are eight characters, nine with a closing null. The
  // cases below rely on the resulting Size=9 and Num=2.
  ASSERT_TRUE(Export(mine.get(), u"Office", u"one\r\ntwo"));
  const std::string good = HostFile();
  ASSERT_FALSE(good.empty());
  auto replace = [&](const std::string& pattern, const std::string& with) {
    // Captured by value because the returned function runs long after the arguments of replace are
    // gone. A pattern that matches nothing hands the text back unchanged.
    return [pattern, with](std::string text) {
      return std::regex_replace(text, std::regex(pattern), with,
                                std::regex_constants::format_first_only);
    };
  };
  std::string copiesSection;
  {
    WORD key = 0;
    ASSERT_TRUE(utl_SettingIdToExportKey(DDMID_COPIES, &key));
    // Sections are named by export key, not by setting id. Matching the heading together with its
    // value ties the change to the copies, as the job type is 3 too.
    copiesSection = "\\[" + std::to_string(key) + "\\]\r?\nData=3";
  }
  WORD transferKey = 0;
  ASSERT_TRUE(utl_SettingIdToExportKey(DDMID_TRANSFER_FILE, &transferKey));
  std::string manySections;
  // Each name is five digits and a null, so the 400 sections add 2400 characters of names.
  for (int i = 0; i < 400; ++i) manySections += "[" + std::to_string(60000 + i) + "]\r\nData=1\r\n";
  struct Case {
    const char* name;
    std::function<std::string(std::string)> change;
    bool read;
  } const cases[] = {
      {"unchanged", [](std::string t) { return t; }, true},
      {"another model", replace("Model Name=[^\r\n]*", "Model Name=Vorn Color Laser M999"), false},
      {"the model in other letter case",
       [](std::string t) {
         // 11 is the length of "Model Name=", so the loop starts at the value and stops at the
         // line's end.
         const size_t at = t.find("Model Name=") + 11;
         for (size_t i = at; i < t.size() && t[i] != '\r' && t[i] != '\n'; ++i)
           t[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
         return t;
       },
       false},
      {"cut inside its last value", [](std::string t) { return t.substr(0, t.size() - 3); }, false},
      {"cut after a whole line",
       [](std::string t) {
         // Starting at size - 2 skips the break that ends the file and finds the one before it.
         // "a\r\nb\r\n" is cut to "a\r\n", losing exactly its last line.
         const size_t end = t.rfind('\n', t.size() - 2);
         return t.substr(0, end + 1);
       },
       false},
      {"a value that is no number", replace("Data=3", "Data=three"), false},
      {"a value too large for its setting", replace("Data=3", "Data=70000"), false},
      {"a number of eleven digits", replace("Data=3", "Data=12345678901"), false},
      {"a section no setting has", replace(copiesSection, "[65000]\r\nData=3"), false},
      {"the transfer file's path",
       replace(copiesSection,
               "[" + std::to_string(transferKey) + "]\r\nSize=8\r\nString1=C:\\x\r\nNum=1"),
       false},
      {"comment lines longer than their size", replace("Size=9", "Size=2"), false},
      {"no comment lines", replace("Num=2", "Num=0"), false},
      {"an empty name", replace("Sel Name=[^\r\n]*", "Sel Name="), false},
      {"a name too long", replace("Sel Name=[^\r\n]*", "Sel Name=" + std::string(40, 'n')), false},
      {"a format that is no number", replace("DDMVersion=[^\r\n]*", "DDMVersion=1x"), false},
      {"section names beyond their room",
       [&](std::string t) { return t + manySections; }, false},
      {"a margin line without the bottom",
       [](std::string t) { return t + "[Paper Margin]\r\n11=L1,R2,T3\r\n"; }, false},
      {"a margin line of no paper code",
       [](std::string t) { return t + "[Paper Margin]\r\nA4=L1,R2,T3,B4\r\n"; }, false},
      {"another file version", replace("FavoriteFileVersion=100", "FavoriteFileVersion=7"), true},
      {"without the description's version", replace("DDDVersion=[^\r\n]*\r?\n", ""), true},
      {"without the counts of a later writer",
       [&](std::string t) {
         return replace("Margins=0\r?\n", "")(replace("Settings=[0-9]+\r?\n", "")(t));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the good text again, so changes never add up.
    WriteHostFile(c.change(good));
    EXPECT_EQ(Read().ok, c.read);
  }
}

TEST_F(FavFileTest, TextsAreSplitAndJoinedAtTheirLineBreaks) {
  struct Case {
    const char16_t* text;
    UINT lines;
    const char16_t* back;  // null: the text itself
  } const cases[] = {
      {u"", 1, nullptr},
      {u"one", 1, nullptr},
      {u"  blanks and \"quotes\"  ", 1, nullptr},
      {u"one\r\n\r\nthree", 3, nullptr},
      {u"ends with a break\r\n", 2, nullptr},
      // A lone break never starts a line of the file that could be read
      // as a key or section.
      {u"a lone\n[Header]\rModel Name=x", 3, u"a lone\r\n[Header]\r\nModel Name=x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // Lines left from a longer text before would otherwise stay in the section.
    DeleteFileW(kPath);
    ASSERT_TRUE(fav_WriteMultiLine(u"T", c.text, kPath));
    EXPECT_EQ(GetPrivateProfileIntW(u"T", u"Num", 0, kPath), c.lines);
    // The text with "[Header]" inside must not have opened a second section.
    EXPECT_THAT(Sections(), ::testing::ElementsAre(u"T"));
    LPWSTR back = fav_ReadMultiLine(u"T", kPath);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::u16string(back), c.back != nullptr ? c.back : c.text);
    // The joined text is a global memory block that the caller has to free.
    GlobalFree(back);
  }
}

TEST_F(FavFileTest, NumbersAndMarginValuesAreReadWithinTheirLimits) {
  struct Case {
    const char16_t* text;
    bool ok;
    // The range runs from the lowest signed to the highest unsigned 32-bit number, so 4294967295
    // is taken and comes out as -1, while one more is refused.
    INT value;
  } const numbers[] = {
      {u"0", true, 0},          {u"-2147483648", true, INT(0x80000000)},
      {u"4294967295", true, -1}, {u"4294967296", false, 0},
      {u"+12", true, 12},       {u"", false, 0},
      {u"-", false, 0},         {u"1 2", false, 0},
      {u"12345678901", false, 0},
  };
  for (const Case& c : numbers) {
    INT value = 0;
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(fav_ParseDecimal(c.text, &value) == 1, c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
  INT value = 0;
  // The letter picks the value wherever it stands in the line, and the last value needs no
  // separator after it.
  EXPECT_TRUE(fav_ParseMarginValue(u"L-5,R6,T7,B8", u'L', u',', &value));
  EXPECT_EQ(value, -5);
  EXPECT_TRUE(fav_ParseMarginValue(u"L-5,R6,T7,B8", u'B', u',', &value));
  EXPECT_EQ(value, 8);
  EXPECT_FALSE(fav_ParseMarginValue(u"L-5,R6,T7", u'B', u',', &value));
  EXPECT_FALSE(fav_ParseMarginValue(u"LB5", u'B', u',', &value)) << "a letter inside a number";
  // fav_ParseDecimal takes this same number as -1; a margin must not wrap that way.
  EXPECT_FALSE(fav_ParseMarginValue(u"L4294967295", u'L', u',', &value)) << "beyond a margin";
}

TEST_F(FavFileTest, AProposedFileNameHoldsNoPathCharacters) {
  // An array, not a literal, because the name is stripped in place. Blanks are kept: the two
  // around the backslash end up as the two at the end of the result.
  WCHAR name[40] = u"Office: A5/landscape \\ *?\"<>|;,";
  fav_StripFileNameChars(name);
  EXPECT_EQ(std::u16string(name), u"Office A5landscape  ");
}

}  // namespace
