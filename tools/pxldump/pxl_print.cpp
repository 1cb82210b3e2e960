// Readable form of tokens: one line per token.
#include "pxl_reader.h"
#include "pxl_tables.h"

#include <cmath>
#include <cstdio>

namespace pxl {
namespace {

// Arrays longer than this show their first elements and their length.
constexpr std::size_t kShownElements = 24;

// Whole-number element types have at most 32 bits, so the cast to long long loses nothing; reals
// print with %g, at most six significant digits.
std::string Number(double d, Elem e) {
  char buf[32];
  if (e == Elem::Real32) {
    std::snprintf(buf, sizeof buf, "%g", d);
  } else {
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
  }
  return buf;
}

// Quotes and backslashes count as not text because FormatValue puts the characters between quotes
// without escaping them. An empty array is not text either and prints as "[]".
bool IsText(const Value& v) {
  if (v.shape != Shape::Array || v.elem != Elem::UByte || v.items.empty()) return false;
  for (double d : v.items) {
    if (d < 0x20 || d > 0x7E || d == '"' || d == '\\') return false;
  }
  return true;
}

// The loop variable is unsigned so that bytes from 0x80 up format as two hex digits; a tab becomes
// \x09.
std::string Escaped(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

// An enumeration name replaces type and number for a single ubyte scalar. A value missing from the
// attribute's list falls through and prints as a typed number.
std::string FormatValue(std::uint16_t attributeId, const Value& value) {
  if (value.shape == Shape::Scalar && value.elem == Elem::UByte && value.items.size() == 1) {
    for (const EnumName& e : EnumNames(attributeId)) {
      if (e.value == value.items[0]) return e.name;
    }
  }
  std::string s = TypeName(value.shape, value.elem);
  if (IsText(value)) return s + "\"" + value.Text() + "\"";
  bool array = value.shape == Shape::Array;
  s += array ? "[" : "(";
  // Only arrays are cut: one of 30 elements shows 24 and then ",...(30)".
  std::size_t shown = array ? std::min(value.items.size(), kShownElements) : value.items.size();
  for (std::size_t i = 0; i < shown; ++i) {
    if (i) s += ",";
    s += Number(value.items[i], value.elem);
  }
  if (shown < value.items.size()) s += ",...(" + std::to_string(value.items.size()) + ")";
  s += array ? "]" : ")";
  return s;
}

std::string FormatToken(const Token& token) {
  switch (token.kind) {
    case TokenKind::Uel:
      return "UEL";
    case TokenKind::PjlLine:
      return "PJL " + Escaped(token.text);
    case TokenKind::StreamHeader:
      return "HEADER " + Escaped(token.text);
    case TokenKind::Operator:
      break;
  }
  const char* name = OperatorName(token.op);
  std::string s = name ? name : "?";
  for (const Attribute& a : token.attributes) {
    const char* an = AttributeName(a.id);
    // Declared outside the if because `an` may still point into it when the name is appended
    // below.
    char unknown[16];
    if (!an) {
      std::snprintf(unknown, sizeof unknown, "attr%u", a.id);
      an = unknown;
    }
    s += " ";
    s += an;
    s += "=";
    s += FormatValue(a.id, a.value);
  }
  if (token.hasData) s += " <data " + std::to_string(token.dataLength) + ">";
  return s;
}

std::vector<std::string> FormatOperators(const Job& job) {
  std::vector<std::string> out;
  for (const Token& t : job.tokens) {
    if (t.kind == TokenKind::Operator) out.push_back(FormatToken(t));
  }
  return out;
}

}  // namespace pxl
