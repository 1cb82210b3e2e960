// Pictures: bitmaps of the resource container with and without a palette,
// damaged bitmaps refused, picture-part lists composed onto a context
// (transparent key, layer order, background), and the paper page's fixed
// pictures drawn on the sheet and compared with stored pictures.
#include "ui_fixture.h"

#include "controls/ui_picture.h"
#include "sheet/ui_session.h"

#include <platform/control/dialogs.h>
#include <platform/control/printui.h>
#include <platform/control/ui.h>
#include <platform/win/controls.h>
#include <platform/win/gdi_draw.h>
#include <platform/win/resource.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using ui_testing::UiTest;

// A memory context over a 32-bit bitmap of w x h, filled with a colour.
struct Canvas {
  // A new memory context holds a 1 x 1 monochrome bitmap, so it is of no use for drawing until the
  // constructor selects a real one.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h, COLORREF fill) {
    // The bitmap is made to match the display and not dc: one compatible with a fresh memory
    // context would be monochrome and lose the colours the tests read back.
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    DeleteDC(screen);
    // The context's first bitmap is kept, because it has to go back in before ours can be deleted
    // or selected elsewhere.
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  // The order matters: GDI does not delete a bitmap that is still selected into a context. After
  // Take the bitmap is null, and deleting null does nothing.
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Hands the bitmap over (to a part list).
  HBITMAP Take() {
    // A bitmap can be selected into only one memory context at a time, so it must leave this one
    // before another context can draw from it.
    SelectObject(dc, old);
    HBITMAP taken = bitmap;
    // Clearing the field passes ownership to the caller; otherwise the destructor would delete the
    // bitmap just handed out.
    bitmap = nullptr;
    return taken;
  }
};

// A layer of w x h in one colour with its top-left pixel in another.
HBITMAP LayerBitmap(int w, int h, COLORREF colour, COLORREF corner) {
  Canvas c(w, h, colour);
  HBRUSH brush = CreateSolidBrush(corner);
  // Right and bottom are exclusive, so this rectangle covers the single pixel (0, 0).
  const RECT pixel{0, 0, 1, 1};
  FillRect(c.dc, &pixel, brush);
  DeleteObject(brush);
  // The canvas dies here and the bitmap lives on; the caller now owns it.
  return c.Take();
}

class PictureTest : public UiTest {};

// Two 8 x 8 layers at (2, 2) and (6, 6) cover pixels 2 to 9 and 6 to 13, so they overlap from 6 to
// 9. Four probed pixels tell the cases apart: the key pixel, the first layer alone, the overlap,
// and a spot no layer reaches.
TEST_F(PictureTest, LayersComposeInOrderAndTheKeyColourLetsTheBackgroundThrough) {
  HMODULE module = utl_GetResourceModule();
  ASSERT_NE(module, nullptr);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  struct Row {
    const char* name;
    BOOL offScreen;
    COLORREF atCorner;  // the first layer's key pixel at (2, 2)
    COLORREF atOverlap; // (6, 6): the second layer covers the first there
    COLORREF outside;   // (19, 19): no layer
    // Unless a row names it, the background is filled exactly when the drawing is off-screen; the
    // third row overrides this with FALSE.
    BOOL fill = offScreen;
  } const rows[] = {
      {"off-screen, transparent on the button face", TRUE, face, RGB(0, 0, 255), face},
      {"direct, opaque on what was there", FALSE, UI_PIC_KEY_COLOUR, RGB(0, 0, 255),
       RGB(1, 2, 3)},
      {"off-screen without a background, transparent on what was there", TRUE, RGB(1, 2, 3),
       RGB(0, 0, 255), RGB(1, 2, 3), FALSE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PicturePart* parts = ui_AllocPictureParts(2);
    ASSERT_NE(parts, nullptr);
    // The red layer's only key pixel is its top-left one, which lands at (2, 2) on the target.
    parts[0] = {LayerBitmap(8, 8, RGB(255, 0, 0), UI_PIC_KEY_COLOUR), 2, 2};
    // Corner and body are the same blue, so this layer has no key pixel and must hide the red one
    // at (6, 6).
    parts[1] = {LayerBitmap(8, 8, RGB(0, 0, 255), RGB(0, 0, 255)), 6, 6};
    // No layer uses this colour, so finding it afterwards means the pixel was left as it was.
    Canvas target(20, 20, RGB(1, 2, 3));
    const RECT area{0, 0, 20, 20};
    // The window is null here, and the call must still succeed with the plain face background.
    EXPECT_EQ(ui_ComposePictureParts(module, nullptr, target.dc, &area, parts, nullptr, r.offScreen,
                                     r.fill, UI_PIC_BACKGROUND_FACE),
              UI_PIC_OK);
    EXPECT_EQ(GetPixel(target.dc, 2, 2), r.atCorner);
    // One pixel in from the corner lies inside the red layer and short of the blue one, so it is
    // red in every mode.
    EXPECT_EQ(GetPixel(target.dc, 3, 3), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target.dc, 6, 6), r.atOverlap);
    EXPECT_EQ(GetPixel(target.dc, 19, 19), r.outside);
    // The test deletes no layer bitmap itself; they were handed over with the list.
    EXPECT_EQ(ui_FreePictureParts(parts), UI_PIC_OK);
  }
}

