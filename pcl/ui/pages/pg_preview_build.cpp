// The picture builders of the preview pictures: the layers chosen from the
// settings become bitmaps of the resource container (or of the
// description's pictures) in a picture-part list that the picture control
// draws.
#include "pages/pg_preview.h"

#include "description/ddd.h"
#include "description/ddd_db.h"
#include "description/dm.h"
#include "sheet/ui_docevent.h"
#include "controls/ui_picture.h"
#include "sheet/ui_session.h"
#include "util/utl_color.h"

#include <cstring>
#include <span>
#include <vector>

namespace {

// Records of the description that place a picture of the printer.
constexpr WORD kPlacementKind = 9;

// A picture of one bitmap at (0, 0); the bitmap goes with the list.
WORD OnePart(HBITMAP bitmap, PicturePart** parts) {
  // A null handle means the loader gave no bitmap, so there is nothing to release here and the
  // caller gets the drawing error.
  if (bitmap == nullptr) return UI_PIC_GDI;
  PicturePart* list = ui_AllocPictureParts(1);
  if (list == nullptr) {
    // The caller has already handed the bitmap over and keeps no copy of the handle, so it has to
    // be deleted here when no list can hold it.
    DeleteObject(bitmap);
    return UI_PIC_NO_MEMORY;
  }
  list[0] = {bitmap, 0, 0};
  *parts = list;
  return UI_PIC_OK;
}

// The colour sample: bitmap 373, whose colour table holds the objects'
// colours in ranges of entries; each range follows the adjustments of its
// kind of object (brightness, saturation, contrast settings).
constexpr DWORD kSampleBitmap = 373;
// The first three members are setting numbers to be read, not amounts. Both ends of the entry
// range are inclusive.
struct SampleRange {
  WORD brightness, saturation, contrast;
  DWORD first, last;  // colour-table entries
};
// The three ranges join without gaps: 2 to 97 is 96 entries, 98 to 113 is 16 and 114 to 127 is 14.
// Together they cover the 126 entries that kAllObjects treats as one range, so entries 0 and 1 and
// those from 128 up keep their colours in either mode.
constexpr SampleRange kPerObject[] = {
    {277, 281, 285, 2, 97}, {275, 279, 283, 98, 113}, {276, 280, 284, 114, 127}};
constexpr SampleRange kAllObjects[] = {{274, 278, 282, 2, 127}};

// The list of the layers' bitmaps. A bitmap that cannot be loaded is left
// out and marks the picture as incomplete (5), which the control does not
// draw; with no layer at all the list is freed.
WORD PartsOfLayers(HMODULE module, HWND control, const PgLayer* layers, INT count,
                   PicturePart** parts, HPALETTE* palette) {
  // The list is sized for the full count before it is known how many bitmaps will load.
  PicturePart* list = ui_AllocPictureParts(static_cast<DWORD>(count));
  if (list == nullptr) return UI_PIC_NO_MEMORY;
  WORD status = UI_PIC_OK;
  // Counts the filled places separately from the loop index, so a bitmap that fails leaves no
  // hole: if layer 1 of 0 to 2 is missing, layer 2 goes to place 1.
  INT taken = 0;
  for (INT i = 0; i < count; ++i) {
    HBITMAP bitmap = nullptr;
    if (ui_LoadResourceBitmap(module, control, static_cast<DWORD>(layers[i].bitmap), palette,
                              &bitmap) != UI_PIC_OK ||
        bitmap == nullptr) {
      status = UI_PIC_NO_BITMAP;
      continue;
    }
    list[taken++] = {bitmap, layers[i].x, layers[i].y};
  }
  if (taken == 0) {
    ui_FreePictureParts(list);
    // Reached without an error when count was 0; an empty picture is then reported as a drawing
    // error, not as success.
    return status != UI_PIC_OK ? status : UI_PIC_GDI;
  }
  *parts = list;
  // Can be UI_PIC_NO_BITMAP although *parts is set, so the caller must free the list in that case
  // too.
  return status;
}

}  // namespace

