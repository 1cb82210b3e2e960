// The layouts of DEVMODEs of older driver formats, by byte offset, and
// their transfer into a current SettingsBuffer.
#include "stores/upg.h"

#include "stores/upg_internal.h"

#include <iterator>
#include <span>

namespace {

// Widths of the old layouts.
enum class Old : BYTE {
  // Sign-extended before it is stored, so 0xFFFF reaches a four-byte setting as -1 and not as
  // 65535.
  Short,  // signed 16-bit
  Word,   // unsigned 16-bit (also for settings now kept as bytes)
  Dword,  // 32-bit
  Long,   // signed 32-bit
  // Any nonzero word counts as 1. Without that, 0x100 would lose its set bit in a one-byte
  // setting.
  Flag,   // a flag in a 32-bit word of its own
  Byte,
  Text,  // UTF-16 text in a field of `bytes` bytes
  Font,  // 92-byte LOGFONTW
};

// Settings first..last (DDMIDs one apart) at offset, offset + step, ...
struct MapRow {
  // The range is inclusive, so a single setting has first equal to last.
  WORD first;
  WORD last;
  Old width;
  WORD offset;
  // Zero makes the whole range read the same offset, which hands one old value to several
  // settings.
  WORD step;
  WORD bytes;  // field size of texts and fonts
};

// The rows a DEVMODE receives when its format is at least `from`.
struct MapStep {
  // Steps in a map must stand in rising order of this value, because upg_ApplyLegacyMap stops at
  // the first one above the format.
  WORD from;
  std::span<const MapRow> rows;
};

constexpr MapRow R(WORD first, WORD last, Old width, WORD offset, WORD step = 0) {
  return {first, last, width, offset, step, 0};
}
// Here bytes is the field size and step the distance between fields. With step left at 0, the
// texts of a range share one field.
constexpr MapRow T(WORD first, WORD last, WORD offset, WORD bytes, WORD step = 0) {
  return {first, last, Old::Text, offset, step, bytes};
}
// The record length is fixed at 92, the size PutFont copies.
constexpr MapRow F(WORD ddmid, WORD offset) { return {ddmid, ddmid, Old::Font, offset, 0, 92}; }

using enum Old;

// clang-format off
// The public part, the same in every format.
constexpr MapRow kPublic[] = {
    T(1, 1, 0, 64), R(2, 5, Word, 64, 2), R(6, 6, Dword, 72), R(7, 13, Short, 76, 2), R(14, 14, Dword, 90),
    R(15, 16, Short, 92, 2), R(17, 18, Short, 98, 2), T(19, 19, 102, 64), R(20, 20, Short, 90),
    R(21, 21, Short, 96), R(22, 25, Dword, 188, 4)};
// Base of the older layouts; later steps add to it. Rows with step 0 fan out: settings 392, 393
// and 394 all take the dword at 396 minus 4, that is at 392.
constexpr MapRow kFormat0100[] = {
    R(257, 258, Word, 220, 2), T(259, 259, 224, 64), R(1323, 1323, Flag, 288), R(262, 262, Word, 292),
    R(1281, 1281, Flag, 296), R(263, 263, Word, 300), R(1282, 1282, Flag, 304), R(264, 266, Word, 308, 2),
    R(388, 388, Word, 320), R(267, 269, Word, 322, 2), R(1283, 1283, Flag, 328), R(1313, 1313, Flag, 336),
    R(389, 389, Word, 340), R(270, 271, Word, 342, 2), R(390, 390, Word, 346), R(1314, 1314, Flag, 348),
    R(272, 272, Word, 352), R(273, 273, Dword, 356), R(274, 285, Short, 360, 2), R(1315, 1315, Flag, 384),
    R(391, 391, Word, 388), R(392, 394, Dword, 392), R(395, 397, Dword, 396), R(398, 400, Dword, 400),
    R(401, 403, Dword, 404), R(286, 288, Word, 408, 2), T(1832, 1832, 414, 258), R(1303, 1303, Flag, 672),
    T(1833, 1833, 676, 258), R(1304, 1311, Flag, 936, 4), R(291, 291, Word, 968),
    R(1316, 1320, Flag, 972, 4), R(1324, 1324, Flag, 992), R(292, 294, Word, 996, 2),
    R(1321, 1321, Flag, 1004)};
// Starts at 1008, just after the last flag of the base layout. Settings 297 and 298 share the text
// at 1020, and the font at 1236 ends at 1328, where the next flags begin.
constexpr MapRow kFormat2000[] = {
    R(1284, 1284, Dword, 1008), R(295, 296, Word, 1012, 2), R(1285, 1285, Flag, 1016),
    T(297, 298, 1020, 66), R(1286, 1286, Flag, 1088), T(299, 299, 1092, 130), R(300, 300, Word, 1222),
    R(301, 301, Dword, 1224), R(1287, 1287, Flag, 1228), R(302, 303, Word, 1232, 2), F(304, 1236),
    R(1288, 1289, Flag, 1328, 4)};
// The text field of setting 329 has an odd size: 49 bytes hold 24 whole UTF-16 units, so PutText
// keeps at most 23 characters and the NUL.
constexpr MapRow kFormat3000[] = {
    R(320, 322, Word, 1340, 2), R(1290, 1290, Flag, 1348), R(323, 323, Word, 1352),
    R(1291, 1292, Flag, 1356, 4), R(324, 328, Word, 1364, 2), T(329, 329, 1374, 49),
    R(330, 330, Word, 1424), R(1293, 1295, Flag, 1428, 4)};
// Format 0x3001 does not reach these rows, as their step asks for 0x3002.
constexpr MapRow kFormat3002[] = {
    R(1322, 1322, Word, 1444), R(331, 335, Word, 1446, 2), R(336, 336, Word, 1482),
    T(1829, 1829, 1484, 256), T(338, 338, 1740, 18), R(339, 339, Word, 1758), T(340, 340, 1760, 18),
    R(341, 345, Word, 1784, 2)};
constexpr MapRow kFormat4000[] = {R(346, 346, Byte, 1800), T(1831, 1831, 1802, 50), R(348, 348, Word, 1852)};
constexpr MapRow kFormat4001[] = {R(349, 349, Word, 1860)};
constexpr MapRow kFormat4002[] = {R(1302, 1302, Byte, 1868), R(350, 350, Word, 1870)};
// These offsets lie beyond the first ones of the 0x4004 rows, which start at 1876. A 0x4003 block
// has no rows for that gap, so do not sort or merge the tables by offset.
constexpr MapRow kFormat4003[] = {R(404, 414, Word, 1992, 2), R(1834, 1853, Word, 2014, 2)};
// Ranges with a step equal to the field size are arrays of texts: 1817 is at 3580 and 1818 at
// 3622, ending at 3664 where 1819 begins.
constexpr MapRow kFormat4004[] = {
    R(1296, 1301, Byte, 1876, 1), R(351, 356, Word, 1882, 2), F(357, 1896), R(373, 373, Dword, 1988),
    R(1794, 1794, Word, 2060), T(1795, 1795, 2062, 258), R(1796, 1796, Word, 2320), T(1797, 1797, 2322, 82),
    T(1798, 1798, 2404, 166), T(1799, 1799, 2570, 522), R(1800, 1803, Word, 3092, 2),
    R(376, 377, Word, 3100, 2), T(1830, 1830, 3104, 258), R(1804, 1804, Word, 3362), T(1805, 1805, 3364, 10),
    R(379, 379, Word, 3374), T(1806, 1806, 3376, 58), R(1807, 1812, Word, 3434, 2), T(1813, 1813, 3446, 10),
    R(1814, 1815, Word, 3456, 2), T(1816, 1816, 3460, 120), T(1817, 1818, 3580, 42, 42),
    T(1819, 1820, 3664, 82, 82), T(1821, 1821, 3828, 418), T(1822, 1823, 4246, 62, 62),
    T(374, 375, 4370, 258, 258), R(380, 383, Word, 4886, 2), R(1824, 1824, Word, 4894),
    R(1825, 1828, Long, 4896, 4), R(384, 387, Word, 4912, 2)};
constexpr MapRow kFormat4005[] = {T(435, 436, 4924, 10, 10)};

// A complete layout, not an addition to the older one. Word rows with step 1 describe settings
// packed a byte apart: 321 is read from 1201 and 1202, and when the setting is one byte wide,
// PutNumber keeps only the low byte, the one at 1201.
constexpr MapRow kFormat5000[] = {
    R(257, 258, Word, 220, 2), T(259, 259, 224, 64), R(260, 261, Dword, 288, 4), R(262, 266, Word, 296, 2),
    R(267, 269, Word, 308, 2), R(270, 271, Word, 316, 2), R(272, 272, Word, 321), R(273, 273, Dword, 324),
    R(274, 285, Short, 328, 2), R(286, 288, Word, 372, 1), T(1832, 1833, 376, 258, 258),
    R(291, 295, Word, 892, 1), R(296, 296, Word, 898), T(297, 298, 900, 66), T(299, 299, 966, 130),
    R(300, 300, Word, 1096), R(301, 301, Dword, 1100), R(302, 303, Word, 1104, 2), F(304, 1108),
    R(320, 324, Word, 1200, 1), R(325, 328, Word, 1206, 2), T(329, 329, 1213, 49),
    R(330, 332, Word, 1262, 1), R(333, 334, Word, 1266, 2), R(335, 336, Word, 1269, 1),
    T(1829, 1829, 1272, 256), T(338, 338, 1528, 18), R(339, 339, Word, 1546), T(340, 340, 1548, 18),
    R(341, 343, Word, 1566, 1), R(344, 345, Word, 1570, 2), R(346, 346, Byte, 1573),
    T(1831, 1831, 1574, 50), R(348, 356, Word, 1624, 2), F(357, 1644), R(373, 373, Dword, 1736),
    T(374, 375, 1798, 258, 258), R(376, 377, Word, 2314, 1), T(1830, 1830, 2316, 258),
    R(379, 381, Word, 2574, 2), R(382, 383, Word, 2579, 1), R(384, 386, Word, 2582, 2),
    R(387, 387, Word, 2587), R(388, 388, Word, 306), R(389, 389, Word, 314), R(390, 390, Word, 320),
    R(391, 391, Word, 352), R(392, 394, Dword, 356), R(395, 397, Dword, 360), R(398, 400, Dword, 364),
    R(401, 403, Dword, 368), R(404, 406, Word, 1740, 1), R(407, 410, Word, 1744, 2),
    R(411, 411, Word, 1754), R(412, 412, Word, 1752), R(413, 413, Word, 1753), R(414, 414, Word, 1756),
    R(1834, 1853, Word, 1758, 2), T(435, 436, 2588, 10, 10), R(437, 443, Byte, 2608, 1)};
// Read for 0x5002 only. For 0x5000 and 0x5001 upg_ConvertLegacyExtension derives setting 444
// instead.
constexpr MapRow kFormat5002[] = {R(444, 450, Byte, 2620, 1)};
// clang-format on

constexpr MapStep kOlderMap[] = {
    {0x100, kPublic},      {0x100, kFormat0100},  {0x2000, kFormat2000}, {0x3000, kFormat3000},
    {0x3002, kFormat3002}, {0x4000, kFormat4000}, {0x4001, kFormat4001}, {0x4002, kFormat4002},
    {0x4003, kFormat4003}, {0x4004, kFormat4004}, {0x4005, kFormat4005}};
// Does not build on kOlderMap, so the public rows have to be listed again.
constexpr MapStep kNewerMap[] = {{0x5000, kPublic}, {0x5000, kFormat5000}, {0x5002, kFormat5002}};

// The map that holds format, or an empty span.
std::span<const MapStep> MapOf(WORD format) {
  // Formats 0x4006 and 0x4007 add no step of their own and use all the older ones. A value between
  // the two ranges, such as 0x4800, gets the empty span.
  if (format >= 0x100 && format <= 0x4007) return kOlderMap;
  if (format >= 0x5000 && format <= 0x5002) return kNewerMap;
  return {};
}

// Every row lies inside the largest old DEVMODE a SettingsBuffer can hold.
constexpr bool RowsFit() {
  // Evaluated at compile time, so a mistyped offset or a reversed range stops the build. It checks
  // against the full buffer only; the actual size of an old block is checked on each read.
  auto fits = [](std::span<const MapStep> steps) {
    for (const MapStep& step : steps) {
      for (const MapRow& row : step.rows) {
        const DWORD width = row.width == Old::Text || row.width == Old::Font    ? row.bytes
                            : row.width == Old::Byte                            ? 1
                            : row.width == Old::Short || row.width == Old::Word ? 2
                                                                                : 4;
        // End of the last field in the row: for 1817 to 1818 this is 3580 + 42 * 1 + 42 = 3664.
        const DWORD last = DWORD(row.offset) + DWORD(row.step) * (row.last - row.first) + width;
        if (row.last < row.first || last > SETTINGS_BUFFER_SIZE) return false;
      }
    }
    return true;
  };
  return fits(kOlderMap) && fits(kNewerMap);
}
static_assert(RowsFit());

// Moves the settings of one row and stops at the first that cannot be read or written, so earlier
// ones stay in the target. The row tells how to read; the width stored is decided by PutNumber
// from the setting's own type.
bool ApplyRow(const MapRow& row, const upg::OldBytes& old, SettingsBuffer* target) {
  for (WORD k = 0; k <= row.last - row.first; ++k) {
    const WORD ddmid = WORD(row.first + k);
    const DWORD offset = DWORD(row.offset) + DWORD(row.step) * k;
    bool read = false;
    ULONGLONG value = 0;
    switch (row.width) {
      case Old::Short: {
        WORD v = 0;
        read = old.U16(offset, &v);
        value = ULONGLONG(LONGLONG(SHORT(v)));
        break;
      }
      case Old::Word: {
        WORD v = 0;
        read = old.U16(offset, &v);
        value = v;
        break;
      }
      case Old::Dword:
      case Old::Long: {
        DWORD v = 0;
        read = old.U32(offset, &v);
        // A Long is sign-extended like a Short, while a Dword keeps its upper half zero. The
        // difference shows only in settings wider than four bytes.
        value = row.width == Old::Long ? ULONGLONG(LONGLONG(LONG(v))) : v;
        break;
      }
      case Old::Flag: {
        DWORD v = 0;
        read = old.U32(offset, &v);
        value = v != 0 ? 1 : 0;
        break;
      }
      case Old::Byte: {
        BYTE v = 0;
        read = old.U8(offset, &v);
        value = v;
        break;
      }
      case Old::Text:
        // At gives null when the field runs past the old bytes, and PutText turns that into
        // failure.
        if (!upg::PutText(ddmid, target, nullptr, old.At(offset, row.bytes), row.bytes))
          return false;
        // Leaves the switch and goes on with the next setting, past the number write below.
        continue;
      case Old::Font:
        if (!upg::PutFont(ddmid, target, old.At(offset, row.bytes))) return false;
        continue;
    }
    // Covers a read outside the old block, so a block too short for its format is refused and not
    // padded with zeros.
    if (!read || !upg::PutNumber(ddmid, target, nullptr, value)) return false;
  }
  return true;
}

}  // namespace

// Needs a target filled with defaults, because PutNumber reads a setting before it writes it. On
// FALSE the target may hold part of the old values, so the caller has to drop it.
BOOL upg_ApplyLegacyMap(const SettingsBuffer* old, DWORD oldBytes, WORD format,
                        SettingsBuffer* target) {
  if (old == nullptr || target == nullptr) return FALSE;
  const std::span<const MapStep> map = MapOf(format);
  if (map.empty()) return FALSE;
  const upg::OldBytes bytes(old, oldBytes < sizeof *old ? oldBytes : DWORD(sizeof *old));
  for (const MapStep& step : map) {
    // Makes the layouts cumulative: 0x4002 takes the steps up to 0x4002 and ignores the rest.
    if (step.from > format) break;
    for (const MapRow& row : step.rows) {
      if (!ApplyRow(row, bytes, target)) return FALSE;
    }
  }
  return TRUE;
}
