// The print command's command line: what a person asks for, checked
// against the values the M640xe offers, and the help text that lists them.
#pragma once

#include "pp_budget.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One stretch of the page range, 1-based and inclusive; `last` 0 runs to
// the document's end.
struct PageSpan {
  int first = 1;
  int last = 0;
};

// How pages reach the driver: rendered into images, or played as the
// PDF's own paths, clips, images and text (the default).
enum class PrintMode { kRaster, kVector };
inline constexpr PrintMode kDefaultMode = PrintMode::kVector;

// How pages meet the paper: scaled down to fit only when they do not fit
// it (the default), always fitted to the printable area, or at 100 %.
enum class PageScaling { kAuto, kFit, kNone };

// The driver the M640xe is printed through: PCL XL, or PostScript on the
// platform's PostScript core driver.
enum class PrintDriver { kPclXl, kPostScript };

// What the printer has beyond its own trays (Tray 1 and the bypass tray),
// as --installed states it.
enum class InstalledTray : std::uint16_t { kNone, kTray2 };

// What a person asked for. An empty optional keeps the printer's default.
struct PrintOptions {
  std::string input;    // the PDF
  std::string output;   // the job file; empty: pp_DefaultOutput
  std::string sysroot;  // empty: VORN_SYSROOT or the default in the user's data folder
  std::string port;     // HOST[:PORT]: print to that printer instead of a job file
  unsigned portTimeout = 0;  // seconds a printer at the port may stall; 0: the port's default
  std::string snmpCommunity;  // the printer's SNMP read community, to keep; empty: the one kept
  std::optional<short> paper;                // dmPaperSize
  std::optional<short> orientation;          // dmOrientation; none: each page its own
  std::optional<short> copies;               // dmCopies
  std::optional<short> collate;              // dmCollate
  std::optional<short> duplex;               // dmDuplex
  std::optional<std::uint16_t> binding;      // the binding side's position code
  std::optional<std::uint16_t> nup;          // pages per sheet
  std::optional<std::uint16_t> colorMode;    // colour mode setting
  std::optional<short> resolution;           // dpi, both directions
  std::optional<std::uint16_t> compression;  // image compression setting
  std::optional<short> tray;                 // dmDefaultSource, the paper tray
  std::optional<InstalledTray> installed;    // the printer's installed options; none: those kept
  std::optional<std::uint16_t> layout;       // normal, poster or booklet
  std::optional<short> scale;                // dmScale, percent (PostScript road)
  std::vector<PageSpan> pages;               // empty: every page
  std::optional<PrintMode> mode;             // none: kDefaultMode
  PageScaling scaling = PageScaling::kAuto;
  PrintBudget budget;              // processor time and memory the print may take
  bool ignorePermissions = false;  // print a PDF whose permissions forbid it
  PrintDriver driver = PrintDriver::kPclXl;
  bool quiet = false;
  bool help = false;
};

// What parsing found: the options, or one line saying what is wrong.
struct ParseResult {
  PrintOptions options;
  std::string error;
};

// Reads the arguments after the program name. --help stops the reading
// (options.help set, nothing else checked); otherwise exactly one PDF must
// be named and every value must be one the printer offers.
ParseResult pp_ParseOptions(const std::vector<std::string>& args);

// The help text: usage, then every option with what it does, its values,
// its default and its road (when it is for one driver only).
std::string pp_HelpText();

// The README's table of options (Markdown): the same options, each with
// what it does, its values, its default and its road.
std::string pp_OptionsTable();

// Whether 1-based page `page` is inside the range (an empty range holds
// every page).
bool pp_PageSelected(const std::vector<PageSpan>& spans, int page);

// The job file named when no output is given: the PDF's file name with
// its extension replaced by ".prn" (".ps" for the PostScript driver), in
// the current folder.
std::string pp_DefaultOutput(const std::string& input, PrintDriver driver = PrintDriver::kPclXl);
