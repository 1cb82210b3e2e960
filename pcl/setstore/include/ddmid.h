// The names of the driver's settings (DDMIDs) and of the record kinds of its
// description files. Every module, tool and test names a setting or a record
// kind through this header, never by its number: the number is where a
// setting lives in the value table and what the description data keys it by,
// so one name per number keeps a reader from meeting the same setting under
// several names. The model's description is checked against these names by
// the model's tests.
//
// Header only: including it links nothing, not even the platform layer, so
// the build tools use it as the drivers do. The numbers are 16-bit as a WORD.
#pragma once

#include <cstdint>

// ---- Standard DEVMODE fields ----
inline constexpr std::uint16_t DDMID_DEVICE_NAME = 1;      // dmDeviceName
inline constexpr std::uint16_t DDMID_DM_VERSION = 2;       // dmSpecVersion
inline constexpr std::uint16_t DDMID_DRIVER_VERSION = 3;   // dmDriverVersion
inline constexpr std::uint16_t DDMID_DEVMODE_SIZE = 4;     // dmSize
inline constexpr std::uint16_t DDMID_DRIVER_EXTRA = 5;     // dmDriverExtra
inline constexpr std::uint16_t DDMID_FIELDS = 6;           // dmFields
inline constexpr std::uint16_t DDMID_ORIENTATION = 7;      // dmOrientation: 1 portrait, 2 landscape
inline constexpr std::uint16_t DDMID_PAPER_SIZE = 8;       // dmPaperSize
inline constexpr std::uint16_t DDMID_PAPER_LENGTH = 9;     // dmPaperLength
inline constexpr std::uint16_t DDMID_PAPER_WIDTH = 10;     // dmPaperWidth
inline constexpr std::uint16_t DDMID_SCALE = 11;           // dmScale
inline constexpr std::uint16_t DDMID_COPIES = 12;          // dmCopies
inline constexpr std::uint16_t DDMID_DEFAULT_SOURCE = 13;  // dmDefaultSource
// dmPrintQuality in the high half and dmYResolution in the low half.
inline constexpr std::uint16_t DDMID_RESOLUTION_PAIR = 14;
inline constexpr std::uint16_t DDMID_COLOR = 15;   // dmColor
inline constexpr std::uint16_t DDMID_DUPLEX = 16;  // dmDuplex: 1 simplex, 2 long edge, 3 short
inline constexpr std::uint16_t DDMID_TRUETYPE_OPTION = 17;  // dmTTOption
inline constexpr std::uint16_t DDMID_COLLATE = 18;          // dmCollate
inline constexpr std::uint16_t DDMID_FORM_NAME = 19;        // dmFormName
// dmPrintQuality: horizontal dots per inch
inline constexpr std::uint16_t DDMID_PRINT_QUALITY = 20;
inline constexpr std::uint16_t DDMID_Y_RESOLUTION = 21;  // dmYResolution
inline constexpr std::uint16_t DDMID_ICM_METHOD = 22;    // dmICMMethod
inline constexpr std::uint16_t DDMID_ICM_INTENT = 23;    // dmICMIntent
inline constexpr std::uint16_t DDMID_MEDIA_TYPE = 24;    // dmMediaType
inline constexpr std::uint16_t DDMID_DITHER_TYPE = 25;   // dmDitherType

