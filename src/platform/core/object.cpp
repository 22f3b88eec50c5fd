#include "dtesk/object.h"

namespace dtesk::platform {
struct ListNode {
  ListNode* prev;
  ListNode* next;
  CObject* element;
};
}  // namespace dtesk::platform

CObject::~CObject() = default;

CObList::CObList(int blockSize) { static_cast<void>(blockSize); }

CObList::~CObList() { RemoveAll(); }

CObject*& CObList::GetHead() { return m_head->element; }
CObject* CObList::GetHead() const { return m_head->element; }
CObject*& CObList::GetTail() { return m_tail->element; }
CObject* CObList::GetTail() const { return m_tail->element; }

CObject* CObList::RemoveHead() {
  CObject* element = m_head->element;
  RemoveAt(m_head);
  return element;
}

CObject* CObList::RemoveTail() {
  CObject* element = m_tail->element;
  RemoveAt(m_tail);
  return element;
}

POSITION CObList::AddHead(CObject* element) { return NewNode(element, nullptr, m_head); }

POSITION CObList::AddTail(CObject* element) { return NewNode(element, m_tail, nullptr); }

void CObList::AddHead(CObList* other) {
  for (POSITION pos = other->GetTailPosition(); pos != nullptr;) AddHead(other->GetPrev(pos));
}

void CObList::AddTail(CObList* other) {
  for (POSITION pos = other->GetHeadPosition(); pos != nullptr;) AddTail(other->GetNext(pos));
}

void CObList::RemoveAll() {
  while (m_head != nullptr) {
    POSITION next = m_head->next;
    delete m_head;
    m_head = next;
  }
  m_tail = nullptr;
  m_count = 0;
}

CObject*& CObList::GetNext(POSITION& pos) {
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
  for (POSITION pos = startAfter != nullptr ? startAfter->next : m_head; pos != nullptr;
       pos = pos->next)
    if (pos->element == value) return pos;
  return nullptr;
}

POSITION CObList::FindIndex(int index) const {
  if (index < 0 || index >= m_count) return nullptr;
  POSITION pos = m_head;
  while (index-- > 0) pos = pos->next;
  return pos;
}

POSITION CObList::NewNode(CObject* element, POSITION prev, POSITION next) {
  auto* node = new dtesk::platform::ListNode{prev, next, element};
  (prev != nullptr ? prev->next : m_head) = node;
  (next != nullptr ? next->prev : m_tail) = node;
  ++m_count;
  return node;
}

void CObList::Unlink(POSITION pos) {
  (pos->prev != nullptr ? pos->prev->next : m_head) = pos->next;
  (pos->next != nullptr ? pos->next->prev : m_tail) = pos->prev;
  --m_count;
}
