/*
 * Checks the pointer list that keeps track of objects without owning them. Tracked objects write
 * their number into a vector when destroyed, so the tests can tell removal from deletion.
 * Positions drive the walks: GetNext and GetPrev return the element at a position and move the
 * position on, to null at the end. Whoever removes an object from the list has to delete it.
 */
#include "dtesk/object.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An object that counts its destructions, standing in for the handler's open file objects.
struct Tracked : CObject {
  Tracked(int id, std::vector<int>& deleted) : id(id), deleted(deleted) {}
  // Appends the number, so the vector shows the order of deletion as well as the count.
  ~Tracked() override { deleted.push_back(id); }
  int id;
  std::vector<int>& deleted;
};

// Reads the list from head to tail without changing it. The cast is valid because these tests put
// nothing but Tracked objects into the list.
std::vector<int> Ids(const CObList& list) {
  std::vector<int> ids;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
    ids.push_back(static_cast<const Tracked*>(list.GetNext(pos))->id);
  return ids;
}

class CObListTest : public ::testing::Test {
 protected:
  // Deletes what a test left in the list. This runs before the fixture's members are destroyed, so
  // the destructors can still write to the vector.
  void TearDown() override {
    while (!list.IsEmpty()) delete list.RemoveHead();
  }
  Tracked* Add(int id) {
    auto* object = new Tracked(id, deleted);
    list.AddTail(object);
    return object;
  }
  CObList list{10};
  std::vector<int> deleted;
};

TEST_F(CObListTest, RemovingTheCurrentElementWhileWalking) {
  for (int id = 1; id <= 5; ++id) Add(id);
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    // GetNext moves pos on, so the position to remove is saved first. By the time it is removed,
    // pos already points at the next element and stays usable.
    const POSITION current = pos;
    auto* object = static_cast<Tracked*>(list.GetNext(pos));
    if (object->id % 2 == 1) {
      list.RemoveAt(current);
      delete object;
    }
  }
  EXPECT_EQ(Ids(list), (std::vector<int>{2, 4}));
  // Numbers 1, 3 and 5 are deleted in walking order.
  EXPECT_EQ(deleted, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(CObListTest, FindAndRemoveOneObject) {
  // How a handler closes one file: find it, unlist it, delete it.
  Add(1);
  Tracked* second = Add(2);
  Add(3);
  POSITION pos = list.Find(second);
  ASSERT_NE(pos, nullptr);
  list.RemoveAt(pos);
  EXPECT_EQ(list.Find(second), nullptr);
  delete second;
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));
  // Find after a position skips it; the last element's removal updates the tail.
  list.AddTail(list.GetHead());
  // The list is now 1, 3, 1 with the same object at both ends. The search starts behind the head,
  // so it finds the tail.
  EXPECT_EQ(list.Find(list.GetHead(), list.GetHeadPosition()), list.GetTailPosition());
  // Also needed for the clean-up, which would otherwise delete object 1 twice.
  list.RemoveTail();
  EXPECT_EQ(static_cast<Tracked*>(list.GetTail())->id, 3);
}

TEST_F(CObListTest, HeadTailAndInsertions) {
  Tracked* two = Add(2);
  list.AddHead(new Tracked(1, deleted));
  POSITION twoPos = list.Find(two);
  list.InsertAfter(twoPos, new Tracked(4, deleted));
  // The list is 1, 2, 4 here, so index 2 is the 4 and the new 3 goes before it.
  list.InsertBefore(list.FindIndex(2), new Tracked(3, deleted));
  // A null position means the insertion is made at the head.
  list.InsertBefore(nullptr, new Tracked(0, deleted));
  EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 2, 3, 4}));
  // Five elements have the indexes 0 to 4; one past them gives null.
  EXPECT_EQ(list.FindIndex(5), nullptr);

  std::vector<int> backwards;
  for (POSITION pos = list.GetTailPosition(); pos != nullptr;)
    backwards.push_back(static_cast<Tracked*>(list.GetPrev(pos))->id);
  EXPECT_EQ(backwards, (std::vector<int>{4, 3, 2, 1, 0}));

  // RemoveAll unlists without deleting.
  std::vector<CObject*> held;
  while (!list.IsEmpty()) held.push_back(list.RemoveHead());
  // Unlisting has destroyed nothing, so the pointers in held are the last ones to the objects and
  // are deleted next.
  EXPECT_TRUE(deleted.empty());
  for (CObject* object : held) delete object;
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
}

}  // namespace
