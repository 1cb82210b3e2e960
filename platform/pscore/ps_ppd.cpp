/*
 * Turns the text of a printer description into a Ppd record. A Reader cuts the text into
 * statements, and ParsePpd files them by keyword, holding on to the feature that is open between
 * its opening and closing statements. Defaults and order numbers wait in side lists until the text
 * has been read, since they may stand before the feature they name; then missing defaults are
 * filled in and conflicting ones settled, in that order. LoadPpd reads a file for ParsePpd, and
 * SharedPpd keeps the results in a process-wide cache behind a mutex. Parsing stops at the first
 * error.
 */
#include "ps_ppd.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

namespace pscore {

// The comparison is exact, case included. The pointer goes into `options` and holds until that
// vector changes.
const PpdOption* PpdFeature::Find(std::string_view option) const {
  for (const PpdOption& o : options)
    if (o.keyword == option) return &o;
  return nullptr;
}

// Counts from 0 in the PPD's order, so the result also fits a copy of the feature, where a pointer
// from Find would not.
int PpdFeature::IndexOf(std::string_view option) const {
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i].keyword == option) return static_cast<int>(i);
  return -1;
}

// ParsePpd asks this before it adds a feature, which keeps keywords unique; the first match is the
// sole one.
const PpdFeature* Ppd::Find(std::string_view keyword) const {
  for (const PpdFeature& f : features)
    if (f.keyword == keyword) return &f;
  return nullptr;
}

// A paper given just one of *PaperDimension and *ImageableArea is found too, with the other's
// numbers left at zero.
const PpdPaper* Ppd::Paper(std::string_view keyword) const {
  for (const PpdPaper& p : papers)
    if (p.keyword == keyword) return &p;
  return nullptr;
}

namespace {

// One main-keyword statement: *Keyword [Option[/Text]]: value
struct Statement {
  // For *PageSize A4/A4 Sheet: "code" these are PageSize, A4, A4 Sheet and code, without the
  // asterisk, slash and quotes.
  std::string keyword, option, text, value;
  bool quoted = false;
  // Where the statement begins, counted from 1; a quoted value may end lines further down.
  size_t line = 0;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "<1B>%-12345X": hex bytes between angle brackets; false for an odd count
// or a bracket left open.
bool DecodeHex(std::string_view in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '<') {
      out->push_back(in[i]);
      continue;
    }
    size_t end = in.find('>', i);
    if (end == std::string_view::npos) return false;
    // Blanks and line ends between the digits are dropped before pairing, so <0D 0A> becomes 0D0A
    // and gives two bytes.
    std::string digits;
    for (size_t k = i + 1; k < end; ++k)
      if (in[k] != ' ' && in[k] != '\n' && in[k] != '\r' && in[k] != '\t') digits.push_back(in[k]);
    if (digits.size() % 2 != 0) return false;
    for (size_t k = 0; k < digits.size(); k += 2) {
      int hi = HexValue(digits[k]), lo = HexValue(digits[k + 1]);
      if (hi < 0 || lo < 0) return false;
      // For 1B this is 1 * 16 + 11 = 27, the escape byte.
      out->push_back(static_cast<char>(hi * 16 + lo));
    }
    // Stands on the '>' so that the loop's own step moves past it.
    i = end;
  }
  return true;
}

// Reads exactly `count` numbers separated by blanks. On false, `values` may already hold the
// numbers read before the bad one.
bool Numbers(std::string_view text, float* values, size_t count) {
  size_t pos = 0;
  for (size_t i = 0; i < count; ++i) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    const char* begin = text.data() + pos;
    const char* end = text.data() + text.size();
    // from_chars does not skip blanks itself, hence the loop before it, and it ignores the locale,
    // so the decimal sign is a point everywhere.
    auto [ptr, ec] = std::from_chars(begin, end, values[i]);
    if (ec != std::errc() || ptr == begin) return false;
    pos = static_cast<size_t>(ptr - text.data());
  }
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  // Anything left over refuses the value: "612 792 0" fails when two numbers are asked for.
  return pos == text.size();
}

