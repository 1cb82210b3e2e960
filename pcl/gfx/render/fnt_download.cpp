// The page's downloaded fonts and the download of headers and glyphs. A
// font and each of its glyphs go to the printer once per page; every
// download operator group that is begun is ended, even when a glyph fails,
// so that a failed run never leaves the stream inside a BeginChar.
#include "render/fnt_download.h"

#include "front/pdev.h"
#include "job/job_access.h"
#include "util/utl.h"
#include "xl/xl_cache.h"
#include "xl/xl_ops.h"

#include <ddmid.h>

#include <cstring>
#include <vector>

namespace {

// Description attribute: bit 0x20000000 says the printer takes glyph
// metrics in the character data (and no hhea/hmtx in the header).
constexpr WORD kAttributeFontFlags = 26;
constexpr DWORD kMetricsInCharacters = 0x20000000;
// Slots past the built-in table's last usable one restart the font.
constexpr DWORD kLastBuiltinSlot = 1023;
// A component glyph is sent with this code: the printer finds it by its id.
constexpr WORD kComponentCode = 0xFFFF;
// Composites nested deeper than this are damaged fonts, not designs.
constexpr int kComponentDepth = 8;

DownloadedFont* Find(Pdev* pdev, const char* name, DownloadedFont** before) {
  DownloadedFont* prev = nullptr;
  for (DownloadedFont* f = pdev->downloadedFonts; f; prev = f, f = f->next) {
    if (std::strcmp(f->name, name) == 0) {
      if (before) *before = prev;
      return f;
    }
  }
  return nullptr;
}

void Free(DownloadedFont* f) {
  if (f->own) GlobalFree(f->own);
  GlobalFree(f);
}

bool MetricsInCharacters(Pdev* pdev) {
  return pdev->model &&
         (ddd_GetAttributeValue(pdev->model, kAttributeFontFlags, sizeof(DWORD), 0) &
          kMetricsInCharacters) != 0;
}

WORD Resolution(Pdev* pdev, WORD ddmid) {
  const WORD dpi = job_GetSettingWord(pdev, ddmid);
  return dpi ? dpi : 600;
}

int SendTrueTypeHeader(Pdev* pdev, const char* name, WORD characters,
                       const TrueTypeTableList* list) {
  std::vector<BYTE> header;
  if (txt_BuildTrueTypeSegment(list, txt_HeaderTags(MetricsInCharacters(pdev)), characters,
                               header) != 0) {
    return -1;
  }
  XlWriter* xw = pdev_Xl(pdev);
  if (xl_BeginFontHeader(xw, name) != 0) return -1;
  // FontHeaderLength is 16-bit: a long header goes in pieces.
  for (size_t at = 0; at < header.size();) {
    const size_t piece = std::min<size_t>(header.size() - at, 0xFFFF);
    if (xl_ReadFontHeader(xw, static_cast<WORD>(piece), header.data() + at) != 0) return -1;
    at += piece;
  }
  return xl_EndFontHeader(xw);
}

int SendBitmapHeader(Pdev* pdev, const char* name, WORD characters) {
  BYTE header[24];
  txt_BuildBitmapHeader(characters, Resolution(pdev, DDMID_PRINT_QUALITY),
                        Resolution(pdev, DDMID_Y_RESOLUTION), header);
  XlWriter* xw = pdev_Xl(pdev);
  if (xl_BeginFontHeader(xw, name) != 0 || xl_ReadFontHeader(xw, sizeof header, header) != 0) {
    return -1;
  }
  return xl_EndFontHeader(xw);
}

struct ComponentWalk {
  XlWriter* xw;
  const TrueTypeTableList* list;
  bool metrics;
  int depth;
};

int SendTrueTypeGlyph(ComponentWalk& walk, WORD glyph, WORD code);

int SendComponent(WORD glyph, void* context) {
  ComponentWalk& walk = *static_cast<ComponentWalk*>(context);
  if (walk.depth >= kComponentDepth) return -1;
  ++walk.depth;
  const int answer = SendTrueTypeGlyph(walk, glyph, kComponentCode);
  --walk.depth;
  return answer;
}

int SendTrueTypeGlyph(ComponentWalk& walk, WORD glyph, WORD code) {
  DWORD length = 0;
  const BYTE* data = nullptr;
  BOOL composite = FALSE;
  std::vector<BYTE> character;
  if (txt_GetGlyphData(glyph, walk.list, &length, &data, &composite) != 0 ||
      txt_BuildTrueTypeChar(glyph, walk.list, walk.metrics, character) != 0 ||
      xl_ReadChar(walk.xw, code, static_cast<DWORD>(character.size()), character.data()) != 0) {
    return -1;
  }
  if (!composite) return 0;
  return txt_ForEachComponent(std::span<const BYTE>(data, length), SendComponent, &walk);
}

// Glyph bits as GDI rasterised them, with simulated bold added where the
// system does not do it itself.
int SendBitmapGlyph(Pdev* pdev, FONTOBJ* font, GLYPHPOS& pos, const TextFontState* state,
                    WORD code) {
  GLYPHBITS* bits = pos.pgdf ? pos.pgdf->pgb : nullptr;
  if (!bits) {
    GLYPHDATA* data = nullptr;
    HGLYPH handle = pos.hg;
    if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &handle, reinterpret_cast<PVOID*>(&data)) != 1 ||
        !data || !data->gdf.pgb) {
      return -1;
    }
    bits = data->gdf.pgb;
  }
  const LONG width = bits->sizlBitmap.cx, height = bits->sizlBitmap.cy;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return -1;
  LONG margins[4] = {0, 0, 0, 0};
  const bool bold = (font->flFontType & FO_SIM_BOLD) &&
                    txt_EmboldenMargins(state->charSize,
                                        Resolution(pdev, DDMID_PRINT_QUALITY), margins);
  const LONG outWidth = width + margins[0] + margins[2];
  const LONG outHeight = height + margins[1] + margins[3];
  if (outWidth > 16384 || outHeight > 16384) return -1;
  const size_t stride = (static_cast<size_t>(outWidth) + 7) / 8;
  std::vector<BYTE> character(10 + stride * static_cast<size_t>(outHeight), 0);
  auto put16 = [&](size_t at, LONG v) {
    character[at] = static_cast<BYTE>(v >> 8);
    character[at + 1] = static_cast<BYTE>(v);
  };
  const LONG left = bits->ptlOrigin.x - margins[0];
  const LONG top = margins[1] - bits->ptlOrigin.y;
  if (left < -16384 || left > 16384 || top < -16384 || top > 16384) return -1;
  put16(2, left);
  put16(4, top);
  put16(6, outWidth);
  put16(8, outHeight);
  if (bold) {
    txt_EmboldenBitmap(bits->aj, width, height, margins, character.data() + 10);
  } else {
    std::memcpy(character.data() + 10, bits->aj, stride * static_cast<size_t>(height));
  }
  return xl_ReadChar(pdev_Xl(pdev), code, static_cast<DWORD>(character.size()), character.data());
}

}  // namespace

