// Job attribute lines whose texts come from the job-string library named
// by the description: the n-up layout, the host address, the job owner
// and the host name. The library is loaded from the driver directory on
// the first line that needs it and released when the header is finished.
#include "job/pjl.h"

#include "description/ddd.h"
#include "ddmid.h"
#include "description/dm.h"

#include <string>
#include <string_view>

namespace {

// Builds the header lines whose text a helper library produces, and frames each as a quoted
// attribute or a bare line. pjl_WriteJobAttrLines drives the work: it picks the lines from the
// composer's flags, and each writer gathers its settings, gets its function through
// pjl_GetHelperProc and hands the filled buffer to PutLibraryText. The library handle is kept in
// the composer, so writers share one load until pjl_ReleaseHelper. The driver reads a negative
// writer result as an error, zero as nothing written and a positive one as a byte count.
constexpr WORD kNamedTextLibrary = 3;
// Counted in bytes because that is what dm_GetDriverDirectory is told; the array holds 260
// characters of two bytes.
constexpr DWORD kDirectoryBytes = 520;
constexpr WCHAR kJobAttrOpen[] = u"@PJL SET JOBATTR=\"";
constexpr WCHAR kUnknownUser[] = u"UnknownUser";

// Buffer sizes the library is told.
constexpr WORD kNupBytes = 18;
// Each writer allocates one byte more than it announces, so these 28 bytes are backed by 29 zeroed
// ones.
constexpr WORD kHostAddressBytes = 28;
constexpr WORD kOwnerBytes = 47;
constexpr WORD kHostNameBytes = 47;
constexpr int kHostNameKind = 32;

using NupFn = int (*)(int, char*, WORD*, DWORD*);
using HostAddressFn = int (*)(char*, WORD*, DWORD*);
using OwnerFromHostFn = int (*)(int, int, int, char*, WORD*, DWORD*);
using OwnerFromInputFn = int (*)(int, const char*, int, int, char*, WORD*, DWORD*);
using HostNameFn = int (*)(int, char*, WORD*, void*, DWORD*);

struct Code {
  WORD value;
  WORD code;
};
// The codes follow no formula, so a new page count needs its own row: 4 pages give code 2, 8 pages
// give code 4.
constexpr Code kNupCodes[] = {{1, 0}, {2, 1}, {4, 2}, {8, 4}, {16, 6}, {32, 12}};
constexpr Code kPosterCodes[] = {{0x202, 8}, {0x303, 10}, {0x404, 11}};
// Sources 4 and 260 have no row because pjl_GetSourceClass settles them before the lookup; 265
// gives class 3.
constexpr Code kSourceClasses[] = {{7, 0},   {1, 1},   {3, 2}, {265, 3},
                                   {266, 4}, {267, 5}, {2, 6}, {257, 7}};
constexpr WORD kDefaultSourceClass = 11;

// A miss leaves *code untouched, so a caller must test the result or set a default itself.
bool Lookup(const Code* table, size_t count, WORD value, WORD* code) {
  for (size_t i = 0; i < count; ++i) {
    if (table[i].value == value) {
      *code = table[i].code;
      return true;
    }
  }
  return false;
}

template <size_t N>
bool Lookup(const Code (&table)[N], WORD value, WORD* code) {
  return Lookup(table, N, value, code);
}

// The casts check nothing: Fn must match the exported function's real signature. The result is
// null when the library cannot be loaded or lacks the name.
template <typename Fn>
Fn Helper(PjlComposer* composer, const char* name) {
  FARPROC proc = nullptr;
  if (!pjl_GetHelperProc(composer, name, &proc)) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

// Clears the value before the read; callers go on only when the result is 1.
INT Word(PjlComposer* composer, WORD ddmid, WORD* value) {
  *value = 0;
  return pjl_GetSettingValue(ddmid, composer->context, VALTYPE_WORD, value);
}

INT Byte(PjlComposer* composer, WORD ddmid, BYTE* value) {
  *value = 0;
  return pjl_GetSettingValue(ddmid, composer->context, VALTYPE_BYTE, value);
}

INT Text(PjlComposer* composer, WORD ddmid, const WCHAR** value) {
  *value = nullptr;
  return pjl_GetSettingValue(ddmid, composer->context, VALTYPE_STRING, value);
}

// The library's text as a line: inside quotes in the JOBATTR form, alone
// in the plain form. The text comes from outside the driver and is
// cleaned so it stays on its line (and inside its quotes).
INT PutLibraryText(PjlComposer* composer, char* text, WORD size, PjlBuffer* out) {
  // Ends the text inside the announced size whatever the library wrote: a text that fills 18 bytes
  // is read as 17.
  text[size - 1] = 0;
  if ((composer->flags & PJL_FLAG_JOBATTR) == 0) {
    std::string line(text);
    // pjl_PutAnsi does not clean, so control characters are blanked here. A double quote stays,
    // since this form has no quotes around it.
    for (char& c : line) {
      if (static_cast<BYTE>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return pjl_PutAnsi(line.c_str(), out);
  }
  const INT open = pjl_PutText(kJobAttrOpen, out);
  if (open < 0) return open;
  // pjl_PutValueAnsi cleans the text itself. The reserve of 2 keeps room for the closing quote and
  // a one-byte line end when the buffer is nearly full.
  const INT value = pjl_PutValueAnsi(text, size, 2, out);
  if (value < 0) return value;
  const INT close = pjl_PutText(u"\"", out);
  return close < 0 ? close : open + value + close;
}

std::string Ansi(LPCWSTR text, bool* ok) {
  *ok = true;
  std::string bytes;
  if (text == nullptr || text[0] == 0) return bytes;
  // A length of -1 makes the system count the terminating 0 too: "Bob" needs 4 bytes, and the last
  // resize brings the string back to 3.
  const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) {
    *ok = false;
    return bytes;
  }
  bytes.resize(static_cast<size_t>(needed));
  WideCharToMultiByte(CP_ACP, 0, text, -1, bytes.data(), needed, nullptr, nullptr);
  bytes.resize(static_cast<size_t>(needed) - 1);
  return bytes;
}

// FSGetMJCLStringOfJobOwnerFromInputA with the owner in the ANSI code
// page; 0 when the function is missing. *skipped when the name cannot be
// converted: the function is not called and the line is left out.
int CallOwnerFromInput(PjlComposer* composer, int mode, LPCWSTR owner, int pageCode,
                       int sourceClass, char* buffer, WORD* size, DWORD* extra, bool* skipped) {
  *skipped = false;
  auto fn = Helper<OwnerFromInputFn>(composer, "FSGetMJCLStringOfJobOwnerFromInputA");
  if (fn == nullptr) return 0;
  bool ok = false;
  const std::string name = Ansi(owner, &ok);
  // An answer of 0 alone would look like a library failure; *skipped lets the caller drop the line
  // without an error.
  if (!ok) {
    *skipped = true;
    return 0;
  }
  return fn(mode, name.c_str(), pageCode, sourceClass, buffer, size, extra);
}

// The name is joined to a directory, so separators, a drive colon and the dot names are refused:
// text.dll passes, C:text.dll does not.
bool SafeLibraryName(std::u16string_view name) {
  if (name.empty()) return false;
  if (name.find_first_of(u"\\/:") != std::u16string_view::npos) return false;
  return name != u"." && name != u"..";
}

}  // namespace

// The output is cleared before the other checks, so a failed call leaves null there. A failed load
// is not remembered, and the next call tries again.
BOOL pjl_GetHelperProc(PjlComposer* composer, LPCSTR name, FARPROC* procedure) {
  if (procedure != nullptr) *procedure = nullptr;
  if (composer == nullptr || name == nullptr || procedure == nullptr) return FALSE;
  if (composer->library == nullptr) {
    LPWSTR file = nullptr;
    if (ddd_GetNamedString(composer->model, kNamedTextLibrary, &file) != DDD_OK ||
        file == nullptr) {
      // A block handed out together with an error is still this function's to free.
      if (file != nullptr) GlobalFree(file);
      return FALSE;
    }
    // A plain file name of the driver directory, never a path elsewhere.
    const std::u16string library = file;
    GlobalFree(file);
    if (!SafeLibraryName(library)) return FALSE;
    WCHAR directory[kDirectoryBytes / sizeof(WCHAR)] = {};
    if (!dm_GetDriverDirectory(directory, kDirectoryBytes)) return FALSE;
    // Nothing is put between the two parts, so the directory must already end in a separator.
    const std::u16string path = std::u16string(directory) + library;
    composer->library = LoadLibraryW(path.c_str());
    if (composer->library == nullptr) return FALSE;
  }
  *procedure = GetProcAddress(composer->library, name);
  // A missing export fails only this lookup; the library stays loaded for the other lines.
  return *procedure != nullptr ? TRUE : FALSE;
}

// Clearing the handle makes a second call do nothing and lets a later lookup load the library
// again. Function pointers obtained earlier must not be used after this.
void pjl_ReleaseHelper(PjlComposer* composer) {
  if (composer != nullptr && composer->library != nullptr) {
    FreeLibrary(composer->library);
    composer->library = nullptr;
  }
}

INT pjl_WriteJobAttrLines(PjlComposer* composer, PjlBuffer* out, LPCWSTR lineEnd) {
  if (composer == nullptr || out == nullptr || lineEnd == nullptr) return PJL_E_LIBRARY;
  INT total = 0;
  // Adds a writer's count and its line end to the total, and returns 0 or the error. A 30-byte
  // text with a one-byte line end adds 31; an empty one adds nothing unless alwaysEnd is set.
  auto line = [&](INT wrote, bool alwaysEnd) -> INT {
    if (wrote < 0) return wrote;
    total += wrote;
    if (wrote == 0 && !alwaysEnd) return 0;
    const INT end = pjl_PutText(lineEnd, out);
    if (end < 0) return end;
    total += end;
    return 0;
  };
  INT status = 0;
  if (composer->flags & PJL_FLAG_NUP) {
    // The n-up line is ended even when its writer puts nothing, so an unknown layout still yields
    // an empty line.
    status = line(pjl_WriteNupAttr(composer, out), true);
    if (status < 0) return status;
  }
  if (composer->flags & PJL_FLAG_HOST_ADDRESS) {
    const INT wrote = pjl_WriteHostAddressAttr(composer, out);
    // An error here counts as nothing written, so the header goes on without the address; errors
    // of the other lines stop it.
    status = line(wrote < 0 ? 0 : wrote, false);
    if (status < 0) return status;
  }
  // The owner line depends on no flag here; its writer returns 0 when the settings call for none.
  status = line(pjl_WriteJobOwnerAttr(composer, out), false);
  if (status < 0) return status;
  if (composer->flags & PJL_FLAG_HOST_NAME) {
    status = line(pjl_WriteHostNameAttr(composer, out), false);
    if (status < 0) return status;
  }
  return total;
}

INT pjl_WriteNupAttr(PjlComposer* composer, PjlBuffer* out) {
  WORD layout = 0, code = 0;
  INT status = Word(composer, DDMID_LAYOUT, &layout);
  if (status != 1) return status;
  bool found = false;
  if (layout == 2) {
    code = 1;
    found = true;
  } else if (layout == 1) {
    WORD grid = 0;
    status = Word(composer, DDMID_POSTER_GRID, &grid);
    if (status != 1) return status;
    // A grid without a row is no error: the code is then chosen by pages per sheet below.
    found = Lookup(kPosterCodes, grid, &code);
  }
  if (!found) {
    WORD pages = 0;
    status = Word(composer, DDMID_PAGES_PER_SHEET, &pages);
    if (status != 1) return status;
    // A page count without a row, such as 6, writes nothing.
    if (!Lookup(kNupCodes, pages, &code)) return 0;
  }
  auto fn = Helper<NupFn>(composer, "FSGetMJCLStringOfNup");
  if (fn == nullptr) return PJL_E_LIBRARY;
  char text[kNupBytes + 1] = {};
  WORD size = kNupBytes;
  DWORD extra = 0;
  if (fn(code, text, &size, &extra) == 0) return PJL_E_LIBRARY;
  return PutLibraryText(composer, text, kNupBytes, out);
}

INT pjl_WriteHostAddressAttr(PjlComposer* composer, PjlBuffer* out) {
  auto fn = Helper<HostAddressFn>(composer, "FSGetMJCLStringOfHostAddress");
  if (fn == nullptr) return PJL_E_LIBRARY;
  char text[kHostAddressBytes + 1] = {};
  WORD size = kHostAddressBytes;
  DWORD extra = 0;
  if (fn(text, &size, &extra) == 0) return PJL_E_LIBRARY;
  return PutLibraryText(composer, text, kHostAddressBytes, out);
}

INT pjl_WriteHostNameAttr(PjlComposer* composer, PjlBuffer* out) {
  auto fn = Helper<HostNameFn>(composer, "FSGetMJCLStringOfHostNameEx");
  if (fn == nullptr) return PJL_E_LIBRARY;
  char text[kHostNameBytes + 1] = {};
  WORD size = kHostNameBytes;
  DWORD extra = 0;
  if (fn(kHostNameKind, text, &size, nullptr, &extra) == 0) return PJL_E_LIBRARY;
  return PutLibraryText(composer, text, kHostNameBytes, out);
}

// The flag decides which setting leads and which value defers to the other. With a paper source of
// 1 and a default source of 3, the flag gives source 3 and class 2; without it the result is
// source 1 and class 1.
INT pjl_GetSourceClass(PjlComposer* composer, WORD* sourceClass) {
  if (composer == nullptr || sourceClass == nullptr) return PJL_E_SETTING;
  WORD s = 0, t = 0;
  INT status = Word(composer, DDMID_PAPER_SOURCE, &s);
  if (status == 1) status = Word(composer, DDMID_DEFAULT_SOURCE, &t);
  if (status != 1) return status;
  WORD source = 0;
  if (composer->flags & PJL_FLAG_SOURCE_CLASS) {
    source = t == 15 ? s : t;
  } else {
    source = s == 258 ? t : s;
  }
  // These two sources are classed by paper type instead of by the table: type 3 gives 9, types 1,
  // 2, 7 and 8 give 10, and other types give 8.
  if (source == 4 || source == 260) {
    WORD paper = 0;
    status = Word(composer, DDMID_BYPASS_PAPER_TYPE, &paper);
    if (status != 1) return status;
    *sourceClass = paper == 3 ? 9 : (paper == 1 || paper == 2 || paper == 7 || paper == 8) ? 10 : 8;
    return 1;
  }
  if (!Lookup(kSourceClasses, source, sourceClass)) *sourceClass = kDefaultSourceClass;
  return 1;
}

// Settles the owner, then the mode and codes, then calls the library with a name or lets it find
// the name itself.
INT pjl_WriteJobOwnerAttr(PjlComposer* composer, PjlBuffer* out) {
  if (composer == nullptr || out == nullptr) return PJL_E_LIBRARY;
  const DWORD f = composer->flags;
  BYTE alternate = 0;
  INT status = Byte(composer, DDMID_ACCOUNT_MODE, &alternate);
  if (status != 1) return status;
  // The account mode switches the kind, prompt and name settings together; mixing the two sets
  // would pair one owner's rule with another's name.
  const WORD kindSetting = alternate ? DDMID_ACCOUNT_OWNER_SOURCE : DDMID_OWNER_SOURCE;

  const WCHAR* ownerText = nullptr;
  if (f & PJL_FLAG_OWNER_RULES) {
    BYTE prompt = 0;
    status = Byte(composer, alternate ? DDMID_ACCOUNT_OWNER_PROMPT : DDMID_OWNER_PROMPT, &prompt);
    if (status != 1) return status;
    if (prompt == 1) {
      BYTE unknown = 0;
      status = Byte(composer, DDMID_ANONYMOUS_OWNER, &unknown);
      if (status != 1) return status;
      if (unknown == 1) {
        ownerText = kUnknownUser;
      } else {
        status = Text(composer, DDMID_PROMPTED_OWNER, &ownerText);
        if (status != 1) return status;
      }
    }
  }
  WORD kind = 0;
  status = Word(composer, kindSetting, &kind);
  if (status != 1) return status;

  int mode = 0, pageCode = 0;
  WORD sourceClass = 0;
  // With either flag the page code and source class stay 0, their settings are not read, and the
  // kind is not checked until the call is chosen.
  if (f & (PJL_FLAG_NUP | PJL_FLAG_HOST_ADDRESS)) {
    mode = (f & PJL_FLAG_HOST_NAME) ? 5 : 1;
  } else {
    WORD pages = 0, layout = 0;
    status = Word(composer, DDMID_PAGES_PER_SHEET, &pages);
    if (status == 1) status = Word(composer, DDMID_LAYOUT, &layout);
    if (status != 1) return status;
    // Four pages give 4; a single page gives 100 with layout 1 and 2 with layout 2.
    pageCode = pages;
    if (pages == 1 && layout == 1) pageCode = 100;
    if (pages == 1 && layout == 2) pageCode = 2;
    status = pjl_GetSourceClass(composer, &sourceClass);
    if (status != 1) return status;
    if (kind == 0 || kind == 1 || kind == 5 || kind == 7) {
      mode = 3;
    } else if (kind == 3 || kind == 4 || kind == 6) {
      mode = 4;
    } else {
      return 0;
    }
  }

  char text[kOwnerBytes + 1] = {};
  WORD size = kOwnerBytes;
  DWORD extra = 0;
  int answer = 0;
  bool skipped = false;
  // A prompted or fixed name wins over the kind. If the prompted text was null, the kind decides
  // as usual.
  if ((f & PJL_FLAG_OWNER_RULES) && ownerText != nullptr) {
    answer = CallOwnerFromInput(composer, mode, ownerText, pageCode, sourceClass, text, &size,
                                &extra, &skipped);
  } else if (kind == 0 || kind == 3) {
    auto fn = Helper<OwnerFromHostFn>(composer, "FSGetMJCLStringOfJobOwnerStringFromUserHostName");
    answer = fn != nullptr ? fn(mode, pageCode, sourceClass, text, &size, &extra) : 0;
  } else if (kind == 1 || (kind >= 4 && kind <= 7)) {
    const WCHAR* owner = nullptr;
    status = Text(composer, alternate ? DDMID_ACCOUNT_OWNER_NAME : DDMID_OWNER_NAME, &owner);
    if (status != 1) return status;
    answer = CallOwnerFromInput(composer, mode, owner, pageCode, sourceClass, text, &size, &extra,
                                &skipped);
  } else {
    // Reached for kind 2 or a kind above 7 when the flags above bypassed the kind check.
    return 0;
  }
  // Must come before the test of the answer, which is also 0 for a skipped name.
  if (skipped) return 0;
  if (answer == 0) return PJL_E_LIBRARY;
  return PutLibraryText(composer, text, kOwnerBytes, out);
}
