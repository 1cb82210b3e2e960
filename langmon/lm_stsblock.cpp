// The status block interpreted: trays, options, supplies and the printer's
// state, with the rule that the most urgent condition is the one shown.
#include "lm_stsblock.h"

#include "lm_jobstat.h"
#include "lm_poll.h"
#include "lm_port.h"
#include "lm_status.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// clang-format off
constexpr LmPaperRow kUnknownPaper{0xFFFF, 10000, 0xFFFFFFFF, 0xFFFFFFFF};
// The position is the key: code 1 is the first row, so a row put in or taken out in the middle
// shifts the codes after it. Code 0 and codes above 27 give kUnknownPaper; the five bits of a tray
// word can reach 31.
constexpr LmPaperRow kPapers[] = {
    /* 1 */ {8, 24, 4200, 2970},     {9, 25, 2970, 2100},      {11, 26, 2100, 1480},
    /* 4 */ {12, 45, 3640, 2570},    {13, 46, 2570, 1820},     {1, 1, 2794, 2159},
    /* 7 */ {4, 10001, 4318, 2794},  {41, 10002, 3302, 2159},  {5, 2, 3556, 2159},
    /* 10 */ {1234, 10012, 4530, 3280}, {58, 10009, 4572, 3048}, {1236, 10011, 4572, 3200},
    /* 13 */ {7, 10014, 1842, 2667}, {6, 10, 2159, 1397},      {43, 10003, 1480, 1000},
    /* 16 */ {69, 10015, 2000, 1480}, {20, 5, 2413, 1048},     {37, 12, 1905, 984},
    /* 19 */ {28, 66, 2290, 1620},   {27, 70, 2200, 1100},     {31, 10015, 1620, 1140},
    /* 22 */ {1237, 10015, 1480, 980}, {91, 10015, 2350, 1050}, {1239, 10015, 2350, 1200},
    /* 25 */ {256, 10004, 0xFFFFFFFF, 0xFFFFFFFF}, {1238, 10015, 0xFFFFFFFF, 0xFFFFFFFF},
    /* 27 */ {73, 10015, 2350, 1200},
};

// Returned for code 0 and codes above 35. Rows 5, 9, 25 and 29 of the table hold the same pair, so
// a caller cannot tell such a row from a code out of range.
constexpr LmMediaRow kUnknownMedia{15, 0};
constexpr LmMediaRow kMedia[] = {
    /* 1 */ {0, 1},   {2, 2},   {6, 3},   {1, 4},   {15, 0},  {4, 6},   {5, 7},   {23, 8},
    /* 9 */ {15, 0},  {13, 10}, {12, 11}, {24, 12}, {19, 31}, {3, 14},  {7, 15},  {19, 34},
    /* 17 */ {0, 17}, {19, 32}, {19, 33}, {1, 20},  {19, 35}, {4, 22},  {5, 23},  {23, 24},
    /* 25 */ {15, 0}, {13, 26}, {12, 27}, {24, 28}, {15, 0},  {3, 30},  {19, 31}, {19, 32},
    /* 33 */ {19, 33}, {19, 34}, {19, 35},
};

// The states of the device status code, by class; a class whose list is
// one entry long gives that state for every index.
struct CodeClass {
  // Indexed by the low byte of the status code; the numbers are the states that kStates describes.
  std::vector<BYTE> states;
  bool every_index;
};
const std::vector<CodeClass>& CodeClasses() {
  static const std::vector<CodeClass> classes = [] {
    // Eighteen entries, for class bytes 0x00 to 0x11. LmStateOfStatusCode refuses codes above
    // 0x11FF, so the two limits must change together.
    std::vector<CodeClass> c(18);
    for (int i = 0; i <= 5; ++i) c[i] = {{7}, true};
    c[6] = {{4, 5, 18}, false};
    c[7] = c[8] = {{9}, true};
    c[9] = {{18, 18, 18, 18, 17, 0}, false};
    std::vector<BYTE> ten;
    // Spells out 33 entries by run length: indexes 0 to 6 give 12, 7 to 10 give 15, 11 to 21 give
    // 19, 22 to 27 give 13, and 28 to 32 give 14.
    for (auto [state, times] : {std::pair{12, 7}, {15, 4}, {19, 11}, {13, 6}, {14, 5}})
      ten.insert(ten.end(), static_cast<size_t>(times), static_cast<BYTE>(state));
    c[10] = {ten, false};
    c[11] = {{14, 14, 22, 0}, false};
    c[12] = {{10}, true};
    c[13] = {{28, 29, 21, 20, 29, 24, 25, 26, 26, 27, 27, 27, 31}, false};
    c[14] = {{31, 31, 34, 43, 43, 35, 34, 31, 19}, false};
    c[15] = {{36}, true};
    std::vector<BYTE> sixteen = {19, 19, 19, 19, 41, 41, 41, 41};
    // Indexes 8 to 15 give 40, so code 0x1008 maps to 40; the entries added next start at index
    // 16.
    sixteen.insert(sixteen.end(), 8, 40);
    sixteen.insert(sixteen.end(), {22, 42, 42, 0});
    c[16] = {sixteen, false};
    c[17] = {{34, 44}, false};
    return c;
  }();
  return classes;
}