// Reads the settings through the dialog, turns them into layers and loads their bitmaps. *parts is
// cleared before any other check, so a caller that gets an early error finds null there and not an
// old list.
WORD pg_BuildCompositePicture(HMODULE module, HWND control, HWND dialog, INT,
                              SettingsBuffer* settings, PrinterData* printerData,
                              PicturePart** parts, HPALETTE* palette) {
  if (parts == nullptr) return UI_PIC_BAD_ARGUMENT;
  *parts = nullptr;
  if (control == nullptr) return UI_PIC_BAD_ARGUMENT;
  // Sized by the limit declared with pg_CompositeLayers. A new kind of layer that can appear
  // together with the others needs that limit raised.
  PgLayer layers[PG_MAX_COMPOSITE_LAYERS] = {};
  INT count = 0;
  const INT status = pg_CompositeLayersOfDialog(dialog, settings, printerData, layers, &count);
  // The PG_PIC_ number goes out unchanged as the builder's answer, so the two sets of status codes
  // have to keep the same numbering.
  if (status != PG_PIC_OK) return static_cast<WORD>(status);
  return PartsOfLayers(module, control, layers, count, parts, palette);
}

WORD pg_BuildLayoutPicture(HMODULE module, HWND control, HWND, INT, SettingsBuffer* settings,
                           PrinterData* printerData, PicturePart** parts, HPALETTE* palette) {
  if (parts == nullptr) return UI_PIC_BAD_ARGUMENT;
  *parts = nullptr;
  PgLayer layers[PG_MAX_LAYOUT_LAYERS] = {};
  INT count = 0;
  const INT status = pg_LayoutLayersOfSettings(settings, printerData, layers, &count);
  if (status != PG_PIC_OK) return static_cast<WORD>(status);
  // No layers is a normal result of the selection, but there is nothing to draw; leaving here
  // avoids asking for a list of length 0.
  if (count == 0) return UI_PIC_GDI;
  return PartsOfLayers(module, control, layers, count, parts, palette);
}

WORD pg_BuildColourModePicture(HMODULE module, HWND control, HWND, INT, SettingsBuffer* settings,
                               PrinterData*, PicturePart** parts, HPALETTE* palette) {
  if (parts == nullptr) return UI_PIC_BAD_ARGUMENT;
  *parts = nullptr;
  // The colour settings are the job's own: read without the printer block.
  LONGLONG mode = 0, kind = 0, variant = 0, management = 0;
  if (!ui_ReadSetting(270, settings, nullptr, &mode) || !ui_ReadSetting(271, settings, nullptr, &kind) ||
      !ui_ReadSetting(390, settings, nullptr, &variant) ||
      !ui_ReadSetting(293, settings, nullptr, &management))
    return UI_PIC_SETTING;
  INT id = 0;
  // A combination of values with no picture ends as a drawing error, in contrast to the unreadable
  // setting above.
  if (pg_ColourModeBitmap(static_cast<LONG>(mode), static_cast<LONG>(management),
                          static_cast<LONG>(kind), static_cast<LONG>(variant), &id) != PG_PIC_OK)
    return UI_PIC_GDI;
  // The picture is a single bitmap at the origin, passed as a list of one layer so that loading
  // and cleanup stay in PartsOfLayers.
  const PgLayer layer{id, 0, 0};
  return PartsOfLayers(module, control, &layer, 1, parts, palette);
}

