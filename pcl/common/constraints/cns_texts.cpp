// The texts of the conflict boxes: settings shown as name and value lines,
// built from the description's option names and from numbers with their
// units, filled into the templates of the resource container.
#include "constraints/cns_internal.h"

#include "description/ddd_db.h"
#include "ddmid.h"
#include "description/dm.h"
#include "util/utl.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// String table ids, looked up with LoadStringW in the module the caller passes. The templates are
// filled by position, so the argument order at each call has to match the text stored under the
// id.
constexpr UINT kIdsAllSuffix = 305;
constexpr UINT kIdsEmptyText = 306;
constexpr UINT kIdsMillimetres = 703;
constexpr UINT kIdsRange = 704;
constexpr UINT kIdsListLine = 706;
constexpr UINT kIdsSummaryLine = 707;
constexpr UINT kIdsUnusable = 708;
constexpr UINT kIdsLinkedOption = 709;
constexpr UINT kIdsImpossible = 710;
constexpr UINT kIdsAutoChanged = 711;
constexpr UINT kIdsAboutToChange = 712;
constexpr UINT kIdsWarnConflict = 701;
constexpr UINT kIdsAskConflict = 705;
constexpr UINT kIdsWarnNoValue = 724;
constexpr UINT kIdsAskNoValue = 725;
constexpr UINT kIdsNotAvailable = 4733;
constexpr UINT kIdsInches = 9247;
// Passed as id to cns_FormatConflictText, it asks for the joined lines without a surrounding
// template. It is negative, so it can't equal any of the ids above.
constexpr INT kLinesAlone = -3;

// Settings that never appear among the automatic changes, and among lists
// of settings.
constexpr WORD kNotAmongChanges[] = {DDMID_TEXT_AS_BLACK, DDMID_PATTERN_RESOLUTION,
                                     DDMID_XL_CLASS, 391};
// Differs from kNotAmongChanges only in the last entry: 391 is dropped from change lists but may
// show among settings, and 443 the other way round. AddSetting picks the list by its changes
// argument.
constexpr WORD kNotAmongSettings[] = {DDMID_TEXT_AS_BLACK, DDMID_PATTERN_RESOLUTION,
                                      DDMID_XL_CLASS, 443};

// Settings shown as numbers, with the divisor of each.
struct NumberSetting {
  // Both ends belong to the row, so a single setting repeats its id in first and last. The divisor
  // turns the stored unit into the shown one: with 10, a stored 125 reads "12.5".
  WORD first, last;
  LONG divisor;
};
// Rows are tried in order and the first one holding the id is used. An id covered here never
// reaches the switch in cns_FormatSettingText, so it is shown as a number and not by an option
// name.
constexpr NumberSetting kNumberSettings[] = {
    {DDMID_COPIES, DDMID_COPIES, 1},     {DDMID_ZOOM_PERCENT, DDMID_ZOOM_PERCENT, 1},
    {DDMID_BINDING_MARGIN, DDMID_BINDING_MARGIN_2, 10},
    {DDMID_BRIGHTNESS, DDMID_CONTRAST + 3, 1}, {DDMID_SHEETS_PER_SET, DDMID_SHEETS_PER_SET, 1},
};

// The paper settings of each bit of involvedPaperSettings, in list order.
struct PaperBit {
  WORD bit;
  WORD ddmid;
};
// InvolvedPaperLines walks this table from top to bottom, so moving a row moves its line in the
// message, and decides which lines get the space first when it runs short.
constexpr PaperBit kPaperBits[] = {
    {CNS_PAPER_BIT_PAPER_SIZE, DDMID_PAPER_SIZE},   {CNS_PAPER_BIT_OUTPUT_SIZE, DDMID_OUTPUT_SIZE},
    {CNS_PAPER_BIT_DEFAULT_SOURCE, DDMID_DEFAULT_SOURCE},
    {CNS_PAPER_BIT_SOURCE, DDMID_PAPER_SOURCE},     {CNS_PAPER_BIT_BIN_SOURCE, DDMID_BIN_SOURCE},
    {CNS_PAPER_BIT_OUTPUT_BIN, DDMID_OUTPUT_BIN},   {CNS_PAPER_BIT_SPECIAL_A, DDMID_SPECIAL_PAPER},
    {CNS_PAPER_BIT_SPECIAL_B, DDMID_SPECIAL_PAPER_2}, {CNS_PAPER_BIT_COVER_TRAY, DDMID_COVER_TRAY_2},
    {CNS_PAPER_BIT_END_TRAY, DDMID_END_SHEET_TRAY}, {CNS_PAPER_BIT_INSERT_TRAY, DDMID_INSERT_SHEET_TRAY},
    {CNS_PAPER_BIT_BANNER, DDMID_COVER_TRAY},
};

constexpr WORD kSourceFollowsDefault = 258;
constexpr WORD kNoDefaultSource = 15;
// The names of these two settings get the kIdsAllSuffix text appended when cns_FormatSettingText
// is asked for the name alone; their values are formatted like those of other settings.
constexpr WORD kFirstSettingOfPosition = 327;
constexpr WORD kSecondSettingOfPosition = 328;
// The value slot of this setting carries a pointer to a text, which is shown as it is instead of
// being looked up as an option.
constexpr WORD kOwnerText = 5129;

template <typename T, size_t N>
bool In(const T (&list)[N], WORD v) {
  for (const T& x : list)
    if (x == v) return true;
  return false;
}

