// Status tables: one walk of a table's columns per count, each row a record.
#include "dvq_status.h"

#include "dvq_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using NNqlResult::ECode;
using dvq::CellInteger;
using dvq::CellText;

// The header promises -11 to callers, so the value is part of the interface.
constexpr ECode kBadIndex = -11;

// The last arc of `oid` when it is `family` followed by one arc in one of
// the ranges; else 0.
std::int32_t LastArcIn(const char* oid, const char* family,
                       std::initializer_list<std::pair<int, int>> ranges) {
  if (oid == nullptr) return 0;
  const size_t n = std::strlen(family);
  // Each family passed in ends with a dot, so the match stops at an arc boundary: ".2.1." does not
  // match an OID under ".2.10".
  if (std::strncmp(oid, family, n) != 0) return 0;
  const char* arc = oid + n;
  // strtol would accept leading blanks or a sign, so a digit is required first. This also rejects
  // an OID that ends right after the family.
  if (*arc < '0' || *arc > '9') return 0;
  char* end = nullptr;
  const long value = std::strtol(arc, &end, 10);
  // Leftover characters mean more arcs: "4" passes, but "4.1" stops at the dot and gives 0.
  if (end == nullptr || *end != 0) return 0;
  // Both ends of a range are included. An arc too big for long is clamped to LONG_MAX, outside the
  // ranges used here, and so gives 0 as well.
  for (const auto& [low, high] : ranges) {
    if (value >= low && value <= high) return static_cast<std::int32_t>(value);
  }
  return 0;
}

// The record is left alone on failure. As index is unsigned, a negative number arrives as a huge
// one and fails the same bound check.
template <typename Record>
ECode Copy(const std::vector<Record>& list, std::uint32_t index, Record* record) {
  if (record == nullptr) return NNqlResult::kBadArgument;
  if (index >= list.size()) return kBadIndex;
  *record = list[index];
  return NNqlResult::kOk;
}

// Literals, so that column suffixes join them at compile time. Macros ignore the namespace that
// closes below and serve the rest of the file.
#define HR "1.3.6.1.2.1.25"
#define PRT "1.3.6.1.2.1.43"

}  // namespace

CDVQStatusTables::CDVQStatusTables() = default;
CDVQStatusTables::~CDVQStatusTables() = default;

bool CDVQStatusTables::is_supported_OID(const char*) { return true; }

std::int32_t CDVQStatusTables::StorageTypeNumber(const char* oid) {
  return LastArcIn(oid, HR ".2.1.", {{1, 8}});
}

std::int32_t CDVQStatusTables::DeviceTypeNumber(const char* oid) {
  // 0 can mean "no match" because no range contains it. The families' results do not overlap
  // either: at most 21 here, 101 or more from the private one.
  if (std::int32_t n = LastArcIn(oid, HR ".3.1.", {{1, 6}, {10, 21}})) return n;
  return LastArcIn(oid, DVQ_MAKER_MIB ".8.52.2.", {{101, 109}, {151, 154}, {201, 207}});
}

ECode CDVQStatusTables::CountStorage(std::int32_t* count) {
  if (count == nullptr) return NNqlResult::kBadArgument;
  // Emptied before the read so that a failure cannot leave old records behind. ReadTable calls the
  // row function only after get_data succeeds, so a failed count answers 0. The other table counts
  // work the same way.
  storage_.clear();
  // Cells are numbered by their place in this array, not by MIB column: column 4 is cell 1 and
  // column 5 is cell 2. Reordering the array means renumbering the reads below.
  const char* columns[] = {HR ".2.3.1.2", HR ".2.3.1.4", HR ".2.3.1.5", HR ".2.3.1.3"};
  ECode code = ReadTable(columns, 4, [this](const INqlRow* r, int) {
    DVQStorageInfo s{};
    char type[256];
    CellText(r, 0, type, sizeof type);
    s.type = StorageTypeNumber(type);
    s.allocation_units = CellInteger(r, 1);
    s.size = CellInteger(r, 2);
    CellText(r, 3, s.description, sizeof s.description);
    storage_.push_back(s);
  });
  *count = static_cast<std::int32_t>(storage_.size());
  return code;
}

