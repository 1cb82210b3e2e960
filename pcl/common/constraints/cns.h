// Option constraints: every value a setting is about to take is checked
// against the description's rules (condition rules, kind 7, and transition
// rules, kind 8, attached to settings and options), the paper-size checks
// those rules ask for, and a few built-in special settings. A check fills a
// ConflictList; its conflict class decides what the user interface does
// (accept, accept with automatic changes, ask, warn, refuse), and the
// resolution functions carry that out.
//
// Answers of this layer are decision codes (CNS_KEEP 3, CNS_WRITTEN 4,
// CNS_ACCEPT 9, CNS_REFUSE 10, CNS_FOLLOW_UP 11) or small statuses (0 done,
// 1 bad argument or failed read, 2 out of memory or evaluation error), as
// each function says. Blocks handed out are GlobalAlloc memory; the caller
// frees them (cns_FreeConflictList for a ConflictList).
#pragma once

#include <platform/win32.h>

#include "description/ddd_db.h"
#include "setstore.h"

// ---- Decision codes ----------------------------------------------------
inline constexpr WORD CNS_KEEP = 3;        // keep the old value
inline constexpr WORD CNS_WRITTEN = 4;     // written with the automatic changes
inline constexpr WORD CNS_ACCEPT = 9;      // write the value (and the changes)
inline constexpr WORD CNS_REFUSE = 10;     // the change is refused
inline constexpr WORD CNS_FOLLOW_UP = 11;  // a follow-up is needed (see kinds)

// Follow-up kinds of cns_CheckSpecialRule.
inline constexpr WORD CNS_FOLLOW_RESOLVE = 1;
inline constexpr WORD CNS_FOLLOW_RANGE = 2;
inline constexpr WORD CNS_FOLLOW_STAMP_LIMIT = 3;
inline constexpr WORD CNS_FOLLOW_RESOLVE_THEN_FIT = 4;

// Statuses of the checks.
inline constexpr WORD CNS_OK = 0;
inline constexpr WORD CNS_FAILED = 1;
inline constexpr WORD CNS_ERROR = 2;  // out of memory or an evaluation error

// Answers of the comparisons (cns_CompareTyped and the operators).
inline constexpr WORD CNS_HOLDS = 9;
inline constexpr WORD CNS_DOES_NOT_HOLD = 10;
inline constexpr WORD CNS_UNSUPPORTED = 11;
inline constexpr WORD CNS_NO_VALUE = 6;
inline constexpr WORD CNS_TYPE_MISMATCH = 7;
inline constexpr WORD CNS_UNKNOWN_TYPE = 8;

// Conflict classes a rule records (what each makes the user interface do is
// cns_ResolveByRule's table).
inline constexpr WORD CNS_CLASS_NONE = 0;
inline constexpr WORD CNS_CLASS_FORBIDDEN = 1;  // refused without a message
inline constexpr WORD CNS_CLASS_WARN = 2;
inline constexpr WORD CNS_CLASS_ASK = 3;
inline constexpr WORD CNS_CLASS_AUTO = 4;  // automatic changes, silently
inline constexpr WORD CNS_CLASS_ASK_LINKED = 5;
inline constexpr WORD CNS_CLASS_UNAVAILABLE = 6;
inline constexpr WORD CNS_CLASS_IMPOSSIBLE = 7;
inline constexpr WORD CNS_CLASS_ASK_OR_REFUSE = 8;
inline constexpr WORD CNS_CLASS_AUTO_NOTICE = 9;  // automatic changes, then a notice

// Modes of a check (they reach the rule engine, which skips rules by them).
inline constexpr WORD CNS_MODE_CHECK = 0;
inline constexpr WORD CNS_MODE_RESOLVE_DEFAULTS = 1;
inline constexpr WORD CNS_MODE_ENFORCE = 2;
inline constexpr WORD CNS_MODE_RESET_PAGE = 3;

// Rule flags.
inline constexpr WORD CNS_RULE_CLASS_MASK = 0x00FF;
inline constexpr WORD CNS_RULE_SKIP_IN_ENFORCE = 0x0100;
inline constexpr WORD CNS_RULE_SKIP_IN_RESOLVE = 0x0200;
inline constexpr WORD CNS_RULE_ACTION_KIND_MASK = 0x3C00;
inline constexpr WORD CNS_RULE_ACTION_KIND_SHIFT = 10;

