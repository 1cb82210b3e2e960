// Page marks at ENDPAGE and ENDDOCPRE: the graphics library says which mark
// is due, pxlui draws it with ordinary GDI calls between two mark-mode
// escapes. Stamps are a text with an optional frame, placed once or
// repeated over the page; the job-information mark prints the job's items
// in lines.
#include "sheet/ui_docevent.h"

#include "settings/lay_transform.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>
#include "ddmid.h"
#include "util/pxlres_ids.h"
#include "util/utl.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Finds out which marks are due at the end of a page or document and draws them.
// ui_DocEventEndPage queries the device context by escape, fetches the settings and calls
// ui_DrawStampMark and ui_DrawJobInfoMark. Each of these switches its mark mode on, draws through
// ui_DrawFramedText and switches the mode off again. ui_DrawFramedText measures the text, has a
// layout transform place one or more boxes, and outputs text and frame for each box. The lines of
// the job-information mark come from ui_BuildJobInfoLines, which merges items sharing a position.
constexpr WORD kFrameNone = 0, kFrameRectangle = 1, kFrameEllipse = 2;
constexpr float kItalicSlant = 0.2679492f;  // tan 15 degrees
constexpr LONG kBoldWeight = 700;

// a * b / c rounded half away from zero, as the system's MulDiv; 0 for c 0.
LONG MulDivRound(LONG a, LONG b, LONG c) {
  if (c == 0) return 0;
  const long long product = static_cast<long long>(a) * b;
  const long long half = (c < 0 ? -c : c) / 2;
  // Half the divisor is added in the direction of the quotient's sign, as division truncates
  // towards zero: 10 * 600 / 72 is (6000 + 36) / 72 = 83, and -7 * 1 / 2 is (-7 - 1) / 2 = -4.
  const long long rounded =
      ((product < 0) != (c < 0)) ? (product - half) / c : (product + half) / c;
  return static_cast<LONG>(rounded);
}

// Strings and fonts come back as pointers held in the integer; the callers cast them and treat
// both null and 0xFFFFFFFF as no value.
ULONGLONG Effective(SettingsBuffer* settings, WORD ddmid, WORD type) {
  return utl_GetEffectiveInt(settings, nullptr, ddmid, type);
}

// A frame of one box on the page: four corners or an ellipse's bounds.
struct FrameGeometry {
  POINT corners[4];
  RECT bounds;
};

LONG Round(float v) { return static_cast<LONG>(std::lround(v)); }

// Maps a point given in a box's own coordinates to the page for box index; lay_MapPoint reports
// success as 0.
bool MapBox(const LayoutTransform& t, float x, float y, LONG index, LayPoint* out) {
  return lay_MapPoint(&t, {x, y}, index, out) == 0;
}

// Frame of box index: for an ellipse the mapped centre of the box with half
// the box on each side, drawn inside the pen; for a rectangle the four
// corners inset by half the pen. false for another frame type.
bool StampFrameGeometry(const LayoutTransform* transform, WORD frame, float boxWidth,
                        float boxHeight, float pen, LONG index, FrameGeometry* out) {
  if (transform == nullptr || out == nullptr) return false;
  if (frame == kFrameEllipse) {
    // Only the centre goes through the transform, so the ellipse is not turned with the text.
    // ui_DrawFramedText passes a square box, which makes it a circle that looks the same at any
    // angle.
    LayPoint centre{};
    if (!MapBox(*transform, boxWidth / 2, boxHeight / 2, index, &centre)) return false;
    out->bounds =
        RECT{Round(centre.x - boxWidth / 2 + pen / 2), Round(centre.y - boxHeight / 2 + pen / 2),
             Round(centre.x + boxWidth / 2 - pen / 2), Round(centre.y + boxHeight / 2 - pen / 2)};
    return true;
  }
  if (frame == kFrameRectangle) {
    // The corners run round the box in the order Polygon joins them. A 120 by 60 box with pen 4
    // gives (2,2), (118,2), (118,58), (2,58), so the outer edge of the line meets the box edge.
    const LayPoint corners[4] = {{pen / 2, pen / 2},
                                 {pen / 2 + (boxWidth - pen), pen / 2},
                                 {pen / 2 + (boxWidth - pen), pen / 2 + (boxHeight - pen)},
                                 {pen / 2, pen / 2 + (boxHeight - pen)}};
    for (int k = 0; k < 4; ++k) {
      LayPoint p{};
      if (!MapBox(*transform, corners[k].x, corners[k].y, index, &p)) return false;
      out->corners[k] = POINT{Round(p.x), Round(p.y)};
    }
    return true;
  }
  return false;
}

}  // namespace

