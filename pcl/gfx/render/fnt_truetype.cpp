// Reading TrueType files for download. The file comes from the
// application (a PDF's embedded font, a damaged install): nothing in it is
// trusted, every position is checked before it is read.
#include "render/fnt_truetype.h"

#include <cstring>

namespace {

// Tag that opens a collection file in place of an sfnt version; a single font never starts with
// it.
constexpr DWORD kTagCollection = TtTag("ttcf");
constexpr DWORD kTagGdir = TtTag("gdir");

// The tables taken from a font file.
constexpr DWORD kFileTags[] = {
    TtTag("cmap"), TtTag("cvt "), TtTag("fpgm"), TtTag("glyf"), TtTag("GSUB"), TtTag("head"),
    TtTag("hhea"), TtTag("hmtx"), TtTag("loca"), TtTag("maxp"), TtTag("mort"), TtTag("name"),
    TtTag("OS/2"), TtTag("PCLT"), TtTag("post"), TtTag("prep"), TtTag("vhea"), TtTag("vmtx")};
static_assert(std::size(kFileTags) == 18);

// Both tag lists are in ascending order, and txt_BuildTrueTypeSegment writes its directory in the
// order given. Keep a new tag sorted in, as TrueType directories are.
constexpr DWORD kSixTags[] = {TtTag("cvt "), TtTag("fpgm"), kTagGdir,
                              TtTag("head"), TtTag("maxp"), TtTag("prep")};
constexpr DWORD kEightTags[] = {TtTag("cvt "), TtTag("fpgm"), kTagGdir,    TtTag("head"),
                                TtTag("hhea"), TtTag("hmtx"), TtTag("maxp"), TtTag("prep")};

// Bounds-checked big-endian reads over one block.
struct Bytes {
  const BYTE* p;
  std::uint64_t n;
  // Tests the start first, so that n - at cannot wrap, and never adds the two values. With n = 20,
  // (16, 4) fits and (16, 5) does not. An empty range at the very end fits.
  bool Has(std::uint64_t at, std::uint64_t len) const { return at <= n && len <= n - at; }
  // U16 and U32 check nothing themselves: a caller must have had Has answer true for the bytes, or
  // know the block's length.
  WORD U16(std::uint64_t at) const { return static_cast<WORD>(p[at] << 8 | p[at + 1]); }
  DWORD U32(std::uint64_t at) const {
    // Each byte is widened to DWORD before the shift, since a byte of 0x80 or more shifted by 24
    // as an int would reach the sign bit.
    return static_cast<DWORD>(p[at]) << 24 | static_cast<DWORD>(p[at + 1]) << 16 |
           static_cast<DWORD>(p[at + 2]) << 8 | p[at + 3];
  }
};

// Stores only the low 16 bits of v; Put32 relies on this for its lower half.
void Put16(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v >> 8);
  p[1] = static_cast<BYTE>(v);
}
void Put32(BYTE* p, DWORD v) {
  Put16(p, v >> 16);
  Put16(p + 2, v);
}

// The table directory at `offset` of the file into the list.
int ReadDirectory(Bytes file, std::uint64_t offset, TrueTypeTableList* list) {
  if (!file.Has(offset, 12)) return -1;
  const WORD count = file.U16(offset + 4);
  // All records must lie inside the file or the whole directory is refused, whereas a single table
  // out of range only drops that table.
  if (!file.Has(offset + 12, std::uint64_t{count} * 16)) return -1;
  list->offsetTable = file.p + offset;
  size_t entries = 0;
  // Looping over the wanted tags rather than the file's records gives each tag at most one entry,
  // whatever the file repeats. So at most 18 of the 19 slots fill up and one is left for the end
  // mark.
  for (const DWORD want : kFileTags) {
    for (WORD i = 0; i < count; ++i) {
      const std::uint64_t rec = offset + 12 + std::uint64_t{i} * 16;
      if (file.U32(rec) != want) continue;
      // Table offsets count from the start of the file, in a collection too, and not from the
      // member's directory.
      const DWORD at = file.U32(rec + 8);
      const DWORD length = file.U32(rec + 12);
      // A table past the file's end is taken as absent.
      if (file.Has(at, length)) list->tables[entries++] = {want, file.p + at, length};
      // The first record of a tag decides: if its table was out of range, a later duplicate is not
      // tried.
      break;
    }
  }
  list->tables[entries].tag = kTtTagEnd;
  return 0;
}

