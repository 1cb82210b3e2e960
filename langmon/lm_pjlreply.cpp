// PJL replies: the reply table, the field, variable and section handlers,
// and the rule that gives up a reply that never completes. Every read of
// the text is bounded by its length; NUL bytes are ordinary bytes.
#include "lm_pjlreply.h"

#include "lm_jobstat.h"
#include "lm_jobwrap.h"
#include "lm_port.h"
#include "lm_publish.h"
#include "lm_status.h"
#include "lm_stsblock.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

using Text = std::string_view;
constexpr size_t npos = Text::npos;
constexpr char kFormFeed = '\f';

// Declared ahead because LmPjlParser, which has to stand outside the unnamed namespace, keeps a
// pointer to its current row.
struct ReplyRow;

}  // namespace

// State kept between two calls of LmHandlePjlReply, since a reply may arrive in pieces. While
// `state` is partial and `row` is set, Dispatch hands the next text straight to that row's
// handler, without looking for a prefix again. The scratch value is filled by a START or END line
// and handed over by the NAME line that gives the job its id.
struct LmPjlParser {
  // Set when the last call ended partial outside a discard; EntryList clears it as soon as it gets
  // past an entry, so that progress restarts the give-up count.
  bool pending;
  std::string pending_text;
  const ReplyRow* row;  // null: the empty row, no reply in progress
  // The last result of Dispatch. Complete also means that no reply has begun, which ConfigReply
  // uses to recognise its first call.
  DWORD state;
  // Set while text is being thrown away up to a form feed; it carries over to the next call when
  // the form feed has not come yet.
  bool skipping;
  DWORD mode;  // kInquireMode
  DWORD list_counter;
  BYTE* scratch;  // a PrintingJobInfo2 value under construction
  DWORD scratch_size;
  // kLmInfo flags that go with the scratch value. JobNameField reads the ended flag to choose
  // which kind of job lookup to make.
  DWORD scratch_flags;
  // Set when the partial result before the last one had left `pending` set too, so giving up takes
  // at least three partial results in a row.
  bool repeat;
};

namespace {

constexpr DWORD kInquireMode = 0x1;

// A reply handler: the text, where its body starts (in: the position to
// read from; out: how far it consumed), the parser, the port and the
// reader flags; kLmPjlComplete or kLmPjlPartial.
using ReplyHandler = DWORD (*)(Text, size_t*, LmPjlParser*, LmPortContext*, DWORD*);
// A field, variable or section handler: the text after its name (at
// `*pos`); 1 consumed (pos past its entry), 0 the entry is not complete.
using EntryHandler = int (*)(Text, size_t name_end, size_t* pos, LmPjlParser*, LmPortContext*);

// One kind of reply, known by the start of its first line. Dispatch takes the first row that
// matches, so a prefix that begins another one would have to stand after it.
struct ReplyRow {
  Text prefix;
  ReplyHandler handler;
};

struct EntryRow {
  Text name;
  EntryHandler handler;
};

// The check of `at` comes first because substr throws when its start lies past the end; `at` equal
// to the size is allowed and compares an empty piece.
bool StartsWith(Text text, size_t at, Text prefix) {
  return at <= text.size() && text.substr(at, prefix.size()) == prefix;
}

size_t Find(Text text, char c, size_t from) {
  return from >= text.size() ? npos : text.find(c, from);
}

// The end of the entry that starts at `at`: past its line and every
// following line that begins with a TAB; npos while it has not all come
// (the text ends inside it, or right after a line, where a TAB line may
// still follow).
size_t EntryEnd(Text text, size_t at) {
  size_t lf = Find(text, '\n', at);
  if (lf == npos) return npos;
  size_t end = lf + 1;
  // TAB lines belong to the entry above them. For "A\n\tB\n" followed by a form feed the result is
  // 5, the position of the form feed; without that last byte it is npos, as another TAB line could
  // follow.
  while (end < text.size() && text[end] == '\t') {
    lf = Find(text, '\n', end);
    if (lf == npos) return npos;
    end = lf + 1;
  }
  return end < text.size() ? end : npos;
}

// A decimal number at `at` (digits only; none gives 0), kept in range.
DWORD Decimal(Text text, size_t at) {
  ULONGLONG v = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    // Clamping at each digit keeps v * 10 + 9 well inside 64 bits, so a long run of digits cannot
    // wrap: "4294967296" gives 0xFFFFFFFF.
    v = std::min<ULONGLONG>(v * 10 + static_cast<ULONGLONG>(text[at] - '0'), 0xFFFFFFFFull);
    ++at;
  }
  return static_cast<DWORD>(v);
}

// Takes the port lock itself, so the variable handlers call it without holding the lock.
bool SetDword(LmPortContext* port, const char* name, DWORD value) {
  LmEnterLock(port);
  const bool changed = LmSetItemBytes(port, name, &value, 4);
  LmLeaveLock(port);
  return changed;
}

// ---- fields of the status and job replies ----

// Every field handler needs its whole line.
int FieldLine(Text text, size_t* pos, size_t* line_end) {
  const size_t lf = Find(text, '\n', *pos);
  // Returning 0 leaves `*pos` alone, so the same line is read again from its start once more text
  // has come.
  if (lf == npos) return 0;
  *line_end = lf;
  *pos = lf + 1;
  return 1;
}

int SkipField(Text text, size_t, size_t* pos, LmPjlParser*, LmPortContext*) {
  size_t end = 0;
  return FieldLine(text, pos, &end);
}

