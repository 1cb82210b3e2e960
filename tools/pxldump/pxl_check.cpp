// Structure checks of a token list: each operator by itself (attributes,
// see pxl_attributes.cpp), then what depends on the operators before it:
// embedded data, sessions, pages, graphics states (colour space, palette,
// clip mode, font), defined patterns and the blocks of images, patterns,
// fonts, characters, scans and streams.
#include "pxl_cover.h"
#include "pxl_fonts.h"
#include "pxl_raster.h"
#include "pxl_reader.h"
#include "pxl_tables.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>

namespace pxl {
namespace {

using namespace attr;

// A font header longer than this is not kept for its check (the header's
// length is the job's to choose; the checker's memory is not).
constexpr std::size_t kMostFontHeaderBytes = 64u << 20;
// A resident font's name in the printer's font list.
constexpr std::size_t kResidentNameBytes = 16;

// Operators allowed in a session outside a page.
bool IsSessionLevel(std::uint8_t o) {
  // EndPage is listed although it needs a page: its own case in Sequence reports a missing
  // BeginPage, and leaving it out here would report the same mistake twice.
  switch (o) {
    case op::BeginSession:
    case op::EndSession:
    case op::OpenDataSource:
    case op::CloseDataSource:
    case op::BeginPage:
    case op::EndPage:
    case op::Comment:
    case op::BeginFontHeader:
    case op::ReadFontHeader:
    case op::EndFontHeader:
    case op::BeginChar:
    case op::ReadChar:
    case op::EndChar:
    case op::RemoveFont:
    case op::BeginStream:
    case op::ReadStream:
    case op::EndStream:
    case op::ExecStream:
      return true;
    default:
      return false;
  }
}

bool IsPathWithPoints(std::uint8_t o) {
  return o == op::LinePath || o == op::LineRelPath || o == op::BezierPath || o == op::BezierRelPath;
}

// A block operator pair: Begin, its reading operator(s), End.
struct Block {
  std::uint8_t begin, read, read2, end;
};
// Blocks with a single reading operator repeat it in read2, so that no entry needs a special
// value. The checker's openBlock_ points into this table.
const Block kBlocks[] = {
    {op::BeginImage, op::ReadImage, op::ReadImage, op::EndImage},
    {op::BeginRastPattern, op::ReadRastPattern, op::ReadRastPattern, op::EndRastPattern},
    {op::BeginFontHeader, op::ReadFontHeader, op::ReadFontHeader, op::EndFontHeader},
    {op::BeginChar, op::ReadChar, op::ReadChar, op::EndChar},
    {op::BeginScan, op::ScanLineRel, op::ScanLineRel, op::EndScan},
    {op::BeginStream, op::ReadStream, op::ReadStream, op::EndStream},
};

const Block* BlockOf(std::uint8_t o) {
  for (const Block& b : kBlocks) {
    if (o == b.begin || o == b.read || o == b.read2 || o == b.end) return &b;
  }
  return nullptr;
}

// Geometry of the image or pattern whose blocks are being read.
struct Raster {
  std::size_t height = 0;
  std::size_t rowBytes = 0;  // unpadded
  // Stays false when the opening operator's attributes are missing or out of range; RasterBlock
  // then skips its checks instead of measuring against zeros.
  bool known = false;
};

// What the checker follows of one graphics-state level.
struct GState {
  int colorSpace = 1;      // gray at the start of a page
  int paletteEntries = 0;  // 0: no palette
  int clipMode = 0;        // non-zero winding
  bool font = false;
  std::string fontName;
  // -1 until a SetFont gives a symbol set; ResidentFont reports that value as no symbol set.
  long long symbolSet = -1;
  // These defaults are the untransformed state. TextWithFont compares against them to find text in
  // a bitmap font that is turned, scaled or sheared.
  double charAngle = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
};

// A font the job downloads: its header as read so far, what the header
// says once it ended, the character codes it holds.
struct DownloadedFontState {
  std::vector<std::uint8_t> header;
  // Kept apart from good: characters and text need a header that has ended, while the checks of
  // their contents also need one that passed.
  bool ended = false;
  bool good = false;  // the header passed its check
  FontInfo info;
  std::set<unsigned> codes;
};

// Operators that leave a current cursor behind.
bool SetsCursor(std::uint8_t o) {
  return o == op::SetCursor || o == op::SetCursorRel || o == op::Text || o == op::TextPath ||
         (o >= 0x91 && o <= 0xA3);
}

class Checker {
 public:
  Checker(const Job& job, std::span<const std::uint8_t> bytes) : job_(job), bytes_(bytes) {}

