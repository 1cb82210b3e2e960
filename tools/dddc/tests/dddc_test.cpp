// The description compiler: sources with a record of every kind compile,
// dump and compile again to the same bytes; the rules the readers rely on
// are enforced; gated fields are left out below their format number.
#include "dddc.h"
#include "dddc_fontmetrics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The 21 record sections hold 23 records, since printer_options and arrays have two each. Records
// are named before they are defined (p_on, arr, opic), and references appear both as labels and as
// numbers, so both ways of resolving them are used. The sections also mix plain texts, string
// references, inline hex and base64 data, and many value types. The damaged-file test compiles
// this source too, and relies on it having a companion with a record in it.
const char* kEveryKind = R"(
header: {text: Every kind, revision: 517, version: "X V:1.2.3", format: 0x1600, model: Every}
companion: {name: EVERY.DDC, version: "X V:1.2.3", format: 0x400}
attributes:
  max_copies: 9
  colour_class: 2
  printer_features: 0x10
  cover_fonts: [font_a]
  default_picture: pic
  resource_libraries: [res.dll, other.dll]
  named_texts: [a, {res: 300, lib: 2, text: fallback}]
  model_flags_2: [0x1]
printer_settings:
  - {id: 4097, name: Tray, style: 1, default: 1, options: [p_on, p_off], condition_rules: [r1],
     transition_rules: [t1], picture: opic, text: second}
document_settings:
  - {id: 8, name: {res: 1000, text: Paper}, default: 1, options: [d_a4]}
source_tables:
  - {id: 1, name: Tray 1, pair: pr, code: 4, keys: [9, 262], levels: [3, 1], duplex: 1, text: t}
bin_tables:
  - {id: 2, name: Bin, pair: pr, code: 1, companion: 1}
pairs:
  - {id: 17, label: pr, first: [100, 200], second: [300, 400]}
condition_rules:
  - label: r1
    condition: {number: 1, op: 2, ddmid: 8, value: {word: 9}}
    flags: 3
    text: Rule
    conditions:
      - {number: 1, op: 1, ddmid: 13, value: {array: arr}, link: 2}
      - {number: 2, op: 1, ddmid: 14, value: {float: 1.5}, link: 1}
    actions:
      - {number: 0, op: 0, ddmid: 8, value: {string: Auto}}
transition_rules:
  - {label: t1, condition: {number: 1, op: 0, ddmid: 7, value: {short: -2}}}
placements:
  - {id: 1, conditions: [{number: 1, op: 0, ddmid: 7, value: {byte: 3}, link: 0}], x: 10, y: 20, picture: pic}
papers:
  - {id: 9, name: A4, aux_byte: 1, size: pr, printable: pr, margins: pr, media_code: 3, aux_word: 7,
     fit_mode: 2, bounds: pr, extra: 5}
device_fonts:
  - {id: 1, label: font_a, name: Font, second_name: F2, substitutes: [Arial, ~, Times], texts: [x],
     aux: {hex: "0102"}, metrics: {hex: "0a0b0c"}, extra: 4, values: [{word: 1}, {string: PCL}]}
pictures:
  - {id: 3, label: pic, format: 1, width: 2, height: 1, aux: {hex: "ff"},
     bitmap: {hex: "424d000000000000000000000000000000"}}
printer_options:
  - {label: p_on, name: On, link: {kind: 10, id: 9}, pair: pr, value: {bool: true}, picture: opic}
  - {label: p_off, name: Off, value: {bool: false}, condition_rules: [1], transition_rules: [1]}
document_options:
  - {label: d_a4, name: A4, value: {dword: 4000000000}}
pjl:
  - {id: 1, ddmid: 12, conditions: [{number: 1, op: 3, ddmid: 12, value: {long: -5}, link: 0}],
     command: "@PJL SET QTY=", value: "1", extra: 9}
byte_strings:
  - {id: 1, byte_1: 1, byte_2: 2, data: !!binary "AAEC"}
option_pictures:
  - {id: 5, label: opic, data: {hex: "28000000"}}
value_infos:
  - {id: 6, name: Plain, flag: 1, text: More}
arrays:
  - {id: 7, label: arr, element_type: bool, elements: [1, 0, 5]}
  - {id: 8, element_type: word, element_size: 4, elements: [1, 65535]}
