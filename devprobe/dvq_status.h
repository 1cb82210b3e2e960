// The printer's live state read from its MIBs: storage, host devices,
// printer status, input and output trays, supplies and alerts, each kind a
// list that a count reads again and a copy hands out by index. The exports
// never create this object (they answer "no device"); it is built as the
// records they would copy out are defined.
#pragma once

#include "dvq.h"
#include "dvq_option.h"

#include <cstdint>
#include <vector>

class CDVQStatusTables : public CDVQDevCommOption {
 public:
  CDVQStatusTables();
  ~CDVQStatusTables() override;
  bool is_supported_OID(const char* prefix) override;

  // Each count empties its list, reads the whole table again and answers
  // the number of records; a copy answers -11 for an index past them.
  NNqlResult::ECode CountStorage(std::int32_t* count);
  NNqlResult::ECode CopyStorage(std::uint32_t index, DVQStorageInfo* record) const;
  NNqlResult::ECode CountDevices(std::int32_t* count);
  NNqlResult::ECode CopyDevice(std::uint32_t index, DVQDeviceInfo* record) const;
  NNqlResult::ECode CountInputTrays(std::int32_t* count);
  NNqlResult::ECode CopyInputTray(std::uint32_t index, DVQInputTrayInfo* record) const;
  NNqlResult::ECode CountOutputTrays(std::int32_t* count);
  NNqlResult::ECode CopyOutputTray(std::uint32_t index, DVQOutputTrayInfo* record) const;
  NNqlResult::ECode CountToners(std::int32_t* count);
  NNqlResult::ECode CopyToner(std::uint32_t index, DVQTonerInfo* record) const;
  NNqlResult::ECode CountAlerts(std::int32_t* count);
  NNqlResult::ECode CopyAlert(std::uint32_t index, DVQAlertInfo* record) const;
  // hrPrinterStatus and the first four bytes of hrPrinterDetectedErrorState,
  // both of the last row.
  NNqlResult::ECode ReadPrinterInfo(DVQPrinterInfo* record);

  // The number of a type given as an OID: its last arc when the OID is of
  // a known family, else 0.
  static std::int32_t StorageTypeNumber(const char* oid);
  static std::int32_t DeviceTypeNumber(const char* oid);

 private:
  std::vector<DVQStorageInfo> storage_;
  std::vector<DVQDeviceInfo> devices_;
  std::vector<DVQInputTrayInfo> input_trays_;
  std::vector<DVQOutputTrayInfo> output_trays_;
  std::vector<DVQTonerInfo> toners_;
  std::vector<DVQAlertInfo> alerts_;
};
