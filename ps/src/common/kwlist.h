// Multi-strings (NUL-separated texts ended by an empty text) in a fixed
// 2048-byte buffer: keyword lists and keyword maps of key/value pairs.
#pragma once

#include <platform/win32.h>

inline constexpr DWORD kKeywordListBytes = 2048;

class KeywordList {
 public:
  explicit KeywordList(LPCSTR multi = nullptr);
  virtual ~KeywordList() = default;

  void Clear();
  BOOL Assign(LPCSTR multi);
  LPCSTR First();
  virtual LPCSTR Next();
  virtual BOOL Add(LPCSTR text);
  virtual BOOL Contains(LPCSTR text) const;
  virtual BOOL AddMulti(LPCSTR multi);
  virtual LPCSTR At(int index) const;

  LPCSTR Find(LPCSTR text) const;
  int IndexOf(LPCSTR text) const;
  // `item` may point into the list or be a text to look up.
  BOOL Remove(LPCSTR item);
  BOOL Replace(LPCSTR item, LPCSTR text);
  BOOL CopyTo(LPSTR out, DWORD* size) const;

  int count() const { return count_; }
  LPCSTR text() const { return text_; }
  // Bytes used by the strings with their NULs, plus the final NUL.
  DWORD used() const { return end_ + 1; }

 protected:
  // Position of a string of the list: the pointer itself when it points at
  // the start of one, else the first string equal to its text; -1 if none.
  int Locate(LPCSTR item) const;

  char text_[kKeywordListBytes];
  int count_ = 0;
  DWORD cursor_ = 0;
  DWORD end_ = 0;
};

class KeywordMap : public KeywordList {
 public:
  explicit KeywordMap(LPCSTR multi = nullptr, char separator = 0);
  ~KeywordMap() override = default;

  BOOL Assign(LPCSTR multi);
  LPCSTR Next() override;
  BOOL Add(LPCSTR) override { return FALSE; }
  BOOL Contains(LPCSTR key) const override { return Lookup(key) != nullptr; }
  BOOL AddMulti(LPCSTR) override { return FALSE; }
  LPCSTR At(int pair) const override;
  virtual LPCSTR Lookup(LPCSTR key) const;
  LPCSTR GetValue(LPCSTR key) const;
  int pairs() const { return count_ / 2; }

 private:
  char separator_;
};

// Copies a multi-string into `out` (capacity bytes); the position of its
// final NUL, or null when it does not fit.
LPSTR CopyMultiString(LPSTR out, LPCSTR multi, DWORD capacity, int* count);
// Position and index of the first string equal to `text`, or null.
LPCSTR FindInMultiString(LPCSTR multi, LPCSTR text, int* index);
// Bytes of a multi-string with its final NUL, reading at most `limit` bytes;
// 0 when no final NUL is found within the limit.
DWORD MultiStringBytes(LPCSTR multi, DWORD limit);
