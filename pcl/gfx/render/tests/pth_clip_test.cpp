// The clip each drawing call sends: rectangles that repeat, narrow or
// widen, complex clips sent once while they stay, the cache's way back to
// the page, and copies of GDI paths.
#include "gdi_device.h"
#include "vec_fixture.h"

#include "front/pdev.h"
#include "render/pth_path.h"
#include "test_util.h"
#include "xl/xl_ops.h"

#include <platform/win/gdi_draw.h>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class ClipTest : public vectest::VecTest {};

// A clip as GDI hands it over, with the bounds of one rectangle.
CLIPOBJ Clip(BYTE complexity, RECTL bounds = {}) {
  CLIPOBJ c{};
  c.iDComplexity = complexity;
  c.rclBounds = bounds;
  return c;
}

struct ClipStep {
  BYTE complexity;
  RECTL bounds;
  RECTL object;  // left > right: none
};

struct ClipCase {
  const char* name;
  std::vector<ClipStep> steps;
  std::vector<std::string> expected;  // "Comment --" after each step
};

constexpr RECTL kNone{1, 0, 0, 0};

// clang-format off
const ClipCase kClipCases[] = {
    {"SameRectangleSentOnce",
     {{DC_RECT, {100, 100, 500, 400}, kNone}, {DC_RECT, {100, 100, 500, 400}, kNone}},
     {"SetClipToPage", "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(100,100,500,400)", "Comment --",
      "Comment --"}},
    {"NarrowingRectangleNeedsNoReset",
     {{DC_RECT, {100, 100, 500, 400}, kNone}, {DC_RECT, {200, 150, 300, 350}, kNone}},
     {"SetClipToPage", "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(100,100,500,400)", "Comment --",
      "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(200,150,300,350)", "Comment --"}},
    {"LargerRectangleResetsFirst",
     {{DC_RECT, {200, 150, 300, 350}, kNone}, {DC_RECT, {100, 100, 500, 400}, kNone}},
     {"SetClipToPage", "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(200,150,300,350)", "Comment --",
      "SetClipToPage", "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(100,100,500,400)",
      "Comment --"}},
    {"TrivialClipGoesBackToThePage",
     {{DC_RECT, {100, 100, 500, 400}, kNone}, {DC_TRIVIAL, {}, kNone}, {DC_TRIVIAL, {}, kNone}},
     {"SetClipToPage", "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(100,100,500,400)", "Comment --",
      "SetClipToPage", "Comment --", "Comment --"}},
    {"ObjectInsideTheRectangleNeedsNoClip",
     {{DC_RECT, {100, 100, 500, 400}, {150, 150, 200, 200}}, {DC_RECT, {100, 100, 500, 400}, {50, 150, 200, 200}}},
     {"SetClipToPage", "Comment --",
      "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(100,100,500,400)", "Comment --"}},
    {"CornersComeOrdered",
     {{DC_RECT, {500, 400, 100, 100}, kNone}},
     {"SetClipToPage", "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(100,100,500,400)",
      "Comment --"}},
};
// clang-format on

class ClipSequence : public ClipTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipSequence, SendsOnlyWhatChanged) {
  Begin();
  for (const ClipStep& step : GetParam().steps) {
    CLIPOBJ clip = Clip(step.complexity, step.bounds);
    const RECTL* object = step.object.left > step.object.right ? nullptr : &step.object;
    EXPECT_EQ(pth_ApplyClip(pdev(), &clip, object), 1);
    Mark();
  }
  EXPECT_THAT(Finish(), ElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Clip, ClipSequence, ::testing::ValuesIn(kClipCases), gfxtest::CaseName());

// Through GDI: a fill whose driver only sends the clip, and one that takes
// a copy of the path it was handed.
std::vector<int> g_results;
BOOL WINAPI ClipOnly(SURFOBJ* so, PATHOBJ*, CLIPOBJ* clip, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  g_results.push_back(pth_ApplyClip(reinterpret_cast<Pdev*>(so->dhpdev), clip, nullptr));
  return TRUE;
}

class GdiClipTest : public ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    g_results.clear();
    Begin();
    hooks().fillPath = &ClipOnly;
    dc_ = Dc();
    ASSERT_NE(dc_, nullptr);
    SelectObject(dc_, GetStockObject(NULL_PEN));
  }
  // Two rectangles apart: a clip GDI can only hand over as a region.
  void SelectTwoRectangles(int shift = 0) {
    HRGN a = CreateRectRgn(10 + shift, 10, 20 + shift, 20),
         b = CreateRectRgn(30 + shift, 10, 40 + shift, 20);
    CombineRgn(a, a, b, RGN_OR);
    ASSERT_NE(SelectClipRgn(dc_, a), 0);
    DeleteObject(a);
    DeleteObject(b);
  }
  void Fill() {
    ASSERT_TRUE(Rectangle(dc_, 0, 0, 100, 100));
    Mark();
  }
  HDC dc_ = nullptr;
};

