// The growable ID lists and the ConflictList that one check fills.
#include "constraints/cns.h"

#include <algorithm>
#include <cstring>

namespace {

// A list stores no capacity. Capacity() works it out from the count with this step, so each block
// must be allocated in whole steps of it beyond the inline slots.
constexpr WORD kGrowStep = 5;

// The entries the list's storage holds for its count: the inline slots
// while they suffice, then the inline capacity plus whole steps of five.
DWORD Capacity(const CnsIdList& list) {
  // With 4 inline slots, counts 0 to 4 give 4, counts 5 to 9 give 4 + 5 = 9, and count 10 gives
  // 14. The -1 keeps a block that is exactly full (count 9) at 9, which tells cns_AddIdToList that
  // it has to grow.
  const DWORD n = list.inlineCapacity;
  if (list.count <= n) return n;
  return n + kGrowStep * ((list.count - n - 1) / kGrowStep + 1);
}

// True once the IDs have moved to a heap block. Up to the inline capacity they lie in the struct
// itself and must not be passed to GlobalFree.
bool Grown(const CnsIdList& list) { return list.count > list.inlineCapacity; }

// Rows of the priority table of conflict classes.
struct ClassPriority {
  WORD conflictClass;
  INT priority;
};
// Only the priority ranks a class, not its number: class 6 stands highest and class 4 lowest. The
// lookup takes the first match, so a class should appear once.
constexpr ClassPriority kPriorities[] = {
    {6, 900}, {1, 800}, {7, 700}, {8, 600}, {15, 590}, {14, 580}, {12, 555}, {10, 550},
    {13, 545}, {11, 540}, {2, 500}, {5, 400}, {3, 300}, {9, 270}, {4, 200},
};

}  // namespace

void cns_InitIdList(CnsIdList* list, WORD inlineCapacity) {
  if (list == nullptr) return;
  std::memset(list, 0, sizeof *list);
  list->inlineCapacity = std::min<WORD>(inlineCapacity, CNS_MAX_INLINE_SLOTS);
  // The pointer refers to the struct's own slots, so a plain struct copy would still point into
  // the source. Use cns_CopyIdList to copy a list.
  list->ids = list->slots;
}

void cns_ClearIdList(CnsIdList* list) {
  if (list == nullptr) return;
  if (Grown(*list) && list->ids != list->slots) GlobalFree(list->ids);
  // The capacity is passed by value and so survives the memset, leaving an empty list of the same
  // inline size that can be filled again.
  cns_InitIdList(list, list->inlineCapacity);
}

BOOL cns_ListHasId(const CnsIdList* list, WORD value) {
  if (list == nullptr || list->ids == nullptr) return FALSE;
  return std::find(list->ids, list->ids + list->count, value) != list->ids + list->count;
}

// Answers 0 when the value was added or was there already, 1 for a list without storage and 2 when
// it cannot grow. A failure leaves the list as it was.
WORD cns_AddIdToList(CnsIdList* list, WORD value) {
  if (list == nullptr || list->ids == nullptr) return 1;
  if (cns_ListHasId(list, value)) return 0;
  const DWORD capacity = Capacity(*list);
  if (list->count < capacity) {
    list->ids[list->count++] = value;
    return 0;
  }
  if (list->count == 0xFFFF) return 2;
  // The list is full here, so one more step gives the block the size Capacity() will compute after
  // the increment. With 4 inline slots and count 4, 9 entries are allocated, and count 5 yields 9.
  auto* block = static_cast<WORD*>(GlobalAlloc(GPTR, (capacity + kGrowStep) * sizeof(WORD)));
  if (block == nullptr) return 2;
  std::copy(list->ids, list->ids + list->count, block);
  // The old storage is freed after the copy, and the test needs the old count: at the first growth
  // the count still equals the inline capacity, so the inline slots are not freed.
  if (Grown(*list) && list->ids != list->slots) GlobalFree(list->ids);
  list->ids = block;
  list->ids[list->count++] = value;
  return 0;
}

WORD cns_AddIdsToList(CnsIdList* list, const WORD* values, WORD count) {
  if (list == nullptr || (values == nullptr && count > 0)) return 1;
  for (WORD i = 0; i < count; ++i) {
    // Stops at the first failure. The values added before it stay in the list.
    if (const WORD status = cns_AddIdToList(list, values[i]); status != 0) return status;
  }
  return 0;
}

