/*
 * Checks the resource script compiler from end to end: scripts given as text are parsed, written
 * out as a module, and read back through the platform's own resource, version and icon calls.
 * WriteText lays down the files a script names, Compile parses, and CompileAndLoad goes on to
 * write and load the module. Files a script refers to must therefore be written before the script
 * is compiled. The ordering test compares written bytes without loading them, and the last test
 * stops at the parser and looks at its error text.
 */
#include "rc_script.h"
#include "rc_write.h"

#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Compiles scripts given as text; their files live in the test's root.
class RescompTest : public vorn::testing::PlatformTest {
 protected:
  void WriteText(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(Root() / "src");
    // Binary mode keeps zero bytes and line ends as given. The stream is a temporary, so the file
    // is closed at the end of this statement, before a script that names it is compiled.
    std::ofstream(Root() / "src" / name, std::ios::binary) << text;
  }

  // The name "test.rc" is what error messages quote as the place of a fault; the src folder is
  // where included and data files are looked up.
  bool Compile(const std::string& text, rc::Script* script, std::string* error) {
    return rc::ParseText(text, "test.rc", Root() / "src", script, error);
  }

  // Compiles a script and loads the result as a resource-only module.
  HMODULE CompileAndLoad(const std::string& text) {
    rc::Script script;
    std::string error;
    // An EXPECT and not an ASSERT, because ASSERT macros return without a value and cannot stand
    // in a function that returns one. After a failed parse the test is marked as failed and the
    // rest still runs.
    EXPECT_TRUE(Compile(text, &script, &error)) << error;
    std::vector<std::uint8_t> bytes = rc::WriteResources(script);
    // The folder c/Res under the root is the host side of C:\Res, so this path and the one given
    // to LoadLibraryW must go on naming the same file.
    std::filesystem::create_directories(Root() / "c/Res");
    std::ofstream(Root() / "c/Res/test.xrs", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Null when the module cannot be loaded, which callers assert on; a loaded one is theirs to
    // free. Each call overwrites the same test.xrs, so a test works with one module at a time.
    return LoadLibraryW(u"C:\\Res\\test.xrs");
  }

  // Takes the type before the name, the other way round from FindResourceW. A missing resource and
  // an empty one both give an empty vector, so a test that must tell them apart calls
  // FindResourceW itself.
  static std::vector<BYTE> Bytes(HMODULE module, LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) {
      return {};
    }
    auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    // The bytes are copied out of the module, so they stay usable after FreeLibrary.
    return std::vector<BYTE>(data, data + SizeofResource(module, found));
  }

