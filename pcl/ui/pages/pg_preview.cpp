// Layer selection of the preview pictures. Every layer group turns a few
// settings into one index (mixed radix: each digit multiplies by its base
// and adds its value) into a constant table of bitmaps; a value outside a
// digit's list drops the group and marks the picture as not drawable.
#include "pages/pg_preview.h"

#include "settings/cat.h"
#include "description/ddd.h"
#include "description/ddd_db.h"
#include "description/dm.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "util/utl.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <optional>

namespace {

// --- Reading ----------------------------------------------------------------

struct Field {
  WORD setting;
  ULONGLONG preset;
};

}  // namespace

// Returns 0 with *value filled, 1 when the dialog shows the setting as disabled, hidden or in
// state 7, 2 for a null argument and 4 when the read fails. With anything but 0, *value keeps what
// the caller put there, which is how presets survive. Without a dialog, or when no display state
// can be had, the stored value is read directly.
INT pg_ReadPictureSetting(SettingsBuffer* settings, PrinterData* printerData, HWND dialog,
                          WORD setting, ULONGLONG* value) {
  if (settings == nullptr || value == nullptr) return 2;
  if (dialog != nullptr) {
    WORD state = UI_STATE_NORMAL;
    if (ui_GetSettingDisplayState(dialog, setting, &state, nullptr) &&
        (state == UI_STATE_DISABLED || state == UI_STATE_HIDDEN || state == 7))
      return 1;
  }
  WORD type = 0;
  LONG size = 0;
  ULONGLONG raw = 0;
  // The value arrives as raw bits with its type beside it. A string stays as those raw bits, which
  // are later cast back to a text pointer, while other types are turned into an integer by
  // cat_ValueToInt.
  if (dm_GetValue(setting, settings, printerData, &type, &size, &raw) != DMA_STATUS_OK) return 4;
  *value = type == VALTYPE_STRING ? raw : static_cast<ULONGLONG>(cat_ValueToInt(type, &raw));
  return 0;
}

// Fills a local copy and hands it over at the very end, so a failed read leaves *out untouched.
// Returns 0, or the status of the first read that failed.
INT pg_ReadLayoutPictureSettings(SettingsBuffer* settings, PrinterData* printerData, HWND dialog,
                                 LayoutPictureSettings* out) {
  if (settings == nullptr || out == nullptr) return 2;
  // These presets are what the picture shows for settings the dialog has disabled or hidden;
  // fields without a preset stay 0. They have to be in place before the first read, because each
  // read starts from the field's current value.
  LayoutPictureSettings s{};
  s.orientation = 1;
  s.duplex = 1;
  s.pagesPerSheet = 1;
  s.poster = 514;
  s.paperSize = 9;
  s.bannerKind = 2;
  s.insertOther = 1;
  INT status = 0;
  // The first hard error sticks and turns the later calls into no-ops, so a run of reads needs a
  // single check afterwards. Status 1 is no error: the value seeded from the field is simply
  // written back.
  auto read = [&](WORD setting, auto& field) {
    if (status != 0) return;
    ULONGLONG value = field;
    const INT r = pg_ReadPictureSetting(settings, printerData, dialog, setting, &value);
    if (r != 0 && r != 1) {
      status = r;
      return;
    }
    field = static_cast<std::remove_reference_t<decltype(field)>>(value);
  };
  read(294, s.layoutOrientation);
  read(7, s.orientation);
  // Collate counts as on only when it holds 1 and is not read.
  ULONGLONG collate = 0;
  // Collate is treated apart from the other settings: when the dialog blocks it, no preset is used
  // but the stored setting is asked directly, and there just the value 1 counts as on. A failed
  // direct read counts as off.
  if (status == 0) {
    const INT r = pg_ReadPictureSetting(settings, printerData, dialog, 18, &collate);
    if (r == 1) {
      LONGLONG raw = 0;
      collate = ui_ReadSetting(18, settings, printerData, &raw) && raw == 1 ? 1 : 0;
    } else if (r != 0) {
      status = r;
    }
    s.collate = static_cast<DWORD>(collate);
  }
  read(16, s.duplex);
  // Checked here because the colour mode below bypasses the read helper, and its own failure
  // status 4 would otherwise replace the earlier one. The colour mode is taken as stored, whatever
  // state the dialog shows it in.
  if (status != 0) return status;
  LONGLONG colour = 0;
  if (!ui_ReadSetting(270, settings, printerData, &colour)) return 4;
  s.colourMode = static_cast<WORD>(colour);
  read(1313, s.banner1313);
  read(295, s.pagesPerSheet);
  read(264, s.pageOrder);
  read(321, s.layoutType);
  read(296, s.poster);
  read(1285, s.posterMarks);
  if (status == 0) s.text = ui_ReadText(297, settings, printerData);
  read(320, s.staple);
  read(341, s.punch);
  read(5154, s.punchVariant5154);
  read(445, s.punchVariant445);
  read(8, s.paperSize);
  read(322, s.bookletBinding);
  read(446, s.bookletSets);
  if (status != 0) return status;
  // The sheet keeps the page orientation for 1, 4 or 16 pages and is turned for the other counts.
  // With orientation 1, 4 pages give sheet orientation 1 and 2 pages give 2; with orientation 2, 2
  // pages give 1. This needs orientation and pagesPerSheet, so it must follow their reads.
  const bool squareCount = s.pagesPerSheet == 1 || s.pagesPerSheet == 4 || s.pagesPerSheet == 16;
  s.sheetOrientation =
      (s.orientation != 1 && squareCount) || (s.orientation == 1 && !squareCount) ? 2 : 1;
  read(437, s.bindingOption);
  read(441, s.bannerSource);
  read(1328, s.bookletLast);
  read(332, s.banner);
  read(458, s.bannerKind);
  read(339, s.resetPerSheet);
  read(1330, s.layoutOption1330);
  read(448, s.insertKind);
  read(449, s.insertSide);
  read(450, s.insertOther);
  // Six settings share one field: the loop stops at the first that yields a non-zero value, so
  // textChoice tells that at least one of them is set.
  for (WORD id = 1296; id <= 1301 && status == 0 && s.textChoice == 0; ++id) read(id, s.textChoice);
  if (status != 0) return status;
  *out = s;
  return 0;
}

