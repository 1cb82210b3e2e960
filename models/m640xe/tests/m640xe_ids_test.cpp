// The setting and record-kind names of ddmid.h against the M640xe
// description source: every setting the source describes or a PJL record
// tests has a name, each name stands for the setting the source means (its
// display name), and each record kind names the list the compiler reads it
// from.
#include "ddmid.h"
#include "dddc_format.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <map>
#include <set>
#include <string>

namespace {

// One row ties an id to the text the description shows for it. The id is the key, because the
// texts repeat: "Zoom", "Paper Source", "Layout" and "Units" each stand in two rows.
struct NamedSetting {
  // Unsigned on purpose of range: an item id such as 0x9004 is 36868, more than a signed 16-bit
  // value holds. Brace initialization also makes a constant above 65535 a compile error instead of
  // a silently cut id.
  std::uint16_t ddmid;
  // Compared character for character with the source, so a changed display name there needs the
  // same change here.
  const char* shown;  // the source's display name of the setting
};

// Every setting of the model, by the name the code uses, with the name the
// description shows for it.
constexpr NamedSetting kDescribed[] = {
    {DDMID_ORIENTATION, "Orientation"},
    {DDMID_PAPER_SIZE, "Paper Size"},
    {DDMID_SCALE, "Scale"},
    {DDMID_COPIES, "Copies"},
    {DDMID_DEFAULT_SOURCE, "Paper Source"},
    {DDMID_RESOLUTION_PAIR, "Resolution"},
    {DDMID_DUPLEX, "2-Sided Printing"},
    {DDMID_TRUETYPE_OPTION, "TrueType Font"},
    {DDMID_COLLATE, "Collate"},
    {DDMID_ICM_INTENT, "Rendering Intent"},
    {DDMID_MEDIA_TYPE, "Media Type"},
    {DDMID_OUTPUT_SIZE, "Output Size"},
    {DDMID_ZOOM_PERCENT, "Zoom"},
    {DDMID_PAGE_ORDER, "Page Order"},
    {DDMID_PAPER_SOURCE, "Paper Source"},
    {DDMID_OUTPUT_BIN, "Output Tray"},
    {DDMID_BINDING_EDGE, "Binding Edge"},
    {DDMID_BINDING_MARGIN, "Binding Margin"},
    {DDMID_BINDING_MARGIN_2, "Binding Margin 2"},
    {DDMID_COLOR_MODE, "Color Mode"},
    {DDMID_ADJUST_GROUPS, "Color Adjustment Groups"},
    {DDMID_BRIGHTNESS, "Brightness"},
    {DDMID_SATURATION, "Saturation"},
    {DDMID_CONTRAST, "Contrast"},
    {DDMID_COLOR_MATCHING, "Color Matching"},
    {DDMID_WHITE_POINT, "White Point"},
    {DDMID_GAMMA, "Gamma"},
    {DDMID_COLOR_ENGINE, "Color Correction Engine"},
    {DDMID_TRUETYPE_HANDLING, "TrueType Handling"},
    {DDMID_COLOR_MANAGEMENT, "Color Management"},
    {DDMID_LAYOUT_ORIENTATION, "Layout Orientation"},
    {DDMID_PAGES_PER_SHEET, "Pages per Sheet"},
    {DDMID_POSTER_GRID, "Poster"},
    {DDMID_STAMP_COLOR, "Stamp Color"},
    {DDMID_STAMP_FRAME, "Stamp Frame"},
    {DDMID_STAMP_POSITION, "Stamp Position"},
    {DDMID_STAPLE, "Staple"},
    {DDMID_LAYOUT, "Layout"},
    {DDMID_BOOKLET_BINDING, "Booklet Binding"},
    {DDMID_SHEETS_PER_SET, "Sheets per Set"},
    {DDMID_BOOKLET_GUTTER, "Gutter Width"},
    {DDMID_STAPLE_CODE, "Staple Position"},
    {DDMID_IMAGE_COMPRESSION, "Image Compression"},
    {DDMID_COVER_SHEET, "Cover Sheet"},
    {DDMID_COVER_TRAY, "Cover Tray"},
    {DDMID_JOB_TYPE, "Job Type"},
    {DDMID_JOB_NAME_SOURCE, "Job Name"},
    {DDMID_STORE_IN_PRINTER, "Store in Printer"},
    {DDMID_RESET_STATE_PER_SHEET, "Reset Graphics State per Sheet"},
    {DDMID_PUNCH, "Punch"},
    {DDMID_PUNCH_CODE, "Punch Position"},
    {DDMID_GRAYSCALE, "Grayscale"},
    {DDMID_PATTERN_RESOLUTION, "Pattern Resolution"},
    {DDMID_IMAGE_REDUCTION_TARGET, "Image Reduction Target"},
    {DDMID_JOB_INFO_POSITION_1, "Mark Override 1"},
    {DDMID_JOB_INFO_POSITION_2, "Mark Override 2"},
    {DDMID_JOB_INFO_POSITION_3, "Mark Override 3"},
    {DDMID_JOB_INFO_POSITION_4, "Mark Override 4"},
    {DDMID_JOB_INFO_POSITION_5, "Mark Override 5"},
    {DDMID_JOB_INFO_POSITION_6, "Mark Override 6"},
    {DDMID_JOB_INFO_COLOR, "Job Information Color"},
    {DDMID_NUP_START_CORNER, "Page Alignment"},
    {DDMID_EDGE_TO_EDGE, "Edge to Edge"},
    {DDMID_DEFAULT_DEVICE_FONT, "Default Device Font"},
    {DDMID_DEFAULT_FONT_SIZE, "Default Font Size"},
    {DDMID_PATTERNS_AT_DEVICE_RESOLUTION, "Patterns at Device Resolution"},
    {DDMID_USER_MARGINS_ON, "User Margins"},
    {DDMID_BYPASS_PAPER_TYPE, "Bypass Tray Paper Type"},
    {DDMID_COVER_FROM_SPECIAL_TRAY, "Cover from Special Tray"},
    {DDMID_END_SHEET, "End Sheet"},
    {DDMID_INSERT_SHEETS, "Insert Sheets"},
    {DDMID_COVER_TRAY_2, "Cover Tray 2"},
    {DDMID_END_SHEET_TRAY, "End Sheet Tray"},
    {DDMID_INSERT_SHEET_TRAY, "Insert Sheet Tray"},
    {DDMID_SPECIAL_PAPER, "Special Paper"},
    {DDMID_SPECIAL_PAPER_2, "Special Paper 2"},
    {DDMID_SPECIAL_FEED, "Special Feed"},
    {DDMID_SPECIAL_FEED_2, "Special Feed 2"},
    {DDMID_LAYOUT_OPTION, "Layout Option"},
    {DDMID_PAPER_FEED, "Paper Feed"},
    {DDMID_EXTENSION_IN_USER_STORE, "Settings from User Store"},
    {DDMID_BOOKLET_SETS, "Booklet Sets"},
    {DDMID_DELAY_HOUR, "Delay Hour"},
    {DDMID_DELAY_MINUTE, "Delay Minute"},
    {DDMID_BLACK_PRINTING, "Black Printing"},
    {DDMID_IMAGE_SHIFT, "Image Shift"},
    {DDMID_SHIFT_X, "Shift Horizontal"},
    {DDMID_SHIFT_Y, "Shift Vertical"},
    {DDMID_USER_MARGINS, "Margins from User Store"},
    {DDMID_PAPER_SIZE_2, "Margins of Paper"},
    {DDMID_MARGIN_LEFT, "Left Margin"},
    {DDMID_MARGIN_RIGHT, "Right Margin"},
    {DDMID_MARGIN_TOP, "Top Margin"},
    {DDMID_MARGIN_BOTTOM, "Bottom Margin"},
    {DDMID_ZOOM_ON, "Zoom"},
    {DDMID_FIT_TO_PAPER, "Fit to Paper"},
    {DDMID_POSTER_MARKS, "Poster Crop Marks"},
    {DDMID_MARK_FIRST_PAGE_ONLY, "Mark First Page Only"},
    {DDMID_MARK_TRANSPARENT, "Transparent Mark"},
    {DDMID_STAMP_REPEATED, "Repeat Stamp"},
    {DDMID_NEAR_GRAY, "Near Gray as Gray"},
    {DDMID_BOOKLET_OPTION, "Booklet Gutter"},
    {DDMID_BOOKLET_OPTION_FLAG, "Fit Pages beside the Gutter"},
    {DDMID_SHEET_REPORT_A, "Sheet Report A"},
    {DDMID_SHEET_REPORT_B, "Sheet Report B"},
    {DDMID_JOB_INFO_USER, "Override Mark 1"},
    {DDMID_JOB_INFO_HOST, "Override Mark 2"},
    {DDMID_JOB_INFO_DOCUMENT, "Override Mark 3"},
    {DDMID_JOB_INFO_PAGE, "Override Mark 4"},
    {DDMID_JOB_INFO_DATE, "Override Mark 5"},
    {DDMID_JOB_INFO_TIME, "Override Mark 6"},
    {DDMID_IMAGE_REDUCTION, "Image Reduction"},
    {DDMID_PROFILE_TEXT_GRAPHICS, "Profile for Text and Graphics"},
    {DDMID_PROFILE_IMAGES, "Profile for Images"},
    {DDMID_IMAGES_USE_TEXT_PROFILE, "Images Use Text Profile"},
    {DDMID_REVERSE_ORDER, "Reverse Order"},
    {DDMID_ADJUST_PER_OBJECT, "Adjust per Object"},
    {DDMID_JOB_TICKET, "Job Ticket"},
    {DDMID_APPLICATION_SCALE, "Application Scale"},
    {DDMID_GRAY_TEXT_ADJUSTMENT, "Gray Text Adjustment"},
    {DDMID_GRAY_GRAPHICS_ADJUSTMENT, "Gray Graphics Adjustment"},
    {DDMID_BOOKLET_HEADER_LAST, "Booklet Header Last"},
    {DDMID_EXTENSION_XL_CLASS, "Extension PCL XL Class"},
    {DDMID_SEND_JOB_HEADERS, "Send Job Headers"},
    {DDMID_SKIP_BLANK_PAGES, "Skip Blank Pages"},
    {DDMID_ERROR_PAGE, "Error Page"},
    {DDMID_NUP_FRAMES, "N-up Frames"},
    {DDMID_PRINT_ON_COVER, "Print on Cover"},
    {DDMID_OPTIONAL_TRAY, "Optional Paper Tray"},
    {DDMID_HARD_DISK, "Hard Disk"},
    {DDMID_DUPLEX_UNIT, "Duplex Unit"},
    {DDMID_RAM_DISK, "RAM Disk"},
    {DDMID_OWNER_SOURCE, "Owner Source"},
    {DDMID_INFORM_ORIENTATION, "Inform Orientation"},
    {DDMID_BOOKLET_SHEETS_PER_SET, "Booklet Sheets per Set"},
    {DDMID_ACCOUNT_MODE, "Account Mode"},
    {DDMID_OWNER_PROMPT, "Prompt User"},
    {DDMID_ACCOUNT_OWNER_PROMPT, "Prompt Account"},
    {DDMID_ACCOUNT_OWNER_SOURCE, "Account Owner Source"},
    {DDMID_ANONYMOUS_OWNER, "Anonymous Owner"},
    {DDMID_USER_SCOPE, "Settings Lock"},
    {8208, "Tray"},
    {6145, "Tray 1 Paper"},
    {6146, "Tray 2 Paper"},
    {6160, "Tray 1 Orientation"},
    {6161, "Tray 2 Orientation"},
    {6175, "Tray 1 Media Type"},
    {6176, "Tray 2 Media Type"},
    {DDMID_OWNER_NAME, "Owner Name"},
    {DDMID_ACCOUNT_OWNER_NAME, "Account Owner Name"},
    {5152, "Owner Password"},
    {5148, "Account Owner Password"},
    {DDMID_PROMPTED_OWNER, "Name"},
    {DDMID_PROMPTED_PASSWORD, "Password"},
    {DDMID_PROMPTED_ACCOUNT, "Account"},
    {DDMID_PROMPTED_DEPARTMENT, "Department"},
    {DDMID_ACCOUNT_PASSWORD, "Department Code"},
    {DDMID_JOB_TICKET_SUPPORT, "Job Ticket Support"},
    {DDMID_XL_CLASS, "PCL XL Class"},
    {4609, "Tray 1 Area"},
    {4610, "Tray 2 Area"},
    {4613, "Bypass Tray Area"},
    // Items: names of choices the pages and the summary show, no storage.
    {0x9004, "Output Layout"},
    {0x900A, "Special Pages"},
    {0x900f, "Matching Options"},
    {0x9010, "Options"},
    {0x9011, "Page Alignment and Shift"},
    {0x9012, "Pages"},
    {0x9019, "Units"},
    {0x901A, "Units"},
    {0x901B, "Layout"},
    {0x901f, "Printer Information"},
    {0x9021, "Web"},
    {0x9022, "Source"},
    {0x9023, "Output"},
    {0x9024, "About"},
    // The saved sets' preset list: only the picture of the user's sets.
    {DDMID_SAVED_SET_PRESETS, "Saved Sets"},
};

// Settings the PJL records test or write that the description offers no
// choice of.
constexpr std::uint16_t kReferencedOnly[] = {DDMID_PRINT_QUALITY, DDMID_JOB_NAME};

// One row ties a record kind's number to the key of its list in the source. The last test compares
// these rows with the compiler's own table, dddc::kKinds, and does not open the YAML file.
struct NamedKind {
  std::uint16_t kind;
  const char* list;  // the list of the source the compiler reads it from
};

// The order of the rows is free, since each is looked up by its kind. What matters is that the set
// of kinds equals that of dddc::kKinds: a kind missing here fails the second loop of the last
// test, and one unknown to the compiler fails the first.
constexpr NamedKind kStoredKinds[] = {
    {DDD_KIND_PRINTER_SETTING, "printer_settings"},
    {DDD_KIND_DOCUMENT_SETTING, "document_settings"},
    {DDD_KIND_SOURCE_TABLE, "source_tables"},
    {DDD_KIND_BIN_TABLE, "bin_tables"},
    {DDD_KIND_CONDITION_RULE, "condition_rules"},
    {DDD_KIND_TRANSITION_RULE, "transition_rules"},
    {DDD_KIND_PLACEMENT, "placements"},
    {DDD_KIND_PAPER, "papers"},
    {DDD_KIND_DEVICE_FONT, "device_fonts"},
    {DDD_KIND_PICTURE, "pictures"},
    {DDD_KIND_PRINTER_OPTION, "printer_options"},
    {DDD_KIND_DOCUMENT_OPTION, "document_options"},
    {DDD_KIND_PJL, "pjl"},
    {DDD_KIND_BYTE_STRING, "byte_strings"},
    {DDD_KIND_PAIR, "pairs"},
    {DDD_KIND_OPTION_PICTURE, "option_pictures"},
    {DDD_KIND_VALUE_INFO, "value_infos"},
    {DDD_KIND_ARRAY, "arrays"},
    {DDD_KIND_PRESET, "presets"},
    {DDD_KIND_DEVICE_QUERY, "device_queries"},
    {DDD_KIND_TRIPLE_LIST, "triple_lists"},
};

// Parses the description afresh on each call. The path leads into the source tree, so that tree
// must be present when the test runs, not just when it is built. A missing or malformed file makes
// yaml-cpp throw, which GoogleTest reports as a failure of the calling test.
YAML::Node Source() {
  return YAML::LoadFile(std::string(VORN_SOURCE_DIR) + "/models/m640xe/m640xe.yaml");
}

// A name in the source is either a plain string or a map whose "text" entry holds the string;
// other entries of the map are ignored here. A map without "text" makes the conversion throw.
std::string ShownName(const YAML::Node& name) {
  return name.IsMap() ? name["text"].as<std::string>() : name.as<std::string>();
}

// Compares kDescribed with the source in both directions. The first pass over the source finds
// settings without a row or with another text, and the closing loop finds rows without a setting.
// Adding, removing or renaming a setting in the source therefore needs the matching edit in
// kDescribed.
TEST(M640xeIds, EverySettingOfTheSourceHasTheNameItIsShownUnder) {
  std::map<std::uint16_t, std::string> named;
  for (const NamedSetting& row : kDescribed) {
    // emplace keeps the first entry and returns false in `second` when the id is already there.
    // Two rows for 8208, or two DDMID constants with the same value, are thus reported here rather
    // than one hiding the other.
    EXPECT_TRUE(named.emplace(row.ddmid, row.shown).second) << "two rows for " << row.ddmid;
  }
  const YAML::Node source = Source();
  // Collects the ids of both lists, because the closing loop must not call a row stale just
  // because its setting stands in the other list.
  std::set<std::uint16_t> described;
  for (const char* list : {"document_settings", "printer_settings"}) {
    // A list that the source lacks gives no passes here and no error of its own; the rows of its
    // settings then fail in the closing loop.
    for (const YAML::Node& setting : source[list]) {
      // Without a fallback argument the conversion throws on a missing or non-numeric id, which
      // ends the test at that setting.
      const auto ddmid = setting["id"].as<std::uint16_t>();
      described.insert(ddmid);
      const auto it = named.find(ddmid);
      if (it == named.end()) {
        ADD_FAILURE() << "setting " << ddmid << " of " << list << " has no name";
        // Moves on so that one run reports all unnamed settings, and so that the end iterator is
        // not dereferenced below.
        continue;
      }
      EXPECT_EQ(ShownName(setting["name"]), it->second) << "setting " << ddmid;
    }
  }
  // A name kept for a setting the source no longer has is a stale row.
  for (const NamedSetting& row : kDescribed) {
    // A row whose id is in neither list fails here. That is why ids that only the PJL records use
    // belong in kReferencedOnly and not in kDescribed.
    EXPECT_TRUE(described.contains(row.ddmid)) << row.shown << " (" << row.ddmid << ")";
  }
}

// Asks only whether an id has a name, not whether the text is right; the test above compares the
// texts.
TEST(M640xeIds, EverySettingThePjlRecordsTestHasAName) {
  // Starts from the ids without a described setting, then takes in those of kDescribed; a PJL
  // record may use either sort.
  std::set<std::uint16_t> named(std::begin(kReferencedOnly), std::end(kReferencedOnly));
  for (const NamedSetting& row : kDescribed) named.insert(row.ddmid);
  // The subscript returns a node that shares ownership of the parsed document, so the list stays
  // valid in the loop after the temporary from Source() is gone.
  for (const YAML::Node& record : Source()["pjl"]) {
    const auto written = record["ddmid"].as<std::uint16_t>();
    // A record with id 0 is taken to write no setting and is passed over. Its conditions are still
    // checked below, and there 0 has no such exemption.
    if (written != 0) {
      EXPECT_TRUE(named.contains(written)) << "PJL record writes " << written;
    }
    // A record without conditions gives an empty loop: reading a missing key through a const node
    // yields an invalid node with nothing to iterate, and adds nothing to the document.
    for (const YAML::Node& condition : record["conditions"]) {
      const auto tested = condition["ddmid"].as<std::uint16_t>();
      EXPECT_TRUE(named.contains(tested)) << "PJL record tests " << tested;
    }
  }
}

// Checks the two tables against each other: first each row here against the compiler's entry for
// that kind, then each entry of the compiler for a row here.
TEST(M640xeIds, EveryStoredRecordKindNamesTheListTheCompilerReads) {
  std::set<std::uint16_t> covered;
  for (const NamedKind& row : kStoredKinds) {
    const dddc::KindRow* known = dddc::FindKind(row.kind);
    // Must be an ASSERT, as the next line dereferences the pointer. An unknown kind therefore ends
    // the test, and neither the later rows nor the second loop run.
    ASSERT_NE(known, nullptr) << row.list;
    // Compares the characters. The two strings come from separate tables, so comparing the
    // pointers would say nothing about the names.
    EXPECT_STREQ(known->key, row.list);
    covered.insert(row.kind);
  }
  // Catches a kind newly added to the compiler's table: it fails here, reported by its list key,
  // until kStoredKinds has a row for it.
  for (const dddc::KindRow& known : dddc::kKinds) {
    EXPECT_TRUE(covered.contains(known.kind)) << known.key << " has no name";
  }
}

}  // namespace
