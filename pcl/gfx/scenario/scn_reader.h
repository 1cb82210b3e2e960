// Scenario files: the calls a document makes into the graphics driver,
// written as data, one call a line, so that a job can be replayed through
// the job engine now and through the driver's entry points later.
//
//   # comment
//   Setting 270 2           a setting of the document, by DDMID
//   Paper A4                the page and sheet paper (A4, Letter, Legal)
//   StartDoc Annual report  the document start with its name
//   StartPage
//   Rect 100 100 900 600 rgb 200 0 0     a filled rectangle (device units
//   Rect 100 100 900 600 gray 128        of the printable area); the first
//                           drawing of a page names it with the comment
//                           "page N" (N counts the document's StartPage)
//   SendPage
//   ResetPDEV Letter 2      a new device context between pages (paper,
//                           orientation)
//   FaxList 3               the direct-fax destinations handed over after
//                           the start (1 to 86 of them, numbered 5550101..)
//   EndDoc                  the document end; "EndDoc abort" ends it
//                           the way ED_ABORTDOC does
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class ScnOp {
  Setting,
  Paper,
  StartDoc,
  StartPage,
  Rect,
  SendPage,
  ResetPdev,
  FaxList,
  EndDoc,
  AbortDoc
};

enum class ScnPaper { A4, Letter, Legal };

struct ScnCall {
  ScnOp op = ScnOp::StartPage;
  int line = 0;
  long numbers[4] = {};  // Setting: DDMID, value; Rect: left, top, right, bottom;
                        // ResetPDEV: orientation; FaxList: destinations
  ScnPaper paper = ScnPaper::A4;
  bool color = false;  // Rect: an RGB colour (else a gray level)
  std::uint8_t rgb[3] = {};
  std::u16string text;  // StartDoc: the document name
};

struct Scenario {
  std::vector<ScnCall> calls;
};

// Reads a scenario. Answers false, with the line and what was wrong in
// `error`, for anything it does not understand; the calls read before
// stay in `out`.
bool scn_Parse(std::span<const std::uint8_t> bytes, Scenario* out, std::string* error);
