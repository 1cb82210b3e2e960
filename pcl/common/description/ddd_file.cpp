// Loading a description file and its companion into private copies, the
// header and version check, the read cursor, and finding records through
// the record directory and the per-kind indexes.
//
// Every offset, length and count taken from a file is checked against the
// loaded size: the open walks the header, the attribute area, the directory
// and every index entry once, so that a damaged file fails to open instead
// of being read past its end later.
#include "description/ddd_db.h"
#include "description/ddd_internal.h"
#include "ddmid.h"

#include <platform/ascii.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The format number of the last model file opened successfully.
DWORD g_formatNumber = 0;

// Record kinds in the order of their directory entries.
constexpr WORD kKindOrder[21] = {3,  4,  5,  6,  17, 7,  8,  9,  10, 11, 12,
                                 13, 14, 15, 16, 18, 19, 20, 21, 22, 23};

int KindPosition(WORD kind) {
  for (int i = 0; i < 21; ++i) {
    if (kKindOrder[i] == kind) return i;
  }
  return -1;
}

bool IsLoaded(const DescriptionFile* file) { return file != nullptr && file->loaded != nullptr; }

// Moves the cursor to an absolute offset computed in 64 bits.
WORD SeekTo(DescriptionFile* file, ULONGLONG offset) {
  if (!IsLoaded(file) || offset > file->size) return DDD_FAILED;
  file->cursor = static_cast<DWORD>(offset);
  return DDD_OK;
}

// A header text field must hold its terminator.
bool HeaderTextAt(const DescriptionFile* file, DWORD offset, DWORD size, const char** text) {
  const char* field = reinterpret_cast<const char*>(file->data + offset);
  if (std::memchr(field, 0, size) == nullptr) return false;
  *text = field;
  return true;
}

// The structure every reader relies on: the attribute items within their
// area, the directory and each index section within the file.
WORD CheckLayout(DescriptionFile* file) {
  DWORD areaEnd = ddd_AttributeAreaEnd(file);
  if (areaEnd == 0 || SeekTo(file, kDddAttributeStart + 4) != DDD_OK) return DDD_FAILED;
  for (WORD item = 1; item < kDddAttributeCount; ++item) {
    // The last item (the second flag word) is written only from the format
    // number on that reads it.
    if (item == kDddAttributeCount - 1 && file->cursor == areaEnd) break;
    if (ddd_StepOverAttribute(file, ddd_AttributeRow(item), areaEnd) != DDD_OK) return DDD_FAILED;
  }
  ULONGLONG directoryEnd = ULONGLONG(areaEnd) + kDddDirectoryLead + 21 * kDddDirectoryEntrySize;
  if (directoryEnd > file->size) return DDD_FAILED;
  for (WORD kind : kKindOrder) {
    WORD count = 0;
    if (ddd_SeekKindIndex(file, kind, 4) != DDD_OK || ddd_ReadU16(file, &count) != DDD_OK)
      return DDD_FAILED;
    if (ULONGLONG(file->cursor) + ULONGLONG(count) * kDddIndexEntrySize > file->size)
      return DDD_FAILED;
  }
  return DDD_OK;
}

// Every index entry must name a record that begins inside the file it
// names (its leading u32 and id at least). Entries naming a companion that
// is not loaded fail later, when they are read.
WORD CheckIndexTargets(DescriptionFile* index, const DescriptionFile* model,
                       const DescriptionFile* companion) {
  // The entries (selector, id, offset) are read straight from the bytes
  // once the whole index is known to lie inside them: a job opens the
  // description some twenty times, each open walking every entry.
  for (WORD kind : kKindOrder) {
    WORD count = 0;
    if (ddd_SeekKindIndex(index, kind, 4) != DDD_OK || ddd_ReadU16(index, &count) != DDD_OK)
      return DDD_FAILED;
    if (ULONGLONG(index->cursor) + ULONGLONG(count) * kDddIndexEntrySize > index->size)
      return DDD_FAILED;
    const BYTE* entry = index->data + index->cursor;
    for (WORD i = 0; i < count; ++i, entry += kDddIndexEntrySize) {
      const DescriptionFile* holder = entry[0] == DDD_FILE_MODEL ? model : companion;
      if (!IsLoaded(holder)) continue;
      if (ULONGLONG(ddd_LoadU32(entry + 3)) + 6 > holder->size) return DDD_FAILED;
    }
    index->cursor += DWORD(count) * kDddIndexEntrySize;
  }
  return DDD_OK;
}

