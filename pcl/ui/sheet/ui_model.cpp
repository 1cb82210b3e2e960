// The run-time model of the engine's dialogs: group table, option lists,
// value states per control and option states per setting.
#include "sheet/ui_model.h"

#include "settings/cat.h"
#include "ddmid.h"
#include "description/dm.h"
#include "stores/pol.h"
#include "sheet/ui_session.h"

#include <algorithm>
#include <cstddef>

namespace {

// Keeps what the open dialogs know about their settings: reference-counted option lists in the
// session, and under the sheet's root snapshot a value state per control and window and an option
// state per setting. ui_InitControlStates creates them, ui_LoadControlValues fills the slots,
// ui_SyncOptionStates chooses current key and option from those loaded values, ui_CheckConstraints
// records conflicts, and ui_ReleaseControlStates gives everything back. ui_CommitControlValue
// takes a single edit through the same lists and states. ui_ResetSettingForDefaults writes
// defaults straight to the buffers, with forced values for a locked printer.
UiKeyedList* ValueStates(HWND window) {
  UiSettingsSnapshot* snapshot = ui_GetSheetRoot(window);
  return snapshot != nullptr && snapshot->states != nullptr ? snapshot->states->valueStates
                                                            : nullptr;
}
UiKeyedList* OptionStates(HWND window) {
  UiSettingsSnapshot* snapshot = ui_GetSheetRoot(window);
  return snapshot != nullptr && snapshot->states != nullptr ? snapshot->states->optionStates
                                                            : nullptr;
}
// The cache hangs on the session's group state, not on the root snapshot as the two state lists
// do.
UiKeyedList* OptionCache(HWND window) {
  UiSheetSession* session = ui_GetSheetSession(window);
  return session != nullptr && session->groups != nullptr ? session->groups->optionCache : nullptr;
}

// Ids from UI_ITEM_FIRST up have no setting behind them, so loading option lists, reading values
// and resetting to defaults all skip them.
bool IsItem(WORD id) { return id >= UI_ITEM_FIRST; }

template <class T>
T* Allocate(INT count) {
  // T already contains one item, so 5 items need room for 4 more. A count of 0 or less still
  // allocates that one.
  const size_t items = count > 1 ? static_cast<size_t>(count) - 1 : 0;
  return static_cast<T*>(GlobalAlloc(GPTR, sizeof(T) + items * sizeof(T::items[0])));
}

UiValueState* AllocateValueState(INT count) {
  const size_t extra = count > 1 ? static_cast<size_t>(count) - 1 : 0;
  return static_cast<UiValueState*>(
      GlobalAlloc(GPTR, sizeof(UiValueState) + extra * sizeof(UiValueEntry)));
}

// Returns 0 for a new state, 2 when this control already has one and -1 on failure; callers test
// for < 0. The window is part of the key, so equal control ids in two windows stay apart.
INT CreateValueState(HWND window, const UiControlRecord* control) {
  UiKeyedList* list = ValueStates(window);
  if (list == nullptr || control == nullptr) return -1;
  if (ui_KeyedListFindNode(list, static_cast<ULONGLONG>(control->controlId),
                           reinterpret_cast<ULONGLONG>(window), nullptr) != nullptr)
    return 2;
  UiValueState* state = AllocateValueState(control->valueCount);
  if (state == nullptr) return -1;
  state->controlId = control->controlId;
  state->currentKey = UI_KEY_NONE;
  state->count = control->valueCount;
  for (INT i = 0; i < control->valueCount; ++i) {
    // -1 stands for no matching option until ui_SyncOptionStates has run.
    state->entries[i].optionIndex = -1;
    state->entries[i].slot.id = control->keys[i].id;
  }
  if (!ui_KeyedListPush(list, static_cast<ULONGLONG>(control->controlId),
                        reinterpret_cast<ULONGLONG>(window), state)) {
    GlobalFree(state);
    return -1;
  }
  return 0;
}

void DropValueState(HWND window, INT controlId) {
  UiKeyedList* list = ValueStates(window);
  UiKeyedListNode* node = ui_KeyedListFindNode(list, static_cast<ULONGLONG>(controlId),
                                               reinterpret_cast<ULONGLONG>(window), nullptr);
  if (node == nullptr) return;
  // The data pointer is taken before the node is removed, since the node cannot be used
  // afterwards.
  void* data = node->data;
  ui_KeyedListRemove(list, static_cast<ULONGLONG>(controlId), reinterpret_cast<ULONGLONG>(window));
  GlobalFree(data);
}

// There is one state per setting whatever the window or control, hence UI_KEYED_ANY. 2 means that
// another control created it already, which callers accept as success.
INT CreateOptionState(HWND window, WORD setting, INT count) {
  UiKeyedList* list = OptionStates(window);
  if (list == nullptr) return -1;
  if (ui_KeyedListFindNode(list, setting, UI_KEYED_ANY, nullptr) != nullptr) return 2;
  UiOptionState* state = Allocate<UiOptionState>(count);
  if (state == nullptr) return -1;
  state->setting = setting;
  state->count = count;
  if (!ui_KeyedListPush(list, setting, UI_KEYED_ANY, state)) {
    GlobalFree(state);
    return -1;
  }
  return 0;
}

void FreeOptionState(HWND window, WORD setting) {
  UiKeyedList* list = OptionStates(window);
  UiKeyedListNode* node = ui_KeyedListFindNode(list, setting, UI_KEYED_ANY, nullptr);
  if (node == nullptr) return;
  void* data = node->data;
  ui_KeyedListRemove(list, setting, UI_KEYED_ANY);
  GlobalFree(data);
}

bool SameValue(WORD type, ULONGLONG a, ULONGLONG b) { return cat_CompareValues(type, &a, &b) == 0; }

}  // namespace

