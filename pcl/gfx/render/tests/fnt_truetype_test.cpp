// TrueType files read for download: fonts made in the test (good, cut,
// lying about their glyphs) parsed, their glyphs and metrics read, and the
// PCL XL header and character data built from them byte by byte.
#include "render/fnt_truetype.h"

#include "tt_font_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Font files and PCL XL segments both store numbers high byte first, so bytes 02 4E read as 590.
// Nothing checks the range: b[at + 1] must exist.
std::uint32_t U16(const Bytes& b, size_t at) { return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]); }
// Two 16-bit halves, high half first: bytes 00 01 00 00 give 65536.
std::uint32_t U32(const Bytes& b, size_t at) { return U16(b, at) << 16 | U16(b, at + 2); }

// Uses EXPECT because the ASSERT macros need a function returning void, so a file that fails to
// parse is reported and the caller still goes on with the list. Callers keep the file in a named
// variable for as long as they use the list.
TrueTypeTableList Parse(const Bytes& file, const WCHAR* face = nullptr) {
  TrueTypeTableList list;
  EXPECT_EQ(txt_ParseTrueTypeFile(file.data(), static_cast<DWORD>(file.size()), face, &list), 0);
  return list;
}

TEST(TrueTypeFile, ParsesOrRefusesFiles) {
  const Bytes good = ttfont::Build({});
  struct Case {
    const char* name;
    Bytes file;
    int answer;
  };
  Bytes cff = good;
  // "OTTO" is the version tag of OpenType fonts with CFF outlines. The directory and tables stay
  // intact, so only the tag can cause the refusal.
  cff[0] = 'O', cff[1] = 'T', cff[2] = 'T', cff[3] = 'O';
  Bytes noMaxp = good;
  // The directory is a 12-byte header with the table count at offset 4, then 16-byte records that
  // each start with their tag. Changing one letter hides maxp without moving any offset.
  for (size_t i = 12; i + 16 <= 12 + 16 * U16(good, 4); i += 16)
    if (U32(good, i) == TtTag("maxp")) noMaxp[i] = 'x';
  ttfont::Font noMetrics;
  noMetrics.hMetrics = 9;  // hmtx holds 3
  // The cuts end at different depths: 4 bytes stop inside the header, and 40 bytes stop 12 bytes
  // into the second directory record (12 + 16 + 12).
  const Case cases[] = {
      {"good", good, 0},
      {"hmtx shorter than hhea says", ttfont::Build(noMetrics), -1},
      {"CFF outlines", cff, -1},
      {"no maxp", noMaxp, -1},
      {"cut in the directory", Bytes(good.begin(), good.begin() + 40), -1},
      {"cut before the tables' data", Bytes(good.begin(), good.begin() + 12 + 16 * 9), -1},
      {"four bytes", Bytes(good.begin(), good.begin() + 4), -1},
  };
  for (const Case& c : cases) {
    TrueTypeTableList list;
    EXPECT_EQ(txt_ParseTrueTypeFile(c.file.data(), static_cast<DWORD>(c.file.size()), nullptr, &list),
              c.answer)
        << c.name;
  }
  const TrueTypeTableList list = Parse(good);
  EXPECT_EQ(list.numGlyphs, 3);
  EXPECT_EQ(list.numHMetrics, 3);
  // An absent table answers -1 rather than 0, which keeps it apart from an empty one.
  EXPECT_EQ(txt_FindTable(&list, TtTag("PCLT"), nullptr), -1);
  EXPECT_EQ(txt_FindTablePadded(&list, TtTag("prep"), nullptr), 4);
}

TEST(TrueTypeFile, CollectionMemberFoundByFullName) {
  ttfont::Font a, b;
  a.fullName = u"Alpha Regular";
  b.fullName = u"Beta Bold";
  // Five glyphs against the default three, so the glyph count tells which member was picked.
  b.glyphs.resize(5);
  const Bytes ttc = ttfont::Collection({ttfont::Build(a), ttfont::Build(b)});
  const TrueTypeTableList list = Parse(ttc, u"Beta Bold");
  EXPECT_EQ(list.numGlyphs, 5);
  // The version stays that of the collection, not that of the member found in it.
  EXPECT_EQ(list.version, TtTag("ttcf"));
  // A prefix, a longer name and another case all miss: the full name has to match exactly.
  for (const char16_t* missing : {u"Beta", u"Beta Bold2", u"beta bold"}) {
    TrueTypeTableList none;
    EXPECT_EQ(txt_ParseTrueTypeFile(ttc.data(), static_cast<DWORD>(ttc.size()),
                                    reinterpret_cast<const WCHAR*>(missing), &none),
              -1);
  }
  // A collection cut inside its second member's name table finds nothing.
  const Bytes cut(ttc.begin(), ttc.end() - 20);
  EXPECT_EQ(txt_FindTtcMember(cut.data(), static_cast<DWORD>(cut.size()), u"Beta Bold"), -1);
}

