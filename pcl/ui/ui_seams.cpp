// The identity prompt's seam and its default.
#include "ui_seams.h"

#include <atomic>

namespace {

std::atomic<UiIdentityPromptFn> g_prompt{nullptr};

}  // namespace

void ui_SetIdentityPrompt(UiIdentityPromptFn fn) { g_prompt.store(fn); }

INT_PTR ui_ShowIdentityPrompt(HWND owner, const PrintIdentityParams* params) {
  UiIdentityPromptFn fn = g_prompt.load();
  return fn != nullptr ? fn(owner, params) : 0;
}