// --- Group table -----------------------------------------------------------------

UiGroupState* ui_CreateGroupState(const UiSheetRecord* records, DWORD count) {
  auto* state = static_cast<UiGroupState*>(GlobalAlloc(GPTR, sizeof(UiGroupState)));
  if (state == nullptr) return nullptr;
  state->optionCache = ui_KeyedListCreate();
  if (state->optionCache == nullptr) {
    GlobalFree(state);
    return nullptr;
  }
  for (DWORD i = 0; records != nullptr && i < count; ++i) {
    const INT n = records[i].number;
    // The first record of a number wins; later duplicates and numbers outside the slots are
    // ignored. The table only points at the layouts and ui_FreeGroupState does not free them, so
    // they must outlive the state.
    if (n >= 0 && n < UI_GROUP_SLOTS && state->table[n] == nullptr)
      state->table[n] = records[i].layout;
  }
  return state;
}

void ui_FreeGroupState(UiGroupState** state) {
  if (state == nullptr || *state == nullptr) return;
  UiKeyedListNode* cursor = nullptr;
  // Frees each cached list whatever its reference count, so no option list obtained earlier may be
  // used after this. The records go before the keyed list that leads to them.
  for (void* data = ui_KeyedListFirst((*state)->optionCache, &cursor); data != nullptr;
       data = ui_KeyedListNext(cursor, &cursor)) {
    auto* cached = static_cast<UiCachedOptionList*>(data);
    ui_FreeOptionList(cached->list);
    GlobalFree(cached);
    // A null cursor marks the end and must not be passed to another ui_KeyedListNext.
    if (cursor == nullptr) break;
  }
  ui_KeyedListDestroy(&(*state)->optionCache);
  GlobalFree(*state);
  *state = nullptr;
}

const UiControlLayout* ui_GetGroupEntry(HWND window, INT n) {
  UiSheetSession* session = ui_GetSheetSession(window);
  if (session == nullptr || session->groups == nullptr || n < 0 || n >= UI_GROUP_SLOTS)
    return nullptr;
  return session->groups->table[n];
}

// Either output may be null; on false both are left as they were.
bool ui_GetGroupTable(HWND window, INT n, const UiControlRecord** controls, DWORD* count) {
  const UiControlLayout* layout = ui_GetGroupEntry(window, n);
  if (layout == nullptr) return false;
  if (controls != nullptr) *controls = layout->controls;
  if (count != nullptr) *count = layout->count;
  return true;
}

// --- Option lists ----------------------------------------------------------------

INT ui_LoadOptionList(HWND window, WORD setting, UiOptionList** list) {
  // Returns 0 with the list, -2 when the builder reports status 2 and -1 for other failures. Each
  // 0 takes one reference, which the caller gives back with ui_ReleaseOptionList.
  UiKeyedList* cache = OptionCache(window);
  UiSheetSession* session = ui_GetSheetSession(window);
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (cache == nullptr || session == nullptr ||
      !ui_GetSheetBuffers(window, &settings, &printerData))
    return -1;
  if (UiKeyedListNode* node = ui_KeyedListFindNode(cache, setting, UI_KEYED_ANY, nullptr)) {
    auto* cached = static_cast<UiCachedOptionList*>(node->data);
    ++cached->references;
    if (list != nullptr) *list = cached->list;
    return 0;
  }
  WORD status = 0;
  UiOptionList* built = ui_BuildOptionList(session->printer, session->db, setting, settings,
                                           printerData, session->displayUnit, &status);
  if (built == nullptr) return status == 2 ? -2 : -1;
  auto* cached = static_cast<UiCachedOptionList*>(GlobalAlloc(GPTR, sizeof(UiCachedOptionList)));
  if (cached == nullptr || !ui_KeyedListPush(cache, setting, UI_KEYED_ANY, cached)) {
    ui_FreeNoResult(cached);
    ui_FreeOptionList(built);
    return -1;
  }
  cached->setting = setting;
  cached->list = built;
  cached->references = 1;
  if (list != nullptr) *list = built;
  return 0;
}

void ui_ReleaseOptionList(HWND window, WORD setting) {
  UiKeyedList* cache = OptionCache(window);
  UiKeyedListNode* node = ui_KeyedListFindNode(cache, setting, UI_KEYED_ANY, nullptr);
  if (node == nullptr) return;
  auto* cached = static_cast<UiCachedOptionList*>(node->data);
  // Two controls on one setting bring the count to 2. The first release leaves the list in place,
  // the second removes and frees it.
  if (--cached->references > 0) return;
  ui_KeyedListRemove(cache, setting, UI_KEYED_ANY);
  ui_FreeOptionList(cached->list);
  GlobalFree(cached);
}

// Takes no reference: the pointer is good only until the list is released for the last time or
// rebuilt.
UiOptionList* ui_FindOptionList(HWND window, WORD setting) {
  UiKeyedListNode* node = ui_KeyedListFindNode(OptionCache(window), setting, UI_KEYED_ANY, nullptr);
  return node != nullptr ? static_cast<UiCachedOptionList*>(node->data)->list : nullptr;
}

