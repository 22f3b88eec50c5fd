#include "dtesk/last_error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Each thread keeps its own value while the other changes its own. The threads hand over through
// atomics only: starting or joining a thread makes system calls, which on Windows may set the
// thread's last error themselves.
TEST(LastErrorTest, IsPerThread) {
  std::atomic<int> step{0};
  const auto waitFor = [&step](int value) {
    while (step.load() != value) {
    }
  };
  DWORD otherAtStart = 1;
  DWORD otherAtEnd = 1;
  std::thread other([&] {
    otherAtStart = GetLastError();
    SetLastError(ERROR_FILE_NOT_FOUND);
    step = 1;
    waitFor(2);
    otherAtEnd = GetLastError();
    step = 3;
  });
  waitFor(1);
  SetLastError(ERROR_ACCESS_DENIED);
  step = 2;
  waitFor(3);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  other.join();
  EXPECT_EQ(otherAtStart, ERROR_SUCCESS);
  EXPECT_EQ(otherAtEnd, ERROR_FILE_NOT_FOUND);
}

}  // namespace
