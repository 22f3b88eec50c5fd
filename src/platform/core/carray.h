#pragma once

// CArray<TYPE, ARG_TYPE>: an ordered, growable array of TYPE values (ARG_TYPE is how members take a
// value: TYPE or const TYPE&). Indexes are 0-based; members that take an index require
// 0 <= index < GetSize() unless they say otherwise. Growing copies or moves the elements, so
// pointers from GetData() and references from ElementAt() last until the next change of size.

#include <cstddef>
#include <vector>

#include "dtesk/object.h"
#include "dtesk/types.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  CArray(const CArray&) = default;
  CArray& operator=(const CArray&) = default;
  ~CArray() override = default;

  int GetSize() const { return static_cast<int>(items_.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  BOOL IsEmpty() const { return items_.empty() ? TRUE : FALSE; }
  // Grows (with value-initialised elements) or shrinks to newSize; growBy is accepted and ignored.
  void SetSize(int newSize, int growBy = -1) {
    static_cast<void>(growBy);
    items_.resize(static_cast<std::size_t>(newSize));
  }

  const TYPE& GetAt(int index) const { return items_[Checked(index)]; }
  void SetAt(int index, ARG_TYPE element) { items_[Checked(index)] = element; }
  TYPE& ElementAt(int index) { return items_[Checked(index)]; }
  const TYPE& operator[](int index) const { return GetAt(index); }
  TYPE& operator[](int index) { return ElementAt(index); }
  const TYPE* GetData() const { return items_.data(); }
  TYPE* GetData() { return items_.data(); }

  // Appends and returns the new element's index.
  int Add(ARG_TYPE element) {
    items_.push_back(element);
    return GetSize() - 1;
  }
  // Appends every element of other; returns the index of the first one appended.
  int Append(const CArray& other) {
    const int first = GetSize();
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    return first;
  }
  void Copy(const CArray& other) { items_ = other.items_; }
  // Inserts count copies at index (growing the array when index >= GetSize()).
  void InsertAt(int index, ARG_TYPE element, int count = 1) {
    if (index > GetSize()) SetSize(index);
    items_.insert(items_.begin() + index, static_cast<std::size_t>(count), element);
  }
  // Removes count elements from index (clamped to the end).
  void RemoveAt(int index, int count = 1) {
    const auto first = items_.begin() + index;
    const int available = GetSize() - index;
    items_.erase(first, first + (count < available ? count : available));
  }
  void RemoveAll() { items_.clear(); }

 private:
  static std::size_t Checked(int index) { return static_cast<std::size_t>(index); }
  std::vector<TYPE> items_;
};