  std::vector<Problem> Run() {
    for (const Token& t : job_.tokens) {
      // Report stamps each problem with at_, so it has to be set before the token is handled.
      at_ = t.offset;
      switch (t.kind) {
        case TokenKind::Uel:
          // A UEL leads back to PJL from any phase, so another stream header and session may
          // follow it.
          if (phase_ == Phase::InSession) Report("UEL inside a PCL XL session" + Where());
          phase_ = Phase::Pjl;
          break;
        case TokenKind::PjlLine:
          if (phase_ == Phase::AfterSession) Report("PJL line without a UEL after EndSession");
          break;
        case TokenKind::StreamHeader:
          Header(t);
          break;
        case TokenKind::Operator:
          Operator(t);
          break;
      }
    }
    // This report and the next are held back when the job already carries problems, since a broken
    // read can itself be why the header or the session's end was not found.
    if (!sawHeader_ && job_.problems.empty()) Report("no PCL XL stream header");
    if (phase_ == Phase::InSession && job_.problems.empty()) {
      at_ = bytes_.size();
      Report("stream ends inside the session" + Where());
    }
    std::vector<Problem> all = job_.problems;
    all.insert(all.end(), problems_.begin(), problems_.end());
    // The sort is stable and the job's own problems were put first, so at equal offsets they stay
    // ahead of the checker's, and the checker's keep the order in which they were found.
    std::stable_sort(all.begin(), all.end(),
                     [](const Problem& a, const Problem& b) { return a.offset < b.offset; });
    return all;
  }

 private:
  enum class Phase { Pjl, BeforeSession, InSession, AfterSession };

  void Report(std::string message) { problems_.push_back({at_, std::move(message)}); }

  std::string Where() const {
    std::string s;
    if (inPage_) s += " (page " + std::to_string(pages_) + ")";
    return s;
  }

  void Header(const Token& t) {
    sawHeader_ = true;
    if (phase_ == Phase::InSession) Report("stream header inside a session");
    // ") HP-PCL XL;<class>;<revision>;<comment>"
    unsigned cls = 0, rev = 0;
    int used = 0;
    // sscanf does not count %n in its result, and stores it only once the semicolon after the
    // revision has matched. Testing used therefore catches a header with two numbers but no
    // closing semicolon.
    if (std::sscanf(t.text.c_str(), ") HP-PCL XL;%u;%u;%n", &cls, &rev, &used) < 2 || used == 0) {
      Report("stream header is not \") HP-PCL XL;<class>;<revision>;<comment>\"");
    }
    // A malformed header still moves the phase on, with 0 for a class that could not be read, so
    // the session behind it is checked and not reported operator by operator as outside a session.
    class_ = cls;
    phase_ = Phase::BeforeSession;
  }

  static std::string Name(std::uint8_t o) {
    const char* n = OperatorName(o);
    return n ? n : "?";
  }

  void Attributes(const Token& t) {
    for (std::string& m : CheckOperator(t, class_)) Report(std::move(m));
  }

  // A scalar attribute as an integer; -1 when missing or not a scalar.
  static long long Int(const Token& t, std::uint16_t id) {
    // Callers take any negative result as nothing to check, so a missing or misshapen attribute
    // leads to no follow-up report here; CheckOperator looks at the attributes themselves.
    const Attribute* a = t.Find(id);
    if (!a || a->value.shape != Shape::Scalar || a->value.items.size() != 1) return -1;
    return static_cast<long long>(a->value.items[0]);
  }