// Ties a state to the icon and the three PrinterStatus words shown for it. LmResetErrorItems tests
// these words against its masks: state 18 sets 0x10000 in word 2, which keeps ErrPaperJam active.
struct StateRow {
  DWORD state;
  DWORD icon;
  DWORD words[3];
};
constexpr StateRow kStates[] = {
    {7, 1, {0, 0x80, 0}},          {9, 1, {0, 0, 0x8000000}},   {10, 1, {0, 0, 0x8000}},
    {11, 1, {0x200, 0, 0}},        {12, 1, {0, 0, 0x2000}},     {13, 1, {0x8000, 0, 0}},
    {14, 1, {0, 0x80000000, 0}},   {15, 1, {0x4000, 0, 0}},     {16, 1, {0, 0x4, 0}},
    {17, 1, {0, 0x8, 0}},          {18, 1, {0, 0, 0x10000}},    {19, 1, {0, 0, 0x4000}},
    {20, 1, {0, 0, 0x4000000}},    {21, 1, {0, 0, 0x40000}},    {22, 1, {0x20, 0, 0}},
    {24, 1, {0, 0, 0x200000}},     {25, 1, {0x1000, 0, 0}},     {26, 1, {0x2000, 0, 0}},
    {27, 1, {0x40, 0, 0}},         {28, 1, {0, 0, 0x1000000}},  {29, 1, {0, 0, 0x40000000}},
    {30, 1, {0, 0, 0x800000}},     {31, 1, {0, 0, 0x1000}},     {33, 2, {0, 0, 0x201}},
    {34, 0, {0, 0, 0x11}},         {35, 0, {0, 0, 0x11}},       {36, 0, {0, 0, 0x9}},
    {40, 2, {0, 0, 0x801}},        {41, 2, {0, 0, 0x3}},        {42, 0, {0, 0, 0x1}},
    {43, 0, {0, 0, 0x41}},         {44, 0, {0, 0, 0x1}},
};

// Supply state (0-7) to the state number it stands for; a lower number is
// more urgent, 44 the quietest.
constexpr DWORD kSupplyPriority[8] = {44, 12, 19, 41, 14, 15, 42, 13};
// clang-format on

DWORD PriorityOf(DWORD supply_state) {
  // A state the table does not have (byte 68 is the device's, any value can
  // come) is no condition at all.
  return supply_state < 8 ? kSupplyPriority[supply_state] : 44;
}

// Runs parallel to kBinOffsets: entry i names the bin whose word lies at that byte offset of the
// status block, the output bin first.
constexpr WORD kBinIds[5] = {2001, 1, 2, 3, 4};
constexpr size_t kBinOffsets[5] = {24, 30, 36, 42, 48};

// PrinterOptConfig rows.
struct OptionRow {
  WORD id;
  WORD value;
  DWORD flag;
};
// Rows are copied as raw bytes to and from the item, whose template row gives 8 as the element
// size. Padding or a new field would break the stored layout.
static_assert(sizeof(OptionRow) == 8);

// Copies the rows out, so the result stays valid when the item's block is replaced. A missing row,
// a missing value or an unusable size gives an empty list.
std::vector<OptionRow> ReadOptions(const LmStatusItem* row) {
  std::vector<OptionRow> rows;
  if (row == nullptr || row->data == nullptr) {
    return rows;
  }
  const DWORD size = LmStatusItemSize(row);
  DWORD count = 0;
  std::memcpy(&count, row->data, 4);
  if (size == 0xFFFFFFFF || size < 4 + static_cast<ULONGLONG>(count) * 8) {
    return rows;
  }
  rows.resize(count);
  if (count > 0) std::memcpy(rows.data(), row->data + 4, count * sizeof(OptionRow));
  return rows;
}