// Replaces the list in its cache record, so the reference count carries over to the new one.
// Pointers to the old list, its items or the old option state are invalid after a successful call.
// A build failure leaves list and state unchanged.
bool ui_RebuildOptionList(HWND window, WORD setting) {
  UiKeyedListNode* node = ui_KeyedListFindNode(OptionCache(window), setting, UI_KEYED_ANY, nullptr);
  UiSheetSession* session = ui_GetSheetSession(window);
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (node == nullptr || session == nullptr || !ui_GetSheetBuffers(window, &settings, &printerData))
    return false;
  WORD status = 0;
  UiOptionList* built = ui_BuildOptionList(session->printer, session->db, setting, settings,
                                           printerData, session->displayUnit, &status);
  if (built == nullptr) return false;
  const bool hadState = ui_FindOptionState(window, setting) != nullptr;
  // The option state has one entry per option, so it must be recreated for the new count. Its
  // entries start zeroed and the earlier check results are lost.
  if (hadState) {
    FreeOptionState(window, setting);
    if (CreateOptionState(window, setting, static_cast<INT>(built->count)) < 0) {
      ui_FreeOptionList(built);
      return false;
    }
  }
  auto* cached = static_cast<UiCachedOptionList*>(node->data);
  ui_FreeOptionList(cached->list);
  cached->list = built;
  return true;
}

// Returns the first match, or -1 for a null list or no match.
INT ui_FindOptionByValue(const UiOptionList* list, ULONGLONG value, WORD type) {
  if (list == nullptr) return -1;
  for (DWORD i = 0; i < list->count; ++i) {
    const UiOptionItem& item = list->items[i];
    if (type == VALTYPE_STRING || item.type == VALTYPE_STRING) {
      // Text matches only text, by content and with case; a null string on either side matches
      // nothing.
      if (type == item.type && value != 0 && item.value != 0 &&
          lstrcmpW(reinterpret_cast<LPCWSTR>(value), reinterpret_cast<LPCWSTR>(item.value)) == 0)
        return static_cast<INT>(i);
      continue;
    }
    // Options and settings may store a number in different widths.
    if (cat_ValueToInt(item.type, &item.value) == cat_ValueToInt(type, &value))
      return static_cast<INT>(i);
  }
  return -1;
}

// --- Value states ----------------------------------------------------------------

UiValueState* ui_FindValueState(HWND window, const UiControlRecord* control) {
  if (control == nullptr) return nullptr;
  UiKeyedListNode* node =
      ui_KeyedListFindNode(ValueStates(window), static_cast<ULONGLONG>(control->controlId),
                           reinterpret_cast<ULONGLONG>(window), nullptr);
  return node != nullptr ? static_cast<UiValueState*>(node->data) : nullptr;
}

INT ui_GetCurrentKeyIndex(HWND window, const UiControlRecord* control) {
  UiValueState* state = ui_FindValueState(window, control);
  if (state == nullptr) return -1;
  // A control with a single key has nothing to choose, so key 0 counts as current even before
  // ui_SyncOptionStates has set it.
  return state->count == 1 ? 0 : state->currentKey;
}

bool ui_SetCurrentKeyIndex(HWND window, const UiControlRecord* control, INT index) {
  UiValueState* state = ui_FindValueState(window, control);
  if (state == nullptr || index < 0 || index >= state->count) return false;
  state->currentKey = index;
  return true;
}

// The slot belongs to the value state and is null when no key is current. Do not keep it past
// ui_ReleaseControlStates.
UiValueSlot* ui_GetCurrentValueSlot(HWND window, const UiControlRecord* control) {
  UiValueState* state = ui_FindValueState(window, control);
  const INT key = ui_GetCurrentKeyIndex(window, control);
  if (state == nullptr || key < 0 || key >= state->count) return nullptr;
  return &state->entries[key].slot;
}

INT ui_GetCurrentOptionIndex(HWND window, const UiControlRecord* control) {
  UiValueState* state = ui_FindValueState(window, control);
  const INT key = ui_GetCurrentKeyIndex(window, control);
  if (state == nullptr || key < 0 || key >= state->count) return -1;
  return state->entries[key].optionIndex;
}

// --- Option states ---------------------------------------------------------------

UiOptionState* ui_FindOptionState(HWND window, WORD setting) {
  UiKeyedListNode* node =
      ui_KeyedListFindNode(OptionStates(window), setting, UI_KEYED_ANY, nullptr);
  return node != nullptr ? static_cast<UiOptionState*>(node->data) : nullptr;
}

// Policy outranks the stored check result. The bits are tested in the order hidden, disabled,
// normal, so flags 0xC give hidden, and first stays 0 for such an answer. Without a policy bit the
// state comes from the setting's option state, and false means that there is none.
bool ui_GetSettingDisplayState(HWND window, WORD setting, WORD* state, WORD* first) {
  WORD ignored = 0;
  if (state == nullptr) state = &ignored;
  if (first != nullptr) *first = 0;
  UiSheetSession* session = ui_GetSheetSession(window);
  WORD flags = 0;
  if (session != nullptr && session->db != nullptr && session->db->policy != nullptr &&
      pol_GetItemState(setting, session->db->policy, &flags)) {
    if (flags & 0x4) return *state = UI_STATE_HIDDEN, true;
    if (flags & 0x8) return *state = UI_STATE_DISABLED, true;
    if (flags & 0x10) return *state = UI_STATE_NORMAL, true;
  }
  UiOptionState* option = ui_FindOptionState(window, setting);
  if (option == nullptr) return false;
  *state = option->whole.state;
  if (first != nullptr) *first = option->whole.first;
  return true;
}

