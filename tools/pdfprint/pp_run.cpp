#include "pp_run.h"

#include "pp_budget.h"
#include "pp_causes.h"
#include "pp_job.h"
#include "pp_fonts.h"
#include "pp_identity.h"
#include "pp_installed.h"
#include "pp_limits.h"
#include "pp_messages.h"
#include "pp_options.h"
#include "pp_output.h"
#include "pp_pdf.h"
#include "pp_port.h"
#include "pp_printer.h"
#include "pp_ps.h"
#include "pp_stores.h"

#include <platform/control.h>
#include <platform/win32.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>

namespace {

// One line on the terminal: control characters of the message (a file name
// or an argument may hold a line end or an escape) are shown escaped.
int Fail(std::ostream& err, const std::string& message, int status = kExitFailed) {
  std::string shown;
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    }
  }
  err << "pdfprint: " << shown << '\n';
  return status;
}

}  // namespace

namespace {

// What the command does once its printer is installed: the document
// opened and checked, the job printed and written, under the budget's
// watch (pp_budget.h) as its worker.
int Print(const PrintOptions& options, const std::string& outputPath, std::ostream& out,
          std::ostream& err, bool terminal, std::chrono::steady_clock::time_point started) {
  // The printer's stores are read from the disk once in the print.
  const ctl::StoreSnapshot stores;
  const bool postscript = options.driver == PrintDriver::kPostScript;
  // What the libraries that read and draw the PDF write on the standard
  // error is said by the command, once for each kind, when the job is done.
  LibraryMessages messages;
  messages.Start();
  PdfOpenResult opened = PdfDocument::Open(options.input);
  if (!opened.document) return Fail(err, opened.error);
  PdfDocument& pdf = *opened.document;
  if (!options.ignorePermissions && !pdf.MayPrint())
    return Fail(err, options.input +
                         ": the PDF's permissions forbid printing it (--ignore-permissions prints "
                         "it all the same)");
  const PageRangeCheck range = pp_CheckPageRange(pdf, options);
  if (!range.refused.empty()) return Fail(err, range.refused, kExitUsage);
  if (std::string error = pp_CheckJobLength(pdf, options); !error.empty()) return Fail(err, error);
  // Every page to print keeps to what a printer job may ask, on either road.
  // What is read of each page, here and for its fonts, is part of that
  // page's budget.
  const auto reading = [](int page) { pp_BudgetPart(page); };
  const std::string limit =
      pp_CheckPageLimits(pdf.Core(), pp_SelectedPages(pdf, options, nullptr), reading);
  if (!limit.empty()) return Fail(err, limit);
  // A page the PDF library cannot read ends the print alike on every road,
  // before anything is printed.
  for (const int page : pp_SelectedPages(pdf, options, nullptr)) {
    double width = 0, height = 0;
    if (!pdf.PageSize(page - 1, width, height)) return Fail(err, pp_UnreadablePageLine(page));
  }

  // Fonts that cannot be printed as the PDF has them: said once the job is
  // done.
  const std::vector<std::string> fontWarnings =
      pp_FontWarnings(pdf, pp_SelectedPages(pdf, options, nullptr), options.input, reading);
  pp_BudgetPart(kPartOpening);

  // The output place is checked before anything is printed.
  JobFile output(outputPath);
  if (options.port.empty() && !output.Create()) return Fail(err, output.Error());

  const DriverUiHold ui(postscript ? kPsPrinterName : kPrinterName);
  // The printer at a port is asked before its job is made: what it has
  // installed decides what the job may ask of it. What --installed states
  // holds on either road.
  PortAnswer answer;
  if (!options.port.empty() && (!postscript || !options.installed)) {
    if (std::string error = pp_AskPortPrinter(options.port, options.snmpCommunity, answer);
        !error.empty())
      return Fail(err, error);
  }
  if (std::string error = pp_KeepInstalledOptions(
          options.driver, options.installed ? pp_StatedInstalledOptions(options)
                                            : pp_ReportedInstalledOptions(answer));
      !error.empty())
    return Fail(err, error);
  // Without an orientation asked for, the paper turns with the first page
  // printed; each road turns each page to the paper as it needs.
  const PrintOptions paper = pp_PaperOptions(pdf, options);
  std::vector<BYTE> devmode;
  // Options the printer's rules do not allow together are a bad command line.
  bool byRules = false;
  if (std::string error =
          postscript ? pp_MakePsDevmode(paper, devmode, &byRules)
                 : pp_MakeDevmode(paper, devmode, &byRules);
      !error.empty())
    return Fail(err, error, byRules ? kExitUsage : kExitFailed);

  const bool showProgress = terminal && !options.quiet;
  const std::u16string documentName =
      pp_Utf16(std::filesystem::path(options.input).filename().string());
  const PageProgress progress = [&](int page, int done, int total) {
    if (showProgress)
      err << "page " << page << " (" << done + 1 << " of " << total << ")\n" << std::flush;
  };
  // The job goes to the output file a piece at a time as the spooler hands
  // it over; to a port it is sent whole.
  JobSink sink;
  if (options.port.empty())
    sink = [&output](std::span<const std::uint8_t> piece) {
      return output.Write(piece) ? std::string() : output.Error();
    };
  JobResult job = postscript ? pp_PrintPsJob(pdf, options, devmode, documentName, progress, sink)
                             : pp_PrintJob(pdf, options, devmode, documentName, progress, sink);
  if (!job.error.empty()) return Fail(err, job.error);
  if (!options.port.empty()) {
    // What the printer reports goes out whenever it changes, on a terminal
    // or not: it says why a job waits or failed.
    PortWatch watch;
    if (options.portTimeout != 0) watch.timeoutSeconds = options.portTimeout;
    watch.printer = postscript ? kPsPrinterName : kPrinterName;
    watch.community = options.snmpCommunity;
    if (answer.asked) watch.answer = &answer;
    watch.interruptionFd = messages.CallersError();
    if (!options.quiet)
      watch.status = [&err](const std::string& line) { err << line << '\n' << std::flush; };
    if (const PortResult sent = pp_SendToPort(options.port, job.bytes, documentName, watch);
        !sent.error.empty())
      return Fail(err, sent.error, sent.unconfirmed ? kExitUnconfirmed : kExitFailed);
  } else if (!output.Commit()) {
    return Fail(err, output.Error());
  }
  messages.Stop();
  // A damaged file prints as far as poppler could read it; the person is
  // told once.
  if (pdf.Damaged() || messages.Has(LibraryMessage::kDamaged))
    err << "pdfprint: " << options.input << ": damaged, printed as far as it could be read\n";
  if (messages.Has(LibraryMessage::kInternal))
    err << "pdfprint: " << options.input << ": part of a page could not be drawn\n";
  // A range reaching past the last page printed what the document has.
  if (!range.note.empty()) err << "pdfprint: " << range.note << '\n';
  bool fontsSaid = false;
  for (const std::string& line : fontWarnings) {
    err << "pdfprint: " << line << '\n';
    fontsSaid = fontsSaid || line.find(" cannot be loaded;") != std::string::npos;
  }
  if (messages.Has(LibraryMessage::kFont) && !fontsSaid)
    err << "pdfprint: " << options.input
        << ": a font of the PDF cannot be loaded; its text is printed in another font\n";

  if (!options.quiet) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char time[32];
    std::snprintf(time, sizeof time, "%.1f", seconds);
    // A job on the standard output keeps it to itself.
    const bool standard = options.port.empty() && output.Path() == kStandardOutput;
    (standard ? err : out) << (!options.port.empty() ? options.port
                               : standard            ? std::string("standard output")
                                                     : output.Path())
                           << ": " << job.pages << (job.pages == 1 ? " page, " : " pages, ")
                           << job.size << " bytes, " << time << " s\n";
  }
  return kExitPrinted;
}

}  // namespace

