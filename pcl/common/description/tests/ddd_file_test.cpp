// Loading description files: version text, extension, companion, cursor,
// index walks and record location, and damaged files failing cleanly.
#include "ddd_fixture.h"
#include "description/ddd_internal.h"
#include "ddmid.h"

#include <cstring>
#include <algorithm>
#include <functional>
#include <iterator>
#include <string_view>
#include <thread>

namespace {

using ddd_testing::DescriptionTest;
using ddd_testing::Header;

// The three numbers are compared only when status is 0, so the zeros in the failing rows are mere
// fillers.
struct VersionCase {
  const char* text;
  WORD status;
  WORD major, minor, build;
};

// Each part ends at the first character that is not a digit, and major and minor must both be
// ended that way before the text runs out. V:2.1 therefore fails, since the text stops inside
// minor, while build may end with the text. In a:b:1.2.3 the b ends major, the second colon ends
// minor, and 1 is left as the build.
TEST(DddVersionText, ParsesTheNumbersAfterTheFirstColon) {
  // clang-format off
  const VersionCase cases[] = {
      {"V:2.1.7", 0, 2, 1, 7},
      {"Version:2.0.5", 0, 2, 0, 5},
      {"a:b:1.2.3", 0, 0, 0, 1},          // the first colon counts: b and : are separators
      {"V:x.y.z", 0, 0, 0, 0},            // parts without digits are 0
      {"V:1.2.65535", 0, 1, 2, 65535},
      {"V:1.2.3 beta", 0, 1, 2, 3},
      {"V:65537.0.0", 0, 1, 0, 0},        // major accumulates modulo 65536
      {"Version 2.1.7", 1, 0, 0, 0},      // no ':'
      {"V:", 1, 0, 0, 0},                 // nothing after ':'
      {"V:2", 1, 0, 0, 0},                // ends among major digits
      {"V:2.", 1, 0, 0, 0},               // ends after a separator
      {"V:2.1", 1, 0, 0, 0},
      {"V:2.1.", 1, 0, 0, 0},
      {"V:256.0.0", 1, 0, 0, 0},
      {"V:1.256.0", 1, 0, 0, 0},
      {"V:1.2.65536", 1, 0, 0, 0},
      {"V:1.2.99999999999", 1, 0, 0, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    // None of the cases expects 99, so a successful parse that left one of the three outputs
    // unwritten would show up below.
    WORD major = 99, minor = 99, build = 99;
    EXPECT_EQ(ddd_ParseVersionText(c.text, &major, &minor, &build), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(major, c.major) << c.text;
      EXPECT_EQ(minor, c.minor) << c.text;
      EXPECT_EQ(build, c.build) << c.text;
    }
  }
  WORD a, b, c;
  EXPECT_EQ(ddd_ParseVersionText(nullptr, &a, &b, &c), DDD_FAILED);
}

TEST(DddVersionText, BigEndianFormatAndPackedVersion) {
  // The most significant byte comes first: 5 * 256 is 0x500. The record and index fields patched
  // by Put32 further down run the other way round.
  const BYTE bytes[] = {0x00, 0x00, 0x05, 0x00};
  DWORD value = 0;
  EXPECT_EQ(ddd_ReadBigEndian32(bytes, &value), DDD_OK);
  EXPECT_EQ(value, 0x500u);
  EXPECT_EQ(ddd_ReadBigEndian32(nullptr, &value), DDD_FAILED);
  // Major fills the top byte, minor the next one and build the low 16 bits, so packed versions
  // compare in the order of their parts.
  EXPECT_EQ(ddd_PackVersion(2, 1, 7), 0x02010007u);
  EXPECT_EQ(ddd_PackVersion(255, 255, 65535), 0xFFFFFFFFu);
}

// Shared by most tests here, with details they rely on: paper ids 9 and 1 differ from their
// positions 1 and 2, the setting lists its options as a label, a bare position and a label, and
// Spare is option 3 by position alone.
const std::string kRecords = R"(
pairs:
  - {id: 4, first: [2100, 2970], second: [2100, 2970]}
papers:
  - {id: 9, name: A4, size: 4, printable: 4, margins: 4}
  - {id: 1, name: Letter, size: 4, printable: 4, margins: 4}
document_settings:
  - {id: 8, name: Paper Size, style: 2, default: 2, options: [a4, 3, letter]}
document_options:
  - {label: a4, name: A4, link: {kind: 10, id: 9}, value: {short: 9}}
  - {label: letter, name: Letter, link: {kind: 10, id: 1}, value: {short: 1}}
  - {name: Spare, value: {short: 0}}
printer_options:
  - {name: one}
  - {name: two}
)";

class DddFileTest : public DescriptionTest {
 protected:
  // Reads the u16 id of the record at the cursor of file.
  static WORD IdAtCursor(DescriptionFile* file) {
    // The cursor must stand at the start of a record, where the id follows 4 other bytes. Reading
    // it leaves the cursor 6 bytes further on, so a second call without a new locate would read
    // something else.
    WORD id = 0;
    EXPECT_EQ(ddd_Skip(file, 4), DDD_OK);
    EXPECT_EQ(ddd_ReadU16(file, &id), DDD_OK);
    return id;
  }
};

TEST_F(DddFileTest, ExtensionIsComparedWithoutCase) {
  dddc::Output out = Compile(Header() + kRecords);
  struct {
    const char16_t* name;
    WORD status;
  } cases[] = {{u"TEST.DDD", 0}, {u"test.ddd", 0}, {u"Test.DdD", 0},
               {u"TEST.DAT", 1}, {u"TEST", 1},     {u"TEST.DDDX", 1}};
  for (const auto& c : cases) {
    std::u16string path = Install(out, c.name);
    EXPECT_EQ(Open(path), c.status) << std::string(path.begin(), path.end());
    // Also runs after the refused names, so closing a pair that never opened has to be harmless,
    // and the next case starts with empty files.
    ddd_ClosePair(&model, &companion);
  }
  EXPECT_EQ(ddd_OpenDescription(nullptr, &model, &companion), DDD_FAILED);
  EXPECT_EQ(ddd_OpenDescription(u"C:\\Drivers\\TEST.DDD", nullptr, &companion), DDD_FAILED);
  EXPECT_EQ(ddd_OpenDescription(u"C:\\Drivers\\MISSING.DDD", &model, &companion), DDD_FAILED);
  // A failed open leaves the model unloaded, so callers can test loaded instead of remembering the
  // status.
  EXPECT_EQ(model.loaded, nullptr);
}

TEST_F(DddFileTest, OpensModelAndCompanionWithTheirOwnVersions) {
  std::string source =
      "header: {version: \"M V:2.1.7\", format: 0x600, model: Model}\n"
      "companion: {name: TEST.DDC, version: \"C V:3.4.5\", format: 0x400}\n" +
      kRecords;
  ASSERT_EQ(Open(source), DDD_OK);
  EXPECT_EQ(model.fileKind, DDD_FILE_MODEL);
  EXPECT_EQ(companion.fileKind, DDD_FILE_COMPANION);
  EXPECT_EQ(model.packedVersion, ddd_PackVersion(2, 1, 7));
  EXPECT_EQ(companion.packedVersion, ddd_PackVersion(3, 4, 5));
  EXPECT_EQ(model.formatNumber, 0x600u);
  EXPECT_EQ(companion.formatNumber, 0x400u);
  // The global number is the model's 0x600; the companion's 0x400 stays in its own file object.
  EXPECT_EQ(ddd_GetFormatNumber(), 0x600u);
  EXPECT_EQ(companion.owner, &model);
  // A pair has a single cache, reached from both files. Closing the pair therefore has to clear
  // both pointers, which is checked below.
  EXPECT_EQ(companion.cache, model.cache);

  DescriptionRecord* record = nullptr;
  ASSERT_EQ(ddd_ReadHeader(&model, &record), DDD_OK);
  auto* header = static_cast<HeaderRecord*>(record);
  EXPECT_EQ(header->kind, 1);
  EXPECT_EQ(std::u16string(header->modelName), u"Model");
  EXPECT_EQ(std::u16string(header->companionName), u"TEST.DDC");
  EXPECT_EQ(header->formatNumber, 0x600u);
  EXPECT_EQ(ddd_FreeRecord(&record, -1), DDD_OK);
  // Freeing goes through the address of the pointer so that it can be set to null, and no stale
  // record is left behind.
  EXPECT_EQ(record, nullptr);

  EXPECT_EQ(ddd_ClosePair(&model, &companion), DDD_OK);
  EXPECT_EQ(model.loaded, nullptr);
  EXPECT_EQ(model.cache, nullptr);
  EXPECT_EQ(companion.cache, nullptr);
  // Closing again, or a file never loaded, answers 1.
  EXPECT_EQ(ddd_CloseFile(&model), DDD_FAILED);
  EXPECT_EQ(ddd_CloseFile(nullptr), DDD_FAILED);
}

TEST_F(DddFileTest, RecordsOfTheCompanionAreFoundThroughTheModelIndex) {
  // The key companion: 1 stores pair 4 in the companion file, while its index entry remains in the
  // model.
  std::string source = Header(0x500, true) + R"(
pairs:
  - {id: 4, first: [1, 2], second: [3, 4], companion: 1}
  - {id: 5, first: [5, 6], second: [7, 8]}
)";
  ASSERT_EQ(Open(source), DDD_OK);
  WORD selector = 0;
  ASSERT_EQ(
      ddd_LocateRecord(DDD_BY_ID, &model, &companion, DDD_FILE_MODEL, DDD_KIND_PAIR, 4, &selector),
      DDD_OK);
  // The selector tells the caller which of the two files now has its cursor on the record. Reading
  // from the other one would give unrelated bytes.
  EXPECT_EQ(selector, DDD_FILE_COMPANION);
  EXPECT_EQ(IdAtCursor(&companion), 4);
  // The companion is named as the starting file here, yet position 2 is still looked up in the
  // model's index and the selector ends up as the model.
  ASSERT_EQ(ddd_LocateRecord(DDD_BY_POSITION, &model, &companion, DDD_FILE_COMPANION, DDD_KIND_PAIR,
                             2, &selector),
            DDD_OK);
  EXPECT_EQ(selector, DDD_FILE_MODEL);
  EXPECT_EQ(IdAtCursor(&model), 5);
}

