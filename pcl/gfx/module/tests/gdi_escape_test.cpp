// Escapes an application (and pxlui) sends through the platform's GDI to
// pxlgfx on an installed M640xe whose user-interface library is pxlui: the
// codes the driver claims, the copy count that the job then carries, the
// private blocks taken only in the protocol's own form and sizes, and the
// upload that is ignored once the job's output has begun. Every job is read
// back and checked as pxldump checks it.
#include "gdi_fixture.h"

#include "front/esc.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using ::testing::IsEmpty;
using Bytes = std::vector<BYTE>;

class EscapeDeviceTest : public gfxtest::GfxDeviceTest {
 protected:
  EscapeDeviceTest() { withUi_ = true; }

  static int Ext(HDC hdc, DWORD code, const void* in, size_t inSize, void* out = nullptr,
                 size_t outSize = 0) {
    return ExtEscape(hdc, static_cast<int>(code), static_cast<int>(inSize), static_cast<LPCSTR>(in),
                     static_cast<int>(outSize), static_cast<LPSTR>(out));
  }
  template <typename T>
  static int Ext(HDC hdc, DWORD code, const T& in) {
    return Ext(hdc, code, &in, sizeof in);
  }
  static int Ext(HDC hdc, DWORD code, const Bytes& in) {
    return Ext(hdc, code, in.data(), in.size());
  }

  // The device context's settings as the private read hands them out.
  static Bytes Settings(HDC hdc) {
    Bytes settings(ESC_SETTINGS_BYTES, 0);
    EXPECT_EQ(Ext(hdc, DRVESC_GET_SETTINGS, nullptr, 0, settings.data(), settings.size()), 1);
    return settings;
  }
  static SHORT CopiesOf(const Bytes& settings) {
    return reinterpret_cast<const DEVMODEW*>(settings.data())->dmCopies;
  }
  static Bytes WithCopies(Bytes settings, SHORT copies) {
    reinterpret_cast<DEVMODEW*>(settings.data())->dmCopies = copies;
    return settings;
  }

  // A PjlHeaderArray of one header.
  static Bytes PjlHeaderArray(const std::string& header) {
    const auto slot = static_cast<DWORD>(header.size() + 4);
    const PjlHeaderArrayHead head{1, slot, ESC_PJL_SLOTS_OFFSET,
                                  static_cast<DWORD>(esc_PjlTableOffset(1, slot))};
    Bytes block(static_cast<size_t>(esc_PjlHeaderArrayBytes(1, slot)), 0);
    const auto length = static_cast<DWORD>(header.size());
    std::memcpy(block.data(), &head, sizeof head);
    std::memcpy(block.data() + ESC_PJL_SLOTS_OFFSET, &length, sizeof length);
    std::memcpy(block.data() + ESC_PJL_SLOTS_OFFSET + 4, header.data(), header.size());
    return block;
  }

  static void Update(HDC hdc, WORD marker) {
    EXPECT_EQ(Ext(hdc, DRVESC_SETTINGS_UPDATE, marker), 1) << marker;
  }

  // One page with one PatBlt, the document ended and the job read back,
  // checked clean.
  static Job PrintOnePage(HDC hdc) {
    PrintPages(hdc, 1, true);
    Job job = TheJob();
    EXPECT_TRUE(job.spooled.ended);
    EXPECT_FALSE(job.spooled.bytes.empty());
    EXPECT_THAT(job.problems, IsEmpty());
    EXPECT_EQ(job.Count("BeginPage"), 1);
    return job;
  }

  // The copy count the job's PJL header asks the printer for: the value of
  // its QTY (collated) or COPIES line; empty when it has neither.
  static std::string PjlCopies(const Job& job) {
    const std::string bytes(job.spooled.bytes.begin(), job.spooled.bytes.end());
    for (const char* command : {"@PJL SET QTY=", "@PJL SET COPIES="}) {
      const size_t at = bytes.find(command);
      if (at == std::string::npos) continue;
      const size_t value = at + std::strlen(command);
      return bytes.substr(value, bytes.find_first_of("\r\n", value) - value);
    }
    return {};
  }
};