int pp_Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool terminal) {
  const auto started = std::chrono::steady_clock::now();
  // A limit on file sizes (ulimit -f) must end a print with a line that
  // says so, not kill it: past the limit a write then fails with EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
  // So must an output whose reader went away (a FIFO, a pipe): the write
  // then fails with EPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // The print's worker is waited for: a child signal ignored by whoever
  // started the command would have the system take its end away.
  std::signal(SIGCHLD, SIG_DFL);
  ParseResult parsed = pp_ParseOptions(args);
  if (parsed.options.help) {
    out << pp_HelpText();
    return kExitPrinted;
  }
  if (!parsed.error.empty()) return Fail(err, parsed.error, kExitUsage);
  const PrintOptions options = parsed.options;
  if (std::string error = pp_CheckPortOptions(options); !error.empty())
    return Fail(err, error, kExitUsage);
  const bool postscript = options.driver == PrintDriver::kPostScript;
  if (postscript) {
    if (std::string error = pp_CheckPsOptions(options); !error.empty())
      return Fail(err, error, kExitUsage);
  } else if (options.scale) {
    return Fail(err, "--scale is a setting of the PostScript driver; the PCL XL driver has none",
                kExitUsage);
  }
  const std::string outputPath =
      options.output.empty() ? pp_DefaultOutput(options.input, options.driver) : options.output;
  // Whatever names it, the PDF itself is never the job file.
  if (options.port.empty()) {
    if (std::string error = pp_OutputIsInput(options.input, outputPath); !error.empty())
      return Fail(err, error, kExitUsage);
    if (std::string error = pp_CheckOutput(outputPath); !error.empty()) return Fail(err, error);
  }

  // A print holds a few dozen files at once: a limit below that is said
  // before anything begins, not met halfway in whatever step it stops.
  if (std::string error = pp_CheckOpenFilesLimit(); !error.empty()) return Fail(err, error);

  // The printer is installed before the document is opened: what a PDF
  // asks of the print is measured from there on.
  if (std::string error = pp_UseSystemRoot(options.sysroot); !error.empty())
    return Fail(err, error);
  // The stores of the root first: an installation writes in them.
  std::vector<std::string> repaired;
  const char16_t* printer = postscript ? kPsPrinterName : kPrinterName;
  if (std::string error = pp_RepairStores(
          options.port.empty() ? std::u16string() : pp_PortPrinterName(printer, options.port),
          repaired);
      !error.empty())
    return Fail(err, error);
  // Every job names the real user and this host as its owner.
  pp_UseRealIdentity();
  bool installed = false;
  std::string reinstalled;
  if (std::string error = postscript ? pp_InstallPsPrinter(installed, &reinstalled)
                                     : pp_InstallPrinter(installed, &reinstalled);
      !error.empty())
    return Fail(err, error);
  if (!reinstalled.empty()) repaired.push_back(reinstalled);
  // A damaged installation was put right: the print goes on, and says so.
  for (const std::string& line : repaired) Fail(err, line);

  // What killed prints left on the root goes first.
  pp_RemoveLeftovers();
  pp_RemoveKilledJobFiles();
  return pp_RunWatched(
      pp_BudgetAtResolution(options.budget, options.resolution.value_or(0)), options.input, out, err,
      [&](std::ostream& workerOut, std::ostream& workerErr) {
        return Print(options, outputPath, workerOut, workerErr, terminal, started);
      },
      // A worker stopped halfway leaves what a killed print leaves (and
      // any worker its hold on the spooler): taken away at once, as the
      // next print would.
      [&] {
        if (options.port.empty()) pp_RemoveLeftJobFiles(outputPath);
        pp_RemoveKilledJobFiles();
        pp_RemoveLeftovers();
      });
}