bool HasDddExtension(LPCWSTR path) {
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = path; *p != 0; ++p) {
    if (*p == u'.') dot = p;
  }
  if (dot == nullptr) return false;
  const char16_t* ext = dot + 1;
  const char expected[] = "DDD";
  for (int i = 0; i < 3; ++i) {
    if (plat::AsciiUpper(ext[i]) != static_cast<WCHAR>(expected[i])) return false;
  }
  return ext[3] == 0;
}

void ClearFile(DescriptionFile* file) { std::memset(file, 0, sizeof *file); }

// What a successful open found of a model's bytes with its companion's:
// the same bytes open the same way, so a later open of them takes this
// instead of checking every index entry again.
struct OpenedPair {
  std::uint64_t companion;  // serial of the companion's image; 0: none
  DWORD modelVersion, modelFormat, modelCursor;
  DWORD companionVersion, companionFormat, companionCursor;
};

// Loaded bytes are counted by their holders: a load that shares the bytes
// of an open file (see DescriptionShare) holds them too. The bytes are
// read-only once loaded. A load reads the file every time and takes an
// image of the same path whose bytes are the same, held or kept: a job
// opens the description at every call into the driver, and equal bytes
// give equal answers, while any change to the file is seen at once.
struct HeldImage {
  std::u16string path;
  BYTE* bytes;
  DWORD size;
  DWORD holders;
  std::uint64_t serial;    // tells images apart, never reused
  std::uint64_t lastUsed;  // the newest load that took it
  // Record indexes by id, made at their first lookup: where in the bytes
  // the first entry of each id lies, by the index's own place.
  std::map<DWORD, std::unordered_map<WORD, DWORD>> byId;
  std::vector<OpenedPair> opened;  // for a model's bytes
};

// Images no open holds that stay for the next load of their file.
constexpr std::size_t kMostKept = 4;

std::mutex g_heldLock;
std::vector<HeldImage> g_held;
std::uint64_t g_serials = 0;

// Kept images go with the module; held ones stay their holders'.
struct KeptImages {
  ~KeptImages() {
    for (HeldImage& image : g_held) {
      if (image.holders == 0) GlobalFree(image.bytes);
    }
  }
} g_keptImages;

// The bytes this thread's live DescriptionShare scopes lend, newest last.
// Plain data: a thread-local with a destructor would keep the module that
// holds it loaded until the thread ends.
constexpr std::size_t kMostLent = 16;
thread_local const BYTE* t_lent[kMostLent];
thread_local std::size_t t_lentCount = 0;

bool IsLent(const BYTE* bytes) {
  return std::find(t_lent, t_lent + t_lentCount, bytes) != t_lent + t_lentCount;
}

// Takes the lent bytes loaded from path, when this thread has any.
bool TakeLent(LPCWSTR path, DescriptionFile* file) {
  if (t_lentCount == 0) return false;
  std::lock_guard guard(g_heldLock);
  for (HeldImage& image : g_held) {
    if (image.path == path && IsLent(image.bytes)) {
      ++image.holders;
      file->data = image.bytes;
      file->size = image.size;
      return true;
    }
  }
  return false;
}

// The bytes a load is to use for freshly read ones: those of an image of
// the same path with the same bytes (the fresh ones are then freed), else
// the fresh ones, made lendable; without room in the table they stay the
// file's own and are never lent.
BYTE* Hold(LPCWSTR path, BYTE* bytes, DWORD size) {
  std::lock_guard guard(g_heldLock);
  for (HeldImage& image : g_held) {
    if (image.size == size && image.path == path && std::memcmp(image.bytes, bytes, size) == 0) {
      ++image.holders;
      image.lastUsed = ++g_serials;
      GlobalFree(bytes);
      return image.bytes;
    }
  }
  try {
    ++g_serials;
    g_held.push_back(HeldImage{path, bytes, size, 1, g_serials, g_serials, {}, {}});
  } catch (const std::bad_alloc&) {}
  return bytes;
}