TEST_F(DddFileTest, ModelWithoutCompanionIsUsable) {
  dddc::Output out = Compile(Header() + kRecords);
  // Point the first paper's index entry at a companion the model lacks.
  out.model[out.modelLayout.index[8] + 4 + 2] = DDD_FILE_COMPANION;
  ASSERT_EQ(Open(Install(out)), DDD_OK);
  EXPECT_EQ(companion.loaded, nullptr);
  EXPECT_EQ(companion.fileKind, DDD_FILE_COMPANION);
  WORD selector = 0;
  // The entry exists but its file is not loaded, which gives DDD_FAILED and not DDD_NOT_FOUND.
  // Paper 1, held by the model itself, can still be reached.
  EXPECT_EQ(
      ddd_LocateRecord(DDD_BY_ID, &model, &companion, DDD_FILE_MODEL, DDD_KIND_PAPER, 9, &selector),
      DDD_FAILED);
  EXPECT_EQ(
      ddd_LocateRecord(DDD_BY_ID, &model, &companion, DDD_FILE_MODEL, DDD_KIND_PAPER, 1, &selector),
      DDD_OK);
  EXPECT_EQ(selector, DDD_FILE_MODEL);
}

TEST_F(DddFileTest, CursorStaysInsideTheFile) {
  ASSERT_EQ(Open(Header() + kRecords), DDD_OK);
  BYTE b[8];
  // The end of the file is a valid position although no byte can be read there; one step further
  // is refused and leaves the cursor where it was.
  EXPECT_EQ(ddd_Seek(&model, DDD_SEEK_SET, model.size), DDD_OK);
  EXPECT_EQ(ddd_Read(&model, b, 1), DDD_FAILED);
  EXPECT_EQ(ddd_Seek(&model, DDD_SEEK_SET, model.size + 1), DDD_FAILED);
  EXPECT_EQ(model.cursor, model.size);
  EXPECT_EQ(ddd_Seek(&model, DDD_SEEK_SET, model.size - 4), DDD_OK);
  // In 32 bits, size - 4 + 0xFFFFFFFF wraps round to size - 5, which looks like a position inside
  // the file. The seek has to notice the overflow instead of checking only the sum.
  EXPECT_EQ(ddd_Seek(&model, DDD_SEEK_ADD, 0xFFFFFFFF), DDD_FAILED);
  // Only 4 bytes are left. The refused read must not move the cursor, or the 4-byte read after it
  // would fail as well.
  EXPECT_EQ(ddd_Read(&model, b, 8), DDD_FAILED);
  EXPECT_EQ(ddd_Read(&model, b, 4), DDD_OK);
  EXPECT_EQ(ddd_Read(&model, nullptr, 4), DDD_FAILED);
  EXPECT_EQ(ddd_Read(&model, b, 0), DDD_FAILED);
  // Added to the start of the attribute area, this offset would wrap round to a small position,
  // just like the seek above.
  EXPECT_EQ(ddd_SeekAttributes(&model, 0xFFFFFFF0), DDD_FAILED);
  DescriptionFile empty{};
  // With nothing loaded even position 0 is refused, although it equals the size of a zeroed file
  // object.
  EXPECT_EQ(ddd_Seek(&empty, DDD_SEEK_SET, 0), DDD_FAILED);
  EXPECT_EQ(ddd_Read(&empty, b, 1), DDD_FAILED);
  EXPECT_EQ(ddd_CountRecords(&empty, DDD_KIND_PRINTER_SETTING), 0);
}

