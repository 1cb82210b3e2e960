// Options of one printer: the refresh from its MIBs and the keyword answers.
#include "dvq_option.h"

#include "dvq_table.h"

#include <cstdio>
#include <cstring>

namespace {

using NNqlResult::ECode;

using dvq::CellInteger;
using dvq::CellText;
using dvq::CopyText;
using dvq::Log;

// One known medium, with both edges in micrometres and the shorter one first, as the lookup sorts
// the printer's two dimensions before comparing. US Letter, 215.9 by 279.4 mm, is {215900, 279400,
// 1}. Rows may overlap within the tolerance and the first match wins, so the order of the table
// matters.
struct MediaSize {
  long short_edge;
  long long_edge;
  long code;
};

// clang-format off
constexpr MediaSize kMediaSizes[] = {
    {215900, 279400, 1},     {215900, 355600, 2},     {254000, 330200, 3},     {228600, 304800, 4},
    {104800, 241300, 10017}, {104775, 241300, 5},     {177800, 228600, 6},     {228600, 279400, 7},
    {254000, 355600, 8},     {152400, 228600, 10},    {254000, 381000, 11},    {98400, 190500, 12},
    {431800, 558800, 15},    {558800, 863600, 16},    {863600, 1117600, 17},   {841000, 1189000, 21},
    {594000, 841000, 22},    {420000, 594000, 23},    {297000, 420000, 24},    {210000, 297000, 25},
    {148000, 210000, 26},    {105000, 148000, 27},    {74000, 105000, 28},     {52000, 74000, 29},
    {37000, 52000, 30},      {26000, 37000, 31},      {1000000, 1414000, 41},  {707000, 1000000, 42},
    {500000, 707000, 43},    {353000, 500000, 44},    {250000, 353000, 45},    {176000, 250000, 46},
    {125000, 176000, 47},    {88000, 125000, 48},     {62000, 88000, 49},      {44000, 62000, 50},
    {31000, 44000, 51},      {917000, 1297000, 61},   {648000, 917000, 62},    {458000, 648000, 63},
    {324000, 458000, 64},    {229000, 324000, 65},    {162000, 229000, 66},    {114000, 162000, 67},
    {81000, 114000, 68},     {57000, 81000, 69},      {110000, 220000, 70},    {1030000, 1456000, 81},
    {728000, 1030000, 82},   {515000, 728000, 83},    {364000, 515000, 84},    {257000, 364000, 85},
    {182000, 257000, 86},    {128000, 182000, 87},    {91000, 128000, 88},     {64000, 91000, 89},
    {45000, 64000, 90},      {32000, 45000, 91},      {279400, 431800, 10001}, {215900, 330200, 10002},
    {100000, 148000, 10003}, {267000, 388000, 10005}, {194000, 267000, 10006}, {140000, 215900, 10007},
    {203200, 254000, 10008}, {304800, 457200, 10009}, {304800, 482600, 10010}, {320000, 457200, 10011},
    {320000, 450000, 10012}, {120000, 235000, 10013}, {184200, 266700, 10014}, {270000, 390000, 10015},
    {195000, 270000, 10016}, {223000, 297000, 10018}, {226000, 310000, 10019}, {328000, 453000, 10020},
    {148000, 200000, 10021}, {320000, 487700, 10022}, {330200, 457200, 10023}, {330200, 482600, 10024},
    {215000, 351000, 10025},
};
// clang-format on

constexpr long kSizeTolerance = 2000;
// Unit codes of the standard Printer MIB: 4 for dimensions in micrometres, 8 for capacities in
// sheets. Trays that report in another unit are not converted.
constexpr long kUnitMicrometre = 4;
constexpr long kUnitSheets = 8;

}  // namespace

// Leaves an object that is not yet addressed to a printer. With community_set_ false, StartGetData
// sets no community on its requests.
CDVQDevCommOption::CDVQDevCommOption() {
  protocol_ = 0;
  address_[0] = 0;
  port_ = 0;
  values_[0] = values_[1] = values_[2] = 0;
  community_[0] = 0;
  community_set_ = false;
  initialize_data();
}

