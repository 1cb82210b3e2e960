// The print's budget of processor time and memory, kept from outside the
// drawing. Whatever a PDF hides where no count of its operators sees it (a
// decoder told of a huge image, a function unfolding as it is parsed, an
// operator each drawing dear, an object of millions of elements), the
// print ends within its budget: it runs in a worker process that the
// command watches, and a worker past its budget is stopped (SIGKILL), not
// asked to stop. Processor time is the kernel's count for the worker (all
// its threads), memory its resident size beyond what it held when it
// began; the verdict never hangs on the clock on the wall.
//
// The worker says which part of the print it is in (opening the document,
// a page, finishing the job) and waits until the watch has taken note, so
// that each part's time is counted from its start. Opening the document
// and each page (checked and drawn) get the time budget each, once however
// often the print comes back to them, finishing the job the time budget
// once for each page printed; the memory budget holds throughout. The
// worker also sets itself the kernel's limit of processor time for each
// part, so that its budget holds while the watch cannot run (a command
// stopped with SIGSTOP).
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

// The default budget: far above what real documents need (docs/printing.md
// has what they were measured to need).
inline constexpr double kBudgetSeconds = 120;
inline constexpr std::uint64_t kBudgetMebibytes = 4096;

struct PrintBudget {
  double seconds = kBudgetSeconds;             // processor time of each part; 0: none
  std::uint64_t mebibytes = kBudgetMebibytes;  // memory; 0: none
};

// The budget of a print at `dpi` (0: the default resolution): `budget`
// holds at 600 dpi and below; above, its time grows as the pixels a page
// draws (four times at 1200 dpi), for a page's drawing costs in proportion
// to them.
PrintBudget pp_BudgetAtResolution(const PrintBudget& budget, int dpi);

// The parts of a print as pp_BudgetPart names them: opening the document,
// a page by its number (1-based), finishing the job.
inline constexpr int kPartOpening = 0;
inline constexpr int kPartFinishing = -1;

// Runs `print` (what the command does once its printer is installed) in a
// worker process under `budget`, and answers its exit status. The worker's
// lines on `out` and `err` come out on the command's own as it writes
// them. A worker past its budget is stopped and the command says so in one
// line ("page N is too large: more than 120 s of processor time", "doc.pdf:
// too large to open: more than 4096 MiB of memory"); so it does when the
// worker's memory ran out (an allocation refused, the kernel's
// out-of-memory killer, any allocation refused to it), and when it ended
// any other way than by its own exit ("page N cannot be printed: ...", "...
// the print was stopped from outside (killed)"). `input` names the document in
// those lines; `leftovers` is called once the worker is gone, however it
// ended, to take away what it left (a stopped worker's temporary job file
// and spooled job). Answers 1 (the print failed) for each such end.
// An interruption of the command while the worker runs (SIGINT, SIGTERM,
// SIGHUP, unless its caller ignored it) goes on to the worker; once the
// worker is gone and `leftovers` took what it left, the command ends as
// the signal says, without a line.
int pp_RunWatched(const PrintBudget& budget, const std::string& input, std::ostream& out,
                  std::ostream& err,
                  const std::function<int(std::ostream& out, std::ostream& err)>& print,
                  const std::function<void()>& leftovers);

// In the worker: its job has reached the printer (a port's printer has it
// whole), so that an interruption that ends the worker now is the print's
// interruption, not its failure: the command ends as the signal says, with
// no line of its own. Safe in a signal handler; nothing outside a worker.
void pp_BudgetDelivered();

// In the worker: the print goes on with `part` (kPartOpening, a page
// number, kPartFinishing); answers once the watch has taken note. Does
// nothing outside a worker.
void pp_BudgetPart(int part);
