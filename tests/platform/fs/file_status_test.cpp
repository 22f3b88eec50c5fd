#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dtesk/file.h"
#include "platform/fs/tree_walk.h"
#include "support/os.h"
#include "support/temp_tree.h"
#include "support/thrown_error.h"

namespace {

using dtesk::test::RunningUnderWine;
using dtesk::test::TempTree;
using dtesk::test::ThrownError;

// Written in place (the copy is new each time), so that the test's own change of the copy's mode
// by name reaches the open file.
constexpr UINT kCopyMode =
    CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareExclusive;

void ExpectSameStatus(const CFileStatus& a, const CFileStatus& b, const std::string& label) {
  EXPECT_EQ(a.m_mtime.GetTime(), b.m_mtime.GetTime()) << label;
  EXPECT_EQ(a.m_atime.GetTime(), b.m_atime.GetTime()) << label;
  EXPECT_EQ(a.m_ctime.GetTime(), b.m_ctime.GetTime()) << label;
  EXPECT_EQ(a.m_size, b.m_size) << label;
  EXPECT_EQ(a.m_attribute, b.m_attribute) << label;
  EXPECT_STREQ(a.m_szFullName, b.m_szFullName) << label;
}

struct Source {
  const char* name;
  mode_t mode;
  int stored;  // the stored attribute word, -1 for none
};

// Plain, read-only by mode, read-only / hidden / system by the stored attribute, a dot name.
const Source kSources[] = {
    {"plain.txt", 0644, -1}, {"ro.txt", 0444, -1}, {"stored_ro.txt", 0644, 0x21},
    {"hs.txt", 0644, 0x26},  {".cfg", 0644, -1},   {"none.txt", 0644, 0x0},
};

void PrepareSource(const TempTree& tree, const Source& source) {
  const std::string path = std::string("SRC/") + source.name;
  tree.WriteFile(path, "data", source.mode);
  if (source.stored >= 0) tree.SetDosAttributes(path, static_cast<DWORD>(source.stored));
  tree.SetTimes(path, 1500000000, 1400000000);
}

TEST(FileStatusTest, AnOpenFileReadsTheStatusItsNameGives) {
  TempTree tree;
  for (const Source& source : kSources) {
    PrepareSource(tree, source);
    const std::string path = tree.Win(std::string("SRC/") + source.name);
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead)) << source.name;
    CFileStatus open, named;
    ASSERT_TRUE(file.GetStatus(open)) << source.name;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), named)) << source.name;
    if (RunningUnderWine() && source.name[0] == '.') {
      EXPECT_EQ(named.m_attribute, open.m_attribute | CFile::hidden)
          << "Wine hides a dot-name where the name is looked up, not for the open file";
      named.m_attribute = open.m_attribute;
    }
    ExpectSameStatus(open, named, source.name);
  }
  CFile closed;
  CFileStatus status;
  EXPECT_FALSE(closed.GetStatus(status));
}

// Before any step: SetStatus on a name that leads nowhere fails with the error of reading its
// status (2, 3), SetOpenFileStatus on a file not open with 6; each names the file it was given and
// leaves what exists as it was.
TEST(FileStatusTest, SettingTheStatusOfAMissingOrClosedFileFailsNamingIt) {
  TempTree tree;
  tree.WriteFile("a.txt", "a");
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(tree.Win("a.txt").c_str(), status));
  status.m_mtime = CTime(1400000000);
  status.m_attribute = CFile::readOnly;
  const auto thrown = [](const auto& call) {
    try {
      call();
    } catch (CFileException* e) {
      const std::pair<LONG, std::string> failure{e->m_lOsError, e->m_strFileName.GetString()};
      e->Delete();
      return failure;
    }
    return std::pair<LONG, std::string>{0, ""};
  };
  for (const auto& [name, error] : {std::pair{"none.txt", 2}, std::pair{"none\\a.txt", 3}}) {
    const std::string missing = tree.Win(name);
    EXPECT_EQ(thrown([&] { CFile::SetStatus(missing.c_str(), status); }),
              (std::pair<LONG, std::string>{error, missing}));
  }
  const std::string existing = tree.Win("a.txt");
  CFile file;
  ASSERT_TRUE(file.Open(existing.c_str(), CFile::modeWrite));
  file.Close();
  const std::int64_t modified = tree.Times("a.txt").modified;
  const std::string attributes = tree.DosAttributeValue("a.txt");
  EXPECT_EQ(thrown([&] { dtesk::platform::SetOpenFileStatus(file, existing.c_str(), status); }),
            (std::pair<LONG, std::string>{6, existing}));
  EXPECT_EQ(tree.Times("a.txt").modified, modified);
  EXPECT_EQ(tree.DosAttributeValue("a.txt"), attributes);
  EXPECT_EQ(tree.List(), std::vector<std::string>{"a.txt"});
}

