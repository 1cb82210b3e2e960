// Font substitution (see fnt_subst.h). Scores are one byte per resident
// font and add up in 8-bit arithmetic, as the weights below were tuned for.
#include "render/fnt_subst.h"

#include "front/pdev.h"
#include "job/job_access.h"
#include "stores/pds.h"
#include "util/utl.h"

#include <ddmid.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace {

using Class = std::span<const char16_t* const>;
using Table = std::span<const Class>;

// Names that count as one design, Japanese faces with their vertical ("@")
// forms apart.
constexpr const char16_t* kMincho[] = {u"QV リョービ 本明朝-L", u"平成明朝", u"ＭＳ 明朝"};
constexpr const char16_t* kPMincho[] = {u"QV リョービ P本明朝-L", u"ＭＳ Ｐ明朝"};
constexpr const char16_t* kMinchoV[] = {u"@QV リョービ 本明朝-L", u"@平成明朝", u"@ＭＳ 明朝"};
constexpr const char16_t* kPMinchoV[] = {u"@QV リョービ P本明朝-L", u"@ＭＳ Ｐ明朝"};
constexpr const char16_t* kGothic[] = {u"QV リョービ ゴシック-B", u"平成角ゴシック",
                                       u"ＭＳ ゴシック"};
constexpr const char16_t* kPGothic[] = {u"QV リョービ Pゴシック-B", u"ＭＳ Ｐゴシック"};
constexpr const char16_t* kGothicV[] = {u"@QV リョービ ゴシック-B", u"@平成角ゴシック",
                                        u"@ＭＳ ゴシック"};
constexpr const char16_t* kPGothicV[] = {u"@QV リョービ Pゴシック-B", u"@ＭＳ Ｐゴシック"};
constexpr const char16_t* kSans[] = {u"Arial", u"CS Triumvirate", u"Helv", u"Helvetica",
                                     u"Swiss"};
constexpr const char16_t* kMono[] = {u"Courier New", u"CS Courier", u"Courier"};
constexpr const char16_t* kSerif[] = {u"Times New Roman", u"CS Times Roman", u"Tms Rmn",
                                      u"Times Roman",     u"TimesRoman",     u"Times",
                                      u"TmsRmn",          u"Varitimes",      u"Dutch",
                                      u"TimesNewRomanPS"};
constexpr const char16_t* kBookman[] = {u"Bookman Old Style", u"ITC Bookman", u"Bookman"};
constexpr const char16_t* kCentury[] = {u"Century", u"Classic"};
constexpr const char16_t* kSchoolbook[] = {u"Century Schoolbook", u"NewCenturySchlbk",
                                           u"NewCenturySchoolBook", u"New Century SchoolBook",
                                           u"CenturySchoolBook"};
constexpr const char16_t* kAntiqua[] = {u"Book Antiqua",      u"Modern",
                                        u"Bookman Antiqua",   u"Zapf Calligraphic",
                                        u"ZapfCalligraphic", u"Paratino"};

constexpr Class kTable0[] = {kMincho, kMinchoV, kGothic, kGothicV, kSans, kMono, kSerif};
constexpr Class kTable1[] = {kMincho,  kPMincho, kMinchoV, kPMinchoV, kGothic,
                             kPGothic, kGothicV, kPGothicV, kSans,    kMono,
                             kSerif,   kBookman, kCentury, kSchoolbook, kAntiqua};
constexpr Class kTable2[] = {kSans, kMono, kSerif};
// Indexed by the number given to fnt_SelectFontClassTable. The order of classes matters: the name
// step takes the first class with a matching entry, so moving one can change which fonts count as
// alike.
constexpr Table kTables[] = {kTable0, kTable1, kTable2};

// Faces declared swiss that look roman, and those that look modern.
constexpr const char16_t* kSwissRoman[] = {u"Century", u"Century Gothic", u"Colonna MT",
                                           u"Footlight MT Light", u"Garamond"};
constexpr const char16_t* kSwissModern[] = {u"Arial", u"Arial Black", u"Arial Narrow",
                                            u"Arial Rounded MT Bold", u"Kino MT"};

// Process-wide: the document start selects, every text call reads.
std::atomic<int> g_table{1};

Table Selected() { return kTables[g_table.load(std::memory_order_relaxed)]; }

constexpr DWORD kStackScores = 80;

