/*
 * Answers questions the job engine asks while it sets up a job, its poster tiles and its sheets.
 * The extension overrides work as a pair: applying saves the present values in the extension
 * state, restoring writes them back, and the applied flag tells which of the two comes next. A
 * poster tile is placed by arithmetic and then confirmed by walking the grid. Image rotation
 * compares the feed direction demanded by the finishing, or failing that by the tray's paper
 * table, with the direction the page itself gives.
 */
#include "job/job_rules.h"

#include "ddmid.h"
#include "description/ddd_db.h"
#include "description/dm.h"
#include "front/pdev.h"

namespace {

// The settings the extension overrides, in the order of its override and
// saved slots; setting 16 is signed, the others unsigned.
constexpr WORD kOverridden[6] = {295, 264, 294, 321, 296, 16};
// An override slot with this value leaves its setting unchanged.
constexpr WORD kNone = 0xFFFF;

WORD TypeOf(WORD ddmid) { return ddmid == 16 ? VALTYPE_SHORT : VALTYPE_WORD; }

}  // namespace

int job_RestoreExtensionOverrides(SettingsBuffer* settings, AppExtensionState* state) {
  if (!settings || !state) return -1;
  // Without an application in force the saved slots hold nothing to put back, so a repeated
  // restore does nothing.
  if (!state->applied) return 0;
  for (int i = 0; i < 6; ++i) {
    dm_SetValueAs(settings, nullptr, kOverridden[i], TypeOf(kOverridden[i]), state->saved[i]);
  }
  dm_SetValueAs(settings, nullptr, DDMID_COLOR_MODE, VALTYPE_WORD, state->saved[6]);
  state->applied = 0;
  return 0;
}

int job_ApplyExtensionOverrides(SettingsBuffer* settings, AppExtensionState* state) {
  if (!settings || !state) return -1;
  int result = 0;
  // The earlier overrides must be undone first; otherwise the values saved below would be those
  // overrides, and the original settings would be lost.
  if (state->applied) result = job_RestoreExtensionOverrides(settings, state);
  // Setting 16 first, then the others in their order.
  static constexpr int kOrder[6] = {5, 0, 1, 2, 3, 4};
  for (int i : kOrder) {
    const WORD id = kOverridden[i];
    // Saved even when this slot has no override, because the restore writes all six slots back.
    state->saved[i] = static_cast<WORD>(dm_GetValueAs(settings, nullptr, id, TypeOf(id)));
    if (state->overrides[i] != kNone)
      dm_SetValueAs(settings, nullptr, id, TypeOf(id), state->overrides[i]);
  }
  // The seventh saved slot belongs to the colour mode and is filled whether or not the mode is
  // forced, for the same reason.
  state->saved[6] =
      static_cast<WORD>(dm_GetValueAs(settings, nullptr, DDMID_COLOR_MODE, VALTYPE_WORD));
  if (state->forceMonochrome) dm_SetValueAs(settings, nullptr, DDMID_COLOR_MODE, VALTYPE_WORD, 0);
  if (result == 0) state->applied = 1;
  return result;
}

int job_PosterTileMatrix(PageMatrix* out, const PosterGrid* grid, WORD tile) {
  if (!out || !grid || grid->columns <= 0 || grid->rows <= 0) return -1;
  const int columns = grid->columns, rows = grid->rows;
  if (tile >= columns * rows) return -1;
  int c = 0, r = 0;
  // With 3 columns and 2 rows, tile 4 is column 1, row 1 in row-major order, and column 2, row 0
  // otherwise.
  if (grid->rowMajor) {
    c = tile % columns;
    r = tile / columns;
  } else {
    c = tile / rows;
    r = tile % rows;
  }
  const SHORT x = static_cast<SHORT>(grid->firstColumn + c * grid->columnStep);
  const SHORT y = static_cast<SHORT>(grid->firstRow + r * grid->rowStep);
  if (x < 0 || y < 0) return -1;
  // Walk the grid tile by tile; the walk must end where the arithmetic says.
  int wx = grid->firstColumn, wy = grid->firstRow;
  // This catches a grid whose last column or row disagrees with its counts and steps. With 3
  // columns from 0 in steps of 1 but lastColumn 1, row-major tile 2 computes as column 2 while the
  // walk has already wrapped, so the answer is -1.
  for (int n = 0; n < tile; ++n) {
    if (grid->rowMajor) {
      if (wx != grid->lastColumn) {
        wx += grid->columnStep;
      } else if (wy != grid->lastRow) {
        wx = grid->firstColumn;
        wy += grid->rowStep;
      }
    } else {
      if (wy != grid->lastRow) {
        wy += grid->rowStep;
      } else if (wx != grid->lastColumn) {
        wy = grid->firstRow;
        wx += grid->columnStep;
      }
    }
  }
  if (wx != x || wy != y) return -1;
  *out = grid->matrix;
  // Shifts the whole poster so that this tile comes to the origin: column 2 with a tile width of
  // 500 lowers tx by 1000.
  out->tx -= static_cast<FLOAT>(x) * grid->tileWidth;
  out->ty -= static_cast<FLOAT>(y) * grid->tileHeight;
  return 0;
}

