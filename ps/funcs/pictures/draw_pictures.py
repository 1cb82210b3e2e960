#!/usr/bin/env python3
"""Draws the pictures of the PostScript UI into the .bmp files beside this
script (8 bits per pixel with a palette, bottom-up, as the dialogs load them). Run it again after a
change; the build takes the files as they are.

  bitmap 11000        the Paper/Output page's link to the maker's web page: a globe
  bitmaps 11002-11005 the printer with none, 1, 2 or 3 tray modules
  bitmap 11223        mixed-size output: two sizes stapled together
  bitmaps 11400-11441 finishing positions: 3 kinds x 7 places x 2 orientations
  bitmap 12000        the About dialog's logo
  bitmaps 12100-12165 layout pages: 11 page arrangements x 2 orientations x 3 orders
  bitmaps 12218-12222 graphics modes
  bitmaps 12313-12314 image adjustment: brightness, contrast
  icons 10005, 10006  information and conflict marks (icon_*.bmp; magenta is see-through)
  icon 12001          the plug-in's printer
  cursor 11001        a pointing hand over clickable pictures
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

WHITE = (255, 255, 255)
PAPER = (250, 250, 246)
LINE = (60, 60, 70)
GREY = (190, 192, 198)
DARK = (110, 112, 120)
BLUE = (40, 90, 170)
LIGHT_BLUE = (200, 215, 240)
RED = (200, 40, 40)


class Picture:
    def __init__(self, width, height, background=WHITE):
        self.w, self.h = width, height
        self.px = [[background] * width for _ in range(height)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c=LINE):
        for x in range(x0, x1):
            self.dot(x, y0, c)
            self.dot(x, y1 - 1, c)
        for y in range(y0, y1):
            self.dot(x0, y, c)
            self.dot(x1 - 1, y, c)

    def box(self, x0, y0, x1, y1, inside, edge=LINE):
        self.fill(x0, y0, x1, y1, inside)
        self.frame(x0, y0, x1, y1, edge)

    def line(self, x0, y0, x1, y1, c=LINE):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def save(self, ident):
        # 8 bits per pixel with the picture's own palette (at most 256 colours).
        palette = sorted({c for row in self.px for c in row})
        assert len(palette) <= 256
        index = {c: i for i, c in enumerate(palette)}
        row = (self.w + 3) & ~3
        data = bytearray()
        for y in reversed(range(self.h)):
            line = bytes(index[c] for c in self.px[y])
            data += line + bytes(row - len(line))
        colours = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
        header = struct.pack('<IiiHHIIiiII', 40, self.w, self.h, 1, 8, 0, len(data), 2835, 2835,
                             len(palette), 0)
        offset = 14 + len(header) + len(colours)
        head = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
        with open(os.path.join(HERE, f'{ident}.bmp'), 'wb') as f:
            f.write(head + header + colours + data)


def printer(p, x, y, trays):
    """The printer body at (x, y) with its output tray and tray modules below."""
    p.box(x, y, x + 80, y + 46, GREY)
    p.box(x + 6, y - 6, x + 74, y + 2, LIGHT_BLUE)  # output tray
    p.box(x + 14, y - 14, x + 66, y - 6, PAPER)  # sheet on it
    p.fill(x + 56, y + 8, x + 72, y + 14, DARK)  # panel
    p.line(x + 6, y + 34, x + 74, y + 34)  # paper cassette
    for t in range(trays):
        ty = y + 46 + t * 16
        p.box(x + 2, ty, x + 78, ty + 16, GREY)
        p.line(x + 30, ty + 8, x + 50, ty + 8, DARK)


def globe(p, cx, cy, r):
    """A globe of radius r at (cx, cy): its outline, equator, two parallels
    and the meridians seen as ellipses."""
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                p.dot(x, y, LIGHT_BLUE)
    for i in range(360):
        a = math.radians(i)
        p.dot(round(cx + r * math.cos(a)), round(cy + r * math.sin(a)), BLUE)
        for k in (0.45, 0.9):  # meridians
            p.dot(round(cx + r * k * math.cos(a)), round(cy + r * math.sin(a)), BLUE)
    p.line(cx, cy - r, cx, cy + r, BLUE)
    for dy in (-r // 2, 0, r // 2):  # equator and parallels
        half = round(math.sqrt(r * r - dy * dy))
        p.line(cx - half, cy + dy, cx + half, cy + dy, BLUE)


def page(p, x, y, w, h):
    p.box(x, y, x + w, y + h, PAPER)


def main():
    icons()
    # As large as the picture control that shows it (20 x 20 dialog units).
    pic = Picture(32, 32)
    globe(pic, 16, 16, 13)
    pic.save(11000)
    for trays in range(4):
        pic = Picture(120, 140)
        printer(pic, 20, 30, trays)
        pic.save(11002 + trays)

    pic = Picture(120, 100)
    page(pic, 10, 10, 70, 84)
    page(pic, 40, 30, 50, 64)
    pic.line(44, 34, 54, 34, RED)
    pic.line(44, 35, 54, 35, RED)
    pic.save(11223)

    # Finishing positions: staple (dots), punch (holes), fold (a line).
    places = [(0, 0), (1, 0), (2, 0), (0, 1), (2, 1), (0, 2), (2, 2)]
    for index in range(42):
        kind, rest = divmod(index, 14)
        place, landscape = divmod(rest, 2)
        pic = Picture(80, 100)
        w, h = (60, 44) if landscape else (44, 60)
        x0, y0 = (80 - w) // 2, (100 - h) // 2
        page(pic, x0, y0, w, h)
        px, py = places[place]
        cx, cy = x0 + 4 + px * (w - 8) // 2, y0 + 4 + py * (h - 8) // 2
        if kind == 0:
            pic.fill(cx - 3, cy - 1, cx + 4, cy + 1, RED)
        elif kind == 1:
            for d in (-6, 6):
                pic.box(cx - 1 + (d if py == 1 else 0), cy - 1 + (0 if py == 1 else d),
                        cx + 2 + (d if py == 1 else 0), cy + 2 + (0 if py == 1 else d), DARK)
        else:
            if py == 1:
                pic.line(x0, y0 + h // 2, x0 + w - 1, y0 + h // 2, RED)
            else:
                pic.line(x0 + w // 2, y0, x0 + w // 2, y0 + h - 1, RED)
        pic.save(11400 + index)

    pic = Picture(160, 48, BLUE)
    for i in range(14):
        pic.line(20 + i, 8, 34 + i // 2, 40, WHITE)
        pic.line(48 - i, 8, 34 + (13 - i) // 2, 40, WHITE)
    pic.fill(60, 20, 148, 26, WHITE)
    pic.save(12000)

    # Layout pages: pages per sheet, orientation and order.
    grids = [(1, 1), (2, 1), (2, 2), (3, 2), (3, 3), (4, 4), (1, 2), (2, 3), (4, 2), (2, 4), (3, 1)]
    for index in range(66):
        grid, rest = divmod(index, 6)
        landscape, order = divmod(rest, 3)
        cols, rows = grids[grid]
        if landscape:
            cols, rows = rows, cols
        pic = Picture(80, 100)
        w, h = (64, 48) if landscape else (48, 64)
        x0, y0 = (80 - w) // 2, (100 - h) // 2
        page(pic, x0, y0, w, h)
        for r in range(rows):
            for c in range(cols):
                cx = x0 + 3 + c * (w - 6) // cols
                cy = y0 + 3 + r * (h - 6) // rows
                pic.box(cx, cy, cx + (w - 6) // cols - 2, cy + (h - 6) // rows - 2, LIGHT_BLUE, DARK)
        if order == 1:
            pic.line(x0 + 4, y0 + h - 4, x0 + w - 4, y0 + 4, RED)
        elif order == 2:
            pic.line(x0 + 4, y0 + 4, x0 + w - 4, y0 + h - 4, RED)
        pic.save(12100 + index)

    for mode in range(5):
        pic = Picture(64, 64)
        for i in range(4):
            shade = 60 + i * 45 if mode % 2 == 0 else 230 - i * 45
            colour = (shade, shade, 255 - shade) if mode >= 2 else (shade, shade, shade)
            pic.box(6 + i * 13, 12 + (i * 6 if mode == 4 else 0), 17 + i * 13, 52, colour, LINE)
        pic.save(12218 + mode)

    for kind in range(2):
        pic = Picture(96, 32)
        for x in range(96):
            v = x * 255 // 95 if kind == 0 else (0 if x < 48 else 255)
            pic.fill(x, 4, x + 1, 28, (v, v, v))
        pic.frame(0, 0, 96, 32)
        pic.save(12313 + kind)


SEE_THROUGH = (255, 0, 255)
YELLOW = (250, 200, 30)


def disc(p, cx, cy, r, c):
    for y in range(p.h):
        for x in range(p.w):
            if (x - cx + 0.5) ** 2 + (y - cy + 0.5) ** 2 <= r * r:
                p.dot(x, y, c)


def icons():
    pic = Picture(32, 32, SEE_THROUGH)  # information
    disc(pic, 16, 16, 15, BLUE)
    pic.fill(14, 7, 18, 11, WHITE)
    pic.fill(14, 13, 18, 26, WHITE)
    pic.save('icon_10005')

    pic = Picture(16, 16, SEE_THROUGH)  # a choice in conflict
    for y in range(1, 15):
        half = (y - 1) * 7 // 13
        pic.fill(8 - half - 1, y, 8 + half + 1, y + 1, YELLOW)
    pic.fill(7, 4, 9, 10, LINE)
    pic.fill(7, 11, 9, 13, LINE)
    pic.save('icon_10006')

    pic = Picture(32, 32, SEE_THROUGH)  # the printer
    pic.box(3, 12, 29, 27, GREY)
    pic.box(7, 6, 25, 13, PAPER)
    pic.fill(20, 16, 26, 19, DARK)
    pic.line(5, 23, 27, 23)
    pic.save('icon_12001')

    pic = Picture(32, 32, SEE_THROUGH)  # pointing hand, hot spot at the finger's tip (9, 1)
    pic.box(8, 1, 12, 14, WHITE, LINE)
    pic.box(8, 12, 24, 26, WHITE, LINE)
    for x in (12, 16, 20):
        pic.line(x, 12, x, 17)
    pic.save('cursor_11001')


if __name__ == '__main__':
    main()