// One byte per resident font, zeroed: on the stack for a short list.
class Scores {
 public:
  // Both buffers start zeroed, so the steps can simply add. If the allocation fails data_ stays
  // null, so Ok() has to be asked before any other use.
  explicit Scores(DWORD count) : count_(count) {
    if (count <= kStackScores) {
      data_ = stack_;
    } else {
      heap_ = static_cast<BYTE*>(GlobalAlloc(GPTR, count));
      data_ = heap_;
    }
  }
  ~Scores() {
    if (heap_ != nullptr) GlobalFree(heap_);
  }
  // data_ may point into the object's own stack_, and the heap block is freed by its owner, so a
  // plain copy would break both.
  Scores(const Scores&) = delete;
  Scores& operator=(const Scores&) = delete;

  bool Ok() const { return data_ != nullptr; }
  BYTE& operator[](DWORD i) { return data_[i]; }
  BYTE Top() const {
    BYTE top = 0;
    for (DWORD i = 0; i < count_; ++i)
      if (data_[i] > top) top = data_[i];
    return top;
  }
  // The first font holding the top score.
  LONG First() const {
    // Ties go to the lowest index. When all scores are 0 this gives font 0; -1 is left for an
    // empty list.
    const BYTE top = Top();
    for (DWORD i = 0; i < count_; ++i)
      if (data_[i] == top) return static_cast<LONG>(i);
    return -1;
  }

 private:
  DWORD count_;
  BYTE stack_[kStackScores] = {};
  BYTE* heap_ = nullptr;
  BYTE* data_ = nullptr;
};

const WCHAR* FaceOf(const IFIMETRICS* ifi) {
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
}

bool Empty(LPCWSTR text) { return text == nullptr || text[0] == 0; }

bool Listed(std::span<const char16_t* const> names, LPCWSTR face) {
  for (const char16_t* name : names)
    if (_wcsicmp(name, face) == 0) return true;
  return false;
}

// +16 for fonts of the top score whose character set suits the TrueType
// font's: both of the small sets (ANSI, default, symbol) or the same set.
void ScoreCharset(Scores& scores, DWORD count, FontSubstRecord* const* list, BYTE charSet) {
  // Taken once before the loop, so that points given to an early font do not raise the bar for
  // later ones of the same group.
  const BYTE top = scores.Top();
  for (DWORD i = 0; i < count; ++i) {
    if (scores[i] != top) continue;
    const BYTE resident = list[i]->charSet;
    if ((charSet < 3 && resident < 3) || (charSet >= 3 && resident >= 3 && charSet == resident))
      scores[i] = static_cast<BYTE>(scores[i] + 16);
  }
}

// Slant and weight, over the fonts of the top score.
void ScoreStyle(Scores& scores, DWORD count, FontSubstRecord* const* list, FONTOBJ* font,
                const IFIMETRICS* ifi) {
  const BYTE top = scores.Top();
  const bool italic = (font->flFontType & FO_SIM_ITALIC) || (ifi->fsSelection & FM_SEL_ITALIC);
  const LONG w = ifi->usWinWeight;
  for (DWORD i = 0; i < count; ++i) {
    if (scores[i] != top) continue;
    const bool upright = list[i]->style == 0;
    // The same slant earns 57, an upright font for an italic face 45, an italic font for an
    // upright face 0. A font no heavier than wanted gets 30 more, and each full 100 of weight
    // difference takes 1 from a base of 10. For an upright face of weight 700, upright fonts of
    // 400, 700 and 900 earn 94, 97 and 65.
    BYTE points = italic != upright ? 57 : italic ? 45 : 0;
    const LONG v = list[i]->weight;
    if (w >= v) points = static_cast<BYTE>(points + 30);
    points = static_cast<BYTE>(points - std::labs(w - v) / 100 + 10);
    // The earlier steps leave at most 41 and this one adds at most 97, so the sum fits a byte. New
    // weights must keep it so.
    scores[i] = static_cast<BYTE>(scores[i] + points);
  }
}

// The name step: the face's own name, then its class of the selected
// table. Vertical faces ("@") are compared with vertical fonts only.
void ScoreNameClass(Scores& scores, DWORD count, FontSubstRecord* const* list, LPCWSTR face) {
  const Class* klass = nullptr;
  for (const Class& c : Selected()) {
    for (const char16_t* entry : c) {
      if (fnt_PrefixEqual(entry, face) == 0) {
        klass = &c;
        break;
      }
    }
    if (klass != nullptr) break;
  }
  const bool vertical = face[0] == u'@';
  for (DWORD i = 0; i < count; ++i) {
    LPCWSTR name = list[i]->faceName;
    if (Empty(name) || (name[0] == u'@') != vertical) continue;
    // 4 for the face's own name, 2 for its class, 1 for merely agreeing on the "@". All fonts are
    // scored here, not just the leaders, but the points stay below the 16 of a character set and
    // cannot outweigh it.
    BYTE points = 1;
    if (_wcsicmp(name, face) == 0) {
      points = 4;
    } else if (klass != nullptr) {
      for (const char16_t* entry : *klass)
        if (fnt_PrefixEqual(entry, name) == 0) points = 2;
    }
    scores[i] = static_cast<BYTE>(scores[i] + points);
  }
}

