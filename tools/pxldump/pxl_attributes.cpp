// What one operator shows by itself: each attribute against the operator's
// table (taken at all, type, element count, value range), the required
// ones present, and the rules on which attributes go together.
#include "pxl_reader.h"
#include "pxl_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace pxl {
namespace {

using namespace attr;

// Whole numbers print in full, since %g would show 1234567 as 1.23457e+06. The 1e15 bound keeps
// the text well within the buffer.
std::string Number(double v) {
  char buf[32];
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
  } else {
    std::snprintf(buf, sizeof buf, "%g", v);
  }
  return buf;
}

// Words the limits for Value's message. Range::Any gives an empty text, which is not shown because
// InRange accepts any value under it.
std::string RangeText(const AttributeRule& r) {
  switch (r.range) {
    case Range::Closed:
    case Range::FirstOnly:
      return r.lo == r.hi ? "only " + Number(r.lo) : Number(r.lo) + ".." + Number(r.hi);
    case Range::Positive:
      return "above 0, at most " + Number(r.hi);
    case Range::RealOnly:
      return Number(r.lo) + ".." + Number(r.hi) + " as real32";
    case Range::Any:
      break;
  }
  return {};
}

// Positive leaves out 0 and ignores lo; the default case includes both ends. A NaN fails these
// comparisons and so counts as out of range, except under Range::Any.
bool InRange(const AttributeRule& r, double v) {
  switch (r.range) {
    case Range::Positive:
      return v > 0 && v <= r.hi;
    case Range::Any:
      return true;
    default:
      return v >= r.lo && v <= r.hi;
  }
}

// Checks one operator token in two stages: first each attribute against its own rule, then the
// combinations in Together. It holds references to the token and to the message list, so both must
// outlive it. Problems are collected as messages and don't stop the run, so one token can yield
// several.
class OperatorCheck {
 public:
  OperatorCheck(const Token& t, unsigned streamClass, std::vector<std::string>& out)
      : t_(t),
        class_(streamClass),
        out_(out),
        name_(OperatorName(t.op) ? OperatorName(t.op) : "?") {}

  void Run() {
    const OperatorRules* rules = FindOperatorRules(t_.op);
    if (!rules) return;  // the reader refuses undefined operators
    // Ids met so far. A repeated attribute is reported and its value is still checked, so both
    // problems show.
    std::set<std::uint16_t> seen;
    for (const Attribute& a : t_.attributes) {
      const AttributeInfo* info = FindAttribute(a.id);
      if (!info) {
        Say(name_ + ": unknown attribute id " + std::to_string(a.id));
        continue;
      }
      if (!seen.insert(a.id).second) Say(name_ + ": attribute " + info->name + " given twice");
      // The rule depends on the stream class as well as the operator, so an attribute can be known
      // and still not be taken here.
      const AttributeRule* rule = FindRule(*rules, a.id, class_);
      if (!rule) {
        Say(name_ + " does not take " + info->name);
        continue;
      }
      Value(*rule, info->name, a.value);
    }
    for (const AttributeRule& r : rules->attributes) {
      if (r.required && !Has(r.id)) Say(name_ + " without " + AttributeName(r.id));
    }
    Together();
  }

 private:
  void Say(std::string message) { out_.push_back(std::move(message)); }
  bool Has(std::uint16_t id) const { return t_.Find(id) != nullptr; }
  // Null when the attribute is absent or has another shape or element count. Callers can therefore
  // index up to size without a further check, and the joint rules skip malformed values. The
  // element type is not looked at.
  const std::vector<double>* Items(std::uint16_t id, Shape shape, std::size_t size) const {
    const Attribute* a = t_.Find(id);
    if (!a || a->value.shape != shape || a->value.items.size() != size) return nullptr;
    return &a->value.items;
  }
  double Scalar(std::uint16_t id, double missing) const {
    const std::vector<double>* v = Items(id, Shape::Scalar, 1);
    return v ? (*v)[0] : missing;
  }

