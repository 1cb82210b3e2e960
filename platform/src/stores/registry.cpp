// The registry: HKEY_LOCAL_MACHINE (with HKEY_CLASSES_ROOT as its
// "Software\Classes") in one value store, HKEY_USERS (with
// HKEY_CURRENT_USER as the key of the current user) in another, both under
// "registry" in the system root.
#include "stores/registry.h"

#include "system/handles.h"
#include "system/state.h"
#include "platform_shared/utf.h"
#include "stores/valuestore.h"

#include <platform/control.h>
#include <platform/win32.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace plat {

// Asks for the name with room for 64 units and, if that is too little, once more with the size the
// first call reported. The last error on entry is put back either way.
std::u16string CurrentUserName() {
  DWORD saved = GetLastError();
  std::u16string name(64, u'\0');
  DWORD size = static_cast<DWORD>(name.size());
  BOOL ok = GetUserNameW(name.data(), &size);
  if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    name.resize(size);
    ok = GetUserNameW(name.data(), &size);
  }
  SetLastError(saved);
  // The size counts the terminator: "Ada" gives 4 and is cut to 3 units below, while 1 means an
  // empty name.
  if (!ok || size <= 1) {
    return u".DEFAULT";  // no user named: the profile of the default user
  }
  name.resize(size - 1);
  return name;
}

namespace {

std::mutex g_profile_lock;
std::u16string g_profile;  // empty: the user's own name

const ResetHook g_reset_profile([] {
  std::lock_guard guard(g_profile_lock);
  g_profile.clear();
});

}  // namespace

// The lock is released before the fallback, so GetUserNameW is not called while holding it.
std::u16string CurrentProfileName() {
  {
    std::lock_guard guard(g_profile_lock);
    if (!g_profile.empty()) {
      return g_profile;
    }
  }
  return CurrentUserName();
}

}  // namespace plat

namespace {

using plat::StoreKey;
using plat::StoreValue;
using plat::ValueStore;

enum class Hive { Machine, Users };

// What a key handle stands for: a path of names in one hive. The path
// keeps the case the keys were made with.
struct KeyRef {
  Hive hive = Hive::Machine;
  // Names from the hive's root down; an empty path is the root itself. Keys are looked up by it
  // again on each call, ignoring case.
  std::vector<std::u16string> path;
  REGSAM access = KEY_ALL_ACCESS;
  bool predefined = false;  // exists even while its store lacks it
};

constinit const plat::HandleKind kKeyKind{"registry key", false};

// Holds a path and not a pointer into the tree, since a store replaces its tree when the file
// changes. A key deleted under an open handle is therefore noticed at the next look-up.
struct KeyObject : plat::HandleObject {
  explicit KeyObject(KeyRef r) : HandleObject(kKeyKind), ref(std::move(r)) {}
  KeyRef ref;
};

// Registry functions answer their error and leave the last error alone,
// so handle look-ups keep it as it was.
class KeepLastError {
 public:
  KeepLastError() : saved_(GetLastError()) {}
  ~KeepLastError() { SetLastError(saved_); }
  KeepLastError(const KeepLastError&) = delete;
  KeepLastError& operator=(const KeepLastError&) = delete;

 private:
  DWORD saved_;
};

// Owns the two stores and turns HKEY values into KeyRefs. The lock covers only the two slots; a
// store guards its own reads and writes.
class Registry {
 public:
  // Makes the store on first use. Ownership is shared so that Reset can empty the slot while
  // another thread is still inside the store's Read or Write.
  std::shared_ptr<ValueStore> Store(Hive hive) {
    std::lock_guard guard(lock_);
    auto& slot = stores_[hive == Hive::Machine ? 0 : 1];
    if (!slot) {
      slot = std::make_shared<ValueStore>(FileOf(hive));
    }
    return slot;
  }

  // Asked when a slot is filled, so a store keeps its file until Reset, and the next one asks
  // SystemRoot again.
  static std::filesystem::path FileOf(Hive hive) {
    return std::filesystem::path(plat::SystemRoot()) / "registry" /
           (hive == Hive::Machine ? "machine.reg" : "users.reg");
  }