// Turns a line such as DISPLAY="READY" into the PrinterDisplay item: a 4-byte kind, then 32 UTF-16
// units, with the rest of the 132 bytes zero. A line without =" after the name is consumed and
// changes nothing.
int DisplayField(Text text, size_t name_end, size_t* pos, LmPjlParser*, LmPortContext* port) {
  size_t end = 0;
  if (!FieldLine(text, pos, &end)) return 0;
  if (!StartsWith(text, name_end, "=\"")) return 1;
  // The quoted text up to the carriage return (or the line feed), without
  // its closing quote.
  Text value = text.substr(name_end + 2, end - (name_end + 2));
  const size_t cr = value.find('\r');
  if (cr != npos) value = value.substr(0, cr);
  // A NUL byte would end the text early: it shows as a space.
  std::string utf8(value.substr(0, 1024));
  std::replace(utf8.begin(), utf8.end(), '\0', ' ');
  WCHAR* wide = LmUtf8ToWide(utf8.c_str());
  if (wide == nullptr) return 1;
  size_t chars = 0;
  while (wide[chars] != 0) ++chars;
  // The value still ends in its quote here: READY" has 6 characters, of which 5 are kept. An empty
  // text has nothing to remove, and the test keeps the unsigned count from wrapping.
  if (chars > 0) --chars;  // the closing quote
  chars = std::min<size_t>(chars, 32);
  BYTE item[132] = {};
  const DWORD kind = 16;
  std::memcpy(item, &kind, 4);
  WCHAR shown[32] = {};
  // A check mark (U+2713) is shown as the letter V. Places past the copied characters stay zero
  // from the initialiser.
  for (size_t i = 0; i < chars; ++i) shown[i] = wide[i] == 0x2713 ? u'V' : wide[i];
  LmFree(wide);
  // These two private-use characters at the first and last place of the second half mark that half
  // as not to be shown, so all 16 places become spaces.
  if (shown[16] == 0xE001 && shown[31] == 0xE002) {
    for (size_t i = 16; i < 32; ++i) shown[i] = u' ';
  }
  std::memcpy(item + 4, shown, sizeof shown);
  LmEnterLock(port);
  LmSetItemBytes(port, "PrinterDisplay", item, sizeof item);
  LmLeaveLock(port);
  return 1;
}

// Leaves scratch_flags as they are; the pointer is cleared so that a second call frees nothing
// twice.
void DropScratch(LmPjlParser* parser) {
  LmFree(parser->scratch);
  parser->scratch = nullptr;
  parser->scratch_size = 0;
}

// Replaces an older scratch value, so a START that was not followed by a usable NAME does not leak
// its buffer. On failure the pointer is null and the size 0.
bool NewScratch(LmPjlParser* parser) {
  DropScratch(parser);
  parser->scratch = static_cast<BYTE*>(LmAlloc(kLmPrintingInfoSize));
  parser->scratch_size = parser->scratch != nullptr ? kLmPrintingInfoSize : 0;
  return parser->scratch != nullptr;
}

// Prepares the value for a job that begins. It stays in the parser until TakeScratch learns the
// job id. Without a PrintingJobInfo2 item nothing is allocated and the flags stay as they were.
void StartScratch(LmPjlParser* parser, LmPortContext* port) {
  LmEnterLock(port);
  if (LmLookupStatusItem("PrintingJobInfo2", port->status_items, port) != nullptr &&
      NewScratch(parser)) {
    parser->scratch_flags =
        (parser->scratch_flags & ~kLmInfoEnded) | kLmInfoStarted | kLmInfoFilled;
  }
  LmLeaveLock(port);
}

// Prepares the value that closes the job being shown, so it needs an item that already has data.
// The flags start from the item's and gain the ended flag; a started flag they carry stays set,
// which is why TakeScratch tests the two flags together.
void EndScratch(LmPjlParser* parser, LmPortContext* port) {
  port->page_counter = 0;
  LmEnterLock(port);
  LmStatusItem* item = LmLookupStatusItem("PrintingJobInfo2", port->status_items, port);
  if (item != nullptr && item->data != nullptr && NewScratch(parser)) {
    parser->scratch_flags = item->flags;
    // The filled flag follows the first history entry: set when that entry has a value, cleared
    // when it has none. With no history or an empty one, the item's own flag stands.
    if (port->job_info_history != nullptr && port->job_info_history->first != nullptr) {
      if (port->job_info_history->first->value != nullptr) {
        parser->scratch_flags |= kLmInfoFilled;
      } else {
        parser->scratch_flags &= ~kLmInfoFilled;
      }
    }
    parser->scratch_flags |= kLmInfoEnded;
  }
  LmLeaveLock(port);
}

int JobStartField(Text text, size_t, size_t* pos, LmPjlParser* parser, LmPortContext* port) {
  size_t end = 0;
  if (!FieldLine(text, pos, &end)) return 0;
  StartScratch(parser, port);
  return 1;
}

int JobEndField(Text text, size_t, size_t* pos, LmPjlParser* parser, LmPortContext* port) {
  size_t end = 0;
  if (!FieldLine(text, pos, &end)) return 0;
  EndScratch(parser, port);
  return 1;
}

// Serves both CANCELED and RESULT lines. An empty value and the value HOST_CANCELED have effects;
// other values are consumed without any.
int CancelField(Text text, size_t name_end, size_t* pos, LmPjlParser*, LmPortContext* port) {
  size_t end = 0;
  if (!FieldLine(text, pos, &end)) return 0;
  Text value =
      StartsWith(text, name_end, "=") ? text.substr(name_end + 1, end - name_end - 1) : Text();
  if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
  LmEnterLock(port);
  // Makes JobNameField pass over the next NAME line that is not an MSJOB one, as long as
  // ctrl_d_needed is still set then.
  if (value.empty() && port->ctrl_d_needed != 0) port->skip_next_name = 1;
  const bool host_cancelled = value.substr(0, 13) == "HOST_CANCELED";
  if (host_cancelled) port->cancel_drained = 1;
  LmLeaveLock(port);
  // Runs after the lock has been left, unlike the flag changes above.
  if (host_cancelled) LmFinishJobBookkeeping(port, true);
  return 1;
}

void PutJobId(BYTE* value, DWORD job_id) { std::memcpy(value + kLmInfoJobId, &job_id, 4); }

// Creates the history on first use; null when memory runs out, so callers check the result.
LmJobInfoHistory* History(LmPortContext* port) {
  if (port->job_info_history == nullptr) {
    port->job_info_history = static_cast<LmJobInfoHistory*>(LmAlloc(sizeof(LmJobInfoHistory)));
  }
  return port->job_info_history;
}

