// The command line: what each option sets, the one-line errors for what
// the printer does not offer, and the page-range and output-name rules.
#include "pp_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using ::testing::HasSubstr;

// One command line that must be accepted, with what it must come to. The name is used only to
// label a failure, since the check answers just yes or no and can't say which setting differed.
struct Accepted {
  const char* name;
  // What follows the program's name on a command line: the first element is already an option or
  // the PDF, so a row must not begin with the command itself.
  std::vector<std::string> args;
  // Looks only at the settings its row is about. A row would still pass if its option disturbed
  // some other setting, so a new option that touches two settings needs both named in its check.
  std::function<bool(const PrintOptions&)> check;
};

// Each row is parsed on its own, so nothing carries over from one to the next. Choices given by
// name are expected as numbers: a5 as 11, letter as 1, legal as 5, duplex short as 3 and long as
// 2. A number changed in the parser has to be changed here too. The rows also fix that a repeated
// option takes its last value, and that a later --budget replaces both halves of an earlier one:
// "60,none" then "30" gives 30 seconds and the default memory, not unlimited memory.
TEST(PdfPrintOptions, EachOptionSetsWhatItNames) {
  // clang-format off
  const Accepted cases[] = {
      {"pdf only", {"doc.pdf"},
       [](const PrintOptions& o) {
         // With only a PDF named, the settings listed here stay unset instead of being filled with
         // their defaults. The output too stays empty rather than becoming "doc.prn"; that name
         // comes from pp_DefaultOutput, tested at the end. A new option that can be left unset
         // belongs in this list.
         return o.input == "doc.pdf" && o.output.empty() && !o.paper && !o.orientation && !o.copies &&
                !o.collate && !o.duplex && !o.binding && !o.nup && !o.colorMode && !o.resolution &&
                !o.compression && !o.scale && o.pages.empty() && !o.quiet && !o.help;
       }},
      {"paper", {"--paper", "a5", "x.pdf"}, [](const PrintOptions& o) { return o.paper == 11; }},
      {"paper inline", {"--paper=letter", "x.pdf"}, [](const PrintOptions& o) { return o.paper == 1; }},
      {"output short", {"-o", "out.prn", "x.pdf"}, [](const PrintOptions& o) { return o.output == "out.prn"; }},
      {"output after pdf", {"x.pdf", "--output", "o.prn"},
       [](const PrintOptions& o) { return o.input == "x.pdf" && o.output == "o.prn"; }},
      {"landscape", {"--orientation", "landscape", "x.pdf"},
       [](const PrintOptions& o) { return o.orientation == 2; }},
      {"copies", {"-n", "999", "x.pdf"}, [](const PrintOptions& o) { return o.copies == 999; }},
      {"collate off", {"--collate", "off", "x.pdf"}, [](const PrintOptions& o) { return o.collate == 0; }},
      {"duplex short edge", {"--duplex", "short", "x.pdf"}, [](const PrintOptions& o) { return o.duplex == 3; }},
      {"duplex long edge", {"--duplex=long", "x.pdf"}, [](const PrintOptions& o) { return o.duplex == 2; }},
      {"binding top", {"--binding", "top", "x.pdf"}, [](const PrintOptions& o) { return o.binding == 2; }},
      {"binding left", {"--binding", "left", "x.pdf"}, [](const PrintOptions& o) { return o.binding == 3; }},
      {"4 up", {"--nup", "4", "x.pdf"}, [](const PrintOptions& o) { return o.nup == 4; }},
      {"scale", {"--scale", "25", "x.pdf"}, [](const PrintOptions& o) { return o.scale == 25; }},
      {"largest scale", {"--scale=400", "x.pdf"}, [](const PrintOptions& o) { return o.scale == 400; }},
      {"a scale with --no-fit", {"--scale", "200", "--no-fit", "x.pdf"},
       [](const PrintOptions& o) { return o.scale == 200 && o.scaling == PageScaling::kNone; }},
      {"mono", {"--color", "mono", "x.pdf"}, [](const PrintOptions& o) { return o.colorMode == 1; }},
      {"colour", {"--color", "color", "x.pdf"}, [](const PrintOptions& o) { return o.colorMode == 2; }},
      {"auto colour", {"--color", "auto", "x.pdf"}, [](const PrintOptions& o) { return o.colorMode == 0; }},
      {"1200 dpi", {"-r", "1200", "x.pdf"}, [](const PrintOptions& o) { return o.resolution == 1200; }},
      // A short option's value may follow its letter, as other commands take it.
      {"1200 dpi attached", {"-r1200", "x.pdf"}, [](const PrintOptions& o) { return o.resolution == 1200; }},
      {"copies attached", {"-n5", "x.pdf"}, [](const PrintOptions& o) { return o.copies == 5; }},
      {"output attached", {"-oout.prn", "x.pdf"}, [](const PrintOptions& o) { return o.output == "out.prn"; }},
      {"jpeg", {"--compression", "jpeg", "x.pdf"}, [](const PrintOptions& o) { return o.compression == 2; }},
      {"no compression", {"--compression", "none", "x.pdf"},
       [](const PrintOptions& o) { return o.compression == 0; }},
      {"pages", {"--pages", "1-3,5,8-", "x.pdf"},
       [](const PrintOptions& o) {
         // The size is compared first, so that the && keeps the indexing below within the list.
         // "1-3" becomes 1 to 3, the single page "5" becomes 5 to 5, and the open "8-" becomes 8
         // to 0: a last page of 0 means that the span has no end.
         return o.pages.size() == 3 && o.pages[0].first == 1 && o.pages[0].last == 3 && o.pages[1].first == 5 &&
                o.pages[1].last == 5 && o.pages[2].first == 8 && o.pages[2].last == 0;
       }},
      {"quiet", {"-q", "x.pdf"}, [](const PrintOptions& o) { return o.quiet; }},
      {"default budget", {"x.pdf"},
       [](const PrintOptions& o) { return o.budget.seconds == kBudgetSeconds && o.budget.mebibytes == kBudgetMebibytes; }},
      {"budget of time", {"--budget", "30", "x.pdf"},
       [](const PrintOptions& o) { return o.budget.seconds == 30 && o.budget.mebibytes == kBudgetMebibytes; }},
      {"budget of time and memory", {"--budget=600,8192", "x.pdf"},
       [](const PrintOptions& o) { return o.budget.seconds == 600 && o.budget.mebibytes == 8192; }},
      {"budget of memory alone", {"--budget", "none,64", "x.pdf"},
       [](const PrintOptions& o) { return o.budget.seconds == 0 && o.budget.mebibytes == 64; }},
      {"budget of time alone", {"--budget", "86400,none", "x.pdf"},
       [](const PrintOptions& o) { return o.budget.seconds == 86400 && o.budget.mebibytes == 0; }},
      {"a later budget whole in place of an earlier", {"--budget", "60,none", "--budget", "30", "x.pdf"},
       [](const PrintOptions& o) { return o.budget.seconds == 30 && o.budget.mebibytes == kBudgetMebibytes; }},
      {"no budget", {"--budget", "none", "x.pdf"},
       [](const PrintOptions& o) { return o.budget.seconds == 0 && o.budget.mebibytes == 0; }},
      {"sysroot", {"--sysroot", "/tmp/r", "x.pdf"}, [](const PrintOptions& o) { return o.sysroot == "/tmp/r"; }},
      {"dash file after --", {"--", "-odd.pdf"}, [](const PrintOptions& o) { return o.input == "-odd.pdf"; }},
      {"last value wins", {"--paper", "a4", "--paper", "legal", "x.pdf"},
       [](const PrintOptions& o) { return o.paper == 5; }},
  };
  // clang-format on
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.name);
    ParseResult r = pp_ParseOptions(c.args);
    // An expectation and not an assertion, so a row with an unexpected error still has its check
    // run and the rows after it are still tried.
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(c.check(r.options));
  }
}