// Condition connectors (link bytes).
inline constexpr BYTE CNS_LINK_AND = 1;
inline constexpr BYTE CNS_LINK_OR = 2;
inline constexpr BYTE CNS_LINK_END = 3;
inline constexpr BYTE CNS_LINK_END_2 = 4;

// Condition operators.
inline constexpr BYTE CNS_OP_EQUAL = 1;
inline constexpr BYTE CNS_OP_NOT_EQUAL = 2;
inline constexpr BYTE CNS_OP_GREATER = 3;        // R > S
inline constexpr BYTE CNS_OP_GREATER_EQUAL = 4;  // R >= S
inline constexpr BYTE CNS_OP_LESS = 5;           // R < S
inline constexpr BYTE CNS_OP_LESS_EQUAL = 6;     // R <= S
inline constexpr BYTE CNS_OP_TRAY_FIT = 7;
inline constexpr BYTE CNS_OP_BIN_FIT = 8;
inline constexpr BYTE CNS_OP_PAPER_LIMITS = 9;
inline constexpr BYTE CNS_OP_TRAY_FIT_AS_IS = 10;
inline constexpr BYTE CNS_OP_TRAY_FIT_TURNED = 11;
inline constexpr BYTE CNS_OP_TRAY_FIT_EITHER = 12;

// Bits of the paper-related settings in a conflict.
inline constexpr WORD CNS_PAPER_BIT_PAPER_SIZE = 0x1;      // 8
inline constexpr WORD CNS_PAPER_BIT_OUTPUT_SIZE = 0x2;     // 262
inline constexpr WORD CNS_PAPER_BIT_DEFAULT_SOURCE = 0x4;  // 13
inline constexpr WORD CNS_PAPER_BIT_SOURCE = 0x8;          // 265
inline constexpr WORD CNS_PAPER_BIT_BIN_SOURCE = 0x10;     // 389
inline constexpr WORD CNS_PAPER_BIT_OUTPUT_BIN = 0x20;     // 266
inline constexpr WORD CNS_PAPER_BIT_SPECIAL_A = 0x40;      // 410
inline constexpr WORD CNS_PAPER_BIT_SPECIAL_B = 0x80;      // 411
inline constexpr WORD CNS_PAPER_BIT_COVER_TRAY = 0x100;    // 407
inline constexpr WORD CNS_PAPER_BIT_END_TRAY = 0x200;      // 408
inline constexpr WORD CNS_PAPER_BIT_INSERT_TRAY = 0x400;   // 409
inline constexpr WORD CNS_PAPER_BIT_BANNER = 0x800;        // 333

// ---- ID lists and the ConflictList (cns_list.cpp) -----------------------

// Inline capacities of the lists.
inline constexpr WORD CNS_RULE_LIST_SLOTS = 8;
inline constexpr WORD CNS_RELATED_LIST_SLOTS = 20;
inline constexpr WORD CNS_INVOLVED_LIST_SLOTS = 5;
inline constexpr WORD CNS_MAX_INLINE_SLOTS = 20;

// A growable list of 16-bit identifiers: while count <= inlineCapacity the
// ids point at the inline slots, past it at a block of its own (grown 5 at
// a time). Never copy one by assignment: cns_CopyIdList gives the copy its
// own storage.
struct CnsIdList {
  WORD count;
  WORD inlineCapacity;
  WORD* ids;
  WORD slots[CNS_MAX_INLINE_SLOTS];
};

// Points the list at its slots with that inline capacity (at most 20),
// count 0.
void cns_InitIdList(CnsIdList* list, WORD inlineCapacity);
// Frees a grown block and empties the list (its capacity stays).
void cns_ClearIdList(CnsIdList* list);
// 1 for a null list; 0 added or already present; 2 when the list must grow
// and cannot (it keeps what it had).
WORD cns_AddIdToList(CnsIdList* list, WORD value);
// Adds count values one by one; stops at the first error and answers it.
WORD cns_AddIdsToList(CnsIdList* list, const WORD* values, WORD count);
// Adds value to a 0-terminated array of capacity entries when it is not
// yet there and fewer than capacity - 1 are used. 1 added, 0 not.
WORD cns_AddIdToZeroList(WORD* array, WORD capacity, WORD value);
// 1 when value is among the list's entries.
BOOL cns_ListHasId(const CnsIdList* list, WORD value);
// target := source with storage of its own; 2 out of memory (target then
// empty), 1 null arguments.
WORD cns_CopyIdList(CnsIdList* target, const CnsIdList* source);