// Each row goes after the first row whose id is at least its own and whose
// successor's id is below it, else at the end.
void InsertOption(std::vector<OptionRow>* list, const OptionRow& row) {
  // Putting 3001 into {7001, 1} gives {7001, 3001, 1}. A list of one row has no pair to test, so
  // {1} and 7001 give {1, 7001}: the order depends on the order of insertion and must not be taken
  // as sorted.
  for (size_t i = 0; i + 1 < list->size(); ++i) {
    if ((*list)[i].id >= row.id && (*list)[i + 1].id < row.id) {
      list->insert(list->begin() + static_cast<long>(i) + 1, row);
      return;
    }
  }
  list->push_back(row);
}

bool StoreOptions(LmPortContext* port, const std::vector<OptionRow>& rows) {
  // An empty list still makes a 4-byte block with count 0. The result is true only if the item's
  // value changed.
  std::vector<BYTE> block(4 + rows.size() * sizeof(OptionRow));
  const DWORD count = static_cast<DWORD>(rows.size());
  std::memcpy(block.data(), &count, 4);
  if (!rows.empty()) std::memcpy(block.data() + 4, rows.data(), rows.size() * sizeof(OptionRow));
  return LmSetItemBytes(port, "PrinterOptConfig", block.data(), static_cast<DWORD>(block.size()));
}

void Put16(BYTE* at, WORD v) { std::memcpy(at, &v, 2); }

}  // namespace

LmPaperRow LmPaperOf(DWORD paper_code) {
  return paper_code >= 1 && paper_code <= std::size(kPapers) ? kPapers[paper_code - 1]
                                                             : kUnknownPaper;
}

LmMediaRow LmMediaOf(DWORD media_code) {
  return media_code >= 1 && media_code <= std::size(kMedia) ? kMedia[media_code - 1]
                                                            : kUnknownMedia;
}

DWORD LmStateOfStatusCode(DWORD code) {
  // Keeps the class within the 18 entries. State 0 is below every supply priority, so
  // LmApplySupplyState does not replace it.
  if (code > 0x11FF) {
    return 0;
  }
  // Code 0x0A07 is class 10, index 7, and gives state 15. An index past the end of a list gives 0.
  const DWORD cls = (code >> 8) & 0xFF;
  const DWORD index = code & 0xFF;
  const CodeClass& c = CodeClasses()[cls];
  if (c.every_index) {
    return c.states[0];
  }
  return index < c.states.size() ? c.states[index] : 0;
}

bool LmMapDeviceStatusCode(LmStatusBlock* block, LmPortContext*) {
  // Sets the state that the tray and supply steps may change and LmApplyPrinterState finally
  // publishes, so it has to run before them.
  block->state = LmStateOfStatusCode(block->U32(0));
  return true;
}