ECode CDVQStatusTables::CountDevices(std::int32_t* count) {
  if (count == nullptr) return NNqlResult::kBadArgument;
  devices_.clear();
  const char* columns[] = {HR ".3.2.1.2", HR ".3.2.1.5", HR ".3.2.1.3"};
  ECode code = ReadTable(columns, 3, [this](const INqlRow* r, int) {
    DVQDeviceInfo d{};
    char type[256];
    CellText(r, 0, type, sizeof type);
    // A device of unknown type is kept with type 0, so list positions still follow the rows
    // walked.
    d.type = DeviceTypeNumber(type);
    d.status = CellInteger(r, 1);
    CellText(r, 2, d.description, sizeof d.description);
    devices_.push_back(d);
  });
  *count = static_cast<std::int32_t>(devices_.size());
  return code;
}

ECode CDVQStatusTables::CountInputTrays(std::int32_t* count) {
  if (count == nullptr) return NNqlResult::kBadArgument;
  input_trays_.clear();
  // The ten integer columns come first so that one loop can fill numbers[i] from cell i:
  // numbers[0] is column 2 and numbers[9] is column 11. The five texts follow as cells 10 to 14.
  const char* columns[] = {PRT ".8.2.1.2",  PRT ".8.2.1.3",  PRT ".8.2.1.4",  PRT ".8.2.1.5",
                           PRT ".8.2.1.6",  PRT ".8.2.1.7",  PRT ".8.2.1.8",  PRT ".8.2.1.9",
                           PRT ".8.2.1.10", PRT ".8.2.1.11", PRT ".8.2.1.12", PRT ".8.2.1.13",
                           PRT ".8.2.1.18", PRT ".8.2.1.21", PRT ".8.2.1.22"};
  ECode code = ReadTable(columns, 15, [this](const INqlRow* r, int) {
    DVQInputTrayInfo t{};
    for (int i = 0; i < 10; ++i) t.numbers[i] = CellInteger(r, i);
    CellText(r, 10, t.media_name, sizeof t.media_name);
    CellText(r, 11, t.name, sizeof t.name);
    CellText(r, 12, t.description, sizeof t.description);
    CellText(r, 13, t.media_type, sizeof t.media_type);
    CellText(r, 14, t.media_colour, sizeof t.media_colour);
    input_trays_.push_back(t);
  });
  *count = static_cast<std::int32_t>(input_trays_.size());
  return code;
}

ECode CDVQStatusTables::CountOutputTrays(std::int32_t* count) {
  if (count == nullptr) return NNqlResult::kBadArgument;
  output_trays_.clear();
  const char* columns[] = {PRT ".9.2.1.2", PRT ".9.2.1.6", PRT ".9.2.1.7", PRT ".9.2.1.12"};
  ECode code = ReadTable(columns, 4, [this](const INqlRow* r, int) {
    DVQOutputTrayInfo t{};
    // CellInteger gives 0 for a missing or unreadable cell, so a 0 here may mean that there was no
    // value.
    t.type = CellInteger(r, 0);
    t.status = CellInteger(r, 1);
    CellText(r, 2, t.name, sizeof t.name);
    CellText(r, 3, t.description, sizeof t.description);
    output_trays_.push_back(t);
  });
  *count = static_cast<std::int32_t>(output_trays_.size());
  return code;
}

ECode CDVQStatusTables::CountToners(std::int32_t* count) {
  if (count == nullptr) return NNqlResult::kBadArgument;
  toners_.clear();
  const char* columns[] = {PRT ".11.1.1.5", PRT ".11.1.1.7", PRT ".11.1.1.8", PRT ".11.1.1.9",
                           PRT ".11.1.1.6"};
  ECode code = ReadTable(columns, 5, [this](const INqlRow* r, int) {
    // Skipped rows take no index: types 3, 4, 3 give two records, at 0 and 1. An unreadable type
    // reads as 0 and drops the row too.
    if (CellInteger(r, 0) != 3) return;  // toner only
    DVQTonerInfo t{};
    t.unit = CellInteger(r, 1);
    t.maximum = CellInteger(r, 2);
    t.level = CellInteger(r, 3);
    CellText(r, 4, t.description, sizeof t.description);
    toners_.push_back(t);
  });
  *count = static_cast<std::int32_t>(toners_.size());
  return code;
}

