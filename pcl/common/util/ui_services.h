// Services of the user-interface library that the description, settings and
// storage code calls: block release, the keyed list, and the scaling of
// shown values. They live with the common code because both pxlui and
// pxlgfx carry that code.
#pragma once

#include <platform/win32.h>

// Frees a GlobalAlloc block. 1 when block was not null, 0 when it was.
INT ui_FreeIfNotNull(void* block);

// Frees a GlobalAlloc block when it is not null.
void ui_FreeNoResult(void* block);

// A list of data pointers with a key and a sub-key per node. Nodes are
// pushed at the front; the list never copies or frees the data.
struct UiKeyedListNode {
  ULONGLONG key;
  ULONGLONG subKey;
  UiKeyedListNode* next;
  void* data;
};
struct UiKeyedList {
  INT count;
  UiKeyedListNode* first;
};

// A new empty list (GlobalAlloc), or null when out of memory.
UiKeyedList* ui_KeyedListCreate();

// Frees every node and the list head (not the data) and clears *list.
void ui_KeyedListDestroy(UiKeyedList** list);

// Adds {key, subKey, data} at the front. 1, or 0 for a null list or data or
// when no node can be allocated.
INT ui_KeyedListPush(UiKeyedList* list, ULONGLONG key, ULONGLONG subKey, void* data);

// Number of nodes; -1 for a null list.
INT ui_KeyedListCount(const UiKeyedList* list);

// Data of the first node, *cursor set to the node after it. Null for a null
// or empty list (*cursor then untouched).
void* ui_KeyedListFirst(const UiKeyedList* list, UiKeyedListNode** cursor);

// Data of the node at cursor, *next set to the node after it; null for a
// null cursor.
void* ui_KeyedListNext(UiKeyedListNode* cursor, UiKeyedListNode** next);

// Direction of ui_ScaleControlValue: 1 multiplies (shown to stored), any
// other value divides (stored to shown).
inline constexpr INT UI_SCALE_TO_STORED = 1;
inline constexpr INT UI_SCALE_TO_SHOWN = 2;

// Scales the value of a setting shown with a scale: 268, 269, 311 and 324
// by 10 (16-bit values), the colour-balance exponents 392-403 as powers of
// two on the bases 1, 256 and 65536 (32-bit values). 1 with the scaled
// value in receiver; 0 for other settings, the 16-bit value copied as is.
INT ui_ScaleControlValue(INT direction, WORD ddmid, WORD valueType, const void* value,
                         void* receiver);

// Tenths of a millimetre to hundredths of an inch, rounded half away from
// zero; clamped to -19..19 for settings 268, 269 and 324.
INT ui_TenthMmToInchClamped(INT value, WORD ddmid);

// The first node with key whose sub-key equals subKey (any sub-key for
// UI_KEYED_ANY), *predecessor set to the node before it (null at the
// front); null when none.
inline constexpr ULONGLONG UI_KEYED_ANY = 0xFFFF;
UiKeyedListNode* ui_KeyedListFindNode(const UiKeyedList* list, ULONGLONG key, ULONGLONG subKey,
                                      UiKeyedListNode** predecessor);
// Removes that node (never its data). 1 removed, 0 not found.
INT ui_KeyedListRemove(UiKeyedList* list, ULONGLONG key, ULONGLONG subKey);

// Data of the node at index (counted from the tail: 0 is the node pushed
// first), or null.
void* ui_KeyedListGetAt(const UiKeyedList* list, INT index);
// Removes the node at index. 1, or 0 when there is none.
INT ui_KeyedListRemoveAt(UiKeyedList* list, INT index);
// Inserts {key, subKey, data} so that it takes index (0 .. count), counted
// from the tail. 1, or 0 for a bad index, null data or no memory.
INT ui_KeyedListInsertAt(UiKeyedList* list, INT index, ULONGLONG key, ULONGLONG subKey, void* data);
