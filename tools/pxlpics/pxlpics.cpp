// pxlpics: draws the pictures of pxlres and writes them, with the resource
// script that names them, into a folder (write), or tells whether a folder
// holds exactly what it draws (check).
#include "art_canvas.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool Same(const std::string& path, const std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return held == bytes;
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[1]) != "write" && std::string(argv[1]) != "check")) {
    std::fprintf(stderr, "usage: pxlpics write|check <folder>\n");
    return 2;
  }
  const bool write = std::string(argv[1]) == "write";
  const std::string folder = argv[2];
  const auto pictures = art::AllPictures();
  int differing = 0;
  auto handle = [&](const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    if (write) {
      if (!Write(path, bytes)) {
        std::fprintf(stderr, "pxlpics: cannot write %s\n", path.c_str());
        ++differing;
      }
    } else if (!Same(path, bytes)) {
      std::fprintf(stderr, "pxlpics: %s differs from what the tool draws\n", path.c_str());
      ++differing;
    }
  };
  for (const auto& p : pictures) handle(p.file, std::string(p.bytes.begin(), p.bytes.end()));
  handle("pictures.rc", art::PictureScript(pictures));
  return differing == 0 ? 0 : 1;
}