TEST(TrueTypeFile, GlyphsAndMetricsStayInsideTheirTables) {
  ttfont::Font f;
  // Each glyph is an outline length and a list of components. Glyph 1 is empty and glyph 3 is
  // composed of glyphs 1 and 2.
  f.glyphs = {{12, {}}, {0, {}}, {30, {}}, {0, {1, 2}}};
  // Two full records for four glyphs leave glyphs 2 and 3 with a bearing but no advance of their
  // own.
  f.hMetrics = 2;
  // A short loca holds halved 16-bit offsets, a long one plain 32-bit offsets. Both must lead to
  // the same answers.
  for (bool longLoca : {false, true}) {
    f.longLoca = longLoca;
    const Bytes file = ttfont::Build(f);
    const TrueTypeTableList list = Parse(file);
    // An empty glyph succeeds with length 0, while glyph 4, the first past the end, is refused.
    // The composite has a 10-byte header and 10 bytes for each of its two components. 0xFFFF
    // catches index arithmetic that wraps at 16 bits.
    struct Case {
      WORD glyph;
      int answer;
      DWORD length;
      BOOL composite;
    } cases[] = {{0, 0, 12, FALSE}, {1, 0, 0, FALSE}, {2, 0, 30, FALSE},
                 {3, 0, 10 + 2 * 10, TRUE}, {4, -1, 0, FALSE}, {0xFFFF, -1, 0, FALSE}};
    for (const Case& c : cases) {
      DWORD length = 0;
      const BYTE* data = nullptr;
      BOOL composite = FALSE;
      ASSERT_EQ(txt_GetGlyphData(c.glyph, &list, &length, &data, &composite), c.answer) << c.glyph;
      if (c.answer != 0) continue;
      EXPECT_EQ(length, c.length) << c.glyph;
      EXPECT_EQ(composite, c.composite) << c.glyph;
    }
    WORD advance = 0;
    SHORT bearing = 0;
    ASSERT_EQ(txt_GetHMetrics(1, &list, &advance, &bearing), 0);
    EXPECT_EQ(advance, 501);
    EXPECT_EQ(bearing, 10);
    // Past numberOfHMetrics: the last record's advance, the glyph's own bearing.
    ASSERT_EQ(txt_GetHMetrics(3, &list, &advance, &bearing), 0);
    EXPECT_EQ(advance, 501);
    EXPECT_EQ(bearing, 23);
  }
}

TEST(TrueTypeFile, FontLyingAboutItsGlyphsIsReadOnlyWhereItHasThem) {
  ttfont::Font f;
  f.claimedGlyphs = 4000;  // loca and hmtx hold 3
  const Bytes file = ttfont::Build(f);
  const TrueTypeTableList list = Parse(file);
  DWORD length = 0;
  const BYTE* data = nullptr;
  // Glyph 2 is the last one present, 3 the first that is only claimed and 3999 the last claimed.
  // The bounds have to come from the table lengths, not from the claimed count.
  EXPECT_EQ(txt_GetGlyphData(2, &list, &length, &data, nullptr), 0);
  EXPECT_EQ(txt_GetGlyphData(3, &list, &length, &data, nullptr), -1);
  EXPECT_EQ(txt_GetGlyphData(3999, &list, &length, &data, nullptr), -1);
  WORD advance = 0;
  SHORT bearing = 0;
  EXPECT_EQ(txt_GetHMetrics(3999, &list, &advance, &bearing), -1);
}

TEST(TrueTypeFile, ComponentsWalkedUntilTheLastOrTheOutlineEnds) {
  ttfont::Font f;
  f.glyphs = {{}, {}, {}, {0, {2, 1, 0}}};
  const Bytes file = ttfont::Build(f);
  const TrueTypeTableList list = Parse(file);
  DWORD length = 0;
  const BYTE* data = nullptr;
  ASSERT_EQ(txt_GetGlyphData(3, &list, &length, &data, nullptr), 0);
  std::vector<WORD> seen;
  // The lambda captures nothing so that it converts to a plain function pointer; the vector
  // travels through the void pointer instead.
  auto collect = [](WORD g, void* c) {
    static_cast<std::vector<WORD>*>(c)->push_back(g);
    return 0;
  };
  EXPECT_EQ(txt_ForEachComponent({data, length}, collect, &seen), 0);
  EXPECT_EQ(seen, (std::vector<WORD>{2, 1, 0}));
  // The record of the last component cut: the walk stops with -1.
  seen.clear();
  // The outline is 10 + 3 * 10 = 40 bytes, so 37 leaves only 7 of the third record's 10 bytes.
  EXPECT_EQ(txt_ForEachComponent({data, length - 3}, collect, &seen), -1);
}

