// Packed code runs in an interpreter as the code itself would: Ghostscript
// runs each packed run and prints what the plain code prints, data read
// from currentfile included; code that would not shrink stays as it is.
#include "ps_pack.h"

#include <host_tools.h>
#include <platform_test.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pscore::testing {
namespace {

using ::testing::HasSubstr;
using vorn::testing::CommandRun;
using vorn::testing::RunCommand;

// What Ghostscript prints running `code`.
std::string RunPostScript(const std::filesystem::path& dir, const std::string& code) {
  const std::filesystem::path file = dir / "code.ps";
  std::ofstream(file, std::ios::binary) << code;
  const CommandRun gs =
      RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -dNODISPLAY '" + file.string() + "' 2>&1");
  EXPECT_EQ(gs.status, 0) << gs.output;
  return gs.output;
}

class PsPack : public vorn::testing::PlatformTest {};

TEST_F(PsPack, PackedCodeRunsAsTheCodeItself) {
  const std::filesystem::path dir = Root();
  std::string numbers, zeros, lines;
  for (int i = 0; i < 400; ++i) numbers += std::to_string(i * 7 % 1000) + " ";
  // Long enough to be judged by a sample first.
  std::string many;
  for (int i = 0; i < 20000; ++i) many += std::to_string(i * 7 % 1000) + " ";
  // Bytes that deflate to runs of zero words (ASCII85 "z") and to every
  // length of the last group.
  zeros = std::string(600, ' ');
  for (int i = 0; i < 300; ++i) lines += "% a comment line\n";
  const struct {
    const char* name;
    std::string code;
    std::string printed;
  } cases[] = {
      {"sums", "0 " + numbers + "400 {add} repeat = ", "187600\n"},
      {"long sums", "0 " + many + "20000 {add} repeat = ", "9990000\n"},
      {"data read from currentfile",
       "/s 1000 string def currentfile s readstring\n" + std::string(1000, 'A') +
           "pop length =\n(after) =\n" + zeros,
       "1000\nafter\n"},
      {"comment lines", lines + "(done) =\n", "done\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int tail = 0; tail < 4; ++tail) {
      // Every length of the last ASCII85 group.
      const std::string code = c.code + std::string(tail, ' ') + "\n";
      const std::string packed = PackCode(code);
      ASSERT_LT(packed.size(), code.size());
      ASSERT_EQ(packed.rfind("currentfile /ASCII85Decode filter /FlateDecode filter cvx exec\n", 0),
                0u);
      // No line reads as a comment; none is long.
      size_t line = 0;
      for (size_t pos = 0; pos < packed.size(); pos = line + 1) {
        line = packed.find('\n', pos);
        if (line == std::string::npos) line = packed.size();
        EXPECT_NE(packed[pos], '%');
        EXPECT_LE(line - pos, 80u);
      }
      EXPECT_EQ(RunPostScript(dir, packed + "(end) =\n"), c.printed + "end\n");
    }
  }
  // Too little, or what does not shrink, stays plain.
  EXPECT_EQ(PackCode("1 2 add ="), "1 2 add =");
  std::string noise;
  unsigned state = 1;
  for (int i = 0; i < 4000; ++i) {
    state = state * 1103515245u + 12345u;
    noise.push_back(static_cast<char>('!' + (state >> 16) % 85));
  }
  EXPECT_EQ(PackCode(noise), noise);
  // Long noise, as an image's data is, is judged by its sample alone.
  for (int i = 0; i < 200000; ++i) {
    state = state * 1103515245u + 12345u;
    noise.push_back(static_cast<char>('!' + (state >> 16) % 85));
  }
  EXPECT_EQ(PackCode(noise), noise);
}

TEST_F(PsPack, ResourceCommentsStayOutsideThePackedRuns) {
  std::string body;
  for (int i = 0; i < 200; ++i) body += "/F" + std::to_string(i) + " 10 def\n";
  const std::string text = "%%BeginResource: font A\n" + body + "%%EndResource\n" + body +
                           "%%BeginResource: font B\n1 pop\n%%EndResource\n";
  const std::string packed = PackBetweenResources(text);
  EXPECT_LT(packed.size(), text.size());
  EXPECT_THAT(packed, HasSubstr("%%BeginResource: font A\ncurrentfile /ASCII85Decode"));
  EXPECT_THAT(packed, HasSubstr("%%BeginResource: font B\n1 pop\n%%EndResource\n"));
  EXPECT_EQ(packed.find("/F1 10 def"), std::string::npos);
}

}  // namespace
}  // namespace pscore::testing