int txt_BeginPageFonts(Pdev* pdev) {
  if (!pdev) return -1;
  pdev->downloadedFontCount = 0;
  pdev->downloadedFonts = nullptr;
  return 0;
}

int txt_EndPageFonts(Pdev* pdev) { return txt_RemoveAllFonts(pdev); }

int txt_FindOrAddDownloadedFont(Pdev* pdev, BYTE kind, DWORD ownTable, DWORD ownSize,
                                const char* name, int* exists) {
  if (!pdev || !name || !exists) return -1;
  DownloadedFont* before = nullptr;
  if (DownloadedFont* f = Find(pdev, name, &before)) {
    if (before) {
      before->next = f->next;
      f->next = pdev->downloadedFonts;
      pdev->downloadedFonts = f;
    }
    *exists = 1;
    return 0;
  }
  *exists = 0;
  if (pdev->downloadedFontCount == 0xFFFF) return -1;
  auto* f = static_cast<DownloadedFont*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(DownloadedFont)));
  if (!f) return -1;
  const size_t n = std::min(std::strlen(name), kTxtFontNameBytes - 1);
  std::memcpy(f->name, name, n);
  f->kind = kind;
  if (ownTable) {
    if (ownSize == 0 || ownSize > 0xFFFF) {
      GlobalFree(f);
      return -1;
    }
    f->own = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, ownSize * sizeof(WORD)));
    if (!f->own) {
      GlobalFree(f);
      return -1;
    }
    f->ownTable = 1;
    f->ownSize = ownSize;
  } else {
    f->ownSize = kTxtBuiltinSlots;
  }
  f->next = pdev->downloadedFonts;
  pdev->downloadedFonts = f;
  ++pdev->downloadedFontCount;
  return 0;
}

