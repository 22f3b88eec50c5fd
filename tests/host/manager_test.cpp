/*
 * Checks when the host's language counts as Japanese. The answer is reached through a chain: the
 * manager, its active tesker, that tesker's group number, and the language stored for that group.
 * The tests break the chain at one link after another, then vary the name at its end.
 */
#include <gtest/gtest.h>

#include "dtesk/manager.h"

namespace {

using dtesk::host::IsHostLanguageJapanese;

TEST(Manager, EveryMissingLinkCountsAsNotJapanese) {
  EXPECT_FALSE(IsHostLanguageJapanese(nullptr));
  GCDataTeskerManager manager;
  EXPECT_FALSE(IsHostLanguageJapanese(&manager)) << "no active tesker";
  // Group 3 has a language before it is active, so the next check fails on group 4 having none.
  manager.SetGroupLanguage(3, "Japanese");
  manager.SetActiveTesker(4);
  EXPECT_FALSE(IsHostLanguageJapanese(&manager)) << "no information for the active group";
  manager.SetActiveTesker(3);
  EXPECT_TRUE(IsHostLanguageJapanese(&manager));
}

TEST(Manager, SetLanguageSetsTheActiveGroupsLanguage) {
  GCDataTeskerManager manager;
  manager.SetLanguage("Japanese");
  // Setting a language on a new manager also gives it an active tesker, with group 0.
  ASSERT_NE(manager.GetActiveTesker(), nullptr);
  EXPECT_EQ(manager.GetActiveTesker()->GetGroupID(), 0);
  EXPECT_TRUE(IsHostLanguageJapanese(&manager));
  manager.SetLanguage("English");
  EXPECT_FALSE(IsHostLanguageJapanese(&manager));
  EXPECT_EQ(manager.GetForeignInfoObjectPtr(0)->GetLanguage(), "English");
}

TEST(Manager, OnlyTheExactNameJapaneseIsJapanese) {
  for (const char* language : {"japanese", "JAPANESE", "Japanese ", " Japanese", "Japan", ""}) {
    // A new manager for each name keeps an earlier language from affecting the result.
    GCDataTeskerManager manager;
    manager.SetLanguage(language);
    EXPECT_FALSE(IsHostLanguageJapanese(&manager)) << '"' << language << '"';
  }
}

}  // namespace