// Gives an empty string for a null module or an id without a text. Most callers treat empty as
// failure, because a missing pattern can't be filled; a missing suffix simply adds nothing.
std::u16string Load(HMODULE module, UINT id) {
  WCHAR text[CNS_MESSAGE_CHARS] = {};
  if (module == nullptr || LoadStringW(module, id, text, CNS_MESSAGE_CHARS) <= 0) return {};
  return text;
}

// Cuts the text to capacity - 1 characters and always terminates it. Capacity must be at least 1:
// at 0 the subtraction would wrap to a huge size and lift the limit.
void Put(LPWSTR out, INT capacity, const std::u16string& text) {
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(capacity - 1));
  std::char_traits<char16_t>::copy(out, text.data(), n);
  out[n] = 0;
}

// An option or setting name cut at its first line break.
std::u16string OptionName(const SettingsContext* context, WORD ddmid, const ULONGLONG* value) {
  // A null value asks for the name of the setting itself, a non-null one for the name of that
  // option. The returned block belongs to this function, so it is copied into a string and
  // released at once. Empty means that no name was found.
  LPWSTR text = nullptr;
  if (ddd_GetOptionName(context->db->model, context->db->companion, ddmid, value, &text) !=
          DDD_OK ||
      text == nullptr)
    return {};
  std::u16string name = text;
  GlobalFree(text);
  const size_t cut = name.find_first_of(u"\r\n");
  if (cut != std::u16string::npos) name.resize(cut);
  return name;
}

LPWSTR Dup(const std::u16string& text) {
  // GPTR clears the block, so the extra character is already the terminator and only the text
  // itself is copied. The block passes to the caller, who releases it with GlobalFree.
  auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
  if (block != nullptr) std::char_traits<char16_t>::copy(block, text.data(), text.size());
  return block;
}

// Lines of a message, each setting once, held within a fixed size: a line
// that would not fit is left out whole.
class Lines {
 public:
  // The capacity counts characters of the joined text and doesn't include a terminator.
  explicit Lines(size_t capacity) : capacity_(capacity) {
    cns_InitIdList(&listed_, CNS_RELATED_LIST_SLOTS);
  }
  ~Lines() { cns_ClearIdList(&listed_); }
  // The list of ids is cleared in the destructor, so a copy would clear the same list twice;
  // objects are passed by reference instead.
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  bool Listed(WORD ddmid) const { return cns_ListHasId(&listed_, ddmid); }
  void Remember(WORD ddmid) { cns_AddIdToList(&listed_, ddmid); }
  // An empty line is skipped without being counted, which is how settings that are never shown
  // drop out. The limit is tested per line: with a capacity of 10 and 8 characters held, a line of
  // 3 is dropped, yet a later line of 2 still goes in.
  void Add(const std::u16string& line) {
    if (line.empty() || text_.size() + line.size() > capacity_) return;
    text_ += line;
    ++count_;
  }
  const std::u16string& Text() const { return text_; }
  int Count() const { return count_; }

 private:
  size_t capacity_;
  CnsIdList listed_;
  std::u16string text_;
  int count_ = 0;
};

// "\n\t<name> : <value>" of ddmid with value (null: the stored one).
bool NameValueLine(HMODULE module, const SettingsContext* context, WORD ddmid,
                   const ULONGLONG* value, const INT* units, std::u16string* line) {
  WCHAR out[CNS_NAME_CHARS * 2 + 8] = {};
  ULONGLONG stored = 0;
  // Without a given value the setting is read from the context, so the line shows what is in force
  // now. The local slot outlives the formatting call below, which is all that value needs.
  if (value == nullptr) {
    WORD type = 0;
    if (cns_ReadSetting(context, ddmid, &type, &stored) != 0) return false;
    value = &stored;
  }
  if (!cns_FormatNameValueLine(FALSE, module, context, out, ddmid, value, units)) return false;
  *line = out;
  return true;
}

// Adds a line of ddmid unless it is listed or left out.
bool AddSetting(Lines& lines, HMODULE module, const SettingsContext* context, WORD ddmid,
                const ULONGLONG* value, const INT* units, bool changes) {
  // A duplicate or excluded setting counts as success, since there is just nothing to add. False
  // is kept for settings that can't be read or formatted, and it makes the callers give up the
  // whole message.
  if (lines.Listed(ddmid) || (changes ? In(kNotAmongChanges, ddmid) : In(kNotAmongSettings, ddmid)))
    return true;
  std::u16string line;
  if (!NameValueLine(module, context, ddmid, value, units, &line)) return false;
  // Remembered before the line is added and whether or not it fits, so a setting whose line was
  // empty or too long isn't formatted again when another rule names it.
  lines.Remember(ddmid);
  lines.Add(line);
  return true;
}

// The actions of the listed kind-7 rules whose class passes keep.
bool RuleActionLines(Lines& lines, HMODULE module, const SettingsContext* context,
                     const CnsIdList& rules, const INT* units, int onlyClass = -1) {
  // With onlyClass at its default of -1, actions of every listed rule are taken; otherwise a rule
  // counts only if the class bits of its flags equal it. If two rules set the same setting, the
  // first in list order supplies the value shown.
  for (WORD r = 0; r < rules.count; ++r) {
    CnsRuleHolder rule(cns_ReadRule(context->db, DDD_KIND_CONDITION_RULE, rules.ids[r]));
    if (!rule) return false;
    if (onlyClass >= 0 && (rule->flags & CNS_RULE_CLASS_MASK) != onlyClass) continue;
    for (WORD a = 0; a < rule->actionCount; ++a) {
      const Condition& action = rule->actions[a];
      ULONGLONG slot = 0;
      if (action.value.value == nullptr) return false;
      if (action.value.type == VALTYPE_STRING) {
        // For a string the slot holds the pointer, not a copy of the text. It points into the
        // rule's data, so the holder has to stay alive until AddSetting has formatted the line.
        slot = reinterpret_cast<ULONGLONG>(action.value.value);
      } else {
        // At most 8 bytes are copied into a slot that starts at zero, so shorter values leave the
        // upper bytes zero and longer ones can't run past the slot.
        std::memcpy(&slot, action.value.value, std::min<size_t>(action.value.length, 8));
      }
      // The slot goes in by address because a placeholder in the rule is replaced there by the
      // actual value; formatting before this step would show the placeholder.
      if (cns_ResolveValuePlaceholder(context, action.ddmid, action.value.type, &slot) != 0)
        return false;
      if (!AddSetting(lines, module, context, action.ddmid, &slot, units, true)) return false;
    }
  }
  return true;
}