  std::span<const std::uint8_t> Data(const Token& t) const {
    // Token offsets count from the start of bytes_, so the job must have been read from these same
    // bytes.
    return bytes_.subspan(t.dataOffset, t.dataLength);
  }

  void ExpectLength(const Token& t, std::uint16_t id) {
    long long n = Int(t, id);
    if (n >= 0 && t.hasData && static_cast<unsigned long long>(n) != t.dataLength) {
      Report(Name(t.op) + ": " + AttributeName(id) + " " + std::to_string(n) +
             " but embedded data of " + std::to_string(t.dataLength) + " bytes");
    }
  }

  // Embedded data: present exactly where the operator takes it, and of the
  // length its attributes announce.
  void EmbeddedData(const Token& t) {
    bool wants = false;
    switch (t.op) {
      case op::ReadImage:
      case op::ReadRastPattern:
      case op::ReadChar:
      case op::ReadFontHeader:
      case op::ReadStream:
      case op::PassThrough:
      case op::ScanLineRel:
        wants = true;
        break;
      case op::SetHalftoneMethod:
        // A dither matrix, given whole and not replaced by the device's.
        wants = !t.Find(DeviceMatrix) && t.Find(DitherMatrixDataType) && t.Find(DitherMatrixSize) &&
                t.Find(DitherMatrixDepth);
        break;
      default:
        // A path operator takes embedded points only when it carries NumberOfPoints; without it,
        // data behind the operator is reported.
        wants = IsPathWithPoints(t.op) && t.Find(NumberOfPoints);
    }
    // After a mismatch in either direction the length checks are skipped, as they would compare
    // against data that is absent or not expected.
    if (wants != t.hasData) {
      Report(Name(t.op) + (wants ? " without its embedded data" : " followed by embedded data"));
      return;
    }
    if (t.op == op::ReadChar) ExpectLength(t, CharDataSize);
    if (t.op == op::ReadFontHeader) ExpectLength(t, FontHeaderLength);
    if (t.op == op::ReadStream) ExpectLength(t, StreamDataLength);
    if (IsPathWithPoints(t.op)) PathPoints(t);
    if (t.op == op::ReadImage || t.op == op::ReadRastPattern) RasterBlock(t);
    if (t.op == op::PassThrough) CoverRecords(t);
  }

  // PassThrough data that begins as fax cover records must read whole.
  void CoverRecords(const Token& t) {
    CoverBlock block;
    std::string wrong;
    // A false result with an empty message means the data is not cover records at all, which is no
    // problem for PassThrough; a message means it began as such and then went wrong.
    if (!ReadCoverBlock(Data(t), block, wrong) && !wrong.empty())
      Report("PassThrough: cover records: " + wrong);
  }

  // The length of a point list; whether its attributes go together is
  // the operator's own check.
  void PathPoints(const Token& t) {
    long long n = Int(t, NumberOfPoints), type = Int(t, PointType);
    if (n < 0 || type < 0 || type > 3) return;
    // Point types 0 and 1 take one byte per coordinate, 2 and 3 take two. Three points of type 2
    // thus need 3 * 4 = 12 bytes.
    unsigned long long expected = static_cast<unsigned long long>(n) * (type < 2 ? 2 : 4);
    if (expected != t.dataLength) {
      Report(Name(t.op) + ": " + std::to_string(n) + " points need " + std::to_string(expected) +
             " bytes, embedded data has " + std::to_string(t.dataLength));
    }
  }

  static std::size_t Components(int colorSpace) { return colorSpace == 1 ? 1 : 3; }