  // Predefined keys are told by their constants before the handle table is asked. The answer is a
  // copy of the KeyRef, so it stays usable if another thread closes the handle.
  static std::optional<KeyRef> Resolve(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) {
      return KeyRef{Hive::Machine, {}, KEY_ALL_ACCESS, true};
    }
    if (key == HKEY_CLASSES_ROOT) {
      return KeyRef{Hive::Machine, {u"Software", u"Classes"}, KEY_ALL_ACCESS, true};
    }
    if (key == HKEY_USERS) {
      return KeyRef{Hive::Users, {}, KEY_ALL_ACCESS, true};
    }
    if (key == HKEY_CURRENT_USER) {
      // Read on each call: a changed profile moves HKEY_CURRENT_USER at once, while keys opened
      // below it earlier keep their old path.
      return KeyRef{Hive::Users, {plat::CurrentProfileName()}, KEY_ALL_ACCESS, true};
    }
    KeepLastError keep;
    auto object = plat::GetHandle<KeyObject>(key, kKeyKind);
    if (object == nullptr) {
      return std::nullopt;
    }
    return object->ref;
  }

  static HKEY Add(KeyRef ref) {
    return static_cast<HKEY>(plat::AddHandle(std::make_shared<KeyObject>(std::move(ref))));
  }

  static bool Remove(HKEY key) {
    KeepLastError keep;
    return plat::CloseHandleOf(key, &kKeyKind) != FALSE;
  }

  // Open keys are closed by the handle table's own reset.
  void Reset() {
    std::lock_guard guard(lock_);
    stores_[0].reset();
    stores_[1].reset();
  }

 private:
  std::mutex lock_;
  std::shared_ptr<ValueStore> stores_[2];
};

// Built on the first call, so it is ready whatever the order in which static objects of different
// source files are set up.
Registry& Reg() {
  static Registry registry;
  return registry;
}

plat::ResetHook g_reset([] { Reg().Reset(); });

