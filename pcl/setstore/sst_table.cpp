// The value table: for every DDMID its location, byte offset, storage and
// presentation type and field size, and the bit tables of the flags. This is
// the only place that knows the byte layout of the SettingsBuffer and the
// PrinterData block; the offsets are part of the stored format of settings
// and must never move.
#include "sst_table.h"

#include <array>
#include <cstddef>

namespace {

// Stands in the presentation column only, for rows that name no second type; sst_LookupValue then
// hands this 0 to its caller as the presentation type and leaves the meaning to it. The storage
// column needs a real type in each row, because a row whose storage type sst_GetTypeSize does not
// know makes the whole lookup fail, even when the id and the buffer are right.
constexpr WORD kNone = 0;
// Four bytes in storage, used in two ways. For ids with a mask, such as 1281-1312, the row leads
// to a word shared by 32 flags, and the bit has to come from sst_GetBitMask. Other rows own their
// four bytes: 5168 to 5173 lie at 3980, 3984 and so on up to 4000, and sst_GetBitMask returns
// FALSE for them. A write to a shared word must therefore change one bit and keep the other 31.
// Row 1889 uses the type for presentation only, over a single stored byte.
constexpr WORD kBool = VALTYPE_BOOL;
// Two bytes, the same size sst_GetTypeSize gives for kWord, so the two differ only in the type
// code that the caller receives. Rows with this type occur only in the DEVMODE ranges, for public
// members such as dmOrientation at 76 and for private values such as 274-285 at 328-350.
constexpr WORD kShort = VALTYPE_SHORT;
// As a storage type it takes two bytes. As a presentation type it changes nothing about the size
// reported: sst_LookupValue sizes the storage type alone. Row 264 is kByte shown as kWord, so the
// caller gets typeSize 1 with address base + 300. Copying two bytes there on the strength of the
// presentation type would also touch byte 301.
constexpr WORD kWord = VALTYPE_WORD;
// Four bytes, used by the extension rows 1825-1828 alone, which lie back to back at 2052, 2056,
// 2060 and 2064. Members of a font record have the same size but carry kFontLong, so the type code
// still tells the two kinds apart.
constexpr WORD kLong = VALTYPE_LONG;
// Four bytes, often a view over other rows. 260, 261 and 462 reach a whole word of flags at once.
// 392-403 go in threes to the words at 356, 360, 364 and 368, and the lookup returns the same
// address for all three of a group, so the id must decide which byte is meant. Row 14 is special:
// its halves are at 90 and 96, while a plain four-byte access at 90 would cover 90-93 and so reach
// dmColor at 92.
constexpr WORD kDword = VALTYPE_DWORD;
// The type size is 8, the width of the offset that a read hands out, and says nothing about the
// room for the text. That room is the last column, returned as maxSize and counted in bytes:
// dmDeviceName has 64, which is 32 UTF-16 units. The fields are packed closely, so going past the
// room damages a neighbour. Row 297 ends at 382 + 66 = 448, exactly where row 299 begins.
constexpr WORD kString = VALTYPE_STRING;
// One byte in storage, frequently next to another setting, as with 286 at 372 and 287 at 373, so a
// wider write would spill into the next id. In the presentation column it appears on flags
// 1296-1302. Those are still kBool in storage, and the lookup reports four bytes for them, the
// size of the shared word at 288.
constexpr WORD kByte = VALTYPE_BYTE;
// A complete font record. As for text, the type size is 8 for the offset handed out, and the true
// length of 92 bytes comes back as maxSize. The first record runs from 588 to 679 and its face
// name, 28 bytes in, from 616 to 679, so row 320 can start at 680. Writing the record replaces
// what the rows for its members read, and writing a member changes the record, because they are
// the same bytes.
constexpr WORD kFont = VALTYPE_LOGFONT;
// A four-byte member inside a font record. Its row holds an offset from the start of the DEVMODE
// and not from the record: lfWeight is 16 bytes into the record, which gives 588 + 16 = 604 for id
// 307 and 816 + 16 = 832 for id 360. Moving a record would mean changing each of its member rows
// too. Rows 311 and 364 share the offset of lfEscapement, so the address alone does not show that
// they stand for two members; the id does.
constexpr WORD kFontLong = VALTYPE_FONTLONG;

// Rows: {DDMID, storage type, presentation type, offset, field size}. Offsets
// of STORE_DEVMODE count from the start of the DEVMODE, those of
// STORE_EXTENSION from the start of the SettingsExtension, those of
// STORE_PRINTER from the start of the PrinterData block. Rows that share bytes
// do so on purpose: a font record and its members, a flag word and its flags,
// the three packed bytes of one word, 297/298, and the resolution pair 14
// with 20 and 21.

// 257-303: STORE_DEVMODE
// clang-format off
constexpr ValueEntry kRange257[] = {
    { 257, kWord,     kNone,   220,   0},  // private-part format version (0x5020)
    { 258, kWord,     kNone,   222,   0},  // driver version (0x1013)
    { 259, kString,   kNone,   224,  64},
    { 260, kDword,    kNone,   288,   0},  // word of flags 1281-1312
    { 261, kDword,    kNone,   292,   0},  // word of flags 1313-1344
    { 262, kWord,     kNone,   296,   0},
    { 263, kWord,     kNone,   298,   0},
    { 264, kByte,     kWord,   300,   0},
    { 265, kWord,     kNone,   302,   0},
    { 266, kWord,     kNone,   304,   0},
    { 267, kByte,     kWord,   308,   0},  // writing it also writes 325
    { 268, kWord,     kNone,   310,   0},
    { 269, kWord,     kNone,   312,   0},
    { 270, kByte,     kWord,   316,   0},
    { 271, kWord,     kNone,   318,   0},
    { 272, kByte,     kWord,   321,   0},
    { 273, kDword,    kNone,   324,   0},
    { 274, kShort,    kNone,   328,   0},
    { 275, kShort,    kNone,   330,   0},
    { 276, kShort,    kNone,   332,   0},
    { 277, kShort,    kNone,   334,   0},
    { 278, kShort,    kNone,   336,   0},
    { 279, kShort,    kNone,   338,   0},
    { 280, kShort,    kNone,   340,   0},
    { 281, kShort,    kNone,   342,   0},
    { 282, kShort,    kNone,   344,   0},
    { 283, kShort,    kNone,   346,   0},
    { 284, kShort,    kNone,   348,   0},
    { 285, kShort,    kNone,   350,   0},
    { 286, kByte,     kWord,   372,   0},
    { 287, kByte,     kWord,   373,   0},
    { 288, kByte,     kWord,   374,   0},
    { 291, kByte,     kWord,   375,   0},
    { 292, kByte,     kWord,   376,   0},
    { 293, kByte,     kWord,   377,   0},
    { 294, kByte,     kWord,   378,   0},
    { 295, kByte,     kWord,   379,   0},
    { 296, kWord,     kNone,   380,   0},
    { 297, kString,   kNone,   382,  66},  // 297 and 298 name one field
    { 298, kString,   kNone,   382,  66},
    { 299, kString,   kNone,   448, 130},
    { 300, kByte,     kWord,   578,   0},
    { 301, kDword,    kNone,   580,   0},
    { 302, kByte,     kWord,   584,   0},
    { 303, kWord,     kNone,   586,   0},
};
// clang-format on
static_assert(std::size(kRange257) == 45);

// 304-351: STORE_DEVMODE
// clang-format off
constexpr ValueEntry kRange304[] = {
    { 304, kFont,     kNone,   588,  92},  // first font record, 588-679
    { 305, kString,   kNone,   616,  64},  // font: lfFaceName
    { 306, kFontLong, kNone,   588,   0},  // font: lfHeight
    { 307, kFontLong, kNone,   604,   0},  // font: lfWeight
    { 308, kByte,     kNone,   608,   0},  // font: lfItalic
    { 309, kFontLong, kNone,   596,   0},  // font: lfEscapement
    { 310, kFontLong, kNone,   600,   0},  // font: lfOrientation
    { 311, kFontLong, kNone,   596,   0},  // font: lfEscapement and lfOrientation as one value
    { 312, kByte,     kNone,   609,   0},  // font: lfUnderline
    { 313, kByte,     kNone,   610,   0},  // font: lfStrikeOut
    { 314, kByte,     kNone,   611,   0},  // font: lfCharSet
    { 315, kByte,     kNone,   612,   0},  // font: lfOutPrecision
    { 316, kByte,     kNone,   613,   0},  // font: lfClipPrecision
    { 317, kByte,     kNone,   614,   0},  // font: lfQuality
    { 318, kByte,     kNone,   615,   0},  // font: lfPitchAndFamily
    { 319, kFontLong, kNone,   592,   0},  // font: lfWidth
    { 320, kByte,     kWord,   680,   0},  // writing it also writes 326
    { 321, kByte,     kWord,   681,   0},
    { 322, kByte,     kWord,   682,   0},
    { 323, kByte,     kWord,   683,   0},
    { 324, kWord,     kNone,   684,   0},
    { 325, kByte,     kWord,   686,   0},
    { 326, kWord,     kNone,   688,   0},
    { 327, kWord,     kNone,   690,   0},
    { 328, kByte,     kWord,   692,   0},
    { 329, kString,   kNone,   693,  49},  // 49 bytes at an odd offset
    { 330, kByte,     kWord,   742,   0},
    { 331, kByte,     kWord,   743,   0},
    { 332, kByte,     kWord,   744,   0},
    { 333, kWord,     kNone,   746,   0},
    { 334, kByte,     kWord,   748,   0},
    { 335, kByte,     kWord,   749,   0},
    { 336, kByte,     kWord,   750,   0},
    { 338, kString,   kNone,   752,  18},
    { 339, kByte,     kWord,   770,   0},
    { 340, kString,   kNone,   772,  18},
    { 341, kByte,     kWord,   790,   0},  // writing it also writes 344
    { 342, kByte,     kWord,   791,   0},
    { 343, kByte,     kWord,   792,   0},
    { 344, kWord,     kNone,   794,   0},
    { 345, kByte,     kWord,   796,   0},
    { 346, kByte,     kNone,   797,   0},
    { 348, kWord,     kNone,   798,   0},
    { 349, kWord,     kNone,   800,   0},
    { 350, kWord,     kNone,   802,   0},
    { 351, kWord,     kNone,   804,   0},
};
// clang-format on
static_assert(std::size(kRange304) == 46);

// 352-399: STORE_DEVMODE
// clang-format off
constexpr ValueEntry kRange352[] = {
    { 352, kWord,     kNone,   806,   0},
    { 353, kWord,     kNone,   808,   0},
    { 354, kWord,     kNone,   810,   0},
    { 355, kWord,     kNone,   812,   0},
    { 356, kWord,     kNone,   814,   0},
    { 357, kFont,     kNone,   816,  92},  // second font record, 816-907
    { 358, kString,   kNone,   844,  64},  // font: lfFaceName
    { 359, kFontLong, kNone,   816,   0},  // font: lfHeight
    { 360, kFontLong, kNone,   832,   0},  // font: lfWeight
    { 361, kByte,     kNone,   836,   0},  // font: lfItalic
    { 362, kFontLong, kNone,   824,   0},  // font: lfEscapement
    { 363, kFontLong, kNone,   828,   0},  // font: lfOrientation
    { 364, kFontLong, kNone,   824,   0},  // font: lfEscapement and lfOrientation as one value
    { 365, kByte,     kNone,   837,   0},  // font: lfUnderline
    { 366, kByte,     kNone,   838,   0},
    { 367, kByte,     kNone,   839,   0},
    { 368, kByte,     kNone,   840,   0},
    { 369, kByte,     kNone,   841,   0},
    { 370, kByte,     kNone,   842,   0},
    { 371, kByte,     kNone,   843,   0},
    { 372, kFontLong, kNone,   820,   0},  // font: lfWidth
    { 373, kDword,    kNone,   908,   0},
    { 374, kString,   kNone,   930, 258},  // path of the settings transfer file
    { 375, kString,   kNone,  1188, 258},
    { 376, kByte,     kWord,  1446,   0},
    { 377, kByte,     kWord,  1447,   0},
    { 379, kByte,     kWord,  1448,   0},
    { 380, kWord,     kNone,  1450,   0},
    { 381, kByte,     kWord,  1452,   0},
    { 382, kByte,     kWord,  1453,   0},
    { 383, kByte,     kWord,  1454,   0},
    { 384, kWord,     kNone,  1456,   0},
    { 385, kWord,     kNone,  1458,   0},
    { 386, kByte,     kWord,  1460,   0},
    { 387, kByte,     kWord,  1461,   0},
    { 388, kWord,     kNone,   306,   0},
    { 389, kWord,     kNone,   314,   0},
    { 390, kByte,     kWord,   320,   0},
    { 391, kByte,     kWord,   352,   0},
    { 392, kDword,    kNone,   356,   0},  // packed: byte 0 of the word at 356
    { 393, kDword,    kNone,   356,   0},
    { 394, kDword,    kNone,   356,   0},
    { 395, kDword,    kNone,   360,   0},  // packed: byte 0 of the word at 360
    { 396, kDword,    kNone,   360,   0},
    { 397, kDword,    kNone,   360,   0},
    { 398, kDword,    kNone,   364,   0},  // packed: byte 0 of the word at 364
    { 399, kDword,    kNone,   364,   0},
};
// clang-format on
static_assert(std::size(kRange352) == 47);

// 400-447: STORE_DEVMODE
// clang-format off
constexpr ValueEntry kRange400[] = {
    { 400, kDword,    kNone,   364,   0},
    { 401, kDword,    kNone,   368,   0},  // packed: byte 0 of the word at 368
    { 402, kDword,    kNone,   368,   0},
    { 403, kDword,    kNone,   368,   0},
    { 404, kByte,     kWord,   912,   0},
    { 405, kByte,     kWord,   913,   0},
    { 406, kByte,     kWord,   914,   0},
    { 407, kWord,     kNone,   916,   0},
    { 408, kWord,     kNone,   918,   0},
    { 409, kWord,     kNone,   920,   0},
    { 410, kWord,     kNone,   922,   0},
    { 411, kWord,     kNone,   926,   0},
    { 412, kByte,     kWord,   924,   0},
    { 413, kByte,     kWord,   925,   0},
    { 414, kWord,     kNone,   928,   0},
    { 435, kString,   kNone,  1462,  10},
    { 436, kString,   kNone,  1472,  10},
    { 437, kByte,     kNone,  1482,   0},
    { 438, kByte,     kNone,  1483,   0},
    { 439, kByte,     kNone,  1484,   0},
    { 440, kByte,     kNone,  1485,   0},
    { 441, kByte,     kNone,  1486,   0},
    { 442, kByte,     kNone,  1487,   0},
    { 443, kByte,     kNone,  1488,   0},
    { 444, kByte,     kNone,  1489,   0},
    { 445, kByte,     kNone,  1490,   0},
    { 446, kByte,     kNone,  1491,   0},
    { 447, kByte,     kNone,  1492,   0},
};
// clang-format on
static_assert(std::size(kRange400) == 28);

// 448-463: STORE_DEVMODE
// clang-format off
constexpr ValueEntry kRange448[] = {
    { 448, kByte,     kNone,  1493,   0},
    { 449, kByte,     kNone,  1494,   0},
    { 450, kByte,     kNone,  1495,   0},
    { 451, kByte,     kNone,  1500,   0},
    { 452, kByte,     kNone,  1501,   0},
    { 453, kWord,     kNone,  1502,   0},
    { 454, kByte,     kNone,  1506,   0},
    { 455, kByte,     kNone,  1507,   0},
    { 456, kByte,     kWord,  1504,   0},
    { 457, kByte,     kNone,  1505,   0},
    { 458, kByte,     kNone,  1508,   0},
    { 459, kByte,     kNone,  1509,   0},
    { 460, kShort,    kNone,  1510,   0},
    { 461, kShort,    kNone,  1512,   0},
    { 462, kDword,    kNone,  1516,   0},  // word of flags 1345-1376
    { 463, kByte,     kNone,  1524,   0},
};
// clang-format on
static_assert(std::size(kRange448) == 16);

// 1281-1376: STORE_DEVMODE
// clang-format off
constexpr ValueEntry kRange1281[] = {
    {1281, kBool,     kNone,   288,   0},  // flags share the word at 288
    {1282, kBool,     kNone,   288,   0},
    {1283, kBool,     kNone,   288,   0},
    {1284, kBool,     kDword,  288,   0},  // inverted: its bit set reads 0
    {1285, kBool,     kNone,   288,   0},
    {1286, kBool,     kNone,   288,   0},
    {1287, kBool,     kNone,   288,   0},
    {1288, kBool,     kNone,   288,   0},
    {1289, kBool,     kNone,   288,   0},
    {1290, kBool,     kNone,   288,   0},
    {1291, kBool,     kNone,   288,   0},
    {1292, kBool,     kNone,   288,   0},
    {1293, kBool,     kNone,   288,   0},
    {1294, kBool,     kNone,   288,   0},
    {1295, kBool,     kNone,   288,   0},
    {1296, kBool,     kByte,   288,   0},
    {1297, kBool,     kByte,   288,   0},
    {1298, kBool,     kByte,   288,   0},
    {1299, kBool,     kByte,   288,   0},
    {1300, kBool,     kByte,   288,   0},
    {1301, kBool,     kByte,   288,   0},
    {1302, kBool,     kByte,   288,   0},
    {1303, kBool,     kNone,   288,   0},
    {1304, kBool,     kNone,   288,   0},
    {1305, kBool,     kNone,   288,   0},
    {1306, kBool,     kNone,   288,   0},
    {1307, kBool,     kNone,   288,   0},
    {1308, kBool,     kNone,   288,   0},
    {1309, kBool,     kNone,   288,   0},
    {1310, kBool,     kNone,   288,   0},
    {1311, kBool,     kNone,   288,   0},
    {1312, kBool,     kNone,   288,   0},
    {1313, kBool,     kNone,   292,   0},  // flags share the word at 292
    {1314, kBool,     kNone,   292,   0},
    {1315, kBool,     kNone,   292,   0},
    {1316, kBool,     kNone,   292,   0},
    {1317, kBool,     kNone,   292,   0},
    {1318, kBool,     kNone,   292,   0},
    {1319, kBool,     kNone,   292,   0},
    {1320, kBool,     kNone,   292,   0},
    {1321, kBool,     kNone,   292,   0},
    {1322, kBool,     kWord,   292,   0},
    {1323, kBool,     kNone,   292,   0},
    {1324, kBool,     kNone,   292,   0},
    {1325, kBool,     kNone,   292,   0},
    {1326, kBool,     kNone,   292,   0},
    {1327, kBool,     kNone,   292,   0},
    {1328, kBool,     kNone,   292,   0},
    {1329, kBool,     kNone,   292,   0},
    {1330, kBool,     kNone,   292,   0},
    {1331, kBool,     kNone,   292,   0},
    {1332, kBool,     kWord,   292,   0},
    {1333, kBool,     kNone,   292,   0},
    {1334, kBool,     kNone,   292,   0},
    {1335, kBool,     kNone,   292,   0},
    {1336, kBool,     kNone,   292,   0},
    {1337, kBool,     kNone,   292,   0},
    {1338, kBool,     kNone,   292,   0},
    {1339, kBool,     kNone,   292,   0},
    {1340, kBool,     kNone,   292,   0},
    {1341, kBool,     kNone,   292,   0},
    {1342, kBool,     kNone,   292,   0},
    {1343, kBool,     kNone,   292,   0},
    {1344, kBool,     kNone,   292,   0},
    {1345, kBool,     kNone,  1516,   0},  // flags share one word
    {1346, kBool,     kNone,  1516,   0},
    {1347, kBool,     kNone,  1516,   0},
    {1348, kBool,     kNone,  1516,   0},
    {1349, kBool,     kNone,  1516,   0},
    {1350, kBool,     kNone,  1516,   0},
    {1351, kBool,     kNone,  1516,   0},
    {1352, kBool,     kNone,  1516,   0},
    {1353, kBool,     kNone,  1516,   0},
    {1354, kBool,     kNone,  1516,   0},
    {1355, kBool,     kNone,  1516,   0},
    {1356, kBool,     kNone,  1516,   0},
    {1357, kBool,     kNone,  1516,   0},
    {1358, kBool,     kNone,  1516,   0},
    {1359, kBool,     kNone,  1516,   0},
    {1360, kBool,     kNone,  1516,   0},
    {1361, kBool,     kNone,  1516,   0},
    {1362, kBool,     kNone,  1516,   0},
    {1363, kBool,     kNone,  1516,   0},
    {1364, kBool,     kNone,  1516,   0},
    {1365, kBool,     kNone,  1516,   0},
    {1366, kBool,     kNone,  1516,   0},
    {1367, kBool,     kNone,  1516,   0},
    {1368, kBool,     kNone,  1516,   0},
    {1369, kBool,     kNone,  1516,   0},
    {1370, kBool,     kNone,  1516,   0},
    {1371, kBool,     kNone,  1516,   0},
    {1372, kBool,     kNone,  1516,   0},
    {1373, kBool,     kNone,  1516,   0},
    {1374, kBool,     kNone,  1516,   0},
    {1375, kBool,     kNone,  1516,   0},
    {1376, kBool,     kNone,  1516,   0},
};
// clang-format on
static_assert(std::size(kRange1281) == 96);

// 1793-1890: STORE_EXTENSION
// clang-format off
constexpr ValueEntry kRange1793[] = {
    {1793, kWord,     kNone,     0,   0},  // extension format version (0x5020)
    {1794, kWord,     kNone,     2,   0},
    {1795, kString,   kNone,     4, 258},
    {1796, kWord,     kNone,   262,   0},
    {1797, kString,   kNone,   264,  82},
    {1798, kString,   kNone,   346, 166},
    {1799, kString,   kNone,   512, 522},
    {1800, kWord,     kNone,  1034,   0},
    {1801, kWord,     kNone,  1036,   0},
    {1802, kWord,     kNone,  1038,   0},
    {1803, kWord,     kNone,  1040,   0},
    {1804, kWord,     kNone,  1042,   0},
    {1805, kString,   kNone,  1044,  10},
    {1806, kString,   kNone,  1054,  58},
    {1807, kWord,     kNone,  1112,   0},
    {1808, kWord,     kNone,  1114,   0},
    {1809, kWord,     kNone,  1116,   0},
    {1810, kWord,     kNone,  1118,   0},
    {1811, kWord,     kNone,  1120,   0},
    {1812, kWord,     kNone,  1122,   0},
    {1813, kString,   kNone,  1124,  10},
    {1814, kWord,     kNone,  1134,   0},
    {1815, kWord,     kNone,  1136,   0},
    {1816, kString,   kNone,  1138, 120},
    {1817, kString,   kNone,  1258,  42},
    {1818, kString,   kNone,  1300,  42},
    {1819, kString,   kNone,  1342,  82},
    {1820, kString,   kNone,  1424,  82},
    {1821, kString,   kNone,  1506, 418},
    {1822, kString,   kNone,  1924,  62},
    {1823, kString,   kNone,  1986,  62},
    {1824, kWord,     kNone,  2048,   0},
    {1825, kLong,     kNone,  2052,   0},
    {1826, kLong,     kNone,  2056,   0},
    {1827, kLong,     kNone,  2060,   0},
    {1828, kLong,     kNone,  2064,   0},
    {1829, kString,   kNone,  2072, 256},
    {1830, kString,   kNone,  2328, 258},
    {1831, kString,   kNone,  2586,  50},
    {1832, kString,   kNone,  2636, 258},
    {1833, kString,   kNone,  2894, 258},
    {1834, kWord,     kNone,  3152,   0},
    {1835, kWord,     kNone,  3154,   0},
    {1836, kWord,     kNone,  3156,   0},
    {1837, kWord,     kNone,  3158,   0},
    {1838, kWord,     kNone,  3160,   0},
    {1839, kWord,     kNone,  3162,   0},
    {1840, kWord,     kNone,  3164,   0},
    {1841, kWord,     kNone,  3166,   0},
    {1842, kWord,     kNone,  3168,   0},
    {1843, kWord,     kNone,  3170,   0},
    {1844, kWord,     kNone,  3172,   0},
    {1845, kWord,     kNone,  3174,   0},
    {1846, kWord,     kNone,  3176,   0},
    {1847, kWord,     kNone,  3178,   0},
    {1848, kWord,     kNone,  3180,   0},
    {1849, kWord,     kNone,  3182,   0},
    {1850, kWord,     kNone,  3184,   0},
    {1851, kWord,     kNone,  3186,   0},
    {1852, kWord,     kNone,  3188,   0},
    {1853, kWord,     kNone,  3190,   0},
    {1854, kString,   kNone,  3196,   2},
    {1855, kDword,    kNone,  3200,   0},
    {1856, kWord,     kNone,  3204,   0},
    {1857, kString,   kNone,  3206, 522},
    {1858, kString,   kNone,  3732,  58},  // held scrambled
    {1859, kWord,     kNone,  3790,   0},
    {1860, kWord,     kNone,  3792,   0},
    {1861, kByte,     kNone,  3805,   0},
    {1862, kByte,     kNone,  3806,   0},
    {1863, kByte,     kNone,  3807,   0},
    {1864, kByte,     kNone,  3808,   0},
    {1865, kByte,     kNone,  3809,   0},
    {1866, kByte,     kNone,  3810,   0},
    {1867, kByte,     kNone,  3811,   0},
    {1868, kByte,     kNone,  3812,   0},
    {1869, kByte,     kNone,  3813,   0},
    {1870, kByte,     kNone,  3814,   0},
    {1871, kByte,     kNone,  3815,   0},
    {1872, kByte,     kNone,  3816,   0},
    {1873, kByte,     kNone,  3817,   0},
    {1874, kWord,     kNone,  3818,   0},
    {1875, kWord,     kNone,  3820,   0},
    {1876, kByte,     kNone,  3822,   0},
    {1877, kByte,     kNone,  3823,   0},
    {1878, kWord,     kNone,  3824,   0},
    {1879, kWord,     kNone,  3826,   0},
    {1880, kWord,     kNone,  3828,   0},
    {1881, kWord,     kNone,  3830,   0},
    {1882, kByte,     kNone,  3794,   0},
    {1883, kByte,     kNone,  3795,   0},
    {1884, kByte,     kNone,  3796,   0},
    {1885, kByte,     kNone,  3797,   0},
    {1886, kByte,     kNone,  3798,   0},
    {1887, kWord,     kNone,  3800,   0},
    {1888, kWord,     kNone,  3802,   0},
    {1889, kByte,     kBool,  3804,   0},  // one byte, read and written as a boolean
    {1890, kByte,     kNone,  3836,   0},
};
// clang-format on
static_assert(std::size(kRange1793) == 98);

// 4097-4360: STORE_PRINTER
// clang-format off
constexpr ValueEntry kRange4097[] = {
    {4097, kBool,     kNone,     8,   0},  // flags share one word
    {4098, kBool,     kNone,     8,   0},
    {4099, kBool,     kNone,     8,   0},
    {4100, kBool,     kNone,     8,   0},
    {4101, kBool,     kNone,     8,   0},
    {4102, kBool,     kNone,     8,   0},
    {4103, kBool,     kNone,     8,   0},
    {4104, kBool,     kNone,     8,   0},
    {4105, kBool,     kNone,     8,   0},
    {4106, kBool,     kNone,     8,   0},
    {4107, kBool,     kNone,     8,   0},
    {4108, kBool,     kNone,     8,   0},
    {4109, kBool,     kNone,     8,   0},
    {4110, kBool,     kNone,     8,   0},
    {4111, kBool,     kNone,     8,   0},
    {4112, kBool,     kNone,     8,   0},
    {4113, kBool,     kNone,     8,   0},
    {4114, kBool,     kNone,     8,   0},
    {4115, kBool,     kNone,     8,   0},
    {4116, kBool,     kNone,     8,   0},
    {4117, kBool,     kNone,     8,   0},
    {4118, kBool,     kNone,     8,   0},
    {4119, kBool,     kNone,     8,   0},
    {4120, kBool,     kNone,     8,   0},
    {4121, kBool,     kNone,     8,   0},
    {4122, kBool,     kNone,     8,   0},
    {4123, kBool,     kNone,     8,   0},
    {4124, kBool,     kNone,     8,   0},
    {4125, kBool,     kNone,     8,   0},
    {4126, kBool,     kNone,     8,   0},
    {4127, kBool,     kNone,     8,   0},
    {4128, kBool,     kNone,     8,   0},
    {4353, kByte,     kNone,  3048,   0},
    {4354, kByte,     kNone,  3049,   0},
    {4355, kByte,     kNone,  3050,   0},
    {4356, kByte,     kNone,  4428,   0},
    {4357, kByte,     kNone,  4429,   0},
    {4358, kByte,     kNone,  4430,   0},
    {4359, kByte,     kNone,  4436,   0},
    {4360, kByte,     kNone,  4466,   0},
};
// clang-format on
static_assert(std::size(kRange4097) == 40);

// 4609-4640: STORE_PRINTER
// clang-format off
constexpr ValueEntry kRange4609[] = {
    {4609, kBool,     kNone,  2988,   0},  // flags share one word
    {4610, kBool,     kNone,  2988,   0},
    {4611, kBool,     kNone,  2988,   0},
    {4612, kBool,     kNone,  2988,   0},
    {4613, kBool,     kNone,  2988,   0},
    {4614, kBool,     kNone,  2988,   0},
    {4615, kBool,     kNone,  2988,   0},
    {4616, kBool,     kNone,  2988,   0},
    {4617, kBool,     kNone,  2988,   0},
    {4618, kBool,     kNone,  2988,   0},
    {4619, kBool,     kNone,  2988,   0},
    {4620, kBool,     kNone,  2988,   0},
    {4621, kBool,     kNone,  2988,   0},
    {4622, kBool,     kNone,  2988,   0},
    {4623, kBool,     kNone,  2988,   0},
    {4624, kBool,     kNone,  2988,   0},
    {4625, kBool,     kNone,  2988,   0},
    {4626, kBool,     kNone,  2988,   0},
    {4627, kBool,     kNone,  2988,   0},
    {4628, kBool,     kNone,  2988,   0},
    {4629, kBool,     kNone,  2988,   0},
    {4630, kBool,     kNone,  2988,   0},
    {4631, kBool,     kNone,  2988,   0},
    {4632, kBool,     kNone,  2988,   0},
    {4633, kBool,     kNone,  2988,   0},
    {4634, kBool,     kNone,  2988,   0},
    {4635, kBool,     kNone,  2988,   0},
    {4636, kBool,     kNone,  2988,   0},
    {4637, kBool,     kNone,  2988,   0},
    {4638, kBool,     kNone,  2988,   0},
    {4639, kBool,     kNone,  2988,   0},
    {4640, kBool,     kNone,  2988,   0},
};
// clang-format on
static_assert(std::size(kRange4609) == 32);

// 5121-5187: STORE_PRINTER
// clang-format off
constexpr ValueEntry kRange5121[] = {
    {5121, kString,   kNone,    18,  66},
    {5123, kWord,     kNone,   884,   0},
    {5125, kWord,     kNone,   888,   0},
    {5126, kWord,     kNone,   890,   0},
    {5127, kWord,     kNone,    16,   0},
    {5129, kString,   kNone,  1134,  50},
    {5130, kString,   kNone,  1098,  10},
    {5131, kWord,     kNone,  1108,   0},
    {5132, kWord,     kNone,  1110,   0},
    {5134, kWord,     kNone,  1120,   0},
    {5135, kWord,     kNone,  1122,   0},
    {5136, kWord,     kNone,  1132,   0},
    {5137, kWord,     kNone,  1188,   0},
    {5138, kByte,     kNone,  1196,   0},
    {5141, kString,   kNone,  1208,  12},
    {5142, kWord,     kNone,  1220,   0},
    {5143, kString,   kNone,  1222,  12},
    {5144, kWord,     kNone,  1234,   0},
    {5145, kWord,     kNone,  1236,   0},
    {5146, kWord,     kNone,  1244,   0},
    {5147, kString,   kNone,  1246, 258},
    {5148, kString,   kNone,  1508,  26},
    {5149, kByte,     kNone,  1534,   0},
    {5150, kString,   kNone,  1536,  66},
    {5152, kString,   kNone,  2992,  26},
    {5153, kByte,     kNone,  3024,   0},
    {5154, kByte,     kNone,  3032,   0},
    {5155, kWord,     kNone,  3034,   0},
    {5156, kWord,     kNone,  3036,   0},
    {5157, kWord,     kNone,  3038,   0},
    {5158, kWord,     kNone,  3040,   0},
    {5159, kString,   kNone,  3052,  34},  // held scrambled
    {5160, kString,   kNone,  3086,  34},
    {5161, kString,   kNone,  3120,  34},
    {5162, kByte,     kNone,  3836,   0},
    {5163, kByte,     kNone,  3844,   0},
    {5164, kByte,     kNone,  3845,   0},
    {5165, kByte,     kNone,  3846,   0},
    {5166, kString,   kNone,  3848,  66},
    {5167, kString,   kNone,  3914,  66},
    {5168, kBool,     kNone,  3980,   0},
    {5169, kBool,     kNone,  3984,   0},
    {5170, kBool,     kNone,  3988,   0},
    {5171, kBool,     kNone,  3992,   0},
    {5172, kBool,     kNone,  3996,   0},
    {5173, kBool,     kNone,  4000,   0},
    {5174, kString,   kNone,  4004,  66},
    {5175, kString,   kNone,  4070,  34},  // held scrambled
    {5176, kString,   kNone,  4104,  66},
    {5177, kByte,     kNone,  4170,   0},
    {5178, kWord,     kNone,  4172,   0},
    {5179, kString,   kNone,  4174,  50},
    {5180, kString,   kNone,  4224,  50},
    {5181, kString,   kNone,  4274,  34},  // held scrambled
    {5182, kString,   kNone,  4308,  34},
    {5183, kByte,     kNone,  4342,   0},
    {5184, kString,   kNone,  4344,  50},
    {5185, kString,   kNone,  4394,  34},  // held scrambled
    {5186, kByte,     kNone,  4437,   0},
    {5187, kByte,     kNone,  4438,   0},
};
// clang-format on
static_assert(std::size(kRange5121) == 60);

// 5633-8211: STORE_PRINTER
// clang-format off
constexpr ValueEntry kRange5633[] = {
    {5633, kWord,     kNone,   896,   0},
    {5634, kWord,     kNone,   898,   0},
    {5635, kWord,     kNone,   900,   0},
    {5636, kWord,     kNone,   902,   0},
    {5637, kWord,     kNone,   904,   0},
    {5638, kWord,     kNone,   906,   0},
    {5639, kWord,     kNone,   908,   0},
    {5640, kWord,     kNone,   910,   0},
    {5641, kWord,     kNone,   912,   0},
    {5642, kWord,     kNone,   914,   0},
    {5643, kString,   kNone,   916,  30},
    {5644, kString,   kNone,   946,  30},
    {5645, kString,   kNone,   976,  30},
    {5646, kString,   kNone,  1006,  30},
    {5647, kString,   kNone,  1036,  30},
    {5648, kBool,     kNone,   880,   0},
    {5649, kWord,     kNone,   886,   0},
    {5650, kBool,     kNone,  1072,   0},
    {5651, kWord,     kNone,  1112,   0},
    {5652, kByte,     kNone,  1602,   0},
    {5653, kWord,     kNone,  1204,   0},
    {5654, kWord,     kNone,  1206,   0},
    {5889, kWord,     kNone,  1758,   0},  // user paper slot 0 width
    {5890, kWord,     kNone,  1826,   0},
    {5891, kWord,     kNone,  1894,   0},
    {5892, kWord,     kNone,  1962,   0},
    {5893, kWord,     kNone,  2030,   0},
    {5894, kWord,     kNone,  2098,   0},
    {5895, kWord,     kNone,  2166,   0},
    {5896, kWord,     kNone,  2234,   0},
    {5897, kWord,     kNone,  2302,   0},
    {5898, kWord,     kNone,  2370,   0},
    {5899, kWord,     kNone,  3156,   0},  // user paper slot 10 width
    {5900, kWord,     kNone,  3224,   0},
    {5901, kWord,     kNone,  3292,   0},
    {5902, kWord,     kNone,  3360,   0},
    {5903, kWord,     kNone,  3428,   0},
    {5904, kWord,     kNone,  3496,   0},
    {5905, kWord,     kNone,  3564,   0},
    {5906, kWord,     kNone,  3632,   0},
    {5907, kWord,     kNone,  3700,   0},
    {5908, kWord,     kNone,  3768,   0},
    {5909, kWord,     kNone,  1760,   0},  // user paper slot 0 height
    {5910, kWord,     kNone,  1828,   0},
    {5911, kWord,     kNone,  1896,   0},
    {5912, kWord,     kNone,  1964,   0},
    {5913, kWord,     kNone,  2032,   0},
    {5914, kWord,     kNone,  2100,   0},
    {5915, kWord,     kNone,  2168,   0},
    {5916, kWord,     kNone,  2236,   0},
    {5917, kWord,     kNone,  2304,   0},
    {5918, kWord,     kNone,  2372,   0},
    {5919, kWord,     kNone,  3158,   0},  // user paper slot 10 height
    {5920, kWord,     kNone,  3226,   0},
    {5921, kWord,     kNone,  3294,   0},
    {5922, kWord,     kNone,  3362,   0},
    {5923, kWord,     kNone,  3430,   0},
    {5924, kWord,     kNone,  3498,   0},
    {5925, kWord,     kNone,  3566,   0},
    {5926, kWord,     kNone,  3634,   0},
    {5927, kWord,     kNone,  3702,   0},
    {5928, kWord,     kNone,  3770,   0},
    {5929, kString,   kNone,  1762,  64},  // user paper slot 0 name
    {5930, kString,   kNone,  1830,  64},
    {5931, kString,   kNone,  1898,  64},
    {5932, kString,   kNone,  1966,  64},
    {5933, kString,   kNone,  2034,  64},
    {5934, kString,   kNone,  2102,  64},
    {5935, kString,   kNone,  2170,  64},
    {5936, kString,   kNone,  2238,  64},
    {5937, kString,   kNone,  2306,  64},
    {5938, kString,   kNone,  2374,  64},
    {5939, kString,   kNone,  3160,  64},  // user paper slot 10 name
    {5940, kString,   kNone,  3228,  64},
    {5941, kString,   kNone,  3296,  64},
    {5942, kString,   kNone,  3364,  64},
    {5943, kString,   kNone,  3432,  64},
    {5944, kString,   kNone,  3500,  64},
    {5945, kString,   kNone,  3568,  64},
    {5946, kString,   kNone,  3636,  64},
    {5947, kString,   kNone,  3704,  64},
    {5948, kString,   kNone,  3772,  64},
    {6145, kWord,     kNone,  1608,   0},  // record 0, value 0
    {6146, kWord,     kNone,  1618,   0},
    {6147, kWord,     kNone,  1628,   0},
    {6148, kWord,     kNone,  1638,   0},
    {6149, kWord,     kNone,  1648,   0},
    {6150, kWord,     kNone,  1658,   0},
    {6151, kWord,     kNone,  1668,   0},
    {6152, kWord,     kNone,  1678,   0},
    {6153, kWord,     kNone,  1688,   0},
    {6154, kWord,     kNone,  1698,   0},
    {6155, kWord,     kNone,  1708,   0},
    {6156, kWord,     kNone,  1718,   0},
    {6157, kWord,     kNone,  1728,   0},
    {6158, kWord,     kNone,  1738,   0},
    {6159, kWord,     kNone,  1748,   0},
    {6160, kWord,     kNone,  1610,   0},  // record 0, value 1
    {6161, kWord,     kNone,  1620,   0},
    {6162, kWord,     kNone,  1630,   0},
    {6163, kWord,     kNone,  1640,   0},
    {6164, kWord,     kNone,  1650,   0},
    {6165, kWord,     kNone,  1660,   0},
    {6166, kWord,     kNone,  1670,   0},
    {6167, kWord,     kNone,  1680,   0},
    {6168, kWord,     kNone,  1690,   0},
    {6169, kWord,     kNone,  1700,   0},
    {6170, kWord,     kNone,  1710,   0},
    {6171, kWord,     kNone,  1720,   0},
    {6172, kWord,     kNone,  1730,   0},
    {6173, kWord,     kNone,  1740,   0},
    {6174, kWord,     kNone,  1750,   0},
    {6175, kWord,     kNone,  1612,   0},  // record 0, value 2
    {6176, kWord,     kNone,  1622,   0},
    {6177, kWord,     kNone,  1632,   0},
    {6178, kWord,     kNone,  1642,   0},
    {6179, kWord,     kNone,  1652,   0},
    {6180, kWord,     kNone,  1662,   0},
    {6181, kWord,     kNone,  1672,   0},
    {6182, kWord,     kNone,  1682,   0},
    {6183, kWord,     kNone,  1692,   0},
    {6184, kWord,     kNone,  1702,   0},
    {6185, kWord,     kNone,  1712,   0},
    {6186, kWord,     kNone,  1722,   0},
    {6187, kWord,     kNone,  1732,   0},
    {6188, kWord,     kNone,  1742,   0},
    {6189, kWord,     kNone,  1752,   0},
    {6190, kWord,     kNone,  1614,   0},  // record 0, value 3
    {6191, kWord,     kNone,  1624,   0},
    {6192, kWord,     kNone,  1634,   0},
    {6193, kWord,     kNone,  1644,   0},
    {6194, kWord,     kNone,  1654,   0},
    {6195, kWord,     kNone,  1664,   0},
    {6196, kWord,     kNone,  1674,   0},
    {6197, kWord,     kNone,  1684,   0},
    {6198, kWord,     kNone,  1694,   0},
    {6199, kWord,     kNone,  1704,   0},
    {6200, kWord,     kNone,  1714,   0},
    {6201, kWord,     kNone,  1724,   0},
    {6202, kWord,     kNone,  1734,   0},
    {6203, kWord,     kNone,  1744,   0},
    {6204, kWord,     kNone,  1754,   0},
    {6205, kWord,     kNone,  1616,   0},  // record 0, value 4
    {6206, kWord,     kNone,  1626,   0},
    {6207, kWord,     kNone,  1636,   0},
    {6208, kWord,     kNone,  1646,   0},
    {6209, kWord,     kNone,  1656,   0},
    {6210, kWord,     kNone,  1666,   0},
    {6211, kWord,     kNone,  1676,   0},
    {6212, kWord,     kNone,  1686,   0},
    {6213, kWord,     kNone,  1696,   0},
    {6214, kWord,     kNone,  1706,   0},
    {6215, kWord,     kNone,  1716,   0},
    {6216, kWord,     kNone,  1726,   0},
    {6217, kWord,     kNone,  1736,   0},
    {6218, kWord,     kNone,  1746,   0},
    {6219, kWord,     kNone,  1756,   0},
    {6401, kString,   kNone,  2484,  50},
    {6402, kString,   kNone,  2534,  50},
    {6403, kString,   kNone,  2584,  50},
    {6404, kString,   kNone,  2634,  50},
    {6405, kString,   kNone,  2684,  50},
    {6406, kString,   kNone,  2734,  50},
    {6407, kString,   kNone,  2784,  50},
    {6408, kString,   kNone,  2834,  50},
    {6409, kString,   kNone,  2884,  50},
    {6410, kString,   kNone,  2934,  50},
    {8201, kBool,     kNone,   892,   0},
    {8202, kWord,     kNone,     0,   0},  // block size (4472)
    {8203, kWord,     kNone,     4,   0},  // driver version (0x1013)
    {8204, kWord,     kNone,     2,   0},  // format version (0x5020)
    {8205, kDword,    kNone,  1124,   0},
    {8206, kBool,     kNone,    12,   0},
    {8207, kDword,    kNone,  1504,   0},
    {8208, kWord,     kNone,  2438,   0},
    {8209, kString,   kNone,  2440,  44},
    {8210, kWord,     kNone,  2984,   0},
    {8211, kByte,     kNone,  3154,   0},
};
// clang-format on
static_assert(std::size(kRange5633) == 178);

// 1-25: STORE_DEVMODE
// clang-format off
constexpr ValueEntry kRange1[] = {
    {   1, kString,   kNone,     0,  64},  // dmDeviceName
    {   2, kWord,     kNone,    64,   0},  // dmSpecVersion
    {   3, kWord,     kNone,    66,   0},  // dmDriverVersion
    {   4, kWord,     kNone,    68,   0},  // dmSize
    {   5, kWord,     kNone,    70,   0},  // dmDriverExtra
    {   6, kDword,    kNone,    72,   0},  // dmFields
    {   7, kShort,    kNone,    76,   0},  // dmOrientation
    {   8, kShort,    kNone,    78,   0},  // dmPaperSize
    {   9, kShort,    kNone,    80,   0},  // dmPaperLength
    {  10, kShort,    kNone,    82,   0},  // dmPaperWidth
    {  11, kShort,    kNone,    84,   0},  // dmScale
    {  12, kShort,    kNone,    86,   0},  // dmCopies
    {  13, kShort,    kNone,    88,   0},  // dmDefaultSource
    {  14, kDword,    kNone,    90,   0},  // resolution pair: dmPrintQuality (90) and dmYResolution (96)
    {  15, kShort,    kNone,    92,   0},  // dmColor
    {  16, kShort,    kNone,    94,   0},  // dmDuplex
    {  17, kShort,    kNone,    98,   0},  // dmTTOption
    {  18, kShort,    kNone,   100,   0},  // dmCollate
    {  19, kString,   kNone,   102,  64},  // dmFormName
    {  20, kShort,    kNone,    90,   0},  // dmPrintQuality
    {  21, kShort,    kNone,    96,   0},  // dmYResolution
    {  22, kDword,    kNone,   188,   0},  // dmICMMethod
    {  23, kDword,    kNone,   192,   0},  // dmICMIntent
    {  24, kDword,    kNone,   196,   0},  // dmMediaType
    {  25, kDword,    kNone,   200,   0},  // dmDitherType
};
// clang-format on
static_assert(std::size(kRange1) == 25);

// clang-format off
constexpr ValueRange kRanges[] = {
    {STORE_DEVMODE, 257, 303, kRange257},
    {STORE_DEVMODE, 304, 351, kRange304},
    {STORE_DEVMODE, 352, 399, kRange352},
    {STORE_DEVMODE, 400, 447, kRange400},
    {STORE_DEVMODE, 448, 463, kRange448},
    {STORE_DEVMODE, 1281, 1376, kRange1281},
    {STORE_EXTENSION, 1793, 1890, kRange1793},
    {STORE_PRINTER, 4097, 4360, kRange4097},
    {STORE_PRINTER, 4609, 4640, kRange4609},
    {STORE_PRINTER, 5121, 5187, kRange5121},
    {STORE_PRINTER, 5633, 8211, kRange5633},
    {STORE_DEVMODE, 1, 25, kRange1},
};
// clang-format on
static_assert(std::size(kRanges) == 12);

// The DEVMODE flags: three groups of 32, bit d - first of their group's word.
constexpr auto kDevmodeMasks = [] {
  // The braces give each element a value before the loop runs, since a constant expression may not
  // yield an array with undetermined contents. The 96 entries match the 96 rows of kRange1281, ids
  // 1281 to 1376. The two sizes are written separately, so a new flag needs a change in both
  // places: without a row the lookup fails, without an entry here sst_GetBitMask returns FALSE.
  std::array<BitMaskEntry, 96> masks{};
  // One counter drives both the id and the bit, so the ids run upward without a gap and the last
  // one is 1281 + 95 = 1376. A flag that broke this regular pattern could not be expressed by the
  // loop and would need a row of its own.
  for (std::size_t i = 0; i < masks.size(); ++i) {
    // The remainder restarts the bit at each group of 32. For i = 31 the id is 1312 with mask
    // 0x80000000; for i = 32 it is 1313 with mask 1 again. 1281, 1313 and 1345 thus have equal
    // masks and differ only in their word, at 288, 292 and 1516, so a mask is useful only with the
    // address looked up for the same id. The shift starts from an unsigned 1 so that bit 31 is an
    // ordinary value. The inversion of 1284 is not visible here: its mask is a plain 8.
    masks[i] = {static_cast<WORD>(1281 + i), DWORD{1} << (i % 32)};
  }
  // The lambda is called on the spot to initialise a constexpr variable, so the table is computed
  // while compiling and exists as constant data before any other code runs. No start-up order
  // between source files can expose it half filled.
  return masks;
}();

// The PrinterData flags 4097-4128, bit d - 4097. The table has 33 rows: 4126
// stands once more after 4107, which is what the second PrinterData group
// indexes by position.
constexpr auto kPrinterMasks = [] {
  // The size is the sum of the three steps below: 11 rows, 1 repeated row and 21 rows. It must be
  // kept in step with them. One row too many would write outside the array, which stops the
  // compilation, but one too few would pass unnoticed here and leave a last entry that the loops
  // never set.
  std::array<BitMaskEntry, 33> masks{};
  // The bit comes from the id and never from the position in the table, so the repeated row
  // carries the same mask as the regular one. 4097 gives 1, 4107 gives 1 << 10 and 4128 gives
  // 0x80000000. Ids outside 4097-4128 would shift by a negative count or by 32 and more, which is
  // not allowed in a constant expression, so such a call in this initialiser does not compile.
  auto row = [](WORD id) { return BitMaskEntry{id, DWORD{1} << (id - 4097)}; };
  // The position is counted apart from the id because the two drift apart: up to row 10 the
  // position equals id - 4097, and after the repeated row it is one ahead. It stands at 11 after
  // the first loop, at 12 after the single row and at 33 at the end.
  std::size_t n = 0;
  // Fills rows 0 to 10. Here position and bit number agree, so the second group, which reads by
  // position, gets the plain bits 0 to 10 for ids 4609 to 4619.
  for (WORD id = 4097; id <= 4107; ++id) masks[n++] = row(id);
  // Row 11, with mask 1 << 29 = 0x20000000. For 4126 itself the repeat has no effect, because
  // sst_GetBitMask keeps one entry per id and both hold the same mask. Its effect is on the second
  // group: it supplies the mask of 4620 and pushes the following rows down by one. Removing it as
  // a duplicate would silently give 4620 and the 20 ids after it other bits in the word at 2988.
  masks[n++] = row(4126);
  // Fills rows 12 to 32, each one place later than its bit number: 4108 is row 12 with bit 11, and
  // 4128 is row 32 with bit 31. 4126 is met again in its regular turn, at row 30. The loop must
  // not skip it, or 4640 would move from the mask of 4127 to that of 4128.
  for (WORD id = 4108; id <= 4128; ++id) masks[n++] = row(id);
  // The finished table is not in id order, since 4126 stands between 4107 and 4108. A binary
  // search must not run on it directly; sst_GetBitMask first sorts a merged copy. Sorting this
  // array itself would destroy the positions that the next table relies on.
  return masks;
}();

// The PrinterData flags 4609-4640 take the mask at row d - 4609 of the table
// above. So 4620 and 4639 both have bit 29 of their word and bit 31 stays
// unused; stored printer data depends on this, so it stays as it is.
constexpr auto kPrinterMasks2 = [] {
  // One entry for each row of kRange4609. The source table has 33 rows, so its last one, 4128 with
  // bit 31, is never read from here, which is why no id of this group has the top bit. The size
  // may not grow beyond 33, because each index is also used on kPrinterMasks.
  std::array<BitMaskEntry, 32> masks{};
  // The index is both the distance from 4609 and the row read in kPrinterMasks. For that read
  // kPrinterMasks has to be a constant defined earlier in the file, so the order of the two
  // definitions matters.
  for (std::size_t i = 0; i < masks.size(); ++i) {
    // Only the mask is taken over; the id is the group's own. 4609 reads row 0 and gets 1. 4621
    // reads row 12, which belongs to 4108, and gets 1 << 11 = 0x800. Replacing the read by a shift
    // of i would give 4621 the bit 12 that belongs to 4622, and stored words would be read one
    // flag off from there on. Since 4620 and 4639 share word and bit, writing one through its mask
    // changes what the other reads.
    masks[i] = {static_cast<WORD>(4609 + i), kPrinterMasks[i].mask};
  }
  // These ids ascend from 4609 to 4640 and occur once each, although two masks are equal.
  // Duplicates are dropped by id in sst_GetBitMask and not by mask, so 4620 and 4639 both survive
  // the merge and both can be found.
  return masks;
}();
// Index 11 is id 4620 and index 30 is id 4639. The check fails at compile time if the repeated row
// is taken out of kPrinterMasks: row 11 would then be 4108 with bit 11 and row 30 would be 4127
// with bit 30. It covers these two entries only, so a change that moves other rows has to be
// compared by hand with the masks already in use.
static_assert(kPrinterMasks2[11].mask == (DWORD{1} << 29) &&
              kPrinterMasks2[30].mask == (DWORD{1} << 29));

}  // namespace

