// Discovery of supported printers through the network library.
#pragma once

#include "netcomm.h"

#include <cstdint>

class CDVQDeviceFinder {
 public:
  CDVQDeviceFinder();
  virtual ~CDVQDeviceFinder();

  // Into the first empty slot; dropped without a word when all are taken.
  void AddFilter(const char* filter);
  void ClearFilters();
  void SetCommunity(const char* community);
  NNqlResult::ECode Start(std::int32_t protocol, const char* address, std::uint32_t value1,
                          std::uint32_t value2, std::uint32_t value3);
  NNqlResult::ECode Collect(std::int32_t* count);
  // The next result into 32, 64, 1 and 64 bytes; false at the end.
  bool Next(char* address, char* model, unsigned char* flag, char* object_id);
  void ResetPosition();

 private:
  struct Result {
    char object_id[64];
    char model[64];
    char address[32];
    Result* next;
  };
  struct List {
    std::int32_t count;
    std::int32_t position;
    Result* first;
  };
  void FreeResults();
  bool Passes(const char* object_id) const;

  INqlFindDeviceSnmp* finder_ = nullptr;
  List* results_ = nullptr;
  char filters_[50][64] = {};
  char community_[256] = {};
};
