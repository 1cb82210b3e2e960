// Fixture of the vector mode's tests: PDFs with content written in the
// test, and jobs printed through the whole command road in this process.
#pragma once

#include "pp_job.h"
#include "pp_options.h"
#include "pp_pdf.h"
#include "pp_fixture.h"
#include "pp_printer.h"
#include "vm_compare.h"

#include <platform_test.h>
#include <pxl_reader.h>
#include <pxl_render.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vmtest {

// A PDF whose pages draw `contents` (one content stream each) on a media
// box of width x height points; `resources` is each page's resource
// dictionary, `entries` more entries of each page's dictionary (a crop box,
// a rotation). `more` objects follow the pages: object i of them is number
// 3 + 2 x pages + i.
inline std::string ContentPdf(const std::vector<std::string>& contents, double width, double height,
                              const std::string& resources = "<< >>",
                              const std::vector<std::string>& more = {},
                              const std::string& entries = "") {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  char box[96];
  std::snprintf(box, sizeof box, "[0 0 %g %g]", width, height);
  for (size_t i = 0; i < contents.size(); ++i) {
    const size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) +
                      " /Resources " + resources + " /Contents " + std::to_string(page + 1) +
                      " 0 R " + entries + " >>");
    objects.push_back("<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" +
                      contents[i] + "\nendstream");
  }
  objects.insert(objects.end(), more.begin(), more.end());
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
  return pptest::PdfOfObjects(objects);
}

class VectorTest : public vorn::testing::PlatformTest {
 protected:
  std::string Put(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = Root() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  JobResult Print(const std::string& pdf, std::vector<std::string> args) {
    return pptest::PrintLikeTheCommand(Root(), pdf, std::move(args));
  }
  static std::vector<std::string> Problems(const std::vector<std::uint8_t>& bytes) {
    return pptest::JobProblems(bytes);
  }

  static void WritePpm(const std::string& path, int width, int height,
                       const std::vector<std::uint32_t>& pixels) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (std::uint32_t p : pixels)
      out.put(static_cast<char>(p >> 16)).put(static_cast<char>(p >> 8)).put(static_cast<char>(p));
  }

  // Puts the job back on paper and expects each page to look as poppler
  // renders the PDF page of that number (1-based, in `pages`): edges may
  // be smoothed differently, on at most half a percent of the pixels.
  // Answers the pages as put back.
  std::vector<pxl::RenderedPage> ExpectLooksAsRendered(const JobResult& job, const std::string& pdf,
                                                       const std::vector<int>& pages) {
    const PageGeometry& g = job.geometry;
    pxl::RenderOptions options;
    options.dpi = kCompareDpi;
    pxl::Rendering printed = pxl::RenderJob(job.bytes, options);
    for (const pxl::Problem& p : printed.problems) ADD_FAILURE() << "rendering: " << p.message;
    EXPECT_EQ(printed.pages.size(), pages.size());
    for (size_t i = 0; i < pages.size() && i < printed.pages.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "page " << pages[i]);
      const Picture reference = Reference(pdf, pages[i], Root());
      EXPECT_GT(reference.width, 0);
      if (reference.width == 0) continue;
      if (const char* folder = std::getenv("VM_DUMP_FOLDER")) {
        // For a person looking into a difference: both pictures, as PPM.
        const std::string stem = std::string(folder) + "/" +
                                 std::filesystem::path(pdf).stem().string() + "-" +
                                 std::to_string(pages[i]);
        WritePpm(stem + "-printed.ppm", printed.pages[i].width, printed.pages[i].height,
                 printed.pages[i].pixels);
        WritePpm(stem + "-poppler.ppm", reference.width, reference.height, reference.pixels);
      }
      const Agreement a = Compare(LaidOut(printed.pages[i], g), reference, g);
      EXPECT_GT(a.compared, 0);
      EXPECT_LT(a.Fraction(), 0.005) << a.differing << " of " << a.compared << " pixels differ";
    }
    return std::move(printed.pages);
  }

  // The operators of each page, between BeginPage and EndPage, as pxldump
  // shows them.
  static std::vector<std::vector<std::string>> PageOperators(
      const std::vector<std::uint8_t>& bytes) {
    std::vector<std::vector<std::string>> pages;
    bool inPage = false;
    for (const std::string& op : pxl::FormatOperators(pxl::ReadJob(bytes))) {
      if (op.rfind("BeginPage", 0) == 0) {
        pages.emplace_back();
        inPage = true;
      } else if (op.rfind("EndPage", 0) == 0) {
        inPage = false;
      } else if (inPage) {
        pages.back().push_back(op);
      }
    }
    return pages;
  }
};

}  // namespace vmtest
