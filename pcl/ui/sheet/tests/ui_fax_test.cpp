// The direct-fax destinations of a job on a fax model (the M640xe's
// description compiled as a direct-fax model): the PJL headers that pxlui
// uploads carry one fax attribute line per destination, the printer's
// stored send list read when the job has none, and destination texts that
// would break a PJL line arrive cleaned.
#include "ui_fixture.h"

#include "stores/blob.h"
#include "ddmid.h"
#include "job/esc_protocol.h"
#include "job/fax.h"


namespace {

using ui_testing::UiTest;

class FaxJobTest : public UiTest {
 protected:
  // The M640xe as it is (no direct fax) when false.
  virtual bool FaxModel() const { return true; }

  void SetUp() override {
    UiTest::SetUp();
    if (!FaxModel()) {
      InstallPrinter();
      return;
    }
    const std::filesystem::path staged = Root() / "staged" / "fax";
    ASSERT_TRUE(ui_testing::StageModelVariant(staged, [](std::string& yaml) {
      const std::string from = "fax_capability: 0";
      const size_t at = yaml.find(from);
      ASSERT_NE(at, std::string::npos);
      yaml.replace(at, from.size(), "fax_capability: 1");
    }));
    InstallPrinter(/*withUi=*/true, PRINTER_ATTRIBUTE_LOCAL, "uirec_gfx", kPrinter, staged);
    std::lock_guard guard(rec_->lock);
    rec_->faxModel = 1;
  }

  // Stores the destinations as the printer's "FaxSendList".
  void StoreSendList(const std::vector<std::u16string>& numbers) {
    std::vector<BYTE> block(FAX_LIST_HEADER_BYTES + numbers.size() * FAX_ENTRY_BYTES, 0);
    DFaxListHeader header{};
    std::memcpy(header.tag, u"DFAX001", 16);
    header.count = static_cast<WORD>(numbers.size());
    std::memcpy(block.data(), &header, sizeof header);
    for (size_t i = 0; i < numbers.size(); ++i) {
      DFaxEntry entry{};
      std::copy(numbers[i].begin(), numbers[i].end(), entry.number);
      std::memcpy(block.data() + FAX_LIST_HEADER_BYTES + i * FAX_ENTRY_BYTES, &entry,
                  FAX_ENTRY_BYTES);
    }
    ASSERT_TRUE(blob_WriteChunked(printer_, block.data(), static_cast<DWORD>(block.size()),
                                  u"FaxSendList", u"FaxSendListSize"));
  }

  // The headers of the job's upload: one per destination when every
  // recipient gets a cover sheet of his own, else one for all.
  std::vector<std::string> PrintAndReadHeaders(WORD destinations, bool coverSheetEach = true) {
    auto settings = PrinterSettings();
    Set(settings.get(), DDMID_SEND_JOB_HEADERS, 1);
    Set(settings.get(), 376, coverSheetEach ? 1 : 0);
    Set(settings.get(), DDMID_ONE_DESTINATION, 0);
    Set(settings.get(), DDMID_DESTINATION, destinations);
    HDC dc = OpenDc(settings.get());
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr) return {};
    DOCINFOW info{sizeof(DOCINFOW), u"Fax", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    EndDoc(dc);
    CloseDc(dc);
    const std::vector<BYTE> array = LastInput(DRVESC_SET_PJL_HEADERS);
    std::vector<std::string> headers;
    if (array.size() < sizeof(PjlHeaderArrayHead)) return headers;
    PjlHeaderArrayHead head{};
    std::memcpy(&head, array.data(), sizeof head);
    for (DWORD i = 0; i < head.count; ++i) {
      const size_t slot = head.slotsOffset + size_t(i) * head.slotSize;
      if (slot + 4 > array.size()) break;
      DWORD length = 0;
      std::memcpy(&length, array.data() + slot, 4);
      if (slot + 4 + length > array.size()) break;
      headers.emplace_back(reinterpret_cast<const char*>(array.data() + slot + 4), length);
    }
    return headers;
  }
};

TEST_F(FaxJobTest, EachDestinationsHeaderCarriesItsFaxLine) {
  StoreSendList({u"0123", u"0456"});
  const std::vector<std::string> headers = PrintAndReadHeaders(2);
  ASSERT_EQ(headers.size(), 2u);
  // The M640xe writes its attributes as job attributes.
  EXPECT_NE(headers[0].find("\n@PJL SET JOBATTR=\"@FANU=0123{20}{30}\"\r\n"), std::string::npos)
      << headers[0];
  EXPECT_EQ(headers[0].find("0456"), std::string::npos);
  EXPECT_NE(headers[1].find("\n@PJL SET JOBATTR=\"@FANU=0456{20}{30}\"\r\n"), std::string::npos)
      << headers[1];
}

// Without a cover sheet per recipient the graphics library sends one job:
// its one header names every destination.
TEST_F(FaxJobTest, OneJobForAllNamesEveryDestination) {
  StoreSendList({u"0123", u"0456"});
  const std::vector<std::string> headers = PrintAndReadHeaders(2, /*coverSheetEach=*/false);
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_NE(headers[0].find("\n@PJL SET JOBATTR=\"@FANU=0123{20}{30}\"\r\n"
                           "@PJL SET JOBATTR=\"@FANU=0456{20}{30}\"\r\n"),
            std::string::npos)
      << headers[0];
}

TEST_F(FaxJobTest, ADestinationThatWouldBreakTheHeaderArrivesCleaned) {
  StoreSendList({u"12\r\n@PJL SET QTY=99\x1b%-12345X\"", u"0456"});
  const std::vector<std::string> headers = PrintAndReadHeaders(2);
  ASSERT_EQ(headers.size(), 2u);
  const std::string& header = headers[0];
  EXPECT_NE(header.find("\"@FANU=12  @PJL SET QTY=99 %-12345X'{20}{30}\"\r\n"),
            std::string::npos)
      << header;
  // The universal exit opens the header and appears nowhere else; no line
  // starts a command the destination asked for.
  EXPECT_EQ(header.find('\x1b', 1), std::string::npos);
  EXPECT_EQ(header.find("\n@PJL SET QTY=99"), std::string::npos);
}

// On the M640xe the fax road stays closed: a stored send list and a
// destination count reach no header.
class NoFaxJobTest : public FaxJobTest {
 protected:
  bool FaxModel() const override { return false; }
};

TEST_F(NoFaxJobTest, ANonFaxModelsHeaderHasNoFaxLine) {
  StoreSendList({u"0123", u"0456"});
  const std::vector<std::string> headers = PrintAndReadHeaders(2);
  ASSERT_EQ(headers.size(), 1u) << "one header for a job without fax";
  EXPECT_EQ(headers[0].find("@FANU"), std::string::npos) << headers[0];
  EXPECT_EQ(headers[0].find("0123"), std::string::npos);
}

}  // namespace