ECode CDVQStatusTables::CountAlerts(std::int32_t* count) {
  if (count == nullptr) return NNqlResult::kBadArgument;
  alerts_.clear();
  // Column 3 is left out, so from cell 1 on the column number is the cell plus 3.
  const char* columns[] = {PRT ".18.1.1.2", PRT ".18.1.1.4", PRT ".18.1.1.5",
                           PRT ".18.1.1.6", PRT ".18.1.1.7", PRT ".18.1.1.8"};
  ECode code = ReadTable(columns, 6, [this](const INqlRow* r, int) {
    DVQAlertInfo a{};
    a.severity = CellInteger(r, 0);
    a.group = CellInteger(r, 1);
    a.group_index = CellInteger(r, 2);
    a.location = CellInteger(r, 3);
    a.code = CellInteger(r, 4);
    CellText(r, 5, a.description, sizeof a.description);
    alerts_.push_back(a);
  });
  *count = static_cast<std::int32_t>(alerts_.size());
  return code;
}

ECode CDVQStatusTables::ReadPrinterInfo(DVQPrinterInfo* record) {
  if (record == nullptr) return NNqlResult::kBadArgument;
  *record = DVQPrinterInfo{};
  const char* columns[] = {HR ".3.5.1.1", HR ".3.5.1.2"};
  // Rows land in a local so that the caller's record stays zeroed when the read fails. A table
  // without rows gives zeros with kOk.
  DVQPrinterInfo last{};
  ECode code = ReadTable(columns, 2, [&last](const INqlRow* r, int) {
    last.status = CellInteger(r, 0);
    // A bit string: its zero bytes count like the others.
    unsigned char errors[4] = {};
    dvq::CellBytes(r, 1, errors, sizeof errors);
    // The bytes keep the order the printer sent them in, so a number read from them depends on the
    // machine's byte order. A shorter value is filled up with zeros.
    std::memcpy(&last.detected_errors, errors, 4);
  });
  if (code == NNqlResult::kOk) *record = last;
  return code;
}

std::int32_t CDVQStatusTables::JobTypeNumber(const char* oid) {
  return LastArcIn(oid, DVQ_MAKER_MIB ".8.58.2.", {{1, 12}});
}

DVQDateTime CDVQStatusTables::DateTime(const unsigned char* b, size_t length) {
  // Seven bytes cover a two-byte year, high byte first, and one byte each for month, day, hour,
  // minute and second: 7 and 232 give 7 * 256 + 232 = 2024. Later bytes, such as the zone offset,
  // are ignored.
  if (length < 7) return DVQDateTime{};
  return DVQDateTime{static_cast<std::uint16_t>(b[0] << 8 | b[1]), b[2], b[3], b[4], b[5], b[6]};
}

ECode CDVQStatusTables::ReadCharSet(std::int32_t which, std::int32_t* value) {
  if (value == nullptr || which < 0 || which > 1) return NNqlResult::kBadArgument;
  const char* walked = which == 0 ? PRT ".5.1.1.2" : DVQ_MAKER_MIB ".8.51.3.1.1.1";
  const char* sets = which == 0 ? PRT ".7.1.1.4" : DVQ_MAKER_MIB ".8.51.4.1.1.7";
  // Each row names its current localization; the character set is a cell
  // of the localization table under the row's index and that localization.
  std::vector<std::pair<long, long>> rows;
  ECode code = ReadTable(&walked, 1, [&rows](const INqlRow* r, int number) {
    // When the instance does not start with a number, the row's place in the walk, counted from 1,
    // serves as its index.
    const long index = dvq::FirstArc(r);
    rows.emplace_back(index >= 0 ? index : number, CellInteger(r, 0));
  });
  if (code != NNqlResult::kOk) return code;
  for (const auto& [index, localization] : rows) {
    char oid[160];
    // For the standard set, index 1 with localization 2 asks for PRT ".7.1.1.4.1.2".
    std::snprintf(oid, sizeof oid, "%s.%ld.%ld", sets, index, localization);
    std::int32_t set = 0;
    code = ReadInteger(oid, 0, &set);
    if (code != NNqlResult::kOk) return code;
    charsets_[which] = set;
    // Set only once a row has been read, so after an empty table CountJobs asks again next time.
    // The value answered is then the stored one, 0 at first.
    if (which == 1) private_charset_known_ = true;
  }
  *value = charsets_[which];
  return NNqlResult::kOk;
}