// The object must come from new, and the caller's pointer is dead afterwards.
void CDVQDevCommOption::destroy() { delete this; }

// Takes effect with the next request, as each one gets its community in StartGetData. The flag is
// kept apart from the text, so an empty community set here is still passed on.
void CDVQDevCommOption::SetCommunityStr(const char* community) {
  CopyText(community_, sizeof community_, community);
  community_set_ = true;
}

// Resets only what a refresh reads from the printer. Address, protocol, port and community stay,
// as refresh_options calls this first and then needs them to reach the printer.
void CDVQDevCommOption::initialize_data() {
  rom_version_[0] = 0;
  sys_name_[0] = 0;
  sap_unit_name_[0] = 0;
  duplex_ = manual_feed_ = offset_stacking_ = false;
  device105_running_ = device108_running_ = fixed_disk_ = ram_disk_ = false;
  memory_kb_ = 0;
  version_major_ = version_minor_ = version_patch_ = 0;
  host_device_count_ = 0;
  std::memset(host_devices_, 0, sizeof host_devices_);
  input_tray_count_ = 0;
  std::memset(input_trays_, 0, sizeof input_trays_);
  output_tray_count_ = 0;
  std::memset(output_trays_, 0, sizeof output_trays_);
}

// Only stores where the printer is; nothing is sent. The requests made later read these fields, so
// they must be set before the first read.
ECode CDVQDevCommOption::Init(std::int32_t protocol, const char* address, std::uint32_t value1,
                              std::uint32_t value2, std::uint32_t value3) {
  CopyText(address_, sizeof address_, address);
  protocol_ = protocol;
  if (protocol != INqlNetworkAddress::kIPv4 && protocol != INqlNetworkAddress::kIPX)
    return NNqlResult::kBadArgument;
  // Same choice as in the search: 161, SNMP's UDP port, for IPv4 and 36879 for IPX.
  port_ = protocol == INqlNetworkAddress::kIPv4 ? 161 : 36879;
  values_[0] = value1;
  values_[1] = value2;
  values_[2] = value3;
  return NNqlResult::kOk;
}

// Makes one request object, addressed and ready for its object IDs. On success the caller owns
// *out and has to release it; on failure it is released here and *out is left alone.
ECode CDVQDevCommOption::StartGetData(INqlGetData** out) {
  ECode code = NNqlResult::kOk;
  INqlGetData* g = nql_create_get_data(&code);
  if (g == nullptr || code != NNqlResult::kOk) {
    if (g != nullptr) g->release();
    // A null object must not go out with a success code, because callers use *out whenever the
    // code is kOk.
    if (code == NNqlResult::kOk) code = NNqlResult::kNoMemory;
    Log("nql_create_get_data()", code);
    return code;
  }
  // Set before init, in the same order as the search does it.
  if (community_set_) g->set_community(community_);
  code = g->init(address_, protocol_, port_, values_[0], values_[1], values_[2]);
  if (code != NNqlResult::kOk) {
    Log("pGetData->init()", code);
    g->release();
    return code;
  }
  *out = g;
  return NNqlResult::kOk;
}

// One scalar through a get-data object: read(g) does the final read.
template <typename ReadFn>
ECode CDVQDevCommOption::ReadScalar(const char* oid, std::int32_t flag, ReadFn read) {
  INqlGetData* g = nullptr;
  ECode code = StartGetData(&g);
  if (code != NNqlResult::kOk) return code;
  code = g->add_oid_string(oid, flag);
  if (code != NNqlResult::kOk) {
    Log("pGetData->add_oid_string()", code);
  } else {
    code = read(g);
    if (code != NNqlResult::kOk) Log("pGetData->get_data()", code);
  }
  g->release();
  return code;
}

// get_text is given no size, so text must be large enough for what it writes; the callers here
// hand in 256 bytes.
ECode CDVQDevCommOption::ReadText(const char* oid, std::int32_t flag, char* text) {
  return ReadScalar(oid, flag, [text](INqlGetData* g) { return g->get_text(text); });
}