// The image that holds bytes; null when they are not held. Under the lock.
HeldImage* ImageOf(const BYTE* bytes) {
  auto image = std::find_if(g_held.begin(), g_held.end(),
                            [&](const HeldImage& held) { return held.bytes == bytes; });
  return image != g_held.end() ? &*image : nullptr;
}

// The serial of the image holding a loaded file's bytes; 0 when not held.
std::uint64_t SerialOf(const DescriptionFile* file) {
  if (!IsLoaded(file)) return 0;
  std::lock_guard guard(g_heldLock);
  const HeldImage* image = ImageOf(file->data);
  return image != nullptr ? image->serial : 0;
}

// Gives a freshly loaded model the version an earlier open of the same
// bytes found, its own checks having passed then; false when none did.
bool TakeModelChecks(DescriptionFile* model) {
  std::lock_guard guard(g_heldLock);
  const HeldImage* image = ImageOf(model->data);
  if (image == nullptr || image->opened.empty()) return false;
  model->packedVersion = image->opened.front().modelVersion;
  model->formatNumber = image->opened.front().modelFormat;
  return true;
}

// Gives a freshly loaded pair what an earlier open of the same bytes found;
// false when none did.
bool TakeOpened(DescriptionFile* model, DescriptionFile* companion) {
  const std::uint64_t companionSerial = SerialOf(companion);
  if (IsLoaded(companion) && companionSerial == 0) return false;
  std::lock_guard guard(g_heldLock);
  const HeldImage* image = ImageOf(model->data);
  if (image == nullptr) return false;
  for (const OpenedPair& pair : image->opened) {
    if (pair.companion != companionSerial) continue;
    model->packedVersion = pair.modelVersion;
    model->formatNumber = pair.modelFormat;
    model->cursor = pair.modelCursor;
    if (companionSerial != 0) {
      companion->packedVersion = pair.companionVersion;
      companion->formatNumber = pair.companionFormat;
      companion->cursor = pair.companionCursor;
    }
    return true;
  }
  return false;
}

// Keeps what an open of a held pair found, for the next open of its bytes.
void KeepOpened(const DescriptionFile* model, const DescriptionFile* companion) {
  const std::uint64_t companionSerial = SerialOf(companion);
  if (IsLoaded(companion) && companionSerial == 0) return;
  std::lock_guard guard(g_heldLock);
  HeldImage* image = ImageOf(model->data);
  if (image == nullptr) return;
  const bool paired = companionSerial != 0;
  // What was found with companions no longer held goes.
  std::erase_if(image->opened, [](const OpenedPair& pair) {
    return pair.companion != 0 &&
           std::none_of(g_held.begin(), g_held.end(),
                        [&](const HeldImage& held) { return held.serial == pair.companion; });
  });
  try {
    image->opened.push_back(OpenedPair{companionSerial, model->packedVersion, model->formatNumber,
                                       model->cursor, paired ? companion->packedVersion : 0,
                                       paired ? companion->formatNumber : 0,
                                       paired ? companion->cursor : 0});
  } catch (const std::bad_alloc&) {}
}

// Where the first entry of `id` lies in the index of `count` entries at
// `start` of held bytes (a table of the index made at its first lookup);
// 0 when no entry has it. False when the bytes are not held (they are then
// searched entry by entry). The whole index lies inside the bytes.
bool IndexedEntry(const BYTE* bytes, DWORD start, WORD count, WORD id, DWORD* entry) {
  std::lock_guard guard(g_heldLock);
  HeldImage* image = ImageOf(bytes);
  if (image == nullptr) return false;
  try {
    auto [table, made] = image->byId.try_emplace(start);
    if (made) {
      for (WORD i = 0; i < count; ++i) {
        const DWORD at = start + DWORD(i) * kDddIndexEntrySize;
        table->second.try_emplace(static_cast<WORD>(bytes[at + 1] | (bytes[at + 2] << 8)), at);
      }
    }
    auto found = table->second.find(id);
    *entry = found != table->second.end() ? found->second : 0;
    return true;
  } catch (const std::bad_alloc&) {
    image->byId.erase(start);
    return false;
  }
}