int job_FinishingFeedCode(WORD paperCode, const WORD finishing[2]) {
  if (!finishing) return 0;
  // The first position that makes a demand wins. Code 0x0606 depends on the paper, and with a
  // paper not named here the search goes on to the second position.
  for (int i = 0; i < 2; ++i) {
    switch (finishing[i]) {
      case 0x0101:
      case 0x0202:
        return 1;
      case 0x0303:
      case 0x0404:
        return 2;
      case 0x0606:
        if (paperCode == 9 || paperCode == 13) return 2;
        if (paperCode == 8 || paperCode == 12) return 1;
        break;
      default:
        break;
    }
  }
  return 0;
}

int job_PageFeedCode(LONG orientation, LONG mode, WORD nup, LONG value) {
  if (mode == 1) return value;
  // For 2-up and 8-up in mode 0 the answer is the reverse of the general rule below: orientation 1
  // gives 1 here and 2 there.
  if (mode == 0 && (nup == 2 || nup == 8)) return orientation == 1 ? 1 : 2;
  return orientation == 1 ? 2 : 1;
}

int job_TrayPaperLevel(DescriptionDb* db, WORD mediaSource, WORD paperCode) {
  if (!db || mediaSource == 0 || paperCode == 0) return 0;
  const ULONGLONG value = mediaSource;
  WORD kind = 0;
  DescriptionRecord* record = nullptr;
  if (ddd_FindSettingRecord(1, db->model, db->companion, DDD_ID_SOURCE_TABLE, &value, &kind,
                            &record) != DDD_OK ||
      !record) {
    return 0;
  }
  // A table that does not list the paper says nothing about its feed: no
  // level (the tray's own number is no level).
  int level = 0;
  const auto* table = static_cast<const PaperTableRecord*>(record);
  // Table items count from 1. The first entry for the paper decides, and one whose value cannot be
  // read gives level 0.
  for (WORD n = 1; n <= table->keyCount; ++n) {
    WORD key = 0;
    if (ddd_GetKind5Item(record, n, &key) == DDD_OK && key == paperCode) {
      WORD found = 0;
      level = ddd_GetKind5Value(record, n, &found) == DDD_OK ? found : 0;
      break;
    }
  }
  ddd_FreeRecord(&record, -1);
  return level;
}

int job_TrayFeedCode(Pdev* pdev, WORD paperCode, WORD mediaSource, WORD feedOption) {
  if (!pdev) return 0;
  // Asked at every sheet: the description the device context loaded when
  // it was made serves (opening the printer's again would read and parse
  // the whole file each time).
  int level = 0;
  if (pdev->model && pdev->model->loaded && pdev->companion) {
    DescriptionDb loaded{pdev->model, pdev->companion, nullptr};
    level = job_TrayPaperLevel(&loaded, mediaSource, paperCode);
  } else {
    DescriptionDb* db = ddd_OpenForPrinter(pdev->printer);
    if (!db) return 0;
    level = job_TrayPaperLevel(db, mediaSource, paperCode);
    ddd_CloseDb(db);
  }
  switch (level) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      // Level 3 leaves the choice to the source: source 4 gives 1 unless the feed option is 1, and
      // other sources give 2.
      return mediaSource == 4 && feedOption != 1 ? 1 : 2;
    default:
      return 0;
  }
}

int job_NeedsImageRotation(Pdev* pdev, const ImageRotationInput* in) {
  if (!in) return 0;
  int demand = job_FinishingFeedCode(in->paperCode, in->finishing);
  if (demand == 0) demand = job_TrayFeedCode(pdev, in->paperCode, in->mediaSource, in->feedOption);
  if (demand == 0) return 0;
  // Orientation 1 in mode 0 with nup 1 has page code 2, so a demand of 1 turns the images and a
  // demand of 2 does not.
  return demand != job_PageFeedCode(in->orientation, in->mode, in->nup, in->value) ? 1 : 0;
}