// fontRecord holds its size in points, resolution is in dots per inch, and useCell chooses the
// cell area over the whole page. Returns 1 when everything was drawn, -1 otherwise; the device
// context is restored either way.
INT ui_DrawFramedText(HDC dc, const PageMarkRequest* request, WORD resolution, WORD positionCode,
                      const LOGFONTW* fontRecord, LPCWSTR text, COLORREF colour, WORD frame,
                      BOOL useCell) {
  if (dc == nullptr || request == nullptr || fontRecord == nullptr || text == nullptr) return -1;
  const int saved = SaveDC(dc);
  if (saved == 0) return -1;
  SetMapMode(dc, MM_TEXT);
  SetTextAlign(dc, TA_LEFT);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetBkMode(dc, TRANSPARENT);
  SelectClipRgn(dc, nullptr);
  POINT windowOrigin{};
  // Setting the origin to 0 serves only to read the old one, which the next call puts back. It is
  // added to the transform later, so that window-origin subtraction cancels out and boxes land at
  // their page position.
  SetWindowOrgEx(dc, 0, 0, &windowOrigin);
  SetWindowOrgEx(dc, windowOrigin.x, windowOrigin.y, nullptr);

  LOGFONTW font = *fontRecord;
  const LONG pixelHeight = MulDivRound(fontRecord->lfHeight, resolution, 72);
  font.lfWidth = -MulDivRound(fontRecord->lfWidth, resolution, 72);
  // A negative lfHeight asks for character height rather than cell height: 12 points at 600 dpi
  // become -100.
  font.lfHeight = -pixelHeight;
  HFONT markFont = CreateFontIndirectW(&font);
  if (markFont == nullptr) {
    RestoreDC(dc, saved);
    return -1;
  }
  HGDIOBJ oldFont = SelectObject(dc, markFont);
  RECT extent{0, 0, 0, 0};
  DrawTextW(dc, text, -1, &extent, DT_CALCRECT | DT_NOCLIP);
  float w = static_cast<float>(extent.right - extent.left);
  const float h = static_cast<float>(extent.bottom - extent.top);
  // Slanted glyphs lean past the measured width: a height of 100 adds about 27.
  if (font.lfItalic != 0) w += h * kItalicSlant;

  const float* area = useCell ? request->cellArea : request->pageArea;
  // fabs makes the sizes independent of which edge of the area comes first.
  const float areaWidth = std::fabs(area[2] - area[0]);
  const float areaHeight = std::fabs(area[3] - area[1]);

  float pen = 0;
  float boxWidth = w, boxHeight = h, offsetX = 0, offsetY = 0;
  if (frame == kFrameRectangle || frame == kFrameEllipse) {
    // A 100-pixel font gets a pen of 6, or 7 when the weight is exactly 700.
    pen = static_cast<float>(pixelHeight < 0 ? -pixelHeight : pixelHeight) *
          (fontRecord->lfWeight == kBoldWeight ? 0.07f : 0.06f);
    if (frame == kFrameRectangle) {
      // Text of 200 by 100 with pen 6 gives a box of 246 by 126, and offsets of 23 and 13 that
      // centre the text.
      boxWidth = w * 1.2f + pen;
      boxHeight = h * 1.2f + pen;
    } else {
      // The diagonal is the smallest circle round the text, and the pen is added on both sides so
      // that the line stays clear of the corners: 400 by 300 with pen 6 gives 500 + 12 = 512.
      boxWidth = boxHeight = std::sqrt(w * w + h * h) + 2 * pen;
    }
    offsetX = (boxWidth - w) / 2;
    offsetY = (boxHeight - h) / 2;
  }

  INT result = 1;
  HPEN framePen = nullptr;
  HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
  LayoutTransform transform{};
  // lfEscapement counts tenths of a degree, so 450 is passed as 45. The result is the number of
  // boxes to draw.
  const LONG boxes = lay_BuildTransform(areaWidth, areaHeight, boxWidth, boxHeight,
                                        static_cast<SHORT>(fontRecord->lfEscapement / 10), frame,
                                        positionCode, &transform);
  if (boxes <= 0) {
    result = -1;
  } else {
    transform.tx += static_cast<float>(windowOrigin.x);
    transform.ty += static_cast<float>(windowOrigin.y);
    SetROP2(dc, R2_COPYPEN);
    SetTextColor(dc, colour);
    if (frame == kFrameRectangle || frame == kFrameEllipse) {
      framePen = CreatePen(PS_SOLID, Round(pen), colour);
      // The frame is drawn after its text, so a filled brush would cover it.
      const LOGBRUSH hollow{BS_NULL, 0, 0};
      HBRUSH brush = CreateBrushIndirect(&hollow);
      oldPen = SelectObject(dc, framePen);
      oldBrush = SelectObject(dc, brush);
    }
    LayPoint first{};
    MapBox(transform, offsetX, offsetY, 0, &first);
    for (LONG i = 0; i < boxes && result == 1; ++i) {
      LayPoint origin{};
      if (!MapBox(transform, offsetX, offsetY, i, &origin)) {
        result = -1;
        break;
      }
      LONG markX = 0, markY = 0;
      // When repeating, the escape carries the distance from the first box and the same distance
      // is taken off the coordinates. With the first text at (100,100) and another at (500,100),
      // the position is (400,0) and the text is still output at (100,100). A single mark in the
      // page area sends its own place and draws at (0,0). A single mark in the cell sends nothing
      // and uses page coordinates.
      if (positionCode == LAY_POS_REPEAT || !useCell) {
        const MarkPosition position =
            positionCode == LAY_POS_REPEAT
                ? MarkPosition{Round(origin.x - first.x), Round(origin.y - first.y)}
                : MarkPosition{Round(first.x), Round(first.y)};
        if (!ui_SendEscape(dc, DRVESC_SET_MARK_POSITION, sizeof position, &position, 0, nullptr)) {
          result = -1;
          break;
        }
        markX = position.x;
        markY = position.y;
      }
      if (!TextOutW(dc, Round(origin.x) - markX, Round(origin.y) - markY, text, lstrlenW(text))) {
        result = -1;
        break;
      }
      if (frame == kFrameRectangle || frame == kFrameEllipse) {
        FrameGeometry geometry{};
        if (!StampFrameGeometry(&transform, frame, boxWidth, boxHeight, pen, i, &geometry)) {
          result = -1;
          break;
        }
        const LONG shiftX = positionCode == LAY_POS_REPEAT ? markX : 0;
        const LONG shiftY = positionCode == LAY_POS_REPEAT ? markY : 0;
        BOOL drawn = FALSE;
        if (frame == kFrameRectangle) {
          POINT corners[4];
          for (int k = 0; k < 4; ++k)
            corners[k] = {geometry.corners[k].x - shiftX, geometry.corners[k].y - shiftY};
          drawn = Polygon(dc, corners, 4);
        } else {
          drawn = Ellipse(dc, geometry.bounds.left - shiftX, geometry.bounds.top - shiftY,
                          geometry.bounds.right - shiftX, geometry.bounds.bottom - shiftY);
        }
        if (!drawn) result = -1;
      }
    }
  }
  // GDI objects must be deselected before they can be deleted, so the old ones go back first.
  // SelectObject returns the hollow brush, which is deleted in the same statement.
  if (oldPen != nullptr) SelectObject(dc, oldPen);
  if (oldBrush != nullptr) DeleteObject(SelectObject(dc, oldBrush));
  if (framePen != nullptr) DeleteObject(framePen);
  SelectObject(dc, oldFont);
  DeleteObject(markFont);
  RestoreDC(dc, saved);
  return result;
}

