// Release of the GlobalAlloc blocks handed between the library's parts.
#include "util/ui_services.h"

INT ui_FreeIfNotNull(void* block) {
  if (block == nullptr) {
    return 0;
  }
  GlobalFree(block);
  return 1;
}

void ui_FreeNoResult(void* block) {
  if (block != nullptr) {
    GlobalFree(block);
  }
}