presets:
  - {id: 1, name: Preset, values: [{ddmid: 8, value: {word: 9}}, {ddmid: 297, value: {string: Stamp}}]}
device_queries:
  - {id: 1, group: 3, item: 2, type: 1, size: 4, query: 129, flags: 1, number: 2, texts: [HardDisk, ~],
     values: [{type: 9, data: {hex: "0102"}}, {fontlong: -1}, {type: 3}]}
triple_lists:
  - {id: 1, conditions: [], triples: [[1, 2, 3], [4, 5, 6]]}
)";

dddc::Output MustCompile(const std::string& source) {
  dddc::Output out;
  std::string error;
  // An EXPECT is used because an ASSERT cannot stand in a function that returns a value. After a
  // failed compile the caller therefore still runs on with the output it gets, and a test that
  // depends on the bytes has to check them itself.
  EXPECT_TRUE(dddc::Compile(source, "", out, error)) << error;
  return out;
}

// Bytes are compared rather than texts, because a dump need not repeat the source as written:
// references given as labels come back as numbers, for instance. The dumped text is printed on a
// mismatch, as it is the input of the second compile.
TEST(Dddc, EveryKindSurvivesADumpAndARecompile) {
  dddc::Output first = MustCompile(kEveryKind);
  ASSERT_FALSE(first.model.empty());
  ASSERT_EQ(first.companionName, "EVERY.DDC");
  std::string text, error;
  ASSERT_TRUE(dddc::Dump(first.model, first.companion, text, error)) << error;
  dddc::Output second = MustCompile(text);
  EXPECT_EQ(second.model, first.model) << text;
  EXPECT_EQ(second.companion, first.companion) << text;
  // The revision is the 16-bit number at bytes 36-37 of the model's header.
  ASSERT_GE(first.model.size(), 38u);
  // 517 is 0x0205, stored as 5 and then 2. Two different bytes make a swapped order show up.
  EXPECT_EQ(first.model[36] | (first.model[37] << 8), 517);
  // Every record was written to the file that holds it.
  std::size_t records = first.modelLayout.records.size() + first.companionLayout.records.size();
  // Adding a record to the source above changes this number. It counts both files: 22 records in
  // the model and one in the companion.
  EXPECT_EQ(records, 23u);
  // This is the bin table, the one record marked with companion: 1.
  EXPECT_EQ(first.companionLayout.records.size(), 1u);
}