// Returns -1 without drawing when the mark mode cannot be switched on. Once it is on, every path
// reaches the escape that switches it off, even after a drawing error.
INT ui_DrawStampMark(HDC dc, SettingsBuffer* settings, const PageMarkRequest* request) {
  const DWORD on = 1, off = 0;
  if (!ui_SendEscape(dc, DRVESC_STAMP_MARK_MODE, ESC_U32_BYTES, &on, 0, nullptr)) return -1;
  const bool repeated = Effective(settings, DDMID_STAMP_REPEATED, VALTYPE_DWORD) != 0;
  const WORD code =
      repeated ? LAY_POS_REPEAT
               : static_cast<WORD>(Effective(settings, DDMID_STAMP_POSITION, VALTYPE_WORD));
  const auto* text =
      reinterpret_cast<LPCWSTR>(Effective(settings, DDMID_STAMP_TEXT, VALTYPE_STRING));
  const auto* font =
      reinterpret_cast<const LOGFONTW*>(Effective(settings, DDMID_STAMP_FONT, VALTYPE_LOGFONT));
  INT result = 1;
  // A stamp without text draws nothing: tiling an empty box would never end.
  if (text != nullptr && reinterpret_cast<ULONGLONG>(text) != 0xFFFFFFFF && text[0] != 0 &&
      font != nullptr && reinterpret_cast<ULONGLONG>(font) != 0xFFFFFFFF) {
    // A repeated stamp covers the whole page area, a single one is placed within the cell area.
    result = ui_DrawFramedText(
        dc, request, static_cast<WORD>(Effective(settings, DDMID_PRINT_QUALITY, VALTYPE_WORD)),
        code, font, text,
        static_cast<COLORREF>(Effective(settings, DDMID_STAMP_COLOR, VALTYPE_DWORD)),
        static_cast<WORD>(Effective(settings, DDMID_STAMP_FRAME, VALTYPE_WORD)),
        repeated ? FALSE : TRUE);
  }
  ui_SendEscape(dc, DRVESC_STAMP_MARK_MODE, ESC_U32_BYTES, &off, 0, nullptr);
  return result;
}

