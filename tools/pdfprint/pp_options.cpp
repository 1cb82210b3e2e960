#include "pp_options.h"

#include "pp_port.h"

#include <charconv>
#include <filesystem>
#include <span>
#include <string_view>

namespace {

// One named value of an option and the number it stands for.
struct Choice {
  const char* name;
  int value;
};

// The values the M640xe's description offers, by the name a person types.
constexpr Choice kPapers[] = {{"letter", 1}, {"legal", 5}, {"executive", 7},
                              {"a4", 9},     {"a5", 11},   {"b5", 13}};
constexpr Choice kOrientations[] = {{"portrait", 1}, {"landscape", 2}};
constexpr Choice kOnOff[] = {{"on", 1}, {"off", 0}};
constexpr Choice kDuplex[] = {{"off", 1}, {"long", 2}, {"short", 3}};
// Binding sides as position codes: the driver turns them into the edge of
// the page that is bound, after orientation and pages per sheet.
constexpr Choice kBinding[] = {{"left", 3}, {"right", 4}, {"top", 2}, {"bottom", 1}};
constexpr Choice kNup[] = {{"1", 1}, {"2", 2}, {"4", 4}, {"8", 8}, {"16", 16}, {"32", 32}};
constexpr Choice kColor[] = {{"auto", 0}, {"color", 2}, {"mono", 1}};
constexpr Choice kResolution[] = {{"600", 600}, {"1200", 1200}};
constexpr Choice kCompression[] = {{"none", 0}, {"lossless", 1}, {"jpeg", 2}};
constexpr Choice kTrays[] = {{"auto", 7}, {"tray1", 1}, {"tray2", 3}, {"bypass", 4}};
constexpr Choice kLayouts[] = {{"normal", 0}, {"poster", 1}, {"booklet", 2}};
constexpr Choice kDrivers[] = {{"pclxl", static_cast<int>(PrintDriver::kPclXl)},
                               {"ps", static_cast<int>(PrintDriver::kPostScript)}};
constexpr Choice kModes[] = {{"raster", static_cast<int>(PrintMode::kRaster)},
                             {"vector", static_cast<int>(PrintMode::kVector)}};

constexpr int kMaxCopies = 999;
// The PostScript driver's range of scales, in percent.
constexpr int kMinScale = 25, kMaxScale = 400;

std::string Names(std::span<const Choice> choices) {
  std::string names;
  for (const Choice& c : choices) {
    if (!names.empty()) names += ", ";
    names += c.name;
  }
  return names;
}

// The number of `text` among choices, or none.
std::optional<int> Find(std::span<const Choice> choices, std::string_view text) {
  for (const Choice& c : choices)
    if (text == c.name) return c.value;
  return std::nullopt;
}

std::optional<int> Number(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// "1-3,5,7-": stretches of pages. False for anything else.
bool ParseSpans(std::string_view text, std::vector<PageSpan>& spans) {
  if (text.empty()) return false;
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    const size_t dash = part.find('-');
    PageSpan span;
    auto first = Number(part.substr(0, dash));
    if (!first || *first < 1) return false;
    span.first = *first;
    if (dash == std::string_view::npos) {
      span.last = *first;
    } else if (dash + 1 < part.size()) {
      auto last = Number(part.substr(dash + 1));
      if (!last || *last < *first) return false;
      span.last = *last;
    }
    spans.push_back(span);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// "SECONDS[,MIB]", either of them "none", or "none" alone: the budget of
// a print. False for anything else.
// A budget given whole: what it leaves out is the default, whatever an
// earlier --budget said.
bool ParseBudget(std::string_view text, PrintBudget& budget) {
  constexpr int kMostSeconds = 86400;
  constexpr int kLeastMebibytes = 64, kMostMebibytes = 1 << 20;
  PrintBudget given;
  if (text == "none") {
    given.seconds = 0;
    given.mebibytes = 0;
    budget = given;
    return true;
  }
  const size_t comma = text.find(',');
  const std::string_view seconds = text.substr(0, comma);
  if (seconds == "none") {
    given.seconds = 0;
  } else {
    const auto n = Number(seconds);
    if (!n || *n < 1 || *n > kMostSeconds) return false;
    given.seconds = *n;
  }
  if (comma != std::string_view::npos) {
    const std::string_view memory = text.substr(comma + 1);
    if (memory == "none") {
      given.mebibytes = 0;
    } else {
      const auto n = Number(memory);
      if (!n || *n < kLeastMebibytes || *n > kMostMebibytes) return false;
      given.mebibytes = static_cast<std::uint64_t>(*n);
    }
  }
  budget = given;
  return true;
}

// One option, with how its value is checked and stored.
struct ValueOption {
  const char* name;                 // without the dashes
  char shortName;                   // 0: none
  const char* argument;             // in the help text; null: a switch that takes no value
  const char* help;                 // what it does; the values follow
  std::span<const Choice> choices;  // empty: checked by `store` itself
  bool (*store)(PrintOptions&, std::string_view, int);
};

// clang-format off
const ValueOption kValueOptions[] = {
    {"output", 'o', "FILE", "the job file (default: the PDF's name with .prn, in the current folder)", {},
     [](PrintOptions& o, std::string_view v, int) {
       o.output = v;
       return !v.empty();
     }},
    {"paper", 0, "NAME", "paper size (default: the printer's)", kPapers,
     [](PrintOptions& o, std::string_view, int n) {
       o.paper = static_cast<short>(n);
       return true;
     }},
    {"orientation", 0, "NAME",
     "page orientation of every page (default: the paper turns with the first page printed, and a page of "
     "the other orientation is turned on it)",
     kOrientations,
     [](PrintOptions& o, std::string_view, int n) {
       o.orientation = static_cast<short>(n);
       return true;
     }},
    {"copies", 'n', "N", "copies of the document, 1 to 999 (default: 1)", {},
     [](PrintOptions& o, std::string_view v, int) {
       auto n = Number(v);
       if (!n || *n < 1 || *n > kMaxCopies) return false;
       o.copies = static_cast<short>(*n);
       return true;
     }},
    {"collate", 0, "on|off", "copies printed as whole sets (default: on)", kOnOff,
     [](PrintOptions& o, std::string_view, int n) {
       o.collate = static_cast<short>(n);
       return true;
     }},
    {"duplex", 0, "NAME", "2-sided printing, flipped on the long or the short edge (default: off)", kDuplex,
     [](PrintOptions& o, std::string_view, int n) {
       o.duplex = static_cast<short>(n);
       return true;
     }},
    {"binding", 0, "SIDE", "the side of the page that is bound (default: none)", kBinding,
     [](PrintOptions& o, std::string_view, int n) {
       o.binding = static_cast<std::uint16_t>(n);
       return true;
     }},
    {"nup", 0, "N", "pages per sheet (default: 1)", kNup,
     [](PrintOptions& o, std::string_view, int n) {
       o.nup = static_cast<std::uint16_t>(n);
       return true;
     }},
    {"color", 0, "MODE", "colour mode; auto decides per page (default: auto)", kColor,
     [](PrintOptions& o, std::string_view, int n) {
       o.colorMode = static_cast<std::uint16_t>(n);
       return true;
     }},
    {"resolution", 'r', "DPI", "device resolution (default: 600)", kResolution,
     [](PrintOptions& o, std::string_view, int n) {
       o.resolution = static_cast<short>(n);
       return true;
     }},
    {"compression", 0, "NAME", "compression of the page images (default: lossless)", kCompression,
     [](PrintOptions& o, std::string_view, int n) {
       o.compression = static_cast<std::uint16_t>(n);
       return true;
     }},
    {"tray", 0, "NAME", "the paper tray; tray2 needs the optional tray (default: the printer's)", kTrays,
     [](PrintOptions& o, std::string_view, int n) {
       o.tray = static_cast<short>(n);
       return true;
     }},
    {"layout", 0, "NAME", "pages as they are, one page over several sheets, or a folded booklet "
     "(default: normal)", kLayouts,
     [](PrintOptions& o, std::string_view, int n) {
       o.layout = static_cast<std::uint16_t>(n);
       return true;
     }},
    {"scale", 0, "PERCENT", "every page drawn that much larger or smaller from the paper's top-left "
     "corner and not fitted to the paper, 25 to 400; PostScript only (default: 100)", {},
     [](PrintOptions& o, std::string_view v, int) {
       auto n = Number(v);
       if (!n || *n < kMinScale || *n > kMaxScale) return false;
       o.scale = static_cast<short>(*n);
       return true;
     }},
    {"mode", 0, "NAME", "how pages are sent: the PDF's own paths, images and text, or images rendered here "
     "(default: vector; raster serves better for a page the printer may draw differently: transparency "
     "groups, blend modes, shadings its interpreter lacks)",
     kModes,
     [](PrintOptions& o, std::string_view, int n) {
       o.mode = static_cast<PrintMode>(n);
       return true;
     }},
    {"fit", 0, nullptr, "scale every page to fit the printable area (default: only a page larger than the paper)", {},
     [](PrintOptions& o, std::string_view, int) {
       o.scaling = PageScaling::kFit;
       return true;
     }},
    {"no-fit", 0, nullptr, "print every page at 100 %, cutting what lies off the paper", {},
     [](PrintOptions& o, std::string_view, int) {
       o.scaling = PageScaling::kNone;
       return true;
     }},
    {"ignore-permissions", 0, nullptr, "print a PDF whose permissions forbid printing", {},
     [](PrintOptions& o, std::string_view, int) {
       o.ignorePermissions = true;
       return true;
     }},
    {"driver", 0, "NAME", "the printer's driver: PCL XL, or PostScript into a .ps job (default: pclxl)", kDrivers,
     [](PrintOptions& o, std::string_view, int n) {
       o.driver = static_cast<PrintDriver>(n);
       return true;
     }},
    {"pages", 0, "RANGE", "pages to print, for example 1-3,5,8- (default: all)", {},
     [](PrintOptions& o, std::string_view v, int) {
       o.pages.clear();
       return ParseSpans(v, o.pages);
     }},
    {"port", 0, "HOST:PORT", "print to the printer at that address (raw TCP, port 9100 when none is given) "
     "through the printer's language monitor instead of into a job file", {},
     [](PrintOptions& o, std::string_view v, int) {
       std::string host;
       std::uint16_t port = 0;
       o.port = v;
       return pp_ParsePort(o.port, host, port);
     }},
    {"port-timeout", 0, "SECONDS", "give the job up when the printer at --port takes nothing for that "
     "long (it has two minutes more to report the job printed), 1 to 3600 (default: 60)", {},
     [](PrintOptions& o, std::string_view v, int) {
       auto n = Number(v);
       if (!n || *n < 1 || *n > 3600) return false;
       o.portTimeout = static_cast<unsigned>(*n);
       return true;
     }},
    {"snmp-community", 0, "NAME",
     "the read community of the printer at --port's SNMP agent, kept on the system root for later prints "
     "(1 to 31 printable characters; default: the one kept, else the language monitor's own)", {},
     [](PrintOptions& o, std::string_view v, int) {
       if (v.empty() || v.size() > 31) return false;
       for (const char c : v)
         if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return false;
       o.snmpCommunity = v;
       return true;
     }},
    {"budget", 0, "SECONDS[,MIB]",
     "processor time for opening the PDF and for each page, and memory for the whole print, past which "
     "the print is stopped as too large; none lifts either or both (default: 120,4096)", {},
     [](PrintOptions& o, std::string_view v, int) { return ParseBudget(v, o.budget); }},
    {"sysroot", 0, "DIR",
     "the system root the printer is installed in (default: $VORN_SYSROOT, else a folder in the user's data "
     "folder)",
     {},
     [](PrintOptions& o, std::string_view v, int) {
       o.sysroot = v;
       return !v.empty();
     }},
};
// clang-format on

const ValueOption* FindOption(std::string_view arg) {
  for (const ValueOption& option : kValueOptions) {
    if (arg.size() == 2 && arg[0] == '-' && option.shortName != 0 && arg[1] == option.shortName)
      return &option;
    if (arg.substr(0, 2) == "--" && arg.substr(2) == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

ParseResult pp_ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  PrintOptions& options = result.options;
  bool onlyFiles = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      if (!options.input.empty()) {
        result.error = "only one PDF can be printed at a time (got '" + options.input + "' and '" +
                       std::string(arg) + "')";
        return result;
      }
      options.input = arg;
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      return result;
    }
    if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
      continue;
    }
    // --name=value or --name value (-x value for the short forms).
    std::string_view value;
    bool inlineValue = false;
    if (const size_t eq = arg.find('='); arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    const ValueOption* option = FindOption(arg);
    if (option == nullptr) {
      result.error = "unknown option '" + std::string(arg) + "' (see --help)";
      return result;
    }
    if (option->argument == nullptr) {
      if (inlineValue) {
        result.error = "option --" + std::string(option->name) + " takes no value";
        return result;
      }
    } else if (!inlineValue) {
      if (i + 1 >= args.size()) {
        result.error = "option --" + std::string(option->name) + " needs a value";
        return result;
      }
      value = args[++i];
    }
    int number = 0;
    if (!option->choices.empty()) {
      auto found = Find(option->choices, value);
      if (!found) {
        result.error = "unknown value '" + std::string(value) + "' for --" + option->name +
                       " (one of: " + Names(option->choices) + ")";
        return result;
      }
      number = *found;
    }
    if (!option->store(options, value, number)) {
      result.error = "bad value '" + std::string(value) + "' for --" + option->name + " (" +
                     option->help + ")";
      return result;
    }
  }
  // A scale asked for is the scale printed: fitting the page would undo it.
  if (options.scale && options.scaling == PageScaling::kFit) {
    result.error = "--fit cannot go with --scale: the page is printed at the scale given";
    return result;
  }
  if (options.input.empty()) result.error = "no PDF named (see --help)";
  return result;
}

std::string pp_HelpText() {
  std::string text =
      "usage: pdfprint [options] FILE.pdf\n"
      "Prints a PDF through the Vorn Color Laser M640xe's PCL XL or PostScript driver into a job\n"
      "file or to a printer.\n"
      "\n";
  for (const ValueOption& option : kValueOptions) {
    std::string left = "  ";
    left +=
        option.shortName != 0 ? std::string("-") + option.shortName + ", " : std::string("    ");
    left += std::string("--") + option.name;
    if (option.argument != nullptr) left += std::string(" ") + option.argument;
    if (left.size() < 28) left.resize(28, ' ');
    text += left + " " + option.help + "\n";
    if (!option.choices.empty())
      text += std::string(29, ' ') + "values: " + Names(option.choices) + "\n";
  }
  text +=
      "  -q, --quiet                no progress lines and no summary\n"
      "  -h, --help                 this text\n"
      "\n"
      "A progress line per page goes to the terminal; the summary gives pages, bytes and time.\n"
      "Exit status: 0 when the whole job was written, 1 when printing failed, 2 for a bad command "
      "line.\n";
  return text;
}

bool pp_PageSelected(const std::vector<PageSpan>& spans, int page) {
  if (spans.empty()) return true;
  for (const PageSpan& span : spans)
    if (page >= span.first && (span.last == 0 || page <= span.last)) return true;
  return false;
}

std::string pp_DefaultOutput(const std::string& input, PrintDriver driver) {
  std::filesystem::path name = std::filesystem::path(input).filename();
  name.replace_extension(driver == PrintDriver::kPostScript ? ".ps" : ".prn");
  return name.string();
}
