// Printer data: typed values under named keys, kept per printer in the
// value store "data.reg" of the printer's folder. The functions without a
// key name use "PrinterDriverData". Every function answers its error code.
#include "spooler/printers.h"

#include "spooler/portmon_spooler.h"

#include "spooler/spool_pack.h"
#include "platform_shared/utf.h"

#include <platform/win32.h>

#include <cstring>
#include <optional>

namespace {

using plat::StoreKey;
using plat::StoreValue;

// The printer behind a handle, or the error to answer.
std::shared_ptr<plat::PrinterHandle> Printer(HANDLE printer, DWORD* error) {
  // A server handle is refused here, as OpenedPrinter runs without `allow_server`, so the callers
  // may use handle->printer without a null check. The error is read right after the call, before
  // another call can replace it, and the shared pointer keeps the object alive for the rest of the
  // caller's work.
  auto handle = plat::OpenedPrinter(printer);
  *error = handle == nullptr ? GetLastError() : ERROR_SUCCESS;
  return handle;
}

// The key path named by a key name of the Ex functions ("DsDriver",
// "Key\Sub"); an empty name is the top only where `allow_top` says so.
std::optional<std::vector<std::u16string>> KeyPath(LPCWSTR key_name, bool allow_top) {
  // A null name is refused even with `allow_top`; only an empty string can stand for the top.
  if (key_name == nullptr || (*key_name == 0 && !allow_top)) {
    return std::nullopt;
  }
  return plat::SplitKeyPath(std::u16string_view(key_name, plat::WideLength(key_name)));
}

// Empty result for a null name and for one longer than kMaxValueNameChars, so a caller that
// answers the two differently must look at `value_name` itself. The view points into the caller's
// string and holds only as long as that does.
std::optional<std::u16string_view> ValueName(LPCWSTR value_name) {
  size_t length = plat::WideLength(value_name);
  if (value_name == nullptr || length > plat::kMaxValueNameChars) {
    return std::nullopt;
  }
  return std::u16string_view(value_name, length);
}

// Reads one value, first from the printer's store and then, for the default key only, from the
// port. The handle is judged before the arguments, so a bad handle wins over a null `needed` or a
// bad key name.
DWORD GetData(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, LPDWORD type, LPBYTE data,
              DWORD size, LPDWORD needed) {
  DWORD error = ERROR_SUCCESS;
  auto handle = Printer(printer, &error);
  if (handle == nullptr) {
    return error;
  }
  auto path = KeyPath(key_name, false);
  auto name = ValueName(value_name);
  if (needed == nullptr || !path || value_name == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  if (data == nullptr && size != 0) {
    return ERROR_INVALID_USER_BUFFER;
  }
  if (!name) {
    return ERROR_FILE_NOT_FOUND;  // no value can have such a name
  }
  const DWORD result =
      static_cast<DWORD>(handle->printer->data->Read([&](const StoreKey& root) -> LONG {
        const StoreKey* key = root.Find(*path);
        const StoreValue* value = key != nullptr ? key->FindValue(*name) : nullptr;
        if (value == nullptr) {
          return ERROR_FILE_NOT_FOUND;
        }
        // Type and size are filled in before the size check, so a call with too small a buffer
        // still learns both. For a 10-byte value and size 0, `needed` becomes 10 and the answer is
        // ERROR_MORE_DATA; an empty value succeeds with size 0 and a null buffer, which is why the
        // copy below is skipped for it.
        if (type != nullptr) {
          *type = value->type;
        }
        *needed = static_cast<DWORD>(value->data.size());
        if (value->data.size() > size) {
          return ERROR_MORE_DATA;
        }
        if (!value->data.empty()) {
          std::memcpy(data, value->data.data(), value->data.size());
        }
        return ERROR_SUCCESS;
      }));
  // A value the spooler does not hold is asked of the printer's language
  // monitor, which answers device values and commands by name.
  if (result == ERROR_FILE_NOT_FOUND && *path == std::vector<std::u16string>{
                                                     std::u16string(plat::kDefaultDataKey)}) {
    // A monitor that reports no size for the name has no such value.
    plat::PrinterRecord record;
    // The monitor's size goes to a local first, so `needed` stays untouched when it has no such
    // value. The record is loaded because the handle's stores hold only the folded key, while the
    // port is asked with the printer's name. If the settings cannot be read, ERROR_FILE_NOT_FOUND
    // stands.
    DWORD answer = 0;
    DWORD reported = 0;
    if (plat::LoadPrinter(*handle->printer, &record) &&
        plat::PrinterDataFromPort(record.name, std::u16string(*name), data, size, &reported,
                                  &answer) &&
        reported != 0) {
      *needed = reported;
      return answer;
    }
  }
  return result;
}

// Runs a change of the printer's data for a handle that may administer it.
DWORD ChangeData(HANDLE printer, const std::function<LONG(StoreKey&)>& change) {
  DWORD error = ERROR_SUCCESS;
  auto handle = Printer(printer, &error);
  if (handle == nullptr) {
    return error;
  }
  // The right is the one kept in the handle, so each change through here needs a handle opened for
  // administering. The reading functions do not ask for it.
  if ((handle->access & PRINTER_ACCESS_ADMINISTER) == 0) {
    return ERROR_ACCESS_DENIED;
  }
  return static_cast<DWORD>(handle->printer->data->Write(change));
}

// Stores one value, replacing the arguments' checks of the read path with a single one: a null or
// overlong name is an invalid parameter here, not a missing value.
DWORD SetData(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, DWORD type, const BYTE* data,
              DWORD size) {
  auto path = KeyPath(key_name, false);
  auto name = ValueName(value_name);
  if (!path || !name || (data == nullptr && size != 0)) {
    // The arguments are checked before ChangeData looks at the handle, so the handle is tried here
    // too, to let a bad one win over bad arguments.
    return plat::OpenedPrinter(printer) == nullptr ? static_cast<DWORD>(ERROR_INVALID_HANDLE)
                                                   : static_cast<DWORD>(ERROR_INVALID_PARAMETER);
  }
  // Null data with size 0 gives an empty value. The change below moves this copy into the store,
  // so it must run no more than once.
  std::vector<BYTE> bytes(data, data + (data == nullptr ? 0 : size));
  return ChangeData(printer, [&](StoreKey& root) -> LONG {
    StoreKey* key = &root;
    for (const auto& part : *path) {
      // Keys missing on the way are made: setting a value under "A\B" in an empty store makes A,
      // then B within it.
      key = &key->ObtainSubkey(part);
    }
    key->PutValue(*name, type, std::move(bytes));
    return ERROR_SUCCESS;
  });
}

DWORD DeleteData(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name) {
  auto path = KeyPath(key_name, false);
  auto name = ValueName(value_name);
  if (!path || value_name == nullptr) {
    return plat::OpenedPrinter(printer) == nullptr ? static_cast<DWORD>(ERROR_INVALID_HANDLE)
                                                   : static_cast<DWORD>(ERROR_INVALID_PARAMETER);
  }
  return ChangeData(printer, [&](StoreKey& root) -> LONG {
    StoreKey* key = root.Find(*path);
    // An overlong name ends here as not found, since no value can have it, but only after the
    // handle and its access have passed ChangeData.
    return (name && key != nullptr && key->RemoveValue(*name)) ? ERROR_SUCCESS
                                                               : ERROR_FILE_NOT_FOUND;
  });
}

// PackInto reports a short buffer as ERROR_INSUFFICIENT_BUFFER, while the printer data functions
// answer ERROR_MORE_DATA; other codes pass unchanged.
DWORD MoreDataFor(DWORD packed) {
  return packed == ERROR_INSUFFICIENT_BUFFER ? ERROR_MORE_DATA : packed;
}

}  // namespace

DWORD WINAPI GetPrinterDataW(HANDLE printer, LPCWSTR value_name, LPDWORD type, LPBYTE data,
                             DWORD size, LPDWORD needed) {
  // The view's data() serves as a C string because kDefaultDataKey spans a whole literal, whose
  // terminator follows it. A view of part of a string would not do here.
  return GetData(printer, plat::kDefaultDataKey.data(), value_name, type, data, size, needed);
}

DWORD WINAPI GetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, LPDWORD type,
                               LPBYTE data, DWORD size, LPDWORD needed) {
  return GetData(printer, key_name, value_name, type, data, size, needed);
}

