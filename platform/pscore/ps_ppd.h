// The printer description (PPD) as the core driver reads it: features with
// their options and PostScript code, paper dimensions, the job-control
// framing and the constraints between options.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pscore {

struct PpdOption {
  std::string keyword;
  std::string text;        // translation shown to a person; the keyword when none
  std::string invocation;  // PostScript (or PJL for a job-control feature)
};

struct PpdFeature {
  std::string keyword;  // without the '*'
  std::string text;
  std::string ui;       // PickOne, PickMany or Boolean
  std::string default_option;
  std::vector<PpdOption> options;
  double order = 0;          // *OrderDependency number
  std::string section;       // AnySetup, DocumentSetup, PageSetup, Prolog, ExitServer, JCLSetup
  bool installable = false;  // inside the InstallableOptions group
  bool jcl = false;          // *JCLOpenUI
  const PpdOption* Find(std::string_view option) const;
  int IndexOf(std::string_view option) const;  // -1 when absent
};

// One *UIConstraints line: feature1 option1 (empty: any but the "off" ones)
// forbids feature2 option2.
struct PpdConstraint {
  std::string feature1, option1, feature2, option2;
};

struct PpdPaper {
  std::string keyword;
  std::array<float, 2> size{};        // *PaperDimension, points
  std::array<float, 4> imageable{};   // *ImageableArea: left, bottom, right, top
};

struct Ppd {
  std::string product;  // the *Product text, parentheses included
  std::string model_name, nickname, pc_file_name;
  int language_level = 2;
  bool color = false;
  std::string jcl_begin, jcl_to_ps, jcl_end;  // hex escapes decoded
  std::vector<PpdFeature> features;
  std::vector<PpdConstraint> constraints;
  std::vector<PpdPaper> papers;

  const PpdFeature* Find(std::string_view keyword) const;
  const PpdPaper* Paper(std::string_view keyword) const;
};

// Reads PPD text. Every line and value is checked against the end of the
// text; a missing closing quote (also one whose value runs over the next
// statement), a control byte in a keyword, option or translation, a
// feature without options, an *OpenUI left open, a value that is not a
// number where one is needed, or a text larger than kMaxPpdBytes answers
// nothing, with one line naming the PPD line in *error. Defaults that the
// *UIConstraints forbid together are settled: the forbidden feature takes its first
// option that nothing forbids.
inline constexpr size_t kMaxPpdBytes = 4u << 20;
std::optional<Ppd> ParsePpd(std::string_view text, std::string* error);

// Reads and parses the PPD file at a host path.
std::optional<Ppd> LoadPpd(const std::string& host_path, std::string* error);

// The PPD at a host path as LoadPpd reads it, read once while the file
// keeps its size and time of change: every device context and settings
// call of a job asks for it. Null with one line in *error.
std::shared_ptr<const Ppd> SharedPpd(const std::string& host_path, std::string* error);

}  // namespace pscore