bool InvolvedPaperLines(Lines& lines, HMODULE module, const SettingsContext* context, WORD bits,
                        WORD changed, const INT* units) {
  for (const PaperBit& p : kPaperBits) {
    // The changed setting is left out because the message already names it together with its
    // proposed value.
    if ((bits & p.bit) == 0 || p.ddmid == changed) continue;
    if (!AddSetting(lines, module, context, p.ddmid, nullptr, units, false)) return false;
  }
  return true;
}

// The conditions that hold, group by group, of the listed kind-7 rules.
bool ConditionLines(Lines& lines, HMODULE module, const SettingsContext* context,
                    const SettingChange* change, const CnsIdList& rules, const INT* units) {
  // Unlike RuleActionLines, which shows the values a rule would set, this shows the stored values
  // that make the rule apply. Rules whose flags equal CNS_CLASS_AUTO add nothing here.
  for (WORD r = 0; r < rules.count; ++r) {
    CnsRuleHolder rule(cns_ReadRule(context->db, DDD_KIND_CONDITION_RULE, rules.ids[r]));
    if (!rule) return false;
    if (rule->flags == CNS_CLASS_AUTO) continue;
    bool ok = true;
    // The walk evaluates the groups with the proposed change in place and hands over each group
    // that holds. Its indexes point into the rule's own condition array. The callback returns 2
    // after a failed line, and ok carries the failure out as well, so either one ends the whole
    // message.
    const WORD walked = cns_WalkConditionGroups(
        CNS_MODE_CHECK, context, change, nullptr, rule.get(), [&](const CnsHeldGroup& group) {
          for (WORD k = 0; k < group.count && ok; ++k) {
            // A paper limit condition isn't shown as a name and value line, and the changed
            // setting is already named by the message around these lines.
            const Condition& c = rule->conditions[group.indexes[k]].condition;
            if (c.op == CNS_OP_PAPER_LIMITS || (change != nullptr && c.ddmid == change->ddmid))
              continue;
            ok = AddSetting(lines, module, context, c.ddmid, nullptr, units, false);
          }
          return ok ? WORD{0} : WORD{2};
        });
    if (walked != 0 || !ok) return false;
  }
  return true;
}

// The conflict lines of a check: the conditions that hold, then the
// papers involved.
bool ConflictLines(Lines& conflict, HMODULE module, const SettingsContext* context,
                   const SettingChange* change, const ConflictList* conflicts, LPCWSTR extraLine,
                   const INT* units) {
  // The order matters twice. Conditions come first in the text, and a paper setting already shown
  // by a condition isn't repeated. They also claim the limited space first, so the extra line and
  // the papers are likelier to be dropped. Callers check change with Usable beforehand, since it
  // is dereferenced below.
  if (!ConditionLines(conflict, module, context, change, conflicts->conditionRules, units))
    return false;
  if (extraLine != nullptr) conflict.Add(extraLine);
  return conflicts->involvedPaperSettings == 0 ||
         InvolvedPaperLines(conflict, module, context, conflicts->involvedPaperSettings,
                            change->ddmid, units);
}

bool ListLines(Lines& lines, HMODULE module, const SettingsContext* context, const WORD* ddmids,
               WORD count, const INT* units) {
  // A count of 0 means that the list ends at a zero id: {a, b, 0} gives two settings. Any other
  // count is taken literally, without looking for a zero. A null list gives no lines and still
  // succeeds.
  for (WORD i = 0; ddmids != nullptr && (count == 0 ? ddmids[i] != 0 : i < count); ++i) {
    if (!AddSetting(lines, module, context, ddmids[i], nullptr, units, false)) return false;
  }
  return true;
}

LPWSTR Message(HMODULE module, UINT id, std::initializer_list<std::u16string> arguments) {
  // The pointers refer to the strings in the argument list, which live until the call is over. At
  // most four may be given, as cns_LoadMessage refuses more. The returned block belongs to the
  // caller; null means that the text couldn't be built.
  std::vector<LPCWSTR> pointers;
  for (const std::u16string& a : arguments) pointers.push_back(a.c_str());
  LPWSTR text = nullptr;
  if (!cns_LoadMessage(module, &text, CNS_MESSAGE_CHARS, id, static_cast<INT>(pointers.size()),
                       pointers.data()))
    return nullptr;
  return text;
}

// Name of the changed setting and the text of its proposed value.
bool NameAndValue(HMODULE module, const SettingsContext* context, const SettingChange* change,
                  const INT* units, std::u16string* name, std::u16string* value) {
  // One buffer serves both texts, so the name is copied out before the value overwrites it. A
  // change without a value succeeds with an empty value text, and the callers choose their
  // template accordingly.
  WCHAR out[CNS_NAME_CHARS] = {};
  if (!cns_FormatSettingText(FALSE, module, context, out, change->ddmid, nullptr, units))
    return false;
  *name = out;
  value->clear();
  if (change->value == nullptr) return true;
  if (!cns_FormatSettingText(FALSE, module, context, out, change->ddmid, change->value, units))
    return false;
  *value = out;
  return true;
}

