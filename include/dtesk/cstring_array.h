#pragma once

// CStringArray: an ordered, growable array of CString. Indexes are 0-based; members that take an
// index require 0 <= index < GetSize() unless they say otherwise.

#include <vector>

#include "dtesk/export.h"
#include "dtesk/object.h"
#include "dtesk/cstring.h"

class DTESK_API CStringArray : public CObject {
 public:
  CStringArray() = default;
  CStringArray(const CStringArray&) = default;
  CStringArray& operator=(const CStringArray&) = default;
  ~CStringArray() override = default;

  int GetSize() const { return static_cast<int>(m_items.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  BOOL IsEmpty() const { return m_items.empty() ? TRUE : FALSE; }
  // Grows (with empty strings) or shrinks to newSize; growBy is accepted and ignored.
  void SetSize(int newSize, int growBy = -1);

  const CString& GetAt(int index) const { return m_items[Checked(index)]; }
  void SetAt(int index, const char* s) { m_items[Checked(index)] = s; }
  void SetAt(int index, const CString& s) { m_items[Checked(index)] = s; }
  CString& ElementAt(int index) { return m_items[Checked(index)]; }
  const CString& operator[](int index) const { return GetAt(index); }
  CString& operator[](int index) { return ElementAt(index); }
  const CString* GetData() const { return m_items.data(); }
  CString* GetData() { return m_items.data(); }

  // Appends and returns the new element's index.
  int Add(const char* s);
  int Add(const CString& s);
  int Add(CString&& s);
  // Appends every element of other; returns the index of the first one appended.
  int Append(const CStringArray& other);
  void Copy(const CStringArray& other) { m_items = other.m_items; }
  // Sets the element at index (growing the array when index >= GetSize()), shifting the others up;
  // count copies are inserted.
  void InsertAt(int index, const char* s, int count = 1);
  void InsertAt(int index, const CString& s, int count = 1);
  // Removes count elements from index (clamped to the end).
  void RemoveAt(int index, int count = 1);
  void RemoveAll() { m_items.clear(); }
  // Makes room for n elements without changing the content (not MFC; saves reallocations in
  // listings of many names).
  void Reserve(int n) { m_items.reserve(static_cast<std::size_t>(n)); }

  // Iteration (not MFC), for range-for.
  CString* begin() { return m_items.data(); }
  CString* end() { return m_items.data() + m_items.size(); }
  const CString* begin() const { return m_items.data(); }
  const CString* end() const { return m_items.data() + m_items.size(); }

 private:
  static std::size_t Checked(int index) { return static_cast<std::size_t>(index); }
  std::vector<CString> m_items;
};