// The outcome of one check.
struct ConflictList {
  WORD status;                 // the conflict class (0 none)
  WORD involvedPaperSettings;  // CNS_PAPER_BIT_* of the papers in conflict
  CnsIdList conditionRules;    // kind-7 rules that fired (positions)
  CnsIdList transitionRules;   // kind-8 rules that fired
  CnsIdList relatedSettings;   // DDMIDs whose value can change the outcome
};

// Rule list selectors.
inline constexpr WORD CNS_CONDITION_RULES = 0;
inline constexpr WORD CNS_TRANSITION_RULES = 1;

// A new empty list, or null when out of memory.
ConflictList* cns_CreateConflictList();
// Frees the list and its grown blocks: 1, or 0 for null.
WORD cns_FreeConflictList(ConflictList* list);
// Frees the grown blocks and empties every field.
void cns_ClearConflictList(ConflictList* list);
// target := source, every grown list with storage of its own. 0, 1 null
// arguments, 2 out of memory (target then cleared).
WORD cns_CopyConflictList(ConflictList* target, const ConflictList* source);
// Adds a rule number to conditionRules (CNS_CONDITION_RULES) or
// transitionRules (CNS_TRANSITION_RULES); cns_AddIdToList's answers.
WORD cns_AddRuleToConflictList(ConflictList* list, WORD selector, WORD rule);
// Raises the list's status to class when its priority is higher.
void cns_RaiseConflictClass(ConflictList* list, WORD conflictClass);
// The priority of a class (0 for a class not in the table; 100 for 0).
INT cns_ConflictPriority(WORD conflictClass);

// ---- Settings and changes (cns_values.cpp) ------------------------------

// What every check reads the settings through.
struct SettingsContext {
  DescriptionDb* db;
  SettingsBuffer* settings;
  PrinterData* printerData;
};

// A proposed change: value points at a 64-bit value slot (the number in its
// low bytes; for a text, type 6, the slot holds the text's address); null
// stands for the setting's current value.
struct SettingChange {
  WORD ddmid;
  WORD valueType;
  const ULONGLONG* value;
};

// Compares S (setting) with R (rule value), both of type, under op:
// CNS_HOLDS, CNS_DOES_NOT_HOLD, CNS_UNSUPPORTED; CNS_NO_VALUE for a
// missing value, CNS_TYPE_MISMATCH for two types, CNS_UNKNOWN_TYPE.
WORD cns_CompareTyped(BYTE op, WORD settingType, const void* setting, WORD ruleType,
                      const void* rule);
// CNS_ACCEPT when the change's value equals the current one, CNS_REFUSE when
// it differs, 1 when the current value cannot be read.
WORD cns_CompareWithCurrent(const SettingsContext* context, const SettingChange* change);
// Writes the change with dm_SetValue in the size of its type. 0, or 1 for
// a type without a size or a refused write.
WORD cns_WriteChange(const SettingsContext* context, const SettingChange* change);

// ---- The rule engine (cns_rules.cpp) ------------------------------------

// Evaluates the kind-7 (selector CNS_CONDITION_RULES) or kind-8 rules named
// by a setting or option record. recording 1: fired rules and the highest
// class go into conflicts; recording 0: their actions are written at once
// and the DDMIDs written collected in changed. involved (optional)
// collects the settings the fired groups rest on. 0; 1 on a missing
// argument, an unreadable rule or a failed action; 2 when a list cannot
// grow.
WORD cns_EvaluateRules(WORD mode, BOOL recording, WORD selector, HANDLE printer,
                       const SettingsContext* context, const SettingChange* change,
                       ConflictList* conflicts, const DescriptionRecord* record, CnsIdList* changed,
                       CnsIdList* involved);

// Writes the actions of a rule (placeholders -32768 and -32767 resolved to
// defaults). 3 no actions, 4 all written, 1 failure, 2 a list cannot grow.
WORD cns_ApplyRuleActions(const SettingsContext* context, const DescriptionRecord* rule,
                          CnsIdList* changed);

// ---- Paper checks (cns_paper.cpp) ---------------------------------------

