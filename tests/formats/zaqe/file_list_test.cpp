/*
 * Checks how GetFileList turns a kind number into names from a project directory. The fixture
 * fills one directory with files that match some kind, nearly match one or match none, and List
 * runs the call and keeps its return value in result for the test to check. The expected names are
 * in upper case and without extension, and some kinds replace them with host names. The last test
 * covers a project directory that does not exist.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zaqe_fixture.h"

namespace dtesk::test {
namespace {

class ZaqeListing : public ZaqeTest {
 protected:
  void SetUp() override {
    // The sfc names probe the limits of the numbered kinds: 0, 007 and 12 are listed, while 256,
    // 000 and names without a plain number are not.
    for (const char* file :
         {"ssequenc.bin", "usequenc.bin", "mmicro.bin", "kanjicom.bin", "newcom3.bin",
          "kanacom.bin",  "param.bin",    "other.bin",  "a.str",        "b.STR",
          "notes.txt",    "ZAQE.CNF",     "sfc0.bin",   "sfc12.bin",    "sfc007.bin",
          "sfc256.bin",   "sfc000.bin",   "sfct1.bin",  "sfcbttl.bin",  "sfct3.bin",
          "sfct.bin",     "sfct0256.bin"}) {
      tree.WriteFile(std::string("P/") + file);
    }
    tree.MakeDir("P/dir.dev");
  }

  std::vector<std::string> List(SHORT kind, const std::string& project = "P\\") {
    CStringArray list;
    // The stale entry must be gone afterwards, which shows that the call empties the list before
    // filling it. This holds for a failed call too.
    list.Add("stale");
    CString path = (tree.Win() + project).c_str();
    result = handler.GetFileList(&list, kind, &path);
    std::vector<std::string> names;
    for (const CString& name : list) names.emplace_back(name);
    return names;
  }
  BOOL result = FALSE;
};

using Names = std::vector<std::string>;

TEST_F(ZaqeListing, ListsKindsAlongTheirChains) {
  struct Case {
    const char* comment;
    SHORT kind;
    Names names;
  };
  // Members of a chain that are absent from the directory are skipped without an error. The same
  // two files appear under host names for kind 5 and under their own for kind 97.
  const Case cases[] = {
      {"program group in host names, chain order", 5, {"SUB1", "SUB3"}},
      {"a member lists itself and the members after it", 97, {"SSEQUENC", "USEQUENC"}},
      {"micro group", 29, {"MAIN"}},
      {"comment group keeps ZAQE titles", 64, {"KANJICOM", "NEWCOM3", "KANACOM"}},
      {"fixed name", 1, {"PARAM"}},
      {"directories are listed too", 67, {"DIR"}},
      {"numbered sfc files", 116, {"SFC0", "SFC007", "SFC12"}},
      {"numbered sfct files", 117, {"SFCT1", "SFCT3"}},
      {"an invalid row with an extension", 72, {"A", "B"}},
      {"a kind without files", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    EXPECT_EQ(List(c.kind), c.names);
    EXPECT_TRUE(result);
  }
}

TEST_F(ZaqeListing, AnInvalidKindWithoutExtensionListsEveryEntry) {
  const Names all = List(3);
  EXPECT_TRUE(result);
  // Kinds 3 and 0 both fall back to the whole directory, 22 files and one subdirectory, and so
  // must agree.
  EXPECT_EQ(all, List(0));
  // Every entry of the directory, in search order ("." and ".." are no entries of a listing).
  EXPECT_EQ(all, (Names{"A",       "B",     "DIR",      "KANACOM",  "KANJICOM", "MMICRO",
                        "NEWCOM3", "NOTES", "OTHER",    "PARAM",    "SFC0",     "SFC000",
                        "SFC007",  "SFC12", "SFC256",   "SFCBTTL",  "SFCT",     "SFCT0256",
                        "SFCT1",   "SFCT3", "SSEQUENC", "USEQUENC", "ZAQE"}));
}

TEST_F(ZaqeListing, AMissingProjectFailsWithTheSearchPattern) {
  EXPECT_EQ(List(5, "ABSENT\\"), Names{});
  EXPECT_FALSE(result);
  const VEZTeskFailure& failure = handler.LastFailure();
  EXPECT_EQ(failure.type, VEZTeskErrorHandler::fileError);
  EXPECT_EQ(failure.osError, 3);
  EXPECT_EQ(failure.kind, 5);
  // The failure names the first pattern of the chain for kind 5, because the missing directory is
  // noticed on the first search.
  EXPECT_EQ(std::string(failure.fileName), tree.Win("ABSENT/msequenc.bin"));
}

}  // namespace
}  // namespace dtesk::test