// A list of no parts is valid and a null list is not. The refusals below spoil one argument at a
// time, so each answer can be traced to that argument.
TEST_F(PictureTest, AnEmptyListDrawsOnlyTheBackgroundAndBadArgumentsAreRefused) {
  HMODULE module = utl_GetResourceModule();
  PicturePart* empty = ui_AllocPictureParts(0);
  ASSERT_NE(empty, nullptr);
  // The window is never shown; it is only there to be passed to the tiled drawing.
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  Canvas target(10, 10, RGB(1, 2, 3));
  const RECT area{0, 0, 10, 10};
  // Neither off-screen nor filled, and with no layers, the call succeeds and must leave the target
  // untouched.
  EXPECT_EQ(ui_ComposePictureParts(module, nullptr, target.dc, &area, empty, nullptr, FALSE, FALSE, 0),
            UI_PIC_OK);
  EXPECT_EQ(GetPixel(target.dc, 5, 5), RGB(1, 2, 3));
  // The tile of the previews: bitmap 374 repeated.
  EXPECT_EQ(ui_ComposePictureParts(module, window, target.dc, &area, empty, nullptr, TRUE, TRUE,
                                   UI_PIC_BACKGROUND_TILED),
            UI_PIC_OK);
  EXPECT_NE(GetPixel(target.dc, 5, 5), RGB(1, 2, 3));
  // Two pixels four apart in one row must differ, which a background of one flat colour could not
  // give.
  EXPECT_NE(GetPixel(target.dc, 0, 0), GetPixel(target.dc, 4, 0));  // the tile's two shades

  EXPECT_EQ(ui_ComposePictureParts(nullptr, nullptr, target.dc, &area, empty, nullptr, 0, 0, 0),
            UI_PIC_BAD_ARGUMENT);
  EXPECT_EQ(ui_ComposePictureParts(module, nullptr, nullptr, &area, empty, nullptr, 0, 0, 0),
            UI_PIC_BAD_ARGUMENT);
  // Only the list is null here; the empty list in the same place was accepted above.
  EXPECT_EQ(ui_ComposePictureParts(module, nullptr, target.dc, &area, nullptr, nullptr, 0, 0, 0),
            UI_PIC_BAD_ARGUMENT);
  EXPECT_EQ(ui_FreePictureParts(nullptr), UI_PIC_BAD_ARGUMENT);
  EXPECT_EQ(ui_FreePictureParts(empty), UI_PIC_OK);
  // Right to left: a layer at 10 of width 40 in 200 pixels lands at 150.
  EXPECT_EQ(ui_MirroredLayerX(10, 40, 200), 150);
  // With a width of 0 the position comes back unchanged. The sum used above, 200 - 10 - 40, would
  // give -50 here.
  EXPECT_EQ(ui_MirroredLayerX(10, 40, 0), 10);
  DestroyWindow(window);
}

