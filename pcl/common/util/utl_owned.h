// Holders of the blocks and keys a function owns until it returns: a
// GlobalAlloc block freed with GlobalFree, an open registry key closed.
#pragma once

#include <platform/win32.h>

#include <memory>
#include <type_traits>

struct GlobalDeleter {
  void operator()(void* block) const { GlobalFree(block); }
};
template <typename T>
using OwnedGlobal = std::unique_ptr<T, GlobalDeleter>;

// A zero-filled GlobalAlloc block of T, or null.
template <typename T>
OwnedGlobal<T> utl_AllocateOwned() {
  return OwnedGlobal<T>(static_cast<T*>(GlobalAlloc(GPTR, sizeof(T))));
}

struct RegKeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using OwnedRegKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegKeyCloser>;
