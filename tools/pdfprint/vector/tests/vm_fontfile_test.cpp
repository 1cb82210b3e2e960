// The font files of a document played in vector mode are decoded once and
// kept for that document alone: another document's file under the same
// object number is its own, a document forgotten keeps nothing, and a
// reference to something that is no stream leaves the font unembedded.
#include "vm_fixture.h"
#include "vm_fontfile.h"

#include <GfxFont.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <goo/GooString.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vmtest::VectorTest;

// A one-page PDF whose object 5 is a Type 1 font whose descriptor (6)
// names object 7, `file`, as its font file.
std::string FontPdf(const std::string& file) {
  return vmtest::ContentPdf(
      {"BT /P 12 Tf 10 10 Td (x) Tj ET"}, 100, 100, "<< /Font << /P 5 0 R >> >>",
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Kept /FirstChar 32 /LastChar 126"
       " /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
       "<< /Type /FontDescriptor /FontName /Kept /Flags 32 /FontBBox [0 0 1000 1000]"
       " /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 7 0 R >>",
       file});
}

std::string Stream(const std::string& bytes) {
  return "<< /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream";
}

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class VmFontFileTest : public VectorTest {
 protected:
  void SetUp() override {
    VectorTest::SetUp();
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
  }

  std::unique_ptr<PDFDoc> Open(const std::string& name, const std::string& bytes) {
    auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(Put(name, bytes)));
    EXPECT_TRUE(doc->isOk());
    return doc;
  }

  // The font of object 5, as poppler builds it for a page.
  static std::shared_ptr<GfxFont> FontOf(PDFDoc& doc) {
    Object dict = doc.getXRef()->fetch(5, 0);
    if (!dict.isDict()) return nullptr;
    return GfxFont::makeFont(doc.getXRef(), "P", Ref{5, 0}, dict.getDict());
  }
};

TEST_F(VmFontFileTest, FilesAreKeptPerDocumentUntilItIsForgotten) {
  const std::string a = "%!FontType1-1.0: Kept 001\n% the first document's file\n";
  const std::string b = "%!FontType1-1.0: Kept 001\n% the second document's file, longer\n";
  auto first = Open("a.pdf", FontPdf(Stream(a)));
  auto second = Open("b.pdf", FontPdf(Stream(b)));
  XRef* x = first->getXRef();
  XRef* y = second->getXRef();
  ASSERT_EQ(vm_KeptFontFileBytes(), 0u);

  vm_KeepFontFiles(x);
  auto fontA = FontOf(*first);
  auto fontB = FontOf(*second);
  ASSERT_NE(fontA, nullptr);
  ASSERT_NE(fontB, nullptr);
  EXPECT_EQ(fontA->readEmbFontFile(x), Bytes(a));
  EXPECT_EQ(fontA->readEmbFontFile(x), Bytes(a));  // again, from what is kept
  EXPECT_EQ(vm_KeptFontFileBytes(), a.size());
  // A document not named keeps nothing.
  EXPECT_EQ(fontB->readEmbFontFile(y), Bytes(b));
  EXPECT_EQ(vm_KeptFontFileBytes(), a.size());

  // The same object number in another document is another file.
  vm_KeepFontFiles(y);
  EXPECT_EQ(fontB->readEmbFontFile(y), Bytes(b));
  EXPECT_EQ(fontA->readEmbFontFile(x), Bytes(a));
  EXPECT_EQ(vm_KeptFontFileBytes(), a.size() + b.size());

  vm_ForgetFontFiles(x);
  EXPECT_EQ(vm_KeptFontFileBytes(), b.size());
  EXPECT_EQ(fontA->readEmbFontFile(x), Bytes(a));  // read afresh, not kept
  EXPECT_EQ(vm_KeptFontFileBytes(), b.size());
  vm_ForgetFontFiles(y);
  EXPECT_EQ(vm_KeptFontFileBytes(), 0u);
}

TEST_F(VmFontFileTest, AFontFileThatIsNoStreamLeavesTheFontUnembedded) {
  auto doc = Open("dict.pdf", FontPdf("<< /Length 0 >>"));
  vm_KeepFontFiles(doc->getXRef());
  auto font = FontOf(*doc);
  ASSERT_NE(font, nullptr);
  Ref id;
  EXPECT_FALSE(font->getEmbeddedFontID(&id));
  EXPECT_EQ(vm_KeptFontFileBytes(), 0u);
  vm_ForgetFontFiles(doc->getXRef());
}

}  // namespace