ECode CDVQStatusTables::CountJobs(std::int32_t list, std::int32_t* count) {
  if (count == nullptr || list < 0 || list > 2) return NNqlResult::kBadArgument;
  *count = 0;
  jobs_.clear();
  if (!private_charset_known_) {
    std::int32_t unused = 0;
    ECode code = ReadCharSet(1, &unused);
    if (code != NNqlResult::kOk) return code;
  }
// One walk covers columns of three tables. Cells 0 and 1 are type and state, 2 to 4 the text
// numbers, 5 to 7 the times, 8 and 9 the counters; the third text number comes from the TIMES
// table.
#define JOB DVQ_MAKER_MIB ".8.59.6.1.1."
#define TIMES DVQ_MAKER_MIB ".8.59.16.1.1."
#define USAGE DVQ_MAKER_MIB ".8.59.10.1.1."
  // The job's type and state, the numbers of its three texts, its three
  // times and its two counters.
  const char* columns[] = {JOB "4",   JOB "9",   JOB "5",   JOB "6",   TIMES "4",
                           TIMES "5", TIMES "6", TIMES "7", USAGE "7", USAGE "10"};
#undef JOB
#undef TIMES
#undef USAGE
  // Carries the numbers that locate a job's texts from the walk to the text requests; only the job
  // part reaches jobs_.
  struct Row {
    DVQJobInfo job;
    long string_index;
    long string_numbers[3];
  };
  std::vector<Row> rows;
  ECode code = ReadTable(columns, 10, [&rows, list](const INqlRow* r, int) {
    Row row{};
    char type[256];
    CellText(r, 0, type, sizeof type);
    row.job.type = JobTypeNumber(type);
    row.job.state = CellInteger(r, 1);
    // State 17 is what counts as finished. Filtering here, before any text is requested, saves
    // three requests for each row dropped.
    const bool finished = row.job.state == 17;
    if ((list == 1 && finished) || (list == 2 && !finished)) return;
    row.string_index = dvq::FirstArc(r);
    for (int i = 0; i < 3; ++i) row.string_numbers[i] = CellInteger(r, 2 + i);
    for (int i = 0; i < 3; ++i) {
      // Eleven bytes hold the longest DateAndTime. A missing or short value becomes all zeros in
      // DateTime, and the job is still kept.
      unsigned char bytes[11] = {};
      const size_t n = dvq::CellBytes(r, 5 + i, bytes, sizeof bytes);
      row.job.times[i] = DateTime(bytes, n);
    }
    row.job.numbers[0] = CellInteger(r, 8);
    row.job.numbers[1] = CellInteger(r, 9);
    rows.push_back(row);
  });
  if (code != NNqlResult::kOk) return code;
  // The texts, one request each; a job whose text cannot be read ends the
  // list there, with the jobs before it kept.
  for (Row& row : rows) {
    for (int i = 0; i < 3 && code == NNqlResult::kOk; ++i) {
      char oid[200];
      // The text's OID ends in the job's string index, the text number and the private character
      // set: 7, 3 and 4 give ".8.51.5.1.1.4.7.3.4".
      std::snprintf(oid, sizeof oid, "%s.%ld.%ld.%ld", DVQ_MAKER_MIB ".8.51.5.1.1.4",
                    row.string_index, row.string_numbers[i], static_cast<long>(charsets_[1]));
      code = ReadText(oid, 0, row.job.texts[i]);
    }
    // The failing code is returned together with the count: if the third job's text fails, the
    // count is 2 and indexes 0 and 1 can still be copied.
    if (code != NNqlResult::kOk) break;
    jobs_.push_back(row.job);
  }
  *count = static_cast<std::int32_t>(jobs_.size());
  return code;
}

// Reads only what the last CountJobs stored, with no request to the printer. Before a first count
// the list is empty and no index is valid; the copies below behave alike with their own lists.
ECode CDVQStatusTables::CopyJob(std::uint32_t i, DVQJobInfo* r) const { return Copy(jobs_, i, r); }

ECode CDVQStatusTables::CopyStorage(std::uint32_t i, DVQStorageInfo* r) const {
  return Copy(storage_, i, r);
}
ECode CDVQStatusTables::CopyDevice(std::uint32_t i, DVQDeviceInfo* r) const {
  return Copy(devices_, i, r);
}
ECode CDVQStatusTables::CopyInputTray(std::uint32_t i, DVQInputTrayInfo* r) const {
  return Copy(input_trays_, i, r);
}
ECode CDVQStatusTables::CopyOutputTray(std::uint32_t i, DVQOutputTrayInfo* r) const {
  return Copy(output_trays_, i, r);
}
ECode CDVQStatusTables::CopyToner(std::uint32_t i, DVQTonerInfo* r) const {
  return Copy(toners_, i, r);
}
ECode CDVQStatusTables::CopyAlert(std::uint32_t i, DVQAlertInfo* r) const {
  return Copy(alerts_, i, r);
}
