/*
 * Checks how modules are installed, found, loaded, counted and released, and how their exports,
 * file names and string resources are read. The tests install a prepared module below the test
 * root, load it through the Windows calls and compare the handles, the last error and a log that
 * the module's entry point writes. That log shows whether code ran, and in which order. Further
 * tests patch the ELF headers of module copies to see broken files refused, or change a resource
 * file between two loads to see it read again. References must balance, because a module stays
 * loaded until its last one is freed.
 */
#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vorn::testing::kSystem32;
constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

using AddFn = int (*)(int, int);
using OwnPathFn = DWORD (*)(LPWSTR, DWORD);

// Exports come back as FARPROC and are called through their real type.
template <typename Fn>
Fn Export(HMODULE module, const char* name) {
  // The step through void* avoids the warning some compilers give for a cast between unlike
  // function types. A missing export stays null, so callers check before they call.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Adds helpers for installing modules, reading the entry point log and editing module files as raw
// bytes. Expected paths are Windows paths, while direct file access goes through host paths.
class ModuleTest : public vorn::testing::PlatformTest {
 protected:
  // Returns the Windows path of the installed file. A failure is recorded with EXPECT, because
  // ASSERT works only in functions that return void, so the caller goes on with an empty path.
  std::u16string Install(std::string_view name, std::u16string_view folder = kSystem32,
                         std::u16string_view file_name = {}) {
    std::u16string path = ctl::InstallModule(name, folder, file_name);
    EXPECT_FALSE(path.empty()) << "install of " << name << " failed with " << GetLastError();
    return path;
  }

  // What the test module's entry point has written so far, one call a line.
  std::vector<std::string> EntryCalls() const {
    // A log that does not exist reads as no lines, so a module whose entry point never ran
    // compares equal to an empty list.
    std::ifstream in(Root() / "modtest.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  // The bytes of a module file.
  static std::vector<char> ReadImage(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // A copy of a module with its program headers copied to its end, where
  // its ELF header then places them: past the first page of the file, where
  // the loader's check reads only when the header sends it there. Returns
  // the offset of the copied table.
  static std::uint64_t MoveProgramHeadersToTheEnd(std::vector<char>& image) {
    Elf64_Ehdr header{};
    std::memcpy(&header, image.data(), sizeof header);
    // Rounds the file size up to a multiple of 8, the alignment of the 64-bit header fields: 4097
    // becomes 4104, while 4096 stays as it is.
    const std::uint64_t table = (image.size() + 7) / 8 * 8;
    image.resize(table, 0);
    image.insert(image.end(), image.begin() + static_cast<std::ptrdiff_t>(header.e_phoff),
                 image.begin() + static_cast<std::ptrdiff_t>(header.e_phoff +
                                                             header.e_phnum * sizeof(Elf64_Phdr)));
    // The old table stays in its place; this field alone decides which of the two is read.
    header.e_phoff = table;
    std::memcpy(image.data(), &header, sizeof header);
    return table;
  }

  void Write(const std::filesystem::path& file, const std::vector<char>& bytes) const {
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  static std::u16string FileName(HMODULE module) {
    WCHAR buffer[MAX_PATH] = {};
    // The length leaves out the terminator and is 0 on failure, which turns into an empty string.
    DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH);
    return std::u16string(buffer, length);
  }
};

using Calls = std::vector<std::string>;

TEST_F(ModuleTest, LoadsByFullPathAndByBareName) {
  struct Case {
    const char* what;
    std::u16string_view folder;  // where the module is installed
    bool add_folder_to_search;
    std::u16string_view load_as;  // what LoadLibraryW is given
  };
  // clang-format off
  const Case cases[] = {
      {"full path", kDriverDir, false, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\modtest.dll"},
      {"full path, other case and slashes", kDriverDir, false,
       u"c:/windows/system32/SPOOL/drivers/x64/3/MODTEST.DLL"},
      {"bare name in System32", kSystem32, false, u"modtest.dll"},
      {"bare name without extension", kSystem32, false, u"modtest"},
      {"bare name in an added folder", u"C:\\Program Files\\Vorn", true, u"MODTEST.dll"},
  };
  // clang-format on
  int fresh_root = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a numbered root of its own, so that a file installed by an earlier case
    // cannot answer the lookup of a later one.
    ctl::Reset((Root() / std::to_string(++fresh_root)).string());
    std::u16string installed = Install("modtest", c.folder);
    if (c.add_folder_to_search) {
      ctl::AddModuleSearchFolder(c.folder);
    }
    // A string view promises no terminator, so the name is copied into a string before its pointer
    // is passed on.
    HMODULE module = LoadLibraryW(std::u16string(c.load_as).c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    auto add = Export<AddFn>(module, "modtest_Add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // The name answered is the file's own, whatever spelling loaded it.
    EXPECT_EQ(FileName(module), installed);
    // The bare name, the full path and the spelling used for the load must all lead to the one
    // loaded module. These lookups take no reference, so a single FreeLibrary is enough at the
    // end.
    EXPECT_EQ(GetModuleHandleW(u"modtest.dll"), module);
    EXPECT_EQ(GetModuleHandleW(installed.c_str()), module);
    EXPECT_EQ(GetModuleHandleW(std::u16string(c.load_as).c_str()), module);
    EXPECT_TRUE(FreeLibrary(module));
  }
}

// A module file reached under a second name (a hard link) is the module
// already loaded: a loaded module is found by its file, not by its name.
TEST_F(ModuleTest, ASecondNameOfALoadedFileIsTheSameModule) {
  const std::u16string path = Install("modtest", kDriverDir);
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  const std::u16string second = std::u16string(kDriverDir) + u"\\modlink.dll";
  // Both names now stand for one file on disk, so comparing paths could not tell that the module
  // is already loaded.
  std::filesystem::create_hard_link(ctl::HostPath(path), ctl::HostPath(second));
  HMODULE again = LoadLibraryW(second.c_str());
  EXPECT_EQ(again, module);
  EXPECT_EQ(GetModuleHandleW(second.c_str()), module);
  // The module keeps the name it was first loaded under, even after a load through the link.
  EXPECT_EQ(FileName(module), path);
  // The second load took a reference of its own, so two frees are needed although both handles are
  // equal.
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(FreeLibrary(module));
  // Gone once both references are: the second name loads it afresh.
  EXPECT_EQ(GetModuleHandleW(second.c_str()), nullptr);
}

TEST_F(ModuleTest, LoadLibraryATakesAnAnsiName) {
  std::u16string path = Install("modtest", u"C:\\Programme\\Gr\u00fc\u00dfe");
  // The bytes FC and DF are the two non-ASCII letters of the folder name in the Western ANSI code
  // page. The literal is split because a hex escape takes in every hex digit that follows, so the
  // letter e would become part of it.
  HMODULE module = LoadLibraryA(
      "C:\\Programme\\Gr\xfc\xdf"
      "e\\modtest.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(FileName(module), path);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, InstallsUnderTheGivenFileName) {
  std::u16string path = Install("modtest", kDriverDir, u"PXLTEST.DLL");
  EXPECT_EQ(path, std::u16string(kDriverDir) + u"\\PXLTEST.DLL");
  // The resource file is installed beside the module and takes over its base name, so PXLTEST.DLL
  // comes with PXLTEST.rsrc.
  EXPECT_TRUE(
      std::filesystem::exists(Root() / "c/Windows/System32/spool/drivers/x64/3/PXLTEST.rsrc"));
  // Called directly and not through Install, which would record the expected failure as a test
  // failure.
  EXPECT_EQ(ctl::InstallModule("no_such_module", kDriverDir), u"");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModuleTest, CountsReferencesAndDetachesOnTheLastFree) {
  std::u16string path = Install("modtest");
  HMODULE first = LoadLibraryW(path.c_str());
  ASSERT_NE(first, nullptr);
  HMODULE second = LoadLibraryW(u"modtest.dll");
  EXPECT_EQ(second, first);
  HMODULE third = nullptr;
  // With no flags this call adds a reference, unlike GetModuleHandleW. Together with the two loads
  // that makes three.
  ASSERT_TRUE(GetModuleHandleExW(0, u"modtest.dll", &third));
  EXPECT_EQ(third, first);
  // Only the first load runs the entry point; later references just count.
  EXPECT_EQ(EntryCalls(), Calls{"attach"});

  // The three handles are equal, so any of them can be freed three times. After these two calls
  // one reference is left and the module must still be found.
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandleW(u"modtest.dll"), first);
  EXPECT_EQ(EntryCalls(), Calls{"attach"});

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(EntryCalls(), (Calls{"attach", "detach"}));
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(u"modtest.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // The handle value outlives the module, and a further free has to recognise it as stale.
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Loading again attaches again.
  HMODULE again = LoadLibraryW(path.c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(EntryCalls(), (Calls{"attach", "detach", "attach", "detach"}));
}

TEST_F(ModuleTest, GetModuleHandleExKeepsOrPinsTheReference) {
  HMODULE module = LoadLibraryW(Install("modtest").c_str());
  ASSERT_NE(module, nullptr);
  HMODULE same = nullptr;
  // This flag leaves the count alone, so the one FreeLibrary below is matched by the one
  // LoadLibraryW above.
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, u"modtest", &same));
  EXPECT_EQ(same, module);
  // A pinned module is exempt from counting and stays loaded, however often it is freed.
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, u"modtest", &same));
  EXPECT_TRUE(FreeLibrary(module));
  // Pinned: the last free leaves it loaded and attached.
  EXPECT_EQ(GetModuleHandleW(u"modtest"), module);
  EXPECT_EQ(EntryCalls(), Calls{"attach"});

  // Starts as a value other than null, to show that a failed lookup overwrites the result with
  // null.
  HMODULE none = reinterpret_cast<HMODULE>(1);
  EXPECT_FALSE(GetModuleHandleExW(0, u"absent.dll", &none));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(GetModuleHandleExW(0, u"modtest", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Pinning and leaving the count unchanged contradict each other, so asking for both is refused
  // even though the module is loaded.
  EXPECT_FALSE(GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, u"modtest",
      &same));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ModuleTest, EntryPointAnsweringFalseFailsTheLoad) {
  std::u16string path = Install("modtest_refuses");
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  // The module is told to detach again and is gone.
  EXPECT_EQ(EntryCalls(), (Calls{"attach", "detach"}));
  EXPECT_EQ(GetModuleHandleW(u"modtest_refuses.dll"), nullptr);
}

TEST_F(ModuleTest, ModuleWithoutDeclaredEntryPointRunsNoDllMain) {
  HMODULE module = LoadLibraryW(Install("modtest_noentry").c_str());
  ASSERT_NE(module, nullptr);
  // The function is exported and can be looked up, yet the empty log at the end shows that its
  // name alone does not make it an entry point.
  EXPECT_NE(GetProcAddress(module, "DllMain"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(EntryCalls(), Calls{});
}

TEST_F(ModuleTest, DataLoadsRunNoCode) {
  std::u16string path = Install("modtest");
  struct Case {
    const char* what;
    DWORD flags;
  };
  const Case cases[] = {
      {"as data file", LOAD_LIBRARY_AS_DATAFILE},
      {"as image resource", LOAD_LIBRARY_AS_IMAGE_RESOURCE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, c.flags);
    ASSERT_NE(module, nullptr) << GetLastError();
    // The same export is found after a normal load. A data mapping offers resources only, so the
    // lookup has to fail here.
    EXPECT_EQ(GetProcAddress(module, "modtest_Add"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    WCHAR text[16] = {};
    // The answer is the number of characters without the terminator, so 5 shows that the string
    // was really found.
    EXPECT_EQ(LoadStringW(module, 1, text, 16), 5);
    // A data mapping is not a loaded module for lookups by name.
    EXPECT_EQ(GetModuleHandleW(u"modtest.dll"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
  }
  EXPECT_EQ(EntryCalls(), Calls{});

  // A module with nothing but resources is data however it is loaded.
  std::u16string resources = Install("modtest_data", kDriverDir, u"modres.xrs");
  // Neither data flag is given here, and the file has an extension other than dll; the strings
  // must be readable all the same.
  HMODULE data = LoadLibraryExW(resources.c_str(), nullptr,
                                DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(data, nullptr) << GetLastError();
  WCHAR text[16] = {};
  EXPECT_EQ(LoadStringW(data, 17, text, 16), 12);
  EXPECT_EQ(std::u16string(text), u"second block");
  EXPECT_EQ(FileName(data), resources);
  EXPECT_TRUE(FreeLibrary(data));
}

TEST_F(ModuleTest, DontResolveSkipsTheEntryPointUntilARealLoad) {
  std::u16string path = Install("modtest");
  HMODULE quiet = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(quiet, nullptr);
  // Exports can already be looked up although the entry point has not run.
  EXPECT_NE(GetProcAddress(quiet, "modtest_Add"), nullptr);
  EXPECT_EQ(EntryCalls(), Calls{});
  // Raises the count to two on the same handle and makes up for the entry point call that the
  // first load left out.
  HMODULE loud = LoadLibraryW(path.c_str());
  EXPECT_EQ(loud, quiet);
  EXPECT_EQ(EntryCalls(), Calls{"attach"});
  EXPECT_TRUE(FreeLibrary(loud));
  EXPECT_TRUE(FreeLibrary(quiet));
  // One attach is matched by one detach, which comes only when the quiet reference is freed as
  // well.
  EXPECT_EQ(EntryCalls(), (Calls{"attach", "detach"}));
}

TEST_F(ModuleTest, LoadFailuresAnswerTheWindowsError) {
  const std::filesystem::path module = ctl::HostPath(Install("modtest"));
  // Does no harm when the folder is there already, since create_directories accepts existing
  // folders.
  std::filesystem::create_directories(Root() / "c/Windows/System32");
  std::ofstream(Root() / "c/Windows/System32/junk.dll") << "not a module";
  // Copies of the module cut short, as a copy that stopped on the way
  // leaves them: mapped, they would kill the process at the first touch.
  const auto size = std::filesystem::file_size(module);
  // Three cuts at different depths: in the middle, after 64 bytes, which is the size of a 64-bit
  // ELF header and leaves a header with nothing behind it, and one byte short of whole.
  for (const auto& [name, keep] : {std::pair{"half.dll", size / 2}, std::pair{"headers.dll", std::uintmax_t{64}},
                                   std::pair{"last_byte.dll", size - 1}}) {
    const std::filesystem::path cut = Root() / "c/Windows/System32" / name;
    std::filesystem::copy_file(module, cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, keep);
  }
  // Whole copies whose headers place bytes past the end of the file, or at
  // offsets that overflow when a size is added. The system loader never
  // reads section headers: only the check refuses those.
  const std::vector<char> image = ReadImage(module);
  // The offsets below are worked out from the file size but applied to this buffer, so the two
  // must agree.
  ASSERT_EQ(image.size(), size);
  Elf64_Ehdr header{};
  std::memcpy(&header, image.data(), sizeof header);
  // The header structures used here are the 64-bit ones; any other class would put the fields
  // elsewhere.
  ASSERT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
  // Will hold the file offset of the first loadable segment's program header. Zero can stand for
  // not found, because the ELF header itself occupies the start of the file.
  std::uint64_t first_load = 0;
  for (std::uint16_t i = 0; i < header.e_phnum && first_load == 0; ++i) {
    Elf64_Phdr segment{};
    std::memcpy(&segment, image.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type == PT_LOAD) first_load = header.e_phoff + i * sizeof segment;
  }
  ASSERT_NE(first_load, 0u);
  const std::uint64_t file_end = size;
  // This is 2^64 - 16. Adding the 32 of the constant below wraps round to 16, which lies well
  // inside the file, so a check that merely compares offset plus size with the file size would let
  // it pass.
  const std::uint64_t far = ~std::uint64_t{0} - 15;
  // The largest count a 16-bit field holds. At 64 bytes for each section header the table would
  // take 4194240 bytes.
  const std::uint16_t many = 0xFFFF;
  const std::uint64_t beyond = 32;
  // One broken copy: its file name and the writes that break it, each an offset in the file with
  // the bytes to put there.
  struct Patch {
    const char* file;
    std::vector<std::pair<std::uint64_t, std::vector<char>>> writes;
  };
  // Turns a value into its bytes in the machine's own order. The width follows from the type, so
  // each constant must have exactly the type of the field it replaces.
  auto bytes = [](const auto& value) {
    const auto* at = reinterpret_cast<const char*>(&value);
    return std::vector<char>(at, at + sizeof value);
  };
  // Placed so that a single section header would end one byte too far: the start is the file size
  // - 64 + 1, and 64 bytes more make the file size + 1. The program header offset below works the
  // same way with its own entry size.
  const std::uint64_t section_table_near_end = file_end - sizeof(Elf64_Shdr) + 1;
  const std::uint64_t program_table_near_end = file_end - sizeof(Elf64_Phdr) + 1;
  const Patch patches[] = {
      {"sections_past_end.dll", {{offsetof(Elf64_Ehdr, e_shoff), bytes(section_table_near_end)}}},
      {"sections_far.dll", {{offsetof(Elf64_Ehdr, e_shoff), bytes(far)}}},
      {"many_sections.dll", {{offsetof(Elf64_Ehdr, e_shnum), bytes(many)}}},
      {"programs_past_end.dll", {{offsetof(Elf64_Ehdr, e_phoff), bytes(program_table_near_end)}}},
      {"many_programs.dll", {{offsetof(Elf64_Ehdr, e_phnum), bytes(many)}}},
      {"segment_far.dll",
       {{first_load + offsetof(Elf64_Phdr, p_offset), bytes(far)},
        {first_load + offsetof(Elf64_Phdr, p_filesz), bytes(beyond)}}},
      {"segment_past_end.dll",
       {{first_load + offsetof(Elf64_Phdr, p_filesz), bytes(file_end + 1)}}},
  };
  for (const Patch& patch : patches) {
    // Starts from the untouched image each time, so that a copy carries one fault only and its
    // refusal can be traced to it.
    std::vector<char> copy = image;
    for (const auto& [at, value] : patch.writes)
      std::memcpy(copy.data() + at, value.data(), value.size());
    Write(Root() / "c/Windows/System32" / patch.file, copy);
  }
  // The same fault named by program headers the check finds only by reading on.
  {
    std::vector<char> far_table = image;
    const std::uint64_t table = MoveProgramHeadersToTheEnd(far_table);
    // If the table still began within the first 4096 bytes, this case would test nothing beyond
    // the patches above.
    ASSERT_GT(table, 4096u);
    // The entry keeps its distance from the start of the table. The local header still holds the
    // old table offset, so subtracting that and adding the new one finds the same entry in the
    // copied table.
    const std::uint64_t load =
        table + (first_load - header.e_phoff) + offsetof(Elf64_Phdr, p_filesz);
    // One byte more than the enlarged file, so the segment runs past the end whatever its offset
    // is.
    const std::uint64_t too_long = far_table.size() + 1;
    std::memcpy(far_table.data() + load, &too_long, sizeof too_long);
    Write(Root() / "c/Windows/System32" / "far_segment_past_end.dll", far_table);
  }
  // One refused load: the arguments for LoadLibraryExW and the error it must leave. The rows with
  // junk.dll show that a broken file gets the same answer as data and as code.
  struct Case {
    const char* what;
    const WCHAR* name;
    HANDLE file;
    DWORD flags;
    DWORD error;
  };
  // clang-format off
  const Case cases[] = {
      {"null name", nullptr, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"empty name", u"", nullptr, 0, ERROR_MOD_NOT_FOUND},
      {"missing bare name", u"absent.dll", nullptr, 0, ERROR_MOD_NOT_FOUND},
      {"missing full path", u"C:\\Windows\\System32\\absent.dll", nullptr, 0, ERROR_MOD_NOT_FOUND},
      {"missing folder", u"C:\\Nowhere\\modtest.dll", nullptr, 0, ERROR_MOD_NOT_FOUND},
      {"relative path", u"System32\\modtest.dll", nullptr, 0, ERROR_MOD_NOT_FOUND},
      {"a folder", u"C:\\Windows\\System32.", nullptr, 0, ERROR_MOD_NOT_FOUND},
      {"not a module", u"junk.dll", nullptr, 0, ERROR_BAD_EXE_FORMAT},
      {"not a module, as data", u"junk.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE, ERROR_BAD_EXE_FORMAT},
      {"module cut in half", u"half.dll", nullptr, 0, ERROR_BAD_EXE_FORMAT},
      {"module cut after its header", u"headers.dll", nullptr, 0, ERROR_BAD_EXE_FORMAT},
      {"module without its last byte", u"last_byte.dll", nullptr, 0, ERROR_BAD_EXE_FORMAT},
      {"section headers past the end", u"sections_past_end.dll", nullptr, 0, ERROR_BAD_EXE_FORMAT},
      {"section headers at an offset that overflows", u"sections_far.dll", nullptr, 0, ERROR_BAD_EXE_FORMAT},
      {"more section headers than the file holds", u"many_sections.dll", nullptr, 0, ERROR_BAD_EXE_FORMAT},
      {"program headers past the end", u"programs_past_end.dll", nullptr, 0, ERROR_BAD_EXE_FORMAT},
      {"more program headers than the file holds", u"many_programs.dll", nullptr, 0, ERROR_BAD_EXE_FORMAT},
      {"segment at an offset that overflows", u"segment_far.dll", nullptr, 0, ERROR_BAD_EXE_FORMAT},
      {"segment past the end", u"segment_past_end.dll", nullptr, 0, ERROR_BAD_EXE_FORMAT},
      {"segment past the end, named past the first page", u"far_segment_past_end.dll", nullptr, 0, ERROR_BAD_EXE_FORMAT},
      {"file handle given", u"modtest.dll", INVALID_HANDLE_VALUE, 0, ERROR_INVALID_PARAMETER},
      {"unknown flag", u"modtest.dll", nullptr, 0x80000000u, ERROR_INVALID_PARAMETER},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for every row, so that the error of the row before cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(c.name, c.file, c.flags), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Not one of the refused loads may have reached an entry point, including those of files with
  // intact code.
  EXPECT_EQ(EntryCalls(), Calls{});
}

// A whole module whose program headers lie past the first page of its file
// (the ELF header may place them anywhere) is read as far as they go and
// loads.
TEST_F(ModuleTest, AModuleWhoseProgramHeadersLieFarLoads) {
  std::vector<char> image = ReadImage(ctl::HostPath(Install("modtest")));
  // Guards the premise of the test: a table within the first page would load without any further
  // reading.
  ASSERT_GT(MoveProgramHeadersToTheEnd(image), 4096u);
  Write(Root() / "c/Windows/System32/far_headers.dll", image);
  HMODULE module = LoadLibraryW(u"far_headers.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  auto add = Export<AddFn>(module, "modtest_Add");
  ASSERT_NE(add, nullptr);
  // Calling an export shows that the moved table was really used to map working code, not just
  // accepted.
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, GetProcAddressFindsOnlyTheModulesOwnExports) {
  HMODULE module = LoadLibraryW(Install("modtest").c_str());
  ASSERT_NE(module, nullptr);
  struct Case {
    const char* what;
    HMODULE module;
    // May be null or a small integer, which is how Windows passes an ordinal, so it is not always
    // readable text.
    LPCSTR name;
    DWORD error;
  };
  // Its address lies on the stack and serves as a handle that belongs to no module.
  int not_a_module = 0;
  // clang-format off
  const Case cases[] = {
      {"missing export", module, "modtest_Missing", ERROR_PROC_NOT_FOUND},
      {"export of the platform library", module, "LoadLibraryW", ERROR_PROC_NOT_FOUND},
      {"export of the C library", module, "malloc", ERROR_PROC_NOT_FOUND},
      {"internal function", module, "Entry", ERROR_PROC_NOT_FOUND},
      {"ordinal", module, reinterpret_cast<LPCSTR>(1), ERROR_PROC_NOT_FOUND},
      {"null name", module, nullptr, ERROR_PROC_NOT_FOUND},
      {"null module", nullptr, "modtest_Add", ERROR_INVALID_HANDLE},
      {"unknown module", reinterpret_cast<HMODULE>(&not_a_module), "modtest_Add", ERROR_INVALID_HANDLE},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Traces the description and not the name, which cannot be printed in the null and ordinal
    // rows.
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(c.module, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, GetModuleFileNameAnswersTheWindowsPath) {
  std::u16string path = Install("modtest", kDriverDir);
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(FileName(module), path);

  // From code inside the module, as a module finds its own file.
  auto own_path = Export<OwnPathFn>(module, "modtest_OwnPath");
  ASSERT_NE(own_path, nullptr);
  WCHAR buffer[MAX_PATH] = {};
  // The length answered does not count the terminator, so it equals the size of the path string.
  EXPECT_EQ(own_path(buffer, MAX_PATH), path.size());
  EXPECT_EQ(std::u16string(buffer), path);
  HMODULE holder = nullptr;
  // With the address flag the name parameter is not text but any address inside the module, here
  // that of an exported function. The count stays unchanged, so nothing has to be freed for it.
  ASSERT_TRUE(GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(own_path), &holder));
  EXPECT_EQ(holder, module);
  // An address outside every loaded module.
  EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                  reinterpret_cast<LPCWSTR>(&path), &holder));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  // A short buffer gets what fits, terminated, and the buffer size.
  WCHAR small[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
  SetLastError(0);
  // A size of 5 leaves room for 4 characters and the terminator. The answer is 5, the size given
  // and not the number of characters copied, which together with the error marks the name as cut.
  EXPECT_EQ(GetModuleFileNameW(module, small, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(small), path.substr(0, 4));
  // The array is one element longer than the size given; the untouched x shows that nothing was
  // written beyond it.
  EXPECT_EQ(small[5], u'x');

  struct Case {
    const char* what;
    HMODULE module;
    LPWSTR buffer;
    DWORD size;
    DWORD error;
  };
  const Case cases[] = {
      {"size 0", module, buffer, 0, ERROR_INSUFFICIENT_BUFFER},
      {"null buffer", module, nullptr, MAX_PATH, ERROR_INVALID_PARAMETER},
      {"unknown module", reinterpret_cast<HMODULE>(&path), buffer, MAX_PATH, ERROR_MOD_NOT_FOUND},
  };
  // In contrast to the short buffer above, these rows get no text at all and answer 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GetModuleFileNameW(c.module, c.buffer, c.size), 0u);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(DisableThreadLibraryCalls(module));
  EXPECT_TRUE(FreeLibrary(module));
  // The handle has lost its last reference, so the call that has just succeeded must now fail.
  EXPECT_FALSE(DisableThreadLibraryCalls(module));
}

TEST_F(ModuleTest, LoadedModuleCannotBeReinstalled) {
  std::u16string path = Install("modtest");
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  // The file is in use while the module is loaded. After the free, the same install succeeds and
  // gives the same path.
  EXPECT_EQ(ctl::InstallModule("modtest", kSystem32), u"");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(ctl::InstallModule("modtest", kSystem32), path);
}

// Sets the platform clock this many seconds after the host's, running on.
void ShiftClock(LONGLONG seconds) {
  // Starts from what the platform clock reads now, so repeated shifts would add up. The caller
  // goes back to the host clock before each shift.
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The time is split into two 32-bit halves; joining them lets the addition carry from the low
  // half into the high one.
  ULONGLONG t = (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  // File times count steps of 100 nanoseconds, 10000000 to the second, so 3600 seconds add
  // 36000000000, more than 32 bits hold.
  t += static_cast<ULONGLONG>(seconds * 10'000'000);
  now.dwLowDateTime = static_cast<DWORD>(t);
  now.dwHighDateTime = static_cast<DWORD>(t >> 32);
  SYSTEMTIME utc{};
  ASSERT_TRUE(FileTimeToSystemTime(&now, &utc));
  ctl::SetClock(utc, true);
}

TEST_F(ModuleTest, AChangedResourceFileIsReadAgainAtTheNextLoad) {
  // A module loaded again shares the resources read before only while its
  // file is unchanged: a file just written has its bytes compared; one
  // whose times lie well before the load is taken by its identity (file,
  // size, times). Each way, every change is seen: in place with the same
  // size, with its modification time put back, or another file renamed
  // over it with the old times.
  enum class Change { kNone, kInPlace, kTimesPutBack, kRenamedOver };
  // Settled cases move the clock an hour ahead, so that the file's times lie well in the past;
  // fresh ones load it right after it was written. The change is then made between two loads.
  const struct {
    const char* what;
    bool settled;
    Change change;
  } cases[] = {
      {"fresh, unchanged", false, Change::kNone},
      {"fresh, changed in place", false, Change::kInPlace},
      {"settled, unchanged", true, Change::kNone},
      {"settled, changed in place", true, Change::kInPlace},
      {"settled, times put back", true, Change::kTimesPutBack},
      {"settled, another file renamed over it", true, Change::kRenamedOver},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier settled case leaves the clock shifted, which would make the next file look older
    // than it is.
    ctl::UseHostClock();
    // Each case needs the original text again, which the case before may have changed.
    const std::u16string path = Install("modtest_data", kDriverDir, u"modres.xrs");
    const std::filesystem::path host =
        Root() / "c" / "Windows" / "System32" / "spool" / "drivers" / "x64" / "3" / "modres.xrs";
    ASSERT_TRUE(std::filesystem::exists(host));
    // Later than the file's times by far: the file looks settled.
    if (c.settled) ShiftClock(3600);
    // The buffer starts as zeros, so a string that cannot be loaded gives an empty text and fails
    // the comparison.
    const auto text_of = [&](HMODULE module) {
      WCHAR text[16] = {};
      LoadStringW(module, 17, text, 16);
      return std::u16string(text);
    };
    HMODULE first = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(first, nullptr) << GetLastError();
    EXPECT_EQ(text_of(first), u"second block");
    // String resources are stored in blocks of 16, numbered from 1, so string 17 is in block 17 /
    // 16 + 1 = 2. Only the address is kept, to be compared after the second load and not read.
    const void* block = LoadResource(first, FindResourceW(first, MAKEINTRESOURCEW(2), RT_STRING));
    EXPECT_TRUE(FreeLibrary(first));

    std::string bytes;
    {
      std::ifstream in(host, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The word as UTF-16 with the low byte first: 6 characters in 12 bytes. The length is given
    // because the zero bytes would otherwise end the string at once.
    const std::string was("s\0e\0c\0o\0n\0d\0", 12);
    const size_t at = bytes.find(was);
    ASSERT_NE(at, std::string::npos);
    // Changes a single byte, so the file size stays the same and cannot give the change away.
    bytes[at] = 'S';
    // Taken before any change, so that the old times can be put back afterwards.
    struct stat before {};
    ASSERT_EQ(::stat(host.c_str(), &before), 0);
    if (c.change == Change::kInPlace || c.change == Change::kTimesPutBack) {
      // Opening for both reading and writing keeps the content; opening for output alone would
      // empty the file first.
      std::fstream out(host, std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(static_cast<std::streamoff>(at));
      out.put('S');
    } else if (c.change == Change::kRenamedOver) {
      // Written under another name first, so that the rename puts a different file with its own
      // identity in the old place.
      const std::filesystem::path other = host.string() + ".new";
      std::ofstream(other, std::ios::binary) << bytes;
      std::filesystem::rename(other, host);
    }
    if (c.change == Change::kTimesPutBack || c.change == Change::kRenamedOver) {
      // The order is fixed: access time first, then modification time. The file's status change
      // time cannot be set this way, so it still moves on when the other two are put back.
      const decltype(before.st_atim) times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
    }

    HMODULE again = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(again, nullptr) << GetLastError();
    EXPECT_EQ(text_of(again), c.change == Change::kNone ? u"second block" : u"Second block");
    if (c.change == Change::kNone) {
      // An equal address shows that the second load reused the block and did not merely read the
      // same text again.
      EXPECT_EQ(LoadResource(again, FindResourceW(again, MAKEINTRESOURCEW(2), RT_STRING)), block)
          << "the resources read before are shared";
    }
    EXPECT_TRUE(FreeLibrary(again));
  }
  ctl::UseHostClock();
}

TEST_F(ModuleTest, ResetLeavesALeakedModuleMappedButUnnamed) {
  // This reference is deliberately still held when the platform is reset.
  HMODULE leaked = LoadLibraryW(Install("modtest").c_str());
  ASSERT_NE(leaked, nullptr);
  // Resets onto the same root, so both copies write to one log.
  ctl::Reset(Root().string());
  EXPECT_EQ(GetModuleHandleW(u"modtest.dll"), nullptr);
  // The handle still works after the reset although no lookup by name leads to it any more.
  EXPECT_NE(GetProcAddress(leaked, "modtest_Add"), nullptr);
  // A fresh install loads a fresh copy beside the leaked one.
  HMODULE fresh = LoadLibraryW(Install("modtest", kDriverDir).c_str());
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, leaked);
  EXPECT_TRUE(FreeLibrary(fresh));
  EXPECT_TRUE(FreeLibrary(leaked));
  // The lines do not say which copy wrote them, but the calls above fix the order: the leaked one
  // attaches, the fresh one attaches and detaches, then the leaked one detaches.
  EXPECT_EQ(EntryCalls(), (Calls{"attach", "attach", "detach", "detach"}));
}

}  // namespace
