/*
 * Checks how a page matrix becomes page operators and how a writer context avoids sending the same
 * one twice. The table rows pass a matrix to xl_SetPageMatrix and compare the operators read back,
 * with a comment operator in front for mirrored or general matrices. The Writer tests use
 * xl_SetPageCtm, which compares with a matrix held in the context, so what happened before, such
 * as a page start or a failed write, decides whether a request is written. The last test covers a
 * coordinate fit, where a pop has to undo the push.
 */
#include "xl_fixture.h"
#include "test_util.h"
#include "xl/xl_matrix.h"
#include "xl/xl_ops.h"
#include "xl/xl_points.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace xltest;

namespace {

using Ops = std::vector<std::string>;

struct MatrixCase {
  const char* name;
  PageMatrix m;
  Ops expected;
};

void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }

// Translations are cut toward zero, 3508.9 to 3508 and -0.9 to 0. One origin operator takes a
// sint16, so the far row needs two: 32767 + 7233 = 40000 and -32768 - 7232 = -40000.
const MatrixCase kMatrices[] = {
    {"identity",
     {1, 0, 0, 1, 0, 0},
     {"SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(0,0)",
      "SetPageRotation PageAngle=sint16(0)", "SetPageScale PageScale=real32_xy(1,1)"}},
    {"90 degrees scaled",
     {0, -2, 2, 0, 100, 50},
     {"SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(100,50)",
      "SetPageRotation PageAngle=sint16(90)", "SetPageScale PageScale=real32_xy(2,2)"}},
    {"180 degrees",
     {-1, 0, 0, -1, 4960, 7016},
     {"SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(4960,7016)",
      "SetPageRotation PageAngle=sint16(180)", "SetPageScale PageScale=real32_xy(1,1)"}},
    {"270 degrees",
     {0, 1, -1, 0, 7016, 0},
     {"SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(7016,0)",
      "SetPageRotation PageAngle=sint16(270)", "SetPageScale PageScale=real32_xy(1,1)"}},
    // Two-up: each logical page a half-size cell, turned a quarter.
    {"two-up cell",
     {0, -0.5f, 0.5f, 0, 0, 3508.9f},
     {"SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(0,3508)",
      "SetPageRotation PageAngle=sint16(90)", "SetPageScale PageScale=real32_xy(0.5,0.5)"}},
    {"four-up cell",
     {0.5f, 0, 0, 0.5f, 2480, -0.9f},
     {"SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(2480,0)",
      "SetPageRotation PageAngle=sint16(0)", "SetPageScale PageScale=real32_xy(0.5,0.5)"}},
    {"mirrored",
     {-1, 0, 0, 1, 0, 0},
     {"Comment CommentData=ubyte_array\"MIRROR!!!\"", "SetPageDefaultCTM",
      "SetPageOrigin PageOrigin=sint16_xy(0,0)", "SetPageRotation PageAngle=sint16(0)",
      "SetPageScale PageScale=real32_xy(1,1)"}},
    {"mirrored quarter",
     {0, 1, 1, 0, 0, 0},
     {"Comment CommentData=ubyte_array\"MIRROR!!!\"", "SetPageDefaultCTM",
      "SetPageOrigin PageOrigin=sint16_xy(0,0)", "SetPageRotation PageAngle=sint16(90)",
      "SetPageScale PageScale=real32_xy(1,1)"}},
    {"far translation",
     {1, 0, 0, 1, 40000, -40000},
     {"SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(32767,-32768)",
      "SetPageOrigin PageOrigin=sint16_xy(7233,-7232)", "SetPageRotation PageAngle=sint16(0)",
      "SetPageScale PageScale=real32_xy(1,1)"}},
};

class Matrices : public XlTest, public testing::WithParamInterface<MatrixCase> {};