bool Usable(const SettingsContext* context, const SettingChange* change,
            const ConflictList* conflicts) {
  // Has to come before the helpers above, which dereference change and conflicts without a test of
  // their own.
  return cns_ContextComplete(context) && change != nullptr && conflicts != nullptr;
}

// What a message about a check names: its conflict lines, the setting's
// name and the proposed value's text.
bool ConflictParts(HMODULE module, const SettingsContext* context, const SettingChange* change,
                   const ConflictList* conflicts, const INT* units, Lines& conflict,
                   std::u16string* name, std::u16string* value) {
  // The && chain stops at the first failure, so ConflictLines and NameAndValue run only once
  // Usable has accepted the pointers.
  return Usable(context, change, conflicts) &&
         ConflictLines(conflict, module, context, change, conflicts, nullptr, units) &&
         NameAndValue(module, context, change, units, name, value);
}

}  // namespace

// Loads a template, fills in up to four texts and returns a block that the caller releases with
// GlobalFree. On failure *text is null, so callers can test the pointer alone. A capacity of 0 or
// less stands for CNS_MESSAGE_CHARS.
BOOL cns_LoadMessage(HMODULE module, LPWSTR* text, INT capacity, UINT id, INT count,
                     const LPCWSTR* arguments) {
  if (text == nullptr) return FALSE;
  *text = nullptr;
  if (capacity <= 0) capacity = CNS_MESSAGE_CHARS;
  if (module == nullptr || count < 0 || count > 4 || (count > 0 && arguments == nullptr))
    return FALSE;
  std::u16string pattern(static_cast<size_t>(capacity) + 1, u'\0');
  const int loaded = LoadStringW(module, id, pattern.data(), capacity);
  if (loaded <= 0) return FALSE;
  pattern.resize(static_cast<size_t>(loaded));
  // Two bytes per character plus 2 gives room for capacity + 1 characters, the size passed to the
  // formatting call below. Both have to change together.
  auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, static_cast<size_t>(capacity) * 2 + 2));
  if (block == nullptr) return FALSE;
  // Unused places and null arguments become empty texts, so a template that names more places than
  // were given still finds a valid string in each.
  LPCWSTR a[4] = {u"", u"", u"", u""};
  for (INT i = 0; i < count; ++i) a[i] = arguments[i] != nullptr ? arguments[i] : u"";
  // One text past the capacity tells a message that did not fit.
  const INT length = utl_FormatMessage(block, capacity + 1, pattern.c_str(), a[0], a[1], a[2], a[3]);
  // A message that reaches the limit is refused as a whole and its block released, so the user
  // never gets a text cut off in the middle.
  if (length >= capacity - 1) {
    GlobalFree(block);
    return FALSE;
  }
  *text = block;
  return TRUE;
}

namespace {

// Writes one value as text into out, which must hold CNS_NAME_CHARS characters. A string value is
// copied as it stands and the divisor is ignored. Types outside the switch fail and leave out
// empty.
BOOL FormatNumberImpl(BOOL whole, LPWSTR out, LONG divisor, WORD type, const void* value,
                      bool padded) {
  if (out == nullptr || value == nullptr) return FALSE;
  out[0] = 0;
  if (type == VALTYPE_STRING) {
    Put(out, CNS_NAME_CHARS, static_cast<LPCWSTR>(value));
    return TRUE;
  }
  bool isSigned = false;
  LONGLONG number = 0;
  switch (type) {
    case VALTYPE_SHORT:
    case VALTYPE_LONG:
    case VALTYPE_FONTLONG:
      isSigned = true;
      [[fallthrough]];
    case VALTYPE_WORD:
    case VALTYPE_DWORD:
    case VALTYPE_BYTE: {
      ULONGLONG slot = 0;
      // Copies just the bytes that the type uses: 1, 2 or 4. Reading more could run past a
      // caller's smaller variable. The rest of the slot stays zero, and dm_SlotToNumber then turns
      // it into a number according to the type.
      std::memcpy(&slot, value, type == VALTYPE_BYTE ? 1
                                : (type == VALTYPE_SHORT || type == VALTYPE_WORD) ? 2
                                                                                  : 4);
      dm_SlotToNumber(type, slot, &number);
      break;
    }
    default:
      return FALSE;
  }
  if (divisor <= 1) {
    wsprintfW(out, isSigned ? u"%ld" : u"%lu", static_cast<long>(number));
    return TRUE;
  }
  // Whole numbers drop the fraction instead of rounding: 129 with divisor 10 gives "12", and -15
  // gives "-1".
  if (whole) {
    wsprintfW(out, isSigned ? u"%ld" : u"%lu", static_cast<long>(number / divisor));
    return TRUE;
  }
  // The sign is taken off and printed separately, because the quotient alone would lose it: -5
  // with divisor 10 has quotient 0 and must read "-0.5". The 64-bit number also lets -2147483648
  // be negated without overflow.
  const bool negative = number < 0;
  const ULONGLONG magnitude = static_cast<ULONGLONG>(negative ? -number : number);
  const unsigned long quotient = static_cast<unsigned long>(magnitude / divisor);
  const unsigned long remainder = static_cast<unsigned long>(magnitude % divisor);
  std::u16string zeros;
  if (padded) {
    int digits = 0;
    // Counts the decimal places of the divisor, 2 for 100, and fills a shorter remainder with
    // zeros. 105 with divisor 100 leaves remainder 5, one digit, so one zero is put in front and
    // the text is "1.05". With divisor 10 there is never anything to fill.
    for (LONG d = divisor; d >= 10; d /= 10) ++digits;
    int remainderDigits = 1;
    for (unsigned long r = remainder; r >= 10; r /= 10) ++remainderDigits;
    while (static_cast<int>(zeros.size()) + remainderDigits < digits) zeros += u'0';
  }
  WCHAR text[CNS_NAME_CHARS] = {};
  wsprintfW(text, u"%s%lu.%s%lu", negative ? u"-" : u"", quotient, zeros.c_str(), remainder);
  Put(out, CNS_NAME_CHARS, text);
  return TRUE;
}

}  // namespace