// ---- The DEVMODE's private part ----
inline constexpr std::uint16_t DDMID_PRIVATE_FORMAT = 257;  // format version of the private part
inline constexpr std::uint16_t DDMID_PRIVATE_DRIVER_VERSION = 258;
inline constexpr std::uint16_t DDMID_MODEL_NAME = 259;
inline constexpr std::uint16_t DDMID_FLAG_WORD_1 = 260;  // the word of the flags 1281-1312
inline constexpr std::uint16_t DDMID_FLAG_WORD_2 = 261;  // the word of the flags 1313-1344
// The paper printed on; OUTPUT_SIZE_SAME_AS_PAPER prints each page on its own.
inline constexpr std::uint16_t DDMID_OUTPUT_SIZE = 262;
inline constexpr std::uint16_t DDMID_ZOOM_PERCENT = 263;
inline constexpr std::uint16_t DDMID_PAGE_ORDER = 264;  // order of the pages on an N-up sheet side
inline constexpr std::uint16_t DDMID_PAPER_SOURCE = 265;  // the driver's own tray setting
inline constexpr std::uint16_t DDMID_OUTPUT_BIN = 266;
inline constexpr std::uint16_t DDMID_BINDING_EDGE = 267;  // writing it writes DDMID_BINDING_CODE
inline constexpr std::uint16_t DDMID_BINDING_MARGIN = 268;
inline constexpr std::uint16_t DDMID_BINDING_MARGIN_2 = 269;
inline constexpr std::uint16_t DDMID_COLOR_MODE = 270;     // 1 gray, 2 colour, 3 automatic
inline constexpr std::uint16_t DDMID_COLOR_PROFILE = 271;  // the colour profile chosen
inline constexpr std::uint16_t DDMID_ADJUST_TARGET = 272;  // the colour adjustment group shown
// which colour adjustment groups hold values
inline constexpr std::uint16_t DDMID_ADJUST_GROUPS = 273;
// 274-277: all objects, text, graphics, images
inline constexpr std::uint16_t DDMID_BRIGHTNESS = 274;
inline constexpr std::uint16_t DDMID_SATURATION = 278;  // 278-281, likewise
inline constexpr std::uint16_t DDMID_CONTRAST = 282;    // 282-285, likewise
inline constexpr std::uint16_t DDMID_COLOR_MATCHING = 286;
inline constexpr std::uint16_t DDMID_WHITE_POINT = 287;
inline constexpr std::uint16_t DDMID_GAMMA = 288;
inline constexpr std::uint16_t DDMID_COLOR_ENGINE = 291;
inline constexpr std::uint16_t DDMID_TRUETYPE_HANDLING = 292;
inline constexpr std::uint16_t DDMID_COLOR_MANAGEMENT = 293;  // dmICMMethod follows it
inline constexpr std::uint16_t DDMID_LAYOUT_ORIENTATION = 294;
// Logical pages per sheet side (1, 2, 4, 8, 16, 32); the finishing-position
// rules read it as the feed class (2, 8 and 32 turn the pages).
inline constexpr std::uint16_t DDMID_PAGES_PER_SHEET = 295;
inline constexpr std::uint16_t DDMID_POSTER_GRID = 296;  // low byte across, high byte down
inline constexpr std::uint16_t DDMID_STAMP_NAME = 297;   // the stamp chosen; 298 is the same field
inline constexpr std::uint16_t DDMID_STAMP_LIST_NAME = 298;
inline constexpr std::uint16_t DDMID_STAMP_TEXT = 299;
inline constexpr std::uint16_t DDMID_STAMP_COLOR = 301;  // a COLORREF
inline constexpr std::uint16_t DDMID_STAMP_FRAME = 302;  // 0 none, 1 rectangle, 2 ellipse
inline constexpr std::uint16_t DDMID_STAMP_POSITION = 303;
inline constexpr std::uint16_t DDMID_STAMP_FONT = 304;       // the stamp's LOGFONTW
inline constexpr std::uint16_t DDMID_STAMP_FACE_NAME = 305;  // its lfFaceName
inline constexpr std::uint16_t DDMID_STAMP_FONT_HEIGHT = 306;
inline constexpr std::uint16_t DDMID_STAMP_FONT_WEIGHT = 307;
inline constexpr std::uint16_t DDMID_STAMP_FONT_ITALIC = 308;
// The stamp's lfEscapement and lfOrientation, and both as one (tenths of a
// degree).
inline constexpr std::uint16_t DDMID_STAMP_ESCAPEMENT = 309;
inline constexpr std::uint16_t DDMID_STAMP_ORIENTATION = 310;
inline constexpr std::uint16_t DDMID_STAMP_FONT_ROTATION = 311;
inline constexpr std::uint16_t DDMID_STAPLE = 320;  // writing it writes DDMID_STAPLE_CODE
inline constexpr std::uint16_t DDMID_LAYOUT = 321;  // 0 normal, 1 poster, 2 booklet
inline constexpr std::uint16_t DDMID_BOOKLET_BINDING = 322;
inline constexpr std::uint16_t DDMID_SHEETS_PER_SET = 323;
inline constexpr std::uint16_t DDMID_BOOKLET_GUTTER = 324;
inline constexpr std::uint16_t DDMID_BINDING_CODE = 325;  // the binding position, 1-4
inline constexpr std::uint16_t DDMID_STAPLE_CODE = 326;   // the staple position
// a 49-byte text the PJL header writes once
inline constexpr std::uint16_t DDMID_ONCE_STRING = 329;
inline constexpr std::uint16_t DDMID_IMAGE_COMPRESSION = 330;
inline constexpr std::uint16_t DDMID_COVER_SHEET = 332;
inline constexpr std::uint16_t DDMID_COVER_TRAY = 333;
inline constexpr std::uint16_t DDMID_JOB_TYPE = 334;
// the job's own name or the document name
inline constexpr std::uint16_t DDMID_JOB_NAME_SOURCE = 335;
// A job kept in the printer: only the PJL records flagged for it are written.
inline constexpr std::uint16_t DDMID_STORE_IN_PRINTER = 336;
inline constexpr std::uint16_t DDMID_SAVE_FILE_NAME = 338;
inline constexpr std::uint16_t DDMID_RESET_STATE_PER_SHEET = 339;
inline constexpr std::uint16_t DDMID_PUNCH = 341;  // writing it writes DDMID_PUNCH_CODE
inline constexpr std::uint16_t DDMID_PUNCH_CODE = 344;
inline constexpr std::uint16_t DDMID_GRAYSCALE = 345;  // 1 prints everything in gray
inline constexpr std::uint16_t DDMID_TEXT_AS_BLACK = 346;
inline constexpr std::uint16_t DDMID_PATTERN_RESOLUTION = 348;
inline constexpr std::uint16_t DDMID_IMAGE_REDUCTION_TARGET = 350;
// Positions of the six job-information items, each taken only when its item
// (DDMID_JOB_INFO_USER + n) is on.
inline constexpr std::uint16_t DDMID_JOB_INFO_POSITION_1 = 351;
inline constexpr std::uint16_t DDMID_JOB_INFO_POSITION_2 = 352;
inline constexpr std::uint16_t DDMID_JOB_INFO_POSITION_3 = 353;
inline constexpr std::uint16_t DDMID_JOB_INFO_POSITION_4 = 354;
inline constexpr std::uint16_t DDMID_JOB_INFO_POSITION_5 = 355;
inline constexpr std::uint16_t DDMID_JOB_INFO_POSITION_6 = 356;
inline constexpr std::uint16_t DDMID_JOB_INFO_FONT = 357;  // the job information's LOGFONTW
inline constexpr std::uint16_t DDMID_JOB_INFO_FACE_NAME = 358;
inline constexpr std::uint16_t DDMID_JOB_INFO_FONT_HEIGHT = 359;
inline constexpr std::uint16_t DDMID_JOB_INFO_FONT_ROTATION = 364;
inline constexpr std::uint16_t DDMID_JOB_INFO_COLOR = 373;
inline constexpr std::uint16_t DDMID_TRANSFER_FILE = 374;  // the settings transfer file's path
inline constexpr std::uint16_t DDMID_FAX_TEMP_FILE = 375;  // the direct-fax temporary file
inline constexpr std::uint16_t DDMID_ONE_DESTINATION = 379;
inline constexpr std::uint16_t DDMID_DESTINATION = 380;
inline constexpr std::uint16_t DDMID_FAX_NOT_DIRECT = 381;
inline constexpr std::uint16_t DDMID_NUP_START_CORNER = 382;
inline constexpr std::uint16_t DDMID_EDGE_TO_EDGE = 383;
inline constexpr std::uint16_t DDMID_DEFAULT_DEVICE_FONT = 384;
inline constexpr std::uint16_t DDMID_DEFAULT_FONT_SIZE = 385;
inline constexpr std::uint16_t DDMID_PATTERNS_AT_DEVICE_RESOLUTION = 386;
inline constexpr std::uint16_t DDMID_USER_MARGINS_ON = 387;
// The paper type of the bypass tray; its option record says whether that
// paper may go through the duplex unit.
inline constexpr std::uint16_t DDMID_BYPASS_PAPER_TYPE = 388;
// The source a paper-size check reads for the output bin's paper table,
// taken only while DDMID_BIN_SOURCE_ON is set.
inline constexpr std::uint16_t DDMID_BIN_SOURCE = 389;
// 392-403: bytes of four packed words
inline constexpr std::uint16_t DDMID_FIRST_PACKED_BYTE = 392;
inline constexpr std::uint16_t DDMID_LAST_PACKED_BYTE = 403;
inline constexpr std::uint16_t DDMID_COVER_FROM_SPECIAL_TRAY = 404;
inline constexpr std::uint16_t DDMID_END_SHEET = 405;
inline constexpr std::uint16_t DDMID_INSERT_SHEETS = 406;
inline constexpr std::uint16_t DDMID_COVER_TRAY_2 = 407;
inline constexpr std::uint16_t DDMID_END_SHEET_TRAY = 408;
inline constexpr std::uint16_t DDMID_INSERT_SHEET_TRAY = 409;
inline constexpr std::uint16_t DDMID_SPECIAL_PAPER = 410;
inline constexpr std::uint16_t DDMID_SPECIAL_PAPER_2 = 411;
inline constexpr std::uint16_t DDMID_SPECIAL_FEED = 412;
inline constexpr std::uint16_t DDMID_SPECIAL_FEED_2 = 413;
inline constexpr std::uint16_t DDMID_DELAY_TEXT = 435;
inline constexpr std::uint16_t DDMID_LAYOUT_OPTION = 437;
inline constexpr std::uint16_t DDMID_PAPER_FEED = 438;  // feed direction of the bypass tray paper
inline constexpr std::uint16_t DDMID_EXTENSION_IN_USER_STORE = 439;
// 0 off, 1 sheets per set, 2 sets by count
inline constexpr std::uint16_t DDMID_BOOKLET_SETS = 446;
inline constexpr std::uint16_t DDMID_DELAY_HOUR = 451;
inline constexpr std::uint16_t DDMID_DELAY_MINUTE = 452;
inline constexpr std::uint16_t DDMID_BLACK_PRINTING = 454;
inline constexpr std::uint16_t DDMID_SOURCE_MIRRORING = 457;
inline constexpr std::uint16_t DDMID_IMAGE_SHIFT = 459;  // 0 off, 1 shift, 2 centre
inline constexpr std::uint16_t DDMID_SHIFT_X = 460;
inline constexpr std::uint16_t DDMID_SHIFT_Y = 461;
inline constexpr std::uint16_t DDMID_FLAG_WORD_3 = 462;  // the word of the flags 1345-1376
inline constexpr std::uint16_t DDMID_USER_MARGINS = 463;