// A name for a message: control bytes shown as '?'.
std::string Printable(std::string_view name) {
  std::string out;
  // The name is cut at 40 bytes to keep the message short. The unsigned cast keeps bytes from 0x80
  // up from counting as negative, and so as control bytes.
  for (char c : name.substr(0, 40))
    out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
  return out;
}

// Whether a line reads as a statement: "*End", or '*', a letter and a
// colon further on.
bool ReadsAsStatement(std::string_view line) {
  if (line.size() < 2 || line[0] != '*') return false;
  // Tested apart because *End carries no colon.
  if (line.substr(0, 4) == "*End") return true;
  const char c = line[1];
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) &&
         line.find(':') != std::string_view::npos;
}

class Reader {
 public:
  // The reader keeps a view, so the text must outlive it.
  explicit Reader(std::string_view text) : text_(text) {}

  // The next statement, skipping comments, blank lines and *End; false at
  // the end of the text or with *error set.
  bool Next(Statement* s, std::string* error) {
    while (pos_ < text_.size()) {
      const size_t start = pos_;
      const size_t eol = LineEnd(start);
      ++line_;
      std::string_view line = text_.substr(start, eol - start);
      // Set before Parse, which moves it again when a quoted value runs past this line.
      pos_ = Skip(eol);
      if (line.size() < 2 || line[0] != '*' || line[1] == '%' || line.substr(0, 4) == "*End")
        continue;
      // Taken before Parse, which may advance line_ through a quoted value.
      s->line = line_;
      return Parse(line, start, s, error);
    }
    return false;
  }

 private:
  size_t LineEnd(size_t from) const {
    size_t p = from;
    while (p < text_.size() && text_[p] != '\n' && text_[p] != '\r') ++p;
    return p;
  }
  size_t Skip(size_t eol) const {
    // Steps over one line end, be it CR, LF or CR LF; a second one is left to count as a blank
    // line.
    if (eol < text_.size() && text_[eol] == '\r') ++eol;
    if (eol < text_.size() && text_[eol] == '\n') ++eol;
    return eol;
  }