// Adds the key rights behind each generic right, because later checks test bits such as
// KEY_QUERY_VALUE directly: GENERIC_READ brings in KEY_READ, which holds that bit. The WOW64 flags
// are dropped, so both views reach the same key.
REGSAM MapAccess(REGSAM desired) {
  REGSAM access = desired & ~static_cast<REGSAM>(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  if (access & (GENERIC_ALL | MAXIMUM_ALLOWED)) {
    access |= KEY_ALL_ACCESS;
  }
  if (access & GENERIC_READ) {
    access |= KEY_READ;
  }
  if (access & GENERIC_WRITE) {
    access |= KEY_WRITE;
  }
  if (access & GENERIC_EXECUTE) {
    access |= KEY_EXECUTE;
  }
  return access;
}

// A predefined key the store lacks reads as an empty key, so listing HKEY_CLASSES_ROOT in a new
// store finds no items instead of failing with ERROR_KEY_DELETED.
const StoreKey* Locate(const StoreKey& root, const KeyRef& ref) {
  static const StoreKey kEmpty;
  if (const StoreKey* key = root.Find(ref.path)) {
    return key;
  }
  return ref.predefined ? &kEmpty : nullptr;
}

// An opened key must still be there, but a predefined one gets the missing part of its path made:
// the first write through HKEY_CLASSES_ROOT creates "Software", then "Classes" below it.
StoreKey* LocateForWrite(StoreKey& root, const KeyRef& ref) {
  if (!ref.predefined) {
    return root.Find(ref.path);
  }
  StoreKey* key = &root;
  for (const auto& name : ref.path) {
    key = &key->ObtainSubkey(name);
  }
  return key;
}

// Runs `fn` over the committed state of the key behind `key`, after the
// handle and its access were checked.
LSTATUS ReadKey(HKEY key, REGSAM need, const std::function<LSTATUS(const StoreKey&)>& fn) {
  auto ref = Reg().Resolve(key);
  if (!ref) {
    return ERROR_INVALID_HANDLE;
  }
  if ((ref->access & need) != need) {
    return ERROR_ACCESS_DENIED;
  }
  // `fn` runs with the store's lock held. LastWriteTime takes the same lock, so callers ask for
  // the time only after this has returned.
  return Reg().Store(ref->hive)->Read([&](const StoreKey& root) -> LONG {
    const StoreKey* found = Locate(root, *ref);
    return found == nullptr ? ERROR_KEY_DELETED : fn(*found);
  });
}

// The same for a change, committed when `fn` answers ERROR_SUCCESS.
LSTATUS WriteKey(HKEY key, REGSAM need, const std::function<LSTATUS(StoreKey&)>& fn) {
  auto ref = Reg().Resolve(key);
  if (!ref) {
    return ERROR_INVALID_HANDLE;
  }
  if ((ref->access & need) != need) {
    return ERROR_ACCESS_DENIED;
  }
  // Any answer but success makes the store forget its stamp, so the next access reads the file
  // again and half-made changes vanish. That lets the callbacks alter the tree step by step and
  // still give up midway.
  return Reg().Store(ref->hive)->Write([&](StoreKey& root) -> LONG {
    StoreKey* found = LocateForWrite(root, *ref);
    return found == nullptr ? ERROR_KEY_DELETED : fn(*found);
  });
}

// A value name as the caller passed it; null is the default value.
std::optional<std::u16string_view> ValueName(LPCWSTR name) {
  // The view points into the caller's buffer. A name over the limit gives no value, which each
  // caller turns into its own error.
  size_t length = plat::WideLength(name);
  if (length > plat::kMaxValueNameChars) {
    return std::nullopt;
  }
  return std::u16string_view(name == nullptr ? u"" : name, length);
}

// A sub-key path as the caller passed it; null is the key itself.
LSTATUS SubKeyPath(LPCWSTR sub_key, std::vector<std::u16string>* names) {
  std::u16string_view path(sub_key == nullptr ? u"" : sub_key, plat::WideLength(sub_key));
  // Checked ahead of SplitKeyPath, which refuses a leading backslash too, so that this case gets
  // its own error.
  if (!path.empty() && path.front() == u'\\') {
    return ERROR_BAD_PATHNAME;
  }
  // Trailing backslashes are dropped, so "A\B\" gives A and B; an empty name in the middle or one
  // over the length limit is refused.
  auto split = plat::SplitKeyPath(path);
  if (!split) {
    return ERROR_INVALID_PARAMETER;
  }
  *names = std::move(*split);
  return ERROR_SUCCESS;
}

// Copies data for a registry read: no buffer asks only for the size; a
// buffer smaller than the data gives ERROR_MORE_DATA. *size gets the size.
LSTATUS CopyOut(const std::vector<BYTE>& data, BYTE* buffer, DWORD* size) {
  if (size == nullptr) {
    return buffer == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  }
  // Saved first, as *size is the capacity coming in and the data's size going out. With 6 bytes of
  // data and room for 4, the caller gets ERROR_MORE_DATA, 6 in *size and an untouched buffer.
  DWORD capacity = *size;
  *size = static_cast<DWORD>(data.size());
  if (buffer == nullptr) {
    return ERROR_SUCCESS;
  }
  if (data.size() > capacity) {
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (!data.empty()) {
    std::memcpy(buffer, data.data(), data.size());
  }
  return ERROR_SUCCESS;
}

void PutFileTime(PFILETIME out, ULONGLONG ticks) {
  if (out != nullptr) {
    out->dwLowDateTime = static_cast<DWORD>(ticks);
    out->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  }
}

// The time is that of the hive's file, so a committed change to one key moves the time of all keys
// in that hive. An unknown handle or a store without a file gives 0.
ULONGLONG LastWriteOf(HKEY key) {
  auto ref = Reg().Resolve(key);
  return ref ? Reg().Store(ref->hive)->LastWriteTime() : 0;
}

// %NAME% replaced by the environment variable of that name; names that
// are not set stay as written.
std::u16string ExpandEnvironment(std::u16string_view text) {
  std::u16string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find(u'%', pos);
    // Without an opening percent sign `close` becomes npos too, so one test covers both plain text
    // and an unclosed name.
    size_t close = open == std::u16string_view::npos ? open : text.find(u'%', open + 1);
    if (close == std::u16string_view::npos) {
      out += text.substr(pos);
      break;
    }
    out += text.substr(pos, open - pos);
    std::string name = plat::ToUtf8(text.substr(open + 1, close - open - 1));
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      out += plat::DecodeUtf8Replacing(value);
      pos = close + 1;
    } else {
      // The closing percent sign is left to open the next name. With A unset and B set to x,
      // "%A%B%" first gives "%A", then "%B%" is replaced, and the result is "%Ax".
      out += text.substr(open, close - open);
      pos = close;
    }
  }
  return out;
}