// Where the job information of a NAME line goes (the parser hands its
// scratch over in every case).
void TakeScratch(LmPjlParser* parser, LmPortContext* port, DWORD job_id) {
  // The callers hold the port lock. If the item or the scratch is missing, nothing moves and a
  // scratch value stays with the parser. Otherwise ownership passes here: the buffer ends up in
  // the item or in a history entry, or is freed when no entry can be made.
  LmStatusItem* item = LmLookupStatusItem("PrintingJobInfo2", port->status_items, port);
  if (item == nullptr || parser->scratch == nullptr) return;
  BYTE* scratch = parser->scratch;
  parser->scratch = nullptr;
  parser->scratch_size = 0;
  const DWORD flags = parser->scratch_flags;
  PutJobId(scratch, job_id);
  // "Started" means started and not yet ended. A value from EndScratch may carry both flags and
  // does not count as started here.
  const bool scratch_started = (flags & (kLmInfoStarted | kLmInfoEnded)) == kLmInfoStarted;
  const bool item_started = (item->flags & (kLmInfoStarted | kLmInfoEnded)) == kLmInfoStarted;
  LmJobInfoHistory* history = port->job_info_history;
  if (item->data != nullptr && (flags & kLmInfoEnded) != 0) {
    // The end of the job being shown: the history keeps its own copy of
    // the start it shared with the item.
    if (history != nullptr && history->first != nullptr && history->first->value == item->data) {
      // The item's buffer is freed just below, so a history entry that shares it needs its own
      // copy first. If the copy cannot be allocated the entry's value becomes null, which
      // EndScratch later reads as not filled.
      BYTE* own = static_cast<BYTE*>(LmAlloc(kLmPrintingInfoSize));
      if (own != nullptr) std::memcpy(own, item->data, kLmPrintingInfoSize);
      history->first->value = own;
    }
    LmFree(item->data);
    item->data = scratch;
    item->flags = flags;
    item->dirty = 1;
    port->page_counter = 0;
    // Reached for example when the shown job has ended and a new one starts, or when the item has
    // no data yet. If both the item and the scratch are started and not ended, the last branch
    // queues the new job instead.
    Sleep(100);
  } else if (!(scratch_started && item_started && item->data != nullptr)) {
    // A job of its own: the history starts again with it.
    BYTE* previous = item->data;
    LmClearJobInfoHistory(port);
    LmFree(previous);
    item->data = scratch;
    item->flags = flags;
    item->dirty = 1;
    LmJobInfoHistory* fresh = History(port);
    auto* entry = static_cast<LmJobInfoEntry*>(LmAlloc(sizeof(LmJobInfoEntry)));
    // The item keeps the scratch buffer and the history gets a copy, so either can be freed or
    // replaced without touching the other. If an allocation fails the job is still shown, just
    // without a history entry.
    BYTE* copy = static_cast<BYTE*>(LmAlloc(kLmPrintingInfoSize));
    if (fresh != nullptr && entry != nullptr && copy != nullptr) {
      std::memcpy(copy, scratch, kLmPrintingInfoSize);
      entry->value = copy;
      entry->flags = flags;
      entry->dirty = 1;
      fresh->first = entry;
      fresh->count = 1;
    } else {
      LmFree(entry);
      LmFree(copy);
    }
    port->page_counter = 0;
  } else {
    // Another job started while one is shown: it waits in the history.
    LmJobInfoHistory* list = History(port);
    // The walk to the tail below stops at a null `next`. The field is not set here, so the list
    // depends on LmAlloc returning zeroed memory.
    auto* entry = static_cast<LmJobInfoEntry*>(LmAlloc(sizeof(LmJobInfoEntry)));
    if (list == nullptr || entry == nullptr) {
      LmFree(entry);
      LmFree(scratch);
      return;
    }
    // No copy is needed in this branch: the item keeps its own buffer and the entry becomes the
    // owner of the scratch.
    entry->value = scratch;
    entry->flags = flags;
    entry->dirty = 1;
    LmJobInfoEntry** tail = &list->first;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = entry;
    ++list->count;
  }
}

// Finds the job id for the value that a START or END line prepared, then hands that value to
// TakeScratch. NAME="MSJOB 12" carries the id 12 itself; another quoted name, or one that begins
// with 03, is looked up among the port's job entries.
int JobNameField(Text text, size_t name_end, size_t* pos, LmPjlParser* parser,
                 LmPortContext* port) {
  size_t end = 0;
  if (!FieldLine(text, pos, &end)) return 0;
  Text value =
      StartsWith(text, name_end, "=") ? text.substr(name_end + 1, end - name_end - 1) : Text();
  if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
  DWORD job_id = 0;
  bool known = false;
  // Tested before skip_next_name, so a line with an explicit id is used even while a skip is
  // waiting, and the skip stays set for a later name. The number starts at 7, after the quote, the
  // word and the space.
  if (value.substr(0, 7) == "\"MSJOB ") {
    job_id = Decimal(value, 7);
    known = true;
  } else if (port->ctrl_d_needed != 0 && port->skip_next_name != 0) {
    port->skip_next_name = 0;
    return 1;
  } else if (value.substr(0, 1) == "\"" || value.substr(0, 2) == "03") {
    // The branch condition guarantees at least one character, so value[0] exists. The name ends at
    // its closing quote, if there is one, and is cut to 24 characters for the lookup.
    Text name = value.substr(value[0] == '"' ? 1 : 0);
    const size_t quote = name.find('"');
    if (quote != npos) name = name.substr(0, quote);
    const std::string key(name.substr(0, 24));
    // A value made by EndScratch is looked up with 0x2, another one with 0x1.
    const DWORD which = (parser->scratch_flags & kLmInfoEnded) != 0 ? 0x2 : 0x1;
    LmEnterLock(port);
    if (LmJobEntry* entry = LmFindJobEntryByName(key.c_str(), which, port)) {
      job_id = entry->job_id;
      known = true;
      // A match for a starting job empties the entry's identifier; a match for an ending job
      // leaves it in place.
      if (which == 0x1) entry->job_identifier[0] = 0;
    }
    LmLeaveLock(port);
  }
  // An unknown name consumes its line but leaves the scratch with the parser, so a later NAME line
  // of the same reply can still claim it.
  if (!known) return 1;
  LmEnterLock(port);
  TakeScratch(parser, port, job_id);
  LmLeaveLock(port);
  return 1;
}