// ---- Flags of the private part ----
inline constexpr std::uint16_t DDMID_ZOOM_ON = 1281;
inline constexpr std::uint16_t DDMID_FIT_TO_PAPER = 1283;
inline constexpr std::uint16_t DDMID_INVERTED_FLAG = 1284;  // the one flag whose set bit reads 0
inline constexpr std::uint16_t DDMID_POSTER_MARKS = 1285;
inline constexpr std::uint16_t DDMID_MARK_FIRST_PAGE_ONLY = 1286;
inline constexpr std::uint16_t DDMID_MARK_TRANSPARENT = 1287;
inline constexpr std::uint16_t DDMID_STAMP_REPEATED = 1288;
inline constexpr std::uint16_t DDMID_NEAR_GRAY = 1289;
inline constexpr std::uint16_t DDMID_BOOKLET_OPTION = 1291;
inline constexpr std::uint16_t DDMID_BOOKLET_OPTION_FLAG = 1292;
inline constexpr std::uint16_t DDMID_SHEET_REPORT_A = 1293;
inline constexpr std::uint16_t DDMID_SHEET_REPORT_B = 1294;
// cleared when the policy forces gray printing
inline constexpr std::uint16_t DDMID_GRAY_FLAG = 1295;
// The job-information items, each a byte: 1 prints it.
inline constexpr std::uint16_t DDMID_JOB_INFO_USER = 1296;
inline constexpr std::uint16_t DDMID_JOB_INFO_HOST = 1297;
inline constexpr std::uint16_t DDMID_JOB_INFO_DOCUMENT = 1298;
inline constexpr std::uint16_t DDMID_JOB_INFO_PAGE = 1299;
inline constexpr std::uint16_t DDMID_JOB_INFO_DATE = 1300;
inline constexpr std::uint16_t DDMID_JOB_INFO_TIME = 1301;
inline constexpr std::uint16_t DDMID_IMAGE_REDUCTION = 1302;
inline constexpr std::uint16_t DDMID_PROFILE_TEXT_GRAPHICS = 1303;
inline constexpr std::uint16_t DDMID_PROFILE_IMAGES = 1304;
inline constexpr std::uint16_t DDMID_IMAGES_USE_TEXT_PROFILE = 1305;
inline constexpr std::uint16_t DDMID_REVERSE_ORDER = 1312;
inline constexpr std::uint16_t DDMID_BIN_SOURCE_ON = 1313;
inline constexpr std::uint16_t DDMID_ADJUST_PER_OBJECT = 1314;
inline constexpr std::uint16_t DDMID_JOB_TICKET = 1321;
inline constexpr std::uint16_t DDMID_APPLICATION_SCALE = 1324;  // an application's dmScale counts
inline constexpr std::uint16_t DDMID_GRAY_TEXT_ADJUSTMENT = 1326;
inline constexpr std::uint16_t DDMID_GRAY_GRAPHICS_ADJUSTMENT = 1327;
// The PJL header goes at the end of a booklet job, carrying its sheet count.
inline constexpr std::uint16_t DDMID_BOOKLET_HEADER_LAST = 1328;
inline constexpr std::uint16_t DDMID_CUSTOM_SIZE = 1331;  // the paper is a custom size
inline constexpr std::uint16_t DDMID_EXTENSION_XL_CLASS = 1332;
inline constexpr std::uint16_t DDMID_SEND_JOB_HEADERS = 1333;
inline constexpr std::uint16_t DDMID_SKIP_BLANK_PAGES = 1334;
inline constexpr std::uint16_t DDMID_TRUETYPE_AS_BITMAPS = 1335;
inline constexpr std::uint16_t DDMID_ERROR_PAGE = 1336;
inline constexpr std::uint16_t DDMID_NUP_FRAMES = 1337;
inline constexpr std::uint16_t DDMID_PRINT_ON_COVER = 1340;
inline constexpr std::uint16_t DDMID_PRINTER_COLLATES = 1341;

