// The job file: written under a temporary name beside its place and renamed
// into it only when every byte is on disk, so that a failure never leaves a
// partial job where the output should be. An output that is a character
// device or a FIFO (a local printer, /dev/null, a pipe) is written into as
// a stream, never replaced, and so is the standard output, named "-";
// other outputs that are not regular files are refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class JobFile {
 public:
  explicit JobFile(std::string path);
  // Removes the temporary file unless Commit succeeded.
  ~JobFile();
  JobFile(const JobFile&) = delete;
  JobFile& operator=(const JobFile&) = delete;

  // Creates the temporary file beside the output, or opens a device or FIFO
  // for writing. False with Error() set when the folder is missing or not
  // writable, or the output is of a kind that is not written to.
  bool Create();
  // Appends bytes. False with Error() set ("disk full" when the disk is).
  bool Write(std::span<const std::uint8_t> bytes);
  // Flushes to disk and renames the temporary file to the output (a stream
  // is only closed).
  bool Commit();

  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& what, int error);

  std::string path_;
  std::string temp_;
  std::string note_;  // the system root's note of temp_'s folder, held
  int noteFd_ = -1;   // while this print lives
  std::string error_;
  int fd_ = -1;
  bool committed_ = false;
  bool stream_ = false;  // a device or FIFO, written in place
};

// The name of the standard output as an output.
inline constexpr const char* kStandardOutput = "-";

// The line refusing an output that is the input PDF itself, however it is
// named (the same path, another path or a link to it, a standard output
// sent into it): the job would replace the document it is printed from,
// as cp refuses to copy a file onto itself. Files are told apart by their
// device and inode, not their names. Empty when the output is another
// file or does not exist yet.
std::string pp_OutputIsInput(const std::string& input, const std::string& output);

// Notes which of the standard input, output and error the command was
// started without (closed), and gives each such one /dev/null, so that no
// file the command opens takes its number and what is written there.
// Called first thing.
void pp_GuardStandardFiles();

// Whether the output `path` can take a job, checked before anything is
// installed or printed: empty, or the line refusing it: a folder; a
// standard output that is closed or a terminal; a file the user could not
// replace (a write-protected one, another user's in a shared sticky
// folder), refused as cp refuses to write over it; a folder to make it in
// that does not exist, is no folder or is not writable.
std::string pp_CheckOutput(const std::string& path);

// Removes the temporary job files beside the output `path` that no print
// holds any more (those of prints that were killed), as creating a job
// file does; nothing for an output that is a device or a FIFO.
void pp_RemoveLeftJobFiles(const std::string& path);

// Removes the temporary job files that killed prints left wherever they
// were writing: each print notes its temporary file on the system root
// while it writes it. Called as a print begins, whatever its output.
void pp_RemoveKilledJobFiles();

// Writes all of bytes to fd, going on after short writes and interrupts.
// Answers 0 or the errno of the failed write.
int pp_WriteAll(int fd, std::span<const std::uint8_t> bytes);

// One line for a failed write of `path`: a full disk (ENOSPC, EDQUOT) with
// the folder that cannot hold the job (not of a `stream`: a device, a FIFO,
// the standard output), "nobody reads it any more (broken pipe)" for EPIPE
// (a FIFO whose reader went), a limit of the system by its cause ("file too
// large (a limit on file sizes)", pp_causes.h), else the system's text.
std::string pp_WriteErrorText(const std::string& path, int error, bool stream = false);