// The error is compared whole, so its wording and the values it lists are part of what is tested.
// The rows also settle how arguments are read. An option that needs a value takes the next
// argument even if that begins with a dash: "--copies -1" is a bad value, not an unknown option. A
// short option's error names the long one, as "-n0" is reported for --copies. Switches can't be
// run together, so "-qh" is unknown.
TEST(PdfPrintOptions, WrongCommandLinesGiveOneLineThatSaysWhy) {
  // Where a command line is wrong in two ways, the row fixes which one is told: "--fit --no-fit
  // --scale 50" breaks two rules, and the error is the one about --no-fit.
  const struct {
    // May be empty, as in the first row: no arguments at all give the same error as options
    // without a PDF.
    std::vector<std::string> args;
    // The bare message, without the "pdfprint: " that the program's lines on the standard error
    // begin with.
    const char* error;
    // clang-format off
  } cases[] = {
      {{}, "no PDF named (see --help)"},
      {{"-q"}, "no PDF named (see --help)"},
      {{"a.pdf", "b.pdf"}, "only one PDF can be printed at a time (got 'a.pdf' and 'b.pdf')"},
      {{"--paper", "a3", "x.pdf"}, "unknown value 'a3' for --paper (one of: letter, legal, executive, a4, a5, b5)"},
      {{"--paper", "A4", "x.pdf"}, "unknown value 'A4' for --paper (one of: letter, legal, executive, a4, a5, b5)"},
      {{"--nup", "3", "x.pdf"}, "unknown value '3' for --nup (one of: 1, 2, 4, 8, 16, 32)"},
      {{"--resolution", "300", "x.pdf"}, "unknown value '300' for --resolution (one of: 600, 1200)"},
      {{"--color=grey", "x.pdf"}, "unknown value 'grey' for --color (one of: auto, color, mono)"},
      {{"--compression", "zip", "x.pdf"}, "unknown value 'zip' for --compression (one of: none, lossless, jpeg)"},
      {{"--binding", "middle", "x.pdf"}, "unknown value 'middle' for --binding (one of: left, right, top, bottom)"},
      {{"--duplex", "yes", "x.pdf"}, "unknown value 'yes' for --duplex (one of: off, long, short)"},
      {{"--collate", "1", "x.pdf"}, "unknown value '1' for --collate (one of: on, off)"},
      {{"--orientation", "up", "x.pdf"}, "unknown value 'up' for --orientation (one of: portrait, landscape)"},
      {{"--copies", "0", "x.pdf"}, "bad value '0' for --copies (1 to 999; default: 1)"},
      {{"--copies", "1000", "x.pdf"},
       "bad value '1000' for --copies (1 to 999; default: 1)"},
      {{"--copies", "2x", "x.pdf"}, "bad value '2x' for --copies (1 to 999; default: 1)"},
      {{"--scale", "401", "x.pdf"}, "bad value '401' for --scale (25 to 400; default: 100)"},
      {{"--scale", "50%", "x.pdf"}, "bad value '50%' for --scale (25 to 400; default: 100)"},
      {{"--copies", "-1", "x.pdf"}, "bad value '-1' for --copies (1 to 999; default: 1)"},
      {{"--pages", "3-1", "x.pdf"},
       "bad value '3-1' for --pages (ranges such as 1-3,5,8-; default: all)"},
      {{"--pages", "0", "x.pdf"}, "bad value '0' for --pages (ranges such as 1-3,5,8-; default: all)"},
      {{"--pages=", "x.pdf"}, "bad value '' for --pages (ranges such as 1-3,5,8-; default: all)"},
      {{"--pages", "1,,2", "x.pdf"},
       "bad value '1,,2' for --pages (ranges such as 1-3,5,8-; default: all)"},
      {{"--pages", "-4", "x.pdf"}, "bad value '-4' for --pages (ranges such as 1-3,5,8-; default: all)"},
      {{"--scale", "50", "--fit", "x.pdf"}, "--fit cannot go with --scale: the page is printed at the scale given"},
      {{"--fit", "--scale=200", "x.pdf"}, "--fit cannot go with --scale: the page is printed at the scale given"},
      // --fit and --no-fit contradict each other as --fit and --scale do,
      // whichever comes last.
      {{"--fit", "--no-fit", "x.pdf"},
       "--fit cannot go with --no-fit: every page is fitted to the paper or not (give one)"},
      {{"--no-fit", "--fit", "x.pdf"},
       "--fit cannot go with --no-fit: every page is fitted to the paper or not (give one)"},
      {{"--fit", "--no-fit", "--scale", "50", "x.pdf"},
       "--fit cannot go with --no-fit: every page is fitted to the paper or not (give one)"},
      {{"--bogus", "x.pdf"}, "unknown option '--bogus' (see --help)"},
      // A switch takes no value, in any spelling.
      {{"--quiet=yes", "x.pdf"}, "option --quiet takes no value (give --quiet alone)"},
      {{"--quiet=", "x.pdf"}, "option --quiet takes no value (give --quiet alone)"},
      {{"--fit=on", "x.pdf"}, "option --fit takes no value (give --fit alone)"},
      {{"x.pdf", "--ignore-permissions=no"},
       "option --ignore-permissions takes no value (give --ignore-permissions alone)"},
      {{"--help=1"}, "option --help takes no value (give --help alone)"},
      {{"-x", "x.pdf"}, "unknown option '-x' (see --help)"},
      {{"-n0", "x.pdf"}, "bad value '0' for --copies (1 to 999; default: 1)"},
      {{"-r300", "x.pdf"}, "unknown value '300' for --resolution (one of: 600, 1200)"},
      {{"-qh", "x.pdf"}, "unknown option '-qh' (see --help)"},
      {{"x.pdf", "--paper"}, "option --paper needs a value"},
      {{"x.pdf", "-o"}, "option --output needs a value"},
      {{"-o", "", "x.pdf"},
       "bad value '' for --output (a file, a device or a FIFO; - the standard output; default: the PDF's name with .prn (.ps with --driver ps), in the current folder)"},
  };
  for (const auto& c : cases) {
    // These rows have no name, so the arguments label a failure. PrintToString puts each string in
    // quotes, which keeps an empty argument visible, as in the row with "-o" and "".
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(pp_ParseOptions(c.args).error, c.error);
  }
  // A budget out of range or of another form: the line says what it takes.
  for (const char* budget : {"0", "86401", "60,63", "60,1048577", "60,", ",512", "1m", "none,none,1"}) {
    // 0 and 86401 lie just outside the seconds allowed, 63 and 1048577 just outside the mebibytes.
    // "60," and ",512" leave one side of the comma empty, "1m" has a unit, and "none,none,1" has a
    // part too many.
    SCOPED_TRACE(budget);
    // Only the start and the part with the limits are compared, so the words between them may
    // change freely. The bad value is quoted whole even when one half is right: "60,63" is shown
    // as given, not just 63.
    EXPECT_THAT(pp_ParseOptions({"--budget", budget, "x.pdf"}).error,
                ::testing::AllOf(::testing::StartsWith("bad value '" + std::string(budget) + "' for --budget ("),
                                 HasSubstr("(SECONDS 1 to 86400, MIB 64 to 1048576; none lifts either "
                                           "or both; default: 120,4096)")));
  }
}

