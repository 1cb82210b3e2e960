// Defaults of the identity prompt and the recorded mark texts.
#include "ui_seams.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<UiIdentityPromptFn> g_prompt{nullptr};

std::mutex g_textLock;
std::vector<UiMarkText> g_texts;

}  // namespace

void ui_SetIdentityPrompt(UiIdentityPromptFn fn) { g_prompt.store(fn); }

INT_PTR ui_ShowIdentityPrompt(HWND owner, const PrintIdentityParams* params) {
  UiIdentityPromptFn fn = g_prompt.load();
  return fn != nullptr ? fn(owner, params) : 0;
}

SIZE ui_MeasureMarkText(const LOGFONTW& font, LPCWSTR text) {
  const LONG height = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  LONG width = font.lfWidth < 0 ? -font.lfWidth : font.lfWidth;
  if (width == 0) width = height / 2;
  LONG count = 0;
  for (LPCWSTR c = text; c != nullptr && *c != 0; ++c) ++count;
  return SIZE{count * width, count > 0 ? height : 0};
}

BOOL ui_MarkTextOut(HDC dc, LONG x, LONG y, LPCWSTR text, const LOGFONTW& font, COLORREF colour) {
  std::lock_guard lock(g_textLock);
  g_texts.push_back({dc, x, y, text != nullptr ? std::u16string(text) : std::u16string(), font, colour});
  return TRUE;
}

std::vector<UiMarkText> ui_RecordedMarkTexts(HDC dc) {
  std::lock_guard lock(g_textLock);
  std::vector<UiMarkText> out;
  for (const UiMarkText& t : g_texts) {
    if (dc == nullptr || t.dc == dc) out.push_back(t);
  }
  return out;
}

void ui_ForgetMarkTexts(HDC dc) {
  std::lock_guard lock(g_textLock);
  std::erase_if(g_texts, [dc](const UiMarkText& t) { return dc == nullptr || t.dc == dc; });
}
