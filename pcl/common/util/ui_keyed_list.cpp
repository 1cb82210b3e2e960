// The keyed list: data pointers pushed at the front, walked by cursor.
#include "util/ui_services.h"

// Keeps a singly linked list of caller-owned data pointers, with the head and nodes in zero-filled
// GlobalAlloc blocks, so a new list is already empty. Pushes go to the front while indexes count
// from the tail, so a push leaves the index of every existing node unchanged. Both removals first
// find the node and its predecessor, then relink and free. Index lookups trust the head's count,
// so every link change must adjust it too.
UiKeyedList* ui_KeyedListCreate() {
  return static_cast<UiKeyedList*>(GlobalAlloc(GPTR, sizeof(UiKeyedList)));
}

void ui_KeyedListDestroy(UiKeyedList** list) {
  if (list == nullptr || *list == nullptr) {
    return;
  }
  UiKeyedListNode* node = (*list)->first;
  while (node != nullptr) {
    // The link is read before the node is freed, because its memory may not be touched afterwards.
    UiKeyedListNode* next = node->next;
    GlobalFree(node);
    node = next;
  }
  GlobalFree(*list);
  *list = nullptr;
}

namespace {

UiKeyedListNode* NewNode(ULONGLONG key, ULONGLONG subKey, void* data) {
  auto* node = static_cast<UiKeyedListNode*>(GlobalAlloc(GPTR, sizeof(UiKeyedListNode)));
  if (node != nullptr) {
    node->key = key;
    node->subKey = subKey;
    node->data = data;
  }
  return node;
}

}  // namespace

INT ui_KeyedListPush(UiKeyedList* list, ULONGLONG key, ULONGLONG subKey, void* data) {
  // Null data is refused because the walk and ui_KeyedListGetAt answer null for "no node".
  if (list == nullptr || data == nullptr) {
    return 0;
  }
  UiKeyedListNode* node = NewNode(key, subKey, data);
  if (node == nullptr) {
    return 0;
  }
  node->next = list->first;
  list->first = node;
  ++list->count;
  return 1;
}

INT ui_KeyedListCount(const UiKeyedList* list) { return list != nullptr ? list->count : -1; }

void* ui_KeyedListFirst(const UiKeyedList* list, UiKeyedListNode** cursor) {
  if (list == nullptr || list->first == nullptr) {
    return nullptr;
  }
  if (cursor != nullptr) {
    *cursor = list->first->next;
  }
  return list->first->data;
}

// The cursor already stands on the node to return, one past the last one answered. The node just
// answered may therefore be removed during a walk, but removing the cursor's own node leaves it
// dangling.
void* ui_KeyedListNext(UiKeyedListNode* cursor, UiKeyedListNode** next) {
  if (cursor == nullptr) {
    return nullptr;
  }
  if (next != nullptr) {
    *next = cursor->next;
  }
  return cursor->data;
}

UiKeyedListNode* ui_KeyedListFindNode(const UiKeyedList* list, ULONGLONG key, ULONGLONG subKey,
                                      UiKeyedListNode** predecessor) {
  if (predecessor != nullptr) *predecessor = nullptr;
  if (list == nullptr) return nullptr;
  UiKeyedListNode* before = nullptr;
  for (UiKeyedListNode* node = list->first; node != nullptr; node = node->next) {
    if (node->key == key && (subKey == UI_KEYED_ANY || node->subKey == subKey)) {
      if (predecessor != nullptr) *predecessor = before;
      return node;
    }
    before = node;
  }
  return nullptr;
}

// With duplicate keys only the match nearest the front goes; a further call takes the next one.
INT ui_KeyedListRemove(UiKeyedList* list, ULONGLONG key, ULONGLONG subKey) {
  UiKeyedListNode* before = nullptr;
  UiKeyedListNode* node = ui_KeyedListFindNode(list, key, subKey, &before);
  if (node == nullptr) return 0;
  (before != nullptr ? before->next : list->first) = node->next;
  GlobalFree(node);
  --list->count;
  return 1;
}

namespace {

// The node at index counted from the tail, and the node before it (nearer
// the front), or null.
UiKeyedListNode* NodeFromTail(const UiKeyedList* list, INT index, UiKeyedListNode** before) {
  if (before != nullptr) *before = nullptr;
  if (list == nullptr || index < 0 || index >= list->count) return nullptr;
  // With count 3, index 0 gives 2 steps and reaches the last node; index 2 gives 0 steps, the
  // front, where the predecessor stays null.
  const INT fromFront = list->count - 1 - index;
  UiKeyedListNode* previous = nullptr;
  UiKeyedListNode* node = list->first;
  for (INT i = 0; node != nullptr && i < fromFront; ++i) {
    previous = node;
    node = node->next;
  }
  if (before != nullptr) *before = previous;
  return node;
}

}  // namespace

void* ui_KeyedListGetAt(const UiKeyedList* list, INT index) {
  UiKeyedListNode* node = NodeFromTail(list, index, nullptr);
  return node != nullptr ? node->data : nullptr;
}

INT ui_KeyedListRemoveAt(UiKeyedList* list, INT index) {
  UiKeyedListNode* before = nullptr;
  UiKeyedListNode* node = NodeFromTail(list, index, &before);
  if (node == nullptr) return 0;
  (before != nullptr ? before->next : list->first) = node->next;
  GlobalFree(node);
  --list->count;
  return 1;
}

INT ui_KeyedListInsertAt(UiKeyedList* list, INT index, ULONGLONG key, ULONGLONG subKey, void* data) {
  if (list == nullptr || data == nullptr || index < 0 || index > list->count) return 0;
  // No node holds index count, so this case, which includes an empty list, becomes a push.
  if (index == list->count) return ui_KeyedListPush(list, key, subKey, data);
  // The new node goes right after (nearer the front than) the node that
  // now holds index, which then moves up by one.
  UiKeyedListNode* holder = NodeFromTail(list, index, nullptr);
  UiKeyedListNode* node = holder != nullptr ? NewNode(key, subKey, data) : nullptr;
  if (node == nullptr) return 0;
  // With B -> A, inserting X at 1 finds holder B and gives B -> X -> A: X takes index 1, B moves
  // to 2.
  node->next = holder->next;
  holder->next = node;
  ++list->count;
  return 1;
}