TEST_F(EscapeDeviceTest, SupportQueriesAnswerTheDriversTableThroughBothEscapeCalls) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr) << GetLastError();
  struct Case {
    const char* name;
    DWORD code;
    int answer;
  };
  const Case cases[] = {
      {"copy count reports the model's largest", SETCOPYCOUNT, 999},
      {"technology answers the vendor escape", GETTECHNOLOGY, 4209},
      {"vendor extension", DRVESC_VENDOR_EXTENSION, 1},
      {"jpeg while the extensions are off", DRVESC_JPEG_PASSTHROUGH, 0},
      {"settings read", DRVESC_GET_SETTINGS, 1},
      {"paper region", DRVESC_SET_PAPER_REGION, 1},
      {"driver-side app value", DRVESC_SET_APP_VALUE, 1},
      {"a hole in the private range", 0x5022, 0},
      {"the code is its low 16 bits", 0x10000 | DRVESC_GET_SETTINGS, 1},
      {"pass-through is not the driver's", PASSTHROUGH, 0},
      {"unknown", 0x7777, 0},
  };
  for (const Case& c : cases) {
    const WORD code16 = static_cast<WORD>(c.code);
    EXPECT_EQ(Ext(hdc, QUERYESCSUPPORT, code16), c.answer)
        << c.name << " (ExtEscape, 16-bit input)";
    EXPECT_EQ(
        Escape(hdc, QUERYESCSUPPORT, sizeof c.code, reinterpret_cast<LPCSTR>(&c.code), nullptr),
        c.answer)
        << c.name << " (Escape, 32-bit input)";
  }
  const BYTE oneByte = 2;
  EXPECT_EQ(Ext(hdc, QUERYESCSUPPORT, &oneByte, 1), -1) << "one byte holds no code";
  EXPECT_EQ(Ext(hdc, QUERYESCSUPPORT, nullptr, 0), -1) << "no input";

  char technology[8] = {};
  EXPECT_EQ(Ext(hdc, GETTECHNOLOGY, nullptr, 0, technology, sizeof technology), 1);
  EXPECT_STREQ(technology, "PCL6");
  SetLastError(0);
  EXPECT_EQ(Ext(hdc, GETTECHNOLOGY, nullptr, 0, technology, 4), 0)
      << "no room for the terminating zero";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Ext(hdc, GETTECHNOLOGY, nullptr, 0), 0) << "no output";

  // The queries leave the job as it would be without them.
  const Job job = PrintOnePage(hdc);
  EXPECT_EQ(PjlCopies(job), "1");
  EXPECT_TRUE(DeleteDC(hdc));
  ExpectNothingLeft();
}

// The model's largest count is 999. The count goes to the job's PJL header
// through pxlui's upload at the start of the document.
TEST_F(EscapeDeviceTest, TheCopyCountIsLimitedByTheModelAndTheJobCarriesIt) {
  struct Case {
    const char* name;
    Bytes in;
    bool oldEscape;
    int answer;
    DWORD reported;
    const char* jobCopies;
  };
  auto count = [](DWORD n) {
    Bytes b(4);
    std::memcpy(b.data(), &n, 4);
    return b;
  };
  const Case cases[] = {
      {"a dozen", count(12), false, 1, 12, "12"},
      {"more than the model takes", count(5000), true, 1, 999, "999"},
      {"none becomes one", count(0), false, 1, 1, "1"},
      {"two bytes hold no count", Bytes{12, 0}, false, -1, 0xEEEEEEEE, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HDC hdc = Open();
    ASSERT_NE(hdc, nullptr) << GetLastError();
    DWORD reported = 0xEEEEEEEE;
    const auto* in = reinterpret_cast<LPCSTR>(c.in.data());
    const int answer =
        c.oldEscape ? Escape(hdc, SETCOPYCOUNT, static_cast<int>(c.in.size()), in, &reported)
                    : Ext(hdc, SETCOPYCOUNT, c.in.data(), c.in.size(), &reported, sizeof reported);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(reported, c.reported);
    const Job job = PrintOnePage(hdc);
    EXPECT_EQ(PjlCopies(job), c.jobCopies);
    EXPECT_TRUE(DeleteDC(hdc));
  }
  ExpectNothingLeft();
}

// The settings come back only as the block they went out as: the sizes of
// the protocol and the version words of the block they replace.
TEST_F(EscapeDeviceTest, PrivateBlocksAreTakenOnlyInTheProtocolsOwnFormAndSizes) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr) << GetLastError();
  const Bytes settings = Settings(hdc);
  ASSERT_EQ(CopiesOf(settings), 1);
  Bytes shortRead(ESC_SETTINGS_BYTES - 1, 0);
  EXPECT_EQ(Ext(hdc, DRVESC_GET_SETTINGS, nullptr, 0, shortRead.data(), shortRead.size()), -1);

  Bytes otherDriver = WithCopies(settings, 9);
  reinterpret_cast<DEVMODEW*>(otherDriver.data())->dmDriverVersion ^= 0x0100;
  Bytes otherExtra = WithCopies(settings, 9);
  reinterpret_cast<DEVMODEW*>(otherExtra.data())->dmDriverExtra += 2;
  Bytes tooLong = WithCopies(settings, 9);
  tooLong.push_back(0);
  const Bytes nine = WithCopies(settings, 9);
  struct Case {
    const char* name;
    const BYTE* in;
    size_t size;
  };
  const Case refused[] = {
      {"another driver version", otherDriver.data(), otherDriver.size()},
      {"another private size", otherExtra.data(), otherExtra.size()},
      {"one byte short", nine.data(), nine.size() - 1},
      {"one byte long", tooLong.data(), tooLong.size()},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(Ext(hdc, DRVESC_SET_SETTINGS, c.in, c.size), -1) << c.name;
    EXPECT_EQ(CopiesOf(Settings(hdc)), 1) << c.name;
  }
  // PJL headers whose head promises more than the block holds, the count
  // and slot size chosen so that the sum wraps in 32 bits.
  for (const PjlHeaderArrayHead head :
       {PjlHeaderArrayHead{1, 64, 16, 80}, PjlHeaderArrayHead{0x40000000, 0xC, 16, 0}}) {
    Bytes block(64, 0);
    std::memcpy(block.data(), &head, sizeof head);
    EXPECT_EQ(Ext(hdc, DRVESC_SET_PJL_HEADERS, block.data(), block.size()), -1) << head.count;
  }

  EXPECT_EQ(Ext(hdc, DRVESC_SET_SETTINGS, WithCopies(settings, 7).data(), ESC_SETTINGS_BYTES), 1);
  EXPECT_EQ(CopiesOf(Settings(hdc)), 7);
  const Job job = PrintOnePage(hdc);
  EXPECT_EQ(PjlCopies(job), "7");
  EXPECT_TRUE(DeleteDC(hdc));
  ExpectNothingLeft();
}