TEST_F(DddFileTest, IndexWalks) {
  ASSERT_EQ(Open(Header() + kRecords), DDD_OK);
  EXPECT_EQ(ddd_CountRecords(&model, DDD_KIND_PAPER), 2);
  EXPECT_EQ(ddd_CountRecords(&model, DDD_KIND_DOCUMENT_OPTION), 3);
  EXPECT_EQ(ddd_CountRecords(&model, DDD_KIND_DEVICE_QUERY), 0);
  // The header is a record but has no index, so it counts as 0, the same as a kind without
  // records.
  EXPECT_EQ(ddd_CountRecords(&model, DDD_KIND_HEADER), 0);
  EXPECT_EQ(ddd_SeekKindIndex(&model, DDD_KIND_DESCRIPTION, 4), DDD_NOT_FOUND);

  // Kinds 13 and 14 are numbered by position.
  for (WORD position = 1; position <= 3; ++position) {
    ASSERT_EQ(ddd_FindIndexEntryByPosition(&model, DDD_KIND_DOCUMENT_OPTION, position), DDD_OK);
    // Finding an entry leaves the cursor at its start, where a one-byte file selector comes before
    // the two-byte id.
    BYTE selector = 0;
    WORD id = 0;
    ddd_ReadU8(&model, &selector);
    ddd_ReadU16(&model, &id);
    EXPECT_EQ(id, position);
  }
  // There are two printer options, so 3 is merely absent, whereas 0 is an invalid argument because
  // positions begin at 1.
  EXPECT_EQ(ddd_FindIndexEntryByPosition(&model, DDD_KIND_PRINTER_OPTION, 3), DDD_NOT_FOUND);
  EXPECT_EQ(ddd_FindIndexEntryByPosition(&model, DDD_KIND_PRINTER_OPTION, 0), DDD_FAILED);
  EXPECT_EQ(ddd_FindIndexEntryById(&model, DDD_KIND_PAPER, 1), DDD_OK);
  // Paper 2 is missing although a second paper exists: this search goes by id, and the papers have
  // the ids 9 and 1.
  EXPECT_EQ(ddd_FindIndexEntryById(&model, DDD_KIND_PAPER, 2), DDD_NOT_FOUND);
  EXPECT_EQ(ddd_FindIndexEntryById(&model, DDD_KIND_DEVICE_QUERY, 1), DDD_NOT_FOUND);
}

