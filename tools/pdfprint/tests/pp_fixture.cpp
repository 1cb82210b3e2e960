// What the print command's tests build their PDFs of: JPEG images
// encoded by libjpeg, deflated streams, objects packed in object streams.
#include "pp_fixture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <thread>

#include <jpeglib.h>
#include <lcms2.h>
#include <zlib.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pptest {

// Builds test PDFs and images in memory as byte strings, and runs or kills the print command as a
// child process. The PDF builders list object bodies in order, so a body's place in the list is
// its object number and the references written into the text depend on that order. Most hand the
// list to PdfOfObjects; the packed one writes its own cross-reference stream, because an object
// inside an object stream cannot be named otherwise. The process helpers fork, prepare the child
// with system calls, then exec, while the parent reaps the child before it reads what was left
// behind.
std::string JpegOf(int width, int height, int components,
                   const std::function<void(int y, unsigned char* row)>& fill, bool progressive) {
  // libjpeg's standard error handler ends the process on a fatal error, so the calls below return
  // nothing to check.
  jpeg_compress_struct c{};
  jpeg_error_mgr e{};
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0, libjpeg allocates the output itself and enlarges it as needed.
  // The pointer and the size are final only after jpeg_finish_compress, and the memory is the
  // caller's to free.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  // The defaults keep gray and CMYK as they are and code RGB as YCbCr.
  jpeg_set_defaults(&c);
  // Must follow jpeg_set_defaults, which would reset the scan script, and precede
  // jpeg_start_compress, which fixes the parameters.
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // One row serves for the whole image: `fill` overwrites it before each write, and
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  std::vector<unsigned char> row(static_cast<size_t>(width) * static_cast<size_t>(components));
  while (c.next_scanline < c.image_height) {
    fill(static_cast<int>(c.next_scanline), row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string data(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return data;
}

std::string Deflated(std::size_t size, const std::string& unit, const std::string& head,
                     const std::string& tail) {
  z_stream z{};
  // One byte over and over is a run; longer units repeat at their length.
  deflateInit2(&z, 1, Z_DEFLATED, 15, 9, unit.size() == 1 ? Z_RLE : Z_DEFAULT_STRATEGY);
  // `unit` must hold at least one byte, since the chunk grows by it and its size is a divisor
  // below.
  std::string chunk;
  while (chunk.size() < (std::size_t{1} << 20)) chunk += unit;
  // Cut to whole units, so that chunks fed one after another continue the pattern without a seam.
  // A unit of 3 bytes gives 349525 units, 1048575 bytes.
  chunk.resize((std::size_t{1} << 20) / unit.size() * unit.size());
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  const auto feed = [&](const char* data, std::size_t length, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(length);
    // A full output buffer means that deflate may hold more, so it is called again until it leaves
    // room; by then it has taken all of the input too.
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(head.data(), head.size(), Z_NO_FLUSH);
  // Only the last piece may be shorter than a chunk, and it may end inside a unit. For 2500000
  // bytes of a one-byte unit the pieces are 1048576, 1048576 and 402848.
  for (std::size_t fed = 0; fed < size;) {
    const std::size_t take = std::min(chunk.size(), size - fed);
    fed += take;
    feed(chunk.data(), take, Z_NO_FLUSH);
  }
  // Needed even when `tail` is empty: Z_FINISH writes out what is pending and the checksum that
  // closes the zlib stream.
  feed(tail.data(), tail.size(), Z_FINISH);
  deflateEnd(&z);
  return out;
}

std::string WithoutTimes(const std::string& job) {
  static const std::regex kTime("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
  // The first class matches any byte at all, a newline included, which a plain dot would not: the
  // length byte changes with the number of digits and may have any value. Both `[7ms]` and
  // `[1250ms]` come out as `[ms]`, with the byte before the quote made `n`.
  static const std::regex kElapsed("[\\s\\S]\"\\[[0-9]+ms\\]");
  return std::regex_replace(std::regex_replace(job, kTime, "hh:mm:ss"), kElapsed, "n\"[ms]");
}

std::string PdfWithPackedObject(const std::vector<std::string>& objects, int packedNumber,
                                const std::string& head, std::size_t count, const std::string& unit,
                                const std::string& tail) {
  std::string pdf = "%PDF-1.5\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  // The object stream, then the cross-reference stream, follow the
  // objects; the packed object may be numbered past them.
  const int stream = static_cast<int>(objects.size()) + 1;
  // The object stream's index: the packed object's number and its offset, 0, counted from /First.
  // For number 9 it is "9 0 ", so /First is 4 and the object's bytes begin right after it.
  const std::string header = std::to_string(packedNumber) + " 0 ";
  const std::string packed = Deflated(count * unit.size(), unit, header + head, tail);
  offsets.push_back(pdf.size());
  pdf += std::to_string(stream) + " 0 obj\n<< /Type /ObjStm /N 1 /First " +
         std::to_string(header.size()) + " /Filter /FlateDecode /Length " +
         std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream\nendobj\n";
  // The cross-reference stream takes the number after the packed object. With 3 objects and
  // packedNumber 7, the object stream is 4, this is 8, and 5 and 6 are listed as free.
  const int xref = std::max(stream + 1, packedNumber + 1);
  // Rows of 1 + 4 + 2 bytes: kind, offset (or object stream), generation
  // (or index within it).
  std::string rows;
  // Fields are written high byte first, as cross-reference streams need: an offset of 0x1234
  // becomes 00 00 12 34. Four bytes bound the offsets below 4 GiB.
  const auto row = [&rows](int kind, std::size_t field, int last) {
    rows += static_cast<char>(kind);
    for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((field >> shift) & 0xFF);
    rows += static_cast<char>((last >> 8) & 0xFF);
    rows += static_cast<char>(last & 0xFF);
  };
  // Taken before the object is appended, since both its own row and startxref must point at its
  // first byte.
  const std::size_t xrefOffset = pdf.size();
  // One row for each number from 0 to xref without gaps, because a row's position is its only link
  // to an object. The test against `stream` comes before the one for the packed object, so a
  // packedNumber not past `stream` would get no row of kind 2.
  for (int number = 0; number <= xref; ++number) {
    if (number == 0)
      row(0, 0, 65535);
    else if (number <= stream)
      row(1, offsets[static_cast<std::size_t>(number - 1)], 0);
    else if (number == packedNumber)
      row(2, static_cast<std::size_t>(stream), 0);
    else if (number == xref)
      row(1, xrefOffset, 0);
    else
      row(0, 0, 0);
  }
  pdf += std::to_string(xref) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xref + 1) +
         " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows +
         "\nendstream\nendobj\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
  return pdf;
}

std::string EndlessPagePdf(bool afterASquare) {
  // The shading is object 5 of the one page, object 7 after a page of its own.
  const int shading = afterASquare ? 7 : 5;
  // The shading comes first in this list, so the function it names is the next object, shading +
  // 1.
  std::vector<std::string> functions = {
      "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 612 0] /Function " +
      std::to_string(shading + 1) + " 0 R >>"};
  for (int i = 0; i < 40; ++i) {
    // Function i is object shading + 1 + i and names the one after it. With the shading at 5,
    // object 6 names 7 twice, and the last, object 45, names 46, the plain function that ends the
    // chain.
    const std::string next = std::to_string(shading + 2 + i) + " 0 R";
    functions.push_back("<< /FunctionType 3 /Domain [0 1] /Functions [" + next + " " + next +
                        "] /Bounds [0.5] /Encode [0 1 0 1] >>");
  }
  functions.push_back("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
  if (!afterASquare)
    return PageOf("[0 0 612 792]", "/Sh sh", "<< /Shading << /Sh 5 0 R >> >>", functions);
  // Six objects stand before the shading, which makes it number 7. Adding or removing one here
  // means changing `shading` too.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Shading << /Sh 7 0 R "
      ">> >> /Contents 6 0 R >>",
      StreamObject("", "0 0 1 rg 10 10 100 100 re f"),
      StreamObject("", "/Sh sh")};
  objects.insert(objects.end(), functions.begin(), functions.end());
  return PdfOfObjects(objects);
}

std::string NestedFormsPdf(int depth) {
  std::vector<std::string> forms;
  for (int i = 0; i < depth; ++i) {
    // Form i is object 5 + i; the last draws the square.
    const bool last = i == depth - 1;
    // Form i names object 6 + i, the form after it: a depth of 3 makes 5 draw 6, 6 draw 7, and 7
    // draw the square. `depth` must be at least 1, as the page itself names object 5.
    forms.push_back(
        StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " +
                         (last ? std::string("<< >>")
                               : "<< /XObject << /F " + std::to_string(6 + i) + " 0 R >> >>"),
                     last ? "0 0 1 rg 50 50 100 100 re f" : "/F Do"));
  }
  return PageOf("[0 0 200 200]", "/F Do", "<< /XObject << /F 5 0 R >> >>", forms);
}

std::string ColourManagedPdf() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  // Without a buffer lcms2 only reports the size needed; the second call fills the string made to
  // that size.
  cmsSaveProfileToMem(srgb, nullptr, &size);
  std::string profile(size, '\0');
  cmsSaveProfileToMem(srgb, profile.data(), &size);
  cmsCloseProfile(srgb);
  return PageOf("[0 0 200 200]", "/CS0 cs 0 0.8 0 sc 20 20 160 160 re f",
                "<< /ColorSpace << /CS0 [/ICCBased 5 0 R] >> >>", {StreamObject("/N 3", profile)});
}

// Does not wait: the caller must reap the process. A failed fork is answered as -1, and a program
// that cannot be executed shows up as exit status 127.
pid_t StartCommand(const std::vector<std::string>& args, const std::string& errors) {
  const pid_t command = ::fork();
  if (command == 0) {
    if (!errors.empty()) {
      const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, STDERR_FILENO);
    }
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // The pointers borrow from the child's copy of `args`, which lasts until execv replaces the
    // process. The null at the end is required by execv.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return command;
}

FifoReader::FifoReader(const std::filesystem::path& fifo, const std::filesystem::path& into,
                       std::size_t limit)
    : fifo_(fifo), into_(into) {
  // Made before the fork, because building a string in the child could allocate and so wait for
  // the allocator's lock.
  const std::string from = fifo.string(), to = into.string();
  pid_ = ::fork();
  if (pid_ != 0) return;
  // Only calls that take no lock between the fork and the end.
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0) ::_exit(1);
  static char buffer[1 << 16];
  for (std::size_t left = limit; left > 0;) {
    const ssize_t got = ::read(in, buffer, std::min(left, sizeof buffer));
    if (got < 0 && errno == EINTR) continue;
    // Zero means that every writer has closed its end; the reader then stops short of `limit`.
    if (got <= 0) break;
    if (::write(out, buffer, static_cast<std::size_t>(got)) != got) ::_exit(1);
    left -= static_cast<std::size_t>(got);
  }
  ::close(in);
  ::_exit(::close(out) == 0 ? 0 : 1);
}

// Opening the write end lets a reader blocked in open() go on, and closing it at once gives that
// reader an end of file. The non-blocking open fails instead of waiting when nobody has the FIFO
// open for reading. Only the first call answers the bytes: it clears pid_ and removes the file, so
// the destructor's later call does nothing.
std::string FifoReader::Finish() {
  if (pid_ <= 0) return {};
  // A reader still waiting for a writer is let go.
  if (const int release = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); release >= 0)
    ::close(release);
  int status = 0;
  // The copy is complete only once the reader has ended, so it is reaped before the file is read.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
  pid_ = -1;
  std::ifstream in(into_, std::ios::binary);
  std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(into_);
  return read;
}