// Lets go of loaded bytes: held bytes stay kept after their last holder,
// the least lately used of more than kMostKept going; others are freed at
// once.
void Release(BYTE* bytes) {
  BYTE* unkept = bytes;
  {
    std::lock_guard guard(g_heldLock);
    HeldImage* image = ImageOf(bytes);
    if (image != nullptr) {
      if (--image->holders != 0) return;
      unkept = nullptr;
      std::size_t kept = 0;
      auto oldest = g_held.end();
      for (auto it = g_held.begin(); it != g_held.end(); ++it) {
        if (it->holders != 0) continue;
        ++kept;
        if (oldest == g_held.end() || it->lastUsed < oldest->lastUsed) oldest = it;
      }
      if (kept > kMostKept) {
        unkept = oldest->bytes;
        g_held.erase(oldest);
      }
    }
  }
  if (unkept != nullptr) GlobalFree(unkept);
}

}  // namespace

DWORD ddd_GetFormatNumber() { return g_formatNumber; }

WORD ddd_ReadU8(DescriptionFile* file, BYTE* value) { return ddd_Read(file, value, 1); }

WORD ddd_ReadU16(DescriptionFile* file, WORD* value) {
  BYTE b[2];
  WORD status = ddd_Read(file, b, 2);
  if (status == DDD_OK) *value = static_cast<WORD>(b[0] | (b[1] << 8));
  return status;
}

WORD ddd_ReadU32(DescriptionFile* file, DWORD* value) {
  BYTE b[4];
  WORD status = ddd_Read(file, b, 4);
  if (status == DDD_OK) *value = ddd_LoadU32(b);
  return status;
}

WORD ddd_Skip(DescriptionFile* file, DWORD bytes) { return ddd_Seek(file, DDD_SEEK_ADD, bytes); }

WORD ddd_LoadFile(LPCWSTR path, DescriptionFile* file, DescriptionFile* owner) {
  if (path == nullptr || path[0] == 0 || file == nullptr || IsLoaded(file)) return DDD_FAILED;
  ClearFile(file);
  if (owner == nullptr) {
    file->cache = ddd_CreateTextCache();
    if (file->cache == nullptr) return DDD_NO_MEMORY;
  } else {
    file->owner = owner;
    file->cache = owner->cache;
  }
  if (TakeLent(path, file)) {
    file->cursor = 0;
    file->loaded = file->data;
    return DDD_OK;
  }
  // Read straight into the description's own block: the file is opened
  // many times a job, and a mapping only to copy it costs its unmapping.
  const HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ddd_CloseFile(file);
    return DDD_FAILED;
  }
  DWORD size = GetFileSize(handle, nullptr);
  // An empty file holds no description.
  if (size == INVALID_FILE_SIZE || size == 0) {
    CloseHandle(handle);
    ddd_CloseFile(file);
    return DDD_FAILED;
  }
  auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
  if (copy == nullptr) {
    CloseHandle(handle);
    ddd_CloseFile(file);
    return DDD_NO_MEMORY;
  }
  DWORD have = 0;
  while (have < size) {
    DWORD got = 0;
    if (!ReadFile(handle, copy + have, size - have, &got, nullptr)) {
      have = 0;
      break;
    }
    if (got == 0) break;
    have += got;
  }
  CloseHandle(handle);
  // A file cut short meanwhile holds what could be read.
  size = have;
  if (size == 0) {
    GlobalFree(copy);
    ddd_CloseFile(file);
    return DDD_FAILED;
  }
  copy = Hold(path, copy, size);
  file->data = copy;
  file->size = size;
  file->cursor = 0;
  file->loaded = copy;
  return DDD_OK;
}

DescriptionShare::DescriptionShare(const DescriptionFile* model, const DescriptionFile* companion) {
  for (const DescriptionFile* file : {model, companion}) {
    // Scopes nested deeper than the room lend nothing more: later loads
    // then read the file as usual.
    if (!IsLoaded(file) || t_lentCount == kMostLent) continue;
    t_lent[t_lentCount++] = file->data;
    ++lent_;
  }
}