// Asking for help wins over mistakes that come after it, so that a person whose command line is
// wrong still gets the help.
TEST(PdfPrintOptions, HelpStopsTheReadingAndListsEveryOptionWithItsValues) {
  // The last two lines would be errors without --help: a3 is not a paper the command knows, and
  // two PDFs can't be printed at once. An empty error for them shows that the reading stopped.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"x.pdf", "--help", "--paper", "a3"}, {"--help", "a.pdf", "b.pdf"}}) {
    ParseResult r = pp_ParseOptions(args);
    EXPECT_TRUE(r.options.help);
    EXPECT_EQ(r.error, "");
  }
  const std::string help = pp_HelpText();
  // Each piece may stand anywhere in the help, so this finds a missing option or list of values
  // but not one in the wrong place. The layout is compared in the next test.
  for (const char* line :
       {"--output FILE", "--paper NAME", "letter, legal, executive, a4, a5, b5", "--orientation NAME",
        "portrait, landscape", "--copies N", "--collate on|off", "--duplex NAME", "off, long, short",
        "--binding SIDE", "left, right, top, bottom", "--nup N", "1, 2, 4, 8, 16, 32", "--color MODE",
        "auto, color, mono", "--resolution DPI", "600, 1200", "--compression NAME", "none, lossless, jpeg",
        "--pages RANGE", "--budget SECONDS[,MIB]", "--quiet", "--sysroot DIR", "VORN_SYSROOT", "--help", "Exit status"})
    EXPECT_THAT(help, HasSubstr(line));
}

