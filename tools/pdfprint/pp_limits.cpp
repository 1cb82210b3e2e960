#include "pp_limits.h"

#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Parser.h>
#include <Stream.h>
#include <XRef.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// An object by number and generation; pages, whose resources are not
// objects of their own, go by their negative page number.
using Key = std::pair<int, int>;
constexpr Key kNoKey{0, -1};

// Most operands an operator takes; more are dropped, as the interpreter
// drops them.
constexpr size_t kMaxOperands = 33;

// What drawing something asks: counted in doubles, which hold every count
// up to the limits exactly and saturate past them instead of wrapping.
struct Work {
  double ops = 0;
  double bytes = 0;       // decoded bytes of content streams read
  double imageBytes = 0;  // decoded bytes of images drawn
  double vertices = 0;    // shading mesh vertices
  int depth = 0;          // deepest nesting of saved states below the start

  // Adds `times` drawings of `w`, each begun `at` saves deep.
  void Add(const Work& w, double times = 1, int at = 0) {
    if (times <= 0) return;
    ops += w.ops * times;
    bytes += w.bytes * times;
    imageBytes += w.imageBytes * times;
    vertices += w.vertices * times;
    depth = std::max(depth, at + w.depth);
  }
  bool Over() const {
    return ops > kMaxPageOperators || bytes > kMaxContentBytes || imageBytes > kMaxImageBytes ||
           vertices > kMaxMeshVertices;
  }
};