ECode CDVQDevCommOption::ReadInteger(const char* oid, std::int32_t flag, std::int32_t* value) {
  return ReadScalar(oid, flag, [value](INqlGetData* g) { return g->get_integer(value); });
}

ECode CDVQDevCommOption::refresh_system_attributes() {
  char text[256] = {};
  // sysName of the standard system group. It is read into a local buffer first, so a failed read
  // does not touch the stored name.
  ECode code = ReadText("1.3.6.1.2.1.1.5", 1, text);
  if (code == NNqlResult::kOk) CopyText(sys_name_, sizeof sys_name_, text);
  return code;
}

ECode CDVQDevCommOption::refresh_hrdevice_table() {
  // The order of the columns sets the cell numbers used below: 0 is the device's index, 1 its
  // description, 2 its status. A column put in between shifts the numbers after it.
  const char* columns[] = {"1.3.6.1.2.1.25.3.2.1.1", "1.3.6.1.2.1.25.3.2.1.3",
                           "1.3.6.1.2.1.25.3.2.1.5"};
  return ReadTable(columns, 3, [this](const INqlRow* r, int) {
    std::int32_t index = CellInteger(r, 0);
    char descr[256];
    CellText(r, 1, descr, sizeof descr);
    std::int32_t status = CellInteger(r, 2);
    // Status 2 is "running" in the Host Resources MIB. The flags and the version text are taken
    // before the size check below, so they are found even in rows the array has no room for.
    if (index == 105 && status == 2) device105_running_ = true;
    if (index == 108 && status == 2) device108_running_ = true;
    // The description of device 2 is kept as the version text, the one that parse_version_value
    // takes apart and the key PrinterRomVersion returns.
    if (index == 2) CopyText(rom_version_, sizeof rom_version_, descr);
    if (host_device_count_ < kDvqMaxHostDevices) {
      DvqHostDevice& d = host_devices_[host_device_count_++];
      d.index = index;
      d.status = status;
      CopyText(d.description, sizeof d.description, descr);
    }
  });
}

ECode CDVQDevCommOption::refresh_input_tray_table() {
  // Columns of the Printer MIB's input table. Cells 0 to 6 are type, dimension unit, size along
  // and across the feed, capacity unit, maximum and level; cells 7 to 10 are the texts. The
  // numbers below follow this order.
  const char* columns[] = {
      "1.3.6.1.2.1.43.8.2.1.2",  "1.3.6.1.2.1.43.8.2.1.3",  "1.3.6.1.2.1.43.8.2.1.6",
      "1.3.6.1.2.1.43.8.2.1.7",  "1.3.6.1.2.1.43.8.2.1.8",  "1.3.6.1.2.1.43.8.2.1.9",
      "1.3.6.1.2.1.43.8.2.1.10", "1.3.6.1.2.1.43.8.2.1.13", "1.3.6.1.2.1.43.8.2.1.15",
      "1.3.6.1.2.1.43.8.2.1.18", "1.3.6.1.2.1.43.8.2.1.21"};
  return ReadTable(columns, 11, [this](const INqlRow* r, int number) {
    std::int32_t type = CellInteger(r, 0);
    long dim_unit = CellInteger(r, 1);
    long feed = CellInteger(r, 2);
    long cross = CellInteger(r, 3);
    long capacity_unit = CellInteger(r, 4);
    long maximum = CellInteger(r, 5);
    long level = CellInteger(r, 6);
    // Type 5 is a manual feed in the Printer MIB. It is noted ahead of the limit check, so a
    // manual tray beyond kDvqMaxTrays still sets the flag.
    if (type == 5) manual_feed_ = true;
    if (input_tray_count_ >= kDvqMaxTrays) return;
    DvqInputTray& t = input_trays_[input_tray_count_++];
    t.number = number;
    t.type = type;
    // 10000 and 1 are what a tray keeps when no known size fits, as the lookup writes its results
    // only on a match.
    long size = 10000, direction = 1;
    MediaDimensionToMediumSize(dim_unit, feed, cross, &size, &direction);
    t.media_size = static_cast<std::int32_t>(size);
    t.media_direction = static_cast<std::int32_t>(direction);
    // -1 stands for not known, and remains when the tray does not count in sheets.
    long max_out = -1, percent = -1;
    ConvertMediumLevel(capacity_unit, maximum, level, &max_out, &percent);
    t.max_capacity = static_cast<std::int32_t>(max_out);
    t.level_percent = static_cast<std::int32_t>(percent);
    t.dim_feed = static_cast<std::int32_t>(feed);
    t.dim_cross = static_cast<std::int32_t>(cross);
    CellText(r, 7, t.name, sizeof t.name);
    CellText(r, 8, t.model, sizeof t.model);
    CellText(r, 9, t.description, sizeof t.description);
    CellText(r, 10, t.media_type, sizeof t.media_type);
  });
}