namespace {

// --- Index digits -------------------------------------------------------------

// An index under construction; a digit outside its list fails it.
class Index {
 public:
  // The start value acts as a leading digit without a range check. Index(1) followed by the base-2
  // digits 1 and 0 goes 1, 3, 6.
  explicit Index(INT start = 0) : value_(start) {}
  // A missing or out-of-range digit leaves the value as it was and marks the index as failed for
  // good, since no later digit sets ok_ again. value() still returns a number then, so ok() has to
  // be asked before a bitmap is used.
  Index& Digit(INT base, std::optional<INT> digit) {
    if (!digit || *digit < 0 || *digit >= base) ok_ = false;
    else value_ = value_ * base + *digit;
    return *this;
  }
  bool ok() const { return ok_; }
  INT value() const { return value_; }

 private:
  INT value_;
  bool ok_ = true;
};

using Digit = std::optional<INT>;

Digit O(const LayoutPictureSettings& s) {
  if (s.orientation == 1) return 0;
  if (s.orientation == 2) return 1;
  return std::nullopt;
}
// Digit 1 means that the layout orientation is set and differs from the page orientation: 1 with
// page orientation 2, or 2 with page orientation 1. Layout orientation 0 gives 0.
Digit R(const LayoutPictureSettings& s) {
  switch (s.layoutOrientation) {
    case 0: return 0;
    case 1: return s.orientation == 2 ? 1 : 0;
    case 2: return s.orientation == 1 ? 1 : 0;
    default: return std::nullopt;
  }
}
// The page-order digit: none for one page per sheet.
INT PBase(const LayoutPictureSettings& s) { return s.pagesPerSheet == 2 ? 2 : 4; }
// Two pages per sheet use orders 1 and 2, the larger counts use 3 to 6, and both are shifted to
// start at 0. Order 5 with 8 pages gives digit 2, while order 5 with 2 pages fails the index.
Digit P(const LayoutPictureSettings& s) {
  if (s.pagesPerSheet == 2) {
    if (s.pageOrder == 1 || s.pageOrder == 2) return s.pageOrder - 1;
    return std::nullopt;
  }
  if (s.pageOrder >= 3 && s.pageOrder <= 6) return s.pageOrder - 3;
  return std::nullopt;
}
// Options 0 and 3 give fixed digits; options 1 and 2 depend on an orientation. With several pages
// the layout orientation decides if it is set, otherwise the page's own. Option 1 with 4 pages and
// layout orientation 2 gives 1 whatever the page orientation is; with one page the layout
// orientation is ignored.
Digit B(const LayoutPictureSettings& s) {
  const bool several = s.pagesPerSheet != 1;
  const bool own = s.pagesPerSheet == 1 || s.layoutOrientation == 0;
  switch (s.bindingOption) {
    case 0: return 0;
    case 3: return 1;
    case 1: return (several && s.layoutOrientation == 2) || (own && s.orientation == 2) ? 1 : 0;
    case 2: return (several && s.layoutOrientation == 1) || (own && s.orientation == 1) ? 1 : 0;
    default: return std::nullopt;
  }
}
// Digit 1 marks finishing that matches the duplex edge. Which punch and staple values match
// depends on the duplex mode and the sheet orientation together: staple 5 on sheet orientation 1
// gives 1 for duplex 2 but 0 for duplex 3. Staple 6 matches in both cases. Other duplex modes have
// no digit.
Digit E(const LayoutPictureSettings& s) {
  const bool longSide = (s.duplex == 2 && s.sheetOrientation == 1) ||
                        (s.duplex == 3 && s.sheetOrientation == 2);
  const bool shortSide = (s.duplex == 2 && s.sheetOrientation == 2) ||
                         (s.duplex == 3 && s.sheetOrientation == 1);
  if (longSide) return s.punch == 3 || (s.staple >= 4 && s.staple <= 6) ? 1 : 0;
  if (shortSide) return s.punch == 4 || (s.staple >= 6 && s.staple <= 8) ? 1 : 0;
  return std::nullopt;
}
Digit S(const LayoutPictureSettings& s) {
  if (s.bookletBinding <= 1) return s.bookletBinding;
  return std::nullopt;
}
Digit Q(const LayoutPictureSettings& s) {
  switch (s.poster) {
    case 514: return 0;
    case 771: return 1;
    case 1028: return 2;
    default: return std::nullopt;
  }
}
// One page per sheet has no digit here, so callers must branch on it first; otherwise their index
// fails.
Digit N(const LayoutPictureSettings& s) {
  switch (s.pagesPerSheet) {
    case 2: return 0;
    case 4: return 1;
    case 8: return 2;
    case 16: return 3;
    case 32: return 4;
    default: return std::nullopt;
  }
}

// --- Collecting ---------------------------------------------------------------

class Collector {
 public:
  Collector(PgLayer* layers, INT capacity) : layers_(layers), capacity_(capacity) {}
  // Layers past the capacity are dropped silently, so count() never exceeds the buffer the caller
  // handed in.
  void Add(LONG bitmap, BYTE x, BYTE y) {
    if (count_ < capacity_) layers_[count_++] = {bitmap, x, y};
  }
  // A group that failed leaves its status; later groups still run.
  void Fail(INT status) { status_ = status; }
  INT count() const { return count_; }
  INT status() const { return status_; }

