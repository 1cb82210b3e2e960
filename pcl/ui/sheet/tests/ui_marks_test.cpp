// Page marks drawn on a printer context of the recording graphics library:
// the escapes around them, where the texts go and the frames the graphics
// library is asked to stroke.
#include "ddmid.h"
#include "ui_fixture.h"

#include <platform/control/gdi.h>
#include <platform/win/gdi_text.h>

#include <algorithm>
#include <cmath>

namespace {

using ui_testing::UiTest;

// Ends pages through ui_DocEventEndPage on a real printer context and checks what that leaves in
// two logs: the escapes and Drv calls kept by the recorder, and the text outputs kept by the
// control library. A test fills settings_, passes them on with Upload, adds a request with Due and
// then ends the page. That order matters, because Upload also clears the recorder, so the checks
// see only what came after it. The text log is cleared once, at the end of SetUp.
class MarksTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(/*withUi=*/false);
    dc_ = OpenDc();
    ASSERT_NE(dc_, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"Marks", nullptr, nullptr, 0};
    // The document and its first page are open before a test body runs, so marks drawn at the end
    // of the page have a page to land on.
    ASSERT_GT(StartDocW(dc_, &info), 0);
    ASSERT_GT(StartPage(dc_), 0);
    settings_ = PrinterSettings();
    // Measure and the expected pixel values assume this resolution.
    Set(settings_.get(), DDMID_PRINT_QUALITY, 600);
    ctl::ClearTextOutputs();
  }

  // The texts drawn on the test's context.
  std::vector<ctl::TextOutput> Texts() {
    std::vector<ctl::TextOutput> out;
    for (const ctl::TextOutput& t : ctl::TextOutputs()) {
      if (t.dc == dc_) out.push_back(t);
    }
    return out;
  }
  // The extent of text in a font record (points) at 600 dpi, as the
  // system measures it.
  SIZE Measure(const LOGFONTW& record, const char16_t* text) {
    LOGFONTW font = record;
    // The record holds points, and a negative height asks GDI for the character height without
    // internal leading: 12 pt gives -(12 * 600 / 72) = -100.
    font.lfHeight = -std::lround(record.lfHeight * 600 / 72.0);
    font.lfWidth = -std::lround(record.lfWidth * 600 / 72.0);
    HFONT f = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc_, f);
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only grows the rectangle to the text's extent and draws nothing.
    DrawTextW(dc_, text, -1, &r, DT_CALCRECT | DT_NOCLIP);
    // The font has to leave the context before it is deleted, as GDI does not delete a selected
    // object properly.
    SelectObject(dc_, old);
    DeleteObject(f);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }

  // Height and width are in points, unlike a LOGFONTW meant for CreateFontIndirectW; a width of 0
  // leaves the choice to the font mapper.
  static LOGFONTW Font(LONG heightPt, LONG widthPt, LONG escapement = 0, BYTE italic = 0) {
    LOGFONTW font{};
    font.lfHeight = heightPt;
    font.lfWidth = widthPt;
    font.lfEscapement = escapement;
    font.lfItalic = italic;
    font.lfWeight = 400;
    return font;
  }
  void SetFont(WORD ddmid, const LOGFONTW& font) {
    // The slot carries the address of the record, not the record itself. A failing ASSERT here
    // ends only this helper, and the calling test runs on.
    ULONGLONG slot = reinterpret_cast<ULONGLONG>(&font);
    ASSERT_EQ(
        dm_SetValue(ddmid, settings_.get(), nullptr, VALTYPE_LOGFONT, sizeof(LOGFONTW), &slot), 0);
  }
  void SetText(WORD ddmid, const char16_t* text) {
    ULONGLONG slot = reinterpret_cast<ULONGLONG>(text);
    // The size is in bytes and includes the terminator: "DRAFT" gives (5 + 1) * 2 = 12, an empty
    // text 2.
    ASSERT_EQ(dm_SetValue(ddmid, settings_.get(), nullptr, VALTYPE_STRING,
                          LONG((std::char_traits<char16_t>::length(text) + 1) * 2), &slot),
              0);
  }
  // Hands the settings to the graphics library, as STARTDOC does.
  void Upload() {
    ASSERT_TRUE(
        ui_SendEscape(dc_, DRVESC_SET_SETTINGS, ESC_SETTINGS_BYTES, settings_.get(), 0, nullptr));
    // Drops the settings escape just sent, so that exact comparisons such as the one on Codes()
    // start from an empty record.
    ClearRecord();
  }
  void Due(PageMarkRequest request) {
    std::lock_guard guard(rec_->lock);
    rec_->marks.push_back(request);
  }
  static PageMarkRequest Request(DWORD sheet, DWORD page, DWORD jobInfo) {
    // The first rectangle is the page's cell, the second the page area, 8 x 11 inches at 600 dpi.
    // Both start at 0, so their last two numbers serve as far edges and as extents alike.
    PageMarkRequest r{sheet, page, jobInfo, {0, 0, 1000, 800}, {0, 0, 4800, 6600}};
    return r;
  }
  std::vector<MarkPosition> Positions() {
    std::vector<MarkPosition> out;
    for (const UiRecEscape& e : Escapes()) {
      if (e.code != DRVESC_SET_MARK_POSITION) continue;
      MarkPosition p{};
      // Copies no more than the escape carried; a short input leaves the remaining fields 0.
      std::memcpy(&p, e.in.data(), std::min(e.in.size(), sizeof p));
      out.push_back(p);
    }
    return out;
  }
  // The mode escapes' inputs in order, as "code:value".
  std::vector<std::string> Modes() {
    std::vector<std::string> out;
    for (const UiRecEscape& e : Escapes()) {
      // Both kinds go into one list, so a comparison also proves the order of stamp and job
      // information.
      if (e.code != DRVESC_STAMP_MARK_MODE && e.code != DRVESC_JOB_INFO_MARK_MODE) continue;
      DWORD v = 0;
      std::memcpy(&v, e.in.data(), std::min<size_t>(e.in.size(), 4));
      out.push_back((e.code == DRVESC_STAMP_MARK_MODE ? "stamp:" : "info:") + std::to_string(v));
    }
    return out;
  }
  std::vector<std::string> Strokes() {
    std::vector<std::string> out;
    for (const std::string& c : Calls()) {
      // Searching backwards from index 0 can match only at the start, which makes this a prefix
      // test.
      if (c.rfind("DrvStrokePath", 0) == 0) out.push_back(c);
    }
    return out;
  }

  HDC dc_ = nullptr;
  std::unique_ptr<SettingsBuffer> settings_;
};