// A big-endian UTF-16 name equal to `face`.
bool NameEquals(Bytes name, std::uint64_t at, WORD length, const WCHAR* face) {
  if (length % 2 != 0 || !name.Has(at, length)) return false;
  const size_t chars = length / 2;
  size_t i = 0;
  for (; i < chars; ++i) {
    // Testing for the terminator first keeps the loop from reading past the end of a face shorter
    // than the stored name.
    if (face[i] == 0 || face[i] != name.U16(at + 2 * i)) return false;
  }
  // The face must end here as well, otherwise a name that is only its beginning would match.
  return face[i] == 0;
}

// Whether the face at `offset` has a platform-3 full name equal to `face`.
bool MemberNamed(Bytes file, std::uint64_t offset, const WCHAR* face) {
  TrueTypeTableList member{};
  if (ReadDirectory(file, offset, &member) != 0) return false;
  const BYTE* data = nullptr;
  const LONG length = txt_FindTable(&member, TtTag("name"), &data);
  if (length < 6) return false;
  const Bytes name{data, static_cast<std::uint64_t>(length)};
  const WORD count = name.U16(2);
  // String offsets in the records count from this storage area, which itself is given from the
  // start of the "name" table.
  const std::uint64_t strings = name.U16(4);
  for (WORD i = 0; i < count; ++i) {
    const std::uint64_t rec = 6 + std::uint64_t{i} * 12;
    if (!name.Has(rec, 12)) return false;
    // Platform 3, name id 4 (full name). A font may hold several such records, one per language,
    // so a mismatch moves on to the next.
    if (name.U16(rec) != 3 || name.U16(rec + 6) != 4) continue;
    if (NameEquals(name, strings + name.U16(rec + 10), name.U16(rec + 8), face)) return true;
  }
  return false;
}

}  // namespace

LONG txt_FindTtcMember(const BYTE* file, DWORD size, const WCHAR* faceName) {
  if (!file || !faceName) return -1;
  const Bytes f{file, size};
  if (!f.Has(0, 12) || f.U32(0) != kTagCollection) return -1;
  const DWORD members = f.U32(8);
  for (DWORD i = 0; i < members; ++i) {
    // The member count comes from the file and may be huge; the loop ends at the first offset
    // entry outside the file.
    if (!f.Has(12 + std::uint64_t{i} * 4, 4)) return -1;
    const DWORD offset = f.U32(12 + std::uint64_t{i} * 4);
    // A member whose directory or names cannot be read counts as not matching, and the search goes
    // on. The first match wins.
    if (MemberNamed(f, offset, faceName)) return static_cast<LONG>(offset);
  }
  return -1;
}

int txt_ParseTrueTypeFile(const BYTE* file, DWORD size, const WCHAR* faceName,
                          TrueTypeTableList* list) {
  if (!file || !list) return -1;
  // Cleared and terminated before the file is looked at, so lookups after an early failure find no
  // tables. A failure after the directory was read leaves the tables in the list.
  std::memset(list, 0, sizeof *list);
  list->tables[0].tag = kTtTagEnd;
  const Bytes f{file, size};
  if (!f.Has(0, 12)) return -1;
  std::uint64_t offset = 0;
  list->version = f.U32(0);
  if (list->version == kTagCollection) {
    const LONG member = faceName ? txt_FindTtcMember(file, size, faceName) : -1;
    if (member < 0) return -1;
    offset = static_cast<std::uint64_t>(member);
  } else if (list->version != 0x00010000 && list->version != TtTag("true")) {
    return -1;  // CFF outlines and anything else go as bitmaps
  }
  if (ReadDirectory(f, offset, list) != 0) return -1;
  const BYTE* maxp = nullptr;
  const BYTE* hhea = nullptr;
  const BYTE* head = nullptr;
  // These minimum lengths cover the fixed offsets read below without further checks: maxp up to
  // byte 5, hhea up to 35, head up to 51. A missing table answers -1 and fails the same test.
  if (txt_FindTable(list, TtTag("maxp"), &maxp) < 6 ||
      txt_FindTable(list, TtTag("hhea"), &hhea) < 36 ||
      txt_FindTable(list, TtTag("head"), &head) < 54) {
    return -1;
  }
  list->numGlyphs = static_cast<WORD>(maxp[4] << 8 | maxp[5]);
  list->numHMetrics = static_cast<WORD>(hhea[34] << 8 | hhea[35]);
  list->indexToLocFormat = static_cast<WORD>(head[50] << 8 | head[51]);
  // The printer scales by unitsPerEm and takes a class 0 glyph's metrics
  // from hmtx: a font without them goes as bitmaps.
  const WORD unitsPerEm = static_cast<WORD>(head[18] << 8 | head[19]);
  const LONG hmtx = txt_FindTable(list, TtTag("hmtx"), nullptr);
  // numHMetrics is at least 1 once its test has passed, so a missing hmtx (-1) also fails the
  // comparison with 4 bytes per metric.
  if (unitsPerEm < 16 || unitsPerEm > 16384 || list->numHMetrics == 0 ||
      hmtx < LONG{list->numHMetrics} * 4) {
    return -1;
  }
  return 0;
}