// Walks the placement records of the model's description, keeps those whose conditions hold for
// the current settings, and makes a bitmap from each record's own picture data. The bitmaps
// collect in a vector because their number is not known until the walk ends; they move to the
// picture-part list at the end or are deleted.
WORD pg_BuildPrinterPicture(HMODULE module, HWND control, HWND dialog, INT controlId,
                            SettingsBuffer* settings, PrinterData* printerData,
                            PicturePart** parts, HPALETTE* palette) {
  if (parts == nullptr) return UI_PIC_BAD_ARGUMENT;
  *parts = nullptr;
  const UiSheetSession* session = ui_GetSheetSession(dialog);
  DescriptionDb* db = session != nullptr ? ui_GetSheetDescription(session) : nullptr;
  if (db == nullptr || control == nullptr) return UI_PIC_BAD_ARGUMENT;
  // One attribute bit of the model decides this for the whole walk, so it is read once before the
  // loop.
  const bool skip4114 = (ddd_GetAttributeValue(db->model, 26, 4, 0) & 0x100000) != 0;
  std::vector<PicturePart> layers;
  WORD status = UI_PIC_OK;
  // Positions start at 1 and run until the description answers DDD_NOT_FOUND, which is the normal
  // end. Any other failure makes the whole picture fail.
  for (WORD position = 1;; ++position) {
    DescriptionRecord* record = nullptr;
    const WORD found = ddd_GetRecordByIndex(1, db->model, db->companion, kPlacementKind,
                                            position, &record);
    if (found == DDD_NOT_FOUND) break;
    if (found != DDD_OK || record == nullptr) {
      status = UI_PIC_DESCRIPTION;
      break;
    }
    const INT applies = pg_PlacementApplies(static_cast<const PicturePlacement*>(record), controlId,
                                            skip4114, settings, printerData);
    // An unreadable setting differs from a condition that does not hold: the first abandons the
    // picture, the second just skips this record.
    if (applies < 0) {
      status = UI_PIC_SETTING;
    } else if (applies == 1) {
      WORD x = 0, y = 0;
      BYTE* dib = nullptr;
      if (ddd_GetPictureLayout(db->model, db->companion, record, &x, &y, &dib) != DDD_OK) {
        status = UI_PIC_DESCRIPTION;
      } else {
        // A layer whose bitmap cannot be made is left out.
        HBITMAP bitmap = nullptr;
        if (ui_CreateBitmapFromDib(module, control, reinterpret_cast<const BITMAPINFOHEADER*>(dib),
                                   static_cast<DWORD>(GlobalSize(dib)), palette,
                                   &bitmap) == UI_PIC_OK &&
            bitmap != nullptr)
          layers.push_back({bitmap, x, y});
        // The picture data was needed only to make the bitmap, so it is freed whether or not that
        // worked.
        GlobalFree(dib);
      }
    }
    // Released before the status is tested, so that the exit on an error does not keep the record.
    ddd_ReleaseRecord(record);
    if (status != UI_PIC_OK) break;
  }
  // The list stays null in three cases: an error during the walk, no layer collected, or a failed
  // allocation. The branch below cleans up for all three and then tells them apart, with an error
  // of the walk taking precedence.
  PicturePart* list = status == UI_PIC_OK && !layers.empty()
                          ? ui_AllocPictureParts(static_cast<DWORD>(layers.size()))
                          : nullptr;
  if (list == nullptr) {
    // The vector holds plain handles and does not delete the bitmaps when it is destroyed.
    for (const PicturePart& part : layers) DeleteObject(part.bitmap);
    return status != UI_PIC_OK ? status : layers.empty() ? UI_PIC_GDI : UI_PIC_NO_MEMORY;
  }
  // Copying the entries passes the bitmaps to the list; from here on they belong to whoever frees
  // it.
  for (size_t i = 0; i < layers.size(); ++i) list[i] = layers[i];
  *parts = list;
  return UI_PIC_OK;
}