bool ui_GetOptionItemState(HWND window, WORD setting, INT item, WORD* state) {
  UiOptionState* option = ui_FindOptionState(window, setting);
  if (option == nullptr || state == nullptr || item < 0 || item >= option->count) return false;
  *state = option->items[item].state;
  return true;
}

// --- Building and loading ------------------------------------------------------------

bool ui_InitControlStates(UiDispatchContext* context, const UiControlRecord* controls,
                          DWORD count) {
  // All or nothing: when it returns false, the lists and states taken so far by this call have
  // been given back.
  if (context == nullptr) return false;
  HWND window = context->window;
  for (DWORD c = 0; c < count; ++c) {
    const UiControlRecord& control = controls[c];
    if (control.valueCount <= 0 || control.keys == nullptr) continue;
    if (CreateValueState(window, &control) < 0) {
      // Passing c as the count releases only the controls before this one; the failing control has
      // no value state to drop.
      ui_ReleaseControlStates(context, controls, c);
      return false;
    }
    for (INT k = 0; k < control.valueCount; ++k) {
      const WORD id = control.keys[k].id;
      if (IsItem(id)) continue;
      UiOptionList* list = nullptr;
      const INT loaded = ui_LoadOptionList(window, id, &list);
      // A setting without an option list is allowed: it keeps its value entry but gets no option
      // state and holds no reference.
      if (loaded == -2) continue;
      bool ok = loaded == 0;
      if (ok) {
        // An option state that exists already belongs to another control:
        // the list reference taken above is this control's.
        ok = CreateOptionState(window, id, static_cast<INT>(list->count)) >= 0;
      }
      if (!ok) {
        // If key 1 of control 2 fails, its own list goes back first, then that of key 0, then the
        // value state of control 2, and last controls 0 and 1 as a whole.
        if (loaded == 0) ui_ReleaseOptionList(window, id);
        // Keys before this one hold references; release them with the rest.
        for (INT j = 0; j < k; ++j)
          if (!IsItem(control.keys[j].id) && ui_FindOptionList(window, control.keys[j].id))
            ui_ReleaseOptionList(window, control.keys[j].id);
        DropValueState(window, control.controlId);
        ui_ReleaseControlStates(context, controls, c);
        return false;
      }
    }
  }
  return true;
}

void ui_ReleaseControlStates(UiDispatchContext* context, const UiControlRecord* controls,
                             DWORD count) {
  if (context == nullptr) return;
  HWND window = context->window;
  for (DWORD c = 0; c < count; ++c) {
    const UiControlRecord& control = controls[c];
    if (control.valueCount <= 0 || control.keys == nullptr) continue;
    // The value state shows that a control was set up. Without one it holds no references, so
    // releasing it again does nothing.
    if (ui_FindValueState(window, &control) == nullptr) continue;
    DropValueState(window, control.controlId);
    for (INT k = 0; k < control.valueCount; ++k) {
      const WORD id = control.keys[k].id;
      // Mirrors the set-up: items and settings without a list took no reference.
      if (IsItem(id) || ui_FindOptionList(window, id) == nullptr) continue;
      ui_ReleaseOptionList(window, id);
      // Other controls may still use the setting, so its option state goes only with the last
      // reference to its list.
      if (ui_FindOptionList(window, id) == nullptr) FreeOptionState(window, id);
    }
  }
}

// Stops at the first setting that cannot be read; slots filled before it keep their new values.
// Controls without a value state are passed over.
bool ui_LoadControlValues(UiDispatchContext* context, const UiControlRecord* controls,
                          DWORD count) {
  if (context == nullptr || context->settings == nullptr) return false;
  for (DWORD c = 0; c < count; ++c) {
    UiValueState* state = ui_FindValueState(context->window, &controls[c]);
    if (state == nullptr) continue;
    for (INT k = 0; k < state->count; ++k) {
      UiValueSlot& slot = state->entries[k].slot;
      if (IsItem(slot.id)) continue;
      if (dm_GetValue(slot.id, context->settings, context->printerData, &slot.type, &slot.size,
                      &slot.value) != DMA_STATUS_OK)
        return false;
    }
  }
  return true;
}

bool ui_SyncOptionStates(UiDispatchContext* context, const UiControlRecord* controls, DWORD count) {
  if (context == nullptr) return false;
  HWND window = context->window;
  // A setting can be current when it has a list and its display state, policy included, is normal
  // or selectable.
  auto usable = [&](WORD id) {
    WORD shown = 0;
    return ui_FindOptionList(window, id) != nullptr &&
           ui_GetSettingDisplayState(window, id, &shown, nullptr) &&
           (shown == UI_STATE_NORMAL || shown == UI_STATE_SELECTABLE);
  };
  for (DWORD c = 0; c < count; ++c) {
    UiValueState* state = ui_FindValueState(window, &controls[c]);
    if (state == nullptr) continue;
    // The current key is given up only if its setting has a list and cannot be used. Keys without
    // a list, such as items, stay current.
    if (state->currentKey >= 0 && state->currentKey < state->count &&
        ui_FindOptionList(window, state->entries[state->currentKey].slot.id) != nullptr &&
        !usable(state->entries[state->currentKey].slot.id))
      state->currentKey = UI_KEY_NONE;
    for (INT k = 0; k < state->count; ++k) {
      UiValueEntry& entry = state->entries[k];
      // The first usable key in order takes over. With keys A, B, C, where A is current but
      // hidden, the step above clears A and this one picks B.
      if (state->currentKey == UI_KEY_NONE && usable(entry.slot.id)) state->currentKey = k;
      const UiOptionList* list = ui_FindOptionList(window, entry.slot.id);
      // Only these two styles have an option that stands for the value; the index of a range is
      // not touched.
      if (list != nullptr && (list->style == UI_LIST_ON_OFF || list->style == UI_LIST_ENUMERATED))
        entry.optionIndex = ui_FindOptionByValue(list, entry.slot.value, entry.slot.type);
    }
    // A lone key is made current even if unusable, so that the control still has a setting whose
    // state can be shown.
    if (state->count == 1 && state->currentKey == UI_KEY_NONE) state->currentKey = 0;
  }
  return true;
}

