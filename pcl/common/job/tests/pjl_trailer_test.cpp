// The trailer pieces and the page count written into a header composed
// before the count was known.
#include "ddmid.h"
#include "pjl_fixture.h"

namespace {

using pjl_testing::Composed;
using pjl_testing::PjlTest;

class PjlTrailerTest : public PjlTest {};

TEST_F(PjlTrailerTest, OnePieceAndTwoPiecesGiveTheSameBytes) {
  struct {
    const char* name;
    const char* attributes;
    std::string trailer;
    // The bound is larger than the text because it allows 14 bytes for the UEL, of which 9 are
    // written. The JOBATTR form has 9 + 9 = 18 bytes under a bound of 14 + 9 = 23, the plain form
    // 9 + 6 = 15 under 14 + 6 = 20.
    INT bound;
  } cases[] = {
      {"JOBATTR form", "pjl_header_size: 4096, model_flags: 0x40000", "\x1B%-12345X@PJL EOJ\n", 23},
      {"plain form", "pjl_header_size: 4096", "\x1B%-12345X@EOJO\n", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Describe(c.attributes, "");
    EXPECT_EQ(pjl_GetTrailerMaxSize(&model, &companion), c.bound);
    // Filled with 0x7F instead of zeros, so the text compares equal only if the writer terminates
    // it itself.
    std::vector<char> one(c.bound + 1, '\x7F');
    ASSERT_EQ(pjl_WriteTrailer(&model, &companion, one.data(), static_cast<DWORD>(c.bound)),
              static_cast<INT>(c.trailer.size()));
    EXPECT_EQ(std::string(one.data()), c.trailer);

    char uel[14] = {};
    ASSERT_EQ(pjl_GetUelMaxSize(), 14);
    const INT first = pjl_WriteTrailerUel(uel, sizeof uel);
    ASSERT_EQ(first, 9);
    const INT eojBound = pjl_GetEojLineMaxSize(&model, &companion);
    std::vector<char> eoj(eojBound, '\x7F');
    const INT second =
        pjl_WriteEojLine(&model, &companion, eoj.data(), static_cast<DWORD>(eojBound));
    ASSERT_GT(second, 0);
    // Callers may send the two pieces separately, so joined they have to match the trailer written
    // in one go.
    EXPECT_EQ(std::string(uel) + std::string(eoj.data()), c.trailer);

    // Too small a buffer: nothing past it, a failure instead.
    char small[10];
    std::memset(small, 0x7F, sizeof small);
    // The UEL alone takes the 9 bytes offered, which leaves no room for the EOJ line. The tenth
    // byte is the guard that shows a write past the given size.
    EXPECT_EQ(pjl_WriteTrailer(&model, &companion, small, 9), PJL_E_COPY);
    EXPECT_EQ(small[9], '\x7F');
  }
}

TEST_F(PjlTrailerTest, PageCountPatch) {
  const std::string placeholder = "  - {id: 1, ddmid: 0, command: \"%JOBATTRS\", value: \"x\"}\n";
  struct {
    const char* name;
    const char* attributes;
    WORD count;
    // The patch must keep the header's length, so the spaces make up for the digits. What follows
    // "@BKTP=" is 14 characters in each case: 1 digit, the quote and 12 spaces, or 5 digits, the
    // quote and 8 spaces, or 5 digits and 9 spaces.
    std::string line;
    // clang-format off
  } cases[] = {
      {"JOBATTR form", "pjl_header_size: 4096, model_flags: 0x4040000", 7,
       "@PJL SET JOBATTR=\"@BKTP=7\"" + std::string(12, ' ')},
      {"JOBATTR form, largest count", "pjl_header_size: 4096, model_flags: 0x4040000", 65535,
       "@PJL SET JOBATTR=\"@BKTP=65535\"" + std::string(8, ' ')},
      {"plain form", "pjl_header_size: 4096, model_flags: 0x4000000", 65535, "@BKTP=65535" + std::string(9, ' ')},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(settings_.get(), 0, sizeof(SettingsBuffer));
    Describe(c.attributes, placeholder);
    // With these booklet settings and a page count of 0, Compose leaves room for the count and
    // reports its place as a non-zero pageCountOffset.
    SetWord(DDMID_LAYOUT, 2);
    SetByte(DDMID_BOOKLET_SETS, 1);
    SetBool(DDMID_BOOKLET_HEADER_LAST, true);
    context_.pageCount = 0;
    Composed composed = Compose();
    ASSERT_GT(composed.status, 0);
    const DWORD offset = context_.pageCountOffset;
    ASSERT_GT(offset, 0u);
    // The patch works on a copy; composed.text stays as the reference for the refused patches
    // below.
    std::string header = composed.text;
    ASSERT_TRUE(pjl_PatchPageCount(&model, &companion, c.count, offset, header.data(),
                                   static_cast<DWORD>(header.size())));
    EXPECT_EQ(Records(Composed{composed.status, header}), c.line + "\n");

    // An offset that names anything but the padding changes nothing.
    std::string again = composed.text;
    // Offset 3 lies near the header's start and size - 2 at its last two bytes. The single
    // comparison after both calls shows that neither refused patch wrote anything.
    EXPECT_FALSE(pjl_PatchPageCount(&model, &companion, c.count, 3, again.data(),
                                    static_cast<DWORD>(again.size())));
    EXPECT_FALSE(pjl_PatchPageCount(&model, &companion, c.count,
                                    static_cast<DWORD>(again.size()) - 2, again.data(),
                                    static_cast<DWORD>(again.size())));
    EXPECT_EQ(again, composed.text);
  }
  // Offset 0: the count was written directly, or there is no attribute.
  std::string header = "unchanged";
  // This counts as success, so a caller can patch without testing the offset first.
  EXPECT_TRUE(pjl_PatchPageCount(&model, &companion, 5, 0, header.data(),
                                 static_cast<DWORD>(header.size())));
  EXPECT_EQ(header, "unchanged");
}

}  // namespace