  void BeginRaster(const Token& t) {
    // Cleared first so that an image with unusable attributes does not have its blocks measured by
    // the geometry of the one before.
    raster_ = {};
    long long width = Int(t, SourceWidth), height = Int(t, SourceHeight);
    long long depth = Int(t, ColorDepth), mapping = Int(t, ColorMapping);
    if (width < 0 || height < 0 || depth < 0 || depth > 2 || mapping < 0 || mapping > 1) return;
    std::size_t bits = depth == 0 ? 1 : depth == 1 ? 4 : 8;
    // Direct colour stores every component of a pixel, so the colour space in force at the Begin
    // operator counts; an indexed pixel is a single palette index.
    if (mapping == 0) bits *= Components(gs_.back().colorSpace);
    raster_.height = static_cast<std::size_t>(height);
    // Rows end on whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes, and 10 direct RGB
    // pixels of 8 bits take 247 / 8 = 30.
    raster_.rowBytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
    raster_.known = true;
  }

  void RasterBlock(const Token& t) {
    if (!raster_.known) return;
    long long start = Int(t, StartLine), rows = Int(t, BlockHeight), mode = Int(t, CompressMode);
    if (start < 0 || rows < 0 || mode < 0) return;
    if (static_cast<std::size_t>(start + rows) > raster_.height) {
      Report(Name(t.op) + ": lines " + std::to_string(start) + ".." +
             std::to_string(start + rows - 1) + " beyond the source height " +
             std::to_string(raster_.height));
    }
    long long pad = Int(t, PadBytesMultiple);
    // An absent PadBytesMultiple means 4. An explicit 0 has to be turned away before it is used as
    // a divisor below.
    if (pad < 0) pad = 4;
    if (pad == 0) {
      Report(Name(t.op) + ": PadBytesMultiple 0");
      return;
    }
    // Rounds up to the next multiple: 30 bytes with a pad of 4 become 33 / 4 * 4 = 32.
    std::size_t padded = (raster_.rowBytes + pad - 1) / pad * pad;
    std::string wrong;
    std::size_t n = static_cast<std::size_t>(rows);
    switch (mode) {
      case 0:
        if (t.dataLength != n * padded) {
          wrong = std::to_string(n) + " rows of " + std::to_string(padded) + " bytes need " +
                  std::to_string(n * padded) + ", embedded data has " +
                  std::to_string(t.dataLength);
        }
        break;
      case 1:
        wrong = CheckRleBlock(Data(t), n, padded);
        break;
      case 3:
        // Delta rows are checked against the unpadded row length, while the raw and run-length
        // modes above count the padding as part of each row.
        wrong = CheckDeltaRowBlock(Data(t), n, raster_.rowBytes);
        break;
      default:
        break;  // JPEG data frames itself
    }
    if (!wrong.empty()) Report(Name(t.op) + ": " + wrong);
  }