// Results land in the option states, where ui_GetSettingDisplayState and ui_GetOptionItemState
// read them. Keys whose checkMask shares no bit with mask are skipped, and the first check that
// fails ends the whole pass with false.
bool ui_CheckConstraints(UiDispatchContext* context, const UiControlRecord* controls, DWORD count,
                         WORD mask, const WORD* /*idList*/) {
  if (context == nullptr) return false;
  HWND window = context->window;
  for (DWORD c = 0; c < count; ++c) {
    UiValueState* state = ui_FindValueState(window, &controls[c]);
    if (state == nullptr) continue;
    for (INT k = 0; k < state->count && k < controls[c].valueCount; ++k) {
      if ((controls[c].keys[k].checkMask & mask) == 0) continue;
      const UiValueEntry& entry = state->entries[k];
      const UiOptionList* list = ui_FindOptionList(window, entry.slot.id);
      UiOptionState* option = ui_FindOptionState(window, entry.slot.id);
      if (list == nullptr || option == nullptr) continue;
      // The setting as a whole is checked first, with a null value; the single options follow
      // below with their own values.
      if (ui_RunConstraintCheck(context->window, context->db, context->settings,
                                context->printerData, entry.slot.id, entry.slot.type, nullptr,
                                &option->whole) != 0)
        return false;
      if (list->style == UI_LIST_RANGE || list->style == UI_LIST_FREE_RANGE) continue;
      if (list->style == UI_LIST_NONE) return false;
      for (INT i = 0; i < option->count && i < static_cast<INT>(list->count); ++i) {
        // Mask 2 limits the work to the current option: with optionIndex 3 in a list of 5, one
        // option is checked instead of five.
        if (mask == 2 && i != entry.optionIndex) continue;
        if (ui_RunConstraintCheck(context->window, context->db, context->settings,
                                  context->printerData, entry.slot.id, list->items[i].type,
                                  &list->items[i].value, &option->items[i]) != 0)
          return false;
      }
    }
  }
  return true;
}

// --- Values --------------------------------------------------------------------------

bool ui_GetValueRange(UiDispatchContext* context, const UiControlRecord* control, INT* minimum,
                      INT* maximum) {
  // On false, minimum and maximum are not written.
  if (context == nullptr || control == nullptr || minimum == nullptr || maximum == nullptr)
    return false;
  const UiValueSlot* slot = ui_GetCurrentValueSlot(context->window, control);
  if (slot == nullptr) return false;
  if (control->type == UI_CTL_COMBO) {
    struct Fixed {
      WORD id;
      INT low, high;
    };
    // For a combo box these three settings have fixed limits that come before any list: setting
    // 306 gives 7 to 600.
    for (const Fixed& f : {Fixed{306, 7, 600}, Fixed{359, 5, 24}, Fixed{385, 50, 240}}) {
      if (slot->id == f.id) return *minimum = f.low, *maximum = f.high, true;
    }
  }
  const UiOptionList* list = ui_FindOptionList(context->window, slot->id);
  if (list == nullptr) return false;
  // The range of an enumerated list is the options' places counted from 1, not their values: 4
  // options give 1 to 4.
  if (list->style == UI_LIST_ENUMERATED) {
    *minimum = 1;
    *maximum = static_cast<INT>(list->count);
    return true;
  }
  // A range list holds its lower limit in item 0 and its upper limit in item 1. For a free range
  // both are read as VALTYPE_SHORT whatever type the items name.
  if ((list->style == UI_LIST_RANGE || list->style == UI_LIST_FREE_RANGE) && list->count >= 2) {
    const WORD type = list->style == UI_LIST_RANGE ? list->items[0].type : VALTYPE_SHORT;
    *minimum = cat_ValueToInt(type, &list->items[0].value);
    *maximum = cat_ValueToInt(type, &list->items[1].value);
    return true;
  }
  return false;
}

