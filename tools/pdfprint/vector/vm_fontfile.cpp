#include "vm_fontfile.h"

#include <Error.h>
#include <GfxFont.h>
#include <Object.h>
#include <Stream.h>
#include <XRef.h>

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

namespace {

// Most bytes kept over all documents; the files used longest ago go first.
// A long document of many large fonts then costs what it did without the
// cache, never memory in proportion to its length.
constexpr unsigned long long kMostKeptBytes = 16ull << 20;

struct FileKey {
  XRef* xref;
  int num, gen;
  bool operator<(const FileKey& other) const {
    return std::tie(xref, num, gen) < std::tie(other.xref, other.num, other.gen);
  }
};

using Bytes = std::vector<unsigned char>;

struct Kept {
  std::mutex lock;
  std::set<XRef*> documents;
  std::list<std::pair<FileKey, Bytes>> files;  // the one used last first
  std::map<FileKey, std::list<std::pair<FileKey, Bytes>>::iterator> byKey;
  unsigned long long bytes = 0;

  void DropLast() {
    bytes -= files.back().second.size();
    byKey.erase(files.back().first);
    files.pop_back();
  }
};

Kept& TheKept() {
  static Kept kept;
  return kept;
}

}  // namespace

void vm_KeepFontFiles(XRef* xref) {
  if (xref == nullptr) return;
  Kept& kept = TheKept();
  std::lock_guard guard(kept.lock);
  kept.documents.insert(xref);
}

void vm_ForgetFontFiles(XRef* xref) {
  Kept& kept = TheKept();
  std::lock_guard guard(kept.lock);
  kept.documents.erase(xref);
  for (auto it = kept.files.begin(); it != kept.files.end();) {
    if (it->first.xref == xref) {
      kept.bytes -= it->second.size();
      kept.byKey.erase(it->first);
      it = kept.files.erase(it);
    } else {
      ++it;
    }
  }
}

unsigned long long vm_KeptFontFileBytes() {
  Kept& kept = TheKept();
  std::lock_guard guard(kept.lock);
  return kept.bytes;
}

// Stands in for poppler's own definition (poppler calls it through its
// symbol table, so this one serves poppler's fonts as well as ours): the
// decoded bytes of the font's embedded file stream, or nothing when the
// reference names no stream, after which the font counts as not embedded.
std::optional<std::vector<unsigned char>> GfxFont::readEmbFontFile(XRef* xref) {
  Kept& kept = TheKept();
  const FileKey key{xref, embFontID.num, embFontID.gen};
  {
    std::lock_guard guard(kept.lock);
    if (auto found = kept.byKey.find(key); found != kept.byKey.end()) {
      kept.files.splice(kept.files.begin(), kept.files, found->second);
      return found->second->second;
    }
  }
  Object ref(embFontID);
  Object file = ref.fetch(xref);
  if (!file.isStream()) {
    error(errSyntaxError, -1, "Embedded font file is not a stream");
    embFontID = Ref::INVALID();
    return std::nullopt;
  }
  Stream* stream = file.getStream();
  Bytes bytes = stream->toUnsignedChars();
  stream->close();
  std::lock_guard guard(kept.lock);
  if (kept.documents.count(xref) != 0 && bytes.size() <= kMostKeptBytes &&
      kept.byKey.count(key) == 0) {
    while (!kept.files.empty() && kept.bytes + bytes.size() > kMostKeptBytes) kept.DropLast();
    kept.files.emplace_front(key, bytes);
    kept.byKey[key] = kept.files.begin();
    kept.bytes += bytes.size();
  }
  return bytes;
}