ECode CDVQDevCommOption::refresh_output_tray_table() {
  const char* columns[] = {"1.3.6.1.2.1.43.9.2.1.2", "1.3.6.1.2.1.43.9.2.1.7",
                           "1.3.6.1.2.1.43.9.2.1.24"};
  return ReadTable(columns, 3, [this](const INqlRow* r, int number) {
    std::int32_t offset = CellInteger(r, 2);
    // 3 means "on" for offset stacking in the Printer MIB. One such tray sets the flag for the
    // whole printer, even a tray that is not stored for lack of room.
    if (offset == 3) offset_stacking_ = true;
    if (output_tray_count_ >= kDvqMaxTrays) return;
    DvqOutputTray& t = output_trays_[output_tray_count_++];
    t.number = number;
    t.type = CellInteger(r, 0);
    t.offset_stacking = offset;
  });
}

ECode CDVQDevCommOption::refresh_memory_size() {
  std::int32_t kb = 0;
  // hrMemorySize, which the Host Resources MIB gives in kilobytes; the megabyte option is derived
  // from it.
  ECode code = ReadInteger("1.3.6.1.2.1.25.2.2", 1, &kb);
  if (code == NNqlResult::kOk) memory_kb_ = kb;
  return code;
}

ECode CDVQDevCommOption::refresh_storage_info() {
  const char* columns[] = {"1.3.6.1.2.1.25.2.3.1.1", "1.3.6.1.2.1.25.2.3.1.2"};
  return ReadTable(columns, 2, [this](const INqlRow* r, int) {
    char type[256];
    // A row without a readable type is passed over; it does not fail the refresh.
    if (!CellText(r, 1, type, sizeof type)) return;
    // The type is itself an object ID: in the Host Resources MIB the one ending in 4 is a fixed
    // disk and the one ending in 8 a RAM disk. The texts are compared whole, so the ID must come
    // in this dotted form.
    if (std::strcmp(type, "1.3.6.1.2.1.25.2.1.4") == 0) {
      fixed_disk_ = true;
    } else if (std::strcmp(type, "1.3.6.1.2.1.25.2.1.8") == 0) {
      ram_disk_ = true;
    }
  });
}

ECode CDVQDevCommOption::refresh_prt_media_table() {
  const char* columns[] = {"1.3.6.1.2.1.43.13.4.1.9"};
  return ReadTable(columns, 1, [this](const INqlRow* r, int) {
    std::int32_t type = CellInteger(r, 0);
    // Media path types 3 and 4 are the Printer MIB's long-edge and short-edge duplex. One such
    // path is enough to report a duplex unit.
    if (type == 3 || type == 4) duplex_ = true;
  });
}

ECode CDVQDevCommOption::refresh_netware_attributes() {
  const char* columns[] = {DVQ_MAKER_MIB ".8.64.4.2.1.7.2.19159104"};
  return ReadTable(columns, 1, [this](const INqlRow* r, int) {
    // All rows write to the same field, so the text of a later row replaces that of an earlier
    // one.
    CellText(r, 0, sap_unit_name_, sizeof sap_unit_name_);
  });
}

