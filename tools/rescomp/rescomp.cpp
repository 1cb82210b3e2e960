// rescomp: compiles a resource script into a .rsrc file.
//   rescomp <script> -o <out.rsrc> [-d <depfile>]
// The depfile names every script and data file read, for the build.
#include "rc_script.h"
#include "rc_write.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int Usage() {
  std::cerr << "usage: rescomp <script> -o <out.rsrc> [-d <depfile>]\n";
  return 2;
}

// Writes beside the target and renames, so a failed run leaves no half file.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

std::string DepfilePath(const std::filesystem::path& path) {
  std::string out;
  for (char c : std::filesystem::absolute(path).lexically_normal().string()) {
    if (c == ' ' || c == '#') {
      out.push_back('\\');
    } else if (c == '$') {
      out.push_back('$');
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string script_path;
  std::string out_path;
  std::string dep_path;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "-o" || arg == "-d") && i + 1 < argc) {
      (arg == "-o" ? out_path : dep_path) = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && script_path.empty()) {
      script_path = arg;
    } else {
      return Usage();
    }
  }
  if (script_path.empty() || out_path.empty()) {
    return Usage();
  }
  rc::Script script;
  std::string error;
  if (!rc::ParseFile(script_path, &script, &error)) {
    std::cerr << "rescomp: " << error << '\n';
    return 1;
  }
  std::vector<std::uint8_t> bytes = rc::WriteResources(script);
  if (!WriteFile(out_path, std::string(bytes.begin(), bytes.end()))) {
    std::cerr << "rescomp: cannot write " << out_path << '\n';
    return 1;
  }
  if (!dep_path.empty()) {
    std::string deps = DepfilePath(out_path) + ":";
    for (const auto& input : script.inputs) {
      deps += " \\\n  " + DepfilePath(input);
    }
    deps += "\n";
    if (!WriteFile(dep_path, deps)) {
      std::cerr << "rescomp: cannot write " << dep_path << '\n';
      return 1;
    }
  }
  return 0;
}