// Gives the single bit that RegGetValueW compares with the caller's mask.
DWORD TypeRestriction(DWORD type) {
  switch (type) {
    case REG_NONE:
      return RRF_RT_REG_NONE;
    case REG_SZ:
      return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ:
      return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY:
      return RRF_RT_REG_BINARY;
    case REG_DWORD:
      return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ:
      return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD:
      return RRF_RT_REG_QWORD;
    default:
      return 0;
  }
}

// String data as RegGetValueW hands it out: ended by a terminator (two
// for a multi-string), whatever the writer stored.
std::vector<BYTE> TerminatedString(std::vector<BYTE> data, DWORD type) {
  // Strings are made of two-byte units, so an odd count is padded first: 41 00 42 becomes 41 00 42
  // 00 and, with its terminator, 6 bytes.
  if (data.size() % 2 != 0) {
    data.push_back(0);
  }
  auto ends_with_zero_unit = [&](size_t from_end) {
    size_t n = data.size();
    return n >= 2 * from_end && data[n - 2 * from_end] == 0 && data[n - 2 * from_end + 1] == 0;
  };
  if (!ends_with_zero_unit(1)) {
    data.push_back(0);
    data.push_back(0);
  }
  // A multi-string without any data gets one terminator above and the second here, 4 bytes in all.
  if (type == REG_MULTI_SZ && (data.size() < 4 || !ends_with_zero_unit(2))) {
    data.push_back(0);
    data.push_back(0);
  }
  return data;
}

}  // namespace

namespace ctl {

// An empty name goes back to the user's own.
void SetUserProfile(const std::u16string& name) {
  std::lock_guard guard(plat::g_profile_lock);
  plat::g_profile = name;
}

// Compares constants and looks up no handle, so an opened key gives an empty path.
std::filesystem::path RegistryFile(HKEY predefined_key) {
  if (predefined_key == HKEY_LOCAL_MACHINE || predefined_key == HKEY_CLASSES_ROOT) {
    return Registry::FileOf(Hive::Machine);
  }
  if (predefined_key == HKEY_USERS || predefined_key == HKEY_CURRENT_USER) {
    return Registry::FileOf(Hive::Users);
  }
  return {};
}

}  // namespace ctl

