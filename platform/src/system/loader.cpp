#include "system/loader.h"

#include "stores/file_object.h"
#include "stores/file_times.h"
#include "stores/paths.h"
#include "system/loader_elf.h"
#include "system/state.h"
#include "system/text_case.h"

#include <platform/win/errors.h>
#include <platform/win/module.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace plat {
namespace {

struct LoadedModule {
  std::u16string windows_path;
  std::filesystem::path host_path;
  void* dl = nullptr;          // dlopen handle; null for a resource-only mapping
  const void* base = nullptr;  // start of the image, which is the handle of a code module
  PDLL_ENTRY_POINT entry = nullptr;
  bool attached = false;  // the entry point ran for process attach
  long refs = 0;
  bool pinned = false;
  bool stale = false;  // left loaded across a reset; found only by handle
  // Device and inode of the file a code module maps: its mapping keeps that
  // inode alive, so they name the file for as long as the module is loaded.
  dev_t mapped_device = 0;
  ino_t mapped_inode = 0;
  std::shared_ptr<const ResourceImage> resources;

  bool IsData() const { return dl == nullptr; }
  HMODULE Handle() const {
    // A resource-only mapping is marked by the low bit, as the system marks
    // modules loaded as data files.
    if (IsData()) {
      return reinterpret_cast<HMODULE>(reinterpret_cast<ULONG_PTR>(this) | 1);
    }
    return reinterpret_cast<HMODULE>(const_cast<void*>(base));
  }
};

std::recursive_mutex g_lock;
std::vector<std::unique_ptr<LoadedModule>> g_modules;
std::vector<std::u16string> g_search_folders;

std::u16string_view BaseName(std::u16string_view path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

bool IsFullPath(std::u16string_view name) {
  if (name.starts_with(u"\\\\?\\")) {
    name.remove_prefix(4);
  }
  return name.size() >= 3 && name[1] == u':' && (name[2] == u'\\' || name[2] == u'/') &&
         ((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'a' && name[0] <= u'z'));
}

// The system appends ".dll" to a file name without extension; a trailing dot
// asks for the name exactly as it stands.
std::u16string WithDefaultExtension(std::u16string_view name) {
  std::u16string out(name);
  std::replace(out.begin(), out.end(), u'/', u'\\');
  std::u16string_view base = BaseName(out);
  if (!base.empty() && base.back() == u'.') {
    out.pop_back();
  } else if (base.find(u'.') == std::u16string_view::npos) {
    out += u".dll";
  }
  return out;
}

struct Resolved {
  std::u16string windows_path;
  std::filesystem::path host_path;
};

std::optional<Resolved> ResolveIn(std::u16string_view windows_path) {
  auto host = MapPath(windows_path);
  std::error_code ec;
  if (!host || !std::filesystem::is_regular_file(*host, ec)) {
    return std::nullopt;
  }
  auto canonical = UnmapPath(*host);
  return Resolved{canonical ? *canonical : std::u16string(windows_path), *host};
}

// Finds the file of a module: a full path as it stands, a bare name in
// System32 and then in the folders the control side added.
std::optional<Resolved> Resolve(std::u16string_view name) {
  std::u16string file = WithDefaultExtension(name);
  if (IsFullPath(file)) {
    return ResolveIn(file);
  }
  if (file.find(u'\\') != std::u16string::npos) {
    return std::nullopt;  // drivers name modules by full path or bare name only
  }
  std::vector<std::u16string> folders{u"C:\\Windows\\System32"};
  folders.insert(folders.end(), g_search_folders.begin(), g_search_folders.end());
  for (const auto& folder : folders) {
    if (auto found = ResolveIn(folder + u"\\" + file)) {
      return found;
    }
  }
  return std::nullopt;
}

enum class FileKind { kResources, kSharedObject, kUnknown };

// What a module file holds, from its first bytes.
// A file the system refused (a folder, no permission) is of no kind, with
// that refusal's error in `*refused` when asked.
FileKind KindOf(const std::filesystem::path& file, DWORD* refused = nullptr) {
  std::array<std::byte, 4> head{};
  const int fd = OpenRootFile(file, O_RDONLY, 0, ctl::HostOperation::kLoad);
  if (fd < 0) {
    const DWORD error = ErrorFromErrno(errno, file, ctl::HostOperation::kLoad);
    if (refused != nullptr) *refused = error;
    return FileKind::kUnknown;
  }
  ssize_t got = 0;
  do {
    got = ::pread(fd, head.data(), head.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const DWORD error = ErrorFromErrno(errno, file, ctl::HostOperation::kLoad);
    if (refused != nullptr) *refused = error;
  }
  ::close(fd);
  if (got != static_cast<ssize_t>(head.size())) {
    return FileKind::kUnknown;
  }
  if (ResourceImage::HasMagic(head)) {
    return FileKind::kResources;
  }
  constexpr std::array<std::byte, 4> kElf{std::byte{0x7F}, std::byte{'E'}, std::byte{'L'},
                                          std::byte{'F'}};
  return head == kElf ? FileKind::kSharedObject : FileKind::kUnknown;
}

// The resources of a module file of that kind: the file itself, or the
// .rsrc file beside it.
std::filesystem::path ResourceFileOf(const std::filesystem::path& module_file, FileKind kind) {
  if (kind == FileKind::kResources) {
    return module_file;
  }
  std::filesystem::path rsrc = module_file;
  rsrc.replace_extension(".rsrc");
  return rsrc;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return a == b || std::filesystem::equivalent(a, b, ec);
}

// A host file asked about, its status looked up once however many loaded
// modules it is compared with.
class AskedFile {
 public:
  explicit AskedFile(const std::filesystem::path& path) : path_(path) {}
  const std::filesystem::path& Path() const { return path_; }
  // Its device and inode; false when it cannot be looked at.
  bool Identity(dev_t* device, ino_t* inode) {
    if (!looked_) {
      looked_ = true;
      found_ = ::stat(path_.c_str(), &st_) == 0;
    }
    *device = st_.st_dev;
    *inode = st_.st_ino;
    return found_;
  }

 private:
  const std::filesystem::path& path_;
  struct stat st_ {};
  bool looked_ = false;
  bool found_ = false;
};

// Whether the module was loaded from the file: the same path, or the same
// file under another name. A code module answers from the file it maps; a
// data module, which keeps no file open, from its path as it is now.
bool LoadedFrom(const LoadedModule& module, AskedFile& file) {
  if (module.host_path == file.Path()) {
    return true;
  }
  if (module.IsData() || module.mapped_inode == 0) {
    return SameFile(module.host_path, file.Path());
  }
  dev_t device = 0;
  ino_t inode = 0;
  return file.Identity(&device, &inode) && device == module.mapped_device &&
         inode == module.mapped_inode;
}

LoadedModule* ByHandle(HMODULE module) {
  if (module == nullptr) {
    return nullptr;
  }
  for (auto& m : g_modules) {
    if (m->Handle() == module) {
      return m.get();
    }
  }
  return nullptr;
}

LoadedModule* ByFile(const std::filesystem::path& host, bool want_data) {
  AskedFile asked(host);
  for (auto& m : g_modules) {
    if (!m->stale && m->IsData() == want_data && LoadedFrom(*m, asked)) {
      return m.get();
    }
  }
  return nullptr;
}

void Erase(LoadedModule* module) {
  std::erase_if(g_modules, [&](const auto& m) { return m.get() == module; });
}

// Start of the image dlopen mapped: the object that holds its dynamic section.
const void* ImageBase(void* dl) {
  link_map* map = nullptr;
  Dl_info info{};
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || dladdr(map->l_ld, &info) == 0) {
    return nullptr;
  }
  return info.dli_fbase;
}

// The symbol only when it lies in the module itself: dlsym also searches the
// libraries the module uses, whose exports are not the module's.
void* OwnSymbol(const LoadedModule& module, const char* name) {
  void* symbol = dlsym(module.dl, name);
  Dl_info info{};
  if (symbol == nullptr || dladdr(symbol, &info) == 0 || info.dli_fbase != module.base) {
    return nullptr;
  }
  return symbol;
}

// Runs the entry point for process attach; a module that refuses is detached
// again, as the system does, and the load fails.
bool Attach(LoadedModule* module) {
  module->attached = true;
  if (module->entry == nullptr) {
    return true;
  }
  if (module->entry(module->Handle(), DLL_PROCESS_ATTACH, nullptr) != FALSE) {
    return true;
  }
  module->entry(module->Handle(), DLL_PROCESS_DETACH, nullptr);
  module->attached = false;
  return false;
}

void Unload(LoadedModule* module) {
  if (module->attached && module->entry != nullptr) {
    module->entry(module->Handle(), DLL_PROCESS_DETACH, nullptr);
  }
  void* dl = module->dl;
  Erase(module);
  if (dl != nullptr) {
    dlclose(dl);
  }
}

// What tells a file from another and a changed file from itself: the
// identity test build tools use (device, inode, size, change and
// modification times).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long mtime_ns = 0, ctime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

// An open file descriptor, closed with its holder.
class HeldFile {
 public:
  HeldFile() = default;
  explicit HeldFile(int fd) : fd_(fd) {}
  HeldFile(HeldFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HeldFile& operator=(HeldFile&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// Resource images read lately, newest last: a module loaded again (a
// driver loads its resource module for many single calls) shares the
// image it had while the file is unchanged, instead of allocating,
// checking and freeing megabytes each time. The file read is held open,
// so that its inode cannot come back with another file; once its times
// have settled, an unchanged identity stands for unchanged bytes, and a
// look costs one stat. Before that its bytes are read and compared.
struct ReadImage {
  std::filesystem::path file;
  std::shared_ptr<const ResourceImage> image;
  HeldFile held;
  FileIdentity identity;
  bool settled = false;
};
constexpr size_t kMostReadImages = 8;
std::vector<ReadImage> g_read_images;
// The last file read to be compared with a kept image (reused).
FileBytes g_compared;

// Reads the whole file into `buffer` (grown as needed, never shrunk); how
// many bytes it holds, or nullopt with the error when it cannot be read.
// `held` keeps the file open, `st` its status as it was before the read.
std::optional<size_t> ReadWhole(const std::filesystem::path& file, DWORD* error, HeldFile* held,
                                struct stat* st, FileBytes* buffer) {
  *held = HeldFile(OpenRootFile(file, O_RDONLY, 0, ctl::HostOperation::kLoad));
  const int fd = held->get();
  if (fd < 0) {
    *error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno, file,
                                                                      ctl::HostOperation::kLoad);
    return std::nullopt;
  }
  size_t size = 0;
  bool ok = ::fstat(fd, st) == 0 && st->st_size >= 0 && st->st_size < (off_t{1} << 31);
  if (ok) {
    // One byte more than the size tells a file that grew meanwhile.
    const size_t want = static_cast<size_t>(st->st_size) + 1;
    if (buffer->size() < want) buffer->resize(want);
    for (;;) {
      const ssize_t got = ::pread(fd, buffer->data() + size, buffer->size() - size,
                                  static_cast<off_t>(size));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        NoteRefusal(errno, file, ctl::HostOperation::kLoad);
        ok = false;
        break;
      }
      if (got == 0) break;
      size += static_cast<size_t>(got);
      if (size == buffer->size()) buffer->resize(size * 2);
    }
  }
  if (!ok) {
    *held = HeldFile();
    *error = ERROR_READ_FAULT;
    return std::nullopt;
  }
  return size;
}

// The checked image of a resource file; null with the error when it
// cannot be read or is damaged.
std::shared_ptr<const ResourceImage> ResourcesOf(const std::filesystem::path& file,
                                                 DWORD* error) {
  auto known = std::find_if(g_read_images.begin(), g_read_images.end(),
                            [&](const ReadImage& r) { return r.file == file; });
  if (known != g_read_images.end() && known->settled) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && IdentityOf(st) == known->identity) {
      std::rotate(known, known + 1, g_read_images.end());
      return g_read_images.back().image;
    }
  }
  // Taken before the file's status: a change after it gets a later time.
  const long long read_at = PlatformNowNs();
  HeldFile held;
  struct stat st {};
  // A file to be compared goes to the reused buffer; one to be parsed
  // straight into the bytes its image keeps.
  FileBytes fresh;
  FileBytes* buffer = known != g_read_images.end() ? &g_compared : &fresh;
  const std::optional<size_t> size = ReadWhole(file, error, &held, &st, buffer);
  if (!size) {
    return nullptr;
  }
  const FileIdentity identity = IdentityOf(st);
  const bool settled =
      identity.mtime_ns < read_at - kSettledNs && identity.ctime_ns < read_at - kSettledNs;
  if (known != g_read_images.end()) {
    const std::span<const std::byte> had = known->image->Bytes();
    if (had.size() == *size && std::memcmp(had.data(), g_compared.data(), *size) == 0) {
      known->held = std::move(held);
      known->identity = identity;
      known->settled = settled;
      std::rotate(known, known + 1, g_read_images.end());
      return g_read_images.back().image;
    }
    g_read_images.erase(known);
    fresh.assign(g_compared.begin(), g_compared.begin() + static_cast<std::ptrdiff_t>(*size));
  } else {
    fresh.resize(*size);
  }
  std::shared_ptr<const ResourceImage> image = ResourceImage::Parse(std::move(fresh), error);
  if (image == nullptr) {
    return nullptr;
  }
  if (g_read_images.size() == kMostReadImages) {
    g_read_images.erase(g_read_images.begin());
  }
  g_read_images.push_back({file, image, std::move(held), identity, settled});
  return image;
}

// A record for a module file with one reference and its resources read;
// null with the error when they are damaged.
std::unique_ptr<LoadedModule> NewModule(const Resolved& file, FileKind kind, DWORD* error) {
  auto module = std::make_unique<LoadedModule>();
  module->windows_path = file.windows_path;
  module->host_path = file.host_path;
  module->refs = 1;
  std::filesystem::path rsrc_file = ResourceFileOf(file.host_path, kind);
  std::error_code ec;
  if (std::filesystem::exists(rsrc_file, ec)) {
    module->resources = ResourcesOf(rsrc_file, error);
    if (module->resources == nullptr) {
      return nullptr;
    }
  }
  return module;
}

HMODULE LoadData(const Resolved& file, FileKind kind, DWORD* error) {
  // A file already mapped as code is handed out as it is, as the system does.
  LoadedModule* loaded = ByFile(file.host_path, false);
  if (loaded == nullptr) {
    loaded = ByFile(file.host_path, true);
  }
  if (loaded != nullptr) {
    ++loaded->refs;
    return loaded->Handle();
  }
  auto module = NewModule(file, kind, error);
  if (module == nullptr) {
    return nullptr;
  }
  g_modules.push_back(std::move(module));
  return g_modules.back()->Handle();
}

// Whether the file holds every byte its ELF headers place in it
// (CheckElfImage). The system loader maps a segment past the end of a file
// cut short (a copy that stopped half-way) and the first touch of it kills
// the process with SIGBUS; such a file is refused before it is mapped. The
// headers are read, never the whole file: a page holds them in every
// module built, a file that places them further is read as far as they go.
// Whether a module file holds a whole image: ERROR_SUCCESS,
// ERROR_BAD_EXE_FORMAT for one cut short or damaged, or the error of what
// the system refused (the file could not be opened or read).
DWORD WholeElfImage(const std::filesystem::path& path) {
  const int fd = OpenRootFile(path, O_RDONLY, 0, ctl::HostOperation::kLoad);
  if (fd < 0) return ErrorFromErrno(errno, path, ctl::HostOperation::kLoad);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return ErrorFromErrno(errno, path);
  if (st.st_size < 0) return ERROR_BAD_EXE_FORMAT;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, 4096)));
  // The check asks for more at most twice: for the ELF header, then for the
  // program headers it places.
  for (int pass = 0; pass < 3; ++pass) {
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    if (got < 0) return ErrorFromErrno(errno, path);
    if (got != static_cast<ssize_t>(head.size())) return ERROR_BAD_EXE_FORMAT;
    const ElfImageCheck check = CheckElfImage(head, size);
    if (check.verdict != ElfImageCheck::Verdict::kReadMore) {
      return check.verdict == ElfImageCheck::Verdict::kWhole ? ERROR_SUCCESS : ERROR_BAD_EXE_FORMAT;
    }
    head.resize(static_cast<std::size_t>(check.needed));
  }
  return ERROR_BAD_EXE_FORMAT;
}