// The palette slot is an in-out argument: a null slot is filled by the first bitmap that needs a
// palette, and a filled one is used again, so several bitmaps can share one palette.
TEST_F(PictureTest, BitmapsLoadThroughThePaletteSlotWhenTheyHave256Colours) {
  HMODULE module = utl_GetResourceModule();
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  HPALETTE palette = nullptr;
  HBITMAP first = nullptr, second = nullptr, plain = nullptr;
  ASSERT_EQ(ui_LoadResourceBitmap(module, window, 895, &palette, &first), UI_PIC_OK);
  ASSERT_NE(palette, nullptr);
  // The handle is remembered so that the second load can be seen to leave the slot alone.
  const HPALETTE made = palette;
  ASSERT_EQ(ui_LoadResourceBitmap(module, window, 901, &palette, &second), UI_PIC_OK);
  EXPECT_EQ(palette, made);  // reused, not made again
  BITMAP info{};
  // GetObjectW returns the number of bytes it stored, so a full count also shows that the handle
  // really is a bitmap.
  ASSERT_EQ(GetObjectW(first, sizeof info, &info), int{sizeof info});
  EXPECT_EQ(info.bmWidth, 100);
  EXPECT_EQ(info.bmHeight, 76);
  // A 24-bit bitmap needs no palette.
  HPALETTE none = nullptr;
  // This load gets a null slot of its own; in the slot filled above, a palette made by mistake
  // could not be told from the old one.
  ASSERT_EQ(ui_LoadResourceBitmap(module, window, 5135, &none, &plain), UI_PIC_OK);
  EXPECT_EQ(none, nullptr);
  // The sample image's colour table is its own: 128 entries.
  HGLOBAL resource = nullptr;
  DWORD size = 0;
  // The header is read from the locked resource, so the resource is released only after the last
  // look at it.
  const BITMAPINFOHEADER* sample = ui_LockBitmapResource(module, 373, &resource, &size);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->biClrUsed, 128u);
  ui_FreeResourceIf(resource);

  HBITMAP missing = nullptr;
  // An unknown number and a missing module or window give different statuses, so a caller can tell
  // a bitmap that is not there from a call that could not be carried out.
  EXPECT_EQ(ui_LoadResourceBitmap(module, window, 4242, &palette, &missing), UI_PIC_NO_BITMAP);
  EXPECT_EQ(ui_LoadResourceBitmap(nullptr, window, 895, &palette, &missing), UI_PIC_GDI);
  EXPECT_EQ(ui_LoadResourceBitmap(module, nullptr, 895, &palette, &missing), UI_PIC_GDI);
  // None of the three failed loads may have touched the output handle.
  EXPECT_EQ(missing, nullptr);
  // The caller owns the bitmaps and the shared palette. The casts give the list one element type,
  // as the handle types differ.
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(first), static_cast<HGDIOBJ>(second),
                         static_cast<HGDIOBJ>(plain), static_cast<HGDIOBJ>(palette)})
    DeleteObject(object);
  DestroyWindow(window);
}

// A DIB in memory: header, colour table, rows.
std::vector<BYTE> Dib(LONG width, LONG height, WORD bits, DWORD used, DWORD tableEntries,
                      size_t rowsBytes) {
  // The header's colour count and the number of table entries really stored are separate
  // arguments, so a row can make the header claim more than the bytes hold. Each entry takes 4
  // bytes.
  std::vector<BYTE> bytes(sizeof(BITMAPINFOHEADER) + tableEntries * 4 + rowsBytes, 0x80);
  const BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), width, height, 1, bits, BI_RGB, 0, 0, 0,
                                used, 0};
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}

