// The print command as a whole: command line in, job file out, one line
// per problem.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Exit statuses of the command.
inline constexpr int kExitPrinted = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// Delivered to a printer that follows its jobs, which did not report it
// printed: whether it printed is not known (not to be sent again).
inline constexpr int kExitUnconfirmed = 3;

// Runs the command with the arguments after the program name. The help
// text and the summary go to `out`, progress lines (when `terminal` and
// not quiet) and errors to `err`. Answers kExitPrinted only when the whole
// job was written to the output. The printer is installed in this process;
// the document is opened and printed in a worker process it watches under
// the print's budget (pp_budget.h), whose lines come out on `out` and `err`
// as it writes them.
int pp_Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool terminal);