// ---- The SettingsExtension ----
inline constexpr std::uint16_t DDMID_EXTENSION_FORMAT = 1793;
// A direct fax sent at a set time, and that time.
inline constexpr std::uint16_t DDMID_FAX_TIMED_SEND = 1800;
inline constexpr std::uint16_t DDMID_FAX_SEND_HOUR = 1801;
inline constexpr std::uint16_t DDMID_FAX_SEND_MINUTE = 1802;
// Numbers of the SettingsExtension whose values are range-checked.
inline constexpr std::uint16_t DDMID_EXTENSION_NUMBER_1812 = 1812;
inline constexpr std::uint16_t DDMID_EXTENSION_NUMBER_1814 = 1814;
inline constexpr std::uint16_t DDMID_PAPER_SIZE_2 = 1824;  // the paper the margins page shows
// The four margins of that paper, 0.1 mm.
inline constexpr std::uint16_t DDMID_MARGIN_LEFT = 1825;
inline constexpr std::uint16_t DDMID_MARGIN_RIGHT = 1826;
inline constexpr std::uint16_t DDMID_MARGIN_TOP = 1827;
inline constexpr std::uint16_t DDMID_MARGIN_BOTTOM = 1828;
inline constexpr std::uint16_t DDMID_SAVE_FOLDER = 1829;
inline constexpr std::uint16_t DDMID_JOB_NAME = 1831;
inline constexpr std::uint16_t DDMID_ICC_PROFILE_FILE = 1832;         // text and graphics
inline constexpr std::uint16_t DDMID_ICC_PROFILE_FILE_IMAGES = 1833;  // images
inline constexpr std::uint16_t DDMID_INSERT_PAGES = 1834;  // 1834-1853: the pages sheets go before
inline constexpr std::uint16_t DDMID_LAST_INSERT_PAGES = 1853;
inline constexpr std::uint16_t DDMID_ACCOUNT_ID = 1858;  // held scrambled