TEST_P(Matrices, WrittenAsPageOperators) {
  ASSERT_EQ(xl_SetPageMatrix(xw(), &GetParam().m), 0);
  EXPECT_EQ(TakeOps(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Xl, Matrices, testing::ValuesIn(kMatrices), gfxtest::CaseName());

// On an axis the result is exact and loses the sign; elsewhere a tolerance fits the size of the
// result, 1e-8 against about 0.0022 in the last check.
TEST(XlMatrix, Hypotenuse) {
  EXPECT_NEAR(xl_Hypotenuse(3, 4), 5.0f, 1e-5f);
  EXPECT_EQ(xl_Hypotenuse(0, -5), 5.0f);
  EXPECT_EQ(xl_Hypotenuse(-3, 0), 3.0f);
  EXPECT_NEAR(xl_Hypotenuse(0.7071f, 0.7071f), 1.0f, 1e-4f);
  EXPECT_NEAR(xl_Hypotenuse(1e-3f, 2e-3f), std::sqrt(5e-6f), 1e-8f);
}

TEST_F(XlTest, GeneralMatrixIsMarkedAndScaledByItsColumns) {
  const PageMatrix m{0.7071f, 0.7071f, -0.7071f, 0.7071f, 0, 0};
  ASSERT_EQ(xl_SetPageMatrix(xw(), &m), 0);
  Ops ops = TakeOps();
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[0], "Comment CommentData=ubyte_array\"CTM!!!\"");
  EXPECT_EQ(ops[3], "SetPageRotation PageAngle=sint16(0)");
  float sx = 0, sy = 0;
  // The lengths come out close to 1 but not equal, 0.7071 squared twice being 0.99998, so the
  // numbers are parsed instead of comparing the text.
  ASSERT_EQ(std::sscanf(ops[4].c_str(), "SetPageScale PageScale=real32_xy(%f,%f)", &sx, &sy), 2);
  EXPECT_NEAR(sx, 1.0f, 1e-4f);
  EXPECT_NEAR(sy, 1.0f, 1e-4f);
}

class Writer : public XlTest {
 protected:
  void SetUp() override {
    // The base sets up the writer that the context is built on, so it goes first; TearDown frees
    // the context before the base cleans up.
    XlTest::SetUp();
    writer_ = xl_NewWriterContext(xw());
    ASSERT_NE(writer_, nullptr);
  }
  void TearDown() override {
    // After a failed SetUp writer_ is still null; freeing null answers 0, so this adds no second
    // failure.
    EXPECT_EQ(xl_FreeWriterContext(writer_), 0);
    XlTest::TearDown();
  }
  WriterContext* writer_ = nullptr;
};

TEST_F(Writer, StartsComparingWithAZeroMatrix) {
  EXPECT_EQ(writer_->xw, xw());
  EXPECT_EQ(writer_->ctmCache->compareEnabled, 1);
  // Filled with ones so that the zeros checked below must come from the call.
  PageMatrix held{1, 1, 1, 1, 1, 1};
  ASSERT_EQ(xl_GetPageCtm(writer_, &held), 0);
  EXPECT_EQ(held.a, 0.0f);
  EXPECT_EQ(held.ty, 0.0f);
}

// Four operators make one matrix: default matrix, origin, rotation and scale. xl_SetCtmValid
// answers the former setting, 1 and then 0, and switching comparing off and on leaves the held
// matrix in place, so the last request is skipped.
TEST_F(Writer, SameMatrixIsWrittenOnce) {
  const PageMatrix m{0, -1, 1, 0, 10, 20};
  ASSERT_EQ(xl_SetPageCtm(writer_, &m), 0);
  ASSERT_EQ(xl_SetPageCtm(writer_, &m), 0);
  EXPECT_EQ(TakeOps().size(), 4u);
  // A page start forgets the matrix.
  ASSERT_EQ(xl_WriterBeginPage(writer_), 0);
  ASSERT_EQ(xl_SetPageCtm(writer_, &m), 0);
  EXPECT_EQ(TakeOps().size(), 4u);
  // With comparing off every matrix is written.
  EXPECT_EQ(xl_SetCtmValid(writer_, 0), 1);
  ASSERT_EQ(xl_SetPageCtm(writer_, &m), 0);
  ASSERT_EQ(xl_SetPageCtm(writer_, &m), 0);
  EXPECT_EQ(TakeOps().size(), 8u);
  EXPECT_EQ(xl_SetCtmValid(writer_, 1), 0);
  ASSERT_EQ(xl_SetPageCtm(writer_, &m), 0);
  EXPECT_EQ(TakeOps().size(), 0u);
}

TEST_F(Writer, HeldMatrixIsNotWritten) {
  const PageMatrix m{2, 0, 0, 2, 0, 0};
  // Puts the matrix in the cache without writing it, so the equal request that follows is taken as
  // already sent.
  ASSERT_EQ(xl_CachePageCtm(writer_, &m), 0);
  ASSERT_EQ(xl_SetPageCtm(writer_, &m), 0);
  EXPECT_EQ(TakeOps().size(), 0u);
  PageMatrix held{};
  xl_GetPageCtm(writer_, &held);
  EXPECT_EQ(held.a, 2.0f);
}

TEST_F(Writer, FailedWriteKeepsTheOldMatrix) {
  const PageMatrix m{1, 0, 0, 1, 5, 5};
  FailWrites(true);
  EXPECT_EQ(xl_SetPageCtm(writer_, &m), -1);
  FailWrites(false);
  // Drops whatever the failed attempt left, so the count below belongs to the second request.
  Take();
  ASSERT_EQ(xl_SetPageCtm(writer_, &m), 0);
  EXPECT_EQ(TakeOps().size(), 4u);
}

// Both page start and state reset clear what is known of the printer, so a request that was just
// skipped as a repeat goes out again.
TEST_F(Writer, PageStartResetsTheGraphicsState) {
  xl_ResetStateCache(xw());
  xl_SetBrushSourceGray(xw(), 3);
  ASSERT_EQ(xl_WriterClipToPage(writer_), 0);
  Take();
  xl_SetBrushSourceGray(xw(), 3);
  xl_WriterClipToPage(writer_);
  EXPECT_EQ(Take(), "");
  ASSERT_EQ(xl_WriterBeginPage(writer_), 0);
  xl_SetBrushSourceGray(xw(), 3);
  xl_WriterClipToPage(writer_);
  EXPECT_EQ(Take(), "C0 03 F8 09 63 69");
  ASSERT_EQ(xl_WriterResetState(writer_), 0);
  xl_SetBrushSourceGray(xw(), 3);
  EXPECT_EQ(Take(), "C0 03 F8 09 63");
}

TEST_F(Writer, MissingContextIsRefused) {
  PageMatrix m{};
  EXPECT_EQ(xl_SetPageCtm(nullptr, &m), -1);
  EXPECT_EQ(xl_WriterBeginPage(nullptr), -1);
  EXPECT_EQ(xl_GetPageCtm(writer_, nullptr), -1);
  EXPECT_EQ(xl_FreeWriterContext(nullptr), 0);
}

// The page transform of a coordinate fit around an operator.
TEST_F(XlTest, CoordFitIsPushedAndPopped) {
  const CoordFit shift{20005, 35, 1.0f, 1.0f};
  ASSERT_EQ(xl_PushCoordFit(xw(), &shift), 0);
  ASSERT_EQ(xl_PopCoordFit(xw(), &shift), 0);
  EXPECT_EQ(TakeOps(), (Ops{"SetPageOrigin PageOrigin=sint16_xy(20005,35)",
                            "SetPageOrigin PageOrigin=sint16_xy(-20005,-35)"}));
  ASSERT_EQ(xl_PushCoordFit(xw(), &kIdentityFit), 0);
  ASSERT_EQ(xl_PopCoordFit(xw(), &kIdentityFit), 0);
  EXPECT_EQ(TakeOps(), Ops{});
  // The stepping call writes one origin even for a zero shift; push and pop leave out a zero shift
  // or unit scale themselves.
  ASSERT_EQ(xl_SetPageOriginSteps(xw(), 0, 0), 0);
  EXPECT_EQ(TakeOps(), Ops{"SetPageOrigin PageOrigin=sint16_xy(0,0)"});
  const CoordFit scaleOnly{0, 0, 2.0f, 2.0f};
  ASSERT_EQ(xl_PushCoordFit(xw(), &scaleOnly), 0);
  // The pop undoes a scale by its reciprocal, 1 / 2 = 0.5.
  ASSERT_EQ(xl_PopCoordFit(xw(), &scaleOnly), 0);
  EXPECT_EQ(TakeOps(), (Ops{"SetPageScale PageScale=real32_xy(2,2)",
                            "SetPageScale PageScale=real32_xy(0.5,0.5)"}));
}

}  // namespace