// The error of a whole image the system's loader did not load: what the
// system refused it (too many open files, memory under a limit on the
// address space) as that, anything else as an image it cannot run. The
// loader keeps no errno: its message says the system's refusal in the
// system's words, or that a segment could not be mapped.
DWORD LoadRefusal(const char* message) {
  if (message != nullptr) {
    for (const int error : {EMFILE, ENFILE})
      if (std::strstr(message, std::strerror(error)) != nullptr) return ERROR_TOO_MANY_OPEN_FILES;
    if (std::strstr(message, std::strerror(ENOMEM)) != nullptr ||
        std::strstr(message, "failed to map segment") != nullptr ||
        std::strstr(message, "cannot map zero-fill") != nullptr)
      return ERROR_NOT_ENOUGH_MEMORY;
  }
  return ERROR_BAD_EXE_FORMAT;
}

HMODULE LoadCode(const Resolved& file, bool run_entry, DWORD* error) {
  if (LoadedModule* loaded = ByFile(file.host_path, false)) {
    ++loaded->refs;
    if (run_entry && !loaded->attached && !Attach(loaded)) {
      --loaded->refs;
      *error = ERROR_DLL_INIT_FAILED;
      return nullptr;
    }
    return loaded->Handle();
  }
  // Damaged resources fail the load before any code of the module runs.
  auto module = NewModule(file, FileKind::kSharedObject, error);
  if (module == nullptr) {
    return nullptr;
  }
  if (const DWORD whole = WholeElfImage(file.host_path); whole != ERROR_SUCCESS) {
    *error = whole;
    return nullptr;
  }
  module->dl = dlopen(file.host_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module->dl == nullptr) {
    *error = LoadRefusal(dlerror());
    return nullptr;
  }
  module->base = ImageBase(module->dl);
  if (module->base == nullptr) {
    dlclose(module->dl);
    *error = ERROR_BAD_EXE_FORMAT;
    return nullptr;
  }
  if (struct stat st {}; ::stat(file.host_path.c_str(), &st) == 0) {
    module->mapped_device = st.st_dev;
    module->mapped_inode = st.st_ino;
  }
  if (void* entry = OwnSymbol(*module, VORN_MODULE_ENTRY_SYMBOL)) {
    module->entry = *static_cast<const PDLL_ENTRY_POINT*>(entry);
  }
  LoadedModule* added = g_modules.emplace_back(std::move(module)).get();
  if (run_entry && !Attach(added)) {
    Unload(added);
    *error = ERROR_DLL_INIT_FAILED;
    return nullptr;
  }
  return added->Handle();
}