// Prints the remainder without leading zeros. For the divisors in kNumberSettings, 1 and 10, the
// result is the same as that of cns_FormatScaledNumber.
BOOL cns_FormatNumber(BOOL wholeNumbers, LPWSTR out, LONG divisor, WORD type, const void* value) {
  return FormatNumberImpl(wholeNumbers, out, divisor, type, value, false);
}

// The variant for divisors of 100 and more, where the place of each digit after the point has to
// be kept.
BOOL cns_FormatScaledNumber(BOOL wholeNumbers, LPWSTR out, LONG divisor, WORD type,
                            const void* value) {
  return FormatNumberImpl(wholeNumbers, out, divisor, type, value, true);
}

// Width and length come in tenths of a millimetre. unitOptions[0] chooses inches when it isn't
// zero, and unitOptions[1] then chooses one decimal instead of two. The out buffer must hold
// CNS_NAME_CHARS characters.
BOOL cns_FormatUserPaperSize(HMODULE module, LPWSTR out, LONG width, LONG length,
                             const INT* unitOptions) {
  if (out == nullptr || unitOptions == nullptr) return FALSE;
  out[0] = 0;
  WCHAR w[16] = {}, l[16] = {};
  std::u16string pattern;
  if (unitOptions[0] != 0) {
    pattern = Load(module, kIdsInches);
    // The pairs hold pointers to w and l, not copies of the arrays, so writing through text fills
    // the buffers used after the loop.
    for (auto [dimension, text] : {std::pair{width, w}, std::pair{length, l}}) {
      const UINT h = static_cast<UINT>(utl_TenthMmToHundredthInch(dimension));
      // Hundredths of an inch are split by whole-number division, and the one-decimal form cuts
      // off the last digit: 827 gives "8.2" here and "8.27" below. The %02u below keeps the zero,
      // so that 805 reads "8.05".
      if (unitOptions[1] != 0) {
        wsprintfW(text, u"%u.%u", h / 100, (h % 100) / 10);
      } else {
        wsprintfW(text, u"%u.%02u", h / 100, h % 100);
      }
    }
  } else {
    pattern = Load(module, kIdsMillimetres);
    // Dividing by 10 gives whole millimetres with the fraction cut off: 2100 becomes "210" and
    // 2159 becomes "215".
    wsprintfW(w, u"%u", static_cast<UINT>(width) / 10);
    wsprintfW(l, u"%u", static_cast<UINT>(length) / 10);
  }
  if (pattern.empty()) return FALSE;
  WCHAR text[CNS_MESSAGE_CHARS] = {};
  wsprintfW(text, pattern.c_str(), w, l);
  Put(out, CNS_NAME_CHARS, text);
  return TRUE;
}

BOOL cns_FormatSourceSizeRange(HMODULE module, DescriptionDb* db, LPWSTR out, WORD kind, WORD id) {
  if (out == nullptr) return FALSE;
  out[0] = 0;
  LONG minW = 0, maxW = 0, minL = 0, maxL = 0;
  // Result 7 is a success with empty text, so a caller can append out without a special case.
  // Other results than 0 are failures.
  const WORD range = cns_GetSourceSizeRange(db, kind, id, &minW, &maxW, &minL, &maxL);
  if (range == 7) return TRUE;  // no range: no text
  if (range != 0) return FALSE;
  const std::u16string pattern = Load(module, kIdsRange);
  if (pattern.empty()) return FALSE;
  WCHAR a[12], b[12], c[12], d[12];
  // The pattern receives smallest width, largest width, smallest length and largest length in this
  // order, each in whole millimetres. No unit options are taken, so the range is never given in
  // inches.
  wsprintfW(a, u"%u", static_cast<UINT>(minW) / 10);
  wsprintfW(b, u"%u", static_cast<UINT>(maxW) / 10);
  wsprintfW(c, u"%u", static_cast<UINT>(minL) / 10);
  wsprintfW(d, u"%u", static_cast<UINT>(maxL) / 10);
  WCHAR text[CNS_MESSAGE_CHARS] = {};
  wsprintfW(text, pattern.c_str(), a, b, c, d);
  Put(out, CNS_NAME_CHARS, text);
  return TRUE;
}