bool ui_BuildJobInfoLines(const BYTE* bytes, size_t size, LPCWSTR pageSuffix,
                          std::vector<UiJobInfoLine>* out) {
  // The bytes are copied into a local block, so the caller's buffer needs the full size but no
  // particular alignment.
  if (bytes == nullptr || out == nullptr || size < sizeof(JobInfoMarkBlock)) return false;
  out->clear();
  JobInfoMarkBlock block;
  std::memcpy(&block, bytes, sizeof block);
  WCHAR pageText[64] = {};
  WCHAR suffix[21] = {};
  if (pageSuffix != nullptr) lstrcpynW(suffix, pageSuffix, 21);
  wsprintfW(pageText, u"%d%s", static_cast<int>(block.pageNumber), suffix);
  // Each text ends within its own field, whatever the graphics library
  // left in the block; the document name's last place holds the page
  // number.
  auto field = [](const WCHAR* text, size_t chars) {
    size_t n = 0;
    while (n < chars && text[n] != 0) ++n;
    return std::u16string(text, n);
  };
  const std::u16string items[ESC_ITEM_COUNT] = {
      field(block.userName, 64), field(block.hostText, 32), field(block.documentName, 260),
      std::u16string(pageText),  field(block.date, 11),     field(block.time, 7)};
  bool joined[ESC_ITEM_COUNT] = {};
  // The first item at a position starts the line and later ones at the same position are appended.
  // User "ann" and time "09:05" sharing a position give the single line "ann : 09:05"; joined
  // keeps the time from starting a second line.
  for (int i = 0; i < ESC_ITEM_COUNT; ++i) {
    if (block.position[i] == ESC_ITEM_NOT_PRINTED || joined[i]) continue;
    std::u16string line = items[i];
    for (int j = i + 1; j < ESC_ITEM_COUNT; ++j) {
      if (block.position[j] != block.position[i]) continue;
      joined[j] = true;
      // An empty host is dropped together with its separator; other empty items still add one.
      if (j == ESC_ITEM_HOST && items[j].empty()) continue;
      line += u" : ";
      line += items[j];
    }
    out->push_back({block.position[i], std::move(line)});
  }
  return true;
}

