// Identifiers of the strings the common library, the settings model and the
// job engine take from the resource container pxlres (utl_GetResourceModule,
// LoadStringW). A length of 0 from LoadStringW means the text is missing;
// each caller then takes its own fallback. The texts are in
// outside/pxlres/strings.rc.
#pragma once

#include <platform/win32.h>

enum : UINT {
  // Colour matching of pxlgfx: an unusable colour profile.
  IDS_ICC_PROFILE_UNUSABLE = 1,  // printf: the profile's path

  // Output stream, work files and save-to-file.
  IDS_FOLDER_NOT_CREATED = 2,  // plain
  IDS_FILE_WRITE_PROMPT = 4,   // plain
  IDS_DISK_FULL_PROMPT = 5,    // one %c: the drive letter
  IDS_PROMPT_CAPTION = 6,      // at most 15 characters

  // Job identity texts of pxlgfx; IDS_UI_* are the same roles in pxlui.
  IDS_GFX_MORE_LONG_NAME = 7,   // one number
  IDS_GFX_MORE_SHORT_NAME = 8,  // one number
  IDS_GFX_MORE_CUT_NUMBER = 9,
  IDS_GFX_MORE_NUMBER = 10,
  IDS_GFX_NUMBER_PREFIX = 11,
  IDS_GFX_BOX_SEPARATOR = 12,
  IDS_UI_MORE_LONG_NAME = 5139,
  IDS_UI_MORE_SHORT_NAME = 5140,
  IDS_UI_MORE_CUT_NUMBER = 5141,
  IDS_UI_MORE_NUMBER = 5142,
  IDS_UI_NUMBER_PREFIX = 5143,
  IDS_UI_BOX_SEPARATOR = 5144,

  // Names.
  IDS_USER_PAPER_BASE = 16,
  IDS_DEFAULT_USER_NAME = 5052,
  IDS_USER_PAPER_FORMAT = 5174,  // name, width and length in millimetres

  // Conflict boxes and setting texts.
  IDS_CONFLICT_CAPTION = 265,
  IDS_RANGE_ROTATION = 300,
  IDS_RANGE_FONT_SIZE = 301,
  IDS_PROMPT_TEXT_LABEL = 302,
  IDS_NAME_SUFFIX_ALL = 305,
  IDS_EMPTY_TEXT = 306,
  IDS_DEFAULT_CONFLICT = 389,
  IDS_NO_STAMP = 426,
  IDS_STAMP_LIST_FULL = 427,
  IDS_MSG_RANGE = 700,              // label, minimum, maximum
  IDS_MSG_WARNING = 701,            // name, value, conflict lines
  IDS_FMT_USER_PAPER_MM = 703,      // printf: width, length
  IDS_FMT_SOURCE_RANGE = 704,       // printf: 2 widths, 2 lengths
  IDS_MSG_QUESTION = 705,           // name, value, conflict lines, changes
  IDS_FMT_NAME_VALUE_LINE = 706,    // printf: name, value
  IDS_MSG_SETTING_LINE = 707,       // name, value
  IDS_MSG_UNUSABLE = 708,           // name, value
  IDS_MSG_LINKED_OPTION = 709,      // name, value, option, changes
  IDS_MSG_IMPOSSIBLE = 710,         // name, conflict lines
  IDS_MSG_AUTO_CHANGED = 711,       // changes
  IDS_MSG_ABOUT_TO_CHANGE = 712,    // lines
  IDS_MSG_CONFLICT_KIND3 = 713,     // lines
  IDS_MSG_CONFLICT_KIND2 = 714,     // lines
  IDS_MSG_CONFLICT_KIND1 = 715,     // name, value, lines
  IDS_MSG_CONFLICT_KIND0 = 716,     // name, value, lines
  IDS_MSG_WARNING_NO_VALUE = 724,   // name, conflict lines
  IDS_MSG_QUESTION_NO_VALUE = 725,  // name, conflict lines, changes
  IDS_MSG_NOT_AVAILABLE = 4733,     // name, value
  IDS_FMT_USER_PAPER_INCH = 9247,   // printf: width, length

  // Fax cover sheet.
  IDS_FAX_TITLE_NAME_1 = 1770,
  IDS_FAX_TITLE_NAME_2 = 1771,
  IDS_FAX_TITLE_ORG_1 = 1772,
  IDS_FAX_TITLE_ORG_2 = 1773,
  IDS_FAX_TO = 1776,       // variants 0 and 1: 1776, 1777
  IDS_FAX_NUMBER = 1778,   // 1778, 1779
  IDS_FAX_FROM = 1780,     // sender labels: 1780 to 1785, variants in pairs
  IDS_FAX_SUBJECT = 1786,  // 1786, 1787
  IDS_FAX_COMMENT = 1788,  // 1788, 1789

  // Built-in stamps: the charset number of their fonts, then per stamp its
  // name, text and font face (1791-1812, three per row, the default row
  // first, 1812 the face of the stamp setting's font), and the fonts'
  // height, escapement and orientation numbers (5149-5173).
  IDS_STAMP_CHARSET = 1790,
  IDS_STAMP_FIRST = 1791,
  IDS_STAMP_FONT_FIRST = 5149,

  // Document events of pxlui: the shared-printer confirmation and the
  // texts of the job-information mark.
  IDS_SHARED_PRINTER_CONFIRM = 3,  // plain
  IDS_PAGE_NUMBER_SUFFIX = 5145,   // appended to the page number
  IDS_TIME_OF_DAY = 5178,          // printf: hour, minute
  IDS_DATE_MDY = 5179,             // positional: %1d year, %2s month, %3s day
  IDS_DATE_DMY = 5180,             // the same arguments
  IDS_DATE_YMD = 5181,             // the same arguments

  // Saved sets: messages (positional), file dialogs and the summary tree.
  IDS_FAV_TEXT_INVALID = 425,     // field, minimum, maximum bytes, maximum, double-byte maximum
  IDS_FAV_LIST_FULL = 482,        // the word for a set, the maximum
  IDS_FAV_DELETE_ASK = 484,       // the word for a set
  IDS_FAV_FILTER_NAME = 4707,
  IDS_FAV_FILTER_PATTERN = 4708,
  IDS_FAV_IMPORT_TITLE = 4709,
  IDS_FAV_EXPORT_TITLE = 4710,
  IDS_FAV_EXTENSION = 4711,
  IDS_FAV_NAME_FIELD = 4712,
  IDS_FAV_COMMENT_FIELD = 4713,
  IDS_FAV_SET_WORD = 4714,
  IDS_FAV_EDITED_PREFIX = 4715,
  IDS_FAV_IMPORT_FAILED = 4716,     // the path
  IDS_FAV_NAME_DUPLICATE = 4717,    // the word for a set, the name
  IDS_FAV_APPLY_CORRECTED = 4718,   // word, name, warning, name
  IDS_FAV_APPLY_FACTORY = 4719,     // word, name, warning
  IDS_FAV_IMPORT_CORRECTED = 4720,  // word, name, warning
  IDS_SUM_NONE = 79,
  IDS_SUM_FROM_PRINTER = 80,
  IDS_SUM_STAMP_FONT = 5131,
  IDS_SUM_MARGINS = 5133,
  IDS_SUM_BINDING_EDGE_LABEL = 5134,
};