// Callers hold the port lock, as LmSetItemBytes demands. Besides the bin item it fills the
// device's tray table and may change block->state.
bool LmApplyTrayState(LmStatusBlock* block, LmPortContext* port) {
  BYTE bins[64] = {};
  DWORD count = 0;
  DWORD* trays = port->device.input_trays;
  for (size_t i = 0; i < 5; ++i) {
    const WORD word = block->U16(kBinOffsets[i]);
    // The top two bits, with 0 for an absent bin. Tray word 0xE089 splits into presence 3 (type
    // 3), level code 2 (level 0), media code 1 and paper code 9.
    const DWORD presence = word >> 14;
    if (presence == 0) {
      continue;
    }
    static constexpr WORD kTypes[4] = {0, 2001, 1, 3};
    DWORD level_code = (word >> 12) & 3;
    if (i == 0) level_code |= 2;  // the output bin counts bit 13 as set
    const BYTE level = level_code < 2 ? 0xFD : level_code == 2 ? 0 : 0xFE;
    const LmMediaRow media = LmMediaOf((word >> 7) & 0x1F);
    const LmPaperRow paper = LmPaperOf(word & 0x1F);
    // Packed by count, so an absent bin leaves no gap; unused rows stay zero at the end.
    BYTE* row = bins + 4 + 12 * count;
    Put16(row, kBinIds[i]);
    Put16(row + 2, kTypes[presence]);
    Put16(row + 4, paper.size_code);
    row[6] = level;
    row[7] = media.media;
    // Placed by i, unlike the packed row above, so a tray keeps its slot whichever others are
    // present. The slot of an absent tray is not rewritten by the loop.
    DWORD* tray = trays + 1 + i * kLmTrayWords;
    const DWORD values[kLmTrayWords] = {
        static_cast<DWORD>(i + 1), 4, 0, media.media_class, paper.paper_id, paper.dimension_b,
        paper.dimension_a,         3};
    std::memcpy(tray, values, sizeof values);
    ++count;
  }
  // These two words begin the output bin's slot. They are set even if that bin is absent, and the
  // 5 replaces the 4 from the loop, so they must follow it.
  trays[1] = 1;
  trays[2] = 5;
  trays[0] = count;
  std::memcpy(bins, &count, 4);
  const bool changed = LmSetItemBytes(port, "PrinterBinConfig", bins, sizeof bins);

  // The feeder in use and the paper it waits for, while jobs are queued.
  const WORD feeder = block->U16(60);
  // The top three bits: 0x4000 gives index 2 and so bin id 2. Indexes 5 to 7 name no bin and give
  // id 0.
  const DWORD index = feeder >> 13;
  const WORD feeder_id = index < 5 ? kBinIds[index] : 0;
  // Id 0 matches the first unused row, if there is one. Without a match the slot stays 0, the
  // first bin present.
  size_t slot = 0;
  for (size_t s = 0; s < 5; ++s) {
    WORD id = 0;
    std::memcpy(&id, bins + 4 + 12 * s, 2);
    if (id == feeder_id) {
      slot = s;
      break;
    }
  }
  if (LmJobsQueued(port)) {
    WORD slot_id = 0;
    std::memcpy(&slot_id, bins + 4 + 12 * slot, 2);
    const DWORD current = slot_id;
    LmSetItemBytes(port, "CurrentFeeder", &current, 4);
    BYTE wanted[8] = {};
    Put16(wanted, feeder_id);
    // The low byte is the paper code and bits 8 to 11 the media code, so the media lookup here
    // does not go beyond code 15.
    Put16(wanted + 2, LmPaperOf(feeder & 0xFF).size_code);
    wanted[4] = LmMediaOf((feeder >> 8) & 0xF).media;
    LmSetItemBytes(port, "ErrNoPaper2", wanted, sizeof wanted);
    // State 20 becomes 30 when the chosen row has level 0. The word 2 bits of both states,
    // 0x4000000 and 0x800000, are in the ErrNoPaper2 mask of LmResetErrorItems, so the item stays
    // active either way.
    if (block->state == 20 && bins[4 + 12 * slot + 6] == 0) {
      block->state = 30;
    }
  }
  return changed;
}

bool LmAddOptionConfig(WORD id, WORD value, DWORD flag, LmPortContext* port) {
  LmStatusItem* item = LmLookupStatusItem("PrinterOptConfig", port->status_items, port);
  if (item == nullptr) {
    return false;
  }
  std::vector<OptionRow> rows = ReadOptions(item);
  for (const OptionRow& row : rows) {
    // The flag is not compared: a pair that is already there keeps its old flag and the call
    // reports no change.
    if (row.id == id && row.value == value) {
      return false;
    }
  }
  std::vector<OptionRow> rebuilt;
  for (const OptionRow& row : rows) InsertOption(&rebuilt, row);
  InsertOption(&rebuilt, OptionRow{id, value, flag});
  return StoreOptions(port, rebuilt);
}

bool LmRemoveOptionConfig(WORD id, WORD value, LmPortContext* port) {
  LmStatusItem* item = LmLookupStatusItem("PrinterOptConfig", port->status_items, port);
  if (item == nullptr) {
    return false;
  }
  std::vector<OptionRow> rebuilt;
  for (const OptionRow& row : ReadOptions(item)) {
    // The remaining rows are inserted again and StoreOptions compares the bytes, so an absent pair
    // needs no case of its own. For an item without a value the empty list is stored and counts as
    // a change the first time.
    if (!(row.id == id && row.value == value)) InsertOption(&rebuilt, row);
  }
  return StoreOptions(port, rebuilt);
}