DescriptionShare::DescriptionShare(const DescriptionDb* db)
    : DescriptionShare(db != nullptr ? db->model : nullptr,
                       db != nullptr ? db->companion : nullptr) {}

DescriptionShare::~DescriptionShare() {
  // Scopes end in the reverse order of their making on one thread.
  t_lentCount -= lent_;
}

WORD ddd_CloseFile(DescriptionFile* file) {
  if (file == nullptr) return DDD_FAILED;
  WORD status = DDD_FAILED;
  if (IsLoaded(file)) {
    Release(file->data);
    status = DDD_OK;
  }
  file->loaded = nullptr;
  file->data = nullptr;
  file->size = 0;
  file->cursor = 0;
  // Only the model frees the cache it shares with its companion.
  if (file->owner == nullptr && file->cache != nullptr) ddd_FreeTextCache(file->cache);
  file->cache = nullptr;
  file->owner = nullptr;
  return status;
}

WORD ddd_ClosePair(DescriptionFile* model, DescriptionFile* companion) {
  WORD status = ddd_CloseFile(companion);
  return static_cast<WORD>(status | ddd_CloseFile(model));
}

WORD ddd_ParseVersionText(const char* text, WORD* major, WORD* minor, WORD* build) {
  if (text == nullptr || major == nullptr || minor == nullptr || build == nullptr)
    return DDD_FAILED;
  *major = 0;
  *minor = 0;
  const char* p = std::strchr(text, ':');
  if (p == nullptr || p[1] == 0) return DDD_FAILED;
  ++p;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  WORD parsedMajor = 0;
  while (digit(*p)) parsedMajor = static_cast<WORD>(parsedMajor * 10 + (*p++ - '0'));
  if (*p == 0) return DDD_FAILED;
  ++p;  // separator
  if (*p == 0) return DDD_FAILED;
  WORD parsedMinor = 0;
  while (digit(*p)) parsedMinor = static_cast<WORD>(parsedMinor * 10 + (*p++ - '0'));
  if (*p == 0) return DDD_FAILED;
  ++p;  // separator
  if (*p == 0) return DDD_FAILED;
  DWORD parsedBuild = 0;
  while (digit(*p)) {
    parsedBuild = parsedBuild * 10 + static_cast<DWORD>(*p++ - '0');
    if (parsedBuild > 0xFFFF) return DDD_FAILED;
  }
  *major = parsedMajor;
  *minor = parsedMinor;
  if (parsedMajor > 255 || parsedMinor > 255) return DDD_FAILED;
  *build = static_cast<WORD>(parsedBuild);
  return DDD_OK;
}

WORD ddd_ReadBigEndian32(const BYTE* bytes, DWORD* value) {
  if (bytes == nullptr || value == nullptr) return DDD_FAILED;
  *value = ((DWORD(bytes[0]) * 256 + bytes[1]) * 256 + bytes[2]) * 256 + bytes[3];
  return DDD_OK;
}

DWORD ddd_PackVersion(WORD major, WORD minor, WORD build) {
  return (DWORD(major) << 24) | (DWORD(minor) << 16) | build;
}

WORD ddd_ReadHeader(DescriptionFile* file, DescriptionRecord** record) {
  if (record == nullptr) return DDD_FAILED;
  *record = nullptr;
  if (!IsLoaded(file) || file->size < kDddHeaderSize || SeekTo(file, 0) != DDD_OK)
    return DDD_FAILED;
  auto* header = static_cast<HeaderRecord*>(ddd_AllocRecord(file, DDD_KIND_HEADER));
  if (header == nullptr) return DDD_NO_MEMORY;
  DescriptionRecord* made = header;
  const char* text = nullptr;
  const char* version = nullptr;
  const char* model = nullptr;
  const char* companion = nullptr;
  WORD status = DDD_FAILED;
  if (HeaderTextAt(file, 0, kDddHeaderTextSize, &text) &&
      HeaderTextAt(file, kDddVersionOffset, kDddVersionSize, &version) &&
      HeaderTextAt(file, kDddModelNameOffset, kDddHeaderTextSize, &model) &&
      HeaderTextAt(file, kDddCompanionNameOffset, kDddHeaderTextSize, &companion)) {
    status = ddd_ParseVersionText(version, &header->major, &header->minor, &header->build);
  }
  if (status == DDD_OK) {
    header->text = utl_DupWide(CP_ACP, text, nullptr);
    header->modelName = utl_DupWide(CP_ACP, model, nullptr);
    header->companionName = utl_DupWide(CP_ACP, companion, nullptr);
    if (header->text == nullptr || header->modelName == nullptr ||
        header->companionName == nullptr) {
      status = DDD_NO_MEMORY;
    }
  }
  if (status == DDD_OK)
    status = ddd_ReadBigEndian32(file->data + kDddFormatOffset, &header->formatNumber);
  if (status != DDD_OK) {
    ddd_FreeRecord(&made, DDD_KIND_HEADER);
    return status;
  }
  file->cursor = kDddHeaderSize;
  *record = made;
  return DDD_OK;
}

