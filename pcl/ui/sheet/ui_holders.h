// Owners of the blocks a UI entry point opens for one call, freed on every
// return path.
#pragma once

#include <platform/win32.h>

#include "description/ddd_db.h"

// The printer's description, opened for the call (db null when the printer
// or its description cannot be opened).
struct UiDescription {
  DescriptionDb* db;
  explicit UiDescription(HANDLE printer) : db(ddd_OpenForPrinter(printer)) {}
  UiDescription(const UiDescription&) = delete;
  UiDescription& operator=(const UiDescription&) = delete;
  ~UiDescription() {
    if (db != nullptr) ddd_CloseDb(db);
  }
};

// A zero-filled GlobalAlloc block of one T (p null when out of memory).
template <class T>
struct UiBlock {
  T* p = static_cast<T*>(GlobalAlloc(GPTR, sizeof(T)));
  UiBlock() = default;
  UiBlock(const UiBlock&) = delete;
  UiBlock& operator=(const UiBlock&) = delete;
  ~UiBlock() {
    if (p != nullptr) GlobalFree(p);
  }
};