  // A bottom-up 24-bit .bmp file; pixels as 0xRRGGBB, lowest row first.
  static std::string Bmp24(int width, int height, const std::vector<std::uint32_t>& pixels) {
    // Rows are padded to a multiple of four bytes: a width of 2 takes 6 bytes of colour and (6 +
    // 3) / 4 * 4 = 8 bytes in the file.
    const int stride = (width * 3 + 3) / 4 * 4;
    // Starting from zeros leaves the compression field at "none" and any pixel not given black, so
    // callers may pass fewer pixels than the size calls for, or none.
    std::string bmp(54 + static_cast<size_t>(stride) * height, '\0');
    // Lowest byte first, as the format wants: 54 is written as 36 00 00 00 in hexadecimal.
    auto put32 = [&](size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    // The pixels start after the 14-byte file header and the 40-byte info header, 14 + 40 = 54;
    // the 40 written next is the info header's own size.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    // Planes and bits per pixel are 16-bit fields whose high bytes are zero already, so setting
    // the low byte is enough.
    bmp[26] = 1;
    bmp[28] = 24;
    for (size_t i = 0; i < pixels.size(); ++i) {
      // Pixel 3 of a picture 2 wide has row 1 and column 1: 54 + 8 * 1 + 3 * 1 = 65.
      const size_t at = 54 + stride * (i / width) + 3 * (i % width);
      // Colours are stored blue, green, red, so 0xFF0000 becomes 00 00 FF.
      bmp[at] = static_cast<char>(pixels[i]);
      bmp[at + 1] = static_cast<char>(pixels[i] >> 8);
      bmp[at + 2] = static_cast<char>(pixels[i] >> 16);
    }
    return bmp;
  }

  static std::u16string String(HMODULE module, UINT id) {
    const WCHAR* text = nullptr;
    // With a buffer size of 0 LoadStringW copies nothing and stores a pointer to the text inside
    // the module. That text need not end in a zero, which is why the returned length decides where
    // it stops.
    int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::u16string(text, static_cast<size_t>(length)) : std::u16string();
  }
};

TEST_F(RescompTest, CompiledScriptLoadsAsAModule) {
  WriteText("more.rc", "string 100 \"included\"\n");
  WriteText("data.bin", std::string("\x01\x02\x03", 3));
  // A 1x1 24-bit bitmap: 14-byte file header, 40-byte info header, 4 bytes of pixels.
  std::string bmp = "BM" + std::string(12, '\0') + std::string(40, '\x11') + std::string(4, '\x22');
  WriteText("dot.bmp", bmp);
  // Besides the statement kinds, the script mixes in what the parser has to put up with: comments,
  // an empty line, one line ending in \r\n, ids in hexadecimal, adjacent quoted pieces that join
  // into one text, and hex digits of either case with or without spaces.
  HMODULE module = CompileAndLoad(
      "// comment line\n"
      "#include \"more.rc\"\n"
      "string 1 \"a\" \"b\"   // trailing comment\r\n"
      "string 0x10 \"tab\\there \\u20ac \\\"q\\\" \\\\\"\n"
      "string 2 \"Gr\xc3\xbc\xc3\x9f \xf0\x9f\x96\xa8\"\n"
      "\n"
      "binary 260 6 hex 0a0B 0c\n"
      "binary 10 0x20 file \"data.bin\"\n"
      "binary 10 \"Mixed Case\" hex ff\n"
      "binary my_type name_1 hex\n"
      "bitmap 373 file \"dot.bmp\"\n"
      "dialog 3550 file \"data.bin\"\n");
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(String(module, 100), u"included");
  EXPECT_EQ(String(module, 1), u"ab");
  // The id written as 0x10 is found as 16, and the escapes have become the characters they stand
  // for.
  EXPECT_EQ(String(module, 16), u"tab\there \u20ac \"q\" \\");
  // The last character lies above U+FFFF: its four UTF-8 bytes must come out as the two UTF-16
  // units D83D DDA8.
  EXPECT_EQ(String(module, 2), u"Gr\u00fc\u00df \U0001F5A8");
  EXPECT_EQ(Bytes(module, MAKEINTRESOURCE(260), MAKEINTRESOURCE(6)),
            (std::vector<BYTE>{10, 11, 12}));
  EXPECT_EQ(Bytes(module, RT_RCDATA, MAKEINTRESOURCE(32)), (std::vector<BYTE>{1, 2, 3}));
  // Names are matched without regard to case, so a resource written as "Mixed Case" answers to the
  // lower-case spelling.
  EXPECT_EQ(Bytes(module, RT_RCDATA, u"mixed case"), (std::vector<BYTE>{0xff}));
  // This resource has no bytes, so it is looked up directly: Bytes would give the same empty
  // answer if it were missing.
  EXPECT_NE(FindResourceW(module, u"NAME_1", u"MY_TYPE"), nullptr);
  // The file has 58 bytes; a bitmap resource leaves out the 14-byte file header, which makes 44.
  EXPECT_EQ(Bytes(module, RT_BITMAP, MAKEINTRESOURCE(373)).size(), 44u);
  // Three arbitrary bytes are no dialog template, yet they must pass through unchanged: the
  // compiler takes a dialog's file as it is.
  EXPECT_EQ(Bytes(module, RT_DIALOG, MAKEINTRESOURCE(3550)), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(RescompTest, VersionInfoIsTheVersionResourceTheSystemReads) {
  HMODULE module = CompileAndLoad(
      "versioninfo 1\n"
      "fileversion 1.2.0.7\n"
      "productversion 65535.0.1.2\n"
      "value \"040904b0\" \"ProductVersion\" \"1.2 \\u00e9dition\"\n"
      "value \"041103A4\" \"ProductVersion\" \"1.2 JP\"\n"
      "value \"040904B0\" \"Empty\" \"\"\n"
      "translation 1033 1200\n"
      "end\n");
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_TRUE(FreeLibrary(module));
  // The version calls open the file by its path, so the module handle is no longer needed. A
  // failed size query gives 0 and so an empty block, which the next assertion catches.
  const std::vector<BYTE> block(GetFileVersionInfoSizeW(u"C:\\Res\\test.xrs", nullptr));
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoW(u"C:\\Res\\test.xrs", 0, static_cast<DWORD>(block.size()),
                                  const_cast<BYTE*>(block.data())));
  // The root holds the whole resource.
  EXPECT_EQ(block[0] | block[1] << 8, static_cast<int>(block.size()));
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  VS_FIXEDFILEINFO fixed;
  ASSERT_EQ(length, sizeof fixed);
  // Copied out instead of read in place, so the test does not depend on how the pointer into the
  // block is aligned.
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwStrucVersion, static_cast<DWORD>(VS_FFI_STRUCVERSION));
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00000007u);
  EXPECT_EQ(fixed.dwProductVersionMS, 0xFFFF0000u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x00010002u);
  EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  struct Case {
    const char16_t* path;
    std::u16string text;
  };
  // Language blocks match in either case of their hex digits: 040904b0 in the script is asked for
  // as 040904B0, and 041103A4 as 041103a4. The values given under 040904b0 and 040904B0 are both
  // found in the one block.
  const Case cases[] = {
      {u"\\StringFileInfo\\040904B0\\ProductVersion", u"1.2 \u00e9dition"},
      {u"\\StringFileInfo\\041103a4\\ProductVersion", u"1.2 JP"},
      {u"\\StringFileInfo\\040904B0\\Empty", u""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(VerQueryValueW(block.data(), c.path, &value, &length));
    // The length counts the closing zero as well, so the empty value has length 1.
    ASSERT_EQ(length, c.text.size() + 1);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value), length - 1), c.text);
  }
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  // The language is the low word and the code page the high one: 1033 is 0x0409 and 1200 is
  // 0x04B0.
  EXPECT_EQ(*static_cast<const DWORD*>(value), 0x04B00409u);
}

