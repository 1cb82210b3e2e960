// pdfprint: prints a PDF through the M640xe's PCL XL driver into a job file.
//   pdfprint [options] FILE.pdf        (pdfprint --help lists the options)
#include "pp_run.h"

#include <iostream>

#include <unistd.h>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return pp_Run(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0);
}
