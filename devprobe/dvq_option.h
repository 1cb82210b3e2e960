// What devprobe knows about one network printer: its SNMP target and the
// installed options read from the printer's MIBs, answered by keyword.
#pragma once

#include "netcomm.h"

#include <cstdint>

// The supported model's system object identifier.
#define DVQ_BRAND_ENTERPRISE "32473"
// Adjacent string literals join at compile time, so this is the single OID
// 1.3.6.1.4.1.32473.10898.10.51.1094472978. DVQ_BRAND_ENTERPRISE must stay a quoted string for
// that to work.
constexpr char kDvqSupportedObjectId[] =
    "1.3.6.1.4.1." DVQ_BRAND_ENTERPRISE ".10898.10.51.1094472978";
// A macro and not a constant, because the status tables join suffixes to it as literals. It spells
// out the enterprise number itself, so changing DVQ_BRAND_ENTERPRISE leaves it as it was.
#define DVQ_MAKER_MIB "1.3.6.1.4.1.32473"

// These bounds size the arrays inside CDVQDevCommOption: valid indexes are 0 to 49 for host
// devices and 0 to 19 for trays. The vectors of CDVQStatusTables are not held to them.
constexpr int kDvqMaxHostDevices = 50;
constexpr int kDvqMaxTrays = 20;

struct DvqHostDevice {
  std::int32_t index;
  std::int32_t status;
  char description[64];
};

struct DvqInputTray {
  std::int32_t number;
  std::int32_t type;
  std::int32_t media_size;
  std::int32_t media_direction;
  std::int32_t max_capacity;
  std::int32_t level_percent;
  std::int32_t dim_feed;
  std::int32_t dim_cross;
  char name[64];
  char model[64];
  char description[256];
  char media_type[256];
};

struct DvqOutputTray {
  std::int32_t number;
  std::int32_t type;
  std::int32_t offset_stacking;
};

// Gives derived classes the connection data and the reading helpers: ReadTable gets a request from
// StartGetData, adds the columns and walks the rows, while ReadText and ReadInteger fetch single
// values. It is abstract through is_supported_OID.
class CDVQDevCommOption {
 public:
  CDVQDevCommOption();
  // Memberwise copying is enough: the fields are numbers, flags and fixed arrays, so a copy shares
  // no storage with its source.
  CDVQDevCommOption(const CDVQDevCommOption&) = default;
  CDVQDevCommOption& operator=(const CDVQDevCommOption&) = default;

  virtual void destroy();
  virtual void SetCommunityStr(const char* community);
  virtual NNqlResult::ECode refresh_options();
  virtual NNqlResult::ECode Init(std::int32_t protocol, const char* address, std::uint32_t value1,
                                 std::uint32_t value2, std::uint32_t value3);
  virtual bool is_supported_OID(const char* prefix) = 0;
  // The overloads differ only in the type behind out, so the caller's variable picks one: the
  // address of an int matches none.
  virtual NNqlResult::ECode get_option(const char* key, const char** out, int index);
  virtual NNqlResult::ECode get_option(const char* key, unsigned long* out, int index);
  virtual NNqlResult::ECode get_option(const char* key, long* out, int index);
  virtual NNqlResult::ECode get_option(const char* key, bool* out, int index);
  // Virtual so that deleting through a base pointer also frees the vectors of CDVQStatusTables.
  virtual ~CDVQDevCommOption() = default;

  // The media size code and feed direction of a tray's chosen dimensions;
  // the outputs keep what the caller put there when nothing matches.
  static void MediaDimensionToMediumSize(long unit, long feed, long cross, long* size,
                                         long* direction);
  static void ConvertMediumLevel(long unit, long maximum, long level, long* maximum_out,
                                 long* percent);

 protected:
  NNqlResult::ECode refresh_system_attributes();
  NNqlResult::ECode refresh_hrdevice_table();
  NNqlResult::ECode refresh_input_tray_table();
  NNqlResult::ECode refresh_output_tray_table();
  NNqlResult::ECode refresh_memory_size();
  NNqlResult::ECode refresh_storage_info();
  NNqlResult::ECode refresh_prt_media_table();
  NNqlResult::ECode refresh_netware_attributes();
  NNqlResult::ECode refresh_paper_size_group_setting();
  NNqlResult::ECode parse_version_value();
  bool has_device_index(int index) const;
  void initialize_data();

  // Reads one scalar as text (256 bytes) or as an integer.
  NNqlResult::ECode ReadText(const char* oid, std::int32_t flag, char* text);
  NNqlResult::ECode ReadInteger(const char* oid, std::int32_t flag, std::int32_t* value);
  // Callers of a member template need its body in view; the one of ReadTable is in dvq_table.h.
  template <typename ReadFn>
  NNqlResult::ECode ReadScalar(const char* oid, std::int32_t flag, ReadFn read);
  // Walks the columns given and calls row(table row) for each row.
  template <typename RowFn>
  NNqlResult::ECode ReadTable(const char* const* columns, int count, RowFn row);
  // On kOk the caller owns the request and must release it, as ReadTable does on each path. On
  // failure ReadTable releases nothing.
  NNqlResult::ECode StartGetData(INqlGetData** out);

  std::int32_t protocol_;
  char address_[64];
  std::int32_t port_;
  std::uint32_t values_[3];
  char community_[256];
  bool community_set_;
  char rom_version_[64];
  char sys_name_[256];
  char sap_unit_name_[256];
  bool duplex_;
  bool manual_feed_;
  bool offset_stacking_;
  bool device105_running_;
  bool device108_running_;
  bool fixed_disk_;
  bool ram_disk_;
  std::int32_t memory_kb_;
  std::int32_t version_major_;
  std::int32_t version_minor_;
  std::int32_t version_patch_;
  std::int32_t host_device_count_;
  DvqHostDevice host_devices_[kDvqMaxHostDevices];
  std::int32_t input_tray_count_;
  // Stored inline at 672 bytes a tray, 13440 in all, which each copy of the object and each
  // derived object carries.
  DvqInputTray input_trays_[kDvqMaxTrays];
  std::int32_t output_tray_count_;
  DvqOutputTray output_trays_[kDvqMaxTrays];
};

// The supported model only, recognised by its system object identifier.
class CDVQMeliskOption : public CDVQDevCommOption {
 public:
  CDVQMeliskOption();
  NNqlResult::ECode Init(std::int32_t protocol, const char* address, std::uint32_t value1,
                         std::uint32_t value2, std::uint32_t value3) override;
  bool is_supported_OID(const char* prefix) override;
  // All four overloads are overridden together, since overriding just one would hide the others
  // from callers using this type.
  NNqlResult::ECode get_option(const char* key, const char** out, int index) override;
  NNqlResult::ECode get_option(const char* key, unsigned long* out, int index) override;
  NNqlResult::ECode get_option(const char* key, long* out, int index) override;
  NNqlResult::ECode get_option(const char* key, bool* out, int index) override;
  ~CDVQMeliskOption() override = default;

 private:
  NNqlResult::ECode is_supported_device();
  char object_id_[256];
};