TEST_F(MarksTest, FramedStampPlacedInTheCell) {
  const LOGFONTW font = Font(12, 0);
  SetText(DDMID_STAMP_TEXT, u"DRAFT");
  Set(settings_.get(), DDMID_STAMP_REPEATED, 0);
  // The middle in both directions; 0x101 is the top left and 0x303 the bottom right.
  Set(settings_.get(), DDMID_STAMP_POSITION, 0x202);
  Set(settings_.get(), DDMID_STAMP_FRAME, 1);
  Set(settings_.get(), DDMID_STAMP_COLOR, 0x0000FF);
  SetFont(DDMID_STAMP_FONT, font);
  Upload();
  Due(Request(0, 1, 0));
  EXPECT_EQ(ui_DocEventEndPage(dc_, FALSE), 1);
  EXPECT_EQ(Modes(), (std::vector<std::string>{"stamp:1", "stamp:0"}));
  EXPECT_TRUE(Positions().empty()) << "a placed stamp in the cell sends no position";
  // 12 pt at 600 dpi is 100 pixels; the frame's pen 6; the box 1.2 times
  // the text plus the pen, centred in the 1000 x 800 cell, the text centred
  // in the box.
  const SIZE text = Measure(font, u"DRAFT");
  const float pen = 6;
  const float boxW = text.cx * 1.2f + pen, boxH = text.cy * 1.2f + pen;
  const float left = 500 - boxW / 2, top = 400 - boxH / 2;
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, u"DRAFT");
  // The box's size cancels out: a text 300 wide has a box of 366 starting at 317, and its origin
  // is 317 + 33 = 350, which is 500 - 150.
  EXPECT_EQ(texts[0].origin.x, std::lround(left + (boxW - text.cx) / 2));
  EXPECT_EQ(texts[0].origin.y, std::lround(top + (boxH - text.cy) / 2));
  EXPECT_EQ(texts[0].font.lfHeight, -100);
  EXPECT_EQ(texts[0].color, COLORREF(0x0000FF));
  EXPECT_EQ(texts[0].background_mode, TRANSPARENT);
  const auto strokes = Strokes();
  ASSERT_EQ(strokes.size(), 1u);
  auto point = [](float x, float y) {
    return std::to_string(std::lround(x)) + "," + std::to_string(std::lround(y));
  };
  // The path runs half a pen inside the box, so the stroke's outer edge meets the box's edge. For
  // a box 366 wide the corners lie at x = 320 and 680, listed clockwise from the top left.
  const std::string corners = point(left + 3, top + 3) + " " + point(left + boxW - 3, top + 3) +
                              " " + point(left + boxW - 3, top + boxH - 3) + " " +
                              point(left + 3, top + boxH - 3);
  EXPECT_NE(strokes[0].find(corners), std::string::npos) << strokes[0] << " / " << corners;
}