// Gives the setting's name when value is null, otherwise the text of that value. The out buffer
// must hold CNS_NAME_CHARS characters and is emptied first, so a failure after that leaves no old
// text. Values come from the caller and need not be the stored ones.
BOOL cns_FormatSettingText(BOOL ranges, HMODULE module, const SettingsContext* context,
                           LPWSTR out, WORD ddmid, const ULONGLONG* value,
                           const INT* unitOptions) {
  if (out == nullptr || !cns_ContextComplete(context)) return FALSE;
  out[0] = 0;
  std::u16string text;
  if (value == nullptr) {
    text = OptionName(context, ddmid, nullptr);
    if (text.empty()) return FALSE;
    if (ddmid == kFirstSettingOfPosition || ddmid == kSecondSettingOfPosition)
      text += Load(module, kIdsAllSuffix);
    Put(out, CNS_NAME_CHARS, text);
    return TRUE;
  }
  WORD storedType = 0;
  ULONGLONG stored = 0;
  for (const NumberSetting& row : kNumberSettings) {
    if (ddmid < row.first || ddmid > row.last) continue;
    // The setting is read only for its type, which tells how to interpret the caller's value; the
    // stored number itself isn't shown.
    if (cns_ReadSetting(context, ddmid, &storedType, &stored) != 0) return FALSE;
    return cns_FormatNumber(FALSE, out, row.divisor, storedType, value);
  }
  // Paper sizes, sources and bins are compared by the low 16 bits of the slot, while OptionName
  // still gets the full value.
  const WORD code = static_cast<WORD>(*value & 0xFFFF);
  WCHAR extra[CNS_NAME_CHARS] = {};
  switch (ddmid) {
    case DDMID_PAPER_SIZE:
    case DDMID_OUTPUT_SIZE:
      if (ddmid == DDMID_OUTPUT_SIZE && code == OUTPUT_SIZE_SAME_AS_PAPER) {
        text = OptionName(context, ddmid, value);
        break;
      }
      if (dm_IsUserPaperCode(code)) {
        // A user-defined paper has its name in a setting of its own, found by adding the slot
        // number to DDMID_FIRST_USER_PAPER_NAME. The text is that name followed by the formatted
        // dimensions, in millimetres when no unit options are given.
        const INT slot = dm_UserPaperSlotFromCode(code);
        WORD type = 0;
        ULONGLONG name = 0;
        LONG width = 0, length = 0;
        if (cns_ReadSetting(context, static_cast<WORD>(DDMID_FIRST_USER_PAPER_NAME + slot), &type,
                            &name) != 0 ||
            type != VALTYPE_STRING || !cns_GetUserPaperSize(context, code, &width, &length))
          return FALSE;
        static constexpr INT kMillimetres[2] = {0, 0};
        if (!cns_FormatUserPaperSize(module, extra, width, length,
                                     unitOptions != nullptr ? unitOptions : kMillimetres))
          return FALSE;
        text = std::u16string(reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(name))) + extra;
      } else {
        text = OptionName(context, ddmid, value);
      }
      break;
    case DDMID_DEFAULT_SOURCE:
    case DDMID_PAPER_SOURCE:
    case DDMID_BIN_SOURCE:
    case DDMID_OUTPUT_BIN: {
      text = OptionName(context, ddmid, value);
      // Each exempt code counts only for its own setting: code 15 has no range as a default
      // source, but as a paper source it would still be looked up.
      const bool noRange = (ddmid == DDMID_DEFAULT_SOURCE && code == kNoDefaultSource) ||
                           (ddmid == DDMID_PAPER_SOURCE && code == kSourceFollowsDefault);
      if (ranges && !noRange) {
        const WORD kind = ddmid == DDMID_OUTPUT_BIN ? DDD_KIND_BIN_TABLE : DDD_KIND_SOURCE_TABLE;
        if (!cns_FormatSourceSizeRange(module, context->db, extra, kind, code)) return FALSE;
        text += extra;
      }
      break;
    }
    case kOwnerText: {
      const auto* own = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(*value));
      // A null pointer and an empty text are treated alike, so that the line doesn't end in
      // nothing after the name.
      text = own != nullptr && own[0] != 0 ? std::u16string(own) : Load(module, kIdsEmptyText);
      break;
    }
    default:
      text = OptionName(context, ddmid, value);
      break;
  }
  // Cuts the finished text, which matters for user paper names, owner texts and loaded patterns;
  // names from OptionName were already cut. A line break left inside would split one setting over
  // two lines of the box.
  const size_t cut = text.find_first_of(u"\r\n");
  if (cut != std::u16string::npos) text.resize(cut);
  Put(out, CNS_NAME_CHARS, text);
  return TRUE;
}

BOOL cns_FormatNameValueLine(BOOL ranges, HMODULE module, const SettingsContext* context,
                             LPWSTR out, WORD ddmid, const ULONGLONG* value,
                             const INT* unitOptions) {
  if (out == nullptr) return FALSE;
  out[0] = 0;
  // Name and value each get a buffer of their own, since both go into the pattern together. The
  // out buffer must be large enough for both and the pattern's own characters; NameValueLine
  // allows 8 characters beyond two full names.
  WCHAR name[CNS_NAME_CHARS] = {}, shown[CNS_NAME_CHARS] = {};
  if (!cns_FormatSettingText(ranges, module, context, name, ddmid, nullptr, unitOptions) ||
      !cns_FormatSettingText(ranges, module, context, shown, ddmid, value, unitOptions))
    return FALSE;
  // TRUE with an empty out tells this apart from a failure: Lines::Add ignores the empty line and
  // the message goes on without it.
  if (name[0] == u'!') return TRUE;  // a setting that is never shown
  const std::u16string pattern = Load(module, kIdsListLine);
  if (pattern.empty()) return FALSE;
  wsprintfW(out, pattern.c_str(), name, shown);
  return TRUE;
}