LONG txt_FindTable(const TrueTypeTableList* list, DWORD tag, const BYTE** data) {
  if (!list) return -1;
  for (const TrueTypeTable& t : list->tables) {
    if (t.tag == kTtTagEnd) break;
    if (t.tag != tag) continue;
    // Keeps the length positive as a LONG and leaves room for the rounding up to 4 that callers
    // do.
    if (t.length > 0x7FFFFFF0u) return -1;
    if (data) *data = t.data;
    return static_cast<LONG>(t.length);
  }
  return -1;
}

LONG txt_FindTablePadded(const TrueTypeTableList* list, DWORD tag, const BYTE** data) {
  const LONG length = txt_FindTable(list, tag, data);
  return length < 0 ? -1 : (length + 3) & ~3L;
}

DWORD txt_SumTableSizes(const TrueTypeTableList* list, std::span<const DWORD> tags) {
  DWORD sum = 0;
  for (const DWORD tag : tags) {
    if (tag == kTagGdir) continue;
    const LONG padded = txt_FindTablePadded(list, tag, nullptr);
    if (padded > 0) sum += static_cast<DWORD>(padded);
  }
  return sum;
}

DWORD txt_TableChecksum(DWORD length, const BYTE* data) {
  if (!data) return 0;
  DWORD sum = 0;
  for (DWORD i = 0; i < length; i += 4) {
    DWORD word = 0;
    // Missing bytes of the last word enter as 0: the five bytes 01 02 03 04 05 give 0x01020304 +
    // 0x05000000 = 0x06020304.
    for (DWORD k = 0; k < 4; ++k) word = word << 8 | (i + k < length ? data[i + k] : 0);
    sum += word;
  }
  return sum;
}

int txt_GetGlyphData(WORD glyph, const TrueTypeTableList* list, DWORD* length, const BYTE** data,
                     BOOL* composite) {
  if (!list || !length || !data || glyph >= list->numGlyphs) return -1;
  const BYTE* loca = nullptr;
  const BYTE* glyf = nullptr;
  const LONG locaLength = txt_FindTable(list, TtTag("loca"), &loca);
  const LONG glyfLength = txt_FindTable(list, TtTag("glyf"), &glyf);
  if (locaLength < 0 || glyfLength < 0) return -1;
  const Bytes l{loca, static_cast<std::uint64_t>(locaLength)};
  std::uint64_t from = 0, to = 0;
  if (list->indexToLocFormat != 0) {
    // "loca" gives only starts, so a glyph's end is the next entry's start and both entries must
    // be present.
    if (!l.Has(std::uint64_t{glyph} * 4, 8)) return -1;
    from = l.U32(std::uint64_t{glyph} * 4);
    to = l.U32(std::uint64_t{glyph} * 4 + 4);
  } else {
    if (!l.Has(std::uint64_t{glyph} * 2, 4)) return -1;
    // The short format stores offsets halved. For glyph 3, bytes 6 to 9 are read; entries 50 and
    // 80 give the outline at 100 to 160, 60 bytes long.
    from = std::uint64_t{l.U16(std::uint64_t{glyph} * 2)} * 2;
    to = std::uint64_t{l.U16(std::uint64_t{glyph} * 2 + 2)} * 2;
  }
  if (to < from || to > static_cast<std::uint64_t>(glyfLength)) return -1;
  *length = static_cast<DWORD>(to - from);
  *data = glyf + from;
  // An outline shorter than its header is damaged; an empty one is a space.
  if (*length != 0 && *length < 10) return -1;
  // A negative contour count in the outline's first two bytes marks a composite. Callers that
  // don't need this pass null.
  if (composite) {
    *composite = *length >= 10 && static_cast<SHORT>((*data)[0] << 8 | (*data)[1]) < 0;
  }
  return 0;
}