// Width and length of a user-defined paper code in 0.1 mm. 1, 0 otherwise.
BOOL cns_GetUserPaperSize(const SettingsContext* context, WORD code, LONG* width, LONG* length);
// Width and length of any paper code. 1, 0 on failure.
BOOL cns_GetPaperDimensions(const SettingsContext* context, WORD code, LONG* width, LONG* length);
// Printable width and length of a paper code: 0, 1 on failure.
WORD cns_GetPrintableArea(const SettingsContext* context, WORD code, LONG* width, LONG* length);
// Size range of a source (kind 5) or bin (kind 6) table: 0; 1 failure or
// another kind; 7 when the table names no range (its keys lack 262).
WORD cns_GetSourceSizeRange(DescriptionDb* db, WORD kind, WORD id, LONG* minWidth, LONG* maxWidth,
                            LONG* minLength, LONG* maxLength);

// ---- Checking a change (cns_check.cpp) ----------------------------------

// Checks a proposed value (value null: the current one) of ddmid. filter:
// optional 0-terminated DDMIDs the check is limited to. involved: optional
// receiver of a 0-terminated DDMID block (GlobalFree; null when empty).
// optionSelector 1 evaluates the rules of the setting record itself. 0
// done (conflicts says what was found), 1 bad argument or failed read,
// 2 out of memory or an evaluation error.
WORD cns_CheckChange(WORD mode, HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                     PrinterData* printerData, const WORD* filter, WORD ddmid, WORD valueType,
                     const ULONGLONG* value, ConflictList* conflicts, WORD** involved,
                     WORD optionSelector);
// 0 when none of the count settings is in a class-1 conflict with its
// current value, 1 when one is, 2 on error.
WORD cns_RecheckSettings(HANDLE printer, const SettingsContext* context, const WORD* ddmids,
                         WORD count);

// ---- The gate over the whole settings (cns_gate.cpp) ---------------------
// A condition rule names a combination its setting's option must not meet.
// Checked as a change is made, it holds only in that order; the gate finds
// every rule that holds over the settings as they stand, whatever order
// they were made in, and settles them: a rule with actions that leave the
// settings that must stay (the change just made, the printer's own) takes
// its actions (those the model makes on its own, classes 4 and 9, before
// those it would ask about), else the setting it hangs on goes back to its
// default (or the first of its options the rules let it take). What cannot
// be settled so is refused.

// Which rules the gate looks at: those of the document's settings (their
// conditions may read the printer's), or those of the printer's own
// (the device sheet). The printer's settings never change in a document.
inline constexpr WORD CNS_GATE_DOCUMENT = 0;
inline constexpr WORD CNS_GATE_PRINTER = 1;

// A condition rule that holds: the setting whose current option (or own
// record) names it, the rule's number and its class.
struct CnsHeldRule {
  WORD setting;
  WORD rule;
  WORD ruleClass;
};
inline constexpr WORD CNS_HELD_RULE_SLOTS = 32;

// The rules of scope that hold over the settings as they stand (a rule
// whose actions all hold already counts as met), at most capacity of them
// in *count. 0; 1 missing arguments or a failed read; 2 an evaluation error.
WORD cns_FindHeldRules(HANDLE printer, const SettingsContext* context, WORD scope,
                       CnsHeldRule* held, WORD capacity, WORD* count);

// What settling did: every setting written, those a notice names (all but
// what silent rules, class 4, wrote), and the rule that could not be
// settled (blockedSetting 0 when every rule was).
struct CnsSettlement {
  CnsIdList changed;
  CnsIdList told;
  WORD blockedSetting;
  WORD blockedRule;
};
// Empties a settlement (its lists take inline capacity 20); frees grown
// lists when cleared.
void cns_InitSettlement(CnsSettlement* settlement);
void cns_ClearSettlement(CnsSettlement* settlement);

// Settles the rules of scope that hold, never writing the kept settings (or,
// in a document, the printer's): step by step, a step whose way on settles
// nothing taken back and the next tried. The context holds whole buffers.
// CNS_OK when none holds any more (what was written is in the settlement);
// CNS_REFUSE when no way settles them (the settings are as they were); 1
// missing arguments or a failed read or write; 2 an evaluation error.
WORD cns_SettleRules(HANDLE printer, const SettingsContext* context, WORD scope, const WORD* kept,
                     WORD keptCount, CnsSettlement* settlement);

// ---- Settling a job's settings (cns_settle.cpp) ---------------------------
// The one settling every road takes before a job's settings are handed on:
// the print command's options, a change on a sheet and the sheet's
// opening, DocumentPropertiesW without a sheet, a device context made or
// reset and the start of a job. Its result is carried whole: every setting
// it wrote is in the settlement, and settled settings settle to nothing.

