#pragma once

// CObject, the root of the MFC class tree, and CObList, a doubly linked list of CObject pointers.
// CObList does not own what it holds: whoever adds a pointer deletes the object (after or before
// removing it from the list). A POSITION names one element; it stays valid until that element is
// removed, whatever else is added or removed.

#include "dtesk/export.h"
#include "dtesk/types.h"

class DTESK_API CObject {
 public:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
  virtual ~CObject();
};

namespace dtesk::platform {
struct ListNode;
}
// An element of a CObList; nullptr is "no element" (before the head, after the tail).
using POSITION = dtesk::platform::ListNode*;

class DTESK_API CObList : public CObject {
 public:
  // blockSize: the number of elements MFC allocates at a time; accepted and ignored.
  explicit CObList(int blockSize = 10);
  CObList(const CObList&) = delete;
  CObList& operator=(const CObList&) = delete;
  ~CObList() override;  // frees the list's elements, not the objects they point to

  int GetCount() const { return count_; }
  int GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0 ? TRUE : FALSE; }

  // Head and tail; GetHead/GetTail/RemoveHead/RemoveTail require a non-empty list.
  CObject*& GetHead();
  CObject* GetHead() const;
  CObject*& GetTail();
  CObject* GetTail() const;
  CObject* RemoveHead();
  CObject* RemoveTail();
  POSITION AddHead(CObject* element);
  POSITION AddTail(CObject* element);
  void AddHead(CObList* other);  // inserts other's elements (in order) before the head
  void AddTail(CObList* other);  // appends other's elements
  void RemoveAll();              // the list only; the objects are untouched

  // Walking. GetNext returns the element at pos and moves pos to the next one (nullptr after the
  // tail), so removing the element just returned, through a copy of its POSITION, is safe:
  //   for (POSITION p = list.GetHeadPosition(); p;) { POSITION cur = p; CObject* o =
  //   list.GetNext(p);
  //     if (...) { list.RemoveAt(cur); delete o; } }
  POSITION GetHeadPosition() const { return head_; }
  POSITION GetTailPosition() const { return tail_; }
  CObject*& GetNext(POSITION& pos);
  CObject* GetNext(POSITION& pos) const;
  CObject*& GetPrev(POSITION& pos);
  CObject* GetPrev(POSITION& pos) const;

  // Access and change at a position (pos must name an element of this list).
  CObject*& GetAt(POSITION pos);
  CObject* GetAt(POSITION pos) const;
  void SetAt(POSITION pos, CObject* element);
  void RemoveAt(POSITION pos);
  POSITION InsertBefore(POSITION pos, CObject* element);  // pos nullptr: at the head
  POSITION InsertAfter(POSITION pos, CObject* element);   // pos nullptr: at the tail

  // Searching: the first element equal to `value` after startAfter (nullptr: from the head), or
  // nullptr; the element at a 0-based index, or nullptr when out of range.
  POSITION Find(CObject* value, POSITION startAfter = nullptr) const;
  POSITION FindIndex(int index) const;

 private:
  POSITION NewNode(CObject* element, POSITION prev, POSITION next);
  void Unlink(POSITION pos);

  POSITION head_ = nullptr;
  POSITION tail_ = nullptr;
  int count_ = 0;
};