// Works like cns_FormatNameValueLine for the stored value, but returns a block of its own from the
// kIdsSummaryLine template, which the caller releases with GlobalFree.
BOOL cns_FormatSettingLine(LPWSTR* text, HMODULE module, const SettingsContext* context,
                           WORD ddmid, const INT* unitOptions) {
  if (text == nullptr) return FALSE;
  *text = nullptr;
  WORD type = 0;
  ULONGLONG stored = 0;
  if (!cns_ContextComplete(context) || cns_ReadSetting(context, ddmid, &type, &stored) != 0)
    return FALSE;
  WCHAR name[CNS_NAME_CHARS] = {}, shown[CNS_NAME_CHARS] = {};
  if (!cns_FormatSettingText(FALSE, module, context, name, ddmid, nullptr, unitOptions) ||
      !cns_FormatSettingText(FALSE, module, context, shown, ddmid, &stored, unitOptions))
    return FALSE;
  const LPCWSTR arguments[] = {name, shown};
  return cns_LoadMessage(module, text, CNS_MESSAGE_CHARS, kIdsSummaryLine, 2, arguments);
}

// Builds the text of a box that either asks or only warns. The asking form also lists what the
// rules would change. promptLine1 goes after the conditions and promptLine2 after the changes;
// both obey the size limits of Lines and are dropped if they don't fit.
LPWSTR cns_FormatConflictDialogText(BOOL question, HMODULE module, const SettingsContext* context,
                                    const SettingChange* change, const ConflictList* conflicts,
                                    LPCWSTR promptLine1, LPCWSTR promptLine2,
                                    const INT* unitOptions) {
  if (!Usable(context, change, conflicts)) return nullptr;
  Lines conflict(CNS_CONFLICT_LINE_CHARS), changes(CNS_CHANGE_LINE_CHARS);
  if (!ConflictLines(conflict, module, context, change, conflicts, promptLine1, unitOptions))
    return nullptr;
  if (question) {
    if (!RuleActionLines(changes, module, context, conflicts->conditionRules, unitOptions))
      return nullptr;
    if (promptLine2 != nullptr) changes.Add(promptLine2);
  }
  std::u16string name, value;
  if (!NameAndValue(module, context, change, unitOptions, &name, &value)) return nullptr;
  if (question) {
    // Without a proposed value the template has one place fewer: the conflict lines move from the
    // third argument to the second, which is why separate ids are used instead of an empty value.
    return change->value != nullptr
               ? Message(module, kIdsAskConflict, {name, value, conflict.Text(), changes.Text()})
               : Message(module, kIdsAskNoValue, {name, conflict.Text(), changes.Text()});
  }
  return change->value != nullptr
             ? Message(module, kIdsWarnConflict, {name, value, conflict.Text()})
             : Message(module, kIdsWarnNoValue, {name, conflict.Text()});
}

LPWSTR cns_FormatImpossibleText(HMODULE module, const SettingsContext* context,
                                const SettingChange* change, const ConflictList* conflicts,
                                const INT* unitOptions) {
  Lines conflict(CNS_CONFLICT_LINE_CHARS);
  std::u16string name, value;
  if (!ConflictParts(module, context, change, conflicts, unitOptions, conflict, &name, &value))
    return nullptr;
  return Message(module, kIdsImpossible, {name, conflict.Text()});
}

LPWSTR cns_FormatUnusableValueText(HMODULE module, const SettingsContext* context,
                                   const SettingChange* change, const ConflictList* conflicts,
                                   const INT* unitOptions) {
  if (!Usable(context, change, conflicts)) return nullptr;
  UINT id = 0;
  // Only statuses 10 to 13 have a text here: 10 and 11 share one, 12 and 13 the other. Any other
  // status returns null, so null doesn't necessarily mean an error.
  if (conflicts->status == 10 || conflicts->status == 11) id = kIdsUnusable;
  if (conflicts->status == 12 || conflicts->status == 13) id = kIdsNotAvailable;
  if (id == 0) return nullptr;
  std::u16string name, value;
  if (!NameAndValue(module, context, change, unitOptions, &name, &value)) return nullptr;
  return Message(module, id, {name, value});
}

LPWSTR cns_FormatLinkedOptionText(HMODULE module, const SettingsContext* context,
                                  const SettingChange* change, const ConflictList* conflicts,
                                  const INT* unitOptions) {
  if (!Usable(context, change, conflicts)) return nullptr;
  Lines changes(CNS_CHANGE_LINE_CHARS);
  if (!RuleActionLines(changes, module, context, conflicts->conditionRules, unitOptions))
    return nullptr;
  std::u16string name, value;
  if (!NameAndValue(module, context, change, unitOptions, &name, &value)) return nullptr;
  // The first condition on the binding edge or the staple setting names
  // the position the change moves.
  for (WORD r = 0; r < conflicts->conditionRules.count; ++r) {
    CnsRuleHolder rule(
        cns_ReadRule(context->db, DDD_KIND_CONDITION_RULE, conflicts->conditionRules.ids[r]));
    if (!rule) return nullptr;
    for (WORD c = 0; c < rule->conditionCount; ++c) {
      const WORD ddmid = rule->conditions[c].condition.ddmid;
      if (ddmid != DDMID_BINDING_EDGE && ddmid != DDMID_STAPLE) continue;
      WORD type = 0;
      ULONGLONG current = 0;
      if (cns_ReadSetting(context, ddmid, &type, &current) != 0) return nullptr;
      const std::u16string option = OptionName(context, ddmid, &current);
      return Message(module, kIdsLinkedOption, {name, value, option, changes.Text()});
    }
  }
  return nullptr;
}

LPWSTR cns_FormatChangeListText(HMODULE module, const SettingsContext* context,
                                const WORD* ddmids, WORD count, const INT* unitOptions) {
  if (!cns_ContextComplete(context)) return nullptr;
  Lines lines(CNS_CONFLICT_LINE_CHARS);
  // An empty list gives null instead of a box that announces no changes. The same happens when
  // every setting was excluded or is never shown.
  if (!ListLines(lines, module, context, ddmids, count, unitOptions) || lines.Count() == 0)
    return nullptr;
  return Message(module, kIdsAboutToChange, {lines.Text()});
}