// A value a setting held before the user (or the settling) moved it.
struct CnsLeftValue {
  WORD ddmid;
  LONG value;
};
// What the user decided. chosen: the settings the user chose (the command's
// options, a sheet's last change with what its own rules brought; none for
// a kept DEVMODE): they never yield. left: values the user moved settings
// away from: what the model's own rules changed on entering them (a rule of
// the option that moves a setting from one value to another) is taken back
// where that setting still holds what the rule wrote and was not chosen.
// takeBackSettled: so are the values the settling itself moves settings
// away from (a sheet that remembers what each change brought takes them
// back itself).
struct CnsJobChoice {
  const WORD* chosen;
  WORD chosenCount;
  const CnsLeftValue* left;
  WORD leftCount;
  BOOL takeBackSettled;
};

// Settles the settings of scope for the choice (null: nothing chosen):
// the values left are taken back, the gate settles every rule that holds
// keeping what was chosen (and the medium lying in the tray the job is fed
// from), and the settings that follow others follow (dmDefaultSource the
// driver's paper source). CNS_OK with every setting written in
// settlement->changed and those a notice names in settlement->told;
// CNS_REFUSE when what was chosen cannot be kept (the settings are as they
// were; blockedSetting and blockedRule name the rule); 1 missing arguments
// or a failed read or write; 2 an evaluation error.
WORD cns_SettleJob(HANDLE printer, const SettingsContext* context, WORD scope,
                   const CnsJobChoice* choice, CnsSettlement* settlement);

// Why cns_SettleJob refuses a choice: the settings the settling never
// writes (in a document the printer's own, and the medium in the tray the
// job is fed from) that a condition rule reads and whose other value would
// let the choice be settled, in DDMID order, at most capacity in *count.
// CNS_OK, CNS_FAILED for missing arguments, CNS_ERROR out of memory.
WORD cns_FindFixedObstacles(HANDLE printer, const SettingsContext* context, WORD scope,
                            const CnsJobChoice* choice, WORD* ids, WORD capacity, WORD* count);

// Replaces an action's placeholder value (types 2 and 3 only): -32768 by
// the default of ddmid, -32767 by the default paper size. 0 done or nothing
// to do, 1 when the default cannot be read.
WORD cns_ResolveValuePlaceholder(const SettingsContext* context, WORD ddmid, WORD type,
                                 ULONGLONG* slot);

// Items of the stamp pages that the checks treat like settings.
inline constexpr WORD CNS_ITEM_ADD_STAMP = 0x9001;
inline constexpr WORD CNS_ITEM_STAMP_PAGE = 0x9002;
inline constexpr WORD CNS_ITEM_STAMP_CHOICE = 0x9003;

// The built-in special settings: sets the list's status and adds their
// dependents to involved (optional). 6 for a DDMID that is not special;
// 0 done; 1 a failed read or a value of the wrong type; 2 out of memory.
WORD cns_CheckSpecialSetting(HANDLE printer, const SettingsContext* context, WORD ddmid,
                             WORD valueType, const ULONGLONG* value, ConflictList* conflicts,
                             CnsIdList* involved);

// ---- Conflict and setting texts (cns_texts.cpp) --------------------------
// Texts come from the string table of the resource container (module).
// unitOptions: {1 sizes in inches, 1 inches with one decimal}. Builders
// answer a new text (GlobalFree) or null when a setting, a record or a
// template cannot be read.

// Characters of the fixed texts.
inline constexpr INT CNS_NAME_CHARS = 128;
inline constexpr INT CNS_CONFLICT_LINE_CHARS = 512;
inline constexpr INT CNS_CHANGE_LINE_CHARS = 516;
inline constexpr INT CNS_MESSAGE_CHARS = 1024;

// Loads template id (at most capacity characters; 0 or less: 1024) and
// fills its positional placeholders with the count texts. 1 with a new
// text in *text, 0 (and null) when it cannot be loaded or does not fit.
BOOL cns_LoadMessage(HMODULE module, LPWSTR* text, INT capacity, UINT id, INT count,
                     const LPCWSTR* arguments);