const std::vector<std::string> kTwoRectangles = {
    "NewPath",
    "SetCursor Point=ubyte_xy(10,10)",
    "LineRelPath NumberOfPoints=uint16(3) PointType=eSByte <data 6> [20,10 20,20 10,20]",
    "CloseSubPath",
    "SetCursor Point=ubyte_xy(30,10)",
    "LineRelPath NumberOfPoints=uint16(3) PointType=eSByte <data 6> [40,10 40,20 30,20]",
    "CloseSubPath"};
// The first path clip sets the clip mode; it stays for the later ones.
const std::vector<std::string> kFirstClip = {"SetClipMode ClipMode=eEvenOdd",
                                             "SetClipReplace ClipRegion=eInterior"};
const std::vector<std::string> kLaterClip = {"SetClipReplace ClipRegion=eInterior"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(GdiClipTest, TheSameComplexClipIsSentOnce) {
  SelectTwoRectangles();
  Fill();
  Fill();
  SelectTwoRectangles(1);  // moved one pixel: another path
  Fill();
  EXPECT_THAT(g_results, ElementsAre(1, 1, 1));
  // clang-format off
  const std::vector<std::string> moved = {
      "SetClipToPage",
      "NewPath",
      "SetCursor Point=ubyte_xy(11,10)",
      "LineRelPath NumberOfPoints=uint16(3) PointType=eSByte <data 6> [21,10 21,20 11,20]",
      "CloseSubPath",
      "SetCursor Point=ubyte_xy(31,10)",
      "LineRelPath NumberOfPoints=uint16(3) PointType=eSByte <data 6> [41,10 41,20 31,20]",
      "CloseSubPath",
      "SetClipReplace ClipRegion=eInterior",
      "Comment --"};
  EXPECT_THAT(Finish(), ElementsAreArray(Join({{"SetClipToPage"}, kTwoRectangles, kFirstClip,
                                              {"Comment --", "Comment --"}, moved})));
}

// The copy held describes the printer's clip only while no other clip
// replaced it: after a rectangle the same path goes out again.
TEST_F(GdiClipTest, APathClipComesBackAfterARectangle) {
  SelectTwoRectangles();
  Fill();
  HRGN box = CreateRectRgn(5, 5, 50, 50);
  SelectClipRgn(dc_, box);
  DeleteObject(box);
  Fill();
  SelectTwoRectangles();
  Fill();
  EXPECT_THAT(Finish(),
              ElementsAreArray(Join({{"SetClipToPage"}, kTwoRectangles, kFirstClip, {"Comment --"},
                                     {"SetClipToPage",
                                      "SetClipRectangle ClipRegion=eInterior BoundingBox=ubyte_box(5,5,50,50)",
                                      "Comment --", "SetClipToPage"},
                                     kTwoRectangles, kLaterClip, {"Comment --"}})));
}

// Without room for a copy the path is still sent, and sent again next time.
TEST_F(GdiClipTest, WithoutMemoryForTheCopyThePathIsSentEachTime) {
  pdev()->heap = HeapCreate(0, 0, 16);
  ASSERT_NE(pdev()->heap, nullptr);
  SelectTwoRectangles();
  Fill();
  Fill();
  EXPECT_EQ(pdev()->clipPath, nullptr);
  EXPECT_THAT(g_results, ElementsAre(1, 1));
  EXPECT_THAT(Finish(), ElementsAreArray(Join({{"SetClipToPage"}, kTwoRectangles, kFirstClip,
                                              {"Comment --", "SetClipToPage"}, kTwoRectangles, kLaterClip,
                                              {"Comment --"}})));
  HeapDestroy(pdev()->heap);
  pdev()->heap = nullptr;
}

// A write that fails leaves the printer's clip unknown: the next call
// starts from the page.
TEST_F(ClipTest, AFailedWriteSendsTheClipAgain) {
  Begin();
  CLIPOBJ clip = Clip(DC_RECT, {100, 100, 500, 400});
  EXPECT_EQ(pth_ApplyClip(pdev(), &clip, nullptr), 1);
  Mark();
  CLIPOBJ inside = Clip(DC_RECT, {200, 200, 300, 300});
  FailWrites(true);
  EXPECT_EQ(pth_ApplyClip(pdev(), &inside, nullptr), 0);
  FailWrites(false);
  EXPECT_EQ(pth_ApplyClip(pdev(), &inside, nullptr), 1);
  EXPECT_THAT(Finish(), ElementsAre("SetClipToPage",
                                    "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(100,100,500,400)",
                                    "Comment --", "SetClipToPage",
                                    "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(200,200,300,300)"));
}

// Copies of paths: headers first, then points, and the copy sends what
// the path sends.
PathSnapshot g_snapshot{};
BYTE* g_block = nullptr;
int g_snapResult = -1;
BOOL WINAPI Snapshot(SURFOBJ* so, PATHOBJ* path, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  LONG size = 0, records = 0;
  g_snapResult = pth_SnapshotPath(path, &g_block, &size, &records);
  g_snapshot = PathSnapshot{g_block, size, records};
  Pdev* pdev = reinterpret_cast<Pdev*>(so->dhpdev);
  pth_SendPath(pdev, path, nullptr);
  xl_Comment(pdev_Xl(pdev), "--");
  pth_SendPath(pdev, nullptr, &g_snapshot);
  return TRUE;
}

TEST_F(ClipTest, ASnapshotHoldsTheRecordsOfThePath) {
  Begin();
  hooks().fillPath = &Snapshot;
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  SelectObject(dc, GetStockObject(NULL_PEN));
  BeginPath(dc);
  MoveToEx(dc, 0, 0, nullptr);
  const POINT curve[3] = {{10, 0}, {20, 10}, {20, 20}};
  PolyBezierTo(dc, curve, 3);
  LineTo(dc, 0, 20);
  CloseFigure(dc);
  EndPath(dc);
  ASSERT_TRUE(FillPath(dc));
  ASSERT_EQ(g_snapResult, PTH_SNAPSHOT_COPIED);
  ASSERT_EQ(g_snapshot.records, 2);
  EXPECT_EQ(g_snapshot.size, (2 * 2 + 5) * 8);
  const auto* h = reinterpret_cast<const PathSnapshotRecord*>(g_block);
  EXPECT_EQ(h[0].flags, static_cast<DWORD>(PD_BEGINSUBPATH | PD_BEZIERS | PD_RESETSTYLE));
  EXPECT_EQ(h[0].count, 4u);
  EXPECT_EQ(h[1].count, 1u);
  EXPECT_EQ(h[1].points, h[0].points + 4);
  EXPECT_EQ(h[1].points[0].x, 0);
  EXPECT_EQ(h[1].points[0].y, 20 * 16);
  const std::vector<std::string> path = {
      "NewPath", "SetCursor Point=ubyte_xy(0,0)",
      "BezierRelPath NumberOfPoints=uint16(3) PointType=eSByte <data 6> [10,0 20,10 20,20]",
      "LineRelPath NumberOfPoints=uint16(1) PointType=eSByte <data 2> [0,20]", "CloseSubPath"};
  GlobalFree(g_block);
  EXPECT_THAT(Finish(), ElementsAreArray(Join({path, {"Comment --"}, path})));
}

TEST_F(ClipTest, EmptyPathsAndSnapshotsSendNoClip) {
  Begin();
  BYTE* block = reinterpret_cast<BYTE*>(1);
  LONG size = 5, records = 5;
  EXPECT_EQ(pth_SnapshotPath(nullptr, &block, &size, &records), PTH_SNAPSHOT_EMPTY);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(records, 0);
  CLIPOBJ clip = Clip(DC_COMPLEX, {0, 0, 10, 10});
  const PathSnapshot empty{nullptr, 0, 0};
  EXPECT_EQ(pth_SendClip(pdev(), &clip, nullptr, nullptr, &empty), 0);
  // A snapshot whose headers count more points than it holds is refused.
  PathSnapshotRecord bad[1] = {{PD_BEGINSUBPATH, 5, nullptr}};
  const PathSnapshot lying{reinterpret_cast<const BYTE*>(bad), sizeof bad, 1};
  EXPECT_EQ(pth_SendClip(pdev(), &clip, nullptr, nullptr, &lying), 0);
  EXPECT_THAT(Finish(), ElementsAre("SetClipToPage"));
}

// On the installed printer with the driver's own modules: a clip goes out
// only when it changes, a narrower rectangle needs no way back to the page,
// a larger one does, and the same complex clip is sent once.
class DeviceClipTest : public gditest::DeviceTest {
 protected:
  void ClipTo(const std::vector<RECT>& rects) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : rects) {
      HRGN part = CreateRectRgnIndirect(&r);
      CombineRgn(region, region, part, RGN_OR);
      DeleteObject(part);
    }
    ASSERT_NE(SelectClipRgn(dc(), region), 0);
    DeleteObject(region);
  }
  void Draw() { ASSERT_TRUE(Ellipse(dc(), 0, 0, 600, 600)); }
};
// clang-format on