int txt_GetHMetrics(WORD glyph, const TrueTypeTableList* list, WORD* advance, SHORT* bearing) {
  if (!list || !advance || !bearing) return -1;
  const BYTE* hmtx = nullptr;
  const LONG length = txt_FindTable(list, TtTag("hmtx"), &hmtx);
  if (length < 0 || list->numHMetrics == 0) return -1;
  const Bytes h{hmtx, static_cast<std::uint64_t>(length)};
  const WORD records = list->numHMetrics;
  if (glyph < records) {
    if (!h.Has(std::uint64_t{glyph} * 4, 4)) return -1;
    *advance = h.U16(std::uint64_t{glyph} * 4);
    *bearing = static_cast<SHORT>(h.U16(std::uint64_t{glyph} * 4 + 2));
    return 0;
  }
  // Glyphs past the full records share the last record's advance and have only a bearing, in an
  // array behind the records. With 3 records, glyph 5 takes its advance from byte 8 and its
  // bearing from byte 12 + 2 * 2 = 16.
  const std::uint64_t last = (std::uint64_t{records} - 1) * 4;
  const std::uint64_t extra = std::uint64_t{records} * 4 + (std::uint64_t{glyph} - records) * 2;
  if (!h.Has(last, 4) || !h.Has(extra, 2)) return -1;
  *advance = h.U16(last);
  *bearing = static_cast<SHORT>(h.U16(extra));
  return 0;
}

// The caller must pass a composite's outline, since nothing here checks the contour count. The
// callback may already have run for earlier components when -1 is returned, and a nonzero answer
// from it also ends the walk with -1.
int txt_ForEachComponent(std::span<const BYTE> glyph, int (*each)(WORD, void*), void* context) {
  constexpr WORD kWords = 0x0001, kScale = 0x0008, kMore = 0x0020, kXyScale = 0x0040,
                 kTwoByTwo = 0x0080;
  const Bytes g{glyph.data(), glyph.size()};
  std::uint64_t at = 10;
  WORD flags = 0;
  do {
    if (!g.Has(at, 4)) return -1;
    flags = g.U16(at);
    const WORD component = g.U16(at + 2);
    // Flags 0x0021 mean word arguments and more to come: the first record takes 4 + 4 bytes, so
    // the next starts at 18. Each record moves at least 6 bytes on, so the walk ends within the
    // outline.
    at += 4 + ((flags & kWords) ? 4 : 2);
    if (flags & kScale) at += 2;
    if (flags & kXyScale) at += 4;
    if (flags & kTwoByTwo) at += 8;
    if (at > g.n) return -1;
    if (each && each(component, context) != 0) return -1;
  } while (flags & kMore);
  return 0;
}

std::span<const DWORD> txt_HeaderTags(bool metricsInCharacters) {
  if (metricsInCharacters) return kSixTags;
  return kEightTags;
}