// The number on this line is not used; the job's page count is kept by PageReply.
int PageField(Text text, size_t, size_t* pos, LmPjlParser*, LmPortContext*) {
  size_t end = 0;
  return FieldLine(text, pos, &end);
}

constexpr EntryRow kStatusFields[] = {
    {"CODE", SkipField}, {"DISPLAY", DisplayField}, {"ONLINE", SkipField}};
constexpr EntryRow kEndOfJobFields[] = {
    {"END", SkipField}, {"NAME", JobNameField}, {"PAGE", PageField}};
constexpr EntryRow kJobFields[] = {
    {"START", JobStartField}, {"END", JobEndField},      {"NAME", JobNameField},
    {"PAGE", PageField},      {"DISPLAY", DisplayField}, {"CANCELED", CancelField},
    {"RESULT", CancelField},
};

template <size_t N>
DWORD FieldList(const EntryRow (&fields)[N], Text text, size_t* pos, LmPjlParser* parser,
                LmPortContext* port) {
  // Handles field lines up to the form feed and moves `*pos` past each finished one, so a later
  // call does not apply it twice. A name that is not in the table stops the loop, because it may
  // be a known name cut short, such as "DISP". If it stays there, the reply ends by the give-up
  // rule of LmHandlePjlReply.
  while (*pos < text.size() && text[*pos] != kFormFeed) {
    const EntryRow* found = nullptr;
    for (const EntryRow& field : fields) {
      if (StartsWith(text, *pos, field.name)) {
        found = &field;
        break;
      }
    }
    if (found == nullptr) break;
    size_t at = *pos;
    if (!found->handler(text, *pos + found->name.size(), &at, parser, port)) break;
    *pos = at;
  }
  return *pos < text.size() && text[*pos] == kFormFeed ? kLmPjlComplete : kLmPjlPartial;
}

DWORD StatusReply(Text text, size_t* pos, LmPjlParser* parser, LmPortContext* port, DWORD*) {
  return FieldList(kStatusFields, text, pos, parser, port);
}
DWORD EndOfJobReply(Text text, size_t* pos, LmPjlParser* parser, LmPortContext* port, DWORD*) {
  return FieldList(kEndOfJobFields, text, pos, parser, port);
}
DWORD JobReply(Text text, size_t* pos, LmPjlParser* parser, LmPortContext* port, DWORD*) {
  return FieldList(kJobFields, text, pos, parser, port);
}

// The first body line, complete: its end (the line feed), else npos.
size_t BodyLine(Text text, size_t at) { return Find(text, '\n', at); }

DWORD PageReply(Text text, size_t* pos, LmPjlParser*, LmPortContext* port, DWORD*) {
  const size_t lf = BodyLine(text, *pos);
  // Waits for the form feed as well as the line, so the page is counted once, when the whole reply
  // is there.
  if (lf == npos || lf + 1 >= text.size() || text[lf + 1] != kFormFeed) return kLmPjlPartial;
  const DWORD page = Decimal(text, *pos);
  // Page 0, which is also what a line without a leading digit gives, changes nothing.
  if (page != 0) {
    LmEnterLock(port);
    LmStatusItem* item = LmLookupStatusItem("PrintingJobInfo2", port->status_items, port);
    if (item != nullptr && item->data != nullptr) {
      item->dirty = 1;
      DWORD pages = 0;
      std::memcpy(&pages, item->data + kLmInfoPageCount, 4);
      // page_counter holds the last page number the printer reported. A job value with no pages
      // yet starts from 0, so with an old counter of 7 a report of page 2 counts 2 pages.
      if (pages == 0) port->page_counter = 0;
      if (page != port->page_counter) {
        // Adds the difference to the last report: with 5 pages, a counter of 2 and page 3
        // reported, the total becomes 6, and a second report of 3 adds nothing. The arithmetic is
        // unsigned, so a lower page number wraps and takes the difference off again.
        pages += page - port->page_counter;
        std::memcpy(item->data + kLmInfoPageCount, &pages, 4);
        port->page_counter = page;
      }
    }
    LmLeaveLock(port);
  }
  *pos = lf + 1;
  return kLmPjlComplete;
}

DWORD PageCountReply(Text text, size_t* pos, LmPjlParser*, LmPortContext* port, DWORD*) {
  const size_t lf = BodyLine(text, *pos);
  if (lf == npos || lf + 1 >= text.size() || text[lf + 1] != kFormFeed) return kLmPjlPartial;
  // "PAGECOUNT=" and the number.
  const DWORD count = lf - *pos > 10 ? Decimal(text, *pos + 10) : 0;
  LmEnterLock(port);
  if (LmStatusItem* item = LmFindStatusItem("PageCount", port->status_items, port, true)) {
    std::memcpy(item->data, &count, 4);
    item->dirty = 1;
  }
  LmLeaveLock(port);
  *pos = lf + 1;
  return kLmPjlComplete;
}