TEST_F(DddFileTest, LocatesRecordsAndOptions) {
  ASSERT_EQ(Open(Header() + kRecords), DDD_OK);
  struct {
    // The option counts from 1 within the setting's own list, and foundId is the id expected at
    // the cursor. The list [a4, 3, letter] resolves to the document options 1, 3 and 2, which is
    // why option 2 finds id 3.
    WORD kind, id, option, status, foundId;
    // clang-format off
  } cases[] = {
      {DDD_KIND_PAPER, 9, 0, 0, 9},   // option 0 is the record itself
      {DDD_KIND_PAPER, 9, 1, 1, 0},   // options exist only for settings
      {DDD_KIND_DOCUMENT_SETTING, 8, 0, 0, 8},
      {DDD_KIND_DOCUMENT_SETTING, 8, 1, 0, 1},    // the first option number is the option a4
      {DDD_KIND_DOCUMENT_SETTING, 8, 2, 0, 3},
      {DDD_KIND_DOCUMENT_SETTING, 8, 3, 0, 2},
      {DDD_KIND_DOCUMENT_SETTING, 8, 4, 2, 0},    // past the option count
      {DDD_KIND_DOCUMENT_SETTING, 9, 1, 2, 0},    // no such setting
  };
  // clang-format on
  for (const auto& c : cases) {
    WORD selector = 0;
    EXPECT_EQ(ddd_LocateRecordOrOption(&model, &companion, DDD_FILE_MODEL, c.kind, c.id, c.option,
                                       &selector),
              c.status)
        << c.kind << "/" << c.id << "/" << c.option;
    // The cursor is read only after success, since a failed search gives no record to read from.
    if (c.status == 0) {
      EXPECT_EQ(selector, DDD_FILE_MODEL);
      EXPECT_EQ(IdAtCursor(&model), c.foundId);
    }
  }
  WORD selector = 0;
  EXPECT_EQ(ddd_LocateRecord(DDD_BY_POSITION, &model, &companion, DDD_FILE_MODEL, DDD_KIND_PAPER, 3,
                             &selector),
            DDD_NOT_FOUND);
  EXPECT_EQ(ddd_LocateRecord(DDD_BY_ID, nullptr, &companion, DDD_FILE_MODEL, DDD_KIND_PAPER, 9,
                             &selector),
            DDD_FAILED);
}