TEST_F(MarksTest, RepeatedStampTilesThePageArea) {
  const LOGFONTW font = Font(36, 0);
  SetText(DDMID_STAMP_TEXT, u"COPY");
  Set(settings_.get(), DDMID_STAMP_REPEATED, 1);
  // Without a frame the tile is the bare text extent, with neither the 1.2 factor nor the pen.
  Set(settings_.get(), DDMID_STAMP_FRAME, 0);
  SetFont(DDMID_STAMP_FONT, font);
  Upload();
  // A page area of 4.5 boxes by 2.5 boxes: 5 columns, 3 rows.
  const SIZE box = Measure(font, u"COPY");
  PageMarkRequest request = Request(0, 1, 0);
  // The half box left over in each direction still gets a tile, cut off by the area's edge.
  request.pageArea[2] = 4.5f * box.cx;
  request.pageArea[3] = 2.5f * box.cy;
  Due(request);
  EXPECT_EQ(ui_DocEventEndPage(dc_, FALSE), 1);
  const auto positions = Positions();
  ASSERT_EQ(positions.size(), 15u);
  EXPECT_EQ(positions[0].x, 0);
  EXPECT_EQ(positions[0].y, 0);
  EXPECT_EQ(positions[1].x, box.cx);
  EXPECT_EQ(positions[1].y, 0);
  // Tiles go row by row, so index 5 opens the second row and 14 = 2 * 5 + 4 is the last tile of
  // the third.
  EXPECT_EQ(positions[5].x, 0);
  EXPECT_EQ(positions[5].y, box.cy);
  EXPECT_EQ(positions[14].x, 4 * box.cx);
  EXPECT_EQ(positions[14].y, 2 * box.cy);
  // Every text is drawn at the first box's place; the position moves it.
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 15u);
  EXPECT_TRUE(std::all_of(texts.begin(), texts.end(), [](const ctl::TextOutput& t) {
    return t.origin.x == 0 && t.origin.y == 0;
  }));
}

TEST_F(MarksTest, EmptyStampTextDrawsNothing) {
  SetText(DDMID_STAMP_TEXT, u"");
  Set(settings_.get(), DDMID_STAMP_REPEATED, 1);
  // Repeating and framing are both on, to show that an empty text yields neither tiles nor an
  // empty frame, though the mode is still switched on and off.
  Set(settings_.get(), DDMID_STAMP_FRAME, 1);
  SetFont(DDMID_STAMP_FONT, Font(12, 0));
  Upload();
  Due(Request(0, 1, 0));
  EXPECT_EQ(ui_DocEventEndPage(dc_, FALSE), 1);
  EXPECT_EQ(Modes(), (std::vector<std::string>{"stamp:1", "stamp:0"}));
  EXPECT_TRUE(Positions().empty());
  EXPECT_TRUE(Texts().empty());
  EXPECT_TRUE(Strokes().empty());
}

