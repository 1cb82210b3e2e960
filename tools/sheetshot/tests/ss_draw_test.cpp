// Drawing dialogs and sheets to PNG files, compared with stored pictures.
#include "ss_draw.h"

#include <platform/control.h>

#include "platform_test.h"

#include <gtest/gtest.h>

namespace {

using SheetshotTest = vorn::testing::PlatformTest;

// Pictures this tool drew once and a person looked at. Text is drawn from
// font outlines, so a new FreeType or DejaVu release may move a few pixels;
// the comparison lets a small share of pixels differ.
const std::filesystem::path kPictures = std::filesystem::path(VORN_SOURCE_DIR) / "tools/sheetshot/tests/pictures";

class DrawTest : public SheetshotTest {
 protected:
  void SetUp() override {
    SheetshotTest::SetUp();
    const std::u16string path = ctl::InstallModule("dlgtest", u"C:\\Windows\\System32");
    ASSERT_FALSE(path.empty());
    request_.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(request_.module, nullptr);
    request_.folder = Root() / "pictures";
    std::filesystem::create_directories(request_.folder);
  }
  sheetshot::Request request_;
};

TEST_F(DrawTest, DialogsLookAsTheStoredPictures) {
  request_.dialogs = {200, 400};
  std::string error;
  const auto files = sheetshot::Draw(request_, &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(files.size(), 2u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    ctl::Picture drawn, stored;
    ASSERT_TRUE(ctl::ReadPng(file.string(), &drawn));
    ASSERT_TRUE(ctl::ReadPng((kPictures / file.filename()).string(), &stored));
    ASSERT_EQ(drawn.width, stored.width);
    ASSERT_EQ(drawn.height, stored.height);
    EXPECT_LT(ctl::CountDifferentPixels(drawn, stored, 40), drawn.pixels.size() / 50);
  }
}

TEST_F(DrawTest, SheetsAreDrawnPageByPage) {
  request_.dialogs = {300, 310};
  request_.as_sheet = true;
  request_.caption = u"Test sheet";
  std::string error;
  const auto files = sheetshot::Draw(request_, &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].filename(), "page-2-310.png");
  ctl::Picture first, second;
  ASSERT_TRUE(ctl::ReadPng(files[0].string(), &first));
  ASSERT_TRUE(ctl::ReadPng(files[1].string(), &second));
  // The same frame, other pages in it.
  EXPECT_EQ(first.width, second.width);
  EXPECT_GT(ctl::CountDifferentPixels(first, second, 0), 100u);
}

TEST_F(DrawTest, AMissingDialogIsNamed) {
  request_.dialogs = {200, 999};
  std::string error;
  const auto files = sheetshot::Draw(request_, &error);
  EXPECT_EQ(files.size(), 1u);
  EXPECT_NE(error.find("dialog 999"), std::string::npos);
}

}  // namespace