WORD ddd_CheckVersion(DescriptionFile* file) {
  DescriptionRecord* record = nullptr;
  WORD status = ddd_ReadHeader(file, &record);
  if (status != DDD_OK) return status;
  auto* header = static_cast<HeaderRecord*>(record);
  file->packedVersion = ddd_PackVersion(header->major, header->minor, header->build);
  file->formatNumber = header->formatNumber;
  bool inRange = header->major <= 255 && header->minor <= 255;
  ddd_FreeRecord(&record, DDD_KIND_HEADER);
  return inRange ? DDD_OK : DDD_BAD_VERSION;
}

WORD ddd_Seek(DescriptionFile* file, WORD mode, DWORD offset) {
  if (!IsLoaded(file)) return DDD_FAILED;
  ULONGLONG target = mode == DDD_SEEK_ADD ? ULONGLONG(file->cursor) + offset : offset;
  return SeekTo(file, target);
}

WORD ddd_Read(DescriptionFile* file, void* destination, DWORD length) {
  if (!IsLoaded(file) || destination == nullptr || length == 0) return DDD_FAILED;
  if (ULONGLONG(file->cursor) + length > file->size) return DDD_FAILED;
  std::memcpy(destination, file->data + file->cursor, length);
  file->cursor += length;
  return DDD_OK;
}

WORD ddd_SeekAttributes(DescriptionFile* file, DWORD offset) {
  return SeekTo(file, ULONGLONG(kDddAttributeStart) + offset);
}

WORD ddd_SeekDirectory(DescriptionFile* file) {
  DWORD length = 0;
  if (SeekTo(file, kDddAttributeStart) != DDD_OK || ddd_ReadU32(file, &length) != DDD_OK)
    return DDD_FAILED;
  return SeekTo(file, ULONGLONG(kDddAttributeStart) + 4 + length);
}

WORD ddd_SeekKindIndex(DescriptionFile* file, WORD kind, DWORD extra) {
  if (!IsLoaded(file)) return DDD_FAILED;
  int position = KindPosition(kind);
  if (position < 0) return DDD_NOT_FOUND;
  DWORD offset = 0;
  if (ddd_SeekDirectory(file) != DDD_OK ||
      ddd_Skip(file, kDddDirectoryLead + DWORD(position) * kDddDirectoryEntrySize + 3) != DDD_OK ||
      ddd_ReadU32(file, &offset) != DDD_OK) {
    return DDD_FAILED;
  }
  return SeekTo(file, ULONGLONG(offset) + extra);
}

WORD ddd_CountRecords(DescriptionFile* file, WORD kind) {
  WORD count = 0;
  if (ddd_SeekKindIndex(file, kind, 4) != DDD_OK || ddd_ReadU16(file, &count) != DDD_OK) return 0;
  return count;
}