int txt_BuildTrueTypeSegment(const TrueTypeTableList* list, std::span<const DWORD> tags,
                             WORD characters, std::vector<BYTE>& out) {
  if (!list) return -1;
  const std::uint64_t n = tags.size();
  const std::uint64_t tables = txt_SumTableSizes(list, tags);
  // 12 bytes of offset table, 16 per directory record, then the padded tables. In front stand 14
  // bytes of font and segment header, behind them the 6-byte null segment.
  const std::uint64_t segment = 12 + 16 * n + tables;
  const std::uint64_t total = 14 + segment + 6;
  if (total > 0xFFFFFFFFu) return -1;
  // Zero filling supplies the table padding, the "gdir" fields and the null segment's size, none
  // of which is written later.
  out.assign(static_cast<size_t>(total), 0);
  BYTE* h = out.data();
  Put16(h + 2, 590);
  h[4] = 1;  // TrueType
  Put16(h + 6, characters);
  h[8] = 'G';
  h[9] = 'T';
  Put32(h + 10, static_cast<DWORD>(segment));
  Put32(h + 14, list->version);
  Put16(h + 18, static_cast<DWORD>(n));
  DWORD power = 1, log = 0;
  // Finds the largest power of two not above n for the directory's search fields. With 6 tags,
  // power is 4 and log 2, giving 64, 2 and 96 - 64 = 32; with 8 they are 128, 3 and 0.
  while (power * 2 <= n) {
    power *= 2;
    ++log;
  }
  Put16(h + 20, 16 * power);
  Put16(h + 22, log);
  Put16(h + 24, static_cast<DWORD>(16 * n - 16 * power));
  BYTE* record = h + 26;
  // Offsets count from the offset table at h + 14. With 6 tags the first table gets offset 108 and
  // lies at h + 122.
  DWORD offset = static_cast<DWORD>(12 + 16 * n);
  for (const DWORD tag : tags) {
    // Handled before the lookup, because "gdir" is not among the tags read from a file and would
    // be skipped as absent.
    if (tag == kTagGdir) {
      Put32(record, tag);  // checksum, offset and length stay 0
      record += 16;
      continue;
    }
    const BYTE* data = nullptr;
    const LONG length = txt_FindTable(list, tag, &data);
    if (length < 0) continue;
    Put32(record, tag);
    Put32(record + 4, txt_TableChecksum(static_cast<DWORD>(length), data));
    Put32(record + 8, offset);
    Put32(record + 12, static_cast<DWORD>(length));
    if (length > 0) std::memcpy(h + 14 + offset, data, static_cast<size_t>(length));
    // Must round exactly as txt_FindTablePadded does, since the buffer was sized from those sums.
    offset += static_cast<DWORD>((length + 3) & ~3L);
    record += 16;
  }
  BYTE* end = h + total - 6;
  end[0] = end[1] = 0xFF;  // the null segment
  return 0;
}

void txt_BuildBitmapHeader(WORD characters, WORD xResolution, WORD yResolution, BYTE out[24]) {
  std::memset(out, 0, 24);
  Put16(out + 2, 309);
  out[4] = 254;
  Put16(out + 6, characters);
  out[8] = 'B';
  out[9] = 'R';
  // The segment's length: the two 16-bit resolutions that follow. The null segment then starts at
  // byte 18, its size left 0.
  Put32(out + 10, 4);
  Put16(out + 14, xResolution);
  Put16(out + 16, yResolution);
  out[18] = out[19] = 0xFF;
}

int txt_BuildTrueTypeChar(WORD glyph, const TrueTypeTableList* list, bool withMetrics,
                          std::vector<BYTE>& out) {
  DWORD length = 0;
  const BYTE* data = nullptr;
  if (txt_GetGlyphData(glyph, list, &length, &data, nullptr) != 0) return -1;
  const DWORD head = withMetrics ? 10 : 6;
  // The size field is 16-bit and counts all but its first two bytes.
  if (length + head - 2 > 0xFFFF) return -1;
  out.assign(length + head, 0);
  BYTE* c = out.data();
  c[0] = 1;
  Put16(c + 2, length + head - 2);
  if (withMetrics) {
    WORD advance = 0;
    SHORT bearing = 0;
    // A failure here comes after `out` was resized, so its contents mean nothing when -1 is
    // returned.
    if (txt_GetHMetrics(glyph, list, &advance, &bearing) != 0) return -1;
    c[1] = 1;
    Put16(c + 4, static_cast<WORD>(bearing));
    Put16(c + 6, advance);
    Put16(c + 8, glyph);
  } else {
    Put16(c + 4, glyph);
  }
  if (length) std::memcpy(c + head, data, length);
  return 0;
}
