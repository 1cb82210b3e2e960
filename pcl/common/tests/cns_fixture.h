// Fixture of the constraint tests: a small description whose rules use
// every kind, connector and operator, each rule hung on its own option of
// the image-compression setting (330) so that a check of that option's
// value evaluates exactly that rule.
#pragma once

#include "constraints/cns.h"

#include "cat_fixture.h"
#include "ddmid.h"

#include <memory>
#include <string>
#include <vector>

namespace cns_testing {

// Rules by position (condition_rules) and what each is about:
//  1 (A or B or C) and D: 270 == 1 | 295 == 2 | 345 == 1, and 7 == 2; class 3
//  2 ordered operators: 295 < 4 (R > S) and 263 >= 100 (R <= S); class 2
//  3 270 differs from every value of array 1 ({1, 2}); class 7
//  4 no conditions, action kind 0, class 4 (fires in every mode)
//  5 no conditions, action kind 1 (paper against source), class 1
//  6 270 == 1, passed over while defaults are resolved; class 3
//  7 270 == 1 as the last member of an OR chain; class 2
//  8 user paper outside the paper option's limits (operator 9); class 7
//  9 user paper does not fit the source as it is (operator 10); class 1
// 10, 11 no conditions, classes 3 and 7 (both on one option)
// 12, 13 no conditions, classes 9 and 4 (both on one option); 12 writes
//        duplex 2 and orientation's default through the placeholder
// 14 270 == 1 and 295 > 1 (R < S, operator 5) and 345 != 1; class 8
// 15 no conditions, action kind 10 (user paper of shape A only); class 2
// 16 on the setting record of 295: 295 == 4 while 270 == 0; class 7
// Transition rules: 1 layout (321) moves to 2; class 9; writes duplex 3.
inline const std::string kRulesModel =
    R"(header: {version: "T V:1.0.0", format: 0x1600, model: Rules Model}
companion: {name: TEST.DDC, version: "C V:1.0.0", format: 0x1600}
attributes:
  max_copies: 99
  os_switch: 1
pairs:
  - {id: 1, label: sz_letter, first: [2159, 2794], second: [2159, 2794]}
  - {id: 2, label: sz_a4, first: [2100, 2970], second: [2100, 2970]}
  - {id: 3, label: sz_user, first: [900, 1480], second: [2159, 3556]}
  - {id: 4, label: cassette, first: [1480, 2100], second: [2159, 3556]}
  - {id: 5, label: limits, first: [1000, 1500], second: [2000, 3000]}
papers:
  - {id: 1, name: Letter, size: sz_letter, printable: sz_letter, margins: sz_letter}
  - {id: 9, name: A4, size: sz_a4, printable: sz_a4, margins: sz_a4}
  - {id: 262, name: User Size, size: sz_user, printable: sz_user, margins: sz_user}
source_tables:
  - {id: 7, name: Auto, pair: sz_user, code: 1, keys: [1, 9, 262], levels: [0, 0, 0]}
  - {id: 1, name: Tray 1, pair: cassette, code: 4, keys: [1, 9], levels: [0, 0]}
  - {id: 4, name: Bypass, pair: cassette, code: 3, keys: [1, 9, 262], levels: [0, 0, 0]}
bin_tables:
  - {id: 1, name: Bin, pair: sz_user, code: 1, keys: [], levels: []}
arrays:
  - {id: 1, element_type: word, elements: [1, 2]}
document_settings:
  - {id: 7, name: Orientation, style: 2, default: 1, options: [portrait, landscape]}
  - {id: 8, name: Paper, style: 2, default: 2, options: [letter, a4, user]}
  - {id: 16, name: Duplex, style: 2, default: 1, options: [simplex, long, short]}
  - {id: 262, name: Output Size, style: 2, default: 1, options: [same, out_a4]}
  - {id: 263, name: Zoom, style: 4, default: 3, options: [z1, z2, z3]}
  - {id: 265, name: Source, style: 2, default: 1, options: [auto, tray1, bypass]}
  - {id: 266, name: Bin, style: 2, default: 1, options: [bin]}
  - {id: 270, name: Color Mode, style: 2, default: 1, options: [c_auto, c_mono, c_color]}
  - {id: 295, name: Pages per Sheet, style: 2, default: 1, options: [n1, n2, n4],
     condition_rules: [16]}
  - {id: 321, name: Layout, style: 2, default: 1, options: [normal, poster, booklet],
     transition_rules: [1]}
  - {id: 330, name: Probe, style: 2, default: 1,
     options: [p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13]}
  - {id: 296, name: Poster Grid, style: 2, default: 1, options: [grid2, grid3]}
  - {id: 1281, name: Zoom On, style: 1, default: 2, options: [zoom_on, zoom_off]}
  - {id: 345, name: "!Grayscale", style: 2, default: 1, options: [g_off, g_on]}
document_options:
  - {label: portrait, name: Portrait, value: {short: 1}}
  - {label: landscape, name: Landscape, value: {short: 2}}
  - {label: letter, name: Letter, link: {kind: 10, id: 1}, value: {short: 1}}
  - {label: a4, name: A4, link: {kind: 10, id: 9}, value: {short: 9}}
  - {label: user, name: User Size, link: {kind: 10, id: 262}, pair: limits, value: {short: 262}}
  - {label: simplex, name: "Off", value: {short: 1}}
  - {label: long, name: Long Edge, value: {short: 2}}
  - {label: short, name: Short Edge, value: {short: 3}}
  - {label: same, name: Same as Paper, value: {word: 267}}
  - {label: out_a4, name: A4, value: {word: 9}}
  - {label: z1, name: "25", value: {word: 25}}
  - {label: z2, name: "400", value: {word: 400}}
  - {label: z3, name: "100", value: {word: 100}}
  - {label: auto, name: Auto, link: {kind: 5, id: 7}, value: {word: 7}}
  - {label: tray1, name: Tray 1, link: {kind: 5, id: 1}, value: {word: 1}}
  - {label: bypass, name: Bypass, link: {kind: 5, id: 4}, value: {word: 4}}
  - {label: bin, name: Bin, value: {word: 1}}
  - {label: c_auto, name: Auto, value: {word: 0}}
  - {label: c_mono, name: Mono, value: {word: 1}}
  - {label: c_color, name: Color, value: {word: 2}}
  - {label: n1, name: "1", value: {word: 1}}
  - {label: n2, name: "2", value: {word: 2}}
  - {label: n4, name: "4", value: {word: 4}, condition_rules: [4]}
  - {label: normal, name: Normal, value: {word: 0}}
  - {label: poster, name: Poster, value: {word: 1}}
  - {label: booklet, name: Booklet, value: {word: 2}, transition_rules: [1]}
  - {label: grid2, name: 2 x 2, value: {word: 0x0202}}
  - {label: grid3, name: 3 x 3, value: {word: 0x0303}}
  - {label: zoom_off, name: "Off", value: {bool: false}}
  - {label: zoom_on, name: "On", value: {bool: true}}
  - {label: g_off, name: "Off", value: {word: 0}}
  - {label: g_on, name: "On", value: {word: 1}}
  - {label: p0, name: None, value: {word: 0}}
  - {label: p1, name: Or Chain, value: {word: 1}, condition_rules: [1]}
  - {label: p2, name: Ordered, value: {word: 2}, condition_rules: [2]}
  - {label: p3, name: Array, value: {word: 3}, condition_rules: [3]}
  - {label: p4, name: Always, value: {word: 4}, condition_rules: [4]}
  - {label: p5, name: Source Fit, value: {word: 5}, condition_rules: [5]}
  - {label: p6, name: Not While Resolving, value: {word: 6}, condition_rules: [6]}
  - {label: p7, name: Last Or, value: {word: 7}, condition_rules: [7]}
  - {label: p8, name: Paper Limits, value: {word: 8}, condition_rules: [8]}
  - {label: p9, name: Tray Fit, value: {word: 9}, condition_rules: [9]}
  - {label: p10, name: Ask and Impossible, value: {word: 10}, condition_rules: [10, 11]}
  - {label: p11, name: Notice and Auto, value: {word: 11}, condition_rules: [12, 13]}
  - {label: p12, name: Three Operators, value: {word: 12}, condition_rules: [14]}
  - {label: p13, name: Shape, value: {word: 13}, condition_rules: [15]}
condition_rules:
  - condition: {number: 1, op: 1, ddmid: 330, value: {word: 1}}
    flags: 3
    text: Or chain
    conditions:
      - {number: 1, op: 1, ddmid: 270, value: {word: 1}, link: 2}
      - {number: 2, op: 1, ddmid: 295, value: {word: 2}, link: 2}
      - {number: 3, op: 1, ddmid: 345, value: {word: 1}, link: 1}
      - {number: 4, op: 1, ddmid: 7, value: {short: 2}, link: 4}
  - condition: {number: 1, op: 1, ddmid: 330, value: {word: 2}}
    flags: 2
    text: Ordered
    conditions:
      - {number: 1, op: 3, ddmid: 295, value: {word: 4}, link: 1}
      - {number: 2, op: 6, ddmid: 263, value: {word: 100}, link: 3}
  - condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}
    flags: 7
    text: Array
    conditions:
      - {number: 1, op: 2, ddmid: 270, value: {array: 1}, link: 3}
  - {condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}, flags: 4, text: Always}
  - {condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}, flags: 0x0401, text: Fit}
  - condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}
    flags: 0x0203
    text: Not while resolving
    conditions:
      - {number: 1, op: 1, ddmid: 270, value: {word: 1}, link: 3}
  - condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}
    flags: 2
    text: Last or
    conditions:
      - {number: 1, op: 1, ddmid: 270, value: {word: 1}, link: 2}
  - condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}
    flags: 7
    text: Paper limits
    conditions:
      - {number: 1, op: 9, ddmid: 8, value: {short: 262}, link: 3}
  - condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}
    flags: 1
    text: Tray fit
    conditions:
      - {number: 1, op: 10, ddmid: 8, value: {short: 262}, link: 3}
  - {condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}, flags: 3, text: Ask}
  - {condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}, flags: 7, text: Impossible}
  - condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}
    flags: 9
    text: Notice
    actions:
      - {number: 0, op: 0, ddmid: 16, value: {short: 2}}
      - {number: 0, op: 0, ddmid: 7, value: {short: -32768}}
  - {condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}, flags: 4, text: Auto}
  - condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}
    flags: 8
    text: Three operators
    conditions:
      - {number: 1, op: 1, ddmid: 270, value: {word: 1}, link: 1}
      - {number: 2, op: 5, ddmid: 295, value: {word: 1}, link: 1}
      - {number: 3, op: 2, ddmid: 345, value: {word: 1}, link: 3}
  - {condition: {number: 1, op: 1, ddmid: 330, value: {type: word}}, flags: 0x2802, text: Shape}
  - condition: {number: 1, op: 1, ddmid: 295, value: {word: 4}}
    flags: 7
    text: Four up in colour auto
    conditions:
      - {number: 1, op: 1, ddmid: 270, value: {word: 0}, link: 3}
