// The working files the drawing library opens for itself (tmpfile: the
// PostScript core keeps the pages it draws in one until the job is
// written). The library does not survive a write to such a file that
// fails: a page past a limit on file sizes (ulimit -f), or a temporary
// folder that is full, corrupts its heap. So no write to them fails: each
// goes to the file through a stream of the command's own, which notes a
// refused write and answers it as done; the print asks afterwards.
#pragma once

#include <string>

// The errno of the first write to a working file that was refused since
// the last call (EFBIG, ENOSPC, ...), or 0; the note is cleared.
int pp_TakeWorkFileError();

// The line for a refused write's errno as the job's own writes say it:
// "file too large (a limit on file sizes)", "the disk is full (...)".
std::string pp_WorkFileErrorLine(int error);