DWORD ServiceTagReply(Text text, size_t* pos, LmPjlParser*, LmPortContext* port, DWORD*) {
  const size_t lf = BodyLine(text, *pos);
  if (lf == npos) return kLmPjlPartial;
  // Seven characters at most, and none of the line's end.
  Text tag = text.substr(*pos, std::min<size_t>(7, lf - *pos));
  // The view is built with an explicit length because a plain literal would end before the NUL
  // that is searched for.
  const size_t cut = tag.find_first_of(std::string_view("\r\0", 2));
  if (cut != npos) tag = tag.substr(0, cut);
  LmEnterLock(port);
  // Cleared first so that a shorter tag does not keep the last characters of a longer one.
  std::memset(port->service_tag, 0, sizeof port->service_tag);
  std::memcpy(port->service_tag, tag.data(), tag.size());
  // The port's own copy is updated in either case; the status item follows when query_flag is set.
  if (__atomic_load_n(&port->query_flag, __ATOMIC_SEQ_CST) != 0) {
    char item[32] = {};
    std::memcpy(item, tag.data(), tag.size());
    LmSetItemBytes(port, "ServiceTag", item, sizeof item);
  }
  LmLeaveLock(port);
  *pos = lf + 1;
  return *pos < text.size() && text[*pos] == kFormFeed ? kLmPjlComplete : kLmPjlPartial;
}

// A word of a reply and the number stored for it. The tables are searched by prefix, so a value
// may have more text after the word.
struct Keyword {
  Text word;
  DWORD code;
};

constexpr Keyword kLanguages[] = {
    {"ENGLISH", 1},     {"FRENCH", 2},   {"GERMAN", 3},   {"ITALIAN", 4},   {"SPANISH", 5},
    {"DANISH", 6},      {"DUTCH", 7},    {"FINNISH", 8},  {"NORWEGIAN", 9}, {"POLISH", 10},
    {"PORTUGUESE", 11}, {"SWEDISH", 12}, {"CHINESE", 13}, {"JAPANESE", 14},
};

DWORD LanguageReply(Text text, size_t* pos, LmPjlParser*, LmPortContext* port, DWORD*) {
  const size_t lf = BodyLine(text, *pos);
  if (lf == npos) return kLmPjlPartial;
  const Text start = text.substr(*pos, std::min<size_t>(16, lf - *pos));
  // A language outside the table is stored as 0, replacing the former one.
  DWORD code = 0;
  for (const Keyword& k : kLanguages) {
    if (start.substr(0, k.word.size()) == k.word) {
      code = k.code;
      break;
    }
  }
  LmEnterLock(port);
  port->display_language = code;
  if (__atomic_load_n(&port->query_flag, __ATOMIC_SEQ_CST) != 0)
    LmSetItemBytes(port, "DisplayLang", &code, 4);
  LmLeaveLock(port);
  *pos = lf + 1;
  return *pos < text.size() && text[*pos] == kFormFeed ? kLmPjlComplete : kLmPjlPartial;
}

// ---- printer variables (INFO VARIABLES and INQUIRE) ----

constexpr Keyword kPaperTypes[] = {
    {"NORMAL", 16}, {"HEAVY", 18}, {"OHP", 2},      {"CARD", 3},    {"RECYCLE", 16},
    {"COATED", 17}, {"LABEL", 6},  {"ENVELOPE", 7}, {"MLIGHT", 11}, {"COATED2", 17},
    {"SHEAVY", 18}, {"NOSEL", 14}, {"USER", 19},
};
constexpr Keyword kOnOff[] = {{"ON", 1}, {"OFF", 0}};
constexpr Keyword kDirections[] = {{"SHORT", 0}, {"LONG", 1}};
constexpr Keyword kOutBins[] = {{"OUTTRAY1", 1}, {"OUTTRAY2", 2}};

template <size_t N>
void MatchKeyword(Text value, const char* item, const Keyword (&list)[N], LmPortContext* port) {
  // The first word that begins the value wins. COATED2 therefore matches COATED, which has the
  // same code 17; a longer word with a code of its own would have to stand before its prefix. When
  // no word matches, the item keeps its value.
  for (const Keyword& k : list) {
    if (value.substr(0, k.word.size()) == k.word) {
      SetDword(port, item, k.code);
      return;
    }
  }
}

// The value of a variable entry: after the first '=' of the entry, or in
// inquire mode on the line after the name.
Text VariableValue(Text text, size_t name_end, size_t entry_end, const LmPjlParser* parser) {
  Text entry = text.substr(name_end, entry_end - name_end);
  // In a listing "PAPERTYPE=HEAVY" gives HEAVY; in inquire mode "PAPERTYPE" followed by the line
  // "HEAVY" gives the same. If the separator is missing the value is empty, which matches no
  // keyword.
  size_t start = (parser->mode & kInquireMode) != 0 ? entry.find('\n') : entry.find('=');
  if (start == npos) return Text();
  Text value = entry.substr(start + 1);
  // Stops at the first line end, so TAB lines of the entry do not become part of the value.
  const size_t stop = value.find_first_of("\r\n");
  return stop == npos ? value : value.substr(0, stop);
}

// The end of a variable's entry; in inquire mode the value's line belongs
// to it.
size_t VariableEnd(Text text, size_t at, const LmPjlParser* parser) {
  if ((parser->mode & kInquireMode) != 0) {
    // Passes the line of the name first, then measures the value's line. Without this step the
    // entry would end before its value.
    const size_t lf = Find(text, '\n', at);
    return lf == npos ? npos : EntryEnd(text, lf + 1);
  }
  return EntryEnd(text, at);
}

// For variables whose values are not used: being in the table, they still have their entry checked
// for completeness.
int PlainVariable(Text text, size_t name_end, size_t* pos, LmPjlParser* parser, LmPortContext*) {
  const size_t end = VariableEnd(text, name_end, parser);
  if (end == npos) return 0;
  *pos = end;
  return 1;
}

int PaperVariable(Text text, size_t name_end, size_t* pos, LmPjlParser* parser,
                  LmPortContext* port) {
  const size_t end = VariableEnd(text, name_end, parser);
  if (end == npos) return 0;
  *pos = end;
  const Text value = VariableValue(text, name_end, end, parser);
  // The table matches just PAPER, so the rest of the name is told apart here: PAPERSORT=ON sets
  // OppPaperSort to 1, and PAPERTYPE3=LABEL sets OppPaperType3 to 6.
  if (StartsWith(text, name_end, "SORT")) {
    MatchKeyword(value, "OppPaperSort", kOnOff, port);
  } else if (StartsWith(text, name_end, "TYPE")) {
    const size_t digit = name_end + 4;
    const DWORD n =
        digit < text.size() && text[digit] >= '0' && text[digit] <= '9' ? Decimal(text, digit) : 0;
    static const char* const kItems[] = {"OppPaperType",  "OppPaperType1", "OppPaperType2",
                                         "OppPaperType3", "OppPaperType4", "OppPaperType5"};
    // A missing number, or one outside 1 to 5, goes to the item without a number.
    MatchKeyword(value, kItems[n >= 1 && n <= 5 ? n : 0], kPaperTypes, port);
  }
  return 1;
}