  void Sequence(const Token& t) {
    const std::uint8_t o = t.op;
    // Outside a session the one accepted operator is BeginSession straight after a stream header.
    // The return keeps the page, block and graphics state untouched by operators that do not
    // belong there.
    if (phase_ != Phase::InSession) {
      if (o == op::BeginSession && phase_ == Phase::BeforeSession) {
        phase_ = Phase::InSession;
      } else if (phase_ == Phase::AfterSession) {
        Report(Name(o) + " after EndSession");
      } else {
        Report(Name(o) + " outside a session");
      }
      return;
    }
    if (o == op::BeginSession) {
      Report("BeginSession inside a session");
      return;
    }
    // Inside an open block only its own reading and ending operators.
    if (openBlock_) {
      // Reading and ending operators need nothing more from this method: the data source and page
      // rules were applied at the block's Begin, and the data itself is checked in EmbeddedData.
      if (o == openBlock_->read || o == openBlock_->read2) return;
      if (o == openBlock_->end) {
        openBlock_ = nullptr;
        return;
      }
      Report(Name(o) + " inside an open " + Name(openBlock_->begin) + Where());
      // A stray operator is reported and otherwise ignored, and the block stays open. EndPage and
      // EndSession close it, so that one missing End does not turn the rest of the job into
      // reports.
      if (o != op::EndPage && o != op::EndSession) return;
      openBlock_ = nullptr;
    }
    if (const Block* b = BlockOf(o)) {
      if (o != b->begin) {
        Report(Name(o) + " without " + Name(b->begin) + Where());
        return;
      }
      openBlock_ = b;
      // The geometry is taken here, ahead of the Read operators that RasterBlock measures against
      // it.
      if (o == op::BeginImage || o == op::BeginRastPattern) BeginRaster(t);
    }
    if (o != op::OpenDataSource && o != op::EndSession && o != op::Comment && !sourceOpen_) {
      Report(Name(o) + " without an open data source");
    }
    if (!IsSessionLevel(o) && !inPage_) Report(Name(o) + " outside a page");
    switch (o) {
      case op::EndSession:
        if (inPage_) Report("EndSession inside page " + std::to_string(pages_));
        if (sourceOpen_) Report("EndSession while the data source is open");
        phase_ = Phase::AfterSession;
        break;
      case op::OpenDataSource:
        if (sourceOpen_) Report("OpenDataSource while the data source is open");
        sourceOpen_ = true;
        break;
      case op::CloseDataSource:
        if (inPage_) Report("CloseDataSource inside page " + std::to_string(pages_));
        sourceOpen_ = false;
        break;
      case op::BeginPage:
        if (inPage_) Report("BeginPage inside page " + std::to_string(pages_));
        ++pages_;
        inPage_ = true;
        // A page starts with one fresh level whatever the last page left on the stack, so an
        // unbalanced PushGS is reported once, at its EndPage, and does not carry over.
        gs_.assign(1, GState{});
        cursor_ = false;
        break;
      case op::EndPage:
        if (!inPage_) {
          Report("EndPage without BeginPage");
          break;
        }
        if (gs_.size() > 1) {
          Report(std::to_string(gs_.size() - 1) + " PushGS without PopGS on page " +
                 std::to_string(pages_));
        }
        inPage_ = false;
        // Temporary and page patterns end with the page.
        std::erase_if(patterns_, [](const auto& p) { return p.second < 2; });
        break;
      case op::PushGS:
        // The new level is a copy, so settings made after PushGS vanish with the matching PopGS
        // while those made before stay in force.
        gs_.push_back(gs_.back());
        break;
      case op::PopGS:
        // The last level is kept even on a surplus PopGS, because GraphicsState and BeginRaster
        // call gs_.back() without testing for an empty stack.
        if (gs_.size() == 1) {
          Report("PopGS without PushGS" + Where());
        } else {
          gs_.pop_back();
        }
        break;
      default:
        break;
    }
    GraphicsState(t);
  }