TEST_F(DddFileTest, FormatNumberOfTheLastSuccessfulOpenStays) {
  ASSERT_EQ(Open(Header(0x700) + kRecords), DDD_OK);
  ddd_ClosePair(&model, &companion);
  EXPECT_EQ(ddd_GetFormatNumber(), 0x700u);
  // A pair whose companion is missing fails and leaves the number alone.
  dddc::Output out = Compile(Header(0x300, true) + kRecords);
  // With its name cleared, the companion is not installed. The model alone could be read and
  // carries 0x300, so the 0x700 still seen below shows that the number changes only when the whole
  // pair has opened.
  out.companionName.clear();
  EXPECT_EQ(Open(Install(out)), DDD_FAILED);
  EXPECT_EQ(model.loaded, nullptr);
  EXPECT_EQ(companion.loaded, nullptr);
  EXPECT_EQ(ddd_GetFormatNumber(), 0x700u);
}

// Damaged files: every one fails to open, leaves nothing loaded and reads
// nothing outside its bytes (the sanitizers watch).
struct Damage {
  const char* name;
  std::function<void(dddc::Output&)> apply;
};

// Can shorten but not grow the data: a plain resize past the end would append zeros and make a
// different kind of damage.
void Truncate(std::vector<std::uint8_t>& b, std::size_t size) {
  b.resize(std::min(b.size(), size));
}
// Writes the low byte first, at any alignment. The 4 bytes from at on must already exist, because
// nothing here extends the vector.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST_F(DddFileTest, DamagedFilesFailCleanly) {
  const std::string source = Header(0x500, true) + R"(
attributes:
  named_texts: [one, two]
pairs:
  - {id: 4, first: [1, 2], second: [3, 4]}
  - {id: 5, first: [1, 2], second: [3, 4], companion: 1}