// ---- The PrinterData block: installed options (flags) ----
inline constexpr std::uint16_t DDMID_FIRST_PRINTER_FLAG = 4097;
inline constexpr std::uint16_t DDMID_OPTIONAL_TRAY = 4097;
inline constexpr std::uint16_t DDMID_HARD_DISK = 4099;
inline constexpr std::uint16_t DDMID_STAPLER = 4101;
inline constexpr std::uint16_t DDMID_DUPLEX_UNIT = 4103;
inline constexpr std::uint16_t DDMID_COLOR_PROFILE_INSTALLED = 4104;
inline constexpr std::uint16_t DDMID_RAM_DISK = 4123;
inline constexpr std::uint16_t DDMID_LAST_PRINTER_FLAG = 4128;
inline constexpr std::uint16_t DDMID_REGION_CODE = 4356;  // default from the user's country
inline constexpr std::uint16_t DDMID_REGION_FLAG = 4358;
inline constexpr std::uint16_t DDMID_LAST_PRINTER_OPTION = 4360;
inline constexpr std::uint16_t DDMID_FIRST_PRINTER_FLAG_2 = 4609;
inline constexpr std::uint16_t DDMID_LAST_PRINTER_FLAG_2 = 4640;

// ---- The PrinterData block: owner, account and model ----
inline constexpr std::uint16_t DDMID_OWNER_NAME = 5121;
inline constexpr std::uint16_t DDMID_OWNER_SOURCE = 5127;
inline constexpr std::uint16_t DDMID_STAPLE_FINISHER = 5134;
inline constexpr std::uint16_t DDMID_MODEL_CODE = 5137;
// A printer option byte that the built-in constraint checks always accept.
inline constexpr std::uint16_t DDMID_OPTION_BYTE_5138 = 5138;
inline constexpr std::uint16_t DDMID_INFORM_ORIENTATION = 5149;
inline constexpr std::uint16_t DDMID_ACCOUNT_OWNER_NAME = 5150;
inline constexpr std::uint16_t DDMID_SPECIAL_1 = 5153;
inline constexpr std::uint16_t DDMID_BOOKLET_SHEETS_PER_SET = 5158;
inline constexpr std::uint16_t DDMID_ACCOUNT_MODE = 5163;
inline constexpr std::uint16_t DDMID_OWNER_PROMPT = 5164;  // asks the owner without account mode
inline constexpr std::uint16_t DDMID_ACCOUNT_OWNER_PROMPT = 5165;  // asks the owner in account mode
inline constexpr std::uint16_t DDMID_PROMPTED_OWNER = 5174;
inline constexpr std::uint16_t DDMID_PROMPTED_PASSWORD = 5175;  // held scrambled
inline constexpr std::uint16_t DDMID_PROMPTED_ACCOUNT = 5176;
inline constexpr std::uint16_t DDMID_ACCOUNT_OWNER_SOURCE = 5178;
inline constexpr std::uint16_t DDMID_ANONYMOUS_OWNER = 5183;
inline constexpr std::uint16_t DDMID_PROMPTED_DEPARTMENT = 5184;
inline constexpr std::uint16_t DDMID_ACCOUNT_PASSWORD = 5185;  // held scrambled
// Whether the users' own stores hold settings: the printer's choice, and the
// choice that overrides it when set.
inline constexpr std::uint16_t DDMID_USER_SCOPE = 5186;
inline constexpr std::uint16_t DDMID_USER_SCOPE_OVERRIDE = 5187;
inline constexpr std::uint16_t DDMID_FIRST_USER_PAPER_WIDTH = 5889;   // 5889-5908: slots 0-19
inline constexpr std::uint16_t DDMID_FIRST_USER_PAPER_LENGTH = 5909;  // 5909-5928
inline constexpr std::uint16_t DDMID_LAST_USER_PAPER_LENGTH = 5928;
inline constexpr std::uint16_t DDMID_FIRST_USER_PAPER_NAME = 5929;  // 5929-5948
inline constexpr std::uint16_t DDMID_LAST_USER_PAPER_NAME = 5948;