int txt_FontTableFull(Pdev* pdev, const char* name, DWORD n) {
  if (!pdev || !name) return 0;
  const DownloadedFont* f = Find(pdev, name, nullptr);
  if (!f) return 0;
  // An own table is sized by the run that made the font; a later run that
  // could outgrow it restarts the font too.
  const std::uint64_t limit = f->ownTable ? f->ownSize : kLastBuiltinSlot;
  return f->count + std::uint64_t{n} > limit ? 1 : 0;
}

int txt_AssignCharSlot(Pdev* pdev, WORD glyph, WORD* slot, const char* name, int* found) {
  if (!pdev || !slot || !name || !found) return -1;
  *slot = 0;
  *found = 0;
  DownloadedFont* f = Find(pdev, name, nullptr);
  if (!f) return -1;
  WORD* table = f->ownTable ? f->own : f->builtin;
  for (WORD i = 0; i < f->count; ++i) {
    if (table[i] == glyph) {
      *slot = i;
      *found = 1;
      return 0;
    }
  }
  // A font is made for its run; a later run with more new glyphs than its
  // table holds cannot be printed in it.
  if (f->count >= f->ownSize) return -1;
  table[f->count] = glyph;
  *slot = f->count++;
  return 0;
}

int txt_RemoveDownloadedFont(Pdev* pdev, const char* name) {
  if (!pdev || !name) return -1;
  DownloadedFont* before = nullptr;
  DownloadedFont* f = Find(pdev, name, &before);
  if (!f) return -1;
  (before ? before->next : pdev->downloadedFonts) = f->next;
  --pdev->downloadedFontCount;
  const int sent = xl_RemoveFont(pdev_Xl(pdev), f->name);
  Free(f);
  return sent;
}

int txt_EvictOldestFont(Pdev* pdev) {
  if (!pdev || !pdev->downloadedFonts) return -1;
  DownloadedFont** link = &pdev->downloadedFonts;
  while ((*link)->next) link = &(*link)->next;
  DownloadedFont* f = *link;
  // Forgotten even when its removal cannot be written: the stream has then
  // failed the job, and a font kept in the list would never be freed.
  const int sent = xl_RemoveFont(pdev_Xl(pdev), f->name);
  *link = nullptr;
  --pdev->downloadedFontCount;
  Free(f);
  if (pdev->downloadedFontCount == 0) xl_InvalidateFontState(pdev_Xl(pdev));
  return sent != 0 ? -1 : 0;
}

int txt_RemoveAllFonts(Pdev* pdev) {
  if (!pdev) return -1;
  int result = 0;
  while (pdev->downloadedFonts) {
    if (txt_EvictOldestFont(pdev) != 0) result = -1;
  }
  pdev->downloadedFontCount = 0;
  return result;
}

int txt_EnsureFontHeader(Pdev* pdev, FONTOBJ* font, DWORD count, BYTE kind,
                         const TextFontState* state, const TrueTypeTableList* list) {
  if (!pdev || !font || !state || (kind == TXT_FONT_TRUETYPE && !list)) return -1;
  if (txt_FontTableFull(pdev, state->name, count)) {
    if (txt_RemoveDownloadedFont(pdev, state->name) != 0) return -1;
    xl_InvalidateFontState(pdev_Xl(pdev));
  }
  DWORD size = kTxtBuiltinSlots;
  DWORD own = 0;
  if (count >= kTxtBuiltinSlots) {
    own = 1;
    size = kind == TXT_FONT_TRUETYPE ? list->numGlyphs : count;
    // A TrueType font lying about its glyph count still gets a slot per glyph of the run.
    if (size < count) size = std::min<DWORD>(count, 0xFFFF);
  }
  int exists = 0;
  if (txt_FindOrAddDownloadedFont(pdev, kind, own, size, state->name, &exists) != 0) return -1;
  if (exists) return 0;
  const WORD characters = static_cast<WORD>(size);
  const int sent = kind == TXT_FONT_TRUETYPE
                       ? SendTrueTypeHeader(pdev, state->name, characters, list)
                       : SendBitmapHeader(pdev, state->name, characters);
  if (sent != 0) {
    // The printer has no such font: forget it without a RemoveFont.
    DownloadedFont* f = pdev->downloadedFonts;
    pdev->downloadedFonts = f->next;
    --pdev->downloadedFontCount;
    Free(f);
    return -1;
  }
  return 0;
}

