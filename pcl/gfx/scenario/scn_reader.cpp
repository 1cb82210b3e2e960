/*
 * Turns scenario text into a list of calls, stopping at the first line it cannot accept. scn_Parse
 * cuts the bytes into lines, strips comments and skips blanks; ParseLine then picks the call by
 * its first word and checks its arguments through Number, PaperOf and Rest. The words are views
 * into the caller's bytes, so whatever a call keeps is copied into it.
 */
#include "scn_reader.h"

#include <charconv>
#include <string_view>

namespace {

constexpr std::size_t kMaxLine = 512;
constexpr std::size_t kMaxCalls = 100000;

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Takes decimal, or hex after a lower-case "0x", and requires the whole word to be used: "12a"
// stops at the 'a' and is refused, as is a bare "0x". `low` and `high` are both allowed values,
// and `*value` is untouched on failure.
bool Number(std::string_view word, long low, long high, long* value) {
  const bool hex = word.starts_with("0x");
  const char* first = word.data() + (hex ? 2 : 0);
  const char* last = word.data() + word.size();
  long v = 0;
  auto [end, ec] = std::from_chars(first, last, v, hex ? 16 : 10);
  if (first == last || ec != std::errc() || end != last || v < low || v > high) return false;
  *value = v;
  return true;
}

bool PaperOf(std::string_view word, ScnPaper* paper) {
  if (word == "A4")
    *paper = ScnPaper::A4;
  else if (word == "Letter")
    *paper = ScnPaper::Letter;
  else if (word == "Legal")
    *paper = ScnPaper::Legal;
  else
    return false;
  return true;
}

// The rest of the line after the first word, as UTF-16 (ASCII only).
bool Rest(std::string_view line, std::string_view first, std::u16string* text) {
  // `first` is the line's first word, so its first occurrence is the call name itself even when
  // the document name repeats it. Blanks inside the name are kept, those around it dropped.
  std::size_t at = line.find(first) + first.size();
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  std::string_view rest = line.substr(at);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  text->clear();
  for (char c : rest) {
    // Also refuses a tab inside the name; the casts keep bytes above 0x7F from comparing as
    // negative where char is signed.
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    text->push_back(static_cast<char16_t>(c));
  }
  return text->size() <= 260;
}

// `line` must hold at least one word, since w[0] is read unchecked; scn_Parse skips blank lines
// first. On false, `call` may be partly filled and `why` holds the reason.
bool ParseLine(std::string_view line, ScnCall* call, std::string* why) {
  std::vector<std::string_view> w = Words(line);
  const std::string_view op = w[0];
  // `n` includes the call name, so count(3) means two arguments, and the message says 2.
  auto count = [&](std::size_t n) {
    if (w.size() == n) return true;
    *why = std::string(op) + " takes " + std::to_string(n - 1) + " arguments";
    return false;
  };
  if (op == "Setting") {
    call->op = ScnOp::Setting;
    if (!count(3)) return false;
    if (!Number(w[1], 1, 0xFFFF, &call->numbers[0]) ||
        !Number(w[2], -2147483647L, 4294967295L, &call->numbers[1])) {
      *why = "Setting needs a DDMID and a number";
      return false;
    }
    return true;
  }
  if (op == "Paper") {
    call->op = ScnOp::Paper;
    if (!count(2)) return false;
    if (!PaperOf(w[1], &call->paper)) {
      *why = "unknown paper";
      return false;
    }
    return true;
  }
  if (op == "StartDoc") {
    call->op = ScnOp::StartDoc;
    if (!Rest(line, op, &call->text)) {
      *why = "document name of printable ASCII, at most 260 characters";
      return false;
    }
    return true;
  }
  if (op == "StartPage" || op == "SendPage") {
    call->op = op == "StartPage" ? ScnOp::StartPage : ScnOp::SendPage;
    return count(1);
  }
  if (op == "EndDoc") {
    call->op = ScnOp::EndDoc;
    // Any other second word falls through to count(1), which refuses it.
    if (w.size() == 2 && w[1] == "abort") {
      call->op = ScnOp::AbortDoc;
      return true;
    }
    return count(1);
  }
  if (op == "ResetPDEV") {
    call->op = ScnOp::ResetPdev;
    if (!count(3)) return false;
    if (!PaperOf(w[1], &call->paper) || !Number(w[2], 1, 2, &call->numbers[0])) {
      *why = "ResetPDEV needs a paper and an orientation 1 or 2";
      return false;
    }
    return true;
  }
  if (op == "FaxList") {
    call->op = ScnOp::FaxList;
    if (!count(2)) return false;
    if (!Number(w[1], 1, 86, &call->numbers[0])) {
      *why = "FaxList takes 1 to 86 destinations";
      return false;
    }
    return true;
  }
  if (op == "Rect") {
    call->op = ScnOp::Rect;
    // 7 words are the name, four corners, "gray" and a level; 9 are the same with "rgb" and three
    // levels.
    if (w.size() != 7 && w.size() != 9) {
      *why = "Rect takes four corners and a colour";
      return false;
    }
    for (int i = 0; i < 4; ++i) {
      if (!Number(w[1 + i], 0, 1000000, &call->numbers[i])) {
        *why = "Rect corners are numbers from 0 to 1000000";
        return false;
      }
    }
    long c[3] = {};
    if (w[5] == "gray" && w.size() == 7 && Number(w[6], 0, 255, &c[0])) {
      call->color = false;
      // All three components get the level, so a reader may take the gray from rgb[0].
      call->rgb[0] = call->rgb[1] = call->rgb[2] = static_cast<std::uint8_t>(c[0]);
      return true;
    }
    if (w[5] == "rgb" && w.size() == 9 && Number(w[6], 0, 255, &c[0]) &&
        Number(w[7], 0, 255, &c[1]) && Number(w[8], 0, 255, &c[2])) {
      call->color = true;
      for (int i = 0; i < 3; ++i) call->rgb[i] = static_cast<std::uint8_t>(c[i]);
      return true;
    }
    *why = "Rect colour is \"gray N\" or \"rgb R G B\"";
    return false;
  }
  *why = "unknown call " + std::string(op);
  return false;
}

}  // namespace

bool scn_Parse(std::span<const std::uint8_t> bytes, Scenario* out, std::string* error) {
  if (!out) return false;
  std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  int number = 0;
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(at, end - at);
    // For a last line without a newline this lands one past the size, which ends the loop.
    at = end + 1;
    // Counted before blank and comment lines are skipped, so reported numbers match the text.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    auto fail = [&](const std::string& why) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    // Measured after the comment and carriage return are cut, so a long comment does not count
    // against the limit.
    if (line.size() > kMaxLine) return fail("line too long");
    if (Words(line).empty()) continue;
    // `out` is not cleared at the start, so calls it already held count too.
    if (out->calls.size() >= kMaxCalls) return fail("too many calls");
    ScnCall call;
    call.line = number;
    std::string why;
    if (!ParseLine(line, &call, &why)) return fail(why);
    out->calls.push_back(std::move(call));
  }
  return true;
}
