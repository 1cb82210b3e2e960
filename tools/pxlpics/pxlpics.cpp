// pxlpics: draws the pictures of pxlres and writes them, with the resource
// script that names them, into a folder (write), or tells whether a folder
// holds exactly what it draws (check); `model` writes the printer picture's
// layers of the M640xe's description into its folder.
#include "art_canvas.h"
#include "art_layout.h"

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
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "write" && mode != "check" && mode != "model") {
    std::fprintf(stderr, "usage: pxlpics write|check|model <folder>\n");
    return 2;
  }
  const bool write = mode != "check";
  const std::string folder = argv[2];
  if (mode == "model") {
    for (const auto& p : art::ModelPictures())
      if (!Write(folder + "/" + p.file, std::string(p.bytes.begin(), p.bytes.end()))) {
        std::fprintf(stderr, "pxlpics: cannot write %s/%s\n", folder.c_str(), p.file.c_str());
        return 1;
      }
    return 0;
  }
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
