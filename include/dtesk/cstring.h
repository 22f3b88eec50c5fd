#pragma once

// CString: a byte string in the process code page (see codepage.h), with the MFC multibyte
// semantics the handlers rely on. Lengths and indexes count bytes. Searches, replacements, trims
// and case changes walk whole characters from the start: a trail byte is never matched by a
// single-byte search (the backslash above all) and never case-converted.
//
// Bounds: Left/Right/Mid clamp their arguments to the string as MFC does; GetAt, operator[] and
// SetAt require 0 <= index < GetLength().

#include <cstdarg>
#include <string>
#include <string_view>

#include "dtesk/export.h"
#include "dtesk/types.h"

class DTESK_API CString {
 public:
  CString() = default;
  CString(const char* s);              // nullptr gives ""
  CString(const unsigned char* s);     // the same, for byte buffers
  CString(char ch, int repeat = 1);    // repeat < 1 gives ""
  CString(const char* s, int length);  // the first `length` bytes (zeros included)
  explicit CString(std::string s) : data_(std::move(s)) {}
  explicit CString(std::string_view s) : data_(s) {}
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const char* s);
  CString& operator=(const unsigned char* s);
  CString& operator=(char ch);

  // Size and content
  int GetLength() const { return static_cast<int>(data_.size()); }
  BOOL IsEmpty() const { return data_.empty() ? TRUE : FALSE; }
  void Empty() { data_.clear(); }
  char GetAt(int index) const { return data_[static_cast<std::size_t>(index)]; }
  char operator[](int index) const { return GetAt(index); }
  void SetAt(int index, char ch) { data_[static_cast<std::size_t>(index)] = ch; }
  operator const char*() const { return data_.c_str(); }
  const char* GetString() const { return data_.c_str(); }

  // Our accessors (not MFC): the bytes without a copy.
  const std::string& Str() const { return data_; }
  std::string_view View() const { return data_; }

  // Concatenation
  CString& operator+=(const CString& s) {
    data_ += s.data_;
    return *this;
  }
  CString& operator+=(const char* s);
  CString& operator+=(char ch) {
    data_ += ch;
    return *this;
  }
  void Append(const char* s, int length);  // the first `length` bytes of s
  friend DTESK_API CString operator+(const CString& a, const CString& b);
  friend DTESK_API CString operator+(const CString& a, const char* b);
  friend DTESK_API CString operator+(const char* a, const CString& b);
  friend DTESK_API CString operator+(const CString& a, char b);
  friend DTESK_API CString operator+(char a, const CString& b);

  // Comparison: bytes as unsigned values (the order of double-byte characters by code).
  int Compare(const char* s) const;
  // Without regard to case: both sides compared as MakeLower would leave them (as the run-time's
  // case-insensitive comparisons do: '_' sorts before the letters).
  int CompareNoCase(const char* s) const;
  friend bool operator==(const CString& a, const CString& b) { return a.data_ == b.data_; }
  friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
  friend bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator!=(const char* a, const CString& b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
  friend bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
  friend bool operator<(const char* a, const CString& b) { return b.Compare(a) > 0; }
  friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
  friend bool operator>(const CString& a, const char* b) { return a.Compare(b) > 0; }
  friend bool operator>(const char* a, const CString& b) { return b.Compare(a) < 0; }
  friend bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
  friend bool operator<=(const CString& a, const char* b) { return a.Compare(b) <= 0; }
  friend bool operator<=(const char* a, const CString& b) { return b.Compare(a) >= 0; }
  friend bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
  friend bool operator>=(const CString& a, const char* b) { return a.Compare(b) >= 0; }
  friend bool operator>=(const char* a, const CString& b) { return b.Compare(a) <= 0; }

  // Extraction (byte counts; arguments clamped to the string)
  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  // The leading run of characters that are in / not in `set`. A set is code-page text: each of
  // its characters, single- or double-byte, is a member (here and in FindOneOf and the trims).
  CString SpanIncluding(const char* set) const;
  CString SpanExcluding(const char* set) const;

  // Searches: the byte index of the first / last match at a character boundary, or -1.
  // `start` is a byte index; matches before it are skipped; a start beyond the last character
  // gives -1.
  int Find(char ch) const { return Find(ch, 0); }
  int Find(char ch, int start) const;
  int Find(const char* sub) const { return Find(sub, 0); }
  int Find(const char* sub, int start) const;  // an empty sub finds `start`
  int ReverseFind(char ch) const;
  int FindOneOf(const char* set) const;  // first character that is in set

  // Changes in place, character-wise
  // Single-byte letters (ASCII; in 1252 also the accented ones) and the double-byte letters of the
  // page (full-width Latin; in 932 also Greek and Cyrillic). Nothing else, never a trail byte.
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();  // reverses the order of the characters, keeping each one's bytes
  CString& TrimRight();    // white space: ' ', \t, \n, \v, \f, \r
  CString& TrimRight(char target);
  CString& TrimRight(const char* targets);  // any character of targets
  CString& TrimLeft();
  CString& TrimLeft(char target);
  CString& TrimLeft(const char* targets);
  CString& Trim() { return TrimRight().TrimLeft(); }
  CString& Trim(char target) { return TrimRight(target).TrimLeft(target); }
  CString& Trim(const char* targets) { return TrimRight(targets).TrimLeft(targets); }
  // Replaces every single-byte character oldCh by newCh; returns the count. Either being zero: 0.
  int Replace(char oldCh, char newCh);
  // Replaces every non-overlapping occurrence of oldText (left to right, at character boundaries)
  // by newText (nullptr = ""); returns the count. An empty oldText replaces nothing.
  int Replace(const char* oldText, const char* newText);
  int Remove(char ch);             // removes every single-byte ch; returns the count
  int Insert(int index, char ch);  // index clamped to [0, length]; returns new length
  int Insert(int index, const char* s);
  int Delete(int index, int count = 1);  // clamped; returns the new length

  // printf-style formatting into this string (replacing it / appending to it).
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

  // Direct buffer access. GetBuffer(n) returns a writable buffer of at least n + 1 bytes holding
  // the current content (zero-padded); GetBufferSetLength(n) makes the length exactly n and returns
  // the buffer. Until ReleaseBuffer, GetLength reports the buffer size and no other member may be
  // used. ReleaseBuffer(-1) sets the length to the first zero byte (at most the buffer size);
  // ReleaseBuffer(n) sets it to n (at most the buffer size).
  char* GetBuffer(int minLength);
  char* GetBuffer() { return GetBuffer(GetLength()); }
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

 private:
  std::string data_;
};