// A reset keeps what a test left loaded mapped (its handles stay valid) but
// out of every search by name or file, and forgets the rest.
const ResetHook g_reset([] {
  std::lock_guard lock(g_lock);
  g_search_folders.clear();
  g_read_images.clear();
  g_compared = {};
  std::erase_if(g_modules, [](const auto& m) { return m->refs <= 0 && !m->pinned; });
  for (auto& m : g_modules) {
    m->stale = true;
  }
});

}  // namespace

std::filesystem::path ResourceFileOf(const std::filesystem::path& module_file) {
  return ResourceFileOf(module_file, KindOf(module_file));
}

HMODULE LoadModule(std::u16string_view name, LoadKind kind, DWORD* error) {
  std::lock_guard lock(g_lock);
  // A module already loaded under this file name is the one the system
  // hands out for a bare name.
  if (!IsFullPath(name) && kind != LoadKind::kData) {
    if (HMODULE loaded = FindLoadedModule(name)) {
      LoadedModule* module = ByHandle(loaded);
      return LoadCode(Resolved{module->windows_path, module->host_path}, kind == LoadKind::kCode,
                      error);
    }
  }
  auto file = Resolve(name);
  if (!file) {
    *error = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  // A file that is nothing but resources is mapped as data however it is
  // asked for: there is no code to run.
  DWORD refused = ERROR_SUCCESS;
  switch (KindOf(file->host_path, &refused)) {
    case FileKind::kResources:
      return LoadData(*file, FileKind::kResources, error);
    case FileKind::kSharedObject:
      return kind == LoadKind::kData ? LoadData(*file, FileKind::kSharedObject, error)
                                     : LoadCode(*file, kind == LoadKind::kCode, error);
    case FileKind::kUnknown:
      break;
  }
  *error = refused != ERROR_SUCCESS ? refused : ERROR_BAD_EXE_FORMAT;
  return nullptr;
}

bool FreeModule(HMODULE handle) {
  std::lock_guard lock(g_lock);
  LoadedModule* module = ByHandle(handle);
  if (module == nullptr || module->refs <= 0) {
    return false;
  }
  if (--module->refs == 0 && !module->pinned) {
    Unload(module);
  }
  return true;
}

bool ReferenceModule(HMODULE handle, bool pin) {
  std::lock_guard lock(g_lock);
  LoadedModule* module = ByHandle(handle);
  if (module == nullptr) {
    return false;
  }
  if (pin) {
    module->pinned = true;
  } else {
    ++module->refs;
  }
  return true;
}

void* ModuleExport(HMODULE handle, const char* name, DWORD* error) {
  std::lock_guard lock(g_lock);
  LoadedModule* module = ByHandle(handle);
  if (module == nullptr) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  void* symbol = module->IsData() ? nullptr : OwnSymbol(*module, name);
  if (symbol == nullptr) {
    *error = ERROR_PROC_NOT_FOUND;
  }
  return symbol;
}

HMODULE FindLoadedModule(std::u16string_view name) {
  std::lock_guard lock(g_lock);
  std::u16string file = WithDefaultExtension(name);
  // A path names the file however it is spelt; a bare name matches the
  // file name of a loaded module.
  std::optional<std::filesystem::path> host;
  if (IsFullPath(file)) {
    host = MapPath(file);
    if (!host) {
      return nullptr;
    }
  }
  std::optional<AskedFile> asked;
  if (host) {
    asked.emplace(*host);
  }
  for (auto& m : g_modules) {
    if (m->stale || m->IsData()) {
      continue;
    }
    if (asked ? LoadedFrom(*m, *asked)
              : SameNameIgnoringCase(BaseName(m->windows_path), file)) {
      return m->Handle();
    }
  }
  return nullptr;
}

HMODULE FindModuleByAddress(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) {
    return nullptr;
  }
  std::lock_guard lock(g_lock);
  for (auto& m : g_modules) {
    if (!m->IsData() && m->base == info.dli_fbase) {
      return m->Handle();
    }
  }
  return nullptr;
}

std::optional<std::u16string> ModulePath(HMODULE handle) {
  std::lock_guard lock(g_lock);
  LoadedModule* module = ByHandle(handle);
  if (module == nullptr) {
    return std::nullopt;
  }
  return module->windows_path;
}

const ResourceImage* ModuleResources(HMODULE handle, DWORD* error) {
  std::lock_guard lock(g_lock);
  LoadedModule* module = ByHandle(handle);
  if (module == nullptr) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if (module->resources == nullptr) {
    *error = ERROR_RESOURCE_DATA_NOT_FOUND;
  }
  return module->resources.get();
}

bool IsModuleFileInUse(const std::filesystem::path& host_file) {
  std::lock_guard lock(g_lock);
  AskedFile asked(host_file);
  return std::any_of(g_modules.begin(), g_modules.end(),
                     [&](const auto& m) { return LoadedFrom(*m, asked); });
}

void AddSearchFolder(std::u16string folder) {
  std::lock_guard lock(g_lock);
  while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) {
    folder.pop_back();
  }
  g_search_folders.push_back(std::move(folder));
}

}  // namespace plat