INT ui_CommitControlValue(UiDispatchContext* context, const UiControlRecord* /*control*/,
                          const UiValueSlot* slot, const ULONGLONG* value, WORD** changed) {
  // Returns 1 when the conflict handler answers 4, 3 when the value is the one already in the
  // slot, 2 when the change is held back by a running commit, by policy or by another answer, and
  // -1 on failure. *changed is reset first, so it is null on every early return.
  if (changed != nullptr) *changed = nullptr;
  if (context == nullptr || slot == nullptr || value == nullptr || changed == nullptr) return -1;
  UiSheetSession* session = ui_GetSheetSession(context->window);
  if (session == nullptr) return -1;
  // Handling a conflict may lead back here through the dialog; the inner call gets 2 and changes
  // nothing. This test must stay ahead of the Guard object, or the inner call would clear the
  // outer call's flag on its way out.
  if (session->commitGuard != 0) return 2;
  session->commitGuard = 1;
  struct Guard {
    DWORD& flag;
    ~Guard() { flag = 0; }
  } guard{session->commitGuard};
  WORD flags = 0;
  // Policy bit 0x2 keeps the value from being changed.
  if (session->db != nullptr && session->db->policy != nullptr &&
      pol_GetItemState(slot->id, session->db->policy, &flags) && (flags & 0x2) != 0)
    return 2;
  // An equal value is answered before any check runs, so setting the same value twice costs
  // nothing and raises no conflict.
  if (SameValue(slot->type, slot->value, *value)) return 3;
  const UiOptionList* list = ui_FindOptionList(context->window, slot->id);
  UiOptionState* option = ui_FindOptionState(context->window, slot->id);
  if (list == nullptr || option == nullptr || list->style == UI_LIST_NONE) return -1;
  UiConflictState* target = &option->whole;
  // For a list the value must be one of its options, and that option's state receives the check
  // result. A range has no such option and uses the state of the whole setting.
  if (list->style != UI_LIST_RANGE && list->style != UI_LIST_FREE_RANGE) {
    const INT index = ui_FindOptionByValue(list, *value, slot->type);
    if (index < 0 || index >= option->count) return -1;
    target = &option->items[index];
  }
  // The check must run first, as it fills the target that ui_HandleValueConflict is given next.
  if (ui_RunConstraintCheck(context->window, context->db, context->settings, context->printerData,
                            slot->id, slot->type, value, target) != 0)
    return -1;
  // Strings pass -1 in place of a stored size, since the new text may differ in length from the
  // old.
  const LONG size = slot->type == VALTYPE_STRING ? -1 : slot->size;
  switch (ui_HandleValueConflict(context->window, context->db, context->settings,
                                 context->printerData, slot->id, slot->type, size, value, target,
                                 changed)) {
    case 4:
      return 1;
    case 1:
      return -1;
    default:
      return 2;
  }
}

// --- Per-control data -------------------------------------------------------------

UiKeyedList* ui_ControlDataList(INT kind, HWND window) {
  UiSettingsSnapshot* snapshot = ui_GetSheetRoot(window);
  if (snapshot == nullptr || kind < 0 || kind > 2) return nullptr;
  return snapshot->controlData[kind];
}

void* ui_GetControlData(INT kind, HWND window, INT controlId, ULONGLONG subKey) {
  UiKeyedListNode* node = ui_KeyedListFindNode(ui_ControlDataList(kind, window),
                                               static_cast<ULONGLONG>(controlId), subKey, nullptr);
  return node != nullptr ? static_cast<UiControlData*>(node->data)->data : nullptr;
}

// Returns 0 when attached, 2 when the key is already taken and -1 on failure. After 2 or -1 the
// data is still the caller's to free. Null data is refused because ui_GetControlData uses null for
// nothing attached.
INT ui_AttachControlData(INT kind, HWND window, INT controlId, ULONGLONG subKey, void* data) {
  UiKeyedList* list = ui_ControlDataList(kind, window);
  if (list == nullptr || data == nullptr) return -1;
  if (ui_KeyedListFindNode(list, static_cast<ULONGLONG>(controlId), subKey, nullptr) != nullptr)
    return 2;
  auto* record = static_cast<UiControlData*>(GlobalAlloc(GPTR, sizeof(UiControlData)));
  if (record == nullptr) return -1;
  record->controlId = controlId;
  record->data = data;
  if (!ui_KeyedListPush(list, static_cast<ULONGLONG>(controlId), subKey, record)) {
    GlobalFree(record);
    return -1;
  }
  return 0;
}

// Frees only the record made by ui_AttachControlData; the attached data goes back to the caller,
// who owns it from here.
void* ui_DetachControlData(INT kind, HWND window, INT controlId, ULONGLONG subKey) {
  UiKeyedList* list = ui_ControlDataList(kind, window);
  UiKeyedListNode* node =
      ui_KeyedListFindNode(list, static_cast<ULONGLONG>(controlId), subKey, nullptr);
  if (node == nullptr) return nullptr;
  auto* record = static_cast<UiControlData*>(node->data);
  void* data = record->data;
  ui_KeyedListRemove(list, static_cast<ULONGLONG>(controlId), subKey);
  GlobalFree(record);
  return data;
}

// --- Defaults ---------------------------------------------------------------------

namespace {

constexpr WORD kLockedScope = 5186;
constexpr WORD kLockedFlag = 5187;

bool WriteForced(HWND window, DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                 WORD setting, LONG value) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  // The value read is not used: the read only tells whether the setting exists, and a setting that
  // does not is the one case that returns false.
  if (dm_GetValue(setting, settings, printerData, &type, &size, &slot) != DMA_STATUS_OK)
    return false;
  // A refusal still counts as done: the locked value stays what it was.
  ui_CommitSetting(window, db, settings, printerData, setting, value);
  return true;
}

}  // namespace