  // The rules that depend on the graphics state and the patterns defined.
  void GraphicsState(const Token& t) {
    GState& g = gs_.back();
    const std::uint8_t o = t.op;
    switch (o) {
      case op::SetColorSpace: {
        long long cs = Int(t, ColorSpace);
        if (cs < 0) break;
        g.colorSpace = static_cast<int>(cs);
        const Attribute* palette = t.Find(PaletteData);
        // Palette values are counted by component: 48 values in an RGB space are 16 entries, which
        // fits ColorDepth 1. A SetColorSpace without PaletteData leaves 0 and so drops the earlier
        // palette.
        std::size_t entries = palette ? palette->value.items.size() / (cs == 1 ? 1 : 3) : 0;
        g.paletteEntries = static_cast<int>(std::min<std::size_t>(entries, 256));
        break;
      }
      case op::SetClipMode: {
        long long mode = Int(t, ClipMode);
        if (mode >= 0) g.clipMode = static_cast<int>(mode);
        break;
      }
      case op::SetClipReplace:
      case op::SetClipIntersect:
      case op::SetClipRectangle:
        if (Int(t, ClipRegion) == 1 && g.clipMode != 1) {
          Report(Name(o) + ": exterior clip without the even-odd ClipMode" + Where());
        }
        break;
      case op::SetFont:
        g.font = true;
        if (const Attribute* a = t.Find(FontName)) g.fontName = a->value.Text();
        // A SetFont without SymbolSet keeps the set chosen before it on this level.
        if (t.Find(SymbolSet)) g.symbolSet = Int(t, SymbolSet);
        break;
      case op::SetCharAngle:
        if (const Attribute* a = t.Find(CharAngle); a && a->value.items.size() == 1)
          g.charAngle = a->value.items[0];
        break;
      case op::SetCharScale:
        if (const Attribute* a = t.Find(CharScale); a && a->value.items.size() == 2) {
          g.scaleX = a->value.items[0];
          g.scaleY = a->value.items[1];
        }
        break;
      case op::SetCharShear:
        if (const Attribute* a = t.Find(CharShear); a && a->value.items.size() == 2) {
          g.shearX = a->value.items[0];
          g.shearY = a->value.items[1];
        }
        break;
      case op::Text:
      case op::TextPath:
        if (!g.font) Report(Name(o) + " without a font set" + Where());
        break;
      case op::SetBrushSource:
      case op::SetPenSource: {
        const bool rgb = g.colorSpace == 2 || g.colorSpace == 6;
        if (t.Find(RGBColor) && !rgb)
          Report(Name(o) + ": RGBColor in a gray colour space" + Where());
        if (t.Find(GrayLevel) && g.colorSpace != 1) {
          Report(Name(o) + ": GrayLevel in an RGB colour space" + Where());
        }
        const Attribute* id = t.Find(PatternSelectID);
        // Looks in the patterns defined so far and not yet dropped by EndPage, so a pattern has to
        // be defined before the brush or pen that selects it.
        if (id && id->value.items.size() == 1 &&
            !patterns_.count(static_cast<long long>(id->value.items[0]))) {
          Report(Name(o) + ": pattern " +
                 std::to_string(static_cast<long long>(id->value.items[0])) + " is not defined" +
                 Where());
        }
        break;
      }
      case op::BeginImage:
      case op::BeginRastPattern: {
        if (o == op::BeginImage && !cursor_) Report("BeginImage without a cursor" + Where());
        if (o == op::BeginRastPattern) {
          const Attribute* a = t.Find(PatternDefineID);
          if (a && a->value.items.size() == 1) {
            // A repeated id takes the new persistence. A missing persistence reads as -1 and is
            // raised to 0, so the pattern goes at the next EndPage.
            patterns_[static_cast<long long>(a->value.items[0])] =
                static_cast<int>(std::max<long long>(Int(t, PatternPersistence), 0));
          }
        }
        long long depth = Int(t, ColorDepth);
        if (Int(t, ColorMapping) == 1 && depth >= 0 && depth <= 2) {
          // An indexed image needs an entry for each value a pixel can hold: 2 for 1 bit, 16 for 4
          // bits, 256 for 8 bits. A 16-entry palette with ColorDepth 2 is therefore reported.
          const int want = depth == 0 ? 2 : depth == 1 ? 16 : 256;
          if (g.paletteEntries == 0) {
            Report(Name(o) + ": indexed colour without a palette" + Where());
          } else if (g.paletteEntries != want) {
            Report(Name(o) + ": palette of " + std::to_string(g.paletteEntries) +
                   " entries for ColorDepth " + std::to_string(depth) + Where());
          }
        }
        break;
      }
      default:
        break;
    }
    // Comes after the switch, so the BeginImage test above sees the cursor left by earlier
    // operators.
    if (SetsCursor(o)) cursor_ = true;
  }

  static std::string NameOf(const Token& t) {
    const Attribute* a = t.Find(FontName);
    return a ? a->value.Text() : std::string();
  }

  static std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

