#pragma once

// CStringArray: an ordered, growable array of CString. Indexes are 0-based; members that take an
// index require 0 <= index < GetSize() unless they say otherwise.

#include <vector>

#include "dtesk/cstring.h"
#include "dtesk/export.h"
#include "dtesk/object.h"

class DTESK_API CStringArray : public CObject {
 public:
  CStringArray() = default;
  CStringArray(const CStringArray&) = default;
  CStringArray& operator=(const CStringArray&) = default;
  ~CStringArray() override = default;

  int GetSize() const { return static_cast<int>(items_.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  BOOL IsEmpty() const { return items_.empty() ? TRUE : FALSE; }
  // Grows (with empty strings) or shrinks to newSize; growBy is accepted and ignored.
  void SetSize(int newSize, int growBy = -1);

  const CString& GetAt(int index) const { return items_[Checked(index)]; }
  void SetAt(int index, const char* s) { items_[Checked(index)] = s; }
  void SetAt(int index, const CString& s) { items_[Checked(index)] = s; }
  CString& ElementAt(int index) { return items_[Checked(index)]; }
  const CString& operator[](int index) const { return GetAt(index); }
  CString& operator[](int index) { return ElementAt(index); }
  const CString* GetData() const { return items_.data(); }
  CString* GetData() { return items_.data(); }

  // Appends and returns the new element's index.
  int Add(const char* s);
  int Add(const CString& s);
  int Add(CString&& s);
  // Appends every element of other; returns the index of the first one appended.
  int Append(const CStringArray& other);
  void Copy(const CStringArray& other) { items_ = other.items_; }
  // Sets the element at index (growing the array when index >= GetSize()), shifting the others up;
  // count copies are inserted.
  void InsertAt(int index, const char* s, int count = 1);
  void InsertAt(int index, const CString& s, int count = 1);
  // Removes count elements from index (clamped to the end).
  void RemoveAt(int index, int count = 1);
  void RemoveAll() { items_.clear(); }
  // Makes room for n elements without changing the content (not MFC; saves reallocations in
  // listings of many names).
  void Reserve(int n) { items_.reserve(static_cast<std::size_t>(n)); }

  // Iteration (not MFC), for range-for.
  CString* begin() { return items_.data(); }
  CString* end() { return items_.data() + items_.size(); }
  const CString* begin() const { return items_.data(); }
  const CString* end() const { return items_.data() + items_.size(); }

 private:
  static std::size_t Checked(int index) { return static_cast<std::size_t>(index); }
  std::vector<CString> items_;
};
