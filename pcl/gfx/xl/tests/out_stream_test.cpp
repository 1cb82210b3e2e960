/*
 * Drives the output stream against a captured spool job and checks which bytes arrive, in what
 * pieces and in what order. Written bytes collect in a 2048-byte buffer and go on to the stream's
 * current target: the printer, a file, both, or a store of recorded sides. The fixture hands out a
 * stream without a target, so a test has to attach or open one before a write can succeed.
 * Recorded sides follow a strict order: open the store, then begin, write and end each side in
 * turn, and only then open a side and read its raw bytes and records alternately. Injected short
 * writes and queued message box answers bring out the failure paths.
 */
#include "xl/out_file.h"
#include "xl/out_stream.h"

#include "out_test_support.h"
#include "platform_test.h"

#include <cstring>
#include <vector>

namespace {

using vorn::testing::HostFileExists;
using vorn::testing::Pattern;
using vorn::testing::ReadHostFile;

// Installing, opening and looking up the jobs all go by this name, so the three have to agree.
constexpr WCHAR kPrinter[] = u"M640xe Test";

// A stream attached to a fresh spool job of an installed test printer, as
// GDI would hand it to the driver.
class OutputStreamTest : public vorn::testing::PlatformTest {
 protected:
  // The printer must be installed before it can be opened, and a document started before
  // WritePrinter is accepted. When an ASSERT fails here, gtest skips the test body but still runs
  // TearDown, which can then meet null members.
  void SetUp() override {
    PlatformTest::SetUp();
    InstallTestPrinter();
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
    // DOC_INFO_1W takes writable string pointers, so the texts are local arrays and not literals.
    WCHAR doc[] = u"test document";
    WCHAR raw[] = u"RAW";
    DOC_INFO_1W info{doc, nullptr, raw};
    ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info)), 0u);
    stream_ = out_Create(nullptr);
    ASSERT_NE(stream_, nullptr);
  }
  void TearDown() override {
    // Runs after each test, including those that never opened a store or closed it themselves. The
    // store is part of the stream, so it is closed before the stream is destroyed.
    out_ClosePageStore(stream_);
    out_Destroy(stream_);
    if (printer_ != nullptr) {
      EndDocPrinter(printer_);
      ClosePrinter(printer_);
    }
    PlatformTest::TearDown();
  }

  static void InstallTestPrinter() {
    ctl::PrinterSetup setup;
    setup.name = kPrinter;
    setup.driver_name = u"Test Driver";
    ASSERT_EQ(ctl::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
  }
  // The front job is the one SetUp started; jobs that a test opens itself come behind it. With no
  // job at all, an empty one is returned, so the helpers below give empty lists.
  static ctl::SpooledJob FirstJob() {
    auto jobs = ctl::SpooledJobs(kPrinter);
    return jobs.empty() ? ctl::SpooledJob{} : jobs.front();
  }
  // Sizes of the WritePrinter calls of the test's spool job so far.
  static std::vector<DWORD> PrinterWrites() { return FirstJob().writes; }
  // Bytes of the test's spool job so far.
  static std::vector<std::uint8_t> PrinterBytes() { return FirstJob().bytes; }
  // Caps what each WritePrinter call takes. The cap stays on for later calls, so one setting
  // covers several writes in a test.
  static void MakeWritePrinterShort(DWORD maxBytes) {
    ctl::WritePrinterFault fault;
    fault.kind = ctl::WritePrinterFault::Kind::Short;
    fault.short_bytes = maxBytes;
    ctl::SetWritePrinterFault(fault);
  }

  HANDLE printer_ = nullptr;
  OutputStream* stream_ = nullptr;
};

TEST_F(OutputStreamTest, BufferHoldsExactly2048BytesThenSendsTheRestUnbuffered) {
  ASSERT_EQ(out_AttachSpooler(stream_, printer_), 0);
  auto bytes = Pattern(2049);
  EXPECT_EQ(out_Write(stream_, 2048, bytes.data()), 2048);
  EXPECT_TRUE(PrinterWrites().empty()) << "a write that fills the buffer exactly stays in it";
  // The 2049th byte does not fit: the full buffer goes out first, then the byte itself as its own
  // write instead of starting a new buffer. That gives the writes 2048 and 1 and a fill of 0.
  EXPECT_EQ(out_Write(stream_, 1, bytes.data() + 2048), 1);
  EXPECT_EQ(PrinterWrites(), (std::vector<DWORD>{2048, 1}));
  EXPECT_EQ(PrinterBytes(), bytes);
  EXPECT_EQ(stream_->fill, 0u);
}

