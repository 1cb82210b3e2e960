// The model's feature words from its description file.
#include "util/utl.h"

#include "ddd_fixture.h"

namespace {

using UtlFeaturesTest = ddd_testing::DescriptionTest;

// Reads the two feature words of a model from a description file and tests single features against
// them. A selector with 0xFFFF in its upper half names a bit by number across both words; other
// values are masks on the first word.
TEST_F(UtlFeaturesTest, SecondWordCameWithFormat0x1600) {
  ASSERT_EQ(Open(ddd_testing::Header(0x1600) +
                 "attributes:\n  model_flags: 0x00400010\n  model_flags_2: [0x2]\n"),
            0);
  DWORD words[2] = {};
  ASSERT_TRUE(utl_GetFeatureWords(&model, words));
  EXPECT_EQ(words[0], 0x00400010u);
  EXPECT_EQ(words[1], 0x2u);
  EXPECT_TRUE(utl_HasFeature(&model, 0xFFFF0004));
  EXPECT_TRUE(utl_HasFeature(&model, 0xFFFF0021));
  EXPECT_FALSE(utl_HasFeature(&model, 0xFFFF0020));
  EXPECT_TRUE(utl_HasFeature(&model, 0x00400000));
}

TEST_F(UtlFeaturesTest, OlderFilesHaveNoSecondWord) {
  ASSERT_EQ(Open(ddd_testing::Header(0x1500) + "attributes:\n  model_flags: 0x10\n"), 0);
  // Non-zero start values show that the missing second word is written as 0, not left alone.
  DWORD words[2] = {7, 7};
  ASSERT_TRUE(utl_GetFeatureWords(&model, words));
  EXPECT_EQ(words[0], 0x10u);
  EXPECT_EQ(words[1], 0u);
  EXPECT_FALSE(utl_HasFeature(&model, 0xFFFF0021));
  EXPECT_FALSE(utl_GetFeatureWords(nullptr, words));
  EXPECT_FALSE(utl_HasFeature(nullptr, 0x10));
}

TEST_F(UtlFeaturesTest, TestsFeatureBitsAndMasks) {
  const DWORD words[2] = {0x00400010, 0x00000002};
  EXPECT_TRUE(utl_TestFeature(words, 0xFFFF0004));
  EXPECT_TRUE(utl_TestFeature(words, 0xFFFF0016));
  EXPECT_FALSE(utl_TestFeature(words, 0xFFFF0005));
  // 0x21 is bit 33, so bit 1 of the second word, which holds 0x2.
  EXPECT_TRUE(utl_TestFeature(words, 0xFFFF0021));
  EXPECT_FALSE(utl_TestFeature(words, 0xFFFF0020));
  EXPECT_TRUE(utl_TestFeature(words, 0x00400000));
  EXPECT_FALSE(utl_TestFeature(words, 0x2));
  // Past the 64 bits the value is a mask on word 0 again.
  EXPECT_TRUE(utl_TestFeature(words, 0xFFFF0040));
}

}  // namespace
