// The outside account management tool, an in-process COM class: the
// interface the PostScript user-interface plug-in calls at the start of a
// job, and the identifiers it is created by.
#pragma once

#include <platform/win32.h>

// {F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}
inline constexpr CLSID CLSID_AccountTool = {
    0xF2A5AEC9, 0x686E, 0x4C95, {0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7}};
// {F8CEAD2F-BF3E-4DA0-A961-297414CFCA4C}
inline constexpr IID IID_IAccountTool = {
    0xF8CEAD2F, 0xBF3E, 0x4DA0, {0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C}};

// Every method answers S_OK (0) when it did what was asked.
struct IAccountTool : IUnknown {
  // The language of the tool's dialog (a language identifier).
  virtual HRESULT STDMETHODCALLTYPE SetLanguage(DWORD language) = 0;
  // Forgets every field's rules.
  virtual HRESULT STDMETHODCALLTYPE ClearFieldRules() = 0;
  // The rules of a field ("UserID", "Password", "AccountID"): a multi-string
  // of "CodeRange=0x20-0x7e,...", "ValidLength=min-max" and
  // "NullValid=True|False", ended by an empty string. A rule the tool does
  // not know refuses the whole set.
  virtual HRESULT STDMETHODCALLTYPE SetFieldRules(LPCWSTR field, LPCWSTR rules) = 0;
  // Asks the user, starting at `field`. S_OK only when the user confirmed:
  // `answer` (`size` bytes, ANSI code page) then holds "UserID=...",
  // "AccountID=..." and "Password=..." entries, each NUL-ended, and an
  // empty entry. S_FALSE when the user cancelled.
  virtual HRESULT STDMETHODCALLTYPE Prompt(HWND owner, LPCWSTR field, LPSTR answer, DWORD size) = 0;
};
