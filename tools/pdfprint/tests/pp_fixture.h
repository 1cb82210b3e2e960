// Fixture of the print command's tests: a fresh system root with a folder
// for the files a test makes, small PDFs built in the test, and the command
// run in this process.
#pragma once

#include "pp_run.h"

#include <platform_test.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pptest {

// A PDF of `pages` blank pages of 200 x 200 points written object by object
// with a true cross-reference table; `encrypted` adds a standard security
// handler whose user password is not the empty one.
inline std::string MinimalPdf(bool encrypted, int pages = 1) {
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += (i > 0 ? " " : "") + std::to_string(3 + i) + " 0 R";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>",
  };
  for (int i = 0; i < pages; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  if (encrypted)
    objects.push_back("<< /Filter /Standard /V 1 /R 2 /O <" + std::string(64, '1') + "> /U <" +
                      std::string(64, '2') + "> /P -44 >>");
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R";
  if (encrypted)
    pdf += " /Encrypt " + std::to_string(objects.size()) + " 0 R /ID [<00112233445566778899aabbccddeeff><00112233445566778899aabbccddeeff>]";
  pdf += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

class CommandTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    files_ = Root() / "files";
    std::filesystem::create_directories(files_);
  }

  // Writes a file among the test's files; answers its path.
  std::string Put(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = files_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string File(const std::string& name) const { return (files_ / name).string(); }

  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs the command on this test's system root, not on a terminal.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--sysroot", (Root() / "sysroot").string()});
    std::ostringstream out, err;
    const int status = pp_Run(args, out, err, false);
    out_ = out.str();
    err_ = err.str();
    return status;
  }

  std::filesystem::path files_;
  std::string out_, err_;
};

}  // namespace pptest
