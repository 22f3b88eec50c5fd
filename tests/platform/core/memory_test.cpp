/*
 * Checks that WithMemoryException turns bad_alloc into a thrown CMemoryException pointer and
 * leaves results and other exceptions alone.
 */
#include "platform/core/memory.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

TEST(MemoryExceptionTest, BadAllocBecomesTheSharedMemoryException) {
  CMemoryException* first = nullptr;
  // The second round shows that the same object is thrown again, still usable after the Delete of
  // the first.
  for (int round = 0; round < 2; ++round) {
    try {
      dtesk::platform::WithMemoryException([]() -> int { throw std::bad_alloc(); });
      FAIL() << "nothing thrown";
    } catch (CMemoryException* e) {
      if (first == nullptr) first = e;
      EXPECT_EQ(e, first);
      e->Delete();  // does nothing to the shared object
    }
  }
  // Results and other exceptions pass through.
  EXPECT_EQ(dtesk::platform::WithMemoryException([] { return 7; }), 7);
  EXPECT_THROW(dtesk::platform::WithMemoryException([]() -> int { throw std::runtime_error("x"); }),
               std::runtime_error);
}

}  // namespace