// The status set on a copy still open equals what SetStatus by name gives the closed copy: times,
// mode, stored attribute, and the refusal (5) of times for a copy that is read-only already.
TEST(FileStatusTest, AnOpenCopyTakesTheStatusSetStatusGivesItsName) {
  TempTree tree;
  for (const Source& source : kSources) {
    PrepareSource(tree, source);
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(tree.Win(std::string("SRC/") + source.name).c_str(), status));
    for (const bool readOnlyCopy : {false, true}) {
      const std::string label =
          std::string(source.name) + (readOnlyCopy ? " onto a read-only copy" : "");
      const std::string folder = readOnlyCopy ? "RO_" : "";
      const std::string byFd = folder + "BYFD/" + source.name;
      const std::string byName = folder + "BYNAME/" + source.name;
      tree.MakeDir(folder + "BYFD");
      tree.MakeDir(folder + "BYNAME");
      LONG errors[2] = {};
      for (const std::string& copy : {byFd, byName}) {
        CFile file;
        ASSERT_TRUE(file.Open(tree.Win(copy).c_str(), kCopyMode)) << label;
        file.Write("data", 4);
        if (readOnlyCopy) tree.Chmod(copy, 0444);
        const std::string name = tree.Win(copy);
        if (copy == byFd) {
          errors[0] =
              ThrownError([&] { dtesk::platform::SetOpenFileStatus(file, name.c_str(), status); });
          file.Close();
        } else {
          file.Close();
          errors[1] = ThrownError([&] { CFile::SetStatus(name.c_str(), status); });
        }
      }
      EXPECT_EQ(errors[0], errors[1]) << label;
      EXPECT_EQ(tree.Mode(byFd), tree.Mode(byName)) << label;
      EXPECT_EQ(tree.DosAttributeValue(byFd), tree.DosAttributeValue(byName)) << label;
      if (readOnlyCopy && (status.m_attribute & CFile::readOnly)) {
        EXPECT_EQ(errors[0], 5) << label;
        continue;
      }
      EXPECT_EQ(errors[0], 0) << label;
      const dtesk::test::EntryTimes a = tree.Times(byFd), b = tree.Times(byName);
      EXPECT_EQ(a.modified / 1'000'000'000, 1400000000) << label;
      EXPECT_EQ(a.modified, b.modified) << label;
      EXPECT_EQ(a.accessed / 1'000'000'000, b.accessed / 1'000'000'000) << label;
    }
  }
}

// A copy's new content, which takes its name only at Close, takes the same status as a copy written
// in place: its attributes are worked out from what the new content holds (a dot name's new file
// stores its archive bit at once; others store nothing).
TEST(FileStatusTest, NewContentTakesTheStatusACopyInPlaceTakes) {
  TempTree tree;
  tree.MakeDir("WHOLE");
  tree.MakeDir("INPLACE");
  constexpr UINT kWholeMode = CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive;
  for (const Source& source : kSources) {
    PrepareSource(tree, source);
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(tree.Win(std::string("SRC/") + source.name).c_str(), status));
    const std::string whole = std::string("WHOLE/") + source.name;
    const std::string inPlace = std::string("INPLACE/") + source.name;
    for (const auto& [copy, mode] : {std::pair{whole, kWholeMode}, std::pair{inPlace, kCopyMode}}) {
      const std::string name = tree.Win(copy);
      CFile file;
      ASSERT_TRUE(file.Open(name.c_str(), mode)) << copy;
      file.Write("data", 4);
      EXPECT_EQ(
          ThrownError([&] { dtesk::platform::SetOpenFileStatus(file, name.c_str(), status); }), 0)
          << copy;
      file.Close();
    }
    EXPECT_EQ(tree.Mode(whole), tree.Mode(inPlace)) << source.name;
    EXPECT_EQ(tree.Times(whole).modified / 1'000'000'000, 1400000000) << source.name;
    EXPECT_EQ(tree.DosAttributeValue(whole), tree.DosAttributeValue(inPlace)) << source.name;
    CFileStatus copied;
    ASSERT_TRUE(CFile::GetStatus(tree.Win(whole).c_str(), copied));
    EXPECT_EQ(copied.m_attribute, status.m_attribute) << source.name;
  }
}

}  // namespace