int IntrayVariable(Text text, size_t name_end, size_t* pos, LmPjlParser* parser,
                   LmPortContext* port) {
  const size_t end = VariableEnd(text, name_end, parser);
  if (end == npos) return 0;
  *pos = end;
  // INTRAYMTDIR=LONG stores 1 and SHORT stores 0; other INTRAY variables are consumed without
  // effect.
  if (StartsWith(text, name_end, "MTDIR")) {
    MatchKeyword(VariableValue(text, name_end, end, parser), "OppIntrayMTDir", kDirections, port);
  }
  return 1;
}

int PowerSaveTimeVariable(Text text, size_t name_end, size_t* pos, LmPjlParser* parser,
                          LmPortContext* port) {
  const size_t end = VariableEnd(text, name_end, parser);
  if (end == npos) return 0;
  *pos = end;
  const Text value = VariableValue(text, name_end, end, parser);
  // Decimal gives 0 for text without digits, so such a value is left out here rather than stored
  // as a time of 0.
  if (value.empty() || value[0] < '0' || value[0] > '9') return 1;
  const bool second = StartsWith(text, name_end, "2");
  SetDword(port, second ? "OppPowerSaveTime2" : "OppPowerSaveTime", Decimal(value, 0));
  return 1;
}

int OutbinVariable(Text text, size_t name_end, size_t* pos, LmPjlParser* parser,
                   LmPortContext* port) {
  const size_t end = VariableEnd(text, name_end, parser);
  if (end == npos) return 0;
  *pos = end;
  MatchKeyword(VariableValue(text, name_end, end, parser), "OppOuttray", kOutBins, port);
  return 1;
}

constexpr EntryRow kVariables[] = {
    {"COPIES", PlainVariable},
    {"ORIENTATION", PlainVariable},
    {"RET", PlainVariable},
    {"ECONOMODE", PlainVariable},
    {"INTRAY", IntrayVariable},
    {"POWERSAVE", PlainVariable},
    {"PAPER", PaperVariable},
    {"TIMEOUT", PlainVariable},
    {"DUPLEX", PlainVariable},
    {"BINDPOSITION", PlainVariable},
    {"POWERSAVETIME", PowerSaveTimeVariable},
    {"OUTBIN", OutbinVariable},
};

// The longest name of the list that begins the text at `at`.
template <size_t N>
const EntryRow* Longest(const EntryRow (&rows)[N], Text text, size_t at) {
  // Needed because POWERSAVE stands before POWERSAVETIME in the table: taking the first match
  // would give POWERSAVETIME=30 to the wrong handler.
  const EntryRow* best = nullptr;
  for (const EntryRow& row : rows) {
    if (StartsWith(text, at, row.name) && (best == nullptr || row.name.size() > best->name.size()))
      best = &row;
  }
  return best;
}

// Lines up to the form feed, each given to the entry of its name, then
// passed over with its TAB lines. Shared by the variables and the
// configuration replies.
template <size_t N>
DWORD EntryList(const EntryRow (&rows)[N], bool longest, Text text, size_t* pos,
                LmPjlParser* parser, LmPortContext* port) {
  // Unlike FieldList, this passes over lines with unknown names. A handler that returns 0 stops
  // the loop with `*pos` still at the start of its entry, so the entry is read again in full when
  // more text has come.
  while (*pos < text.size() && text[*pos] != kFormFeed) {
    const EntryRow* found = nullptr;
    if (longest) {
      found = Longest(rows, text, *pos);
    } else {
      for (const EntryRow& row : rows) {
        if (StartsWith(text, *pos, row.name)) {
          found = &row;
          break;
        }
      }
    }
    if (found != nullptr) {
      // The handler's own end position is dropped; the step to the next entry is made by EntryEnd
      // below, for known and unknown names alike.
      size_t at = *pos;
      if (!found->handler(text, *pos + found->name.size(), &at, parser, port) &&
          !parser->skipping) {
        break;
      }
      parser->pending = false;
    }
    const size_t end = EntryEnd(text, *pos);
    if (end == npos) break;
    *pos = end;
    parser->pending = false;
  }
  return *pos < text.size() && text[*pos] == kFormFeed ? kLmPjlComplete : kLmPjlPartial;
}

DWORD VariablesReply(Text text, size_t* pos, LmPjlParser* parser, LmPortContext* port,
                     DWORD* reader_flags) {
  const DWORD result = EntryList(kVariables, true, text, pos, parser, port);
  // Set when the form feed has been reached, not while part of the listing is still to come.
  if (result == kLmPjlComplete) *reader_flags |= kLmReaderVariablesSeen;
  return result;
}

DWORD InquireReply(Text text, size_t* pos, LmPjlParser* parser, LmPortContext* port, DWORD*) {
  // Works on the whole reply at once, so inquire mode is set and cleared within one call and does
  // not leak into a VariablesReply, which shares the handlers.
  const size_t form_feed = Find(text, kFormFeed, *pos);
  if (form_feed == npos) return kLmPjlPartial;
  parser->mode |= kInquireMode;
  if (const EntryRow* variable = Longest(kVariables, text.substr(0, form_feed), *pos)) {
    size_t at = *pos;
    // The form feed is included in the text because EntryEnd needs a byte after the last line to
    // know that the entry is over. The handler's result is not needed: the reply is complete
    // either way, and an unknown variable is passed over.
    variable->handler(text.substr(0, form_feed + 1), *pos + variable->name.size(), &at, parser,
                      port);
  }
  parser->mode &= ~kInquireMode;
  *pos = form_feed;
  return kLmPjlComplete;
}