  // Downloads, removals and the text that uses downloaded fonts.
  void Fonts(const Token& t) {
    switch (t.op) {
      case op::BeginFontHeader: {
        const std::string name = NameOf(t);
        fontBlock_ = name;
        if (fonts_.count(name)) {
          Report("BeginFontHeader: font " + Quoted(name) + " is already defined" + Where());
          // With the block's name cleared, the reads that follow do not append to the font already
          // held under this name; its header and characters stay as first downloaded.
          fontBlock_.clear();
          break;
        }
        fonts_[name] = DownloadedFontState{};
        // A new download under a removed name makes the name usable again; otherwise TextWithFont
        // would go on reporting it as removed.
        removed_.erase(name);
        break;
      }
      case op::ReadFontHeader: {
        auto f = fonts_.find(fontBlock_);
        // An ended header takes no more data, since its check has already run on what was
        // collected.
        if (f == fonts_.end() || !t.hasData || f->second.ended) break;
        const auto d = Data(t);
        if (f->second.header.size() + d.size() <= kMostFontHeaderBytes)
          f->second.header.insert(f->second.header.end(), d.begin(), d.end());
        break;
      }
      case op::EndFontHeader: {
        auto f = fonts_.find(fontBlock_);
        fontBlock_.clear();
        if (f == fonts_.end() || f->second.ended) break;
        f->second.ended = true;
        // The check runs at the End operator because a header may arrive in several ReadFontHeader
        // blocks and can only be judged whole. It also fills info, which ReadChar and TextWithFont
        // use.
        const std::string wrong = CheckFontHeader(f->second.header, f->second.info);
        f->second.good = wrong.empty();
        if (!wrong.empty()) Report("font " + Quoted(f->first) + ": " + wrong + Where());
        break;
      }
      case op::BeginChar: {
        const std::string name = NameOf(t);
        fontBlock_ = name;
        auto f = fonts_.find(name);
        if (f == fonts_.end() || !f->second.ended) {
          Report("BeginChar: font " + Quoted(name) + " is not downloaded" + Where());
          fontBlock_.clear();
        }
        break;
      }
      case op::ReadChar: {
        auto f = fonts_.find(fontBlock_);
        // Characters are judged by what the header says of the font, so they are passed over when
        // the header failed; that failure was reported at EndFontHeader.
        if (f == fonts_.end() || !f->second.good || !t.hasData) break;
        const long long code = Int(t, CharCode);
        CharInfo c;
        const std::string wrong = CheckCharacter(Data(t), f->second.info, c);
        if (!wrong.empty()) {
          Report("ReadChar " + std::to_string(code) + " of " + Quoted(f->first) + ": " + wrong + Where());
        } else if (code >= 0) {
          // Only characters that pass their check are entered, and TextWithFont looks them up
          // here.
          f->second.codes.insert(static_cast<unsigned>(code));
        }
        break;
      }
      case op::EndChar:
        fontBlock_.clear();
        break;
      case op::RemoveFont: {
        const std::string name = NameOf(t);
        if (!fonts_.erase(name)) {
          Report("RemoveFont: font " + Quoted(name) + " is not downloaded" + Where());
        } else {
          // Remembered so that later text in this font is reported as using a removed font, not
          // taken for one the printer holds.
          removed_.insert(name);
        }
        break;
      }
      case op::Text:
      case op::TextPath:
        if (inPage_ && !gs_.empty()) TextWithFont(t, gs_.back());
        break;
      default:
        break;
    }
  }