// Pitch and family, over the fonts of the top score.
void ScoreFamily(Scores& scores, DWORD count, FontSubstRecord* const* list, LPCWSTR face,
                 const IFIMETRICS* ifi) {
  const BYTE top = scores.Top();
  const BYTE pitch = ifi->jWinPitchAndFamily & 0x03;
  const BYTE family = ifi->jWinPitchAndFamily & 0xF0;
  for (DWORD i = 0; i < count; ++i) {
    if (scores[i] != top) continue;
    const BYTE resident = list[i]->pitchAndFamily;
    // The two sides code pitch in opposite ways: bit 0 set means variable in the resident font,
    // while FIXED_PITCH is 1 in the metrics.
    const bool variable = (resident & 0x01) != 0;
    if ((variable && pitch == VARIABLE_PITCH) || (!variable && pitch == FIXED_PITCH))
      scores[i] = static_cast<BYTE>(scores[i] + 16);
    // Pitch outweighs family: for Arial, a variable swiss font earns 16 + 8 = 24, a variable
    // modern one 16 + 4 = 20 and a fixed swiss one 8.
    if ((resident & 0xF0) == family) scores[i] = static_cast<BYTE>(scores[i] + 8);
    if (family == FF_SWISS &&
        (((resident & 0xF0) == FF_ROMAN && Listed(kSwissRoman, face)) ||
         ((resident & 0xF0) == FF_MODERN && Listed(kSwissModern, face))))
      scores[i] = static_cast<BYTE>(scores[i] + 4);
  }
}

// Run before scoring, whose loops use the records without a null test. One bad record rejects the
// whole list.
bool ListUsable(DWORD count, FontSubstRecord* const* list) {
  if (count == 0 || list == nullptr) return false;
  for (DWORD i = 0; i < count; ++i)
    if (list[i] == nullptr || Empty(list[i]->faceName)) return false;
  return true;
}

}  // namespace

int fnt_SelectFontClassTable(int table) {
  if (table < 0 || table > 2) return 0;
  g_table.store(table, std::memory_order_relaxed);
  return 1;
}

// Request 1 gives the number of classes, request 2 a copy of one name that the caller must release
// with GlobalFree. An entry past the end of its class returns 1 with a null copy, so a caller can
// count up until then; a class past the table returns 0.
int fnt_GetClassEntry(int request, DWORD* count, DWORD klass, DWORD entry, LPWSTR* copy) {
  const Table table = Selected();
  if (request == 1) {
    if (count == nullptr) return 0;
    *count = static_cast<DWORD>(table.size());
    return 1;
  }
  if (request != 2 || copy == nullptr) return 0;
  *copy = nullptr;
  if (klass >= table.size()) return 0;
  const Class& c = table[klass];
  if (entry >= c.size()) return 1;
  const size_t bytes = (std::char_traits<char16_t>::length(c[entry]) + 1) * sizeof(WCHAR);
  *copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, bytes));
  if (*copy == nullptr) return 0;
  std::memcpy(*copy, c[entry], bytes);
  return 1;
}

// Compares over the length of the shorter name, whichever side it is on, so "Arial" matches "Arial
// Black". An empty string matches everything, so callers must skip empty names.
int fnt_PrefixEqual(LPCWSTR a, LPCWSTR b) {
  if (a == nullptr || b == nullptr) return -1;
  const size_t n = std::min(wcslen(a), wcslen(b));
  return _wcsnicmp(a, b, n) == 0 ? 0 : 1;
}