// The span refers to constant data that lives as long as the program, so callers may keep it and
// have nothing to free. sst_LookupValue stops at the first range whose bounds hold the id, which
// makes the bounds part of the result: 289 lies within 257-303 but has no row and gives
// DMA_STATUS_FAILED, while 26 lies in no range and gives DMA_STATUS_NO_RANGE. The ranges do not
// overlap, so their order affects only the search time. A row added outside its range's bounds
// would never be found.
std::span<const ValueRange> sst_ValueRanges() { return kRanges; }
// Covers 1281-1376 and carries no word offset, so the caller needs the row from sst_LookupValue as
// well. All three mask functions return the same span type whatever the length of their array,
// which lets sst_GetBitMask walk them in one loop.
std::span<const BitMaskEntry> sst_DevmodeBitMasks() { return kDevmodeMasks; }
// Gives 33 entries for 32 ids, with 4126 twice and out of order. Code that uses the span directly
// must not take its length as the number of flags, nor a position as a bit number.
std::span<const BitMaskEntry> sst_PrinterBitMasks() { return kPrinterMasks; }
// The last of the tables merged by sst_GetBitMask: 96 + 33 + 32 = 161 entries, of which 160 remain
// once the second 4126 is dropped. No id occurs in two of the tables, so the rule that the first
// table wins decides nothing with the present data; it would matter if a new table reused an id.
// The merge happens on the first lookup and is kept, which works because these arrays are
// constants and cannot change afterwards.
std::span<const BitMaskEntry> sst_PrinterBitMasks2() { return kPrinterMasks2; }