  // A font never downloaded is one the printer holds: its name is the
  // 16 printable characters of the printer's font list (blanks pad a
  // shorter name), its symbol set a PCL symbol set (the set's number times
  // 32 plus the letter's place, A = 1 to Z = 26).
  void ResidentFont(const std::string& o, const GState& g) {
    const std::string& name = g.fontName;
    const bool printable = std::all_of(name.begin(), name.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    // The length test comes first, so name[0] is not reached for an empty name.
    if (name.size() != kResidentNameBytes || !printable || name[0] == ' ') {
      Report(o + ": font " + Quoted(name) +
             " is neither downloaded nor a resident font name (16 printable characters)" +
             Where());
      return;
    }
    // Symbol set 8U is 8 * 32 + 21 = 277, and 277 % 32 gives back 21, the letter U. A remainder of
    // 0 or above 26 stands for no letter.
    const long long letter = g.symbolSet % 32;
    if (g.symbolSet < 0 || letter < 1 || letter > 26) {
      Report(o + ": resident font " + Quoted(name) + " with symbol set " +
             std::to_string(g.symbolSet) + ", which is no PCL symbol set" + Where());
    }
  }

  void TextWithFont(const Token& t, const GState& g) {
    // Text without a font was already reported in GraphicsState, which runs before this for the
    // same operator.
    if (!g.font) return;
    const std::string o = Name(t.op);
    // Asked before the lookup below: a removed font is no longer in fonts_ and would otherwise
    // fall through to the resident font check.
    if (removed_.count(g.fontName)) {
      Report(o + ": font " + Quoted(g.fontName) + " was removed" + Where());
      return;
    }
    auto f = fonts_.find(g.fontName);
    if (f == fonts_.end()) return ResidentFont(o, g);
    if (!f->second.ended) {
      Report(o + ": font " + Quoted(g.fontName) + " has no complete header" + Where());
      return;
    }
    // No character was recorded for a font whose header failed, so going on would report the
    // text's characters as missing on top of the header's own problem.
    if (!f->second.good) return;
    if (f->second.info.kind == FontKind::Bitmap &&
        (g.charAngle != 0 || g.scaleX != 1 || g.scaleY != 1 || g.shearX != 0 || g.shearY != 0)) {
      Report(o + " in bitmap font " + Quoted(g.fontName) +
             " with a character angle, scale or shear" + Where());
    }
    const Attribute* data = t.Find(TextData);
    if (!data) return;
    // Stops at the first missing character, so one text operator gives at most one such report
    // however long its string is.
    for (double code : data->value.items) {
      if (!f->second.codes.count(static_cast<unsigned>(code))) {
        Report(o + ": character " + std::to_string(static_cast<long long>(code)) + " of " +
               Quoted(g.fontName) + " was never read (ReadChar)" + Where());
        return;
      }
    }
  }

  void Operator(const Token& t) {
    // The order matters: Sequence brings phase, blocks and graphics state up to date, and Fonts
    // then reads that state. EmbeddedData runs outside a session too, while Fonts does not.
    Attributes(t);
    Sequence(t);
    EmbeddedData(t);
    if (phase_ == Phase::InSession) Fonts(t);
  }

  const Job& job_;
  std::span<const std::uint8_t> bytes_;
  std::vector<Problem> problems_;
  std::size_t at_ = 0;
  Phase phase_ = Phase::Pjl;
  bool sawHeader_ = false;
  bool sourceOpen_ = false;
  bool inPage_ = false;
  unsigned pages_ = 0;
  // Null when no block is open. Sequence allows one block at a time, so a single pointer is enough
  // and no stack is kept.
  const Block* openBlock_ = nullptr;
  unsigned class_ = 0;
  std::vector<GState> gs_ = {GState{}};  // one entry per graphics-state level
  bool cursor_ = false;
  std::map<long long, int> patterns_;  // pattern id -> persistence
  Raster raster_;
  // Fonts downloaded and not removed, by name; the font of the open header
  // or character block; fonts removed since their download.
  std::map<std::string, DownloadedFontState> fonts_;
  std::string fontBlock_;
  std::set<std::string> removed_;
};

}  // namespace

std::vector<Problem> CheckJob(const Job& job, std::span<const std::uint8_t> bytes) {
  // A new Checker for each call means that no fonts, patterns or page counts pass from one job to
  // the next. It refers to job and bytes without copying them, and both outlive it here.
  return Checker(job, bytes).Run();
}

}  // namespace pxl
