#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dtesk/drive_map.h"
#include "platform/fs/crt.h"

namespace {

// These run before main, and before the layer's own translation units are initialised (they come
// later in the link): the layer keeps no state that needs its initialiser to have run.
const bool g_mappedByAnInitialiser = dtesk::platform::MapDrive('Q', "/var/early//");
const auto g_resolvedByAnInitialiser = dtesk::platform::WindowsToPosixPath("Q:\\a\\..\\b");
crt::_finddata_t g_foundByAnInitialiser{};
const std::intptr_t g_searchOfAnInitialiser = crt::_findfirst("C:\\*", &g_foundByAnInitialiser);

TEST(DriveMapTest, WorksFromAGlobalInitialiser) {
  EXPECT_TRUE(g_mappedByAnInitialiser);
  EXPECT_EQ(g_resolvedByAnInitialiser, "/var/early/b");
  EXPECT_EQ(dtesk::platform::MappedDrive('Q'), "/var/early");
  EXPECT_EQ(dtesk::platform::PosixToWindowsPath("/etc"), "C:\\etc");  // C: is there already
  EXPECT_TRUE(dtesk::platform::UnmapDrive('Q'));
  ASSERT_NE(g_searchOfAnInitialiser, -1);
  EXPECT_EQ(crt::_findnext(g_searchOfAnInitialiser, &g_foundByAnInitialiser), 0);
  EXPECT_EQ(crt::_findclose(g_searchOfAnInitialiser), 0);
}

}  // namespace