bool KillOnceBegun(const std::vector<std::string>& args, const std::function<bool()>& begun,
                   const std::function<std::vector<std::filesystem::path>()>& left) {
  const pid_t command = StartCommand(args);
  if (command <= 0) return false;
  // One deadline for both waits: time spent waiting for `begun` is taken from the time left for
  // the locks.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (!begun() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(command, SIGKILL);
  int status = 0;
  while (::waitpid(command, &status, 0) < 0 && errno == EINTR) {}
  // Tries the lock through a descriptor of its own, since flock locks belong to the open file and
  // conflict even within one process. A file that cannot be opened counts as not held, and closing
  // the descriptor drops a lock the probe itself gained.
  const auto held = [](const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
  };
  while (std::chrono::steady_clock::now() < deadline) {
    // Asked anew in each round, as the set of files may change meanwhile; an empty list ends the
    // wait.
    const std::vector<std::filesystem::path> files = left();
    if (std::none_of(files.begin(), files.end(), held)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

namespace {

// Writes `text` into a file of /proc/self; false when it cannot.
bool WriteProc(const char* file, const std::string& text) {
  const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The kernel takes an ID map in a single write, so a short write counts as failure and is not
  // continued.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// In the child: mounts of its own (with a user namespace of its own where
// the user may not make them otherwise): `readOnly` read-only, `small` a
// disk of 16 KiB.
bool MountOwn(const std::string& readOnly, const std::string& small) {
  if (::unshare(CLONE_NEWNS) != 0) {
    // Read before the new user namespace exists: inside it, until the maps are written, the IDs
    // show as the overflow user and group.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Without privileges the kernel accepts a gid_map only after setgroups is denied, hence the
    // order. The map "0 1000 1" makes user 1000 outside root inside, for that one ID, and this
    // gives the right to mount.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !WriteProc("/proc/self/setgroups", "deny") ||
        !WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  // Cuts mount propagation first, so that the mounts made below do not appear in the system's own
  // mount namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  // Takes two steps because a first bind mount ignores the read-only flag; only the remount
  // applies it.
  if (!readOnly.empty() &&
      (::mount(readOnly.c_str(), readOnly.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
       ::mount(nullptr, readOnly.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0))
    return false;
  return small.empty() || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") == 0;
}

// In the child: a host name of its own (with a user namespace of its own,
// its user kept, where the user may not set one otherwise).
bool NameOwnHost(const std::string& name) {
  if (::unshare(CLONE_NEWUTS) != 0) {
    // Unlike the map in MountOwn, this one maps the ID to itself, "1000 1000 1", so the program
    // still sees its usual user. The new namespace's capabilities suffice for sethostname all the
    // same.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0 ||
        !WriteProc("/proc/self/setgroups", "deny") ||
        !WriteProc("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteProc("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
      return false;
  }
  return ::sethostname(name.data(), name.size()) == 0;
}

}  // namespace

CommandTest::Ended CommandTest::RunProgram(const std::vector<std::string>& args,
                                           const Setting& setting) {
  std::vector<std::string> all = {PDFPRINT_COMMAND, "--sysroot", (Root() / "sysroot").string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::filesystem::path outFile = Root() / "stdout.txt", errFile = Root() / "stderr.txt";
  // The input is in the pipe before the program starts: the pipe holds it.
  int input[2] = {-1, -1};
  // No one reads yet, so input larger than the pipe's capacity would block here for ever. With no
  // input given, the child keeps the test's own standard input.
  if (!setting.input.empty() &&
      (::pipe(input) != 0 || ::write(input[1], setting.input.data(), setting.input.size()) !=
                                 static_cast<ssize_t>(setting.input.size())))
    return {};
  // Closed before the fork so that the child inherits no write end; otherwise it would never see
  // the end of its input.
  if (input[1] >= 0) ::close(input[1]);
  // Under a limit on file sizes the program could write no file at all:
  // its standard error comes through a pipe, read as it comes.
  int errors[2] = {-1, -1};
  const bool fileSizeLimited =
      std::any_of(setting.limits.begin(), setting.limits.end(),
                  [](const Limit& l) { return l.resource == RLIMIT_FSIZE; });
  // Close-on-exec applies to these two descriptors but not to the copy dup2 puts on descriptor 2,
  // so the program keeps only its standard error.
  if (fileSizeLimited && ::pipe2(errors, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A named output file must exist already, as it is opened without O_CREAT, and what it holds
    // is kept.
    const int out = setting.output.empty()
                        ? ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666)
                        : ::open(setting.output.c_str(), O_WRONLY | O_APPEND);
    const int err = fileSizeLimited ? ::dup(errors[1])
                                    : ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(kSettingRefused);
    ::close(out);
    ::close(err);
    if (setting.closedOutput) ::close(STDOUT_FILENO);
    if (input[0] >= 0 && (::dup2(input[0], 0) < 0 || ::close(input[0]) != 0))
      ::_exit(kSettingRefused);
    if (!setting.folder.empty() && ::chdir(setting.folder.c_str()) != 0) ::_exit(kSettingRefused);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // Done while the process still has the rights it started with: the mounts and the host name
    // come before the change to user 65534, which gives them up.
    if ((!setting.readOnly.empty() || !setting.smallDisk.empty()) &&
        !MountOwn(setting.readOnly, setting.smallDisk))
      ::_exit(kSettingRefused);
    if (!setting.hostName.empty() && !NameOwnHost(setting.hostName)) ::_exit(kSettingRefused);
    // Root keeps no limit on processes: a user of no rights does.
    if (setting.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(kSettingRefused);
    // Set last, so that a low limit on files or sizes does not hinder the preparation above. Soft
    // and hard are equal, so a program without privileges cannot raise them again.
    for (const Limit& limit : setting.limits) {
      const rlimit value{static_cast<rlim_t>(limit.value), static_cast<rlim_t>(limit.value)};
      if (::setrlimit(limit.resource, &value) != 0) ::_exit(kSettingRefused);
    }
    ::execv(argv[0], argv.data());
    ::_exit(kSettingRefused);
  }
  if (input[0] >= 0) ::close(input[0]);
  std::string piped;
  std::thread reader;
  // The parent's copy of the write end must go first, or the reader would never see the end. The
  // thread starts after the fork and drains the pipe while the program runs, so that a long error
  // text cannot block it.
  if (fileSizeLimited) {
    ::close(errors[1]);
    reader = std::thread([&piped, fd = errors[0]] {
      char buffer[4096];
      for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got > 0) piped.append(buffer, static_cast<size_t>(got));
        if (got < 0 && errno != EINTR) break;
      }
      ::close(fd);
    });
  }
  Ended ended;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {}
  // Joined before `piped` is used, since the thread appends to it until the pipe's last write end
  // closes.
  if (reader.joinable()) reader.join();
  ended.exited = WIFEXITED(status);
  // An exit with 3 gives exited true and status 3; a death by SIGKILL gives exited false and
  // status 9.
  ended.status = ended.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  // Output sent to a file of the caller's choice is not read back, so `out` stays empty then.
  ended.out = setting.output.empty() ? Read(outFile) : std::string();
  ended.err = fileSizeLimited ? piped : Read(errFile);
  return ended;
}

}  // namespace pptest