int txt_DownloadGlyphs(Pdev* pdev, FONTOBJ* font, DWORD count, GLYPHPOS* glyphs, BYTE kind,
                       const TextFontState* state, const TrueTypeTableList* list, WORD* codes) {
  if (!pdev || !font || !glyphs || !state || !codes || count == 0) return -1;
  if (kind == TXT_FONT_TRUETYPE && !list) return -1;
  XlWriter* xw = pdev_Xl(pdev);
  ComponentWalk walk{xw, list, MetricsInCharacters(pdev), 0};
  bool begun = false;
  int answer = 0;
  for (DWORD i = 0; i < count && answer == 0; ++i) {
    WORD slot = 0;
    int found = 0;
    if (txt_AssignCharSlot(pdev, codes[i], &slot, state->name, &found) != 0) {
      answer = -1;
      break;
    }
    if (!found) {
      if (!begun) {
        if (xl_BeginChar(xw, state->name) != 0) return -1;
        begun = true;
      }
      answer = kind == TXT_FONT_TRUETYPE ? SendTrueTypeGlyph(walk, codes[i], slot)
                                         : SendBitmapGlyph(pdev, font, glyphs[i], state, slot);
    }
    codes[i] = slot;
  }
  if (begun && xl_EndChar(xw) != 0) return -1;
  if (answer != 0) {
    // Slots were given to glyphs the printer may not hold: start the font
    // again at its next use.
    txt_RemoveDownloadedFont(pdev, state->name);
  }
  return answer;
}

bool txt_EmboldenMargins(LONG charSize, LONG xResolution, LONG margins[4]) {
  margins[0] = margins[1] = margins[2] = margins[3] = 0;
  // From this system's version on GDI's own bold bitmap is sent as it is.
  if (utl_IsXpOrLater()) return false;
  if (xResolution <= 0) xResolution = 72;
  const std::int64_t s = std::int64_t{charSize} * 7200 / xResolution;
  auto set = [&](LONG l, LONG t, LONG r, LONG b) {
    margins[0] = l;
    margins[1] = t;
    margins[2] = r;
    margins[3] = b;
    return true;
  };
  if (s < 650) return false;
  if (s < 1500) return set(0, 1, 1, 0);
  if (s < 2100) return set(1, 1, 1, 1);
  if (s < 2500) return set(1, 2, 2, 1);
  if (s < 2900) return set(2, 2, 2, 2);
  const LONG d = static_cast<LONG>(std::min<std::int64_t>((s - 2900) / 600 + 5, 64));
  const LONG c = d / 2;
  return set(c, d - c, d - c, c);
}

void txt_EmboldenBitmap(const BYTE* bits, LONG width, LONG height, const LONG margins[4],
                        BYTE* out) {
  const LONG left = margins[0], top = margins[1], right = margins[2], bottom = margins[3];
  const LONG outWidth = width + left + right;
  const size_t inStride = (static_cast<size_t>(width) + 7) / 8;
  const size_t outStride = (static_cast<size_t>(outWidth) + 7) / 8;
  auto paint = [&](LONG dx, LONG dy) {
    for (LONG y = 0; y < height; ++y) {
      const BYTE* row = bits + inStride * static_cast<size_t>(y);
      BYTE* target = out + outStride * static_cast<size_t>(y + top + dy);
      for (LONG x = 0; x < width; ++x) {
        if (!(row[x / 8] & (0x80 >> (x % 8)))) continue;
        const LONG tx = x + left + dx;
        target[tx / 8] |= static_cast<BYTE>(0x80 >> (tx % 8));
      }
    }
  };
  paint(0, 0);
  for (LONG dx = -left; dx <= right; ++dx) {
    paint(dx, -top);
    paint(dx, bottom);
  }
  for (LONG dy = -top; dy <= bottom; ++dy) {
    paint(-left, dy);
    paint(right, dy);
  }
}