// ---- The PrinterData block: its own header and the model ----
inline constexpr std::uint16_t DDMID_JOB_TICKET_SUPPORT = 8201;
inline constexpr std::uint16_t DDMID_PRINTER_DATA_SIZE = 8202;
inline constexpr std::uint16_t DDMID_PRINTER_DATA_DRIVER_VERSION = 8203;
inline constexpr std::uint16_t DDMID_PRINTER_DATA_FORMAT = 8204;
inline constexpr std::uint16_t DDMID_XL_CLASS = 8205;  // the printer's PCL XL class word
// A number of the PrinterData block whose value is range-checked.
inline constexpr std::uint16_t DDMID_PRINTER_NUMBER_8210 = 8210;

// The value of DDMID_OUTPUT_SIZE that prints on the paper size itself.
inline constexpr std::uint16_t OUTPUT_SIZE_SAME_AS_PAPER = 267;

// ---- Identifiers only the PJL records use: values the composer makes ----
inline constexpr std::uint16_t DDMID_PJL_USER_NAME = 8193;
inline constexpr std::uint16_t DDMID_PJL_DELAY_TIME = 0x8010;
inline constexpr std::uint16_t DDMID_PJL_DOCUMENT_NAME = 0x9026;

// ---- Lists of the description that no setting stores ----
// The factory saved sets: each option names a preset record (kind 21).
inline constexpr std::uint16_t DDMID_SAVED_SET_PRESETS = 36888;