transition_rules:
  - condition: {number: 1, op: 1, ddmid: 321, value: {word: 2}}
    flags: 9
    text: Booklet
    conditions:
      - {number: 1, op: 1, ddmid: 321, value: {word: 2}, link: 3}
    actions:
      - {number: 0, op: 0, ddmid: 16, value: {short: 3}}
)";

struct ListDeleter {
  void operator()(ConflictList* l) const { cns_FreeConflictList(l); }
};
using ListHolder = std::unique_ptr<ConflictList, ListDeleter>;

// Settings a case puts in place before its check.
struct SettingValue {
  WORD ddmid;
  LONG value;
};
inline void PutSettings(const std::vector<SettingValue>& values, SettingsBuffer* settings,
                        PrinterData* printerData) {
  for (const SettingValue& v : values)
    setting_testing::PutNumber(v.ddmid, v.value, settings, printerData);
}

inline std::vector<WORD> Ids(const CnsIdList& list) {
  return std::vector<WORD>(list.ids, list.ids + list.count);
}

// A printer of the rules model with its defaults, and checks of one value.
class RulesTest : public cat_testing::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    Open(u"Rules", kRulesModel);
    FillDefaults(u"Rules");
    list_.reset(cns_CreateConflictList());
    ASSERT_NE(list_, nullptr);
  }

  SettingsContext Context() { return {db_, &settings_, &printer_data_}; }

  // Checks ddmid := value (a word unless told) in mode; the status.
  WORD Check(WORD ddmid, LONG value, WORD mode = CNS_MODE_CHECK, WORD type = VALTYPE_WORD) {
    ULONGLONG slot = static_cast<ULONGLONG>(value) & (type == VALTYPE_WORD || type == VALTYPE_SHORT
                                                          ? 0xFFFF
                                                          : 0xFFFFFFFF);
    return cns_CheckChange(mode, printer_, db_, &settings_, &printer_data_, nullptr, ddmid, type,
                           &slot, list_.get(), nullptr, 0);
  }

  ListHolder list_;
};