// An upright rectangle; empty when x0 > x1.
struct Box {
  double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
  bool Empty() const { return !(x0 <= x1 && y0 <= y1); }
  void Add(double x, double y) {
    if (Empty()) {
      x0 = x1 = x;
      y0 = y1 = y;
    } else {
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  Box Meet(const Box& other) const {
    Box b{std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
          std::min(y1, other.y1)};
    return b;
  }
};

using Matrix = std::array<double, 6>;
constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

Matrix Times(const Matrix& a, const Matrix& b) {  // a, then b
  return {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
          a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
          a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
}

void Apply(const Matrix& m, double x, double y, double& ox, double& oy) {
  ox = m[0] * x + m[2] * y + m[4];
  oy = m[1] * x + m[3] * y + m[5];
}

double Number(const Object& o, double otherwise = 0) { return o.isNum() ? o.getNum() : otherwise; }

bool IsTrue(const Object& o) { return o.isBool() && o.getBool(); }

bool IsInt(const Object& o, int value) { return o.isInt() && o.getInt() == value; }

Matrix MatrixOf(const Object& array) {
  Matrix m = kIdentity;
  if (!array.isArray() || array.arrayGetLength() != 6) return m;
  for (int i = 0; i < 6; ++i) m[static_cast<size_t>(i)] = Number(array.arrayGet(i));
  return m;
}

Box BoxOf(const Object& array) {
  Box b;
  if (!array.isArray() || array.arrayGetLength() != 4) return b;
  b.Add(Number(array.arrayGet(0)), Number(array.arrayGet(1)));
  b.Add(Number(array.arrayGet(2)), Number(array.arrayGet(3)));
  return b;
}

// Decoded bytes of a stream, counted until they pass `budget`.
double DecodedBytes(Stream* stream, double budget) {
  double total = 0;
  stream->reset();
  std::array<unsigned char, 4096> buffer;
  while (total <= budget) {
    const int got = stream->doGetChars(static_cast<int>(buffer.size()), buffer.data());
    if (got <= 0) break;
    total += got;
  }
  stream->close();
  return total;
}

// The decoded bytes of a content, a stream or an array of streams read as
// one, a byte at a time: the stream being read stands exactly at the next
// byte, so that an inline image's data is read from it as the
// interpreter reads it.
class Reader {
 public:
  Reader(XRef* xref, Object& content) : xref_(xref), content_(content.copy()) {
    if (content_.isStream()) {
      current_ = content_.copy();
      current_.streamReset();
    } else {
      Advance();
    }
  }
  ~Reader() {
    if (current_.isStream()) current_.streamClose();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  int Get() {
    int c = pending_;
    pending_ = kNone;
    if (c == kNone) c = Fetch();
    if (record_ != nullptr && c != EOF) *record_ += static_cast<char>(c);
    return c;
  }
  int Peek() {
    if (pending_ == kNone) pending_ = Fetch();
    return pending_;
  }
  // Keeps the bytes read from now on in `*bytes` (none: no longer).
  void Record(std::string* bytes) { record_ = bytes; }
  // Takes the byte looked at, if any (kept when bytes are kept).
  void Skip() {
    if (record_ != nullptr && pending_ >= 0) *record_ += static_cast<char>(pending_);
    pending_ = kNone;
  }
  // The stream being read, at the next byte; none past the end.
  Stream* Current() {
    if (pending_ != kNone) return nullptr;
    return current_.isStream() ? current_.getStream() : nullptr;
  }

 private:
  static constexpr int kNone = -2;
  int Fetch() {
    while (current_.isStream()) {
      const int c = current_.getStream()->getChar();
      if (c != EOF) return c;
      current_.streamClose();
      current_ = Object();
      Advance();
    }
    return EOF;
  }
  void Advance() {
    while (content_.isArray() && next_ < content_.arrayGetLength()) {
      Object item = content_.arrayGet(next_++);
      if (item.isStream()) {
        current_ = std::move(item);
        current_.streamReset();
        return;
      }
    }
  }

  XRef* xref_;
  Object content_;
  Object current_;
  int next_ = 0;
  int pending_ = kNone;
  std::string* record_ = nullptr;
};

// A token of content, as the interpreter's lexer splits it.
struct Token {
  enum Kind {
    kEnd,
    kNumber,
    kName,
    kString,
    kKeyword,
    kOpenArray,
    kCloseArray,
    kOpenDict,
    kCloseDict,
    kOther
  };
  Kind kind = kEnd;
  double number = 0;
  bool integer = false;
  std::string text;  // a name's or a keyword's (at most 127 bytes, as the lexer keeps)
};

bool IsSpace(int c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
bool IsDelimiter(int c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == '/' || c == '%';
}
bool IsRegular(int c) { return c != EOF && !IsSpace(c) && !IsDelimiter(c); }
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr size_t kMaxTokenBytes = 127;

// The next token; the bytes of strings go to `counts` (how often each
// byte was shown), which is all the count needs of them.
void NextToken(Reader& in, Token& t, std::array<double, 256>& counts) {
  t.text.clear();
  t.integer = false;
  t.number = 0;
  int c;
  for (;;) {
    c = in.Get();
    if (c == EOF) {
      t.kind = Token::kEnd;
      return;
    }
    if (c == '%') {
      while (c != EOF && c != '\r' && c != '\n') c = in.Get();
      if (c == EOF) {
        t.kind = Token::kEnd;
        return;
      }
      continue;
    }
    if (!IsSpace(c)) break;
  }
  if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
    bool negative = false, real = c == '.';
    double value = 0, scale = 0.1;
    if (c == '-') negative = true;
    if (c >= '0' && c <= '9') value = c - '0';
    for (;;) {
      const int n = in.Peek();
      if (n >= '0' && n <= '9') {
        in.Skip();
        if (real) {
          value += (n - '0') * scale;
          scale /= 10;
        } else {
          value = value * 10 + (n - '0');
        }
      } else if (n == '.' && !real) {
        in.Skip();
        real = true;
      } else if (n == '-' && real) {
        in.Skip();  // a stray minus within a real is passed over
      } else {
        break;
      }
    }
    t.kind = Token::kNumber;
    t.number = negative ? -value : value;
    t.integer = !real && value <= 2147483647.0;
    return;
  }
  switch (c) {
    case '/': {
      t.kind = Token::kName;
      for (int n = in.Peek(); IsRegular(n); n = in.Peek()) {
        in.Skip();
        if (n == '#') {
          const int h1 = HexValue(in.Peek());
          if (h1 >= 0) {
            in.Skip();
            const int h2 = HexValue(in.Get());
            n = h1 * 16 + std::max(h2, 0);
          }
        }
        if (t.text.size() < kMaxTokenBytes) t.text += static_cast<char>(n);
      }
      return;
    }
    case '(': {
      t.kind = Token::kString;
      int depth = 1;
      for (;;) {
        int n = in.Get();
        if (n == EOF) return;
        if (n == '(') {
          ++depth;
        } else if (n == ')') {
          if (--depth == 0) return;
        } else if (n == '\\') {
          n = in.Get();
          if (n == EOF) return;
          if (n >= '0' && n <= '7') {
            int value = n - '0';
            for (int i = 0; i < 2 && in.Peek() >= '0' && in.Peek() <= '7'; ++i)
              value = value * 8 + (in.Get() - '0');
            n = value & 0xFF;
          } else if (n == '\r') {
            if (in.Peek() == '\n') in.Skip();
            continue;
          } else if (n == '\n') {
            continue;
          } else if (n == 'n') {
            n = '\n';
          } else if (n == 'r') {
            n = '\r';
          } else if (n == 't') {
            n = '\t';
          } else if (n == 'b') {
            n = '\b';
          } else if (n == 'f') {
            n = '\f';
          }
        }
        ++counts[static_cast<unsigned char>(n)];
      }
    }
    case '<': {
      if (in.Peek() == '<') {
        in.Skip();
        t.kind = Token::kOpenDict;
        return;
      }
      t.kind = Token::kString;
      int high = -1;
      for (int n = in.Get(); n != EOF && n != '>'; n = in.Get()) {
        const int v = HexValue(n);
        if (v < 0) continue;
        if (high < 0) {
          high = v;
        } else {
          ++counts[static_cast<unsigned char>(high * 16 + v)];
          high = -1;
        }
      }
      if (high >= 0) ++counts[static_cast<unsigned char>(high * 16)];
      return;
    }
    case '>':
      if (in.Peek() == '>') {
        in.Skip();
        t.kind = Token::kCloseDict;
      } else {
        t.kind = Token::kOther;  // a stray '>': an error, not an operator
      }
      return;
    case ')':
      t.kind = Token::kOther;
      return;
    case '[':
      t.kind = Token::kOpenArray;
      return;
    case ']':
      t.kind = Token::kCloseArray;
      return;
    case '{':
    case '}':
      t.kind = Token::kKeyword;
      t.text = static_cast<char>(c);
      return;
    default:
      break;
  }
  t.kind = Token::kKeyword;
  t.text = static_cast<char>(c);
  for (int n = in.Peek(); IsRegular(n); n = in.Peek()) {
    in.Skip();
    if (t.text.size() < kMaxTokenBytes) t.text += static_cast<char>(n);
  }
}

// An operand as the count keeps it.
struct Operand {
  enum Kind { kNumber, kName, kOther } kind = kOther;
  double number = 0;
  std::string name;
};

double Number(const Operand& o) { return o.kind == Operand::kNumber ? o.number : 0; }

// An operator of up to three bytes as one number, to tell operators apart
// quickly; 0 for longer ones.
constexpr std::uint32_t Code(std::string_view op) {
  if (op.size() > 3) return 0;
  std::uint32_t code = 0;
  for (size_t i = 0; i < op.size(); ++i)
    code |= std::uint32_t{static_cast<unsigned char>(op[i])} << (8 * i);
  return code;
}
consteval std::uint32_t Op(std::string_view op) { return Code(op); }

// The glyph drawings of a Type 3 font, found as the text shown needs them.
struct Glyphs {
  Object font;
  Key key;  // the font's object, or one made up for a font that is none
  std::array<std::string, 256> names;
  std::array<Work, 256> work;
  std::array<bool, 256> known{};
};

// The part of the graphics state the count follows.
struct State {
  Matrix ctm = kIdentity;
  std::string fillPattern, strokePattern;  // names; empty when not a pattern
  Glyphs* font = nullptr;                  // a Type 3 font, or none
};

class Walker {
 public:
  explicit Walker(PDFDoc* doc) : doc_(doc), xref_(doc->getXRef()) {}

  // The work of page `number` (1-based); Refused() says what made it
  // refused outright.
  Work PageWork(int number);
  const std::string& Refused() const { return refused_; }

 private:
  // A resource dictionary in effect, and what holds it.
  struct Scope {
    Object resources;
    Key owner;
  };
  // A drawing being walked: the scope that is its own (past the end when
  // it has no resources), and whether a name it looked up was found
  // outside it, which makes its work depend on where it is drawn, or
  // drew less than it would elsewhere because a drawing under way was
  // reached again.
  struct Frame {
    size_t scope;
    bool escaped = false;
    bool cut = false;
    long lookups = 0;
  };

  void Refuse(const std::string& what) {
    if (refused_.empty()) refused_ = what;
  }

  // `plain`: objects known to be of no interest, answered as null unread.
  Object Lookup(const char* category, const char* name, Key* ref, Key* owner = nullptr,
                const std::set<Key>* plain = nullptr);
  std::vector<Key> Chain() const {
    std::vector<Key> chain;
    for (const Scope& s : scopes_) chain.push_back(s.owner);
    return chain;
  }

  double Size(const Object& nf);
  Work Drawing(const Object& nf, const Object& resources, const Box& clip, int nesting,
               Key context = kNoKey);
  Work Walk(Object& content, const Box& clip, int nesting);
  void Operator(const char* op, const std::vector<Operand>& args,
                const std::array<double, 256>& counts, std::vector<State>& states, int& saves,
                Box& path, bool& patternText, const Box& clip, int nesting, Work& work);
  void Image(const Object& dict, Work& work, bool mask = false);
  void InlineImage(Reader& in, Work& work);
  void Shading(const Object& shading, const Object& nf, Work& work);
  void PatternFill(const std::string& name, const Box& region, int saves, int nesting, Work& work);
  void Text(const std::array<double, 256>& counts, Glyphs* font, int saves, int nesting,
            Work& work);
  Glyphs* Font(const char* name);
  int Components(const Object& space, int nesting = 0);
  void CheckFunctions(const Object& pageDict, const Object& annots);
  int FunctionDepth(const Object& nf, int budget);
  int ProgramDepth(Stream* program);

  PDFDoc* doc_;
  XRef* xref_;
  std::string refused_;
  std::vector<Scope> scopes_;
  std::vector<Frame> frames_;
  std::set<Key> drawing_;  // drawings under way: one that draws itself draws nothing
  std::map<Key, double> sizes_;
  // The work of drawings, by object and what lends it resources (a glyph's
  // font): those found not to depend on where they are drawn, the others
  // by the scopes around them; page contents that look nothing up.
  std::map<std::pair<Key, Key>, Work> alone_;
  std::map<std::tuple<Key, Key, std::vector<Key>>, Work> at_;
  std::map<Key, Work> pageContents_;
  std::map<std::pair<Key, std::vector<Key>>, std::unique_ptr<Glyphs>> fonts_;
  std::map<std::pair<Key, std::string>, std::unique_ptr<Glyphs>> directFonts_;
  // Fonts that are no Type 3 font: a page selects its fonts thousands of
  // times, and reading a font's object again at each costs more than the
  // page.
  std::set<Key> plainFonts_;
  // Objects looked into for functions, and the depth of the functions
  // measured: each once in the document.
  std::set<Key> searched_;
  std::map<Key, int> functionDepths_;
  std::set<Key> measuring_;  // functions being measured: one within itself is no deeper
};

Object Walker::Lookup(const char* category, const char* name, Key* ref, Key* owner,
                      const std::set<Key>* plain) {
  if (ref != nullptr) *ref = kNoKey;
  if (owner != nullptr) *owner = kNoKey;
  for (Frame& f : frames_) ++f.lookups;
  for (size_t i = scopes_.size(); i-- > 0;) {
    const Object& resources = scopes_[i].resources;
    if (!resources.isDict()) continue;
    const Object group = resources.dictLookup(category);
    if (!group.isDict()) continue;
    const Object& nf = group.dictLookupNF(name);
    if (nf.isNull()) continue;
    for (Frame& f : frames_)
      if (f.scope > i) f.escaped = true;
    if (ref != nullptr && nf.isRef()) *ref = {nf.getRefNum(), nf.getRefGen()};
    if (owner != nullptr) *owner = scopes_[i].owner;
    if (plain != nullptr && nf.isRef() && plain->contains({nf.getRefNum(), nf.getRefGen()}))
      return Object(objNull);
    return nf.fetch(xref_);
  }
  for (Frame& f : frames_) f.escaped = true;
  return Object(objNull);
}

// Decoded bytes of a content: a stream or an array of them, each stream
// measured once.
double Walker::Size(const Object& nf) {
  if (nf.isArray()) {
    double total = 0;
    for (int i = 0; i < nf.arrayGetLength() && total <= kMaxContentBytes; ++i)
      total += Size(nf.arrayGetNF(i));
    return total;
  }
  Key key = kNoKey;
  if (nf.isRef()) {
    key = {nf.getRefNum(), nf.getRefGen()};
    if (auto found = sizes_.find(key); found != sizes_.end()) return found->second;
  }
  const Object stream = nf.fetch(xref_);
  const double size = stream.isStream() ? DecodedBytes(stream.getStream(), kMaxContentBytes) : 0;
  if (key != kNoKey) sizes_[key] = size;
  return size;
}

// The work of one drawing of a form, pattern cell, glyph or appearance
// (`nf`, as its holder names it), walked in its own space within `clip`:
// each is walked once where it does not depend on the resources around it.
Work Walker::Drawing(const Object& nf, const Object& resources, const Box& clip, int nesting,
                     Key context) {
  if (nesting > kMaxNesting) {
    Refuse("drawings nested more than " + std::to_string(kMaxNesting) + " deep");
    return {};
  }
  Key key = kNoKey;
  if (nf.isRef()) {
    key = {nf.getRefNum(), nf.getRefGen()};
    if (drawing_.count(key) != 0) {
      for (Frame& f : frames_) f.cut = true;
      return {};
    }
    if (auto found = alone_.find({key, context}); found != alone_.end()) return found->second;
    if (auto found = at_.find({key, context, Chain()}); found != at_.end()) {
      for (Frame& f : frames_) f.escaped = true;
      return found->second;
    }
  }
  Object stream = nf.fetch(xref_);
  if (!stream.isStream()) return {};
  std::vector<Key> chain = key != kNoKey ? Chain() : std::vector<Key>{};
  const bool own = resources.isDict();
  // The resources are the drawing's own, or those of what lends them (a
  // glyph's font).
  if (own)
    scopes_.push_back({resources.copy(), context != kNoKey ? context
                                         : key != kNoKey   ? key
                                                           : Key{0, -2}});
  frames_.push_back({own ? scopes_.size() - 1 : scopes_.size()});
  if (key != kNoKey) drawing_.insert(key);

  Work work;
  work.bytes = Size(nf);
  if (!work.Over()) work.Add(Walk(stream, clip, nesting));

  if (key != kNoKey) drawing_.erase(key);
  const Frame frame = frames_.back();
  frames_.pop_back();
  if (own) scopes_.pop_back();
  // A drawing whose names were all found in its own resources is the same
  // wherever it is drawn.
  if (key != kNoKey && refused_.empty() && !frame.cut) {
    if (!frame.escaped)
      alone_[{key, context}] = work;
    else
      at_[{key, context, std::move(chain)}] = work;
  }
  return work;
}

// Runs a content's operators without drawing them. An operator is a
// keyword outside arrays and dictionaries, as the interpreter runs it;
// "n m R" is a reference, not an operator.
Work Walker::Walk(Object& content, const Box& clip, int nesting) {
  Work work;
  Reader in(xref_, content);
  Token t;
  std::vector<Operand> args;
  // Arrays and dictionaries open, and the objects held for the next
  // operator: in the operands kept, in the one being read.
  std::vector<Token::Kind> open;
  long kept = 0, reading = 0;
  std::array<double, 256> counts{};
  bool shown = false;  // whether counts holds a string's bytes
  int integers = 0;    // integers just before, for a reference
  std::vector<State> states(1);
  int saves = 0;
  Box path;
  bool patternText = false;
  // An operand read: kept as the interpreter keeps it, with what it holds,
  // or dropped, which the interpreter reports as an error each time: it
  // costs as much as an operator and is counted as one.
  const auto operand = [&](Operand o) {
    if (args.size() < kMaxOperands) {
      args.push_back(std::move(o));
      kept += reading;
    } else {
      ++work.ops;
    }
    reading = 0;
  };
  // One more object held (refused past the most).
  const auto hold = [&] {
    if (++reading + kept <= kMaxOperandObjects) return true;
    Refuse("one operator's operands hold more than " + std::to_string(kMaxOperandObjects) +
           " objects");
    return false;
  };
  for (NextToken(in, t, counts); t.kind != Token::kEnd; NextToken(in, t, counts)) {
    const int before = integers;
    integers = 0;
    bool runs = false;  // whether the token is an operator
    switch (t.kind) {
      case Token::kOpenArray:
      case Token::kOpenDict:
        if (open.size() >= static_cast<size_t>(kMaxOperandDepth)) {
          Refuse("operands nested more than " + std::to_string(kMaxOperandDepth) + " deep");
          break;
        }
        if (hold()) open.push_back(t.kind);
        break;
      case Token::kCloseArray:
      case Token::kCloseDict: {
        const Token::Kind opener =
            t.kind == Token::kCloseArray ? Token::kOpenArray : Token::kOpenDict;
        if (open.empty()) {
          runs = true;  // a stray closer is run as an operator
        } else if (open.back() == opener) {
          open.pop_back();
          if (open.empty()) operand({});
        } else {
          hold();  // one of the other kind is an element
        }
        break;
      }
      case Token::kNumber:
        if (!hold() || !open.empty()) break;
        operand({Operand::kNumber, t.number, {}});
        integers = t.integer ? std::min(before + 1, 2) : 0;
        break;
      case Token::kName:
        if (hold() && open.empty()) operand({Operand::kName, 0, t.text});
        break;
      case Token::kString:
        shown = true;
        if (hold() && open.empty()) operand({});
        break;
      case Token::kOther:
        if (hold() && open.empty()) operand({});
        break;
      case Token::kKeyword:
        if (!open.empty()) {
          hold();
        } else if ((t.text.size() >= 4 &&
                    (t.text == "true" || t.text == "false" || t.text == "null")) ||
                   (before == 2 && t.text.size() == 1 && t.text[0] == 'R')) {
          if (hold()) operand({});
        } else {
          runs = true;
        }
        break;
      case Token::kEnd:
        break;
    }
    if (!refused_.empty() || work.Over()) break;
    if (!runs) continue;
    kept = reading = 0;
    ++work.ops;
    if (t.kind != Token::kKeyword) {
      // A stray closer: an operator nobody knows.
    } else if (Code(t.text) == Op("BI")) {
      InlineImage(in, work);
    } else {
      Operator(t.text.c_str(), args, counts, states, saves, path, patternText, clip, nesting, work);
    }
    args.clear();
    if (shown) counts.fill(0);
    shown = false;
    if (work.Over() || !refused_.empty()) break;
  }
  return work;
}

void Walker::Operator(const char* op, const std::vector<Operand>& args,
                      const std::array<double, 256>& counts, std::vector<State>& states, int& saves,
                      Box& path, bool& patternText, const Box& clip, int nesting, Work& work) {
  State& state = states.back();
  const auto point = [&](size_t first) {
    if (args.size() < first + 2) return;
    double x, y;
    Apply(state.ctm, Number(args[first]), Number(args[first + 1]), x, y);
    path.Add(x, y);
  };
  const std::string_view name(op);
  const std::uint32_t code = Code(name);
  if (code == Op("q")) {
    ++saves;
    work.depth = std::max(work.depth, saves);
    if (states.size() <= kMaxSaveDepth + 1) states.push_back(states.back());
  } else if (code == Op("Q")) {
    if (saves > 0) {
      --saves;
      if (states.size() > 1) states.pop_back();
    }
  } else if (code == Op("cm")) {
    if (args.size() == 6) {
      Matrix m;
      for (size_t i = 0; i < 6; ++i) m[i] = Number(args[i]);
      state.ctm = Times(m, state.ctm);
    }
  } else if (code == Op("m") || code == Op("l")) {
    point(args.size() >= 2 ? args.size() - 2 : 0);
  } else if (code == Op("c") || code == Op("v") || code == Op("y")) {
    for (size_t i = 0; i + 1 < args.size(); i += 2) point(i);
  } else if (code == Op("re")) {
    if (args.size() == 4) {
      const double x = Number(args[0]), y = Number(args[1]);
      const double w = Number(args[2]), h = Number(args[3]);
      for (const auto& [px, py] : {std::pair{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}) {
        double dx, dy;
        Apply(state.ctm, px, py, dx, dy);
        path.Add(dx, dy);
      }
    }
  } else if (code == Op("f") || code == Op("F") || code == Op("f*") || code == Op("B") ||
             code == Op("B*") || code == Op("b") || code == Op("b*") || code == Op("S") ||
             code == Op("s") || code == Op("n")) {
    const bool fills = code != Op("S") && code != Op("s") && code != Op("n");
    const bool strokes = name[0] == 'B' || name[0] == 'b' || name[0] == 'S' || name[0] == 's';
    if (fills && !state.fillPattern.empty())
      PatternFill(state.fillPattern, path.Meet(clip), saves, nesting, work);
    if (strokes && !state.strokePattern.empty())
      PatternFill(state.strokePattern, path.Meet(clip), saves, nesting, work);
    path = Box{};
  } else if (code == Op("scn") || code == Op("SCN")) {
    std::string pattern;
    if (!args.empty() && args.back().kind == Operand::kName) pattern = args.back().name;
    (code == Op("scn") ? state.fillPattern : state.strokePattern) = pattern;
  } else if (code == Op("sc") || code == Op("g") || code == Op("rg") || code == Op("k") ||
             code == Op("cs")) {
    state.fillPattern.clear();
  } else if (code == Op("SC") || code == Op("G") || code == Op("RG") || code == Op("K") ||
             code == Op("CS")) {
    state.strokePattern.clear();
  } else if (code == Op("sh")) {
    if (args.size() == 1 && args[0].kind == Operand::kName) {
      Key key;
      const Object shading = Lookup("Shading", args[0].name.c_str(), &key);
      Shading(shading, key != kNoKey ? Object(Ref{key.first, key.second}) : Object(objNull), work);
    }
  } else if (code == Op("Do")) {
    if (args.size() >= 1 && args.back().kind == Operand::kName) {
      Key key;
      const Object xobject = Lookup("XObject", args.back().name.c_str(), &key);
      if (!xobject.isStream()) return;
      const Object kind = xobject.streamGetDict()->lookup("Subtype");
      if (kind.isName("Image")) {
        Image(xobject, work);
      } else if (kind.isName("Form") && key != kNoKey) {
        Dict* dict = xobject.streamGetDict();
        work.Add(Drawing(Object(Ref{key.first, key.second}), dict->lookup("Resources"),
                         BoxOf(dict->lookup("BBox")), nesting + 1),
                 1, saves + 1);
      }
    }
  } else if (code == Op("gs")) {
    if (args.size() == 1 && args[0].kind == Operand::kName) {
      const Object gs = Lookup("ExtGState", args[0].name.c_str(), nullptr);
      const Object mask = gs.isDict() ? gs.dictLookup("SMask") : Object(objNull);
      if (mask.isDict()) {
        const Object& group = mask.dictLookupNF("G");
        const Object form = group.fetch(xref_);
        if (form.isStream()) {
          Dict* dict = form.streamGetDict();
          work.Add(
              Drawing(group, dict->lookup("Resources"), BoxOf(dict->lookup("BBox")), nesting + 1),
              1, saves + 1);
        }
      }
    }
  } else if (code == Op("Tf")) {
    state.font =
        args.size() == 2 && args[0].kind == Operand::kName ? Font(args[0].name.c_str()) : nullptr;
  } else if (code == Op("Tj") || code == Op("TJ") || code == Op("'") || code == Op("\"")) {
    // Each byte shown is a glyph (or half of one) drawn, or sent as text
    // on the vector roads, at about an operator's cost: counted as one.
    for (const double shown : counts) work.ops += shown;
    Text(counts, state.font, saves, nesting, work);
    if (!state.fillPattern.empty()) patternText = true;
  } else if (code == Op("ET")) {
    // Text shown in a pattern is filled with it once, through the glyphs.
    if (patternText && !state.fillPattern.empty())
      PatternFill(state.fillPattern, clip, saves, nesting, work);
    patternText = false;
  }
}

int Walker::Components(const Object& space, int nesting) {
  if (nesting > 8) return 4;
  if (space.isName()) {
    const std::string_view n = space.getName();
    if (n == "DeviceGray" || n == "G" || n == "CalGray" || n == "Indexed" || n == "I" ||
        n == "Pattern" || n == "Separation")
      return 1;
    if (n == "DeviceRGB" || n == "RGB" || n == "CalRGB" || n == "Lab") return 3;
    if (n == "DeviceCMYK" || n == "CMYK") return 4;
    return Components(Lookup("ColorSpace", space.getName(), nullptr), nesting + 1);
  }
  if (space.isArray() && space.arrayGetLength() >= 1) {
    const Object kind = space.arrayGet(0);
    if (kind.isName("Indexed") || kind.isName("I") || kind.isName("Separation") ||
        kind.isName("CalGray") || kind.isName("Pattern"))
      return 1;
    if (kind.isName("DeviceN") && space.arrayGetLength() >= 2) {
      const Object names = space.arrayGet(1);
      return names.isArray() ? std::clamp(names.arrayGetLength(), 1, 32) : 1;
    }
    if (kind.isName("ICCBased") && space.arrayGetLength() >= 2) {
      const Object profile = space.arrayGet(1);
      if (profile.isStream()) {
        const Object n = profile.streamGetDict()->lookup("N");
        if (n.isInt() && n.getInt() >= 1 && n.getInt() <= 4) return n.getInt();
      }
      return 3;
    }
    if (space.arrayGetLength() == 1) return Components(kind, nesting + 1);
  }
  return 3;
}

// An image's pixels are checked before any of its data is read; the bytes
// it decodes to are counted.
void Walker::Image(const Object& image, Work& work, bool mask) {
  Dict* dict = image.streamGetDict();
  const double width = Number(dict->lookup("Width")), height = Number(dict->lookup("Height"));
  if (width * height > kMaxImagePixels) {
    char line[96];
    std::snprintf(line, sizeof line, "an image of %.0f x %.0f pixels", width, height);
    return Refuse(line);
  }
  if (!(width > 0 && height > 0)) return;
  const bool stencil = mask || IsTrue(dict->lookup("ImageMask"));
  const int components = stencil ? 1 : Components(dict->lookup("ColorSpace"));
  const double bits =
      stencil ? 1 : std::clamp(Number(dict->lookup("BitsPerComponent"), 8), 1.0, 16.0);
  work.imageBytes += height * std::ceil(width * components * bits / 8);
  if (mask) return;
  for (const char* other : {"SMask", "Mask"}) {
    const Object m = dict->lookup(other);
    if (m.isStream()) Image(m, work, std::strcmp(other, "Mask") == 0);
  }
}

// An image within the content (BI ... ID data EI): its data is read as the
// interpreter reads an image it does not draw, so that the content goes on
// where it goes on for the interpreter.
void Walker::InlineImage(Reader& in, Work& work) {
  // The dictionary's bytes up to ID, read by the interpreter's own parser.
  std::string head;
  std::array<double, 256> ignored{};
  Token t;
  int open = 0;
  long objects = 0;  // held until ID, as the operands of an operator are
  in.Record(&head);
  for (NextToken(in, t, ignored); t.kind != Token::kEnd; NextToken(in, t, ignored)) {
    if (t.kind == Token::kOpenArray || t.kind == Token::kOpenDict) {
      if (++open > kMaxOperandDepth) {
        in.Record(nullptr);
        return Refuse("operands nested more than " + std::to_string(kMaxOperandDepth) + " deep");
      }
    }
    if ((t.kind == Token::kCloseArray || t.kind == Token::kCloseDict) && open > 0) {
      --open;
      continue;
    }
    if (open == 0 && t.kind == Token::kKeyword && t.text == "ID") break;
    if (++objects > kMaxOperandObjects) {
      in.Record(nullptr);
      return Refuse("one operator's operands hold more than " + std::to_string(kMaxOperandObjects) +
                    " objects");
    }
  }
  in.Record(nullptr);
  if (t.kind == Token::kEnd) return;
  in.Skip();  // the byte after ID
  head.resize(head.size() - 2);
  Object dict(new Dict(xref_));
  {
    Parser parser(xref_,
                  new MemStream(head.data(), 0, static_cast<Goffset>(head.size()), Object(objNull)),
                  false);
    for (Object obj = parser.getObj(); !obj.isEOF(); obj = parser.getObj()) {
      if (!obj.isName()) continue;
      std::string key = obj.getName();
      obj = parser.getObj();
      if (obj.isEOF() || obj.isError()) break;
      dict.dictAdd(key.c_str(), std::move(obj));
    }
  }
  const auto entry = [&](const char* shortName, const char* longName) {
    Object o = dict.dictLookup(shortName);
    if (o.isNull()) return dict.dictLookup(longName);
    return o;
  };
  const double width = Number(entry("W", "Width")), height = Number(entry("H", "Height"));
  if (width * height > kMaxImagePixels) {
    char line[96];
    std::snprintf(line, sizeof line, "an image of %.0f x %.0f pixels", width, height);
    return Refuse(line);
  }
  const bool stencil = IsTrue(entry("IM", "ImageMask"));
  const int components = stencil ? 1 : Components(entry("CS", "ColorSpace"));
  const double bits =
      stencil ? 1 : std::clamp(Number(entry("BPC", "BitsPerComponent"), 8), 1.0, 16.0);
  const double bytes =
      width > 0 && height > 0 ? height * std::ceil(width * components * bits / 8) : 0;
  work.imageBytes += bytes;

  Stream* current = in.Current();
  if (current == nullptr) return;
  Dict* owned = dict.getDict();
  Stream* str = new EmbedStream(current, dict.copy(), false, 0, true);
  str = str->addFilters(owned);
  str->reset();
  std::array<unsigned char, 4096> buffer;
  for (double left = bytes; left > 0;) {
    const int got =
        str->doGetChars(static_cast<int>(std::min<double>(left, buffer.size())), buffer.data());
    if (got <= 0) break;
    left -= got;
  }
  str->close();
  Stream* raw = str->getUndecodedStream();
  int c1 = raw->getChar(), c2 = raw->getChar();
  while (!(c1 == 'E' && c2 == 'I') && c2 != EOF) {
    c1 = c2;
    c2 = raw->getChar();
  }
  delete str;
}

// A shading's mesh is counted by its vertices, from the bytes it decodes
// to, before any is read into memory.
void Walker::Shading(const Object& shading, const Object& nf, Work& work) {
  if (!shading.isStream()) return;
  Dict* dict = shading.streamGetDict();
  const Object type = dict->lookup("ShadingType");
  if (!type.isInt() || type.getInt() < 4 || type.getInt() > 7) return;
  const double coordinate = Number(dict->lookup("BitsPerCoordinate"));
  const double component = Number(dict->lookup("BitsPerComponent"));
  const double flag = type.getInt() == 5 ? 0 : Number(dict->lookup("BitsPerFlag"));
  if (!(coordinate >= 1 && coordinate <= 32 && component >= 1 && component <= 16)) return;
  double bytes = 0;
  Key key = nf.isRef() ? Key{nf.getRefNum(), nf.getRefGen()} : kNoKey;
  if (auto found = sizes_.find(key); key != kNoKey && found != sizes_.end()) {
    bytes = found->second;
  } else {
    bytes = DecodedBytes(shading.getStream(), kMaxContentBytes);
    if (key != kNoKey) sizes_[key] = bytes;
  }
  work.bytes += bytes;
  // Triangles: a vertex is a flag, two coordinates and a colour of at
  // least one component; patches: every point is two coordinates.
  const double perVertex = type.getInt() <= 5 ? flag + 2 * coordinate + component : 2 * coordinate;
  work.vertices += std::floor(bytes * 8 / perVertex);
}

// A fill (or stroke) of `region` with the pattern `name`: a tiling pattern
// draws its cell once for every cell the region touches.
void Walker::PatternFill(const std::string& name, const Box& region, int saves, int nesting,
                         Work& work) {
  if (region.Empty()) return;
  Key key;
  const Object pattern = Lookup("Pattern", name.c_str(), &key);
  if (!pattern.isStream() && !pattern.isDict()) return;
  const auto entry = [&](const char* k) {
    return pattern.isStream() ? pattern.streamGetDict()->lookup(k) : pattern.dictLookup(k);
  };
  const Object type = entry("PatternType");
  if (IsInt(type, 2)) {
    const Object shadingNf = pattern.isStream()
                                 ? pattern.streamGetDict()->lookupNF("Shading").copy()
                                 : pattern.dictLookupNF("Shading").copy();
    return Shading(shadingNf.fetch(xref_), shadingNf, work);
  }
  if (!IsInt(type, 1) || !pattern.isStream() || key == kNoKey) return;
  const Matrix m = MatrixOf(entry("Matrix"));
  const double det = m[0] * m[3] - m[1] * m[2];
  const double xStep = std::fabs(Number(entry("XStep")));
  const double yStep = std::fabs(Number(entry("YStep")));
  const Box bbox = BoxOf(entry("BBox"));
  if (det == 0 || !std::isfinite(det) || !(xStep > 0) || !(yStep > 0) || bbox.Empty()) return;
  // The region in the pattern's space, and the cells that reach into it.
  const Matrix inverse{m[3] / det,
                       -m[1] / det,
                       -m[2] / det,
                       m[0] / det,
                       (m[2] * m[5] - m[3] * m[4]) / det,
                       (m[1] * m[4] - m[0] * m[5]) / det};
  Box inPattern;
  for (const auto& [x, y] : {std::pair{region.x0, region.y0},
                             {region.x1, region.y0},
                             {region.x0, region.y1},
                             {region.x1, region.y1}}) {
    double px, py;
    Apply(inverse, x, y, px, py);
    inPattern.Add(px, py);
  }
  const double columns = std::floor((inPattern.x1 - bbox.x0) / xStep) + 1 -
                         std::ceil((inPattern.x0 - bbox.x1) / xStep);
  const double rows = std::floor((inPattern.y1 - bbox.y0) / yStep) + 1 -
                      std::ceil((inPattern.y0 - bbox.y1) / yStep);
  if (!(columns > 0 && rows > 0)) return;
  const double cells = columns * rows;
  if (!(cells <= kMaxPageOperators)) {
    char line[96];
    std::snprintf(line, sizeof line, "a tiling pattern of %.3g cells", cells);
    return Refuse(line);
  }
  Work cell = Drawing(Object(Ref{key.first, key.second}), entry("Resources"), bbox, nesting + 1);
  // A cell is work even when it draws nothing.
  cell.ops = std::max(cell.ops, 1.0);
  work.Add(cell, cells, saves + 1);
}

Glyphs* Walker::Font(const char* name) {
  Key key, owner;
  Object font = Lookup("Font", name, &key, &owner, &plainFonts_);
  if (!font.isDict() || !font.dictLookup("Subtype").isName("Type3")) {
    if (key != kNoKey) plainFonts_.insert(key);
    return nullptr;
  }
  // A font that is no object of its own goes by the resources holding it.
  std::unique_ptr<Glyphs>* place =
      key != kNoKey ? &fonts_[{key, Chain()}] : &directFonts_[{owner, name}];
  if (*place != nullptr) return place->get();
  auto glyphs = std::make_unique<Glyphs>();
  const Object encoding = font.dictLookup("Encoding");
  const Object differences = encoding.isDict() ? encoding.dictLookup("Differences") : Object();
  int code = 0;
  for (int i = 0; differences.isArray() && i < differences.arrayGetLength(); ++i) {
    const Object item = differences.arrayGet(i);
    if (item.isInt()) {
      code = item.getInt();
    } else if (item.isName()) {
      if (code >= 0 && code < 256) glyphs->names[static_cast<size_t>(code)] = item.getName();
      ++code;
    }
  }
  glyphs->font = std::move(font);
  glyphs->key = key != kNoKey ? key : Key{0, -3 - static_cast<int>(directFonts_.size())};
  *place = std::move(glyphs);
  return place->get();
}

// Text shown in a Type 3 font runs the drawing of each glyph shown.
void Walker::Text(const std::array<double, 256>& counts, Glyphs* font, int saves, int nesting,
                  Work& work) {
  if (font == nullptr) return;
  const Object procs = font->font.dictLookup("CharProcs");
  for (size_t c = 0; c < 256; ++c) {
    if (counts[c] == 0 || font->names[c].empty()) continue;
    if (!font->known[c]) {
      font->known[c] = true;
      if (procs.isDict()) {
        const Object& proc = procs.dictLookupNF(font->names[c].c_str());
        font->work[c] = Drawing(proc, font->font.dictLookup("Resources"),
                                BoxOf(font->font.dictLookup("FontBBox")), nesting + 1, font->key);
      }
    }
    work.Add(font->work[c], counts[c], saves + 1);
    if (work.Over() || !refused_.empty()) return;
  }
}

// The deepest nesting of braces in a calculator function's program, read
// as the interpreter's tokenizer reads it (a comment runs to the line's
// end); past the limit it stops reading.
int Walker::ProgramDepth(Stream* program) {
  int depth = 0, deepest = 0;
  bool comment = false;
  program->reset();
  std::array<unsigned char, 4096> buffer;
  for (int got; deepest <= kMaxFunctionDepth &&
                (got = program->doGetChars(static_cast<int>(buffer.size()), buffer.data())) > 0;) {
    for (int i = 0; i < got; ++i) {
      const unsigned char c = buffer[static_cast<size_t>(i)];
      if (comment) {
        comment = c != '\r' && c != '\n';
      } else if (c == '%') {
        comment = true;
      } else if (c == '{') {
        deepest = std::max(deepest, ++depth);
      } else if (c == '}' && depth > 0) {
        --depth;
      }
    }
  }
  program->close();
  return deepest;
}

// How deep the function `nf` (as its holder names it) nests: 1 for a
// sampled or exponential function, its program's braces for a calculator
// function, one more than its deepest function for a stitching function.
// Counts no further than `budget` levels (answering more than it), so
// that a chain of any length costs no deeper a recursion here than the
// limit; a function met within itself (which the interpreter refuses)
// adds nothing.
int Walker::FunctionDepth(const Object& nf, int budget) {
  if (budget <= 0) return 1;
  Key key = kNoKey;
  if (nf.isRef()) {
    key = {nf.getRefNum(), nf.getRefGen()};
    if (auto found = functionDepths_.find(key); found != functionDepths_.end())
      return found->second;
    if (measuring_.count(key) != 0) return 0;
  }
  const Object function = nf.fetch(xref_);
  Dict* dict = function.isDict()     ? function.getDict()
               : function.isStream() ? function.streamGetDict()
                                     : nullptr;
  const Object type = dict != nullptr ? dict->lookup("FunctionType") : Object();
  int depth = 1;
  if (IsInt(type, 4) && function.isStream()) {
    depth = std::max(1, ProgramDepth(function.getStream()));
  } else if (IsInt(type, 3)) {
    if (key != kNoKey) measuring_.insert(key);
    const Object functions = dict->lookup("Functions");
    for (int i = 0; functions.isArray() && i < functions.arrayGetLength() && depth <= budget; ++i)
      depth = std::max(depth, 1 + FunctionDepth(functions.arrayGetNF(i), budget - 1));
    if (key != kNoKey) measuring_.erase(key);
  }
  // Only a depth counted whole holds wherever the function is met.
  if (key != kNoKey && depth <= budget) functionDepths_[key] = depth;
  return depth;
}

// Every function the page's resources, its transparency group and its
// annotations' appearances hold, looked for through everything they reach
// (each object once in the document, without recursion: a chain of
// objects of any length costs no stack) and measured (FunctionDepth).
// Functions are parsed wherever a colour space, shading or graphics state
// names them, before any drawing could be counted.
void Walker::CheckFunctions(const Object& pageDict, const Object& annots) {
  std::vector<Object> pending;
  pending.push_back(scopes_.front().resources.copy());
  if (pageDict.isDict()) pending.push_back(pageDict.dictLookupNF("Group").copy());
  for (int i = 0; annots.isArray() && i < annots.arrayGetLength(); ++i) {
    const Object annot = annots.arrayGet(i);
    if (annot.isDict()) pending.push_back(annot.dictLookupNF("AP").copy());
  }
  while (!pending.empty() && refused_.empty()) {
    Object held = std::move(pending.back());
    pending.pop_back();
    if (held.isRef() && !searched_.insert({held.getRefNum(), held.getRefGen()}).second) continue;
    const Object object = held.fetch(xref_);
    if (object.isArray()) {
      for (int i = 0; i < object.arrayGetLength(); ++i) {
        const Object& item = object.arrayGetNF(i);
        if (item.isRef() || item.isArray() || item.isDict()) pending.push_back(item.copy());
      }
      continue;
    }
    Dict* dict = object.isDict()     ? object.getDict()
                 : object.isStream() ? object.streamGetDict()
                                     : nullptr;
    if (dict == nullptr) continue;
    if (dict->lookupNF("FunctionType").isInt()) {
      if (FunctionDepth(held, kMaxFunctionDepth) > kMaxFunctionDepth)
        Refuse("a function nested more than " + std::to_string(kMaxFunctionDepth) + " deep");
      continue;
    }
    for (int i = 0; i < dict->getLength(); ++i) {
      // What leads back to the page and the document's other pages.
      const std::string_view name = dict->getKey(i);
      if (name == "Parent" || name == "P") continue;
      const Object& item = dict->getValNF(i);
      if (item.isRef() || item.isArray() || item.isDict()) pending.push_back(item.copy());
    }
  }
}

Work Walker::PageWork(int number) {
  ::Page* page = doc_->getPage(number);
  if (page == nullptr) return {};
  const PDFRectangle* crop = page->getCropBox();
  Box clip;
  clip.Add(crop->x1, crop->y1);
  clip.Add(crop->x2, crop->y2);
  scopes_.clear();
  frames_.clear();
  scopes_.push_back({page->getResourceDictObject()->copy(), {-number, 0}});
  frames_.push_back({0});

  const Object pageDict = xref_->fetch(page->getRef());
  CheckFunctions(pageDict, page->getAnnotsObject());
  if (!refused_.empty()) return {};
  const Object contentsNf = pageDict.isDict() ? pageDict.dictLookupNF("Contents").copy() : Object();
  Object contents = contentsNf.fetch(xref_);
  Work work;
  // A content stream that looks nothing up is the same on every page.
  const Key key = contentsNf.isRef() ? Key{contentsNf.getRefNum(), contentsNf.getRefGen()} : kNoKey;
  if (auto found = pageContents_.find(key); key != kNoKey && found != pageContents_.end()) {
    work = found->second;
  } else if (contents.isStream() || contents.isArray()) {
    work.bytes = Size(contentsNf);
    if (!work.Over()) {
      work.Add(Walk(contents, clip, 0));
      if (key != kNoKey && frames_.back().lookups == 0 && !frames_.back().cut && refused_.empty())
        pageContents_[key] = work;
    }
  }

  // The appearances of the annotations printed.
  const Object annots = page->getAnnotsObject();
  for (int i = 0;
       annots.isArray() && i < annots.arrayGetLength() && !work.Over() && refused_.empty(); ++i) {
    const Object annot = annots.arrayGet(i);
    if (!annot.isDict()) continue;
    const Object flags = annot.dictLookup("F");
    if (!flags.isInt() || (flags.getInt() & 4) == 0 || (flags.getInt() & 2) != 0) continue;
    const Object appearances = annot.dictLookup("AP");
    if (!appearances.isDict()) continue;
    const Object normal = appearances.dictLookup("N");
    Object nf;
    if (normal.isStream()) {
      nf = appearances.dictLookupNF("N").copy();
    } else if (normal.isDict()) {
      const Object state = annot.dictLookup("AS");
      nf = normal.dictLookupNF(state.isName() ? state.getName() : "Off").copy();
    }
    const Object form = nf.fetch(xref_);
    if (!form.isStream()) continue;
    Dict* dict = form.streamGetDict();
    work.Add(Drawing(nf, dict->lookup("Resources"), BoxOf(dict->lookup("BBox")), 1), 1, 1);
  }
  return work;
}

}  // namespace

std::string pp_CheckPageLimits(PDFDoc* core, const std::vector<int>& pages,
                               const std::function<void(int page)>& checking) {
  if (core == nullptr) return {};
  Walker walker(core);
  Work document;
  for (const int number : pages) {
    if (number < 1 || number > core->getNumPages()) continue;
    if (checking) checking(number);
    const std::string page = "page " + std::to_string(number) + " is too large: ";
    ::Page* corePage = core->getPage(number);
    if (corePage == nullptr) continue;
    const double width = corePage->getCropWidth(), height = corePage->getCropHeight();
    if (!(width <= kMaxPagePoints && height <= kMaxPagePoints)) {  // NaN too
      char size[96];
      std::snprintf(size, sizeof size, "%g x %g points (at most 14400 a side)", width, height);
      return page + size;
    }
    const Work work = walker.PageWork(number);
    if (!walker.Refused().empty()) return page + walker.Refused();
    if (work.depth > kMaxSaveDepth)
      return page + "graphics states saved more than " + std::to_string(kMaxSaveDepth) + " deep";
    if (work.ops > kMaxPageOperators)
      return page + "more than " + std::to_string(kMaxPageOperators) + " operators";
    if (work.bytes > kMaxContentBytes) return page + "its content inflates past 256 MiB";
    if (work.imageBytes > kMaxImageBytes) return page + "its images inflate past 3 GiB";
    if (work.vertices > kMaxMeshVertices)
      return page + "its shadings have more than 1048576 mesh vertices";
    document.Add(work);
    const auto most = [](double limit) {
      return std::to_string(static_cast<long long>(kDocumentPages * limit));
    };
    const auto gib = [](double limit) {
      return std::to_string(static_cast<long long>(kDocumentPages * limit) >> 30) + " GiB";
    };
    if (document.ops > kDocumentPages * kMaxPageOperators)
      return page + "with the pages before it, more than " + most(kMaxPageOperators) + " operators";
    if (document.bytes > kDocumentPages * kMaxContentBytes)
      return page + "with the pages before it, content inflating past " + gib(kMaxContentBytes);
    if (document.imageBytes > kDocumentPages * kMaxImageBytes)
      return page + "with the pages before it, images inflating past " + gib(kMaxImageBytes);
    if (document.vertices > kDocumentPages * kMaxMeshVertices)
      return page + "with the pages before it, shadings of more than " + most(kMaxMeshVertices) +
             " mesh vertices";
  }
  return {};
}
