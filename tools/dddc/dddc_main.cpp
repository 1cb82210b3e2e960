// dddc: compiles a description source into the description file and its
// companion, or dumps a description file back to its source form.
#include "dddc.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

// Returns 2 so that a wrong command line can be told from a failed read, compile, dump or write,
// which end with 1.
int Usage() {
  std::cerr
      << "usage: dddc SOURCE.yaml -o FILE.DDD      compile (the companion lands beside FILE.DDD)\n"
         "       dddc --dump FILE.DDD [-o OUT.yaml]  dump a description file and its companion\n";
  return 2;
}

// Replaces what the vector held. An empty file counts as read and gives an empty vector; a file
// that cannot be opened leaves the vector as it was.
bool ReadAll(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  bytes.assign(std::istreambuf_iterator<char>(f), {});
  return true;
}

// Writes through a temporary file so that a failed run leaves no half file.
bool WriteAll(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  // The suffix is added to the whole name, FILE.DDD becoming FILE.DDD.tmp, so the temporary file
  // shares the target's folder and the rename stays within it.
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    // The inner block ends the stream's life, which flushes and closes the file before it is
    // renamed.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    if (!f) return false;
  }
  // With an error code the rename reports failure through the return value instead of throwing.
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

int CompileMain(const std::string& source, const std::filesystem::path& out) {
  std::vector<std::uint8_t> text;
  if (!ReadAll(source, text)) {
    std::cerr << "dddc: cannot read " << source << "\n";
    return 1;
  }
  dddc::Output result;
  std::string error;
  // The source's own folder goes to the compiler as the base; it is empty when the source is a
  // bare file name.
  std::string base = std::filesystem::path(source).parent_path().string();
  if (!dddc::Compile(std::string(text.begin(), text.end()), base, result, error)) {
    std::cerr << source << ": " << error << "\n";
    return 1;
  }
  for (const auto& w : result.warnings) std::cerr << source << ": warning: " << w << "\n";
  if (!WriteAll(out, result.model)) {
    std::cerr << "dddc: cannot write " << out << "\n";
    return 1;
  }
  if (!result.companionName.empty()) {
    // The companion takes its name from the source's companion section, not from the -o argument,
    // because the model's header refers to it by that name.
    std::filesystem::path companion = out.parent_path() / result.companionName;
    if (!WriteAll(companion, result.companion)) {
      std::cerr << "dddc: cannot write " << companion << "\n";
      return 1;
    }
  }
  return 0;
}

int DumpMain(const std::filesystem::path& file, const std::string& out) {
  std::vector<std::uint8_t> model, companion;
  if (!ReadAll(file, model)) {
    std::cerr << "dddc: cannot read " << file << "\n";
    return 1;
  }
  // The companion's name sits in the model header, bytes 160-223.
  if (model.size() >= 224 && model[160] != 0) {
    // A name may fill all 64 bytes without a NUL, so the length is bounded here first and then cut
    // at the first NUL: EVERY.DDC followed by a NUL gives 9 characters.
    std::string name(reinterpret_cast<const char*>(&model[160]), 64);
    name.resize(name.find('\0') == std::string::npos ? 64 : name.find('\0'));
    if (!ReadAll(file.parent_path() / name, companion)) {
      std::cerr << "dddc: cannot read the companion " << name << "\n";
      return 1;
    }
  }
  std::string text, error;
  // The companion is still empty here when the header names none.
  if (!dddc::Dump(model, companion, text, error)) {
    std::cerr << file << ": " << error << "\n";
    return 1;
  }
  if (out.empty()) {
    std::cout << text;
    return 0;
  }
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size());
  if (!WriteAll(out, bytes)) {
    std::cerr << "dddc: cannot write " << out << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  bool dump = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--dump") {
      dump = true;
    } else if (arg == "-o" && i + 1 < argc) {
      // A trailing -o without a value fails the test above and, starting with a dash, ends in the
      // usage text. So does a second input name.
      output = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
      input = arg;
    } else {
      return Usage();
    }
  }
  if (input.empty()) return Usage();
  if (dump) return DumpMain(input, output);
  // Only a dump can do without -o, as it then prints to standard output.
  if (output.empty()) return Usage();
  return CompileMain(input, output);
}
