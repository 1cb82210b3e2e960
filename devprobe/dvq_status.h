// The printer's live state read from its MIBs: storage, host devices,
// printer status, input and output trays, supplies, alerts and jobs, each
// kind a list that a count reads again and a copy hands out by index, and
// the printer's character sets. The query context makes one for the
// printer it opens.
#pragma once

#include "dvq.h"
#include "dvq_option.h"

#include <cstddef>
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
  // The jobs of the private job tables: all of them (list 0), those not
  // finished (1) or those finished (2). Reads the private character set
  // first when it is not known yet, since the jobs' texts are in it.
  NNqlResult::ECode CountJobs(std::int32_t list, std::int32_t* count);
  NNqlResult::ECode CopyJob(std::uint32_t index, DVQJobInfo* record) const;
  // The standard (0) or private (1) character set of the printer's
  // localization, as its last row gives it.
  NNqlResult::ECode ReadCharSet(std::int32_t which, std::int32_t* value);

  // The number of a type given as an OID: its last arc when the OID is of
  // a known family, else 0.
  static std::int32_t StorageTypeNumber(const char* oid);
  static std::int32_t DeviceTypeNumber(const char* oid);
  static std::int32_t JobTypeNumber(const char* oid);
  // The six numbers of a DateAndTime value (8 or 11 bytes); all 0 for a
  // value too short to hold them.
  static DVQDateTime DateTime(const unsigned char* bytes, size_t length);

 private:
  std::vector<DVQStorageInfo> storage_;
  std::vector<DVQDeviceInfo> devices_;
  std::vector<DVQInputTrayInfo> input_trays_;
  std::vector<DVQOutputTrayInfo> output_trays_;
  std::vector<DVQTonerInfo> toners_;
  std::vector<DVQAlertInfo> alerts_;
  std::vector<DVQJobInfo> jobs_;
  std::int32_t charsets_[2] = {0, 0};
  bool private_charset_known_ = false;
};
