// pdfprint: prints a PDF through the M640xe's PCL XL driver into a job file.
//   pdfprint [options] FILE.pdf        (pdfprint --help lists the options)
#include "pp_run.h"

#include <ext/stdio_filebuf.h>

#include <iostream>
#include <ostream>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

int main(int argc, char** argv) {
  // Bands, images and page buffers of a few megabytes come and go at every
  // page: kept in the heap and handed out again instead of mapped afresh
  // (and faulted in page by page) each time.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  std::vector<std::string> args(argv + 1, argv + argc);
  // The command's own lines keep the standard error as it is now: while a
  // print runs, the libraries' lines on it are taken and said by the
  // command (pp_messages.h).
  const int errFd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (errFd < 0) return pp_Run(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0);
  __gnu_cxx::stdio_filebuf<char> errBuffer(errFd, std::ios::out, 1);
  std::ostream err(&errBuffer);
  return pp_Run(args, std::cout, err, ::isatty(STDERR_FILENO) != 0);
}
