// PPD access: the product name, the installed-option list in printer data
// and whether a hard disk is installed.
#include "ppd.h"

#include "devmode.h"
#include "pdvalue.h"

#include "ps_fixture.h"

#include <cstring>
#include <string>

namespace pstest {
namespace {

using PpdTest = PsCoreTest;

// Folds result and size into one string. On failure the size tells the cases apart: 0 for a
// product line that was not found or is malformed, 4 for the name ABCD that was found but did not
// fit.
std::string Product(const std::string& ppd, DWORD capacity = 64) {
  char out[64] = {};
  DWORD size = capacity;
  if (!ParsePpdProduct(ppd.data(), static_cast<DWORD>(ppd.size()), out, &size)) {
    return "<none " + std::to_string(size) + ">";
  }
  return out;
}

TEST_F(PpdTest, ProductLineValue) {
  struct Case {
    const char* name;
    std::string ppd;
    std::string product;
  };
  // The keyword counts just after a line break, which is why several texts start with an x line; a
  // product line at the very first byte is not found. Quote, parentheses and name have to be on
  // that same line, and text that stops midway gives no product.
  const Case cases[] = {
      {"usual line", "*PPD-Adobe: \"4.3\"\n*Product: \"(Color Laser M640xe)\"\n", "Color Laser M640xe"},
      {"no closing parenthesis", "x\n*Product: \"(Color Laser\"\n*Other: \"(x)\"\n", "<none 0>"},
      {"quote on the next line", "x\n*Product:\n\"(A)\"\n", "<none 0>"},
      {"no product line", "*PPD-Adobe: \"4.3\"\n*ModelName: \"(x)\"\n", "<none 0>"},
      {"first line is no line start", "*Product: \"(A)\"\n", "<none 0>"},
      {"ends inside the name", "x\n*Product: \"(Colo", "<none 0>"},
      {"ends at the keyword", "x\n*Product", "<none 0>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Product(c.ppd), c.product) << c.name;
  }
  EXPECT_EQ(Product("x\n*Product: \"(ABCD)\"\n", 4), "<none 4>");  // no room for the terminator
  EXPECT_EQ(Product("x\n*Product: \"(ABCD)\"\n", 5), "ABCD");
}

TEST_F(PpdTest, ProductOfTheModelsPpd) {
  const std::u16string ppd = Wide(std::string(VORN_MODULE_DIR) + "/M640XE.PPD");
  HANDLE printer = InstallPrinter(u"PS Printer", ppd);
  char product[256] = {};
  DWORD size = sizeof(product);
  ASSERT_TRUE(GetPpdProduct(printer, product, &size));
  EXPECT_STREQ(product, "Color Laser M640xe");
  // The size comes back as the length without the terminator: 5 + 1 + 5 + 1 + 6 = 18 characters.
  EXPECT_EQ(size, 18u);
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(GetDriverDataFile(printer, path, MAX_PATH));
  EXPECT_EQ(std::u16string(path), dir() + u"M640XE.PPD");
  ClosePrinter(printer);

  ASSERT_TRUE(DeleteFileW((dir() + u"M640XE.PPD").c_str()));
  HANDLE without = InstallPrinter(u"No PPD");  // the data file is only named
  size = sizeof(product);
  EXPECT_FALSE(GetPpdProduct(without, product, &size));
  ClosePrinter(without);
}

// The list is passed by pointer and length because it holds embedded nulls; size is the capacity
// reported for out and must stay within 64.
std::string Option(const std::string& list, const char* keyword, DWORD size = 64) {
  char out[64] = {};
  return FindInstalledOption(reinterpret_cast<const BYTE*>(list.data()),
                             static_cast<DWORD>(list.size()), keyword, out, size)
             ? std::string(out)
             : "<none>";
}

TEST_F(PpdTest, InstalledOptionList) {
  // The explicit length keeps the embedded nulls, at which a plain literal conversion would stop.
  // An entry is keyword, null, value, null and a line feed: 17 bytes for the first, 15 for the
  // second, then three nulls and the literal's own terminator make 36.
  const std::string list("QVHardDisk\0None\0\nOption1\0Tray2\0\n\0\0\0", 36);
  EXPECT_EQ(Option(list, "QVHardDisk"), "None");
  EXPECT_EQ(Option(list, "Option1"), "Tray2");
  EXPECT_EQ(Option(list, "option1"), "<none>");
  EXPECT_EQ(Option(list, "Option2"), "<none>");
  EXPECT_EQ(Option(list, "QVHardDisk", 4), "<none>");  // "None" and its terminator need 5
  EXPECT_EQ(Option(list, "QVHardDisk", 5), "None");
  // Cut lists never read past their end.
  EXPECT_EQ(Option(std::string("QVHardDisk\0No", 13), "QVHardDisk"), "<none>");
  EXPECT_EQ(Option(std::string("QVHard", 6), "QVHard"), "<none>");
  EXPECT_EQ(Option(std::string("\0", 1), "QVHardDisk"), "<none>");
}

class HardDiskTest : public PpdTest {
 protected:
  void SetUp() override {
    PpdTest::SetUp();
    printer_ = InstallPrinter(u"PS Printer", Wide(std::string(VORN_MODULE_DIR) + "/M640XE.PPD"));
    InstallFunctionModule();
  }
  void TearDown() override {
    ClosePrinter(printer_);
    PpdTest::TearDown();
  }
  // Writes the length and the bytes as two separate values, so both must change together for a new
  // list to be read in full.
  void SetList(const std::string& list) {
    const DWORD size = static_cast<DWORD>(list.size());
    SetPrinterDataW(printer_, u"FeatureKeywordSize", REG_DWORD, reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&size)), 4);
    SetPrinterDataW(printer_, u"FeatureKeyword", REG_BINARY,
                    reinterpret_cast<LPBYTE>(const_cast<char*>(list.data())), size);
  }
  HANDLE printer_ = nullptr;
};

TEST_F(HardDiskTest, InstalledWhenTheListSaysSo) {
  // One values object serves the whole test, so the later checks also show that a list written
  // after its construction is seen.
  PrinterDataValue values(printer_);
  OemPrivateDevmode part{};
  InitPrivateDevmode(&part);
  EXPECT_FALSE(IsHardDiskInstalled(&values, &part));  // no list
  char out[16] = {};
  EXPECT_FALSE(GetInstalledOption(printer_, "QVHardDisk", out, sizeof(out)));
  struct Case {
    std::string list;
    bool installed;
  };
  // The value decides, not the keyword alone: None and an empty value count as no disk, HDD80 as a
  // disk. The last list has an HDD value under another keyword, which does not count.
  const Case cases[] = {
      {std::string("QVHardDisk\0None\0\n\0", 18), false},
      {std::string("QVHardDisk\0HDD80\0\n\0", 19), true},
      {std::string("QVHardDisk\0\0\n\0", 14), false},
      {std::string("Other\0HDD\0\n\0", 12), false},
  };
  for (const Case& c : cases) {
    SetList(c.list);
    EXPECT_EQ(IsHardDiskInstalled(&values, &part) != FALSE, c.installed) << c.list.c_str();
  }
}

TEST_F(HardDiskTest, ModelAnswersComeFromThePrinterFunctions) {
  PrinterDataValue values(printer_);
  SetList(std::string("QVDisk2\0Yes\0\n\0", 14));
  auto support = FunctionModuleExport<void (*)(LONG)>("pstest_Support");
  auto set_disk = FunctionModuleExport<void (*)(DWORD, const char*)>("pstest_SetDisk");
  auto set_type = FunctionModuleExport<void (*)(WORD)>("pstest_SetPrinterType");
  auto calls = FunctionModuleExport<int (*)(LONG)>("pstest_Calls");
  support(1), support(400), support(450);
  set_type(9009);

  // Another keyword for the disk, found by the product of the PPD.
  set_disk(0, "QVDisk2");
  // QVHardDisk is absent from the list, so TRUE has to come from the replaced keyword QVDisk2,
  // whose value is Yes.
  EXPECT_TRUE(IsHardDiskInstalled(&values, nullptr));
  EXPECT_EQ(calls(1), 1);
  // A built-in disk needs no list.
  set_disk(1, "QVDisk2");
  // The list is emptied to a single null, leaving set_disk's first argument of 1 as the reason for
  // TRUE.
  SetList(std::string("\0", 1));
  EXPECT_TRUE(IsHardDiskInstalled(&values, nullptr));
}

}  // namespace
}  // namespace pstest