// A number of type with divisor: "%d"-like with divisor 1, whole quotients
// with wholeNumbers, else quotient and remainder ("-0.5"). Scaled pads the
// remainder to the divisor's digits. out holds CNS_NAME_CHARS. 1, or 0 for
// a type without a number form.
BOOL cns_FormatNumber(BOOL wholeNumbers, LPWSTR out, LONG divisor, WORD type, const void* value);
BOOL cns_FormatScaledNumber(BOOL wholeNumbers, LPWSTR out, LONG divisor, WORD type,
                            const void* value);

// The text of ddmid's value (value null: the setting's own name) into out
// (CNS_NAME_CHARS). ranges adds the size ranges of sources and bins.
BOOL cns_FormatSettingText(BOOL ranges, HMODULE module, const SettingsContext* context, LPWSTR out,
                           WORD ddmid, const ULONGLONG* value, const INT* unitOptions);
// "\n\t<name> : <value>" (string 706) into out (CNS_NAME_CHARS * 2 + 8);
// an empty line for a setting whose name begins with "!". 1/0.
BOOL cns_FormatNameValueLine(BOOL ranges, HMODULE module, const SettingsContext* context,
                             LPWSTR out, WORD ddmid, const ULONGLONG* value,
                             const INT* unitOptions);
// "<name>: <stored value>" (string 707) as a new text.
BOOL cns_FormatSettingLine(LPWSTR* text, HMODULE module, const SettingsContext* context, WORD ddmid,
                           const INT* unitOptions);
// A user paper's size (strings 703 and 9247) into out (CNS_NAME_CHARS).
BOOL cns_FormatUserPaperSize(HMODULE module, LPWSTR out, LONG width, LONG length,
                             const INT* unitOptions);
// The size range of a source (kind 5) or bin (kind 6) table (string 704).
BOOL cns_FormatSourceSizeRange(HMODULE module, DescriptionDb* db, LPWSTR out, WORD kind, WORD id);

// The lines of the conflict and of the automatic changes of a check.
LPWSTR cns_FormatConflictDialogText(BOOL question, HMODULE module, const SettingsContext* context,
                                    const SettingChange* change, const ConflictList* conflicts,
                                    LPCWSTR promptLine1, LPCWSTR promptLine2,
                                    const INT* unitOptions);
LPWSTR cns_FormatImpossibleText(HMODULE module, const SettingsContext* context,
                                const SettingChange* change, const ConflictList* conflicts,
                                const INT* unitOptions);
LPWSTR cns_FormatUnusableValueText(HMODULE module, const SettingsContext* context,
                                   const SettingChange* change, const ConflictList* conflicts,
                                   const INT* unitOptions);
LPWSTR cns_FormatLinkedOptionText(HMODULE module, const SettingsContext* context,
                                  const SettingChange* change, const ConflictList* conflicts,
                                  const INT* unitOptions);
// The settings about to change (string 712); null when none is listed.
LPWSTR cns_FormatChangeListText(HMODULE module, const SettingsContext* context, const WORD* ddmids,
                                WORD count, const INT* unitOptions);
// The automatic changes of the class-9 rules that fired (string 711).
LPWSTR cns_FormatAutoChangeText(HMODULE module, const SettingsContext* context,
                                const SettingChange* change, const ConflictList* conflicts,
                                const INT* unitOptions);
// The notice of settings changed automatically (string 711): the changes
// of the class-9 rules conflicts names (null: none), then each of the
// count listed settings with its stored value; null when nothing is listed.
LPWSTR cns_FormatAutoChangeNotice(HMODULE module, const SettingsContext* context,
                                  const ConflictList* conflicts, const WORD* ddmids, WORD count,
                                  const INT* unitOptions);
// Why a change is refused when the rules it brings about cannot be settled
// (string 701): the change's name and value, and the settings of that rule
// (the one it hangs on and those its conditions read, as they stand) but
// the changed one.
LPWSTR cns_FormatSettleRefusal(HMODULE module, const SettingsContext* context,
                               const SettingChange* change, WORD ruleSetting, WORD rule,
                               const INT* unitOptions);
// The lines of the listed settings (count 0: 0-terminated); with id -3 the
// lines alone, else template id with them.
LPWSTR cns_FormatConflictText(HMODULE module, const SettingsContext* context, INT id,
                              const WORD* ddmids, WORD count, const INT* unitOptions);
