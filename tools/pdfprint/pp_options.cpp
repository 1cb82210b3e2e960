/*
 * Turns the command's arguments into a PrintOptions, and writes the help text and a Markdown table
 * from the same rows. kValueOptions is the centre: each row carries an option's spelling, its
 * words for the reader, its named choices and a function that checks and stores the value. Parsing
 * finds the row, settles where the value comes from, turns a named choice into its number and
 * calls the row's store function; the first thing wrong ends the reading with one line of error.
 * Rules between options are checked after the last argument, since options may come in any order.
 * The page test and the default job name at the end work on the parsed result.
 */
#include "pp_options.h"

#include "pp_m640xe.h"
#include "pp_port.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <span>
#include <string_view>

namespace {

// One named value of an option and the number it stands for.
struct Choice {
  // Compared byte for byte with what was typed, so case counts: "Long" is not "long".
  const char* name;
  // Handed to the option's store function, which narrows it to the type of its field; a new value
  // has to fit that type.
  int value;
};

// The choices of the model's rows (pp_m640xe.h), by the name a person types.
template <typename Row, std::size_t N, typename Value>
constexpr std::array<Choice, N> ModelChoices(const Row (&rows)[N], Value Row::*value) {
  // Only the name pointer and one member of each row are copied, the member picked by the caller.
  // The braces refuse a member type that could lose its value in an int, so such a row fails to
  // compile instead of being cut short.
  std::array<Choice, N> choices{};
  for (std::size_t i = 0; i < N; ++i) choices[i] = {rows[i].name, rows[i].*value};
  return choices;
}

// The values the M640xe's description offers.
constexpr auto kPapers = ModelChoices(kM640xePapers, &ModelPaper::code);
// These are the platform's own dmOrientation codes, stored without translation.
constexpr Choice kOrientations[] = {{"portrait", 1}, {"landscape", 2}};
constexpr Choice kOnOff[] = {{"on", 1}, {"off", 0}};
// The platform's dmDuplex codes, where one-sided is 1 and not 0: "off" must stay 1 to be a valid
// setting. Long and short are its vertical and horizontal flips.
constexpr Choice kDuplex[] = {{"off", 1}, {"long", 2}, {"short", 3}};
// Binding sides as position codes: the driver turns them into the edge of
// the page that is bound, after orientation and pages per sheet.
constexpr Choice kBinding[] = {{"left", 3}, {"right", 4}, {"top", 2}, {"bottom", 1}};
// The whole set is taken here whichever driver is chosen, because --driver may still follow on the
// command line.
constexpr Choice kNup[] = {{"1", 1}, {"2", 2}, {"4", 4}, {"8", 8}, {"16", 16}, {"32", 32}};
constexpr Choice kColor[] = {{"auto", 0}, {"color", 2}, {"mono", 1}};
// Matched as text and not as a number, so "600" is known and "0600" is not.
constexpr Choice kResolution[] = {{"600", 600}, {"1200", 1200}};
constexpr Choice kCompression[] = {{"none", 0}, {"lossless", 1}, {"jpeg", 2}};
constexpr auto kTrays = ModelChoices(kM640xeTrays, &ModelTray::source);
// The enum's numbers pass through Choice as ints and are cast back in the option's store function,
// so the two casts must name the same enum.
constexpr Choice kInstalled[] = {{"tray2", static_cast<int>(InstalledTray::kTray2)},
                                 {"none", static_cast<int>(InstalledTray::kNone)}};
constexpr Choice kLayouts[] = {{"normal", 0}, {"poster", 1}, {"booklet", 2}};
constexpr Choice kDrivers[] = {{"pclxl", static_cast<int>(PrintDriver::kPclXl)},
                               {"ps", static_cast<int>(PrintDriver::kPostScript)}};
constexpr Choice kModes[] = {{"raster", static_cast<int>(PrintMode::kRaster)},
                             {"vector", static_cast<int>(PrintMode::kVector)}};

// Must stay within a short, which is what the copies are stored in. The help words "1 to 999" are
// written out in the table and have to be changed along with it.
constexpr int kMaxCopies = 999;
// The PostScript driver's range of scales, in percent.
constexpr int kMinScale = 25, kMaxScale = 400;

// Keeps the order of the array, so the order in which choices are declared is the one a person
// reads in the error line.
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
  // The first match wins, so a name entered twice in an array would leave its second number out of
  // reach.
  for (const Choice& c : choices)
    if (text == c.name) return c.value;
  return std::nullopt;
}