 private:
  PgLayer* layers_;
  INT capacity_;
  INT count_ = 0;
  INT status_ = 0;
};

struct Place {
  BYTE x, y;
};
// Where the page, colour, order, duplex and finishing layers lie: the
// sheet's own place for its orientation.
Place SheetPlace(const LayoutPictureSettings& s) {
  return s.sheetOrientation == 1 ? Place{104, 24} : Place{96, 36};
}

// Callers work out the bitmap id from the index before it is known to be good, so the check here
// keeps an id built from a failed index out of the list. Bitmap 0 means a valid combination that
// has nothing to draw, which is not an error.
void AddIndexed(Collector& out, const Index& index, LONG bitmap, Place place) {
  if (!index.ok()) return out.Fail(PG_PIC_BAD_ARGUMENT);
  if (bitmap != 0) out.Add(bitmap, place.x, place.y);
}

bool ValidPagesPerSheet(WORD n) {
  return n == 1 || n == 2 || n == 4 || n == 8 || n == 16 || n == 32;
}

// The pages and colour-content layers of N-up, duplex backs, binding edge,
// staples and punch holes.
void NormalLayers(const LayoutPictureSettings& s, Collector& out) {
  const Place place = SheetPlace(s);
  // The base bitmap starts 9 pixels left of and above the place of the layers that follow, in both
  // orientations: 95,15 against 104,24 and 87,27 against 96,36.
  if (s.sheetOrientation == 1) out.Add(7000, 95, 15);
  else out.Add(7001, 87, 27);

  const WORD n = s.pagesPerSheet;
  if (!ValidPagesPerSheet(n)) {
    out.Fail(PG_PIC_BAD_ARGUMENT);
  } else if (n == 1) {
    // Each page count owns its own block of ids: 7002-7005 for one page, 7006-7021 for two,
    // 7022-7117 for 4, 8 and 16, and 7118-7125 for 32. Adding a digit or changing a base shifts
    // the ids within a block and may run it into the next.
    Index i;
    i.Digit(2, O(s)).Digit(2, B(s));
    AddIndexed(out, i, 7002 + i.value(), place);
  } else if (n == 2) {
    Index i;
    i.Digit(2, O(s)).Digit(2, P(s)).Digit(2, R(s)).Digit(2, B(s));
    AddIndexed(out, i, 7006 + i.value(), place);
  } else if (n == 32) {
    Index i;
    i.Digit(2, O(s)).Digit(2, R(s)).Digit(2, B(s));
    AddIndexed(out, i, 7118 + i.value(), place);
  } else {
    // The page count is the leading digit, 0 to 2, and each count spans 32 ids. Four pages with
    // orientation 2, order 4 and the last two digits 0 give ((1*4+1)*2)*2 = 20, bitmap 7042.
    Index i(n == 4 ? 0 : n == 8 ? 1 : 2);
    i.Digit(2, O(s)).Digit(PBase(s), P(s)).Digit(2, R(s)).Digit(2, B(s));
    AddIndexed(out, i, 7022 + i.value(), place);
  }

  // The colour layer repeats the page layer's digits except the page order, so pictures that
  // differ just in order share it. Ids are 7126-7129 for one page and 7130-7169 for the other
  // counts.
  if (s.colourMode != 1) {
    if (n == 1) {
      Index i;
      i.Digit(2, O(s)).Digit(2, B(s));
      AddIndexed(out, i, 7126 + i.value(), place);
    } else {
      Index i;
      i.Digit(5, N(s)).Digit(2, O(s)).Digit(2, R(s)).Digit(2, B(s));
      AddIndexed(out, i, 7130 + i.value(), place);
    }
  }

  // The 32-page picture above has no order digit, so the page order comes as a layer of its own,
  // ids 7170-7201.
  if (n == 32) {
    Index i;
    i.Digit(2, O(s)).Digit(4, P(s)).Digit(2, R(s)).Digit(2, B(s));
    AddIndexed(out, i, 7170 + i.value(), place);
  }

  if (s.duplex != 1) {
    const bool known = s.duplex == 2 || s.duplex == 3;
    const INT back = s.duplex == 3 ? 1 : 0;
    Index backs, colour;
    LONG bitmap = 0, colourBitmap = 0;
    if (!known) {
      // A digit without a value is the way to fail an index on purpose; AddIndexed then reports
      // the bad argument and draws nothing.
      backs.Digit(1, std::nullopt);
    } else if (n == 1) {
      backs = Index(back);
      backs.Digit(2, O(s)).Digit(2, E(s)).Digit(2, B(s));
      // The back pictures lie in two separate id blocks, one for each duplex mode: index 0-7 maps
      // to 7202-7209 and 8-15 to 7290-7297. The colour pictures run on without a gap from 7378.
      bitmap = backs.value() < 8 ? 7202 + backs.value() : 7290 + backs.value() - 8;
      colourBitmap = 7378 + backs.value();
    } else {
      const Digit nDigit = N(s);
      // Duplex mode and page count form the leading digit, 0 to 9. The fallback 0 just keeps the
      // arithmetic defined; the next line fails the index for an unknown count.
      backs = Index(5 * back + nDigit.value_or(0));
      if (!nDigit) backs.Digit(1, std::nullopt);
      backs.Digit(2, O(s)).Digit(2, E(s)).Digit(2, R(s)).Digit(2, B(s));
      // Each duplex mode has 80 pictures here. Duplex 3 with 8 pages starts at 5+2 = 7; with the
      // digits 0, 0, 1, 0 the index is 114, so the bitmap is 7298+34 = 7332.
      bitmap = backs.value() < 80 ? 7210 + backs.value() : 7298 + backs.value() - 80;
      // Indexes above 100 get no colour layer: their ids would run past 7494 into the edge
      // pictures that start at 7495.
      colourBitmap = 7394 + backs.value() <= 7494 ? 7394 + backs.value() : 0;
    }
    AddIndexed(out, backs, bitmap, place);
    if (s.colourMode != 1) AddIndexed(out, backs, colourBitmap, place);

    // Duplex mode and sheet orientation make the leading digit. Duplex 2 on sheet orientation 2
    // starts at 1, and with the finishing digit 1 the index is 3, bitmap 7498.
    Index edge(known ? 2 * back + (s.sheetOrientation == 2 ? 1 : 0) : 0);
    if (!known) edge.Digit(1, std::nullopt);
    edge.Digit(2, E(s));
    AddIndexed(out, edge, 7495 + edge.value(), place);
  }

  // Some staple values share a class, as 1 with 10 and 2 with 9. A value without a class fails the
  // index.
  if (s.staple != 0) {
    Digit cls;
    if (s.staple == 1 || s.staple == 10) cls = 0;
    else if (s.staple == 2 || s.staple == 9) cls = 1;
    else if (s.staple >= 3 && s.staple <= 8) cls = s.staple - 1;
    else if (s.staple == 11) cls = 8;
    Index i;
    i.Digit(9, cls).Digit(2, s.sheetOrientation == 2 ? 1 : 0);
    // Just the first 14 indexes have a bitmap, 7503-7516. Staple 8 (class 7) and staple 11 (class
    // 8) fall above that and are accepted without a picture.
    AddIndexed(out, i, i.value() < 14 ? 7503 + i.value() : 0, place);
  }

  if (s.punch != 0) {
    Digit cls;
    if (s.punch == 1 || s.punch == 5) cls = 0;
    else if (s.punch >= 2 && s.punch <= 4) cls = s.punch - 1;
    Digit variant;
    // Setting 5154 takes precedence: at 1 it fixes the variant to 2, at 0 setting 445 chooses
    // between 0 and 1. Other combinations leave the variant empty and fail the index.
    if (s.punchVariant5154 == 1) variant = 2;
    else if (s.punchVariant5154 == 0 && s.punchVariant445 <= 1) variant = s.punchVariant445;
    Index i;
    i.Digit(4, cls).Digit(3, variant).Digit(2, s.sheetOrientation == 2 ? 1 : 0);
    // Halving drops the orientation digit again, so both sheet orientations use the same picture.
    // Punch 3 with variant 1 gives 2*3+1 = 7, bitmap 7524.
    AddIndexed(out, i, 7517 + i.value() / 2, place);
  }
}

void BookletLayers(const LayoutPictureSettings& s, Collector& out) {
  const Place place = SheetPlace(s);
  // The two lambdas build a fresh index on each call, from the same orientation and binding-side
  // digits; osb only appends the binding digit. So osb's value halved equals os's value, which the
  // sides layer relies on.
  auto os = [&] {
    Index i;
    i.Digit(2, O(s)).Digit(2, S(s));
    return i;
  };
  auto osb = [&] {
    Index i = os();
    i.Digit(2, B(s));
    return i;
  };
  if (s.bookletSets != 0) AddIndexed(out, os(), 7529 + os().value(), place);
  if (s.bookletSets != 0 && s.bookletLast != 0) AddIndexed(out, os(), 7533 + os().value(), place);
  AddIndexed(out, os(), 7537 + os().value(), place);
  const Index sides = osb();
  // Drawn just when the binding digit is 1. Orientation 2, side 0 and binding digit 1 give 5, and
  // 5/2 = 2 selects bitmap 7543.
  AddIndexed(out, sides, sides.value() % 2 == 1 ? 7541 + sides.value() / 2 : 0, place);
  if (s.colourMode != 1) AddIndexed(out, sides, 7545 + sides.value(), place);
  // The same picture as the last-sheet layer above, now at the corner 8,8, and without needing
  // bookletSets.
  if (s.bookletLast != 0) AddIndexed(out, os(), 7533 + os().value(), Place{8, 8});
}

// Colour takes the leading digit here instead of a layer of its own: ids 7553-7564 are for colour
// mode 1 and 7565-7576 for the other modes. The marks add one of 7577-7582.
void PosterLayers(const LayoutPictureSettings& s, Collector& out) {
  const Place place = SheetPlace(s);
  Index sheets(s.colourMode != 1 ? 1 : 0);
  sheets.Digit(2, O(s)).Digit(3, Q(s)).Digit(2, B(s));
  AddIndexed(out, sheets, 7553 + sheets.value(), place);
  if (s.posterMarks != 0) {
    Index marks;
    marks.Digit(2, O(s)).Digit(3, Q(s));
    AddIndexed(out, marks, 7577 + marks.value(), place);
  }
}

// The column of status icons at the left.
INT StatusIcons(const LayoutPictureSettings& s, bool fax, Collector& out) {
  // This status is kept apart from the collector's, so the caller can let an icon error win over a
  // layer error. A bad icon doesn't stop the later ones.
  INT status = 0;
  auto add = [&](const Index& index, LONG bitmap, BYTE x, BYTE y) {
    if (!index.ok()) {
      status = PG_PIC_BAD_ARGUMENT;
      return;
    }
    if (bitmap != 0) out.Add(bitmap, x, y);
  };
  Index binding;
  binding.Digit(2, O(s)).Digit(4, s.bindingOption <= 3 ? Digit(s.bindingOption) : std::nullopt);
  add(binding, 7706 + binding.value(), 2, 0);
  if (!fax) add(Index(), s.collate != 0 ? 7715 : 7714, 2, 32);
  if (!fax) {
    // Setting 1313 at 0 gives class 0 whatever the source says. The class leads the index: class
    // 2, banner 1 and kind 1 give (2*3+1)*2+1 = 15, bitmap 7737. Index 0 has no icon.
    const INT cls = s.banner1313 == 0 ? 0 : s.bannerSource == 1 ? 2 : 1;
    Index banner(cls);
    banner.Digit(3, s.banner <= 2 ? Digit(s.banner) : std::nullopt);
    banner.Digit(2, s.bannerKind < 3 ? Digit(s.bannerKind == 1 ? 1 : 0) : std::nullopt);
    add(banner, banner.value() == 0 ? 0 : 7722 + banner.value(), 2, 64);
  }
  const bool text = s.text != nullptr && s.text[0] != 0;
  Index marks;
  // Three yes/no digits choose one of seven icons, 7716-7722; none set means no icon. A text
  // choice alone gives 4, bitmap 7719.
  marks.Digit(2, s.textChoice != 0 ? 1 : 0).Digit(2, text ? 1 : 0).Digit(2, s.resetPerSheet == 1 ? 1 : 0);
  add(marks, marks.value() == 0 ? 0 : 7715 + marks.value(), 2, 96);
  if (s.layoutOption1330 != 0 || s.staple == 9 || s.staple == 10 || s.punch == 5) {
    Index side;
    side.Digit(2, O(s));
    add(side, 7740 + side.value(), 36, 0);
  }
  // Kind 0 means no insert and no icon; 1 to 4 are shifted to start at 0. Kind 3 on side 1 gives
  // 2*2+1 = 5, bitmap 7747.
  if (!fax && s.insertKind != 0) {
    Index insert;
    insert.Digit(4, s.insertKind >= 1 && s.insertKind <= 4 ? Digit(s.insertKind - 1) : std::nullopt)
        .Digit(2, s.insertSide <= 1 ? Digit(s.insertSide) : std::nullopt);
    add(insert, 7742 + insert.value(), 36, 32);
  }
  return status;
}

}  // namespace