document_options:
  - {name: A}
)";
  // Gives the offset of a kind's index block in the file. The blocks follow the order of this list
  // and not that of the kind numbers: 17 stands fifth, right after 6. A kind outside the list
  // gives 0.
  auto indexOf = [](const dddc::Layout& l, WORD kind) {
    const WORD order[21] = {3,  4,  5,  6,  17, 7,  8,  9,  10, 11, 12,
                            13, 14, 15, 16, 18, 19, 20, 21, 22, 23};
    for (int i = 0; i < 21; ++i) {
      if (order[i] == kind) return l.index[i];
    }
    return 0u;
  };
  // The patches rely on this layout: an index has 6 leading bytes with its count in the last two,
  // then 7-byte entries made of a selector byte, a two-byte id and a four-byte offset. Setting
  // byte 5 to 0xFF raises the high half of the count, so 2 entries become 0xFF02, or 65282.
  std::vector<Damage> cases = {
      {"empty model", [](dddc::Output& o) { o.model.clear(); }},
      {"model cut in its header", [](dddc::Output& o) { Truncate(o.model, 100); }},
      {"model cut after its header", [](dddc::Output& o) { Truncate(o.model, 224); }},
      {"model cut in its attributes",
       [](dddc::Output& o) { Truncate(o.model, o.modelLayout.attributesEnd - 3); }},
      {"model cut at its directory",
       [](dddc::Output& o) { Truncate(o.model, o.modelLayout.directory + 10); }},
      {"model cut in an index",
       [&](dddc::Output& o) { Truncate(o.model, indexOf(o.modelLayout, 17) + 8); }},
      {"model cut at its records",
       [](dddc::Output& o) { Truncate(o.model, o.modelLayout.records[0].offset); }},
      {"companion cut in its attributes",
       [](dddc::Output& o) { Truncate(o.companion, o.companionLayout.attributesEnd - 1); }},
      {"companion cut at its records",
       [](dddc::Output& o) { Truncate(o.companion, o.companionLayout.records[0].offset + 3); }},
      {"attribute length past the end", [](dddc::Output& o) { Put32(o.model, 224, 0x7FFFFFF0); }},
      {"attribute length too short", [](dddc::Output& o) { Put32(o.model, 224, 8); }},
      {"directory entry past the end",
       [](dddc::Output& o) {
         // The offset of the first directory entry lies 3 bytes into it, after 6 leading bytes.
         // One past the size is the smallest value a seek refuses, since the size itself is still
         // a valid position.
         Put32(o.model, o.modelLayout.directory + 6 + 3, o.model.size() + 1);
       }},
      {"index count too large",
       [&](dddc::Output& o) { o.model[indexOf(o.modelLayout, 17) + 5] = 0xFF; }},
      {"index entry offset past the end",
       [&](dddc::Output& o) { Put32(o.model, indexOf(o.modelLayout, 17) + 6 + 3, 0xFFFFFFFF); }},
      {"companion entry offset past the companion",
       [&](dddc::Output& o) {
         // Steps over the first entry, 7 bytes, to the offset of pair 5, which the companion
         // holds. The new value is the companion's exact end, where no byte of a record is left.
         Put32(o.model, indexOf(o.modelLayout, 17) + 6 + 7 + 3,
               static_cast<std::uint32_t>(o.companion.size()));
       }},
      {"missing companion", [](dddc::Output& o) { o.companionName.clear(); }},
      {"version text without ':'",
       [](dddc::Output& o) { std::memcpy(&o.model[64], "T V1.0.0", 9); }},
      {"companion version without ':'",
       [](dddc::Output& o) { std::memcpy(&o.companion[64], "C V1.2.3", 9); }},
      {"version text without terminator",
       [](dddc::Output& o) { std::memset(&o.model[64], '1', 24); }},
      {"model name without terminator",
       [](dddc::Output& o) { std::memset(&o.model[96], 'M', 64); }},
      {"companion name with a folder",
       [](dddc::Output& o) { std::memcpy(&o.model[160], "SUB\\TEST.DDC", 13); }},
      {"companion name climbing up",
       [](dddc::Output& o) { std::memcpy(&o.model[160], "..\\TEST.DDC", 12); }},
      {"text length past the area",
       [](dddc::Output& o) {
         // Item 36 [one, two] is followed by the empty texts 37 and 38: its
         // first text length starts 16 bytes before the area's end.
         o.model[o.modelLayout.attributesEnd - 16 + 1] = 0xFF;
       }},
  };
  for (auto& c : cases) {
    // Compiled afresh for each case, so that damage does not add up and hide which change made the
    // open fail.
    dddc::Output out = Compile(source);
    c.apply(out);
    // Which failing status comes back is left open; what counts is that the open fails and neither
    // file nor cache stays behind.
    EXPECT_NE(Open(Install(out)), DDD_OK) << c.name;
    EXPECT_EQ(model.loaded, nullptr) << c.name;
    EXPECT_EQ(model.cache, nullptr) << c.name;
    EXPECT_EQ(companion.loaded, nullptr) << c.name;
    // Without this, the case that installs no companion would find the file left by the case
    // before it and open.
    std::filesystem::remove(ctl::HostPath(u"C:\\Drivers\\TEST.DDC"));
  }
}

// The model name in the header of an open file; empty when unreadable.
std::u16string ModelName(DescriptionFile* file) {
  DescriptionRecord* record = nullptr;
  if (ddd_ReadHeader(file, &record) != DDD_OK) return {};
  // The name belongs to the record, so it is copied out before the record is freed.
  std::u16string name(static_cast<HeaderRecord*>(record)->modelName);
  ddd_FreeRecord(&record, -1);
  return name;
}

