// COM as in-process servers use it: identifiers, the two base interfaces,
// class objects found through HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32,
// task memory, and the RPC UUID functions.
#pragma once
#include <platform/win/types.h>

#include <cstring>

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16 && offsetof(GUID, Data4) == 8);
using IID = GUID;
using CLSID = GUID;
using UUID = GUID;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using RPC_STATUS = LONG;
using RPC_WSTR = WCHAR*;
using RPC_CSTR = unsigned char*;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

// Methods of COM interfaces use the platform's one calling convention.
#define STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT

// An interface is a class of pure virtual methods: its virtual table holds
// the methods in the order they are declared, which is the slot order every
// caller and server agrees on.
struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid,
                                                   void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000,
                                          {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// The exports an in-process server has.
using PFN_DllGetClassObject = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
using PFN_DllCanUnloadNow = HRESULT (*)();

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER)

#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_MULTITHREADED 0x0

#define HRESULT_FROM_WIN32(x)                                           \
  (static_cast<HRESULT>(x) <= 0                                        \
       ? static_cast<HRESULT>(x)                                        \
       : static_cast<HRESULT>((static_cast<DWORD>(x) & 0x0000FFFFu) | 0x80070000u))

#define CLASS_E_NOAGGREGATION static_cast<HRESULT>(0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE static_cast<HRESULT>(0x80040111L)
#define REGDB_E_CLASSNOTREG static_cast<HRESULT>(0x80040154L)
#define REGDB_E_READREGDB static_cast<HRESULT>(0x80040150L)
#define CO_E_NOTINITIALIZED static_cast<HRESULT>(0x800401F0L)
#define CO_E_DLLNOTFOUND static_cast<HRESULT>(0x800401F8L)
#define CO_E_ERRORINDLL static_cast<HRESULT>(0x800401F9L)
#define CO_E_CLASSSTRING static_cast<HRESULT>(0x800401F3L)
#define RPC_E_CHANGED_MODE static_cast<HRESULT>(0x80010106L)

#define RPC_S_OK 0L
#define RPC_S_INVALID_STRING_UUID 1705L
#define RPC_S_UUID_LOCAL_ONLY 1824L
#define RPC_S_UUID_NO_ADDRESS 1739L

extern "C" {

// Starts COM on the calling thread. S_OK the first time, S_FALSE for every
// further call on the same thread (each must be matched by CoUninitialize);
// RPC_E_CHANGED_MODE when the thread started in the other model.
VORN_API HRESULT WINAPI CoInitialize(LPVOID reserved);
VORN_API HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD model);
// Undoes one CoInitialize; the last one frees the servers nobody uses.
VORN_API void WINAPI CoUninitialize();

// The class object of `clsid`: the module named by the class's
// InprocServer32 key is loaded and its DllGetClassObject asked. Errors:
// CO_E_NOTINITIALIZED (no CoInitialize on this thread), REGDB_E_CLASSNOTREG
// (no such class or no in-process server for it), CO_E_DLLNOTFOUND (the
// module cannot be loaded), CO_E_ERRORINDLL (it has no DllGetClassObject),
// or the module's own answer. The module stays loaded while COM runs.
VORN_API HRESULT WINAPI CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID server_info,
                                         REFIID riid, LPVOID* object);
// The class object's CreateInstance for `riid`; *object is null on failure.
VORN_API HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context,
                                         REFIID riid, LPVOID* object);
// Unloads the servers whose DllCanUnloadNow answers S_OK.
VORN_API void WINAPI CoFreeUnusedLibraries();

// Memory COM callers and servers hand to each other.
VORN_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T size);
VORN_API LPVOID WINAPI CoTaskMemRealloc(LPVOID block, SIZE_T size);
VORN_API void WINAPI CoTaskMemFree(LPVOID block);

// A new random (version 4) GUID.
VORN_API HRESULT WINAPI CoCreateGuid(GUID* guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into `text` (39 characters with
// the NUL); answers the characters written with the NUL, 0 when `size` is short.
VORN_API int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR text, int size);
// The braced form back; CO_E_CLASSSTRING for anything else.
VORN_API HRESULT WINAPI CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
VORN_API HRESULT WINAPI IIDFromString(LPCOLESTR text, LPIID iid);

// RPC UUIDs: the text form has no braces and lower-case hex digits.
VORN_API RPC_STATUS WINAPI UuidCreate(UUID* uuid);
VORN_API RPC_STATUS WINAPI UuidCreateNil(UUID* uuid);
// The text is allocated by the runtime and freed with RpcStringFree.
VORN_API RPC_STATUS WINAPI UuidToStringW(const UUID* uuid, RPC_WSTR* text);
VORN_API RPC_STATUS WINAPI UuidToStringA(const UUID* uuid, RPC_CSTR* text);
// A null text gives the nil UUID; a text that is not exactly the 36-character
// form answers RPC_S_INVALID_STRING_UUID.
VORN_API RPC_STATUS WINAPI UuidFromStringW(RPC_WSTR text, UUID* uuid);
VORN_API RPC_STATUS WINAPI UuidFromStringA(RPC_CSTR text, UUID* uuid);
VORN_API RPC_STATUS WINAPI RpcStringFreeW(RPC_WSTR* text);
VORN_API RPC_STATUS WINAPI RpcStringFreeA(RPC_CSTR* text);

}  // extern "C"
