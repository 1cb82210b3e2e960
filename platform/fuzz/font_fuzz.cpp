// Fuzzes the engine's reading of font files: any bytes as a font file
// (the table directory of every face, its tables and kerning pairs read
// with every offset checked), then as a font added from memory, selected
// on a memory context, measured, asked for its tables and drawn.
#include "fuzz_root.h"

#include "../src/gdi/gdi_font_sfnt.h"

#include <platform/win32.h>
#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>

namespace sfnt = plat::gdi::sfnt;

namespace {

HDC g_dc = nullptr;
FT_Library g_library = nullptr;

// The family FreeType names, which is the face name the table knows for
// most fonts.
std::u16string FamilyOf(const std::uint8_t* data, size_t size) {
  FT_Face face = nullptr;
  std::u16string family;
  if (FT_New_Memory_Face(g_library, data, static_cast<FT_Long>(size), 0, &face) == 0) {
    for (const char* c = face->family_name; c != nullptr && *c != 0 && family.size() < 31; ++c)
      family += static_cast<char16_t>(static_cast<unsigned char>(*c));
    FT_Done_Face(face);
  }
  return family;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("font");
  FT_Init_FreeType(&g_library);
  g_dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(g_dc, 64, 64);
  SelectObject(g_dc, bitmap);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const sfnt::Bytes bytes(data, size);
  unsigned sum = 0;
  const std::uint32_t faces = sfnt::FaceCount(bytes);
  for (std::uint32_t i = 0; i < faces && i < 8; ++i) {
    const auto directory = sfnt::ReadDirectory(bytes, i);
    if (!directory) continue;
    for (const auto& table : directory->tables) {
      const auto found = sfnt::FindTable(bytes, *directory, table.tag);
      if (found && !found->empty()) sum += found->front() + found->back();
    }
    if (const auto kern = sfnt::FindTable(bytes, *directory, sfnt::Tag("kern")))
      for (const auto& pair : sfnt::ReadKernPairs(*kern)) sum += pair.left + pair.right;
  }
  if (sum == 0xFFFFFFFF) std::abort();  // keeps the reads

  DWORD count = 0;
  HANDLE font = AddFontMemResourceEx(const_cast<std::uint8_t*>(data), static_cast<DWORD>(size),
                                     nullptr, &count);
  if (font == nullptr) return 0;
  LOGFONTW log{};
  log.lfHeight = -(12 + static_cast<LONG>(size % 40));
  log.lfEscapement = static_cast<LONG>(size % 3600);
  log.lfWeight = size % 2 ? FW_BOLD : FW_NORMAL;
  log.lfItalic = size % 3 == 0;
  log.lfUnderline = TRUE;
  const std::u16string family = FamilyOf(data, size);
  std::copy(family.begin(), family.end(), log.lfFaceName);
  HFONT hfont = CreateFontIndirectW(&log);
  HGDIOBJ old = SelectObject(g_dc, hfont);
  TEXTMETRICW tm;
  GetTextMetricsW(g_dc, &tm);
  ABC abc[4];
  GetCharABCWidthsW(g_dc, 'a', 'd', abc);
  KERNINGPAIR pairs[16];
  GetKerningPairsW(g_dc, 16, pairs);
  BYTE head[8];
  GetFontData(g_dc, 'h' | ('e' << 8) | ('a' << 16) | (DWORD('d') << 24), 4, head, sizeof head);
  GetFontData(g_dc, 0, 0, nullptr, 0);
  const WCHAR text[] = u"Fz\xD800\x00E9\x3042";
  ExtTextOutW(g_dc, 10, 40, ETO_CLIPPED, nullptr, text, 5, nullptr);
  const WCHAR glyphs[] = {0, 1, 2, 3, 0xFFFF};
  ExtTextOutW(g_dc, 10, 40, ETO_GLYPH_INDEX, nullptr, glyphs, 5, nullptr);
  SelectObject(g_dc, old);
  DeleteObject(hfont);
  RemoveFontMemResourceEx(font);
  return 0;
}