  // A wrong type ends the check, because the count and range say nothing useful about it. A wrong
  // count is reported and the range is still checked.
  void Value(const AttributeRule& r, const char* name, const pxl::Value& v) {
    if (!(r.types & TypeBit(v.shape, v.elem))) {
      Say(name_ + ": attribute " + name + " of type " + TypeName(v.shape, v.elem));
      return;
    }
    const std::size_t n = v.items.size();
    // A maxCount of 0 means the count is not limited. With limits 1 and 3, an array of 5 is
    // reported as "of 5 elements, 1..3 taken".
    if (v.shape == Shape::Array && r.maxCount && (n < r.minCount || n > r.maxCount)) {
      std::string taken = r.minCount == r.maxCount
                              ? "exactly " + std::to_string(r.minCount)
                              : std::to_string(r.minCount) + ".." + std::to_string(r.maxCount);
      Say(name_ + ": " + name + " of " + std::to_string(n) + " elements, " + taken + " taken");
    }
    // The limits bind only real32 values here; integer types pass without a range check.
    if (r.range == Range::RealOnly && v.elem != Elem::Real32) return;
    // The minimum with n keeps an empty array from being read at index 0.
    const std::size_t checked = r.range == Range::FirstOnly ? std::min<std::size_t>(n, 1) : n;
    for (std::size_t i = 0; i < checked; ++i) {
      if (!InRange(r, v.items[i])) {
        Say(name_ + ": " + name + " " + Number(v.items[i]) + " out of range (" + RangeText(r) +
            ")");
        // Stops at the first bad element, so a long array gives one message and not one for each
        // element.
        return;
      }
    }
  }

  // Rules between attributes, chosen by operator. They run even after single attributes have
  // failed, so the helpers must cope with absent or malformed values.
  void Together() {
    switch (t_.op) {
      case op::SetBrushSource:
        PaintSource(NullBrush);
        break;
      case op::SetPenSource:
        PaintSource(NullPen);
        break;
      case op::SetColorSpace:
        ColorSpaceAndPalette();
        break;
      case op::BeginPage:
        PageSize();
        break;
      case op::SetLineDash:
        Dash();
        break;
      case op::SetHalftoneMethod:
        if (Has(DeviceMatrix) &&
            (Has(DitherMatrixDataType) || Has(DitherMatrixSize) || Has(DitherMatrixDepth))) {
          Say(name_ + ": DeviceMatrix with a dither matrix");
        }
        break;
      case op::SetFont:
        Font();
        break;
      case op::LinePath:
      case op::LineRelPath:
        Line();
        break;
      case op::BezierPath:
      case op::BezierRelPath:
        Bezier();
        break;
      case op::ArcPath:
      case op::Chord:
      case op::ChordPath:
      case op::Pie:
      case op::PiePath:
        ArcEnds();
        break;
      case op::RoundRectangle:
      case op::RoundRectanglePath: {
        const std::vector<double>* b = Items(BoundingBox, Shape::Box, 4);
        // Items 0 and 1 are one corner, 2 and 3 the opposite one. Equal coordinates pass, so a box
        // without width or height is not reported here.
        if (b && ((*b)[0] > (*b)[2] || (*b)[1] > (*b)[3])) {
          Say(name_ + ": BoundingBox corners out of order");
        }
        break;
      }
      case op::Text:
      case op::TextPath:
        Spacing();
        break;
      default:
        break;
    }
  }

  // One source: a colour, a gray, none, or a pattern; a primary array
  // with its depth only when none of those is there.
  void PaintSource(std::uint16_t nullAttr) {
    // Each Has adds 0 or 1, so the sum is the number of sources given. The primary array is left
    // out of it and is looked at only when the sum is 0.
    const int sources = Has(RGBColor) + Has(GrayLevel) + Has(nullAttr) + Has(PatternSelectID);
    if (sources > 1) {
      Say(name_ + ": more than one source");
    } else if (sources == 0) {
      if (Has(PrimaryArray) != Has(PrimaryDepth)) {
        Say(name_ + (Has(PrimaryArray) ? ": PrimaryArray without PrimaryDepth"
                                       : ": PrimaryDepth without PrimaryArray"));
      } else if (!Has(PrimaryArray)) {
        Say(name_ + " without a source");
      }
    }
    // Both attributes only make sense for a pattern, so they are checked whatever the source count
    // was.
    for (std::uint16_t id : {PatternOrigin, NewDestinationSize}) {
      if (Has(id) && !Has(PatternSelectID)) {
        Say(name_ + ": " + AttributeName(id) + " without PatternSelectID");
      }
    }
  }