ECode CDVQDevCommOption::refresh_paper_size_group_setting() {
  const char* columns[] = {DVQ_MAKER_MIB ".8.53.13.2.1.6.1.1.1",
                           DVQ_MAKER_MIB ".8.53.13.2.1.6.1.1.2"};
  return ReadTable(columns, 2, [](const INqlRow*, int) {});
}

ECode CDVQDevCommOption::parse_version_value() {
  int major = 0, minor = 0, patch = 0;
  // Takes, for example, "Printer Controller v2.10.3 - Processor" apart into 2, 10 and 3. The
  // numbers go to locals first, so a text of another form leaves the version fields as they were
  // and answers -1.
  if (std::sscanf(rom_version_, "Printer Controller v%d.%d.%d - Processor", &major, &minor,
                  &patch) != 3) {
    Log("invalid PrinterROMVersion format", -1);
    return -1;
  }
  version_major_ = major;
  version_minor_ = minor;
  version_patch_ = patch;
  return NNqlResult::kOk;
}

// Sees only the rows that the last refresh stored, at most kDvqMaxHostDevices of them.
bool CDVQDevCommOption::has_device_index(int index) const {
  for (int i = 0; i < host_device_count_; ++i) {
    if (host_devices_[i].index == index) return true;
  }
  return false;
}

ECode CDVQDevCommOption::refresh_options() {
  // Needed before each refresh and not just the first: the table readers append to the arrays and
  // only ever switch flags on. Without it a second refresh would list the trays twice and keep a
  // disk that has gone.
  initialize_data();
  ECode (CDVQDevCommOption::*steps[])() = {
      &CDVQDevCommOption::refresh_system_attributes, &CDVQDevCommOption::refresh_hrdevice_table,
      &CDVQDevCommOption::refresh_input_tray_table,  &CDVQDevCommOption::refresh_output_tray_table,
      &CDVQDevCommOption::refresh_memory_size,       &CDVQDevCommOption::refresh_storage_info,
      &CDVQDevCommOption::refresh_prt_media_table,   &CDVQDevCommOption::refresh_netware_attributes,
  };
  // The first failing step ends the refresh. What earlier steps read stays, and the rest keeps its
  // cleared values, so after an error the options can be half filled.
  for (auto step : steps) {
    ECode code = (this->*step)();
    if (code != NNqlResult::kOk) return code;
  }
  return NNqlResult::kOk;
}

void CDVQDevCommOption::MediaDimensionToMediumSize(long unit, long feed, long cross, long* size,
                                                   long* direction) {
  // Negative dimensions are the Printer MIB's codes for "other" or "unknown", not lengths. The
  // outputs stay untouched here and when no row fits, so the caller has to preset them.
  if (unit != kUnitMicrometre || feed < 0 || cross < 0) return;
  long shorter = feed < cross ? feed : cross;
  long longer = feed < cross ? cross : feed;
  // A feed of 297000 and a cross of 210000 sort to 210000 by 297000 and find the row with code 25;
  // since the feed is the longer side the direction is 3, and with the two swapped it is 2. Each
  // edge may be off by 2000. A 195000 by 268500 sheet fits both 10006 and 10016 and gets 10006,
  // the earlier row.
  for (const MediaSize& m : kMediaSizes) {
    if (shorter >= m.short_edge - kSizeTolerance && shorter <= m.short_edge + kSizeTolerance &&
        longer >= m.long_edge - kSizeTolerance && longer <= m.long_edge + kSizeTolerance) {
      *size = m.code;
      *direction = feed >= cross ? 3 : 2;
      return;
    }
  }
}

void CDVQDevCommOption::ConvertMediumLevel(long unit, long maximum, long level, long* maximum_out,
                                           long* percent) {
  // For other units both outputs keep the caller's presets. In sheets, the maximum is passed on as
  // reported, while the percentage becomes -1 if the level is negative, as with the MIB's codes
  // for an unknown level, or if the maximum is not positive. The latter also keeps a zero maximum
  // out of the division.
  if (unit != kUnitSheets) return;
  *maximum_out = maximum;
  *percent = level < 0 || maximum <= 0 ? -1 : (level * 100 + 50) / maximum;
}