// Reads a whole decimal int and nothing around it. from_chars skips no blanks and takes no plus
// sign, but does take a minus, so callers check the lower bound themselves.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Three ways to fail: no digits or a number too large for an int sets ec, while something left
  // over, as in "5x", leaves ptr short of the end.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// "1-3,5,7-": stretches of pages. False for anything else.
bool ParseSpans(std::string_view text, std::vector<PageSpan>& spans) {
  // Takes one comma-separated part per round: "1-3,5,8-" becomes {1,3}, {5,5} and {8,0}. Parts may
  // overlap or go backwards, since pp_PageSelected only asks whether a page lies in one of them.
  if (text.empty()) return false;
  while (true) {
    const size_t comma = text.find(',');
    // Without a comma the count is npos, and substr then takes all that is left.
    const std::string_view part = text.substr(0, comma);
    const size_t dash = part.find('-');
    PageSpan span;
    // Without a dash this reads the whole part. With a leading dash, as in "-3", it reads an empty
    // text and the range is refused: an open start has to be written "1-3".
    auto first = Number(part.substr(0, dash));
    if (!first || *first < 1) return false;
    span.first = *first;
    if (dash == std::string_view::npos) {
      // A single page has to close its own span: left at its default of 0, `last` would run to the
      // document's end.
      span.last = *first;
    } else if (dash + 1 < part.size()) {
      // Everything after the first dash must be one number, so "1-2-3" fails on "2-3", and "5-3"
      // fails for running backwards. With nothing after the dash this branch is passed over and
      // `last` stays 0, the open end.
      auto last = Number(part.substr(dash + 1));
      if (!last || *last < *first) return false;
      span.last = *last;
    }
    // Spans found before a bad part stay in the vector when false is returned, so the caller must
    // not use it then.
    spans.push_back(span);
    if (comma == std::string_view::npos) return true;
    // After a trailing comma the text is empty and the next round finds no number in it, which is
    // how "1,2," is refused.
    text.remove_prefix(comma + 1);
  }
}

