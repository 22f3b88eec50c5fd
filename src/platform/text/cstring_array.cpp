/*
 * Array of strings kept in items_, with int sizes and indexes; growing it adds empty strings.
 */
#include "dtesk/cstring_array.h"

#include <iterator>

void CStringArray::SetSize(int newSize, int growBy) {
  static_cast<void>(growBy);
  items_.resize(static_cast<std::size_t>(newSize < 0 ? 0 : newSize));
}

int CStringArray::Add(const char* s) {
  items_.emplace_back(s);
  return GetUpperBound();
}

int CStringArray::Add(const CString& s) {
  items_.push_back(s);
  return GetUpperBound();
}

int CStringArray::Add(CString&& s) {
  items_.push_back(std::move(s));
  return GetUpperBound();
}

int CStringArray::Append(const CStringArray& other) {
  // The old size is the index of the first appended element.
  const int first = GetSize();
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
  return first;
}

void CStringArray::InsertAt(int index, const char* s, int count) {
  InsertAt(index, CString(s), count);
}

void CStringArray::InsertAt(int index, const CString& s, int count) {
  if (count <= 0) return;
  // Inserting at 5 into 2 elements first adds empty ones at 2 to 4.
  if (index > GetSize()) SetSize(index);
  items_.insert(std::next(items_.begin(), index), static_cast<std::size_t>(count), s);
}

void CStringArray::RemoveAt(int index, int count) {
  // Limits count to the elements from index on: with 5 elements, RemoveAt(3, 9) erases 2. index
  // itself is not clamped and must lie within 0..size.
  const int available = GetSize() - index;
  const auto first = std::next(items_.begin(), index);
  items_.erase(first, std::next(first, count < available ? count : available));
}
