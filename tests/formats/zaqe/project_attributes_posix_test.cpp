// Classification at a drive root the test owns: the tree is mapped as the root of drive T:, so the
// test may set the root's own time. On Windows the only drive roots at hand are real ones (the
// system drive's), whose times a test must not change.

#include <gtest/gtest.h>

#include "support/os.h"
#include "zaqe_fixture.h"

namespace dtesk::test {
namespace {

using ZaqeDriveRoot = ZaqeTest;

// At a drive root the time is the root's own, not that of the drive's current directory.
TEST_F(ZaqeDriveRoot, TimeIsTheRootsOwn) {
  tree.MakeDir("work/x");
  tree.SetTimes("", 1000000000, 1000000000);
  ChangeDirectory(tree.Posix("work/x"));
  const Attributes a = Roughly(tree.Win(""), 1);
  EXPECT_EQ(a.pathKind, 7);
  EXPECT_EQ(a.modifiedTime.GetTime(), 1000000000);
}

}  // namespace
}  // namespace dtesk::test