TEST_F(MarksTest, JobInformationItemsOfOnePositionShareALine) {
  const LOGFONTW font = Font(10, 0);
  SetFont(DDMID_JOB_INFO_FONT, font);
  Upload();
  // Zeroed first, because the copies below bring no terminators.
  JobInfoMarkBlock block{};
  block.enabled = 1;
  std::u16string user = u"alice", date = u"2026/12/14", document = u"Report";
  std::copy(user.begin(), user.end(), block.userName);
  std::copy(date.begin(), date.end(), block.date);
  std::copy(document.begin(), document.end(), block.documentName);
  ASSERT_TRUE(ui_SendEscape(dc_, DRVESC_SET_JOB_INFO, sizeof block, &block, 0, nullptr));
  {
    // Held for this block only, since Due takes the same lock again.
    std::lock_guard guard(rec_->lock);
    rec_->jobInfoPositions[ESC_ITEM_USER] = 0x101;
    rec_->jobInfoPositions[ESC_ITEM_DATE] = 0x101;
    rec_->jobInfoPositions[ESC_ITEM_PAGE_NUMBER] = 0x303;
    rec_->pageNumber = 4;
  }
  ClearRecord();
  Due(Request(0, 0, 1));
  EXPECT_EQ(ui_DocEventEndPage(dc_, FALSE), 1);
  EXPECT_EQ(Modes(), (std::vector<std::string>{"info:1", "info:0"}));
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  // Two items at 0x101 are joined with " : " into one text. The document name was filled in too,
  // but is given no position here and does not appear.
  EXPECT_EQ(texts[0].text, u"alice : 2026/12/14");
  EXPECT_EQ(texts[1].text, u"4 p.");
  // Placed in the page area: the position carries the place, the text is
  // drawn at its origin.
  const auto positions = Positions();
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0].x, 0);
  EXPECT_EQ(positions[0].y, 0);
  EXPECT_EQ(texts[0].origin.x, 0);
  EXPECT_EQ(texts[0].origin.y, 0);
  // The page number at the bottom right of the page area.
  const SIZE page = Measure(font, u"4 p.");
  EXPECT_EQ(positions[1].x, 4800 - page.cx);
  EXPECT_EQ(positions[1].y, 6600 - page.cy);
}

TEST_F(MarksTest, DocumentEndPutsTheLastSheetsMarksOnOneMorePage) {
  SetText(DDMID_STAMP_TEXT, u"DRAFT");
  Set(settings_.get(), DDMID_STAMP_REPEATED, 0);
  Set(settings_.get(), DDMID_STAMP_POSITION, 0x101);
  SetFont(DDMID_STAMP_FONT, Font(12, 0));
  SetFont(DDMID_JOB_INFO_FONT, Font(10, 0));
  Upload();
  JobInfoMarkBlock block{};
  block.enabled = 1;
  block.userName[0] = u'a';
  ASSERT_TRUE(ui_SendEscape(dc_, DRVESC_SET_JOB_INFO, sizeof block, &block, 0, nullptr));
  {
    std::lock_guard guard(rec_->lock);
    rec_->jobInfoPositions[ESC_ITEM_USER] = 0x101;
  }
  // Closes the page SetUp opened, so the marks need a new one.
  ASSERT_GT(EndPage(dc_), 0);
  // Keeps the calls made by EndPage out of the counts below.
  ClearRecord();
  Due(Request(1, 0, 1));
  // TRUE stands for the end of the document; the page started and sent below is then the call's
  // own work.
  EXPECT_EQ(ui_DocEventEndPage(dc_, TRUE), 1);
  const auto calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrvStartPage"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrvSendPage"), 1);
  EXPECT_EQ(Modes(), (std::vector<std::string>{"stamp:1", "stamp:0", "info:1", "info:0"}));
}

TEST_F(MarksTest, NothingDueOrAFailedQueryDrawsNothing) {
  Upload();
  EXPECT_EQ(ui_DocEventEndPage(dc_, FALSE), 1);
  {
    std::lock_guard guard(rec_->lock);
    rec_->failCode = DRVESC_QUERY_PAGE_MARKS;
    // Only the next query fails. The page still succeeds, just without its marks, unlike a failing
    // mark mode, which returns -1.
    rec_->failCount = 1;
  }
  Due(Request(0, 1, 1));
  EXPECT_EQ(ui_DocEventEndPage(dc_, FALSE), 1);
  // Two queries and nothing else: neither call went on to switch a mark mode.
  EXPECT_EQ(Codes(), (std::vector<DWORD>{DRVESC_QUERY_PAGE_MARKS, DRVESC_QUERY_PAGE_MARKS}));
  EXPECT_EQ(ui_DocEventEndPage(nullptr, FALSE), -1);
}

TEST_F(MarksTest, FailingMarkModeFailsThePage) {
  SetText(DDMID_STAMP_TEXT, u"DRAFT");
  SetFont(DDMID_STAMP_FONT, Font(12, 0));
  Upload();
  {
    std::lock_guard guard(rec_->lock);
    rec_->failCode = DRVESC_STAMP_MARK_MODE;
    // The single failure hits the escape that switches the stamp on, so no text may follow.
    rec_->failCount = 1;
  }
  Due(Request(0, 1, 0));
  EXPECT_EQ(ui_DocEventEndPage(dc_, FALSE), -1);
  EXPECT_TRUE(Texts().empty());
}

}  // namespace