TEST_F(OutputStreamTest, WritesRefusedWithoutTargetOrSource) {
  struct Case {
    const char* name;
    DWORD count;
    bool withSource;
    bool attached;
    LONG expected;
  } cases[] = {
      {"no target", 4, true, false, -1},
      {"zero bytes, null source", 0, false, true, 0},
      {"null source", 4, false, true, -1},
      {"small write", 4, true, true, 4},
  };
  BYTE data[4] = {1, 2, 3, 4};
  // The stream carries its target from row to row, so each row sets its own. The zero-byte row
  // answers 0 despite the null source: the count decides before the pointer matters.
  for (const auto& c : cases) {
    if (c.attached) {
      out_AttachSpooler(stream_, printer_);
    } else {
      stream_->target = OUT_TARGET_NONE;
    }
    EXPECT_EQ(out_Write(stream_, c.count, c.withSource ? data : nullptr), c.expected) << c.name;
  }
  EXPECT_EQ(out_Write(nullptr, 1, data), -1);
  EXPECT_EQ(out_Flush(nullptr), -1);
}

// 2000001 bytes go out as 1000000, 1000000 and 1. An exact multiple gets no empty piece at the
// end, and a count of 0 succeeds without any printer call.
TEST_F(OutputStreamTest, PrinterWritesGoOutInPiecesOfAtMostOneMillionBytes) {
  struct Case {
    DWORD count;
    std::vector<DWORD> pieces;
  } cases[] = {
      {0, {}},
      {1000000, {1000000}},
      {2000000, {1000000, 1000000}},
      {2000001, {1000000, 1000000, 1}},
  };
  auto bytes = Pattern(2000001);
  // PrinterWrites grows over the whole job, so this marks where the current case begins. It moves
  // 0, 0, 1, 3, and the last case therefore sees entries 3 to 5.
  size_t seen = 0;
  for (const auto& c : cases) {
    // Starts at 99 so that the zero-byte case shows the count is really stored and not left alone.
    DWORD written = 99;
    EXPECT_TRUE(out_WritePrinterChunked(printer_, bytes.data(), c.count, &written)) << c.count;
    EXPECT_EQ(written, c.count);
    auto writes = PrinterWrites();
    std::vector<DWORD> fresh(writes.begin() + static_cast<long>(seen), writes.end());
    seen = writes.size();
    EXPECT_EQ(fresh, c.pieces) << c.count;
  }
  DWORD written = 5;
  EXPECT_FALSE(out_WritePrinterChunked(nullptr, bytes.data(), 1, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(out_WritePrinterChunked(printer_, nullptr, 1, &written));
}

TEST_F(OutputStreamTest, ShortPrinterWritesFailWhereBytesWouldBeLost) {
  auto bytes = Pattern(3000);
  MakeWritePrinterShort(1000);

  DWORD written = 0;
  // 1500 bytes are a single piece, of which the printer takes 1000. The answer is still TRUE, so a
  // caller that must not lose bytes has to compare the written count itself.
  EXPECT_TRUE(out_WritePrinterChunked(printer_, bytes.data(), 1500, &written))
      << "a short last piece is reported, not failed";
  EXPECT_EQ(written, 1000u);

  ASSERT_EQ(out_AttachSpooler(stream_, printer_), 0);
  // 3000 bytes exceed the buffer and go straight out; with 1000 taken, the write fails at once.
  EXPECT_EQ(out_Write(stream_, 3000, bytes.data()), -1)
      << "the unbuffered path checks what was taken";
  // 1500 bytes fit the empty buffer, so the write reports success before the printer sees
  // anything. The loss only appears in the flush that follows.
  EXPECT_EQ(out_Write(stream_, 1500, bytes.data()), 1500) << "buffered";
  EXPECT_EQ(out_Flush(stream_), -1);
  EXPECT_EQ(stream_->fill, 0u) << "a failed flush drops its bytes";
}

TEST_F(OutputStreamTest, FileTargetRetriesShortWritesOnOkAndStopsOnCancel) {
  ASSERT_EQ(out_AttachSpooler(stream_, printer_), 0);
  ASSERT_EQ(out_AddFileTarget(stream_, u"C:\\copy.prn"), 0);
  EXPECT_EQ(stream_->target, OUT_TARGET_PRINTER_AND_FILE);
  auto bytes = Pattern(5000);

  // 5000 bytes reach the file as 2000, 2000 and 1000. The first two calls fall short and each asks
  // once, hence two OK answers.
  ctl::SetShortWrites(2000);
  ctl::QueueMessageBoxAnswer(IDOK);
  ctl::QueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(out_Write(stream_, 5000, bytes.data()), 5000);
  EXPECT_EQ(ctl::MessageBoxCalls().size(), 2u);

  // The first 2000 bytes get through before Cancel, so the file ends at 5000 + 2000 = 7000. The
  // printer still receives all 5000 bytes of this write.
  ctl::QueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(out_Write(stream_, 5000, bytes.data()), -1);
  ctl::SetShortWrites(0);

  DWORD size = 0;
  EXPECT_EQ(out_CloseFileTarget(stream_, &size), 0);
  EXPECT_EQ(stream_->target, OUT_TARGET_PRINTER);
  EXPECT_EQ(size, 7000u) << "the first write whole, the cancelled one as far as it got";
  auto file = ReadHostFile(u"C:\\copy.prn");
  ASSERT_EQ(file.size(), 7000u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin()))
      << "resent bytes are not repeated";
  EXPECT_EQ(PrinterBytes().size(), 10000u) << "the printer side was written both times";
}

TEST_F(OutputStreamTest, FileTargetOpensOnAFreshStream) {
  DWORD size = 99;
  ASSERT_EQ(out_OpenFileTarget(stream_, u"C:\\saved.prn", &size, OUT_FILE_CREATE), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(stream_->target, OUT_TARGET_FILE);
  BYTE data[3] = {7, 8, 9};
  EXPECT_EQ(out_Write(stream_, 3, data), 3);
  // Three bytes only sit in the buffer, so the file has to be flushed before it is read back.
  EXPECT_EQ(out_Flush(stream_), 0);
  EXPECT_EQ(ReadHostFile(u"C:\\saved.prn"), (std::vector<std::uint8_t>{7, 8, 9}));
  EXPECT_EQ(out_OpenFileTarget(stream_, nullptr, &size, 0), -1);
}

TEST_F(OutputStreamTest, FileTargetIsAddedOnlyToAPrinterTarget) {
  EXPECT_EQ(out_AddFileTarget(stream_, u"C:\\copy.prn"), -1) << "no target";
  ASSERT_EQ(out_AttachSpooler(stream_, printer_), 0);
  EXPECT_EQ(out_AddFileTarget(stream_, u"Q:\\no\\such\\folder\\x.prn"), -1);
  EXPECT_EQ(stream_->target, OUT_TARGET_PRINTER)
      << "stays on the printer when the file cannot be made";
  // The target is set by hand, with no store open, to show that the refusal depends on the target
  // alone.
  stream_->target = OUT_TARGET_STORE;
  EXPECT_EQ(out_AddFileTarget(stream_, u"C:\\copy.prn"), -1);
  EXPECT_FALSE(HostFileExists(u"C:\\copy.prn")) << "opens nothing";
}

TEST_F(OutputStreamTest, SidesAreRecordedInOrderAndReadBackWithTheirRecords) {
  ASSERT_EQ(out_AttachSpooler(stream_, printer_), 0);
  // The first side is 5 and each side's info record is 8 bytes, two DWORDs. The last argument is
  // 1, yet sides 6 and 7 also accept info once they are recorded; side 8, which is not, is refused
  // at the end.
  ASSERT_EQ(out_OpenPageStore(stream_, 5, 8, 1), 0);
  EXPECT_EQ(out_BeginRecordPage(stream_, 6), -1) << "side 5 comes first";

  std::vector<std::vector<std::uint8_t>> raw;
  for (WORD side = 5; side <= 7; ++side) {
    ASSERT_EQ(out_BeginRecordPage(stream_, side), 0) << side;
    EXPECT_EQ(stream_->target, OUT_TARGET_STORE);
    // The lengths 105, 106 and 107 differ per side, so the count read back later tells which side
    // was opened.
    auto before = Pattern(100 + side, static_cast<std::uint8_t>(side));
    auto after = Pattern(3000, static_cast<std::uint8_t>(side * 3));  // larger than the buffer
    raw.push_back(before);
    BYTE body[52];
    std::memset(body, side, sizeof body);
    ASSERT_EQ(out_Write(stream_, static_cast<DWORD>(before.size()), before.data()),
              static_cast<LONG>(before.size()));
    // The raw run before this record is small enough to be still buffered. It has to reach the
    // store ahead of the record, or reading would meet the two in the wrong order.
    ASSERT_EQ(out_WriteStoreRecord(stream_, STORE_PAGE_BEGIN, sizeof body, body), 0);
    ASSERT_EQ(out_Write(stream_, static_cast<DWORD>(after.size()), after.data()),
              static_cast<LONG>(after.size()));
    ASSERT_EQ(out_WriteStoreRecord(stream_, STORE_PAGE_END, 0, nullptr), 0);
    ASSERT_EQ(out_EndRecordPage(stream_), 0);
    EXPECT_EQ(stream_->target, OUT_TARGET_PRINTER);
    DWORD info[2] = {side, side * 10u};
    EXPECT_EQ(out_PutSideInfo(stream_, side, sizeof info, info), 0);
  }
  EXPECT_EQ(out_BeginRecordPage(stream_, 7), -1) << "sides cannot be recorded twice";
  EXPECT_TRUE(PrinterWrites().empty()) << "recorded sides do not reach the printer";

  // Opens the middle side directly; the sides need not be read in the order they were recorded.
  ASSERT_EQ(out_OpenRecordedPage(stream_, 6), 0);
  std::vector<std::uint8_t> got(4096);
  EXPECT_EQ(out_ReadRecordedBytes(stream_, 4096, got.data()), 106);
  EXPECT_TRUE(std::equal(raw[1].begin(), raw[1].end(), got.begin()));
  // Raw reads stay at 0 until out_NextStoreRecord takes the record, so a reader has to alternate
  // between the two calls.
  EXPECT_EQ(out_ReadRecordedBytes(stream_, 4096, got.data()), 0) << "stops at the record";
  StoreRecordHeader header{};
  ASSERT_EQ(out_NextStoreRecord(stream_, &header), 0);
  EXPECT_EQ(header.kind, STORE_PAGE_BEGIN);
  EXPECT_EQ(header.size, 52);
  BYTE body[52] = {};
  ASSERT_EQ(out_ReadStoreRecordData(stream_, 52, body), 0);
  EXPECT_EQ(body[51], 6);
  EXPECT_EQ(out_ReadRecordedBytes(stream_, 4096, got.data()), 3000);
  // Side 6 filled its second run with seed 6 * 3 = 18.
  EXPECT_EQ(got[0], Pattern(1, 18)[0]);
  ASSERT_EQ(out_NextStoreRecord(stream_, &header), 0);
  EXPECT_EQ(header.kind, STORE_PAGE_END);
  EXPECT_EQ(out_ReadRecordedBytes(stream_, 4096, got.data()), 0);
  // The reader is told that the side is over and does not run on into side 7.
  EXPECT_EQ(out_NextStoreRecord(stream_, &header), STORE_END_OF_SIDE);
  EXPECT_EQ(out_OpenRecordedPage(stream_, 8), -1) << "not recorded";
  EXPECT_EQ(out_OpenRecordedPage(stream_, 4), -1);

  DWORD info[2] = {};
  EXPECT_EQ(out_GetSideInfo(stream_, 6, sizeof info, info), 0);
  EXPECT_EQ(info[1], 60u);
  EXPECT_EQ(out_GetSideInfo(stream_, 6, 4, info), -1) << "wrong record size";
  EXPECT_EQ(out_PutSideInfo(stream_, 8, sizeof info, info), -1) << "past the capacity";

  EXPECT_EQ(out_ClosePageStore(stream_), 0);
  EXPECT_EQ(out_IsPageStoreUsable(stream_), 0);
}

// First side 10 with room for 80 covers sides 10 to 89, so 90 and 9 fall just outside. No side has
// been recorded yet, which shows that info does not depend on it.
TEST_F(OutputStreamTest, SideInfoReachesTheCapacityBeforeSidesAreRecorded) {
  ASSERT_EQ(out_AttachSpooler(stream_, printer_), 0);
  ASSERT_EQ(out_OpenPageStore(stream_, 10, 4, 80), 0);
  DWORD value = 7;
  EXPECT_EQ(out_PutSideInfo(stream_, 89, 4, &value), 0);
  EXPECT_EQ(out_PutSideInfo(stream_, 90, 4, &value), -1);
  EXPECT_EQ(out_PutSideInfo(stream_, 9, 4, &value), -1);
}

TEST_F(OutputStreamTest, ADamagedChainIsRefusedWhileReading) {
  ASSERT_EQ(out_AttachSpooler(stream_, printer_), 0);
  ASSERT_EQ(out_OpenPageStore(stream_, 0, 4, 1), 0);
  ASSERT_EQ(out_BeginRecordPage(stream_, 0), 0);
  BYTE body[24] = {};
  ASSERT_EQ(out_WriteStoreRecord(stream_, STORE_PAGE_MATRIX, sizeof body, body), 0);
  ASSERT_EQ(out_WriteStoreRecord(stream_, STORE_SHEET_END, 0, nullptr), 0);
  ASSERT_EQ(out_EndRecordPage(stream_), 0);

  // Point the first header's chain backwards, as a damaged file would.
  LONG backwards = -8;
  // Nothing precedes this side in the store, so its first record header starts at offset 0 and the
  // chain value lies 4 bytes into it.
  ASSERT_EQ(out_TempSeek(&stream_->store, 4), 4);
  ASSERT_EQ(out_TempWrite(&stream_->store, &backwards, 4), 4);

  ASSERT_EQ(out_OpenRecordedPage(stream_, 0), 0);
  StoreRecordHeader header{};
  EXPECT_EQ(out_NextStoreRecord(stream_, &header), -1);
  EXPECT_EQ(out_OpenRecordedPage(stream_, 0), 0) << "a failed read does not wedge the cursor";
}

TEST_F(OutputStreamTest, OwnJobIsOpenedByPrinterNameAndAbortedOnFailure) {
  HANDLE job = out_OpenOwnPrinterJob(printer_, u"recipient 2");
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(out_CloseOwnPrinterJob(job, TRUE), 1);
  EXPECT_EQ(out_OpenOwnPrinterJob(nullptr, u"x"), nullptr);

  // The stream owns this job, unlike the handle above, and ending it with FALSE answers 0 but
  // aborts the job. The stream is then without a printer, so a second end has nothing to close.
  ASSERT_EQ(out_StartOwnJob(stream_, printer_, u"recipient 3"), 0);
  BYTE data[10] = {};
  ASSERT_EQ(out_Write(stream_, sizeof data, data), 10);
  EXPECT_EQ(out_EndOwnJob(stream_, FALSE), 0);
  EXPECT_EQ(out_HasPrinter(stream_), 0);
  EXPECT_EQ(out_EndOwnJob(stream_, TRUE), -1) << "no job left";
  auto jobs = ctl::SpooledJobs(kPrinter);
  // SetUp's job and the two opened here; the attempt with a null printer added none.
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[1].document, u"recipient 2");
  EXPECT_EQ(jobs[1].datatype, u"RAW");
  EXPECT_TRUE(jobs[1].ended);
  EXPECT_FALSE(jobs[1].aborted);
  EXPECT_EQ(jobs[2].document, u"recipient 3");
  EXPECT_TRUE(jobs[2].aborted) << "a failed job never reaches the printer as complete";
}

}  // namespace