  void ColorSpaceAndPalette() {
    // -1 stands for a ColorSpace that is absent or not a single scalar; the checks below skip
    // negative values.
    const double space = Scalar(ColorSpace, -1);
    // Lets 1, 2 and 6 through and reports other values from 0 to 6, such as 3. Values outside that
    // span are not reported here.
    if (space >= 0 && space <= 6 && space != 1 && space != 2 && space != 6) {
      Say(name_ + ": ColorSpace " + Number(space) + " names no colour space");
    }
    if (Has(PaletteDepth) != Has(PaletteData)) {
      Say(name_ + (Has(PaletteData) ? ": PaletteData without PaletteDepth"
                                    : ": PaletteDepth without PaletteData"));
    }
    const Attribute* data = t_.Find(PaletteData);
    // Without a colour space the bytes per entry are unknown, so the palette's length can't be
    // judged.
    if (!data || space < 0) return;
    // A longer palette is cut to 256 entries.
    const std::size_t per = space == 1 ? 1 : 3, n = data->value.items.size();
    // With 3 bytes per entry, 48 bytes make 16 entries and fit, while 50 leave a remainder and
    // don't. Above 768 bytes any length passes, even one that is not a multiple of 3.
    const bool fits =
        n > 256 * per || (n % per == 0 && (n / per == 2 || n / per == 16 || n / per == 256));
    if (!fits)
      Say(name_ + ": PaletteData of " + std::to_string(n) + " bytes is not 2, 16 or 256 entries");
  }

  // Reports only contradictions; giving neither form of the size or page mode is not reported
  // here.
  void PageSize() {
    if (Has(MediaSize) && (Has(CustomMediaSize) || Has(CustomMediaSizeUnits))) {
      Say(name_ + ": MediaSize with a custom size");
    }
    if (Has(SimplexPageMode) && (Has(DuplexPageMode) || Has(DuplexPageSide))) {
      Say(name_ + ": SimplexPageMode with duplex attributes");
    }
  }

  void Dash() {
    // The printer takes any offset and would draw this one in a far
    // phase; an unsigned offset beyond the signed range is a negative one
    // written unsigned. Stricter than the printer, on purpose.
    const Attribute* offset = t_.Find(DashOffset);
    // For example, -10 written as uint16 arrives as 65526, above the sint16 limit of 32767.
    if (offset && offset->value.elem == Elem::UInt16 && offset->value.items.size() == 1 &&
        offset->value.items[0] > 32767) {
      Say(name_ + ": DashOffset " + Number(offset->value.items[0]) +
          " as uint16, a negative offset written unsigned (it goes as sint16)");
    }
    // A solid line excludes both dash attributes; otherwise a style is required, and an offset
    // alone does not replace it.
    if (Has(SolidLine)) {
      if (Has(LineDashStyle) || Has(DashOffset)) Say(name_ + ": SolidLine with a dash");
    } else if (!Has(LineDashStyle)) {
      Say(name_ + (Has(DashOffset) ? ": DashOffset without LineDashStyle"
                                   : " without LineDashStyle or SolidLine"));
    }
  }

  void Font() {
    // From class 3 a PCL font selection stands in for the three.
    if (Has(0x8D) && class_ >= 3) {
      if (Has(FontName) || Has(CharSize) || Has(SymbolSet)) {
        Say(name_ + ": PCLSelectFont with FontName, CharSize or SymbolSet");
      }
      return;
    }
    for (std::uint16_t id : {FontName, CharSize, SymbolSet}) {
      if (!Has(id)) Say(name_ + " without " + AttributeName(id));
    }
  }