// Recolours a copy of the sample's colour table and makes the bitmap from that copy; the pixels
// stay as they are, since they only refer to table entries. Each range goes through the same
// steps: read its three settings, pack its colours, adjust them, turn them gray if asked, write
// them back.
WORD pg_BuildColourSamplePicture(HMODULE module, HWND control, HWND, INT, SettingsBuffer* settings,
                                 PrinterData*, PicturePart** parts, HPALETTE* palette) {
  if (parts == nullptr) return UI_PIC_BAD_ARGUMENT;
  *parts = nullptr;
  if (module == nullptr || control == nullptr || settings == nullptr) return UI_PIC_BAD_ARGUMENT;
  LONGLONG perObject = 0, mode = 0;
  if (!ui_ReadSetting(1314, settings, nullptr, &perObject) ||
      !ui_ReadSetting(270, settings, nullptr, &mode))
    return UI_PIC_SETTING;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kSampleBitmap), RT_BITMAP);
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  // The locked resource belongs to the module and is not writable, so it needs no release and the
  // new colours must go into a copy.
  const auto* bytes = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  const DWORD size = found != nullptr ? SizeofResource(module, found) : 0;
  if (bytes == nullptr || size < sizeof(BITMAPINFOHEADER)) return UI_PIC_NO_BITMAP;
  // A copy whose colour table takes the adjusted colours; the image's
  // entries must reach past the last range.
  auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
  if (copy == nullptr) return UI_PIC_NO_MEMORY;
  std::memcpy(copy, bytes, size);
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(copy);
  // A used count of 0 stands for the full table of the bit depth, for example 1 << 8 = 256
  // entries. Deeper images count as having no table and are refused below.
  const DWORD colours = header->biBitCount <= 8
                            ? (header->biClrUsed != 0 ? header->biClrUsed : 1u << header->biBitCount)
                            : 0;
  // Computed in 64 bits, because a large used count times 4 would wrap in 32 bits and slip past
  // the size check. With a 40-byte header and 256 colours the table ends at 40 + 1024 = 1064.
  const ULONGLONG tableEnd = ULONGLONG{header->biSize} + ULONGLONG{colours} * 4;
  // At least 128 colours are needed because the ranges write up to entry 127.
  if (header->biSize < sizeof(BITMAPINFOHEADER) || colours < 128 || colours > 256 ||
      tableEnd > size) {
    GlobalFree(copy);
    return UI_PIC_NO_BITMAP;
  }
  RGBQUAD* table = reinterpret_cast<RGBQUAD*>(copy + header->biSize);
  const bool gray = mode == 1;
  for (const SampleRange& range : perObject == 1 ? std::span<const SampleRange>(kPerObject)
                                                  : std::span<const SampleRange>(kAllObjects)) {
    LONGLONG brightness = 0, saturation = 0, contrast = 0;
    if (!ui_ReadSetting(range.brightness, settings, nullptr, &brightness) ||
        !ui_ReadSetting(range.saturation, settings, nullptr, &saturation) ||
        !ui_ReadSetting(range.contrast, settings, nullptr, &contrast)) {
      GlobalFree(copy);
      return UI_PIC_SETTING;
    }
    // Saturation has no use in a gray sample; brightness and contrast still apply before the
    // conversion.
    if (gray) saturation = 0;
    std::vector<BYTE> entries;
    // The helpers work on packed three-byte colours, while a table entry has a fourth, reserved
    // byte. The order blue, green, red must match the one used when writing back.
    for (DWORD i = range.first; i <= range.last; ++i)
      entries.insert(entries.end(), {table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed});
    const DWORD count = range.last - range.first + 1;
    ColorAdjustTable adjust{};
    // With all three settings at 0, or when the adjustment table cannot be built, the range keeps
    // its original colours and the picture is still made.
    if ((brightness != 0 || saturation != 0 || contrast != 0) &&
        utl_BuildColorAdjust(&adjust, static_cast<SHORT>(brightness), static_cast<SHORT>(saturation),
                             static_cast<SHORT>(contrast)) == 0)
      utl_ApplyColorAdjust(&adjust, entries.data(), entries.data(), count);
    std::vector<BYTE> grays(count);
    if (gray) ddd_ConvertRgbToGray(entries.data(), grays.data(), static_cast<WORD>(count), 1);
    for (DWORD k = 0; k < count; ++k) {
      RGBQUAD& entry = table[range.first + k];
      if (gray) {
        entry.rgbBlue = entry.rgbGreen = entry.rgbRed = grays[k];
      } else {
        entry.rgbBlue = entries[3 * k];
        entry.rgbGreen = entries[3 * k + 1];
        entry.rgbRed = entries[3 * k + 2];
      }
    }
  }
  HBITMAP bitmap = nullptr;
  const WORD made = ui_CreateBitmapFromDib(module, control, header, size, palette, &bitmap);
  // The header points into the copy, so the copy can go only after the bitmap has been made.
  GlobalFree(copy);
  return made == UI_PIC_OK ? OnePart(bitmap, parts) : UI_PIC_GDI;
}

// Uses the one picture the description names as its default, without looking at the settings. The
// data is freed here once the bitmap exists, and OnePart then takes over the bitmap.
WORD pg_BuildDefaultPicture(HMODULE module, HWND control, HWND dialog, INT, SettingsBuffer*,
                            PrinterData*, PicturePart** parts, HPALETTE* palette) {
  if (parts == nullptr) return UI_PIC_BAD_ARGUMENT;
  *parts = nullptr;
  const UiSheetSession* session = ui_GetSheetSession(dialog);
  DescriptionDb* db = session != nullptr ? ui_GetSheetDescription(session) : nullptr;
  if (db == nullptr || control == nullptr) return UI_PIC_BAD_ARGUMENT;
  WORD width = 0, height = 0;
  BYTE* dib = ddd_GetDefaultPicture(db->model, db->companion, &width, &height);
  if (dib == nullptr) return UI_PIC_GDI;
  HBITMAP bitmap = nullptr;
  const WORD made = ui_CreateBitmapFromDib(module, control, reinterpret_cast<const BITMAPINFOHEADER*>(dib),
                                           static_cast<DWORD>(GlobalSize(dib)), palette, &bitmap);
  GlobalFree(dib);
  return made == UI_PIC_OK ? OnePart(bitmap, parts) : UI_PIC_GDI;
}