WORD ddd_FindIndexEntryById(DescriptionFile* file, WORD kind, WORD id) {
  WORD status = ddd_SeekKindIndex(file, kind, 4);
  if (status != DDD_OK) return status;
  WORD count = 0;
  if (ddd_ReadU16(file, &count) != DDD_OK) return DDD_FAILED;
  // Entries of selector, id and offset, read straight from the bytes: the
  // settings code looks up hundreds of ids per call. An entry is compared
  // once its selector and id lie inside the file, and stepped over only
  // when the whole of it does.
  const BYTE* data = file->data;
  const DWORD size = file->size;
  DWORD at = file->cursor;
  DWORD entry = 0;
  if (ULONGLONG(count) * kDddIndexEntrySize <= size - at &&
      IndexedEntry(data, at, count, id, &entry)) {
    if (entry != 0) return SeekTo(file, entry);
    file->cursor = at + DWORD(count) * kDddIndexEntrySize;
    return DDD_NOT_FOUND;
  }
  for (WORD i = 0; i < count; ++i) {
    if (size - at < 3) {
      file->cursor = size;
      return DDD_FAILED;
    }
    const WORD entryId = static_cast<WORD>(data[at + 1] | (data[at + 2] << 8));
    if (entryId == id) return SeekTo(file, at);
    if (size - at < kDddIndexEntrySize) {
      file->cursor = at + 3;
      return DDD_FAILED;
    }
    at += kDddIndexEntrySize;
  }
  file->cursor = at;
  return DDD_NOT_FOUND;
}

WORD ddd_FindIndexEntryByPosition(DescriptionFile* file, WORD kind, WORD position) {
  if (position == 0) return DDD_FAILED;
  WORD status = ddd_SeekKindIndex(file, kind, 4);
  if (status != DDD_OK) return status;
  WORD count = 0;
  if (ddd_ReadU16(file, &count) != DDD_OK) return DDD_FAILED;
  if (position > count) return DDD_NOT_FOUND;
  return ddd_Skip(file, DWORD(position - 1) * kDddIndexEntrySize);
}

WORD ddd_LocateRecord(WORD mode, DescriptionFile* model, DescriptionFile* companion, WORD indexFile,
                      WORD kind, WORD key, WORD* selector) {
  if (model == nullptr || companion == nullptr || selector == nullptr) return DDD_FAILED;
  DescriptionFile* index = indexFile == DDD_FILE_MODEL ? model : companion;
  WORD status = mode == DDD_BY_POSITION ? ddd_FindIndexEntryByPosition(index, kind, key)
                                        : ddd_FindIndexEntryById(index, kind, key);
  if (status != DDD_OK) return status;
  BYTE entrySelector = 0;
  WORD id = 0;
  DWORD offset = 0;
  if (ddd_ReadU8(index, &entrySelector) != DDD_OK || ddd_ReadU16(index, &id) != DDD_OK ||
      ddd_ReadU32(index, &offset) != DDD_OK) {
    return DDD_FAILED;
  }
  DescriptionFile* holder = entrySelector == DDD_FILE_MODEL ? model : companion;
  if (SeekTo(holder, offset) != DDD_OK) return DDD_FAILED;
  *selector = entrySelector;
  return DDD_OK;
}

WORD ddd_LocateRecordOrOption(DescriptionFile* model, DescriptionFile* companion, WORD indexFile,
                              WORD kind, WORD id, WORD option, WORD* selector) {
  if (option != 0 && kind != DDD_KIND_PRINTER_SETTING && kind != DDD_KIND_DOCUMENT_SETTING)
    return DDD_FAILED;
  WORD settingSelector = 0;
  WORD status =
      ddd_LocateRecord(DDD_BY_ID, model, companion, indexFile, kind, id, &settingSelector);
  if (status != DDD_OK) return status;
  if (option == 0) {
    *selector = settingSelector;
    return DDD_OK;
  }
  DescriptionFile* holder = settingSelector == DDD_FILE_MODEL ? model : companion;
  WORD number = 0;
  status = ddd_ReadSettingOptionNumber(holder, option, &number);
  if (status != DDD_OK) return status;
  return ddd_LocateRecord(
      DDD_BY_ID, model, companion, settingSelector,
      kind == DDD_KIND_PRINTER_SETTING ? DDD_KIND_PRINTER_OPTION : DDD_KIND_DOCUMENT_OPTION, number,
      selector);
}

