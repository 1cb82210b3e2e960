// The static table of every feature the sheet can show, in the order of
// its items: control kind, tree level, name string, help index, icon,
// whether the tree shows it, and its own options, range or extension.
#include "featuremodel.h"

#include <cstring>

namespace {

// One-letter aliases keep each row of the table on one line. They are local to this file;
// fm_constraints.cpp defines its own A, O, T and E, where T has nothing to do with KIND_TEXT.
constexpr BYTE N = KIND_NUMBER, L = KIND_LIST, T = KIND_TEXT, B = KIND_BUTTON, G = KIND_GROUP;
// Shared by the option tables below. Button() writes the same number as a literal, so changing the
// icon for both means editing two places.
constexpr DWORD kListIcon = 64072;

// Expands to two arguments, the entry count and then the array, so that one OPTS(...) fills both
// the count and options parameters of Row. It needs a real array: on a pointer the sizeof division
// would give a wrong count. For kColor it yields 2, kColor.
#define OPTS(name) static_cast<WORD>(sizeof(name) / sizeof(name[0])), name

// A row with a range rather than choices still uses two StaticOption entries, both with an empty
// keyword. The first holds the string id and icon as usual, but in the second the two numbers are
// the limits, here 1 and 9999. Reading the second entry as a string id and icon would be wrong for
// such rows.
constexpr StaticOption kCopies[] = {{"", 20305, 64046}, {"", 1, 9999}};
constexpr StaticOption kOrientation[] = {{"Portrait", 20302, 64022}, {"Landscape", 20303, 64023}};
constexpr StaticOption kIcmMethod[] = {
    {"None", 20403, 0}, {"System", 20404, 0}, {"Driver", 20405, 0}, {"Device", 20406, 0}};
constexpr StaticOption kIcmIntent[] = {{"Saturate", 20408, 0},
                                       {"Contrast", 20409, 0},
                                       {"ColorMetric", 20410, 0},
                                       {"AbsColorMetric", 20411, 0}};
constexpr StaticOption kTTOption[] = {{"SubDev", 20413, 64021}, {"DownloadSoft", 20414, 64019}};
// Same two-entry range layout as kCopies, with limits 25 and 400.
constexpr StaticOption kScale[] = {{"", 20416, 64045}, {"", 25, 400}};
constexpr StaticOption kColor[] = {{"Mono", 20419, 64039}, {"Color", 20418, 64040}};
constexpr StaticOption kOutputFormat[] = {{"Speed", 20504, kListIcon},
                                          {"Portability", 20505, kListIcon},
                                          {"EPS", 20506, kListIcon},
                                          {"Archive", 20507, kListIcon}};
constexpr StaticOption kTTDownload[] = {{"Automatic", 20509, kListIcon},
                                        {"Outline", 20510, kListIcon},
                                        {"Bitmap", 20511, kListIcon},
                                        {"NativeTrueType", 20512, kListIcon}};
constexpr StaticOption kPSLevel[] = {{"", 21404, kListIcon}, {"", 1, 3}};
// Same keywords and string ids as kTrueFalse further down, but with an icon for each choice. The
// rows the tree shows use this one.
constexpr StaticOption kTrueFalseIcons[] = {{"True", 20002, 64004}, {"False", 20003, 64003}};
constexpr StaticOption kImageRotation[] = {{"None", 20005, kListIcon},
                                           {"PortOnly", 21004, kListIcon},
                                           {"LandOnly", 21005, kListIcon},
                                           {"All", 21006, kListIcon}};
constexpr StaticOption kPageOrder[] = {{"FrontToBack", 21009, kListIcon},
                                       {"BackToFront", 21010, kListIcon}};
constexpr StaticOption kBanner[] = {{"UsePrinterSetting", 21014, kListIcon},
                                    {"PrintStartPage", 21015, kListIcon},
                                    {"None", 21016, kListIcon}};
// False comes first here, while kDocMonitor, with the same two string ids, puts True first. The
// position of an entry therefore says nothing about its value; go by the keyword.
constexpr StaticOption kMailNotify[] = {{"False", 20005, kListIcon}, {"True", 20004, kListIcon}};
// Shared by the four text rows: mail address, stored job user id, stored job password and document
// name. The limits 0 and 128 sit in the second entry, as for a number, and a change here reaches
// all four rows.
constexpr StaticOption kText128[] = {{"", 21404, 0}, {"", 0, 128}};
constexpr StaticOption kMetafile[] = {{"True", 20000, 64008}, {"False", 20001, 64007}};
constexpr StaticOption kDocMonitor[] = {{"True", 20004, kListIcon}, {"False", 20005, kListIcon}};
constexpr StaticOption kJobType[] = {{"Normal", 21701, 0}, {"Secure", 21702, 0}, {"Proof", 21703, 0}};
// Holds just the two mixed choices. The constraint rules also test $UIStaple for None and for
// single positions such as TopDoublePort, which this table does not supply. The same goes for
// kUIPunch below.
constexpr StaticOption kUIStaple[] = {{"MixStapleSingle", 21903, 0}, {"MixStapleDouble", 21904, 0}};
constexpr StaticOption kUIPunch[] = {{"MixPunch", 21905, 0}};
constexpr StaticOption kSpecifyDocName[] = {{"Auto", 21803, 0}, {"Input", 21802, 0}};
constexpr StaticOption kStartTime[] = {{"", 21804, 0}, {"", 0, 5947}};
constexpr StaticOption kMixOrientation[] = {{"Portrait", 21900, 0}, {"Landscape", 21901, 0}};
// The keywords are text, not numbers, and the constraint sets kSquare, kWide, kMultiUp and kOne
// match them character by character. Renaming one here without changing those sets would silently
// switch off its rules. Booklet can also be hidden at run time by EnumHideOptionsAll.
constexpr StaticOption kPagePerSheet[] = {{"1", 22001, 0},  {"2", 22002, 0},
                                          {"4", 22003, 0},  {"6", 22004, 0},
                                          {"9", 22005, 0},  {"16", 22006, 0},
                                          {"Booklet", 22014, 0}};
constexpr StaticOption kTrueFalse[] = {{"True", 20002, 0}, {"False", 20003, 0}};
// One range, 0 to 50, for the saddle margin width and for both the front and back binding margin
// widths.
constexpr StaticOption kMargin50[] = {{"", 22013, 0}, {"", 0, 50}};
// The constraint table treats these as two families: the four Sef locations rule out
// DuplexNoTumble, and the four Lef locations rule out DuplexTumble. A new location needs an entry
// in kShortEdge or kLongEdge there, plus its own staple and punch rules.
constexpr StaticOption kBindLocation[] = {
    {"None", 22103, 0},    {"TopSef", 22104, 0},  {"LeftSef", 22105, 0},
    {"RightSef", 22106, 0}, {"BottomSef", 22107, 0}, {"TopLef", 22108, 0},
    {"LeftLef", 22109, 0},  {"RightLef", 22110, 0}, {"BottomLef", 22111, 0}};
constexpr StaticOption kGraphicsMode[] = {{"General", 22401, 0}, {"Expert", 22402, 0}};
constexpr StaticOption kBalanceTarget[] = {
    {"Black", 22606, 0}, {"Cyan", 22607, 0}, {"Magenta", 22608, 0}, {"Yellow", 22609, 0}};
// Range 0 to 6, shared through Density() by all twelve colour density rows.
constexpr StaticOption kDensity[] = {{"", 21404, 0}, {"", 0, 6}};

// The default for Row, meant to go with EXT_NONE. A row that passes another extension kind has to
// pass its own extension data too.
constexpr RowExtension kNoExtension{};
constexpr RowExtension kCollateBox{ECBF_CHECKNAME_ONLY_ENABLED, 0, 20306, 64030, 0};
constexpr RowExtension kMailButton{0, 0, 21500, 0, 0};
// Every push button gets the callback type and the same icon; just the style and the command vary.
// The command is what the row carries to say which action a press stands for.
constexpr RowExtension Button(WORD style, DWORD command) {
  return RowExtension{style, PUSHBUTTON_TYPE_CALLBACK, 0, 64072, command};
}

// The parameters follow the member order of KeywordInfo, because the braces below fill it by
// position; inserting a member in the middle of that struct would shift the values after it. With
// the defaults a row has no icon, is left out of the tree and has no options of its own. To pass
// options, the icon and tree arguments must be written out first, hence the many "0, 0,
// OPTS(...)".
constexpr KeywordInfo Row(const char* keyword, BYTE kind, BYTE level, DWORD name, DWORD help,
                          DWORD icon = 0, BYTE tree = 0, WORD count = 0,
                          const StaticOption* options = nullptr, DWORD ext = EXT_NONE,
                          RowExtension extension = kNoExtension) {
  return KeywordInfo{keyword, kind, level, name, help, icon, tree, count, options, ext, extension};
}
// Headings share the empty keyword, so FindCatalogueRow cannot find them and they are reachable
// only by position.
constexpr KeywordInfo Group(BYTE level, DWORD name, DWORD help, DWORD icon = 0, BYTE tree = 0) {
  return Row("", G, level, name, help, icon, tree);
}
// A PPD feature whose name and options come from the core.
constexpr KeywordInfo Core(const char* keyword, BYTE level, DWORD name, DWORD help, BYTE tree) {
  // Leaves count at 0 and options null. A name of 0 means the table has no title of its own to
  // offer, but a row may still give one, as PageSize does with 21705.
  return Row(keyword, L, level, name, help, 0, tree);
}
// A picture is stored as a KIND_GROUP row, yet unlike a heading it has a keyword and so can be
// looked up. Code that tests the kind alone cannot tell the two apart.
constexpr KeywordInfo Picture(const char* keyword, DWORD help, BYTE level = 1) {
  return Row(keyword, G, level, 21404, help);
}
// These buttons stay out of the tree, and all carry kCommandAbout, so the command alone does not
// tell one from another.
constexpr KeywordInfo PageButton(const char* keyword, DWORD help, BYTE level = 1) {
  return Row(keyword, B, level, 21101, help, 0, 0, 0, nullptr, EXT_PUSHBUTTON,
             Button(0, kCommandAbout));
}
// The colour shows only in the keyword: the Low, Middle and High rows of each colour reuse the
// name ids 22603, 22604 and 22605.
constexpr KeywordInfo Density(const char* keyword, DWORD name, DWORD help) {
  return Row(keyword, N, 2, name, help, 0, 0, OPTS(kDensity));
}

// Position carries meaning. A row belongs to the nearest earlier row of a lower level: #ICMMethod
// at level 2 sits under group 20401 at level 1, which sits under group 20400 at level 0, so moving
// a row can change its parent. Index 0 is a KIND_NONE placeholder. When adding a row, adjust
// kCatalogueRows: too many rows fail to compile, but too few leave unfilled rows at the end, which
// FindCatalogueRow would pass to strcmp.
constexpr KeywordInfo kRows[kCatalogueRows] = {
    Row("$FeatureNone", KIND_NONE, 0, 0, 0),
    Group(0, 20300, 11101, 64009, 1),
    Row("#Copies", N, 1, 20304, 11102, 0, 1, OPTS(kCopies), EXT_CHECKBOX, kCollateBox),
    Core("Collate", 1, 21404, 0, 0),
    Row("%Orientation", L, 1, 20301, 11103, 0, 1, OPTS(kOrientation)),
    Group(0, 20400, 11104, 64057, 1),
    Group(1, 20401, 11105, 64051, 1),
    Row("#ICMMethod", L, 2, 20402, 11106, 64052, 1, OPTS(kIcmMethod)),
    Row("#ICMIntent", L, 2, 20407, 11107, 64053, 1, OPTS(kIcmIntent)),
    Row("#TTOption", L, 1, 20412, 11108, 0, 1, OPTS(kTTOption)),
    Row("#Scale", N, 1, 20415, 11109, 64045, 1, OPTS(kScale)),
    Row("#Color", L, 1, 20417, 11110, 0, 0, OPTS(kColor)),
    Group(0, 20500, 11111, 64066, 1),
    Group(1, 20501, 11112, 64082, 1),
    Row("%OutputFormat", L, 2, 20503, 11113, 0, 1, OPTS(kOutputFormat)),
    Row("%TTDownloadFormat", L, 2, 20508, 11114, 0, 1, OPTS(kTTDownload)),
    Row("%OutputPSLevel", N, 2, 20513, 11115, 0, 1, OPTS(kPSLevel)),
    Row("%PSErrorHandler", L, 2, 20514, 11116, 0, 1, OPTS(kTrueFalseIcons)),
    Row("%Mirroring", L, 2, 20515, 11117, 0, 1, OPTS(kTrueFalseIcons)),
    Row("%Negative", L, 2, 20516, 11118, 0, 1, OPTS(kTrueFalseIcons)),
    Core("QVMSILeadingEdge", 1, 0, 11119, 1),
    Core("Jog", 1, 0, 11120, 1),
    Group(1, 20600, 11121, 0, 1),
    Core("QVIntCoverSheet", 2, 0, 11122, 1),
    Core("QVIntBackCoverSheet", 2, 0, 11123, 1),
    Core("QVIntTabbedPaper", 2, 0, 11124, 1),
    Group(1, 20800, 11125, 0, 1),
    Core("QVSlipSheetTray", 2, 0, 11126, 1),
    Core("QVSlipSheetPrint", 2, 0, 11127, 1),
    Core("QVSlipSheetMediaType", 2, 0, 11150, 1),
    Group(1, 20900, 11128, 0, 1),
    Core("QVOutputMode", 2, 0, 11129, 0),
    Core("QVHalftone", 2, 0, 11130, 1),
    Core("Smoothing", 2, 0, 11131, 1),
    Core("QVGrayBalance", 2, 0, 11148, 1),
    Core("QVColorAjst", 2, 0, 11163, 1),
    Core("QVHalftoneMode", 2, 0, 11162, 1),
    Core("QVMTF", 2, 0, 11149, 1),
    Group(1, 21000, 11132, 0, 1),
    Row("$ImageRotation", L, 2, 21001, 11133, 0, 1, OPTS(kImageRotation)),
    Core("QVTwoRepeatPrint", 2, 0, 11134, 1),
    Row("%PageOrder", L, 2, 21008, 11135, 0, 1, OPTS(kPageOrder)),
    Core("QVSaveBlankSheet", 2, 0, 11136, 1),
    Core("QVTonerSaver", 2, 0, 11137, 1),
    Row("$BannerSheet", L, 2, 21013, 11138, 0, 1, OPTS(kBanner)),
    Row("$MailNotify", L, 2, 21017, 11139, 0, 1, OPTS(kMailNotify), EXT_PUSH, kMailButton),
    Row("$MailAddress", T, 2, 21018, 11140, 0, 0, OPTS(kText128)),
    Core("QVSubPaperSelection", 2, 0, 11141, 1),
    Core("QVCustomPageSizeCorrection", 2, 0, 11142, 1),
    Core("QVFType", 2, 0, 11143, 1),
    Core("QVMixSizePrint", 2, 0, 11144, 1),
    Core("QV1BitMode", 2, 0, 11151, 1),
    Row("%MetafileSpooling", L, 2, 21023, 11145, 0, 1, OPTS(kMetafile)),
    Row("$UseDocumentMonitor", L, 2, 21024, 11146, 0, 1, OPTS(kDocMonitor)),
    Core("QVMonochromePriority", 2, 0, 11164, 1),
    Row("!VersionButton", B, 1, 21101, 11147, 0, 1, 0, nullptr, EXT_PUSHBUTTON,
        Button(OTS_PUSH_ENABLE_ALWAYS, kCommandAbout)),
    Row("!HelpButton", B, 0, 21200, 10003, 0, 1, 0, nullptr, EXT_PUSHBUTTON,
        Button(OTS_PUSH_ENABLE_ALWAYS, kCommandHelp)),
    Row("!DefaultButton", B, 0, 21300, 10002, 0, 1, 0, nullptr, EXT_PUSHBUTTON,
        Button(0, kCommandDefaults)),
    Group(0, 21714, 11200),
    Row("$JobType", L, 1, 21700, 11201, 0, 0, OPTS(kJobType)),
    Core("PageSize", 1, 21705, 11203, 0),
    Core("InputSlot", 1, 21706, 11205, 0),
    Core("MediaType", 1, 21707, 11206, 0),
    Picture("!DeviceBitmap", 11218),
    Picture("!WebPageLinkIcon", 11219),
    Picture("!DuplexBitmap", 11214),
    Picture("!ColorModeBitmap", 11222),
    Picture("!StapleBitmap", 11215),
    Picture("!PunchBitmap", 11216),
    Picture("!FoldBitmap", 11217),
    Core("Duplex", 1, 21708, 11207, 0),
    Core("QVColorMode", 1, 21715, 11221, 0),
    Row("$UIStaple", L, 1, 21709, 11208, 0, 0, OPTS(kUIStaple)),
    Row("$UIPunch", L, 1, 21710, 11209, 0, 0, OPTS(kUIPunch)),
    Core("QVStaple", 1, 21709, 11208, 0),
    Core("QVPunch", 1, 21710, 11209, 0),
    Core("QVNumPunchHoles", 1, 21711, 11210, 0),
    Core("QVFold", 1, 21712, 11212, 0),
    Core("OutputBin", 1, 21713, 11213, 0),
    PageButton("!JobTypeButton", 11202),
    PageButton("!PageSizeButton", 11204),
    PageButton("!MixSizeButton", 11211),
    PageButton("!EwsButton", 11220),
    PageButton("!DefaultButton", 10002),
    Group(1, 21805, 0),
    Row("$StoredJobUserId", T, 2, 21902, 10703, 0, 0, OPTS(kText128)),
    Row("$StoredJobPassword", T, 2, 20202, 10704, 0, 0, OPTS(kText128)),
    Row("$DocumentName", T, 2, 21801, 10706, 0, 0, OPTS(kText128)),
    Row("$SpecifyDocName", L, 2, 21800, 10705, 0, 0, OPTS(kSpecifyDocName)),
    Row("$StartPrintTime", N, 2, 21804, 10707, 0, 0, OPTS(kStartTime)),
    Group(1, 21906, 11300),
    Row("$MixSizedOrientation", L, 2, 11218, 11311, 0, 0, OPTS(kMixOrientation)),
    Group(0, 20700, 10800),
    Picture("!LayoutPreviewBitmap", 10808),
    Row("%PagePerSheet", L, 1, 22000, 10801, 0, 0, OPTS(kPagePerSheet)),
    Row("$DisableFrameNup", L, 1, 22007, 10802, 0, 0, OPTS(kTrueFalse)),
    Core("QVSignature", 1, 22008, 10803, 0),
    Core("QVSigSize", 1, 22009, 10804, 0),
    Core("QVSigVol", 1, 22010, 10805, 0),
    Row("$SaddleMargin", L, 1, 22011, 10806, 0, 0, OPTS(kTrueFalse)),
    Row("$SaddleMarginWidth", N, 1, 22012, 10806, 0, 0, OPTS(kMargin50)),
    PageButton("!MarginButton", 10807),
    PageButton("!DefaultButton", 10002),
    Group(1, 22112, 10807),
    Row("$BindMarginLocation", L, 2, 22100, 10901, 0, 0, OPTS(kBindLocation)),
    Row("$BindMarginFrontWidth", N, 2, 22101, 10902, 0, 0, OPTS(kMargin50)),
    Row("$BindMarginBackWidth", N, 2, 22102, 10903, 0, 0, OPTS(kMargin50)),
    Group(0, 20400, 11400),
    Picture("!OutputModeBitmap", 11129),
    Core("QVBrightness", 1, 0, 11402, 0),
    Picture("!BrightnessBitmap", 11402),
    Row("$GraphicsMode", L, 1, 22400, 0, 0, 0, OPTS(kGraphicsMode)),
    Row("!ImageBalance", B, 1, 21404, 11409, 0, 0, 0, nullptr, EXT_PUSHBUTTON, Button(0, 0)),
    Core("QVRGBImageType", 1, 0, 11405, 0),
    Core("QVRGBCorrection", 1, 0, 11406, 0),
    Core("QVCMYKCorrectionSTD", 1, 0, 11407, 0),
    Core("QVEngineScreen", 1, 0, 11408, 0),
    Row("!ColorBalance", B, 1, 21404, 11410, 0, 0, 0, nullptr, EXT_PUSHBUTTON, Button(0, 0)),
    Group(1, 22500, 11500),
    Picture("!RgbDetailsBitmap", 11501, 2),
    Core("QVRGBInputProfile", 2, 0, 11502, 0),
    Core("QVRGBBCorrection", 2, 0, 11503, 0),
    Core("QVColorTemperature", 2, 0, 11504, 0),
    Picture("!CmykColorBitmap", 11505, 2),
    Core("QVCMYKCorrectionTarget", 2, 0, 11506, 0),
    Group(1, 22600, 11600),
    Row("$ColorBalanceAdjustment", L, 2, 22601, 11601, 0, 0, OPTS(kTrueFalse)),
    Row("$ColorBalanceTarget", L, 2, 22602, 11602, 0, 0, OPTS(kBalanceTarget)),
    Picture("!ColorIndicator", 11606, 2),
    Density("$ColorDensity_BlackLow", 22603, 11603),
    Density("$ColorDensity_BlackMiddle", 22604, 11604),
    Density("$ColorDensity_BlackHigh", 22605, 11605),
    Density("$ColorDensity_CyanLow", 22603, 11603),
    Density("$ColorDensity_CyanMiddle", 22604, 11604),
    Density("$ColorDensity_CyanHigh", 22605, 11605),
    Density("$ColorDensity_MagentaLow", 22603, 11603),
    Density("$ColorDensity_MagentaMiddle", 22604, 11604),
    Density("$ColorDensity_MagentaHigh", 22605, 11605),
    Density("$ColorDensity_YellowLow", 22603, 11603),
    Density("$ColorDensity_YellowMiddle", 22604, 11604),
    Density("$ColorDensity_YellowHigh", 22605, 11605),
};

}  // namespace

// Returns the first of kCatalogueRows rows. There is no end marker, so callers must stop at that
// count. The rows have static storage and must not be freed.
const KeywordInfo* FeatureCatalogue() { return kRows; }

// Looks a row up by exact, case-sensitive keyword and returns a pointer into the static table, or
// null when no row has it.
const KeywordInfo* FindCatalogueRow(LPCSTR keyword) {
  // The empty string has to be refused here, since otherwise it would match the first heading,
  // whose keyword is "".
  if (keyword == nullptr || keyword[0] == 0) return nullptr;
  // The first match wins, which matters for repeated keywords. "!DefaultButton" stands in three
  // rows, and this returns the first, at level 0 with kCommandDefaults; the two page buttons of
  // that name can be reached only by index.
  for (const KeywordInfo& row : kRows) {
    if (std::strcmp(row.keyword, keyword) == 0) return &row;
  }
  return nullptr;
}
