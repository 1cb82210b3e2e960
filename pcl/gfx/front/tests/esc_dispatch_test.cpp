// DrvEscape's private and standard codes on a device context with a job
// open: what each claims, the sizes each takes (short, long and missing
// blocks), the upload that is ignored once output has begun, and blocks
// whose own heads lie about their size.
#include "esc_fixture.h"

#include "ddmid.h"
#include "description/dm.h"
#include "job/job_life.h"
#include "test_util.h"

#include <platform/win/gdi.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using esctest::Bytes;
using esctest::BytesOf;
using esctest::EscTest;
using esctest::ValueOf;

// A job started, a page drawn: output has begun.
constexpr char kDrawing[] = "StartDoc Escapes\nStartPage\nRect 100 100 500 500 gray 0\n";
// A job started, nothing drawn yet.
constexpr char kStarted[] = "StartDoc Escapes\nStartPage\n";

// The length of a block is part of what these tests check, so the width is spelled out in the
// helper: two bytes here and four from Word32, even where the value is the same.
Bytes Word16(WORD value) { return BytesOf(value); }
Bytes Word32(DWORD value) { return BytesOf(value); }

class Escapes : public EscTest {};

// The answer tells three things apart: 0 for a code that is not claimed, -1 for an input that
// cannot hold a code, and a positive value for a claimed one. That value can carry more than yes,
// as 999 and 4209 do.
TEST_F(Escapes, QueryClaimsTheDriversCodesOnly) {
  Open();
  struct Case {
    const char* name;
    Bytes in;
    LONG answer;
  };
  const Case cases[] = {
      {"copy count reports its largest", Word32(SETCOPYCOUNT), 999},
      {"technology answers the vendor escape", Word32(GETTECHNOLOGY), 4209},
      {"vendor extension always", Word32(4209), 1},
      {"jpeg while the extensions are off", Word32(4210), 0},
      {"set data while the extensions are off", Word32(4216), 0},
      {"page marks", Word32(DRVESC_QUERY_PAGE_MARKS), 1},
      {"paper region", Word32(DRVESC_SET_PAPER_REGION), 1},
      {"driver-side app value", Word32(0x5030), 1},
      {"a hole in the private range", Word32(0x5022), 0},
      {"the code is the low 16 bits", Word32(0x10000 | DRVESC_GET_SETTINGS), 1},
      {"a 16-bit input is enough", Word16(DRVESC_GET_SETTINGS), 1},
      {"one byte cannot hold a code", Bytes{0x02}, -1},
      {"unknown", Word32(0x7777), 0},
  };
  // EXPECT lets the loop go on after a failing row, and the name printed with it tells which row
  // failed.
  for (const Case& c : cases) EXPECT_EQ(Esc(QUERYESCSUPPORT, c.in).answer, c.answer) << c.name;
  EXPECT_EQ(Esc(QUERYESCSUPPORT, nullptr).answer, -1) << "no input";
}

