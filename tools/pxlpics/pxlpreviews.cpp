// pxlpreviews: draws the composite preview's layers and icons into a folder
// with the resource script that names them; the build makes them for
// pxlres.
#include "art_previews.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pxlpreviews <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const auto pictures = art::PreviewPictures();
  for (const auto& p : pictures) {
    std::ofstream out(folder + "/" + p.file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "pxlpreviews: cannot write %s\n", p.file.c_str());
      return 1;
    }
  }
  std::ofstream script(folder + "/previews.rc", std::ios::binary);
  script << art::PictureScript(pictures);
  return script ? 0 : 1;
}