// The README's table of options is the command's own: the same options,
// each with what it does, its values, its default and its road, and so is
// --help, line for line.
TEST(PdfPrintOptions, TheReadmesTableAndTheHelpAreTheCommandsOwn) {
  std::ifstream readme(PDFPRINT_README);
  // Stops the test here if the file can't be opened. Going on would compare an empty table and
  // blame the README's text for a wrong path.
  ASSERT_TRUE(readme) << PDFPRINT_README;
  std::string table;
  bool inOptions = false;
  for (std::string line; std::getline(readme, line);) {
    // The heading must match exactly. After it, text before the table is passed over because the
    // table is still empty; then rows are gathered until the first line that doesn't begin with a
    // bar. Tables before the heading, or after that one, are not taken. As getline drops the line
    // ends, each row gets its own back, so pp_OptionsTable must end every row, the last included,
    // with a newline.
    if (line == "### Options") inOptions = true;
    else if (inOptions && line.starts_with("|")) table += line + "\n";
    else if (inOptions && !table.empty()) break;
  }
  // On a failure the command's table is printed in full, ready to be copied into the README.
  EXPECT_EQ(table, pp_OptionsTable()) << "the README's table of options, as the command has it:\n"
                                      << pp_OptionsTable();
  const std::string help = pp_HelpText();
  // Whole blocks, spaces included, so they fix the columns as well as the words. The text begins
  // after 29 characters. "--compression NAME" with its indent takes 24 and leaves five spaces;
  // "--budget SECONDS[,MIB]" takes 28 and would leave one, so its text starts on the next line.
  for (const char* lines : {
           "  -n, --copies N             copies of the document\n"
           "                             values: 1 to 999\n"
           "                             default: 1\n",
           "      --collate on|off       copies printed as whole sets\n"
           "                             values: on, off\n"
           "                             default: on\n",
           // An option that leaves no two spaces before the text's column.
           "      --budget SECONDS[,MIB]\n"
           "                             processor time for opening the PDF and for each page (at 600 dpi; four\n"
           "                             times it at 1200), and memory for the whole print, past which the print\n"
           "                             is stopped as too large\n"
           "                             values: SECONDS 1 to 86400, MIB 64 to 1048576; none lifts either or\n"
           "                             both\n"
           "                             default: 120,4096\n",
           "      --compression NAME     compression of the page images\n"
           "                             values: none, lossless, jpeg\n"
           "                             default: lossless\n"
           "                             road: PCL XL\n",
           "  -q, --quiet                no progress lines and no summary\n"
           "                             default: progress and summary lines shown\n",
       })
    EXPECT_THAT(help, HasSubstr(lines));
  // No line of the help runs past column 100.
  std::istringstream helpLines(help);
  // The size is in bytes, so a character outside ASCII would count as more than one column.
  for (std::string line; std::getline(helpLines, line);) EXPECT_LE(line.size(), 100u) << line;
}