// One line naming a check's conflict: the value, then each condition that
// holds with its stored value ("Paper Source: Tray 2; Optional Paper Tray:
// Not Installed"). For messages outside the property sheets.
LPWSTR cns_FormatConflictSummary(HMODULE module, const SettingsContext* context,
                                 const SettingChange* change, const ConflictList* conflicts,
                                 const INT* unitOptions);

// ---- Resolution and conflict boxes (cns_resolve.cpp) ---------------------
// The boxes are owned by the page window, carry string 265 as caption and
// are built with the unit options of the sheet session (unitOptions); a
// missing unit options makes a box function fail without a box.

// A prompt prepared before a conflict is resolved: two lines the boxes add
// and the changes written after an accepted change (each value slot in
// values; texts point at empty).
struct TextPrompt {
  LPWSTR firstLine;
  LPWSTR secondLine;
  WORD changeCount;
  SettingChange* changes;
  ULONGLONG* values;
};
// Frees what a TextPrompt holds and empties it.
void cns_FreeTextPrompt(TextPrompt* prompt);

// What the user interface does with a checked change, by conflict class:
// CNS_ACCEPT (write), CNS_KEEP, CNS_REFUSE, or 1 (refused without a box).
WORD cns_ResolveByRule(HWND window, const SettingsContext* context, const SettingChange* change,
                       const TextPrompt* prompt, const ConflictList* conflicts,
                       const INT* unitOptions);
// Writes the actions of the listed rules, read by their ids (selector 1:
// kind 7, 0: kind 8). CNS_WRITTEN when some rule had actions, CNS_KEEP when
// none had, 1 when a rule cannot be read or an action fails.
WORD cns_ApplyChangeLists(WORD selector, const SettingsContext* context, CnsIdList* changed,
                          WORD ruleCount, const WORD* rules);
// Writes each change in order. CNS_WRITTEN, CNS_KEEP for none, the write's
// status when one fails, 1 for missing arguments or a full list.
WORD cns_ApplyChangeSet(const SettingsContext* context, CnsIdList* changed, WORD count,
                        const SettingChange* changes);
// The notice of the class-9 changes; always CNS_WRITTEN.
WORD cns_ShowAutoChangeNotice(HWND window, const SettingsContext* context,
                              const SettingChange* change, const ConflictList* conflicts,
                              const INT* unitOptions);
// Before defaults are restored: asks about the listed settings. 0 OK or
// nothing to list, 8 Cancel, 1 failure or missing arguments.
WORD cns_ConfirmAutoChanges(HWND window, DescriptionDb* db, SettingsBuffer* settings,
                            PrinterData* printerData, const WORD* ddmids, WORD count,
                            const INT* unitOptions);

// The boxes: 0 shown (OK), 1 Cancel or no text (cns_AskChangeList: 8
// Cancel, 0 OK or no text).
WORD cns_WarnConflict(HWND window, const SettingsContext* context, const SettingChange* change,
                      const TextPrompt* prompt, const ConflictList* conflicts,
                      const INT* unitOptions);
WORD cns_AskConflict(HWND window, const SettingsContext* context, const SettingChange* change,
                     const TextPrompt* prompt, const ConflictList* conflicts,
                     const INT* unitOptions);
WORD cns_WarnUnusableValue(HWND window, const SettingsContext* context, const SettingChange* change,
                           const ConflictList* conflicts, const INT* unitOptions);
WORD cns_AskLinkedOption(HWND window, const SettingsContext* context, const SettingChange* change,
                         const ConflictList* conflicts, const INT* unitOptions);
WORD cns_WarnImpossible(HWND window, const SettingsContext* context, const SettingChange* change,
                        const ConflictList* conflicts, const INT* unitOptions);
WORD cns_AskChangeList(HWND window, const SettingsContext* context, const WORD* ddmids, WORD count,
                       const INT* unitOptions);
WORD cns_NotifyAutoChanges(HWND window, const SettingsContext* context, const SettingChange* change,
                           const ConflictList* conflicts, const INT* unitOptions);

// ---- The second check of a change (cns_second_check.cpp) ------------------

// Which second check a change passes, by setting.
inline constexpr WORD CNS_SECOND_NOTHING = 0x1;
inline constexpr WORD CNS_SECOND_UNFLAGGED_B = 0x2;
inline constexpr WORD CNS_SECOND_RESOLVE = 0x4;
inline constexpr WORD CNS_SECOND_RANGE = 0x8;
inline constexpr WORD CNS_SECOND_STAMPS = 0x10;
inline constexpr WORD CNS_SECOND_TEXT_PROMPT = 0x20;
inline constexpr WORD CNS_SECOND_SCALED_FIT = 0x40;
inline constexpr WORD CNS_SECOND_FINISHING = 0x80;