// Each source carries one fault and is otherwise meant to be sound, so that the refusal comes from
// the rule in the case's name. A new case should keep to that, as the loop checks that there is an
// error but not which one.
TEST(Dddc, RefusesWhatReadersCannotRead) {
  // Cases about the header itself write their own instead of using this one.
  const std::string header = "header: {version: \"V:1.0.0\", format: 0x500}\n";
  // Several cases sit just beyond a limit. V:256.0.0 has a major number that does not fit a byte,
  // and V:1.0 ends where the separator before the build should come. Codes 65 to 66 need two
  // widths but get one, and default code 32 lies outside them. Revision 65536 is the first number
  // that 16 bits cannot hold.
  struct {
    const char* name;
    std::string source;
    // clang-format off
  } cases[] = {
      {"unknown section", header + "papers_x: []\n"},
      {"unknown field", header + "papers: [{id: 1, nmae: A4}]\n"},
      {"option id not its position", header + "document_options: [{id: 2, name: A}]\n"},
      {"rule id not its position", header + "condition_rules: [{flags: 1}, {id: 1}]\n"},
      {"duplicate id", header + "papers: [{id: 1}, {id: 1}]\n"},
      {"missing id", header + "papers: [{name: A4}]\n"},
      {"unknown label", header + "papers: [{id: 1, size: nowhere}]\n"},
      {"label of another kind", header + "pairs: [{id: 1, label: p}]\npapers: [{id: 2, label: q, size: q}]\n"},
      {"character outside code page 1252", header + "papers: [{id: 1, name: \"\u4e00\"}]\n"},
      {"version without ':'", "header: {version: \"V1.0.0\"}\n"},
      {"version out of range", "header: {version: \"V:256.0.0\"}\n"},
      {"version cut short", "header: {version: \"V:1.0\"}\n"},
      {"missing header", "papers: []\n"},
      {"header text too long", "header: {version: \"V:1.0.0\", model: " + std::string(64, 'm') + "}\n"},
      {"header text running into the revision",
       "header: {version: \"V:1.0.0\", revision: 1, text: " + std::string(36, 't') + "}\n"},
      {"revision of 0", "header: {version: \"V:1.0.0\", revision: 0}\n"},
      {"revision past 16 bits", "header: {version: \"V:1.0.0\", revision: 65536}\n"},
      {"companion with a folder", header + "companion: {name: sub\\x.ddc, version: \"V:1.0.0\"}\n"},
      {"companion climbing up", header + "companion: {name: ..x.ddc, version: \"V:1.0.0\"}\n"},
      {"record in a missing companion", header + "pairs: [{id: 1, companion: 1}]\n"},
      {"bool out of range", header + "document_options: [{value: {bool: 2}}]\n"},
      {"word out of range", header + "document_options: [{value: {word: 65536}}]\n"},
      {"unknown value type", header + "document_options: [{value: {quad: 1}}]\n"},
      {"inline value too long", header + "presets: [{id: 1, values: [{ddmid: 1, value: {type: 9, data: {hex: "
                                         "\"010203040506070809\"}}}]}]\n"},
      {"value information below 0x200", "header: {version: \"V:1.0.0\", format: 0x1FF}\nvalue_infos: [{id: 1}]\n"},
      {"bitmap shorter than its file header", header + "pictures: [{id: 1, bitmap: {hex: \"424d\"}}]\n"},
      {"too many texts", header + "device_fonts: [{id: 1, texts: [" + [] {
         // The loop writes 8192 entries and the text after it adds one more, so the list has 8193
         // texts. Building it here keeps the table readable.
         std::string s;
         for (int i = 0; i < 8192; ++i) s += "a,";
         return s;
       }() + "a]}]\n"},
      {"font widths not one a code", header + "device_fonts: [{id: 1, metrics: {face: F, first: 65, last: 66, "
                                            "widths: [1]}}]\n"},
      {"font id not hexadecimal", header + "device_fonts: [{id: 1, metrics: {face: F, id: 7J}}]\n"},
      {"font name not ASCII", header + "device_fonts: [{id: 1, metrics: {face: \"F\\xe9\"}}]\n"},
      {"unknown font metric", header + "device_fonts: [{id: 1, metrics: {face: F, colour: 1}}]\n"},
      {"font default code outside its codes", header + "device_fonts: [{id: 1, metrics: {face: F, first: 65, "
                                                     "last: 66, default: 32}}]\n"},
      {"broken YAML", header + "papers: [\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The output is new for each case, so the check for an empty model below shows that the failed
    // compile put nothing into it.
    dddc::Output out;
    std::string error;
    EXPECT_FALSE(dddc::Compile(c.source, "", out, error)) << c.name;
    // The command line tool prints this text as its only explanation, so a refusal without one
    // would tell the user nothing.
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_TRUE(out.model.empty()) << c.name;
  }
}

// Settings and options name their rules by number, the rule's position
// among the rules of its kind, or by the rule's label. A number no rule has
// is refused with the line of the reference and the record that names it;
// a label compiles to the number of the rule it labels wherever that rule
// stands, so a rule put in front of it moves the reference along.
TEST(Dddc, RuleAndOptionReferencesNameRecordsThatExist) {
  const std::string header = "header: {version: \"V:1.0.0\", format: 0x500}\n";
  // A rule holds at least its own condition.
  const std::string rules =
      "condition_rules:\n  - {label: first, condition: {number: 1}}\n"
      "  - {label: second, condition: {number: 2}}\n"
      "transition_rules: [{label: move, condition: {number: 3}}]\n";
  // The messages name a record by its section and its id, or its position where it has no id, as
  // with document_options 2. A quoted label follows, or else the name, for which a string
  // reference gives its fallback text, as in 'On'. A record with neither gets the number alone, as
  // document_settings 8 does. The range in brackets is that of the kind referred to, so printer
  // options do not count for a document setting.
  struct {
    const char* name;
    std::string source;
    std::string error;
    // clang-format off
  } refused[] = {
      {"condition rule past the rules",
       header + rules +
           "document_options:\n  - {label: a, name: A}\n  - {label: b, condition_rules: [1, 3]}\n",
       "line 8: document_options 2 'b' names condition rule 3, which does not exist "
       "(condition rules are 1 to 2)"},
      {"condition rule 0",
       header + rules + "printer_options: [{name: {res: 5, text: On}, condition_rules: [0]}]\n",
       "line 6: printer_options 1 'On' names condition rule 0, which does not exist "
       "(condition rules are 1 to 2)"},
      {"transition rule of a setting past the rules",
       header + rules + "printer_settings:\n  - {id: 4097, name: Tray,\n"
                        "     transition_rules: [2]}\n",
       "line 8: printer_settings 4097 'Tray' names transition rule 2, which does not exist "
       "(transition rules are 1 to 1)"},
      {"rule where the source has none",
       header + "document_settings: [{id: 8, condition_rules: [1]}]\n",
       "line 2: document_settings 8 names condition rule 1, which does not exist "
       "(the source has no condition rules)"},
      {"option past the options",
       header + "printer_options:\n  - {name: A}\n  - {name: B}\n"
                "printer_settings:\n  - {id: 4097, name: Tray, options: [1, 3]}\n",
       "line 6: printer_settings 4097 'Tray' names printer option 3, which does not exist "
       "(printer options are 1 to 2)"},
      {"option 0",
       header + "document_options: [{name: A}]\n"
                "document_settings: [{id: 8, name: Size, options: [1, 0]}]\n",
       "line 3: document_settings 8 'Size' names document option 0, which does not exist "
       "(document options are 1 to 1)"},
      {"option of the other kind of setting",
       header + "printer_options: [{name: A}]\ndocument_settings: [{id: 8, options: [1]}]\n",
       "line 3: document_settings 8 names document option 1, which does not exist "
       "(the source has no document options)"},
  };
  // clang-format on
  for (const auto& c : refused) {
    dddc::Output out;
    std::string error;
    EXPECT_FALSE(dddc::Compile(c.source, "", out, error)) << c.name;
    // The whole message is compared, which pins the line number and the allowed range as well as
    // the wording.
    EXPECT_EQ(error, c.error) << c.name;
  }

  // Labels compile to the positions of the records they name.
  struct {
    const char* name;
    std::string rules;
    std::string optionsInFront;
    std::vector<int> conditions, transitions, options;  // the numbers compiled
  } named[] = {
      {"records as written", rules, "", {2, 1}, {1}, {1}},
      {"records put in front",
       "condition_rules:\n  - {condition: {}}\n  - {label: first, condition: {}}\n"
       "  - {label: second, condition: {}}\n"
       "transition_rules: [{condition: {}}, {condition: {}}, {label: move, condition: {}}]\n",
       "  - {name: Z}\n",
       {3, 2},
       {3},
       {2}},
  };
  for (const auto& c : named) {
    // The extra options go between the section's heading and the labelled option, which is thus
    // the last of its section in both cases. The rules are listed as second, first, so that a
    // compiler that sorted the list instead of keeping its order would be caught.
    const dddc::Output out =
        MustCompile(header + c.rules + "document_options:\n" + c.optionsInFront +
                    "  - {label: a, name: A, condition_rules: [second, first],\n"
                    "     transition_rules: [move]}\n"
                    "document_settings: [{id: 8, options: [a]}]\n");
    std::string text, error;
    ASSERT_TRUE(dddc::Dump(out.model, out.companion, text, error)) << error;
    // The compiled numbers are read back through the dump, which writes references as numbers, and
    // parsing it keeps the test independent of the dump's layout.
    const YAML::Node dumped = YAML::Load(text);
    const YAML::Node options = dumped["document_options"];
    // The option under test is the last one, whether or not another was put in front of it.
    const YAML::Node option = options[options.size() - 1];
    EXPECT_EQ(option["condition_rules"].as<std::vector<int>>(), c.conditions) << c.name;
    EXPECT_EQ(option["transition_rules"].as<std::vector<int>>(), c.transitions) << c.name;
    EXPECT_EQ(dumped["document_settings"][0]["options"].as<std::vector<int>>(), c.options)
        << c.name;
  }
}

// A check box is ticked on its setting's first option: an on/off setting
// (style 1) that lists its off option (value 0) before its on option is
// refused on one line naming the setting and both options. Lists of other
// styles, and on/off lists whose values say nothing of on and off, keep
// their order.
TEST(Dddc, OnOffSettingsListTheirOnOptionFirst) {
  const std::string header = "header: {version: \"V:1.0.0\", format: 0x500}\n";
  // The messages give these options by position, off being 1 and on being 2. The other three are
  // the counterexamples: one and two have no value 0 between them, and text has a value that is no
  // number.
  const std::string options =
      "document_options:\n"
      "  - {label: off, name: \"Off\", value: {bool: false}}\n"
      "  - {label: on, name: \"On\", value: {bool: true}}\n"
      "  - {label: one, name: One, value: {short: 1}}\n"
      "  - {label: two, name: Two, value: {short: 2}}\n"
      "  - {label: text, name: Text, value: {string: x}}\n";
  // The second case uses word values 0 and 1 in place of booleans, so off means a value of zero
  // and not just a false. Its options have no labels, so the message quotes their names. A lone
  // off option compiles, since there is no on option that could come first.
  struct {
    const char* name;
    std::string source;
    std::string error;  // empty: compiles
    // clang-format off
  } cases[] = {
      {"off before on",
       header + options + "document_settings:\n  - {id: 1337, name: Frames, style: 1, default: 1,\n"
                          "     options: [off, on]}\n",
       "line 10: document_settings 1337 'Frames' is an on/off setting whose first option, document_options 1 "
       "'off', is off: its on option, document_options 2 'on', comes first"},
      {"a printer setting's options by number",
       header + "printer_options:\n  - {name: \"Off\", value: {word: 0}}\n  - {name: \"On\", value: {word: 1}}\n"
                "printer_settings: [{id: 4099, name: Disk, style: 1, options: [1, 2]}]\n",
       "line 5: printer_settings 4099 'Disk' is an on/off setting whose first option, printer_options 1 "
       "'Off', is off: its on option, printer_options 2 'On', comes first"},
      {"on before off", header + options + "document_settings: [{id: 1337, style: 1, default: 2, options: [on, off]}]\n", ""},
      {"an enumerated choice", header + options + "document_settings: [{id: 383, style: 2, options: [off, on]}]\n", ""},
      {"no value 0", header + options + "document_settings: [{id: 16, style: 1, options: [one, two]}]\n", ""},
      {"a text after off", header + options + "document_settings: [{id: 9, style: 1, options: [off, text]}]\n", ""},
      {"one option", header + options + "document_settings: [{id: 404, style: 1, options: [off]}]\n", ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    dddc::Output out;
    std::string error;
    // An empty expected error stands for a source that must compile, and the next check then also
    // requires that no error text was left behind.
    EXPECT_EQ(dddc::Compile(c.source, "", out, error), c.error.empty()) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// A field that the format number does not allow is dropped with a warning; it is not an error. The
// same source is compiled at rising format numbers, and the record sizes show which fields went
// in.
TEST(Dddc, GatedFieldsAreLeftOutBelowTheirFormatNumber) {
  // The number is written in decimal, 0x200 as 512, which the source accepts as well as the
  // hexadecimal form.
  auto source = [](unsigned format) {
    return "header: {version: \"V:1.0.0\", format: " + std::to_string(format) + "}\n" +
           "papers: [{id: 1, name: A, fit_mode: 1, bounds: 0, extra: 7}]\n"
           "pjl: [{id: 1, extra: 3}]\n"
           "source_tables: [{id: 1, duplex: 1, text: t}]\n"
           "attributes: {model_flags_2: [1]}\n";
  };
  // The warnings count the dropped fields. At 0x100 there are seven: fit_mode, bounds, both extra
  // fields, duplex, the table's text and model_flags_2. At 0x200 the first two and duplex are
  // stored, which leaves 4; at 0x400 the text leaves 3; at 0x500 both extra words leave 1.
  // model_flags_2 belongs to no record, so it shows in the warnings but not in the sizes. Bounds
  // counts although its value is 0, so it is being given that matters.
  struct {
    unsigned format;
    std::size_t paper, pjl, table;
    std::size_t warnings;
    // clang-format off
  } cases[] = {
      // paper: head 6, name 4, byte, three pair ids, two words = 21; fit mode and
      // bound pair from 0x200, extra word from 0x500.
      {0x100, 21, 18, 24, 7}, {0x200, 24, 18, 25, 4}, {0x400, 24, 18, 29, 3}, {0x500, 26, 20, 29, 1},
      {0x1600, 26, 20, 29, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    dddc::Output out = MustCompile(source(c.format));
    // A size stays 0 if its record is missing, which then fails the comparison below. The source
    // has one record of each kind, so no later record overwrites a size.
    std::size_t paper = 0, pjl = 0, table = 0;
    for (const auto& r : out.modelLayout.records) {
      // These are the kind numbers stored in the file: 10 for papers, 15 for pjl and 5 for source
      // tables.
      if (r.kind == 10) paper = r.size;
      if (r.kind == 15) pjl = r.size;
      if (r.kind == 5) table = r.size;
    }
    EXPECT_EQ(paper, c.paper) << std::hex << c.format;
    EXPECT_EQ(pjl, c.pjl) << std::hex << c.format;
    EXPECT_EQ(table, c.table) << std::hex << c.format;
    EXPECT_EQ(out.warnings.size(), c.warnings) << std::hex << c.format;
  }
}

TEST(Dddc, TextForms) {
  // Each byte is stored as its complement, 0x61 as 0x9E and 0x62 as 0x9D, and the closing NUL as
  // 0xFF.
  EXPECT_EQ(dddc::EncodeInverted("ab"), (std::vector<std::uint8_t>{0x9E, 0x9D, 0xFF}));
  // An empty fallback still leaves its inverted terminator in front. Then come library 1 as 1, 0
  // and string 300, which is 0x012C, as 0x2C, 1, low byte first, and a closing 0.
  EXPECT_EQ(dddc::EncodeReference(1, 300, ""), (std::vector<std::uint8_t>{0xFF, 1, 0, 0x2C, 1, 0}));
  std::string ansi;
  // The two characters take the two paths of the conversion: U+00C4 keeps its number as its byte,
  // while U+20AC is found at index 0 of the table for 0x80 to 0x9F and becomes 0x80.
  ASSERT_TRUE(dddc::Utf8ToAnsi("\u00c4\u20ac", ansi));
  EXPECT_EQ(ansi, "\xc4\x80");
  EXPECT_EQ(dddc::AnsiToUtf8(ansi), "\u00c4\u20ac");
  // Only well-formed UTF-8 of characters the code page has; an overlong
  // form is an error, not the character it would spell.
  struct Case {
    const char* what;
    std::string utf8;
  };
  // Seven of these fail in the UTF-8 decoder. The one beyond the code page is well formed, but
  // decodes to a surrogate pair, which has no byte in the code page and is refused there.
  const Case refused[] = {
      {"cut short", "\xc4"},
      {"overlong A", "\xc1\x81"},
      {"overlong slash", "\xe0\x80\xaf"},
      {"overlong NUL", std::string("\xc0\x80", 2)},
      {"surrogate", "\xed\xa0\x80"},
      {"stray continuation", "\x80"},
      {"beyond the code page", "\xf0\x9f\x98\x80"},
      {"above U+10FFFF", "\xf4\x90\x80\x80"},
  };
  for (const auto& c : refused) {
    // The good character in front makes sure that one valid start does not let the rest of the
    // text through.
    EXPECT_FALSE(dddc::Utf8ToAnsi("a" + c.utf8, ansi)) << c.what;
  }
}

TEST(Dddc, DumpRefusesDamagedFiles) {
  dddc::Output out = MustCompile(kEveryKind);
  std::string text, error;
  // The cuts fall inside the header, after the companion's name field, 20 bytes past the start of
  // the directory, and one byte before the end. The last shows that even a single missing byte is
  // noticed.
  for (std::size_t cut : {std::size_t(10), std::size_t(300),
                          out.modelLayout.directory + std::size_t(20), out.model.size() - 1}) {
    std::vector<std::uint8_t> model(out.model.begin(), out.model.begin() + cut);
    EXPECT_FALSE(dddc::Dump(model, out.companion, text, error)) << cut;
  }
  // The model is whole here, but it names a companion, so an empty one is refused instead of being
  // dumped as a model without one.
  EXPECT_FALSE(dddc::Dump(out.model, {}, text, error));  // companion missing
}

// A device font's fields become its metric data: the header at its fixed
// places, offsets counted from byte 6, the natural descent and line gap
// stored as the lines the readers take them from.
TEST(Dddc, FontMetricFieldsLayOutTheMetricData) {
  // The values are chosen to differ from each other where a mix-up could happen: the two
  // resolutions, the first, last and default codes, and the widths. The widths stand for codes 65,
  // 66 and 67 in that order.
  const YAML::Node fields = YAML::Load(R"({face: Sans, family: SansFam, id: 1A, resolution: [300, 600],
      ascent: 800, descent: 200, line_gap: 50, weight: 700, charset: 128, pitch_family: 0x21,
      max_width: 900, first: 65, last: 67, default: 66, break: 65, cap_height: 700,
      widths: [500, -1, 700], kerning: [[65, 86, -80]], pairs: [[0x8140, 1000]]})");
  std::vector<std::uint8_t> data;
  YAML::Node fault;
  std::string error;
  // The metric compiler is called directly, without a source around it, so the bytes start at the
  // metric data itself and the places below need no record offset.
  ASSERT_TRUE(dddc::CompileFontMetrics(fields, data, fault, error)) << error;
  // Numbers are read low byte first. Access through at() throws when an offset points beyond the
  // data, so a wrong offset fails the test instead of reading foreign memory.
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(data.at(at) | data.at(at + 1) << 8); };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  auto text = [&](std::size_t at) { return std::string(reinterpret_cast<const char*>(&data.at(at))); };
  // Bytes 2 to 5 hold the length of all the data, these first bytes included.
  EXPECT_EQ(u32(2), data.size());
  // The field lists 300 and then 600, x before y, while the data stores y first.
  EXPECT_EQ(u16(10), 600u);  // resolution y
  EXPECT_EQ(u16(12), 300u);
  EXPECT_EQ(u16(14), 800u);
  EXPECT_EQ(u16(16), 0u);   // descent line: 200 + 800 - 1000
  // The descent line is 0 here, so the gap of 50 is all that remains.
  EXPECT_EQ(u16(18), 50u);  // line spacing: the descent line and the gap
  EXPECT_EQ(u16(23), 700u);
  EXPECT_EQ(data[25], 128);
  EXPECT_EQ(data[30], 0x21);
  EXPECT_EQ(u16(33), 900u);
  EXPECT_EQ(data[35], 65);
  EXPECT_EQ(data[36], 67);
  // The default code is 66 and the first is 65, so 1 is stored; the break code equals the first
  // and gives 0.
  EXPECT_EQ(data[37], 1);  // relative to the first code
  EXPECT_EQ(data[38], 0);
  // The 6 is added because offsets count from byte 6.
  EXPECT_EQ(text(6 + u32(45)), "Sans");
  // The family name follows the face name directly: Sans and its NUL take 5 bytes.
  EXPECT_EQ(text(6 + u32(45) + 5), "SansFam");
  // The id is kept as text, not as the number its hexadecimal digits spell.
  EXPECT_EQ(text(6 + u32(79)), "1A");
  EXPECT_EQ(u16(6 + u32(59) + 14), 700u);  // cap height in the metric block
  const std::size_t widths = 6 + u32(63);
  EXPECT_EQ(u16(widths), 500u);
  // A width of -1 is stored in 16 bits as 0xFFFF.
  EXPECT_EQ(u16(widths + 2), 0xFFFFu);
  const std::size_t kerning = 6 + u32(71);
  // The kerning data starts with the number of pairs. Each pair is the two codes in a byte each
  // and a signed 16-bit amount, so -80 reads back as 65536 - 80, or 65456.
  EXPECT_EQ(u16(kerning), 1u);
  EXPECT_EQ(data[kerning + 2], 65);
  EXPECT_EQ(data[kerning + 3], 86);
  EXPECT_EQ(u16(kerning + 4), 0x10000u - 80);
  // The extension area's pair map holds the double-byte code.
  const std::size_t area = 6 + u16(83);
  const std::size_t pairs = 6 + u32(area + 14);
  // The map has the same form of a count followed by entries, but here an entry is a 16-bit code
  // and its width, since 0x8140 does not fit the single-byte width table.
  EXPECT_EQ(u16(pairs), 1u);
  EXPECT_EQ(u16(pairs + 2), 0x8140u);
  EXPECT_EQ(u16(pairs + 4), 1000u);

  // Raw bytes stay raw.
  EXPECT_FALSE(dddc::IsFontMetricFields(YAML::Load("{hex: \"00\"}")));
}

}  // namespace
