/*
 * Implements a doubly linked list of CObject pointers in which a POSITION is a pointer to a node.
 * Insertions go through NewNode and single removals through Unlink, which keep head_, tail_ and
 * count_ in step. The list owns its nodes but not the elements, so removing an entry or destroying
 * the list leaves the objects alive. A POSITION stays usable until its node is removed.
 */
#include "dtesk/object.h"

namespace dtesk::platform {
// A null prev marks the head and a null next marks the tail.
struct ListNode {
  ListNode* prev;
  ListNode* next;
  CObject* element;
};
}  // namespace dtesk::platform

CObject::~CObject() = default;

CObList::CObList(int blockSize) { static_cast<void>(blockSize); }

CObList::~CObList() { RemoveAll(); }

// The list must not be empty, since head_ is then null.
CObject*& CObList::GetHead() { return head_->element; }
CObject* CObList::GetHead() const { return head_->element; }
CObject*& CObList::GetTail() { return tail_->element; }
CObject* CObList::GetTail() const { return tail_->element; }

CObject* CObList::RemoveHead() {
  // Read before RemoveAt frees the node.
  CObject* element = head_->element;
  RemoveAt(head_);
  return element;
}

CObject* CObList::RemoveTail() {
  CObject* element = tail_->element;
  RemoveAt(tail_);
  return element;
}

POSITION CObList::AddHead(CObject* element) { return NewNode(element, nullptr, head_); }

POSITION CObList::AddTail(CObject* element) { return NewNode(element, tail_, nullptr); }

void CObList::AddHead(CObList* other) {
  // Walks backwards so the order is kept: adding A, B in front of C gives A, B, C.
  for (POSITION pos = other->GetTailPosition(); pos != nullptr;) AddHead(other->GetPrev(pos));
}

void CObList::AddTail(CObList* other) {
  for (POSITION pos = other->GetHeadPosition(); pos != nullptr;) AddTail(other->GetNext(pos));
}

void CObList::RemoveAll() {
  while (head_ != nullptr) {
    // Saved first, because the node cannot be read once deleted.
    POSITION next = head_->next;
    delete head_;
    head_ = next;
  }
  tail_ = nullptr;
  count_ = 0;
}

CObject*& CObList::GetNext(POSITION& pos) {
  // Bound before pos moves, so the caller gets the element just passed; pos turns null after the
  // last one.
  CObject*& element = pos->element;
  pos = pos->next;
  return element;
}

CObject* CObList::GetNext(POSITION& pos) const {
  CObject* element = pos->element;
  pos = pos->next;
  return element;
}

CObject*& CObList::GetPrev(POSITION& pos) {
  CObject*& element = pos->element;
  pos = pos->prev;
  return element;
}

CObject* CObList::GetPrev(POSITION& pos) const {
  CObject* element = pos->element;
  pos = pos->prev;
  return element;
}

CObject*& CObList::GetAt(POSITION pos) { return pos->element; }
CObject* CObList::GetAt(POSITION pos) const { return pos->element; }
void CObList::SetAt(POSITION pos, CObject* element) { pos->element = element; }

void CObList::RemoveAt(POSITION pos) {
  Unlink(pos);
  delete pos;
}

POSITION CObList::InsertBefore(POSITION pos, CObject* element) {
  return pos == nullptr ? AddHead(element) : NewNode(element, pos->prev, pos);
}

POSITION CObList::InsertAfter(POSITION pos, CObject* element) {
  return pos == nullptr ? AddTail(element) : NewNode(element, pos, pos->next);
}

POSITION CObList::Find(CObject* value, POSITION startAfter) const {
  // Starts behind startAfter, so passing the previous hit finds the next duplicate. Pointers are
  // compared, not contents.
  for (POSITION pos = startAfter != nullptr ? startAfter->next : head_; pos != nullptr;
       pos = pos->next)
    if (pos->element == value) return pos;
  return nullptr;
}

POSITION CObList::FindIndex(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  POSITION pos = head_;
  while (index-- > 0) pos = pos->next;
  return pos;
}

POSITION CObList::NewNode(CObject* element, POSITION prev, POSITION next) {
  // prev and next must be neighbours. In an empty list both are null, so the node becomes head and
  // tail at once.
  auto* node = new dtesk::platform::ListNode{prev, next, element};
  (prev != nullptr ? prev->next : head_) = node;
  (next != nullptr ? next->prev : tail_) = node;
  ++count_;
  return node;
}

void CObList::Unlink(POSITION pos) {
  (pos->prev != nullptr ? pos->prev->next : head_) = pos->next;
  (pos->next != nullptr ? pos->next->prev : tail_) = pos->prev;
  --count_;
}