// Collects into a local array and copies at the end, so on failure the caller's layers are
// untouched and *count is 0. On success up to PG_MAX_COMPOSITE_LAYERS entries are written, which
// the caller's array must have room for. For fax the collate, banner and insert icons are left
// out.
INT pg_CompositeLayers(const LayoutPictureSettings& s, bool fax, PgLayer* layers, INT* count) {
  if (layers == nullptr || count == nullptr) return PG_PIC_BAD_ARGUMENT;
  *count = 0;
  std::array<PgLayer, PG_MAX_COMPOSITE_LAYERS> collected{};
  Collector out(collected.data(), PG_MAX_COMPOSITE_LAYERS);
  switch (s.layoutType) {
    case 0: NormalLayers(s, out); break;
    case 1: PosterLayers(s, out); break;
    case 2: BookletLayers(s, out); break;
    default: return PG_PIC_UNREADABLE;
  }
  const INT iconStatus = StatusIcons(s, fax, out);
  const INT status = iconStatus != 0 ? iconStatus : out.status();
  if (status != 0) return status;
  for (INT i = 0; i < out.count(); ++i) layers[i] = collected[static_cast<size_t>(i)];
  *count = out.count();
  return PG_PIC_OK;
}

// --- Layout picture -------------------------------------------------------------