// The sizes follow the DIB rules. A 24-bit row of 2 pixels is 6 bytes, padded to 8, so 2 rows need
// 16 bytes and 15 are refused. An 8-bit header with a colour count of 0 means 256 entries, so 255
// are one short. One bit per pixel can name only 2 colours, so 3 are refused.
TEST_F(PictureTest, DamagedBitmapsAreRefusedBeforeAByteIsReadPastThem) {
  struct Row {
    const char* name;
    std::vector<BYTE> bytes;
    // The expected answer of both functions: the check alone and the creation of the bitmap must
    // agree on every row.
    bool taken;
  } rows[] = {
      {"24-bit 2 x 2", Dib(2, 2, 24, 0, 0, 16), true},
      {"8-bit 4 x 1 with 3 colours", Dib(4, 1, 8, 3, 3, 4), true},
      {"rows cut short", Dib(2, 2, 24, 0, 0, 15), false},
      {"colour table cut short", Dib(4, 1, 8, 0, 255, 4), false},
      {"more colours than the bits name", Dib(2, 1, 1, 3, 3, 4), false},
      {"12 bits per pixel", Dib(2, 2, 12, 0, 0, 16), false},
      {"no width", Dib(0, 2, 24, 0, 0, 16), false},
      {"a huge height", Dib(1, 70000, 24, 0, 0, 16), false},
      {"header only", std::vector<BYTE>(20, 0), false},
  };
  HMODULE module = utl_GetResourceModule();
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  for (Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ui_CheckPictureDib(r.bytes.data(), static_cast<DWORD>(r.bytes.size()), nullptr), r.taken);
    // A fresh slot for each row keeps a palette made for one bitmap from being used for the next.
    HPALETTE palette = nullptr;
    HBITMAP bitmap = nullptr;
    // The cast promises a whole 40-byte header, which the last row's 20 bytes do not hold, so the
    // size passed along has to be checked before any field is read.
    const WORD status = ui_CreateBitmapFromDib(
        module, window, reinterpret_cast<const BITMAPINFOHEADER*>(r.bytes.data()),
        static_cast<DWORD>(r.bytes.size()), &palette, &bitmap);
    EXPECT_EQ(status == UI_PIC_OK, r.taken);
    // A refusal has to show in the handle as well as in the status, so that no half-made bitmap is
    // handed out.
    EXPECT_EQ(bitmap != nullptr, r.taken);
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (palette != nullptr) DeleteObject(palette);
  }
  DestroyWindow(window);
}

// The pictures of the sheets and of the option lists drawn through the
// display's GDI (256-colour bitmaps through their palette), side by side,
// as a person looked at them once.
bool IsSheetPicture(WORD id, bool icon) {
  // Icons and bitmaps are numbered separately, so 1011 can name one of each; the flag picks the
  // set of ranges. The bounds are inclusive.
  if (icon) return id == 1011 || id == 1012 || (id >= 2354 && id <= 2407);
  return id == 373 || id == 374 || (id >= 895 && id <= 1015) || (id >= 5135 && id <= 5137);
}