// Looks the face up in the printer's substitution table and starts every resident font of exactly
// that device name at 2. Character set, then slant and weight, choose among fonts sharing the
// name.
int fnt_LookupSubstTable(LPWSTR* table, FONTOBJ* font, LPCWSTR face, HANDLE printer, void*,
                         DWORD count, FontSubstRecord* const* list, LONG* index) {
  if (index != nullptr) *index = -1;
  if (table == nullptr || font == nullptr || face == nullptr || index == nullptr ||
      !ListUsable(count, list)) {
    return FNT_SUBST_FAILED;
  }
  // Loaded once and left in the caller's variable, where later calls find it.
  if (*table == nullptr) *table = pds_LoadFontSubTable(printer);
  if (*table == nullptr) return FNT_SUBST_FAILED;
  LPCWSTR device = utl_FindPairValue(*table, face);
  if (device == nullptr) return FNT_SUBST_NOT_FOUND;
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  if (ifi == nullptr) return FNT_SUBST_NO_METRICS;
  Scores scores(count);
  if (!scores.Ok()) return FNT_SUBST_NO_MEMORY;
  bool named = false;
  for (DWORD i = 0; i < count; ++i) {
    if (wcscmp(list[i]->faceName, device) == 0) {
      scores[i] = 2;
      named = true;
    }
  }
  if (!named) return FNT_SUBST_NOT_FOUND;
  const BYTE before = scores.Top();
  ScoreCharset(scores, count, list, ifi->jWinCharSet);
  // A suitable character set lifts the top from 2 to 18. An unchanged top means no named font
  // suits, and fnt_MatchDeviceFont may then score the whole list.
  if (scores.Top() == before) return FNT_SUBST_NOT_FOUND;
  ScoreStyle(scores, count, list, font, ifi);
  *index = scores.First();
  return FNT_SUBST_FOUND;
}

// Scores all resident fonts when the substitution table has no answer. From there only missing
// metrics or memory prevent a result, because First() picks a font even if nothing matched.
int fnt_MatchDeviceFont(LPWSTR* table, FONTOBJ* font, LPCWSTR face, HANDLE printer, void* unused,
                        DWORD count, FontSubstRecord* const* list, LONG* index) {
  const int looked = fnt_LookupSubstTable(table, font, face, printer, unused, count, list, index);
  // Errors must leave here too: the lookup has checked the list, face and index that the code
  // below uses unchecked.
  if (looked != FNT_SUBST_NOT_FOUND) return looked;
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  if (ifi == nullptr) return FNT_SUBST_NO_METRICS;
  Scores scores(count);
  if (!scores.Ok()) return FNT_SUBST_NO_MEMORY;
  // Stricter than ScoreCharset: sets 0 to 2 do not count as one here.
  for (DWORD i = 0; i < count; ++i)
    if (list[i]->charSet == ifi->jWinCharSet) scores[i] = 16;
  const BYTE b = scores.Top();
  bool familyStep = true;
  if (!Empty(face)) {
    ScoreNameClass(scores, count, list, face);
    const BYTE top = scores.Top();
    // Pitch and family matter only when no leading font matched by name or class. With b = 16, a
    // top of 20 or 18 skips that step, while 17 or 16 runs it.
    familyStep = top == b || top == static_cast<BYTE>(b + 1);
  }
  if (familyStep) ScoreFamily(scores, count, list, face, ifi);
  ScoreStyle(scores, count, list, font, ifi);
  *index = scores.First();
  return FNT_SUBST_FOUND;
}

// Returns 0 with *index set to the resident font to use, or left at -1 for no substitution; 1 when
// the job settings do not ask for it; -1 on failure.
int fnt_ChooseSubstituteFont(Pdev* pdev, FONTOBJ* font, LONG* index) {
  if (index == nullptr) return -1;
  *index = -1;
  if (pdev == nullptr || font == nullptr) return -1;
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  if (ifi == nullptr) return -1;
  if (pdev->deviceFontCount == 0 || pdev->substFonts == nullptr ||
      !(font->flFontType & FO_TYPE_TRUETYPE)) {
    return 0;
  }
  const WORD option = job_GetSettingWord(pdev, DDMID_TRUETYPE_OPTION);
  const WORD handling = job_GetSettingWord(pdev, DDMID_TRUETYPE_HANDLING);
  if (option != DMTT_SUBDEV || (handling != 0 && handling != 2)) return 1;
  const LPCWSTR face = FaceOf(ifi);
  const int looked = fnt_LookupSubstTable(&pdev->fontSubTable, font, face, pdev->printer, nullptr,
                                          pdev->deviceFontCount, pdev->substFonts, index);
  if (looked == FNT_SUBST_FOUND) return 0;
  if (looked != FNT_SUBST_NOT_FOUND) return -1;
  // Handling 2 accepts only fonts named by the substitution table, so finding none is a normal
  // result. Handling 0 goes on to scoring.
  if (handling == 2) return 0;
  if (fnt_MatchDeviceFont(&pdev->fontSubTable, font, face, pdev->printer, nullptr,
                          pdev->deviceFontCount, pdev->substFonts, index) == FNT_SUBST_FOUND) {
    return 0;
  }
  *index = -1;
  return -1;
}