  // NumberOfPoints with PointType (the points follow as data).
  void PointList() {
    // Comparing the two booleans is true when exactly one of the pair is present. Line and Bezier
    // call this only once at least one is there.
    if (Has(NumberOfPoints) != Has(PointType)) {
      Say(name_ + (Has(NumberOfPoints) ? ": NumberOfPoints without PointType"
                                       : ": PointType without NumberOfPoints"));
    }
  }

  // Takes either one EndPoint or a point list. Half of the list pair already counts as a list, so
  // the message names the missing partner and does not ask for an EndPoint.
  void Line() {
    const bool list = Has(NumberOfPoints) || Has(PointType);
    if (Has(EndPoint)) {
      if (list) Say(name_ + ": EndPoint with NumberOfPoints or PointType");
    } else if (!list) {
      Say(name_ + " without EndPoint or NumberOfPoints");
    } else {
      PointList();
    }
  }

  void Bezier() {
    const bool list = Has(NumberOfPoints) || Has(PointType);
    // A single curve needs all three points: 0 means no form was chosen, while 1 or 2 means the
    // curve is incomplete.
    const int controls = Has(ControlPoint1) + Has(ControlPoint2) + Has(EndPoint);
    if (list) {
      if (controls) Say(name_ + ": control points with NumberOfPoints or PointType");
      PointList();
      // A missing count becomes 0, which passes the test below, so PointList's message is not
      // followed by a second one.
      const double n = Scalar(NumberOfPoints, 0);
      // Each curve uses three points, so 6 points make two curves and 7 leave one over.
      if (std::fmod(n, 3) != 0) Say(name_ + ": NumberOfPoints not a multiple of 3");
    } else if (controls == 0) {
      Say(name_ + " without control points or NumberOfPoints");
    } else if (controls < 3) {
      Say(name_ + " without its control points");
    }
  }

  // The ends may not lie on the centre of a box that has an area.
  void ArcEnds() {
    const std::vector<double>* b = Items(BoundingBox, Shape::Box, 4);
    // A box with no width or height is left alone, as the rule holds only for one with an area.
    if (!b || (*b)[0] == (*b)[2] || (*b)[1] == (*b)[3]) return;
    // Halving in double keeps odd sums exact: a box from 0 to 5 has its centre at 2.5, so a point
    // at 2 is not mistaken for it. The order of the corners doesn't matter.
    const double cx = ((*b)[0] + (*b)[2]) / 2, cy = ((*b)[1] + (*b)[3]) / 2;
    for (std::uint16_t id : {StartPoint, EndPoint}) {
      const std::vector<double>* p = Items(id, Shape::Xy, 2);
      if (p && (*p)[0] == cx && (*p)[1] == cy) {
        Say(name_ + ": " + AttributeName(id) + " on the centre of the BoundingBox");
      }
    }
  }

  // Spacing goes with the text element by element, so the counts must be equal. If the text or a
  // spacing array is absent, there is nothing to compare.
  void Spacing() {
    const Attribute* text = t_.Find(TextData);
    for (std::uint16_t id : {XSpacingData, YSpacingData}) {
      const Attribute* s = t_.Find(id);
      if (text && s && s->value.items.size() != text->value.items.size()) {
        Say(name_ + ": " + AttributeName(id) + " has " + std::to_string(s->value.items.size()) +
            " entries for " + std::to_string(text->value.items.size()) + " characters");
      }
    }
  }

  const Token& t_;
  unsigned class_;
  // The caller's list; messages are only appended, in the order the checks run.
  std::vector<std::string>& out_;
  // Starts each message; "?" when the operator has no name, since a std::string can't be built
  // from null.
  std::string name_;
};

}  // namespace

// Other token kinds give an empty list, so a caller can pass the tokens of a job without sorting
// them first. An empty list also comes back for an operator without a rules table.
std::vector<std::string> CheckOperator(const Token& token, unsigned streamClass) {
  std::vector<std::string> out;
  if (token.kind == TokenKind::Operator) OperatorCheck(token, streamClass, out).Run();
  return out;
}

}  // namespace pxl