  bool Parse(std::string_view line, size_t start, Statement* s, std::string* error) {
    const size_t colon = line.find(':');
    // Drops the asterisk and stops before the colon: in "*Duplex None: x" the colon is at 12, so
    // the head is the 11 characters "Duplex None".
    std::string_view head = line.substr(1, colon == std::string_view::npos ? line.size() - 1 : colon - 1);
    const size_t space = head.find_first_of(" \t");
    s->keyword = std::string(head.substr(0, space));
    s->option.clear();
    s->text.clear();
    s->value.clear();
    s->quoted = false;
    if (space != std::string_view::npos) {
      std::string_view option_part = head.substr(space);
      while (!option_part.empty() && (option_part.front() == ' ' || option_part.front() == '\t')) option_part.remove_prefix(1);
      while (!option_part.empty() && (option_part.back() == ' ' || option_part.back() == '\t')) option_part.remove_suffix(1);
      // The first slash divides option from translation; later ones stay in the translation.
      const size_t slash = option_part.find('/');
      s->option = std::string(option_part.substr(0, slash));
      if (slash != std::string_view::npos) s->text = std::string(option_part.substr(slash + 1));
    }
    // Runs after the blanks around the option are trimmed, so a tab between keyword and option
    // passes while one inside a name is refused. Values are not checked here.
    for (const std::string* name : {&s->keyword, &s->option, &s->text})
      for (char c : *name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          *error = "line " + std::to_string(line_) + ": a control byte in the name of *" +
                   Printable(s->keyword);
          return false;
        }
    if (colon == std::string_view::npos) return true;  // a keyword without value
    // Counted in the whole text and not in the line, because a quoted value may go on beyond the
    // line.
    size_t v = start + colon + 1;  // text_ offset after ':'
    while (v < text_.size() && (text_[v] == ' ' || text_[v] == '\t')) ++v;
    if (v < text_.size() && text_[v] == '"') {
      // A quoted value runs to the next quote, over line ends.
      const size_t close = text_.find('"', v + 1);
      if (close == std::string_view::npos) {
        *error = "line " + std::to_string(line_) + ": a quoted value is not closed";
        return false;
      }
      // A line of the value that reads as a statement (*End, or a main
      // keyword with its colon) is the next statement: the value was left
      // open and would swallow it.
      for (size_t k = text_.find('\n', v + 1); k < close; k = text_.find('\n', k + 1))
        if (ReadsAsStatement(text_.substr(k + 1, LineEnd(k + 1) - (k + 1)))) {
          *error = "line " + std::to_string(line_) + ": the quoted value of *" + s->keyword +
                   (s->option.empty() ? "" : " " + s->option) + " is not closed";
          return false;
        }
      // Keeps the line numbers of later statements right; s->line still names the first line.
      for (size_t k = v + 1; k < close; ++k)
        if (text_[k] == '\n') ++line_;
      s->value = std::string(text_.substr(v + 1, close - v - 1));
      s->quoted = true;
      // Whatever follows the closing quote on its line is skipped.
      pos_ = Skip(LineEnd(close + 1));
      return true;
    }
    const size_t eol = LineEnd(v);
    s->value = std::string(text_.substr(v, eol - v));
    while (!s->value.empty() && (s->value.back() == ' ' || s->value.back() == '\t'))
      s->value.pop_back();
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t line_ = 0;
};

// The options that count as "off" where a constraint names a feature without an option.
bool Off(std::string_view option) {
  return option == "None" || option == "False" || option == "Off";
}

// Whether the options of `chosen` (each feature's option, by index in
// ppd.features) forbid `option` of feature `index`.
bool Forbidden(const Ppd& ppd, const std::vector<std::string>& chosen, size_t index,
               std::string_view option) {
  // Constraints work one way here: the choice for feature1 rules out options of feature2, not the
  // reverse.
  for (const PpdConstraint& c : ppd.constraints) {
    if (c.feature2 != ppd.features[index].keyword) continue;
    // A named option2 must be the option asked about; without one, the constraint covers whatever
    // is not off.
    if (!c.option2.empty() ? c.option2 != option : Off(option)) continue;
    for (size_t i = 0; i < ppd.features.size(); ++i) {
      if (i == index || ppd.features[i].keyword != c.feature1) continue;
      // With "*Duplex *InputSlot Envelope", option1 is empty, so a chosen Duplex other than None,
      // False or Off forbids Envelope.
      if (!c.option1.empty() ? chosen[i] == c.option1 : !Off(chosen[i])) return true;
    }
  }
  return false;
}

// Defaults that the constraints forbid together are settled: a feature
// whose default another's forbids takes its first option that nothing
// forbids, in the PPD's order, pass after pass until nothing changes (at
// most six passes; a conflict no option resolves stays).
void SettleDefaults(Ppd* ppd) {
  std::vector<std::string> chosen;
  for (const PpdFeature& f : ppd->features) chosen.push_back(f.default_option);
  for (int pass = 0; pass < 6; ++pass) {
    bool changed = false;
    for (size_t i = 0; i < ppd->features.size(); ++i) {
      if (!Forbidden(*ppd, chosen, i, chosen[i])) continue;
      for (const PpdOption& o : ppd->features[i].options)
        if (!Forbidden(*ppd, chosen, i, o.keyword)) {
          // Written at once, so features later in the same pass are judged against the new choice.
          chosen[i] = o.keyword;
          changed = true;
          break;
        }
    }
    if (!changed) break;
  }
  for (size_t i = 0; i < ppd->features.size(); ++i) ppd->features[i].default_option = chosen[i];
}

// Takes off one outer pair of parentheses: "(Model 5)" becomes "Model 5"; other text is returned
// as it is.
std::string Unparen(const std::string& product) {
  if (product.size() >= 2 && product.front() == '(' && product.back() == ')')
    return product.substr(1, product.size() - 2);
  return product;
}

}  // namespace