TEST_F(DddFileTest, AnOpenPairLendsItsBytesOnlyToLoadsOfItsScope) {
  const std::string records = R"(
pairs:
  - {id: 4, first: [1, 2], second: [3, 4], companion: 1}
)";
  ASSERT_EQ(Open(Header(0x500, true) + records), DDD_OK);
  // The files change on disk after the pair was read.
  std::string other = Header(0x500, true) + records;
  // Both texts are 11 characters long, so the new file has the same size as the old one and a
  // change in length cannot give it away.
  other.replace(other.find("model: Test"), 11, "model: Else");
  const std::u16string path = Install(Compile(other));

  DescriptionFile again{}, againCompanion{};
  auto openAgain = [&] { return ddd_OpenDescription(path.c_str(), &again, &againCompanion); };
  // The first pair is open, but no share exists yet, so this load goes by what the disk holds now.
  ASSERT_EQ(openAgain(), DDD_OK);
  EXPECT_EQ(ModelName(&again), u"Else");
  ddd_ClosePair(&again, &againCompanion);
  {
    // While this object lives, loads on this thread take the pair's bytes in place of the newer
    // files on disk.
    const DescriptionShare share(&model, &companion);
    ASSERT_EQ(openAgain(), DDD_OK);
    EXPECT_EQ(again.data, model.data);
    EXPECT_EQ(againCompanion.data, companion.data);
    EXPECT_EQ(ModelName(&again), u"Test");
    // A cache of its own: the lender's stays the lender's.
    EXPECT_NE(again.cache, model.cache);
    EXPECT_EQ(againCompanion.cache, again.cache);
    // Another thread is not in the scope and reads the file.
    std::u16string elsewhere;
    // Joined inside the block, so the share is active during the whole load, and elsewhere is
    // complete before it is checked.
    std::thread([&] {
      DescriptionFile m{}, c{};
      if (ddd_OpenDescription(path.c_str(), &m, &c) == DDD_OK) elsewhere = ModelName(&m);
      ddd_ClosePair(&m, &c);
    }).join();
    EXPECT_EQ(elsewhere, u"Else");
    // The taker keeps the bytes after the lender closed.
    EXPECT_EQ(ddd_ClosePair(&model, &companion), DDD_OK);
  }
  // The lender is closed and the share has ended, yet the old name is still readable: the taker
  // itself keeps the bytes alive.
  EXPECT_EQ(ModelName(&again), u"Test");
  DescriptionRecord* record = nullptr;
  // A record the companion holds, read from the bytes it took.
  EXPECT_EQ(ddd_GetRecord(0, &again, &againCompanion, DDD_KIND_PAIR, 4, 0, &record), DDD_OK);
  // A failed expectation does not stop the test, so the record may be null at this point.
  if (record != nullptr) ddd_FreeRecord(&record, -1);
  EXPECT_EQ(ddd_ClosePair(&again, &againCompanion), DDD_OK);
  // Out of the scope again, a load reads the file.
  ASSERT_EQ(openAgain(), DDD_OK);
  EXPECT_EQ(ModelName(&again), u"Else");
  ddd_ClosePair(&again, &againCompanion);
}