bool ui_ResetSettingForDefaults(HWND window, DescriptionDb* db, SettingsBuffer* settings,
                                WORD setting, PrinterData* printerData) {
  if (db == nullptr || settings == nullptr) return false;
  if (setting == DDMID_COPIES)
    return cat_ResetToDefault(db, settings, setting, printerData) != FALSE;
  // The two lock settings count as done but are not changed, so a reset to defaults cannot unlock
  // the printer.
  if (setting == kLockedScope || setting == kLockedFlag) return true;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  // 1 means that a default was found and must be freed with cat_FreeDefaultById on every path; 2
  // means that there is nothing to write, which counts as success.
  const INT found = cat_GetDefaultById(db, setting, &type, &size, &value);
  const ULONGLONG scope = dm_GetValueAs(settings, printerData, kLockedScope, VALTYPE_BYTE);
  const ULONGLONG flag = dm_GetValueAs(settings, printerData, kLockedFlag, VALTYPE_BYTE);
  WORD ignoredType = 0;
  LONG ignoredSize = 0;
  ULONGLONG ignored = 0;
  if (dm_GetValue(kLockedScope, settings, printerData, &ignoredType, &ignoredSize, &ignored) !=
          DMA_STATUS_OK ||
      dm_GetValue(kLockedFlag, settings, printerData, &ignoredType, &ignoredSize, &ignored) !=
          DMA_STATUS_OK) {
    if (found == 1) cat_FreeDefaultById(setting, &value, type);
    return false;
  }
  // Either value being nonzero locks the printer.
  if (scope != 0 || flag != 0) {
    // A locked printer keeps its forced values whatever the defaults say.
    bool handled = true;
    bool ok = true;
    switch (setting) {
      case 20:
      case 21:
        ok = WriteForced(window, db, settings, printerData, setting, 600);
        break;
      // Setting 270 brings others with it. It and 15 become 1; if 271 holds 264 it becomes 1025,
      // with 20 and 21 at 600; last, 1295 becomes 0 and 345 becomes 1. The && chain stops at the
      // first setting that does not exist.
      case 270: {
        ok = WriteForced(window, db, settings, printerData, 270, 1) &&
             WriteForced(window, db, settings, printerData, 15, 1);
        if (ok && dm_GetValueAs(settings, printerData, 271, VALTYPE_WORD) == 264) {
          ok = WriteForced(window, db, settings, printerData, 271, 1025) &&
               WriteForced(window, db, settings, printerData, 20, 600) &&
               WriteForced(window, db, settings, printerData, 21, 600);
        }
        ok = ok && WriteForced(window, db, settings, printerData, 1295, 0) &&
             WriteForced(window, db, settings, printerData, 345, 1);
        break;
      }
      case 15:
      case 345:
        ok = WriteForced(window, db, settings, printerData, setting, 1);
        break;
      case 271:
        ok = WriteForced(window, db, settings, printerData, setting, 1025);
        break;
      case 1295:
        ok = WriteForced(window, db, settings, printerData, setting, 0);
        break;
      default:
        handled = false;
    }
    // Settings outside the cases above take their ordinary default even on a locked printer.
    if (handled) {
      if (found == 1) cat_FreeDefaultById(setting, &value, type);
      return ok;
    }
  }
  if (found != 1) return found == 2;
  UiConflictState check{};
  bool ok =
      ui_RunConstraintCheck(window, db, settings, printerData, setting, type, &value, &check) == 0;
  if (ok) {
    WORD* changed = nullptr;
    // The handler gets a local check state, not the dialog's, so the displayed option states are
    // not updated here. The list of changed settings is not needed and is freed at once.
    ui_HandleValueConflict(window, db, settings, printerData, setting, type,
                           type == VALTYPE_STRING ? -1 : size, &value, &check, &changed);
    ui_FreeNoResult(changed);
  }
  // Freed only now, because check and handler both work on the value.
  cat_FreeDefaultById(setting, &value, type);
  return ok;
}

// With reset false it only counts keys; with reset true it also writes the defaults and gathers
// the ids. A failing reset returns false at once, and the settings reset before it keep their
// defaults.
bool ui_CollectChangedSettings(UiDispatchContext* context, const UiControlRecord* controls,
                               DWORD count, INT* keys, std::vector<WORD>* ids, bool reset) {
  if (context == nullptr || keys == nullptr) return false;
  *keys = 0;
  for (DWORD c = 0; c < count; ++c) {
    const UiControlRecord& record = controls[c];
    if (record.controlId == UI_ID_NONE || record.valueCount <= 0 || record.keys == nullptr)
      continue;
    if (record.stateFlags != nullptr && (*record.stateFlags & UI_FLAG_NOT_COLLECTED) != 0) continue;
    for (INT k = 0; k < record.valueCount; ++k) {
      const WORD id = record.keys[k].id;
      // Counts items and repeated settings as well, so the total is never below the number of ids
      // gathered.
      ++*keys;
      if (!reset || IsItem(id)) continue;
      if (!ui_ResetSettingForDefaults(context->window, context->db, context->settings, id,
                                      context->printerData))
        return false;
      // Several controls may share a setting; it is listed once, at its first place.
      if (ids != nullptr && std::find(ids->begin(), ids->end(), id) == ids->end())
        ids->push_back(id);
    }
  }
  return true;
}

bool ui_ListDefaultableSettings(UiDispatchContext* context, const UiControlRecord* controls,
                                DWORD count, WORD** list) {
  if (list == nullptr) return false;
  *list = nullptr;
  INT keys = 0;
  // The first pass changes nothing and only yields the key count for sizing the list.
  if (!ui_CollectChangedSettings(context, controls, count, &keys, nullptr, false)) return false;
  std::vector<WORD> ids;
  if (!ui_CollectChangedSettings(context, controls, count, &keys, &ids, true)) return false;
  *list = static_cast<WORD*>(GlobalAlloc(GPTR, (static_cast<size_t>(keys) + 1) * sizeof(WORD)));
  if (*list == nullptr) return false;
  // The array is zero-filled and has one place more than there are keys, so a 0 always follows the
  // last id. Five keys, two of them items and one a repeat, give 2 ids in an array of 6. The
  // caller frees it.
  std::copy(ids.begin(), ids.end(), *list);
  return true;
}