INT ui_DrawJobInfoMark(HDC dc, SettingsBuffer* settings, const PageMarkRequest* request) {
  JobInfoMarkBlock block{};
  if (!ui_SendEscape(dc, DRVESC_GET_JOB_INFO, 0, nullptr, sizeof block, &block)) return -1;
  // A disabled block counts as success and leaves the mark mode alone.
  if (block.enabled == 0) return 1;
  const DWORD on = 1, off = 0;
  if (!ui_SendEscape(dc, DRVESC_JOB_INFO_MARK_MODE, ESC_U32_BYTES, &on, 0, nullptr)) return -1;

  WCHAR suffix[21] = {};
  if (HMODULE module = utl_GetResourceModule(); module != nullptr) {
    LoadStringW(module, IDS_PAGE_NUMBER_SUFFIX, suffix, 21);
  }
  std::vector<UiJobInfoLine> lines;
  ui_BuildJobInfoLines(reinterpret_cast<const BYTE*>(&block), sizeof block, suffix, &lines);

  const auto* font =
      reinterpret_cast<const LOGFONTW*>(Effective(settings, DDMID_JOB_INFO_FONT, VALTYPE_LOGFONT));
  const auto colour =
      static_cast<COLORREF>(Effective(settings, DDMID_JOB_INFO_COLOR, VALTYPE_DWORD));
  const auto resolution = static_cast<WORD>(Effective(settings, DDMID_PRINT_QUALITY, VALTYPE_WORD));
  INT result = -1;
  for (const UiJobInfoLine& line : lines) {
    if (font == nullptr || reinterpret_cast<ULONGLONG>(font) == 0xFFFFFFFF) {
      result = -1;
      break;
    }
    // Each line carries its own position code and is laid out separately in the page area.
    result = ui_DrawFramedText(dc, request, resolution, line.position, font, line.text.c_str(),
                               colour, kFrameNone, FALSE);
    if (result == -1) break;
  }
  // The mode is always turned off, so that later drawing is not taken for
  // the mark.
  ui_SendEscape(dc, DRVESC_JOB_INFO_MARK_MODE, ESC_U32_BYTES, &off, 0, nullptr);
  return result;
}

// A failed query, no mark due, or settings that cannot be fetched all return 1, so the document
// goes on without marks. -1 comes from a null dc or from the drawing functions.
INT ui_DocEventEndPage(HDC dc, BOOL atEnd) {
  if (dc == nullptr) return -1;
  const DWORD when = atEnd ? ESC_MARKS_AT_DOC_END : ESC_MARKS_AT_PAGE_END;
  PageMarkRequest request{};
  if (!ui_SendEscape(dc, DRVESC_QUERY_PAGE_MARKS, ESC_U32_BYTES, &when, sizeof request, &request))
    return 1;
  if (request.sheetStampDue == 0 && request.pageStampDue == 0 && request.jobInfoDue == 0) return 1;
  auto* settings = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  if (settings == nullptr) return 1;
  if (!ui_SendEscape(dc, DRVESC_GET_SETTINGS, 0, nullptr, ESC_SETTINGS_BYTES, settings)) {
    GlobalFree(settings);
    return 1;
  }
  INT result = 1;
  bool pageStarted = false;
  // The page stamp goes first because it belongs on the page still open; with atEnd the marks
  // after it start a new page.
  if (request.pageStampDue != 0) result = ui_DrawStampMark(dc, settings, &request);
  if (request.sheetStampDue != 0) {
    // The marks of a last, partly filled sheet go on one more page.
    if (atEnd) pageStarted = StartPage(dc) > 0;
    result = ui_DrawStampMark(dc, settings, &request);
  }
  if (request.jobInfoDue != 0) {
    // pageStarted lets the sheet stamp and the job information share one extra page, and EndPage
    // below is called only for a page started here.
    if (atEnd && !pageStarted) pageStarted = StartPage(dc) > 0;
    result = ui_DrawJobInfoMark(dc, settings, &request);
  }
  if (pageStarted) EndPage(dc);
  GlobalFree(settings);
  return result;
}