LPWSTR cns_FormatAutoChangeText(HMODULE module, const SettingsContext* context,
                                const SettingChange* change, const ConflictList* conflicts,
                                const INT* unitOptions) {
  if (!Usable(context, change, conflicts)) return nullptr;
  // No settings are passed along, so the notice is built from the rule actions alone and is null
  // when they give no lines.
  return cns_FormatAutoChangeNotice(module, context, conflicts, nullptr, 0, unitOptions);
}

LPWSTR cns_FormatAutoChangeNotice(HMODULE module, const SettingsContext* context,
                                  const ConflictList* conflicts, const WORD* ddmids, WORD count,
                                  const INT* unitOptions) {
  if (!cns_ContextComplete(context) || (ddmids == nullptr && count > 0)) return nullptr;
  Lines changes(CNS_CHANGE_LINE_CHARS);
  // Rule actions go in before the listed settings. A setting found in both therefore shows the
  // value the rule sets, and its second mention is skipped as a duplicate. Only rules of class
  // CNS_CLASS_AUTO_NOTICE are used.
  if (conflicts != nullptr && !RuleActionLines(changes, module, context, conflicts->conditionRules,
                                               unitOptions, CNS_CLASS_AUTO_NOTICE))
    return nullptr;
  // Here a count of 0 means no settings at all; unlike ListLines, this loop doesn't look for a
  // zero at the end.
  for (WORD i = 0; i < count; ++i)
    if (!AddSetting(changes, module, context, ddmids[i], nullptr, unitOptions, true))
      return nullptr;
  if (changes.Count() == 0) return nullptr;
  return Message(module, kIdsAutoChanged, {changes.Text()});
}

LPWSTR cns_FormatSettleRefusal(HMODULE module, const SettingsContext* context,
                               const SettingChange* change, WORD ruleSetting, WORD rule,
                               const INT* unitOptions) {
  if (!cns_ContextComplete(context) || change == nullptr) return nullptr;
  CnsRuleHolder read(cns_ReadRule(context->db, DDD_KIND_CONDITION_RULE, rule));
  if (!read) return nullptr;
  // The setting the rule hangs on and those its conditions read, as they
  // stand, but the one the change is for.
  Lines conflict(CNS_CONFLICT_LINE_CHARS);
  // Marking the changed setting as listed makes AddSetting pass over it, both as ruleSetting and
  // in any condition, without a test at each place.
  conflict.Remember(change->ddmid);
  if (!AddSetting(conflict, module, context, ruleSetting, nullptr, unitOptions, false))
    return nullptr;
  // Goes through all conditions of the rule without evaluating them, so settings from conditions
  // that don't hold are named too, unlike in ConditionLines.
  for (WORD c = 0; c < read->conditionCount; ++c) {
    const Condition& condition = read->conditions[c].condition;
    if (condition.op == CNS_OP_PAPER_LIMITS) continue;
    if (!AddSetting(conflict, module, context, condition.ddmid, nullptr, unitOptions, false))
      return nullptr;
  }
  std::u16string name, value;
  if (!NameAndValue(module, context, change, unitOptions, &name, &value)) return nullptr;
  return Message(module, kIdsWarnConflict, {name, value, conflict.Text()});
}

LPWSTR cns_FormatConflictText(HMODULE module, const SettingsContext* context, INT id,
                              const WORD* ddmids, WORD count, const INT* unitOptions) {
  if (!cns_ContextComplete(context)) return nullptr;
  Lines lines(CNS_CONFLICT_LINE_CHARS);
  if (!ListLines(lines, module, context, ddmids, count, unitOptions) || lines.Count() == 0)
    return nullptr;
  // Both ways return a block that the caller releases with GlobalFree. Any id other than
  // kLinesAlone is taken as the id of a template with one place for the lines.
  if (id == kLinesAlone) return Dup(lines.Text());
  return Message(module, static_cast<UINT>(id), {lines.Text()});
}

LPWSTR cns_FormatConflictSummary(HMODULE module, const SettingsContext* context,
                                 const SettingChange* change, const ConflictList* conflicts,
                                 const INT* unitOptions) {
  Lines conflict(CNS_CONFLICT_LINE_CHARS);
  std::u16string name, value;
  if (!ConflictParts(module, context, change, conflicts, unitOptions, conflict, &name, &value))
    return nullptr;
  // The lines come as "\n\t<name> : <value>": one line joins them with "; ".
  std::u16string summary = name + u": " + value;
  std::u16string rest = conflict.Text();
  size_t at = 0;
  bool first = true;
  // Each line start is replaced in turn, the first by the verb and the others by a separator:
  // "\n\tSize : A4\n\tTray : 2" after "Duplex: On" becomes "Duplex: On conflicts with Size : A4;
  // Tray : 2". The inserted texts contain no line start, so searching from the beginning each time
  // still comes to an end.
  while ((at = rest.find(u"\n\t")) != std::u16string::npos) {
    rest.erase(at, 2);
    rest.insert(at, first ? u" conflicts with " : u"; ");
    first = false;
  }
  summary += rest;
  // A rule without conditions names nothing else: its own text says why.
  if (first && conflicts->conditionRules.count > 0) {
    CnsRuleHolder rule(
        cns_ReadRule(context->db, DDD_KIND_CONDITION_RULE, conflicts->conditionRules.ids[0]));
    if (rule && rule->text != nullptr && rule->text[0] != 0)
      summary += std::u16string(u" (") + rule->text + u")";
  }
  return Dup(summary);
}