// The flags used for a change of ddmid: the row's B when a value is given
// and B lacks 0x2, else A (no row: A 4, B 2, so 4 either way).
WORD cns_GetSecondCheckFlags(WORD ddmid, BOOL hasValue);

// What a range check tells the range box.
struct RangeMessage {
  WCHAR messageText[128];  // empty: the setting's own name is shown
  INT shownMinimum;
  INT shownMaximum;
  WORD valueType;
  DWORD wholeNumbers;  // 1: bounds shown as whole numbers (bound / divisor)
  WORD shownDivisor;
  WORD displayFlags;  // set by the caller: CNS_RANGE_*
  DWORD displayUnit;  // set by the caller: 1 inches
  INT decimalPlaces;  // set by the caller
};
inline constexpr WORD CNS_RANGE_SCALE = 0x1;
inline constexpr WORD CNS_RANGE_INCHES = 0x2;
inline constexpr WORD CNS_RANGE_BUILT_IN = 0x4;

// The second check of a change by its flags: CNS_ACCEPT, CNS_FOLLOW_UP with
// the kind in *followUp (CNS_FOLLOW_*), CNS_KEEP (nothing to write), 1
// failure or unknown flags. *followUp is set to 1 first.
WORD cns_CheckSpecialRule(HANDLE printer, const SettingsContext* context,
                          const SettingChange* change, ConflictList* conflicts, WORD flags,
                          WORD* followUp, RangeMessage* range);
// CNS_ACCEPT in range; CNS_FOLLOW_UP (kind 2, range filled) outside;
// CNS_KEEP without a value; 1 failure.
WORD cns_CheckValueRange(const SettingsContext* context, const SettingChange* change,
                         ConflictList* conflicts, WORD* followUp, RangeMessage* range);
WORD cns_CheckStampLimit(HANDLE printer, const SettingsContext* context,
                         const SettingChange* change, ConflictList* conflicts, WORD* followUp);
// Prepares the prompt that clears the stamp (settings 296 and 321). 0 done
// or not needed, 1 failure or another setting.
WORD cns_CheckTextDependency(HANDLE printer, const SettingsContext* context,
                             const SettingChange* change, TextPrompt* prompt);
// 0, 1 when the stamp text cannot be read, 2 out of memory (prompt empty).
WORD cns_BuildTextPrompt(SettingsBuffer* settings, PrinterData* printerData, TextPrompt* prompt);
// Whether a scaled poster still fits the output paper: 0 fits or does not
// apply, 13 or 14 does not (others: a new 0-terminated list of the other
// settings involved, GlobalFree), 1 failure.
WORD cns_CheckScaledFit(const SettingsContext* context, const SettingChange* change, WORD** others);
// Shows the scaled-fit message when needed: CNS_ACCEPT to go on, CNS_KEEP
// when the box could not be built, 1 failure.
WORD cns_ApplyScaledFit(HWND window, const SettingsContext* context, const SettingChange* change,
                        const INT* unitOptions);
// The range box: 0 shown, 1 no text.
WORD cns_ShowConflictMessage(HWND window, const SettingsContext* context, WORD divisor,
                             DWORD wholeNumbers, WORD ddmid, const RangeMessage* range,
                             WORD valueType, INT minimum, INT maximum, const INT* unitOptions);
// String 700 with the label (the range's own text or ddmid's name) and the
// bounds.
LPWSTR cns_FormatRangeMessage(HMODULE module, const SettingsContext* context, WORD divisor,
                              DWORD wholeNumbers, WORD ddmid, const RangeMessage* range,
                              WORD valueType, INT minimum, INT maximum, const INT* unitOptions);
// Lines of the listed settings in the message of kind (low nibble 0-3,
// bit 0x2 without name and value, bit 0x10 an OK box only).
LPWSTR cns_FormatConflictMessage(HMODULE module, const SettingsContext* context, WORD kind,
                                 const SettingChange* change, const WORD* ddmids,
                                 const INT* unitOptions);
// 0 OK, 1 otherwise.
WORD cns_ShowScaledFitMessage(HWND window, const SettingsContext* context, WORD kind,
                              const SettingChange* change, const WORD* ddmids,
                              const INT* unitOptions);