INT pg_ReadLayoutSettings(SettingsBuffer* settings, PrinterData* printerData, LayoutSettings* out) {
  if (settings == nullptr || out == nullptr) return PG_PIC_UNREADABLE;
  LONGLONG v[9] = {};
  // The order of these ids must match the member order of LayoutSettings, because the braces below
  // fill the struct by position. Setting 5154 goes last, into v[8].
  constexpr WORD kIds[8] = {7, 328, 8, 342, 343, 437, 1329, 445};
  for (INT i = 0; i < 8; ++i)
    if (!ui_ReadSetting(kIds[i], settings, nullptr, &v[i])) return PG_PIC_UNREADABLE;
  // Setting 5154 is read from the printer data alone, the eight others from the settings alone, so
  // both sources are required. *out is written once all nine are read.
  if (printerData == nullptr || !ui_ReadSetting(5154, nullptr, printerData, &v[8]))
    return PG_PIC_UNREADABLE;
  *out = {static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]),
          static_cast<LONG>(v[3]), static_cast<LONG>(v[4]), static_cast<LONG>(v[5]),
          static_cast<LONG>(v[6]), static_cast<LONG>(v[7]), static_cast<LONG>(v[8])};
  return 0;
}

// Reduces raw setting values to small digits for pg_LayoutPictureIndexes. Values outside the known
// lists become 0, except an unknown paper, whose class is -1 and so drops the layers that depend
// on paper.
LayoutClass pg_ClassifyLayout(const LayoutSettings& s) {
  LayoutClass c{};
  c.extra = s.extra != 0 ? 1 : 0;
  switch (s.paper) {
    case 9: case 8: c.paperClass = 0; break;
    case 13: case 12: c.paperClass = 1; break;
    case 1: case 3: c.paperClass = 2; break;
    case 258: case 257: c.paperClass = 3; break;
    default: c.paperClass = -1;
  }
  // A paper outside this list counts as large, the unknown ones included. For large papers the
  // orientation test behind v is inverted, and t and w swap their sources: t follows the feed and
  // w the orientation.
  const bool small = s.paper == 1 || s.paper == 9 || s.paper == 13 || s.paper == 258;
  c.large = small ? 0 : 1;
  if (c.large == 1) {
    c.v = s.orientation == 1 ? 1 : 0;
    c.t = s.feed != 1 ? 1 : 0;
    c.w = s.orientation != 1 ? 1 : 0;
  } else {
    c.v = s.orientation != 1 ? 1 : 0;
    c.t = s.orientation != 1 ? 1 : 0;
    c.w = s.feed != 1 ? 1 : 0;
  }
  c.binding = s.binding >= 1 && s.binding <= 3 ? s.binding : 0;
  c.stapleMark = s.staple == 1 || s.staple == 2 ? s.staple : 0;
  // Punch set 0 splits by kind into marks 1 and 3, and set 1 is always mark 2. The mark is the
  // column in the rows of four of the punch table.
  if (s.punch == 0) c.punchMark = 0;
  else if (s.punchSet == 0) c.punchMark = s.punchKind == 0 ? 1 : s.punchKind == 1 ? 3 : 0;
  else if (s.punchSet == 1) c.punchMark = 2;
  else c.punchMark = 0;
  return c;
}

// Each index is a mixed-radix number sized to its table: i0 below 8, i1 below 256, i3 below 12, i4
// below 16. For paper class 0, not large, t 1, w 0, binding 2 and extra 0, i1 is (1*2+0)*4+2 = 10.
LayoutIndexes pg_LayoutPictureIndexes(const LayoutClass& c) {
  LayoutIndexes x{};
  x.i0 = (c.extra * 2 + c.large) * 2 + c.v;
  x.i1 = c.paperClass < 0
             ? PG_INDEX_NONE
             : ((((c.extra * 4 + c.paperClass) * 2 + c.large) * 2 + c.t) * 2 + c.w) * 4 + c.binding;
  x.i2 = c.extra == 1 && c.large == 1 && c.w == 1 ? 0 : PG_INDEX_NONE;
  x.i3 = (c.large * 2 + c.v) * 3 + c.stapleMark;
  x.i4 = (c.large * 2 + c.v) * 4 + c.punchMark;
  return x;
}