TEST_F(DeviceClipTest, ClipsGoOutWhenTheyChange) {
  ASSERT_NE(Start(), nullptr);
  SelectObject(dc(), GetStockObject(NULL_PEN));
  SelectObject(dc(), GetStockObject(BLACK_BRUSH));
  ClipTo({{100, 100, 500, 400}});
  Draw();
  Draw();
  ClipTo({{200, 150, 300, 350}});
  Draw();
  ClipTo({{100, 100, 500, 400}});
  Draw();
  ClipTo({{10, 10, 20, 20}, {30, 10, 40, 20}});
  Draw();
  Draw();
  std::vector<std::string> clips;
  for (const std::string& line : Finish()) {
    if (line.rfind("SetClip", 0) == 0 || line.rfind("Ellipse", 0) == 0) clips.push_back(line);
  }
  const std::string ellipse = "Ellipse BoundingBox=sint16_box(0,0,600,600)";
  EXPECT_THAT(
      clips,
      ElementsAre("SetClipToPage",
                  "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(100,100,500,400)",
                  ellipse, ellipse,
                  "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(200,150,300,350)",
                  ellipse, "SetClipToPage",
                  "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(100,100,500,400)",
                  ellipse, "SetClipToPage", "SetClipMode ClipMode=eEvenOdd",
                  "SetClipReplace ClipRegion=eInterior", ellipse, ellipse));
}

// A new page starts from the page clip: the clip of the page before is
// sent again.
TEST_F(DeviceClipTest, EachPageStartsFromThePageClip) {
  ASSERT_NE(Start(), nullptr);
  SelectObject(dc(), GetStockObject(NULL_PEN));
  SelectObject(dc(), GetStockObject(BLACK_BRUSH));
  for (int page = 0; page < 2; ++page) {
    if (page > 0) NextPage();
    ClipTo({{100, 100, 500, 400}});
    Draw();
    ClipTo({{10, 10, 20, 20}, {30, 10, 40, 20}});
    Draw();
  }
  EndJob();
  for (int page = 0; page < 2; ++page) {
    std::vector<std::string> clips;
    for (const std::string& line : PageLines("SetClipToPage", page)) {
      if (line.rfind("SetClip", 0) == 0) clips.push_back(line);
    }
    EXPECT_THAT(
        clips,
        ElementsAre("SetClipToPage",
                    "SetClipRectangle ClipRegion=eInterior BoundingBox=sint16_box(100,100,500,400)",
                    "SetClipToPage", "SetClipMode ClipMode=eEvenOdd",
                    "SetClipReplace ClipRegion=eInterior"))
        << "page " << page;
  }
}

}  // namespace