// ---- Record kinds of description files ----
inline constexpr std::uint16_t DDD_KIND_HEADER = 1;
inline constexpr std::uint16_t DDD_KIND_DESCRIPTION = 2;
inline constexpr std::uint16_t DDD_KIND_PRINTER_SETTING = 3;
inline constexpr std::uint16_t DDD_KIND_DOCUMENT_SETTING = 4;
inline constexpr std::uint16_t DDD_KIND_SOURCE_TABLE = 5;
inline constexpr std::uint16_t DDD_KIND_BIN_TABLE = 6;
inline constexpr std::uint16_t DDD_KIND_CONDITION_RULE = 7;
inline constexpr std::uint16_t DDD_KIND_TRANSITION_RULE = 8;
inline constexpr std::uint16_t DDD_KIND_PLACEMENT = 9;
inline constexpr std::uint16_t DDD_KIND_PAPER = 10;
inline constexpr std::uint16_t DDD_KIND_DEVICE_FONT = 11;
inline constexpr std::uint16_t DDD_KIND_PICTURE = 12;
inline constexpr std::uint16_t DDD_KIND_PRINTER_OPTION = 13;
inline constexpr std::uint16_t DDD_KIND_DOCUMENT_OPTION = 14;
inline constexpr std::uint16_t DDD_KIND_PJL = 15;
inline constexpr std::uint16_t DDD_KIND_BYTE_STRING = 16;
inline constexpr std::uint16_t DDD_KIND_PAIR = 17;
inline constexpr std::uint16_t DDD_KIND_OPTION_PICTURE = 18;
inline constexpr std::uint16_t DDD_KIND_VALUE_INFO = 19;
inline constexpr std::uint16_t DDD_KIND_ARRAY = 20;
inline constexpr std::uint16_t DDD_KIND_PRESET = 21;
inline constexpr std::uint16_t DDD_KIND_DEVICE_QUERY = 22;
inline constexpr std::uint16_t DDD_KIND_TRIPLE_LIST = 23;
// Kinds of the elements inside records' lists, and of records held on their own.
inline constexpr std::uint16_t DDD_KIND_RECORD_REF = 515;
inline constexpr std::uint16_t DDD_KIND_CONDITION = 517;
inline constexpr std::uint16_t DDD_KIND_PLACEMENT_ELEMENT = 518;
inline constexpr std::uint16_t DDD_KIND_NUMBER_PAIR = 519;
inline constexpr std::uint16_t DDD_KIND_TEXT_ELEMENT = 520;
inline constexpr std::uint16_t DDD_KIND_LINKED_CONDITION = 521;
inline constexpr std::uint16_t DDD_KIND_PICTURE_BLOCK = 522;
inline constexpr std::uint16_t DDD_KIND_OPTION_VALUE = 523;
inline constexpr std::uint16_t DDD_KIND_NUMBER_TRIPLE = 526;
inline constexpr std::uint16_t DDD_KIND_INLINE_VALUE = 527;