namespace {

constexpr PgLayer kLayoutLayer1[8] = {{7583, 32, 31}, {7584, 40, 19}, {7585, 32, 31}, {7586, 40, 19},
                                      {7587, 32, 31}, {7588, 40, 19}, {7585, 32, 31}, {7586, 40, 19}};
constexpr PgLayer kLayoutLayer3[8] = {{7585, 27, 26}, {7586, 35, 14}, {7669, 27, 26}, {7670, 35, 14},
                                      {7585, 27, 26}, {7586, 35, 14}, {7671, 27, 14}, {7672, 23, 14}};
// Three entries for each pair of large and v, chosen by the staple mark. Mark 0 hits an entry with
// bitmap 0, which the collecting step skips.
constexpr PgLayer kLayoutLayer7[12] = {{0, 0, 0},       {7505, 29, 28}, {7504, 29, 42}, {0, 0, 0},
                                       {7505, 37, 16},  {7506, 51, 16}, {0, 0, 0},      {7505, 30, 29},
                                       {7504, 32, 42},  {0, 0, 0},      {7505, 38, 17}, {7506, 51, 19}};
constexpr PgLayer kLayoutLayer8[16] = {
    {0, 0, 0}, {7518, 30, 53}, {7522, 30, 36}, {7520, 30, 36},
    {0, 0, 0}, {7523, 62, 17}, {7527, 45, 17}, {7525, 45, 17},
    {0, 0, 0}, {7518, 34, 53}, {7522, 34, 36}, {7520, 34, 36},
    {0, 0, 0}, {7523, 62, 21}, {7527, 45, 21}, {7525, 45, 21}};

// The 256-entry tables of the paper outline (layer 2), the feed arrow
// (layer 4) and the binding margin (layer 5), drawn over the same place:
// the picture's top left corner, beside the sheet.
constexpr BYTE kOutlineX = 2, kOutlineY = 2;
// The lowest base-4 digit of i1 is the binding; dividing by 4 leaves the paper part. Index 10 has
// binding 2 and paper part 2: outline 7591, no feed arrow, and margin 7691. Binding 3 has no
// outline.
PgLayer PaperOutline(INT i1) {
  if (i1 % 4 == 3) return {0, 0, 0};
  return {7589 + (i1 / 4) % 80, kOutlineX, kOutlineY};
}
PgLayer FeedArrow(INT i1) {
  if (i1 % 4 != 1) return {0, 0, 0};
  return {7673 + (i1 / 4) % 16, kOutlineX, kOutlineY};
}
PgLayer BindingMargin(INT i1) {
  if (i1 % 4 == 0) return {0, 0, 0};
  return {7689 + (i1 / 4) % 16, kOutlineX, kOutlineY};
}

}  // namespace

// Adds the layers in a fixed order, starting with layer 1. An index outside its table,
// PG_INDEX_NONE included, just leaves its layer out, so this step has no error to report. The
// array needs room for PG_MAX_LAYOUT_LAYERS entries.
INT pg_CollectLayoutLayers(const LayoutIndexes& x, PgLayer* layers) {
  if (layers == nullptr) return 0;
  INT count = 0;
  auto add = [&](const PgLayer& layer) {
    if (layer.bitmap != 0 && count < PG_MAX_LAYOUT_LAYERS) layers[count++] = layer;
  };
  auto in = [](INT index, INT size) { return index >= 0 && index < size; };
  if (in(x.i0, 8)) add(kLayoutLayer1[x.i0]);
  if (in(x.i1, 256)) add(PaperOutline(x.i1));
  if (in(x.i0, 8)) add(kLayoutLayer3[x.i0]);
  if (in(x.i1, 256)) add(FeedArrow(x.i1));
  if (in(x.i1, 256)) add(BindingMargin(x.i1));
  if (x.i2 == 0) add({7705, 52, 39});
  if (in(x.i3, 12)) add(kLayoutLayer7[x.i3]);
  if (in(x.i4, 16)) add(kLayoutLayer8[x.i4]);
  return count;
}

// Returns false, with *id unchanged, for an unknown control or a second value outside 0-8. What
// first and second mean depends on the control, so pg_SetLayoutIcon must read the matching pair of
// settings.
bool pg_LayoutIconId(LONG first, LONG second, INT control, INT* id) {
  if (id == nullptr) return false;
  struct Row {
    INT a1199, b1199, a1205, b1205;
  };
  constexpr Row kBindingIcons[9] = {{358, 1000, 363, 368}, {359, 999, 364, 369}, {360, 997, 365, 370},
                                    {359, 999, 364, 369},  {361, 996, 366, 372}, {362, 998, 367, 371},
                                    {362, 998, 367, 371},  {360, 997, 365, 370}, {361, 996, 366, 372}};
  if (control == 1199 || control == 1205) {
    // first: setting 437, second: setting 267.
    if (second < 0 || second > 8) return false;
    const Row& row = kBindingIcons[second];
    // Option 3 picks the b icon for both controls, 2 just for 1199 and 1 just for 1205. With
    // second 4 and first 3, control 1199 gets 996 and control 1205 gets 372.
    if (control == 1199) *id = first == 2 || first == 3 ? row.b1199 : row.a1199;
    else *id = first == 1 || first == 3 ? row.b1205 : row.a1205;
    return true;
  }
  if (control == 1508 || control == 1531) {
    // first: setting 1291, second: setting 322.
    const INT row = (first != 0 ? 0 : 2) + (second != 0 ? 0 : 1);
    constexpr INT k1508[4] = {803, 804, 805, 806};
    constexpr INT k1531[4] = {802, 808, 801, 807};
    *id = control == 1508 ? k1508[row] : k1531[row];
    return true;
  }
  return false;
}