// ---- configuration (INFO CONFIG) ----

int IntraySection(Text text, size_t name_end, size_t* pos, LmPjlParser*, LmPortContext* port) {
  const size_t end = EntryEnd(text, name_end);
  if (end == npos) return 0;
  *pos = end;
  // Accepts names such as INTRAY2TYPE, with a tray digit from 1 to 9; other INTRAY lines are
  // consumed without effect.
  if (name_end >= text.size() || text[name_end] < '1' || text[name_end] > '9' ||
      !StartsWith(text, name_end + 1, "TYPE")) {
    return 1;
  }
  const WORD tray = static_cast<WORD>(text[name_end] - '0');
  const Text entry = text.substr(name_end, end - name_end);
  const size_t equals = entry.find('=');
  if (equals == npos) return 1;
  const Text value = entry.substr(equals + 1);
  // INTRAY2TYPE=LARGE gives 3 and NORMAL gives 2; 0 stands for a value that is not used.
  const WORD type = value.substr(0, 5) == "LARGE" ? 3 : value.substr(0, 6) == "NORMAL" ? 2 : 0;
  if (type == 0) return 1;
  LmEnterLock(port);
  LmStatusItem* bins = LmLookupStatusItem("PrinterBinConfig", port->status_items, port);
  const DWORD size = LmStatusItemSize(bins);
  if (bins != nullptr && bins->data != nullptr && size != 0xFFFFFFFF) {
    // The item is a 4-byte head and then records of 12 bytes, each beginning with a 2-byte tray
    // number and a 2-byte type. The bound leaves out a cut-off last record. A tray without a
    // record is not added.
    for (DWORD at = 4; at + 12 <= size; at += 12) {
      WORD id = 0, old = 0;
      std::memcpy(&id, bins->data + at, 2);
      std::memcpy(&old, bins->data + at + 2, 2);
      if (id == tray) {
        // An unchanged type does not mark the item dirty.
        if (old != type) {
          std::memcpy(bins->data + at + 2, &type, 2);
          bins->dirty = 1;
        }
        break;
      }
    }
  }
  LmLeaveLock(port);
  return 1;
}

int DuplexSection(Text text, size_t name_end, size_t* pos, LmPjlParser*, LmPortContext* port) {
  const size_t end = EntryEnd(text, name_end);
  if (end == npos) return 0;
  *pos = end;
  // The presence of the line is enough; its value is not looked at.
  LmEnterLock(port);
  LmAddOptionConfig(1, 1, 0, port);
  LmLeaveLock(port);
  return 1;
}

int OutTraysSection(Text text, size_t name_end, size_t* pos, LmPjlParser*, LmPortContext* port) {
  const size_t end = EntryEnd(text, name_end);
  if (end == npos) return 0;
  *pos = end;
  size_t at = name_end;
  while (at < end && (text[at] == ' ' || text[at] == '=' || text[at] == ':')) ++at;
  // Looks just at the text right after the separators, so OUTTRAY2 further along the line is not
  // found.
  if (StartsWith(text, at, "OUTTRAY2")) {
    LmEnterLock(port);
    LmAddOptionConfig(6001, 6001, 0, port);
    LmLeaveLock(port);
  }
  return 1;
}

int SkipSection(Text text, size_t name_end, size_t* pos, LmPjlParser*, LmPortContext*) {
  const size_t end = EntryEnd(text, name_end);
  if (end == npos) return 0;
  *pos = end;
  return 1;
}

constexpr EntryRow kSections[] = {
    {"INTRAY", IntraySection}, {"DUPLEX", DuplexSection},  {"OUT TRAYS", OutTraysSection},
    {"PAPER", SkipSection},    {"LANGUAGES", SkipSection}, {"USTATUS", SkipSection},
    {"MEMORY", SkipSection},
};

DWORD ConfigReply(Text text, size_t* pos, LmPjlParser* parser, LmPortContext* port, DWORD*) {
  // True on the first call for a reply, since the state becomes partial if it has to continue.
  // Removing the options again on a later call would lose a duplex option that an earlier piece
  // had added.
  if (parser->state == kLmPjlComplete) {
    LmEnterLock(port);
    LmRemoveOptionConfig(1001, 1001, port);
    LmRemoveOptionConfig(1, 1, port);
    LmLeaveLock(port);
  }
  return EntryList(kSections, false, text, pos, parser, port);
}

constexpr ReplyRow kReplies[] = {
    {"@PJL INFO STATUS", StatusReply},       {"@PJL USTATUS EOJ", EndOfJobReply},
    {"@PJL USTATUS DEVICE", StatusReply},    {"@PJL USTATUS JOB", JobReply},
    {"@PJL USTATUS PAGE", PageReply},        {"@PJL INFO PAGECOUNT", PageCountReply},
    {"@PJL INFO VARIABLES", VariablesReply}, {"@PJL INQUIRE", InquireReply},
    {"@PJL INFO CONFIG", ConfigReply},       {"@PJL INFO SERVICETAG", ServiceTagReply},
    {"@PJL DINQUIRE LANG", LanguageReply},
};

// Text that is no reply goes, up to the next form feed.
DWORD Discard(Text text, size_t* pos, LmPjlParser* parser) {
  // Set before the search so that, when no form feed is found, the next call of Dispatch carries
  // on discarding instead of looking for a prefix in the middle of unwanted text.
  parser->skipping = true;
  const size_t form_feed = Find(text, kFormFeed, *pos);
  if (form_feed == npos) {
    *pos = text.size();
    return kLmPjlPartial;
  }
  parser->skipping = false;
  *pos = form_feed;
  return kLmPjlComplete;
}

