// pxldump: prints a print job (PJL and PCL XL) one token per line and
// checks its structure, or draws its pages.
//   pxldump [-q] <job file>
//   pxldump --render [--dpi N] [--out DIR] <job file>
// -q prints only the problems. --render checks the job and draws each page
// to DIR/<job name>-<page>.png (DIR: the current folder) at N dots per inch
// (150 unless told; 0 is the job's own resolution); a missing DIR is made
// with the folders above it. Exit status: 0 well
// formed (and drawn), 1 problems found, 2 the file could not be read, DIR
// could not be made or written, or the command line is wrong. --help
// prints the usage and exits 0.
#include "pxl_reader.h"
#include "pxl_render.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr char kUsage[] =
    "usage: pxldump [-q] <job file>\n"
    "       pxldump --render [--dpi N] [--out DIR] <job file>\n";

// A wrong command line: the usage on the standard error.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// "1 page", "2 pages": a count with its noun.
std::string Counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void PrintProblems(const std::vector<pxl::Problem>& problems) {
  for (const pxl::Problem& p : problems)
    std::printf("%08zX  problem: %s\n", p.offset, p.message.c_str());
}

// The folder the pages go to, made with its parents when missing; false
// (said on stderr) when it cannot be made or a file of its name is there.
bool MakeFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::error_code kindError;
  if (!error && std::filesystem::is_directory(folder, kindError)) return true;
  std::fprintf(stderr, "pxldump: cannot make the folder %s: %s\n", folder.c_str(),
               error ? error.message().c_str() : "a file of that name is in the way");
  return false;
}

int Render(const std::vector<std::uint8_t>& bytes, const char* path, double dpi,
           const std::string& folder) {
  if (!MakeFolder(folder)) return 2;
  const std::string stem = std::filesystem::path(path).stem().string();
  std::string failed;
  pxl::RenderOptions options;
  options.dpi = dpi;
  options.onPage = [&](pxl::RenderedPage&& page) {
    const std::string png =
        (std::filesystem::path(folder) / (stem + "-" + std::to_string(page.number) + ".png"))
            .string();
    std::string error = pxl::WritePng(page, png);
    if (!error.empty()) {
      if (failed.empty()) failed = error;
      return;
    }
    std::printf("%s  %dx%d at %g dpi, %s\n", png.c_str(), page.width, page.height, page.dpi,
                page.mediaSize.c_str());
  };
  const pxl::Rendering rendering = pxl::RenderJob(bytes, options);
  PrintProblems(rendering.problems);
  if (!failed.empty()) {
    std::fprintf(stderr, "pxldump: %s\n", failed.c_str());
    return 2;
  }
  std::printf("%s, %s\n", Counted(static_cast<std::size_t>(rendering.pageCount), "page").c_str(),
              Counted(rendering.problems.size(), "problem").c_str());
  return rendering.problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false, render = false;
  double dpi = 150;
  std::string folder = ".";
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "-q") {
      quiet = true;
    } else if (arg == "--render") {
      render = true;
    } else if ((arg == "--dpi" || arg == "--out") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--out") {
        folder = value;
        continue;
      }
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), dpi);
      if (ec != std::errc() || end != value.data() + value.size() || dpi < 0 || dpi > 2400)
        return Usage();
    } else if (!path && arg[0] != '-') {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (!path) return Usage();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pxldump: cannot open %s\n", path);
    return 2;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "pxldump: cannot read %s\n", path);
    return 2;
  }
  if (render) return Render(bytes, path, dpi, folder);

  pxl::Job job = pxl::ReadJob(bytes);
  if (!quiet) {
    for (const pxl::Token& t : job.tokens) {
      std::printf("%08zX  %s\n", t.offset, pxl::FormatToken(t).c_str());
    }
  }
  std::vector<pxl::Problem> problems = pxl::CheckJob(job, bytes);
  PrintProblems(problems);
  if (!quiet || !problems.empty()) {
    std::printf("%s, %s\n", Counted(job.tokens.size(), "token").c_str(),
                Counted(problems.size(), "problem").c_str());
  }
  return problems.empty() ? 0 : 1;
}