std::optional<Ppd> ParsePpd(std::string_view text, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  // Must start empty: after the loop, a text in *error is what tells a failed read from the end of
  // the PPD.
  error->clear();
  if (text.size() > kMaxPpdBytes) {
    *error = "the PPD is larger than " + std::to_string(kMaxPpdBytes) + " bytes";
    return std::nullopt;
  }
  if (text.substr(0, 11) != "*PPD-Adobe:") {
    *error = "not a PPD: it does not begin with *PPD-Adobe";
    return std::nullopt;
  }
  Ppd ppd;
  Reader reader(text);
  Statement s;
  // Points into ppd.features. It stays good because a feature is added only while none is open, so
  // the vector cannot grow under it.
  PpdFeature* open = nullptr;
  bool installable = false;
  std::vector<std::pair<std::string, std::string>> defaults;
  std::vector<std::pair<std::string, std::pair<double, std::string>>> orders;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(s.line) + ": " + why;
    return std::nullopt;
  };
  while (reader.Next(&s, error)) {
    const std::string& k = s.keyword;
    if (k == "OpenUI" || k == "JCLOpenUI") {
      if (open != nullptr) return fail("*OpenUI inside *OpenUI " + open->keyword);
      if (s.option.size() < 2 || s.option[0] != '*') return fail("*OpenUI needs a *Feature");
      PpdFeature f;
      f.keyword = s.option.substr(1);
      f.text = s.text.empty() ? f.keyword : s.text;
      f.ui = s.value;
      f.installable = installable;
      f.jcl = k == "JCLOpenUI";
      if (ppd.Find(f.keyword) != nullptr) return fail("feature " + f.keyword + " opened twice");
      ppd.features.push_back(std::move(f));
      open = &ppd.features.back();
    } else if (k == "CloseUI" || k == "JCLCloseUI") {
      if (open == nullptr || s.value != "*" + open->keyword)
        return fail("*CloseUI does not close the open feature");
      // Together with the check for an unclosed feature, this ensures at least one option in each
      // feature, which the default's fallback to options.front() relies on.
      if (open->options.empty()) return fail("feature " + open->keyword + " has no option");
      open = nullptr;
    } else if (k == "OpenGroup") {
      // Compares the beginning only, so a translation after the name, as in
      // "InstallableOptions/Options Installed", does no harm.
      installable = s.value.rfind("InstallableOptions", 0) == 0;
    } else if (k == "CloseGroup") {
      installable = false;
    } else if (k == "Product") {
      ppd.product = s.value;
    } else if (k == "ModelName") {
      ppd.model_name = s.value;
    } else if (k == "NickName") {
      ppd.nickname = s.value;
    } else if (k == "PCFileName") {
      ppd.pc_file_name = s.value;
    } else if (k == "ColorDevice") {
      ppd.color = s.value == "True";
    } else if (k == "LanguageLevel") {
      // Anything but 1 or 3 counts as level 2.
      ppd.language_level = s.value == "1" ? 1 : s.value == "3" ? 3 : 2;
    } else if (k == "JCLBegin" || k == "JCLToPSInterpreter" || k == "JCLEnd") {
      std::string decoded;
      if (!DecodeHex(s.value, &decoded)) return fail("bad hexadecimal bytes in *" + k);
      (k == "JCLBegin" ? ppd.jcl_begin : k == "JCLEnd" ? ppd.jcl_end : ppd.jcl_to_ps) = decoded;
    } else if (k == "UIConstraints") {
      std::istringstream words(s.value);
      std::vector<std::string> w(std::istream_iterator<std::string>{words},
                                 std::istream_iterator<std::string>{});
      PpdConstraint c;
      size_t i = 0;
      // Takes a *Feature and, if the next word has no asterisk, its option. "*Duplex *InputSlot
      // Envelope" gives Duplex with an empty option, then InputSlot with Envelope; words left over
      // refuse the line.
      auto feature = [&](std::string* f, std::string* o) {
        if (i >= w.size() || w[i].size() < 2 || w[i][0] != '*') return false;
        *f = w[i++].substr(1);
        if (i < w.size() && w[i][0] != '*') *o = w[i++];
        return true;
      };
      if (!feature(&c.feature1, &c.option1) || !feature(&c.feature2, &c.option2) || i != w.size())
        return fail("*UIConstraints needs two features");
      ppd.constraints.push_back(std::move(c));
    } else if (k == "OrderDependency") {
      std::istringstream words(s.value);
      double order = 0;
      std::string section, feature;
      if (!(words >> order >> section >> feature) || feature.size() < 2 || feature[0] != '*')
        return fail("*OrderDependency needs a number, a section and a *Feature");
      orders.push_back({feature.substr(1), {order, section}});
    } else if (k == "PaperDimension" || k == "ImageableArea") {
      const bool dimension = k == "PaperDimension";
      float values[4] = {};
      if (!Numbers(s.value, values, dimension ? 2 : 4)) return fail("*" + k + " needs numbers");
      PpdPaper* paper = nullptr;
      // Both statements of a paper fill one entry, whichever comes first.
      for (PpdPaper& p : ppd.papers)
        if (p.keyword == s.option) paper = &p;
      if (paper == nullptr) {
        ppd.papers.push_back({s.option, {}, {}});
        paper = &ppd.papers.back();
      }
      if (dimension)
        paper->size = {values[0], values[1]};
      else
        paper->imageable = {values[0], values[1], values[2], values[3]};
    } else if (k.rfind("Default", 0) == 0 && k.size() > 7) {
      // *DefaultPageSize is kept as PageSize. Names that match no feature drop out when the list
      // is applied.
      defaults.push_back({k.substr(7), s.value});
    } else if (open != nullptr && k == open->keyword) {
      if (s.option.empty()) return fail("an option of " + k + " without a keyword");
      if (open->Find(s.option) != nullptr) return fail("option " + s.option + " given twice");
      open->options.push_back({s.option, s.text.empty() ? s.option : s.text, s.value});
    }
  }
  // Next answers false for the end of the text and for an error alike.
  if (!error->empty()) return std::nullopt;
  if (open != nullptr) {
    *error = "feature " + open->keyword + " is never closed";
    return std::nullopt;
  }
  // Applied in the order read, so the last default given for a feature wins.
  for (auto& [feature, value] : defaults)
    for (PpdFeature& f : ppd.features)
      if (f.keyword == feature) f.default_option = value;
  for (auto& [feature, order] : orders)
    for (PpdFeature& f : ppd.features)
      if (f.keyword == feature) {
        f.order = order.first;
        f.section = order.second;
      }
  // A default that is absent or names no option becomes the first option. SettleDefaults therefore
  // starts from options that exist.
  for (PpdFeature& f : ppd.features)
    if (f.Find(f.default_option) == nullptr) f.default_option = f.options.front().keyword;
  SettleDefaults(&ppd);
  ppd.product = Unparen(ppd.product);
  return ppd;
}