DWORD Dispatch(Text text, size_t* pos, LmPjlParser* parser, LmPortContext* port,
               DWORD* reader_flags) {
  if (parser->skipping) {
    if (*pos >= text.size()) return kLmPjlComplete;
    return Discard(text, pos, parser);
  }
  // Continues at the position where the handler stopped; the first line with the prefix is gone
  // from the text by now.
  if (parser->state == kLmPjlPartial && parser->row != nullptr) {
    return parser->row->handler(text, pos, parser, port, reader_flags);
  }
  for (const ReplyRow& row : kReplies) {
    if (!StartsWith(text, *pos, row.prefix)) continue;
    const size_t lf = Find(text, '\n', *pos);
    // `row` is still null, so the code after the loop returns partial for the "@" and the next
    // call matches the prefix again with more text.
    if (lf == npos) break;  // the first line is still coming
    parser->row = &row;
    size_t body = lf + 1;
    // An inquiry names its variable on the first line, so the body starts one character after the
    // prefix: in "@PJL INQUIRE COPIES" at 13, the C. The min covers text that ends with the
    // prefix.
    if (row.handler == InquireReply) body = std::min(text.size(), *pos + row.prefix.size() + 1);
    *pos = body;
    return row.handler(text, pos, parser, port, reader_flags);
  }
  // An unfinished line that starts with "@" may still become a known reply, so it is kept rather
  // than discarded.
  if (StartsWith(text, *pos, "@") && Find(text, '\n', *pos) == npos) {
    return kLmPjlPartial;
  }
  return Discard(text, pos, parser);
}

}  // namespace

// Null when memory runs out; LmHandlePjlReply and the job functions below check for a missing
// parser.
LmPjlParser* LmCreatePjlParser() {
  auto* parser = new (std::nothrow) LmPjlParser{};
  if (parser != nullptr) LmResetPjlParser(parser, true);
  return parser;
}

void LmFreePjlParser(LmPjlParser* parser) {
  if (parser == nullptr) return;
  DropScratch(parser);
  delete parser;
}

// Brings the parser back to "no reply in progress", so that the next text is matched against the
// table from the start. With free_scratch false a scratch buffer stays for later use.
void LmResetPjlParser(LmPjlParser* parser, bool free_scratch) {
  if (parser == nullptr) return;
  parser->pending = false;
  parser->pending_text.clear();
  parser->row = nullptr;
  parser->state = kLmPjlComplete;
  parser->skipping = false;
  parser->mode = 0;
  parser->list_counter = 0;
  parser->scratch_flags = 0;
  parser->repeat = false;
  if (free_scratch) DropScratch(parser);
}

// Handles at most one reply from `*cursor` on and moves the cursor past what was used. After a
// waiting answer the caller passes the text from the cursor again, with whatever has arrived
// since. Bad arguments, or a port without a parser, give a stop and leave the cursor alone.
int LmHandlePjlReply(Text text, size_t* cursor, LmPortContext* port, DWORD* reader_flags,
                     bool publish) {
  if (cursor == nullptr || port == nullptr || port->reply_parser == nullptr ||
      reader_flags == nullptr || *cursor > text.size()) {
    return kLmPjlReplyStop;
  }
  LmPjlParser* parser = port->reply_parser;
  size_t pos = *cursor;
  // Called without the port lock; the handlers take it themselves around the port data they
  // change.
  const DWORD result = Dispatch(text, &pos, parser, port, reader_flags);
  LmEnterLock(port);
  parser->state = result;
  int answer = kLmPjlReplyStop;
  if (result == kLmPjlComplete) {
    // Publishing comes before the reset. Discarded text that has reached its form feed also counts
    // as complete and passes through here.
    if (publish) {
      LmFlushStatusItems(port);
      LmResetErrorItems(port, true);
      LmPublishPortStatusAll(port);
    }
    LmResetPjlParser(parser, publish);
    // The handlers stop at the form feed; stepping over it lets the next call begin at the next
    // reply.
    if (pos < text.size() && text[pos] == kFormFeed) ++pos;
    answer = kLmPjlReplyDone;
  } else if (result == kLmPjlPartial && parser->skipping) {
    answer = kLmPjlReplyDiscarding;
  } else if (result == kLmPjlPartial) {
    const Text rest = text.substr(pos);
    // `pending` is false here if EntryList got past an entry in this call, so a long listing that
    // keeps moving is not given up.
    if (parser->pending && parser->repeat && rest == parser->pending_text) {
      // The same rest for the third time: the reply never completes.
      LmResetPjlParser(parser, true);
      // Set after the reset, which clears it. If the form feed has not arrived, the next call then
      // goes on discarding.
      parser->skipping = true;
      const size_t form_feed = Find(text, kFormFeed, pos);
      if (form_feed != npos) {
        LmResetPjlParser(parser, true);
        pos = form_feed + 1;
        answer = kLmPjlReplyDone;
      } else {
        pos = text.size();
        answer = kLmPjlReplyWaiting;
      }
    } else {
      parser->repeat = parser->pending;
      parser->pending = true;
      // Copied because the view points into the caller's text, which need not outlive this call.
      parser->pending_text.assign(rest.data(), rest.size());
      answer = kLmPjlReplyWaiting;
    }
  }
  LmLeaveLock(port);
  *cursor = pos;
  return answer;
}

// Does what a START line does, for callers that learn of the job some other way. LmPjlJobNamed has
// to follow to move the value into the item or the history.
void LmPjlJobStarted(LmPortContext* port) {
  if (port != nullptr && port->reply_parser != nullptr) StartScratch(port->reply_parser, port);
}

void LmPjlJobEnded(LmPortContext* port) {
  if (port != nullptr && port->reply_parser != nullptr) EndScratch(port->reply_parser, port);
}

// The counterpart of a NAME line whose job id is already known, so no lookup is made. TakeScratch
// expects the lock to be held, and without a prepared scratch value the call changes nothing.
void LmPjlJobNamed(LmPortContext* port, DWORD job_id) {
  if (port == nullptr || port->reply_parser == nullptr) return;
  LmEnterLock(port);
  TakeScratch(port->reply_parser, port, job_id);
  LmLeaveLock(port);
}