bool LmApplyOptionBits(LmStatusBlock* block, LmPortContext* port) {
  const WORD options = block->U16(62);
  bool changed = false;
  struct Bit {
    WORD mask;
    WORD id;
    WORD value;
    DWORD flag;
    WORD* field;
  };
  const Bit bits[] = {
      {0x1, 1, 1, 0, &port->device.duplex_module},
      {0x2, 7001, 7001, 1, &port->device.hard_disk},
      {0x4, 3001, 3001, 1, nullptr},
  };
  // With options 0x5 the rows {1, 1} and {3001, 3001} are added and {7001, 7001} removed;
  // duplex_module becomes 1 and hard_disk 0.
  for (const Bit& bit : bits) {
    const bool present = (options & bit.mask) != 0;
    changed |= present ? LmAddOptionConfig(bit.id, bit.value, bit.flag, port)
                       : LmRemoveOptionConfig(bit.id, bit.value, port);
    if (bit.field != nullptr) *bit.field = present ? 1 : 0;
  }
  // Kept in the device record alone; it has no option row and does not count towards the result.
  port->device.ram_disk = (options & 0x4000) != 0 ? 1 : 0;
  return changed;
}

bool LmApplySupplyState(LmStatusBlock* block, LmPortContext* port) {
  bool changed = false;
  const DWORD hardware = (static_cast<DWORD>(block->U16(4)) << 16) + block->U16(6);
  changed |= LmSetItemBytes(port, "ErrHWError", &hardware, 4);

  DWORD states[8] = {};
  for (size_t k = 0; k < 5; ++k) {
    const WORD word = block->U16(12 + 2 * k);
    const DWORD low = word & 3;
    // Low bits 0, 1 and 2 give states 1, 2 and 3, and 3 gives 0. State 1 is final; for the others
    // the tests below run in order and the first hit wins, so word 0x41 starts as 2 and ends as 7.
    DWORD s = low != 3 ? low + 1 : 0;
    if (s != 1) {
      if (word & 0x40) {
        s = 7;
      } else if ((word & 0x8) || (word & 0x8000)) {
        s = 4;
      } else if (word & 0x80) {
        s = 5;
      } else if ((word & 0x4) && s != 2) {
        s = 3;
      } else if (word == 0x7F03 && k != 4) {
        s = 6;
      }
    }
    states[k] = s;
  }
  const BYTE more = block->U8(23);
  const DWORD fifth = (more >> 2) & 3;
  const DWORD sixth = (more >> 4) & 3;
  // Same mapping as for the words above, from bits 2 to 3 and 4 to 5 of byte 23. Only the second
  // of the two has further flags, in the top bits.
  states[5] = fifth == 3 ? 0 : fifth + 1;
  states[6] = sixth == 3 ? 0 : sixth + 1;
  if (states[6] != 1) {
    if (more & 0x40) {
      states[6] = 7;
    } else if (more & 0x80) {
      states[6] = 4;
    }
  }
  const BYTE reported = block->U8(68);
  states[7] = static_cast<BYTE>(~reported);

  DWORD e = 44;
  // Leaves out states[7], which comes from byte 68 and acts through the test on reported below.
  for (size_t k = 0; k < 7; ++k) e = std::min(e, PriorityOf(states[k]));
  const DWORD f = PriorityOf(states[6]);
  // Raises this supply from 41 to 40, so state 3 in states[6] takes precedence over a block state
  // of 41 to 44.
  if (f == 41 && e > 40) e = 40;
  if (reported != 0xFF && e > 40) e = 40;
  // The smaller number wins: a block state of 36 with a supply at 19 becomes 19, while a state of
  // 12 stays.
  if (e < block->state) {
    block->state = e;
  } else if (block->state == 20 && (e == 29 || e == 30)) {
    block->state = e;
  }

  BYTE low_states[4], high_states[4];
  // The first four states go to ErrSupplies and the other four to ErrPeriodicChange, one byte
  // each.
  for (size_t k = 0; k < 4; ++k) {
    low_states[k] = static_cast<BYTE>(states[k]);
    high_states[k] = static_cast<BYTE>(states[4 + k]);
  }
  changed |= LmSetItemBytes(port, "ErrSupplies", low_states, 4);
  changed |= LmSetItemBytes(port, "ErrPeriodicChange", high_states, 4);

  // A supply that stops the printer shows as an error mark in its level.
  if (e < 16) {
    for (const char* name : {"TonerRemain", "CRURemain"}) {
      LmStatusItem* row = LmFindStatusItem(name, port->status_items, port, true);
      if (row == nullptr) continue;
      if (name[0] == 'T') {
        for (size_t k = 0; k < 4; ++k) {
          if (PriorityOf(states[k]) < 16) row->data[k] = 0xFF;
        }
      } else {
        // The byte positions differ from the order of the states: states[4] goes to byte 0,
        // states[6] to byte 1 and states[5] to byte 2.
        if (PriorityOf(states[4]) < 16) row->data[0] = 0xFF;
        if (PriorityOf(states[5]) < 16) row->data[2] = 0xFF;
        if (f < 16) row->data[1] = 0xFF;
      }
      // The bytes were written in place without a comparison, so as long as such a supply lasts
      // each pass marks the rows and reports a change.
      row->dirty = 1;
    }
    changed = true;
  }

  port->buffer_unit = block->U8(70);
  port->free_units = block->U8(71);
  // Units of 1024 bytes: 64 * 16 gives 1048576. Two byte values reach at most 255 * 255 * 1024,
  // which fits in a DWORD.
  port->device_free_bytes = static_cast<DWORD>(port->buffer_unit) * port->free_units * 1024;
  return changed;
}