// "SECONDS[,MIB]", either of them "none", or "none" alone: the budget of
// a print. False for anything else.
// A budget given whole: what it leaves out is the default, whatever an
// earlier --budget said.
bool ParseBudget(std::string_view text, PrintBudget& budget) {
  // The bounds are also written out in words in the --budget row, so a change here needs one
  // there. 1 << 20 MiB is the 1048576 named in that row.
  constexpr int kMostSeconds = 86400;
  constexpr int kLeastMebibytes = 64, kMostMebibytes = 1 << 20;
  // Filled apart from `budget` and copied over only on success, so a refused text leaves the
  // caller's budget as it was.
  PrintBudget given;
  // Needed as a case of its own: read by the code below, a lone "none" would lift the time and
  // leave the memory at its default. Zero stands for no limit in both fields.
  if (text == "none") {
    given.seconds = 0;
    given.mebibytes = 0;
    budget = given;
    return true;
  }
  const size_t comma = text.find(',');
  // "60" sets the seconds and keeps the default memory, "none,512" lifts only the time, and
  // "60,none" only the memory.
  const std::string_view seconds = text.substr(0, comma);
  if (seconds == "none") {
    given.seconds = 0;
  } else {
    const auto n = Number(seconds);
    // A typed 0 is refused, so that lifting the limit is said with "none" and not by a number that
    // happens to mean it.
    if (!n || *n < 1 || *n > kMostSeconds) return false;
    given.seconds = *n;
  }
  if (comma != std::string_view::npos) {
    // A comma promises a memory figure: "60," gives an empty text here, which is no number, and is
    // refused.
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

// One option, with how its value is checked and stored, and what the help
// text and the README's table of options say of it (both made from this
// table).
struct ValueOption {
  const char* name;                 // without the dashes
  char shortName;                   // 0: none
  // Also steers the parser: null means that a value given with = is an error and that the next
  // argument is left alone.
  const char* argument;             // in the help text; null: a switch that takes no value
  const char* help;                 // what it does
  // May be null, unlike `fallback`; ValuesOf tests for it.
  const char* values;               // the values in words; with choices, said after their names
  // Must not be null: the help and error texts read its first character without a test. An empty
  // string leaves the default unsaid.
  const char* fallback;             // what holds when the option is not given
  // Only printed. The parser takes the option whichever driver is chosen.
  const char* road;                 // the drivers it is for: "both", "PCL XL" or "PostScript"
  // When there are choices the parser has already looked the value up, so `store` gets a known
  // number and need not look at the text.
  std::span<const Choice> choices;  // empty: checked by `store` itself
  // A plain function pointer, so the lambdas in the table can capture nothing. It gets the
  // options, the text and the choice's number (0 without choices); false makes the parser report a
  // bad value.
  bool (*store)(PrintOptions&, std::string_view, int);
};

constexpr const char* kBoth = "both";

// clang-format off
const ValueOption kValueOptions[] = {
    {"output", 'o', "FILE", "the job file", "a file, a device or a FIFO; - the standard output",
     "the PDF's name with .prn (.ps with --driver ps), in the current folder", kBoth, {},
     [](PrintOptions& o, std::string_view v, int) {
       // Stored before it is judged, which does no harm because false ends the whole parse with an
       // error.
       o.output = v;
       return !v.empty();
     }},
    {"driver", 0, "NAME", "the printer's driver: PCL XL, or PostScript into a .ps job", nullptr, "pclxl", kBoth,
     kDrivers,
     [](PrintOptions& o, std::string_view, int n) {
       o.driver = static_cast<PrintDriver>(n);
       return true;
     }},
    {"paper", 0, "NAME", "paper size (b5 is JIS B5, 182 x 257 mm)", nullptr, "the printer's (Letter)", kBoth, kPapers,
     [](PrintOptions& o, std::string_view, int n) {
       o.paper = static_cast<short>(n);
       return true;
     }},
    {"orientation", 0, "NAME", "page orientation of every page", nullptr,
     "the paper turns with the first page printed, and a page of the other orientation is turned on it",
     kBoth, kOrientations,
     [](PrintOptions& o, std::string_view, int n) {
       o.orientation = static_cast<short>(n);
       return true;
     }},
    {"copies", 'n', "N", "copies of the document", "1 to 999", "1", kBoth, {},
     [](PrintOptions& o, std::string_view v, int) {
       // The range is checked before the cast, which would otherwise wrap a large number into a
       // short that looks valid.
       auto n = Number(v);
       if (!n || *n < 1 || *n > kMaxCopies) return false;
       o.copies = static_cast<short>(*n);
       return true;
     }},
    {"collate", 0, "on|off", "copies printed as whole sets", nullptr, "on", kBoth, kOnOff,
     [](PrintOptions& o, std::string_view, int n) {
       o.collate = static_cast<short>(n);
       return true;
     }},
    {"duplex", 0, "NAME", "2-sided printing, flipped on the long or the short edge", nullptr, "off", kBoth,
     kDuplex,
     [](PrintOptions& o, std::string_view, int n) {
       o.duplex = static_cast<short>(n);
       return true;
     }},
    {"nup", 0, "N", "pages per sheet", "PostScript: 1, 2, 4, 16", "1", kBoth, kNup,
     [](PrintOptions& o, std::string_view, int n) {
       o.nup = static_cast<std::uint16_t>(n);
       return true;
     }},
    {"layout", 0, "NAME", "pages as they are, one page over several sheets, or a folded booklet",
     "PostScript: no poster", "normal", kBoth, kLayouts,
     [](PrintOptions& o, std::string_view, int n) {
       o.layout = static_cast<std::uint16_t>(n);
       return true;
     }},
    {"binding", 0, "SIDE",
     "the side the pages are bound on. A booklet's spine: left reads left to right, right reads "
     "right to left. A 2-sided job's sheets flip on the paper's edge that side lies along (portrait "
     "pages one, four or sixteen a sheet: left and right the long edge, top and bottom the short "
     "edge; landscape, or two, eight or 32 a sheet, the other way round); a --duplex of the other "
     "edge is refused. PCL XL: also the side of the binding margin",
     "a booklet: left or right; PostScript: a booklet or a 2-sided job",
     "none: a booklet reads left to right, a 2-sided job flips as --duplex says", kBoth, kBinding,
     [](PrintOptions& o, std::string_view, int n) {
       o.binding = static_cast<std::uint16_t>(n);
       return true;
     }},
    {"scale", 0, "PERCENT", "every page drawn that much larger or smaller from the paper's top-left corner "
     "and not fitted to the paper (not with --fit)", "25 to 400", "100", "PostScript", {},
     [](PrintOptions& o, std::string_view v, int) {
       // Digits only: "150" is taken and "150%" refused. As the field is an optional, the parser
       // can later tell a scale of 100 asked for from none given.
       auto n = Number(v);
       if (!n || *n < kMinScale || *n > kMaxScale) return false;
       o.scale = static_cast<short>(*n);
       return true;
     }},
    {"color", 0, "MODE", "colour mode; auto decides per page", nullptr, "auto", kBoth, kColor,
     [](PrintOptions& o, std::string_view, int n) {
       o.colorMode = static_cast<std::uint16_t>(n);
       return true;
     }},
    {"resolution", 'r', "DPI", "device resolution", nullptr, "600", kBoth, kResolution,
     [](PrintOptions& o, std::string_view, int n) {
       o.resolution = static_cast<short>(n);
       return true;
     }},
    {"tray", 0, "NAME", "the paper tray; tray2 needs the optional tray (--installed)", nullptr, "the printer's",
     kBoth, kTrays,
     [](PrintOptions& o, std::string_view, int n) {
       o.tray = static_cast<short>(n);
       return true;
     }},
    {"installed", 0, "NAME", "the printer's installed options: its optional paper tray (Tray 2), or nothing "
     "beyond its own trays; kept on the system root for later prints, as the printer's device page keeps them",
     nullptr, "those kept, else none; on --port what the printer reports over SNMP", kBoth,
     kInstalled,
     [](PrintOptions& o, std::string_view, int n) {
       o.installed = static_cast<InstalledTray>(n);
       return true;
     }},
    {"pages", 0, "RANGE", "pages to print; those past the document's last page are said, and a range of none "
     "of its pages is refused",
     "ranges such as 1-3,5,8-", "all", kBoth, {},
     [](PrintOptions& o, std::string_view v, int) {
       // A second --pages replaces the first instead of adding to it.
       o.pages.clear();
       return ParseSpans(v, o.pages);
     }},
    {"fit", 0, nullptr, "every page scaled to fit the printable area and centred (not with --no-fit or --scale)", nullptr,
     "only a page larger than the paper is scaled down and centred", kBoth, {},
     [](PrintOptions& o, std::string_view, int) {
       // --fit and --no-fit write the same field, so it shows only the last of them; the parser
       // notes on its own which were given.
       o.scaling = PageScaling::kFit;
       return true;
     }},
    {"no-fit", 0, nullptr, "every page printed at 100 % from the paper's corner, cutting what lies off the paper (not with --fit)",
     nullptr, "only a page larger than the paper is scaled down and centred", kBoth, {},
     [](PrintOptions& o, std::string_view, int) {
       o.scaling = PageScaling::kNone;
       return true;
     }},
    {"mode", 0, "NAME", "how pages are sent: the PDF's own paths, images and text, or images rendered here "
     "(raster serves better for a page the printer may draw differently: transparency groups, blend modes, "
     "shadings its interpreter lacks)",
     nullptr, "vector", "PCL XL", kModes,
     [](PrintOptions& o, std::string_view, int n) {
       o.mode = static_cast<PrintMode>(n);
       return true;
     }},
    {"compression", 0, "NAME", "compression of the page images", nullptr, "lossless", "PCL XL", kCompression,
     [](PrintOptions& o, std::string_view, int n) {
       o.compression = static_cast<std::uint16_t>(n);
       return true;
     }},
    {"ignore-permissions", 0, nullptr, "print a PDF whose permissions forbid printing", nullptr,
     "a PDF that forbids printing is refused", kBoth, {},
     [](PrintOptions& o, std::string_view, int) {
       o.ignorePermissions = true;
       return true;
     }},
    {"port", 0, "HOST[:PORT]", "print to the printer at that address (raw TCP, port 9100 when none is given) "
     "instead of into a job file; on the PCL XL driver through the printer's language monitor", "HOST[:PORT]", "into a job file",
     kBoth, {},
     [](PrintOptions& o, std::string_view v, int) {
       // Host and port number are thrown away here. The call serves as the check, and the text is
       // kept whole in the options.
       std::string host;
       std::uint16_t port = 0;
       o.port = v;
       return pp_ParsePort(o.port, host, port);
     }},
    {"port-timeout", 0, "SECONDS", "give the job up when the printer at --port takes nothing for that "
     "long while it reports idle or nothing (a printer printing another job or out of paper is "
     "waited for); once it has the job, stop waiting for it printed when for that long it reports "
     "idle or nothing and says nothing new of the job (exit status 3)", "1 to 3600", "60", kBoth, {},
     [](PrintOptions& o, std::string_view v, int) {
       // The lower bound of 1 keeps a given time apart from 0, which in portTimeout means the
       // port's own default.
       auto n = Number(v);
       if (!n || *n < 1 || *n > 3600) return false;
       o.portTimeout = static_cast<unsigned>(*n);
       return true;
     }},
    {"snmp-community", 0, "NAME",
     "the read community of the printer at --port's SNMP agent, kept on the system root for later "
     "prints once the printer is asked with it (--driver ps with --installed asks it nothing)",
     "1 to 31 printable characters", "the one kept, else the language monitor's own", kBoth, {},
     [](PrintOptions& o, std::string_view v, int) {
       // An empty name cannot be allowed through: in the options it means that none was given and
       // the kept one holds. The loop after this limits each byte to 0x21 to 0x7E, which rules out
       // blanks and any byte of a non-ASCII letter.
       if (v.empty() || v.size() > 31) return false;
       for (const char c : v)
         if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return false;
       o.snmpCommunity = v;
       return true;
     }},
    {"budget", 0, "SECONDS[,MIB]",
     "processor time for opening the PDF and for each page (at 600 dpi; four times it at 1200), and "
     "memory for the whole print, past which "
     "the print is stopped as too large",
     "SECONDS 1 to 86400, MIB 64 to 1048576; none lifts either or both", "120,4096", kBoth, {},
     [](PrintOptions& o, std::string_view v, int) { return ParseBudget(v, o.budget); }},
    {"sysroot", 0, "DIR", "the system root the printer is installed in", "a folder",
     "$VORN_SYSROOT, else a folder in the user's data folder", kBoth, {},
     [](PrintOptions& o, std::string_view v, int) {
       o.sysroot = v;
       return !v.empty();
     }},
    {"quiet", 'q', nullptr, "no progress lines and no summary", nullptr, "progress and summary lines shown",
     kBoth, {},
     [](PrintOptions& o, std::string_view, int) {
       o.quiet = true;
       return true;
     }},
    {"help", 'h', nullptr, "these lines, and nothing printed", nullptr, "", kBoth, {},
     [](PrintOptions& o, std::string_view, int) {
       // The parser looks at this flag right after the store call and returns at once, so an error
       // before --help is still reported and one after it is not.
       o.help = true;
       return true;
     }},
};
// clang-format on

// The values of an option in words: the names it takes, then what its
// table says of them.
std::string ValuesOf(const ValueOption& option, bool marked) {
  // `marked` puts each name in backquotes for the Markdown table; help and error texts take them
  // bare.
  std::string text;
  for (const Choice& c : option.choices) {
    if (!text.empty()) text += ", ";
    text += marked ? std::string("`") + c.name + "`" : std::string(c.name);
  }
  // For --nup this gives "1, 2, 4, 8, 16, 32; PostScript: 1, 2, 4, 16". An option with neither
  // choices nor words, such as a switch, gives an empty text, which the help leaves out.
  if (option.values != nullptr) text += (text.empty() ? "" : "; ") + std::string(option.values);
  return text;
}

// The option as a person types it: "-o, --output FILE".
std::string Spelled(const ValueOption& option) {
  std::string text;
  if (option.shortName != 0) text += std::string("-") + option.shortName + ", ";
  text += std::string("--") + option.name;
  if (option.argument != nullptr) text += std::string(" ") + option.argument;
  return text;
}

// What a bad value is told: the values and the default.
std::string Expected(const ValueOption& option) {
  // For --copies the result is "1 to 999; default: 1". It is used when `store` refuses a value; a
  // name missing from the choices is answered with Names instead.
  std::string text = ValuesOf(option, false);
  if (*option.fallback != 0) text += (text.empty() ? "" : "; ") + std::string("default: ") + option.fallback;
  return text;
}

// Expects the option alone, its value already cut off. Names must match in full, so "--res" does
// not find --resolution. The pointer returned is into the static table, and null means unknown.
const ValueOption* FindOption(std::string_view arg) {
  for (const ValueOption& option : kValueOptions) {
    if (arg.size() == 2 && arg[0] == '-' && option.shortName != 0 && arg[1] == option.shortName)
      return &option;
    if (arg.substr(0, 2) == "--" && arg.substr(2) == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

// Options given twice are no error: the later value overwrites the earlier. When `error` is set,
// the options hold whatever was read up to that point and are not to be used.
ParseResult pp_ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  PrintOptions& options = result.options;
  // Set by a bare "--", after which a file whose name begins with a dash can be given.
  bool onlyFiles = false;
  bool fit = false, noFit = false;  // given, in any order
  for (size_t i = 0; i < args.size(); ++i) {
    // A view into `args`, as is `value` below; both stay valid because the vector is not changed
    // during the loop.
    std::string_view arg = args[i];
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      // An empty argument is taken as a file name too, but leaves `input` empty, so a later name
      // is still accepted and, without one, the check at the end reports that no PDF was named.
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
    // --name=value or --name value (-x value or -xvalue for the short
    // forms, as other commands take them: -n5, -r1200).
    std::string_view value;
    // Told apart from an empty `value`, because "--output=" does give a value, an empty one, and
    // must not swallow the next argument.
    bool inlineValue = false;
    if (const size_t eq = arg.find('='); arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
      // Cut at the first equals sign, so the value may hold others.
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    } else if (arg.size() > 2 && arg[1] != '-') {
      // Looks up only the first two characters: "-r1200" is -r with "1200". Short switches are not
      // bundled: -q takes no value, so "-qh" is left whole and reported as unknown.
      if (const ValueOption* attached = FindOption(arg.substr(0, 2));
          attached != nullptr && attached->argument != nullptr) {
        value = arg.substr(2);
        arg = arg.substr(0, 2);
        inlineValue = true;
      }
    }
    const ValueOption* option = FindOption(arg);
    if (option == nullptr) {
      result.error = "unknown option '" + std::string(arg) + "' (see --help)";
      return result;
    }
    if (option->argument == nullptr) {
      // A switch is on when given: --quiet=yes is refused, not read as a
      // choice of its own.
      if (inlineValue) {
        result.error = "option --" + std::string(option->name) + " takes no value (give --" +
                       option->name + " alone)";
        return result;
      }
    } else if (!inlineValue) {
      // The argument that follows is taken whatever it looks like. That lets "--output -" name the
      // standard output, but also means that "--output --quiet" writes to a file called --quiet.
      if (i + 1 >= args.size()) {
        result.error = "option --" + std::string(option->name) + " needs a value";
        return result;
      }
      // Steps over the value, so that the loop does not read it as an option or a file.
      value = args[++i];
    }
    int number = 0;
    // A switch has no choices and goes straight to its store call with an empty value.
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
                     Expected(*option) + ")";
      return result;
    }
    // --help stops the reading: nothing after it is checked.
    if (options.help) return result;
    // Noted by name, because `scaling` cannot show a contradiction: after "--fit --no-fit" it
    // holds only the second.
    fit = fit || std::string_view(option->name) == "fit";
    noFit = noFit || std::string_view(option->name) == "no-fit";
  }
  // How every page meets the paper is said once: --fit fits it, --no-fit
  // and --scale print it as it is or as scaled. Given together, in either
  // order, they contradict each other, and neither is taken back.
  if (fit && noFit) {
    result.error = "--fit cannot go with --no-fit: every page is fitted to the paper or not (give one)";
    return result;
  }
  // A scale asked for is the scale printed: fitting the page would undo it.
  if (fit && options.scale) {
    // Only --fit is refused here; --no-fit together with --scale passes, as neither fits the page.
    result.error = "--fit cannot go with --scale: the page is printed at the scale given";
    return result;
  }
  // Checked last, so a clash between options is reported ahead of a missing file.
  if (options.input.empty()) result.error = "no PDF named (see --help)";
  return result;
}

namespace {

// `text` from column `column` on, its words wrapped before column 100
// onto lines that begin `indent` columns in.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t column) {
  // The first word goes down without a test, since the caller has already written everything up to
  // `column`. Each later word needs a blank and its own length to end by column 100, or starts a
  // new line. A word longer than a whole line is not split and runs over.
  constexpr std::size_t kWidth = 100;
  std::string out;
  std::size_t at = column;
  bool first = true;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view word = std::string_view(text).substr(start, end - start);
    if (!first && at + 1 + word.size() > kWidth) {
      out += "\n" + std::string(indent, ' ');
      at = indent;
    } else if (!first) {
      out += ' ';
      ++at;
    }
    out += word;
    at += word.size();
    first = false;
    // Past the last word this is one beyond the text's size, which ends the loop. An empty text
    // skips the loop and gives a lone line break.
    start = end + 1;
  }
  return out + "\n";
}

}  // namespace

std::string pp_HelpText() {
  // The column where the descriptions start, for first and wrapped lines alike.
  constexpr std::size_t kIndent = 29;
  std::string text =
      "usage: pdfprint [options] FILE.pdf\n"
      "Prints a PDF through the " + std::string(kM640xe.name) +
      "'s PCL XL or PostScript driver into a job\n"
      "file or to a printer. An option is for both drivers unless its road is named.\n"
      "\n";
  for (const ValueOption& option : kValueOptions) {
    // Two spaces at least part an option from its text; one too long for
    // that has its text begin on the next line.
    std::string left = "  " + std::string(option.shortName != 0 ? "" : "    ") + Spelled(option);
    // "  -o, --output FILE" is 19 wide and is padded to 29. "--budget SECONDS[,MIB]" comes to 28
    // with the six blanks before it, which leaves no room for two more, so its text starts on the
    // next line. The extra four blanks stand where "-o, " would, and keep the long names aligned.
    if (left.size() + 2 <= kIndent) left.resize(kIndent, ' ');
    else left += "\n" + std::string(kIndent, ' ');
    text += left + Wrapped(option.help, kIndent, kIndent);
    const std::string values = ValuesOf(option, false);
    const std::string pad(kIndent, ' ');
    if (!values.empty()) text += pad + Wrapped("values: " + values, kIndent, kIndent);
    // Skipped for an empty default, as --help itself has.
    if (*option.fallback != 0) text += pad + Wrapped("default: " + std::string(option.fallback), kIndent, kIndent);
    if (std::string_view(option.road) != kBoth) text += pad + "road: " + option.road + "\n";
  }
  text +=
      "\n"
      "A progress line per page goes to the terminal; the summary gives pages, bytes and time.\n"
      "Exit status: 0 when the whole job was written, 1 when printing failed, 2 for a bad command "
      "line\nor options the printer's rules refuse together, 3 when a printer took the job but did not\n"
      "report it printed (not to be sent again).\n";
  return text;
}

std::string pp_OptionsTable() {
  // A cell's text: a bar would end the cell.
  const auto cell = [](const std::string& text) {
    // Needed for arguments such as "on|off", which becomes "on\|off" in the cell. The road goes in
    // without this, as none of its values holds a bar.
    std::string out;
    for (const char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
  };
  std::string table =
      "| option | what it does | values | default | road |\n"
      "|---|---|---|---|---|\n";
  for (const ValueOption& option : kValueOptions) {
    // Built here and not with Spelled, because each form needs backquotes of its own: `-o`,
    // `--output FILE`.
    std::string spelled;
    if (option.shortName != 0) spelled += std::string("`-") + option.shortName + "`, ";
    spelled += std::string("`--") + option.name + (option.argument != nullptr ? std::string(" ") + option.argument : "") + "`";
    table += "| " + cell(spelled) + " | " + cell(option.help) + " | " + cell(ValuesOf(option, true)) +
             " | " + cell(option.fallback) + " | " + option.road + " |\n";
  }
  return table;
}

bool pp_PageSelected(const std::vector<PageSpan>& spans, int page) {
  // No spans means that --pages was not given; ParseSpans leaves at least one whenever it
  // succeeds.
  if (spans.empty()) return true;
  // With "1-3,5,8-", page 4 is in no span and is left out, while page 9 falls in the last, whose
  // `last` of 0 sets no upper end.
  for (const PageSpan& span : spans)
    if (page >= span.first && (span.last == 0 || page <= span.last)) return true;
  return false;
}

std::string pp_DefaultOutput(const std::string& input, PrintDriver driver) {
  // Dropping the folders is what puts the job in the current folder and not beside the PDF.
  std::filesystem::path name = std::filesystem::path(input).filename();
  // Only the last extension is replaced, so "docs/a.b.pdf" gives "a.b.prn"; a name without one has
  // it added.
  name.replace_extension(driver == PrintDriver::kPostScript ? ".ps" : ".prn");
  return name.string();
}