TEST(TrueTypeHeader, DirectoryTablesAndNullSegment) {
  for (bool withCvt : {true, false}) {
    for (bool six : {true, false}) {
      ttfont::Font f;
      f.withCvt = withCvt;
      const Bytes file = ttfont::Build(f);
      const TrueTypeTableList list = Parse(file);
      const auto tags = txt_HeaderTags(six);
      std::vector<BYTE> h;
      ASSERT_EQ(txt_BuildTrueTypeSegment(&list, tags, 1024, h), 0);
      const size_t n = tags.size();
      ASSERT_EQ(n, six ? 6u : 8u);
      const std::string name = std::string(withCvt ? "cvt" : "no cvt") + (six ? ", 6" : ", 8");
      EXPECT_EQ(h[4], 1) << name;
      EXPECT_EQ(U16(h, 2), 590u) << name;
      EXPECT_EQ(U16(h, 6), 1024u) << name;
      EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 10), "GT");
      // The size leaves out the 14 bytes up to its own end and the 6 bytes of the closing null
      // segment, 20 in all.
      EXPECT_EQ(U32(h, 10), h.size() - 20) << name;
      EXPECT_EQ(U16(h, 18), n);
      // The search fields of a TrueType directory follow from the record count: the largest power
      // of two not above it times 16, its base-2 logarithm, and the remaining bytes. Six records
      // give 64, 2 and 96 - 64 = 32; eight give 128, 3 and 0. They count a missing table's record
      // too.
      EXPECT_EQ(U16(h, 20), six ? 64u : 128u);
      EXPECT_EQ(U16(h, 22), six ? 2u : 3u);
      EXPECT_EQ(U16(h, 24), six ? 32u : 0u);
      // The null segment is the identifier 0xFFFF followed by a 32-bit size of zero.
      EXPECT_EQ(Bytes(h.end() - 6, h.end()), (Bytes{0xFF, 0xFF, 0, 0, 0, 0})) << name;
      // Present tables packed at the front in list order, their data after
      // the directory with offsets from the segment's data; a missing one
      // leaves the directory's last 16 bytes zero.
      size_t records = 0;
      for (size_t i = 0; i < n; ++i) {
        // Records start after the 14 bytes before the segment's data and the 12-byte directory
        // header.
        const size_t r = 26 + 16 * i;
        const DWORD tag = U32(h, r);
        if (tag == 0) {
          EXPECT_EQ(Bytes(h.begin() + r, h.begin() + r + 16), Bytes(16, 0)) << name;
          continue;
        }
        ++records;
        // The gdir record has offset 0 and is not compared with any table of the font.
        if (tag == TtTag("gdir")) {
          EXPECT_EQ(U32(h, r + 8), 0u);
          continue;
        }
        const BYTE* data = nullptr;
        const LONG length = txt_FindTable(&list, tag, &data);
        // Must stop here on -1, because the length is cast to unsigned and used as a range below.
        ASSERT_GE(length, 0);
        EXPECT_EQ(U32(h, r + 12), static_cast<DWORD>(length)) << name;
        EXPECT_EQ(U32(h, r + 4), txt_TableChecksum(static_cast<DWORD>(length), data)) << name;
        EXPECT_EQ(Bytes(h.begin() + 14 + U32(h, r + 8), h.begin() + 14 + U32(h, r + 8) + length),
                  Bytes(data, data + length))
            << name;
      }
      // Only cvt can be missing, which costs exactly one record.
      EXPECT_EQ(records, withCvt ? n : n - 1) << name;
    }
  }
  const BYTE three[] = {1, 2, 3};
  // A length that is no multiple of four is summed as if zero bytes followed.
  EXPECT_EQ(txt_TableChecksum(3, three), 0x01020300u);
}

TEST(TrueTypeChar, ClassZeroAndOneCarryTheOutline) {
  ttfont::Font f;
  f.glyphs = {{}, {}, {16, {}}};
  const Bytes file = ttfont::Build(f);
  const TrueTypeTableList list = Parse(file);
  std::vector<BYTE> c;
  ASSERT_EQ(txt_BuildTrueTypeChar(2, &list, false, c), 0);
  EXPECT_EQ(c.size(), 16u + 6);
  // Format 1, class 0, a 16-bit size and the glyph id. The size counts itself, the id and the
  // outline: 2 + 2 + 16 = 20.
  EXPECT_EQ(Bytes(c.begin(), c.begin() + 6), (Bytes{1, 0, 0, 20, 0, 2}));
  // The same vector is passed again, so its old content must be replaced: 26 bytes, not 22 + 26.
  ASSERT_EQ(txt_BuildTrueTypeChar(2, &list, true, c), 0);
  EXPECT_EQ(c.size(), 16u + 10);
  // Class 1 adds the left side bearing 10 and the advance 0x01F6 = 502 before the glyph id, which
  // raises the size by 4 to 24.
  EXPECT_EQ(Bytes(c.begin(), c.begin() + 10), (Bytes{1, 1, 0, 24, 0, 10, 0x01, 0xF6, 0, 2}));
  EXPECT_EQ(txt_BuildTrueTypeChar(3, &list, false, c), -1);
}

}  // namespace