// pxlui's own upload runs at the start of every document; a second one
// between the update markers is ignored (with success) once the job has
// drawn, and taken before. Its PJL header is then the job's: the header of
// the first job with another copy count.
TEST_F(EscapeDeviceTest, AnUploadIsIgnoredOnceTheJobsOutputHasBegun) {
  std::string header;
  for (const bool drawnFirst : {true, false}) {
    SCOPED_TRACE(drawnFirst ? "after the first drawing" : "before any drawing");
    HDC hdc = Open();
    ASSERT_NE(hdc, nullptr) << GetLastError();
    DOCINFOW doc{sizeof(DOCINFOW), u"Upload", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    ASSERT_EQ(StartPage(hdc), 1);
    if (drawnFirst) PatBlt(hdc, 0, 0, 100, 100, WHITENESS);
    const Bytes before = Settings(hdc);
    Update(hdc, ESC_UPDATE_BEGIN);
    EXPECT_EQ(Ext(hdc, DRVESC_SET_SETTINGS, WithCopies(before, 5).data(), ESC_SETTINGS_BYTES), 1);
    if (!header.empty()) {
      EXPECT_EQ(Ext(hdc, DRVESC_SET_PJL_HEADERS, PjlHeaderArray(header)), 1);
    }
    EXPECT_EQ(CopiesOf(Settings(hdc)), drawnFirst ? 1 : 5);
    Update(hdc, ESC_UPDATE_END);
    if (!drawnFirst) PatBlt(hdc, 0, 0, 100, 100, WHITENESS);
    ASSERT_EQ(EndPage(hdc), 1);
    ASSERT_EQ(EndDoc(hdc), 1);
    const Job job = TheJob();
    EXPECT_TRUE(job.spooled.ended);
    EXPECT_THAT(job.problems, IsEmpty());
    EXPECT_EQ(job.Count("BeginPage"), 1);
    EXPECT_EQ(PjlCopies(job), drawnFirst ? "1" : "5");
    EXPECT_TRUE(DeleteDC(hdc));
    if (drawnFirst) {
      const std::string bytes(job.spooled.bytes.begin(), job.spooled.bytes.end());
      header = bytes.substr(0, bytes.find(") HP-PCL XL"));
      const size_t copies = header.find("COPIES=1\n");
      ASSERT_NE(copies, std::string::npos) << header;
      header[copies + 7] = '5';
    }
  }
  ExpectNothingLeft();
}

// An application's own header block, sent where pxlui sends its upload:
// exits of its own, a copy count and a display message around the lines.
// It is refused and the job keeps the header the driver composed.
TEST_F(EscapeDeviceTest, AHeaderBlockOtherThanPjlLinesLeavesTheJobsHeader) {
  const std::string uel = "\x1B%-12345X";
  const std::string hostile = uel + uel + "@PJL SET COPIES=99\n" + uel + "@PJL RDYMSG DISPLAY=\"x\"\n" +
                              uel + "@PJL ENTER LANGUAGE=PCLXL\n";
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr) << GetLastError();
  DOCINFOW doc{sizeof(DOCINFOW), u"Hostile", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  ASSERT_EQ(StartPage(hdc), 1);
  Update(hdc, ESC_UPDATE_BEGIN);
  EXPECT_EQ(Ext(hdc, DRVESC_SET_PJL_HEADERS, PjlHeaderArray(hostile)), -1);
  Update(hdc, ESC_UPDATE_END);
  PatBlt(hdc, 0, 0, 100, 100, WHITENESS);
  ASSERT_EQ(EndPage(hdc), 1);
  ASSERT_EQ(EndDoc(hdc), 1);
  const Job job = TheJob();
  EXPECT_THAT(job.problems, IsEmpty());
  const std::string bytes(job.spooled.bytes.begin(), job.spooled.bytes.end());
  const std::string header = bytes.substr(0, bytes.find(") HP-PCL XL"));
  EXPECT_EQ(header.find(uel), 0u);
  EXPECT_EQ(header.find(uel, 1), std::string::npos) << "one exit before the stream";
  EXPECT_EQ(header.find("RDYMSG"), std::string::npos);
  EXPECT_EQ(PjlCopies(job), "1");
  EXPECT_TRUE(DeleteDC(hdc));
  ExpectNothingLeft();
}

}  // namespace
