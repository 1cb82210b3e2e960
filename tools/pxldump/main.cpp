// pxldump: prints a print job (PJL and PCL XL) one token per line and
// checks its structure.
//   pxldump [-q] <job file>
// -q prints only the problems. Exit status: 0 well formed, 1 problems found,
// 2 the file could not be read.
#include "pxl_reader.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  bool quiet = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-q") == 0) {
      quiet = true;
    } else if (!path && argv[i][0] != '-') {
      path = argv[i];
    } else {
      path = nullptr;
      break;
    }
  }
  if (!path) {
    std::fprintf(stderr, "usage: pxldump [-q] <job file>\n");
    return 2;
  }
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

  pxl::Job job = pxl::ReadJob(bytes);
  if (!quiet) {
    for (const pxl::Token& t : job.tokens) {
      std::printf("%08zX  %s\n", t.offset, pxl::FormatToken(t).c_str());
    }
  }
  std::vector<pxl::Problem> problems = pxl::CheckJob(job, bytes);
  for (const pxl::Problem& p : problems) {
    std::printf("%08zX  problem: %s\n", p.offset, p.message.c_str());
  }
  if (!quiet || !problems.empty()) {
    std::printf("%zu tokens, %zu problems\n", job.tokens.size(), problems.size());
  }
  return problems.empty() ? 0 : 1;
}