// Walks the whole path inside one store write, so the missing levels are committed together or not
// at all. An empty sub_key opens the key itself. The handle is added only once the write has
// succeeded.
LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD /*reserved*/, LPWSTR /*key_class*/,
                               DWORD options, REGSAM desired,
                               const SECURITY_ATTRIBUTES* /*security*/, PHKEY result,
                               LPDWORD disposition) {
  if (result == nullptr || sub_key == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  *result = nullptr;
  if (options & (REG_OPTION_CREATE_LINK | REG_OPTION_OPEN_LINK)) {
    return ERROR_INVALID_PARAMETER;  // links are not kept
  }
  std::vector<std::u16string> names;
  if (LSTATUS status = SubKeyPath(sub_key, &names); status != ERROR_SUCCESS) {
    return status;
  }
  auto parent = Reg().Resolve(key);
  if (!parent) {
    return ERROR_INVALID_HANDLE;
  }
  // Not marked predefined even for an empty sub_key: the write below puts the key into the store,
  // so its later absence means it was deleted.
  KeyRef ref{parent->hive, parent->path, MapAccess(desired), false};
  bool created = false;
  LSTATUS status = Reg().Store(parent->hive)->Write([&](StoreKey& root) -> LONG {
    StoreKey* at = LocateForWrite(root, *parent);
    if (at == nullptr) {
      return ERROR_KEY_DELETED;
    }
    // The right to create is needed only if some level is missing; an existing key opens without
    // it.
    if (at->Find(names) == nullptr && (parent->access & KEY_CREATE_SUB_KEY) == 0) {
      return ERROR_ACCESS_DENIED;
    }
    for (const auto& name : names) {
      bool made = false;
      at = &at->ObtainSubkey(name, &made);
      created = created || made;
      // Takes the stored case: asking for "SOFTWARE" where "Software" exists keeps the latter.
      ref.path.push_back(at->name);
    }
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) {
    return status;
  }
  *result = Reg().Add(std::move(ref));
  if (disposition != nullptr) {
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD /*options*/, REGSAM desired,
                             PHKEY result) {
  if (result == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  *result = nullptr;
  std::vector<std::u16string> names;
  if (LSTATUS status = SubKeyPath(sub_key, &names); status != ERROR_SUCCESS) {
    return status;
  }
  auto parent = Reg().Resolve(key);
  if (!parent) {
    return ERROR_INVALID_HANDLE;
  }
  // Opening a predefined key itself, by a null or empty sub_key, keeps the flag, so the new handle
  // also works while the store lacks the key.
  KeyRef ref{parent->hive, parent->path, MapAccess(desired), names.empty() && parent->predefined};
  LSTATUS status = Reg().Store(parent->hive)->Read([&](const StoreKey& root) -> LONG {
    const StoreKey* at = Locate(root, *parent);
    if (at == nullptr) {
      return ERROR_KEY_DELETED;
    }
    for (const auto& name : names) {
      at = at->FindSubkey(name);
      if (at == nullptr) {
        return ERROR_FILE_NOT_FOUND;
      }
      ref.path.push_back(at->name);
    }
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) {
    return status;
  }
  *result = Reg().Add(std::move(ref));
  return ERROR_SUCCESS;
}

// Predefined keys are not in the handle table, so closing one does nothing and it stays usable.
LSTATUS WINAPI RegCloseKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT ||
      key == HKEY_USERS) {
    return ERROR_SUCCESS;
  }
  return Reg().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD /*reserved*/, DWORD type,
                              const BYTE* data, DWORD size) {
  auto name = ValueName(value_name);
  if (!name) {
    return ERROR_INVALID_PARAMETER;
  }
  if (data == nullptr && size != 0) {
    return ERROR_NOACCESS;
  }
  // Copied before the store is locked and then moved into the tree. WriteKey runs its callback at
  // most once, so the emptied vector is not used again.
  std::vector<BYTE> bytes(data, data + (data == nullptr ? 0 : size));
  return WriteKey(key, KEY_SET_VALUE, [&](StoreKey& at) -> LONG {
    at.PutValue(*name, type, std::move(bytes));
    return ERROR_SUCCESS;
  });
}

// Makes missing levels below `key` and sets the value in one commit, so no reader of the file sees
// the sub-key without its value.
LSTATUS WINAPI RegSetKeyValueW(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, DWORD type,
                               LPCVOID data, DWORD size) {
  auto name = ValueName(value_name);
  if (!name) {
    return ERROR_INVALID_PARAMETER;
  }
  if (data == nullptr && size != 0) {
    return ERROR_NOACCESS;
  }
  std::vector<std::u16string> names;
  if (LSTATUS status = SubKeyPath(sub_key, &names); status != ERROR_SUCCESS) {
    return status;
  }
  const BYTE* first = static_cast<const BYTE*>(data);
  std::vector<BYTE> bytes(first, first + (first == nullptr ? 0 : size));
  return WriteKey(key, KEY_SET_VALUE, [&](StoreKey& at) -> LONG {
    StoreKey* target = &at;
    for (const auto& sub : names) {
      target = &target->ObtainSubkey(sub);
    }
    target->PutValue(*name, type, std::move(bytes));
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD /*reserved*/, LPDWORD type,
                                LPBYTE data, LPDWORD size) {
  auto name = ValueName(value_name);
  if (!name) {
    return ERROR_FILE_NOT_FOUND;  // no value can have such a name
  }
  if (data != nullptr && size == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  return ReadKey(key, KEY_QUERY_VALUE, [&](const StoreKey& at) -> LONG {
    const StoreValue* value = at.FindValue(*name);
    if (value == nullptr) {
      return ERROR_FILE_NOT_FOUND;
    }
    // Set even if the buffer proves too small, so a caller that gets ERROR_MORE_DATA knows both
    // type and size for its next try.
    if (type != nullptr) {
      *type = value->type;
    }
    return CopyOut(value->data, data, size);
  });
}

// Works on a copy of the value: checks its type against the flags, terminates and expands strings,
// and only then fits the result into the buffer. The size reported is that of the finished data,
// which can differ from the stored size.
LSTATUS WINAPI RegGetValueW(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, DWORD flags,
                            LPDWORD type, PVOID data, LPDWORD size) {
  auto name = ValueName(value_name);
  DWORD restriction = flags & RRF_RT_ANY;
  // Without RRF_NOEXPAND an expandable string comes out as REG_SZ, which a mask of
  // RRF_RT_REG_EXPAND_SZ alone cannot match, so that pair is refused at once.
  if (!name || restriction == 0 || (data != nullptr && size == nullptr) ||
      (restriction == RRF_RT_REG_EXPAND_SZ && !(flags & RRF_NOEXPAND))) {
    return ERROR_INVALID_PARAMETER;
  }
  // Read now because CopyOut overwrites *size, and `fail` must clear the buffer's real length.
  DWORD capacity = (data != nullptr) ? *size : 0;
  auto fail = [&](LSTATUS status) {
    if ((flags & RRF_ZEROONFAILURE) && data != nullptr && capacity != 0) {
      std::memset(data, 0, capacity);
    }
    return status;
  };
  HKEY at = key;
  HKEY opened = nullptr;
  if (sub_key != nullptr && *sub_key != 0) {
    if (LSTATUS status = RegOpenKeyExW(key, sub_key, 0, KEY_QUERY_VALUE, &opened);
        status != ERROR_SUCCESS) {
      return fail(status);
    }
    at = opened;
  }
  DWORD stored_type = REG_NONE;
  std::vector<BYTE> bytes;
  LSTATUS status = ReadKey(at, KEY_QUERY_VALUE, [&](const StoreKey& k) -> LONG {
    const StoreValue* value = k.FindValue(*name);
    if (value == nullptr) {
      return ERROR_FILE_NOT_FOUND;
    }
    stored_type = value->type;
    // Copied so that the expansion runs after the store's lock is released.
    bytes = value->data;
    return ERROR_SUCCESS;
  });
  // Closed before the status is looked at, so a failed read does not leave the temporary handle
  // open.
  if (opened != nullptr) {
    RegCloseKey(opened);
  }
  if (status != ERROR_SUCCESS) {
    return fail(status);
  }
  // An expandable string is checked as the plain string it turns into.
  bool expand = stored_type == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND);
  if ((TypeRestriction(expand ? REG_SZ : stored_type) & restriction) == 0) {
    return fail(ERROR_UNSUPPORTED_TYPE);
  }
  // RRF_RT_DWORD and RRF_RT_QWORD take binary data of the number's size only.
  if (stored_type == REG_BINARY && (restriction == RRF_RT_DWORD || restriction == RRF_RT_QWORD) &&
      bytes.size() != (restriction == RRF_RT_DWORD ? 4u : 8u)) {
    return fail(ERROR_UNSUPPORTED_TYPE);
  }
  if (stored_type == REG_SZ || stored_type == REG_EXPAND_SZ || stored_type == REG_MULTI_SZ) {
    bytes = TerminatedString(std::move(bytes), stored_type);
  }
  if (expand) {
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), bytes.size());
    // c_str() ends the text at its first terminator, so anything stored after that is left out.
    text = ExpandEnvironment(std::u16string_view(text.c_str()));
    // The terminator counts in the size: "%X%" with X set to ab gives 3 units, 6 bytes.
    text.push_back(0);
    bytes.assign(reinterpret_cast<const BYTE*>(text.data()),
                 reinterpret_cast<const BYTE*>(text.data()) + text.size() * 2);
    stored_type = REG_SZ;
  }
  if (type != nullptr) {
    *type = stored_type;
  }
  status = CopyOut(bytes, static_cast<BYTE*>(data), size);
  return status == ERROR_SUCCESS ? status : fail(status);
}

// The index is a place in the list sorted by case-folded name, so a key created or deleted between
// calls can shift the ones after it.
LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_chars,
                             LPDWORD /*reserved*/, LPWSTR key_class, LPDWORD class_chars,
                             PFILETIME last_write) {
  if (name == nullptr || name_chars == nullptr ||
      (key_class != nullptr && class_chars == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  LSTATUS status = ReadKey(key, KEY_ENUMERATE_SUB_KEYS, [&](const StoreKey& at) -> LONG {
    if (index >= at.subkeys.size()) {
      return ERROR_NO_MORE_ITEMS;
    }
    const std::u16string& found = at.subkeys[index].name;
    // The terminator needs room too: "abc" takes a *name_chars of 4, and 3 comes back as the
    // length.
    if (found.size() >= *name_chars) {
      return ERROR_MORE_DATA;
    }
    std::memcpy(name, found.c_str(), (found.size() + 1) * sizeof(WCHAR));
    *name_chars = static_cast<DWORD>(found.size());
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) {
    return status;
  }
  if (key_class != nullptr) {
    if (*class_chars == 0) {
      return ERROR_MORE_DATA;
    }
    key_class[0] = 0;  // keys carry no class
  }
  if (class_chars != nullptr) {
    *class_chars = 0;
  }
  PutFileTime(last_write, LastWriteOf(key));
  return ERROR_SUCCESS;
}

// Values stand in the order they were added. Deleting the one at index 0 moves the next into its
// place, so a caller that deletes while listing has to ask for the same index again.
LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR value_name, LPDWORD name_chars,
                             LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (value_name == nullptr || name_chars == nullptr || (data != nullptr && size == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  return ReadKey(key, KEY_QUERY_VALUE, [&](const StoreKey& at) -> LONG {
    if (index >= at.values.size()) {
      return ERROR_NO_MORE_ITEMS;
    }
    const StoreValue& value = at.values[index];
    if (value.name.size() >= *name_chars) {
      return ERROR_MORE_DATA;
    }
    std::memcpy(value_name, value.name.c_str(), (value.name.size() + 1) * sizeof(WCHAR));
    *name_chars = static_cast<DWORD>(value.name.size());
    if (type != nullptr) {
      *type = value.type;
    }
    return CopyOut(value.data, data, size);
  });
}

LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR value_name) {
  auto name = ValueName(value_name);
  if (!name) {
    return ERROR_FILE_NOT_FOUND;
  }
  return WriteKey(key, KEY_SET_VALUE, [&](StoreKey& at) -> LONG {
    // The not-found answer also keeps the store from committing, so the file stays as it is.
    return at.RemoveValue(*name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

// Joins the handle's path and sub_key into one path from the hive's root. An empty sub_key thus
// names the handle's own key, which goes unless it is predefined.
LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR sub_key) {
  if (sub_key == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  std::vector<std::u16string> names;
  if (LSTATUS status = SubKeyPath(sub_key, &names); status != ERROR_SUCCESS) {
    return status;
  }
  auto ref = Reg().Resolve(key);
  if (!ref) {
    return ERROR_INVALID_HANDLE;
  }
  std::vector<std::u16string> target = ref->path;
  target.insert(target.end(), names.begin(), names.end());
  if (target.empty() || (names.empty() && ref->predefined)) {
    return ERROR_ACCESS_DENIED;  // a predefined key stays
  }
  return Reg().Store(ref->hive)->Write([&](StoreKey& root) -> LONG {
    // Tells a handle whose key is gone from a sub-key that is not there. A predefined key the
    // store lacks passes, and the search below then answers ERROR_FILE_NOT_FOUND.
    if (root.Find(ref->path) == nullptr && !ref->predefined) {
      return ERROR_KEY_DELETED;
    }
    StoreKey* doomed = root.Find(target);
    if (doomed == nullptr) {
      return ERROR_FILE_NOT_FOUND;
    }
    // A key with others below it is left to RegDeleteTreeW.
    if (!doomed->subkeys.empty()) {
      return ERROR_ACCESS_DENIED;
    }
    std::u16string leaf = target.back();
    // This leaves the parent's path, which must resolve because `doomed` was just found below it;
    // for a top-level key it is empty and means the root.
    target.pop_back();
    return root.Find(target)->RemoveSubkey(leaf) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

// A null sub_key empties the key but keeps it, a named one is removed with all below it, and an
// empty string is refused.
LSTATUS WINAPI RegDeleteTreeW(HKEY key, LPCWSTR sub_key) {
  std::vector<std::u16string> names;
  if (LSTATUS status = SubKeyPath(sub_key, &names); status != ERROR_SUCCESS) {
    return status;
  }
  if (sub_key != nullptr && names.empty()) {
    return ERROR_INVALID_PARAMETER;
  }
  return WriteKey(key, KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS, [&](StoreKey& at) -> LONG {
    if (names.empty()) {
      at.values.clear();
      at.subkeys.clear();
      return ERROR_SUCCESS;
    }
    // Erasing the leaf from its parent's list takes the whole branch along, since a StoreKey holds
    // its sub-keys by value.
    std::u16string leaf = names.back();
    names.pop_back();
    StoreKey* parent = at.Find(names);
    return (parent != nullptr && parent->RemoveSubkey(leaf)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

// Name lengths are in characters without the terminator, data sizes in bytes. With sub-keys "ab"
// and "abcd" the longest is 4, and RegEnumKeyExW then needs room for 5.
LSTATUS WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR key_class, LPDWORD class_chars,
                                LPDWORD /*reserved*/, LPDWORD sub_keys, LPDWORD max_sub_key_chars,
                                LPDWORD max_class_chars, LPDWORD values,
                                LPDWORD max_value_name_chars, LPDWORD max_value_size,
                                LPDWORD security_size, PFILETIME last_write) {
  if (key_class != nullptr && class_chars == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  LSTATUS status = ReadKey(key, KEY_QUERY_VALUE, [&](const StoreKey& at) -> LONG {
    size_t longest_key = 0, longest_name = 0, largest_data = 0;
    for (const auto& sub : at.subkeys) {
      longest_key = std::max(longest_key, sub.name.size());
    }
    for (const auto& value : at.values) {
      longest_name = std::max(longest_name, value.name.size());
      largest_data = std::max(largest_data, value.data.size());
    }
    if (sub_keys != nullptr) *sub_keys = static_cast<DWORD>(at.subkeys.size());
    if (max_sub_key_chars != nullptr) *max_sub_key_chars = static_cast<DWORD>(longest_key);
    if (max_class_chars != nullptr) *max_class_chars = 0;
    if (values != nullptr) *values = static_cast<DWORD>(at.values.size());
    if (max_value_name_chars != nullptr) *max_value_name_chars = static_cast<DWORD>(longest_name);
    if (max_value_size != nullptr) *max_value_size = static_cast<DWORD>(largest_data);
    if (security_size != nullptr) *security_size = 0;
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) {
    return status;
  }
  if (key_class != nullptr) {
    if (*class_chars == 0) {
      return ERROR_MORE_DATA;
    }
    key_class[0] = 0;
  }
  if (class_chars != nullptr) {
    *class_chars = 0;
  }
  PutFileTime(last_write, LastWriteOf(key));
  return ERROR_SUCCESS;
}

// Commits do not wait for the disk; this call does. It works on the hive's whole file, so flushing
// one key flushes the others too, and a hive with no file yet succeeds.
LSTATUS WINAPI RegFlushKey(HKEY key) {
  auto ref = Reg().Resolve(key);
  if (!ref) {
    return ERROR_INVALID_HANDLE;
  }
  return Reg().Store(ref->hive)->Flush();
}