// Writes *id just when it returns PG_PIC_OK; a combination without a picture returns PG_PIC_NONE.
// Which arguments matter depends on the mode: kind and variant count together for management 2
// alone, and mode 1 looks at the kind only.
INT pg_ColourModeBitmap(LONG colourMode, LONG management, LONG colourKind, LONG variant, INT* id) {
  if (id == nullptr) return PG_PIC_BAD_ARGUMENT;
  // Finds the group that holds the kind and returns its position, which is the table row; -1 means
  // that no group has it. The order of the groups must follow the rows of the table used with
  // them.
  auto kindRow = [](LONG kind, std::initializer_list<std::initializer_list<LONG>> rows) -> INT {
    INT r = 0;
    for (const auto& row : rows) {
      for (LONG k : row)
        if (k == kind) return r;
      ++r;
    }
    return -1;
  };
  auto column = [](LONG value, std::initializer_list<LONG> columns) -> INT {
    INT c = 0;
    for (LONG v : columns) {
      if (v == value) return c;
      ++c;
    }
    return -1;
  };
  if (colourMode == 0 || colourMode == 3 || colourMode == 2) {
    const bool colour = colourMode != 2;
    if (management == 2) {
      if (colour) {
        // A 0 marks a combination without a picture and is turned into PG_PIC_NONE. Kind 8 with
        // variant 4 is row 1, column 3: bitmap 939.
        constexpr INT kTableA[4][7] = {{900, 909, 926, 940, 947, 925, 1015},
                                       {898, 908, 919, 939, 946, 918, 1014},
                                       {897, 0, 924, 938, 945, 0, 1013},
                                       {899, 910, 948, 941, 933, 920, 0}};
        const INT r = kindRow(colourKind, {{1, 264}, {8, 769, 776}, {257, 513}, {1032}});
        const INT c = column(variant, {0, 1, 2, 4, 6, 8, 9});
        if (r < 0 || c < 0 || kTableA[r][c] == 0) return PG_PIC_NONE;
        *id = kTableA[r][c];
        return PG_PIC_OK;
      }
      // Mode 2 knows fewer kinds and has no variant 9, so kind 264 finds a row in the table above
      // but none here.
      constexpr INT kTableB[3][6] = {{906, 912, 936, 943, 931, 922},
                                     {905, 911, 935, 942, 932, 921},
                                     {907, 913, 937, 944, 930, 923}};
      const INT r = kindRow(colourKind, {{1, 257}, {8, 769}, {1032}});
      const INT c = column(variant, {0, 1, 2, 4, 6, 8});
      if (r < 0 || c < 0) return PG_PIC_NONE;
      *id = kTableB[r][c];
      return PG_PIC_OK;
    }
    const INT c = column(management, {1, 3, 4});
    if (c < 0) return PG_PIC_NONE;
    constexpr INT kColour[3] = {895, 914, 916};
    constexpr INT kMono[3] = {896, 915, 917};
    *id = colour ? kColour[c] : kMono[c];
    return PG_PIC_OK;
  }
  if (colourMode == 1) {
    const INT r = kindRow(colourKind, {{1, 264}, {257, 513, 1025}, {8, 769, 776}});
    if (r < 0) return PG_PIC_NONE;
    constexpr INT kGray[3] = {903, 901, 902};
    *id = kGray[r];
    return PG_PIC_OK;
  }
  return PG_PIC_NONE;
}

// Returns 0 when the icon is set, 1 for a control or value without an icon, 3 when a setting can't
// be read and 5 when the icon can't be loaded. In the failing cases the control is not touched.
INT pg_SetLayoutIcon(HWND dialog, SettingsBuffer* settings, INT control) {
  WORD first = 0, second = 0;
  switch (control) {
    case 1199: case 1205: first = 437, second = 267; break;
    case 1508: case 1531: first = 1291, second = 322; break;
    default: return 1;
  }
  LONGLONG a = 0, b = 0;
  if (settings == nullptr || !ui_ReadSetting(first, settings, nullptr, &a) ||
      !ui_ReadSetting(second, settings, nullptr, &b))
    return 3;
  INT id = 0;
  if (!pg_LayoutIconId(static_cast<LONG>(a), static_cast<LONG>(b), control, &id)) return 1;
  HMODULE resources = utl_GetResourceModule();
  HICON icon = resources != nullptr ? LoadIconW(resources, MAKEINTRESOURCEW(id)) : nullptr;
  if (icon == nullptr) return 5;
  // The control keeps the icon it shows; the one it showed before goes.
  HICON previous = reinterpret_cast<HICON>(
      SendDlgItemMessageW(dialog, control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0));
  if (previous != nullptr && previous != icon) DestroyIcon(previous);
  return 0;
}

// --- Printer picture ---------------------------------------------------------------------

namespace {

// The expected value as the width the setting reads as; false when the
// description's value is shorter than that.
template <typename T>
bool Expected(const TypedValue& value, T* out) {
  // A longer value is accepted and just its first bytes are used. The bytes are copied rather than
  // read through a cast pointer, so the description's data needs no alignment.
  if (value.value == nullptr || value.length < sizeof(T)) return false;
  std::memcpy(out, value.value, sizeof(T));
  return true;
}

// Decides whether a condition is tested at all; pg_PlacementApplies treats one that is not as
// failed. Control 1310 looks just at ids 4097-4360 and 5123 and pays no heed to skip4114.
bool ConditionEvaluated(const Condition& condition, INT control, bool skip4114) {
  if (control == 1310)
    return (condition.ddmid >= 4097 && condition.ddmid <= 4360) || condition.ddmid == 5123;
  return !(skip4114 && condition.ddmid == 4114);
}

}  // namespace

