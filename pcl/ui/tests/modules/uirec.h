// The recording graphics library of the pxlui tests: it answers the private
// escapes the way the graphics library does (the settings it was enabled
// with, scripted answers for the queries) and records every escape with
// its input block, and the paths it is asked to stroke. The test reaches
// the record through the exported uirec_State of the loaded module.
#pragma once

#include <platform/win32.h>

#include "job/esc_protocol.h"
#include "setstore.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct UiRecEscape {
  const void* pdev;  // which device context sent it
  DWORD code;
  std::vector<BYTE> in;
  DWORD outSize;
  int answer;
};

struct UiRecState {
  std::mutex lock;
  std::vector<UiRecEscape> escapes;
  std::vector<std::string> calls;  // DrvStartDoc, DrvStrokePath ... one line each
  // Script. failCode answers -1 for its next failCount escapes of that code.
  DWORD failCode = 0;
  int failCount = 0;
  DWORD faxModel = 0;
  DWORD jobMode = 1;
  JobOverrideRecord overrides{};
  std::deque<PageMarkRequest> marks;  // one per DRVESC_QUERY_PAGE_MARKS; then none
  WORD jobInfoPositions[ESC_ITEM_COUNT] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  WORD pageNumber = 0;

  void Reset() {
    std::lock_guard guard(lock);
    escapes.clear();
    calls.clear();
    failCode = 0;
    failCount = 0;
    faxModel = 0;
    jobMode = 1;
    overrides = {};
    marks.clear();
    for (WORD& p : jobInfoPositions) p = 0xFFFF;
    pageNumber = 0;
  }
};

using UiRecStateFn = UiRecState* (*)();