// Works on a plain array whose end is marked by a 0. Answers 1 when the value was added, 0 when it
// was present or did not fit.
WORD cns_AddIdToZeroList(WORD* array, WORD capacity, WORD value) {
  if (array == nullptr || capacity == 0) return 0;
  WORD used = 0;
  while (used < capacity && array[used] != 0) {
    if (array[used] == value) return 0;
    ++used;
  }
  // The closing 0 needs a slot too, so an array of capacity 4 takes three IDs.
  if (used + 1 >= capacity) return 0;
  array[used] = value;
  array[used + 1] = 0;
  return 1;
}

WORD cns_CopyIdList(CnsIdList* target, const CnsIdList* source) {
  if (target == nullptr || source == nullptr) return 1;
  // This resets the target without freeing a block it may own, so a filled target has to be
  // cleared first, as cns_CopyConflictList does. Source and target must be different lists.
  cns_InitIdList(target, source->inlineCapacity);
  if (!Grown(*source)) {
    std::copy(source->ids, source->ids + source->count, target->slots);
    target->count = source->count;
    return 0;
  }
  const DWORD capacity = Capacity(*source);
  // Sized by Capacity() and not by the count, because the next cns_AddIdToList relies on that
  // room: a copy of 6 IDs with 4 inline slots needs 9 entries.
  auto* block = static_cast<WORD*>(GlobalAlloc(GPTR, capacity * sizeof(WORD)));
  if (block == nullptr) return 2;
  std::copy(source->ids, source->ids + source->count, block);
  target->ids = block;
  target->count = source->count;
  return 0;
}

ConflictList* cns_CreateConflictList() {
  // GPTR zeroes the memory, so the fields not set below start at 0. The lists still need their
  // setup, as their storage pointers must refer to their own slots.
  auto* list = static_cast<ConflictList*>(GlobalAlloc(GPTR, sizeof(ConflictList)));
  if (list == nullptr) return nullptr;
  cns_InitIdList(&list->conditionRules, CNS_RULE_LIST_SLOTS);
  cns_InitIdList(&list->transitionRules, CNS_RULE_LIST_SLOTS);
  cns_InitIdList(&list->relatedSettings, CNS_RELATED_LIST_SLOTS);
  return list;
}

void cns_ClearConflictList(ConflictList* list) {
  if (list == nullptr) return;
  cns_ClearIdList(&list->conditionRules);
  cns_ClearIdList(&list->transitionRules);
  cns_ClearIdList(&list->relatedSettings);
  list->status = 0;
  list->involvedPaperSettings = 0;
}

WORD cns_FreeConflictList(ConflictList* list) {
  if (list == nullptr) return 0;
  cns_ClearConflictList(list);
  GlobalFree(list);
  return 1;
}

WORD cns_CopyConflictList(ConflictList* target, const ConflictList* source) {
  if (target == nullptr || source == nullptr) return 1;
  // Without this test the clearing below would empty the source before it is copied.
  if (target == source) return 0;
  cns_ClearConflictList(target);
  target->status = source->status;
  target->involvedPaperSettings = source->involvedPaperSettings;
  if (cns_CopyIdList(&target->conditionRules, &source->conditionRules) != 0 ||
      cns_CopyIdList(&target->transitionRules, &source->transitionRules) != 0 ||
      cns_CopyIdList(&target->relatedSettings, &source->relatedSettings) != 0) {
    // Safe at whichever copy failed: the lists after it are still empty from the first clearing,
    // and the failed one was reset before its allocation.
    cns_ClearConflictList(target);
    return 2;
  }
  return 0;
}

WORD cns_AddRuleToConflictList(ConflictList* list, WORD selector, WORD rule) {
  if (list == nullptr) return 1;
  // Every selector other than CNS_CONDITION_RULES goes to the transition rules. A rule already
  // listed is not entered twice.
  return cns_AddIdToList(
      selector == CNS_CONDITION_RULES ? &list->conditionRules : &list->transitionRules, rule);
}

// A higher number wins. No conflict ranks 100, below every class of the table (200 and up), and an
// unlisted class ranks 0.
INT cns_ConflictPriority(WORD conflictClass) {
  if (conflictClass == CNS_CLASS_NONE) return 100;
  for (const ClassPriority& row : kPriorities)
    if (row.conflictClass == conflictClass) return row.priority;
  return 0;
}

void cns_RaiseConflictClass(ConflictList* list, WORD conflictClass) {
  if (list == nullptr) return;
  bool known = false;
  for (const ClassPriority& row : kPriorities) known = known || row.conflictClass == conflictClass;
  if (!known) return;
  // The status only moves up: class 2 (500) gives way to class 8 (600), and a later class 5 (400)
  // changes nothing. On a tie the class already set stays.
  if (cns_ConflictPriority(conflictClass) > cns_ConflictPriority(list->status))
    list->status = conflictClass;
}