std::optional<Ppd> LoadPpd(const std::string& host_path, std::string* error) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot open the PPD " + host_path;
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  // The last, short block makes read() fail but still leaves bytes, which gcount() reports.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    // Stops soon after the limit, and ParsePpd then refuses the text for its size.
    if (text.size() > kMaxPpdBytes) break;
  }
  return ParsePpd(text, error);
}

std::shared_ptr<const Ppd> SharedPpd(const std::string& host_path, std::string* error) {
  // The size and time of change are those seen before the file was read; a file changed during the
  // read then no longer matches and is read again.
  struct Entry {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type changed;
    std::shared_ptr<const Ppd> ppd;
  };
  static std::mutex lock;
  static std::map<std::string, Entry> cache;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(host_path, ec);
  // Not asked after a failed file_size, since a success here would clear `ec` and hide that
  // failure.
  const std::filesystem::file_time_type changed =
      ec ? std::filesystem::file_time_type() : std::filesystem::last_write_time(host_path, ec);
  if (!ec) {
    std::lock_guard hold(lock);
    auto found = cache.find(host_path);
    if (found != cache.end() && found->second.size == size && found->second.changed == changed)
      return found->second.ppd;
  }
  // Read outside the lock, so a slow file holds up no other caller. Two threads may parse the same
  // file at once, and the later result stays in the cache.
  std::optional<Ppd> ppd = LoadPpd(host_path, error);
  if (!ppd) return nullptr;
  auto shared = std::make_shared<const Ppd>(std::move(*ppd));
  if (!ec) {
    std::lock_guard hold(lock);
    // Replaces an outdated entry; callers still holding the earlier Ppd keep it alive through
    // their own pointers.
    cache[host_path] = Entry{size, changed, shared};
  }
  return shared;
}

}  // namespace pscore