TEST_F(PictureTest, EveryPictureOfTheSheetsDrawsAsStored) {
  HMODULE module = utl_GetResourceModule();
  std::vector<WORD> bitmaps, icons;
  auto collect = [](HMODULE, LPCWSTR type, LPWSTR name, LONG_PTR list) -> BOOL {
    // For a resource named by a string this cast only cuts a pointer short. The value is used only
    // once IS_INTRESOURCE has said that the name is a number.
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    if (IS_INTRESOURCE(name) && IsSheetPicture(id, type == RT_ICON))
      reinterpret_cast<std::vector<WORD>*>(list)->push_back(id);
    // TRUE keeps the enumeration going, also past resources that were not collected.
    return TRUE;
  };
  // The cells are filled in the order the resources are enumerated, so the stored picture depends
  // on that order as well as on the drawings.
  EnumResourceNamesW(module, RT_BITMAP, collect, reinterpret_cast<LONG_PTR>(&bitmaps));
  EnumResourceNamesW(module, RT_ICON, collect, reinterpret_cast<LONG_PTR>(&icons));
  // The composite preview's layers (7000-7749, drawn at build time) are
  // compared as the previews they make up (pg_pages_test.cpp).
  std::erase_if(bitmaps, [](WORD id) { return id >= 7000 && id <= 7749; });
  // These are lower bounds that catch a container with pictures missing. An extra picture passes
  // here, but it moves the cells after it and shows up in the comparison at the end.
  ASSERT_GE(bitmaps.size(), 57u);
  ASSERT_GE(icons.size(), 38u);
  constexpr int kCell = 104, kColumns = 10;
  // Adding kColumns - 1 rounds up, so a last row that is only partly filled still gets its space:
  // 95 pictures make (95 + 9) / 10 = 10 rows.
  const int rows = static_cast<int>((bitmaps.size() + icons.size() + kColumns - 1) / kColumns);
  Canvas sheet(kCell * kColumns, kCell * rows, RGB(255, 255, 255));
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  int at = 0;
  for (WORD id : bitmaps) {
    SCOPED_TRACE(id);
    // Each bitmap starts with an empty slot, so it is drawn through its own palette and not
    // through that of the picture before.
    HPALETTE palette = nullptr;
    PicturePart* parts = ui_AllocPictureParts(1);
    ASSERT_EQ(ui_LoadResourceBitmap(module, window, id, &palette, &parts[0].bitmap), UI_PIC_OK);
    // Picture 23 goes to column 3 of row 2, the cell from (312, 208) to (412, 308). The 4 pixels
    // left out at the right and bottom keep neighbours apart.
    const RECT cell{kCell * (at % kColumns), kCell * (at / kColumns),
                    kCell * (at % kColumns) + kCell - 4, kCell * (at / kColumns) + kCell - 4};
    // The part's position counts from the target's origin and not from the cell, so the cell's
    // corner has to be written in.
    parts[0].x = cell.left;
    parts[0].y = cell.top;
    // Drawn directly and without a fill, the key colour stays visible as it is, and the stored
    // sheet shows it too.
    EXPECT_EQ(ui_ComposePictureParts(module, window, sheet.dc, &cell, parts, palette, FALSE, FALSE,
                                     UI_PIC_BACKGROUND_FACE),
              UI_PIC_OK);
    ui_FreePictureParts(parts);
    if (palette != nullptr) DeleteObject(palette);
    ++at;
  }
  for (WORD id : icons) {
    SCOPED_TRACE(id);
    HICON icon = LoadIconW(module, MAKEINTRESOURCEW(id));
    ASSERT_NE(icon, nullptr);
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size.
    EXPECT_TRUE(DrawIconEx(sheet.dc, kCell * (at % kColumns), kCell * (at / kColumns), icon, 0, 0, 0,
                           nullptr, DI_NORMAL));
    DestroyIcon(icon);
    // The counter runs on from the bitmaps, so the icons follow in the next free cell.
    ++at;
  }
  DestroyWindow(window);
  // The sheet as a picture.
  ctl::Picture drawn;
  drawn.width = kCell * kColumns;
  drawn.height = kCell * rows;
  for (int y = 0; y < drawn.height; ++y)
    for (int x = 0; x < drawn.width; ++x) {
      const COLORREF c = GetPixel(sheet.dc, x, y);
      // A COLORREF keeps red in its lowest byte, while the picture wants red on top: RGB(1, 2, 3)
      // is 0x030201 and is stored as 0x010203.
      drawn.pixels.push_back(static_cast<std::uint32_t>(GetRValue(c)) << 16 |
                             static_cast<std::uint32_t>(GetGValue(c)) << 8 | GetBValue(c));
    }
  const std::filesystem::path out = std::filesystem::path(VORN_BINARY_DIR) / "pictures";
  std::filesystem::create_directories(out);
  // Written before the comparison, so a failing run leaves its picture behind to look at.
  ctl::WritePng(drawn, (out / "all_pictures.png").string());
  ctl::Picture stored;
  ASSERT_TRUE(ctl::ReadPng(
      (std::filesystem::path(VORN_SOURCE_DIR) / "pcl/ui/tests/pictures/all_pictures.png").string(),
      &stored))
      << "look at " << (out / "all_pictures.png");
  EXPECT_EQ(ctl::CountDifferentPixels(drawn, stored, 8), 0u);
}

// --- On the sheet ------------------------------------------------------------

using PicturePageTest = ui_testing::UiSheetTest;

TEST_F(PicturePageTest, ThePaperPagesFixedPicturesAreDrawnOnTheDialogsBackground) {
  const std::filesystem::path drawn = std::filesystem::path(VORN_BINARY_DIR) / "pictures";
  const std::filesystem::path stored = std::filesystem::path(VORN_SOURCE_DIR) / "pcl/ui/tests/pictures";
  std::filesystem::create_directories(drawn);
  // The checks sit in a callback; without this flag the test would pass if the sheet never opened.
  bool ran = false;
  OnDocumentSheet([&](HWND, HWND page) {
    ran = true;
    // The page is drawn once and all three controls are cut from that one picture.
    const ctl::Picture whole = ctl::DrawWindow(page);
    ASSERT_GT(whole.width, 0);
    ctl::WritePng(whole, (drawn / "paper_page.png").string());
    for (int id : {1105, 1761, 1762}) {
      SCOPED_TRACE(id);
      HWND control = GetDlgItem(page, id);
      ASSERT_NE(control, nullptr);
      // Its erase kept the background it is drawn on.
      EXPECT_NE(ui_FindPictureCacheEntry(control), nullptr);
      const ctl::Picture picture = ui_testing::CropToControl(whole, page, control);
      const std::string file = "paper_" + std::to_string(id) + ".png";
      ctl::WritePng(picture, (drawn / file).string());
      ctl::Picture expected;
      // A missing stored picture counts as a failure but does not end the loop, so one run writes
      // the pictures of all the controls.
      if (!ctl::ReadPng((stored / file).string(), &expected)) {
        ADD_FAILURE() << "look at " << (drawn / file) << " and keep it in " << stored;
        continue;
      }
      EXPECT_EQ(ctl::CountDifferentPixels(picture, expected, 8), 0u) << file;
      // No key colour is left: the background shows through it.
      for (std::uint32_t pixel : picture.pixels) ASSERT_NE(pixel, 0xFF00FFu);
    }
  });
  EXPECT_TRUE(ran);
}