DWORD WINAPI SetPrinterDataW(HANDLE printer, LPCWSTR value_name, DWORD type, const BYTE* data,
                             DWORD size) {
  return SetData(printer, plat::kDefaultDataKey.data(), value_name, type, data, size);
}

DWORD WINAPI SetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, DWORD type,
                               const BYTE* data, DWORD size) {
  return SetData(printer, key_name, value_name, type, data, size);
}

DWORD WINAPI DeletePrinterDataW(HANDLE printer, LPCWSTR value_name) {
  return DeleteData(printer, plat::kDefaultDataKey.data(), value_name);
}

DWORD WINAPI DeletePrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name) {
  return DeleteData(printer, key_name, value_name);
}

DWORD WINAPI DeletePrinterKeyW(HANDLE printer, LPCWSTR key_name) {
  auto path = KeyPath(key_name, false);
  if (!path) {
    return plat::OpenedPrinter(printer) == nullptr ? static_cast<DWORD>(ERROR_INVALID_HANDLE)
                                                   : static_cast<DWORD>(ERROR_INVALID_PARAMETER);
  }
  // The key is removed through its parent: "A\B" splits into leaf "B" and path "A", and plain "A"
  // leaves an empty path, the top. The change shortens `path` itself, so it too must run only
  // once.
  return ChangeData(printer, [&](StoreKey& root) -> LONG {
    std::u16string leaf = path->back();
    path->pop_back();
    StoreKey* parent = root.Find(*path);
    return (parent != nullptr && parent->RemoveSubkey(leaf)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

// Answers the value at position `index` of the default key; callers count up from 0 until
// ERROR_NO_MORE_ITEMS. Both sizes are in bytes, and the name's includes its terminator.
DWORD WINAPI EnumPrinterDataW(HANDLE printer, DWORD index, LPWSTR value_name, DWORD name_size,
                              LPDWORD name_needed, LPDWORD type, LPBYTE data, DWORD data_size,
                              LPDWORD data_needed) {
  DWORD error = ERROR_SUCCESS;
  auto handle = Printer(printer, &error);
  if (handle == nullptr) {
    return error;
  }
  if (name_needed == nullptr || data_needed == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  if ((value_name == nullptr && name_size != 0) || (data == nullptr && data_size != 0)) {
    return ERROR_INVALID_USER_BUFFER;
  }
  std::vector<std::u16string> path{std::u16string(plat::kDefaultDataKey)};
  return static_cast<DWORD>(handle->printer->data->Read([&](const StoreKey& root) -> LONG {
    const StoreKey* key = root.Find(path);
    // This comes before the probe, so a missing or empty key answers ERROR_NO_MORE_ITEMS even when
    // only sizes are asked for.
    if (key == nullptr || index >= key->values.size()) {
      return ERROR_NO_MORE_ITEMS;
    }
    if (name_size == 0 && data_size == 0) {
      // The probe for the buffers that fit every value of the key.
      size_t longest = 0, largest = 0;
      // The two maxima may come from different values. With "A" holding 20 bytes and "Port1"
      // holding 4, the name needs (5 + 1) * 2 = 12 bytes and the data 20.
      for (const auto& v : key->values) {
        longest = std::max(longest, v.name.size());
        largest = std::max(largest, v.data.size());
      }
      *name_needed = static_cast<DWORD>((longest + 1) * sizeof(WCHAR));
      *data_needed = static_cast<DWORD>(largest);
      return ERROR_SUCCESS;
    }
    const StoreValue& value = key->values[index];
    size_t name_bytes = (value.name.size() + 1) * sizeof(WCHAR);
    *name_needed = static_cast<DWORD>(name_bytes);
    *data_needed = static_cast<DWORD>(value.data.size());
    // Both sizes are already set, so one failed call tells the caller what this value needs. A
    // name takes at least 2 bytes, so passing this check also means `name_size` is not 0 and
    // `value_name` is not null.
    if (name_bytes > name_size || value.data.size() > data_size) {
      return ERROR_MORE_DATA;
    }
    std::memcpy(value_name, value.name.c_str(), name_bytes);
    if (type != nullptr) {
      *type = value.type;
    }
    if (!value.data.empty()) {
      std::memcpy(data, value.data.data(), value.data.size());
    }
    return ERROR_SUCCESS;
  }));
}

// Answers all values of one key in a single buffer, as an array of records that point to their
// names and data. `returned` stays 0 unless everything fitted.
DWORD WINAPI EnumPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPBYTE buffer, DWORD size,
                                LPDWORD needed, LPDWORD returned) {
  DWORD error = ERROR_SUCCESS;
  auto handle = Printer(printer, &error);
  if (handle == nullptr) {
    return error;
  }
  auto path = KeyPath(key_name, false);
  if (!path || needed == nullptr || returned == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  if (buffer == nullptr && size != 0) {
    return ERROR_INVALID_USER_BUFFER;
  }
  *returned = 0;
  return static_cast<DWORD>(handle->printer->data->Read([&](const StoreKey& root) -> LONG {
    const StoreKey* key = root.Find(*path);
    if (key == nullptr) {
      return ERROR_FILE_NOT_FOUND;
    }
    const auto& values = key->values;
    // The array's size is given up front, so that the records lie together at the buffer's start.
    // At 32 bytes a record on x64, three values take 96 bytes, and record 2 is put at offset 64.
    DWORD status = plat::PackInto(
        buffer, size, needed, values.size() * sizeof(PRINTER_ENUM_VALUESW), [&](plat::Packer& p) {
          for (size_t i = 0; i < values.size(); ++i) {
            PRINTER_ENUM_VALUESW record{};
            record.pValueName = p.String(values[i].name);
            record.cbValueName = static_cast<DWORD>((values[i].name.size() + 1) * sizeof(WCHAR));
            record.dwType = values[i].type;
            record.pData = p.Block(values[i].data.data(), values[i].data.size());
            record.cbData = static_cast<DWORD>(values[i].data.size());
            p.Put(i * sizeof record, record);
          }
        });
    if (status == ERROR_SUCCESS) {
      *returned = static_cast<DWORD>(values.size());
    }
    return static_cast<LONG>(MoreDataFor(status));
  }));
}

DWORD WINAPI EnumPrinterKeyW(HANDLE printer, LPCWSTR key_name, LPWSTR sub_keys, DWORD size,
                             LPDWORD needed) {
  DWORD error = ERROR_SUCCESS;
  auto handle = Printer(printer, &error);
  if (handle == nullptr) {
    return error;
  }
  // The empty name is allowed only here, to list the keys at the top.
  auto path = KeyPath(key_name, true);
  if (!path || needed == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  if (sub_keys == nullptr && size != 0) {
    return ERROR_INVALID_USER_BUFFER;
  }
  return static_cast<DWORD>(handle->printer->data->Read([&](const StoreKey& root) -> LONG {
    const StoreKey* key = root.Find(*path);
    if (key == nullptr) {
      return ERROR_FILE_NOT_FOUND;
    }
    std::u16string list;
    // Each name brings its own terminator, and the one that closes the string ends the list.
    // Subkeys "DsDriver" and "Sub" make 9 + 4 + 1 = 14 characters, 28 bytes. Only direct subkeys
    // are listed, so a caller walks deeper by asking again with a longer path.
    for (const auto& sub : key->subkeys) {
      list += sub.name;
      list.push_back(0);
    }
    DWORD status =
        plat::PackInto(reinterpret_cast<BYTE*>(sub_keys), size, needed, 0,
                       [&](plat::Packer& p) { p.String(list); });  // its terminator ends the list
    return static_cast<LONG>(MoreDataFor(status));
  }));
}
