/*
 * Pins the reported version string, so a new version needs a change here too.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dtesk/version.h"

TEST(Version, IsTheProjectVersion) { EXPECT_STREQ(DTeskRawFileVersion(), "0.1.0"); }