// A picture list's closed field keeps its text left of the arrow: a long
// option name leaves the arrow as a short one does.
TEST_F(PicturePageTest, ALongOptionStopsAtTheArrow) {
  std::vector<ctl::Picture> arrows;
  OnDocumentSheet([&](HWND, HWND page) {
    HWND mode = GetDlgItem(page, 1615);
    ASSERT_NE(mode, nullptr);
    for (const char16_t* option : {u"Color", u"Auto (Color/Black and White)"}) {
      ASSERT_TRUE(ctl::SelectItemText(mode, option));
      const ctl::Picture whole = ui_testing::CropToControl(ctl::DrawWindow(page), page, mode);
      // The compared strip is as wide as a vertical scroll bar plus 2 pixels, measured from the
      // control's right edge.
      const int arrow = GetSystemMetrics(SM_CXVSCROLL) + 2;
      ctl::Picture right;
      right.width = arrow;
      right.height = whole.height;
      for (int y = 0; y < whole.height; ++y)
        for (int x = whole.width - arrow; x < whole.width; ++x) right.pixels.push_back(whole.At(x, y));
      arrows.push_back(right);
    }
  });
  // A fatal check inside the callback only leaves the callback, so the count is tested before the
  // two pictures are indexed.
  ASSERT_EQ(arrows.size(), 2u);
  // The options differ only in their text, so a difference in this strip means that the text ran
  // into the arrow.
  EXPECT_EQ(ctl::CountDifferentPixels(arrows[0], arrows[1], 8), 0u);
}

// The 2-sided list draws each option with its picture: the closed list
// shows the chosen option's, and it follows the choice.
TEST_F(PicturePageTest, TheTwoSidedListShowsThePictureOfItsOption) {
  const std::filesystem::path drawn = std::filesystem::path(VORN_BINARY_DIR) / "pictures";
  const std::filesystem::path stored = std::filesystem::path(VORN_SOURCE_DIR) / "pcl/ui/tests/pictures";
  std::filesystem::create_directories(drawn);
  std::vector<ctl::Picture> shown;
  OnDocumentSheet([&](HWND, HWND page) {
    HWND duplex = GetDlgItem(page, 1012);
    ASSERT_NE(duplex, nullptr);
    for (const char16_t* option : {u"Off", u"Long Edge", u"Short Edge"}) {
      ASSERT_TRUE(ctl::SelectItemText(duplex, option));
      shown.push_back(ui_testing::CropToControl(ctl::DrawWindow(page), page, duplex));
    }
  });
  ASSERT_EQ(shown.size(), 3u);
  // Comparing neighbours shows that the picture changes with each choice; a list stuck on its
  // first picture would fail here even with no stored pictures at hand.
  EXPECT_GT(ctl::CountDifferentPixels(shown[0], shown[1], 8), 0u);
  EXPECT_GT(ctl::CountDifferentPixels(shown[1], shown[2], 8), 0u);
  const char* files[] = {"duplex_off.png", "duplex_long.png", "duplex_short.png"};
  for (size_t i = 0; i < 3; ++i) {
    // All three pictures are written as the loop goes, as a missing or differing stored one does
    // not stop it.
    ctl::WritePng(shown[i], (drawn / files[i]).string());
    ctl::Picture expected;
    if (!ctl::ReadPng((stored / files[i]).string(), &expected)) {
      ADD_FAILURE() << "look at " << (drawn / files[i]) << " and keep it in " << stored;
      continue;
    }
    EXPECT_EQ(ctl::CountDifferentPixels(shown[i], expected, 8), 0u) << files[i];
  }
}

}  // namespace