WORD ddd_ReadSettingOptionNumber(DescriptionFile* file, WORD position, WORD* number) {
  // Over the setting record: leading u32, id, counted name, list style,
  // default position, reference and the option list's length, then the
  // option count and the option numbers.
  WORD nameLength = 0;
  WORD defaultPosition = 0;
  WORD count = 0;
  if (ddd_Skip(file, 6) != DDD_OK || ddd_ReadU16(file, &nameLength) != DDD_OK ||
      ddd_Skip(file, DWORD(nameLength) + 1) != DDD_OK ||
      ddd_ReadU16(file, &defaultPosition) != DDD_OK || ddd_Skip(file, 2 + 4) != DDD_OK ||
      ddd_ReadU16(file, &count) != DDD_OK) {
    return DDD_FAILED;
  }
  if (position == 0) position = defaultPosition;
  if (position == 0) return DDD_FAILED;
  if (count < position) return DDD_NOT_FOUND;
  if (ddd_Skip(file, DWORD(position - 1) * 2) != DDD_OK || ddd_ReadU16(file, number) != DDD_OK) {
    return DDD_FAILED;
  }
  return DDD_OK;
}

WORD ddd_OpenDescription(LPCWSTR path, DescriptionFile* model, DescriptionFile* companion) {
  if (path == nullptr || model == nullptr || companion == nullptr || !HasDddExtension(path))
    return DDD_FAILED;
  if (ddd_LoadFile(path, model, nullptr) != DDD_OK) return DDD_FAILED;
  model->fileKind = DDD_FILE_MODEL;
  WORD status = DDD_OK;
  if (!TakeModelChecks(model)) {
    status = ddd_CheckVersion(model);
    if (status == DDD_OK) status = CheckLayout(model);
  }
  if (status != DDD_OK) {
    ddd_CloseFile(model);
    return status;
  }

  const char* name = nullptr;
  if (!HeaderTextAt(model, kDddCompanionNameOffset, kDddHeaderTextSize, &name)) {
    ddd_CloseFile(model);
    return DDD_FAILED;
  }
  LPWSTR wideName = utl_DupWide(CP_ACP, name, nullptr);
  if (wideName == nullptr) {
    ddd_CloseFile(model);
    return DDD_NO_MEMORY;
  }
  ClearFile(companion);
  companion->fileKind = DDD_FILE_COMPANION;
  if (wideName[0] == 0) {
    // A model without a companion is complete; records whose entries name
    // the companion then fail to read.
    GlobalFree(wideName);
    if (!TakeOpened(model, companion)) {
      status = CheckIndexTargets(model, model, companion);
      if (status != DDD_OK) {
        ddd_CloseFile(model);
        return status;
      }
      KeepOpened(model, companion);
    }
    g_formatNumber = model->formatNumber;
    return DDD_OK;
  }

  // The companion lies in the model's directory under a plain file name.
  WCHAR companionPath[MAX_PATH];
  status = DDD_FAILED;
  if (ddd_IsPlainFileName(wideName)) {
    std::size_t dirLength = 0;
    for (std::size_t i = 0; path[i] != 0; ++i) {
      if (path[i] == u'\\') dirLength = i + 1;
    }
    std::size_t nameLength = 0;
    while (wideName[nameLength] != 0) ++nameLength;
    if (dirLength + nameLength < MAX_PATH) {
      std::memcpy(companionPath, path, dirLength * sizeof(WCHAR));
      std::memcpy(companionPath + dirLength, wideName, (nameLength + 1) * sizeof(WCHAR));
      status = DDD_OK;
    }
  }
  GlobalFree(wideName);
  if (status == DDD_OK) status = ddd_LoadFile(companionPath, companion, model);
  companion->fileKind = DDD_FILE_COMPANION;
  if (status == DDD_OK && !TakeOpened(model, companion)) {
    status = ddd_CheckVersion(companion);
    if (status == DDD_OK) status = CheckLayout(companion);
    if (status == DDD_OK) status = CheckIndexTargets(model, model, companion);
    if (status == DDD_OK) status = CheckIndexTargets(companion, model, companion);
    if (status == DDD_OK) KeepOpened(model, companion);
  }
  if (status != DDD_OK) {
    ddd_ClosePair(model, companion);
    return status;
  }
  g_formatNumber = model->formatNumber;
  return DDD_OK;
}