TEST_F(Escapes, AForeignDeviceContextIsNotServed) {
  Pdev* p = Open();
  // One changed character of the tag is enough to make the context foreign to the dispatcher.
  p->trailingTag[0] = 'X';
  // Clearing the last error first means the code checked below can only have been set by the
  // refused call.
  SetLastError(0);
  EXPECT_EQ(Esc(DRVESC_GET_SETTINGS, nullptr, 5376).answer, 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The support query looks at no device context.
  EXPECT_EQ(Query(GETTECHNOLOGY).answer, 4209);
  // The tag is put back so that the context is whole again for whatever the fixture still does
  // with it.
  p->trailingTag[0] = 'V';
  // The size claims 4 bytes while the pointer is null, so a dispatcher that looked at the size
  // alone would read through null.
  EXPECT_EQ(esc_Dispatch(nullptr, QUERYESCSUPPORT, 4, nullptr, 0, nullptr), -1);
}

// Codes with a fixed size: every other size, and a missing block, is
// refused (or, where the protocol says so, ignored) and changes nothing.
TEST_F(Escapes, FixedSizesAreHeldToTheLetter) {
  // Nothing has been drawn, so the sizes are really checked. Within an upload after output has
  // begun, a block of the wrong size is answered with 1 without being looked at, which would hide
  // the refusals.
  Pdev* p = Open(kStarted);
  const Bytes before(gfxtest::BytesOf(p->settings),
                     gfxtest::BytesOf(p->settings) + sizeof p->settings);
  struct Case {
    const char* name;
    DWORD code;
    size_t inSize;  // SIZE_MAX: no input
    ULONG outSize;
    LONG answer;
  };
  // No real block can have this size, so a row can ask for a missing block and still use 0 for one
  // that is present but empty.
  constexpr size_t kNone = SIZE_MAX;
  // Many of the sizes lie just beside the accepted one: 5375 and 5377 around 5376 for the
  // settings, 4471 below 4472, 767 below 768, 11 and 13 around 12, and 2111 below 2112. The answer
  // differs by code: -1 refuses, the fax codes refuse with 0, and 1 means that the block was
  // ignored.
  const Case cases[] = {
      {"settings read short", DRVESC_GET_SETTINGS, kNone, 5375, -1},
      {"settings read long", DRVESC_GET_SETTINGS, kNone, 5377, -1},
      {"settings write short", DRVESC_SET_SETTINGS, 5375, 0, -1},
      {"settings write long", DRVESC_SET_SETTINGS, 5377, 0, -1},
      {"settings write missing", DRVESC_SET_SETTINGS, kNone, 0, -1},
      {"printer data short", DRVESC_SET_PRINTER_SETTINGS, 4471, 0, -1},
      {"page marks into 40 bytes", DRVESC_QUERY_PAGE_MARKS, 4, 40, -1},
      {"job info read short", DRVESC_GET_JOB_INFO, kNone, 767, -1},
      {"job info write short", DRVESC_SET_JOB_INFO, 767, 0, -1},
      {"overrides read short", DRVESC_GET_JOB_OVERRIDES, kNone, 11, -1},
      {"overrides write long", DRVESC_SET_JOB_OVERRIDES, 13, 0, -1},
      {"job mode into 3 bytes", DRVESC_QUERY_JOB_MODE, kNone, 3, -1},
      {"confirmation short", DRVESC_SET_CONFIRMED, 3, 0, -1},
      {"margins short", DRVESC_SET_PAGE_MARGINS, 9, 0, -1},
      {"margins missing", DRVESC_SET_PAGE_MARGINS, kNone, 0, -1},
      {"extra block short", DRVESC_SET_EXTRA_BLOCK, 2111, 0, -1},
      {"app value short", DRVESC_SET_APP_VALUE, 7, 0, -1},
      {"document name empty", DRVESC_SET_DOCUMENT_NAME, 0, 0, -1},
      {"document name of one byte", DRVESC_SET_DOCUMENT_NAME, 1, 0, -1},
      {"fax list missing", DRVESC_SET_FAX_LIST, kNone, 0, 0},
      {"fax model into 3 bytes", DRVESC_QUERY_FAX_MODEL, kNone, 3, 0},
      {"mark position not 8 bytes is ignored", DRVESC_SET_MARK_POSITION, 7, 0, 1},
      {"stamp mode not 4 bytes is ignored", DRVESC_STAMP_MARK_MODE, 3, 0, 1},
      {"job-info mode not 4 bytes is ignored", DRVESC_JOB_INFO_MARK_MODE, 5, 0, 1},
      {"update marker missing", DRVESC_SETTINGS_UPDATE, kNone, 0, -1},
      {"app blob empty", 0x502D, 0, 0, -1},
      {"app blob read without output", 0x502E, 2, 0, -1},
      {"paper region missing", DRVESC_SET_PAPER_REGION, kNone, 0, -1},
      {"pjl headers shorter than a head", DRVESC_SET_PJL_HEADERS, 15, 0, -1},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    const Bytes in(c.inSize == kNone ? 0 : c.inSize, 0);
    // A missing block goes in as a null pointer and an empty one as a block of no bytes, since the
    // two are different inputs to the dispatcher.
    const auto r = Esc(c.code, c.inSize == kNone ? nullptr : &in, c.outSize);
    EXPECT_EQ(r.answer, c.answer) << c.name;
    // The fax list row answers 0 as well, but its error code is not checked here.
    if (c.answer == 0 && c.code == DRVESC_QUERY_FAX_MODEL) {
      EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    }
  }
  // One comparison after the loop covers the whole table, because no row is expected to change the
  // settings and the snapshot was taken before the first.
  EXPECT_EQ(
      Bytes(gfxtest::BytesOf(p->settings), gfxtest::BytesOf(p->settings) + sizeof p->settings),
      before)
      << "no refused call wrote settings";
  EXPECT_EQ(p->pjlHeaders, nullptr);
}

// The test printer's model names no largest copy count: the count asked
// for is not taken, the one in force is reported, and no count is 0. The
// count in force is the settings' copy count too.
TEST_F(Escapes, CopyCountWithoutALargestKeepsTheCountInForce) {
  Pdev* p = Open();
  auto* settings = &p->settings;
  auto* printer = p->printerBlock;
  struct Case {
    const char* name;
    LONG before;
    Bytes in;
    ULONG outSize;
    LONG answer;
    LONG after;
  };
  const Case cases[] = {
      {"a count is asked for", 3, Word32(12), 4, 1, 3},
      {"0 becomes 1", 0, Word32(5), 4, 1, 1},
      {"a longer input reads its first 4 bytes", 2, Bytes{7, 0, 0, 0, 0xFF}, 4, 1, 2},
      {"a longer output", 4, Word32(6), 8, 1, 4},
      {"an output too small for the count", 5, Word32(6), 2, 1, 5},
      {"two bytes hold no count", 6, Word16(9), 4, -1, 6},
  };
  for (const Case& c : cases) {
    // The count in force is written straight into the context, so that each row starts from its
    // own value and not from what the row before left.
    p->copyCount = c.before;
    const auto r = Esc(SETCOPYCOUNT, c.in, c.outSize);
    EXPECT_EQ(r.answer, c.answer) << c.name;
    EXPECT_EQ(p->copyCount, c.after) << c.name;
    // A taken call must leave the two places that hold the count in agreement. After a refusal the
    // settings are not compared, as the direct write above did not touch them.
    if (c.answer == 1) {
      EXPECT_EQ(static_cast<SHORT>(dm_GetValueAs(settings, printer, DDMID_COPIES, VALTYPE_SHORT)),
                c.after)
          << c.name;
    }
    if (c.outSize >= 4) {
      // The output is expected to start out filled with 0xEE bytes, so 0xEEEEEEEE means that the
      // call wrote nothing. That is the row whose input has two bytes: it answers -1 and its 4
      // bytes of output stay as they were.
      EXPECT_EQ(ValueOf<DWORD>(r.out), c.answer == 1 ? static_cast<DWORD>(c.after) : 0xEEEEEEEEu)
          << c.name;
    } else {
      // With room for two bytes the call still answers 1, but it must not write half a count.
      EXPECT_EQ(r.out, Bytes(c.outSize, 0xEE)) << c.name << ": nothing written";
    }
  }
  EXPECT_EQ(Esc(SETCOPYCOUNT, nullptr, 4).answer, -1) << "no input";
  // Without a room for the answer the count is still taken.
  p->copyCount = 0;
  // Starting from 0 makes the effect visible: the count becomes 1, the smallest allowed, and not
  // the 4 that was asked for.
  EXPECT_EQ(Esc(SETCOPYCOUNT, Word32(4)).answer, 1);
  EXPECT_EQ(p->copyCount, 1);
}

TEST_F(Escapes, SettingsGoOutAndComeBackWithTheirOwnVersionWords) {
  Pdev* p = Open(kStarted);
  auto read = Esc(DRVESC_GET_SETTINGS, nullptr, 5376);
  ASSERT_EQ(read.answer, 1);
  EXPECT_EQ(read.out, Bytes(gfxtest::BytesOf(p->settings), gfxtest::BytesOf(p->settings) + 5376));

  // The user interface completes what it read and writes it back.
  Bytes changed = read.out;
  // XOR with a value other than zero always changes the byte, whatever it held, so the check after
  // the write cannot pass by chance.
  changed[5000] ^= 0x5A;
  ASSERT_EQ(Esc(DRVESC_SET_SETTINGS, changed).answer, 1);
  EXPECT_EQ(gfxtest::BytesOf(p->settings)[5000], changed[5000]);

  // A block of another driver version, format or DEVMODE size is no block
  // of this protocol, whoever sends it.
  struct Case {
    const char* name;
    WORD ddmid;
  };
  for (const Case c : {Case{"dmSize", 4}, Case{"dmDriverExtra", 5}, Case{"private format", 257},
                       Case{"driver version", 258}}) {
    Bytes foreign = changed;
    // This second change, at another offset, is the probe: if any part of a refused block were
    // copied, the byte at 4000 would no longer match the last accepted block.
    foreign[4000] ^= 0x11;
    auto* buffer = reinterpret_cast<SettingsBuffer*>(foreign.data());
    // Adding one to the value the block already has gives a wrong value without the test having to
    // know the right one. Each round starts from a fresh copy, so just one field is wrong at a
    // time.
    const ULONGLONG now = dm_GetValueAs(buffer, nullptr, c.ddmid, VALTYPE_WORD);
    dm_SetValueAs(buffer, nullptr, c.ddmid, VALTYPE_WORD, now + 1);
    EXPECT_EQ(Esc(DRVESC_SET_SETTINGS, foreign).answer, -1) << c.name;
    EXPECT_EQ(gfxtest::BytesOf(p->settings)[4000], changed[4000]) << c.name;
  }
}

TEST_F(Escapes, PrinterDataIsReplacedOnlyByABlockOfTheSameModelAndFormat) {
  Pdev* p = Open(kStarted);
  auto* settings = &p->settings;
  auto* current = p->printerBlock;
  // These values go into the block in force before it is copied, so that the copy agrees with it
  // and is accepted. The rounds further down then spoil one value each.
  dm_SetValueAs(settings, current, DDMID_PRINTER_DATA_SIZE, VALTYPE_WORD, 4472);
  dm_SetValueAs(settings, current, DDMID_PRINTER_DATA_FORMAT, VALTYPE_WORD, 0x5020);
  dm_SetValueAs(settings, current, DDMID_MODEL_CODE, VALTYPE_WORD, 7);
  // The test stops here if the model code did not stick, because a mismatch built on it would then
  // prove nothing.
  ASSERT_EQ(dm_GetValueAs(settings, current, DDMID_MODEL_CODE, VALTYPE_WORD), 7u);
  Bytes block(p->printerBlock->bytes, p->printerBlock->bytes + 4472);
  block[3000] ^= 0x33;
  ASSERT_EQ(Esc(DRVESC_SET_PRINTER_SETTINGS, block).answer, 1);
  EXPECT_EQ(p->printerBlock->bytes[3000], block[3000]);

  // Each id is raised by one in its own copy while the others still match, which shows that a
  // single difference is enough for a refusal.
  for (WORD ddmid : {WORD{8202}, WORD{8203}, WORD{8204}, WORD{5137}}) {
    Bytes foreign = block;
    foreign[3001] ^= 0x44;
    auto* data = reinterpret_cast<PrinterData*>(foreign.data());
    dm_SetValueAs(settings, data, ddmid, VALTYPE_WORD,
                  dm_GetValueAs(settings, data, ddmid, VALTYPE_WORD) + 1);
    EXPECT_EQ(Esc(DRVESC_SET_PRINTER_SETTINGS, foreign).answer, -1) << ddmid;
    // The expected byte comes from the accepted block, not from the foreign one, whose byte at
    // 3001 was changed as a probe.
    EXPECT_EQ(p->printerBlock->bytes[3001], block[3001]) << ddmid;
  }
}

// Once the job's output has begun, an upload answers success and changes
// nothing, except the overrides, the confirmation and the paper region.
TEST_F(Escapes, AnUploadAfterTheFirstOutputIsIgnored) {
  Pdev* p = Open(kDrawing);
  const Bytes before(gfxtest::BytesOf(p->settings), gfxtest::BytesOf(p->settings) + 5376);
  Bytes changed = before;
  changed[5000] ^= 0x5A;
  const std::u16string name = u"Late name";
  // The size is in bytes and includes the terminator: 9 characters and one terminator make 20
  // bytes.
  Bytes nameBytes(reinterpret_cast<const BYTE*>(name.c_str()),
                  reinterpret_cast<const BYTE*>(name.c_str()) + (name.size() + 1) * 2);
  // This has to be a copy, because the array in the job is what a wrongly accepted upload would
  // overwrite.
  const std::u16string oldName = p->job.documentName;

  // The value 0 opens the upload and 1 closes it. As the rectangle has already been drawn, opening
  // it also sets the ignore bit, and the calls that follow depend on that bit.
  ASSERT_EQ(Esc(DRVESC_SETTINGS_UPDATE, Word16(0)).answer, 1);
  EXPECT_EQ(Esc(DRVESC_SET_SETTINGS, changed).answer, 1);
  EXPECT_EQ(Esc(DRVESC_SET_DOCUMENT_NAME, nameBytes).answer, 1);
  EXPECT_EQ(Esc(DRVESC_SET_JOB_INFO, Bytes(768, 0)).answer, 1);
  // Four bytes are fewer than the 16 of a head and would be refused with -1 outside an ignored
  // upload, so the answer 1 shows that the ignore check comes before the size check.
  EXPECT_EQ(Esc(DRVESC_SET_PJL_HEADERS, Bytes(4, 0)).answer, 1) << "not even looked at";
  const JobOverrideRecord overrides{1, 1, 2, 0};
  EXPECT_EQ(Esc(DRVESC_SET_JOB_OVERRIDES, BytesOf(overrides)).answer, 1);
  EXPECT_EQ(Esc(DRVESC_SET_CONFIRMED, Word32(1)).answer, 1);

  EXPECT_EQ(Bytes(gfxtest::BytesOf(p->settings), gfxtest::BytesOf(p->settings) + 5376), before);
  EXPECT_EQ(std::u16string(p->job.documentName), oldName);
  EXPECT_EQ(p->markItems, nullptr);
  // The overrides are one of the exceptions: the second and third values of the record have
  // arrived although the upload is being ignored.
  EXPECT_EQ(p->extension.colorClassOn, 1);
  EXPECT_EQ(p->extension.colorClass, 2);
  EXPECT_EQ(p->job.noFileTarget, 1u);

  ASSERT_EQ(Esc(DRVESC_SETTINGS_UPDATE, Word16(1)).answer, 1);
  // The mask keeps two bits: 0x10, which makes uploads ignored, and 0x01, which marks the upload
  // as ended. Only the second may remain.
  EXPECT_EQ(p->job.uploadControl & 0x11, 0x01) << "ignore bit cleared, upload ended";
  // The same block as before is now accepted although output has long begun, so it is the ignore
  // bit that decides and not the output itself.
  EXPECT_EQ(Esc(DRVESC_SET_SETTINGS, changed).answer, 1);
  EXPECT_EQ(gfxtest::BytesOf(p->settings)[5000], changed[5000])
      << "taken once the upload has ended";
}

TEST_F(Escapes, AnUploadBeforeTheFirstOutputIsTaken) {
  Pdev* p = Open(kStarted);
  ASSERT_EQ(Esc(DRVESC_SETTINGS_UPDATE, Word16(0)).answer, 1);
  // The same opening call as in the test above leaves the ignore bit clear, because nothing has
  // been drawn yet.
  EXPECT_EQ(p->job.uploadControl & 0x10, 0);
  // 300 characters with no terminator: the first 260 are kept.
  std::u16string name(300, u'n');
  // Index 259 is the 260th character, the last one kept, so a cut that falls one too early is
  // noticed.
  name[259] = u'L';
  Bytes nameBytes(reinterpret_cast<const BYTE*>(name.data()),
                  reinterpret_cast<const BYTE*>(name.data()) + 600);
  ASSERT_EQ(Esc(DRVESC_SET_DOCUMENT_NAME, nameBytes).answer, 1);
  // Building the string stops at the first terminator, so a length of exactly 260 also proves that
  // one stands right behind the kept characters.
  EXPECT_EQ(std::u16string(p->job.documentName).size(), 260u);
  EXPECT_EQ(p->job.documentName[259], u'L');
  // An odd byte at the end is no character; a short name is terminated.
  Bytes shortName = {'a', 0, 'b', 0, 'c'};
  // The job still holds the name of 260 characters, so reading back just two shows that the new
  // name was terminated and the old tail does not show through.
  ASSERT_EQ(Esc(DRVESC_SET_DOCUMENT_NAME, shortName).answer, 1);
  EXPECT_EQ(std::u16string(p->job.documentName), u"ab");
}

// Two headers in slots of 64 bytes, and blocks whose head promises more
// than they hold.
TEST_F(Escapes, PjlHeadersAreTakenOnlyWhenTheBlockHoldsWhatItsHeadSays) {
  Pdev* p = Open(kStarted);
  // Every slot the block holds carries a one-line header.
  auto block = [](DWORD count, DWORD slot, size_t size) {
    Bytes b(size, 0);
    // The total is computed in 32 bits and wraps like any such product. It counts the head and the
    // slots but not the table of offsets: two slots of 64 give 144.
    const PjlHeaderArrayHead head{count, slot, 16, static_cast<DWORD>(16 + count * slot)};
    std::memcpy(b.data(), &head, std::min(size, sizeof head));
    static constexpr char kLine[] = "@PJL\n";
    const DWORD length = sizeof kLine - 1;
    // A slot needs 4 bytes of length and the 5 of the line, and must fit in the block whatever
    // count the head claims. For 0x40000000 slots of 12 bytes in a block of 64, four are written,
    // at 16, 28, 40 and 52.
    for (size_t at = 16; slot >= 4 + length && at + slot <= size && at < 16 + size_t{count} * slot;
         at += slot) {
      std::memcpy(b.data() + at, &length, sizeof length);
      std::memcpy(b.data() + at + 4, kLine, length);
    }
    return b;
  };
  // The block must hold the head, the slots and one 4-byte offset for each header: 16 + 2 * (64 +
  // 4) = 152 bytes.
  ASSERT_EQ(Esc(DRVESC_SET_PJL_HEADERS, block(2, 64, 16 + 2 * 68)).answer, 1);
  ASSERT_NE(p->pjlHeaders, nullptr);
  // The pointer is remembered so that the refused blocks below can be shown to leave this copy in
  // place.
  PjlHeaderCopy* kept = p->pjlHeaders;
  EXPECT_EQ(kept->count, 2u);
  EXPECT_EQ(kept->slotSize, 64u);

  struct Case {
    const char* name;
    Bytes in;
  };
  // Against the 152 bytes needed, the first row has 151 and the second 144, which is the total its
  // own head states. In the row with the huge slot size, 0xFFFFFFFC + 4 wraps to 0 in 32 bits, so
  // a check done in that width would let it pass.
  const Case cases[] = {
      {"one byte short", block(2, 64, 16 + 2 * 68 - 1)},
      {"offset table missing", block(2, 64, 16 + 2 * 64)},
      // 0x40000000 x (0xC + 4) wraps to 0 in 32 bits.
      {"count that wraps", block(0x40000000, 0xC, 64)},
      {"slot size that wraps", block(1, 0xFFFFFFFC, 64)},
      {"head only", block(1, 64, 16)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Esc(DRVESC_SET_PJL_HEADERS, c.in).answer, -1) << c.name;
    EXPECT_EQ(p->pjlHeaders, kept) << c.name << ": the earlier copy stays";
  }
  // The protocol's own example: three headers of at most 2000 bytes.
  EXPECT_EQ(Esc(DRVESC_SET_PJL_HEADERS, block(3, 2004, 16 + 3 * 2008)).answer, 1);
  // A slot of 2004 is 2000 bytes and the 4-byte length, and 2008 adds the offset. The count of 3
  // shows that an accepted block replaces the earlier copy of two.
  EXPECT_EQ(p->pjlHeaders->count, 3u);
}

TEST_F(Escapes, JobModeDependsOnTheDocumentEventsAndTheJob) {
  struct Case {
    const char* name;
    const char* calls;
    bool docEvents;
    LONG answer;
    DWORD mode;
  };
  const Case cases[] = {
      {"events, job not started", "", true, 1, 1},
      {"events, job started", kStarted, true, 1, 0},
      {"no events, job started", kStarted, false, 1, 1},
      {"no events, job not started", "", false, -1, 0},
  };
  for (const Case& c : cases) {
    // Each row opens a context of its own, as the events flag and a started job would otherwise
    // carry over into the next row.
    Open(c.calls);
    if (c.docEvents) {
      ASSERT_EQ(Esc(DRVESC_DOC_EVENTS_ACTIVE, Word32(1)).answer, 1);
    }
    auto r = Esc(DRVESC_QUERY_JOB_MODE, nullptr, 4);
    EXPECT_EQ(r.answer, c.answer) << c.name;
    // The mode is compared after a refusal too: the call that answers -1 still writes 0 to the
    // output.
    EXPECT_EQ(ValueOf<DWORD>(r.out), c.mode) << c.name;
  }
}

TEST_F(Escapes, SmallStateEscapesLandInTheJob) {
  Pdev* p = Open(kStarted);
  const PageMarginInfo margins{9, {10, 20, 30, 40}};
  ASSERT_EQ(Esc(DRVESC_SET_PAGE_MARGINS, BytesOf(margins)).answer, 1);
  EXPECT_EQ(p->layout.userMarginPaper, 9);
  EXPECT_EQ(p->layout.userMarginValues[3], 40);

  const JobOverrideRecord overrides{1, 1, 2, 0};
  ASSERT_EQ(Esc(DRVESC_SET_JOB_OVERRIDES, BytesOf(overrides)).answer, 1);
  auto back = Esc(DRVESC_GET_JOB_OVERRIDES, nullptr, 12);
  ASSERT_EQ(back.answer, 1);
  EXPECT_EQ(back.out, BytesOf(overrides));

  ASSERT_EQ(Esc(0x5030, BytesOf(ULONGLONG{0x1122334455667788})).answer, 1);
  EXPECT_EQ(p->escAppValue, 0x1122334455667788u);
  ASSERT_EQ(Esc(0x502C, Bytes(2112, 0x7E)).answer, 1);
  // The last of the 2112 bytes is checked, so a copy that stops short is noticed.
  EXPECT_EQ(p->escExtraBlock[2111], 0x7E);

  p->state.sheetsDone = 7;
  auto number = Esc(DRVESC_QUERY_PAGE_NUMBER, nullptr, 4);
  EXPECT_EQ(number.answer, 1);
  // This query reports the counter as it stands, 7 for 7 sheets done, without adding the sheet in
  // progress.
  EXPECT_EQ(ValueOf<DWORD>(number.out), 7u);
  auto fax = Esc(DRVESC_QUERY_FAX_MODEL, nullptr, 8);
  EXPECT_EQ(fax.answer, 1);
  EXPECT_EQ(ValueOf<DWORD>(fax.out), 0u);
}

// The override record carries values the vendor escapes can set; any
// other is refused where it enters and leaves the overrides as they were,
// instead of failing the job's first sheet later.
TEST_F(Escapes, JobOverridesTakeOnlyTheValuesTheVendorEscapesCanSet) {
  // The values of a record are, in order, the extension flag, the override flag and the colour
  // class, followed by one that stays 0 here. Class -1 is accepted with both flags off and refused
  // once they are on.
  Pdev* p = Open(kStarted);
  const struct {
    const char* name;
    JobOverrideRecord record;
    LONG answer;
    LONG forced;  // the job's colour mode is put to automatic
  } cases[] = {
      {"never switched on", {0, 0, -1, 0}, 1, 0},
      {"monochrome class", {1, 1, 1, 0}, 1, 1},
      {"colour class", {1, 1, 2, 0}, 1, 0},
      {"automatic class", {1, 1, 0, 0}, 1, 0},
      {"class kept while off", {1, 0, 2, 0}, 1, 0},
      {"class 3", {1, 1, 3, 0}, -1, 0},
      {"class 99", {1, 1, 99, 0}, -1, 0},
      {"class -1 while on", {1, 1, -1, 0}, -1, 0},
      {"class -2 while off", {1, 0, -2, 0}, -1, 0},
      {"override flag 2", {1, 2, 1, 0}, -1, 0},
      {"extension flag -1", {-1, 1, 1, 0}, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row first puts the same valid record in force. It forces monochrome, so a refused
    // record that still had an effect would show in the flag as well as in the record read back.
    const JobOverrideRecord before{1, 1, 1, 0};
    ASSERT_EQ(Esc(DRVESC_SET_JOB_OVERRIDES, BytesOf(before)).answer, 1);
    EXPECT_EQ(Esc(DRVESC_SET_JOB_OVERRIDES, BytesOf(c.record)).answer, c.answer);
    const JobOverrideRecord now = c.answer == 1 ? c.record : before;
    EXPECT_EQ(Esc(DRVESC_GET_JOB_OVERRIDES, nullptr, 12).out, BytesOf(now));
    // Of the accepted records just the one with class 1 forces monochrome. After a refusal the
    // flag stays 1 from the record set before.
    EXPECT_EQ(p->extension.forceMonochrome, c.answer == 1 ? c.forced : 1);
  }
}

TEST_F(Escapes, TheApplicationBlobIsReadBackBySizeAndBytes) {
  Pdev* p = Open(kStarted);
  const Bytes blob = {1, 2, 3, 4, 5};
  ASSERT_EQ(Esc(0x502D, blob).answer, 1);
  // Reading takes two calls: request 0 gives the number of bytes, and request 1 gives the bytes
  // into an output of exactly that size.
  auto size = Esc(0x502E, Word16(0), 4);
  EXPECT_EQ(size.answer, 1);
  EXPECT_EQ(ValueOf<DWORD>(size.out), 5u);
  auto bytes = Esc(0x502E, Word16(1), 5);
  EXPECT_EQ(bytes.answer, 1);
  EXPECT_EQ(bytes.out, blob);
  EXPECT_EQ(Esc(0x502E, Word16(1), 6).answer, -1) << "output of another size";
  EXPECT_EQ(Esc(0x502E, Word16(2), 4).answer, -1) << "unknown request";
  EXPECT_EQ(Esc(0x502E, Word32(0), 4).answer, -1) << "request of 4 bytes";
  ASSERT_EQ(Esc(0x502F, blob).answer, 1);
  // This code keeps its data apart from the first blob, in a second one with its own size.
  EXPECT_EQ(p->escAppBlob2Size, 5u);
}

// The stamp and job-information marks due at the end of a page or of the
// document, with 4 logical pages per sheet.
TEST_F(Escapes, PageMarksFollowTheSheetsOfTheJob) {
  struct Case {
    const char* name;
    DWORD event;
    WORD logicalPages;
    bool firstOnly;
    DWORD sheetStamp, pageStamp;
    bool blankPageSkipped = false;  // no page open, blank pages not output
  };
  // The counter holds the pages finished before the event. With 4 to a sheet, a page end at 3
  // makes 4 and fills the sheet, while at 1 it makes 2 and does not. At the document end 5 pages
  // leave one on an open sheet, whose stamp is still due, and 8 leave none.
  const Case cases[] = {
      {"page end completes the sheet", 0, 3, false, 1, 1},
      {"page end inside the sheet", 0, 1, false, 0, 1},
      {"document end, last sheet partly filled", 1, 5, false, 1, 0},
      {"document end, last sheet full", 1, 8, false, 0, 0},
      {"first page only, later page", 0, 1, true, 0, 0},
      {"first page only, first page", 0, 0, true, 0, 1},
      {"a blank page that is left out has no marks", 0, 3, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    Pdev* p = Open(kDrawing);
    p->job.nup = 4;
    p->job.sheetStamp = 1;    // the stamp spread over each sheet
    p->job.pageStamp = 1;  // the stamp in each page's cell
    p->job.markFirstPageOnly = c.firstOnly;
    p->state.logicalPages = c.logicalPages;
    p->state.sheetsDone = 0;
    if (c.blankPageSkipped) {
      p->job.skipBlankPages = 1;
      // The drawing calls left a page open, so its flag is cleared by hand and the other job flags
      // are kept. With blank pages skipped, the page that would have filled the sheet then gets no
      // marks.
      p->state.jobFlags &= ~JOB_PAGE_OPEN;
    }
    auto r = Esc(DRVESC_QUERY_PAGE_MARKS, Word32(c.event), 44);
    ASSERT_EQ(r.answer, 1) << c.name;
    const auto request = ValueOf<PageMarkRequest>(r.out);
    EXPECT_EQ(request.sheetStampDue, c.sheetStamp) << c.name;
    EXPECT_EQ(request.pageStampDue, c.pageStamp) << c.name;
    EXPECT_EQ(request.jobInfoDue, 0u) << c.name << ": no job-information block uploaded";
    EXPECT_GT(request.pageArea[2], request.pageArea[0]) << c.name;
    // The query works out what the page end will bring, 3 to 4 in the first row, but must not
    // store it, or the real page end would count the page twice.
    EXPECT_EQ(p->state.logicalPages, c.logicalPages)
        << c.name << ": the job's counters do not move";
  }
}

TEST_F(Escapes, PageMarksBeforeAnyOutputAreAllZero) {
  Open(kStarted);
  auto r = Esc(DRVESC_QUERY_PAGE_MARKS, Word32(0), 44);
  EXPECT_EQ(r.answer, 1);
  // Output starts out filled with 0xEE, so 44 zeros prove that the call cleared the block and did
  // not just leave it alone.
  EXPECT_EQ(r.out, Bytes(44, 0));
}

TEST_F(Escapes, JobInformationIsKeptAndReadBackWithItsPositions) {
  Pdev* p = Open(kStarted);
  p->state.sheetsDone = 4;
  auto before = Esc(DRVESC_GET_JOB_INFO, nullptr, 768);
  // Without an uploaded block the call answers -1 but still fills the output, so the caller can
  // read the page number from it.
  EXPECT_EQ(before.answer, -1);
  const auto empty = ValueOf<JobInfoMarkBlock>(before.out);
  EXPECT_EQ(empty.enabled, 0);
  EXPECT_EQ(empty.userName[0], 0);
  EXPECT_EQ(empty.pageNumber, 4) << "the raw sheet counter";

  JobInfoMarkBlock block{};
  block.enabled = 1;
  std::u16string user = u"Ann", host = u"desk-7", date = u"2026/12/14", time = u"12:30";
  // The copies bring no terminator; the zeros the block was initialised with provide it.
  std::copy(user.begin(), user.end(), block.userName);
  std::copy(host.begin(), host.end(), block.hostText);
  std::copy(date.begin(), date.end(), block.date);
  std::copy(time.begin(), time.end(), block.time);
  ASSERT_EQ(Esc(DRVESC_SET_JOB_INFO, BytesOf(block)).answer, 1);
  // The -1 at index 1 switches off the host text, which the read below returns empty although it
  // was uploaded.
  const SHORT positions[6] = {1, -1, 2, 3, 4, 4};
  std::copy(std::begin(positions), std::end(positions), p->job.markOverrideValues);
  const std::u16string doc = u"Report";
  // The array is cleared first because the copy below writes six characters and no terminator, so
  // the tail of a longer earlier name would stay behind it.
  std::fill(std::begin(p->job.documentName), std::end(p->job.documentName), u'\0');
  std::copy(doc.begin(), doc.end(), p->job.documentName);

  auto after = Esc(DRVESC_GET_JOB_INFO, nullptr, 768);
  ASSERT_EQ(after.answer, 1);
  const auto read = ValueOf<JobInfoMarkBlock>(after.out);
  EXPECT_EQ(read.enabled, 1);
  EXPECT_EQ(std::u16string(read.userName), user);
  EXPECT_EQ(read.hostText[0], 0) << "position -1: not printed";
  // The signed -1 comes back through an unsigned field and so reads as 0xFFFF.
  EXPECT_EQ(read.position[1], 0xFFFF);
  EXPECT_EQ(std::u16string(read.documentName), doc);
  EXPECT_EQ(std::u16string(read.date), date);
  EXPECT_EQ(std::u16string(read.time), time);
  // With a block in force the number is that of the sheet being worked on: 4 sheets done give 5,
  // where the earlier read gave the bare 4.
  EXPECT_EQ(read.pageNumber, 5);
}

}  // namespace

namespace {

// A mark's text is drawn at a new page origin, inside the page's clip, and
// the mark modes tell what they were before.
TEST_F(Escapes, MarksMoveThePageOriginAndSwitchTheirModes) {
  Pdev* p = Open(kDrawing);
  // Without a stamp in the job the mode switch below is refused, as the last test shows.
  p->job.sheetStamp = 1;
  auto before = Esc(DRVESC_STAMP_MARK_MODE, Word32(1), 4);
  EXPECT_EQ(before.answer, 1);
  // The answer in the output is the mode before the call, so switching on reports 0 and switching
  // off again reports 1.
  EXPECT_EQ(ValueOf<DWORD>(before.out), 0u);
  auto during = Esc(DRVESC_STAMP_MARK_MODE, Word32(0), 4);
  EXPECT_EQ(during.answer, 1);
  EXPECT_EQ(ValueOf<DWORD>(during.out), 1u);
  EXPECT_EQ(job_IsStampDrawing(p), 0);

  const MarkPosition at{1200, 3400};
  ASSERT_EQ(Esc(DRVESC_SET_MARK_POSITION, BytesOf(at)).answer, 1);
  const jobtest::JobRun run = Finish();
  for (const pxl::Problem& problem : run.problems)
    ADD_FAILURE() << problem.offset << ": " << problem.message;
  // The mark's origin is the page's point (1200, 3400): the page's own
  // origin (its printable corner) moved by that much.
  std::vector<std::string> origins;
  // A search limited to position 0 finds lines that begin with the operator's name.
  for (const std::string& line : run.Tokens())
    if (line.rfind("SetPageOrigin", 0) == 0) origins.push_back(line);
  // Comparing the whole list fixes the number and order of the origins as well: the page's own at
  // (99,99), then 99 + 1200 = 1299 and 99 + 3400 = 3499 for the mark.
  EXPECT_EQ(origins, (std::vector<std::string>{"SetPageOrigin PageOrigin=sint16_xy(99,99)",
                                               "SetPageOrigin PageOrigin=sint16_xy(1299,3499)"}));
  EXPECT_GE(run.Count("SetClipToPage"), 1);
}

TEST_F(Escapes, AStampModeWithoutAStampInTheJobIsRefused) {
  Open(kDrawing);
  // Output has begun here, so the refusal comes from the missing stamp and not from the state of
  // the job.
  EXPECT_EQ(Esc(DRVESC_STAMP_MARK_MODE, Word32(1)).answer, -1);
  Open(kStarted);
  EXPECT_EQ(Esc(DRVESC_JOB_INFO_MARK_MODE, Word32(1)).answer, -1) << "no sheet open";
}

}  // namespace