// Returns 0 when the condition holds, 1 when it doesn't and -1 when the setting can't be read. The
// type the setting reads as, not the description, decides how many bytes are compared.
INT pg_TestPictureCondition(const Condition* condition, SettingsBuffer* settings,
                            PrinterData* printerData) {
  if (condition == nullptr) return 1;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  if (dm_GetValue(condition->ddmid, settings, printerData, &type, &size, &value) != DMA_STATUS_OK)
    return -1;
  bool equal = false;
  switch (type) {
    case 1: case 4: case 5: {
      DWORD expected = 0;
      // A missing or too short expected value returns 1 before the operator is looked at, so a
      // "not equal" condition doesn't hold then either.
      if (!Expected(condition->value, &expected)) return 1;
      equal = static_cast<DWORD>(value) == expected;
      break;
    }
    case 2: case 3: {
      WORD expected = 0;
      if (!Expected(condition->value, &expected)) return 1;
      equal = static_cast<WORD>(value) == expected;
      break;
    }
    case 8: {
      BYTE expected = 0;
      if (!Expected(condition->value, &expected)) return 1;
      equal = static_cast<BYTE>(value) == expected;
      break;
    }
    case VALTYPE_STRING: {
      // Texts are equal up to and including their end; the description's
      // text is read only within its stored length.
      const auto* text = reinterpret_cast<LPCWSTR>(value);
      const auto* expected = static_cast<const WCHAR*>(condition->value.value);
      const size_t chars = condition->value.length / sizeof(WCHAR);
      if (text == nullptr || expected == nullptr) return 1;
      size_t i = 0;
      while (i < chars && text[i] == expected[i] && text[i] != 0) ++i;
      // The i < chars test demands that the end mark lies within the stored length. A two-letter
      // text stored as three characters with its end matches at i = 2; stored as two characters
      // without it, the loop ends at i = chars and the texts count as different.
      equal = i < chars && text[i] == expected[i];
      break;
    }
    default:
      return 1;
  }
  const bool holds = condition->op == 2 ? !equal : equal;
  return holds ? 0 : 1;
}

// Returns 1 when the placement applies, 0 when not and -1 as soon as a tested setting can't be
// read. The list is a set of alternatives: link 3 or 4 ends one, link 2 joins a condition to the
// next by "or", and other links by "and". A placement without conditions applies.
INT pg_PlacementApplies(const PicturePlacement* placement, INT control, bool skip4114,
                        SettingsBuffer* settings, PrinterData* printerData) {
  if (placement == nullptr) return 0;
  const INT n = placement->conditionCount;
  const LinkedCondition* conditions = placement->conditions;
  if (n == 0 || conditions == nullptr) return 1;
  auto ends = [&](INT i) { return conditions[i].link == 3 || conditions[i].link == 4; };
  bool lastHeld = false;
  INT i = 0;
  while (i < n) {
    const LinkedCondition& c = conditions[i];
    bool held = false;
    if (ConditionEvaluated(c.condition, control, skip4114)) {
      const INT tested = pg_TestPictureCondition(&c.condition, settings, printerData);
      if (tested < 0) return -1;
      held = tested == 0;
    }
    lastHeld = held;
    if (held) {
      if (ends(i)) return 1;
      // For the links 2, other, 3, 4 on A, B, C, D the list reads (A or B) and C, or else D. If A
      // holds, j stops at B, the chain's last member, and C is tested next; if C fails, the search
      // goes on at D.
      if (c.link == 2) {
        // One alternative of an or-chain holds: the rest of the chain is
        // not asked.
        INT j = i + 1;
        while (j < n && conditions[j].link == 2) ++j;
        if (j >= n) break;
        if (ends(j)) return 1;
        i = j + 1;
        continue;
      }
      ++i;
      continue;
    }
    // One failed member doesn't sink an or-chain; the next member gets its turn. The chain's last
    // member has another link, so its failure falls through to the skip below.
    if (c.link == 2) {
      ++i;
      continue;
    }
    // This alternative fails: go on after its end.
    INT j = i;
    while (j < n && !ends(j)) ++j;
    i = j < n ? j + 1 : i + 1;
  }
  // Reached when the list runs out before a held condition with an end link, for example a single
  // condition with another link. The last condition tested then decides.
  return lastHeld ? 1 : 0;
}

// --- What the picture controls draw -------------------------------------------------

INT pg_CompositeLayersOfDialog(HWND dialog, SettingsBuffer* settings, PrinterData* printerData,
                               PgLayer* layers, INT* count) {
  if (layers == nullptr || count == nullptr) return PG_PIC_BAD_ARGUMENT;
  *count = 0;
  LayoutPictureSettings s{};
  const INT read = pg_ReadLayoutPictureSettings(settings, printerData, dialog, &s);
  // Translates the reader's numeric status into picture codes: 2 is a bad argument, 4 and 5 an
  // unreadable setting, and others mean no picture.
  if (read != 0) return read == 2 ? PG_PIC_BAD_ARGUMENT : read == 4 || read == 5 ? PG_PIC_UNREADABLE : PG_PIC_NONE;
  // Without a dialog, session or description the printer counts as no fax, so the full set of
  // status icons is considered.
  const UiSheetSession* session = dialog != nullptr ? ui_GetSheetSession(dialog) : nullptr;
  DescriptionDb* db = session != nullptr ? ui_GetSheetDescription(session) : nullptr;
  const bool fax = db != nullptr && ddd_GetFaxCapability(db->model) == 2;
  return pg_CompositeLayers(s, fax, layers, count);
}

// Chains reading, classifying, indexing and collecting. Both settings and printerData must be
// non-null, or the read fails and *count stays 0. Unlike the composite picture, no dialog is
// asked, so disabled or hidden settings count with their stored values.
INT pg_LayoutLayersOfSettings(SettingsBuffer* settings, PrinterData* printerData, PgLayer* layers,
                              INT* count) {
  if (layers == nullptr || count == nullptr) return PG_PIC_BAD_ARGUMENT;
  *count = 0;
  LayoutSettings s{};
  if (pg_ReadLayoutSettings(settings, printerData, &s) != 0) return PG_PIC_UNREADABLE;
  *count = pg_CollectLayoutLayers(pg_LayoutPictureIndexes(pg_ClassifyLayout(s)), layers);
  return PG_PIC_OK;
}