namespace {

// The array behind an index is only filled up to count. With no trays read yet, count is 0 and
// every index is refused.
bool IndexOk(int index, std::int32_t count) { return index >= 0 && index < count; }

}  // namespace

// The pointer handed out leads into this object. The next refresh overwrites the text and
// destroy() ends it, so callers copy it or use it at once.
ECode CDVQDevCommOption::get_option(const char* key, const char** out, int index) {
  if (key == nullptr || out == nullptr) return NNqlResult::kBadArgument;
  struct Plain {
    const char* key;
    const char* text;
  };
  // Built on each call, so the entries show the current fields. These keys belong to the printer
  // as a whole and ignore index.
  const Plain plain[] = {{"PrinterRomVersion", rom_version_},
                         {"SysName", sys_name_},
                         {"NetWareSAPUnitName", sap_unit_name_}};
  for (const Plain& p : plain) {
    if (std::strcmp(key, p.key) == 0) {
      *out = p.text;
      return NNqlResult::kOk;
    }
  }
  struct Tray {
    const char* key;
    // A function that picks the field, not a pointer to the text, as the tray is known only after
    // index has been checked. The lambdas capture nothing, which lets them convert to plain
    // function pointers.
    const char* (*text)(const DvqInputTray&);
  };
  const Tray trays[] = {
      {"InputTrayName", [](const DvqInputTray& t) -> const char* { return t.name; }},
      {"InputTrayModelName", [](const DvqInputTray& t) -> const char* { return t.model; }},
      {"InputTrayDescription", [](const DvqInputTray& t) -> const char* { return t.description; }},
      {"InputTrayMediaType", [](const DvqInputTray& t) -> const char* { return t.media_type; }},
  };
  for (const Tray& t : trays) {
    if (std::strcmp(key, t.key) == 0) {
      // Tested only once the key is found: a wrong index answers -11, while an unknown key answers
      // kUnsupported whatever the index.
      if (!IndexOk(index, input_tray_count_)) return -11;
      *out = t.text(input_trays_[index]);
      return NNqlResult::kOk;
    }
  }
  return NNqlResult::kUnsupported;
}

// No key has an unsigned value, so with valid pointers each request is answered kUnsupported and
// *out stays as it was.
ECode CDVQDevCommOption::get_option(const char* key, unsigned long* out, int) {
  if (key == nullptr || out == nullptr) return NNqlResult::kBadArgument;
  return NNqlResult::kUnsupported;
}

ECode CDVQDevCommOption::get_option(const char* key, long* out, int index) {
  if (key == nullptr || out == nullptr) return NNqlResult::kBadArgument;
  struct Plain {
    const char* key;
    long value;
  };
  // The megabytes are cut, not rounded: 524000 kilobytes give 511. After a successful refresh
  // NumberOfInputTray is also the limit for index in the tray keys below; trays beyond
  // kDvqMaxTrays are not in it.
  const Plain plain[] = {{"MemorySizeInKByte", memory_kb_},
                         {"MemorySizeInMByte", memory_kb_ / 1024},
                         {"NumberOfInputTray", input_tray_count_}};
  for (const Plain& p : plain) {
    if (std::strcmp(key, p.key) == 0) {
      *out = p.value;
      return NNqlResult::kOk;
    }
  }
  struct Tray {
    const char* key;
    // Same scheme as for the texts: find the key, check the index, then read the field from the
    // chosen tray.
    long (*value)(const DvqInputTray&);
  };
  // clang-format off
  const Tray trays[] = {
      {"InputTrayIndex", [](const DvqInputTray& t) -> long { return t.number; }},
      {"InputTrayType", [](const DvqInputTray& t) -> long { return t.type; }},
      {"InputTrayMaxCapacityInSheets", [](const DvqInputTray& t) -> long { return t.max_capacity; }},
      {"InputTrayCurrentLevelInPercent", [](const DvqInputTray& t) -> long { return t.level_percent; }},
      {"InputTrayMediaSize", [](const DvqInputTray& t) -> long { return t.media_size; }},
      {"InputTrayMediaDirection", [](const DvqInputTray& t) -> long { return t.media_direction; }},
      {"InputTrayMediaDimFeedDirChosen", [](const DvqInputTray& t) -> long { return t.dim_feed; }},
      {"InputTrayMediaDimXFeedDirChosen", [](const DvqInputTray& t) -> long { return t.dim_cross; }},
  };
  // clang-format on
  for (const Tray& t : trays) {
    if (std::strcmp(key, t.key) == 0) {
      if (!IndexOk(index, input_tray_count_)) return -11;
      *out = t.value(input_trays_[index]);
      return NNqlResult::kOk;
    }
  }
  return NNqlResult::kUnsupported;
}