TEST(PdfPrintOptions, PageRangesSelectPages) {
  // Two closed spans and an open one, with gaps at 4 to 5 and 7 to 8. Page 4 is past the first
  // span and before the others, so it is left out; page 500 is taken by the span from 9, whose
  // last page of 0 sets no end.
  const std::vector<PageSpan> spans = {{2, 3}, {6, 6}, {9, 0}};
  const struct {
    int page;
    bool selected;
  } cases[] = {{1, false}, {2, true}, {3, true}, {4, false}, {6, true}, {7, false}, {9, true}, {500, true}};
  for (const auto& c : cases) EXPECT_EQ(pp_PageSelected(spans, c.page), c.selected) << c.page;
  // No spans at all means every page, not none. This is what makes an absent --pages print the
  // whole document, since the parser then leaves the list empty.
  EXPECT_TRUE(pp_PageSelected({}, 1));
  EXPECT_TRUE(pp_PageSelected({}, 1000));
}

// The folder is dropped, so a PDF in a folder such as /usr/share/docs gives a job file in the
// current one. Without a driver named, the ending is .prn.
TEST(PdfPrintOptions, TheDefaultJobFileIsThePdfsNameInTheCurrentFolder) {
  EXPECT_EQ(pp_DefaultOutput("doc.pdf"), "doc.prn");
  // The ending is recognised in capitals too; otherwise this would come out as "report.PDF.prn".
  EXPECT_EQ(pp_DefaultOutput("/usr/share/docs/report.PDF"), "report.prn");
  // Only the last ending is replaced: the dot inside the name stays.
  EXPECT_EQ(pp_DefaultOutput("a.b.pdf"), "a.b.prn");
  // With no ending to replace, .prn is added to the whole name.
  EXPECT_EQ(pp_DefaultOutput("notes"), "notes.prn");
  EXPECT_EQ(pp_DefaultOutput("/tmp/doc.pdf", PrintDriver::kPostScript), "doc.ps");
}

}  // namespace

// clang-format on