// The bytes of a file of the driver directory.
std::vector<std::uint8_t> ReadDriverFile(const char16_t* name) {
  // Opened as binary so that no byte is translated. A file that cannot be opened gives an empty
  // vector and no error.
  std::ifstream in(ctl::HostPath(std::u16string(ddd_testing::kDriverDir) + name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first number of pair 4, which the companion holds; 0 when unreadable.
WORD PairFirst(DescriptionFile* model, DescriptionFile* companion) {
  DescriptionRecord* record = nullptr;
  if (ddd_GetRecord(0, model, companion, DDD_KIND_PAIR, 4, 0, &record) != DDD_OK) return 0;
  // Taken out before the free, because the pair is part of the record's memory.
  const WORD first = static_cast<PairRecord*>(record)->first.a;
  ddd_FreeRecord(&record, -1);
  return first;
}

// A pair opened once and changed on disk before the next open: that open
// reads what the files hold now, whether the first pair is still open or
// closed, and unchanged files open as they did.
TEST_F(DddFileTest, AFileChangedBetweenTwoOpensIsSeenByTheSecond) {
  const std::string source = Header(0x500, true) + R"(
pairs:
  - {id: 4, first: [1, 2], second: [3, 4], companion: 1}
)";
  // Swaps the first occurrence of from, which must be present in the source, and compiles both
  // files. Each case writes just one of them, so the other file on disk stays as it was.
  const auto replaced = [&](const char* from, const char* to) {
    std::string changed = source;
    changed.replace(changed.find(from), std::strlen(from), to);
    return Compile(changed);
  };
  // modelName and pairFirst are read only when status is DDD_OK, which is why the failing rows can
  // leave them null and 0.
  struct Case {
    const char* name;
    std::function<void()> change;
    WORD status;
    const char16_t* modelName;
    WORD pairFirst;
  };
  const Case cases[] = {
      {"unchanged", [] {}, DDD_OK, u"Test", 1},
      {"model renamed, same size",
       [&] { WriteFile(u"C:\\Drivers\\TEST.DDD", replaced("model: Test", "model: Else").model); },
       DDD_OK, u"Else", 1},
      {"companion's pair changed, same size",
       [&] {
         // Pair 4 lives in the companion, so rewriting that file alone changes the number from 1
         // to 7 while the model file keeps its content.
         WriteFile(u"C:\\Drivers\\TEST.DDC", replaced("first: [1, 2]", "first: [7, 2]").companion);
       },
       DDD_OK, u"Test", 7},
      {"model cut short",
       [&] {
         std::vector<std::uint8_t> bytes = ReadDriverFile(u"TEST.DDD");
         bytes.resize(bytes.size() - 8);
         WriteFile(u"C:\\Drivers\\TEST.DDD", bytes);
       },
       DDD_FAILED, nullptr, 0},
      {"companion cut short",
       [&] {
         std::vector<std::uint8_t> bytes = ReadDriverFile(u"TEST.DDC");
         bytes.resize(bytes.size() / 2);
         WriteFile(u"C:\\Drivers\\TEST.DDC", bytes);
       },
       DDD_FAILED, nullptr, 0},
      {"companion's version cut short",
       [&] {
         std::vector<std::uint8_t> bytes = ReadDriverFile(u"TEST.DDC");
         const std::string_view version = "V:1.2.3";
         auto at = std::search(bytes.begin(), bytes.end(), version.begin(), version.end());
         // Inside a lambda this leaves only the lambda and not the test; the open that follows
         // then fails its own check on an unchanged file.
         ASSERT_NE(at, bytes.end());
         // Index 5 of V:1.2.3 is the second dot. Ending the text there stops the parser inside
         // minor, so the version is refused although the file keeps its size.
         at[5] = 0;  // "V:1.2"
         WriteFile(u"C:\\Drivers\\TEST.DDC", bytes);
       },
       DDD_FAILED, nullptr, 0},
      {"companion removed",
       [] { std::filesystem::remove(ctl::HostPath(u"C:\\Drivers\\TEST.DDC")); }, DDD_FAILED,
       nullptr, 0},
  };
  for (const bool firstStaysOpen : {false, true}) {
    for (const Case& c : cases) {
      const std::string name = std::string(c.name) + (firstStaysOpen ? ", first open" : "");
      // Writes both files anew for each case, which undoes the change made by the one before, a
      // removed companion included.
      ASSERT_EQ(Open(Install(Compile(source))), DDD_OK) << name;
      ASSERT_EQ(PairFirst(&model, &companion), 1) << name;
      if (!firstStaysOpen) ddd_ClosePair(&model, &companion);
      // Has to come after the first open and read, so that the second open meets files that differ
      // from those already seen.
      c.change();
      DescriptionFile again{}, againCompanion{};
      EXPECT_EQ(ddd_OpenDescription(u"C:\\Drivers\\TEST.DDD", &again, &againCompanion), c.status)
          << name;
      if (c.status == DDD_OK) {
        EXPECT_EQ(ModelName(&again), c.modelName) << name;
        // Reads through the companion as well, so stale bytes in either file of the pair would be
        // noticed.
        EXPECT_EQ(PairFirst(&again, &againCompanion), c.pairFirst) << name;
        EXPECT_EQ(again.packedVersion, ddd_PackVersion(1, 0, 0)) << name;
        EXPECT_EQ(againCompanion.packedVersion, ddd_PackVersion(1, 2, 3)) << name;
      } else {
        EXPECT_EQ(again.loaded, nullptr) << name;
        EXPECT_EQ(againCompanion.loaded, nullptr) << name;
      }
      ddd_ClosePair(&again, &againCompanion);
      if (firstStaysOpen) {
        // The first pair keeps the bytes it read.
        EXPECT_EQ(ModelName(&model), u"Test") << name;
        EXPECT_EQ(PairFirst(&model, &companion), 1) << name;
        ddd_ClosePair(&model, &companion);
      }
    }
  }
}

// Opens of unchanged files share one copy of their bytes, read-only.
TEST_F(DddFileTest, OpensOfUnchangedFilesShareTheirBytes) {
  ASSERT_EQ(Open(Header(0x500, true) + kRecords), DDD_OK);
  DescriptionFile again{}, againCompanion{};
  ASSERT_EQ(ddd_OpenDescription(u"C:\\Drivers\\TEST.DDD", &again, &againCompanion), DDD_OK);
  // Equal pointers and not merely equal content: the second open took the bytes already in memory,
  // without any DescriptionShare.
  EXPECT_EQ(again.data, model.data);
  EXPECT_EQ(againCompanion.data, companion.data);
  // Only the bytes are shared. Each pair has its own cache and cursors, so work on one does not
  // disturb the other.
  EXPECT_NE(again.cache, model.cache);
  EXPECT_EQ(again.packedVersion, model.packedVersion);
  EXPECT_EQ(again.cursor, model.cursor);
  EXPECT_EQ(againCompanion.cursor, companion.cursor);
  EXPECT_EQ(ddd_ClosePair(&model, &companion), DDD_OK);
  // The first pair is closed by now, so the shared bytes have to last until the last pair using
  // them is closed.
  EXPECT_EQ(ModelName(&again), u"Test");
  EXPECT_EQ(ddd_ClosePair(&again, &againCompanion), DDD_OK);
}

}  // namespace
