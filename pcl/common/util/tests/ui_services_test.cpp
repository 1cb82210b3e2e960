// The keyed list and the block release of the UI services.
#include "util/ui_services.h"

#include "platform_test.h"

namespace {

using UiServicesTest = vorn::testing::PlatformTest;

// Pushes three items on a keyed list, walks it from the newest to the oldest through a cursor, and
// destroys it; a second test covers the block release helpers. The list stores only pointers to
// the caller's data, and destroying it clears the caller's list pointer.
TEST_F(UiServicesTest, KeyedListRunsFromTheLastPushToTheFirst) {
  UiKeyedList* list = ui_KeyedListCreate();
  ASSERT_NE(list, nullptr);
  int a = 1, b = 2, c = 3;
  EXPECT_EQ(ui_KeyedListCount(list), 0);
  // A marker address that is only compared, to show that an empty list leaves the cursor alone.
  UiKeyedListNode* cursor = reinterpret_cast<UiKeyedListNode*>(&a);
  EXPECT_EQ(ui_KeyedListFirst(list, &cursor), nullptr);
  EXPECT_EQ(cursor, reinterpret_cast<UiKeyedListNode*>(&a));  // untouched

  EXPECT_EQ(ui_KeyedListPush(list, 0, 0xFFFF, &a), 1);
  // Equal keys do not replace each other; both items stay.
  EXPECT_EQ(ui_KeyedListPush(list, 0, 0xFFFF, &b), 1);
  EXPECT_EQ(ui_KeyedListPush(list, 7, 1, &c), 1);
  EXPECT_EQ(ui_KeyedListPush(list, 0, 0, nullptr), 0);
  EXPECT_EQ(ui_KeyedListPush(nullptr, 0, 0, &a), 0);
  EXPECT_EQ(ui_KeyedListCount(list), 3);
  EXPECT_EQ(ui_KeyedListCount(nullptr), -1);

  int seen[3] = {};
  int n = 0;
  for (void* data = ui_KeyedListFirst(list, &cursor); data != nullptr;
       data = ui_KeyedListNext(cursor, &cursor)) {
    // Stops a walk that does not end before it writes past the array.
    ASSERT_LT(n, 3);
    seen[n++] = *static_cast<int*>(data);
  }
  EXPECT_EQ(n, 3);
  EXPECT_EQ(seen[0], 3);
  EXPECT_EQ(seen[1], 2);
  EXPECT_EQ(seen[2], 1);
  EXPECT_EQ(ui_KeyedListNext(nullptr, &cursor), nullptr);

  ui_KeyedListDestroy(&list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(a + b + c, 6);  // the data stays the caller's
}

TEST_F(UiServicesTest, FreesOnlyBlocksThatExist) {
  EXPECT_EQ(ui_FreeIfNotNull(GlobalAlloc(GPTR, 16)), 1);
  EXPECT_EQ(ui_FreeIfNotNull(nullptr), 0);
  ui_FreeNoResult(GlobalAlloc(GPTR, 16));
  ui_FreeNoResult(nullptr);
}

}  // namespace