TEST_F(RescompTest, OutputIsTheSameForTheSameResourcesInAnyOrder) {
  rc::Script one;
  rc::Script two;
  std::string error;
  // The second script gives the same four resources in reverse. They include a named and a
  // numbered one of the same type, so the order between names and numbers must be settled by the
  // writer too.
  ASSERT_TRUE(Compile("string 5 \"x\"\nbinary 10 B hex 01\nbinary 10 2 hex 02\nbinary 9 1 hex 03\n",
                      &one, &error));
  ASSERT_TRUE(Compile("binary 9 1 hex 03\nbinary 10 2 hex 02\nbinary 10 B hex 01\nstring 5 \"x\"\n",
                      &two, &error));
  EXPECT_EQ(rc::WriteResources(one), rc::WriteResources(two));
}

// An icon keeps the picture's colours and makes its see-through colour
// transparent; a cursor is the same image behind its hot spot.
TEST_F(RescompTest, IconsAndCursorsComeFromBitmaps) {
  // 2 x 2, bottom-up: lower row red, magenta; upper row blue, green.
  WriteText("pic.bmp", Bmp24(2, 2, {0xFF0000, 0xFF00FF, 0x0000FF, 0x00FF00}));
  HMODULE module = CompileAndLoad(
      "icon 10005 file \"pic.bmp\"\n"
      "cursor 11001 1 2 file \"pic.bmp\"\n");
  ASSERT_NE(module, nullptr) << GetLastError();
  auto icon = Bytes(module, RT_ICON, MAKEINTRESOURCE(10005));
  // The 40-byte header, two colour rows of 2 * 3 bytes padded to 8, and two mask rows of 2 bits
  // padded to 4 bytes: 64 bytes in all.
  ASSERT_EQ(icon.size(), 40u + 2 * 8 + 2 * 4);
  EXPECT_EQ(icon[8], 4) << "the height counts the mask too";
  // Colour rows of 8 bytes, then mask rows of 4, lowest row first.
  EXPECT_EQ(icon[40 + 16], 0x40) << "only the magenta pixel of the lower row is see-through";
  // The upper row's mask follows four bytes after the lower one's. The highest bit belongs to the
  // leftmost pixel, which is why the second pixel of the lower row showed as 0x40.
  EXPECT_EQ(icon[40 + 20], 0x00) << "nothing of the upper row is see-through";
  // These six bytes are the lower row's two pixels, blue first: red, then the one that was
  // magenta.
  EXPECT_EQ((std::vector<BYTE>(icon.begin() + 40, icon.begin() + 46)),
            (std::vector<BYTE>{0x00, 0x00, 0xFF, 0, 0, 0}))
      << "red stays, the see-through pixel turns black";
  auto cursor = Bytes(module, RT_CURSOR, MAKEINTRESOURCE(11001));
  // The four extra bytes are the hot spot as two 16-bit numbers, x = 1 and then y = 2.
  ASSERT_EQ(cursor.size(), icon.size() + 4);
  EXPECT_EQ((std::vector<BYTE>(cursor.begin(), cursor.begin() + 4)), (std::vector<BYTE>{1, 0, 2, 0}));
  EXPECT_TRUE(std::equal(icon.begin(), icon.end(), cursor.begin() + 4));
  // Beyond the byte checks, the system's own icon loader has to accept the image.
  HICON loaded = LoadIconW(module, MAKEINTRESOURCE(10005));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(DestroyIcon(loaded));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(RescompTest, FaultsNameTheFileAndLine) {
  WriteText("loop.rc", "#include \"loop.rc\"\n");
  WriteText("broken.rc", "string 1 \"ok\"\nstring x \"bad\"\n");
  WriteText("short.bmp", "BM");
  // One pixel row 300 wide, above the 256 that an icon may have; the pixels do not matter here.
  WriteText("wide.bmp", Bmp24(300, 1, {}));
  std::string grey = Bmp24(1, 1, {0});
  grey[28] = 16;  // 16 bits per pixel
  WriteText("grey.bmp", grey);
  // A 4 x 4 picture takes 54 + 4 * 12 = 102 bytes; cut at 60, it keeps both headers whole but only
  // 6 of its 48 pixel bytes.
  WriteText("cut.bmp", Bmp24(4, 4, {}).substr(0, 60));
  // A case gives just the start of its message, so wording after that point can change without
  // touching the table. Several cases rely on the files written above.
  struct Case {
    const char* script;
    const char* error;  // the message starts with this
  };
  // clang-format off
  const Case cases[] = {
      {"string 1 \"a\"\nstring 1 \"b\"\n", "test.rc:2: string 1 defined twice (first at test.rc:1)"},
      {"binary 10 7 hex 01\nbinary 10 7 hex 02\n", "test.rc:2: resource defined twice (first at test.rc:1)"},
      {"binary 10 cfg hex 01\nbinary 10 CFG hex 02\n", "test.rc:2: resource defined twice"},
      {"string 65536 \"a\"\n", "test.rc:1: string needs an id"},
      {"string -1 \"a\"\n", "test.rc:1: string needs an id"},
      {"string 1 \"\"\n", "test.rc:1: string text must have 1 to 65535 characters"},
      {"string 1 unquoted\n", "test.rc:1: string text must be quoted"},
      {"string 1 \"open\n", "test.rc:1: unterminated string"},
      {"string 1 \"bad \\q\"\n", "test.rc:1: unknown escape \\q"},
      {"string 1 \"\\u12\"\n", "test.rc:1: \\u needs four hexadecimal digits"},
      {"string 1 \"\\ud800\"\n", "test.rc:1: \\u cannot name a surrogate"},
      {"string 1 \"\xff\"\n", "test.rc:1: string text is not valid UTF-8"},
      {"string 1 \"\xc0\xaf\"\n", "test.rc:1: string text is not valid UTF-8"},          // overlong '/'
      {"string 1 \"\xe0\x80\xaf\"\n", "test.rc:1: string text is not valid UTF-8"},      // overlong '/'
      {"string 1 \"\xed\xa0\x80\"\n", "test.rc:1: string text is not valid UTF-8"},      // surrogate
      {"string 1 \"\xf7\xbf\xbf\xbf\"\n", "test.rc:1: string text is not valid UTF-8"},  // above U+10FFFF
      {"string 1 \"\xe3\x81\"\n", "test.rc:1: string text is not valid UTF-8"},          // cut short
      {"binary 10 7 hex 0g\n", "test.rc:1: hex needs pairs"},
      {"binary 10 7 hex 012\n", "test.rc:1: hex needs pairs"},
      {"binary 10 7 data\n", "test.rc:1: binary needs \"file\" or \"hex\""},
      {"binary 70000 7 hex 01\n", "test.rc:1: binary needs a type"},
      {"binary 10 bad-name hex 01\n", "test.rc:1: binary needs a type"},
      {"binary 10 7 file \"missing.bin\"\n", "test.rc:1: "},
      {"bitmap 1 file \"short.bmp\"\n", "test.rc:1: short.bmp is not a .bmp file"},
      {"icon 1 file \"short.bmp\"\n", "test.rc:1: short.bmp is not a .bmp file"},
      {"icon 1 \"x.bmp\"\n", "test.rc:1: icon needs an id and file"},
      {"cursor 1 file \"x.bmp\"\n", "test.rc:1: cursor needs an id, a hot spot x y and file"},
      {"cursor 1 0 70000 file \"x.bmp\"\n", "test.rc:1: cursor needs an id, a hot spot"},
      {"icon 1 file \"wide.bmp\"\n", "test.rc:1: wide.bmp must be 1 to 256 pixels wide"},
      {"icon 1 file \"grey.bmp\"\n", "test.rc:1: grey.bmp must be an uncompressed 8- or 24-bit"},
      {"icon 1 file \"cut.bmp\"\n", "test.rc:1: cut.bmp is cut short"},
      {"stringtable 1\n", "test.rc:1: unknown statement \"stringtable\""},
      {"#include missing.rc\n", "test.rc:1: #include needs one quoted file name"},
      {"#include \"loop.rc\"\n", "test.rc:1: in included file: "},
      {"\n#include \"broken.rc\"\n", "test.rc:2: in included file: "},
      {"versioninfo\n", "test.rc:1: versioninfo needs an id"},
      {"versioninfo 1\nfileversion 1.2.3\nend\n", "test.rc:2: fileversion needs four numbers a.b.c.d"},
      {"versioninfo 1\nproductversion 1.2.3.70000\nend\n", "test.rc:2: productversion needs four numbers"},
      {"versioninfo 1\nvalue \"0409\" \"A\" \"b\"\nend\n", "test.rc:2: value needs a quoted language and code page"},
      {"versioninfo 1\nvalue \"040904B0\" \"\" \"b\"\nend\n", "test.rc:2: value needs"},
      {"versioninfo 1\nvalue \"040904B0\" \"A\" \"b\"\nvalue \"040904b0\" \"A\" \"c\"\nend\n",
       "test.rc:3: value A named twice"},
      {"versioninfo 1\ntranslation 0x0409\nend\n", "test.rc:2: translation needs a language and a code page"},
      {"versioninfo 1\nstring 1 \"a\"\nend\n", "test.rc:2: unknown statement \"string\" in versioninfo"},
      {"versioninfo 1\nfileversion 1.2.3.4\n", "test.rc:1: versioninfo has no \"end\""},
      {"versioninfo 1\nend\nversioninfo 1\nend\n", "test.rc:3: resource defined twice (first at test.rc:1)"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // A fresh script and error for each case, so that nothing parsed or reported earlier can make
    // a later case pass.
    rc::Script script;
    std::string error;
    EXPECT_FALSE(Compile(c.script, &script, &error));
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // "starts with" test.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // The innermost place is named too.
  rc::Script script;
  std::string error;
  EXPECT_FALSE(Compile("#include \"broken.rc\"\n", &script, &error));
  // The fault is on the second line of the included file, and the message must hold that place
  // besides the line of the #include.
  EXPECT_NE(error.find("broken.rc:2: string needs an id"), std::string::npos) << error;
}

}  // namespace