bool LmApplyPrinterState(LmStatusBlock* block, LmPortContext* port) {
  LmFillValueCache(port);
  DWORD state = block->state;
  const bool in_job = LmHasFlags(port, kLmJobActive);
  if (state >= 41 && state <= 44) {
    // Idle during an active job does not count as drained unless a cancel is in progress.
    if (!(in_job && !LmHasFlags(port, kLmCancelInProgress))) {
      port->cancel_drained = 1;
    }
    // A network printer's job table says which of its jobs are printed
    // (LmPollNetworkJobs): a printer idle after a job is no sign of it.
    if (port->job_closed != 0 && (port->port_kind & kLmPortNetwork) == 0) {
      // While polling runs with job_ended set, this look only clears job_ended; a later idle look
      // finds it 0 and retires the jobs.
      if (!LmHasFlags(port, kLmPollRunning) || port->job_ended == 0) {
        LmRetireQueuedJobs(port);
        port->job_closed = 0;
        port->job_ended = 1;
      } else {
        port->job_ended = 0;
      }
    }
    if ((port->port_kind & kLmPortNetwork) != 0) {
      // What became of the jobs sent to a network printer only its job
      // table says (LmPollNetworkJobs): that it is idle says nothing of
      // them.
      port->idle_reports = 0;
    } else if (LmJobsQueued(port) && !in_job) {
      // A printer idle three times in a row while jobs wait has printed
      // them (or lost them): their bookkeeping ends.
      if (++port->idle_reports >= kLmIdleLooks) {
        LmFinishJobBookkeeping(port, true);
        port->idle_reports = 0;
      }
    } else {
      port->idle_reports = 0;
    }
  }
  if (state < 41 || state > 44) port->idle_reports = 0;  // looks in a row
  if (state == 7) {
    port->cancel_drained = 1;
  }
  const BYTE mode = block->U8(8);
  // With no jobs queued, mode 2 lowers a state above 33 to 33, and other modes except 1 lower one
  // above 36 to 36. State 44 in mode 0 is shown as 36; state 18 stays.
  if (mode != 1 && state != 36 && !LmJobsQueued(port)) {
    if (mode == 2) {
      if (state > 33) state = 33;
      port->cancel_drained = 1;
    } else if (state > 36) {
      state = 36;
    }
  }
  if (state == 4) {
    LmUpdateJobStatus(port, kLmJobCancelling, true);
  } else if (!LmHasFlags(port, kLmCancelInProgress)) {
    LmUpdateJobStatus(port, kLmJobCancelling, false);
  }
  // Written back so that later readers of the block see the state that is published.
  block->state = state;

  // A state without a row, such as 0 or 4, is published with icon 0 and zero words.
  StateRow found{state, 0, {0, 0, 0}};
  for (const StateRow& row : kStates) {
    if (row.state == state) {
      found = row;
      break;
    }
  }
  // Replaces all three words, so the printing bit set by LmSetPrinterBusy survives only if the
  // state's row has it, as that of 36 does with 0x9.
  bool changed = LmSetItemBytes(port, "PrinterStatus", found.words, 12);
  changed |= LmSetItemBytes(port, "IconState", &found.icon, 4);
  return changed;
}