// The flags describe the whole printer, so index is unused. False can also mean that no refresh
// has run or that it stopped before the step that sets the flag.
ECode CDVQDevCommOption::get_option(const char* key, bool* out, int) {
  if (key == nullptr || out == nullptr) return NNqlResult::kBadArgument;
  struct Flag {
    const char* key;
    bool value;
  };
  const Flag flags[] = {{"HardDisk", fixed_disk_},
                        {"RamDisk", ram_disk_},
                        {"DuplexModule", duplex_},
                        {"InTrayMSI", manual_feed_}};
  for (const Flag& f : flags) {
    if (std::strcmp(key, f.key) == 0) {
      *out = f.value;
      return NNqlResult::kOk;
    }
  }
  return NNqlResult::kUnsupported;
}

// Until the printer has answered, the object ID is empty and only an empty or null prefix matches
// it.
CDVQMeliskOption::CDVQMeliskOption() { object_id_[0] = 0; }

ECode CDVQMeliskOption::Init(std::int32_t protocol, const char* address, std::uint32_t value1,
                             std::uint32_t value2, std::uint32_t value3) {
  // Has to run first: it stores the address that the object ID request below is sent to. Unlike
  // the base version, this Init therefore talks to the printer and fails when it does not answer.
  ECode code = CDVQDevCommOption::Init(protocol, address, value1, value2, value3);
  if (code != NNqlResult::kOk) return code;
  return is_supported_device();
}

ECode CDVQMeliskOption::is_supported_device() {
  char text[256] = {};
  ECode code = ReadText("1.3.6.1.2.1.1.2", 1, text);
  if (code != NNqlResult::kOk) return code;
  // Stored before the comparison, so it holds the printer's own answer even when that model is
  // refused.
  CopyText(object_id_, sizeof object_id_, text);
  // The whole ID must match; a longer ID below the supported one is refused as kBadArgument.
  return std::strcmp(object_id_, kDvqSupportedObjectId) == 0 ? NNqlResult::kOk
                                                             : NNqlResult::kBadArgument;
}

bool CDVQMeliskOption::is_supported_OID(const char* prefix) {
  if (prefix == nullptr) return true;
  // Compares characters over the length of prefix only, as the filters of the search do, so an
  // empty prefix matches.
  return std::strncmp(object_id_, prefix, std::strlen(prefix)) == 0;
}

ECode CDVQMeliskOption::get_option(const char* key, const char** out, int index) {
  if (key == nullptr || out == nullptr) return NNqlResult::kBadArgument;
  // The class name in front is needed in these four overloads: a bare get_option would call the
  // same method again without end.
  return CDVQDevCommOption::get_option(key, out, index);
}

ECode CDVQMeliskOption::get_option(const char* key, unsigned long* out, int index) {
  return CDVQDevCommOption::get_option(key, out, index);
}

ECode CDVQMeliskOption::get_option(const char* key, long* out, int index) {
  if (key == nullptr || out == nullptr) return NNqlResult::kBadArgument;
  return CDVQDevCommOption::get_option(key, out, index);
}

ECode CDVQMeliskOption::get_option(const char* key, bool* out, int index) {
  if (key == nullptr || out == nullptr) return NNqlResult::kBadArgument;
  return CDVQDevCommOption::get_option(key, out, index);
}
