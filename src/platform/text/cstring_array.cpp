#include "dtesk/cstring_array.h"

#include <iterator>

void CStringArray::SetSize(int newSize, int growBy) {
  static_cast<void>(growBy);
  m_items.resize(static_cast<std::size_t>(newSize < 0 ? 0 : newSize));
}

int CStringArray::Add(const char* s) {
  m_items.emplace_back(s);
  return GetUpperBound();
}

int CStringArray::Add(const CString& s) {
  m_items.push_back(s);
  return GetUpperBound();
}

int CStringArray::Add(CString&& s) {
  m_items.push_back(std::move(s));
  return GetUpperBound();
}

int CStringArray::Append(const CStringArray& other) {
  const int first = GetSize();
  m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
  return first;
}

void CStringArray::InsertAt(int index, const char* s, int count) {
  InsertAt(index, CString(s), count);
}

void CStringArray::InsertAt(int index, const CString& s, int count) {
  if (count <= 0) return;
  if (index > GetSize()) SetSize(index);
  m_items.insert(std::next(m_items.begin(), index), static_cast<std::size_t>(count), s);
}

void CStringArray::RemoveAt(int index, int count) {
  const int available = GetSize() - index;
  const auto first = std::next(m_items.begin(), index);
  m_items.erase(first, std::next(first, count < available ? count : available));
}