// The M640xe's own description, with its defaults.
class M640xeTest : public cat_testing::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    ASSERT_FALSE(ctl::InstallModule("pxlres", ctl::DriverDirectory(), u"testres.dll").empty());
    printer_ = InstallM640xe();
    ASSERT_NE(printer_, nullptr);
    ASSERT_TRUE(LoadStore());
    db_ = ddd_OpenForPrinter(printer_);
    ASSERT_NE(db_, nullptr);
    FillDefaults(u"M640xe");
  }

  SettingsContext Context() { return {db_, &settings_, &printer_data_}; }
};

// The M640xe's values of the settings its rules read, by name.
namespace m640xe {
// Paper types of the bypass tray (388).
constexpr LONG kPlainPaper = 0, kTransparency = 3, kLabels = 7, kEnvelope = 8;
// Paper sources (265).
constexpr LONG kAuto = 7, kTray1 = 1, kTray2 = 3, kBypass = 4;
// 2-sided printing (16).
constexpr LONG kSimplex = 1, kLongEdge = 2;
// Layouts (321).
constexpr LONG kNormal = 0, kPoster = 1, kBooklet = 2;
// Colour modes (270).
constexpr LONG kBlackAndWhite = 1, kColour = 2;
}  // namespace m640xe

}  // namespace cns_testing