// --- Further accessors ----------------------------------------------------------

UiOptionList* ui_GetKeyOptionList(HWND window, const UiControlRecord* control, INT key) {
  const UiValueKey* valueKey = ui_GetValueKeyAt(control, key);
  return valueKey != nullptr ? ui_FindOptionList(window, valueKey->id) : nullptr;
}

UiOptionList* ui_GetCurrentOptionList(HWND window, const UiControlRecord* control) {
  return ui_GetKeyOptionList(window, control, ui_GetCurrentKeyIndex(window, control));
}

// Points at the first item of the key's list, from which the rest can be reached; null for an
// empty list.
const UiOptionItem* ui_GetKeyOptionData(HWND window, const UiControlRecord* control, INT key) {
  const UiOptionList* list = ui_GetKeyOptionList(window, control, key);
  return list != nullptr && list->count > 0 ? &list->items[0] : nullptr;
}

INT ui_GetKeyOptionIndex(HWND window, const UiControlRecord* control, INT key) {
  UiValueState* state = ui_FindValueState(window, control);
  if (state == nullptr || key < 0 || key >= state->count) return -1;
  return state->entries[key].optionIndex;
}

// 0 stands for no current key, and ui_SyncKeyIndexFromControl relies on that.
WORD ui_GetCurrentKeyId(HWND window, const UiControlRecord* control) {
  const UiValueSlot* slot = ui_GetCurrentValueSlot(window, control);
  return slot != nullptr ? slot->id : 0;
}

UiValueSlot* ui_GetKeyValueSlot(UiDispatchContext* context, const UiControlRecord* control,
                                INT key) {
  UiValueState* state = context != nullptr ? ui_FindValueState(context->window, control) : nullptr;
  if (state == nullptr || key < 0 || key >= state->count) return nullptr;
  return &state->entries[key].slot;
}

namespace {

// The control of the context's group whose current setting is setting.
const UiControlRecord* ControlShowing(UiDispatchContext* context, WORD setting) {
  const UiControlRecord* controls = nullptr;
  DWORD count = 0;
  if (context == nullptr || !ui_GetGroupTable(context->window, context->group, &controls, &count))
    return nullptr;
  for (DWORD i = 0; i < count; ++i)
    if (ui_GetCurrentKeyId(context->window, &controls[i]) == setting) return &controls[i];
  return nullptr;
}

}  // namespace

// Needs a control in the context's group that shows the setting now; its option index then picks
// the item from the shared list. An index of -1, for a value that matches no option, gives false.
bool ui_GetCurrentOptionItem(UiDispatchContext* context, WORD setting, const UiOptionItem** item) {
  const UiControlRecord* control = ControlShowing(context, setting);
  const UiOptionList* list =
      ui_FindOptionList(context != nullptr ? context->window : nullptr, setting);
  const INT index = control != nullptr ? ui_GetCurrentOptionIndex(context->window, control) : -1;
  if (item == nullptr || list == nullptr || index < 0 || static_cast<DWORD>(index) >= list->count)
    return false;
  *item = &list->items[index];
  return true;
}

// The name belongs to the option list, so copy it if it must survive a rebuild.
bool ui_GetCurrentOptionName(UiDispatchContext* context, WORD setting, LPCWSTR* name) {
  const UiOptionItem* item = nullptr;
  if (name == nullptr || !ui_GetCurrentOptionItem(context, setting, &item)) return false;
  *name = item->name;
  return true;
}

// Changes only the stored state. A policy bit still decides what ui_GetSettingDisplayState
// reports.
bool ui_SetSettingDisplayState(HWND window, WORD setting, WORD state) {
  UiOptionState* option = ui_FindOptionState(window, setting);
  if (option == nullptr) return false;
  option->whole.state = state;
  return true;
}

// Points into the option state, so it is lost when ui_RebuildOptionList recreates that state.
UiConflictState* ui_OptionStateItem(HWND window, WORD setting, INT item) {
  UiOptionState* option = ui_FindOptionState(window, setting);
  if (option == nullptr || item < 0 || item >= option->count) return nullptr;
  return &option->items[item];
}

bool ui_SetOptionItemState(HWND window, WORD setting, INT item, WORD state) {
  UiConflictState* conflict = ui_OptionStateItem(window, setting, item);
  if (conflict == nullptr) return false;
  conflict->state = state;
  return true;
}

// A control has no state of its own: it shows that of its current setting, so switching keys can
// change it.
bool ui_GetControlState(HWND window, const UiControlRecord* control, WORD* state, WORD* first) {
  const UiValueSlot* slot = ui_GetCurrentValueSlot(window, control);
  return slot != nullptr && ui_GetSettingDisplayState(window, slot->id, state, first);
}

// Makes a control show the same setting as another control. It works by setting id, as the two may
// list their keys in different orders: if the other shows a setting that is key 2 here, key 2
// becomes current.
bool ui_SyncKeyIndexFromControl(HWND window, const UiControlRecord* control, INT group,
                                INT otherControlId) {
  const UiControlRecord* other = ui_FindControlInGroup(window, group, otherControlId);
  const WORD setting = ui_GetCurrentKeyId(window, other);
  INT index = 0;
  // Nothing changes when the other control has no current setting or this one has no key for it.
  if (setting == 0 || !ui_FindValueKeyIndex(control, setting, &index)) return false;
  return ui_SetCurrentKeyIndex(window, control, index);
}
